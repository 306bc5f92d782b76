/*
 * Exercises the counters that one shared g_total_report keeps for the whole program, and the
 * ozReport of a single body that feeds them. Counting calls take a flag word whose high bits
 * choose a category, and the same event raises both the body's own figure and the shared slot. The
 * later tests follow one body from entry through its frames to the report logged when it leaves,
 * and check the text of an armament row, which needs no shared state.
 */
#include "actors/ozReport.h"

#include <gtest/gtest.h>

#include "support/ozTestSupport.h"

namespace {

// g_total_report outlives each test, so it is emptied on both sides: counts left by other tests
// cannot leak in, and none leak out.
struct TotalReport : ::testing::Test {
    void SetUp() override { g_total_report.clear_all(); }
    void TearDown() override { g_total_report.clear_all(); }
    std::vector<int32_t> all() {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < ozTotalReport::counters; ++i) v.push_back(g_total_report.counter(i));
        return v;
    }
};

TEST_F(TotalReport, EveryCategoryHasItsSlotInEveryBlock) {
    // Bit 0x40000000 does not choose a slot by itself alone: 0x3 and 0x7 in the top digit share
    // slot 0, 0x2 and 0x6 share slot 1, yet 0x1 gives 4 and 0x5 gives 3. The low bits 0x800 and
    // 0x1 are there to show that they do not disturb the choice.
    const struct {
        uint32_t flag;
        int32_t slot;
    } cases[] = {
        {0x30000000u, 0}, {0x70000000u, 0}, {0x20000000u, 1}, {0x60000000u, 1},
        {0x40000000u, 2}, {0x50000800u, 3}, {0x10000001u, 4},
    };
    for (const auto& c : cases) {
        g_total_report.clear_all();
        g_total_report.count_entered(c.flag);
        g_total_report.count_scored(c.flag);
        g_total_report.count_destroyed(c.flag);
        g_total_report.count_running(c.flag);
        g_total_report.count_left(c.flag);
        std::vector<int32_t> want(25, 0);
        // Blocks of five follow the order of the calls above: entered, scored, destroyed, running,
        // left. Slot 3 therefore expects ones at 3, 8, 13, 18 and 23, and zeros elsewhere.
        for (int32_t block = 0; block < 5; ++block) want[size_t(block * 5 + c.slot)] = 1;
        EXPECT_EQ(want, all()) << std::hex << c.flag;
    }
    // Without a category nothing is counted; outside 0 .. 24 reads 0.
    g_total_report.clear_all();
    g_total_report.count_destroyed(0x00000800u);
    EXPECT_EQ(std::vector<int32_t>(25, 0), all());
    EXPECT_EQ(0, g_total_report.counter(25));
    EXPECT_EQ(0, g_total_report.counter(-1));
}

TEST_F(TotalReport, TheFrameClearKeepsHitsAndDestructions) {
    for (int32_t i = 0; i < 5; ++i) {
        g_total_report.count_entered(0x10000000u);
        g_total_report.count_scored(0x10000000u);
        g_total_report.count_destroyed(0x10000000u);
        g_total_report.count_running(0x10000000u);
        g_total_report.count_left(0x10000000u);
    }
    // Flag 0x10000000 is slot 4, so the five blocks sit at 4, 9, 14, 19 and 24. The hits at 9 and
    // destructions at 14 survive this call; clear_all is needed to empty them.
    g_total_report.clear();
    EXPECT_EQ(0, g_total_report.counter(4));
    EXPECT_EQ(5, g_total_report.counter(9));
    EXPECT_EQ(5, g_total_report.counter(14));
    EXPECT_EQ(0, g_total_report.counter(19));
    EXPECT_EQ(0, g_total_report.counter(24));
    g_total_report.clear_all();
    EXPECT_EQ(std::vector<int32_t>(25, 0), all());
}

TEST_F(TotalReport, ShotsAndRestoredRecordsCountByCategory) {
    // A "@cobalt" aircraft shoots down a "@blood" target.
    ozReport shooter, victim;
    shooter.count_second(0x50000000u);
    victim.count_third(0x70000000u);
    // Hits start at 5 and destructions at 10: the shooter's slot 3 lands at 5 + 3 = 8, the
    // victim's slot 0 at 10 + 0.
    EXPECT_EQ(1, g_total_report.counter(8));
    EXPECT_EQ(1, g_total_report.counter(10));
    EXPECT_EQ(1, shooter.hits_scored);
    EXPECT_EQ(1, victim.destructions);

    // A record of 3 hits and 2 destructions restored on an "@emerald" body.
    ozAviateResult record;
    record.restored_life = 12.5f;
    record.hits_scored = 3;
    record.destructions = 2;
    ozReport restored;
    // Restoring adds the record's whole counts to the totals, not one per record: slot 2 gives 5 +
    // 2 = 7 and 10 + 2 = 12.
    restored.restore(0x40000000u, record);
    EXPECT_EQ(3, g_total_report.counter(7));
    EXPECT_EQ(2, g_total_report.counter(12));
    ozAviateResult out;
    restored.get(out);
    EXPECT_EQ(12.5f, out.restored_life);
    EXPECT_EQ(3, out.hits_scored);
    EXPECT_EQ(2, out.destructions);
}

TEST_F(TotalReport, CountsStopAtTheIntRangesEnd) {
    // Two records of 2000000000 each on "@gold" bodies: the sum is kept at
    // the range's end instead of running over it.
    ozAviateResult record;
    record.hits_scored = 2000000000;
    record.destructions = 2000000000;
    ozReport first, second;
    first.restore(0x30000000u, record);
    EXPECT_EQ(2000000000, g_total_report.counter(10));
    // The true sum, 4000000000, is above INT32_MAX (2147483647), so both totals stop there.
    second.restore(0x30000000u, record);
    EXPECT_EQ(INT32_MAX, g_total_report.counter(5));
    EXPECT_EQ(INT32_MAX, g_total_report.counter(10));
    // A hit and a destruction more at the end leave the counts there.
    record.hits_scored = INT32_MAX;
    record.destructions = INT32_MAX;
    first.restore(0x30000000u, record);
    first.count_second(0x30000000u);
    first.count_third(0x30000000u);
    EXPECT_EQ(INT32_MAX, first.hits_scored);
    EXPECT_EQ(INT32_MAX, first.destructions);
    EXPECT_EQ(INT32_MAX, g_total_report.counter(10));
    // Nothing of a negative count is added.
    record.hits_scored = -5;
    record.destructions = -5;
    // The totals still stand at INT32_MAX, so they are emptied first; a zero afterwards shows that
    // the -5 was not added.
    g_total_report.clear_all();
    second.restore(0x30000000u, record);
    EXPECT_EQ(0, g_total_report.counter(5));
    EXPECT_EQ(0, g_total_report.counter(10));
}

TEST_F(TotalReport, ABodyKeepsItsExtremesAndReportsThemWhenItLeaves) {
    ozTestLog log;
    ozReport report;
    ASSERT_EQ(oz_ok, report.enter(0x50000000u));
    EXPECT_EQ(1u, report.in_play);
    EXPECT_EQ(1, g_total_report.counter(3));
    // The arguments are speed, load and squared distance. Each call also counts one running frame
    // in slot 3 of the fourth block, 15 + 3 = 18. The extremes come from different calls, while
    // last_load follows the latest one.
    report.record_aviate(0x50000000u, 200.0f, 3.0f, 400.0f);
    report.record_aviate(0x50000000u, 150.0f, 5.5f, 100.0f);
    report.record_aviate(0x50000000u, 180.0f, 1.0f, 900.0f);
    EXPECT_EQ(3, g_total_report.counter(18));
    EXPECT_EQ(200.0f, report.maximum_speed);
    EXPECT_EQ(5.5f, report.maximum_load);
    EXPECT_EQ(100.0f, report.minimum_distance);
    EXPECT_EQ(1.0f, report.last_load);

    ozAircraftReportValues values;
    values.location = ozXyz(1, 2, 3);
    values.fuel = 250.0f;
    // Leaving counts at 20 + 3 = 23, writes the extremes to the log and then resets them, so the
    // values must be checked before this call and the text after it.
    ASSERT_EQ(oz_ok, report.aviate_report(0x50000000u, "PLAYER", values));
    EXPECT_EQ(1, g_total_report.counter(23));
    EXPECT_EQ(0u, report.in_play);
    EXPECT_EQ(0.0f, report.maximum_speed);
    const std::string text = log.text();
    // The distance is the table root of the smallest squared distance.
    EXPECT_NE(std::string::npos, text.find("aviate-report[PLAYER]\nmax[mps= 200.000,gvy=   5.500]\nmin[dst=   9.99"))
        << text;
    EXPECT_NE(std::string::npos, text.find("]\nlast[gvy=1.000000,fuel=250.000000]")) << text;
    EXPECT_NE(std::string::npos, text.find("aircraft-report:\naer(0.000000,0.000000,0.000000)\nc(1.000000,2.000000,"
                                           "3.000000)\n"))
        << text;
}

// A row is the name cut to three letters and right-aligned, a space, then both numbers padded to
// four places. A null name leaves its three columns blank, so the numbers still line up.
TEST(ArmamentReport, RowsShowThreeLettersAndTheCounts) {
    const struct {
        const char* name;
        int32_t count, capacity;
        const char* text;
    } cases[] = {
        {"m61vulcan", 500, 1000, "m61  500/1000"},
        {"tgt", 3, 12, "tgt    3/  12"},
        {"ab", 0, 2, " ab    0/   2"},
        {nullptr, 1, 1, "       1/   1"},
    };
    for (const auto& c : cases) {
        char text[32];
        ozArmamentReport::format_row(text, sizeof text, c.name, c.count, c.capacity);
        EXPECT_STREQ(c.text, text);
    }
}

}  // namespace
