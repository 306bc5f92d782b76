// Smoke: puffs dropped behind a damaged body whenever it has moved far
// enough, rising, growing and drifting, drawn as camera-facing sprites with
// a fiery glow on the newest ones.
#include <cstdint>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"
#include "graphics/ozSprite.h"

namespace {
// Keeps each trail's puffs in a ring of 32 slots: ozSmoke::add writes the next slot, exec ages the
// slots and counts the trail's life down, and ozSmokeLink::draw turns the ring into sprites,
// newest first. The link steps its trails through exec_all and deletes the finished ones. Its two
// vertex areas, one for smoke and one for glow, are shared by the trails and refilled for each.
// setup must have entered both shapes before draw shows anything, and leave gives back what setup
// took.
const char kSource[] = "src\\ozEffect";

const char kFireTexture[] = "@fire";

// The sideways drift of the puffs: (j + 1) / 32, alternating in sign.
const float kDrift[9] = {0.03125f, -0.0625f, 0.09375f, -0.125f, 0.15625f, -0.1875f, 0.21875f, -0.25f, 0.28125f};

// How far a puff rises in a frame.
constexpr float kRise = 2.8f;

// k is the ring slot, not the puff's age, so a puff keeps one drift for life while neighbours
// part. Slot 7 moves by kDrift[2] = 0.09375 in x and kDrift[1] = -0.0625 in z.
void drift(ozXyz& point, int k) {
    point.x = float(double(point.x) + kDrift[(k / 3) % 9]);
    point.y = float(double(point.y) + kRise);
    point.z = float(double(point.z) + kDrift[(k / 5) % 9]);
}

void add_across(ozXyz& point, const ozPosture& posture, float a, float b) {
    add_combination(point, posture.side, a, posture.up, b);
}
}  // namespace

// ---- one smoke trail ----

ozSmoke::ozSmoke(ozTexture* given) : ozClass(ozk_smoke), texture(given) {
    // A failed enter leaves the flag false, so the destructor gives back only what was taken.
    if (texture) texture_entered_ = texture->enter(0) == oz_ok;
}

ozSmoke::~ozSmoke() {
    if (texture_entered_) ozEffectMaterial::leave_registed(texture);
}

ozResult ozSmoke::add(const ozPosition& position, const ozXyz* offset) {
    if (remaining_ <= 0) {
        // With no puffs counted, draw finds nothing to show until exec reports the finish and the
        // link deletes the trail.
        emitted = 0;
        return oz_finish;
    }
    const float s0 = offset ? offset->x : 0.0f;
    // offset->x is the scale of the puffs; without it there is no size to work with.
    if (s0 == 0.0f) return oz_unknown;
    ozRandom& random = g_registry.random;
    const float size = float((double(random.random_spread(2.0f)) + 2.0) * s0);
    const ozXyz& at = position.posture.location;
    // The slot of the last puff: 31 before the first one.
    const ozSmokeData& last = puffs[(emitted + 31u) & 31u];
    // The last puff is measured where it is now, after its scatter, rise and drift, not where the
    // body dropped it.
    if (approx_distance(at, last.smoke_point) < size * 0.5f) return oz_ok;
    ozSmokeData& puff = puffs[emitted & 31u];
    puff.smoke_point = at;
    puff.fire_point = at;
    puff.size = size;
    const float r1 = float(double(random.random_spread(size)) - size * 0.5);
    const float r2 = float(double(random.random_spread(size)) - size * 0.5);
    add_across(puff.smoke_point, position.posture, r1, r2);
    // The glow is scattered 1.8 times as widely as the smoke.
    const float r3 = float(double(random.random_spread(float(1.8 * size))) - 0.9 * size);
    const float r4 = float(double(random.random_spread(float(1.8 * size))) - 0.9 * size);
    add_across(puff.fire_point, position.posture, r3, r4);
    // Counts on past 32: the mask picks the slot, so puff 32 overwrites puff 0.
    ++emitted;
    return oz_ok;
}

ozResult ozSmoke::exec() {
    if (remaining_ < 1) return oz_finish;
    for (int k = 0; k < 32; ++k) {
        ozSmokeData& puff = puffs[k];
        // Growth slows with size: a puff of 10 gains 2.5, one of 50 gains 0.5. The floor of 1
        // avoids dividing by zero in unused slots.
        puff.size = float(double(puff.size) + 25.0 / (puff.size > 1.0f ? double(puff.size) : 1.0));
        drift(puff.smoke_point, k);
        drift(puff.fire_point, k);
    }
    --remaining_;
    return oz_ok;
}

// ---- the link ----

ozSmokeLink::ozSmokeLink() : ozClass(ozk_smoke_link), ozLink<ozSmoke>(ozk_smoke_link) {}

// Expects an empty list; the shapes are given back here only if leave() has not already done it.
ozSmokeLink::~ozSmokeLink() {
    if (!is_empty()) report_error(kSource, __LINE__, "ozSmokeLink::~ozSmokeLinkリンクが解消されていません");
    if (shapes_entered_) {
        smoke_shape.leave();
        fire_shape.leave();
    }
}

ozResult ozSmokeLink::setup(ozTextureLink* textures) {
    // The shapes' outcome does not stop the setup: without them no smoke is
    // drawn.
    if (smoke_shape.enter() == oz_ok) {
        if (fire_shape.enter() == oz_ok) {
            reset_quad_vertices(smoke_shape);
            reset_quad_vertices(fire_shape);
            shapes_entered_ = true;
        } else {
            // Both shapes or neither: draw relies on the one flag for the pair.
            smoke_shape.leave();
        }
    }
    fire_texture = textures ? textures->find_texture(kFireTexture) : nullptr;
    if (fire_texture) {
        fire_entered_ = fire_texture->enter(0) == oz_ok;
        // Losing the fire texture costs only the glow; draw still shows the smoke.
        if (!fire_entered_) fire_texture = nullptr;
    }
    return oz_ok;
}

ozResult ozSmokeLink::leave() {
    ozResult r = oz_ok;
    if (fire_entered_) r = ozEffectMaterial::leave_registed(fire_texture);
    fire_entered_ = false;
    fire_texture = nullptr;
    release_all();
    if (shapes_entered_) {
        smoke_shape.leave();
        fire_shape.leave();
    }
    shapes_entered_ = false;
    return r;
}

ozResult ozSmokeLink::exec_all() {
    ozSmoke* smoke = first();
    while (smoke) {
        // Taken before exec, since the trail may be deleted below.
        ozSmoke* next = next_of(smoke);
        const ozResult r = smoke->exec();
        if (r == oz_finish) {
            const ozResult removed = remove_checked(smoke);
            if (removed != oz_ok) {
                report_errorf(kSource, __LINE__, "execでのfinishに失敗しました(%x)", unsigned(removed));
                return removed;
            }
            delete smoke;
        } else if (oz_failed(r)) {
            return r;
        }
        smoke = next;
    }
    return oz_ok;
}

ozResult ozSmokeLink::draw(const ozDrawMatrix& screen, const ozEffectAngles& angles) {
    if (!shapes_entered_ || is_empty()) return oz_ok;
    // Puffs are stored in world coordinates, so no world transform may be left over from earlier
    // drawing.
    identity_world.apply_world();
    float m[16];
    screen.get(m);
    const ozEffectCanvas canvas(ozk_smoke, angles);
    int32_t smoke_room = 0, fire_room = 0;
    ozVertexXyzColorUv* smoke_area = smoke_shape.area(&smoke_room);
    ozVertexXyzColorUv* fire_area = fire_shape.area(&fire_room);
    if (!smoke_area || !fire_area) return oz_ok;
    // A sprite takes six vertices, two triangles.
    const int32_t smoke_limit = smoke_room / 6 < 32 ? smoke_room / 6 : 32;
    const int32_t fire_limit = fire_room / 6 < 16 ? fire_room / 6 : 16;
    for (ozSmoke* smoke = first(); smoke; smoke = next_of(smoke)) {
        ozTexture* texture = smoke->texture;
        if (!texture || texture->number() == 0 || !texture->is_active()) continue;
        int32_t ms = 0, mf = 0;
        double f = 1.2;
        const int64_t last = int64_t(smoke->emitted) - 1;
        // In its last 32 frames a trail loses its oldest puffs first: with last = 99 and 10 frames
        // remaining, puffs 89 to 99 are drawn.
        int64_t first_puff = smoke->remaining() > 32 ? last - 32 : last - smoke->remaining();
        if (first_puff < 0) first_puff = 0;
        for (int64_t i = last; i >= first_puff; --i) {
            const ozSmokeData& puff = smoke->puffs[i & 31];
            const ozXyz& p = puff.smoke_point;
            const double depth = double(p.x) * m[2] + double(p.y) * m[6] + double(p.z) * m[10] + m[14];
            // Puffs not in front of the view are skipped and use up no room in either area.
            if (!(depth > 0.0)) continue;
            if (ms < smoke_limit) {
                canvas.build_sprite(p, puff.size, smoke_area + 6 * ms);
                ++ms;
            }
            if (mf < fire_limit) {
                // The newest glow is 1.14 times its puff's size, the sixteenth about 0.53 times.
                f *= 0.95;
                canvas.build_sprite(puff.fire_point, float(f * puff.size), fire_area + 6 * mf);
                ++mf;
            }
        }
        set_render_kind(oz_render_z_buffer_white_back);
        texture->update();
        // Drawn before the next trail overwrites the same vertices from the start.
        smoke_shape.draw_range(0, 2 * ms);
        if (fire_texture && fire_texture->number() > 0) {
            set_render_kind(oz_render_z_buffer_bright);
            fire_texture->update();
            fire_shape.draw_range(0, 2 * mf);
        }
    }
    return oz_ok;
}
