// The menus on the screen: the tree with its hexagonal mission grids, the
// one-row layout of the dialogs, the hit test, the dialog frame, the cursor
// arrow and the dialogs themselves. Positions are screen pixels, x to the
// right and y downwards from the top-left corner.
#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/ozGlobal.h"
#include "graphics/ozSprite.h"
#include "shell/ozMenu.h"

namespace {
const char kSource[] = "src\\ozMenu";
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kNegative = 0x40000005u;
constexpr double kPi = 3.14159265358979323846;

// Without a stencil both glyph measures are 0, so positions worked out from them fall together
// instead of failing. layout_tree relies on this and tests the height before it divides by it.
double glyph_width(const ozStencil* stencil, float scale) {
    return stencil ? double(stencil->glyph_width()) * double(scale) : 0.0;
}
double glyph_height(const ozStencil* stencil, float scale) {
    return stencil ? double(stencil->glyph_height()) * double(scale) : 0.0;
}
// A label's length in bytes, at most 64.
int32_t label_length(const char* text) { return int32_t(string_length(oz_text(text), 64)); }
}  // namespace

// ---- laying out and drawing the cells ----

ozResult ozMenuArray::place(ozMenuCell& cell, float x, float y, uint32_t colour, float scale) {
    // The text is tested before the hidden flag, so a cell without text stops the whole layout
    // even when it is hidden. A hidden cell keeps the hit_area of its last placing, which does no
    // harm because hit() passes over hidden cells.
    if (!cell.text) {
        report_error(kSource, __LINE__, "メニュー用のテキストデータがNULLです。");
        return oz_ng;
    }
    if (cell.is_hidden()) return oz_ok;
    const ozResult r = cell.text->layout(x, y, 1.0f, colour, scale);
    if (oz_failed(r)) return r;
    ozXyz first, second;
    cell.text->box(first, second);
    cell.hit_area = ozArea(first, second);
    // Placing sets the glyph corners anew; their texture corners follow.
    return cell.write_shown();
}

ozResult ozMenuArray::layout(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal,
                             const ozColor& focused, float scale) {
    return layout_word == oz_horizontal ? layout_row(stencil, focus, normal, focused, scale)
                                        : layout_tree(stencil, focus, normal, focused, scale);
}

// One pass over the cells in array order. Outside a grid a cell stands at its row, indented by
// five glyph widths per depth; inside a grid its place comes from the grid and its running index
// k. Hidden cells take no row.
ozResult ozMenuArray::layout_tree(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal,
                                  const ozColor& focused, float scale) {
    const double gw = glyph_width(stencil, scale);
    const double gh = glyph_height(stencil, scale);
    int32_t row = 0;
    ozBeehive* grid = nullptr;
    int32_t grid_row = 0, grid_depth = 0, k = 0;
    bool grid_open = false;
    // A grid ends at the first cell of another depth: the rows below it go
    // on after the room its hexagons take when it is open. That room is the
    // whole part of columns x diameter x cos 40 degrees in rows, or the rows
    // down to its lowest hexagon or label where those reach further (they
    // always do: every column steps down by sin 70 degrees of a diameter),
    // so that the rows below are never drawn over.
    auto end_grid = [&]() {
        int32_t extra = 0;
        if (grid_open && gh > 0.0) {
            // With 3 columns, 9 cells, a diameter of 100 and glyphs 16 high, the first estimate is
            // 229.8 / 16, so 14 rows. The lowest hexagon ends at about 321.9, which rounds up to
            // 21 rows, and the larger number wins.
            extra = int32_t(std::floor(double(grid->columns) * double(grid->diameter) * 0.76604444 / gh));
            extra = std::max(extra, int32_t(std::ceil(grid->depth_below(gh) / gh)));
        }
        // Counting restarts from the grid's first row, which discards the rows that the visible
        // mission cells added to the counter one by one. A closed grid adds nothing, so the next
        // cell follows right below its heading.
        row = grid_row + extra;
        grid = nullptr;
    };
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        const uint32_t colour = (&cell == focus ? focused : normal).argb();
        ozResult r = oz_ok;
        // A hidden grid (in a closed branch) takes no rows.
        if (cell.command == oz_menu_beehive && cell.beehive && i + 1 < count_ && !cell.is_hidden()) {
            // A grid that directly follows another must end the earlier one first, since the new
            // heading's row is read from the counter that end_grid sets.
            if (grid) end_grid();
            grid = cell.beehive;
            grid_row = row + 1;
            k = 0;
            // The depth of the cell after the heading marks the members of the grid. That is why a
            // heading needs a following cell; one that stands last in the array is placed as an
            // ordinary label.
            grid_depth = elements_[i + 1].depth;
            grid_open = cell.is_open();
            r = place(cell, float(cell.depth * 5 * gw), float(row * gh), colour, scale);
        } else {
            if (grid && cell.depth != grid_depth) end_grid();
            if (grid) {
                // A mission that is not open yet loses its label, while its hexagon is still built
                // in the closed state. This pass sets the flag but never clears it.
                if (cell.command == oz_menu_engage && !grid->is_open(&cell)) cell.flags |= oz_cell_hidden;
                const float origin_y = float(grid_row * gh);
                // The hexagons are built once per grid, at its first cell. This fills in the
                // vertices; they reach the screen later, through ozBeehive::update.
                if (k == 0) grid->draw(0.0f, origin_y, focus);
                float x = 0.0f, y = 0.0f;
                grid->cell_position(k, &x, &y);
                r = place(cell, x, float(double(origin_y) + double(y)), colour, scale);
                // Hidden missions are counted too, so a locked one leaves its place empty and the
                // labels after it stay on their own hexagons.
                ++k;
            } else {
                r = place(cell, float(cell.depth * 5 * gw), float(row * gh), colour, scale);
            }
        }
        if (oz_failed(r)) return r;
        if (!cell.is_hidden()) ++row;
    }
    return oz_ok;
}

ozResult ozMenuArray::layout_row(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal,
                                 const ozColor& focused, float scale) {
    const double gw = glyph_width(stencil, scale);
    const double gh = glyph_height(stencil, scale);
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i) n += label_length(elements_[i].name_text());
    // Neighbouring labels are five glyphs apart. "OK" and "CANCEL" make 2 + 6 + 5 = 13 glyphs; at
    // 8 pixels each on a screen 640 wide the row starts at 320 - 52 = 268 and the second label at
    // 268 + 7 * 8 = 324.
    if (count_ > 1) n += 5 * (count_ - 1);
    double x = double(g_controll.draw_width) * 0.5 - double(n) * gw * 0.5;
    const double y = double(g_controll.draw_height) * 0.75 + gh;
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        const uint32_t colour = (&cell == focus ? focused : normal).argb();
        const ozResult r = place(cell, float(x), float(y), colour, scale);
        if (oz_failed(r)) return r;
        x += double(label_length(cell.name_text()) + 5) * gw;
    }
    return oz_ok;
}

// The edges belong to the box, and where boxes overlap the cell that comes first in the array
// wins. The areas are those of the last layout, so they hold only as long as the cells have not
// moved since.
ozMenuCell* ozMenuArray::hit(int32_t x, int32_t y) {
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        if (cell.is_hidden()) continue;
        const ozArea& a = cell.hit_area;
        if (a.p0.x <= float(x) && float(x) <= a.p1.x && a.p0.y <= float(y) && float(y) <= a.p1.y) return &cell;
    }
    return nullptr;
}

// Labels and grids are all entered before the layout at scale 1. The first failure ends the call
// without a layout, and what was entered up to then stays entered until leave().
ozResult ozMenuArray::enter(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal,
                            const ozColor& focused) {
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        if (cell.text) {
            const ozResult r = cell.text->enter(1.0f);
            if (oz_failed(r)) return r;
        }
        if (cell.command == oz_menu_beehive && cell.beehive) {
            const ozResult r = cell.beehive->enter();
            if (oz_failed(r)) return r;
        }
    }
    return layout(stencil, focus, normal, focused, 1.0f);
}

// Goes on past a failure so that every cell gets its turn. The answer is that of the last label
// that failed; the result of a grid is not passed on.
ozResult ozMenuArray::leave() {
    ozResult answer = oz_ok;
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        if (cell.text) {
            const ozResult r = cell.text->leave();
            if (oz_failed(r)) answer = r;
        }
        if (cell.command == oz_menu_beehive && cell.beehive) cell.beehive->leave();
    }
    return answer;
}

ozResult ozMenuArray::update(ozStencil* stencil) {
    if (!stencil) {
        report_error(kSource, __LINE__, "ozMenuArray::update:ステンシルがNULLです");
        return oz_ng;
    }
    stencil->select();
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        if (cell.is_hidden()) continue;
        if (cell.command == oz_menu_beehive && cell.beehive && cell.is_open()) {
            cell.beehive->update();
            // The grid has just switched to its hexagon image, so the font must be selected again
            // before the next label. Since a grid is drawn at its heading, the mission labels that
            // follow it in the array come out on top of the hexagons.
            stencil->select();
        }
        if (cell.text) cell.text->draw_all();
    }
    return oz_ok;
}

// ---- the mission grid ----

ozBeehive::ozBeehive(ozMenuCell* first, int32_t count, int32_t size, const char* file)
    : ozClass(ozk_beehive), cell_count(count), first_cell(first), hexagon("@hex", size, file),
      shape(count > 0 ? 6 * count : 0) {}

ozBeehive::~ozBeehive() {
    // The vertices are left once, but the image as many times as it is still held, so that its
    // count is back at zero when the grid goes.
    shape.leave();
    while (hexagon.access_count() > 0) hexagon.leave();
}

void ozBeehive::cell_position(int32_t index, float* x, float* y) const {
    // A grid without columns stands in one column.
    const int32_t n = columns > 0 ? columns : 1;
    // The index runs along the columns first. A row step goes one diameter at 10 degrees and a
    // column step one diameter at 70 degrees; the added half keeps the first hexagon off the
    // origin. Index 5 with 3 columns and diameter 100 is row 1, column 2, with its centre near
    // (216.9, 255.3).
    const double c = double(index % n), r = double(index / n), d = double(diameter);
    if (x) *x = float((r * 0.98480773 + 0.5 + c * 0.34202015) * d);
    if (y) *y = float((r * 0.17364816 + 0.5 + c * 0.93969262) * d);
}

double ozBeehive::depth_below(double label_height) const {
    // The lowest corner of a hexagon is the one at 100 degrees.
    const double corner = double(diameter) * 0.5 * 0.98480775;
    // Every cell is looked at because the last one need not be the lowest: with 3 columns and 4
    // cells, index 2 lies at 2.38 diameters and index 3 at only 0.67. The label hangs from the
    // centre, so it counts where it is taller than the lower half of the hexagon.
    double lowest = 0.0;
    for (int32_t i = 0; i < cell_count; ++i) {
        float y = 0.0f;
        cell_position(i, nullptr, &y);
        lowest = std::max(lowest, double(y) + std::max(corner, label_height));
    }
    return lowest;
}

// Gives -1 for null and for a cell outside this grid's stretch of the menu array. The grid points
// into that array, so first_cell must stay valid as long as the grid is used.
int32_t ozBeehive::index_of(const ozMenuCell* cell) const {
    if (!cell || !first_cell || cell < first_cell || cell >= first_cell + cell_count) return -1;
    return int32_t(cell - first_cell);
}

int32_t ozBeehive::cleared_neighbours(const ozMenuCell* cell) const {
    const int32_t index = index_of(cell);
    // The test on columns also guards the divisions below.
    if (index < 0 || columns < 1) return 0;
    static const int32_t kOffsets[7][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, 0}, {1, 1}, {0, 1}};
    const int32_t row = index / columns, column = index % columns;
    int32_t count = 0;
    for (const auto& offset : kOffsets) {
        const int32_t r = row + offset[0], c = column + offset[1];
        // Row and column are checked separately, since an index alone would wrap: one column left
        // of row 1, column 0 in a grid of 3 columns would give 2, the end of row 0. The test
        // against cell_count then covers a last row that is only partly filled.
        if (r < 0 || r >= rows || c < 0 || c >= columns) continue;
        const int32_t at = r * columns + c;
        if (at < cell_count && first_cell[at].result() > 0) ++count;
    }
    return count;
}

bool ozBeehive::is_open(const ozMenuCell* cell) const {
    const int32_t index = index_of(cell);
    if (index < 0) return false;
    // The first mission is open from the start, so there is a way into the grid. The cell's own
    // result is tested apart because cleared_neighbours answers 0 for a grid without columns.
    return index == 0 || cell->result() >= 1 || cleared_neighbours(cell) >= 1;
}

ozResult ozBeehive::draw(float origin_x, float origin_y, const ozMenuCell* focus) {
    // Texture corners of the four quadrant images: closed, open, cleared,
    // focus; the centre at the bottom middle, the rim along the top.
    static const float kUv[4][6] = {
        {0.25f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f},
        {0.75f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f},
        {0.25f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f},
        {0.75f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f},
    };
    const double size = double(hexagon.number());
    // Half a texel, 0.5 / 256 for an image of 256, by which the texture corners are drawn inwards
    // so that filtering does not pick up the neighbouring quadrant. An image of size 0 gets no
    // inset.
    const float h = size > 0.0 ? float(0.5 / size) : 0.0f;
    const double radius = double(diameter) * 0.5;
    for (int32_t i = 0; i < cell_count; ++i) {
        const ozMenuCell& cell = first_cell[i];
        if (cell.command != oz_menu_engage) continue;
        // The focus hides the other states, and cleared goes before open, as a cleared mission is
        // open as well.
        const int state = &cell == focus ? 3 : cell.result() >= 1 ? 2 : is_open(&cell) ? 1 : 0;
        const float* uv = kUv[state];
        float x = 0.0f, y = 0.0f;
        cell_position(i, &x, &y);
        const double cx = double(x) + double(origin_x), cy = double(y) + double(origin_y);
        ozXyz corners[6];
        for (int k = 0; k < 6; ++k) {
            const double a = (40.0 + 60.0 * k) * kPi / 180.0;
            corners[k] = ozXyz(float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a)), 0.0f);
        }
        const ozXyz centre(float(cx), float(cy), 0.0f);
        for (int k = 0; k < 6; ++k) {
            // Each cell owns 18 vertices at a fixed place, whether or not it is a mission:
            // triangle 1 of cell 2 starts at (12 + 1) * 3 = 39. The triangle count below therefore
            // covers all cells, including those skipped above.
            const int32_t v = (6 * i + k) * 3;
            shape.set_vertex(v, centre, kWhite, uv[0], uv[1] - h);
            shape.set_vertex(v + 1, corners[(k + 1) % 6], kWhite, uv[2] + h, uv[3] + h);
            shape.set_vertex(v + 2, corners[(k + 2) % 6], kWhite, uv[4] - h, uv[5] + h);
        }
    }
    triangles = 6 * cell_count;
    return oz_ok;
}

ozResult ozBeehive::enter() {
    if (hexagon.file.is_set()) {
        // The image comes first; if it cannot be entered, the vertices are not entered either. A
        // grid with no image file set enters its vertices alone.
        const ozResult r = hexagon.enter(0);
        if (oz_failed(r)) return r;
    }
    return shape.enter();
}

ozResult ozBeehive::leave() {
    shape.leave();
    return hexagon.access_count() > 0 ? hexagon.leave() : oz_ok;
}

ozResult ozBeehive::update() {
    // A grid whose image could not be had is not drawn; its failure was
    // reported when it was entered.
    if (!hexagon.is_active()) return oz_ok;
    hexagon.update();
    return shape.draw_range(0, triangles);
}

// ---- the dialog frame ----

ozResult ozMenuWindow::setup(float width, ozStencil* stencil) {
    // The one frame serves dialog after dialog, so an earlier setup is given back before the
    // vertices are written for the new size.
    if (entered_) leave();
    const double w = double(g_controll.draw_width), h = double(g_controll.draw_height);
    const double gh = glyph_height(stencil, 1.0f);
    const double x0 = w * 0.5 - double(width) * 0.5, x1 = w * 0.5 + double(width) * 0.5;
    const double y0 = h * 0.75 - 3.0 * gh, y1 = h * 0.75 + 3.0 * gh;
    // Nine patches with a border of 16 pixels. A width of 200 on a 640 screen gives the edges 220,
    // 236, 404 and 420. Both inner texture positions are 0.5, so each corner shows a quarter of
    // the image and the patches between stretch its middle line.
    const float xs[4] = {float(x0), float(x0 + 16.0), float(x1 - 16.0), float(x1)};
    const float ys[4] = {float(y0), float(y0 + 16.0), float(y1 - 16.0), float(y1)};
    const float uv[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int32_t v = (j * 3 + i) * 6;
            auto corner = [&](int32_t at, int ci, int cj) {
                shape.set_vertex(at, ozXyz(xs[ci], ys[cj], 0.0f), kWhite, uv[ci], uv[cj]);
            };
            corner(v, i, j);
            corner(v + 1, i + 1, j);
            corner(v + 2, i + 1, j + 1);
            corner(v + 3, i + 1, j + 1);
            corner(v + 4, i, j + 1);
            corner(v + 5, i, j);
        }
    }
    // The box in whole pixels is kept for ozMenuMaterial::track_cursor, which holds the cursor
    // inside it while a dialog is open.
    top_left.x = int32_t(std::trunc(x0));
    top_left.y = int32_t(std::trunc(y0));
    bottom_right.x = int32_t(std::trunc(x1));
    bottom_right.y = int32_t(std::trunc(y1));
    if (texture.file.is_set()) texture.enter(0);
    const ozResult r = shape.enter();
    // Set even when the vertices could not be entered, so that leave() still gives back the
    // texture.
    entered_ = true;
    return r;
}

ozResult ozMenuWindow::leave() {
    if (!entered_) return oz_ok;
    // Cleared first, so a second call does nothing; both the dialog's destructor and
    // ozMenuMaterial::release leave the frame.
    entered_ = false;
    shape.leave();
    return texture.access_count() > 0 ? texture.leave() : oz_ok;
}

ozResult ozMenuWindow::draw() {
    if (!entered_ || !texture.is_active()) return oz_ok;
    // The dialog is the top layer: what lies behind its box, such as the
    // labels of the menu, is cut out first so that it does not show
    // through the frame.
    const ozResult cut = draw_cut_out(true, [this] { return shape.draw_all(); });
    set_render_kind(kNegative);
    texture.update();
    const ozResult drawn = shape.draw_all();
    return oz_failed(cut) ? cut : drawn;
}

// ---- the cursor arrow ----

ozResult ozMenuArrow::enter() {
    // The menu and an open dialog share one arrow, each with its own enter and leave. Only the
    // first enter acquires the texture and the quad, and only the last leave gives them up.
    if (count++ > 0) return oz_ok;
    set_quad_rect(quad, 0, ozXyz(0, 0, 0), kWhite, 0.0f, 0.0f);
    set_quad_rect(quad, 1, ozXyz(0, 0, 0), kWhite, 1.0f, 1.0f);
    if (texture.file.is_set()) texture.enter(0);
    return quad.enter();
}

ozResult ozMenuArrow::leave() {
    if (count <= 0) return oz_ok;
    if (--count > 0) return oz_ok;
    quad.leave();
    return texture.access_count() > 0 ? texture.leave() : oz_ok;
}

ozResult ozMenuArrow::draw(int32_t x, int32_t y) {
    if (count <= 0 || !texture.is_active()) return oz_ok;
    set_render_kind(oz_render_bright);
    texture.update();
    const float s = float(texture.number());
    // The arrow's top-left corner is the cursor position, and its side is the texture's own size
    // in pixels. Both corners are written anew in each draw, so the zeros set on entering are
    // never seen.
    set_quad_rect(quad, 0, ozXyz(float(x), float(y), 0.0f), kWhite, 0.0f, 0.0f);
    set_quad_rect(quad, 1, ozXyz(float(x) + s, float(y) + s, 0.0f), kWhite, 1.0f, 1.0f);
    return quad.draw_all();
}

// ---- dialogs ----

ozSubMenu::ozSubMenu(ozStencil* stencil, ozMenuWindow& frame, ozMenuArrow& arrow, ozResult status,
                     const char* title_text, uint32_t code1, const char* argument1, const char* label1,
                     uint32_t code2, const char* argument2, const char* label2)
    : ozClass(ozk_sub_menu), priority(status), frame_(frame), arrow_(arrow) {
    string_copy(title_name_, oz_text(title_text), sizeof title_name_);
    cut_utf8(title_name_, sizeof title_name_);
    cells.layout_word = oz_horizontal;
    const bool has1 = label1 && label1[0], has2 = label2 && label2[0];
    // A second choice without a first is refused. Like the other early returns this leaves
    // complete_ false, and such a dialog draws nothing.
    if (!has1 && has2) {
        report_errorf(kSource, __LINE__, "ozSubMenu::ozSubMenu:サブメニューの設定ミス(%s,%s)", title_name_, label2);
        return;
    }
    if (!stencil) {
        report_error(kSource, __LINE__, "ozSubMenu::ozSubMenu:ステンシルがNULLです");
        return;
    }
    title = new (std::nothrow) ozText(stencil, title_name_, 0.0f);
    if (!title) return;
    g_counters.menu_area.inc(int32_t(sizeof(ozText)));
    if (oz_failed(cells.alloc(has2 ? 2 : 1)) || !cells.is_held()) return;
    set_item(0, code1, argument1, label1);
    if (has2) set_item(1, code2, argument2, label2);

    // In glyphs: both labels, the gap of five between them and some margin, or the title if that
    // is longer. "YES" and "NO" under a title of 14 letters need 3 + 12 + 2 = 17, so the labels
    // decide.
    const int32_t width = std::max(label_length(label1) + 12 + label_length(label2), label_length(title_name_));
    const double gw = glyph_width(stencil, 1.0f), gh = glyph_height(stencil, 1.0f);
    frame_.setup(float(gw * width), stencil);
    arrow_.enter();
    arrow_entered_ = true;

    const double w = double(g_controll.draw_width), h = double(g_controll.draw_height);
    const double half = gw * double(label_length(title_name_)) * 0.5;
    // The title is centred in the top row of the frame, between three and two glyph heights above
    // the three-quarter line; layout_row puts the choices one glyph height below that line.
    title->set_corner(0, ozXyz(float(w * 0.5 - half), float(h * 0.75 - 2.0 * gh), 0.0f), kWhite, 0.0f, 0.0f);
    title->set_corner(1, ozXyz(float(w * 0.5 + half), float(h * 0.75 - 3.0 * gh), 0.0f), kWhite, 1.0f, 1.0f);
    title->enter(1.0f);
    // Set last, once the title, the cells, the frame and the arrow are all in place. The
    // destructor reads it to know whether the title and the frame have to be left.
    complete_ = true;
}

ozSubMenu::~ozSubMenu() {
    if (title) {
        if (complete_) title->leave();
        delete title;
        g_counters.menu_area.dec(int32_t(sizeof(ozText)));
        title = nullptr;
    }
    // The frame and the arrow are only borrowed, so they are left here but not deleted. The arrow
    // has its own flag, so that its count goes down exactly once for the enter in the constructor.
    if (arrow_entered_) arrow_.leave();
    if (complete_) frame_.leave();
}

ozResult ozSubMenu::draw(ozStencil* stencil) {
    if (!complete_) return oz_ok;
    // The frame must come first: it cuts out what lies behind its box, and would cover the choices
    // and the title if they were drawn before it.
    frame_.draw();
    const ozResult r = update(stencil);
    if (title) title->draw_all();
    return r;
}
