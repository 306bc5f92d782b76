// Flag words: the 62-row flag table, the conversions and the flag record.
#include "foundation/oz_File.h"

namespace {
const char kSource[] = "src\\oz";
}

// The order matters: lookups take the first row, saving walks in this order.
const ozKeyword g_flag_table[62] = {
    {int32_t(0x01ff3000u), "@text_flags"},
    {int32_t(0x00ff3000u), "@other_gauge_flags"},
    {int32_t(0x00bf3000u), "@horizontal_gauge_flags"},
    {int32_t(0x00df3000u), "@vertical_gauge_flags"},
    {int32_t(0x008fa000u), "@offset_cage_flags"},
    {int32_t(0x008f2000u), "@cage_flags"},
    {int32_t(0x008e2000u), "@stair_flags"},
    {int32_t(0x00882000u), "@whiskey_flags"},
    {int32_t(0x00884000u), "@velocity_flags"},
    {int32_t(0x00884800u), "@gaze_subject"},
    {int32_t(0x00884600u), "@eye_subject"},
    {int32_t(0x008fc000u), "@sun_part_flags"},
    {int32_t(0x00af4000u), "@sky_flags"},
    {int32_t(0x00af4000u), "@water_flags"},
    {int32_t(0x00af4000u), "@spray_flags"},
    {int32_t(0x008f6000u), "@guide_subject"},
    {int32_t(0x009f6000u), "@ns_gate_subject"},
    {int32_t(0x00cf6000u), "@ew_gate_subject"},
    {int32_t(0x00ff0000u), "@static"},
    {int32_t(0x00700000u), "@static_position"},
    {int32_t(0x00070000u), "@static_posture"},
    {int32_t(0x80000000u), "@develop"},
    {int32_t(0x40000000u), "@air"},
    {int32_t(0x70000000u), "@blood"},
    {int32_t(0x60000000u), "@vermilion"},
    {int32_t(0x30000000u), "@gold"},
    {int32_t(0x20000000u), "@raven"},
    {int32_t(0x50000000u), "@cobalt"},
    {int32_t(0x40000000u), "@emerald"},
    {int32_t(0x10000000u), "@silver"},
    {int32_t(0x0f000000u), "@stair"},
    {int32_t(0x0e000000u), "@cage"},
    {int32_t(0x0d000000u), "@fill"},
    {int32_t(0x00000000u), "@polyhedron"},
    {int32_t(0x0b000000u), "@strip"},
    {int32_t(0x09000000u), "@rim"},
    {int32_t(0x08000000u), "@arc"},
    {int32_t(0x07000000u), "@truss"},
    {int32_t(0x06000000u), "@triangle"},
    {int32_t(0x05000000u), "@rectangle"},
    {int32_t(0x04000000u), "@panel"},
    {int32_t(0x03000000u), "@fan"},
    {int32_t(0x02000000u), "@shell"},
    {int32_t(0x01000000u), "@text"},
    {int32_t(0x00800000u), "@vacuum"},
    {int32_t(0x00400000u), "@static_x"},
    {int32_t(0x00200000u), "@static_y"},
    {int32_t(0x00100000u), "@static_z"},
    {int32_t(0x00080000u), "@static_scale"},
    {int32_t(0x00040000u), "@static_bank"},
    {int32_t(0x00020000u), "@static_pitch"},
    {int32_t(0x00010000u), "@static_yaw"},
    {int32_t(0x00008000u), "@offset"},
    {int32_t(0x00004000u), "@shadow"},
    {int32_t(0x00002000u), "@gauge"},
    {int32_t(0x00001000u), "@2D"},
    {int32_t(0x00000800u), "@gaze"},
    {int32_t(0x00000400u), "@eye"},
    {int32_t(0x00000200u), "@upper"},
    {int32_t(0x00000100u), "@individual"},
    {int32_t(0x00000008u), "@huge"},
    {int32_t(0x00000000u), "@zero_flag"},
};

// A text starting with @ gives the value of the first row with that name; any other text is read
// as a hexadecimal number, so "8000" means the same as "@offset". An unknown name is reported and
// gives 0, which "@polyhedron" and "@zero_flag" give as well, so the result alone does not tell a
// failure.
uint32_t flag_from_string(const char* text) {
    if (text && text[0] == '@') {
        for (const ozKeyword& row : g_flag_table)
            if (string_compare(row.name, text) == 0) return uint32_t(row.value);
        report_errorf(kSource, __LINE__, "フラグ変換用文字列(%s)に対応するフラグが存在しません", text);
        return 0;
    }
    uint32_t value = 0;
    scan_fields(text, "%x", value);
    return value;
}

// Only a row equal to the whole word counts, and the first of equal rows wins: 0x00af4000 gives
// "@sky_flags", not "@water_flags" or "@spray_flags". The null answer tells save to split the word
// into several names.
const char* flag_name(uint32_t value) {
    for (const ozKeyword& row : g_flag_table)
        if (uint32_t(row.value) == value) return row.name;
    return nullptr;
}

const char* ozFlag::format(int) { return "flag: %s\n"; }

// The value is read as text because a line may hold a name or a number, which flag_from_string
// tells apart. A line without a value leaves the flags alone and still answers oz_ok.
ozResult ozFlag::scan(const char* line) {
    char token[64];
    if (scan_fields(line, format(0), token) == 1) set(flag_from_string(token));
    return oz_ok;
}

ozResult ozFlag::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(ozHandle::line_buffer());
}

// A word with no row of its own is written as one line per row found in it, in table order.
// 0x00ff0008 matches no row whole: "@static" takes 0x00ff0000, then "@huge" takes the remaining 8.
// The combined rows stand early in the table, so they are tried before their single bits.
ozResult ozFlag::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    const uint32_t word = get();
    // No flags means no line, which counts as success.
    if (word == 0) return oz_ok;
    if (const char* whole = flag_name(word)) return handle.write_fields(format(0), whole);
    uint32_t rest = word;
    for (const ozKeyword& row : g_flag_table) {
        const uint32_t bits = uint32_t(row.value);
        // A row of value 0 is contained in every word and would be written each time, so it is
        // skipped.
        if (bits == 0 || (rest & bits) != bits) continue;
        if (handle.write_fields(format(0), row.name) != oz_ok) return oz_ng;
        // Bits already named are taken out, or "@static" would be followed by "@static_x" and the
        // other rows it covers.
        rest &= ~bits;
    }
    return oz_ok;
}
