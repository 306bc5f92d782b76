// Weapons: stations and ranges from an object's hardpoints, the gun whose
// turn it is, bullets under gravity and their hits, the lock list, the
// missile predictors, the spread.
#include "actors/ozArms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/ozActorsTest.h"
#include "actors/ozHit.h"
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

const char kGun[] = "name: M61\nlife: 2\nthrottle: 0 1000 1000\nFCS:\t0 0 1500\n";
// Two guns: the first aimed within a narrow cone backwards, the second
// fixed, at 5 ahead and 1 aside of the body.
const char kShooter[] =
    "name: SHOOTER\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nFCS:\t0.3 0.3 3000\nlife: 100\n"
    "hardpoint_array: 2\n\t@gun\t-1 0 5\tM61 3\t0 0.99\t0 0 -1\n\t@gun\t1 0 5\tM61 2\t0 1\t0 0 1\n";

struct Arms : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozTestLists lists;
    ozObjectLink loaded;
    ozAirData air;
    ozAviate shooter, target;
    ozArmaments arms;

    void SetUp() override {
        g_controll.weapon_load_factor = 10;
        g_controll.difficulty = oz_ace;
        dir.write("data/private/.keep", "");
        dir.write("data/public/m61.txt", kGun);
        ozHandle gun("", "m61.txt", "r");
        loaded.append(new ozObject(gun, "", lists.geometries));
        ozObject* s = lists.object(dir, kShooter, "shooter.txt");
        ASSERT_EQ(oz_ok, s->arm(&loaded, &air));
        lists.object(dir, "name: BUNKER\nbox:\t-5 0 -5\t5 5 5\nlife: 1\n", "bunker.txt");
        ASSERT_EQ(oz_ok, shooter.setup("S", &lists.objects, "SHOOTER", &lists.textures, nullptr));
        ASSERT_EQ(oz_ok, target.setup("T", &lists.objects, "BUNKER", &lists.textures, nullptr));
        ozPosition p;
        p.posture.location = ozXyz(0, 500, 0);
        shooter.enter(0x50000000u, p, nullptr, 0);
        p.posture.location = ozXyz(0, 500, 800);
        target.enter(0x70000000u, p, nullptr, 0);
        ASSERT_EQ(oz_ok, arms.setup(&shooter, &lists.textures));
        g_arms.start(nullptr, &air);
        g_total_report.clear_all();
    }
    void TearDown() override {
        arms.setdown();
        g_arms.stop();
        EXPECT_TRUE(g_arms.is_initial());
        loaded.release_all();
        g_total_report.clear_all();
    }
};

TEST_F(Arms, StationsShotsAndRanges) {
    ASSERT_EQ(2, arms.guns());
    EXPECT_EQ(30, arms.gun_ammo(0));
    EXPECT_EQ(20, arms.gun_ammo(1));
    EXPECT_FLOAT_EQ(1000.0f, arms.bullet_speed());
    // The guns give only a third range: 1500, within the shooter's 3000;
    // the first two come from the shooter.
    EXPECT_FLOAT_EQ(1500.0f, arms.air_ranges.z);
    EXPECT_FLOAT_EQ(0.3f, arms.air_ranges.x);
    EXPECT_FLOAT_EQ(1500.0f, arms.gun_range);
    // No weapon with anything left: the shooter's own values.
    arms.gun(0)->shots = arms.gun(1)->shots = 0;
    ASSERT_EQ(oz_ok, arms.ranges());
    EXPECT_FLOAT_EQ(3000.0f, arms.air_ranges.z);
    EXPECT_FLOAT_EQ(3000.0f, arms.gun_range);
}

TEST_F(Arms, TheGunWhoseTurnItIsPaysForTheShot) {
    // Only the second gun can point at the target ahead: the bullet leaves
    // its muzzle but is the first gun's.
    ASSERT_EQ(oz_ok, arms.fire(&shooter, &target));
    EXPECT_EQ(29, arms.gun_ammo(0));
    EXPECT_EQ(20, arms.gun_ammo(1));
    ASSERT_EQ(1, arms.gun(0)->trajectory.count());
    EXPECT_FLOAT_EQ(1.0f, arms.gun(0)->trajectory.head(0).x);
    EXPECT_EQ(1, arms.next_gun);
    // The next call is the second gun's.
    ASSERT_EQ(oz_ok, arms.fire(&shooter, &target));
    EXPECT_EQ(19, arms.gun_ammo(1));
    EXPECT_EQ(0, arms.next_gun);
    // A gun without shots answers "@empty" and passes the turn on.
    arms.gun(0)->shots = 0;
    EXPECT_EQ(oz_empty, arms.fire(&shooter, &target));
    EXPECT_EQ(1, arms.next_gun);
}

// A gun that aims itself within about 4.4 degrees of the nose fires at a
// target 3 degrees off it and not at one 6 degrees off, whichever way the
// shooter points: along an axis, between the axes, diving between them.
TEST_F(Arms, AnAimedGunsConeIsTheSameWhicheverWayItPoints) {
    ozObject* o = lists.object(dir,
                               "name: AIMER\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nFCS:\t0.3 0.3 3000\nlife: 100\n"
                               "hardpoint_array: 1\n\t@gun\t0 0 5\tM61 3\t0 0.997\t0 0 1\n",
                               "aimer.txt");
    ASSERT_EQ(oz_ok, o->arm(&loaded, &air));
    ozAviate aimer;
    ASSERT_EQ(oz_ok, aimer.setup("A", &lists.objects, "AIMER", &lists.textures, nullptr));
    ozPosition p;
    aimer.enter(0x50000000u, p, nullptr, 0);
    ozArmaments gun;
    ASSERT_EQ(oz_ok, gun.setup(&aimer, &lists.textures));
    const ozXyz ways[] = {ozXyz(0, 0, 1), ozXyz(0.7071f, 0, 0.7071f), ozXyz(0.6f, -0.52f, 0.6f)};
    for (const ozXyz& way : ways) {
        ozPosture& at = aimer.position.posture;
        at.location = ozXyz(0, 1000, 0);
        at.forward = way;
        at.up = ozXyz(0, 1, 0);
        at.orthonormalize();
        for (const float degrees : {3.0f, 6.0f}) {
            SCOPED_TRACE(testing::Message() << way.x << " " << way.y << " " << way.z << " at " << degrees);
            const double a = degrees * 3.14159265358979 / 180.0;
            // Off to the side of the nose (the rounds' fall lies across it).
            const ozXyz& f = at.forward;
            const ozXyz& s = at.side;
            target.position.posture.location =
                ozXyz(float(at.location.x + 800 * (std::cos(a) * f.x + std::sin(a) * s.x)),
                      float(at.location.y + 800 * (std::cos(a) * f.y + std::sin(a) * s.y)),
                      float(at.location.z + 800 * (std::cos(a) * f.z + std::sin(a) * s.z)));
            EXPECT_EQ(degrees < 4.0f ? oz_ok : oz_unknown, gun.fire(&aimer, &target));
        }
    }
    gun.setdown();
    aimer.setdown();
}

TEST_F(Arms, ABulletFallsAndItsTracerTrailsOneFrame) {
    ASSERT_EQ(oz_ok, arms.fire(&shooter, nullptr));
    const ozTrajectory& t = arms.gun(0)->trajectory;
    const ozXyz muzzle = t.head(0);
    EXPECT_FLOAT_EQ(5.0f, muzzle.z);
    EXPECT_FLOAT_EQ(5.0f - 31.25f, t.tail(0).z);
    ASSERT_EQ(oz_ok, g_arms.exec());
    EXPECT_FLOAT_EQ(muzzle.z, t.tail(0).z);
    ASSERT_EQ(oz_ok, g_arms.exec());
    const double g = 0.009765625;
    EXPECT_FLOAT_EQ(5.0f + 62.5f, t.head(0).z);
    EXPECT_NEAR(500.0 - 3 * g, t.head(0).y, 1e-4);
    EXPECT_EQ(2 * 32 - 2, t.bullet(0).life);
}

TEST_F(Arms, ABulletThatReachesItsTargetKillsIt) {
    ASSERT_EQ(oz_ok, arms.fire(&shooter, &target));
    // 800 ahead at 31.25 a frame: about 25 frames.
    for (int frame = 0; frame < 40 && !target.is_down(); ++frame) {
        ASSERT_EQ(oz_ok, g_arms.exec());
        ASSERT_EQ(oz_ok, g_arms.hit());
    }
    EXPECT_TRUE(target.is_down());
    EXPECT_EQ(1, shooter.report.hits_scored);
    EXPECT_EQ(1, target.report.destructions);
    EXPECT_EQ(1, g_total_report.counter(8));   // hits of "@cobalt"
    EXPECT_EQ(1, g_total_report.counter(10));  // "@blood" destroyed
    EXPECT_TRUE(log.has("target(T)が破壊されました"));
    EXPECT_EQ(0, arms.gun(0)->trajectory.count());
}

TEST_F(Arms, BulletsIntoTheFloorEndThere) {
    shooter.position.posture.location = ozXyz(0, 1, 0);
    shooter.position.posture.forward = ozXyz(0, -0.6f, 0.8f);
    shooter.position.posture.up = ozXyz(0, 0.8f, 0.6f);
    ASSERT_EQ(oz_ok, arms.fire(&shooter, nullptr));
    ASSERT_EQ(oz_ok, g_arms.exec());
    ASSERT_EQ(oz_ok, g_arms.hit());
    EXPECT_EQ(0, arms.gun(0)->trajectory.count());
    EXPECT_TRUE(g_arms.is_initial() || arms.gun(0)->trajectory.count() == 0);
}

TEST_F(Arms, ADeadBulletIsReportedAndDroppedWithoutStoppingTheRest) {
    loaded.first()->aircraft.life.set(0.01f);
    ASSERT_EQ(oz_ok, arms.fire(&shooter, nullptr));
    EXPECT_EQ(0, arms.gun(0)->trajectory.bullet(0).life);
    EXPECT_EQ(oz_ok, g_arms.exec());
    EXPECT_TRUE(log.has("寿命の尽きた弾丸"));
    EXPECT_EQ(0, arms.gun(0)->trajectory.count());
    EXPECT_EQ(oz_ok, g_arms.exec());
    EXPECT_TRUE(g_arms.is_initial());
}

TEST_F(Arms, TheGunSightShowsWhereTheRoundsPassTheTargetInGunRange) {
    ozArmamentReport report;
    auto sighted = [&] { return g_effect.markers.lists[oz_marker_sight].index_of(&report.sight()) >= 0; };
    // At rest, a target at rest 800 ahead: the rounds at 1000 per second
    // pass it after 0.8 s, 5 x 0.8^2 lower.
    g_effect.prepare();
    ASSERT_EQ(oz_ok, report.armament_list(&arms, &shooter, &target));
    EXPECT_TRUE(sighted());
    EXPECT_NEAR(0.0, report.sight_point.x, 1e-3);
    EXPECT_NEAR(496.8, report.sight_point.y, 0.05);
    EXPECT_NEAR(800.0, report.sight_point.z, 1.0);
    EXPECT_EQ(&shooter.position.posture.forward, report.sight().shaft);
    // Beyond the gun's 1500: no sight.
    target.position.posture.location.z = 2000.0f;
    g_effect.prepare();
    ASSERT_EQ(oz_ok, report.armament_list(&arms, &shooter, &target));
    EXPECT_FALSE(sighted());
    // Guns without rounds have no sight either.
    target.position.posture.location.z = 800.0f;
    arms.gun(0)->shots = arms.gun(1)->shots = 0;
    g_effect.prepare();
    EXPECT_EQ(oz_unknown, report.armament_list(&arms, &shooter, &target));
    EXPECT_FALSE(sighted());
    g_effect.prepare();
}

TEST(LockList, KeepsDistancesInOrder) {
    ozAviate a, b, c, d;
    ozArmaments arms;
    const struct {
        float distances[3];
        float offered;
        float expected[3];
        ozResult result;
    } cases[] = {
        {{100, 200, 300}, 150, {100, 150, 200}, oz_ok},
        {{100, 200, 300}, 400, {100, 200, 300}, oz_unknown},
        {{100, 200, 0}, 200, {100, 200, 200}, oz_ok},  // the same distance stays in front
        {{100, 0, 0}, 50, {50, 100, 0}, oz_ok},
    };
    ozAviate* bodies[3] = {&a, &b, &c};
    for (const auto& k : cases) {
        ozMemoEntry entries[oz_memo_entries];
        for (int i = 0; i < 3; ++i)
            if (k.distances[i] > 0) entries[i] = {bodies[i], k.distances[i], 0};
        ozLockArgument argument{3, entries};
        EXPECT_EQ(k.result, arms.lock_list(0, &d, k.offered, argument)) << k.offered;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(k.expected[i], entries[i].body ? entries[i].distance : 0) << i;
        EXPECT_EQ(nullptr, entries[3].body);
    }
}

TEST(Predictors, AimAheadOfAStraightTarget) {
    ozAviate own, target;
    own.position.posture.location = ozXyz(0, 0, 0);
    own.position.dynamics.velocity = ozXyz(0, 0, 300);
    own.position.dynamics.direction = ozXyz(0, 0, 1);
    own.position.dynamics.speed = 300;
    target.position.posture.location = ozXyz(0, 0, 1000);
    target.position.dynamics.velocity = ozXyz(100, 0, 0);
    target.position.dynamics.direction = ozXyz(1, 0, 0);
    target.position.dynamics.speed = 100;
    ozXyz a, b;
    ASSERT_EQ(oz_ok, predict_closing(0, own, target, a, b));
    EXPECT_NEAR(1000.0f, a.z, 1e-2);
    EXPECT_NEAR(1000.0f / 3.0f, b.x, 1e-2);
    ASSERT_EQ(oz_ok, predict_closing_linear(0, own, target, a, b));
    EXPECT_NEAR(1000.0f / 3.0f, b.x, 1e-2);
    EXPECT_EQ(oz_holiday, predict_closing_linear_alternate(1, own, target, a, b));
    EXPECT_EQ(oz_ok, predict_closing_linear_alternate(2, own, target, a, b));
    // Lead is capped at 10 s; a target running away gives the present places.
    target.position.dynamics.direction = ozXyz(0, 0, 1);
    target.position.dynamics.speed = 400;
    ASSERT_EQ(oz_ok, predict_closing(0, own, target, a, b));
    EXPECT_FLOAT_EQ(1000.0f, b.z);
    EXPECT_FLOAT_EQ(0.0f, b.x);
    // The ballistic one lifts the target by 10 + 5 t^2, t = d / speed.
    ASSERT_EQ(oz_ok, predict_ballistic(0, own, target, a, b));
    const double t = 1000.0 / 300.0;
    EXPECT_NEAR(10.0 + 5.0 * t * t, b.y, 1e-3);
    // A closing speed that is not a number is refused.
    own.position.dynamics.speed = NAN;
    ozTestDialog dialog;
    EXPECT_EQ(oz_ng, predict_closing_linear(0, own, target, a, b));
}

TEST(Spread, DrawsFromTheGeneratorWithinTheSpread) {
    ozRandom generator(20021216);
    ozRandom same(20021216);
    for (int i = 0; i < 50; ++i) {
        const float v = random_spread(generator, 3.0f);
        EXPECT_FLOAT_EQ(float(double(same.random_step()) * 3.0 / 4096.0), v);
        EXPECT_LE(std::fabs(v), 3.0f);
    }
    // A negative spread answers minus a draw after the first positive one.
    for (int i = 0; i < 20; ++i) EXPECT_LE(std::fabs(random_spread(generator, -2.0f)), 2.0f);
}

}  // namespace

namespace {

// A launcher of one air-to-air missile station at a target ahead.
const char kMissile[] =
    "name: AAM\nflag: @air\nbox:\t-0.2 -0.2 -1.5\t0.2 0.2 1.5\nFCS:\t0.5 0.5 4000\ncoefficient:\t1 1 1\n"
    "lift:\t60000\nrate:\t0.02\nstabilize:\t60\nweight: 0 100 100\ndrag:\t100\nlife: 12\nram: 0\n"
    "elevator: -200 0 200\nrudder: -200 0 200\nthrottle: 0 6000 16000\nthrust: 0 0 16000\n"
    "trail_geometry:\t0.5 0 -1.5\ntrail_texture_name: MISSILE_TRAIL\n";
const char kLauncher[] =
    "name: LAUNCHER\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nFCS:\t0.3 0.3 3000\nlife: 100\n"
    "hardpoint_array: 1\n\t@primary\t0 -1 0\tAAM 1\t0 1\t0 0 1\n";

struct Missiles : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozTestLists lists;
    ozObjectLink loaded;
    ozAirData air;
    ozAviate shooter, target;
    ozArmaments arms;
    ozMemoEntry entry;

    void SetUp() override {
        g_controll.weapon_load_factor = 1;
        g_controll.frame_counter = 100;
        dir.write("data/private/.keep", "");
        dir.write("data/public/aam.txt", kMissile);
        ozHandle file("", "aam.txt", "r");
        loaded.append(new ozObject(file, "", lists.geometries));
        // The trail's texture is bound, as a mission binds it, but not
        // loaded (there is no device here).
        dir.write("data/public/fx.png", "-");
        lists.textures.append(new ozTexture("MISSILE_TRAIL", 8, "fx.png"));
        ozObject* launcher = lists.object(dir, kLauncher, "launcher.txt");
        ASSERT_EQ(oz_ok, launcher->arm(&loaded, &air));
        ozHardpoint* station = launcher->hardpoints.at(0);
        station->set_indices(-1, lists.textures.find_index(station->trail_texture_name()), -1);
        lists.object(dir, "name: BANDIT\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nlife: 10\n", "bandit.txt");
        ASSERT_EQ(oz_ok, shooter.setup("S", &lists.objects, "LAUNCHER", &lists.textures, nullptr));
        ASSERT_EQ(oz_ok, target.setup("T", &lists.objects, "BANDIT", &lists.textures, nullptr));
        ozPosition p;
        p.posture.location = ozXyz(0, 1000, 0);
        p.dynamics.velocity = ozXyz(0, 0, 200);
        p.update_speed();
        shooter.enter(0x50000000u, p, nullptr, 0);
        p.posture.location = ozXyz(0, 1000, 2000);
        target.enter(0x70000000u, p, nullptr, 0);
        ASSERT_EQ(oz_ok, arms.setup(&shooter, &lists.textures));
        g_arms.start(nullptr, &air);
        entry = {&target, 0.0f, 0};
        g_total_report.clear_all();
    }
    void TearDown() override {
        arms.setdown();
        g_arms.stop();
        EXPECT_TRUE(g_arms.is_initial());
        loaded.release_all();
        g_controll.difficulty = oz_rookie;
        g_controll.weapon_load_factor = 10;
        g_effect.prepare();
        g_effect.trails.release_all();
    }

    // The marker list the missile's body stands in, or -1.
    int32_t marker_of(const ozAviate& body) const {
        for (int32_t k = 0; k < oz_marker_kinds; ++k)
            if (g_effect.markers.lists[k].index_of(&body.marker) >= 0) return k;
        return -1;
    }
    // One frame of the arms manager's motion.
    ozResult step() {
        ++g_controll.frame_counter;
        g_effect.prepare();
        return g_arms.exec();
    }
};

TEST_F(Missiles, ThePredictorFollowsTheLaunchersSideAndTheDifficulty) {
    const struct {
        uint32_t difficulty;
        uint32_t shooter;
        ozPredictor predictor;
    } cases[] = {
        {oz_rookie, 0x50000000u, predict_closing},  // the player's side: always the best
        {oz_rookie, 0x70000000u, predict_closing_linear_alternate},
        {oz_veteran, 0x70000000u, predict_closing_linear},
        {oz_simulator, 0x70000000u, predict_closing},
        {0u, 0x70000000u, nullptr},  // no difficulty chosen: no predictor, reported
    };
    for (const auto& c : cases) {
        g_controll.difficulty = c.difficulty;
        ozPosition p = shooter.position;
        shooter.leave("S");
        shooter.enter(c.shooter, p, nullptr, 0);
        arms.missile(0)->missiles = 2;
        ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target)) << std::hex << c.difficulty;
        const ozOrbit& orbit = arms.missile(0)->orbit;
        EXPECT_EQ(c.predictor, orbit.predictor()) << std::hex << c.difficulty;
        EXPECT_EQ(32, orbit.boost_frames());
        EXPECT_EQ(&g_arms.find(&target)->position, &orbit.body().position);
        // A station whose missile flies is not chosen again, though it has
        // one more: no launch, and not the answer of a spent station.
        EXPECT_EQ(oz_unknown, arms.launch(&shooter, &entry, &target));
        EXPECT_EQ(1, arms.missile_count(0));
        arms.missile(0)->orbit.quiet_end();
        g_arms.stop();
    }
    EXPECT_TRUE(log.has("不正なステイタス(0)"));
}

// In the simulator a missile without "@individual" is lock-guided: after
// its boost it steers only while its launcher refreshed the lock within the
// last 32 frames.
TEST_F(Missiles, ALockGuidedMissileSteers32FramesAfterTheLastRefresh) {
    g_controll.difficulty = oz_simulator;
    // The target off to the side, inside the seeker's cone: a missile that
    // steers turns its rudder toward it.
    ozPosition p = target.position;
    p.posture.location = ozXyz(400, 1000, 2000);
    target.leave("T");
    target.enter(0x70000000u, p, nullptr, 0);
    ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    ozOrbit& orbit = arms.missile(0)->orbit;
    ASSERT_EQ(0, orbit.guided());
    while (orbit.boost_frames() > 0) ASSERT_EQ(oz_ok, step());
    const struct {
        int32_t since;  // frames from the refresh to the guidance step
        bool steers;
    } cases[] = {{33, false}, {32, true}};
    for (const auto& c : cases) {
        const int32_t frame = int32_t(g_controll.frame_counter) + 1;
        orbit.lock_frame = frame - c.since;
        const float rudder = orbit.body().rudder.get();
        ASSERT_EQ(oz_ok, step()) << c.since;
        EXPECT_EQ(c.steers, orbit.body().rudder.get() != rudder) << c.since;
    }
}

TEST_F(Missiles, AMissileFliesToItsTargetAndKillsIt) {
    g_controll.difficulty = 0;  // steered at the present places, never through no predictor
    ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    EXPECT_EQ(0, arms.missile_count(0));
    for (int frame = 0; frame < 32 * 12 && !g_arms.is_initial(); ++frame) {
        ++g_controll.frame_counter;
        ASSERT_EQ(oz_ok, g_arms.exec());
        ASSERT_EQ(oz_ok, g_arms.hit());
    }
    EXPECT_TRUE(g_arms.is_initial());
    EXPECT_TRUE(target.is_down());
    EXPECT_TRUE(log.has("missile(AAM)が目標に命中しました"));
    EXPECT_EQ(1, shooter.report.hits_scored);
    // Without a target nothing is launched.
    EXPECT_EQ(oz_unknown, arms.launch(&shooter, &entry, nullptr));
}

// A launch wants the station free, a missile of the target's kind and the
// target within the missile's reach; the station's row is lit (in range)
// exactly when a launch would go. On the nose the quick measure of distance
// is the true one.
TEST_F(Missiles, ALaunchWantsAFreeStationTheTargetsKindAndTheReach) {
    const ozArmamentRefer order{&arms, &shooter, &target};
    const struct {
        const char* what;
        uint32_t flag;
        float ahead;
        ozResult answer;
    } cases[] = {
        {"just within the AAM's 4000", 0x70000000u, 3990.0f, oz_ok},
        {"just beyond it", 0x70000000u, 4010.0f, oz_unknown},
        {"on the ground", 0x30000000u, 2000.0f, oz_unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ozPosition p = target.position;
        p.posture.location = ozXyz(0, 1000, c.ahead);
        target.leave("T");
        target.enter(c.flag, p, nullptr, 0);
        EXPECT_EQ(c.answer == oz_ok ? 1 : 0, arms.in_range(order, ozk_primary));
        EXPECT_EQ(c.answer, arms.launch(&shooter, &entry, &target));
        EXPECT_EQ(c.answer == oz_ok ? 0 : 1, arms.missile_count(0));
        arms.missile(0)->orbit.quiet_end();
        g_arms.stop();
        arms.missile(0)->missiles = 1;
    }

    // The station is busy while its missile flies, and free once it ends.
    ozPosition p = target.position;
    p.posture.location = ozXyz(0, 1000, 2000);
    target.leave("T");
    target.enter(0x70000000u, p, nullptr, 0);
    arms.missile(0)->missiles = 2;
    ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    EXPECT_EQ(0, arms.in_range(order, ozk_primary));
    EXPECT_EQ(oz_unknown, arms.launch(&shooter, &entry, &target));
    arms.missile(0)->orbit.quiet_end();
    g_arms.stop();
    EXPECT_EQ(1, arms.in_range(order, ozk_primary));
    EXPECT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    EXPECT_EQ(0, arms.missile_count(0));
    arms.missile(0)->orbit.quiet_end();
    g_arms.stop();
}

// An aimed station launches within its cone, a true angle (cos 0.5: 60
// degrees) between the station's direction and the line to the target.
TEST_F(Missiles, AnAimedStationLaunchesOnlyWithinItsCone) {
    ozObject* o = lists.object(dir,
                               "name: AIMER\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nFCS:\t0.3 0.3 3000\nlife: 100\n"
                               "hardpoint_array: 1\n\t@primary\t0 -1 0\tAAM 1\t0 0.5\t0 0 1\n",
                               "aimer.txt");
    ASSERT_EQ(oz_ok, o->arm(&loaded, &air));
    ozHardpoint* station = o->hardpoints.at(0);
    station->set_indices(-1, lists.textures.find_index(station->trail_texture_name()), -1);
    ozAviate aimer;
    ASSERT_EQ(oz_ok, aimer.setup("A", &lists.objects, "AIMER", &lists.textures, nullptr));
    aimer.enter(0x50000000u, shooter.position, nullptr, 0);
    ozArmaments aimed;
    ASSERT_EQ(oz_ok, aimed.setup(&aimer, &lists.textures));
    const ozArmamentRefer order{&aimed, &aimer, &target};
    // The station's place, 1 below the body, and the nose along z.
    const ozXyz at(0, 999, 0);
    for (const float degrees : {59.0f, 61.0f}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * 3.14159265358979 / 180.0;
        for (const float side : {1.0f, -1.0f}) {
            ozPosition p = target.position;
            p.posture.location = ozXyz(float(at.x + side * 1000 * std::sin(a)), at.y, float(at.z + 1000 * std::cos(a)));
            target.leave("T");
            target.enter(0x70000000u, p, nullptr, 0);
            const bool within = degrees < 60.0f;
            EXPECT_EQ(within ? 1 : 0, aimed.in_range(order, ozk_primary)) << side;
            EXPECT_EQ(within ? oz_ok : oz_unknown, aimed.launch(&aimer, &entry, &target)) << side;
            aimed.missile(0)->orbit.quiet_end();
            g_arms.stop();
            aimed.missile(0)->missiles = 1;
        }
    }
    // Above and below the nose as well.
    for (const float degrees : {59.0f, 61.0f}) {
        const double a = degrees * 3.14159265358979 / 180.0;
        ozPosition p = target.position;
        p.posture.location = ozXyz(at.x, float(at.y - 1000 * std::sin(a)), float(at.z + 1000 * std::cos(a)));
        target.leave("T");
        target.enter(0x70000000u, p, nullptr, 0);
        EXPECT_EQ(degrees < 60.0f ? 1 : 0, aimed.in_range(order, ozk_primary)) << degrees;
        aimed.missile(0)->orbit.quiet_end();
        g_arms.stop();
    }
    aimed.setdown();
    aimer.setdown();
}

// Of the missile rows that could launch, only the one a launch would use
// is lit: the third kind before the second, the second before the first.
TEST_F(Missiles, OneMissileRowIsLitAtATime) {
    ozObject* o = lists.object(dir,
                               "name: TRIPLE\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nFCS:\t0.3 0.3 3000\nlife: 100\n"
                               "hardpoint_array: 3\n\t@primary\t-1 -1 0\tAAM 1\t0 1\t0 0 1\n"
                               "\t@secondary\t1 -1 0\tAAM 1\t0 1\t0 0 1\n\t@thirdly\t0 -1 0\tAAM 1\t0 1\t0 0 1\n",
                               "triple.txt");
    ASSERT_EQ(oz_ok, o->arm(&loaded, &air));
    ozAviate triple;
    ASSERT_EQ(oz_ok, triple.setup("3", &lists.objects, "TRIPLE", &lists.textures, nullptr));
    triple.enter(0x50000000u, shooter.position, nullptr, 0);
    ozArmaments three;
    ASSERT_EQ(oz_ok, three.setup(&triple, &lists.textures));
    const struct {
        int32_t loaded[3];  // primary, secondary, thirdly
        uint32_t lit[3];
    } cases[] = {
        {{1, 1, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}}, {{1, 0, 1}, {0, 0, 1}},
        {{0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (int k = 0; k < 3; ++k) three.missile(k)->missiles = c.loaded[k];
        ozArmamentReport report;
        ASSERT_EQ(oz_ok, report.armament_list(&three, &triple, &target));
        const uint32_t lit[3] = {report.rows[ozk_primary - ozk_armament0].in_range,
                                 report.rows[ozk_secondary - ozk_armament0].in_range,
                                 report.rows[ozk_thirdly - ozk_armament0].in_range};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.lit[k], lit[k]) << k << ": " << c.loaded[0] << c.loaded[1] << c.loaded[2];
    }
    three.setdown();
    triple.setdown();
}

TEST_F(Missiles, EveryMissileIsMarkedByItsTargetAndTheDanger) {
    const struct {
        bool at_player;
        uint32_t target_flag;
        float distance;
        bool player_down;
        int32_t marker;
        int32_t warning;
    } cases[] = {
        {true, 0x50000000u, 400, false, oz_marker_danger_missile, 1},  // within 3 s and on course
        {true, 0x50000000u, 2000, false, oz_marker_locked_missile, 0},
        {true, 0x50000000u, 400, true, oz_marker_danger_missile, 0},  // the alarm is not for a jet that is down
        {false, 0x70000000u, 2000, false, oz_marker_friend_missile, 0},
        {false, 0x40000000u, 2000, false, oz_marker_enemy_missile, 0},
    };
    for (const auto& c : cases) {
        ozPosition p = target.position;
        p.posture.location = ozXyz(0, 1000, c.distance);
        target.leave("T");
        target.enter(c.target_flag, p, nullptr, 0);
        if (c.player_down) target.destroy();
        g_arms.start(c.at_player ? &target : nullptr, &air);
        ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target)) << c.distance;
        const ozAviate& missile = arms.missile(0)->orbit.body();
        ASSERT_EQ(c.warning ? oz_warning : oz_ok, step()) << c.distance;
        EXPECT_EQ(c.marker, marker_of(missile)) << c.distance;
        EXPECT_EQ(c.warning, g_arms.warning);
        g_arms.stop();
        arms.missile(0)->missiles = 1;
    }
}

TEST_F(Missiles, AMissilesTrailGrowsEveryFrameAndItsShooterCountsItInFlight) {
    ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    const ozAviate& missile = arms.missile(0)->orbit.body();
    ASSERT_NE(nullptr, missile.trail);
    ozTrail* trail = missile.trail;
    EXPECT_EQ(0, shooter.report.weapons_in_flight());
    ozXyz last;
    for (int frame = 1; frame <= 10; ++frame) {
        ASSERT_EQ(oz_ok, step());
        EXPECT_EQ(2 * frame, trail->count);
        // The newest pair lies across the missile's tail, half a unit to
        // either side.
        const ozLine* newest = trail->point(0);
        ASSERT_NE(nullptr, newest);
        const ozXyz& at = missile.position.posture.location;
        EXPECT_NEAR(at.z - 1.5, (newest->p0.z + newest->p1.z) / 2, 0.05);
        EXPECT_NEAR(1.0, approx_distance(newest->p0, newest->p1), 0.05);
        EXPECT_GT(at.z, last.z);
        last = at;
        EXPECT_EQ(1, shooter.report.weapons_in_flight());
        EXPECT_EQ(0, target.report.weapons_in_flight());
    }
    // Bullets in flight count too, one for each gun's trajectory (these
    // take their life from the missile's object).
    const ozArmamentRefer order{&arms, &shooter, &target};
    const ozXyz muzzle = shooter.position.posture.location, velocity(0, 0, 30);
    const ozHardpoint* station = shooter.object()->hardpoints.at(0);
    ozTrajectory bullets;
    ASSERT_EQ(oz_ok, bullets.emit_linked(order, station, station->armament(), muzzle, velocity));
    ASSERT_EQ(oz_ok, step());
    EXPECT_EQ(2, shooter.report.weapons_in_flight());
    // Once nothing flies the count is 0 again; the trail, let go, runs out
    // in the effects.
    g_arms.remove(&bullets);
    arms.missile(0)->orbit.finish();
    EXPECT_TRUE(trail->abandoned);
    ASSERT_EQ(oz_ok, step());
    EXPECT_EQ(0, shooter.report.weapons_in_flight());
}

TEST_F(Missiles, AMissileWhoseTargetHasLeftPlayIsLostAndKillsNothing) {
    ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    ASSERT_EQ(oz_ok, step());
    target.leave("T");
    EXPECT_EQ(oz_ok, step());
    EXPECT_TRUE(g_arms.is_initial());
    EXPECT_FALSE(arms.missile(0)->orbit.in_flight());
    EXPECT_TRUE(log.has("missile(AAM)が目標をロストしました"));
    EXPECT_EQ(0, shooter.report.hits_scored);
    EXPECT_EQ(0, target.report.destructions);
    // Nor does a bullet meeting it where it left.
    arms_kill(ozArmamentRefer{&arms, &shooter, &target});
    EXPECT_EQ(0, target.report.destructions);
}

TEST_F(Missiles, AMissileWithoutATrailTextureFliesUnseenButMarked) {
    arms.setdown();
    shooter.object()->hardpoints.at(0)->set_indices(-1, -1, -1);
    ASSERT_EQ(oz_ok, arms.setup(&shooter, &lists.textures));
    ASSERT_EQ(oz_ok, arms.launch(&shooter, &entry, &target));
    ASSERT_EQ(oz_ok, step());
    EXPECT_EQ(nullptr, arms.missile(0)->orbit.body().trail);
    EXPECT_EQ(oz_marker_friend_missile, marker_of(arms.missile(0)->orbit.body()));
}

TEST_F(Missiles, ASubjectIsLockingWhatItsMissileFliesAt) {
    dir.write("data/public/s.txt",
              "name: S\nflag: @cobalt\nposition:\t0 1000 0\t\t0 0 200\t\t0 0 1\t\t0 1 0\nobject_name: LAUNCHER\n");
    ozHandle handle("", "s.txt", "r");
    auto* subject = new ozSubject(handle, "");
    ASSERT_EQ(oz_ok, g_subject.subjects.append(subject));
    // Without armaments it locks nothing.
    EXPECT_FALSE(subject->is_locking(&target));
    ASSERT_EQ(oz_ok, subject->setup(nullptr, nullptr, &lists.objects, &lists.textures));
    ASSERT_EQ(oz_ok, subject->enter(0));
    EXPECT_FALSE(subject->is_locking(&target));
    ASSERT_EQ(oz_ok, subject->active.armaments->launch(&subject->active, &entry, &target));
    EXPECT_TRUE(subject->is_locking(&target));
    EXPECT_FALSE(subject->is_locking(&shooter));
    subject->leave();
    g_subject.subjects.release_all();
}

}  // namespace
