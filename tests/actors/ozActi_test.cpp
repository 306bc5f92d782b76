// Flying and active bodies: entering from a prepared object, the down rule,
// the gun cross, one frame of ground units, shot-down and crashing
// aircraft, the camera body that follows the player, the HUD's texts.
#include "actors/ozActi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "actors/ozActorsTest.h"
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "support/ozTestSupport.h"

namespace {

// A jet whose block flies: bands of 3200 a second become 100 a frame when
// the object is prepared.
const char kJet[] =
    "name: JET\nflag: @air\nbox:\t-4 -1 -3\t4 2 6\nlife: 100\nweight: 0 9000 12000\n"
    "ram: 1\nmilitary: 1 3200 0.032 @undefine 0\nthrottle: 0 100 200\nthrust: 0 100 200\nfuel: 0 50 50\n"
    "lift:\t1000\nstabilize:\t10\n";

// Each test starts from cleared reports and two objects in the lists: JET, armed with the air
// data, and TRUCK, which is not armed. The manager, the reports and the effects are globals that
// outlive a test, so what a test puts there has to be taken out again.
struct Bodies : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozTestLists lists;
    ozAirData air;

    void SetUp() override {
        g_controll.next_subject = 1;
        g_controll.frame_counter = 0;
        g_total_report.clear_all();
        g_over().clear();
        dir.write("data/private/.keep", "");
        lists.load(dir);
        ozObject* jet = lists.object(dir, kJet, "jet.txt");
        ASSERT_EQ(oz_ok, jet->arm(nullptr, &air));
        lists.object(dir, "name: TRUCK\nbox:\t-2 0 -3\t2 2 3\nlife: 10\nrudder: -32 0 32\n", "truck.txt");
    }
    // Runs before the fixture's members are destroyed, so the subjects go while the objects and
    // textures in lists still exist.
    void TearDown() override {
        g_subject.end();
        g_subject.subjects.release_all();
        g_total_report.clear_all();
        g_over().clear();
    }

    // Flies along z only. The speed is worked out from the velocity, so update_speed() has to come
    // after it is set.
    static ozPosition at(float x, float y, float z, float vz) {
        ozPosition p;
        p.posture.location = ozXyz(x, y, z);
        p.dynamics.velocity = ozXyz(0, 0, vz);
        p.update_speed();
        return p;
    }
    // A subject read from its file text and handed to the manager.
    ozSubject* add(const std::string& text, const char* file) {
        // The text is written under data/public, while the handle opens it by its bare file name.
        dir.write(std::string("data/public/") + file, text);
        ozHandle handle("", file, "r");
        auto* s = new ozSubject(handle, "");
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The manager's list keeps the subject until TearDown releases it.
        EXPECT_EQ(oz_ok, g_subject.subjects.append(s));
        return s;
    }
};

TEST_F(Bodies, AFlyingBodyEntersWithItsObjectsPreparedState) {
    ozActive body;
    const ozColor colour;
    ASSERT_EQ(oz_ok, body.setup("JET_1", &lists.objects, "JET", &lists.textures, nullptr));
    ASSERT_EQ(oz_ok, body.enter(0, 0x40000000u, at(10, 500, 20, 100), colour));
    EXPECT_TRUE(body.is_entered());
    // Entering adds the lowest bit to the category given.
    EXPECT_EQ(0x40000001u, body.flag());
    // 3200 a second over 32 frames gives 100 a frame; the weight below is the middle one of the
    // three in the text.
    EXPECT_FLOAT_EQ(100.0f, body.engine.military.rate);
    EXPECT_FLOAT_EQ(9000.0f, body.weight.get());
    EXPECT_FLOAT_EQ(100.0f, body.current_life());
    EXPECT_FLOAT_EQ(500.0f, body.position.posture.location.y);
    // The engine works on the body's own position by address, not on a copy.
    EXPECT_EQ(&body.position, body.engine.position());
    EXPECT_EQ(1, g_total_report.counter(2));
    EXPECT_FALSE(body.is_down());
    EXPECT_EQ(oz_ok, body.leave("JET_1"));
    EXPECT_TRUE(log.has("aviate-report[JET_1]"));

    // A recorded life replaces the object's; one below 0 is down at once.
    body.report.restored_life = 40.0f;
    ASSERT_EQ(oz_ok, body.enter(0, 0x40000000u, at(0, 500, 0, 100), colour));
    EXPECT_FLOAT_EQ(40.0f, body.current_life());
    body.leave("JET_1");
    body.report.restored_life = -1.0f;
    ASSERT_EQ(oz_ok, body.enter(0, 0x40000000u, at(0, 500, 0, 100), colour));
    EXPECT_TRUE(body.is_down());
    body.leave("JET_1");
}

TEST_F(Bodies, WhatABodyLacksIsReported) {
    ozAviate body;
    EXPECT_EQ(oz_unknown, body.setup("X", &lists.objects, "NOTHING", &lists.textures, nullptr));
    EXPECT_TRUE(log.has("object(NOTHING)がみつかりませんでした"));
    // This time the object is found and only the texture named for the body is missing, which
    // gives the same result code with a different message.
    EXPECT_EQ(oz_unknown, body.setup("X", &lists.objects, "JET", &lists.textures, "NO_TEX"));
    EXPECT_TRUE(log.has("texture(NO_TEX)がみつかりませんでした"));
    EXPECT_STREQ("オブジェクト未設定", ozAviate().name());

    // Without an object a body only takes its place.
    ozActive bare;
    // Entering still succeeds, but there is nothing to show and nothing is counted in the report.
    EXPECT_EQ(oz_ok, bare.enter(0, 0, at(1, 2, 3, 0), ozColor()));
    EXPECT_FLOAT_EQ(2.0f, bare.position.posture.location.y);
    EXPECT_EQ(nullptr, bare.visibles());
    EXPECT_EQ(0, g_total_report.counter(0) + g_total_report.counter(3));
}

// Neither body is set up: the cross comes from the two positions and velocities alone, so no
// object is needed.
TEST_F(Bodies, TheGunCrossLeadsATargetAndDropsWithTheFlight) {
    ozAviate shooter, target;
    shooter.position.posture.forward = ozXyz(0, 0, 1);
    target.position.posture.location = ozXyz(0, 0, 1000);
    ozXyz cross;
    ASSERT_EQ(oz_ok, shooter.gun_cross(&target, 500.0f, cross));
    EXPECT_NEAR(0.0f, cross.x, 1e-4);
    // The bullet needs 1000 / 500 = 2 seconds, and 5 x 2² makes the drop 20.
    EXPECT_NEAR(-20.0f, cross.y, 1e-3);  // 5 (1000 / 500)^2 below
    EXPECT_NEAR(1000.0f, cross.z, 1e-3);
    // A target that flies away faster than the bullets has no cross.
    target.position.dynamics.velocity = ozXyz(0, 0, 600);
    // The target gains 600 - 500 = 100 a second on the bullet, so there is no time at which they
    // meet. A missing target and a speed of zero give the same result.
    EXPECT_EQ(oz_unknown, shooter.gun_cross(&target, 500.0f, cross));
    EXPECT_EQ(oz_unknown, shooter.gun_cross(nullptr, 500.0f, cross));
    EXPECT_EQ(oz_unknown, shooter.gun_cross(&target, 0.0f, cross));
}

TEST_F(Bodies, AGroundUnitSteersButDoesNotFly) {
    ozActive truck;
    ASSERT_EQ(oz_ok, truck.setup("T", &lists.objects, "TRUCK", &lists.textures, nullptr));
    ASSERT_EQ(oz_ok, truck.enter(0, 0x30000000u, at(0, 0, 0, 20), ozColor()));
    ozAir state;
    // The command must be given before exec(), which turns the truck by it. Full command 1 reaches
    // 32, the upper limit in TRUCK's rudder line.
    truck.control(state, 0.0f, 1.0f);  // a ground unit's roll command is its rudder
    EXPECT_FLOAT_EQ(32.0f, truck.rudder.get());
    EXPECT_EQ(oz_ok, truck.exec(state, nullptr, nullptr, 0, oz_holiday));
    const ozPosture& p = truck.position.posture;
    // The truck enters with a velocity of 20 along z, so a flight step would have changed this
    // value.
    EXPECT_FLOAT_EQ(0.0f, p.location.z);  // not moved by the flight model
    EXPECT_GT(p.forward.x, 0.5f);         // turned toward its side
    EXPECT_NEAR(0.0f, p.forward.y, 1e-6);
    // Normalised by the fast length, which is never below the true one.
    EXPECT_GT(length(p.forward), 0.8f);
    // Dividing by a length that may be a little too large leaves the vector at 1 or slightly
    // shorter, hence bounds on both sides instead of an equality.
    EXPECT_LE(length(p.forward), 1.0f);
    truck.leave("T");
}

// kJet names no smoke texture, so nothing keeps the wreck in play: the first frame after destroy()
// returns oz_empty and leaves one burst.
TEST_F(Bodies, AShotDownAircraftWithoutSmokeBurnsOutInItsNextFrame) {
    ozActive jet;
    ASSERT_EQ(oz_ok, jet.setup("J", &lists.objects, "JET", &lists.textures, nullptr));
    ASSERT_EQ(oz_ok, jet.enter(0, 0x40000000u, at(0, 800, 0, 100), ozColor()));
    ozAir state;
    EXPECT_EQ(oz_ok, jet.exec(state, nullptr, nullptr, 0, oz_holiday));
    // Bit 0 of in_play is set by an ordinary frame, before the body is destroyed.
    EXPECT_EQ(1u, jet.report.in_play & 1u);
    jet.destroy();
    g_controll.options.burst = oz_on;
    ASSERT_EQ(oz_ok, g_effect.bursts.setup(&lists.stencils));
    EXPECT_EQ(oz_empty, jet.exec(state, nullptr, nullptr, 0, oz_holiday));
    EXPECT_EQ(1, g_effect.bursts.count());
    // The bursts are global and were set up with the fixture's stencils, so they are left before
    // those are destroyed.
    g_effect.bursts.leave();
    jet.leave("J");
}

TEST_F(Bodies, AnAircraftThatMeetsTheGroundIsDestroyedOnIt) {
    ozActive jet;
    ASSERT_EQ(oz_ok, jet.setup("LOW", &lists.objects, "JET", &lists.textures, nullptr));
    // Half a unit below zero, with no terrain passed in, so the very first frame finds the jet
    // under the ground.
    ASSERT_EQ(oz_ok, jet.enter(0, 0x40000000u, at(0, -0.5f, 0, 100), ozColor()));
    ozAir state;
    // The frame of the impact itself still returns oz_ok; the body is put on the surface and
    // stopped, with its speed at 0.
    EXPECT_EQ(oz_ok, jet.exec(state, nullptr, nullptr, 0, oz_holiday));
    EXPECT_TRUE(jet.is_down());
    EXPECT_FLOAT_EQ(0.0f, jet.position.posture.location.y);
    EXPECT_FLOAT_EQ(0.0f, jet.position.dynamics.speed);
    EXPECT_EQ(1, g_total_report.counter(12));  // an "@emerald" destroyed
    EXPECT_TRUE(log.has("aviate(LOW)が破壊されました"));
    jet.leave("LOW");
}

TEST_F(Bodies, TheCameraBodyFollowsThePlayerAndPlacesTheEye) {
    // The player's position line gives place, velocity, forward and up in turn, so it flies along
    // z at 200 from a height of 1000.
    ozSubject* player = add(
        "name: PLAYER\nflag: @cobalt\nflag: @gaze\n"
        "position:\t0 1000 0\t\t0 0 200\t\t0 0 1\t\t0 1 0\ntrigger_name: 0\nobject_name: JET\n",
        "p.txt");
    ozSubject* eye = add("name: EYE\nflag: @eye_subject\ntrigger_name: 0\nrelation_name: @self\n", "e.txt");
    ozEffectArgument argument;
    // The manager is started with the player's name before the subjects are set up and entered;
    // exec() then runs a frame for both.
    ASSERT_EQ(oz_ok, g_subject.start("PLAYER", nullptr, &lists.textures, &lists.stencils, argument));
    for (ozSubject* s : {player, eye}) ASSERT_EQ(oz_ok, s->setup(nullptr, nullptr, &lists.objects, &lists.textures));
    ASSERT_EQ(oz_ok, player->enter(0));
    ASSERT_EQ(oz_ok, eye->enter(0));
    g_controll.options.hat_switch = oz_quick;
    // With the quick option, code 0 looks straight ahead at once, so the expected eye needs no
    // turning or blending.
    g_controll.hat_code = 0;
    ASSERT_EQ(oz_ok, g_subject.exec());

    // Behind along the flight by the camera's distance, up by half the
    // box: d = 1.4 x -3 - 0 x 2 - draw_near x 1, h = 2 / 2.
    const float d = float(1.4 * -3.0 - double(g_controll.draw_near.get()));
    // Read after exec(), so the eye is compared with the place the player has just reached. At 200
    // a second a frame of 1/32 second covers about 6 units, far beyond the 0.05 allowed, so an eye
    // one frame late would fail.
    const ozXyz& p = player->active.position.posture.location;
    EXPECT_NEAR(p.x, g_controll.eye.x, 0.05);
    EXPECT_NEAR(p.y + 1.0f, g_controll.eye.y, 0.05);
    EXPECT_NEAR(p.z + d, g_controll.eye.z, 0.05);
    EXPECT_EQ(p.z, g_controll.gaze.z);
    EXPECT_GT(g_controll.upper.y, 0.9f);
    EXPECT_GT(p.z, 0.0f);  // the player flew on
}

TEST_F(Bodies, TheHudTextsTellTheTargetOrThePlayersPlace) {
    ozActive player, target;
    player.position.posture.location = ozXyz(12.7f, 340.2f, -5.9f);
    ozHudTexts own;
    own.fill(player, nullptr);
    // Coordinates are cut toward zero, not rounded: 12.7 becomes 12 and -5.9 becomes -5.
    EXPECT_STREQ("X:12", own.x);
    EXPECT_STREQ("Y:340", own.y);
    EXPECT_STREQ("Z:-5", own.z);
    // Only the prefix is tested, because the rest of the text is a time; rfind with position 0 can
    // match nowhere but at the start.
    EXPECT_EQ(0, std::string(own.time).rfind("T:", 0));
    EXPECT_EQ(0, own.blink);

    ASSERT_EQ(oz_ok, target.setup("BANDIT", &lists.objects, "JET", &lists.textures, nullptr));
    // The target is 300 higher and 400 further along z, so the distance is 500; the check below
    // allows 1 either way.
    player.position.posture.location = ozXyz(12.7f, 340.0f, -6.0f);
    target.position.posture.location = ozXyz(12.7f, 640.0f, 394.0f);
    const struct {
        uint32_t flag;
        int32_t blink;
    } cases[] = {{0x30000000u, 1}, {0x70000000u, 1}, {0x60000000u, 0}, {0x10000000u, 0}, {0x50000000u, 0}};
    for (const auto& c : cases) {
        // The target enters at its own current position, so only the category changes from case to
        // case.
        target.enter(0, c.flag, target.position, ozColor());
        ozHudTexts about;
        about.fill(player, &target);
        EXPECT_STREQ("JET", about.x);
        EXPECT_STREQ("BANDIT", about.y);
        int distance = 0;
        ASSERT_EQ(1, std::sscanf(about.z, "DST:%d", &distance)) << about.z;
        EXPECT_NEAR(500, distance, 1);
        EXPECT_STREQ("ALT:640", about.time);
        EXPECT_EQ(c.blink, about.blink) << std::hex << c.flag;
        target.leave("BANDIT");
    }
    // This body was not set up, so it has neither an object nor a name and both texts fall back to
    // fixed ones.
    ozActive unnamed;
    ozHudTexts bogey;
    bogey.fill(player, &unnamed);
    EXPECT_STREQ("BOGGY", bogey.x);
    EXPECT_STREQ("JOHN DOE", bogey.y);
}

// ---- effects and markers of a body ----

TEST_F(Bodies, AFlyingBodyMakesItsFlameAndContrailAndReleasesTheFlame) {
    // The lists already hold JET, so the variant gets a name of its own. Each replaced piece is 9
    // characters long; if find() missed it, replace() would throw.
    std::string text = kJet;
    text.replace(text.find("name: JET"), 9, "name: JET2");
    text.replace(text.find("@undefine"), 9, "FLAME");
    text += "tailpipe_array: 1\n\t0 0 -3\t1 0\ntrail_geometry:\t4 0 -3\ntrail_texture_name: CON\n";
    ozObject* object = lists.object(dir, text, "jet2.txt");
    ASSERT_EQ(oz_ok, object->arm(nullptr, &air));
    // No device here: the textures are bound but not loaded.
    dir.write("data/public/fx.png", "-");
    // Both names share one placeholder file, since only the binding by name matters here.
    for (const char* name : {"FLAME", "CON"}) lists.textures.append(new ozTexture(name, 8, "fx.png"));
    g_controll.options.flame = oz_on;
    g_controll.options.trail = oz_on;
    ozActive jet;
    ASSERT_EQ(oz_ok, jet.setup("J", &lists.objects, "JET2", &lists.textures, nullptr));
    ASSERT_EQ(oz_ok, jet.enter(1, 0x40000000u, at(0, 800, 0, 100), ozColor()));
    ASSERT_NE(nullptr, jet.flame);
    ASSERT_NE(nullptr, jet.trail);
    EXPECT_EQ(&jet.engine, jet.flame->owner);
    EXPECT_EQ(g_effect.trails.last(), jet.trail);
    // Made grown in full behind the moving body.
    EXPECT_EQ(272, jet.trail->count);
    ozAir state;
    ASSERT_EQ(oz_ok, jet.exec(state, nullptr, nullptr, 0, oz_holiday));
    EXPECT_EQ(jet.flame, g_effect.flames.first());
    // One frame of flight adds two to the count.
    EXPECT_EQ(274, jet.trail->count);
    jet.leave("J");
    EXPECT_EQ(nullptr, jet.trail);
    // leave() already drops the trail, while the flame is checked only after setdown(), which also
    // takes it out of the global list.
    jet.setdown();
    EXPECT_EQ(nullptr, jet.flame);
    EXPECT_TRUE(g_effect.flames.is_empty());
    // The trail list is global, so it is emptied here while the textures of the fixture still
    // exist.
    g_effect.trails.release_all();
}

TEST_F(Bodies, AShotDownAircraftSmokesUntilItsTimeRunsOut) {
    std::string text = kJet;
    text.replace(text.find("name: JET"), 9, "name: JET3");
    text += "trail_geometry:\t4 0 -3\nsmoke_texture_name: SMOKE\n";
    ozObject* object = lists.object(dir, text, "jet3.txt");
    ASSERT_EQ(oz_ok, object->arm(nullptr, &air));
    dir.write("data/public/fx.png", "-");
    lists.textures.append(new ozTexture("SMOKE", 8, "fx.png"));
    g_controll.options.smoke = oz_on;
    g_controll.options.burst = oz_on;
    ASSERT_EQ(oz_ok, g_effect.bursts.setup(&lists.stencils));
    ozActive jet;
    ASSERT_EQ(oz_ok, jet.setup("J", &lists.objects, "JET3", &lists.textures, nullptr));
    // Starting at 80000 keeps the falling wreck clear of the ground for the whole 30 seconds; an
    // impact would end the smoke test early.
    ASSERT_EQ(oz_ok, jet.enter(0, 0x40000000u, at(0, 80000, 0, 100), ozColor()));
    ozAir state;
    ASSERT_EQ(oz_ok, jet.exec(state, nullptr, nullptr, 0, oz_holiday));
    jet.destroy();
    // 30 s for an aircraft: it stays in play, smoking, and bursts when the
    // smoke is out.
    int frames = 0;
    ozResult r = oz_ok;
    // The limit of 2000 keeps the test from running on forever if the smoke did not end.
    while (r == oz_ok && frames < 2000) {
        r = jet.exec(state, nullptr, nullptr, 0, oz_holiday);
        if (frames == 0) {
            ASSERT_NE(nullptr, jet.smoke);
            // 30 seconds at 32 frames a second make 960.
            EXPECT_EQ(960, jet.smoke->remaining());
            // Bit 0 has been cleared and bit 2 set: the body is no longer flying normally but
            // still takes part.
            EXPECT_EQ(4u, jet.report.in_play & 5u);
        }
        // The test runs the smokes itself, once after each frame of the body, and that is what
        // counts their time down.
        ASSERT_EQ(oz_ok, g_effect.smokes.exec_all());
        ++frames;
    }
    EXPECT_EQ(oz_empty, r);
    // The smoke appears in the first pass and has 0 left after 960 of them, so the body first
    // returns oz_empty in pass 961.
    EXPECT_EQ(961, frames);
    EXPECT_EQ(1, g_effect.bursts.count());
    jet.leave("J");
    EXPECT_EQ(nullptr, jet.smoke);
    // Once the body has let go of its spent smoke, one more run clears it from the global list.
    g_effect.smokes.exec_all();
    EXPECT_TRUE(g_effect.smokes.is_empty());
    g_effect.bursts.leave();
}

TEST_F(Bodies, MarkersFollowTheCategoryTheLocksAndTheStealth) {
    std::string stealthy = kJet;
    stealthy.replace(stealthy.find("name: JET"), 9, "name: GHOST");
    stealthy += "stealth:\t3\n";
    ASSERT_EQ(oz_ok, lists.object(dir, stealthy, "ghost.txt")->arm(nullptr, &air));
    std::string seeing = kJet;
    seeing.replace(seeing.find("name: JET"), 9, "name: EYES");
    seeing += "radar:\t1 1 200000\n";
    ASSERT_EQ(oz_ok, lists.object(dir, seeing, "eyes.txt")->arm(nullptr, &air));
    // The player is not entered and given no position, so the z of each case serves as its
    // distance from the player.
    ozSubject* player = add("name: PLAYER\nflag: @cobalt\nflag: @gaze\ntrigger_name: 0\nobject_name: EYES\n", "p.txt");
    ozEffectArgument argument;
    ASSERT_EQ(oz_ok, g_subject.start("PLAYER", nullptr, &lists.textures, &lists.stencils, argument));
    ASSERT_EQ(oz_ok, player->setup(nullptr, nullptr, &lists.objects, &lists.textures));
    ozAir state;
    // In the 0x60000000 row the body is both watched and locked, and the lock decides the marker.
    // For GHOST, the radar range 200000 divided by stealth 3 is about 66667, so it is marked at
    // 60000 but not at 70000. A marker of -1 means that none is expected.
    const struct {
        uint32_t category;
        const char* object;
        float z;
        int32_t watched;
        ozResult lock;
        int32_t marker;
    } cases[] = {
        {0x10000000u, "JET", 1000, 0, oz_holiday, oz_marker_surface_importance},
        {0x40000000u, "JET", 1000, 0, oz_holiday, oz_marker_friend},
        {0x50000000u, "JET", 1000, 0, oz_holiday, -1},
        {0x20000000u, "JET", 1000, 0, oz_holiday, oz_marker_surface_enemy},
        {0x30000000u, "JET", 1000, 1, oz_holiday, oz_marker_watched_surface_target},
        {0x60000000u, "JET", 1000, 1, 0x2d000000u, oz_marker_locked},
        {0x70000000u, "JET", 1000, 0, 0x2e000000u, oz_marker_horming},
        {0x70000000u, "GHOST", 60000, 0, oz_holiday, oz_marker_target},
        {0x70000000u, "GHOST", 70000, 0, oz_holiday, -1},
    };
    for (const auto& c : cases) {
        ozActive body;
        ASSERT_EQ(oz_ok, body.setup("B", &lists.objects, c.object, &lists.textures, nullptr));
        ASSERT_EQ(oz_ok, body.enter(0, c.category, at(0, 0, c.z, 0), ozColor()));
        g_effect.prepare();
        body.exec(state, nullptr, nullptr, c.watched, c.lock);
        int32_t found = -1;
        // The lists are searched for the address of this body's own marker. Looking at the first
        // entry is enough because only one body runs in each case.
        for (int32_t k = 0; k < oz_marker_kinds; ++k)
            if (g_effect.markers.lists[k].first() == &body.marker) found = k;
        EXPECT_EQ(c.marker, found) << std::hex << c.category << " " << std::dec << c.z;
        // The marker is a member of the body, which is destroyed at the end of this pass, so the
        // body is left and set down first.
        body.leave("B");
        body.setdown();
    }
}

}  // namespace
