/*
 * Translates result codes and modes to and from their "@" keywords, and supplies the C-string
 * helpers for cutting lines into tokens, arguments and names. Both keyword tables are searched row
 * by row through table_value and table_name, which answer a miss with row 0; the wrappers around
 * them recognise that row and report it. The string helpers keep no state between calls, and those
 * that write take the size of the destination and stay within it.
 */
#include "foundation/oz_Basic.h"

#include <cstring>

#include "foundation/oz.h"
#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\oz";
}

// One shared array, because result_name and mode_name detect a miss by comparing pointers with it.
// A row 0 spelled as a separate literal could break that test.
const char g_undefine_text[] = "@undefine";

// Row 0 has to stay first, as it is the answer for a miss. Codes with the top bit set, such as
// 0xff000001, become negative in the cast, and result_name casts its code the same way before
// searching.
const ozKeyword g_result_table[61] = {
    {int32_t(0xfe000001u), g_undefine_text},
    {int32_t(0xff000001u), "@ng"},
    {int32_t(0x00000000u), "@ok"},
    {int32_t(0x01000000u), "@initial"},
    {int32_t(0x02000000u), "@continue"},
    {int32_t(0x03000000u), "@reset"},
    {int32_t(0x12000002u), "@unknown"},
    {int32_t(0x13000000u), "@empty"},
    {int32_t(0x11000002u), "@holiday"},
    {int32_t(0x14000000u), "@warning"},
    {int32_t(0x21000000u), "@on"},
    {int32_t(0x22000000u), "@off"},
    {int32_t(0x26000002u), "@minus"},
    {int32_t(0x24000000u), "@neutral"},
    {int32_t(0x27000002u), "@plus"},
    {int32_t(0x23000000u), "@push"},
    {int32_t(0x25000000u), "@pull"},
    {int32_t(0x28000000u), "@virtual"},
    {int32_t(0x29000000u), "@horizontal"},
    {int32_t(0x2a000000u), "@active"},
    {int32_t(0x2b000000u), "@inactive"},
    {int32_t(0x2c000000u), "@auto"},
    {int32_t(0x31000000u), "@rookie"},
    {int32_t(0x32000001u), "@veteran"},
    {int32_t(0x33000002u), "@ace"},
    {int32_t(0x34000003u), "@time_attack"},
    {int32_t(0x35000004u), "@simulator"},
    {int32_t(0x36000000u), "@quick"},
    {int32_t(0x37000000u), "@smooth"},
    {int32_t(0x38000000u), "@slow"},
    {int32_t(0x41000000u), "@abort"},
    {int32_t(0x42000000u), "@engage"},
    {int32_t(0x43000000u), "@fail"},
    {int32_t(0x44000002u), "@finish"},
    {int32_t(0x4e000001u), "@quit"},
    {int32_t(0x51000004u), "@abort-check"},
    {int32_t(0x52000000u), "@engage-check"},
    {int32_t(0x53000000u), "@fail-check"},
    {int32_t(0x54000004u), "@finish-check"},
    {int32_t(0x55000000u), "@quit-check"},
    {int32_t(0x61000002u), "@beyond_u0"},
    {int32_t(0x61100002u), "@beyond_v0"},
    {int32_t(0x61200002u), "@beyond_w0"},
    {int32_t(0x62000002u), "@decrease_i"},
    {int32_t(0x62100002u), "@increase_i"},
    {int32_t(0x63000002u), "@decrease_j"},
    {int32_t(0x63100002u), "@increase_j"},
    {int32_t(0x64000002u), "@beyond_t0"},
    {int32_t(0x64100002u), "@beyond_t1"},
    {int32_t(0x65000002u), "@beyond_x0"},
    {int32_t(0x65100002u), "@beyond_x1"},
    {int32_t(0x66000002u), "@beyond_y0"},
    {int32_t(0x66100002u), "@beyond_y1"},
    {int32_t(0x67000002u), "@beyond_z0"},
    {int32_t(0x67100002u), "@beyond_z1"},
    {int32_t(0x6f000002u), "@hit"},
    {int32_t(0x71000000u), "@config_input"},
    {int32_t(0xf1000001u), "@fail-draw-begin"},
    {int32_t(0xf2000001u), "@fail-draw-clear"},
    {int32_t(0xf3000001u), "@fail-draw-end"},
    {int32_t(0xf4000001u), "@fail-draw-reset"},};

// Values 1 to 4, 12 and 13 have no row, so mode_name reports them as unexpected.
const ozKeyword g_mode_table[10] = {
    {15, g_undefine_text},  {0, "@menu_mode"},       {5, "@flight_mode"},  {6, "@subject_mode"},
    {7, "@part_mode"},      {8, "@edge_mode"},       {9, "@map_origin_mode"}, {10, "@map_u_mode"},
    {11, "@map_v_mode"},    {14, "@same_mode"},
};

// Gives the value of the first row with this name: "@part_mode" in the mode table gives 7 and
// index 4. A null name gives 0 without a search, which is not the row 0 answer of a miss. In both
// cases index is left untouched, so the caller should preset it.
int32_t table_value(int count, const ozKeyword* table, const char* name, int* index) {
    if (!name) return 0;
    for (int row = 0; row < count; ++row) {
        if (table[row].name && string_compare(table[row].name, name) == 0) {
            if (index) *index = row;
            return table[row].value;
        }
    }
    return table[0].value;
}

const char* table_name(int count, const ozKeyword* table, int32_t value, int* index) {
    for (int row = 0; row < count; ++row) {
        if (table[row].value == value) {
            if (index) *index = row;
            return table[row].name;
        }
    }
    return table[0].name;
}

ozResult result_from_name(const char* name) {
    ozResult code = ozResult(table_value(g_result_table, name));
    if (code == oz_undefine) report_errorf(kSource, __LINE__, "予期しない文字列(%s)", oz_text(name));
    return code;
}

const char* result_name(ozResult code) {
    const char* name = table_name(g_result_table, int32_t(code));
    if (name == g_undefine_text) report_errorf(kSource, __LINE__, "異常な種別(%d)", int(code));
    return name;
}

int32_t mode_from_name(const char* name) {
    int32_t value = table_value(g_mode_table, name);
    // The keyword "@undefine" itself also has the value 15 and is reported like a miss. The caller
    // still gets 15 back.
    if (value == 15) {
        report_errorf(kSource, __LINE__, "予期しない文字列(%s)", oz_text(name));
        post_over(oz_ng);
    }
    return value;
}

const char* mode_name(int32_t value) {
    const char* name = table_name(g_mode_table, value);
    if (name == g_undefine_text) {
        report_errorf(kSource, __LINE__, "予期しないmode(%d)", value);
        post_over(oz_ng);
    }
    return name;
}

// ---- string functions ----

ozResult equal_to_colon(const char* a, const char* b) {
    if (!a) return oz_unknown;
    if (!b) b = "";
    for (size_t i = 0;; ++i) {
        const char ca = a[i];
        // Also stops at the end of b, since a nonzero ca differs from its terminator. A match
        // needs the colon in both: "name:\tx" matches "name: %s", but a bare "name" does not.
        if (ca == 0 || ca != b[i]) return oz_unknown;
        if (ca == ':') return oz_ok;
    }
}

// The sign gives the order: "ab" against "a" is 98, "a" against "c" is -2. Bytes count as signed,
// so UTF-8 bytes from 0x80 up are negative and sort before ASCII, even before the end of the
// shorter string.
int string_compare(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        if (*a != *b) {
            if (*b == 0) return int(static_cast<signed char>(*a));
            if (*a == 0) return -int(static_cast<signed char>(*b));
            return int(static_cast<signed char>(*a)) - int(static_cast<signed char>(*b));
        }
        if (*a == 0) return 0;
    }
}

// A limit of 0 means no limit.
size_t string_length(const char* s, size_t limit) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n] && (limit == 0 || n < limit)) ++n;
    return n;
}

const char* string_find(const char* text, const char* part) {
    // Empty text has no match, even for an empty part; in other text an empty part matches at the
    // start.
    if (!text || !*text) return nullptr;
    if (!part) part = "";
    for (const char* start = text; *start; ++start) {
        size_t i = 0;
        while (part[i] && start[i] == part[i]) ++i;
        if (!part[i]) return start;
    }
    return nullptr;
}

const char* char_find(const char* text, int c) {
    if (!text) return nullptr;
    for (; *text; ++text)
        if (*text == char(c)) return text;
    return nullptr;
}

size_t string_append(char* dst, const char* src, size_t size) {
    if (!dst || size == 0) return 0;
    size_t length = string_length(dst);
    // size is that of the whole buffer, not of the room left. Text that already fills more than it
    // allows is left as it is. "ab" plus "cde" with size 4 gives "abc" and 3.
    if (length > size - 1) return length;
    if (src) {
        while (*src && length < size - 1) dst[length++] = *src++;
    }
    dst[length] = 0;
    return length;
}

size_t string_copy(char* dst, const char* src, size_t size) {
    // A size of 0 leaves no room even for the terminator.
    if (!dst || size == 0) return 0;
    size_t n = 0;
    if (src) {
        // Copies forward, so src may lie further on in the same buffer, as when unquote works in
        // place. The result is the length written, which does not tell whether src was cut.
        while (src[n] && n < size - 1) {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = 0;
    return n;
}

size_t copy_without_at(char* dst, const char* src, size_t n) {
    // n also bounds the destination: at most n-1 bytes and the terminator.
    if (!dst || n == 0) return 0;
    size_t length = 0;
    if (src) {
        // n limits the bytes read as well as those written, and a dropped '@' uses up its share:
        // "@a@b@c" with n = 4 gives "ab".
        for (size_t i = 0; i < n && src[i] && length < n - 1; ++i)
            if (src[i] != '@') dst[length++] = src[i];
    }
    dst[length] = 0;
    return length;
}

bool is_separator(int c) { return c == 0 || c == '\t' || c == '\n' || c == ' ' || c == ':'; }
bool is_quote(int c) { return c == '"' || c == '\''; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

ozResult get_token(const char* line, int index, size_t size, char* out) {
    if (out && size > 0) out[0] = 0;
    if (!line || !out || size == 0) return oz_unknown;
    bool in_quotes = false, previous_separator = false, this_separator = false;
    int count = 0;
    const char* start = nullptr;
    for (const char* p = line; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (is_quote(c)) {
            in_quotes = !in_quotes;
            continue;
        }
        previous_separator = this_separator;
        this_separator = !in_quotes && is_separator(c);
        // A token begins where a run of separators ends, so a line that opens with a separator has
        // its first word at index 1. In name: "a b" c, index 1 is a b and index 2 is c. Quote
        // marks are skipped without touching the separator state.
        if (previous_separator && !this_separator) ++count;
        if (count == index) {
            start = p;
            break;
        }
    }
    if (!start) return oz_unknown;
    size_t n = 0;
    for (const char* p = start; *p && n < size - 1; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // in_quotes still holds the state at the token's start: a quoted token runs to the next
        // quote mark and keeps its spaces and colons.
        if (in_quotes ? is_quote(c) : is_separator(c)) break;
        out[n++] = char(c);
    }
    out[n] = 0;
    return n ? oz_ok : oz_unknown;
}

ozResult get_argument(const char* text, const char* name, size_t size, char* out) {
    if (out && size > 0) out[0] = 0;
    if (!text || !out || size == 0) return oz_unknown;
    const char* open = char_find(text, '(');
    if (!open) return oz_unknown;
    const size_t name_length = string_length(name);
    for (const char* p = open; *p; ++p) {
        if (name_length && std::strncmp(p, name, name_length) != 0) continue;
        size_t n = 0;
        const char* q = p + name_length;
        // The limit counts the bytes looked at, '=' and the closing ',' or ')' included. Reading
        // "left" from "(dir=left)" by the name "dir" therefore takes a size of at least 7; with
        // less the answer is oz_unknown and out holds what was copied so far.
        for (size_t looked = 0; looked < size - 1 && *q; ++looked, ++q) {
            if (*q == '=') continue;
            if (*q == ')' || *q == ',') {
                out[n] = 0;
                return oz_ok;
            }
            out[n++] = *q;
        }
        out[n] = 0;
        return oz_unknown;
    }
    return oz_unknown;
}

int word_count(const char* text) {
    if (!text) return 0;
    int count = 0;
    bool in_word = false;
    for (; *text; ++text) {
        const bool space = is_space(static_cast<unsigned char>(*text));
        // Counts word starts; a colon is no space here, so "position: 1 2" has three words.
        if (!space && !in_word) ++count;
        in_word = !space;
    }
    return count;
}

bool has_right(const char* text) { return string_find(text, "@right") != nullptr; }

ozResult right_to_left(char* dst, const char* src, size_t size) {
    string_copy(dst, src, size);
    if (!dst || size == 0) return oz_unknown;
    char* right = const_cast<char*>(string_find(dst, "@right"));
    if (!right) return oz_unknown;
    *right = 0;
    // "@left" is shorter than the "@right" it replaces, so it fits. Whatever followed "@right" is
    // dropped.
    string_append(dst, "@left", size);
    return oz_ok;
}

ozResult unquote(char* dst, const char* src, size_t size) {
    if (src && *src == '"') ++src;
    size_t n = string_copy(dst, src, size);
    // The test of n keeps a lone quote mark, which leaves an empty copy, from indexing before dst.
    if (n > 0 && dst[n - 1] == '"') dst[n - 1] = 0;
    return oz_ok;
}

void cut_utf8(char* text, size_t size) {
    if (!text || size == 0) return;
    size_t length = string_length(text, size - 1);
    text[length] = 0;
    // Step back over a partial character at the end.
    size_t end = length;
    size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xc0) == 0x80) --lead;
    if (lead > 0) {
        // The lead byte tells how many bytes its character needs. With size 5, "ab" and the bytes
        // e3 81 82 are first cut after 81; e3 needs three bytes and has two, so the text ends at
        // "ab".
        const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
        size_t need = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (need > 1 && end - (lead - 1) < need) text[lead - 1] = 0;
    }
}
