// Flying bodies: setup, enter and leave, the down rule, the gun cross and
// the controls the computer pilots use.
#include "actors/ozAviate.h"

#include <cmath>
#include <new>

#include "actors/ozHit.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozJudge.h"
#include "foundation/ozMath.h"

namespace {
// Binds a flying body to its object and textures, copies the object's prepared state in when it
// enters play, and tears it down again. The order is setup(), enter(), leave(), setdown(): setup()
// fills the silhouette that enter() reads, and leave() hands the last state to the report before
// resetting it. Bit 0 of flag_ marks a body in play, and its air bit decides whether a control
// goes to the flight model or to the ground variant here. The flame stays the body's own, while a
// contrail passes to the effect module.
const char kSource[] = "src\\ozAviate";

// A vertical probe through a ground unit: end point, height form, all
// faces, no obstacle destroyed.
constexpr uint32_t kGroundProbe = 0x23310000u;

// The sun asks the hit manager whether the world hides it.
const bool g_sun_judge = (ozSun::judge = [](ozCrossVector& query, ozCrossAnswer& answer) {
    return g_hit.judge(query, answer);
}, true);

// The texture of that name, none for no name or no such texture.
ozTexture* texture_named(ozTextureLink* textures, const char* name) {
    if (!textures || !name || !name[0]) return nullptr;
    return textures->find_texture(name);
}
}  // namespace

void ozSilhouette::clear() {
    object = nullptr;
    body = nullptr;
    trail = nullptr;
    smoke = nullptr;
    military_flame = nullptr;
    afterburner_flame = nullptr;
}

ozAviate::ozAviate() : ozClass(ozk_aviate) { clear(); }

ozAviate::~ozAviate() { release(); }

// Forgets the pointers without deleting anything, so release() deals with the flame, the contrail
// and the marker before calling it.
void ozAviate::clear() {
    subject_name_ = nullptr;
    flag_ = 0;
    // The marker is given the addresses of the body's own location and direction, so it need not
    // be set again as the body moves.
    marker.set(&position.posture.location, &position.dynamics.direction);
    flame = nullptr;
    trail = nullptr;
    smoke = nullptr;
    hit_flag = 0;
}

void ozAviate::release() {
    reset_state();
    engine.set_position(nullptr);
    // The contrail and the smoke belong to the effect module once made; the
    // flame is the body's own.
    if (flame) {
        // The flame leaves the effect list before it is deleted, or the list would keep a pointer
        // to freed memory.
        g_effect.flames.remove_checked(flame);
        delete flame;
    }
    flame = nullptr;
    if (trail) trail->abandoned = true;
    g_effect.markers.detach(&marker);
    clear();
}

// Only the object and a named body texture are required. The engine and trail textures may be
// missing: their pointers stay null, and enter() then makes no flame or contrail from them.
ozResult ozAviate::setup(const char* subject_name, ozObjectLink* objects, const char* object_name,
                         ozTextureLink* textures, const char* texture_name) {
    clear();
    subject_name_ = subject_name;
    silhouette.clear();
    silhouette.object = objects && object_name ? objects->find(object_name) : nullptr;
    if (!silhouette.object) {
        report_errorf(kSource, __LINE__, "object(%s)がみつかりませんでした", oz_text(object_name));
        return oz_unknown;
    }
    if (texture_name) {
        silhouette.body = texture_named(textures, texture_name);
        if (!silhouette.body) {
            report_errorf(kSource, __LINE__, "texture(%s)がみつかりませんでした", texture_name);
            return oz_unknown;
        }
    }
    const ozEngine& e = silhouette.object->aircraft.engine;
    if (e.military.has_name()) silhouette.military_flame = texture_named(textures, e.military.name());
    if (e.afterburner.has_name()) silhouette.afterburner_flame = texture_named(textures, e.afterburner.name());
    const ozAircraftConstans& c = silhouette.object->constants;
    if (c.trail_texture_name.is_set()) silhouette.trail = texture_named(textures, c.trail_texture_name.text());
    if (c.smoke_texture_name.is_set()) silhouette.smoke = texture_named(textures, c.smoke_texture_name.text());
    return oz_ok;
}

ozResult ozAviate::setdown() {
    silhouette.clear();
    release();
    return oz_ok;
}

ozResult ozAviate::enter(uint32_t flag, const ozPosition& where, const ozColor* colour, int32_t trail_argument) {
    // The place may be the body's own position, which the copy overwrites.
    const ozPosition at = where;
    // Set before the object is looked at, so is_entered() answers true even when the result is
    // oz_finish.
    flag_ = flag | 1u;
    if (colour) colour_ = *colour;
    ozObject* object = silhouette.object;
    if (!object) {
        silhouette.body = nullptr;
        clear_derived();
        position = at;
        return oz_finish;
    }
    copy_from(object->aircraft);
    // The position is assigned after copy_from(), so the start place wins over whatever the copied
    // state left there.
    position = at;
    // A restored life of 0 means none was recorded and the object's own life stands. A negative
    // one is taken over too, and is_down() then answers true from the start.
    if (report.restored_life != 0.0f) life.set(report.restored_life);
    choose_drag_hook(flag_, g_controll.difficulty);

    // A ground unit that shoots or drives stands on the ground under it.
    if (category() != 0 && !is_air() && (object->constants.fcs.z > 0.0f || engine.thrust.high() > 0.0f)) {
        ozXyz zero;
        ozCrossVector probe(kGroundProbe, nullptr, &position.posture.location, &zero);
        ozCrossAnswer answer(probe, 0.0f);
        // Only a hit moves the body; on any other answer it keeps the place it was given.
        if (g_hit.judge(probe, answer) == oz_hit) position.posture.location = answer.point;
    }
    engine.set_position(&position);
    const ozControllOptions& options = g_controll.options;
    // leave() does not delete the flame, so a body that enters again finds the old one here and
    // builds no second.
    if (options.flame == oz_on && (silhouette.military_flame || silhouette.afterburner_flame) && !flame) {
        flame = new (std::nothrow) ozFlame(&engine, silhouette.military_flame, silhouette.afterburner_flame);
        if (!flame) return oz_ng;
    }
    if ((options.trail == oz_on || options.trail == oz_auto) && silhouette.trail && !trail) {
        trail = new (std::nothrow) ozTrail(silhouette.trail, position, object->constants.trail_geometry, trail_argument);
        if (!trail) return oz_ng;
        // A successful append hands the contrail to the effect module. After a failed one it still
        // belongs to the body and is deleted here.
        if (g_effect.trails.append(trail) != oz_ok) {
            delete trail;
            trail = nullptr;
            return oz_ng;
        }
    }
    return report.enter(flag_);
}

ozResult ozAviate::leave(const char* name) {
    // The contrail runs out in the effect module, which then deletes it.
    if (trail) trail->abandoned = true;
    trail = nullptr;
    smoke = nullptr;
    // The values are gathered while the state is still intact: reset_state() comes only after the
    // report has been written.
    ozAircraftReportValues values;
    values.aileron = aileron.get();
    values.elevator = elevator.get();
    values.rudder = rudder.get();
    values.location.assign(position.posture.location);
    values.velocity.assign(position.dynamics.velocity);
    values.forward.assign(position.posture.forward);
    values.side.assign(position.posture.side);
    values.height = position.last_height;
    values.throttle = engine.throttle.get();
    values.thrust = engine.thrust.get();
    values.speed = position.dynamics.speed;
    values.lift_acceleration = lift_accel;
    values.side_acceleration = side_accel;
    values.fuel = engine.fuel.get();
    const ozResult r = report.aviate_report(flag_, name, values);
    reset_state();
    // Only bit 0 goes, so category() and is_air() still answer for a body that has left.
    flag_ &= ~1u;
    return r;
}

// Both tests are strict: a body with a life of exactly 0 is not down yet.
bool ozAviate::is_down() const { return report.restored_life < 0.0f || life.get() < 0.0f; }

const char* ozAviate::name() const {
    if (!silhouette.object) return "オブジェクト未設定";
    const char* text = silhouette.object->object_name();
    return text ? text : "名称未設定";
}

const ozXyz* ozAviate::fcs() const { return silhouette.object ? &silhouette.object->constants.fcs : nullptr; }

const ozXyz* ozAviate::trail_offset() const {
    return silhouette.object ? &silhouette.object->constants.trail_geometry : nullptr;
}

void ozAviate::to_world(const ozXyz& point, ozXyz& out, const ozOffset* offset) const {
    // The block is the storage for the 4 by 8 matrix. If the matrix cannot be set, the position
    // does the conversion and the offset plays no part.
    float block[32];
    ozShaftMatrix matrix(4, 8, block);
    if (matrix.set(0, position.posture, offset) != oz_ok) {
        position.to_world(point, out);
        return;
    }
    matrix.to_world(point, out);
}

ozResult ozAviate::record_report(float squared_distance) {
    return report.record_aviate(flag_, position.dynamics.speed, load_factor(), squared_distance);
}

// Works out the bullet's place after its flight time and takes off the target's travel in that
// time, so the point can be compared with where the target is now. From rest at the origin, with
// muzzle speed 1000 along z and a still target 1000 ahead, t is about 1 and the point about (0,
// -5, 1000).
ozResult ozAviate::gun_cross(const ozAviate* target, float muzzle_speed, ozXyz& out) const {
    if (!target || !(muzzle_speed > 0.0f)) return oz_unknown;
    ozXyz bullet;
    set_scaled(bullet, position.posture.forward, muzzle_speed);
    const ozXyz& target_velocity = target->position.dynamics.velocity;
    ozXyz relative;
    set_difference(relative, bullet, target_velocity);
    // Negative when the target's speed along the bore exceeds the muzzle speed: the bullet never
    // catches it.
    if (dot(relative, bullet) < 0.0f) return oz_unknown;
    const float distance = approx_distance(position.posture.location, target->position.posture.location);
    const float closing = approx_length(relative);
    if (!(closing > 0.0f)) return oz_unknown;
    const double t = double(distance) / double(closing);
    const ozXyz& at = position.posture.location;
    const ozXyz& v = position.dynamics.velocity;
    out.x = float(double(at.x) + (double(v.x) + double(bullet.x)) * t - double(target_velocity.x) * t);
    out.y = float(double(at.y) + (double(v.y) + double(bullet.y)) * t - 0.5 * t * t * 10.0 -
                  double(target_velocity.y) * t);
    out.z = float(double(at.z) + (double(v.z) + double(bullet.z)) * t - double(target_velocity.z) * t);
    return oz_ok;
}

void ozAviate::destroy() { on_destroyed(); }

void ozAviate::destroy_at(float height) {
    on_destroyed();
    crash_at(height);
}

// ---- controls ----

ozResult ozAviate::hold_speed(const ozAir& air, float speed) {
    // The qualified name calls the aircraft's version; without it the method would call itself.
    // Ground bodies ignore the call.
    if (is_air()) ozAircraft::hold_speed(air, speed);
    return oz_ok;
}

// A ground body has no bank, so the roll value becomes its rudder position and the height is not
// used.
ozResult ozAviate::control(const ozAir& air, float height, float roll) {
    if (is_air())
        ozAircraft::control(air, height, roll);
    else
        rudder.set_position(roll);
    return oz_ok;
}

ozResult ozAviate::climb_to(const ozAir& air, float height) {
    if (is_air()) ozAircraft::climb_to(air, height);
    return oz_ok;
}

ozResult ozAviate::hold_altitude(const ozAir& air, float height, float climb) {
    if (is_air()) {
        ozAircraft::hold_altitude(air, height, climb);
        return oz_ok;
    }
    const ozXyz& f = position.posture.forward;
    const float ax = std::fabs(f.x), az = std::fabs(f.z);
    // Estimates the horizontal length without a square root, as the larger part plus half the
    // smaller. With forward (0, 0.6, 0.8) it gives 0.8, a slope of 0.75, and a climb of 1 sets the
    // elevator to 0.25.
    const float m = ax > az ? ax + az * 0.5f : az + ax * 0.5f;
    // A forward axis straight up or down has no horizontal length: the
    // elevator keeps its value.
    if (m > 0.0f) elevator.set_position_middle(float(double(climb) - double(std::fabs(f.y)) / double(m)));
    return oz_ok;
}

ozResult ozAviate::set_elevator(const ozAir& air, float e) {
    if (is_air())
        ozAircraft::set_elevator(air, e);
    else
        elevator.set_position_middle(e);
    return oz_ok;
}

ozResult ozAviate::set_roll(const ozAir& air, float a) {
    if (is_air())
        ozAircraft::set_roll(air, a);
    else
        aileron.set_position(a);
    return oz_ok;
}

// Tilts the forward axis by 1/32 of the rudder along the side axis and 1/32 of the elevator along
// the up axis, then rebuilds the other two from it. A rudder value of 1 adds 0.03125 of the side
// axis at each call.
ozResult ozAviate::steer_ground() {
    ozPosture& p = position.posture;
    const double r = double(rudder.get()) / 32.0;
    const double e = double(elevator.get()) / 32.0;
    ozXyz forward(float(double(p.forward.x) + double(p.side.x) * r + double(p.up.x) * e),
                  float(double(p.forward.y) + double(p.side.y) * r + double(p.up.y) * e),
                  float(double(p.forward.z) + double(p.side.z) * r + double(p.up.z) * e));
    // A forward axis without length gives no direction, so the old axes stay.
    if (!(approx_normalize_in_place(forward) > 0.0f)) return oz_ok;
    p.forward = forward;
    const ozXyz world_up(0.0f, 1.0f, 0.0f);
    // Crossing with the world's up keeps the side axis level, so a ground vehicle does not roll.
    // The up axis needs the new side axis and comes second.
    set_cross(p.side, world_up, forward);
    set_cross(p.up, forward, p.side);
    return oz_ok;
}
