// The bytes of height files and the vertex rule, worked out apart from the
// engine, for the terrain's tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The bytes of a height file: rows from the largest grid z down, each from
// the smallest grid x, little-endian.
inline std::string height_bytes(const std::vector<int16_t>& samples) {
    std::string bytes;
    for (int16_t s : samples) {
        bytes += char(uint16_t(s) & 0xff);
        bytes += char(uint16_t(s) >> 8);
    }
    return bytes;
}

// A vertex of the terrain as the vertex rule gives it, worked out apart
// from the engine: the jitter is one step of the generator seeded with
// the seed, scaled to 0.3 spacing.
inline double expected_jitter(int64_t seed, double spacing) {
    const int32_t product = int32_t(uint32_t(int32_t(seed)) * 52037u + 20993u);
    return double(product % 4096) * float(0.3 * spacing) / 4096.0;
}
