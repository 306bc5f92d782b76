#include "foundation/ozGlobal.h"

#include <cstring>

#include "platform/ozSysClock.h"
#include "platform/ozSysFile.h"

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

ozLogFiles::ozLogFiles() = default;
ozLogFiles::~ozLogFiles() { close(); }

bool ozLogFiles::open_stream(const char* name, const char* mode) {
    close();
    stream_ = ozSysFile::open(name, mode);
    return stream_ != nullptr;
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
    over.set(g_over_aside);
    g_controll_alive = true;
}

ozControll::~ozControll() {
    g_over_aside = over.get();
    g_controll_alive = false;
    ozSysClock::current().timer_period(false);
}

void ozControll::sleep(uint32_t ms) { ozSysClock::current().sleep_ms(ms); }

uint32_t ozControll::now_ms() { return ozSysClock::current().now_ms(); }

void ozControll::reset_clock(uint32_t offset) {
    start_mark = now_ms();
    frame_stamp = start_mark;
    start_offset = offset;
}
