// Stencil bitmap fonts read from stencil files.
#include "graphics/ozStencil.h"

#include <new>

#include "foundation/ozGlobal.h"

namespace {
// Turns a stencil record into glyph lookups and writes it back out. A read checks the header,
// derives the cell geometry from it, then takes the group lines one at a time into the rows and
// caches rectangles for the groups and the ten digits. Each line goes through the handle's shared
// line buffer, so it must be scanned before the next read. A character is found in two steps:
// glyph_of gives its group and its index there, and the group's first cell plus that index goes to
// glyph_position.
const char kSource[] = "src\\ozDraw";

const char kHeader[] = "stencil:\t%s %d\t%d %d \t%d\t%s %s\n";
// The five-field form, written when no image is set; read_record then keeps the default render
// mode.
const char kHeaderShort[] = "stencil:\t%s %d\t%d %d \t%d\n";
const char kGroup[] = "\t%s\t%d\t%d\n";
}  // namespace

// Rows 12 and 13 carry the values 13 and 12.
const ozKeyword g_glyph_group_table[oz_glyph_groups] = {
    {0, g_undefine_text}, {1, "@alpha"},     {2, "@numeric"},  {3, "@comma"},      {4, "@dot"},
    {5, "@minus"},        {6, "@plus"},      {7, "@sharp"},    {8, "@slash"},      {9, "@space"},
    {10, "@underbar"},    {11, "@speed"},    {13, "@altitude"}, {12, "@absolute"}, {14, "@target"},
    {15, "@mach"},        {16, "@rhm"},      {17, "@hsm"},     {18, "@gun"},       {19, "@question"},
    {20, "@exclamation"}, {21, "@bra"},      {22, "@cket"},    {23, "@animation"},
};

// A constructor cannot return the outcome, so read keeps it for is_loaded.
ozStencil::ozStencil(ozHandle& handle) : ozClass(ozk_stencil) {
    reset_stencil();
    read(handle);
}

ozStencil::~ozStencil() {
    // The rows go first, because reset_stencil drops the pointer without deleting.
    free_rows();
    reset_stencil();
}

void ozStencil::reset_stencil() {
    glyph_width_ = glyph_height_ = 0;
    glyph_u_ = glyph_v_ = half_texel_ = 0.0f;
    glyph_count_ = 0;
    group_count_ = 0;
    rows_ = nullptr;
    render_mode_ = oz_render_default;
    for (ozStencilArea& r : digits_) r.left = r.top = r.right = r.bottom = 0.0f;
    for (ozStencilArea& r : groups_) r.left = r.top = r.right = r.bottom = 0.0f;
}

// The count is zeroed together with the pointer, so group_row and group_at find an empty table
// instead of freed rows.
void ozStencil::free_rows() {
    delete[] rows_;
    rows_ = nullptr;
    group_count_ = 0;
}

ozResult ozStencil::fail_load() {
    report_error(kSource, __LINE__, "ロード失敗");
    free_rows();
    reset_stencil();
    return oz_ng;
}

ozResult ozStencil::read(ozHandle& handle) {
    read_result_ = read_record(handle);
    return read_result_;
}

ozResult ozStencil::read_record(ozHandle& handle) {
    const ozResult got = handle.read();
    // A failed first read returns before anything is replaced: the geometry and rows held so far
    // stay, and read_result_ alone records the failure.
    if (got != oz_ok) {
        report_error(kSource, __LINE__, "ロード失敗");
        return got;
    }
    char name_text[64] = {};
    char mode_text[64] = {};
    char file_text[64] = {};
    int32_t size = 0, width = 0, height = 0, groups = 0;
    const int fields =
        scan_fields(ozHandle::line_buffer(), kHeader, name_text, size, width, height, groups, mode_text, file_text);
    // Five fields are the short header, seven the full one. Six, a render mode without an image
    // file, is refused.
    if (fields != 5 && fields != 7) return fail_load();
    // Sizes divide the glyph geometry and the group count sizes the rows:
    // a record that would divide by zero or allocate a negative block is
    // refused.
    if (size <= 0 || width <= 0 || height <= 0 || groups < 0) return fail_load();
    uint32_t mode = oz_render_default;
    if (fields == 7) {
        mode = uint32_t(table_value(g_render_mode_table, mode_text));
        // A table value of 0 counts as an unknown keyword.
        if (mode == 0) {
            report_errorf(kSource, __LINE__, "予期しない文字列(%s)", mode_text);
            free_rows();
            reset_stencil();
            // Set after the reset, which would put the default mode back.
            render_mode_ = 0;
            return oz_ng;
        }
    }
    // The header has passed its checks, so the old contents can go. The mode waits in a local
    // because the reset overwrites render_mode_.
    free_rows();
    reset_stencil();
    clear();
    render_mode_ = mode;
    name.set(name_text);
    if (fields == 7) file.set(file_text);
    // The texture part counts the image by its edge.
    set_number(size);
    glyph_width_ = width;
    glyph_height_ = height;
    // For a 256 texel image with 16 by 32 cells, half a texel is 0.001953125, glyph_u_ 0.0625 and
    // glyph_v_ 0.125.
    half_texel_ = float(0.5 / double(size));
    glyph_u_ = float(double(width) / double(size));
    glyph_v_ = float(double(height) / double(size));
    // Whole cells count, a partial one at the edge does not: 256 / 16 = 16 columns by 256 / 32 = 8
    // rows gives 128 glyphs. The product is taken in 64 bits because one-texel cells in a huge
    // size would overflow 32.
    const int64_t glyphs = int64_t(size / width) * int64_t(size / height);
    glyph_count_ = glyphs > INT32_MAX ? INT32_MAX : int32_t(glyphs);

    // The rows are taken as their lines arrive: a group count the file does
    // not hold costs no more than the lines that are there.
    int64_t capacity = handle.line_bound();
    if (capacity > groups) capacity = groups;
    // With no capacity rows_ stays null, and the first group line allocates through the growth
    // step below.
    if (capacity > 0) {
        rows_ = new (std::nothrow) ozStencilData[size_t(capacity)];
        if (!rows_) return fail_load();
    }
    for (int32_t i = 0; i < groups; ++i) {
        const ozResult line = handle.read();
        if (line != oz_ok) {
            report_error(kSource, __LINE__, "ロード失敗");
            // The rows read stay; the ones not read are not counted.
            return line;
        }
        if (i == capacity) {
            // Includes brought more lines than the file could hold.
            int64_t grown = capacity < 16 ? 16 : capacity * 2;
            // The result is still larger than i, since i is below groups. A capacity of 5 with 40
            // groups grows to 16, 32 and then 40.
            if (grown > groups) grown = groups;
            auto* more = new (std::nothrow) ozStencilData[size_t(grown)];
            // rows_ still points to the old block here, so fail_load frees it.
            if (!more) return fail_load();
            for (int32_t k = 0; k < i; ++k) {
                more[k].value = rows_[k].value;
                more[k].first = rows_[k].first;
                more[k].cells = rows_[k].cells;
            }
            delete[] rows_;
            rows_ = more;
            capacity = grown;
        }
        char keyword[64] = {};
        ozStencilData& row = rows_[i];
        // The scan's count is not checked; these defaults stand for fields it leaves unset.
        row.first = 0;
        row.cells = 1;
        scan_fields(ozHandle::line_buffer(), kGroup, keyword, row.first, row.cells);
        row.value = table_value(g_glyph_group_table, keyword);
        if (row.value == oz_glyph_numeric) {
            // Digits lie in consecutive cells from the row's first: a first of 26 puts digit 7 in
            // cell 33.
            for (int32_t d = 0; d < 10; ++d) glyph_rect(row.first + d, &digits_[d]);
        }
        // The value indexes a fixed array of 24, hence the range test.
        if (row.value >= 0 && row.value < oz_glyph_groups) glyph_rect(row.first, &groups_[row.value]);
        // Counted once the row is filled, so a read that stops midway leaves a count that matches
        // the usable rows.
        group_count_ = i + 1;
    }
    return oz_ok;
}

ozResult ozStencil::save(ozHandle& handle) {
    const char* mode = table_name(g_render_mode_table, int32_t(render_mode_));
    ozResult r;
    // Without an image the short header is written, the one that reads back.
    if (file.is_set())
        r = handle.write_fields(kHeader, oz_text(name.text()), number(), glyph_width_, glyph_height_, group_count_,
                                mode, file.text());
    else
        r = handle.write_fields(kHeaderShort, oz_text(name.text()), number(), glyph_width_, glyph_height_,
                                group_count_);
    // The first failed write ends the loop, and the caller gets oz_unknown in place of that
    // write's own code.
    for (int32_t i = 0; r == oz_ok && i < group_count_; ++i)
        r = handle.write_fields(kGroup, table_name(g_glyph_group_table, rows_[i].value), rows_[i].first,
                                rows_[i].cells);
    if (r != oz_ok) {
        report_error(kSource, __LINE__, "セーブ失敗");
        return oz_unknown;
    }
    return oz_ok;
}

ozResult ozStencil::select() {
    set_render_kind(render_mode_);
    return update();
}

// Enter and leave test the same condition, so a stencil without an image skips both and the
// texture's calls stay paired.
ozResult ozStencil::enter() { return file.is_set() ? ozTexture::enter(0) : oz_ok; }

ozResult ozStencil::leave() { return file.is_set() ? ozTexture::leave() : oz_ok; }

ozResult ozStencil::glyph_position(int32_t index, float* u, float* v) const {
    float gu = 0.0f, gv = 0.0f;
    ozResult r = oz_unknown;
    const int32_t size = number();
    if (size > 0 && glyph_width_ > 0 && index >= 0 && index < glyph_count_) {
        const int32_t columns = size / glyph_width_;
        // Half a texel is taken off both coordinates, so cell 0 starts slightly below zero. In the
        // 256 texel example, cell 19 is column 3, row 1: u = 0.1875 - 0.001953125 = 0.185546875
        // and v = 0.125 - 0.001953125 = 0.123046875.
        gu = float(double(index % columns) * double(glyph_u_) - double(half_texel_));
        gv = float(double(index / columns) * double(glyph_v_) - double(half_texel_));
        r = oz_ok;
    }
    if (u) *u = gu;
    if (v) *v = gv;
    return r;
}

ozResult ozStencil::glyph_rect(int32_t index, ozStencilArea* rect) const {
    if (!rect) return oz_ng;
    float u = 0.0f, v = 0.0f;
    const ozResult r = glyph_position(index, &u, &v);
    rect->left = u;
    rect->top = v;
    // The far edges add one cell to the shifted near ones, so the rectangle keeps its full size. A
    // cell that does not exist gives four zeros.
    rect->right = r == oz_ok ? u + glyph_u_ : 0.0f;
    rect->bottom = r == oz_ok ? v + glyph_v_ : 0.0f;
    return r;
}

// The pointer leads into rows_ and is good until the next read or the stencil's destruction.
const ozStencilData* ozStencil::group_row(int32_t value) const {
    for (int32_t i = 0; i < group_count_; ++i)
        if (rows_[i].value == value) return rows_ + i;
    return nullptr;
}

void ozStencil::glyph_of(int character, int32_t* group, int32_t* index) {
    // The mask brings a negative char into 0 to 255. Both cases of a letter share a cell, so 'c'
    // and 'C' give alpha, index 2; what matches nothing, the blank included, becomes a space.
    const int c = character & 0xff;
    int32_t g = oz_glyph_space, i = 0;
    if (c >= 'a' && c <= 'z') {
        g = oz_glyph_alpha;
        i = c - 'a';
    } else if (c >= 'A' && c <= 'Z') {
        g = oz_glyph_alpha;
        i = c - 'A';
    } else if (c >= '0' && c <= '9') {
        g = oz_glyph_numeric;
        i = c - '0';
    } else {
        switch (c) {
        case ',': g = 3; break;
        case '.': g = 4; break;
        case '-': g = 5; break;
        case '+': g = 6; break;
        case '#': g = 7; break;
        case '/': g = 8; break;
        case '_': g = 10; break;
        case '?': g = 19; break;
        case '!': g = 20; break;
        case '[': g = 21; break;
        case ']': g = 22; break;
        default: break;
        }
    }
    if (group) *group = g;
    if (index) *index = i;
}

ozResult ozStencilLink::load_file(const char* path, const char* file_name) {
    ozHandle handle(path, file_name, "r");
    if (!handle.is_open()) return oz_ng;
    auto* stencil = new (std::nothrow) ozStencil(handle);
    if (!stencil) return oz_ng;
    // The name is set once the header is accepted, so it tells whether a record was found. A
    // record that ends early in its group lines is still appended, with the rows it has.
    if (!stencil->name.is_set()) {
        delete stencil;
        return oz_ng;
    }
    return append(stencil);
}
