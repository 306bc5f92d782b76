// Result codes, keyword tables, the status word and the string functions:
// the vocabulary every component of the engine speaks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/oz_Class.h"

// A result code: 0 is success, a set bit 0 a failure that ends the current
// operation. Callers test the low bit.
using ozResult = uint32_t;

inline bool oz_failed(ozResult code) { return (code & 1u) != 0; }

// A count worked in 64 bits, kept within the 32-bit range.
inline int32_t oz_clamp32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

// The named result codes, in the order of the result-code table.
constexpr uint32_t oz_undefine = 0xfe000001u;
constexpr uint32_t oz_ng = 0xff000001u;
constexpr uint32_t oz_ok = 0x00000000u;
constexpr uint32_t oz_initial = 0x01000000u;
constexpr uint32_t oz_continue = 0x02000000u;
constexpr uint32_t oz_reset = 0x03000000u;
constexpr uint32_t oz_unknown = 0x12000002u;
constexpr uint32_t oz_empty = 0x13000000u;
constexpr uint32_t oz_holiday = 0x11000002u;
constexpr uint32_t oz_warning = 0x14000000u;
constexpr uint32_t oz_on = 0x21000000u;
constexpr uint32_t oz_off = 0x22000000u;
constexpr uint32_t oz_minus = 0x26000002u;
constexpr uint32_t oz_neutral = 0x24000000u;
constexpr uint32_t oz_plus = 0x27000002u;
constexpr uint32_t oz_push = 0x23000000u;
constexpr uint32_t oz_pull = 0x25000000u;
constexpr uint32_t oz_virtual = 0x28000000u;
constexpr uint32_t oz_horizontal = 0x29000000u;
constexpr uint32_t oz_active = 0x2a000000u;
constexpr uint32_t oz_inactive = 0x2b000000u;
constexpr uint32_t oz_auto = 0x2c000000u;
constexpr uint32_t oz_rookie = 0x31000000u;
constexpr uint32_t oz_veteran = 0x32000001u;
constexpr uint32_t oz_ace = 0x33000002u;
constexpr uint32_t oz_time_attack = 0x34000003u;
constexpr uint32_t oz_simulator = 0x35000004u;
constexpr uint32_t oz_quick = 0x36000000u;
constexpr uint32_t oz_smooth = 0x37000000u;
constexpr uint32_t oz_slow = 0x38000000u;
constexpr uint32_t oz_abort = 0x41000000u;
constexpr uint32_t oz_engage = 0x42000000u;
constexpr uint32_t oz_fail = 0x43000000u;
constexpr uint32_t oz_finish = 0x44000002u;
constexpr uint32_t oz_quit = 0x4e000001u;
constexpr uint32_t oz_abort_check = 0x51000004u;
constexpr uint32_t oz_engage_check = 0x52000000u;
constexpr uint32_t oz_fail_check = 0x53000000u;
constexpr uint32_t oz_finish_check = 0x54000004u;
constexpr uint32_t oz_quit_check = 0x55000000u;
constexpr uint32_t oz_beyond_u0 = 0x61000002u;
constexpr uint32_t oz_beyond_v0 = 0x61100002u;
constexpr uint32_t oz_beyond_w0 = 0x61200002u;
constexpr uint32_t oz_decrease_i = 0x62000002u;
constexpr uint32_t oz_increase_i = 0x62100002u;
constexpr uint32_t oz_decrease_j = 0x63000002u;
constexpr uint32_t oz_increase_j = 0x63100002u;
constexpr uint32_t oz_beyond_t0 = 0x64000002u;
constexpr uint32_t oz_beyond_t1 = 0x64100002u;
constexpr uint32_t oz_beyond_x0 = 0x65000002u;
constexpr uint32_t oz_beyond_x1 = 0x65100002u;
constexpr uint32_t oz_beyond_y0 = 0x66000002u;
constexpr uint32_t oz_beyond_y1 = 0x66100002u;
constexpr uint32_t oz_beyond_z0 = 0x67000002u;
constexpr uint32_t oz_beyond_z1 = 0x67100002u;
constexpr uint32_t oz_hit = 0x6f000002u;
constexpr uint32_t oz_config_input = 0x71000000u;
constexpr uint32_t oz_fail_draw_begin = 0xf1000001u;
constexpr uint32_t oz_fail_draw_clear = 0xf2000001u;
constexpr uint32_t oz_fail_draw_end = 0xf3000001u;
constexpr uint32_t oz_fail_draw_reset = 0xf4000001u;
// One row of a keyword table: a value and its "@name". Row 0 of every table
// is its default row, named by the shared "@undefine" text.
struct ozKeyword {
    int32_t value;
    const char* name;
};

// The one "@undefine" text that every table's row 0 points to; a failed
// lookup is recognised by comparing the answer with it.
extern const char g_undefine_text[];

// The value of the first row named `name`; row 0's value when none is, 0 for
// a null name. The row number goes to `index` when a row matched.
int32_t table_value(int count, const ozKeyword* table, const char* name, int* index = nullptr);
// The name of the first row with `value`; row 0's name when none has it.
const char* table_name(int count, const ozKeyword* table, int32_t value, int* index = nullptr);

template <int N>
int32_t table_value(const ozKeyword (&table)[N], const char* name, int* index = nullptr) {
    return table_value(N, table, name, index);
}
template <int N>
const char* table_name(const ozKeyword (&table)[N], int32_t value, int* index = nullptr) {
    return table_name(N, table, value, index);
}

extern const ozKeyword g_result_table[61];
extern const ozKeyword g_mode_table[10];

// Result codes by name and back, with the reports of an unknown one.
ozResult result_from_name(const char* name);
const char* result_name(ozResult code);
// Modes of the function-key panel and the editor; unknown ones make the
// status word "@ng".
int32_t mode_from_name(const char* name);
const char* mode_name(int32_t value);

// String functions. Texts are NUL-terminated bytes; a null text counts as an
// empty one; sizes count the NUL. They work byte by byte.
ozResult equal_to_colon(const char* a, const char* b);
int string_compare(const char* a, const char* b);
size_t string_length(const char* s, size_t limit = 0);
const char* string_find(const char* text, const char* part);
const char* char_find(const char* text, int c);
size_t string_append(char* dst, const char* src, size_t size);
size_t string_copy(char* dst, const char* src, size_t size);
size_t copy_without_at(char* dst, const char* src, size_t n);
ozResult get_token(const char* line, int index, size_t size, char* out);
bool is_separator(int c);
bool is_quote(int c);
bool is_space(int c);
bool is_letter(int c);
ozResult get_argument(const char* text, const char* name, size_t size, char* out);
int word_count(const char* text);
bool has_right(const char* text);
ozResult right_to_left(char* dst, const char* src, size_t size);
ozResult unquote(char* dst, const char* src, size_t size);

// Cuts a text of at most size-1 bytes so that no UTF-8 character is split;
// the text stays terminated.
void cut_utf8(char* text, size_t size);

// The status word `ozOver` is a value record (kind 17, "over: %x\n"): it is
// declared with the other records in oz_File.h, which this header pulls in
// so that every user of the vocabulary sees it.
#include "foundation/oz_File.h"
