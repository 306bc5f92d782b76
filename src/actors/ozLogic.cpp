// The pilot memo, and logic files: reading, checking, writing and the shift
// of map tables to the mission's origin.
#include "actors/ozLogic.h"

#include <new>

namespace {
// Reads decision tables from a text file into nested arrays, writes them back in the same format,
// and resets the pilot's working memo. Loading runs forward only: the name line, then the cluster
// header with its count, then for each solid a header and one line per grid and array pair. All
// three levels read through the one shared line buffer, so a line must be used up before the next
// read. A solid that fails to load is emptied, which the later check of the clusters detects.
// Printing follows the same order and the same format strings, so its output can be loaded again.
const char kSource[] = "src\\ozLogic";

// The most cells one solid may hold, and the most solids of one logic: the
// counts come from the file and must not ask for more memory than any
// decision table needs.
constexpr int64_t kCellLimit = int64_t(1) << 20;
constexpr int32_t kSolidLimit = 4096;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text without its line feed, for reports.
void copy_without_feed(char* out, size_t size, const char* text) {
    string_copy(out, text, size);
    const size_t n = string_length(out);
    // The length test keeps an empty text from being indexed at -1. Just one trailing feed is
    // dropped.
    if (n > 0 && out[n - 1] == '\n') out[n - 1] = 0;
    cut_utf8(out, size);
}
}  // namespace

// Code 0 is the undefined kind: load refuses it, and print recognises it by the address of
// g_undefine_text, so the first row must keep using that very array.
const ozKeyword g_logic_solid_kind_table[17] = {
    {0, g_undefine_text},
    {oz_solid_s2f, "@s2f"},
    {oz_solid_s2e, "@s2e"},
    {oz_solid_s2t, "@s2t"},
    {oz_solid_s2l, "@s2l"},
    {oz_solid_s2c, "@s2c"},
    {oz_solid_f2s, "@f2s"},
    {oz_solid_e2s, "@e2s"},
    {oz_solid_t2s, "@t2s"},
    {oz_solid_l2s, "@l2s"},
    {oz_solid_c2s, "@c2s"},
    {oz_solid_m2s, "@m2s"},
    {oz_solid_m2f, "@m2f"},
    {oz_solid_m2e, "@m2e"},
    {oz_solid_m2t, "@m2t"},
    {oz_solid_m2l, "@m2l"},
    {oz_solid_g2s, "@g2s"},
};

// Index 0 is a real table position, so -1 stands for no choice. The heading starts as the unit
// vector along +z.
void ozMemo::reset() {
    heading_x = 0.0f;
    heading_z = 1.0f;
    cell_index = array_index = grid_index = solid_index = -1;
    cell = nullptr;
    self = nullptr;
    friend_body = enemy = target = chaser = nullptr;
    clear_entries();
    hold = gun_wait = missile_wait = 0;
    altitude_target = 10000.0f;
    speed_target = 340.0f;
}

// Narrower than reset: self, chaser, the table indices, the wait counters and the altitude and
// speed targets keep their values.
void ozMemo::clear() {
    friend_body = enemy = target = nullptr;
    clear_entries();
}

void ozMemo::clear_entries() {
    for (ozMemoEntry& entry : entries) entry.body = nullptr;
}

// The enemy also becomes the target. Entries, indices and counters are left alone, so old ones
// stay until clear or reset.
void ozMemo::set(ozActive* self_body, ozAviate* friend_one, ozAviate* enemy_body, ozAviate*, ozAviate* chaser_body) {
    self = self_body;
    friend_body = friend_one;
    chaser = chaser_body;
    enemy = enemy_body;
    target = enemy_body;
}

void ozMemo::log() const {
    log_located(kSource, __LINE__,
                format_message("memo:(%d,%d,%d,%f,%f)", int(hold), int(gun_wait), int(missile_wait),
                               double(altitude_target), double(speed_target)));
}


// ---------------------------------------------------------------------------
// Solids

const char* ozLogicSolid::format(int index) {
    switch (index) {
        // Shared by load and print, so a change here alters both. After kind and hold come count
        // and width pairs for cell, grid and array, in that order; load demands all eight fields.
        case 0: return "solid: %s %d  %d %f  %d %f  %d %f\n";
        case 1: return "\t%c:%d(%d,%d)";
        case 2: return "\n";
        default: return "";
    }
}

// Load calls this first and again on failure, so a refused solid keeps neither counts nor tables
// from an earlier load.
void ozLogicSolid::reset() {
    kind = 0;
    hold = 1;
    grid_count = array_count = cell_count = 0;
    grid_width = array_width = cell_width = 0.0f;
    offset = ozXyz(0.0f, 0.0f, 0.0f);
    free();
}

ozResult ozLogicSolid::fail() {
    reset();
    return oz_ng;
}

// Answers oz_unknown when the input ends before a solid header is found, and oz_ng for a bad
// header or row. Header values go into locals first and reach the members only after every check
// has passed.
ozResult ozLogicSolid::load(ozHandle& handle) {
    reset();
    const char* line = ozHandle::line_buffer();
    for (;;) {
        if (handle.read() != oz_ok) return oz_unknown;
        if (match(line) == oz_ok) break;
    }

    char kind_text[64] = {};
    int32_t hold_read = 0, cells = 0, grids = 0, arrays = 0;
    float cw = 0.0f, gw = 0.0f, aw = 0.0f;
    if (scan_fields(line, format(0), kind_text, hold_read, cells, cw, grids, gw, arrays, aw) != 8) {
        // The file with the line of the solid.
        char place[oz_buffer_size];
        reading_place_or(place, sizeof place, handle.text());
        report_errorf(kSource, __LINE__, "ozLogic::書式異常(%s)です。", place);
        return fail();
    }
    int row = 0;
    const int32_t code = table_value(g_logic_solid_kind_table, kind_text, &row);
    if (code == 0) {
        // Row 0 is also what the lookup gives for a text not in the table, so the text itself is
        // compared to tell that from a written undefined kind. Both cases are refused below.
        if (row == 0 && string_compare(kind_text, g_undefine_text) != 0)
            report_errorf(kSource, __LINE__, "予期しない文字列(%s)", kind_text);
        report_errorf(kSource, __LINE__, "ozLogic::未定義の種別(%s)です。", kind_text);
        return fail();
    }
    if (cells <= 0) {
        report_errorf(kSource, __LINE__, "ozLogic::cellの数(%d)の異常です。", int(cells));
        return fail();
    }
    // A single cell needs no width, so 1 with 0.0 passes while 2 with 0.0 fails. The negated
    // comparison also refuses NaN, which a plain cw <= 0 would let through. Grids and arrays
    // follow the same rule.
    if (cells > 1 && !(cw > 0.0f)) {
        report_errorf(kSource, __LINE__, "ozLogic::cellの幅(%f)の異常です。", double(cw));
        return fail();
    }
    if (grids <= 0) {
        report_errorf(kSource, __LINE__, "ozLogic::gridの数(%d)の異常です。", int(grids));
        return fail();
    }
    if (grids > 1 && !(gw > 0.0f)) {
        report_errorf(kSource, __LINE__, "ozLogic::gridの幅(%f)の異常です。", double(gw));
        return fail();
    }
    if (arrays <= 0) {
        report_errorf(kSource, __LINE__, "ozLogic::arrayの数(%d)の異常です。", int(arrays));
        return fail();
    }
    if (arrays > 1 && !(aw > 0.0f)) {
        report_errorf(kSource, __LINE__, "ozLogic::arrayの幅(%f)の異常です。", double(aw));
        return fail();
    }
    if (int64_t(cells) * int64_t(grids) * int64_t(arrays) > kCellLimit) {
        report_errorf(kSource, __LINE__, "ozLogic::表の大きさ(%d×%d×%d)が上限(%d)を超えています。", int(cells),
                      int(grids), int(arrays), int(kCellLimit));
        return fail();
    }

    kind = code;
    hold = hold_read;
    cell_count = cells;
    cell_width = cw;
    grid_count = grids;
    grid_width = gw;
    array_count = arrays;
    array_width = aw;

    // The nesting is grid, then array, then cell. All levels are allocated before the first row is
    // read, because load_row writes straight into them.
    if (oz_failed(alloc(grid_count))) return fail();
    for (int32_t g = 0; g < grid_count; ++g) {
        ozLogicGrid& grid = elements()[g];
        if (oz_failed(grid.alloc(array_count))) return fail();
        for (int32_t a = 0; a < array_count; ++a) {
            if (oz_failed(grid.elements()[a].alloc(cell_count))) return fail();
        }
    }
    // Arrays run fastest: 2 grids of 3 arrays take six lines, (0,0), (0,1), (0,2), (1,0), (1,1),
    // (1,2). Input that ends early here gives oz_ng, not oz_unknown, and empties the solid.
    for (int32_t g = 0; g < grid_count; ++g) {
        for (int32_t a = 0; a < array_count; ++a) {
            if (handle.read() != oz_ok) return fail();
            if (oz_failed(load_row(line, g, a))) return fail();
        }
    }

    // Half the table's span on each axis: 10 cells of width 100 give an x of 500. Cells lie along
    // x, arrays along z and grids along y.
    offset.x = float(double(cell_count) * double(cell_width) * 0.5);
    offset.z = float(double(array_count) * double(array_width) * 0.5);
    // This compares kind codes by size, as shift_origin does, so the numeric order of the kind
    // constants matters.
    offset.y = kind >= oz_solid_m2s ? 0.0f : float(double(grid_count) * double(grid_width) * 0.5);
    return oz_ok;
}

// One row: each cell is the next letter with ":value" and, when given,
// "(first,second)"; cells the row does not fill keep letter 0, letters past
// the cell count are not read.
ozResult ozLogicSolid::load_row(const char* row, int32_t g, int32_t a) {
    ozLogicArray& cells = elements()[g].elements()[a];
    const char* p = row;
    for (int32_t c = 0; c < cell_count; ++c) {
        while (*p && !is_ascii_letter(*p)) ++p;
        if (!*p) break;
        int32_t value = 0, first = 0, second = 0;
        // "A:5(1,2)" gives 3 fields and "A:5" gives 1. A result of 2 is a broken pair, and 0 means
        // no number follows the letter, as in "AB:5" at A; both refuse the row.
        const int got = scan_fields(p + 1, ":%d(%d,%d)", value, first, second);
        if (got != 3 && got != 1) {
            char rest[oz_line_size];
            copy_without_feed(rest, sizeof rest, p);
            report_errorf(kSource, __LINE__, "ozLogicSolid::load(%d,%d,%d): 書式(%s)が異常です", int(g), int(a),
                          int(c), rest);
            return oz_ng;
        }
        ozLogicCell& cell = cells.elements()[c];
        cell.letter = *p;
        // The number is kept in 8 bits, as the table stores it (200 is -56).
        cell.value = int8_t(uint8_t(uint32_t(value) & 0xffu));
        if (got == 3) {
            // Extras keep their low 8 bits, so 300 becomes 44. Without a pair they keep what the
            // allocation left.
            cell.first = uint8_t(uint32_t(first) & 0xffu);
            cell.second = uint8_t(uint32_t(second) & 0xffu);
        }
        // Steps over the letter only; the digits, brackets and tabs after it are skipped by the
        // search for the next letter.
        ++p;
    }
    return oz_ok;
}

ozResult ozLogicSolid::print(ozHandle& handle) {
    const char* kind_text = table_name(g_logic_solid_kind_table, kind);
    // An undefined kind is reported but still written, and load will refuse that solid when it is
    // read back.
    if (kind_text == g_undefine_text) report_errorf(kSource, __LINE__, "異常な種別(%d)", int(kind));
    const ozResult written = handle.write_fields(format(0), kind_text, hold, cell_count, double(cell_width),
                                                 grid_count, double(grid_width), array_count, double(array_width));
    if (written != oz_ok) return written;
    // The loops follow the arrays actually held, not the header counts, so a solid without tables
    // prints its header alone.
    for (int32_t g = 0; g < count(); ++g) {
        const ozLogicGrid& grid = elements()[g];
        for (int32_t a = 0; a < grid.count(); ++a) {
            const ozResult r = print_row(handle, grid.elements()[a]);
            if (r != oz_ok) return r;
        }
    }
    return oz_ok;
}

// A row as it reads back: the filled cells (the reader fills them from the
// first on), each with its extras; when that line would be too long for
// the reader, cells whose extras are 0 go without them. A row without a
// filled cell is written as a line that fills none (an empty line would
// be skipped, and the next row read in its place).
ozResult ozLogicSolid::print_row(ozHandle& handle, const ozLogicArray& row) {
    char text[oz_line_size];
    // Pass 0 writes every extra. Pass 1 starts the line afresh and runs only if pass 0 did not
    // fit, so a row is never written half in each form.
    for (int pass = 0; pass < 2; ++pass) {
        text[0] = 0;
        size_t used = 0;
        bool fits = true;
        for (int32_t c = 0; c < row.count() && fits; ++c) {
            const ozLogicCell& cell = row.elements()[c];
            // An empty cell ends the row, because a gap cannot be expressed: the reader would move
            // later cells forward into it.
            if (cell.letter == 0) break;
            // The longest cell, such as a tab and "A:-128(255,255)", takes 16 characters and the
            // NUL.
            char one[32];
            const bool short_form = pass == 1 && cell.first == 0 && cell.second == 0;
            const ozResult printed =
                short_form ? print_fields(one, sizeof one, "\t%c:%d", int(cell.letter), int(cell.value))
                           : print_fields(one, sizeof one, format(1), int(cell.letter), int(cell.value),
                                          unsigned(cell.first), unsigned(cell.second));
            if (printed != oz_ok) return oz_ng;
            const size_t n = string_length(one);
            // The line feed and the NUL must still fit.
            if (used + n + 2 > sizeof text) {
                fits = false;
                break;
            }
            string_append(text, one, sizeof text);
            used += n;
        }
        if (!fits) continue;
        if (used == 0) string_copy(text, "\t-", sizeof text);
        string_append(text, format(2), sizeof text);
        return handle.write_text(text) == oz_ok ? oz_ok : oz_ng;
    }
    report_errorf(kSource, __LINE__, "ozLogicSolid::print(%d): 行が長すぎます", int(kind));
    return oz_ng;
}

void ozLogicSolid::shift_origin(const ozXyz& base) {
    // These kinds move on all three axes, and oz_solid_g2s below only on x and z; other kinds keep
    // their offset. The shift accumulates: an x of 500 with a base of 2000 becomes -1500, and a
    // second call moves it again.
    if (kind >= oz_solid_m2s && kind <= oz_solid_m2l) {
        offset.x -= base.x;
        offset.y -= base.y;
        offset.z -= base.z;
    } else if (kind == oz_solid_g2s) {
        offset.x -= base.x;
        offset.z -= base.z;
    }
}

// ---------------------------------------------------------------------------
// Clusters

ozResult ozLogicCluster::load(ozHandle& handle) {
    const char* line = ozHandle::line_buffer();
    int32_t n = 0;
    for (;;) {
        // No cluster header was found before the input ended, so solids from an earlier load are
        // dropped too.
        if (handle.read() != oz_ok) {
            free();
            return oz_unknown;
        }
        if (match(line) != oz_ok) continue;
        if (scan_fields(line, format(0), n) == 1) {
            report_array_header_rest(format(0), line);
            break;
        }
        // A cluster line without its count is passed over, and said.
        report_bad_array_header(line);
    }
    // A count of 0 is accepted here, though check_clusters later refuses a logic without solids.
    if (n < 0 || n > kSolidLimit) {
        report_errorf(kSource, __LINE__, "ozLogic::clusterの数(%d)の異常です。", int(n));
        return oz_ng;
    }
    if (oz_failed(alloc(n))) return oz_ng;
    for (int32_t i = 0; i < n; ++i) {
        // Each solid searches forward for its own header, so lines between solids are passed over.
        // The first failure stops the loop with its own code, and solids already read stay.
        const ozResult r = elements()[i].load(handle);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozLogicCluster::print(ozHandle& handle) {
    const ozResult written = handle.write_fields(format(0), count());
    if (written != oz_ok) return written;
    for (int32_t i = 0; i < count(); ++i) {
        const ozResult r = elements()[i].print(handle);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// ---------------------------------------------------------------------------
// The logic

ozLogic::ozLogic(const char* path_text, const char* file) : ozClass(ozk_logic), path(path_text) {
    ozHandle handle(path_text, file, "r");
    log_located(kSource, __LINE__, "logic start");
    file_name.set(file);
    // The result of load is not kept, so a caller learns whether the tables are usable from
    // check_clusters.
    if (handle.is_open()) load(handle);
}

ozLogic::~ozLogic() {
    log_located(kSource, __LINE__, "logic end");
    cluster.free();
}

ozResult ozLogic::load(ozHandle& handle) {
    const char* line = ozHandle::line_buffer();
    for (;;) {
        // Lines before the name are skipped and not revisited, so a cluster header placed above
        // the name is missed.
        if (handle.read() != oz_ok) return oz_unknown;
        if (name.try_scan(line) == oz_ok) break;
    }
    return cluster.load(handle);
}

ozResult ozLogic::check_clusters() {
    if (cluster.count() < 1 || !cluster.is_held()) return oz_ng;
    for (int32_t i = 0; i < cluster.count(); ++i) {
        const ozLogicSolid& solid = cluster.elements()[i];
        // A solid whose load failed was reset to zero counts, so one bad solid makes the whole
        // logic fail here.
        if (solid.grid_count < 1 || solid.array_count <= 0 || solid.cell_count <= 0 || !solid.is_held())
            return oz_ng;
    }
    return oz_ok;
}

ozResult ozLogic::print(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    // The name goes first because load looks for it before the cluster.
    const ozResult named = handle.write_fields(name.format(0), name.text());
    if (named != oz_ok) return named;
    return cluster.print(handle);
}

ozResult ozLogic::shift_origin(const ozXyz& base) {
    for (int32_t i = 0; i < cluster.count(); ++i) cluster.elements()[i].shift_origin(base);
    return oz_ok;
}

// Releases nothing; the solids stay held until the destructor frees the cluster.
ozResult ozLogic::setdown() { return oz_ok; }
