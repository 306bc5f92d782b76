// The sound layer on SDL_mixer. SDL_mixer opens the device and decodes the
// files; the six performances are mixed here, in the mixer's music hook, so
// that a queued segment follows the one before it sample for sample. Without
// a device the layer works on silently (the silent performances).
//
// Where the engine's clock does not run by itself (OZ_CLOCK=virtual, a
// test's manual clock), a performance keeps time by that clock instead of
// the device's: its queue moves by the clock's milliseconds whenever it is
// asked or told something, and the device plays nothing of it. What sounds
// in a frame then does not hang on how fast the machine runs the frames.
//
// The mixer's thread reads the layer's list of performances and their
// queues. The layer itself is never destroyed, so a loader or a performance
// let go in any order, also by a static destructor at the process's end,
// finds it; the device is closed when the process ends (exit() included, as
// when the display goes away), before any static destructor that runs after
// it could free what the thread reads.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/ozSysAudio.h"
#include "platform/ozSysClock.h"
#include "platform/ozSysFile.h"

// Interleaved stereo 16-bit frames at the device rate.
struct ozSysSamples {
    std::vector<int16_t> data;
    size_t frames = 0;
};

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

class ozSdlAudio;

class ozSdlPerformance : public ozSysPerformance {
public:
    ozSdlPerformance(ozSdlAudio& layer, int number);
    ~ozSdlPerformance() override;

    // Adds this performance's sound to `out`; under the layer's lock.
    void mix(int16_t* out, size_t frames);
    // Whether the queue keeps time by the engine's clock; under the lock.
    bool paced() const { return paced_; }

protected:
    void start_segment(const std::shared_ptr<ozSysSegment>& segment, Start start) override;
    void stop_segment(const ozSysSegment& segment) override;
    void stop_everything() override;
    bool sounding(const ozSysSegment& segment) override;

private:
    struct Entry {
        std::shared_ptr<ozSysSegment> segment;
        bool forever;
        uint64_t passes;
        size_t position;
    };
    // Under the lock: a queue paced by the engine's clock moves by the time
    // since it last did; the clock chooses the pacing at every call, and
    // another clock put in its place starts from its own time.
    void keep_time();
    // Moves the queue on by that many frames, as playing them would.
    void advance(uint64_t frames);

    ozSdlAudio& layer_;
    std::deque<Entry> queue_;
    bool paced_ = false;
    const ozSysClock* pacer_ = nullptr;
    uint32_t paced_at_ = 0;   // the clock's milliseconds the queue is at
    uint64_t paced_rest_ = 0; // what did not make a whole frame, in 1/1000 frames
};

class ozSdlLoader : public ozSysAudioLoader {
public:
    explicit ozSdlLoader(ozSdlAudio& layer);
    ~ozSdlLoader() override;

protected:
    std::shared_ptr<ozSysSegment> decode(const std::string& name, const std::string& host_file,
                                         std::string* error) override;

private:
    ozSdlAudio& layer_;
};

class ozSdlAudio : public ozSysAudio {
public:
    // The device is open while a loader or a performance lives. False when
    // it could not be opened; `why` says why.
    bool acquire(std::string* why) {
        if (users_++ == 0) open_device();
        if (!open_ && why) *why = why_.empty() ? std::string("the sound device is closed: the process ends") : why_;
        return open_;
    }
    void release() {
        if (--users_ == 0) close_device();
    }
    bool is_open() const { return open_; }
    std::mutex& lock() { return lock_; }
    void add(ozSdlPerformance* p) {
        std::lock_guard<std::mutex> hold(lock_);
        live_.push_back(p);
    }
    void remove(ozSdlPerformance* p) {
        std::lock_guard<std::mutex> hold(lock_);
        std::erase(live_, p);
    }
    // The end of the process: the mixer's thread is locked out, then the
    // device closes; nothing opens it again. Loaders and performances still
    // alive stay usable, silently.
    void shut() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            shut_ = true;
        }
        close_device();
    }

protected:
    std::unique_ptr<ozSysAudioLoader> make_loader(std::string* note) override {
        std::string why;
        if (!acquire(&why)) {
            release();
            if (note) *note = why;
            return oz_sys_silent_loader(*this);
        }
        return std::make_unique<ozSdlLoader>(*this);
    }

    std::unique_ptr<ozSysPerformance> make_performance(int number) override {
        if (!acquire(nullptr)) {
            release();
            return oz_sys_silent_performance(*this, number);
        }
        return std::make_unique<ozSdlPerformance>(*this, number);
    }

private:
    // A machine that had no device once is taken to have none at all.
    void open_device() {
        if (!why_.empty() || shut_) return;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why_ = std::string("no sound device: ") + SDL_GetError();
            return;
        }
        if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, 1024, nullptr, 0) != 0) {
            why_ = std::string("no sound device: ") + Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        Mix_Init(MIX_INIT_OGG);
        Mix_HookMusic(&ozSdlAudio::hook, this);
        open_ = true;
    }

    void close_device() {
        if (!open_) return;
        // Once the hook is off, the mixer's thread no longer calls it (the
        // mixer changes it under the device's lock).
        Mix_HookMusic(nullptr, nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }

    static void hook(void* self, Uint8* stream, int len) {
        auto* layer = static_cast<ozSdlAudio*>(self);
        std::lock_guard<std::mutex> hold(layer->lock_);
        if (layer->shut_) return;
        size_t frames = size_t(len) / (sizeof(int16_t) * kChannels);
        for (ozSdlPerformance* p : layer->live_)
            if (!p->paced()) p->mix(reinterpret_cast<int16_t*>(stream), frames);
    }

    std::mutex lock_;
    std::vector<ozSdlPerformance*> live_;
    int users_ = 0;
    bool open_ = false;
    bool shut_ = false;
    std::string why_;
};

// ------------------------------------------------------------ performance

ozSdlPerformance::ozSdlPerformance(ozSdlAudio& layer, int number) : ozSysPerformance(layer, number), layer_(layer) {
    layer_.add(this);
}

ozSdlPerformance::~ozSdlPerformance() {
    layer_.remove(this);
    queue_.clear();
    layer_.release();
}

void ozSdlPerformance::mix(int16_t* out, size_t frames) {
    size_t done = 0;
    while (done < frames && !queue_.empty()) {
        Entry& front = queue_.front();
        const ozSysSamples* samples = front.segment->samples().get();
        if (!samples || samples->frames == 0) {
            queue_.pop_front();
            continue;
        }
        size_t take = std::min(frames - done, samples->frames - front.position);
        const int16_t* in = samples->data.data() + front.position * kChannels;
        int16_t* to = out + done * kChannels;
        for (size_t i = 0; i < take * kChannels; ++i)
            to[i] = int16_t(std::clamp(int32_t(to[i]) + int32_t(in[i]), -32768, 32767));
        front.position += take;
        done += take;
        if (front.position == samples->frames) {
            front.position = 0;
            if (!front.forever && --front.passes == 0) queue_.pop_front();
        }
    }
}

void ozSdlPerformance::keep_time() {
    ozSysClock& clock = ozSysClock::current();
    const bool paced = !clock.runs_by_itself();
    const uint32_t now = clock.now_ms();
    if (paced && paced_ && pacer_ == &clock) {
        const uint64_t due = uint64_t(now - paced_at_) * kRate + paced_rest_;
        paced_rest_ = due % 1000;
        advance(due / 1000);
    } else {
        paced_rest_ = 0;
    }
    paced_ = paced;
    pacer_ = &clock;
    paced_at_ = now;
}

void ozSdlPerformance::advance(uint64_t frames) {
    while (frames > 0 && !queue_.empty()) {
        Entry& front = queue_.front();
        const ozSysSamples* samples = front.segment->samples().get();
        if (!samples || samples->frames == 0) {
            queue_.pop_front();
            continue;
        }
        const uint64_t length = samples->frames;
        const uint64_t left = length - front.position;
        if (frames < left) {
            front.position += size_t(frames);
            return;
        }
        frames -= left;
        front.position = 0;
        if (front.forever) {
            front.position = size_t(frames % length);
            return;
        }
        // The pass ends; whole passes more go by at once.
        const uint64_t whole = std::min(frames / length, front.passes - 1);
        front.passes -= whole + 1;
        frames -= whole * length;
        if (front.passes == 0) queue_.pop_front();
    }
}

void ozSdlPerformance::start_segment(const std::shared_ptr<ozSysSegment>& segment, Start start) {
    std::lock_guard<std::mutex> hold(layer_.lock());
    keep_time();
    if (start == Start::at_once) queue_.clear();
    if (!segment->samples() || segment->samples()->frames == 0) return;
    uint32_t repeats = segment->repeats();
    queue_.push_back({segment, repeats == oz_sys_repeat_forever, uint64_t(repeats) + 1, 0});
}

void ozSdlPerformance::stop_segment(const ozSysSegment& segment) {
    std::lock_guard<std::mutex> hold(layer_.lock());
    keep_time();
    std::erase_if(queue_, [&](const Entry& e) { return e.segment.get() == &segment; });
}

void ozSdlPerformance::stop_everything() {
    std::lock_guard<std::mutex> hold(layer_.lock());
    keep_time();
    queue_.clear();
}

bool ozSdlPerformance::sounding(const ozSysSegment& segment) {
    std::lock_guard<std::mutex> hold(layer_.lock());
    keep_time();
    return !queue_.empty() && queue_.front().segment.get() == &segment;
}

// ----------------------------------------------------------------- loader

ozSdlLoader::ozSdlLoader(ozSdlAudio& layer) : ozSysAudioLoader(layer), layer_(layer) {}

ozSdlLoader::~ozSdlLoader() { layer_.release(); }

std::shared_ptr<ozSysSegment> ozSdlLoader::decode(const std::string& name, const std::string& host_file,
                                                  std::string* error) {
    SDL_RWops* file = SDL_RWFromFile(host_file.c_str(), "rb");
    if (!file) {
        *error = SDL_GetError();
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);
    if (!chunk) {
        *error = Mix_GetError();
        return nullptr;
    }
    auto samples = std::make_shared<ozSysSamples>();
    samples->frames = chunk->alen / (sizeof(int16_t) * kChannels);
    samples->data.resize(samples->frames * kChannels);
    std::memcpy(samples->data.data(), chunk->abuf, samples->data.size() * sizeof(int16_t));
    Mix_FreeChunk(chunk);
    uint32_t ms = uint32_t((uint64_t(samples->frames) * 1000u + kRate / 2) / kRate);
    return std::make_shared<ozSysSegment>(owner(), name, host_file, ms, std::move(samples));
}

}  // namespace

// Closes the layer's device when the process ends.
struct ozSdlAudioCloser {
    ozSdlAudio& layer;
    ~ozSdlAudioCloser() { layer.shut(); }
};

ozSysAudio& oz_sdl_audio() {
    static ozSdlAudio* const layer = new ozSdlAudio;
    // Made after every static object made before the layer's first use, so
    // destroyed before them: the device is closed before any of those could
    // let go of a performance the thread mixes.
    static ozSdlAudioCloser closer{*layer};
    return *layer;
}
