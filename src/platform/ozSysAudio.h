// Music and sound effects. A loader reads sound files into segments; a
// performance is one channel that plays segments: one sounds at a time and
// more may wait in a queue behind it, each starting without a gap when the
// one before it ends. A segment plays once plus its repeats, or forever.
//
// Sound files are WAV or OGG. A name ending in ".sgt" stands for the same
// stem with ".ogg", else with ".wav".
//
// Every action is noted as one line (the OZ_TRACE file gets it with the
// prefix "audio "); queries (is_playing) are not noted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ozSysAudio;
// Decoded samples of a backend that plays them (opaque here).
struct ozSysSamples;

// Repeats of a segment that loops until it is stopped.
constexpr uint32_t oz_sys_repeat_forever = 0xffffffffu;

// One loaded sound. Owned by its loader; a performance that still plays it
// keeps it alive until it stops.
class ozSysSegment : public std::enable_shared_from_this<ozSysSegment> {
public:
    ozSysSegment(ozSysAudio& owner, std::string name, std::string file, uint32_t length_ms,
                 std::shared_ptr<const ozSysSamples> samples);
    ozSysSegment(const ozSysSegment&) = delete;
    ozSysSegment& operator=(const ozSysSegment&) = delete;

    // The name it was loaded by, and the file that was read.
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    // The length of one pass in milliseconds.
    uint32_t length_ms() const { return length_ms_; }
    // Repeats after the first pass, taken when the segment starts playing.
    uint32_t repeats() const { return repeats_; }
    void set_repeats(uint32_t repeats);
    const std::shared_ptr<const ozSysSamples>& samples() const { return samples_; }

private:
    ozSysAudio& owner_;
    std::string name_;
    std::string file_;
    uint32_t length_ms_;
    uint32_t repeats_ = 0;
    std::shared_ptr<const ozSysSamples> samples_;
};

// One channel. Playing "at once" empties the queue and starts the segment
// now; "queued" puts it behind the last one waiting (it starts now when
// nothing sounds). Stopping a segment takes it out of the queue wherever it
// stands; when it was sounding, the next one starts at once.
class ozSysPerformance {
public:
    enum class Start { at_once, queued };

    ozSysPerformance(ozSysAudio& owner, int number);
    virtual ~ozSysPerformance();
    ozSysPerformance(const ozSysPerformance&) = delete;
    ozSysPerformance& operator=(const ozSysPerformance&) = delete;

    // The number the layer gave it (0, 1, ... in order of creation).
    int number() const { return number_; }

    // Makes the segment ready to play on this performance, and forgets that.
    void download(ozSysSegment& segment);
    void unload(ozSysSegment& segment);
    void play(ozSysSegment& segment, Start start);
    void stop(ozSysSegment& segment);
    void stop_all();
    // Is the segment sounding now (not merely waiting in the queue)?
    bool is_playing(const ozSysSegment& segment);
    // Stops everything; later plays are ignored.
    void close();
    bool is_closed() const { return closed_; }

protected:
    virtual void start_segment(const std::shared_ptr<ozSysSegment>& segment, Start start) = 0;
    virtual void stop_segment(const ozSysSegment& segment) = 0;
    virtual void stop_everything() = 0;
    virtual bool sounding(const ozSysSegment& segment) = 0;
    ozSysAudio& owner() { return owner_; }

private:
    ozSysAudio& owner_;
    int number_;
    bool closed_ = false;
};

// Loads sound files into segments it owns; a second load of the same name
// answers the same segment.
class ozSysAudioLoader {
public:
    explicit ozSysAudioLoader(ozSysAudio& owner);
    virtual ~ozSysAudioLoader();
    ozSysAudioLoader(const ozSysAudioLoader&) = delete;
    ozSysAudioLoader& operator=(const ozSysAudioLoader&) = delete;

    // The segment of a sound file (an engine name, with backslashes), or
    // null with the reason in `error`.
    ozSysSegment* load(const char* name, std::string* error);
    size_t size() const { return segments_.size(); }

protected:
    // Reads one existing file (a host name) into a segment, or null with the
    // reason in `error`.
    virtual std::shared_ptr<ozSysSegment> decode(const std::string& name, const std::string& host_file,
                                                 std::string* error) = 0;
    ozSysAudio& owner() { return owner_; }

private:
    ozSysAudio& owner_;
    std::vector<std::shared_ptr<ozSysSegment>> segments_;
};

// The sound layer.
class ozSysAudio {
public:
    virtual ~ozSysAudio();

    // Sets the layer up and answers a loader, the first step before any
    // performance. Null when sound cannot be set up at all, the reason in
    // `note`. Without a sound device it still answers a loader: loaders and
    // performances then work without a sound, and `note` says why.
    std::unique_ptr<ozSysAudioLoader> create_loader(std::string* note);
    std::unique_ptr<ozSysPerformance> create_performance();

    // Writes the line to the trace; test backends also record it.
    virtual void note(const std::string& line);

    // The layer the engine uses: SDL_mixer, or the one installed (tests).
    static ozSysAudio& current();
    // Installs another layer; null restores the default. Not owned.
    static void install(ozSysAudio* audio);

    // The engine names a sound file name stands for, in the order tried.
    static std::vector<std::string> candidate_files(const char* name);
    // The length in milliseconds of a WAV or OGG file (a host name) as its
    // headers give it; false with the reason when it is neither.
    static bool read_length(const std::string& host_file, uint32_t* length_ms, std::string* error);

protected:
    virtual std::unique_ptr<ozSysAudioLoader> make_loader(std::string* note) = 0;
    virtual std::unique_ptr<ozSysPerformance> make_performance(int number) = 0;

private:
    friend class ozSysPerformance;
    int live_performances_ = 0;
    int next_number_ = 0;
};

// A layer without sound: segments are checked and measured from their file
// headers, and each performance keeps time from the engine's clock
// (ozSysClock::current), so it knows when a segment stops playing. The real
// layer falls back to it when there is no sound device.
class ozSysSilentAudio : public ozSysAudio {
protected:
    std::unique_ptr<ozSysAudioLoader> make_loader(std::string* note) override;
    std::unique_ptr<ozSysPerformance> make_performance(int number) override;
};

std::unique_ptr<ozSysAudioLoader> oz_sys_silent_loader(ozSysAudio& owner);
std::unique_ptr<ozSysPerformance> oz_sys_silent_performance(ozSysAudio& owner, int number);
