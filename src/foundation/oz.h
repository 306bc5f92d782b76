// Logging and error reports, the engine's time functions and the usage
// counters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/oz_Basic.h"
#include "foundation/oz_Class.h"

constexpr size_t oz_buffer_size = 256;

// A null text reads as an empty one in formatted output.
inline const char* oz_text(const char* text) { return text ? text : ""; }

// The shared 256-byte buffer error texts are formatted into before
// report_error.
char* message_buffer();
// Formats into the message buffer, keeping at most 255 bytes; returns it.
char* format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "[%s:%d]%s" with the file name after its last backslash.
void format_located(char* out, size_t size, const char* file, int line, const char* text);

// The reporter: the located text to the log (to stderr when no log is
// open), and to a box when `show` (boxes 1 to 10 only; the tenth is
// followed by the limit notice).
int report(bool show, const char* file, int line, const char* text);
// `report` with boxes in development mode.
int report_error(const char* file, int line, const char* text);
int report_errorf(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// `report_errorf` for a log that does not open, which leaves no log open:
// told once, in its box alone where one shows it (no echo on stderr).
int report_log_refused(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The located text to the log only, never a box.
int log_located(const char* file, int line, const char* text);
// `log_located` with the place of the data file being read, as a report
// gives it, and no report counted.
int log_placed(const char* file, int line, const char* text);
int log_text(const char* text);
// "%s@%d(%s)": the text, the millisecond clock and the kind's name.
int log_stamp(const char* text, int32_t kind);
// "#%s\n" to the open log; nothing (and 0) when none is open.
int log_write(const char* text);
// In development mode: a stop box, 100 ms of sleep, then the log.
int alert(const char* text);

// The system's message for an error number: the text goes to `out`, the
// answer is its length (0 and `out` untouched when there is none). The text
// stays valid until the next call.
size_t system_error_text(int code, const char** out);
size_t last_error_text(const char** out);

// Busy-waits for the milliseconds; returns the last clock reading.
uint32_t wait_ms(uint32_t ms);

// While one lives, a report made with no log open is not echoed to stderr:
// a box that says the same to the player follows it. The log, when one is
// open, still has the report.
class ozEchoHold {
public:
    ozEchoHold();
    ~ozEchoHold();
    ozEchoHold(const ozEchoHold&) = delete;
    ozEchoHold& operator=(const ozEchoHold&) = delete;
};

// The number of reports that asked for a box (never reset).
int report_box_count();
// The number of reports made, boxes or not (never reset).
int report_count();

// Is development mode on (the "@develop" bit of the development-mode record)?
bool is_develop_mode();

// A named usage counter of a pool: items in and out, their peak and bytes.
class ozCounter : public virtual ozClass {
public:
    ozCounter(const char* name, bool trace);
    ~ozCounter();
    ozCounter(const ozCounter&) = delete;
    ozCounter& operator=(const ozCounter&) = delete;

    void inc(int32_t bytes);
    void dec(int32_t bytes);

    const char* name() const { return name_; }
    int32_t current() const { return current_; }
    int32_t peak() const { return peak_; }
    int32_t bytes() const { return bytes_; }
    bool trace() const { return trace_; }

private:
    bool trace_;
    const char* name_;
    int32_t current_ = 0;
    int32_t peak_ = 0;
    int32_t bytes_ = 0;
};

// The 14 named counters of the process, in this order.
class ozCounters : public virtual ozClass {
public:
    ozCounters();
    ozCounters(const ozCounters&) = delete;
    ozCounters& operator=(const ozCounters&) = delete;

    ozCounter audio_data{"audio_data", false};
    ozCounter assign_name{"assign_name", false};
    ozCounter edit_area{"edit_area", false};
    ozCounter flame_area{"flame_area", false};
    ozCounter input_resource{"input_resource", false};
    ozCounter matrix_area{"matrix_area", true};
    ozCounter menu_area{"menu_area", false};
    ozCounter name_area{"name_area", false};
    ozCounter remain_area{"remain_area", false};
    ozCounter shape_data{"shape_data", false};
    ozCounter texture_area{"texture_area", false};
    ozCounter trail_area{"trail_area", false};
    ozCounter vertex_buffer{"vertex_buffer", false};
    ozCounter visible_data{"visible_data", false};
};
