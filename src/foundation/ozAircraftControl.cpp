// The automatic controls of the flight model: speed and altitude hold, the
// climb command, the chase and the manoeuvre with its load demand, and the
// bank and attack measures they use.
#include <cmath>

#include "foundation/ozAircraft.h"
#include "foundation/ozMath.h"

namespace {
// Narrows a double result to the float the model stores; the formulas below round at each named
// value, so moving a call changes the results slightly.
inline float f(double value) { return float(value); }

// A value that is not a number fails both comparisons and comes back unchanged.
float clamp(float x, float low, float high) { return x < low ? low : x > high ? high : x; }

// Table roots of non-negative arguments (0 for 0).
float table_root(float x) { return x > 0.0f ? root(x) : 0.0f; }

// A range of a measure: what the surface's low and high bounds and the
// neutral surface would reach, and where the manoeuvre wants it.
struct ozMeasureRange {
    float low = 0.0f;
    float high = 0.0f;
    float value = 0.0f;
    float target = 0.0f;
};
}  // namespace

// Upright gives -1 to 1, inverted continues to 2 or -2, so one number tells both cases apart. With
// side.y -0.5 the result is 0.5 upright and 1.5 inverted.
float ozAircraft::bank_of(const ozXyz& up, const ozXyz& side) {
    if (up.y >= 0.0f) return -side.y;
    return side.y < 0.0f ? f(double(side.y) + 2.0) : f(double(side.y) - 2.0);
}

// Same scale as bank_of, but the side and up heights are first divided by an estimate of their
// length, so a steep nose does not shrink the measure.
float ozAircraft::bank() const {
    const ozPosture& p = position.posture;
    const float s = -p.side.y;
    const float u = p.up.y;
    const float as = std::fabs(s), au = std::fabs(u);
    // Larger plus half the smaller stands in for the root of the squares: 0.707 and 0.707 give
    // 1.06, so a 45 degree bank reads 0.667.
    const float m = as > au ? f(double(as) + double(au) / 2.0) : f(double(au) + double(as) / 2.0);
    const float x = m == 0.0f ? 0.0f : f(double(s) / double(m));
    const float y = m == 0.0f ? 0.0f : f(double(u) / double(m));
    if (y > 0.0f) return x;
    if (x > 0.0f) return f(1.0 - double(y));
    return f(double(y) - 1.0);
}

// Builds the up axis square to the flight path, tips it along the nose by one frame of elevator
// and measures it against forward. Nothing in the state changes.
float ozAircraft::attack_at(float e) const {
    const ozPosture& p = position.posture;
    ozXyz w;
    set_cross(w, position.dynamics.direction, p.side);
    if (e != 0.0f) {
        const double k = double(e) * double(frame_per_mass);
        ozXyz sum(f(double(w.x) + k * p.forward.x), f(double(w.y) + k * p.forward.y),
                  f(double(w.z) + k * p.forward.z));
        normalize(sum, w);
    }
    return dot(p.forward, w);
}

// Rolls copies of the axes by one frame of aileron, to first order. Only side is normalised,
// because bank_of takes no more than the sign of up.y.
float ozAircraft::bank_at(float a) const {
    const ozPosture& p = position.posture;
    if (a == 0.0f) return bank_of(p.up, p.side);
    const double k = f(double(a) * double(frame_per_mass));
    const ozXyz up(f(p.up.x + k * p.side.x), f(p.up.y + k * p.side.y), f(p.up.z + k * p.side.z));
    ozXyz side(f(p.side.x - k * p.up.x), f(p.side.y - k * p.up.y), f(p.side.z - k * p.up.z));
    normalize(side, side);
    return bank_of(up, side);
}

// Solves sin² = 0.5 - root(0.25 - x²), taking the smaller angle. For x 0.4 the inner root is 0.3,
// sin² is 0.2 and the sine 0.447.
float ozAircraft::sine_from_product(float x) {
    // Written as a negated test so that a value that is not a number also takes this exit.
    if (!(std::fabs(x) <= 0.5f)) return 0.701f;
    const float inner = f(0.25 - double(x) * double(x));
    const float outer = f(0.5 - double(table_root(inner)));
    if (!(outer > 0.0f)) return 0.0f;
    const float s = root(outer);
    return x < 0.0f ? -s : s;
}

// The lift acceleration n is tilted until its vertical part equals g: n 5 and g 4 give a sine of
// 3/5. Weight must not be 0; load_demand checks that first.
float ozAircraft::bank_for_load(float g, float p) const {
    const float w = weight.get();
    const float n = f(double(air_lift) * double(p) / double(w));
    const float d = f(double(n) * double(n) - double(g) * double(g));
    // Lift no greater than the load leaves nothing for a turn, so the wings stay level. Passing
    // this test also means n is not 0 in the division below.
    if (!(d > 0.0f)) return 0.0f;
    const float b = f(double(table_root(d)) / double(n));
    return g < 0.0f ? -b : b;
}

// ---- holds ----

ozResult ozAircraft::hold_speed(const ozAir&, float speed) {
    // Without ram the throttle is left as it was.
    if (engine.ram.get() == 0.0f) return oz_ok;
    // A shortfall of 50 units per second gives position 0.5.
    engine.set_throttle(f((double(speed) - double(position.dynamics.speed)) * 0.01));
    return oz_ok;
}

float ozAircraft::climb_command(float height) const {
    // Height error is measured against 0.2 s of travel: at speed 200, 10 units too low commands
    // 0.25 and 12 or more reach the 0.3 limit.
    const float k = f(0.2 * double(position.dynamics.speed));
    if (!(k > 0.0f)) return 0.0f;
    float e = f((double(height) - double(position.posture.location.y)) / double(k));
    const float throttle = engine.throttle.fraction();
    // Near full throttle the command drops by up to 0.1, before the clamp, so a large height error
    // can still ask for the full 0.3.
    if (throttle > 0.9f) e = f(double(e) - (double(throttle) - 0.9));
    return clamp(e, -0.3f, 0.3f);
}

ozResult ozAircraft::hold_altitude(const ozAir&, float height, float climb) {
    const ozPosture& p = position.posture;
    const double gain = constants_ ? constants_->coefficient.z : 1.0;
    const float dy = position.dynamics.direction.y;
    // More than 3000 above the wanted height, the body rolls onto its back and pulls down;
    // otherwise it levels its wings and pushes or pulls upright.
    if (double(height) < double(p.location.y) - 3000.0) {
        if (p.forward.y >= 0.9f) {
            aileron.set_position(0.0f);
            elevator.set_position_middle(f(1.0 * gain));
        } else {
            aileron.set_position(-p.side.y);
            // The difference is reversed from the upright case because the body is inverted: climb
            // -0.3 in level flight gives a pull of 0.3.
            elevator.set_position_middle(f((double(dy) - double(climb)) * gain));
        }
    } else {
        aileron.set_position(p.side.y);
        elevator.set_position_middle(f((double(climb) - double(dy)) * gain));
    }
    return oz_ok;
}

ozResult ozAircraft::climb_to(const ozAir& air, float height) {
    return hold_altitude(air, height, climb_command(height));
}

ozResult ozAircraft::set_elevator(const ozAir&, float e) {
    elevator.set_position_middle(e);
    return oz_ok;
}

ozResult ozAircraft::set_roll(const ozAir&, float a) {
    elevator.set_position_middle(constants_ ? constants_->coefficient.z : 1.0f);
    aileron.set_position(a);
    return oz_ok;
}

// Full deflections only. A target ahead is pulled toward when above and pushed toward when at most
// 45 degrees below; lower than that the elevator stays neutral while the roll brings it round.
ozResult ozAircraft::chase(const ozXyz& t) {
    aileron.set_position(t.x >= 0.0f ? 1.0f : -1.0f);
    float e = 0.0f;
    if (t.z > 0.0f) {
        if (t.y > 0.0f)
            e = 1.0f;
        else if (t.y >= -t.z)
            e = -1.0f;
    } else if (t.y >= -t.z) {
        // Behind, it pulls only when the target is at least as far above as it is behind.
        e = 1.0f;
    }
    elevator.set_position_middle(e);
    return oz_ok;
}

// ---- manoeuvre ----

bool ozAircraft::load_demand(float height, float roll, float, float& elevator_out, float& aileron_out) const {
    const float w = weight.get();
    const float lift = air_lift;
    const float stabilizer = f(double(constants_ ? constants_->stabilize.get() : 0.0f) * double(frame_per_mass));
    if (w == 0.0f || lift == 0.0f || stabilizer == 0.0f) return false;
    const float dh = clamp(f(double(height) - double(position.posture.location.y)), -100.0f, 100.0f);
    // Level flight at the wanted height demands 10, which just balances gravity; 50 units too low
    // demands 15.
    const float g = f((double(dh) * 0.01 - double(position.dynamics.direction.y)) * 10.0 + 10.0);
    const float r = std::fabs(roll);
    // |roll| multiplies the load: at small attack, 2 doubles the lift, and the bank that keeps the
    // vertical part at g has a sine near 0.87.
    const float p = sine_from_product(f(double(w) * double(g) * double(r) / double(lift)));
    float q = bank_for_load(g, p);
    if (roll < 0.0f) q = -q;

    ozMeasureRange a;
    a.low = attack_at(elevator.low());
    a.high = attack_at(elevator.high());
    a.value = attack_at(0.0f);
    a.target = a.low < a.high ? clamp(p, a.low, a.high) : p;
    ozMeasureRange b;
    b.low = bank_at(aileron.low());
    b.high = bank_at(aileron.high());
    b.value = bank_at(0.0f);
    b.target = b.low < b.high ? clamp(q, b.low, b.high) : q;

    // The attack that holds the load at the bank reached.
    const float c = roll < 0.0f ? -b.target : b.target;
    // Squared cosine of the bank. A bank sine of 0.6 leaves 0.8 of the lift vertical, so the
    // attack is worked out for 1/0.8 of the load.
    const float cc = f(1.0 - double(c) * double(c));
    if (!(cc > 0.0f)) {
        a.target = c < 0.0f ? -1.0f : 1.0f;
    } else {
        a.target = sine_from_product(f(double(w) * double(g) / (double(table_root(cc)) * double(lift))));
    }
    const float ma = a.target > 0.0f ? a.high : -a.low;
    const float mb = b.target > 0.0f ? b.high : -b.low;
    // Both are divisors below.
    if (ma == 0.0f || mb == 0.0f) return false;
    const float e = f((double(ma) + double(stabilizer)) * (double(a.target) - double(a.value)) /
                      (double(ma) * double(stabilizer)));
    const float s = f((double(b.target) - double(b.value)) / double(mb));
    if (!std::isfinite(e) || !std::isfinite(s)) return false;
    // Written only after every check has passed, so a refusal leaves the caller's values alone.
    elevator_out = e;
    aileron_out = s;
    return true;
}

ozResult ozAircraft::control(const ozAir&, float height, float roll) {
    const ozPosture& p = position.posture;
    const float dy = position.dynamics.direction.y;
    const double gain = constants_ ? constants_->coefficient.z : 1.0;
    const float climb = climb_command(height);
    float e = 0.0f, a = 0.0f;
    if (double(height) < double(p.location.y) - 3000.0) {
        if (p.forward.y >= 0.9f) {
            e = 1.0f;
            a = 0.0f;
        } else {
            a = -p.side.y;
            e = f(double(dy) - double(climb));
        }
    } else if (roll > -1.0f && roll < 1.0f) {
        // Within -1 to 1, roll is the bank to hold and the aileron gets the difference.
        const float s = bank();
        if (s > -1.0f && s < 1.0f) {
            e = f((double(climb) - double(dy)) * gain);
            a = f(double(roll) - double(s));
        } else {
            e = 0.0f;
            // Inverted: full aileron back toward upright the shorter way, with the elevator
            // neutral until then.
            a = s <= 0.0f ? 1.0f : -1.0f;
        }
    } else if (!load_demand(height, roll, climb, e, a)) {
        // No surface can be worked out this frame: both stay as they are.
        return oz_ok;
    }
    elevator.set_position_middle(e);
    aileron.set_position(a);
    return oz_ok;
}
