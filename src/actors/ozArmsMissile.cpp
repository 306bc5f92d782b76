// Missiles: the launch solution, the station's launch, the guidance step
// with its boost, seeker and predictors, the warning to the player, the hit
// and the end of a missile.
#include <cmath>

#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"

namespace {
// A station's launch goes through ozOrbit::setup, which enters the missile's body, picks a
// predictor and starts the frame counters; the orbit is then listed in g_arms. exec tests the
// world, judges whether the target is still followed, turns the predictor's two points into rudder
// and elevator, and moves the body. It leaves the squared distance in last_distance_, from which
// hit decides the kill. Both end a missile through finish, which resets the orbit and so frees the
// station for its next launch.
const char kSource[] = "src\\ozArms";

// A missile's last frame against the world: its end point and vector.
constexpr uint32_t kMissileJudge = 0x20000000u;
// On an armament this bit separates the missiles with a closing predictor from those flown by
// predict_ballistic; on a shooter its absence allows the raised launch.
constexpr uint32_t kAir = 0x40000000u;
// In simulator difficulty only armaments with this bit steer without a lock kept by their
// launcher.
constexpr uint32_t kIndividual = 0x00000100u;
// Squared, like last_distance_: the missile destroys its target within 20 units.
constexpr float kKillSquared = 400.0f;
// The seeker keeps a lost target this many frames; a lock-guided missile
// steers this many frames after its launcher's last refresh.
constexpr int32_t kSeekerMemory = 62;
// At 32 frames per second the two memories last just under two seconds and one second.
constexpr int32_t kLockMemory = 32;
// The errors steered on are differences between unit directions, so a difference of 0.25 already
// gives a command of 1.
constexpr double kSteerGain = 4.0;

constexpr int32_t kBurstShort = 0;
constexpr int32_t kBurstMiddle = 1;

double dist2(const ozXyz& a, const ozXyz& b) {
    const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
    return x * x + y * y + z * z;
}

// p + t v + k t^2 a of a body.
ozXyz ahead(const ozAviate& body, double t, double k) {
    // k = 0.5 gives the motion under a constant acceleration, k = 0 leaves that term out.
    const ozXyz& p = body.position.posture.location;
    const ozXyz& v = body.position.dynamics.velocity;
    const ozXyz& a = body.position.dynamics.third;
    const double t2 = k * t * t;
    return ozXyz(float(p.x + t * v.x + t2 * a.x), float(p.y + t * v.y + t2 * a.y), float(p.z + t * v.z + t2 * a.z));
}

// The closing speed: own speed less the target's speed along the own
// direction.
double closing_speed(const ozAviate& own, const ozAviate& target) {
    // With unit directions, a missile at 300 behind a target at 200 on the same course closes at
    // 100, and head-on at 500.
    const ozDynamics& o = own.position.dynamics;
    const ozDynamics& t = target.position.dynamics;
    const double along = double(o.direction.x) * t.direction.x + double(o.direction.y) * t.direction.y +
                         double(o.direction.z) * t.direction.z;
    return double(o.speed) - along * t.speed;
}

// A surface's position p mapped into its range: (0.5 - 0.5 p) low + (0.5 + 0.5 p) high.
float mapped(const ozTripleValue& range, double p) {
    // p is not limited here. For a range of -10 to 30, p = 0 gives 10 and p = 1 gives 30, but p =
    // 4 gives 90; steer_surface does the limiting.
    return float((0.5 - 0.5 * p) * range.low() + (0.5 + 0.5 * p) * range.high());
}

// Adds the mapped command to the present position, so commands build up from frame to frame. In a
// range of -20 to 20, a surface at 5 with p = 0.25 gets 5 more and stands at 10; p = 1 would make
// 25 and is held at 20.
void steer_surface(ozTripleValue& surface, double p) {
    double value = double(surface.get()) + mapped(surface, p);
    if (value < surface.low()) value = surface.low();
    if (value > surface.high()) value = surface.high();
    surface.set(float(value));
}

bool zero_axis(const ozPosture& p) { return is_zero(p.up) || is_zero(p.side); }
}  // namespace

// ---------------------------------------------------------------------------
// Predictors

ozResult predict_closing(int32_t, const ozAviate& own, const ozAviate& target, ozXyz& a, ozXyz& b) {
    // Places both bodies at the same moment, the time to close the present distance, at most 10
    // seconds: 3000 units closed at 500 give 6 seconds, closed at 100 they give the limit. Without
    // a positive closing speed there is no such moment, and the present places are returned.
    const double c = closing_speed(own, target);
    if (!(c > 0.0)) {
        a = own.position.posture.location;
        b = target.position.posture.location;
        return oz_ok;
    }
    const double d = approx_distance(own.position.posture.location, target.position.posture.location);
    const double t = std::fmin(d / c, 10.0);
    a = ahead(own, t, 0.5);
    b = ahead(target, t, 0.5);
    return oz_ok;
}

// Like predict_closing but without the acceleration term, and a closing speed that is not finite
// is reported as a failure.
ozResult predict_closing_linear(int32_t, const ozAviate& own, const ozAviate& target, ozXyz& a, ozXyz& b) {
    const double c = closing_speed(own, target);
    if (!std::isfinite(c)) {
        report_errorf(kSource, __LINE__, "相対速度(%f)を検知しました", c);
        return oz_ng;
    }
    if (!(c > 0.0)) {
        a = own.position.posture.location;
        b = target.position.posture.location;
        return oz_ok;
    }
    const double d = approx_distance(own.position.posture.location, target.position.posture.location);
    const double t = std::fmin(d / c, 10.0);
    a = ahead(own, t, 0.0);
    b = ahead(target, t, 0.0);
    return oz_ok;
}

// On odd frames the points are still filled in but the result is oz_holiday, so exec leaves the
// surfaces as they are. The missile corrects its course only every second frame.
ozResult predict_closing_linear_alternate(int32_t frame, const ozAviate& own, const ozAviate& target, ozXyz& a,
                                          ozXyz& b) {
    const ozResult r = predict_closing_linear(frame, own, target, a, b);
    if (!oz_failed(r) && (frame & 1)) return oz_holiday;
    return r;
}

// Takes the flight time from the missile's own speed and aims above the target's present place,
// without leading its motion. At 600 units and speed 300 the time is 2 seconds and the point lies
// 10 + 20 = 30 units higher. A missile at rest uses time 0 instead of dividing by it.
ozResult predict_ballistic(int32_t, const ozAviate& own, const ozAviate& target, ozXyz& a, ozXyz& b) {
    const double d = approx_distance(own.position.posture.location, target.position.posture.location);
    const double s = own.position.dynamics.speed;
    const double t = s > 0.0 ? d / s : 0.0;
    a = ahead(own, t, 1.0);
    const ozXyz& tp = target.position.posture.location;
    b = ozXyz(tp.x, float(double(tp.y) + 10.0 + 5.0 * t * t), tp.z);
    return oz_ok;
}

// Warns when the target is at most 3 seconds away at the missile's present speed, 900 units at 300
// for example. A steering sum above 2 means that the missile is still turning hard, and gives no
// warning.
ozResult missile_warning(const ozAviate& missile, float sum, const ozAviate& target) {
    if (sum > 2.0f) return oz_ok;
    ozXyz d;
    set_difference(d, target.position.posture.location, missile.position.posture.location);
    const double speed = missile.position.dynamics.speed;
    if (!(speed > 0.0)) return oz_ok;
    return double(approx_length(d)) / speed <= 3.0 ? oz_warning : oz_ok;
}

// ---------------------------------------------------------------------------
// Orbit

ozOrbit::ozOrbit() : ozClass(ozk_orbit) { reset(); }

ozOrbit::~ozOrbit() {
    if (linked_) g_arms.remove(this);
}

// A last_distance_ of 0 stands for "not measured yet" in both exec and hit. order_ is emptied too,
// so callers must first copy whatever they still need from it.
void ozOrbit::reset() {
    order_ = ozArmamentRefer{};
    launch_direction_.zero();
    boost_ = 0;
    seeker_frame_ = -1;
    lock_frame = -1;
    remembered_.zero();
    guided_ = 1;
    last_distance_ = 0.0f;
    predictor_ = nullptr;
}

// Ends the flight without burst, sound or log line, for a station that is being taken down.
void ozOrbit::quiet_end() {
    if (body_.is_entered()) {
        body_.reset_state();
        body_.setdown();
    }
    reset();
}

// Works out the posture at the station, pointing at the target if the hardpoint is aimed and along
// the hardpoint otherwise. An aimed hardpoint needs a target in the order; the callers that choose
// a station check this first.
ozResult ozOrbit::launch_solution(const ozArmamentRefer& order, const ozHardpoint& hardpoint, ozPosture& launch) {
    const ozAviate& shooter = *order.shooter;
    const ozPosture& posture = shooter.position.posture;
    ozXyz at;
    posture.to_world(hardpoint.position, at);
    ozXyz direction;
    const bool aimed = hardpoint.is_aimed();
    if (aimed) {
        set_difference(direction, order.target->position.posture.location, at);
        // A target exactly at the station gives no direction, so the shooter's own is used.
        if (normalize_in_place(direction) != oz_ok) direction = posture.forward;
        const uint32_t kind = shooter.flag() & oz_category_field;
        if (kind != 0 && !(shooter.flag() & kAir) && is_unit_z(hardpoint.direction)) {
            const double h = std::sqrt(double(direction.x) * direction.x + double(direction.z) * direction.z);
            // A surface shooter's forward-facing station climbs at 45 degrees when the line to the
            // target is flatter than that. (0.6, 0, 0.8) has h = 1 and becomes (0.4206, 0.701,
            // 0.5608); steeper lines are kept.
            if (h > 0.701) direction = ozXyz(float(direction.x * 0.701 / h), 0.701f, float(direction.z * 0.701 / h));
        }
    } else {
        posture.rotate_vector(hardpoint.direction, direction);
    }
    launch = posture;
    launch.location = at;
    launch.set_forward(direction, posture);
    if (aimed) {
        ozXyz pointing;
        posture.rotate_vector(hardpoint.direction, pointing);
        // A true angle, as for the guns.
        if (!(cos_angle(pointing, launch.forward) >= hardpoint.cone)) return oz_holiday;
    }
    return oz_ok;
}

// The arguments are tested before reset, so a refused call leaves the orbit as it was. If the body
// cannot enter, the orbit is reset again and its result is passed on.
ozResult ozOrbit::setup(const ozArmamentRefer& order, const ozHardpoint& hardpoint, const ozSilhouette& binding,
                        const ozPosture& launch, int32_t guided) {
    (void)hardpoint;
    if (!order.armaments || !order.shooter || !order.target || !binding.object) {
        report_error(kSource, __LINE__, "orbit:引数の異常");
        return oz_ng;
    }
    reset();
    const ozObject* object = binding.object;
    if (!(object->flag.get() & kAir)) {
        predictor_ = predict_ballistic;
    } else {
        const uint32_t kind = order.shooter->flag() & oz_category_field;
        // Shooters with a category but without the side bit get the full predictor whatever the
        // difficulty; for the others the difficulty decides.
        if (kind != 0 && !(kind & oz_side_bit)) {
            predictor_ = predict_closing;
        } else {
            switch (g_controll.difficulty) {
                case oz_rookie: predictor_ = predict_closing_linear_alternate; break;
                case oz_veteran: predictor_ = predict_closing_linear; break;
                case oz_ace:
                case oz_time_attack:
                case oz_simulator: predictor_ = predict_closing; break;
                default:
                    // The guidance then steers at the present places.
                    report_errorf(kSource, __LINE__, "不正なステイタス(%x)", unsigned(g_controll.difficulty));
                    break;
            }
        }
    }
    order_ = order;
    binding_.object = binding.object;
    binding_.body = binding.body;
    binding_.trail = binding.trail;
    binding_.smoke = binding.smoke;
    body_.silhouette.object = binding.object;
    body_.silhouette.body = binding.body;
    body_.silhouette.trail = binding.trail;
    body_.silhouette.smoke = binding.smoke;

    // The missile starts with the shooter's position record, motion included; only the posture is
    // that of the launch.
    ozPosition start = order.shooter->position;
    start.posture = launch;
    const ozResult entered = body_.enter(kAir, start, nullptr, 0);
    if (oz_failed(entered)) {
        reset();
        return entered;
    }
    body_.prepare(g_arms.air());
    body_.position.posture = launch;

    // Seconds into frames: 0.5 becomes 16. Zero, negative or NaN means no boost, and guidance
    // starts with the first frame.
    const double boost = std::trunc(double(object->constants.coefficient.x) * 32.0);
    boost_ = std::isfinite(boost) && boost > 0.0 ? int32_t(std::fmin(boost, 1e6)) : 0;
    launch_direction_ = launch.forward;
    // Both memories count from the launch, so a lock-guided missile can steer at first without a
    // refresh.
    seeker_frame_ = lock_frame = int32_t(g_controll.frame_counter);
    remembered_ = order.target->position.posture.location;
    guided_ = guided;
    if (zero_axis(body_.position.posture)) report_error(kSource, __LINE__, "姿勢で零ベクター");
    return oz_ok;
}

// Burst and log need the body's place and name, so they come before it leaves and is destroyed.
ozResult ozOrbit::finish() {
    const ozObject* object = binding_.object;
    if (object && !(object->flag.get() & kAir))
        g_audio.play(1, kBurstMiddle);
    else
        g_audio.play(0, kBurstShort);
    g_effect.bursts.request(oz_missile_burst, body_.position.posture.location, body_.burst_size());
    log_located(kSource, __LINE__, format_message("missile(%s)が目標をロストしました", body_.name()));
    const ozResult r = body_.leave(body_.name());
    body_.destroy();
    // Copied because reset empties order_. The ranges are worked out after reset, since in
    // simulator difficulty a station without missiles left counts only while its orbit is in
    // flight.
    ozArmaments* armaments = order_.armaments;
    reset();
    if (g_controll.difficulty == oz_simulator && armaments) armaments->ranges();
    return r;
}

ozResult ozOrbit::exec(int32_t frame) {
    if (!in_flight()) return oz_finish;
    if (!(body_.current_life() > 0.0f)) {
        // A missile without life ends at once, and its station is free again.
        finish();
        return oz_finish;
    }
    if (order_.shooter) order_.shooter->report.count_in_flight();
    ozAviate& target = *order_.target;
    // A target that has left play is lost: it can neither be followed nor
    // destroyed again.
    if (!target.is_entered()) {
        const ozResult r = finish();
        return oz_failed(r) ? r : oz_finish;
    }
    ozXyz& at = body_.position.posture.location;
    const ozXyz& velocity = body_.position.dynamics.velocity;

    ozXyz step;
    set_scaled(step, velocity, oz_frame_time);
    ozCrossVector query(kMissileJudge, nullptr, &at, &step);
    ozCrossAnswer answer(query, 0.0f);
    const ozResult judged = g_hit.judge(query, answer);
    if (judged == oz_hit) {
        // Moves the body to the point of impact, where finish places the burst.
        at = answer.point;
        const ozResult r = finish();
        return oz_failed(r) ? r : oz_finish;
    }

    const ozXyz& there = target.position.posture.location;
    const double d2 = dist2(at, there);
    float sum = 1.0f;
    if (boost_ > 0) {
        --boost_;
        // The engine stops in the last boosted frame, when the counter has just reached 0. Until
        // then the seeker is not consulted and the elevator only holds the climb.
        body_.engine.set_throttle(boost_ == 0 ? 0.0f : 1.0f);
        const double q = std::fmax(0.0, (0.3125 - body_.lift_accel) * 32.0) +
                         (double(launch_direction_.y) - body_.position.dynamics.direction.y);
        body_.elevator.set_position_middle(float(q));
    } else {
        float block[32];
        ozShaftMatrix m(4, 8, block);
        m.set(0, body_.position.posture, nullptr);
        const ozObject* object = binding_.object;
        // 0 means the target is followed, 1 no object, 2 outside the side limit, 4 behind, 5 lost
        // and moving away. Only 5 ends the missile; the others make it steer at the remembered
        // place.
        int state = 0;
        if (!object) {
            state = 1;
        } else if (object->constants.fcs.x == 0.0f) {
            state = last_distance_ != 0.0f && double(last_distance_) < d2 ? 5 : 0;
        } else {
            ozXyz local;
            m.to_local(there, local);
            if (local.z < 0.0f)
                state = 4;
            else
                state = std::fabs(local.x) <= double(local.z) * object->constants.fcs.x ? 0 : 2;
            if (state != 0 && last_distance_ != 0.0f && double(last_distance_) < d2) state = 5;
        }
        // Until the memory runs out, a target lost from view is treated as followed again, which
        // also holds back state 5. Last seen in frame 1000, it is kept through 1062; a target that
        // is down gets no such grace.
        if (state == 0)
            seeker_frame_ = frame;
        else if (!target.is_down() && frame - kSeekerMemory <= seeker_frame_)
            state = 0;
        if (state == 0) remembered_ = there;
        if (state == 5) {
            const ozResult r = finish();
            if (oz_failed(r)) {
                log_located(kSource, __LINE__, format_message("ミサイル(%s)が自爆しました", body_.name()));
                return r;
            }
            return oz_finish;
        }
        // A lock-guided missile steers only while lock_frame is fresh; otherwise its surfaces stay
        // where they were.
        if (guided_ != 0 || frame - kLockMemory <= lock_frame) {
            ozXyz a = at, b = remembered_;
            ozResult r = oz_ok;
            if (state == 0) {
                b = there;
                if (predictor_) r = predictor_(frame, body_, target, a, b);
                if (oz_failed(r)) return r;
            }
            ozXyz ut, uo;
            m.to_local(b, ut);
            m.to_local(a, uo);
            approx_normalize_in_place(ut);
            approx_normalize_in_place(uo);
            double ex, ey;
            // Ahead, the error is the difference between the directions to the two predicted
            // points. Behind, that difference says little about which way to turn, so the full
            // command goes to the target's side.
            if (ut.z >= 0.0f) {
                ex = (double(ut.x) - uo.x) * kSteerGain;
                ey = (double(ut.y) - uo.y) * kSteerGain;
            } else {
                ex = ut.x > 0.0f ? kSteerGain : -kSteerGain;
                ey = ut.y > 0.0f ? kSteerGain : -kSteerGain;
            }
            if (r == oz_ok) {
                steer_surface(body_.rudder, ex);
                steer_surface(body_.elevator, ey);
            }
            sum = float(std::fabs(ex) + std::fabs(ey));
        }
    }
    // This distance was taken before the move, so hit judges the place where the frame began.
    last_distance_ = float(d2);

    ozAir air;
    ozAirData::compute(air, g_arms.air(), at.y, body_.position.dynamics.speed);
    body_.update_missile(air);
    if (zero_axis(body_.position.posture)) report_error(kSource, __LINE__, "姿勢で零ベクター");
    body_.move(0);
    if (boost_ == 0) {
        ozXyz toward;
        // at refers to the body's own location and already holds the place after the move. The
        // body is steered only after the boost and while it flies towards the target.
        set_difference(toward, there, at);
        approx_normalize_in_place(toward);
        if (dot(body_.position.dynamics.direction, toward) > 0.0f) body_.steer();
    }

    if (body_.trail) body_.trail->add_point(body_.position, body_.trail_offset());
    g_effect.markers.attach(mark(sum), &body_.marker);
    body_.record_report(last_distance_);
    return oz_ok;
}

// Picks the marker and, for a missile in warning distance of a player who is not down, also raises
// g_arms.warning. For other targets the marker follows the target's side, not the shooter's.
int32_t ozOrbit::mark(float steering_sum) {
    const ozAviate& target = *order_.target;
    if (&target == g_arms.player()) {
        if (missile_warning(body_, steering_sum, target) != oz_warning) return oz_marker_locked_missile;
        if (!target.is_down()) g_arms.warning = 1;
        return oz_marker_danger_missile;
    }
    return (target.flag() & oz_side_bit) ? oz_marker_friend_missile : oz_marker_enemy_missile;
}

// Relies on the distance left by exec. An orbit that has finished has no target any more, and
// calling this on it is reported as an error.
ozResult ozOrbit::hit(int32_t) {
    if (!order_.target) {
        report_error(kSource, __LINE__, "orbit:目標が未設定");
        return oz_ng;
    }
    // Not measured yet (launched after this frame's motion): no hit.
    if (last_distance_ > kKillSquared || last_distance_ == 0.0f) return oz_ok;
    ozAviate& target = *order_.target;
    if (is_develop_mode()) {
        log_located(kSource, __LINE__,
                    format_message("hit!%1x=>%1x[%6.2f:%6.2f:%6.2f@%6.2f]", unsigned((body_.flag() >> 28) & 7u),
                                   unsigned((target.flag() >> 28) & 7u), std::sqrt(double(last_distance_)),
                                   double(body_.engine.thrust.get()), double(body_.position.dynamics.speed),
                                   double(body_.position.posture.location.y)));
    }
    // Must come before finish, which empties the order it reads.
    arms_kill(order_);
    log_located(kSource, __LINE__, format_message("missile(%s)が目標に命中しました", body_.name()));
    finish();
    return oz_finish;
}

// ---------------------------------------------------------------------------
// Missile station

ozMissile::~ozMissile() {
    // Unlisted first, so that g_arms no longer holds the orbit when its flight is ended.
    if (orbit.is_linked()) g_arms.remove(&orbit);
    orbit.quiet_end();
}

// The count is cleared first, so a station whose arguments are refused has nothing to launch.
ozResult ozMissile::init(const ozHardpoint* hardpoint, ozTextureLink* textures) {
    missiles = 0;
    if (!hardpoint || !textures) {
        report_error(kSource, __LINE__, "missile:引数の異常");
        return oz_ng;
    }
    binding.clear();
    binding.object = hardpoint->armament();
    binding.body = textures->at(hardpoint->name_index());
    binding.trail = textures->at(hardpoint->trail_index());
    binding.smoke = textures->at(hardpoint->smoke_index());
    missiles = g_controll.weapon_load(hardpoint->count());
    return oz_ok;
}

// A station has one missile in the air at a time and answers oz_empty until that one has ended.
// The caller takes the missile off the count, and only on oz_ok.
ozResult ozMissile::launch(const ozArmamentRefer& order, const ozHardpoint& hardpoint,
                           const ozPosture& launch_posture) {
    if (orbit.in_flight()) return oz_empty;
    int32_t guided = 1;
    if (g_controll.difficulty == oz_simulator)
        guided = binding.object && (binding.object->flag.get() & kIndividual) ? 1 : 0;
    const ozResult r = orbit.setup(order, hardpoint, binding, launch_posture, guided);
    if (r != oz_ok) return r;
    return g_arms.add_orbit(&orbit);
}
