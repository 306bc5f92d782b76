/*
 * Plays music segments through an exchangeable audio layer and notes the calls in the trace. The
 * public methods of the loader and the performance write the note and do the common bookkeeping,
 * then pass the work to hooks such as decode() and start_segment() that a layer fills in. Files
 * are found by candidate name, and their length is read from WAV or OGG headers without decoding.
 * The silent layer at the end plays nothing but follows the clock, so that is_playing() still
 * answers as if the segments sounded. Loaders, segments and performances hold a reference to their
 * ozSysAudio, which must outlive them.
 */
#include "platform/ozSysAudio.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/ozSysClock.h"
#include "platform/ozSysFile.h"
#include "platform/ozSysTrace.h"

// The SDL_mixer layer (sdl/ozSysAudioSdl.cpp).
ozSysAudio& oz_sdl_audio();

namespace {

// Null selects the SDL layer, so install(nullptr) goes back to it. The pointer is not owned: an
// installed layer must stay alive until it is replaced.
ozSysAudio* g_installed = nullptr;

std::string start_word(ozSysPerformance::Start start) {
    return start == ozSysPerformance::Start::at_once ? "at_once" : "queued";
}

std::string repeats_word(uint32_t repeats) {
    return repeats == oz_sys_repeat_forever ? "forever" : std::to_string(repeats);
}

}  // namespace

// ---------------------------------------------------------------- segment

ozSysSegment::ozSysSegment(ozSysAudio& owner, std::string name, std::string file, uint32_t length_ms,
                           std::shared_ptr<const ozSysSamples> samples)
    : owner_(owner),
      name_(std::move(name)),
      file_(std::move(file)),
      length_ms_(length_ms),
      samples_(std::move(samples)) {}

// The silent layer copies the repeats when a segment is started, so there a change takes effect at
// the next play() and not on an entry already queued.
void ozSysSegment::set_repeats(uint32_t repeats) {
    repeats_ = repeats;
    owner_.note("repeats " + name_ + " " + repeats_word(repeats));
}

// ------------------------------------------------------------ performance

ozSysPerformance::ozSysPerformance(ozSysAudio& owner, int number) : owner_(owner), number_(number) {
    ++owner_.live_performances_;
    owner_.note("performance " + std::to_string(number_) + " create");
}

ozSysPerformance::~ozSysPerformance() {
    owner_.note("performance " + std::to_string(number_) + " release");
    // Numbers start again at 0 once the last performance is gone: after 0 and 1 are both released,
    // the next one is 0. While one is alive, no number is given twice.
    if (--owner_.live_performances_ == 0) owner_.next_number_ = 0;
}

void ozSysPerformance::download(ozSysSegment& segment) {
    owner_.note("download " + std::to_string(number_) + " " + segment.name());
}

void ozSysPerformance::unload(ozSysSegment& segment) {
    owner_.note("unload " + std::to_string(number_) + " " + segment.name());
}

// The call is noted even after close(), but then starts nothing.
void ozSysPerformance::play(ozSysSegment& segment, Start start) {
    owner_.note("play " + std::to_string(number_) + " " + segment.name() + " " + start_word(start));
    if (closed_) return;
    // shared_from_this() needs a segment that is owned by a shared_ptr, as those from load() are.
    // It lets a layer keep the segment alive while it is queued.
    start_segment(segment.shared_from_this(), start);
}

void ozSysPerformance::stop(ozSysSegment& segment) {
    owner_.note("stop " + std::to_string(number_) + " " + segment.name());
    stop_segment(segment);
}

void ozSysPerformance::stop_all() {
    owner_.note("stop_all " + std::to_string(number_));
    stop_everything();
}

bool ozSysPerformance::is_playing(const ozSysSegment& segment) { return sounding(segment); }

// After this play() has no effect; nothing here opens the performance again.
void ozSysPerformance::close() {
    owner_.note("close " + std::to_string(number_));
    stop_everything();
    closed_ = true;
}

// ----------------------------------------------------------------- loader

ozSysAudioLoader::ozSysAudioLoader(ozSysAudio& owner) : owner_(owner) {}

ozSysAudioLoader::~ozSysAudioLoader() { owner_.note("loader release"); }

// Finds the host file, returns the segment already loaded from it or decodes a new one, and gives
// null with a reason on failure. The pointer still belongs to segments_, so the caller must not
// delete it.
ozSysSegment* ozSysAudioLoader::load(const char* name, std::string* error) {
    std::string given = name ? name : "";
    std::string host;
    // The first candidate that exists wins, so for a ".sgt" name an OGG file is taken before a WAV
    // file.
    for (const std::string& candidate : ozSysAudio::candidate_files(given.c_str())) {
        if (ozSysFile::is_regular_file(candidate.c_str())) {
            host = ozSysFile::host_path(candidate.c_str(), true);
            break;
        }
    }
    std::string why;
    std::shared_ptr<ozSysSegment> segment;
    if (host.empty()) {
        why = "no such file";
    } else {
        for (const auto& loaded : segments_) {
            // The comparison is by host file and not by the given name, so two names for one file
            // share a segment and its repeat count.
            if (loaded->file() == host) {
                owner_.note("load " + given + " = " + host);
                return loaded.get();
            }
        }
        segment = decode(given, host, &why);
    }
    if (!segment) {
        // decode() may fail without giving a reason; the trace and the caller still get one.
        if (why.empty()) why = "cannot read the file";
        owner_.note("load " + given + " failed: " + why);
        if (error) *error = why;
        return nullptr;
    }
    owner_.note("load " + given + " = " + host + " " + std::to_string(segment->length_ms()) + "ms");
    segments_.push_back(segment);
    return segment.get();
}

// ------------------------------------------------------------------ layer

ozSysAudio::~ozSysAudio() = default;

// A reason can come with a loader as well as without one: then the loader works but is silent.
// note_text receives it in both cases and is empty when there was nothing to tell.
std::unique_ptr<ozSysAudioLoader> ozSysAudio::create_loader(std::string* note_text) {
    std::string why;
    auto loader = make_loader(&why);
    if (!loader)
        note("loader failed: " + why);
    else
        note(why.empty() ? std::string("loader create") : "loader create silent: " + why);
    if (note_text) *note_text = why;
    return loader;
}

std::unique_ptr<ozSysPerformance> ozSysAudio::create_performance() { return make_performance(next_number_++); }

// The text is passed as an argument and not as the format, so a percent sign in a file name does
// no harm.
void ozSysAudio::note(const std::string& line) { oz_sys_trace("audio %s", line.c_str()); }

ozSysAudio& ozSysAudio::current() { return g_installed ? *g_installed : oz_sdl_audio(); }

void ozSysAudio::install(ozSysAudio* audio) { g_installed = audio; }

// "a.sgt", in upper or lower case, gives "a.ogg" and "a.wav"; another name gives only itself. The
// length test keeps the offset n - 4 from falling below zero.
std::vector<std::string> ozSysAudio::candidate_files(const char* name) {
    std::string text = name ? name : "";
    size_t n = text.size();
    if (n >= 4 && ::strcasecmp(text.c_str() + n - 4, ".sgt") == 0) {
        std::string stem = text.substr(0, n - 4);
        return {stem + ".ogg", stem + ".wav"};
    }
    return {text};
}

// ------------------------------------------------------------ file headers

namespace {

// These put numbers together byte by byte, so they work at unaligned places and on a machine of
// either byte order.
uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }
uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

struct ozFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using ozFilePtr = std::unique_ptr<FILE, ozFileCloser>;

// Returns -1 on failure; otherwise the stream is back at its start.
long file_size(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// Rounded to the nearest millisecond.
uint32_t to_ms(uint64_t frames, uint32_t rate) { return uint32_t((frames * 1000u + rate / 2) / rate); }

// Walks the chunks from byte 12 and works out the length afterwards, so format, fact and data may
// come in whatever order. The caller has already checked "RIFF" and rewound the file.
bool wav_length(FILE* f, long size, uint32_t* length_ms, std::string* error) {
    unsigned char head[12];
    if (std::fread(head, 1, 12, f) != 12 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file";
        return false;
    }
    bool have_format = false, have_data = false, have_fact = false;
    uint32_t tag = 0, rate = 0, align = 0, fact_frames = 0;
    uint64_t data_bytes = 0;
    long pos = 12;
    while (pos + 8 <= size) {
        unsigned char chunk[8];
        // The seek is needed for each chunk, because the branches below read different amounts of
        // the one before.
        if (std::fseek(f, pos, SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8) break;
        uint32_t bytes = le32(chunk + 4);
        long body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            // A broken format chunk ends the walk, and the test after the loop then reports it.
            if (bytes < 16 || std::fread(fmt, 1, 16, f) != 16) break;
            tag = le16(fmt);
            rate = le32(fmt + 4);
            align = le16(fmt + 12);
            have_format = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0) {
            unsigned char fact[4];
            if (bytes >= 4 && std::fread(fact, 1, 4, f) == 4) {
                fact_frames = le32(fact);
                have_fact = true;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk that claims more than the file holds is cut to it.
            data_bytes = std::min<uint64_t>(bytes, uint64_t(size - body));
            have_data = true;
        }
        // Chunks are padded to an even size: after 5 bytes of content the next header is 6 bytes
        // on.
        pos = body + long(bytes) + long(bytes & 1u);
    }
    if (!have_format || !have_data) {
        *error = "WAV file without format or data";
        return false;
    }
    if (rate == 0 || align == 0) {
        *error = "WAV file with a zero rate or block size";
        return false;
    }
    // For PCM, float and extensible data the block size gives the frames: 176400 bytes in blocks
    // of 4 at 44100 Hz are 44100 frames, or 1000 ms. Other formats are taken as compressed, and
    // only a fact chunk can tell their frames.
    bool plain = tag == 1 || tag == 3 || tag == 0xfffe;
    if (!plain && !have_fact) {
        *error = "WAV format " + std::to_string(tag) + " without a sample count";
        return false;
    }
    *length_ms = to_ms(plain ? data_bytes / align : fact_frames, rate);
    return true;
}

// The granule position of the last page of the stream, read from the tail.
bool ogg_last_granule(FILE* f, long size, uint32_t serial, uint64_t* granule) {
    // An Ogg page has at most 65307 bytes, so this window holds the whole last page, however large
    // it is.
    long tail = std::min<long>(size, 65536 + 282);
    std::vector<unsigned char> buffer(static_cast<size_t>(tail));
    if (std::fseek(f, size - tail, SEEK_SET) != 0 || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size())
        return false;
    // The search runs backwards from the last place where a 27-byte page header fits, so the first
    // match is the latest page. With a tail shorter than that the loop does not run.
    for (long i = tail - 27; i >= 0; --i) {
        const unsigned char* p = buffer.data() + i;
        // The serial number passes over pages of other streams in the same file.
        if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || le32(p + 14) != serial) continue;
        uint64_t g = le64(p + 6);
        if (g == ~uint64_t(0)) continue;  // a page on which no packet ends
        *granule = g;
        return true;
    }
    return false;
}

bool ogg_length(FILE* f, long size, uint32_t* length_ms, std::string* error) {
    // Room for the fixed page header, the longest segment table, and the first 19 bytes of the
    // packet, which is all that is looked at below.
    unsigned char page[27 + 255 + 19];
    size_t got = std::fread(page, 1, sizeof page, f);
    if (got < 27 || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) {
        *error = "not an OGG file";
        return false;
    }
    uint32_t serial = le32(page + 14);
    size_t segments = page[26];
    size_t body = 27 + segments;
    if (got < body + 19) {
        *error = "OGG file without a stream header";
        return false;
    }
    const unsigned char* packet = page + body;
    uint32_t rate = 0;
    uint64_t skip = 0;
    if (packet[0] == 1 && std::memcmp(packet + 1, "vorbis", 6) == 0) {
        rate = le32(packet + 12);
    } else if (std::memcmp(packet, "OpusHead", 8) == 0) {
        rate = 48000;  // Opus counts granules at 48 kHz whatever the input rate
        // The granules include samples that a decoder drops at the start, so these are taken off:
        // 48312 less 312 is 48000, or 1000 ms. A granule below the skip counts as length zero.
        skip = le16(packet + 10);
    } else {
        *error = "OGG file of an unknown codec";
        return false;
    }
    uint64_t granule = 0;
    if (rate == 0 || !ogg_last_granule(f, size, serial, &granule)) {
        *error = "OGG file without a length";
        return false;
    }
    *length_ms = to_ms(granule > skip ? granule - skip : 0, rate);
    return true;
}

}  // namespace

// Picks the reader by the first four bytes and not by the file's extension. length_ms is written
// only on success and error only on failure; either may be null.
bool ozSysAudio::read_length(const std::string& host_file, uint32_t* length_ms, std::string* error) {
    std::string why;
    uint32_t ms = 0;
    bool ok = false;
    ozFilePtr f(std::fopen(host_file.c_str(), "rb"));
    if (!f) {
        why = "cannot open the file";
    } else {
        long size = file_size(f.get());
        unsigned char magic[4] = {};
        if (size < 4 || std::fread(magic, 1, 4, f.get()) != 4) {
            why = "not a WAV or OGG file";
        } else {
            // Both readers start at byte 0, so the four bytes just read must be given back.
            std::rewind(f.get());
            if (std::memcmp(magic, "RIFF", 4) == 0)
                ok = wav_length(f.get(), size, &ms, &why);
            else if (std::memcmp(magic, "OggS", 4) == 0)
                ok = ogg_length(f.get(), size, &ms, &why);
            else
                why = "not a WAV or OGG file";
        }
    }
    if (ok && length_ms) *length_ms = ms;
    if (!ok && error) *error = why;
    return ok;
}

// ----------------------------------------------------------- silent layer

namespace {

class ozSysSilentLoader : public ozSysAudioLoader {
public:
    using ozSysAudioLoader::ozSysAudioLoader;

protected:
    std::shared_ptr<ozSysSegment> decode(const std::string& name, const std::string& host_file,
                                         std::string* error) override {
        uint32_t ms = 0;
        // A file whose length cannot be read fails to load, since the silent layer has nothing but
        // the length to go by. The segment gets no samples.
        if (!ozSysAudio::read_length(host_file, &ms, error)) return nullptr;
        return std::make_shared<ozSysSegment>(owner(), name, host_file, ms, nullptr);
    }
};

// Keeps time from the engine's clock: the front of the queue started at
// `start`; each later entry starts when the one before it ends.
class ozSysSilentPerformance : public ozSysPerformance {
public:
    using ozSysPerformance::ozSysPerformance;

protected:
    void start_segment(const std::shared_ptr<ozSysSegment>& segment, Start start) override {
        uint32_t now = ozSysClock::current().now_ms();
        // Entries that have ended must go first. Otherwise a new one queued behind them would take
        // its start from an end long past, and seem partly played already.
        advance(now);
        if (start == Start::at_once) queue_.clear();
        // A segment without length would never sound, and one repeated forever would block the
        // queue. With at_once the queue has been cleared all the same.
        if (segment->length_ms() == 0) return;
        uint32_t repeats = segment->repeats();
        // The start given here counts only if the entry is at the front; behind another it is
        // replaced when its turn comes. Repeats of 2 make 3 passes, and the 64-bit sum cannot
        // overflow.
        Entry entry{segment, now, repeats == oz_sys_repeat_forever, uint64_t(repeats) + 1};
        queue_.push_back(entry);
    }

    void stop_segment(const ozSysSegment& segment) override {
        uint32_t now = ozSysClock::current().now_ms();
        advance(now);
        bool front = !queue_.empty() && queue_.front().segment.get() == &segment;
        // Each queued entry of this segment is removed, not just the one playing. If the front was
        // among them, the next entry starts now; otherwise the front keeps its time.
        std::erase_if(queue_, [&](const Entry& e) { return e.segment.get() == &segment; });
        if (front && !queue_.empty()) queue_.front().start = now;
    }

    void stop_everything() override { queue_.clear(); }

    bool sounding(const ozSysSegment& segment) override {
        advance(ozSysClock::current().now_ms());
        // Only the front sounds, so a segment waiting behind it counts as not playing.
        return !queue_.empty() && queue_.front().segment.get() == &segment;
    }

private:
    struct Entry {
        std::shared_ptr<ozSysSegment> segment;
        uint32_t start;
        bool forever;
        uint64_t passes;
    };

    // Drops the entries that have ended by now, and starts each next one at the end of the one
    // before, so late calls lose no time. Two passes of 1000 ms begun at 500 end at 2500; at 2600
    // the next entry is already 100 ms in.
    void advance(uint32_t now) {
        while (!queue_.empty()) {
            Entry& front = queue_.front();
            if (front.forever) break;
            uint64_t duration = uint64_t(front.segment->length_ms()) * front.passes;
            // The unsigned difference stays right when the clock wraps: from 0xfffffff0 to 0x10 is
            // 32 ms.
            uint32_t elapsed = now - front.start;
            if (elapsed < duration) break;
            // The cast loses nothing, because a duration that the 32-bit elapsed time has reached
            // fits in 32 bits too.
            uint32_t end = front.start + uint32_t(duration);
            queue_.pop_front();
            if (!queue_.empty()) queue_.front().start = end;
        }
    }

    std::deque<Entry> queue_;
};

}  // namespace

// Takes whichever layer is the owner, so that notes from the silent loader go to that layer.
std::unique_ptr<ozSysAudioLoader> oz_sys_silent_loader(ozSysAudio& owner) {
    return std::make_unique<ozSysSilentLoader>(owner);
}

std::unique_ptr<ozSysPerformance> oz_sys_silent_performance(ozSysAudio& owner, int number) {
    return std::make_unique<ozSysSilentPerformance>(owner, number);
}

// The reason is left empty, so create_loader() notes a plain creation and not a silent fallback.
std::unique_ptr<ozSysAudioLoader> ozSysSilentAudio::make_loader(std::string*) {
    return oz_sys_silent_loader(*this);
}

std::unique_ptr<ozSysPerformance> ozSysSilentAudio::make_performance(int number) {
    return oz_sys_silent_performance(*this, number);
}
