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

// Every way an attempt at the training ends, written to the record and read
// back by the next attempt, at ROOKIE (where one of the menu's two missions
// is cleared, so that a failure keeps half of the destroyed) and at
// SIMULATOR (which keeps them all): the record reads back without a word,
// and the retry enters every subject of START but a target the record keeps
// destroyed; the retry's own record reads back the same way.
TEST_F(TriggeredMission, EveryRecordOfTheTrainingReadsBackAndItsRetryEntersEverything) {
    copy_sample_missions(dir.path(), arsenal, *this);
    const std::string training = sample("mission/training.txt");
    // The menu's difficulties with SIMULATOR: the set-down takes the
    // difficulty the menu has chosen.
    std::string menu_text = kMissionMenu;
    menu_text.replace(menu_text.find("menu:\t12"), 8, "menu:\t13");
    const std::string ace = "\t\tACE 0 @select_difficulty @ace\n";
    menu_text.insert(menu_text.find(ace) + ace.size(), "\t\tSIMULATOR 0 @select_difficulty @simulator\n");
    g_menu.release();
    ASSERT_EQ(oz_ok, load(menu_text));
    named("TRAINING")->results[0] = 60000;
    enum class End { completion, abort, death, time_out };
    const struct {
        End end;
        const char* what;
    } ends[] = {{End::completion, "completed"},
                {End::abort, "aborted"},
                {End::death, "the player destroyed"},
                {End::time_out, "the player gone at the time-out"}};
    // The mission set up on the record of the last attempt: what its setup
    // said about the record.
    const auto attempt = [&]() {
        const size_t mark = logged().size();
        EXPECT_EQ(oz_ok, load_mission(training));
        EXPECT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt")) << logged();
        g_controll.frame_counter = 0;
        const std::string all = logged();
        return mark < all.size() ? all.substr(mark) : std::string();
    };
    const auto end_attempt = [&](ozResult status) {
        g_over().set(status);
        EXPECT_EQ(oz_ok, mission->setdown("result.txt"));
        mission.reset();
        g_over().clear();
    };
    const struct {
        const char* option;
        uint32_t code;
    } difficulties[] = {{"ROOKIE", oz_rookie}, {"SIMULATOR", oz_simulator}};
    for (const auto& [difficulty, code] : difficulties) {
        ASSERT_EQ(oz_ok, menu().set_selection("@difficulty", difficulty));
        for (const auto& e : ends) {
            const std::string what = std::string(difficulty) + ", " + e.what;
            g_controll.difficulty = code;
            std::filesystem::remove(dir.path() + "/result.txt");
            attempt();
            frame();
            ozSubject* first = subject("TARGET_1");
            first->active.destroy();
            first->active.report.count_third(first->flag.get());
            ozSubject* player = subject("PLAYER");
            switch (e.end) {
            case End::completion:
                for (const char* name : {"TARGET_2", "TARGET_3", "TARGET_4"}) {
                    subject(name)->active.destroy();
                    subject(name)->active.report.count_third(subject(name)->flag.get());
                }
                mission->completion_time = 60000;
                break;
            case End::abort: break;
            case End::death:
                player->active.destroy();
                player->active.report.count_third(player->flag.get());
                break;
            case End::time_out: ASSERT_EQ(oz_ok, player->leave()) << what; break;
            }
            end_attempt(e.end == End::abort ? oz_abort : oz_fail);
            const std::string record = dir.read("result.txt");
            EXPECT_EQ(0u, record.find(std::string("difficulty:\t") + result_name(code) + "\n"))
                << what << "\n" << record;

            for (int retry = 0; retry < 2; ++retry) {
                const std::string said = attempt();
                EXPECT_EQ(std::string::npos, said.find("result.txt")) << what << "\n" << record << said;
                frame();
                // The first target stands again, or the record keeps it
                // destroyed and counted.
                ozSubject* target = subject("TARGET_1");
                const bool kept = target->is_destroyed();
                EXPECT_NE(kept, target->is_entered()) << what;
                EXPECT_EQ(kept ? 1 : 0, g_total_report.counter(10)) << what;
                if (e.end == End::completion) {
                    EXPECT_FALSE(kept) << what;
                } else if (e.end == End::abort || code == oz_simulator) {
                    EXPECT_TRUE(kept) << what;
                }
                for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) {
                    bool started = false;
                    for (int32_t i = 0; i < s->trigger_names.count(); ++i)
                        started = started || string_compare(s->trigger_names.at(i)->text(), "START") == 0;
                    if (started && s != target) {
                        EXPECT_TRUE(s->is_entered()) << what << ": " << s->name.text();
                    }
                }
                EXPECT_TRUE(subject("SKY_DOME")->is_entered()) << what;
                end_attempt(oz_abort);
            }
        }
    }
}

// START enters the player first and the target last, one entry each. The
// player is destroyed and the mission failed; the retry (at SIMULATOR, which
// keeps everything of the record) enters both again, and destroying the
// target completes it.
TEST_F(TriggeredMission, AMissionWhoseStartEntersItsTargetLastIsCompletedOnARetry) {
    write("start.txt", "name: START\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 2\n");
    g_controll.difficulty = oz_simulator;
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    frame();
    ozSubject* player = subject("PLAYER");
    ASSERT_TRUE(player->is_entered());
    ASSERT_TRUE(subject("TARGET")->is_entered());
    player->active.destroy();
    player->active.report.count_third(player->flag.get());
    g_over().set(oz_fail);
    ASSERT_EQ(oz_ok, mission->setdown("result.txt"));
    mission.reset();
    g_over().clear();
    g_controll.frame_counter = 0;
    const std::string record = dir.read("result.txt");
    ASSERT_NE(std::string::npos, record.find("status: @fail\nrecord:")) << record;

    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    EXPECT_FALSE(has("書式異常")) << record;
    frame();
    EXPECT_TRUE(subject("PLAYER")->is_entered()) << record;
    ozSubject* target = subject("TARGET");
    ASSERT_TRUE(target->is_entered()) << record;
    target->active.destroy();
    target->active.report.count_third(target->flag.get());
    frame();
    frame();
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
