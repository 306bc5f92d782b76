// Music and sound effects. The game builds one ozAudio from the audio file:
// six channels and the sound table, in which each sound is one audio kind
// with up to two segments (a prelude played once, then a principal repeated
// without end), a channel, a priority and a hold time. Game code asks the
// global audio material g_audio to play a sound by its kind, to stop all
// channels or to stop the looping sounds. Nothing is heard unless the
// "@audio" option of the configuration object is "@on".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "platform/ozSysAudio.h"

class ozSound;

// The audio kinds: 0 .. 22 name sounds, 24 is no kind.
constexpr int32_t oz_audio_kinds = 23;
constexpr int32_t oz_audio_kind_none = 24;
constexpr int oz_audio_kind_rows = 24;
// The audio-kind table ({value, "@keyword"}, row 0 {24, "@undefine"}),
// filled on first use.
const ozKeyword* init_sound_table();
// The kind of a keyword (24 when none), and the keyword of a kind
// ("@undefine" when none).
int32_t audio_kind_value(const char* keyword);
const char* audio_kind_name(int32_t kind);

// The channels, in the order of the audio's channels.
constexpr int oz_audio_channels = 6;
enum ozAudioChannel { oz_channel_bgm, oz_channel_engine, oz_channel_gun, oz_channel_missile, oz_channel_alart,
                      oz_channel_other };
// "@BGM", "@engine", "@gun", "@missile", "@alart", "@other".
const char* audio_channel_name(int channel);

// Start flags of a segment: at once, or queued behind what plays.
constexpr uint32_t oz_segment_at_once = 0x0;
constexpr uint32_t oz_segment_queue = 0x1;

// One segment of a sound, downloaded to the performance of its channel.
class ozAudioSegment : public virtual ozClass {
public:
    ozAudioSegment() : ozClass(ozk_audio_segment) {}
    ~ozAudioSegment();
    // A copy would unload the same download twice.
    ozAudioSegment(const ozAudioSegment&) = delete;
    ozAudioSegment& operator=(const ozAudioSegment&) = delete;

    bool is_loaded() const { return segment_ != nullptr; }
    // Takes a loaded segment (owned by the loader).
    void attach(ozSysSegment* segment) { segment_ = segment; }
    ozSysSegment* segment() const { return segment_; }
    bool is_downloaded() const { return downloaded_ != 0; }

    // Keeps the performance; "@unknown" without a segment; counts one item
    // in "audio_data" the first time.
    ozResult download(ozSysPerformance* performance);
    // "@unknown" without a segment; uncounts a downloaded one.
    ozResult unload();
    ozResult set_repeats(uint32_t repeats);
    // Nothing (and "@ok") while the "@audio" option is not "@on";
    // "@unknown" without a segment or a performance.
    ozResult play(uint32_t flags);
    ozResult stop();
    bool is_playing() const;
    // Forgets the segment and the performance.
    void reset();

private:
    ozSysPerformance* performance_ = nullptr;
    ozSysSegment* segment_ = nullptr;
    int32_t downloaded_ = 0;
};

// One channel: a performance, the sound last played on it and the time on
// the frame clock before which that sound is not started again.
class ozPerformer : public virtual ozClass {
public:
    ozPerformer() : ozClass(ozk_performer) {}
    ~ozPerformer();
    ozPerformer(const ozPerformer&) = delete;
    ozPerformer& operator=(const ozPerformer&) = delete;

    void attach(std::unique_ptr<ozSysPerformance> performance);
    ozSysPerformance* performance() const { return performance_.get(); }
    ozSound* current() const { return current_; }
    uint32_t hold_until() const { return hold_until_; }

    ozResult play(ozSound* sound);
    // Stops everything on the channel; the hold time is kept.
    ozResult stop();
    // Stops the channel when the sound is its current sound.
    ozResult stop_sound(ozSound* sound);
    // Is the current sound's prelude playing?
    bool is_playing() const;
    ozResult close();
    // Releases the performance and forgets the channel's state.
    void release();
    void reset();

private:
    std::unique_ptr<ozSysPerformance> performance_;
    ozSound* current_ = nullptr;
    uint32_t hold_until_ = 0;
};

// One entry of the sound table.
class ozSound : public virtual ozClass {
public:
    ozSound() : ozClass(ozk_sound) {}
    ~ozSound();
    ozSound(const ozSound&) = delete;
    ozSound& operator=(const ozSound&) = delete;

    void reset();
    // Fills the sound from one row of the audio file. The file names are
    // full names or null for none.
    ozResult load(const char* keyword, ozSysAudioLoader* loader, ozPerformer* channel, const char* prelude_file,
                  const char* principal_file, int32_t priority, float hold_seconds);
    ozResult play();
    // Is this sound's prelude playing on its channel?
    bool is_playing() const;
    void unload();

    int32_t kind() const { return kind_; }
    const char* name() const { return name_; }
    ozPerformer* channel() const { return channel_; }
    ozAudioSegment& prelude() { return prelude_; }
    ozAudioSegment& principal() { return principal_; }
    int32_t priority() const { return priority_; }
    uint32_t hold() const { return hold_; }

private:
    int32_t kind_ = oz_audio_kind_none;
    char name_[64] = {};
    ozPerformer* channel_ = nullptr;
    ozAudioSegment prelude_;
    ozAudioSegment principal_;
    int32_t priority_ = 0;
    uint32_t hold_ = 0;
};

// The sound table.
class ozSoundArray : public ozArray<ozSound> {
public:
    ozSoundArray() : ozClass(ozk_sound_array) {}
    // 0: the header "sound_array:\t%d"; 1: the row "\t%s %s\t%s %s\t%d %f".
    const char* format(int index) override;
    // The first sound named by the keyword; none for no keyword.
    ozSound* find(const char* keyword);
};

// The game's sound: the sound table and six channels.
class ozAudio : public virtual ozClass {
public:
    // Reads the audio file when a file name is given. Its answer stays
    // inside: what was read up to a failure is kept (see load_answer).
    ozAudio(const char* directory, const char* file);
    ~ozAudio();
    ozAudio(const ozAudio&) = delete;
    ozAudio& operator=(const ozAudio&) = delete;

    ozResult load(const char* directory, const char* file);
    ozResult setup();
    ozResult setdown();
    // The channel of the keyword; "@other" for any other text.
    ozPerformer& channel(const char* keyword);
    ozPerformer& channel_at(int index) { return channels_[index]; }
    void unload_all();
    ozSound* find_sound(const char* text) { return sounds_.find(text); }
    void reset();

    bool is_set_up() const { return set_up_ != 0; }
    ozSoundArray& sounds() { return sounds_; }
    ozPath& path() { return path_; }
    // The answer of the read made by the constructor.
    ozResult load_answer() const { return load_answer_; }

private:
    ozResult load_rows(ozHandle& handle, int32_t count, const std::vector<std::string>* gathered,
                       int32_t* read_rows);

    // Declared first, destroyed last: the sounds go before their loader.
    std::unique_ptr<ozSysAudioLoader> loader_;
    int32_t set_up_ = 0;
    ozPath path_;
    ozPerformer channels_[oz_audio_channels];
    ozSoundArray sounds_;
    ozResult load_answer_ = oz_ok;
};

// The audio material: plays sounds by audio kind.
class ozAudioMaterial : public virtual ozClass {
public:
    ozAudioMaterial();
    ~ozAudioMaterial();
    ozAudioMaterial(const ozAudioMaterial&) = delete;
    ozAudioMaterial& operator=(const ozAudioMaterial&) = delete;

    // Binds each kind to the first sound of the audio's table of that kind.
    ozResult setup(ozAudio* audio);
    // restart 0: a sound whose prelude is playing is left alone.
    ozResult play(int32_t restart, int32_t kind);
    ozResult stop_sounds(int32_t kind);
    // Stops the afterburner, gun-fire and missile-alarm sounds.
    ozResult stop_loops();
    ozResult stop_all();
    ozResult stop_channel(int32_t index);
    int32_t kind_of(const char* keyword);
    void clear();
    // The audio is going away: forget it and its sounds.
    void forget(ozAudio* audio);

    ozAudio* audio() const { return audio_; }
    ozSound* binding(int32_t kind) const { return kind >= 0 && kind < oz_audio_kinds ? bindings_[kind] : nullptr; }

private:
    ozAudio* audio_ = nullptr;
    ozSound* bindings_[oz_audio_kinds] = {};
};

extern ozAudioMaterial g_audio;
