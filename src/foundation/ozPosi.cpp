// Postures, positions, offsets and tailpipes.
#include "foundation/ozPosi.h"

#include "foundation/ozMath.h"

namespace {
const char kSource[] = "src\\ozPosi";

// Callers work out their sums in double and narrow them here once per component.
inline float f(double value) {
    return float(value);
}
}  // namespace

// ---- posture ----

void ozPosture::reset() {
    set(location, 0.0f, 0.0f, 0.0f);
    set(forward, 0.0f, 0.0f, 1.0f);
    set(up, 0.0f, 1.0f, 0.0f);
    set(side, 1.0f, 0.0f, 0.0f);
}

// Forward keeps its direction and up gives way. Up must be rebuilt last, when forward and side are
// unit vectors at right angles, so that their product needs no normalising.
void ozPosture::orthonormalize() {
    set_cross(side, up, forward);
    normalize(forward, forward);
    normalize(side, side);
    set_cross(up, forward, side);
}

ozResult ozPosture::set_forward(const ozXyz& direction, const ozPosture& reference) {
    // Copied first because the reference may be this very posture, whose up and side are
    // overwritten below.
    const ozXyz reference_up = reference.up;
    const ozXyz reference_side = reference.side;
    forward = direction;
    up = reference_up;
    orthonormalize();
    if (!is_zero(side)) return oz_ok;
    // Direction and up were parallel and gave no side, so up is rebuilt from the reference's side.
    // From the identity with direction (0,1,0), up becomes (0,0,-1) and side comes out as (1,0,0)
    // again.
    set_cross(up, forward, reference_side);
    orthonormalize();
    return is_zero(side) ? oz_unknown : oz_ok;
}

// Location plays no part, so this suits directions and velocities; points go through to_world.
void ozPosture::rotate_vector(const ozXyz& v, ozXyz& out) const {
    set_combination(out, side, v.x, up, v.y, forward, v.z);
}

void ozPosture::to_world(const ozXyz& v, ozXyz& out) const {
    const double x = v.x, y = v.y, z = v.z;
    set(out, f(location.x + side.x * x + up.x * y + forward.x * z),
        f(location.y + side.y * x + up.y * y + forward.y * z), f(location.z + side.z * x + up.z * y + forward.z * z));
}

// ---- dynamics ----

void ozDynamics::reset() {
    velocity.zero();
    direction.zero();
    third.zero();
    speed = 0.0f;
}

// ---- position ----

const char* ozPosition::format(int) {
    return "position:\t%f %f %f\t\t%f %f %f\t\t%f %f %f\t\t%f %f %f\n";
}

void ozPosition::reset() {
    posture.reset();
    dynamics.reset();
    // dynamics.reset() has just zeroed the direction; a position at rest still gets its forward
    // axis as heading.
    dynamics.direction = posture.forward;
    last_height = posture.location.y;
}

void ozPosition::update_speed() {
    normalize(dynamics.velocity, dynamics.direction);
    dynamics.speed = length(dynamics.velocity);
}

// Assumes constant velocity: from (0,100,0) at (50,-2,0), t = 2 gives (100,96,0).
void ozPosition::predict(float t, ozXyz& out) const {
    const ozXyz& l = posture.location;
    const ozXyz& v = dynamics.velocity;
    set(out, f(l.x + double(t) * v.x), f(l.y + double(t) * v.y), f(l.z + double(t) * v.z));
}

void ozPosition::to_world(const ozXyz& v, ozXyz& out) const {
    posture.to_world(v, out);
}

void ozPosition::to_world_pair(const ozXyz& v, ozXyz& left, ozXyz& right) const {
    const ozPosture& p = posture;
    // The sideways share is kept apart from the rest so that it can be taken off for left and
    // added for right. With an identity posture, v = (3,1,0) gives (-3,1,0) and (3,1,0); a
    // negative v.x swaps the two.
    ozXyz a;
    set_scaled(a, p.side, v.x);
    const double y = v.y, z = v.z;
    const ozXyz b(f(p.location.x + p.up.x * y + p.forward.x * z), f(p.location.y + p.up.y * y + p.forward.y * z),
                  f(p.location.z + p.up.z * y + p.forward.z * z));
    set_difference(left, b, a);
    set_sum(right, b, a);
}

ozResult ozPosition::set_in_frame(const ozPosition& parent, const ozPosition& local) {
    // Either may be this position itself.
    const ozPosture frame = parent.posture;
    const ozXyz parent_velocity = parent.dynamics.velocity;
    const ozPosture place = local.posture;
    const ozXyz local_velocity = local.dynamics.velocity;
    reset();
    frame.to_world(place.location, posture.location);
    frame.rotate_vector(place.forward, posture.forward);
    frame.rotate_vector(place.up, posture.up);
    // Only forward and up were rotated, and reset() left side along world x, so side is derived
    // here.
    posture.orthonormalize();
    // The local velocity is given in the parent's axes and must be turned before the parent's
    // world velocity is added. With the parent's forward along world x and up along y, (0,0,2)
    // turns into (2,0,0).
    frame.rotate_vector(local_velocity, dynamics.velocity);
    add(dynamics.velocity, parent_velocity);
    update_speed();
    last_height = posture.location.y;
    return oz_ok;
}

ozResult ozPosition::scan(const char* line) {
    if (!line) return oz_ng;
    ozXyz& l = posture.location;
    ozXyz& v = dynamics.velocity;
    ozXyz& w = posture.forward;
    ozXyz& u = posture.up;
    // The count of converted fields is not looked at, so a short line still answers oz_ok.
    scan_fields(line, format(0), l.x, l.y, l.z, v.x, v.y, v.z, w.x, w.y, w.z, u.x, u.y, u.z);
    posture.orthonormalize();
    update_speed();
    return oz_ok;
}

ozResult ozPosition::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    scan(ozHandle::line_buffer());
    return oz_ok;
}

ozResult ozPosition::save(ozHandle& handle) {
    const ozXyz& l = posture.location;
    const ozXyz& v = dynamics.velocity;
    const ozXyz& w = posture.forward;
    const ozXyz& u = posture.up;
    return handle.write_fields(format(0), l.x, l.y, l.z, v.x, v.y, v.z, w.x, w.y, w.z, u.x, u.y, u.z);
}

// ---- offset ----

const char* ozOffset::format(int) {
    return "offset:\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n";
}

void ozOffset::reset() {
    set(location, 0.0f, 0.0f, 0.0f);
    set(forward, 0.0f, 0.0f, 1.0f);
    set(up, 0.0f, 1.0f, 0.0f);
    set(scale, 1.0f, 1.0f, 1.0f);
    update_side();
}

ozResult ozOffset::update_side() {
    set_cross(side, up, forward);
    return is_zero(side) ? oz_unknown : oz_ok;
}

void ozOffset::mirror_x() {
    location.x = -location.x;
}

// Side is not compared because it follows from up and forward. ozPart::save drops the offset flag
// when this is true.
bool ozOffset::is_identity() const {
    return is_zero(location) && is_unit_z(forward) && equals(up, ozXyz(0.0f, 1.0f, 0.0f)) &&
           equals(scale, ozXyz(1.0f, 1.0f, 1.0f));
}

ozResult ozOffset::scan(const char* line) {
    if (!line) return oz_ng;
    // format() is virtual, so ozMaximum and ozMinimum read their own keyword through this same
    // code, and save() writes it likewise.
    const int read = scan_fields(line, format(0), location.x, location.y, location.z, forward.x, forward.y, forward.z,
                                 up.x, up.y, up.z, scale.x, scale.y, scale.z);
    if (read == 12) {
        update_side();
        return oz_ok;
    }
    report_errorf(kSource, 340, "ozOffset::scan():書式(%s)異常", line);
    return oz_unknown;
}

ozResult ozOffset::save(ozHandle& handle) {
    return handle.write_fields(format(0), location.x, location.y, location.z, forward.x, forward.y, forward.z, up.x,
                               up.y, up.z, scale.x, scale.y, scale.z);
}

// ---- tailpipe ----

const char* ozTailpipe::format(int) {
    return "\t%f %f %f\t%f %f\n";
}

ozResult ozTailpipe::scan(const char* line) {
    if (!line) return oz_unknown;
    return scan_fields(line, format(0), point.x, point.y, point.z, width, height) == 5 ? oz_ok : oz_unknown;
}

// The caller's buffer must have room for oz_line_size bytes, the bound passed on here.
ozResult ozTailpipe::print(char* out) {
    return print_fields(out, oz_line_size, format(0), point.x, point.y, point.z, width, height);
}
