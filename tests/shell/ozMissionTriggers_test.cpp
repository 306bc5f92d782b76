// A mission flown frame by frame until its triggers complete it: the sample
// training mission, and the mission of the test world.
#include <gtest/gtest.h>

#include <filesystem>

#include "ozMissionTest.h"
#include "shell/ozFunc.h"

namespace {

// The sample data's missions, stencil, HUD, terrain, effects, weapons and
// aircraft in the scratch data directory, and the sample arsenal loaded.
void copy_sample_missions(const std::string& to, ozArsenal& arsenal, MissionWorld& world) {
    namespace fs = std::filesystem;
    const fs::path from = shipped_data();
    for (const char* folder : {"mission", "stencil", "hud", "terrain", "effect", "arms", "aircraft"})
        if (fs::exists(from / folder))
            fs::copy(from / folder, fs::path(to) / "data/public" / folder, fs::copy_options::recursive);
    // The jet's stations name the weapons of the sample arsenal.
    world.write("arsenal.txt", sample("arsenal.txt"));
    ozHandle weapons("", "arsenal.txt", "r");
    ASSERT_EQ(oz_ok, arsenal.load(weapons));
}

struct TriggeredMission : MissionWorld {
    // One frame as the game loop runs it: triggers, then the subjects.
    void frame() {
        ASSERT_EQ(oz_ok, mission->trigger());
        ASSERT_EQ(oz_ok, ozMission::exec());
        ++g_controll.frame_counter;
    }
    void SetUp() override {
        MissionWorld::SetUp();
        g_controll.frame_counter = 0;
        g_over().clear();
    }
    void TearDown() override {
        g_over().clear();
        MissionWorld::TearDown();
    }
};

TEST_F(TriggeredMission, TheTrainingMissionIsCompleteWhenItsTargetIsDestroyed) {
    copy_sample_missions(dir.path(), arsenal, *this);
    ASSERT_EQ(oz_ok, load_mission(sample("mission/training.txt")));
    ASSERT_EQ(oz_ok, setup()) << logged();
    ozSubject* player = subject("PLAYER");
    ozSubject* targets[] = {subject("TARGET_1"), subject("TARGET_2"), subject("TARGET_3"), subject("TARGET_4")};
    EXPECT_EQ(4u, g_controll.target_word);

    frame();
    EXPECT_TRUE(player->is_entered());
    for (ozSubject* target : targets) {
        ASSERT_NE(nullptr, target);
        EXPECT_TRUE(target->is_entered());
    }
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(oz_ok, g_over().get());

    // Three of the four destroyed: the mission goes on.
    for (int i = 0; i < 3; ++i) {
        targets[i]->active.destroy();
        targets[i]->active.report.count_third(targets[i]->flag.get());
    }
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(oz_ok, g_over().get());

    // The last one destroyed: the mission waits about 3.5 s, so that it is
    // seen burning, and then asks the game to complete it.
    targets[3]->active.destroy();
    targets[3]->active.report.count_third(targets[3]->flag.get());
    int finished_at = -1;
    for (int i = 0; i < 200 && finished_at < 0; ++i) {
        frame();
        if (g_over().get() == oz_finish_check) finished_at = i;
    }
    EXPECT_GE(finished_at, 100);
    EXPECT_LE(finished_at, 130);
    EXPECT_EQ(1u, mission->triggers.find("FINISH")->done);
}

TEST_F(TriggeredMission, AStrikeAbortedAfterTwoDepotsGoesOnWithThemDown) {
    copy_sample_missions(dir.path(), arsenal, *this);
    const char* depots[] = {"DEPOT_1", "DEPOT_2", "DEPOT_3"};
    // The first attempt: two of the three depots are destroyed, then the
    // player aborts and the record of the attempt is written.
    ASSERT_EQ(oz_ok, load_mission(sample("mission/campaign2.txt")));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt")) << logged();
    frame();
    for (const char* name : depots) ASSERT_TRUE(subject(name)->is_entered()) << name;
    for (const char* name : {"DEPOT_1", "DEPOT_2"}) {
        ozSubject* depot = subject(name);
        depot->active.destroy();
        depot->active.report.count_third(depot->flag.get());
    }
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(oz_ok, g_over().get());
    g_over().set(oz_abort);
    ASSERT_EQ(oz_ok, mission->setdown("result.txt"));
    mission.reset();
    g_over().clear();
    g_controll.frame_counter = 0;
    const std::string record = dir.read("result.txt");
    ASSERT_NE(std::string::npos, record.find("status: @abort\n")) << record;
    // A subject the mission does not have is reported and passed over.
    dir.write("result.txt", record + "life:\tGHOST\t-1\t0\t1\n");

    // The next attempt: the destroyed depots stay down, everything else is
    // back, and the target counter agrees with the world.
    ASSERT_EQ(oz_ok, load_mission(sample("mission/campaign2.txt")));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt")) << logged();
    EXPECT_TRUE(has("に存在しないsubject(GHOST)が指定されています"));
    for (int i = 0; i < 4; ++i) frame();
    for (const char* name : {"DEPOT_1", "DEPOT_2"}) {
        EXPECT_FALSE(subject(name)->is_entered()) << name;
        EXPECT_TRUE(subject(name)->is_destroyed()) << name;
    }
    EXPECT_TRUE(subject("DEPOT_3")->is_entered());
    for (const char* name : {"PLAYER", "FLAK_1", "FLAK_2", "FLAK_3"})
        EXPECT_TRUE(subject(name)->is_entered()) << name;
    EXPECT_EQ(2, g_total_report.counter(10));
    EXPECT_EQ(3u, g_controll.target_word);
    EXPECT_EQ(oz_ok, g_over().get());
    // Only the last depot completes the mission, once the end's wait of
    // some 3.5 s has run.
    ozSubject* last = subject("DEPOT_3");
    last->active.destroy();
    last->active.report.count_third(last->flag.get());
    frame();
    frame();
    EXPECT_EQ(oz_ok, g_over().get());
    for (int i = 0; i < 130 && g_over().get() == oz_ok; ++i) frame();
    EXPECT_EQ(oz_finish_check, g_over().get());
}

TEST_F(TriggeredMission, AMissionIsFailedWhenThePlayerIsGone) {
    write("fail.txt", "name: FAIL\ncondition: @rest_self\t\t0\naction: @fail @BGM2 - 0\nrepeat: 1\n");
    std::string text = kMissionFile;
    text += "trigger_filename: fail.txt\n";
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup());
    frame();
    frame();
    EXPECT_EQ(oz_ok, g_over().get());
    // Left for good: its entering trigger has no budget left.
    mission->triggers.find("START")->set_fired(5);
    ASSERT_EQ(oz_ok, subject("PLAYER")->leave());
    // The triggers see the counts of the frame before.
    frame();
    EXPECT_EQ(oz_ok, g_over().get());
    frame();
    EXPECT_EQ(oz_fail_check, g_over().get());
}

TEST_F(TriggeredMission, EscapeAsksMissionFailedOnceThePlayerIsDestroyed) {
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup());
    frame();
    ozAssign down(1);
    flight_escape(&down);
    EXPECT_EQ(oz_abort_check, g_over().get());
    g_over().clear();
    subject("PLAYER")->active.destroy();
    flight_escape(&down);
    EXPECT_EQ(oz_fail_check, g_over().get());
}

}  // namespace
