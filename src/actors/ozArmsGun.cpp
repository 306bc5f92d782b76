// Guns: the aiming solution, bullets in flight with their tracers, their
// motion under gravity and their hits on the floor, the world and the
// designated target.
#include <cmath>

#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"

namespace {
// Each bullet lives as a pair of tracer vertices. ozGun::aim works out a muzzle point and a
// velocity per frame, emit stores them as the head and tail of a new record, and exec moves the
// records frame by frame. hit then tests them against the floor, the world and the target, and
// draw passes the same vertices on. The live bullets are the first count_ records, oldest first,
// and compact closes the gaps. hit also leaves a near miss in miss_, which aim takes back as a
// correction for later shots.
const char kSource[] = "src\\ozArms";

// The query of a bullet's last frame: its end point and vector, the
// shooter excluded.
constexpr uint32_t kBulletJudge = 0x20400000u;
// Gravity per frame on a velocity per frame (10 units/s^2 at 32 frames/s).
constexpr double kBulletGravity = 0.009765625;
// A bullet within this squared distance of its target destroys it.
constexpr float kKillSquared = 400.0f;

// Sound numbers for a kill: the long one when the player is destroyed, the middle one for other
// targets.
constexpr int32_t kBurstMiddle = 1;
constexpr int32_t kBurstLong = 2;

ozXyz point_of(const ozVertexXyzColorUv& v) { return ozXyz(v.x, v.y, v.z); }
void put(ozVertexXyzColorUv& v, const ozXyz& p) {
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

// p must be the first of three floats in a row: callers pass the address of a vertex's x and rely
// on y and z following it.
void add_to(float* p, const ozXyz& v) {
    p[0] = float(double(p[0]) + v.x);
    p[1] = float(double(p[1]) + v.y);
    p[2] = float(double(p[2]) + v.z);
}
}  // namespace

// Scales one draw by spread / 4096, so a draw of 2048 with spread 2 gives 1.0. A negative spread
// gives the negated result of its positive counterpart; the loop uses up draws through the first
// positive one, at most 65536, and the value comes from the draw after it. A zero spread still
// consumes a draw.
float random_spread(ozRandom& generator, float spread) {
    if (spread < 0.0f) {
        // Draws at or below 0 are passed over until a positive one comes.
        for (int guard = 0; guard < 65536 && generator.random_step() <= 0; ++guard) {
        }
        return -random_spread(generator, -spread);
    }
    return float(double(generator.random_step()) * spread / 4096.0);
}

// A kill by a bullet or a missile: the counts, the sound, the burst, the
// log line and the target destroyed (nothing for a target already down).
void arms_kill(const ozArmamentRefer& order) {
    ozAviate* target = order.target;
    // A body out of play is no longer there to be destroyed.
    if (!target || target->is_down() || !target->is_entered()) return;
    // The shooter may be null; then only the target's side of the count is kept.
    if (order.shooter) order.shooter->report.count_second(order.shooter->flag());
    target->report.count_third(target->flag());
    target->hit_flag = 1;
    if (target == g_arms.player()) {
        g_audio.stop_loops();
        g_audio.play(1, kBurstLong);
    } else {
        g_audio.play(1, kBurstMiddle);
    }
    g_effect.bursts.request(oz_first_burst, target->position.posture.location, target->burst_size());
    log_located(kSource, __LINE__,
                format_message("target(%s)が破壊されました",
                               target->subject_name() ? target->subject_name() : target->name()));
    // Comes last because the burst and the log line above still read the target's place, size and
    // name.
    target->destroy();
}

// ---------------------------------------------------------------------------
// Trajectory

ozTrajectory::ozTrajectory() : ozClass(ozk_trajectory) { init(); }

// Takes the trajectory off the list in g_arms, which would otherwise keep a pointer to a dead
// object.
ozTrajectory::~ozTrajectory() {
    if (linked_) g_arms.remove(this);
}

// Ties the bullet records to the tracer's vertex area, which must hold exactly two vertices per
// bullet. On any other size the records are cleared and oz_ng is returned; emit tests the first
// record's vertex pointer before it uses one.
ozResult ozTrajectory::init() {
    order_ = ozArmamentRefer{};
    count_ = 0;
    miss_.zero();
    int32_t n = 0;
    ozVertexXyzColorUv* v = tracer_.area(&n);
    if (!v || n != 2 * oz_bullets) {
        for (ozBullet& b : bullets_) b = ozBullet{};
        return oz_ng;
    }
    for (int32_t i = 0; i < oz_bullets; ++i) {
        ozBullet& b = bullets_[i];
        // The pairing is fixed: bullet 3 owns vertex 6 as its tail and vertex 7 as its head. Later
        // moves between records copy coordinates and leave these pointers and the colours alone.
        b.vertices = v + 2 * i;
        b.velocity.zero();
        b.life = 0;
        for (int k = 0; k < 2; ++k) {
            b.vertices[k].x = b.vertices[k].y = b.vertices[k].z = 0.0f;
            b.vertices[k].u = b.vertices[k].v = 0.0f;
        }
        b.vertices[0].colour = oz_tracer_tail;
        b.vertices[1].colour = oz_tracer_head;
    }
    return oz_ok;
}

ozXyz ozTrajectory::head(int32_t i) const { return point_of(bullets_[i].vertices[1]); }

ozXyz ozTrajectory::tail(int32_t i) const { return point_of(bullets_[i].vertices[0]); }

// Appends one bullet; velocity is the travel per frame, not per second. Bad arguments are reported
// and give oz_ng, while a full trajectory quietly gives oz_unknown, so that the caller can keep
// the round.
ozResult ozTrajectory::emit(const ozArmamentRefer& order, const ozHardpoint* hardpoint, const ozObject* armament,
                            const ozXyz& muzzle, const ozXyz& velocity) {
    check();
    if (!order.shooter || !order.armaments || !hardpoint || !armament || !bullets_[0].vertices) {
        report_error(kSource, __LINE__, "trajectory:引数の異常");
        return oz_ng;
    }
    if (count_ >= oz_bullets) return oz_unknown;
    ozBullet& b = bullets_[count_];
    put(b.vertices[1], muzzle);
    ozXyz tail;
    // The tail lies one frame's travel behind the muzzle, so the tracer is as long as the bullet's
    // step. exec and hit build on this.
    set_difference(tail, muzzle, velocity);
    put(b.vertices[0], tail);
    b.velocity = velocity;
    // Life is given in seconds and kept in whole frames: 1.5 becomes 48. The value is limited
    // before the cast because converting a double beyond the int32_t range is undefined; NaN, zero
    // and negative lives become 0, which exec reports.
    const double life = std::trunc(double(armament->aircraft.life.get()) * 32.0);
    b.life = std::isfinite(life) && life > 0.0 ? int32_t(std::fmin(life, 2147483647.0)) : 0;
    ++count_;
    // One order serves the whole trajectory: bullets already in flight take over the shooter and
    // target of the newest shot.
    order_ = order;
    return oz_ok;
}

// Lists the trajectory in g_arms only once the bullet is accepted, so a refused shot adds nothing
// there.
ozResult ozTrajectory::emit_linked(const ozArmamentRefer& order, const ozHardpoint* hardpoint,
                                   const ozObject* armament, const ozXyz& muzzle, const ozXyz& velocity) {
    const ozResult r = emit(order, hardpoint, armament, muzzle, velocity);
    if (r != oz_ok) return r;
    return g_arms.add_trajectory(this);
}

// Drops the records the predicate marks, keeping the others in order.
template <class Drop>
static int32_t compact(ozBullet* bullets, int32_t count, Drop drop) {
    // kept never runs ahead of i, so a record is overwritten only after drop has judged it, and
    // drop may safely read the records by their old index. With four bullets and the second
    // dropped, the third and fourth move down by one and 3 is returned.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (drop(i)) continue;
        if (kept != i) {
            ozBullet& to = bullets[kept];
            const ozBullet& from = bullets[i];
            to.vertices[0].x = from.vertices[0].x, to.vertices[0].y = from.vertices[0].y;
            to.vertices[0].z = from.vertices[0].z;
            to.vertices[1].x = from.vertices[1].x, to.vertices[1].y = from.vertices[1].y;
            to.vertices[1].z = from.vertices[1].z;
            to.velocity = from.velocity;
            to.life = from.life;
        }
        ++kept;
    }
    // Records past the live ones must have life 0; check logs those that do not.
    for (int32_t i = kept; i < count; ++i) bullets[i].life = 0;
    return kept;
}

ozResult ozTrajectory::exec(int32_t) {
    if (count_ == 0) return oz_finish;
    bool dead = false;
    for (int32_t i = 0; i < count_; ++i) {
        ozBullet& b = bullets_[i];
        if (b.life < 1) {
            // A bullet born without life (its object gives none): reported
            // and dropped, so the other weapons still move.
            report_error(kSource, __LINE__, "寿命の尽きた弾丸");
            dead = true;
            continue;
        }
        // The tail moves by the old velocity and so lands on the old head; the head then moves by
        // the velocity after gravity. With the head at height 100, the tail at 95 and a vertical
        // speed of 5, the tail goes to 100 and the head to 104.990234375. The tail therefore stays
        // at head minus velocity, up to rounding, which hit needs for its query.
        add_to(&b.vertices[0].x, b.velocity);
        b.velocity.y = float(double(b.velocity.y) - kBulletGravity);
        add_to(&b.vertices[1].x, b.velocity);
        --b.life;
    }
    if (dead) count_ = compact(bullets_, count_, [&](int32_t i) { return bullets_[i].life < 1; });
    if (order_.shooter) order_.shooter->report.count_in_flight();
    check();
    return count_ == 0 ? oz_finish : oz_ok;
}

// Tests run in the order floor, world, target, and the first that succeeds ends the bullet, so one
// that struck the world cannot also destroy the target. Drops are only marked in the loop and
// carried out together at the end, which keeps the indexes valid.
ozResult ozTrajectory::hit(int32_t) {
    check();
    miss_.zero();
    const float floor = g_hit.floor_height();
    ozAviate* target = order_.target;
    ozXyz there;
    if (target) there = target->position.posture.location;
    bool dropped[oz_bullets] = {};
    bool searching = true, started = false;
    ozXyz best;
    float best_squared = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        ozBullet& b = bullets_[i];
        // A bullet that exec has just brought to life 0 is dropped without further tests; left in
        // place, it would be reported by the next exec as born without life.
        if (b.life < 1) {
            dropped[i] = true;
            continue;
        }
        const ozXyz head = point_of(b.vertices[1]);
        // The negated test also catches a head exactly on the floor or with a NaN height. The
        // burst is placed at floor height, not at the head below it.
        if (!(head.y > floor)) {
            g_effect.bursts.request(oz_water_burst, ozXyz(head.x, floor, head.z), 30.0f);
            dropped[i] = true;
            continue;
        }
        ozCrossVector query(kBulletJudge, order_.shooter, &head, &b.velocity);
        ozCrossAnswer answer(query, 0.0f);
        if (g_hit.judge(query, answer) == oz_hit) {
            g_effect.bursts.request(oz_sand_burst, answer.point, 20.0f);
            dropped[i] = true;
            continue;
        }
        if (!target) continue;
        ozXyz d;
        set_difference(d, there, head);
        const float squared = float(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        // The limit is 20 units and inclusive: an offset of (12, 16, 0) gives 144 + 256 = 400 and
        // counts as a hit.
        if (squared <= kKillSquared) {
            dropped[i] = true;
            arms_kill(order_);
            continue;
        }
        // The closest approach of the volley: the search ends at the first
        // bullet that is not nearer than the best so far.
        if (searching) {
            if (!started || squared < best_squared) {
                started = true;
                best = d;
                best_squared = squared;
            } else {
                // With squared distances 900, 600 and 700 the third bullet ends the search and the
                // second one's offset to the target becomes the miss. If the distances fall to the
                // last bullet, or only one is measured, miss_ stays zero and aim gets no
                // correction.
                miss_ = best;
                searching = false;
            }
        }
    }
    count_ = compact(bullets_, count_, [&](int32_t i) { return dropped[i]; });
    return oz_ok;
}

ozResult ozTrajectory::draw() {
    check();
    if (count_ == 0) return oz_ok;
    if (!g_canvas.device()) return oz_ok;
    if (tracer_.update(0) != oz_ok) return oz_ok;
    tracer_.unset_texture();
    // The vertices are already in world coordinates, so the world transform must be the identity.
    ozDrawMatrix identity;
    identity.set_identity();
    identity.apply_world();
    return tracer_.draw_range(0, count_) == oz_ok ? oz_ok : oz_ng;
}

// Only logs, and changes nothing. A head nearer to the shooter than its tail means a bullet
// pointing backwards; the distances compared are approximate.
void ozTrajectory::check() const {
    if (!order_.shooter) return;
    // With a count beyond the array the loop below would read past its end.
    if (count_ > oz_bullets) return;
    const ozXyz& at = order_.shooter->position.posture.location;
    for (int32_t i = 0; i < count_; ++i) {
        const ozBullet& b = bullets_[i];
        const ozXyz h = point_of(b.vertices[1]);
        const ozXyz t = point_of(b.vertices[0]);
        const float dh = approx_distance(h, at), dt = approx_distance(t, at);
        if (dh < dt)
            log_located(kSource, __LINE__,
                        format_message("弾丸の向きの異常(%f<%f,%d)[%7.2f,%7.2f,%7.2f]", double(dh), double(dt), int(i),
                                       double(at.x), double(at.y), double(at.z)));
    }
    for (int32_t i = count_; i < oz_bullets; ++i) {
        if (bullets_[i].life != 0)
            log_located(kSource, __LINE__,
                        format_message("弾丸の寿命の異常(%d)[%7.2f,%7.2f,%7.2f]", int(bullets_[i].life), double(at.x),
                                       double(at.y), double(at.z)));
    }
}

// ---------------------------------------------------------------------------
// Gun station

ozGun::~ozGun() {
    if (trajectory.is_linked()) g_arms.remove(&trajectory);
}

void ozGun::init(const ozHardpoint& hardpoint) { shots = g_controll.weapon_load(hardpoint.count()); }

// Writes the muzzle in world coordinates and the velocity per frame. order.shooter must not be
// null; order.target may be, and the gun then fires straight ahead like one that is not aimed.
// Both outputs are written even when oz_holiday refuses the shot, so they count only with oz_ok.
ozResult ozGun::aim(const ozArmamentRefer& order, const ozHardpoint& hardpoint, float s, const ozXyz& miss,
                    ozXyz& muzzle, ozXyz& velocity) {
    const ozAviate& shooter = *order.shooter;
    const ozPosture& posture = shooter.position.posture;
    posture.to_world(hardpoint.position, muzzle);
    velocity = shooter.position.dynamics.velocity;
    const bool aimed = hardpoint.is_aimed();
    if (!aimed || !order.target) {
        velocity.x = float(double(velocity.x) + double(s) * posture.forward.x);
        velocity.y = float(double(velocity.y) + double(s) * posture.forward.y);
        velocity.z = float(double(velocity.z) + double(s) * posture.forward.z);
    } else if (s != 0.0f) {
        const ozAviate& target = *order.target;
        const ozXyz& tp = target.position.posture.location;
        const ozXyz& tv = target.position.dynamics.velocity;
        // The flight time is taken from the present distance, in a single pass. At 600 units and
        // speed 300 it is 2 seconds: a target moving at 50 is led by 100 units, and the aim is
        // raised by 5 * 2 * 2 = 20 to make up for the bullet's fall.
        const double t = double(approx_distance(tp, muzzle)) / s;
        const ozXyz aim_point(float(tp.x + t * tv.x), float(tp.y + t * tv.y + 5.0 * t * t), float(tp.z + t * tv.z));
        ozXyz toward;
        set_difference(toward, aim_point, muzzle);
        const double n = std::sqrt(double(toward.x) * toward.x + double(toward.y) * toward.y +
                                   double(toward.z) * toward.z);
        // The aimed velocity replaces the shooter's own. With the aim point on the muzzle there is
        // no direction, and the shooter's velocity is kept.
        if (n > 0.0) {
            velocity.x = float(toward.x / n * s);
            velocity.y = float(toward.y / n * s);
            velocity.z = float(toward.z / n * s);
        }
    }
    if (aimed) {
        if (hardpoint.first_value != 0.0f) {
            ozRandom& generator = g_registry.random;
            velocity.x = float(double(velocity.x) + random_spread(generator, hardpoint.first_value));
            velocity.y = float(double(velocity.y) + random_spread(generator, hardpoint.first_value));
            velocity.z = float(double(velocity.z) + random_spread(generator, hardpoint.first_value));
        }
        // A tenth of the last measured miss, an offset from bullet to target, is added to pull the
        // next shots closer.
        velocity.x = float(double(velocity.x) + 0.1 * miss.x);
        velocity.y = float(double(velocity.y) + 0.1 * miss.y);
        velocity.z = float(double(velocity.z) + 0.1 * miss.z);
    }
    // Up to here velocities are per second; emit and exec expect them per frame. Spread and miss
    // must therefore be added before this step.
    scale(velocity, oz_frame_time);
    if (aimed) {
        // The cone is a true angle: the cosine of fast lengths would be
        // up to a tenth short as the gun points between the axes, and a
        // gun that aims within a few degrees could not fire at all there.
        ozXyz direction;
        posture.rotate_vector(hardpoint.direction, direction);
        // cone is a cosine, so a larger value means a narrower cone. The test sees the velocity
        // with spread and correction included, and a NaN angle is refused.
        if (!(cos_angle(direction, velocity) >= hardpoint.cone)) return oz_holiday;
    }
    return oz_ok;
}
