// Computer pilots in a mission flown frame by frame: the sample
// interceptor's logic turns its fighter toward the player and fires, and
// shoots the player down, which fails the mission.
#include <gtest/gtest.h>

#include <cmath>

#include "ozMissionTest.h"

namespace {

// A fighter with radar, a fire-control range and a gun in the nose that
// aims itself a little; the player flies one too.
std::string fighter(const char* name, int life) {
    return std::string("name: ") + name + "\nflag: @air\npart_filename: jet_part.txt\nbox:\t-4 -1 -3\t4 2 6\n"
    "hardpoint_array: 1\n\t@gun\t0 0 7\tGUN 50\t0.5 0.75\t0 0 1\n"
    "stealth:\t1\nradar:\t0.5 0.4 20000\nFCS:\t0.3 0.3 3000\nmaximum_lock_on:\t2\ncoefficient:\t1 1 3\n"
    "lift:\t3000000\nrate:\t0.05\nstabilize:\t6000\ndrag:\t20000\nweight: 0 9000 12000\nlife: " + std::to_string(life) + "\n"
    "aileron: -9000 0 9000\nelevator: -3000 300 3000\nrudder: -1500 0 1500\nram: 1\n"
    "military: 1 40000 0.0001 @undefine 0.00003\nthrottle: 0 48000 80000\nthrust: 0 40000 80000\n"
    "fuel: 0 3000 3000\n";
}

struct PilotedMission : MissionWorld {
    void SetUp() override {
        MissionWorld::SetUp();
        g_controll.frame_counter = 0;
        g_over().clear();
        write("fighter.txt", fighter("FIGHTER", 100));
        write("gun.txt", "name: GUN\nlife: 2\nthrottle: 0 1000 1000\nFCS:\t0 0 1500\n");
        write("arsenal.txt", "arsenal:\t1\n\tGUN\tgun.txt\n");
        ozHandle file("", "arsenal.txt", "r");
        ASSERT_EQ(oz_ok, file.read());
        ASSERT_EQ(oz_ok, arsenal.scan(file));
        write("interceptor.txt", sample("mission/interceptor_logic.txt"));
        write("mission/fighter_tables.txt", sample("mission/fighter_tables.txt"));
        // With nobody at the stick the player flies level by a logic too.
        write("level.txt", "logic:\tLEVEL\ncluster:\t1\nsolid: @m2s 10  1 1000000  1 1000000  1 1000000\n\tz:0\n");
        write("fail.txt", "name: FAIL\ncondition: @rest_self\t\t0\naction: @fail @BGM2 - 0\nrepeat: 1\n");
    }
    void TearDown() override {
        g_over().clear();
        MissionWorld::TearDown();
    }
    // One frame as the game loop runs it: triggers, subjects, bullets.
    void frame() {
        ASSERT_EQ(oz_ok, mission->trigger());
        ASSERT_EQ(oz_ok, ozMission::exec());
        g_subject.judge();
        ++g_controll.frame_counter;
    }
    // The test world with the fighter, flown by the interceptor's logic,
    // placed by its position line, and the failure when the player is gone.
    // The player flies north at 3000 m in a fighter of that life.
    void start(const std::string& position, int player_life = 100) {
        write("prey.txt", fighter("PREY", player_life));
        write("player.txt",
              "name: PLAYER\nflag: @cobalt\nflag: @gaze\n"
              "position:\t0 3000 0\t\t0 0 200\t\t0 0 1\t\t0 1 0\n"
              "trigger_name: 1\n\tSTART\nlogic_name: LEVEL\nobject_name: PREY\ntexture_name: JET_TEX\n");
        write("bandit.txt", "name: BANDIT\nflag: @vermilion\n" + position +
                                "trigger_name: 1\n\tSTART\nlogic_name: INTERCEPTOR\nobject_name: FIGHTER\n"
                                "texture_name: JET_TEX\n");
        ASSERT_EQ(oz_ok, load_mission(std::string(kMissionFile) +
                                      "object_filename: fighter.txt\nobject_filename: prey.txt\nlogic_filename: interceptor.txt\nlogic_filename: level.txt\n"
                                      "subject_filename: bandit.txt\ntrigger_filename: fail.txt\n"));
        ASSERT_EQ(oz_ok, setup());
        ASSERT_NE(nullptr, subject("BANDIT")->bound_logic());
    }
    // The cosine of the angle between the bandit's nose and the player.
    double aim() {
        const ozPosture& b = subject("BANDIT")->active.position.posture;
        const ozXyz& p = subject("PLAYER")->location();
        const double dx = p.x - b.location.x, dy = p.y - b.location.y, dz = p.z - b.location.z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        return (dx * b.forward.x + dy * b.forward.y + dz * b.forward.z) / d;
    }
};

TEST_F(PilotedMission, TheInterceptorTurnsTowardThePlayerAndFires) {
    // The player flies north at 3000 m; the bandit, 1.2 km behind and 800 m
    // to the east, flies a little faster 20 degrees east of north, its nose
    // off the player.
    start("position:\t800 3000 -1200\t\t82 0 225\t\t0.342 0 0.94\t\t0 1 0\n");
    ozSubject* bandit = subject("BANDIT");
    frame();
    ASSERT_TRUE(bandit->is_entered());
    ASSERT_NE(nullptr, bandit->active.armaments);
    const int32_t ammo = bandit->active.armaments->gun_ammo(0);
    const double first = aim();
    EXPECT_LT(first, 0.6);
    // Within 10 s its nose points at the player; within 30 s it fires.
    int aimed_at = -1, fired_at = -1;
    for (int f = 0; f < 960 && fired_at < 0; ++f) {
        frame();
        ASSERT_TRUE(bandit->is_entered()) << f;
        if (aimed_at < 0 && aim() > 0.95) aimed_at = f;
        if (bandit->active.armaments->gun_ammo(0) < ammo) fired_at = f;
    }
    EXPECT_EQ(&subject("PLAYER")->active, bandit->enemy);
    EXPECT_GE(aimed_at, 0) << "the bandit never pointed at the player";
    EXPECT_LT(aimed_at, 320);
    EXPECT_GE(fired_at, 0) << "the bandit never fired";
    EXPECT_GT(fired_at, aimed_at);
}

TEST_F(PilotedMission, ThePlayerShotDownFailsTheMission) {
    // The bandit sits 600 m behind the player, a little faster.
    start("position:\t0 3000 -600\t\t0 0 220\t\t0 0 1\t\t0 1 0\n", 5);
    ozSubject* player = subject("PLAYER");
    int failed_at = -1;
    for (int f = 0; f < 640 && failed_at < 0; ++f) {
        frame();
        if (g_over().get() == oz_fail_check) failed_at = f;
    }
    EXPECT_TRUE(player->is_destroyed() || !player->is_entered());
    EXPECT_GE(failed_at, 0) << "the mission was not failed";
    EXPECT_EQ(1u, mission->triggers.find("FAIL")->done);
}

}  // namespace
