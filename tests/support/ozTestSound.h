// Sound files made in memory for tests: WAV files of a given length, and the
// first and last pages of an OGG stream (enough for its length).
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace oz_test_sound {

inline void put16(std::string& out, uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
inline void put64(std::string& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

// A 16-bit PCM WAV of `ms` milliseconds holding a quiet tone.
inline std::string wav(uint32_t ms, uint32_t rate = 22050, uint32_t channels = 1) {
    uint32_t frames = uint32_t(uint64_t(ms) * rate / 1000);
    uint32_t align = 2 * channels;
    std::string body;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            put16(body, uint32_t(int16_t(std::lround(3000.0 * std::sin(i * 0.05)))) & 0xffff);
    std::string out = "RIFF";
    put32(out, 36 + uint32_t(body.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * align);
    put16(out, align);
    put16(out, 16);
    out += "data";
    put32(out, uint32_t(body.size()));
    return out + body;
}

// One OGG page with a single packet.
inline std::string ogg_page(uint32_t serial, uint32_t sequence, uint64_t granule, const std::string& packet,
                            uint8_t type) {
    std::string out = "OggS";
    out += char(0);
    out += char(type);
    put64(out, granule);
    put32(out, serial);
    put32(out, sequence);
    put32(out, 0);  // checksum: not read for the length
    out += char(1);
    out += char(packet.size());
    return out + packet;
}

// An OGG Vorbis stream of `samples` samples at `rate`, as far as its length goes.
inline std::string ogg_vorbis(uint64_t samples, uint32_t rate) {
    std::string id;
    id += char(1);
    id += "vorbis";
    put32(id, 0);
    id += char(2);
    put32(id, rate);
    put32(id, 0);
    put32(id, 128000);
    put32(id, 0);
    id += char(0xb8);
    id += char(1);
    std::string out = ogg_page(77, 0, 0, id, 2);
    out += ogg_page(77, 1, samples / 2, std::string(40, 'x'), 0);
    out += ogg_page(77, 2, samples, std::string(40, 'y'), 4);
    return out;
}

}  // namespace oz_test_sound
