#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/ozGlobal.h"
#include "platform/ozSysClock.h"
#include "platform/ozSysDialog.h"

namespace {

const char kSource[] = "src\\oz";
const char kCaption[] = "Brenvolta";

char g_message_buffer[oz_buffer_size];
char g_report_buffer[oz_buffer_size];
char g_formatted_buffer[oz_buffer_size];
int g_box_count = 0;
int g_report_count = 0;
// Holds of the echo to stderr (ozEchoHold).
int g_echo_holds = 0;

void vformat_into(char* out, size_t size, const char* format, va_list args) {
    std::vsnprintf(out, size, format ? format : "", args);
    cut_utf8(out, size);
}

void show_box(const char* text, ozSysDialog::Icon icon) {
    ozSysDialog::current().message_box(kCaption, text, icon);
}

bool has_open_log() { return registry_alive() && g_registry.log.is_open(); }

// A report into the open log. A failure must not go unsaid: with no log
// open (before the game file names one, while a mission flies without a
// frame log, in the world maker) it is written to stderr instead, once.
// Outside the registry's life (the static start, the last exit) it goes
// nowhere, as every line does then.
int report_line(const char* text) {
    if (!registry_alive()) return 0;
    if (has_open_log()) return log_write(text);
    if (g_echo_holds == 0) std::fprintf(stderr, "#%s\n", oz_text(text));
    return 0;
}

}  // namespace

char* message_buffer() { return g_message_buffer; }

char* format_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vformat_into(g_message_buffer, sizeof g_message_buffer, format, args);
    va_end(args);
    return g_message_buffer;
}

void format_located(char* out, size_t size, const char* file, int line, const char* text) {
    const char* name = oz_text(file);
    for (const char* p = name; *p; ++p)
        if (*p == '\\') name = p + 1;
    std::snprintf(out, size, "[%s:%d]%s", name, line, oz_text(text));
    cut_utf8(out, size);
}

namespace {

bool is_name_byte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-' ||
           c == '.';
}

// Does the text name the file (its last component, as a whole word)?
bool names_file(const char* text, const char* file) {
    const char* base = oz_text(file);
    for (const char* p = base; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    const size_t length = std::strlen(base);
    if (length == 0) return false;
    const char* whole = oz_text(text);
    for (const char* at = std::strstr(whole, base); at; at = std::strstr(at + 1, base)) {
        const bool starts = at == whole || !is_name_byte(at[-1]);
        if (starts && !is_name_byte(at[length])) return true;
    }
    return false;
}

// A text made while a data file is read (or for a file a caller names)
// says where: the place comes first, so that a long text loses its end,
// never the place. Answers the text, or `placed` holding it with its place.
const char* with_place(const char* text, char* placed, size_t size) {
    char place[oz_buffer_size];
    if (!reading_place(place, sizeof place) || names_file(text, reading_file())) return text;
    std::snprintf(placed, size, "ファイル%s:%s", place, oz_text(text));
    return placed;
}

}  // namespace

int report(bool show, const char* file, int line, const char* text) {
    ++g_report_count;
    char placed[oz_buffer_size * 2];
    text = with_place(text, placed, sizeof placed);
    format_located(g_report_buffer, sizeof g_report_buffer, file, line, text);
    if (show) {
        ++g_box_count;
        if (g_box_count < 11) show_box(g_report_buffer, ozSysDialog::Icon::information);
        if (g_box_count == 10) {
            // The tenth report still reaches the log before the notice.
            report_line(g_report_buffer);
            std::snprintf(g_report_buffer, sizeof g_report_buffer,
                          "メッセージが規定数(%d)を超えました。以降はログを参照してください", 10);
            show_box(g_report_buffer, ozSysDialog::Icon::stop);
        }
    }
    return report_line(g_report_buffer);
}

int report_error(const char* file, int line, const char* text) {
    return report(is_develop_mode(), file, line, text);
}

int report_errorf(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vformat_into(g_formatted_buffer, sizeof g_formatted_buffer, format, args);
    va_end(args);
    return report_error(file, line, g_formatted_buffer);
}

int report_log_refused(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vformat_into(g_formatted_buffer, sizeof g_formatted_buffer, format, args);
    va_end(args);
    // The boxes `report` shows: the first ten.
    const bool boxed = is_develop_mode() && g_box_count < 10;
    if (boxed) ++g_echo_holds;
    const int r = report_error(file, line, g_formatted_buffer);
    if (boxed) --g_echo_holds;
    return r;
}

int log_located(const char* file, int line, const char* text) {
    format_located(g_report_buffer, sizeof g_report_buffer, file, line, text);
    return log_write(g_report_buffer);
}

int log_placed(const char* file, int line, const char* text) {
    char placed[oz_buffer_size * 2];
    return log_located(file, line, with_place(text, placed, sizeof placed));
}

int log_text(const char* text) { return log_write(text); }

int log_stamp(const char* text, int32_t kind) {
    std::snprintf(g_report_buffer, sizeof g_report_buffer, "%s@%d(%s)", oz_text(text),
                  int(ozControll::now_ms()), kind_name(kind));
    cut_utf8(g_report_buffer, sizeof g_report_buffer);
    return log_write(g_report_buffer);
}

int log_write(const char* text) {
    // With no log open a line goes nowhere: the terminal stays the player's.
    if (!has_open_log()) return 0;
    std::string line = "#";
    line += oz_text(text);
    line += '\n';
    return int(g_registry.log.write(line.c_str()));
}

int alert(const char* text) {
    if (!is_develop_mode()) return 0;
    show_box(oz_text(text), ozSysDialog::Icon::stop);
    ozControll::sleep(100);
    return log_write(text);
}

size_t system_error_text(int code, const char** out) {
    static std::string text;
    std::string found = ozSysDialog::system_error_text(code);
    if (found.empty()) return 0;
    text = found;
    if (out) *out = text.c_str();
    return text.size();
}

size_t last_error_text(const char** out) { return system_error_text(ozSysDialog::last_error(), out); }

uint32_t wait_ms(uint32_t ms) {
    ozSysClock& clock = ozSysClock::current();
    const uint32_t start = clock.now_ms();
    uint32_t now = clock.now_ms();
    while (now - start < ms) {
        clock.spin();
        now = clock.now_ms();
    }
    return now;
}

ozEchoHold::ozEchoHold() { ++g_echo_holds; }
ozEchoHold::~ozEchoHold() { --g_echo_holds; }

int report_box_count() { return g_box_count; }

int report_count() { return g_report_count; }


// ---- usage counters ----

ozCounter::ozCounter(const char* name, bool trace) : ozClass(ozk_counter), trace_(trace), name_(name) {}

ozCounter::~ozCounter() {
    char line[oz_buffer_size];
    std::snprintf(line, sizeof line, "カウンター(%-16s):現在(%4d),最大(%4d),累計(%8d,%8x)", oz_text(name_),
                  current_, peak_, bytes_, unsigned(bytes_));
    log_located(kSource, __LINE__, line);
    if (current_ != 0)
        report_errorf(kSource, __LINE__, "%sの確保/開放ミスマッチ(%d,%d,%d)", oz_text(name_), current_, peak_,
                      bytes_);
}

void ozCounter::inc(int32_t bytes) {
    ++current_;
    if (current_ > peak_) peak_ = current_;
    if (trace_) {
        char line[oz_buffer_size];
        std::snprintf(line, sizeof line, "inc(%s):%d(%x)", oz_text(name_), current_, unsigned(current_));
        log_located(kSource, __LINE__, line);
    }
    bytes_ = int32_t(uint32_t(bytes_) + uint32_t(bytes));
}

void ozCounter::dec(int32_t bytes) {
    if (trace_) {
        char line[oz_buffer_size];
        std::snprintf(line, sizeof line, "dec(%s):%d(%x)", oz_text(name_), current_, unsigned(current_));
        log_located(kSource, __LINE__, line);
    }
    bytes_ = int32_t(uint32_t(bytes_) - uint32_t(bytes));
    --current_;
}

ozCounters::ozCounters() : ozClass(ozk_counters) {}

void report_null_reference(const char* file, int line) {
    char text[oz_buffer_size];
    std::snprintf(text, sizeof text, "NULLの状態でアドレスが参照されました[%s,%d]", oz_text(file), line);
    cut_utf8(text, sizeof text);
    show_box(text, ozSysDialog::Icon::stop);
}
