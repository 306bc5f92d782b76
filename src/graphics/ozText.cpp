// Texts laid out with a stencil.
#include "graphics/ozText.h"

#include <cmath>
#include <cstdio>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"

namespace {
// Draws a string as a row of quads, six vertices a glyph, in two independent passes. layout writes
// screen positions and colours, and write_glyphs writes texture coordinates and sets how many
// triangles are drawn. The number of quads is fixed at construction by measure, and later strings
// must fit in it. Corner 0 has to be set before enter, which takes the position and colour from it
// and runs both passes; after that a new number or string repeats the second pass alone. A
// non-zero group_ makes the first quad a symbol, ahead of the characters.
const char kSource[] = "src\\ozDraw";
constexpr uint32_t kHighlight = 0xffff7f00u;

// The group value a string names ("@speed"), or 0.
int32_t group_of(const char* string) {
    // An "@" word missing from the table also gives 0 and is handled as plain text, less its "@".
    if (!string || string[0] != '@') return 0;
    for (const ozKeyword& row : g_glyph_group_table)
        if (string_compare(row.name, string) == 0) return row.value;
    return 0;
}

// Group texts hold their number's digits, plain texts the string; "@" is
// never held.
size_t held_text(char* out, const char* string, float number) {
    if (group_of(string) != 0) {
        char printed[32];
        // The longest print is "-2147483648", 11 characters, well inside the buffer.
        ozText::print_number(printed, sizeof printed, number);
        return copy_without_at(out, printed, 63);
    }
    return copy_without_at(out, string, 64);
}

void init_corner(ozVertexRhwColorUv& v) {
    v.x = v.y = v.z = 0.0f;
    v.rhw = 1.0f;
    v.colour = 0xffffffffu;
    v.u = v.v = 0.0f;
}
}  // namespace

void ozText::print_number(char* out, size_t size, float value) {
    const double t = std::trunc(double(value));
    int32_t n = 0;
    // The bounds are tested before the cast, because converting an out-of-range double to int is
    // undefined. NaN fails all three tests and leaves 0. 340.9 prints as 340 after four blanks.
    if (t >= 2147483647.0) n = INT32_MAX;
    else if (t <= -2147483648.0) n = INT32_MIN;
    else if (t == t) n = int32_t(t);
    std::snprintf(out, size, "%7d", int(n));
}

int32_t ozText::measure(const char* string, float number) {
    if (!string || !string[0]) return 0;
    char held[64];
    const size_t n = held_text(held, string, number);
    // The symbol takes a quad of its own: "@speed" with 340 gives seven printed characters plus
    // one, 8 glyphs.
    return int32_t(n) + (group_of(string) != 0 ? 1 : 0);
}

int32_t ozText::measure(const char* string, float number, int32_t room) {
    const int32_t n = measure(string, number);
    if (n == 0 || group_of(string) != 0) return n;
    // Room widens a plain text but does not shorten it: 5 glyphs with room 12 give 12, 20 with
    // room 12 stay 20, and room 200 is held to 63. Empty strings and group texts ignore it.
    return n > room ? n : (room < 63 ? room : 63);
}

// The base needs its glyph count before any member exists, so the static measure works it out from
// the arguments and setup then stores the text. Without a stencil there are no quads.
ozText::ozText(ozStencil* stencil, const char* string, float number, int32_t room)
    : ozClass(ozk_text), ozShape<ozVertexRhwColorUv>(ozk_text, stencil ? measure(string, number, room) : 0) {
    init_corner(corners_[0]);
    init_corner(corners_[1]);
    setup(stencil, string, number);
}

ozText::~ozText() { clear(); }

// The stencil is not owned: its pointer is dropped without a leave or a delete. The corners are
// left alone, so setup keeps a position set earlier.
void ozText::clear() {
    group_ = 0;
    text_[0] = 0;
    number_ = 0.0f;
    stencil_ = nullptr;
}

int32_t ozText::setup(ozStencil* stencil, const char* string, float number) {
    clear();
    stencil_ = stencil;
    if (!stencil) {
        report_error(kSource, __LINE__, "text:無効なステンシルを与えられています");
        return 0;
    }
    if (!string || !string[0]) {
        report_error(kSource, __LINE__, "text:無効な文字列を与えられています");
        return 0;
    }
    // The returned count agrees with measure, but the quads are not resized to it.
    group_ = group_of(string);
    number_ = number;
    const size_t n = held_text(text_, string, number);
    return int32_t(n) + (group_ != 0 ? 1 : 0);
}

ozResult ozText::set_corner(int32_t which, const ozXyz& position, uint32_t colour, float u, float v) {
    if (which != 0 && which != 1) return oz_ng;
    ozVertexRhwColorUv& c = corners_[which];
    c.x = position.x;
    c.y = position.y;
    c.z = position.z;
    c.rhw = 1.0f;
    c.colour = colour;
    c.u = u;
    c.v = v;
    return oz_ok;
}

ozResult ozText::set_corner_scaled(int32_t which, const ozXyz& position, uint32_t colour, float u, float v) {
    if (screen_scaled(ozk_text) != 1) return set_corner(which, position, colour, u, v);
    // Truncation puts the corner on whole pixels; z passes through unscaled.
    const ozXyz scaled(std::trunc(screen_scale_x(position.x)), std::trunc(screen_scale_y(position.y)), position.z);
    return set_corner(which, scaled, colour, u, v);
}

void ozText::box(ozXyz& first, ozXyz& second) const {
    first = ozXyz(corners_[0].x, corners_[0].y, corners_[0].z);
    second = ozXyz(corners_[1].x, corners_[1].y, corners_[1].z);
}

ozResult ozText::enter(float scale) {
    const int32_t kind = shape_kind_of();
    if (kind < oz_shape_first || kind >= oz_shape_end) {
        report_errorf(kSource, __LINE__, "異常な種別(%d,%x)", int(kind), unsigned(kind));
        return oz_ng;
    }
    // A text without a stencil has nothing to enter; its layout refuses it.
    if (stencil_) stencil_->enter();
    ozShape<ozVertexRhwColorUv>::enter();
    const ozVertexRhwColorUv& c = corners_[0];
    // c refers to corner 0, which layout rewrites; the values are passed by copy, so that does not
    // disturb them.
    const ozResult laid = layout(c.x, c.y, c.z, c.colour, scale);
    if (laid != oz_ok) return laid;
    return write_text(text_);
}

ozResult ozText::leave() {
    // The shape is left before the stencil is tested, since enter enters it even for a text
    // without one.
    ozShape<ozVertexRhwColorUv>::leave();
    if (!stencil_) {
        report_error(kSource, __LINE__, "ozText::leave:stencilが未設定です");
        return oz_ng;
    }
    stencil_->leave();
    return oz_ok;
}

int32_t ozText::group_start(int32_t value, int32_t* cells) const {
    const ozStencilData* row = stencil_ ? stencil_->group_row(value) : nullptr;
    // A missing row gives 0 and leaves cells untouched, so callers set their own default first.
    if (!row) return 0;
    if (cells) *cells = row->cells;
    return row->first;
}

ozResult ozText::glyph_position(int32_t group, int32_t index, float* u, float* v, int32_t* cells) const {
    if (!stencil_) {
        if (u) *u = 0.0f;
        if (v) *v = 0.0f;
        report_error(kSource, __LINE__, "stencilがNULL");
        return oz_unknown;
    }
    const int32_t start = group_start(group, cells);
    return stencil_->glyph_position(start + index, u, v);
}

ozResult ozText::char_position(int character, float* u, float* v, int32_t* cells) const {
    int32_t group = 0, index = 0;
    ozStencil::glyph_of(character, &group, &index);
    return glyph_position(group, index, u, v, cells);
}

ozResult ozText::layout(float x, float y, float z, uint32_t colour, float scale) {
    (void)z;
    // A colour of 0 is reported, yet the layout goes on.
    if (colour == 0) report_errorf(kSource, __LINE__, "text(%s):透明です", text_);
    if (!stencil_) {
        report_error(kSource, __LINE__, "stencilが未設定です");
        return oz_ng;
    }
    const double cell_w = double(stencil_->glyph_width()) * double(scale);
    const double cell_h = double(stencil_->glyph_height()) * double(scale);
    const float bottom = float(std::trunc(double(y) + cell_h));
    const char* next = text_;
    // The room after the text's own glyphs: laid out one cell each, outside
    // the box.
    bool own = true;
    // This covers all the quads the text was built with, spare room included, so a longer string
    // written later already has its positions.
    for (int32_t k = 0; k < count(); ++k) {
        int32_t width = 1;
        if (k == 0 && group_ != 0) {
            const ozStencilData* row = stencil_->group_row(group_);
            // On screen the symbol alone can be wider than one cell. It is not part of text_, so
            // next does not advance for it.
            if (row) width = row->cells;
        } else if (*next) {
            ++next;
        } else {
            own = false;
        }
        // The next glyph starts at this truncated edge, so neighbours meet without a gap. A 16
        // pixel cell at scale 1.3 is 20.8 wide: from x = 10 the edges fall at 30, then 50.
        const float right = float(std::trunc(double(width) * cell_w + double(x)));
        const int32_t b = 6 * k;
        // The triangles are bottom-left, top-left, top-right and top-right, bottom-right,
        // bottom-left. write_glyphs must keep the same vertex order, and shown relies on vertex 1
        // being the top-left.
        set_vertex(b + 1, ozXyz(x, y, 0.0f), colour, 0, 0);
        set_vertex(b + 0, ozXyz(x, bottom, 0.0f), colour, 0, 0);
        set_vertex(b + 5, ozXyz(x, bottom, 0.0f), colour, 0, 0);
        set_vertex(b + 4, ozXyz(right, bottom, 0.0f), colour, 0, 0);
        set_vertex(b + 3, ozXyz(right, y, 0.0f), colour, 0, 0);
        set_vertex(b + 2, ozXyz(right, y, 0.0f), colour, 0, 0);
        if (k == 0) {
            corners_[0].x = x;
            corners_[0].y = y;
            corners_[1].y = bottom;
        }
        // Spare quads do not move the right edge, so box ends at the text's own last glyph.
        if (own) corners_[1].x = right;
        x = right;
    }
    return oz_ok;
}

ozResult ozText::write_glyphs(int32_t group, const char* string) {
    if (!stencil_) {
        report_error(kSource, __LINE__, "stencilが未設定です");
        return oz_ng;
    }
    const double gu = stencil_->glyph_u(), gv = stencil_->glyph_v();
    // The limit is in vertices, three a triangle: a maximum of 12 triangles gives 36, room for 6
    // glyphs. A longer string is cut there.
    const int64_t limit = 3 * int64_t(maximum());
    const char* next = string ? string : "";
    int32_t written = 0;
    for (int32_t k = 0; 6 * int64_t(k) < limit; ++k) {
        float left = 0.0f, top = 0.0f;
        // A glyph whose group has no row is one cell wide.
        int32_t cells = 1;
        if (k == 0 && group != 0) {
            glyph_position(group, 0, &left, &top, &cells);
        } else {
            if (!*next) break;
            // The cast keeps bytes above 127 from turning negative.
            char_position(static_cast<unsigned char>(*next++), &left, &top, &cells);
        }
        const float right = float(double(cells) * gu + double(left));
        const float bottom = float(double(top) + gv);
        const int32_t b = 6 * k;
        set_uv(b + 1, left, top);
        set_uv(b + 0, left, bottom);
        set_uv(b + 5, left, bottom);
        set_uv(b + 4, right, bottom);
        set_uv(b + 3, right, top);
        set_uv(b + 2, right, top);
        written += 6;
    }
    // Two triangles a glyph: 5 glyphs write 30 vertices and set 10. Quads past a shorter string
    // keep their old texture coordinates but are not drawn.
    set_primitives(written / 3);
    return oz_ok;
}

ozResult ozText::set_number(float value) {
    char printed[32];
    // The padding blanks are written as space glyphs, so the digits stay right-aligned as the
    // value changes. Neither number_ nor text_ follows it.
    print_number(printed, sizeof printed, value);
    return write_text(printed);
}

void ozText::shown(char* out, size_t size) const {
    if (!out || size == 0) return;
    // Terminated first, so the early return below leaves an empty string.
    out[0] = 0;
    const ozVertexRhwColorUv* v = vertices();
    if (!stencil_ || !v) return;
    // Capitals suffice because both cases share a cell.
    static const char kCharacters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,.-+#/_?![]";
    size_t n = 0;
    auto put = [&](const char* text) {
        // One place is held back for the terminator, so a small buffer cuts the text.
        for (; *text && n + 1 < size; ++text) out[n++] = *text;
        out[n] = 0;
    };
    const ozStencilData* symbol = group_ != 0 ? stencil_->group_row(group_) : nullptr;
    // Counts the triangles now set to be drawn, not the quads the text was built with.
    for (int32_t k = 0; k < primitives() / 2; ++k) {
        const ozVertexRhwColorUv& corner = v[6 * k + 1];
        float u = 0.0f, w = 0.0f;
        if (k == 0 && group_ != 0) {
            if (symbol) stencil_->glyph_position(symbol->first, &u, &w);
            const char* name = table_name(g_glyph_group_table, group_);
            put(u == corner.u && w == corner.v && name ? name : "?");
            continue;
        }
        char found[2] = "?";
        for (const char* c = kCharacters; *c; ++c) {
            int32_t group = 0, index = 0;
            ozStencil::glyph_of(*c, &group, &index);
            const ozStencilData* row = stencil_->group_row(group);
            if (!row || stencil_->glyph_position(row->first + index, &u, &w) != oz_ok) continue;
            // Exact comparison works because the written corners came from the same glyph_position
            // calculation.
            if (u == corner.u && w == corner.v) {
                found[0] = *c;
                break;
            }
        }
        put(found);
    }
}

ozResult ozText::draw_cut_out() {
    // With no glyphs there is nothing to cut, so the pass is skipped and counts as success.
    if (primitives() <= 0) return oz_ok;
    return ozPaint::draw_cut_out(false, [this] { return draw_all(); });
}

ozResult ozText::draw_highlighted() {
    ozVertexRhwColorUv* v = vertices();
    const int32_t n = count_vertices();
    if (!v || n <= 0) return draw_all();
    // One saved colour is enough for the whole text, because layout gives all the vertices the
    // same one.
    const uint32_t colour = v[0].colour;
    for (int32_t i = 0; i < n; ++i) v[i].colour = kHighlight;
    const ozResult r = draw_all();
    for (int32_t i = 0; i < n; ++i) v[i].colour = colour;
    return r;
}
