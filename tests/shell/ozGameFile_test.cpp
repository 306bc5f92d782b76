// The game file: its records in their order, the defaults, make scripts and
// the arsenal read as their lines come, and the file written back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/ozGlobal.h"
#include "platform/test/ozSysTestWindow.h"
#include "shell/ozGame.h"
#include "support/ozTestSupport.h"

namespace {

// Reads in binary mode, so the bytes arrive as stored. A file that cannot be opened raises
// nothing: the text comes back empty, and the caller's checks are what fail.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(OZ_TEST_DATA) + "/fixtures/" + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A game object whose own game file is missing, so that it builds nothing;
// the tests hand it their game files through load.
struct GameFileFixture : ::testing::Test {
    // The doubles are declared before the game, so they are built first and outlive it even where
    // TearDown has not reset it.
    ozTestDirectory dir;
    ozSysTestWindow windows;
    ozTestDialog dialog;
    ozTestLog log;
    std::unique_ptr<ozGame> game;
    size_t logged = 0;

    // Building the game on its absent file can leave a failure code, an over request, boxes and
    // log lines behind. The first three are cleared; the log is kept and only its length noted, so
    // a test can tell whether its own load added a line.
    void SetUp() override {
        game = std::make_unique<ozGame>(0, 0, "", 1, "absent.txt");
        g_failure = oz_ok;
        g_over().clear();
        dialog.boxes.clear();
        logged = log.lines().size();
    }
    // The settings and the develop flag are globals that outlive the game object, so they go back
    // to their defaults here; otherwise one test's values would show up in the next test's checks.
    void TearDown() override {
        game.reset();
        g_failure = oz_ok;
        g_over().clear();
        g_controll.restore_settings();
        g_flag_develop.set_all(0);
    }
    // Goes through a real file and handle, as a game file on disk would. The handle lives only for
    // this call, and the result of the load is returned unchecked, since some tests expect a
    // failure.
    ozResult load(const std::string& text, const std::string& name = "game.txt") {
        dir.write("data/public/" + name, text);
        ozHandle handle("", name.c_str(), "r");
        return game->load(&handle);
    }
    // Where the text is in the log (npos when it is not).
    size_t position(const std::string& part) { return log.text().find(part); }
};

TEST_F(GameFileFixture, LinesNoRecordTakesLeaveTheDefaults) {
    // Four ways to miss a record: an unknown key, a key that is not the game file's, a value that
    // is not a number and a key without its colon. None of them makes the load fail.
    ASSERT_EQ(oz_ok, load("nothing: 1\nmission_filename:\tm01.txt\ndraw_width:\tabc\nwindow_x 5\n"));
    const ozControll& c = g_controll;
    EXPECT_EQ(800, c.draw_width.get());
    EXPECT_EQ(600, c.draw_height.get());
    EXPECT_EQ(0, c.window_x.get());
    EXPECT_EQ(0, c.window_y.get());
    EXPECT_EQ(64, c.texture_limit.get());
    EXPECT_FLOAT_EQ(0.0f, c.draw_busy.minimum);
    EXPECT_FLOAT_EQ(0.01f, c.draw_busy.step);
    EXPECT_FLOAT_EQ(1.0f, c.draw_busy.maximum);
    EXPECT_FLOAT_EQ(100000.0f, c.draw_far.get());
    EXPECT_FLOAT_EQ(1.3f, c.draw_near.get());
    EXPECT_FLOAT_EQ(2.0f, c.draw_angle.get());
    EXPECT_FLOAT_EQ(10.0f, c.draw_stature.get());
    EXPECT_FLOAT_EQ(1.0f, c.draw_scale.get());
    EXPECT_FLOAT_EQ(1.4f, c.focus_factor.x);
    EXPECT_FLOAT_EQ(65535.0f, c.zoom.high());
    EXPECT_FALSE(game->input_file.is_set());
    EXPECT_FALSE(game->audio_file.is_set());
    // The mission file is the menu's to name, never the game file's.
    EXPECT_FALSE(game->mission_file.is_set());
    EXPECT_FALSE(c.game_log.is_set());
    EXPECT_FALSE(is_develop_mode());
    // The count is the one SetUp took, so this proves that the skipped lines are passed over
    // silently.
    EXPECT_EQ(logged, log.lines().size()) << log.text();
}

// The numbers differ from the defaults checked in the test above (1024 against 800 for the width,
// 0.02 against 0.01 for the busy step), so a record that is not taken cannot pass unnoticed.
TEST_F(GameFileFixture, EveryRecordTakesItsLine) {
    ASSERT_EQ(oz_ok, load(fixture("every_record.txt")));
    const ozControll& c = g_controll;
    EXPECT_STREQ("sample\\", game->path.text());
    EXPECT_STREQ("sound.txt", game->audio_file.text());
    EXPECT_STREQ("keys.txt", game->input_file.text());
    EXPECT_STREQ("select.txt", game->select_file.text());
    EXPECT_STREQ("result.txt", game->result_file.text());
    EXPECT_STREQ("all.log", c.full_log.text());
    EXPECT_STREQ("game.log", c.game_log.text());
    EXPECT_STREQ("mission.log", c.mission_log.text());
    EXPECT_STREQ("frame.log", c.frame_log.text());
    EXPECT_STREQ("input.log", c.input_log_name.text());
    EXPECT_FLOAT_EQ(2.5f, c.focus_factor.y);
    EXPECT_FLOAT_EQ(1.0f, c.zoom.low());
    EXPECT_FLOAT_EQ(2.0f, c.zoom.get());
    EXPECT_FLOAT_EQ(300.0f, c.zoom.high());
    EXPECT_FLOAT_EQ(3.0f, c.eye.z);
    EXPECT_FLOAT_EQ(4.0f, c.gaze.x);
    EXPECT_FLOAT_EQ(1.0f, c.upper.y);
    EXPECT_EQ(-20, c.window_x.get());
    EXPECT_EQ(30, c.window_y.get());
    EXPECT_EQ(128, c.texture_limit.get());
    EXPECT_EQ(1024, c.draw_width.get());
    EXPECT_EQ(768, c.draw_height.get());
    EXPECT_FLOAT_EQ(0.25f, c.draw_busy.minimum);
    EXPECT_FLOAT_EQ(0.02f, c.draw_busy.step);
    EXPECT_FLOAT_EQ(0.75f, c.draw_busy.maximum);
    EXPECT_FLOAT_EQ(50000.0f, c.draw_far.get());
    EXPECT_FLOAT_EQ(2.5f, c.draw_near.get());
    EXPECT_FLOAT_EQ(1.5f, c.draw_angle.get());
    EXPECT_FLOAT_EQ(12.0f, c.draw_stature.get());
    EXPECT_FLOAT_EQ(0.5f, c.draw_scale.get());
    EXPECT_TRUE(is_develop_mode());
    // The menu file is opened under the path after the last line.
    EXPECT_TRUE(log.has("メニュー・ファイル(sample\\,menu.txt)を開けません"));
}

// The two kinds of record treat a repeat differently: the path takes the last line, while a file
// name keeps the first and logs the one it turned down.
TEST_F(GameFileFixture, RepeatedLines) {
    ASSERT_EQ(oz_ok, load("path:\tfirst\\\npath:\tsecond\\\n"
                          "input_filename:\tone.txt\ninput_filename:\ttwo.txt\n"));
    EXPECT_STREQ("second\\", game->path.text());
    EXPECT_STREQ("one.txt", game->input_file.text());
    EXPECT_TRUE(log.has("ozName:多重設定(one.txt=>two.txt)"));
}

TEST_F(GameFileFixture, OverlongNamesAreNotTaken) {
    // Both records refuse the 70 characters whole instead of cutting them short, and the load
    // still succeeds.
    const std::string name(70, 'f');
    ASSERT_EQ(oz_ok, load("audio_filename:\t" + name + "\npath:\t" + name + "\n"));
    EXPECT_FALSE(game->audio_file.is_set());
    EXPECT_STREQ("", game->path.text());
    EXPECT_FALSE(log.lines().empty());  // the scanner says why
}

// Each script holds a command that is not supported, so running it leaves a log line. The repeated
// input_filename between the two leaves another, which makes the order in the log the order of
// execution: had the scripts waited for the end of the file, "@first" would come after the repeat.
TEST_F(GameFileFixture, MakeScriptsRunWhileTheFileIsRead) {
    dir.write("data/public/maps/one.txt", "@first 1\n");
    dir.write("data/public/maps/two.txt", "# a comment\n@second 2\n");
    ASSERT_EQ(oz_ok, load("path:\tmaps\\\nmake_filename:\tone.txt\ninput_filename:\ta.txt\n"
                          "input_filename:\tb.txt\nmake_filename:\ttwo.txt\n"));
    const size_t first = position("未対応のコマンド(@first 1)です。");
    const size_t twice = position("多重設定(a.txt=>b.txt)");
    const size_t second = position("未対応のコマンド(@second 2)です。");
    // A missing text gives npos, the largest size_t, which would satisfy a "less than" on its
    // right side; presence is therefore asserted before the order is compared.
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, twice);
    ASSERT_NE(std::string::npos, second);
    EXPECT_LT(first, twice);
    EXPECT_LT(twice, second);
}

// With no path line the arsenal is looked for directly under the public data. Entries count from
// 0, so at(1) is the second line, AAM.
TEST_F(GameFileFixture, ArsenalLoadsAtItsLine) {
    dir.write("data/public/arms.txt", "# weapons\narsenal:\t2\n\tGUN\tgun.txt\n\tAAM\taam.txt\n");
    ASSERT_EQ(oz_ok, load("arsenal_filename: arms.txt\n"));
    ASSERT_EQ(2, game->arsenal.count());
    EXPECT_STREQ("AAM", game->arsenal.at(1)->name.text());
    EXPECT_STREQ("aam.txt", game->arsenal.at(1)->file.text());
}

// The cases are an array that promises 3 entries and holds 1, a file that starts with another
// record, and a file that is never written (the null text).
TEST_F(GameFileFixture, ArsenalFailureStopsTheReading) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"short.txt", "arsenal:\t3\n\tGUN\tgun.txt\n"},
        {"other.txt", "sound_array:\t1\n"},
        {"missing.txt", nullptr},
    };
    for (const auto& c : cases) {
        if (c.text) dir.write(std::string("data/public/") + c.name, c.text);
        // The width line stands after the arsenal's, so a width still at 800 shows that reading
        // stopped there and did not merely report the failure at the end.
        const std::string text = std::string("arsenal_filename: ") + c.name + "\ndraw_width:\t1280\n";
        EXPECT_EQ(oz_ng, load(text)) << c.name;
        EXPECT_TRUE(log.has(std::string("arsenal_file(") + c.name + ")のloadに失敗しました")) << c.name;
        EXPECT_EQ(800, g_controll.draw_width.get()) << c.name;
        // Each case needs a fresh game and default settings. The log carries over, which does no
        // harm because the expected message includes the case's own file name.
        TearDown();
        SetUp();
    }
}

TEST_F(GameFileFixture, NoHandle) {
    // A null handle is answered with oz_unknown, unlike the oz_ng of a failed arsenal.
    EXPECT_EQ(oz_unknown, game->load(nullptr));
    EXPECT_TRUE(log.has("ゲームのロードの失敗"));
}

TEST_F(GameFileFixture, WrittenBackAndReadAgain) {
    dir.write("data/public/sample/arms.txt", "arsenal:\t1\n\tGUN\tgun.txt\n");
    // Puts the private directory for the path "sample\" in place before the save writes the
    // arsenal there.
    dir.write("data/private/sample/.keep", "");
    std::string text = fixture("every_record.txt");
    // Appended last, so the fixture's path line has already been read and arms.txt is found under
    // sample.
    text += "arsenal_filename: arms.txt\n";
    ASSERT_EQ(oz_ok, load(text));
    {
        ozSaveHandle out("", "again.txt");
        ASSERT_EQ(oz_ok, game->save(out));
        // Closed explicitly so that a failed close is seen, and before the file is read back
        // below.
        ASSERT_EQ(oz_ok, out.close());
    }
    const std::string written = dir.read("data/private/again.txt");
    EXPECT_NE(std::string::npos, written.find("draw_busy:\t0.25 0.02 0.75\n"));
    EXPECT_NE(std::string::npos, written.find("window_x: -20\n"));
    // Saving the game also writes the arsenal to its own file, under the path on the private side,
    // while the load took it from the public side.
    EXPECT_NE(std::string::npos, dir.read("data/private/sample/arms.txt").find("\tGUN\tgun.txt\n"));

    // A fresh game reads the written file to the same settings.
    game.reset();
    // Without this the first load's values would still stand in the globals, and the checks below
    // would pass even if the written file held nothing.
    g_controll.restore_settings();
    g_flag_develop.set_all(0);
    game = std::make_unique<ozGame>(0, 0, "", 1, "absent.txt");
    g_failure = oz_ok;
    g_over().clear();
    // The file exists only among the private data, so this also shows that a handle opened for
    // reading finds it there.
    ozHandle again("", "again.txt", "r");
    ASSERT_EQ(oz_ok, game->load(&again));
    EXPECT_EQ(1024, g_controll.draw_width.get());
    EXPECT_FLOAT_EQ(0.02f, g_controll.draw_busy.step);
    EXPECT_FLOAT_EQ(300.0f, g_controll.zoom.high());
    EXPECT_STREQ("frame.log", g_controll.frame_log.text());
    EXPECT_STREQ("sample\\", game->path.text());
    EXPECT_EQ(1, game->arsenal.count());
    EXPECT_TRUE(is_develop_mode());
}

}  // namespace
