// Markers and the radar: a sprite on the screen over every subject the
// player should notice (pulled to the screen's border when it is off screen
// or behind), and a line symbol on the radar scope placed by its position
// relative to the player and turned by its heading.
#include <cmath>
#include <new>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"

namespace {
// Turns lists of marked subjects into screen sprites and radar line symbols. Rings hold pointers
// to a subject's position and heading and stand in the list of their marker code, which also
// carries the texture or stencil found by setup(). draw() walks the lists, uses project() to place
// a sprite on the screen or at its border, and clamp_into_scope() to keep the radar symbol inside
// the scope. Sprites are sent kind by kind because the texture changes, while radar lines collect
// across kinds. setup() has to come before draw(), and leave() empties the lists.
const char kSource[] = "src\\ozEffect";

constexpr uint32_t kGreen = 0xff00ff00u;
constexpr uint32_t kYellow = 0xffffff00u;
constexpr uint32_t kRed = 0xffff0000u;
constexpr uint32_t kWhite = 0xffffffffu;

// The radar symbols as lists of lines in pixels (x right, y down).
const float kHexagon[12][2] = {{-4, 0}, {-2, 4}, {-2, 4}, {2, 4},   {2, 4},   {4, 0},
                               {4, 0},  {2, -4}, {2, -4}, {-2, -4}, {-2, -4}, {-4, 0}};
// An arrow whose tip lies at negative y, which is up on the screen, so that an unrotated symbol
// points the way the player faces.
const float kChevron[8][2] = {{0, 2}, {-4, 4}, {-4, 4}, {0, -4}, {0, -4}, {4, 4}, {4, 4}, {0, 2}};
const float kTriangle[6][2] = {{-2, 3}, {0, -3}, {0, -3}, {2, 3}, {2, 3}, {-2, 3}};
// Four small triangles around an open centre, with their tips pointing inwards.
const float kReticle[24][2] = {{-2, -4}, {0, -2}, {0, -2}, {2, -4},  {2, -4},  {-2, -4}, {4, -2}, {4, 2},
                               {4, 2},   {2, 0},  {2, 0},  {4, -2},  {2, 4},   {0, 2},   {0, 2},  {-2, 4},
                               {-2, 4},  {2, 4},  {-4, 2}, {-4, -2}, {-4, -2}, {-2, 0},  {-2, 0}, {-4, 2}};

// Two points make one line, so the last field must stay half of the first: 12 points, 6 lines.
// draw() adds up both numbers separately.
ozRadarSymbol hexagon(uint32_t colour) {
    return {12, kHexagon, colour, 6};
}
ozRadarSymbol chevron(uint32_t colour) {
    return {8, kChevron, colour, 4};
}
ozRadarSymbol triangle(uint32_t colour) {
    return {6, kTriangle, colour, 3};
}
ozRadarSymbol reticle(uint32_t colour) {
    return {24, kReticle, colour, 12};
}

// The symbol of each marker code.
void fill_symbols(ozRadarSymbol* symbols) {
    // Indexed directly by marker code, so the order must follow the numeric values of the codes.
    const ozRadarSymbol table[oz_marker_kinds] = {
        hexagon(kGreen),  hexagon(kYellow), hexagon(kRed),    chevron(kGreen), chevron(kYellow), chevron(kRed),
        hexagon(kYellow), hexagon(kRed),    chevron(kYellow), chevron(kRed),   triangle(kGreen), triangle(kYellow),
        triangle(kRed),   triangle(kRed),   reticle(kRed),    reticle(kRed),   reticle(kRed)};
    for (int k = 0; k < oz_marker_kinds; ++k) symbols[k] = table[k];
}
}  // namespace

// As in other keyword tables, the first entry gives the size including itself, here 17 codes plus
// one, and the text for a code that is not found.
const ozKeyword g_marker_kind_table[18] = {
    {18, g_undefine_text},
    {oz_marker_locked, "@locked"},
    {oz_marker_horming, "@horming"},
    {oz_marker_sight, "@sight"},
    {oz_marker_target, "@target"},
    {oz_marker_enemy, "@enemy"},
    {oz_marker_friend, "@friend"},
    {oz_marker_watched_target, "@watched_target"},
    {oz_marker_watched_enemy, "@watched_enemy"},
    {oz_marker_watched_surface_target, "@watched_surface_target"},
    {oz_marker_watched_surface_enemy, "@watched_surface_enemy"},
    {oz_marker_surface_target, "@surface_target"},
    {oz_marker_surface_enemy, "@surface_enemy"},
    {oz_marker_surface_importance, "@surface_importance"},
    {oz_marker_friend_missile, "@friend_missile"},
    {oz_marker_enemy_missile, "@enemy_missile"},
    {oz_marker_locked_missile, "@locked_missile"},
    {oz_marker_danger_missile, "@danger_missile"},
};

// ---- rings ----

ozMarkerRing::~ozMarkerRing() {
    // Unlinks itself so that no list keeps a pointer to a dead ring. This reaches into g_effect,
    // which therefore has to exist for as long as rings are destroyed.
    g_effect.markers.detach(this);
}

// Stores the pointers, not the values, so draw() follows a moving subject, and both targets must
// live as long as the ring uses them. A null is reported but still stored: draw() skips a ring
// without coordinates and gives one without a shaft a fixed heading.
void ozMarkerRing::set(const ozXyz* crd, const ozXyz* shf) {
    if (!crd) report_error(kSource, __LINE__, "crdがNULL");
    if (!shf) report_error(kSource, __LINE__, "shfがNULL");
    coordinates = crd;
    shaft = shf;
}

// ---- the marker array ----

ozMarkerArray::ozMarkerArray() : ozClass(ozk_marker) {}

ozMarkerArray::~ozMarkerArray() {
    for (int k = 0; k < oz_marker_kinds; ++k) {
        if (lists[k].is_empty()) continue;
        report_errorf(kSource, __LINE__, "ozMarkerArray[%d]：未だ解消されていないリンクがあります", k);
        lists[k].detach_all();
    }
}

// Moves a ring into the list of the given code. Both arguments are checked before anything is
// unlinked, so a refused call leaves the ring where it was.
ozResult ozMarkerArray::attach(int32_t code, ozMarkerRing* ring) {
    if (code < 0 || code >= oz_marker_kinds) return oz_ng;
    if (!ring) return oz_unknown;
    // A ring stands in one list at a time.
    if (!ring->link.is_detached()) detach(ring);
    // Catches a ring that heads a list although its link reads as detached.
    for (ozMarkerList& list : lists)
        if (list.first() == ring) detach(ring);
    return lists[code].append(ring);
}

// Searches the lists for the ring, so the caller need not know its code; a ring found in none
// gives oz_unknown.
ozResult ozMarkerArray::detach(ozMarkerRing* ring) {
    for (ozMarkerList& list : lists)
        if (list.index_of(ring) >= 0) return list.remove_checked(ring);
    return oz_unknown;
}

// Empties the lists but keeps their textures, stencils and the radar, unlike leave().
ozResult ozMarkerArray::prepare() {
    for (ozMarkerList& list : lists) list.detach_all();
    return oz_ok;
}

// The range spans the full width of the scope: with a scope from -100 to 100 pixels and a range of
// 20000, the scale is 0.01 pixels per unit and a subject 10000 to the side lies on the edge. A
// range that is zero, negative or not finite is ignored and the former scale stays.
ozResult ozMarkerArray::set_radar_range(float range) {
    if (!(range > 0.0f) || !std::isfinite(range)) return oz_ok;
    range_ = range;
    if (radar_) radar_->scale = float((double(radar_->scope.maximum().x) - radar_->scope.minimum().x) / range);
    return oz_ok;
}

ozResult ozMarkerArray::setup(ozTextureLink* textures, ozStencilLink* stencils, const ozEffectArgument& argument) {
    for (int k = 0; k < oz_marker_kinds; ++k) {
        lists[k].texture = nullptr;
        lists[k].stencil = nullptr;
        entered_[k] = false;
    }
    radar_.reset(new (std::nothrow) ozRadarRecord());
    if (!radar_) return oz_ng;
    fill_symbols(radar_->symbols);
    // Set before the enters, so that leave() also handles a setup that failed between the two.
    shapes_entered_ = true;
    ozResult r = sprites.enter();
    if (r == oz_ok) r = radar.enter();
    if (r != oz_ok) return r;

    int32_t sprite_count = 0, radar_count = 0;
    ozVertexRhwColorUv* s = sprites.area(&sprite_count);
    ozVertexRhwColor* l = radar.area(&radar_count);
    if (!s || !l) return oz_ng;
    // Two triangles per sprite. Depth, rhw and texture coordinates are written here once; draw()
    // rewrites just position and colour of the sprites, so it depends on these values staying in
    // the vertices.
    static const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
    for (int32_t i = 0; i < sprite_count; ++i) {
        s[i].z = 0.0f;
        s[i].rhw = 1.0f;
        s[i].u = corners[i % 6][0];
        s[i].v = corners[i % 6][1];
    }
    for (int32_t i = 0; i < radar_count; ++i) {
        l[i].z = 0.0f;
        l[i].rhw = 1.0f;
    }

    for (int32_t code = 0; code < oz_marker_kinds; ++code) {
        const char* name = table_name(g_marker_kind_table, code);
        if (name == g_undefine_text) {
            report_errorf(kSource, __LINE__, "異常な種別(%d)", int(code));
            return oz_ng;
        }
        ozMarkerList& list = lists[code];
        // A texture takes precedence over a stencil of the same name. A kind that has neither
        // makes the whole setup fail.
        if (ozTexture* texture = textures ? textures->find_texture(name) : nullptr) {
            list.texture = texture;
            // A texture that cannot be loaded reports itself; its kind is
            // not drawn.
            entered_[code] = texture->enter(0) == oz_ok;
            if (!entered_[code]) list.texture = nullptr;
        } else if (ozStencil* stencil = stencils ? stencils->find_stencil(name) : nullptr) {
            list.stencil = stencil;
            entered_[code] = stencil->enter() == oz_ok;
        } else {
            report_errorf(kSource, __LINE__, "マーカー用のデータ(%s)がありません。", name);
            return oz_ng;
        }
    }

    const double w = g_controll.draw_width.get(), h = g_controll.draw_height.get();
    // The scope area is given as fractions of the largest square centred on the screen, so it
    // keeps its shape on wide screens. At 1280 x 720 the square is 720 wide and starts at x = 280;
    // fractions 0.75 to 0.95 give 820 to 964.
    const double m = w < h ? w : h;
    const double ox = (w - m) / 2.0, oy = (h - m) / 2.0;
    const ozArea& area = argument.radar_scope_area;
    const double x1 = area.minimum().x * m + ox, y1 = area.minimum().y * m + oy;
    const double x2 = area.maximum().x * m + ox, y2 = area.maximum().y * m + oy;
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    radar_->centre = ozXyz(float(cx), float(cy), 0.0f);
    // Stored relative to the centre, which puts the player at the origin as clamp_into_scope()
    // requires. In the example above the centre is 892 and the scope runs from -72 to 72.
    radar_->scope.minimum() = ozXyz(float(x1 - cx), float(y1 - cy), 0.0f);
    radar_->scope.maximum() = ozXyz(float(x2 - cx), float(y2 - cy), 0.0f);
    radar_->scale = 0.0f;
    // Comes last because the scale is worked out from the scope just stored.
    return set_radar_range(argument.radar_range);
}

ozResult ozMarkerArray::leave() {
    ozResult r = oz_ok;
    for (int k = 0; k < oz_marker_kinds; ++k) {
        ozMarkerList& list = lists[k];
        if (entered_[k]) {
            // Must run before the lists are cleared below, since the pointer still held tells
            // which of the two was entered.
            const ozResult left = list.texture ? ozEffectMaterial::leave_registed(list.texture)
                                               : ozEffectMaterial::leave_registed(list.stencil);
            if (r == oz_ok) r = left;
        }
        entered_[k] = false;
    }
    if (shapes_entered_) {
        sprites.leave();
        radar.leave();
    }
    shapes_entered_ = false;
    for (ozMarkerList& list : lists) {
        list.detach_all();
        list.texture = nullptr;
        list.stencil = nullptr;
    }
    radar_.reset();
    return r;
}

// Size factor by distance: 1 up to 300, falling linearly to 0.5 at 3000 and to 0.25 at 30000, then
// constant. The pieces meet at their ends, so a marker does not jump in size. At 1650, e is 1350
// and the result (675 + 1350) / 2700 = 0.75.
float ozMarkerArray::distance_factor(float d) {
    if (d <= 300.0f) return 1.0f;
    if (d <= 3000.0f) {
        const double e = double(d) - 300.0;
        return float((0.5 * e + (2700.0 - e)) / 2700.0);
    }
    if (d < 30000.0f) {
        const double e = double(d) - 3000.0;
        return float((0.25 * e + 0.5 * (27000.0 - e)) / 27000.0);
    }
    return 0.25f;
}

// Pulls a point outside the scope along its line to the origin, so the bearing on the radar is
// kept. In a scope of -72 to 72, the point (144, 36) becomes (72, 18). The origin must lie inside
// the scope; otherwise the scaling could turn the direction round.
void ozMarkerArray::clamp_into_scope(const ozArea& scope, float& x, float& y) {
    const float lx = scope.minimum().x, ly = scope.minimum().y;
    const float ux = scope.maximum().x, uy = scope.maximum().y;
    if (x < lx) {
        if (x != 0.0f) y = float(double(lx) / x * y);
        x = lx;
    } else if (x > ux) {
        if (x != 0.0f) y = float(double(ux) / x * y);
        x = ux;
    }
    if (y < ly) {
        if (y != 0.0f) x = float(double(ly) / y * x);
        y = ly;
    } else if (y > uy) {
        if (y != 0.0f) x = float(double(uy) / y * x);
        y = uy;
    }
}

// Maps a world point to screen pixels and moves it to the border if it is behind or off screen.
// The answer is oz_ok for a point left where it is and oz_unknown for one that was moved; draw()
// accepts both.
ozMarkerArray::Projection ozMarkerArray::project(const ozXyz& c, const ozXyz& player, const float* m) {
    Projection p;
    p.distance = approx_distance(player, c);
    const double x = double(c.x) * m[0] + double(c.y) * m[4] + double(c.z) * m[8] + m[12];
    const double y = double(c.x) * m[1] + double(c.y) * m[5] + double(c.z) * m[9] + m[13];
    double z = double(c.x) * m[2] + double(c.y) * m[6] + double(c.z) * m[10] + m[14];
    p.view_z = float(z);
    const double w = g_controll.draw_width.get(), h = g_controll.draw_height.get();
    // A point in the eye's plane counts as behind it.
    if (z == 0.0) z = -1e-6;
    // Values of x / z from -1 to 1 cover the whole width. On a 1280 wide screen x = 1 and z = 4
    // give 1280 * 0.125 + 640 = 800, then 800.5 with the half pixel. The term for y is subtracted
    // because screen y grows downwards.
    const double k = 0.5 / z;
    double sx = std::trunc(w * x * k + w / 2.0) + 0.5;
    double sy = std::trunc(h / 2.0 - h * y * k) - 0.5;
    // An overflow is replaced by a huge finite value of the same direction, so that the border
    // arithmetic below does not produce NaN.
    if (!std::isfinite(sx)) sx = x < 0.0 ? -1e30 : 1e30;
    if (!std::isfinite(sy)) sy = y < 0.0 ? 1e30 : -1e30;
    ozResult answer = oz_ok;
    const bool front = z > 0.0;
    if (!front) {
        // Dividing by a negative z has mirrored the point through the screen's centre. Mirroring
        // it back makes a subject behind and to the right appear on the right.
        sx = w - sx;
        sy = h - sy;
        answer = oz_unknown;
    }
    // Slides the point along its line to the centre until it meets the left or right border. At
    // 1280 x 720, (-640, 180) becomes (0, 270). A point behind is moved even if it would fall on
    // the screen, so it is not mistaken for one ahead.
    if (!front || !(sx > 0.0 && sx < w - 1.0)) {
        const double dx = sx - w / 2.0, dy = sy - h / 2.0;
        if (dx < 0.0) {
            sy = sy - dy * sx / dx;
            sx = 0.0;
        } else if (dx > 0.0) {
            sy = sy - (sx - (w - 1.0)) * dy / dx;
            sx = w - 1.0;
        } else if (dy == 0.0) {
            // Straight behind: the bottom border.
            sy = h - 1.0;
        }
        answer = oz_unknown;
    }
    // The side border may have been met above or below the screen, so the height is checked
    // afterwards in the same way.
    if (!(sy > 0.0 && sy < h - 1.0)) {
        const double dx = sx - w / 2.0, dy = sy - h / 2.0;
        if (dy < 0.0) {
            sx = sx - dx * sy / dy;
            sy = 0.0;
        } else if (dy > 0.0) {
            sx = sx - (sy - (h - 1.0)) * dx / dy;
            sy = h - 1.0;
        }
        answer = oz_unknown;
    }
    const bool border = sx <= 0.0 || sx >= w - 1.0 || sy <= 0.0 || sy >= h - 1.0;
    // Brightness tells the cases apart: 204 for a subject in view, 178 for one ahead but at the
    // border, 153 for one behind at the border.
    p.grey = front ? (border ? 178u : 204u) : (border ? 153u : 127u);
    p.screen_x = float(sx);
    p.screen_y = float(sy);
    p.answer = answer;
    return p;
}

ozResult ozMarkerArray::draw(const ozXyz& player, const ozXyz& forward, const ozDrawMatrix& screen) {
    if (!shapes_entered_ || !radar_) return oz_ok;
    identity_world.apply_world();
    float m[16];
    screen.get(m);
    const ozTrigonometric turn(forward.x, forward.z);
    const int32_t n = g_controll.frame_counter;
    const bool b8 = n % 8 == 0, b4 = n % 4 == 0, b2 = n % 2 == 0;

    int32_t sprite_capacity = 0, radar_capacity = 0;
    ozVertexRhwColorUv* s = sprites.area(&sprite_capacity);
    ozVertexRhwColor* l = radar.area(&radar_capacity);
    if (!s || !l || sprite_capacity < 6) return oz_ok;
    const int32_t triangles = sprites.count_primitives();
    if (triangles < 2) return oz_ok;
    int32_t used = 0, lines = 0;
    const ozRadarRecord& record = *radar_;

    for (int32_t k = 0; k < oz_marker_kinds; ++k) {
        ozMarkerList& list = lists[k];
        if (list.is_empty()) continue;
        // Kinds shown by a stencil are not drawn.
        ozTexture* texture = list.texture;
        if (!texture || !entered_[k] || texture->number() == 0) continue;
        texture->update();
        const ozRadarSymbol& symbol = record.symbols[k];
        int32_t q = 0, t = 0;
        for (ozMarkerRing* ring = list.first(); ring; ring = ozMarkerList::next_of(ring)) {
            if (!ring->coordinates) continue;
            const ozXyz& c = *ring->coordinates;
            const Projection p = project(c, player, m);
            if (p.answer != oz_ok && p.answer != oz_unknown) return p.answer;
            uint32_t colour = 0xff000000u | p.grey << 16 | p.grey << 8 | p.grey;
            if (k == oz_marker_locked_missile) {
                const float d = p.distance;
                // The closer the missile, the faster it flashes: every 8th frame below 10000,
                // every 4th below 3000, every 2nd below 1000. On frame 12 a missile at 2500 is
                // white, one at 5000 grey.
                if ((d < 10000.0f && b8) || (d < 3000.0f && b4) || (d < 1000.0f && b2)) colour = kWhite;
            }
            // Half the sprite's side in pixels: a texture number of 32 at distance 1650 gives 32 *
            // 0.75 = 24, so a sprite 48 pixels wide.
            const float h = float(std::trunc(double(texture->number()) * distance_factor(p.distance)));
            // The write position wraps to the start just as the full buffer is drawn below. This
            // relies on the area holding three vertices for each counted triangle.
            ozVertexRhwColorUv* six = s + (q % sprite_capacity);
            const float xy[6][2] = {{p.screen_x - h, p.screen_y - h}, {p.screen_x + h, p.screen_y - h},
                                    {p.screen_x - h, p.screen_y + h}, {p.screen_x + h, p.screen_y + h},
                                    {p.screen_x - h, p.screen_y + h}, {p.screen_x + h, p.screen_y - h}};
            for (int v = 0; v < 6; ++v) {
                six[v].x = xy[v][0];
                six[v].y = xy[v][1];
                six[v].colour = colour;
            }
            q += 6;
            t += 2;

            // The locked missile's symbol blinks every 8th frame.
            if (!(k == oz_marker_locked_missile && b8) && symbol.points > 0) {
                // Sends the collected lines when the next symbol no longer fits. Lines are drawn
                // untextured, so the kind's texture has to be bound again for the sprites still to
                // come.
                if (used + symbol.points > radar_capacity) {
                    unset_texture();
                    if (lines > 0) radar.draw_range(0, lines);
                    texture->update();
                    used = 0;
                    lines = 0;
                }
                ozXyz d;
                set_difference(d, c, player);
                float a = d.x, b = d.z;
                // Turns the offset by the player's heading so that ahead is up on the radar; the
                // minus for y below is needed because screen y grows downwards.
                turn.rotate_pair(a, b);
                float x = float(double(a) * record.scale);
                float y = float(-(double(b) * record.scale));
                clamp_into_scope(record.scope, x, y);
                // The clamp works around the origin, so the scope's centre is added after it.
                // Whole pixels keep the symbol's shape steady.
                x = float(std::trunc(double(x) + record.centre.x));
                y = float(std::trunc(double(y) + record.centre.y));
                ozTrigonometric heading(ring->shaft ? ring->shaft->x : 0.0f, ring->shaft ? ring->shaft->z : 1.0f);
                // Combines the subject's heading with the player's turn, so the symbol points
                // relative to the player's view.
                heading.add_angle(turn);
                for (int32_t i = 0; i < symbol.points; ++i) {
                    float px = symbol.table[i][0], py = symbol.table[i][1];
                    heading.rotate_pair(px, py);
                    ozVertexRhwColor& v = l[used + i];
                    v.x = float(double(x) + px);
                    v.y = float(double(y) + py);
                    v.z = 0.0f;
                    v.rhw = 1.0f;
                    v.colour = symbol.colour;
                }
                used += symbol.points;
                lines += symbol.lines;
            }
            if (t % triangles == 0) sprites.draw_range(0, triangles);
        }
        // Draws the remainder before the next kind binds its own texture and starts again at the
        // first vertex.
        if (t % triangles != 0) sprites.draw_range(0, t % triangles);
    }
    // Lines left over from all kinds go out together, again without a texture.
    if (lines > 0) {
        unset_texture();
        radar.draw_range(0, lines);
    }
    return oz_ok;
}
