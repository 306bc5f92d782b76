// The flight model: prepare, the engine step, the flight, missile, steering
// and move steps, and what a destruction does to the state.
#include <cmath>

#include "foundation/ozAircraft.h"
#include "foundation/ozMath.h"

namespace {
inline float f(double value) { return float(value); }

// Category words of the subject flag.
constexpr uint32_t kCategoryMask = 0x70000000u;
constexpr uint32_t kCobalt = 0x50000000u;

// v += a s + b t + c u, each component worked in double; gravity is taken
// from the vertical one afterwards.
void add_three(ozXyz& v, const ozXyz& a, float s, const ozXyz& b, float t, const ozXyz& c, float u) {
    v.x = f(double(v.x) + double(a.x) * s + double(b.x) * t + double(c.x) * u);
    v.y = f(double(v.y) + double(a.y) * s + double(b.y) * t + double(c.y) * u);
    v.z = f(double(v.z) + double(a.z) * s + double(b.z) * t + double(c.z) * u);
}
}  // namespace

// ---- engine ----

ozResult ozEngine::update(const ozAir& air) {
    const float r = ram.get();
    if (r == 0.0f) {
        // No air intake: the thrust is what the throttle asks for.
        thrust.set(throttle.get());
        return oz_ok;
    }
    if (fuel.get() <= 0.0f) {
        if (fuel.get() < 0.0f) fuel.set(0.0f);
        thrust.set(0.0f);
        compute_output();
        return oz_ok;
    }
    const float air_limit = r < air.engine_air ? r : air.engine_air;
    const float limit = f(double(throttle.get()) * double(air_limit));
    const float t = thrust.get();
    float burn = 0.0f;
    if (!afterburner.in_band(t)) {
        thrust.set(military.approach(t, limit));
        burn = f(double(thrust.get()) * double(military.consumption));
    } else {
        thrust.set(afterburner.approach(t, limit));
        const double s = afterburner.start;
        burn = f(s * military.consumption + (double(thrust.get()) - s) * afterburner.consumption);
    }
    fuel.decrease(f(double(burn) * 0.03125));
    compute_output();
    return oz_ok;
}

// ---- prepare ----

ozResult ozAircraft::prepare(const ozAirData* start) {
    position.posture.orthonormalize();
    position.update_speed();
    ozAir air;
    ozAirData::compute(air, start, position.posture.location.y, position.dynamics.speed);
    const float w = weight.get();
    frame_per_mass = w > 0.0f ? f(0.03125 / double(w)) : 0.03125f;
    const float lift = constants_ ? constants_->lift.get() : 0.0f;
    air_lift = f(double(lift) * double(air.lift_factor));
    lift_scale = f(double(air_lift) * double(frame_per_mass));
    const ozPosture& p = position.posture;
    const ozXyz& d = position.dynamics.direction;
    attack = f(-double(dot(d, p.up)));
    lift_accel = f(double(attack) * double(lift_scale));
    sideslip = f(-double(dot(d, p.side)));
    side_accel = f(double(sideslip) * double(lift_scale));
    engine.military.to_per_frame();
    engine.afterburner.to_per_frame();
    return oz_ok;
}

// ---- flight ----

ozResult ozAircraft::update(const ozAir& air) {
    ozDynamics& dyn = position.dynamics;
    const ozPosture& p = position.posture;
    const ozXyz before = dyn.velocity;
    engine.update(air);
    const float lift = constants_ ? constants_->lift.get() : 0.0f;
    const float rate = constants_ ? constants_->rate.get() : 0.0f;
    air_lift = f(double(lift) * double(air.lift_factor));
    lift_scale = f(double(air_lift) * double(frame_per_mass));
    attack = f(-double(dot(dyn.direction, p.up)));
    lift_accel = f(double(attack) * double(lift_scale));
    const float l = lift_accel;
    const float tf = f(double(engine.thrust.get()) * double(frame_per_mass));
    float d = f(-(double(drag.get()) * double(air.drag_factor) * double(frame_per_mass)) -
                double(rate) * std::fabs(double(l)));
    if (drag_hook_) d = drag_hook_(*this, l, d);
    add_three(dyn.velocity, p.forward, tf, p.up, l, dyn.direction, d);
    dyn.velocity.y = f(double(dyn.velocity.y) - 0.3125);
    position.update_speed();
    if (constants_) {
        // Above the first limit the thrust falls with the speed: its high
        // bound there, its middle at the second limit, its low bound at
        // twice the second less the first and beyond.
        const float s0 = constants_->thermodynamic_limit.x;
        const float s1 = constants_->thermodynamic_limit.y;
        if (dyn.speed > s0) {
            const float q = s1 == s0 ? 0.0f : f((double(s1) - dyn.speed) / (double(s1) - double(s0)));
            engine.thrust.set_position(q);
        }
    }
    set_difference(dyn.third, dyn.velocity, before);
    return oz_ok;
}

ozResult ozAircraft::update_missile(const ozAir& air) {
    ozDynamics& dyn = position.dynamics;
    const ozPosture& p = position.posture;
    const ozXyz before = dyn.velocity;
    engine.update(air);
    const float lift = constants_ ? constants_->lift.get() : 0.0f;
    const float rate = constants_ ? constants_->rate.get() : 0.0f;
    air_lift = f(double(lift) * double(air.lift_factor));
    lift_scale = f(double(air_lift) * double(frame_per_mass));
    attack = f(-double(dot(dyn.direction, p.up)));
    lift_accel = f(double(attack) * double(lift_scale));
    sideslip = f(-double(dot(dyn.direction, p.side)));
    side_accel = f(double(sideslip) * double(lift_scale));
    const float l = lift_accel;
    const float s = side_accel;
    const float tf = f(double(engine.thrust.get()) * double(frame_per_mass));
    const float d = f(-(double(drag.get()) * double(air.drag_factor) * double(frame_per_mass)) -
                      double(rate) * (std::fabs(double(l)) + std::fabs(double(s))));
    ozDynamics& v = dyn;
    v.velocity.x = f(double(v.velocity.x) + double(p.side.x) * s + double(p.up.x) * l + double(p.forward.x) * tf +
                     double(v.direction.x) * d);
    v.velocity.y = f(double(v.velocity.y) + double(p.side.y) * s + double(p.up.y) * l + double(p.forward.y) * tf +
                     double(v.direction.y) * d);
    v.velocity.z = f(double(v.velocity.z) + double(p.side.z) * s + double(p.up.z) * l + double(p.forward.z) * tf +
                     double(v.direction.z) * d);
    v.velocity.y = f(double(v.velocity.y) - 0.3125);
    position.update_speed();
    set_difference(dyn.third, dyn.velocity, before);
    return oz_ok;
}

ozResult ozAircraft::steer() {
    ozPosture& p = position.posture;
    const ozXyz& d = position.dynamics.direction;
    const double m = frame_per_mass;
    const float e = f(double(elevator.get()) * m);
    const float r = f(double(rudder.get()) * m);
    const float a = f(double(aileron.get()) * m);
    const float s = f(double(constants_ ? constants_->stabilize.get() : 0.0f) * m);
    add_three(p.forward, d, s, p.up, e, p.side, r);
    p.up.x = f(double(p.up.x) + double(p.side.x) * a);
    p.up.y = f(double(p.up.y) + double(p.side.y) * a);
    p.up.z = f(double(p.up.z) + double(p.side.z) * a);
    p.orthonormalize();
    return oz_ok;
}

ozResult ozAircraft::move(uint32_t flag) {
    ozXyz& l = position.posture.location;
    const ozXyz& v = position.dynamics.velocity;
    if (!(flag & oz_static_x)) l.x = f(double(l.x) + double(v.x) * 0.03125);
    if (!(flag & oz_static_y)) l.y = f(double(l.y) + double(v.y) * 0.03125);
    if (!(flag & oz_static_z)) l.z = f(double(l.z) + double(v.z) * 0.03125);
    return oz_ok;
}

// ---- measures and destruction ----

float ozAircraft::load_factor() const { return f(double(lift_accel) * 3.2); }

float ozAircraft::forward_load() const {
    return f(double(load_factor()) * double(dot(position.posture.forward, position.dynamics.direction)));
}

float ozAircraft::burst_size() const {
    if (constants_) {
        if (constants_->trail_geometry.x != 0.0f) return constants_->trail_geometry.x;
        if (constants_->strike.x != 0.0f) return constants_->strike.x;
    }
    return 10.0f;
}

void ozAircraft::on_destroyed() {
    engine.set_throttle(-1.0f);
    drag.set(f(double(drag.get()) + 10.0 * double(weight.get())));
    life.set(-1.0f);
}

void ozAircraft::crash_at(float height) {
    position.posture.location.y = height;
    position.dynamics.velocity.zero();
    position.dynamics.direction = position.posture.forward;
    position.dynamics.speed = 0.0f;
    position.last_height = 0.0f;
}

// ---- drag hooks ----

float rookie_drag_relief(const ozAircraft& aircraft, float lift, float drag) {
    return f(double(drag) + 0.8 * double(lift) * double(aircraft.attack));
}

float veteran_drag_relief(const ozAircraft& aircraft, float lift, float drag) {
    return f(double(drag) + 0.4 * double(lift) * double(aircraft.attack));
}

void ozAircraft::choose_drag_hook(uint32_t flag, uint32_t difficulty) {
    drag_hook_ = nullptr;
    if ((flag & kCategoryMask) != kCobalt) return;
    if (difficulty == oz_rookie)
        drag_hook_ = rookie_drag_relief;
    else if (difficulty == oz_veteran)
        drag_hook_ = veteran_drag_relief;
}
