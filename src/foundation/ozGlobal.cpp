#include "foundation/ozGlobal.h"

#include <cstring>

#include "platform/ozSysClock.h"
#include "platform/ozSysFile.h"
#include "platform/ozSysThread.h"

namespace {
bool g_registry_alive = false;
bool g_controll_alive = false;
// The status word's value outside the configuration object's life.
ozResult g_over_aside = 0;
uint32_t g_develop_word = 0;
}  // namespace

ozDevelop::ozDevelop() : ozClass(ozk_develop), ozFlag(&g_develop_word) { g_develop_word = 0; }
ozDevelop::~ozDevelop() { g_develop_word = 0; }
const char* ozDevelop::format(int) { return "develop: %s\n"; }
bool is_develop_mode() { return (g_develop_word & 0x80000000u) != 0; }

ozResult g_failure = oz_ok;

void set_global_failure() { g_failure = oz_ng; }
bool is_global_failure() { return g_failure == oz_ng; }

void post_over(ozResult code) {
    if (g_controll_alive) {
        g_controll.over.set(code);
    } else if (g_over_aside != oz_ng) {
        g_over_aside = code;
    }
}

ozResult over_code() { return g_controll_alive ? g_controll.over.get() : g_over_aside; }

// ---- log router ----

namespace {
const char kLogSource[] = "src\\ozGame";

// A log name is kept only when it stays below the folder the game runs
// from; an absolute name, or a ".." that climbs out of it, could replace any
// file, so the game goes on without that log.
void keep_name(char* out, const char* name) {
    out[0] = 0;
    if (!name) return;
    if (!ozSysFile::is_confined(name)) {
        report_log_refused(kLogSource, __LINE__, "ログファイル(%s)を開けません", name);
        return;
    }
    string_copy(out, name, 65);
}
}  // namespace

ozLogFiles::ozLogFiles() = default;
ozLogFiles::~ozLogFiles() { close(); }

bool ozLogFiles::open_stream(const char* name, const char* mode) {
    close();
    // Never through a link nor onto a pipe: a name that is no plain file
    // is refused.
    stream_ = ozSysFile::open_log(name, mode && mode[0] == 'a');
    return stream_ != nullptr;
}

ozResult ozLogFiles::switch_to(const char* name, const char* mode) {
    close();
    if (!name) return oz_ok;
    if (open_stream(name, mode)) return oz_ok;
    // Said once for each log, not at every switch of every mission; with no
    // log open the report reaches stderr, or its box alone.
    const char* const logs[] = {frame_, mission_, game_};
    for (unsigned i = 0; i < 3; ++i) {
        if (name != logs[i] || (refused_ & (1u << i))) continue;
        refused_ |= 1u << i;
        report_log_refused(kLogSource, __LINE__, "ログファイル(%s)を開けません", name);
    }
    return oz_ng;
}

ozResult ozLogFiles::setup(const char* input, const char* frame, const char* mission, const char* game,
                           const char* full) {
    refused_ = 0;
    keep_name(input_, input);
    keep_name(frame_, frame);
    keep_name(mission_, mission);
    keep_name(game_, game);
    keep_name(full_, full);
    if (full_name()) {
        // The full log takes everything; one that cannot be written is not
        // fatal, but it is said (no log can carry the report).
        if (!open_stream(full_, "w")) {
            refused_ |= 1u << 3;
            report_log_refused(kLogSource, __LINE__, "ログファイル(%s)を開けません", full_);
        }
        return oz_ok;
    }
    return switch_to(game_name(), "w");
}

ozResult ozLogFiles::open_mission_log(bool at_setdown) {
    if (full_name()) return oz_ok;
    const ozResult r = switch_to(mission_name(), at_setdown ? "a" : "w");
    if (at_setdown) frame_logging_ = false;
    return r;
}

ozResult ozLogFiles::open_frame_log() {
    if (full_name()) return oz_ok;
    if (!frame_name()) {
        close();
        return oz_ok;
    }
    const ozResult r = switch_to(frame_name(), "w");
    if (r == oz_ok) frame_logging_ = true;
    return r;
}

ozResult ozLogFiles::open_game_log() {
    if (full_name()) return oz_ok;
    return switch_to(game_name(), "a");
}

bool ozLogFiles::refusal_told(const char* log) const {
    const char* const logs[] = {frame_, mission_, game_, full_};
    for (unsigned i = 0; i < 4; ++i)
        if (log == logs[i]) return (refused_ & (1u << i)) != 0;
    return false;
}

void ozLogFiles::forget_names() {
    input_[0] = frame_[0] = mission_[0] = game_[0] = full_[0] = 0;
    frame_logging_ = false;
    refused_ = 0;
}

ozResult ozLogFiles::write(const char* text) {
    if (!stream_) return oz_unknown;
    return stream_->write_text(text) ? oz_ok : oz_ng;
}

void ozLogFiles::flush() {
    if (stream_) stream_->flush();
}

void ozLogFiles::close() {
    if (stream_) stream_->close();
    stream_.reset();
}

// ---- registry ----

ozGlobalRegistry::ozGlobalRegistry() { g_registry_alive = true; }

ozGlobalRegistry::~ozGlobalRegistry() {
    log.close();
    log.forget_names();
    g_registry_alive = false;
}

bool registry_alive() { return g_registry_alive; }

// ---- data roots ----

ozRoot::ozRoot() : ozClass(ozk_root) {
    string_copy(protected_, "data\\protected\\", sizeof protected_);
    string_copy(public_, "data\\public\\", sizeof public_);
    string_copy(private_, "data\\private\\", sizeof private_);
}

bool ozRoot::set_public(const char* directory) {
    size_t length = string_length(directory);
    if (length == 0) return false;
    const bool has_separator = directory[length - 1] == '\\' || directory[length - 1] == '/';
    if (length + (has_separator ? 0 : 1) > sizeof public_ - 1) return false;
    string_copy(public_, directory, sizeof public_);
    if (!has_separator) string_append(public_, "\\", sizeof public_);
    return true;
}

// ---- configuration object: clocks ----

ozControll::ozControll() : ozClass(ozk_controll) {
    ozSysClock::current().timer_period(true);
    defaults();
    over.set(g_over_aside);
    g_controll_alive = true;
}

ozControll::~ozControll() {
    stop_loading_screen();
    g_over_aside = over.get();
    g_controll_alive = false;
    ozSysClock::current().timer_period(false);
}

void ozControll::sleep(uint32_t ms) { ozSysClock::current().sleep_ms(ms); }

uint32_t ozControll::now_ms() { return ozSysClock::current().now_ms(); }

void ozControll::reset_clock(uint32_t offset) {
    start_mark = now_ms();
    frame_stamp = start_mark;
    process_time = start_mark;
    start_offset = offset;
    hold_mark_ = start_mark;
}

void ozControll::hold_clock() {
    const bool hold = pause_counter > 0 || minimised != 0;
    if (hold == clock_held_) return;
    const uint32_t now = now_ms();
    if (hold)
        hold_mark_ = now;
    else
        start_mark += now - hold_mark_;
    clock_held_ = hold;
}
