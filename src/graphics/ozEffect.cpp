// The effect module: its start and end for a mission, the two per-frame
// steps, the draw layers, the camera basis of the billboards and the sprite
// builder they share.
#include "graphics/ozEffect.h"

#include <cmath>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"

namespace {
const char kSource[] = "src\\ozEffect";

// The texture corners of the contrail strip: a margin of half a texel of a
// 32-texel texture on both sides.
constexpr float kStripLeft = 0.015625f;
// 31.5 / 32, the mirror of the left margin of 0.5 / 32.
constexpr float kStripRight = 0.984375f;

// Auto does not count as on here: setup() uses this for the sun, bursts, flames and smoke, while
// clouds and trails also start on auto.
bool is_on(uint32_t option) {
    return option == oz_on;
}
bool is_on_or_auto(uint32_t option) {
    return option == oz_on || option == oz_auto;
}
}  // namespace

uint32_t effect_frame_counter = 0;

bool read_texture_image(const ozTexture& texture, ozSysImage* image) {
    ozFullPath path;
    // The tests run from left to right, so the path is resolved before the image is loaded from
    // it. An image without width or height counts as a failure.
    return texture.file.is_set() && path.resolve(nullptr, texture.file.text()) == oz_ok &&
           oz_sys_load_image(path.text(), image) == oz_dev_ok && image->width > 0 && image->height > 0;
}

// ---- effect angles ----

void ozEffectAngles::reset() {
    side = ozXyz(1.0f, 0.0f, 0.0f);
    up = ozXyz(0.0f, 1.0f, 0.0f);
    forward = ozXyz(0.0f, 0.0f, 1.0f);
    roll_sine = 0.0f;
    roll_cosine = 1.0f;
}

// Keeps two pairs of axes. level_side and level_up come from the world's up axis and stay upright;
// side and up are built from the previous up axis, so they carry the camera's roll from one call
// to the next.
ozResult ozEffectAngles::update(const ozDrawMatrix* matrix) {
    ozXyz d;
    set_difference(d, g_controll.gaze, g_controll.eye);
    // With the eye on the gaze point there is no direction to build axes from.
    if (is_zero(d)) {
        reset();
        return oz_ok;
    }
    const ozXyz world_up(0.0f, 1.0f, 0.0f);
    ozXyz v;
    set_cross(v, d, world_up);
    normalize(v, level_side);
    set_cross(v, level_side, d);
    normalize(v, level_up);
    // Reads the up axis of the last call, so side must be made before up is replaced below.
    set_cross(v, d, up);
    normalize(v, side);
    set_cross(v, side, d);
    normalize(v, up);
    set_cross(forward, side, up);
    if (matrix) {
        ozXyz t;
        matrix->transform(up, t);
        const float a = std::fabs(t.x), b = std::fabs(t.y);
        // Estimates the length of (x, y) without a square root, as the larger part plus half the
        // smaller. For (3, 4) that is 5.5 instead of 5, so the cosine is 0.545 and the sine 0.727:
        // close to a unit pair, but not exact.
        const float m = a > b ? a + b * 0.5f : b + a * 0.5f;
        // An up axis seen end on has no roll on the screen.
        if (m > 0.0f && std::isfinite(m)) {
            roll_cosine = t.x / m;
            roll_sine = t.y / m;
        }
    }
    return oz_ok;
}

// Turns a local vector into the camera's axes without adding a position: local (0, 0, 1) gives
// forward. The sums run in double and are rounded once.
ozXyz ozEffectAngles::to_world(const ozXyz& local) const {
    return ozXyz(float(double(side.x) * local.x + double(up.x) * local.y + double(forward.x) * local.z),
                 float(double(side.y) * local.x + double(up.y) * local.y + double(forward.y) * local.z),
                 float(double(side.z) * local.x + double(up.z) * local.y + double(forward.z) * local.z));
}

// ---- the sprite builder ----

ozEffectCanvas::ozEffectCanvas(int32_t kind, const ozEffectAngles& a) : ozClass(ozk_effect_canvas) {
    reset();
    effect_kind = kind;
    // The address is kept, so the angles must outlive this canvas, and a later update() of them is
    // seen here.
    angles = &a;
}

namespace {
// Writes the position alone; colour and texture coordinates are left to the caller.
void put(ozVertexXyzColorUv& v, const ozXyz& c, double ax, double ay, double az) {
    v.x = float(double(c.x) + ax);
    v.y = float(double(c.y) + ay);
    v.z = float(double(c.z) + az);
}

// C - A + B, C + A + B, C - A - B, C + A - B, C - A - B, C + A + B.
void square(ozVertexXyzColorUv* six, const ozXyz& c, const ozXyz& a, const ozXyz& b) {
    // Two triangles with the same winding. Entries 4 and 5 repeat corners 2 and 1, the diagonal
    // they share, and cloud_quad() lists its texture coordinates in this same order.
    static const int signs[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, -1}, {1, 1}};
    for (int k = 0; k < 6; ++k) {
        const double sa = signs[k][0], sb = signs[k][1];
        put(six[k], c, sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z);
    }
}
}  // namespace

ozResult ozEffectCanvas::build_sprite(const ozXyz& centre, float size, ozVertexXyzColorUv* six) const {
    if (!angles || !six || (effect_kind != ozk_smoke && effect_kind != ozk_burst)) {
        report_error(kSource, __LINE__, "不正な種別");
        return oz_unknown;
    }
    ozXyz a, b;
    // Smoke turns with the camera's roll, while bursts use the level pair and stay upright. size
    // is half an edge, so size 2 gives a square 4 units wide.
    if (effect_kind == ozk_smoke) {
        set_scaled(a, angles->side, size);
        set_scaled(b, angles->up, size);
    } else {
        set_scaled(a, angles->level_side, size);
        set_scaled(b, angles->level_up, size);
    }
    square(six, centre, a, b);
    return oz_ok;
}

ozResult ozEffectCanvas::cloud_quad(int pass, bool odd, const float* m, ozXyz p, float s, float aspect, float alpha,
                                    ozVertexXyzColorUv* six) const {
    const ozXyz& eye = g_controll.eye;
    // Lowers the centre so that a flattened puff keeps its base. With s 100 and aspect 0.6 the
    // centre drops 40 and the half height is 60, so in a level view the lower edge is still 100
    // below the given point. p is a copy, so the caller's point does not move.
    p.y = float(double(p.y) - (1.0 - double(aspect)) * s);
    double a = alpha;
    if (pass == 1) {
        // Pass 1 draws the flat underside, halfway between the centre and the lower edge: 30 lower
        // in the same example.
        p.y = float(double(p.y) - 0.5 * aspect * s);
        const double h = double(p.y) - double(eye.y);
        // No underside for a cloud that is not well above the eye.
        if (h < 100.0) return oz_holiday;
        // Fades in between 100 and 300 above the eye: at 200, a is halved.
        if (h < 300.0) a = a * (h - 100.0) / 200.0;
    } else {
        // The view depth, from the same column that transform() uses for z.
        const double depth = double(p.x) * m[2] + double(p.y) * m[6] + double(p.z) * m[10] + m[14];
        // Puffs at the eye fade out instead of filling the screen.
        if (depth < 100.0) return oz_holiday;
        // At depth 550 the factor is 450 / 900, half strength. Together with the cut at 100 this
        // fades the puff to nothing without a jump. When oz_holiday is returned, the six vertices
        // have not been written.
        if (depth < 1000.0) a = a * (depth - 100.0) / 900.0;
    }
    const double grey = std::trunc(255.0 * a);
    // The fade goes into the grey level and the alpha byte stays 0xff: a of 0.5 gives 127 and the
    // colour 0xff7f7f7f. alpha must not exceed 1, because the mask keeps just the low byte and 257
    // would wrap to 1.
    const uint32_t c = grey > 0.0 ? uint32_t(grey) & 0xffu : 0u;
    const uint32_t colour = 0xff000000u | c << 16 | c << 8 | c;
    // The texture holds four pictures: odd puffs take the right half and the underside takes the
    // lower half. An odd puff in pass 0 reads u 0.5 to 1 and v 0 to 0.5.
    const float u_lo = odd ? 0.5f : 0.0f, u_hi = u_lo + 0.5f;
    const float v_lo = pass == 1 ? 0.5f : 0.0f, v_hi = v_lo + 0.5f;
    const float uv[6][2] = {{u_lo, v_lo}, {u_hi, v_lo}, {u_lo, v_hi}, {u_hi, v_hi}, {u_lo, v_hi}, {u_hi, v_lo}};
    if (pass == 1) {
        // The underside lies flat in the x-z plane, whatever way the camera looks, with edges 1.2
        // times s long.
        const double t = 0.6 * s;
        const double corner[6][2] = {{-t, t}, {t, t}, {-t, -t}, {t, -t}, {-t, -t}, {t, t}};
        for (int k = 0; k < 6; ++k) put(six[k], p, corner[k][0], 0.0, corner[k][1]);
    } else {
        ozXyz ax = angles ? angles->to_world(ozXyz(s, 0.0f, 0.0f)) : ozXyz(s, 0.0f, 0.0f);
        ozXyz ay = angles ? angles->to_world(ozXyz(0.0f, s, 0.0f)) : ozXyz(0.0f, s, 0.0f);
        // Only the vertical part of the axes is flattened, so a cloud seen from straight above
        // keeps its full size.
        ax.y = float(double(ax.y) * aspect);
        ay.y = float(double(ay.y) * aspect);
        square(six, p, ax, ay);
    }
    for (int k = 0; k < 6; ++k) {
        six[k].colour = colour;
        six[k].u = uv[k][0];
        six[k].v = uv[k][1];
    }
    return oz_ok;
}

// ---- the module ----

ozEffectMaterial::ozEffectMaterial() : ozClass(ozk_effect_material) {
    log_located(kSource, __LINE__, "effect start");
    reset();
}

// This clears links and the strip count; giving back what setup() took is the work of leave().
ozEffectMaterial::~ozEffectMaterial() {
    reset();
    log_located(kSource, __LINE__, "effect end");
}

void ozEffectMaterial::reset() {
    texture_link = nullptr;
    stencil_link = nullptr;
    smokes.fire_texture = nullptr;
    // Zero matches no strip length, so the next prepare_strip() fills the coordinates again.
    strip_vertices_ = 0;
}

ozResult ozEffectMaterial::leave_registed(ozTexture* texture) {
    if (!texture) {
        report_error(kSource, __LINE__, "ozEffectMaterial::leave_registed():textureがNULLです");
        return oz_ng;
    }
    return texture->leave();
}

ozResult ozEffectMaterial::leave_registed(ozStencil* stencil) {
    if (!stencil) {
        report_error(kSource, __LINE__, "ozEffectMaterial::leave_registed():stencilがNULLです");
        return oz_ng;
    }
    return stencil->leave();
}

// Starts the parts that the options ask for and returns at the first failure. Parts already
// started stay as they are, and leave() is the call that undoes them.
ozResult ozEffectMaterial::setup(ozTextureLink* textures, ozStencilLink* stencils, const ozEffectArgument& argument) {
    const ozControllOptions& o = g_controll.options;
    started_ = true;
    texture_link = textures;
    stencil_link = stencils;
    // reset() must come first, because update() builds its axes from the up axis it finds.
    angles.reset();
    angles.update(nullptr);
    ozResult r;
    if (is_on(o.sun)) {
        r = sun.setup(argument);
        if (r != oz_ok) return r;
    }
    fog = argument.fog;
    // leave() repeats this test to decide on setdown(), so the fog's colour must not gain or lose
    // its rgb in between.
    if (fog && fog->colour.has_rgb()) {
        r = fog->setup();
        if (r != oz_ok) return r;
    }
    if (is_on_or_auto(o.cloud)) {
        r = clouds.setup(textures);
        if (r != oz_ok) return r;
    }
    if (is_on(o.burst)) {
        r = bursts.setup(stencils);
        if (r != oz_ok) return r;
    }
    if (is_on(o.flame)) {
        r = flames.setup();
        if (r != oz_ok) return r;
    }
    r = markers.setup(textures, stencils, argument);
    if (r != oz_ok) return r;
    if (is_on(o.smoke)) {
        r = smokes.setup(textures);
        if (r != oz_ok) return r;
    }
    if (is_on_or_auto(o.trail)) {
        r = trails.setup();
        if (r != oz_ok) return r;
        r = trail_strip.enter();
        if (r != oz_ok) return r;
        strip_entered_ = true;
    }
    return oz_ok;
}

ozResult ozEffectMaterial::leave() {
    // Every step runs; each gives back only what its setup took, so a setup
    // that stopped part way is undone as far as it went.
    // The strip's area goes too: its coordinates are prepared every frame,
    // set up or not.
    trail_strip.leave();
    strip_entered_ = false;
    trails.leave();
    smokes.leave();
    markers.leave();
    flames.leave();
    bursts.leave();
    clouds.leave();
    if (fog && fog->colour.has_rgb()) fog->setdown();
    fog = nullptr;
    sun.leave();
    reset();
    started_ = false;
    return oz_ok;
}

// The first of the two steps of a frame. If sorting the clouds fails, the rest is skipped and the
// frame counter does not advance.
ozResult ozEffectMaterial::prepare() {
    const ozResult r = clouds.sort();
    if (r != oz_ok) return r;
    flames.detach_all();
    markers.prepare();
    bursts.prepare();
    ++effect_frame_counter;
    return oz_ok;
}

ozResult ozEffectMaterial::exec() {
    ozResult r = prepare_strip();
    // Tests oz_failed() and not oz_ok, so results that carry a notice but no failure let the step
    // go on.
    if (oz_failed(r)) return r;
    r = trails.exec_all();
    if (oz_failed(r)) return r;
    return smokes.exec_all();
}

ozResult ozEffectMaterial::prepare_strip() {
    // The strip has 272 vertices unless the option is auto, when the load value scales it: busy
    // 0.5 gives 136, and 0.3 gives 81, made even as 80, since vertices come in left and right
    // pairs. It does not go below 32.
    int32_t n = 272;
    if (g_controll.options.trail == oz_auto) {
        const double t = std::trunc(272.0 * double(g_controll.busy));
        // A load value that is not a number reads as the shortest strip.
        n = t >= 32.0 ? (t >= 272.0 ? 272 : int32_t(t)) : 32;
        n &= ~int32_t(1);
        if (n < 32) n = 32;
    }
    if (n == strip_vertices_) return oz_ok;
    int32_t c = 0;
    ozVertexXyzUv* v = trail_strip.area(&c);
    if (!v) return oz_ng;
    // A smaller area limits the strip, and the comparison is made again because the limited length
    // may be the one already prepared.
    if (c < n) n = c;
    if (n == strip_vertices_) return oz_ok;
    strip_vertices_ = n;
    // The number of steps between pairs: 272 vertices are 136 pairs and 135 steps. The loop runs
    // up to and including k, so the last pair is written too.
    const int32_t k = n / 2 - 1;
    if (k < 1) return oz_ok;
    // v starts half a step in and rises by 0.96875 over the strip: with k 135, from 0.0037 to
    // 0.9725.
    double t = 0.5 / k;
    const double dv = 0.96875 / k;
    for (int32_t j = 0; j <= k; ++j) {
        v[2 * j].u = kStripLeft;
        v[2 * j].v = float(t);
        v[2 * j + 1].u = kStripRight;
        v[2 * j + 1].v = float(t);
        t += dv;
    }
    return oz_ok;
}

// The clouds, smoke, bursts and sun read these angles when they draw, so this must run before them
// in a frame.
ozResult ozEffectMaterial::draw_angles(const ozDrawMatrix* screen) {
    return angles.update(screen);
}

ozResult ozEffectMaterial::draw_clouds(const ozDrawMatrix& screen) {
    set_render_kind(oz_render_z_buffer_white_back);
    return clouds.draw(screen, angles);
}

// No render kind is set here, nor for the bursts and the sun, so their own draw functions start
// with whatever the previous layer left.
ozResult ozEffectMaterial::draw_smoke(const ozDrawMatrix& screen) {
    return smokes.draw(screen, angles);
}

ozResult ozEffectMaterial::draw_bursts(const ozDrawMatrix& screen) {
    return bursts.draw(screen, angles);
}

ozResult ozEffectMaterial::draw_trails() {
    set_render_kind(oz_render_z_buffer_black_back);
    return trails.draw_all();
}

ozResult ozEffectMaterial::draw_flames() {
    set_render_kind(oz_render_z_buffer_bright);
    return flames.draw();
}

ozResult ozEffectMaterial::draw_sun(const ozDrawMatrix& screen) {
    return sun.draw(screen, angles);
}

ozResult ozEffectMaterial::draw_markers(const ozXyz& location, const ozXyz& forward, const ozDrawMatrix& screen) {
    // Markers use the plain bright kind, where the flames take its z buffer twin.
    set_render_kind(oz_render_bright);
    return markers.draw(location, forward, screen);
}
