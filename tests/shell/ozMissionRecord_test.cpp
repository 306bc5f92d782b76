#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "ozMissionTest.h"

namespace {

struct RecordWorld : MissionWorld {
    ozTestClock clock{50000};

    void SetUp() override {
        MissionWorld::SetUp();
        g_controll.reset_clock(0);
        g_over().clear();
    }
    // A record of this mission in the rookie difficulty, with its lines.
    static std::string record(const char* status, const std::string& lines, const char* name = "TRAINING",
                              const char* difficulty = "@rookie", const char* time = "41216") {
        return std::string("difficulty:\t") + difficulty + "\nname: " + name + "\nstatus: " + status +
               "\nrecord:\t" + time + "\n" + lines;
    }
    // What was logged after the mark (a length of the log).
    std::string logged_since(size_t mark) {
        const std::string all = logged();
        return mark < all.size() ? all.substr(mark) : std::string();
    }
    // The mission loaded and set up on a record file of that text.
    ozResult start(const std::string& text, const std::string& mission_text = kMissionFile) {
        dir.write("result.txt", text);
        EXPECT_EQ(oz_ok, load_mission(mission_text));
        return setup("OWN", "@own", "", "result.txt");
    }
    ozAviateResult result_of(const char* name) {
        ozAviateResult out;
        subject(name)->get_report(out);
        return out;
    }
    int32_t fired(const char* trigger) { return mission->triggers.find(trigger)->fired(); }
};

TEST_F(RecordWorld, TheSetDownWritesTheAttempt) {
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup());
    mission->triggers.find("START")->set_fired(2);
    ozAviateResult target;
    target.restored_life = 7.5f;
    target.hits_scored = 1;
    target.destructions = 3;
    subject("TARGET")->restore_report(target);
    clock.advance(41216);
    g_over().set(oz_abort);
    ASSERT_EQ(oz_ok, mission->setdown("result.txt"));
    // FINISH has no sigma; a life of 0 is written as the restored life.
    EXPECT_EQ(
        "difficulty:\t@rookie\nname: TRAINING\nstatus: @abort\nrecord:\t41216\nsigma_count:\tSTART\t2\n"
        "life:\tPLAYER\t0\t0\t0\nlife:\tTARGET\t7.5\t1\t3\n",
        dir.read("result.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/result.txt.~oz"));

    // A completed mission is recorded as finished, whatever the status word.
    mission.reset();
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup());
    mission->completion_time = 30000;
    mission->setdown("result.txt");
    EXPECT_NE(std::string::npos, dir.read("result.txt").find("status: @finish\n"));
}

TEST_F(RecordWorld, AnAbortedAttemptComesBackWhole) {
    // START keeps the three entries of the target that were destroyed; the
    // player's destruction is none of them.
    ASSERT_EQ(oz_ok, start(record("@abort",
                                  "sigma_count:\tSTART\t3\n"
                                  "life:\tPLAYER\t50\t2\t1\n"
                                  "life:\tTARGET\t9\t4\t3\n")));
    const ozAviateResult target = result_of("TARGET");
    EXPECT_EQ(9.0f, target.restored_life);
    EXPECT_EQ(4, target.hits_scored);
    EXPECT_EQ(3, target.destructions);
    // The player's side keeps only its hits.
    const ozAviateResult player = result_of("PLAYER");
    EXPECT_EQ(0.0f, player.restored_life);
    EXPECT_EQ(2, player.hits_scored);
    EXPECT_EQ(0, player.destructions);
    EXPECT_EQ(4, g_total_report.counter(5));
    EXPECT_EQ(3, g_total_report.counter(10));
    EXPECT_EQ(2, g_total_report.counter(8));
    EXPECT_EQ(0, g_total_report.counter(13));
    EXPECT_EQ(3, fired("START"));
    // The clock goes on from the recorded time.
    EXPECT_EQ(41216u, g_controll.mission_time());
}

TEST_F(RecordWorld, AFailedAttemptKeepsAShareOfTheDestroyed) {
    // One of the two missions cleared: a share of 0.5 after a failure.
    named("TRAINING")->results[0] = 60000;
    ASSERT_EQ(oz_ok, start(record("@fail", "sigma_count:\tSTART\t3\nlife:\tTARGET\t9\t0\t3\n")));
    std::set<int32_t> kept;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(oz_ok, mission->restore_record("result.txt"));
        const ozAviateResult target = result_of("TARGET");
        // 1.5 rounded down or up; the others come back through START.
        ASSERT_TRUE(target.destructions == 1 || target.destructions == 2) << target.destructions;
        EXPECT_EQ(target.destructions, fired("START"));
        EXPECT_EQ(0.0f, target.restored_life);
        EXPECT_EQ(target.destructions, g_total_report.counter(10));
        kept.insert(target.destructions);
    }
    EXPECT_EQ(2u, kept.size());
}

TEST_F(RecordWorld, TwoEnterTriggersKeepTheRecordUnchanged) {
    named("TRAINING")->results[0] = 60000;
    write("start2.txt", "name: AGAIN\naction: @enter a b 0\nsigma: 5\n");
    write("target.txt", "name: TARGET\nflag: @gold\ntrigger_name: 2\n\tSTART\n\tAGAIN\nobject_name: JET\n");
    ASSERT_EQ(oz_ok, start(record("@fail", "life:\tTARGET\t9\t0\t3\n"),
                           std::string(kMissionFile) + "trigger_filename: start2.txt\n"));
    EXPECT_TRUE(has("一つのsubjectに複数(2)のenterのtriggerが設定されているため、sigma_countを変更(-"));
    EXPECT_EQ(3, result_of("TARGET").destructions);
    EXPECT_EQ(9.0f, result_of("TARGET").restored_life);
}

TEST_F(RecordWorld, ARecordOfAnotherAttemptIsIgnored) {
    const std::string lines = "sigma_count:\tSTART\t1\nlife:\tTARGET\t9\t4\t3\n";
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {record("@abort", lines, "TRAINING", "@ace"), "another difficulty"},
        {record("@abort", lines, "ELSEWHERE"), "another mission"},
        {"difficulty:\t@rookie\nstatus: @abort\nrecord:\t41216\n" + lines, "no mission name"},
        {record("@finish", lines), "a completed mission"},
    };
    for (const auto& c : cases) {
        // The total report is cleared whatever the record holds.
        g_total_report.count_scored(0x30000000u);
        ASSERT_EQ(oz_ok, start(c.text)) << c.why;
        EXPECT_EQ(0, result_of("TARGET").destructions) << c.why;
        EXPECT_EQ(0, fired("START")) << c.why;
        EXPECT_EQ(0, g_total_report.counter(5)) << c.why;
        mission->setdown(nullptr);
        mission.reset();
    }
    // The choice "OFF" carries nothing over after an abort either.
    ASSERT_EQ(oz_ok, menu().set_selection("@air_superiority", "OFF"));
    ASSERT_EQ(oz_ok, start(record("@abort", lines)));
    EXPECT_EQ(0, result_of("TARGET").destructions);
    // None of them is damaged: nothing is reported.
    EXPECT_FALSE(has("result.txt"));
}

TEST_F(RecordWorld, FaultyRecordLinesAreReported) {
    // A malformed record line: reported with its line, and the mission
    // starts fresh.
    dir.write("result.txt", "difficulty:\t@rookie\nname: TRAINING\nstatus: @abort\nrecord:\tsoon\n"
                            "life:\tTARGET\t9\t4\t3\n");
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    EXPECT_TRUE(has("ファイルresult.txt(4):result.txtの書式異常(record:\tsoon)"));
    EXPECT_EQ(0, result_of("TARGET").destructions);
    mission->setdown(nullptr);
    mission.reset();

    // Bad life lines are skipped; the others are taken.
    ASSERT_EQ(oz_ok, start(record("@abort", "sigma_count:\tSTART\t3\nlife:\tTARGET\tnine\nlife:\tNOBODY\t1\t1\t1\n"
                                            "life:\tTARGET\t9\t4\t3\n")));
    EXPECT_TRUE(has("ファイルresult.txt(6):result.txtの書式異常(life:\tTARGET\tnine)"));
    EXPECT_TRUE(has("ファイルresult.txt(7):result.txtに存在しないsubject(NOBODY)が指定されています"));
    EXPECT_EQ(3, result_of("TARGET").destructions);
}

TEST_F(RecordWorld, ARecordNoAttemptCanLeaveIsReportedAndTheAttemptStartsFresh) {
    const std::string long_name(200, 'N');
    const struct {
        const char* why;
        std::string text;
        std::string said;  // after "ファイルresult.txt"
    } cases[] = {
        {"destructions past the entering trigger's budget",
         record("@abort", "sigma_count:\tSTART\t5\nlife:\tTARGET\t-1\t0\t2000000000\n"),
         "(6):result.txtの書式異常(life:\tTARGET\t-1\t0\t2000000000)"},
        {"a subject's line twice",
         record("@abort", "sigma_count:\tSTART\t2\nlife:\tTARGET\t-1\t0\t1\nlife:\tTARGET\t-1\t0\t1\n"),
         "(7):result.txtの書式異常(life:\tTARGET\t-1\t0\t1)"},
        {"negative destructions", record("@abort", "sigma_count:\tSTART\t0\nlife:\tTARGET\t9\t0\t-5\n"),
         "(6):result.txtの書式異常(life:\tTARGET\t9\t0\t-5)"},
        {"negative hits", record("@abort", "sigma_count:\tSTART\t1\nlife:\tTARGET\t-1\t-1\t1\n"),
         "(6):result.txtの書式異常(life:\tTARGET\t-1\t-1\t1)"},
        // The jet's life is 100: only a destruction takes it below 0.
        {"a life below 0 without a destruction", record("@abort", "sigma_count:\tSTART\t0\nlife:\tTARGET\t-1\t0\t0\n"),
         "(6):result.txtの書式異常(life:\tTARGET\t-1\t0\t0)"},
        // The count is the damaged line: the player's destruction is not
        // one of the entries it keeps, the target's two are.
        {"more destructions than the entries kept",
         record("@abort", "sigma_count:\tSTART\t1\nlife:\tPLAYER\t-1\t0\t1\nlife:\tTARGET\t-1\t0\t2\n"),
         "(5):result.txtの書式異常(sigma_count:\tSTART\t1)"},
        {"destructions without the trigger's count", record("@abort", "life:\tTARGET\t-1\t3\t1\n"),
         "(5):result.txtの書式異常(life:\tTARGET\t-1\t3\t1)"},
        {"a count past the budget", record("@abort", "sigma_count:\tSTART\t6\nlife:\tTARGET\t-1\t0\t1\n"),
         "(5):result.txtの書式異常(sigma_count:\tSTART\t6)"},
        {"a trigger's count twice", record("@abort", "sigma_count:\tSTART\t1\nsigma_count:\tSTART\t1\n"),
         "(6):result.txtの書式異常(sigma_count:\tSTART\t1)"},
        {"a count of no trigger",
         record("@abort", "sigma_count:\tSTART\t1\nlife:\tTARGET\t-1\t0\t1\nsigma_count:\tNOPE\t1\n"),
         "(7):result.txtに存在しないtrigger名(NOPE)"},
        {"a count that is no number", record("@abort", "sigma_count:\tSTART\tzz\n"),
         "(5):result.txtの書式異常(sigma_count:\tSTART\tzz)"},
        {"a count that is not a number", record("@abort", "sigma_count:\tSTART\tnan\n"),
         "(5):result.txtの書式異常(sigma_count:\tSTART\tnan)"},
        {"a count past the integers", record("@abort", "sigma_count:\tSTART\t99999999999\n"),
         "(5):result.txtの書式異常(sigma_count:\tSTART\t99999999999)"},
        {"a count line cut short", record("@abort", "sigma_count:\tST"), "(5):result.txtの書式異常(sigma_count:\tST)"},
        {"an empty name", "difficulty:\t@rookie\nname:\nstatus: @abort\nrecord:\t41216\nsigma_count:\tSTART\t1\n",
         "(2):ミッションのロードで失敗(12000002)"},
        {"a name past the longest",
         "difficulty:\t@rookie\nname: " + long_name + "\nstatus: @abort\nrecord:\t41216\nsigma_count:\tSTART\t1\n",
         "(2):ミッションのロードで失敗(12000002)"},
        {"a time before the clock's start",
         record("@abort", "sigma_count:\tSTART\t1\nlife:\tTARGET\t-1\t0\t1\n", "TRAINING", "@rookie", "-1"),
         "(4):result.txtの書式異常(record:\t-1)"},
        {"a time past the clock's reach",
         record("@abort", "sigma_count:\tSTART\t1\nlife:\tTARGET\t-1\t0\t1\n", "TRAINING", "@rookie", "2147483000"),
         "(4):result.txtの書式異常(record:\t2147483000)"},
        {"a record cut after its status", "difficulty:\t@rookie\nname: TRAINING\nstatus: @abort\n",
         ":result.txtの書式異常()"},
        {"an empty record", "", ":result.txtの書式異常()"},
    };
    for (const auto& c : cases) {
        const size_t mark = logged().size();
        ASSERT_EQ(oz_ok, start(c.text)) << c.why;
        const std::string said = logged_since(mark);
        EXPECT_NE(std::string::npos, said.find("ファイルresult.txt" + c.said)) << c.why << "\n" << said;
        // Nothing of the record is taken.
        EXPECT_EQ(0, fired("START")) << c.why;
        for (const char* name : {"PLAYER", "TARGET"}) {
            const ozAviateResult taken = result_of(name);
            EXPECT_EQ(0.0f, taken.restored_life) << c.why << " " << name;
            EXPECT_EQ(0, taken.hits_scored) << c.why << " " << name;
            EXPECT_EQ(0, taken.destructions) << c.why << " " << name;
        }
        for (int32_t i = 0; i < ozTotalReport::counters; ++i) EXPECT_EQ(0, g_total_report.counter(i)) << c.why;
        EXPECT_EQ(0u, g_controll.mission_time()) << c.why;
        // The record written back is the fresh attempt's, and the next
        // attempt takes it without a word.
        g_over().set(oz_abort);
        mission->setdown("result.txt");
        mission.reset();
        g_over().clear();
        const std::string written = dir.read("result.txt");
        EXPECT_EQ(record("@abort", "sigma_count:\tSTART\t0\nlife:\tPLAYER\t0\t0\t0\nlife:\tTARGET\t0\t0\t0\n",
                         "TRAINING", "@rookie", "0"),
                  written)
            << c.why;
        const size_t again = logged().size();
        ASSERT_EQ(oz_ok, start(written)) << c.why;
        EXPECT_EQ(std::string::npos, logged_since(again).find("result.txt")) << c.why;
        mission->setdown(nullptr);
        mission.reset();
    }
}

// A trigger that enters nothing keeps its firings in its budget, as the
// writer writes them: a count past the budget is no attempt's, and the
// whole record is refused rather than its count cut to the budget.
TEST_F(RecordWorld, ACountPastTheBudgetOfATriggerThatEntersNothingIsDamage) {
    write("mark.txt", "name: MARK\ncondition: @timer\t\t\t100\naction: @sing a b 0\nsigma: 5\n");
    const std::string text = std::string(kMissionFile) + "trigger_filename: mark.txt\n";
    for (const int count : {5, 6}) {
        SCOPED_TRACE(count);
        const bool taken = count == 5;
        const std::string line = "sigma_count:\tMARK\t" + std::to_string(count);
        const size_t mark = logged().size();
        ASSERT_EQ(oz_ok, start(record("@abort", "sigma_count:\tSTART\t1\n" + line + "\nlife:\tTARGET\t-1\t0\t1\n"),
                               text));
        EXPECT_EQ(!taken, logged_since(mark).find("ファイルresult.txt(6):result.txtの書式異常(" + line + ")") !=
                              std::string::npos)
            << logged_since(mark);
        EXPECT_EQ(taken ? count : 0, fired("MARK"));
        EXPECT_EQ(taken ? 1 : 0, fired("START"));
        EXPECT_EQ(taken ? 1 : 0, result_of("TARGET").destructions);
        mission->setdown(nullptr);
        mission.reset();
    }
}

// A start as STRIKE's: START, with a budget of 13, enters its 13 subjects
// once each: the player, a gun (TARGET), three depots and eight of the
// player's side. Its count is the depots' entries that were destroyed; a
// count above them would have the retry leave that many more of START's
// subjects out (the last depot, the gun, the player), so it is damage:
// reported with its line, and the attempt starts fresh. So is the whole
// budget with every depot down and a time of 0, which would complete the
// mission at once with a best time it cannot be flown in.
TEST_F(RecordWorld, AnEnteringCountAboveItsDestroyedOpponentsIsDamage) {
    write("start.txt", "name: START\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 13\n");
    std::string mission_text = kMissionFile;
    std::vector<std::string> names = {"PLAYER", "TARGET"};
    for (int k = 1; k <= 11; ++k) {
        const std::string name = k <= 3 ? "DEPOT_" + std::to_string(k) : "PART_" + std::to_string(k - 3);
        write(name + ".txt", "name: " + name + (k <= 3 ? "\nflag: @gold" : "\nflag: @emerald") +
                                 "\ntrigger_name: 1\n\tSTART\nobject_name: JET\ntexture_name: JET_TEX\n");
        mission_text += "subject_filename: " + name + ".txt\n";
        names.push_back(name);
    }
    const std::string standing = "life:\tPLAYER\t100\t0\t0\nlife:\tTARGET\t100\t0\t0\n";
    const std::string two_down = standing + "life:\tDEPOT_1\t-1\t0\t1\nlife:\tDEPOT_2\t-1\t0\t1\n"
                                            "life:\tDEPOT_3\t100\t0\t0\n";
    const std::string all_down = standing + "life:\tDEPOT_1\t-1\t0\t1\nlife:\tDEPOT_2\t-1\t0\t1\n"
                                            "life:\tDEPOT_3\t-1\t0\t1\n";
    const auto count = [](int n) { return "sigma_count:\tSTART\t" + std::to_string(n) + "\n"; };
    const struct {
        std::string text;
        bool taken;
    } cases[] = {
        {record("@abort", count(2) + two_down), true},
        {record("@abort", count(3) + two_down), false},
        {record("@abort", count(6) + two_down), false},
        {record("@abort", count(8) + two_down), false},
        {record("@abort", count(13) + two_down), false},
        {record("@abort", count(13) + all_down, "TRAINING", "@rookie", "0"), false},
    };
    for (const auto& c : cases) {
        g_controll.reset_clock(0);
        const size_t mark = logged().size();
        ASSERT_EQ(oz_ok, start(c.text, mission_text)) << c.text;
        const std::string said = logged_since(mark);
        const std::string count_line = c.text.substr(c.text.find("sigma_count:"));
        const std::string damage =
            "ファイルresult.txt(5):result.txtの書式異常(" + count_line.substr(0, count_line.find('\n')) + ")";
        EXPECT_EQ(!c.taken, said.find(damage) != std::string::npos) << c.text << "\n" << said;
        EXPECT_EQ(c.taken ? 2 : 0, fired("START")) << c.text;
        EXPECT_EQ(c.taken ? 2 : 0, g_total_report.counter(10)) << c.text;
        EXPECT_EQ(c.taken ? 41216u : 0u, g_controll.mission_time()) << c.text;
        // The retry's first frame enters everything but the depots that
        // stay destroyed.
        ASSERT_EQ(oz_ok, mission->trigger()) << c.text;
        for (const std::string& name : names) {
            const bool down = c.taken && (name == "DEPOT_1" || name == "DEPOT_2");
            EXPECT_EQ(!down, subject(name.c_str())->is_entered()) << c.text << name;
        }
        EXPECT_EQ(13, fired("START")) << c.text;
        mission->setdown(nullptr);
        mission.reset();
    }
}

TEST_F(RecordWorld, RecordsAnAttemptCanLeaveAreTakenAsTheyRead) {
    // WRECK's object gives it a life below 0 as it enters.
    std::string wreck = dir.read("data/public/jet.txt");
    wreck.replace(wreck.find("name: JET"), 9, "name: WRECKED");
    wreck.replace(wreck.find("life: 100"), 9, "life: -1");
    write("wreck.txt", wreck);
    write("wreck_site.txt", "name: WRECK\nflag: @gold\nobject_name: WRECKED\ntexture_name: JET_TEX\n");
    const std::string mission_text =
        std::string(kMissionFile) + "object_filename: wreck.txt\nsubject_filename: wreck_site.txt\n";
    const struct {
        const char* why;
        std::string lines;
        int32_t start;  // START's count taken
        const char* subject;
        float life;
        int32_t destructions;
    } cases[] = {
        // A count below 0 changes nothing, as earlier records hold it.
        {"a negative count", "sigma_count:\tSTART\t-1\nlife:\tTARGET\t9\t0\t0\n", 0, "TARGET", 9.0f, 0},
        // A trigger without a budget stays at 0 whatever its count.
        {"a count of a trigger without a budget", "sigma_count:\tSTART\t0\nsigma_count:\tFINISH\t3\n", 0, "TARGET",
         0.0f, 0},
        // An object whose life is below 0 is written so, without a kill.
        {"a negative life from the object", "sigma_count:\tSTART\t0\nlife:\tWRECK\t-1\t0\t0\n", 0, "WRECK", -1.0f, 0},
        // The player's side comes back whole: its destruction is no entry
        // the record keeps.
        {"the player destroyed", "sigma_count:\tSTART\t1\nlife:\tPLAYER\t-1\t2\t1\nlife:\tTARGET\t-1\t0\t1\n", 1,
         "TARGET", -1.0f, 1},
        {"the player destroyed, nothing else", "sigma_count:\tSTART\t0\nlife:\tPLAYER\t-1\t0\t1\n", 0, "TARGET", 0.0f,
         0},
    };
    for (const auto& c : cases) {
        const size_t mark = logged().size();
        ASSERT_EQ(oz_ok, start(record("@abort", c.lines), mission_text)) << c.why;
        EXPECT_EQ(std::string::npos, logged_since(mark).find("result.txt")) << c.why << "\n" << logged_since(mark);
        EXPECT_EQ(c.start, fired("START")) << c.why;
        EXPECT_EQ(0, fired("FINISH")) << c.why;
        EXPECT_EQ(c.life, result_of(c.subject).restored_life) << c.why;
        EXPECT_EQ(c.destructions, result_of(c.subject).destructions) << c.why;
        EXPECT_EQ(0.0f, result_of("PLAYER").restored_life) << c.why;
        EXPECT_EQ(0, result_of("PLAYER").destructions) << c.why;
        mission->setdown(nullptr);
        mission.reset();
    }
}

TEST_F(RecordWorld, TextAfterALinesValuesIsReportedAndTheValuesAreTaken) {
    const std::string counts = "sigma_count:\tSTART\t2\n";
    const std::string lives = "life:\tTARGET\t-1\t4\t2\n";
    const struct {
        std::string text;
        std::string said;  // after "ファイルresult.txt"
    } cases[] = {
        {record("@abort", "sigma_count:\tSTART\t2 zz\n" + lives),
         "(5):sigma_count:の行の値の後に読めない文字列(zz)があります"},
        {record("@abort", counts + "life:\tTARGET\t-1\t4\t2 zz\n"),
         "(6):life:の行の値の後に読めない文字列(zz)があります"},
        {record("@abort", counts + lives, "TRAINING", "@rookie", "41216 77"),
         "(4):record:の行の値の後に読めない文字列(77)があります"},
        {record("@abort", counts + lives, "TRAINING", "@rookie", "41216.5"),
         "(4):record:の行の値の後に読めない文字列(.5)があります"},
        {record("@abort zz", counts + lives), "(3):status:の行の値の後に読めない文字列(zz)があります"},
        {record("@abort", counts + lives, "TRAINING", "@rookie zz"),
         "(1):difficulty:の行の値の後に読めない文字列(zz)があります"},
        {record("@abort", counts + lives, "TRAINING zz"), "(2):name:の行の値の後に読めない文字列(zz)があります"},
    };
    for (const auto& c : cases) {
        const size_t mark = logged().size();
        ASSERT_EQ(oz_ok, start(c.text)) << c.said;
        const std::string said = logged_since(mark);
        EXPECT_NE(std::string::npos, said.find("ファイルresult.txt" + c.said)) << said;
        EXPECT_EQ(std::string::npos, said.find("書式異常")) << said;
        EXPECT_EQ(2, fired("START")) << c.said;
        EXPECT_EQ(4, result_of("TARGET").hits_scored) << c.said;
        EXPECT_EQ(2, result_of("TARGET").destructions) << c.said;
        EXPECT_EQ(41216u, g_controll.mission_time()) << c.said;
        mission->setdown(nullptr);
        mission.reset();
    }
}

// E1 (START) enters the player and T; E2 finds T in play and enters U; then
// T is destroyed. T's entry is E1's: the record keeps E2 at 0, and the retry
// enters U again while T stays down.
TEST_F(RecordWorld, AnOpponentTwoTriggersEnterIsKeptByTheOneThatEnteredIt) {
    write("start.txt", "name: START\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 2\n");
    write("second.txt", "name: SECOND\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 1\n");
    write("target.txt",
          "name: TARGET\nflag: @gold\ntrigger_name: 2\n\tSTART\n\tSECOND\nobject_name: JET\n"
          "texture_name: JET_TEX\n");
    write("other.txt",
          "name: OTHER\nflag: @gold\nposition:\t50 0 50\t\t0 0 0\t\t0 0 1\t\t0 1 0\n"
          "trigger_name: 1\n\tSECOND\nobject_name: JET\ntexture_name: JET_TEX\n");
    const std::string text = std::string(kMissionFile) + "trigger_filename: second.txt\nsubject_filename: other.txt\n";
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    ASSERT_EQ(oz_ok, mission->trigger());
    ASSERT_TRUE(subject("TARGET")->is_entered());
    ASSERT_TRUE(subject("OTHER")->is_entered());
    ASSERT_EQ(1, fired("SECOND"));
    subject("TARGET")->active.destroy();
    subject("TARGET")->active.report.count_third(subject("TARGET")->flag.get());
    for (int attempt = 0; attempt < 2; ++attempt) {
        g_over().set(oz_abort);
        mission->setdown("result.txt");
        mission.reset();
        g_over().clear();
        const std::string written = dir.read("result.txt");
        EXPECT_NE(std::string::npos, written.find("sigma_count:\tSTART\t1\nsigma_count:\tSECOND\t0\n"))
            << attempt << "\n"
            << written;
        EXPECT_NE(std::string::npos, written.find("life:\tTARGET\t-1\t0\t1\n")) << attempt << "\n" << written;

        const size_t mark = logged().size();
        ASSERT_EQ(oz_ok, load_mission(text));
        ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
        EXPECT_EQ(std::string::npos, logged_since(mark).find("result.txt")) << logged_since(mark);
        ASSERT_EQ(oz_ok, mission->trigger());
        EXPECT_TRUE(subject("PLAYER")->is_entered()) << attempt;
        EXPECT_FALSE(subject("TARGET")->is_entered()) << attempt;
        EXPECT_TRUE(subject("OTHER")->is_entered()) << attempt;
        EXPECT_EQ(1, g_total_report.counter(10)) << attempt;
    }
}

// A trigger without a budget and a subject without a category have no line
// in the record: the lines of their names go to the namesakes after them.
TEST_F(RecordWorld, LinesPassOverTheNamesakesTheWriterPassesOver) {
    write("mark.txt", "name: MARK\ncondition: @timer\t\t\t100\naction: @sing a b 0\n");
    write("mark2.txt", "name: MARK\ncondition: @timer\t\t\t100\naction: @sing a b 0\nsigma: 5\n");
    write("twin.txt", "name: TWIN\nobject_name: JET\ntexture_name: JET_TEX\n");
    write("twin2.txt", "name: TWIN\nflag: @gold\nobject_name: JET\ntexture_name: JET_TEX\n");
    const std::string text = std::string(kMissionFile) +
                             "trigger_filename: mark.txt\ntrigger_filename: mark2.txt\n"
                             "subject_filename: twin.txt\nsubject_filename: twin2.txt\n";
    const auto second_mark = [&]() { return ozTriggerLink::next_of(mission->triggers.find("MARK")); };
    const auto second_twin = [&]() { return ozSubjectLink::next_of(subject("TWIN")); };
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup());
    ASSERT_EQ(5, second_mark()->sigma_count());
    ASSERT_EQ(0x30000000u, second_twin()->category());
    second_mark()->set_fired(3);
    second_twin()->active.report.count_second(second_twin()->flag.get());
    g_over().set(oz_abort);
    mission->setdown("result.txt");
    mission.reset();
    g_over().clear();
    const std::string written = dir.read("result.txt");
    EXPECT_NE(std::string::npos, written.find("sigma_count:\tMARK\t3\nlife:")) << written;
    EXPECT_NE(std::string::npos, written.find("life:\tTWIN\t0\t1\t0\n")) << written;

    const size_t mark = logged().size();
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    EXPECT_EQ(std::string::npos, logged_since(mark).find("result.txt")) << logged_since(mark);
    EXPECT_EQ(0, mission->triggers.find("MARK")->fired());
    EXPECT_EQ(3, second_mark()->fired());
    EXPECT_EQ(0, result_of("TWIN").hits_scored);
    ozAviateResult twin;
    second_twin()->get_report(twin);
    EXPECT_EQ(1, twin.hits_scored);
}

TEST_F(RecordWorld, APlayerEnteredByATriggerNoSubjectNamesComesBackAfterItsDeath) {
    // SELF's chain is empty: it enters the player.
    write("player.txt",
          "name: PLAYER\nflag: @cobalt\nflag: @gaze\nposition:\t0 1000 0\t\t0 0 200\t\t0 0 1\t\t0 1 0\n"
          "object_name: JET\ntexture_name: JET_TEX\n");
    write("self.txt", "name: SELF\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 2\n");
    const std::string text = std::string(kMissionFile) + "trigger_filename: self.txt\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const size_t mark = logged().size();
        dir.write("result.txt", attempt == 0 ? "" : dir.read("result.txt"));
        ASSERT_EQ(oz_ok, load_mission(text));
        ASSERT_EQ(oz_ok, setup("OWN", "@own", "", attempt == 0 ? nullptr : "result.txt"));
        EXPECT_EQ(std::string::npos, logged_since(mark).find("書式異常")) << attempt << logged_since(mark);
        ASSERT_EQ(oz_ok, mission->trigger());
        ozSubject* player = subject("PLAYER");
        ASSERT_TRUE(player->is_entered()) << attempt;
        EXPECT_EQ(1, fired("SELF")) << attempt;
        player->active.destroy();
        player->active.report.count_third(player->flag.get());
        g_over().set(oz_abort);
        mission->setdown("result.txt");
        mission.reset();
        g_over().clear();
        const std::string written = dir.read("result.txt");
        EXPECT_NE(std::string::npos, written.find("sigma_count:\tSELF\t0\n")) << written;
        EXPECT_NE(std::string::npos, written.find("life:\tPLAYER\t-1\t0\t1\n")) << written;
    }
}

TEST_F(RecordWorld, LinesOfOneNameGoInOrderToTheTriggersAndSubjectsOfThatName) {
    // A second START, which no subject has (the link gives them the first),
    // and a second TARGET, reported as such and kept in the mission. The
    // first START has an entry for each of its three subjects.
    write("start.txt", "name: START\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 3\n");
    write("start2.txt", "name: START\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 3\n");
    write("target2.txt",
          "name: TARGET\nflag: @gold\nposition:\t50 0 50\t\t0 0 0\t\t0 0 1\t\t0 1 0\ntrigger_name: 1\n\tSTART\n"
          "object_name: JET\ntexture_name: JET_TEX\n");
    const std::string text =
        std::string(kMissionFile) + "trigger_filename: start2.txt\nsubject_filename: target2.txt\n";
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    ASSERT_EQ(oz_ok, mission->trigger());
    ozTrigger* starts[2] = {mission->triggers.find("START"), nullptr};
    starts[1] = ozTriggerLink::next_of(ozTriggerLink::next_of(starts[0]));
    ozSubject* targets[2] = {subject("TARGET"), ozSubjectLink::next_of(subject("TARGET"))};
    ASSERT_STREQ("START", starts[1]->name.text());
    ASSERT_STREQ("TARGET", targets[1]->name.text());
    EXPECT_EQ(3, starts[0]->fired());
    // The second target destroyed, the first standing: the first START
    // keeps the one entry, the second (whose player stands) none.
    targets[1]->active.destroy();
    targets[1]->active.report.count_third(targets[1]->flag.get());
    targets[0]->active.report.count_second(targets[0]->flag.get());
    g_over().set(oz_abort);
    mission->setdown("result.txt");
    mission.reset();
    g_over().clear();
    const std::string written = dir.read("result.txt");
    EXPECT_NE(std::string::npos, written.find("sigma_count:\tSTART\t1\nsigma_count:\tSTART\t0\n")) << written;
    EXPECT_NE(std::string::npos, written.find("life:\tTARGET\t100\t1\t0\nlife:\tTARGET\t-1\t0\t1\n")) << written;

    const size_t mark = logged().size();
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    EXPECT_EQ(std::string::npos, logged_since(mark).find("result.txt")) << logged_since(mark);
    starts[0] = mission->triggers.find("START");
    starts[1] = ozTriggerLink::next_of(ozTriggerLink::next_of(starts[0]));
    targets[0] = subject("TARGET");
    targets[1] = ozSubjectLink::next_of(targets[0]);
    EXPECT_EQ(1, starts[0]->fired());
    EXPECT_EQ(0, starts[1]->fired());
    ozAviateResult first, second;
    targets[0]->get_report(first);
    targets[1]->get_report(second);
    EXPECT_EQ(1, first.hits_scored);
    EXPECT_EQ(0, first.destructions);
    EXPECT_EQ(1, second.destructions);
    EXPECT_TRUE(targets[1]->is_recorded_down());
    // The retry enters the player and the first target, and keeps the
    // second down.
    ASSERT_EQ(oz_ok, mission->trigger());
    EXPECT_TRUE(subject("PLAYER")->is_entered());
    EXPECT_TRUE(targets[0]->is_entered());
    EXPECT_FALSE(targets[1]->is_entered());
}

TEST_F(RecordWorld, RecordsAtTheirBoundsAreTaken) {
    // As many destructions as the entries kept, the longest time kept.
    ASSERT_EQ(oz_ok, start(record("@abort", "sigma_count:\tSTART\t5\nlife:\tTARGET\t-1\t0\t5\n", "TRAINING",
                                  "@rookie", "1073741823")));
    EXPECT_FALSE(has("書式異常"));
    EXPECT_EQ(5, fired("START"));
    EXPECT_EQ(5, g_total_report.counter(10));
    EXPECT_EQ(1073741823u, g_controll.mission_time());
    // The clock goes on past it; the record keeps the longest time.
    clock.advance(5000);
    g_over().set(oz_abort);
    mission->setdown("result.txt");
    mission.reset();
    EXPECT_NE(std::string::npos, dir.read("result.txt").find("record:\t1073741823\n"));
}

TEST_F(RecordWorld, ACountTheGameWritesIsTheCountItReads) {
    // A trigger whose budget is spent before it starts, as STRIKE's
    // TARGETS is: its count is 0 after every attempt, and the -1 that
    // earlier records hold is taken as well.
    write("targets.txt", "name: TARGETS\ncondition: @fixed_target\t\t1\naction: @finish a b 0\nsigma: -1\n");
    const std::string mission_text = std::string(kMissionFile) + "trigger_filename: targets.txt\n";
    for (const char* count : {"0", "-1"}) {
        const std::string lines =
            std::string("sigma_count:\tSTART\t1\nsigma_count:\tTARGETS\t") + count + "\nlife:\tTARGET\t-1\t0\t1\n";
        ASSERT_EQ(oz_ok, start(record("@abort", lines), mission_text)) << count;
        EXPECT_FALSE(has("書式異常")) << count;
        EXPECT_EQ(1, result_of("TARGET").destructions) << count;
        EXPECT_EQ(0, fired("TARGETS")) << count;
        g_over().set(oz_abort);
        mission->setdown("result.txt");
        mission.reset();
        g_over().clear();
        EXPECT_NE(std::string::npos, dir.read("result.txt").find("sigma_count:\tTARGETS\t0\n")) << count;
    }
    // A count a trigger owes nothing for is written as 0, not below it.
    ASSERT_EQ(oz_ok, load_mission(mission_text));
    ASSERT_EQ(oz_ok, setup());
    ASSERT_EQ(oz_ok, subject("TARGET")->enter(1));
    EXPECT_EQ(-1, mission->triggers.find("START")->count_pending());
    ASSERT_EQ(oz_ok, mission->store_record(0, "result.txt", g_over().get()));
    EXPECT_NE(std::string::npos, dir.read("result.txt").find("sigma_count:\tSTART\t0\n"));
}

// Counts the record cannot weigh against its lives are taken as written:
// a launch without its parent fires without entering anything, and an
// opponent without a name has no life line to show its destruction.
TEST_F(RecordWorld, ACountTheLivesCannotShowIsTakenAsWritten) {
    write("launch.txt", "name: LAUNCH\ncondition: @timer\t\t\t0\naction: @lounch a b 0 NOBODY\nsigma: 2\n");
    write("child.txt", "name: CHILD\nflag: @gold\ntrigger_name: 1\n\tLAUNCH\nobject_name: JET\ntexture_name: JET_TEX\n");
    write("nameless.txt", "flag: @gold\ntrigger_name: 1\n\tSTART\nobject_name: JET\ntexture_name: JET_TEX\n");
    const std::string text = std::string(kMissionFile) +
                             "trigger_filename: launch.txt\nsubject_filename: child.txt\nsubject_filename: nameless.txt\n";
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    ASSERT_EQ(oz_ok, mission->trigger());
    ASSERT_EQ(oz_ok, mission->trigger());
    ozSubject* nameless = ozSubjectLink::next_of(subject("CHILD"));
    ASSERT_NE(nullptr, nameless);
    ASSERT_TRUE(nameless->is_entered());
    nameless->active.destroy();
    nameless->active.report.count_third(nameless->flag.get());
    g_over().set(oz_abort);
    mission->setdown("result.txt");
    mission.reset();
    g_over().clear();
    const std::string written = dir.read("result.txt");
    EXPECT_NE(std::string::npos, written.find("sigma_count:\tSTART\t1\nsigma_count:\tLAUNCH\t2\n")) << written;

    const size_t mark = logged().size();
    ASSERT_EQ(oz_ok, load_mission(text));
    ASSERT_EQ(oz_ok, setup("OWN", "@own", "", "result.txt"));
    EXPECT_EQ(std::string::npos, logged_since(mark).find("result.txt")) << logged_since(mark);
    EXPECT_EQ(1, fired("START"));
    EXPECT_EQ(2, fired("LAUNCH"));
}

TEST_F(RecordWorld, AFailedWriteKeepsTheLastRecord) {
    const std::string last = record("@abort", "life:\tTARGET\t9\t4\t3\n");
    dir.write("result.txt", last);
    std::filesystem::create_directory(dir.path() + "/result.txt.~oz");
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup());
    EXPECT_EQ(oz_ok, mission->store_record(0, "result.txt", g_over().get()));
    EXPECT_EQ(last, dir.read("result.txt"));
    // Without a name nothing is written, nothing is read.
    EXPECT_EQ(oz_ok, mission->store_record(0, nullptr, g_over().get()));
    EXPECT_EQ(oz_ok, mission->restore_record(nullptr));
}

// The record is written beside itself first: a link planted there, or a
// file a killed run left, is replaced, never written through; a folder that
// cannot take it is reported with the record's name.
TEST_F(RecordWorld, TheRecordIsNeverWrittenThroughWhatStandsBesideIt) {
    char outside[] = "/tmp/oz_outside_XXXXXX";
    ASSERT_TRUE(mkdtemp(outside));
    const std::string victim = std::string(outside) + "/victim.txt";
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup());
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a stale file");
        dir.write(victim, "the player's own file\n");
        std::filesystem::remove("result.txt");
        if (link)
            std::filesystem::create_symlink(victim, "result.txt.~oz");
        else
            dir.write("result.txt.~oz", "difficulty:\t@ace\n");
        ASSERT_EQ(oz_ok, mission->store_record(0, "result.txt", g_over().get()));
        EXPECT_EQ(0u, dir.read("result.txt").find("difficulty:\t@rookie\nname: TRAINING\n"));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("result.txt")));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("result.txt.~oz")));
        EXPECT_EQ("the player's own file\n", dir.read(victim));
    }
    std::filesystem::remove_all(outside);
    dir.write("plain", "x");
    EXPECT_EQ(oz_ok, mission->store_record(0, "plain\\result.txt", g_over().get()));
    EXPECT_TRUE(has("記録ファイル(plain\\result.txt)を作成できません"));
    // A folder standing at the temporary's name: that name is the one told.
    std::filesystem::create_directory("held.txt.~oz");
    EXPECT_EQ(oz_ok, mission->store_record(0, "held.txt", g_over().get()));
    EXPECT_TRUE(has("記録ファイル(held.txt.~oz)を作成できません"));
    EXPECT_FALSE(has("記録ファイル(held.txt)を作成できません"));
}

TEST_F(RecordWorld, ARecordNamedOutsideTheGameFolderIsNeitherReadNorWritten) {
    const std::string last = record("@abort", "life:\tTARGET\t9\t4\t3\n");
    dir.write("result.txt", last);
    std::filesystem::create_directories("sub");
    for (const std::string& name : {std::string("sub/../../result.txt"), dir.path() + "/result.txt"}) {
        ASSERT_EQ(oz_ok, load_mission());
        ASSERT_EQ(oz_ok, setup("OWN", "@own", "", name.c_str()));
        EXPECT_EQ(0, result_of("TARGET").destructions) << name;
        EXPECT_EQ(oz_ok, mission->store_record(0, name.c_str(), g_over().get()));
        EXPECT_TRUE(has("記録ファイル(" + name + ")を作成できません")) << name;
        mission->setdown(nullptr);
        mission.reset();
    }
    EXPECT_EQ(last, dir.read("result.txt"));
}

}  // namespace
