// Engine flames: two unit shapes (a tube for round tailpipes, a box for
// rectangular ones) shared by every flame, scaled per tailpipe by the
// engine's output and flickered by alternating two scales.
#include <cinttypes>
#include <new>

#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"

namespace {
const char kSource[] = "src\\ozEffect";

constexpr int32_t kCylinderTriangles = 48;
constexpr int32_t kPillarTriangles = 12;
// What the two shapes count in "flame_area".
constexpr int32_t kCylinderArea = 960;
constexpr int32_t kPillarArea = 240;
constexpr uint32_t kWhite = 0xffffffffu;

struct Corner {
    float x, y, z, u, v;
};

// The tube: 16 segments round a circle of radius 0.5, the end cap at z = 0
// and the sides reaching back to z = -1. The texture's upper half is the
// cap, its lower half the sides.
void write_cylinder(ozPolyhedron& shape) {
    static const float ring[16][2] = {{-0.5f, 0}, {-0.462f, -0.191f}, {-0.355f, -0.355f}, {-0.191f, -0.462f},
                                      {0, -0.5f}, {0.191f, -0.462f},  {0.355f, -0.355f},  {0.462f, -0.191f},
                                      {0.5f, 0},  {0.462f, 0.191f},   {0.355f, 0.355f},   {0.191f, 0.462f},
                                      {0, 0.5f},  {-0.191f, 0.462f},  {-0.355f, 0.355f},  {-0.462f, 0.191f}};
    int32_t n = 0;
    auto put = [&](const Corner& c) { shape.set_vertex(n++, ozXyz(c.x, c.y, c.z), kWhite, c.u, c.v); };
    for (int i = 0; i < 16; ++i) {
        const float* a = ring[i];
        const float* b = ring[(i + 1) % 16];
        put({0, 0, 0, 0.5f, 0});
        put({b[0], b[1], 0, 0, 0.5f});
        put({a[0], a[1], 0, 1, 0.5f});
        put({a[0], a[1], 0, 0, 0.5f});
        put({a[0], a[1], -1, 0, 1});
        put({b[0], b[1], 0, 1, 0.5f});
        put({b[0], b[1], -1, 1, 1});
        put({b[0], b[1], 0, 1, 0.5f});
        put({a[0], a[1], -1, 0, 1});
    }
}

// The box: a square end cap of four triangles about its centre, then the
// four sides of two triangles each.
void write_pillar(ozPolyhedron& shape) {
    static const float q[9][3] = {{0, 0, 0},         {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0},
                                  {0.5f, 0.5f, 0},   {-0.5f, 0.5f, 0},  {-0.5f, -0.5f, -1},
                                  {0.5f, -0.5f, -1}, {0.5f, 0.5f, -1},  {-0.5f, 0.5f, -1}};
    static const int caps[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    static const int sides[4][3] = {{1, 2, 6}, {2, 3, 7}, {3, 4, 7}, {4, 1, 5}};
    static const int backs[4][3] = {{6, 5, 1}, {7, 6, 2}, {7, 8, 4}, {5, 8, 4}};
    static const float cap_uv[3][2] = {{0.5f, 0}, {0, 0.5f}, {1, 0.5f}};
    static const float side_uv[3][2] = {{0, 0.5f}, {1, 0.5f}, {0, 1}};
    static const float back_uv[3][2] = {{0, 1}, {1, 1}, {0, 0.5f}};
    int32_t n = 0;
    auto put = [&](int point, const float* uv) {
        shape.set_vertex(n++, ozXyz(q[point][0], q[point][1], q[point][2]), kWhite, uv[0], uv[1]);
    };
    for (const auto& t : caps)
        for (int k = 0; k < 3; ++k) put(t[k], cap_uv[k]);
    for (int s = 0; s < 4; ++s) {
        for (int k = 0; k < 3; ++k) put(sides[s][k], side_uv[k]);
        for (int k = 0; k < 3; ++k) put(backs[s][k], back_uv[k]);
    }
}
}  // namespace

// ---- one flame ----

ozFlame::ozFlame(const ozEngine* engine, ozTexture* plain_texture, ozTexture* afterburner_texture)
    : ozClass(ozk_flame), owner(engine), plain(plain_texture), afterburner(afterburner_texture) {
    if (plain) plain_entered_ = plain->enter(0) == oz_ok;
    if (afterburner) afterburner_entered_ = afterburner->enter(0) == oz_ok;
}

ozFlame::~ozFlame() {
    if (plain_entered_) ozEffectMaterial::leave_registed(plain);
    if (afterburner_entered_) ozEffectMaterial::leave_registed(afterburner);
}

// ---- the link ----

ozFlameLink::~ozFlameLink() {
    // The flames belong to their bodies: a flame still linked is reported
    // and let go, never deleted here.
    if (!is_empty()) report_error(kSource, __LINE__, "ozFlameLink::~ozFlameLink() リンクが解消されていません");
    release_all();
}

ozResult ozFlameLink::attach(ozFlame* flame) {
    if (!flame || !flame->owner || !flame->owner->position()) return oz_unknown;
    return append(flame);
}

ozResult ozFlameLink::setup() {
    if (cylinder_) {
        report_errorf(kSource, __LINE__, "cylinder(%" PRIxPTR ")が設定済みです", uintptr_t(cylinder_.get()));
        return oz_ng;
    }
    if (pillar_) {
        report_errorf(kSource, __LINE__, "pillar(%" PRIxPTR ")が設定済みです", uintptr_t(pillar_.get()));
        return oz_ng;
    }
    if (!is_empty()) {
        report_error(kSource, __LINE__, "既にozFlameがリンクされています");
        return oz_ng;
    }
    cylinder_.reset(new (std::nothrow) ozPolyhedron(kCylinderTriangles));
    if (!cylinder_) return oz_ng;
    g_counters.flame_area.inc(kCylinderArea);
    write_cylinder(*cylinder_);
    pillar_.reset(new (std::nothrow) ozPolyhedron(kPillarTriangles));
    if (!pillar_) return oz_ng;
    g_counters.flame_area.inc(kPillarArea);
    write_pillar(*pillar_);
    ozResult r = cylinder_->enter();
    if (r == oz_ok) r = pillar_->enter();
    return r;
}

ozResult ozFlameLink::leave() {
    ozResult r = oz_ok;
    if (cylinder_) r = cylinder_->leave();
    if (pillar_) {
        const ozResult p = pillar_->leave();
        if (r == oz_ok) r = p;
    }
    release_all();
    return r;
}

void ozFlameLink::release_all() {
    if (cylinder_) {
        g_counters.flame_area.dec(kCylinderArea);
        cylinder_.reset();
    }
    if (pillar_) {
        g_counters.flame_area.dec(kPillarArea);
        pillar_.reset();
    }
    detach_all();
}

ozResult ozFlameLink::draw() {
    if (!cylinder_ || !pillar_) return oz_ok;
    const bool odd = (effect_frame_counter & 1u) != 0;
    ozDrawMatrix scale;
    for (ozFlame* flame = first(); flame; flame = next_of(flame)) {
        const ozEngine* engine = flame->owner;
        if (!engine) continue;
        ozTexture* texture = engine->is_afterburner() != 0.0f ? flame->afterburner : flame->plain;
        if (!texture) continue;
        // A texture that cannot be bound draws untextured.
        if (texture->update() != oz_ok) scale.unset_texture();
        const float length = engine->output();
        for (int32_t i = 0; i < engine->tailpipes.count(); ++i) {
            const ozTailpipe* pipe = engine->tailpipes.at(i);
            const float w = pipe->width;
            const bool round = pipe->height == 0.0f;
            const float h = round ? w : pipe->height;
            const float sx = odd ? float(-0.97 * w) : w;
            const float sy = odd ? h : float(0.97 * h);
            scale.scale_translate(pipe->point, sx, sy, length);
            set_world_transform(oz_world_offset, engine->position(), &scale);
            (round ? cylinder_ : pillar_)->draw_all();
        }
    }
    return oz_ok;
}
