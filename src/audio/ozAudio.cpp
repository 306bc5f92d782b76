#include "audio/ozAudio.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "platform/ozSysAudio.h"

namespace {

const char kSource[] = "src\\ozAudio";

const char* const kChannelNames[oz_audio_channels] = {"@BGM", "@engine", "@gun", "@missile", "@alart", "@other"};

// Hold seconds to milliseconds of the frame clock (1024 a second), cut
// toward zero; a negative hold is none and a huge one the longest.
uint32_t hold_ms(float seconds) {
    float ms = seconds * 1024.0f;
    if (!(ms > 0.0f)) return 0;
    if (ms >= 4294967295.0f) return 0xffffffffu;
    return uint32_t(ms);
}

// The full name of a segment file under the data roots, or null. A name
// ending in ".sgt" is looked for as the sound layer reads it.
const char* find_segment_file(ozFullPath& full, const char* path, const char* file) {
    for (const std::string& candidate : ozSysAudio::candidate_files(file))
        if (full.resolve(path, candidate.c_str()) == oz_ok) return full.text();
    // The sound goes without the segment, without a report; the log keeps a
    // line of it, with where the file was named.
    log_placed(kSource, __LINE__, format_message("ファイル(%s%s)が見つかりません", oz_text(path), file));
    return nullptr;
}

// `file` names the header's line ("file(line)").
void report_short_table(const char* file, int32_t count, int32_t rows) {
    report_errorf(kSource, __LINE__, "audioファイル(%s)のsound_array:は%d行のはずが%d行で終わっています", oz_text(file),
                  int(count), int(rows));
}

}  // namespace

// ------------------------------------------------------------ the tables

const ozKeyword* init_sound_table() {
    static const ozKeyword table[oz_audio_kind_rows] = {
        {oz_audio_kind_none, g_undefine_text},
        {3, "@A/B-on"},
        {4, "@A/B-off"},
        {5, "@fire-open"},
        {6, "@fire-close"},
        {7, "@fire-empty"},
        {10, "@missile"},
        {9, "@missile-empty"},
        {8, "@missile-unlock"},
        {11, "@missile-alarm"},
        {12, "@missile-clear"},
        {0, "@brust-short"},
        {1, "@brust-middle"},
        {2, "@brust-long"},
        {13, "@focus"},
        {14, "@click"},
        {15, "@BGM0"},
        {16, "@BGM1"},
        {17, "@BGM2"},
        {18, "@BGM3"},
        {19, "@BGM4"},
        {20, "@BGM5"},
        {21, "@BGM6"},
        {22, "@BGM7"},
    };
    return table;
}

int32_t audio_kind_value(const char* keyword) { return table_value(oz_audio_kind_rows, init_sound_table(), keyword); }

const char* audio_kind_name(int32_t kind) { return table_name(oz_audio_kind_rows, init_sound_table(), kind); }

const char* audio_channel_name(int channel) {
    return channel >= 0 && channel < oz_audio_channels ? kChannelNames[channel] : g_undefine_text;
}

// --------------------------------------------------------------- segment

ozAudioSegment::~ozAudioSegment() {
    unload();
    reset();
}

ozResult ozAudioSegment::download(ozSysPerformance* performance) {
    performance_ = performance;
    if (!segment_ || !performance_) return oz_unknown;
    if (downloaded_) return oz_ok;
    g_counters.audio_data.inc(0);
    performance_->download(*segment_);
    downloaded_ = 1;
    return oz_ok;
}

ozResult ozAudioSegment::unload() {
    if (!segment_) return oz_unknown;
    if (!downloaded_) return oz_ok;
    g_counters.audio_data.dec(0);
    if (performance_) performance_->unload(*segment_);
    downloaded_ = 0;
    return oz_ok;
}

ozResult ozAudioSegment::set_repeats(uint32_t repeats) {
    if (!segment_) return oz_unknown;
    segment_->set_repeats(repeats);
    return oz_ok;
}

ozResult ozAudioSegment::play(uint32_t flags) {
    if (g_controll.options.audio != oz_on) return oz_ok;
    if (!segment_ || !performance_) return oz_unknown;
    performance_->play(*segment_,
                       (flags & oz_segment_queue) ? ozSysPerformance::Start::queued : ozSysPerformance::Start::at_once);
    return oz_ok;
}

ozResult ozAudioSegment::stop() {
    if (!segment_ || !performance_) return oz_unknown;
    performance_->stop(*segment_);
    return oz_ok;
}

bool ozAudioSegment::is_playing() const { return segment_ && performance_ && performance_->is_playing(*segment_); }

void ozAudioSegment::reset() {
    performance_ = nullptr;
    segment_ = nullptr;
    downloaded_ = 0;
}

// --------------------------------------------------------------- channel

ozPerformer::~ozPerformer() { release(); }

void ozPerformer::attach(std::unique_ptr<ozSysPerformance> performance) { performance_ = std::move(performance); }

ozResult ozPerformer::play(ozSound* sound) {
    if (!performance_ || !sound) return oz_unknown;
    const uint32_t clock = g_controll.frame_stamp;
    if (current_) {
        // A sound does not start again within its hold time, and a lower
        // priority does not interrupt a sound whose prelude plays.
        if (current_ == sound && clock < hold_until_) return oz_ok;
        if (sound->priority() < current_->priority() && current_->is_playing()) return oz_ok;
        current_->prelude().stop();
        current_->principal().stop();
    }
    uint32_t flags = oz_segment_at_once;
    if (sound->prelude().is_loaded()) {
        sound->prelude().download(performance_.get());
        sound->prelude().set_repeats(0);
        sound->prelude().play(oz_segment_at_once);
        flags = oz_segment_queue;
    }
    if (sound->principal().is_loaded()) {
        sound->principal().download(performance_.get());
        sound->principal().set_repeats(oz_sys_repeat_forever);
        sound->principal().play(flags);
    }
    hold_until_ = clock + sound->hold();
    current_ = sound;
    return oz_ok;
}

ozResult ozPerformer::stop() {
    if (!current_ || !performance_) return oz_unknown;
    performance_->stop_all();
    current_ = nullptr;
    return oz_ok;
}

ozResult ozPerformer::stop_sound(ozSound* sound) {
    if (!sound || sound != current_) return oz_unknown;
    return stop();
}

bool ozPerformer::is_playing() const { return current_ && current_->prelude().is_playing(); }

ozResult ozPerformer::close() {
    if (!performance_) return oz_unknown;
    performance_->stop_all();
    performance_->close();
    return oz_ok;
}

void ozPerformer::release() {
    performance_.reset();
    reset();
}

void ozPerformer::reset() {
    performance_.reset();
    current_ = nullptr;
    hold_until_ = 0;
}

// ----------------------------------------------------------------- sound

ozSound::~ozSound() { unload(); }

void ozSound::reset() {
    kind_ = oz_audio_kind_none;
    name_[0] = 0;
    channel_ = nullptr;
    prelude_.reset();
    principal_.reset();
    priority_ = 0;
    hold_ = 0;
}

ozResult ozSound::load(const char* keyword, ozSysAudioLoader* loader, ozPerformer* channel, const char* prelude_file,
                       const char* principal_file, int32_t priority, float hold_seconds) {
    // A sound read again gives its downloads back first.
    unload();
    reset();
    if (!loader) return oz_unknown;
    const int32_t kind = audio_kind_value(keyword);
    if (kind == oz_audio_kind_none) {
        report_errorf(kSource, __LINE__, "予期しない文字列(%s)", oz_text(keyword));
        return oz_ng;
    }
    kind_ = kind;
    string_copy(name_, keyword, sizeof name_);
    channel_ = channel;
    // A segment file that cannot be read leaves the sound without that
    // segment; the rest of the sound is still made.
    ozResult answer = oz_ok;
    std::string why;
    if (prelude_file) {
        ozSysSegment* segment = loader->load(prelude_file, &why);
        if (segment) {
            prelude_.attach(segment);
        } else {
            report_errorf(kSource, __LINE__, "prelude(%s)のロードに失敗∵%s", prelude_file, why.c_str());
            answer = oz_ng;
        }
    }
    if (principal_file) {
        ozSysSegment* segment = loader->load(principal_file, &why);
        if (segment) {
            principal_.attach(segment);
        } else {
            report_errorf(kSource, __LINE__, "principal(%s)のロードに失敗∵%s", principal_file, why.c_str());
            answer = oz_ng;
        }
    }
    priority_ = priority;
    hold_ = hold_ms(hold_seconds);
    return answer;
}

ozResult ozSound::play() {
    log_located(kSource, __LINE__, format_message("ozSound::play(%s)", name_));
    if (!channel_) return oz_unknown;
    return channel_->play(this);
}

bool ozSound::is_playing() const { return channel_ && channel_->current() == this && channel_->is_playing(); }

void ozSound::unload() {
    prelude_.unload();
    principal_.unload();
}

// ----------------------------------------------------------- sound table

const char* ozSoundArray::format(int index) {
    if (index == 0) return "sound_array:\t%d";
    if (index == 1) return "\t%s %s\t%s %s\t%d %f";
    return "";
}

ozSound* ozSoundArray::find(const char* keyword) {
    if (!keyword || !*keyword) return nullptr;
    for (int32_t i = 0; i < count(); ++i) {
        ozSound* sound = at(i);
        if (sound && string_compare(sound->name(), keyword) == 0) return sound;
    }
    return nullptr;
}

// ----------------------------------------------------------------- audio

ozAudio::ozAudio(const char* directory, const char* file) : ozClass(ozk_audio) {
    reset();
    if (file && *file) load_answer_ = load(directory, file);
}

ozAudio::~ozAudio() {
    // The material must not keep sounds that go with this audio.
    g_audio.forget(this);
    unload_all();
    bool held = loader_ != nullptr;
    for (const ozPerformer& c : channels_) held = held || c.performance();
    if (set_up_ || held) {
        setdown();
        set_up_ = 0;
    }
    reset();
}

ozResult ozAudio::setup() {
    std::string note;
    loader_ = ozSysAudio::current().create_loader(&note);
    if (!loader_) {
        report_errorf(kSource, __LINE__, "サウンドを初期化できません∵%s", note.c_str());
        return oz_ng;
    }
    if (!note.empty())
        log_located(kSource, __LINE__, format_message("サウンドは鳴りません∵%s", note.c_str()));
    for (ozPerformer& c : channels_) {
        std::unique_ptr<ozSysPerformance> performance = ozSysAudio::current().create_performance();
        if (!performance) return oz_ng;
        c.attach(std::move(performance));
    }
    return oz_ok;
}

ozResult ozAudio::setdown() {
    for (ozPerformer& c : channels_) c.close();
    sounds_.free();
    for (ozPerformer& c : channels_) c.release();
    loader_.reset();
    return oz_ok;
}

ozPerformer& ozAudio::channel(const char* keyword) {
    for (int i = 0; i < oz_audio_channels; ++i)
        if (string_compare(kChannelNames[i], keyword) == 0) return channels_[i];
    return channels_[oz_channel_other];
}

void ozAudio::unload_all() {
    for (int32_t i = 0; i < sounds_.count(); ++i)
        if (ozSound* sound = sounds_.at(i)) sound->unload();
}

void ozAudio::reset() {
    loader_.reset();
    for (ozPerformer& c : channels_) c.reset();
}

ozResult ozAudio::load(const char* directory, const char* file) {
    ozHandle handle(directory, file, "r");
    if (!handle.is_open()) return oz_ng;  // the handle has reported it
    ozResult answer = oz_ok;
    // A file without a table leaves the game silent: it is said, as is a
    // table that ends before its count (its rows read are played).
    bool table = false;
    for (;;) {
        const ozResult read = handle.read();
        if (read != oz_ok) {
            if (!table)
                report_errorf(kSource, __LINE__, "audioファイル(%s)にsound_array:の表がありません。音は鳴りません",
                              handle.text());
            return oz_failed(read) ? read : answer;
        }
        const char* line = ozHandle::line_buffer();
        if (path_.try_scan(line) != oz_unknown) continue;
        if (equal_to_colon(line, sounds_.format(0)) != oz_ok) continue;
        if (!set_up_) {
            if (oz_failed(setup())) return oz_ng;
            set_up_ = 1;
        }
        int32_t count = 0;
        // A header that gives no count is passed over, and said.
        if (scan_fields(line, sounds_.format(0), count) != 1) {
            report_bad_array_header(line);
            continue;
        }
        report_array_header_rest(sounds_.format(0), line);
        if (count == 0) continue;
        // The header's file and line, which a table cut short names.
        char header[oz_buffer_size];
        reading_place_or(header, sizeof header, handle.text());
        // A count of more rows than the file can hold (only includes could
        // still bring them): the rows are gathered first and the table is
        // sized to the rows there are, so a wrong count costs no memory.
        std::vector<std::string> gathered;
        const bool gather = count > 0 && int64_t(count) > handle.line_bound();
        bool ended = false;
        if (gather) {
            while (int64_t(gathered.size()) < int64_t(count) && !ended) {
                const ozResult read_row = handle.read();
                if (oz_failed(read_row)) return read_row;
                if (read_row != oz_ok)
                    ended = true;
                else
                    gathered.emplace_back(ozHandle::line_buffer());
            }
            if (gathered.empty()) {
                report_short_table(header, count, 0);
                return answer;
            }
        }
        const int32_t rows_held = gather ? int32_t(gathered.size()) : count;
        if (oz_failed(sounds_.alloc(rows_held))) {
            report_errorf(kSource, __LINE__, "sound_array:個数(%d)の誤り", int(count));
            return oz_ng;
        }
        // A row that could not be read ends the read; a sound whose file
        // could not be read does not.
        int32_t rows_read = 0;
        const ozResult rows = load_rows(handle, rows_held, gather ? &gathered : nullptr, &rows_read);
        table = true;
        if (rows == oz_warning)
            answer = oz_ng;
        else if (oz_failed(rows))
            return rows;
        if (rows_read < count) {
            report_short_table(header, count, rows_read);
            return answer;
        }
        if (ended) return answer;
    }
}

// The rows of one table, read from the file or taken from the lines
// gathered, their number in `read_rows` (fewer than asked when the file
// ended); "@warning" when every row was read but a segment file of one
// could not be.
ozResult ozAudio::load_rows(ozHandle& handle, int32_t count, const std::vector<std::string>* gathered,
                            int32_t* read_rows) {
    ozResult answer = oz_ok;
    for (int32_t i = 0; i < count; ++i) {
        if (gathered) {
            string_copy(ozHandle::line_buffer(), (*gathered)[size_t(i)].c_str(), oz_line_size);
        } else {
            const ozResult read = handle.read();
            if (read != oz_ok) return oz_failed(read) ? read : answer;
        }
        *read_rows = i + 1;
        const char* line = ozHandle::line_buffer();
        char keyword[64] = {}, prelude[64] = {}, principal[64] = {}, channel_word[64] = {};
        int32_t priority = 0;
        float hold = 0.0f;
        const int fields = scan_fields(line, sounds_.format(1), keyword, prelude, principal, channel_word, priority, hold);
        if (fields != 6) {
            report_errorf(kSource, __LINE__, "sound_array:引数の数(%d)の誤り", fields);
            return oz_ng;
        }
        // A file word beginning with "@" is no file; a file found under no
        // data root gives no segment.
        ozFullPath prelude_path, principal_path;
        const char* prelude_file = nullptr;
        const char* principal_file = nullptr;
        if (prelude[0] != '@') prelude_file = find_segment_file(prelude_path, path_.text(), prelude);
        if (principal[0] != '@') principal_file = find_segment_file(principal_path, path_.text(), principal);
        ozSound* sound = sounds_.at(i);
        if (!sound) return oz_ng;
        const ozResult loaded = sound->load(keyword, loader_.get(), &channel(channel_word), prelude_file,
                                            principal_file, priority, hold);
        if (oz_failed(loaded)) {
            if (sound->kind() == oz_audio_kind_none) return loaded;
            answer = oz_warning;
        }
    }
    return answer;
}

// -------------------------------------------------------------- material

ozAudioMaterial::ozAudioMaterial() : ozClass(ozk_audio_material) {
    log_located(kSource, __LINE__, "audio start");
    clear();
}

ozAudioMaterial::~ozAudioMaterial() {
    log_located(kSource, __LINE__, "audio end");
    clear();
}

ozResult ozAudioMaterial::setup(ozAudio* audio) {
    if (!audio) return oz_ng;
    for (int32_t kind = 0; kind < oz_audio_kinds; ++kind) bindings_[kind] = audio->sounds().find(audio_kind_name(kind));
    audio_ = audio;
    return oz_ok;
}

ozResult ozAudioMaterial::play(int32_t restart, int32_t kind) {
    if (kind < 0 || kind >= oz_audio_kinds) {
        report_errorf(kSource, __LINE__, "異常なaudio種別(%d)", int(kind));
        return oz_ng;
    }
    ozSound* sound = bindings_[kind];
    if (!audio_ || !sound) return oz_unknown;
    if (restart == 0 && sound->is_playing()) return oz_ok;
    return sound->play();
}

ozResult ozAudioMaterial::stop_sounds(int32_t kind) {
    if (kind < 0 || kind >= oz_audio_kinds) {
        report_errorf(kSource, __LINE__, "異常なaudio種別(%d)", int(kind));
        return oz_ng;
    }
    ozSound* sound = bindings_[kind];
    if (sound && sound->channel()) sound->channel()->stop_sound(sound);
    return oz_ok;
}

ozResult ozAudioMaterial::stop_loops() {
    // The afterburner, the gun fire and the missile alarm.
    for (int32_t kind : {3, 4, 5, 6, 11}) stop_sounds(kind);
    return oz_ok;
}

ozResult ozAudioMaterial::stop_all() {
    if (!audio_) return oz_unknown;
    for (int i = 0; i < oz_audio_channels; ++i) audio_->channel_at(i).stop();
    return oz_ok;
}

ozResult ozAudioMaterial::stop_channel(int32_t index) {
    if (!audio_) return oz_unknown;
    if (index < 0 || index >= oz_audio_channels) {
        report_errorf(kSource, __LINE__, "異常なchannel(%d)", int(index));
        return oz_ng;
    }
    audio_->channel_at(index).stop();
    return oz_ok;
}

int32_t ozAudioMaterial::kind_of(const char* keyword) {
    const int32_t kind = audio_kind_value(keyword);
    if (kind == oz_audio_kind_none) report_errorf(kSource, __LINE__, "予期しない文字列(%s)", oz_text(keyword));
    return kind;
}

void ozAudioMaterial::clear() {
    for (ozSound*& binding : bindings_) binding = nullptr;
}

void ozAudioMaterial::forget(ozAudio* audio) {
    if (!audio || audio != audio_) return;
    clear();
    audio_ = nullptr;
}
