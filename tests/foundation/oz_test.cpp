// The reporter, logs, clocks and usage counters.
#include <gtest/gtest.h>

#include <string>

#include "foundation/oz.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

// Exercises the text a report becomes and where it goes (message box, log or stderr), the stamps
// and waits, the mission clock, the usage counters and a few global defaults. Most tests set up
// helper objects for the log, dialog, clock and development mode, call the global functions, then
// read back what the helpers captured. The number of report boxes shown is state that carries over
// between tests, so the tests that depend on it read it first and work out their expectations from
// that.
TEST(Report, LocatedText) {
    char out[256];
    format_located(out, sizeof out, "src\\ozGame", 42, "text");
    EXPECT_STREQ(out, "[ozGame:42]text");
    format_located(out, sizeof out, "plain", 7, nullptr);
    EXPECT_STREQ(out, "[plain:7]");
    // With its prefix "[f:1]" the text would need 405 characters; the 256-byte buffer keeps 255
    // and the terminator, so long input is cut short.
    std::string long_text(400, 'x');
    format_located(out, sizeof out, "f", 1, long_text.c_str());
    EXPECT_EQ(std::string(out).size(), 255u);
}

TEST(Report, TenBoxesThenTheNotice) {
    ozTestLog log;
    ozTestDialog dialog;
    {
        ozTestDevelop off(false);
        const int before = report_box_count();
        report_error("src\\ozTest", 1, "quiet");
        EXPECT_TRUE(dialog.boxes.empty());
        EXPECT_EQ(report_box_count(), before);
    }
    ozTestDevelop on;
    const int already = report_box_count();
    ASSERT_LT(already, 9) << "an earlier test used up the boxes";
    // The line number passed is also the box number the report should get, so "[ozTest:10]report
    // 10" must be the tenth box. Starting from 0, twelve reports give ten boxes plus the notice,
    // 11 in all; starting from 8, reports 9 to 12 give two plus the notice.
    for (int i = already + 1; i <= 12; ++i) report_error("src\\ozTest", i, ("report " + std::to_string(i)).c_str());
    // Boxes up to the tenth, then the notice; none after.
    ASSERT_EQ(dialog.boxes.size(), size_t(10 - already + 1));
    EXPECT_EQ(dialog.boxes.front().caption, "Brenvolta");
    EXPECT_EQ(dialog.boxes.front().icon, ozSysDialog::Icon::information);
    EXPECT_EQ(dialog.boxes[dialog.boxes.size() - 2].text, "[ozTest:10]report 10");
    EXPECT_EQ(dialog.boxes.back().text, "メッセージが規定数(10)を超えました。以降はログを参照してください");
    EXPECT_EQ(dialog.boxes.back().icon, ozSysDialog::Icon::stop);
    // Every report is logged, the tenth before the notice.
    const auto lines = log.lines();
    // The last four log lines are report 10, the notice and reports 11 and 12: running out of
    // boxes does not stop the logging.
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail[0], "#[ozTest:10]report 10");
    EXPECT_EQ(tail[1], "#メッセージが規定数(10)を超えました。以降はログを参照してください");
    EXPECT_EQ(tail[2], "#[ozTest:11]report 11");
    EXPECT_EQ(tail[3], "#[ozTest:12]report 12");
}

TEST(Report, WithoutALogOnlyAReportReachesStderr) {
    g_registry.log.close();
    ozTestDevelop off(false);
    testing::internal::CaptureStderr();
    // With the log closed these four calls return 0 and print nothing; the capture below must hold
    // the report_error line alone.
    EXPECT_EQ(log_write("nothing"), 0);
    EXPECT_EQ(log_text("text"), 0);
    EXPECT_EQ(log_located("src\\ozTest", 3, "located"), 0);
    EXPECT_EQ(log_stamp("stamp", ozk_game), 0);
    EXPECT_EQ(report_error("src\\ozTest", 7, "failed"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "#[ozTest:7]failed\n");
}

// With no log open a report is echoed to stderr, once: the tenth before
// the limit notice, the notice, and every report after it.
TEST(Report, WithoutALogEachReportAroundTheLimitReachesStderrOnce) {
    g_registry.log.close();
    ozTestDialog dialog;
    ozTestDevelop on;
    const int first = report_box_count() + 1;
    // Runs to 12 at least, and covers three reports or more wherever the count stands: a first of
    // 1 gives 1 to 12, a first of 11 gives 11 to 13.
    const int last = first + 2 > 12 ? first + 2 : 12;
    testing::internal::CaptureStderr();
    for (int i = first; i <= last; ++i) report_error("src\\ozTest", i, ("report " + std::to_string(i)).c_str());
    const std::string echoed = testing::internal::GetCapturedStderr();
    const auto times = [&](const std::string& line) {
        int n = 0;
        // Each search resumes one character past the last hit. The closing newline in the searched
        // line keeps "report 1" from also matching "report 10".
        for (size_t at = echoed.find(line); at != std::string::npos; at = echoed.find(line, at + 1)) ++n;
        return n;
    };
    for (int i = first; i <= last; ++i) {
        const std::string line = "#[ozTest:" + std::to_string(i) + "]report " + std::to_string(i) + "\n";
        EXPECT_EQ(1, times(line)) << echoed;
    }
    const std::string notice = "#メッセージが規定数(10)を超えました。以降はログを参照してください\n";
    // The notice belongs to the tenth box, so it is due only if this run still includes that one.
    // When earlier tests have passed it, the expected count is 0 and the order checks are skipped.
    EXPECT_EQ(first <= 10 ? 1 : 0, times(notice)) << echoed;
    if (first <= 10) {
        EXPECT_LT(echoed.find("]report 10\n"), echoed.find(notice)) << echoed;
        EXPECT_LT(echoed.find(notice), echoed.find("]report 11\n")) << echoed;
    }
}

TEST(Report, AlertOnlyInDevelopMode) {
    ozTestLog log;
    ozTestDialog dialog;
    ozTestClock clock;
    {
        ozTestDevelop off(false);
        EXPECT_EQ(alert("ignored"), 0);
        EXPECT_TRUE(dialog.boxes.empty());
        // Outside development mode an alert returns before both the box and the sleep; in
        // development mode it costs 100 ms on the test clock.
        EXPECT_EQ(clock.slept(), 0u);
    }
    ozTestDevelop on;
    alert("shown");
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text, "shown");
    EXPECT_EQ(dialog.boxes[0].icon, ozSysDialog::Icon::stop);
    EXPECT_EQ(clock.slept(), 100u);
    EXPECT_TRUE(log.has("#shown\n"));
}

TEST(Report, StampAndClocks) {
    ozTestLog log;
    ozTestClock clock(5000);
    log_stamp("start", ozk_game);
    EXPECT_TRUE(log.has("#start@5000(@game)\n"));
    // wait_ms returns the clock reading after the wait, so 0 just reads the time and 20 moves 5000
    // to 5020.
    EXPECT_EQ(wait_ms(0), 5000u);
    EXPECT_EQ(wait_ms(20), 5020u);
    g_controll.reset_clock(0);
    clock.advance(7);
    EXPECT_EQ(g_controll.elapsed_ms(), 7u);
    const char* text = nullptr;
    // Code 2 must give a length above zero and set the text pointer; code 0 gives length 0.
    EXPECT_GT(system_error_text(2, &text), 0u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(system_error_text(0, &text), 0u);
}

TEST(Report, TheMissionClockStandsWhileTheWorldStands) {
    ozTestClock clock(1000);
    ozControll& c = g_controll;
    // The 300 is a starting offset that mission_time adds and elapsed_ms leaves out: 1100 + 400 ms
    // of running time gives 1500 elapsed and 1800 mission time.
    c.reset_clock(300);
    clock.advance(1100);
    // A dialog that pauses the world, with an editor mode on top: 20 s
    // under them count nothing, and the clock goes on only once both are
    // gone.
    c.pause();
    clock.advance(10000);
    c.pause();
    clock.advance(5000);
    // Pauses nest. This first release succeeds but one pause is still held, so the next 5000 ms do
    // not count; the second release restarts the clock, and a third returns false because none is
    // left.
    EXPECT_TRUE(c.release_pause());
    clock.advance(5000);
    EXPECT_EQ(c.elapsed_ms(), 1100u);
    EXPECT_TRUE(c.release_pause());
    EXPECT_FALSE(c.release_pause());
    clock.advance(400);
    EXPECT_EQ(c.elapsed_ms(), 1500u);
    EXPECT_EQ(c.mission_time(), 1800u);
    // The flight mode's resume lets it go at once; a lost device stops it.
    c.pause();
    clock.advance(700);
    c.resume();
    clock.advance(100);
    // Only the 100 ms after the resume are added to the 1500; the 700 ms under the pause are not.
    EXPECT_EQ(c.elapsed_ms(), 1600u);
    c.set_minimised(1);
    clock.advance(3000);
    c.set_minimised(0);
    EXPECT_EQ(c.elapsed_ms(), 1600u);
    // A clock reset while paused starts at 0 and stays there.
    c.pause();
    c.reset_clock(0);
    clock.advance(900);
    EXPECT_EQ(c.elapsed_ms(), 0u);
    c.resume();
    clock.advance(32);
    EXPECT_EQ(c.elapsed_ms(), 32u);
}

TEST(Counter, Arithmetic) {
    ozTestLog log;
    {
        // The inner scope matters: the counter writes its summary to the log when it is destroyed,
        // so the log is checked after the closing brace.
        ozCounter counter("test_pool", false);
        counter.inc(100);
        counter.inc(50);
        counter.dec(100);
        EXPECT_EQ(counter.current(), 1);
        // The peak is the highest number held at once, not a byte figure: two inc calls reach 2,
        // and the later dec calls leave it there.
        EXPECT_EQ(counter.peak(), 2);
        EXPECT_EQ(counter.bytes(), 50);
        counter.dec(50);
    }
    // The name is padded to 16 columns. The last two figures are the remaining bytes, in decimal
    // and in hexadecimal.
    EXPECT_TRUE(log.has("]カウンター(test_pool       ):現在(   0),最大(   2),累計(       0,       0)\n"));
    EXPECT_FALSE(log.has("ミスマッチ"));
}

TEST(Counter, TraceAndMismatch) {
    ozTestLog log;
    {
        ozCounter traced("traced", true);
        traced.inc(16);
        traced.dec(16);
        // One dec too many: the count goes to -1 and the bytes to 16 - 16 - 4 = -4, printed as
        // fffffffc. This imbalance brings out the mismatch line.
        traced.dec(4);
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("]inc(traced):1(1)\n"), std::string::npos);
    // inc logs the count after adding and dec logs it before subtracting, so the first dec shows 1
    // and the surplus one shows 0, though it ends at -1.
    EXPECT_NE(text.find("]dec(traced):1(1)\n"), std::string::npos);
    EXPECT_NE(text.find("]dec(traced):0(0)\n"), std::string::npos);
    EXPECT_NE(text.find("カウンター(traced          ):現在(  -1),最大(   1),累計(      -4,fffffffc)"), std::string::npos);
    EXPECT_NE(text.find("tracedの確保/開放ミスマッチ(-1,1,-4)"), std::string::npos);
}

TEST(Counter, NamedCountersInOrder) {
    const ozCounter* order[] = {&g_counters.audio_data,   &g_counters.assign_name, &g_counters.edit_area,
                                &g_counters.flame_area,   &g_counters.input_resource, &g_counters.matrix_area,
                                &g_counters.menu_area,    &g_counters.name_area,   &g_counters.remain_area,
                                &g_counters.shape_data,   &g_counters.texture_area, &g_counters.trail_area,
                                &g_counters.vertex_buffer, &g_counters.visible_data};
    const char* names[] = {"audio_data", "assign_name", "edit_area",  "flame_area",  "input_resource",
                           "matrix_area", "menu_area",  "name_area",  "remain_area", "shape_data",
                           "texture_area", "trail_area", "vertex_buffer", "visible_data"};
    for (int i = 0; i < 14; ++i) {
        EXPECT_STREQ(order[i]->name(), names[i]);
        // Index 5 is matrix_area, the one counter of the fourteen with tracing on.
        EXPECT_EQ(order[i]->trace(), i == 5);
    }
    EXPECT_STREQ(g_array_counter.name(), "array");
    // Members declared later in a class lie at higher addresses, so this fixes the declaration
    // order of the counters; reordering them breaks the test.
    for (int i = 0; i + 1 < 14; ++i) EXPECT_LT(static_cast<const void*>(order[i]), static_cast<const void*>(order[i + 1]));
}

TEST(Globals, RootsAndFailureWord) {
    EXPECT_STREQ(g_root.private_root(), "data\\private\\");
    EXPECT_STREQ(g_root.public_root(), "data\\public\\");
    EXPECT_STREQ(g_root.protected_root(), "data\\protected\\");
    // Reads process-wide state, so it also fails if an earlier test in the same run leaves a
    // failure set.
    EXPECT_FALSE(is_global_failure());
    EXPECT_EQ(kind_count(ozk_edit_work), 1);
}
