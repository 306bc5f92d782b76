// The command line, the exit messages and the two lives of the entry.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ozGlobal.h"
#include "platform/test/ozSysTestWindow.h"
#include "shell/ozGame.h"
#include "support/ozTestSupport.h"

namespace {

struct RootGuard {
    ~RootGuard() { g_root.set_public("data\\public\\"); }
};

struct Parsed {
    ozResult result;
    std::string game, l, r, root;
};

Parsed parse(const std::string& line) {
    char game[256] = {}, l[256] = {}, r[256] = {};
    Parsed out;
    out.result = g_root.parse_command_line(line.c_str(), game, l, r);
    out.game = game;
    out.l = l;
    out.r = r;
    out.root = g_root.public_root();
    return out;
}

TEST(CommandLine, TokensAndOptions) {
    const struct {
        const char* line;
        ozResult result;
        const char* game;
        const char* root;
        const char* l;
        const char* r;
    } cases[] = {
        {"game.txt", oz_ok, "game.txt", "data\\public\\", "", ""},
        {"  \tone.txt \t ", oz_ok, "one.txt", "data\\public\\", "", ""},
        {"a.txt b.txt", oz_ok, "b.txt", "data\\public\\", "", ""},
        // Options alone name no game file.
        {"-Pdata\\mine", oz_unknown, "", "data\\mine\\", "", ""},
        {"-Pdata\\mine\\", oz_unknown, "", "data\\mine\\", "", ""},
        {"/pdata\\x", oz_unknown, "", "data\\x\\", "", ""},
        {"-p data\\x", oz_ok, "data\\x", "data\\x\\", "", ""},
        {"-P data\\x later.txt", oz_ok, "later.txt", "data\\x\\", "", ""},
        {"-Lleft /rright", oz_unknown, "", "data\\public\\", "left", "right"},
        {"-Xother - / -P", oz_unknown, "", "data\\public\\", "", ""},
        {"-Q x.txt", oz_ok, "x.txt", "data\\public\\", "", ""},
    };
    for (const auto& c : cases) {
        RootGuard guard;
        const Parsed p = parse(c.line);
        EXPECT_EQ(c.result, p.result) << c.line;
        EXPECT_EQ(c.game, p.game) << c.line;
        EXPECT_EQ(c.root, p.root) << c.line;
        EXPECT_EQ(c.l, p.l) << c.line;
        EXPECT_EQ(c.r, p.r) << c.line;
    }
}

TEST(CommandLine, OverlongWordsAreRefusedAndReported) {
    RootGuard guard;
    ozTestLog log;
    const std::string long_name(300, 'n');
    Parsed p = parse("first.txt " + long_name);
    EXPECT_EQ("first.txt", p.game);
    EXPECT_TRUE(log.has("コマンドラインの引数が長すぎます(nnnn"));

    // A public root of more than 63 bytes would be cut: it is refused.
    const std::string long_root(70, 'd');
    p = parse("-P" + long_root + " g.txt");
    EXPECT_EQ("data\\public\\", p.root);
    EXPECT_EQ("g.txt", p.game);
    EXPECT_TRUE(log.has("コマンドラインの引数が長すぎます(" + std::string(40, 'd') + ")"));
}

// The public root holds 63 bytes with its closing backslash, which the
// parser adds when the word has none; a longer word is refused whole.
TEST(CommandLine, ThePublicRootTakesSixtyThreeBytes) {
    const std::string a62(62, 'a'), a63(63, 'a');
    const struct {
        std::string word;
        bool fits;
    } cases[] = {
        {a62 + "\\", true},   // 63 bytes
        {a62, true},           // 62 and the backslash
        {a63, false},          // 63 and the backslash
        {a63 + "\\", false},  // 64 bytes
    };
    for (const auto& c : cases) {
        RootGuard guard;
        ozTestLog log;
        const Parsed p = parse("-P" + c.word + " g.txt");
        EXPECT_EQ("g.txt", p.game) << c.word;
        EXPECT_EQ(c.fits ? a62 + "\\" : "data\\public\\", p.root) << c.word;
        EXPECT_EQ(!c.fits, log.has("コマンドラインの引数が長すぎます(" + std::string(40, 'a') + ")")) << c.word;
    }
}

TEST(ExitMessage, FinalCodes) {
    const struct {
        ozResult code;
        const char* text;
    } cases[] = {
        {oz_ok, nullptr},
        {oz_holiday, nullptr},
        {0x15000001u, nullptr},
        {0xf1000001u, "描画処理の開始に失敗したため終了しました。"},
        {0xf2000001u, "描画処理のクリアーに失敗したため終了しました。"},
        {0xf3000001u, "描画処理の終了に失敗したため終了しました。"},
        {0xf4000001u, "描画処理のリセットに失敗したため終了しました。"},
        {0xf5000001u, "バックバッファ処理に失敗したため終了しました。"},
        {oz_ng, "ゲーム中なんらかのエラー(ff000001)が発生しました"},
        {oz_quit, "ゲーム中なんらかのエラー(4e000001)が発生しました"},
    };
    for (const auto& c : cases) {
        char buffer[256];
        const char* text = exit_message(c.code, buffer, sizeof buffer);
        if (!c.text)
            EXPECT_EQ(nullptr, text) << std::hex << c.code;
        else
            EXPECT_STREQ(c.text, text) << std::hex << c.code;
    }
}

struct EntryFixture : ::testing::Test {
    ozTestDirectory dir;
    ozSysTestWindow windows;
    ozTestDialog dialog;
    ozTestLog log;
    RootGuard root;
    void TearDown() override {
        g_failure = oz_ok;
        g_over().clear();
        g_controll.restore_settings();
    }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& box : dialog.boxes) out.push_back(box.text);
        return out;
    }
};

TEST_F(EntryFixture, MakerLineRunsOneCommandWithoutGameOrWindow) {
    dir.write("data/private/.keep", "");
    EXPECT_EQ(0, game_main("@cage 8 0 0 0 10 ring.txt"));
    EXPECT_NE(dir.read("data/private/ring.txt").find("flag:\t@cage\n"), std::string::npos);
    // A command that reports anything ends with 1: one that is not a
    // command, one whose file cannot be written (no such folder).
    EXPECT_EQ(1, game_main("@CAGE 8 0 0 0 10 ring.txt"));
    EXPECT_TRUE(log.has("未対応のコマンド(@CAGE 8 0 0 0 10 ring.txt)です。"));
    EXPECT_EQ(1, game_main("@cage 8 0 0 0 10 nowhere\\ring.txt"));
    EXPECT_TRUE(dir.read("data/private/nowhere/ring.txt").empty());
    EXPECT_FALSE(log.has("game start"));
    EXPECT_FALSE(windows.is_window(0x100));
    EXPECT_TRUE(dialog.boxes.empty());
}

TEST_F(EntryFixture, MissingGameFileShowsItsBoxThenTheExitBoxAndEndsWithOne) {
    EXPECT_EQ(1, game_main(""));  // empty: "game.txt", which is not there
    const std::vector<std::string> expected = {"データファイル(game.txt)を開けませんでした",
                                               "ゲーム中なんらかのエラー(ff000001)が発生しました"};
    EXPECT_EQ(expected, box_texts());
    for (const auto& box : dialog.boxes) EXPECT_EQ("Brenvolta", box.caption);
    EXPECT_TRUE(log.has("game end"));
}

// With no log open (as at the start of every run) the terminal hears of a
// start that ends on its box only through its boxes: the report of the game
// file that did not open, and that of a refused argument, are not echoed
// beside them. A refusal a later word replaced is reported, once. A game
// file that did not open is followed by the exit box; a refused argument
// ends the start before there is a game to end.
TEST_F(EntryFixture, AStartThatEndsOnItsBoxTellsTheTerminalNothingElse) {
    g_registry.log.close();
    const std::string exit_box = "ゲーム中なんらかのエラー(ff000001)が発生しました";
    const struct {
        std::string line;
        std::vector<std::string> boxes;
        std::string echoed;
    } cases[] = {
        {"", {"データファイル(game.txt)を開けませんでした", exit_box}, ""},
        {"-P" + std::string(64, 'r'), {"コマンドラインの引数が長すぎます(" + std::string(40, 'r') + ")"}, ""},
        {std::string(300, 'n'), {"コマンドラインの引数が長すぎます(" + std::string(40, 'n') + ")"}, ""},
        {"-P" + std::string(64, 'r') + " -Pdata\\public\\ later.txt",
         {"データファイル(later.txt)を開けませんでした", exit_box},
         "コマンドラインの引数が長すぎます(" + std::string(40, 'r') + ")"},
    };
    for (const auto& c : cases) {
        dialog.boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(1, game_main(c.line.c_str())) << c.line;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.boxes, box_texts()) << c.line;
        if (c.echoed.empty()) {
            EXPECT_EQ("", said) << c.line;
        } else {
            const size_t first = said.find(c.echoed);
            EXPECT_NE(std::string::npos, first) << c.line << said;
            EXPECT_EQ(std::string::npos, said.find(c.echoed, first + 1)) << c.line << said;
        }
    }
}

// A game file named by a word longer than its record holds (300 letters,
// 86 kana) is not cut into the name of another file: one box says why, and
// the game does not start; nor is a data root longer than the root's text
// passed over for the one in use. A later word that fits is played
// instead. A word that fits (85 kana) names a file that is not there, and
// its box, cut at 255 bytes, keeps whole characters.
TEST_F(EntryFixture, AWordTooLongForItsRecordEndsTheStartOnItsBox) {
    std::string kana86;
    for (int i = 0; i < 86; ++i) kana86 += "ア";
    const struct {
        std::string line;
        std::string box;
    } cases[] = {
        {std::string(300, 'n'), "コマンドラインの引数が長すぎます(" + std::string(40, 'n') + ")"},
        // 40 bytes would split the 14th kana: 13 are shown.
        {"-Pdata\\public\\ " + kana86, "コマンドラインの引数が長すぎます(" + kana86.substr(0, 39) + ")"},
        // A data root that does not fit the root's 63 bytes is not passed
        // over for data\public\: the start ends the same way, also for a
        // root too long for any word and before a game file that is there.
        {"-P" + std::string(64, 'r') + " game.txt", "コマンドラインの引数が長すぎます(" + std::string(40, 'r') + ")"},
        {"/p" + std::string(300, 'r'), "コマンドラインの引数が長すぎます(" + std::string(40, 'r') + ")"},
    };
    for (const auto& c : cases) {
        dialog.boxes.clear();
        EXPECT_EQ(1, game_main(c.line.c_str())) << c.line;
        EXPECT_EQ(std::vector<std::string>{c.box}, box_texts()) << c.line;
        EXPECT_TRUE(log.has(c.box)) << c.line;
    }
    EXPECT_FALSE(log.has("game start"));

    dialog.boxes.clear();
    EXPECT_EQ(1, game_main(("-P" + std::string(64, 'r') + " -Pdata\\public\\ later.txt").c_str()));
    ASSERT_FALSE(dialog.boxes.empty());
    EXPECT_EQ("データファイル(later.txt)を開けませんでした", dialog.boxes[0].text);

    dialog.boxes.clear();
    EXPECT_EQ(1, game_main((std::string(300, 'n') + " later.txt").c_str()));
    ASSERT_FALSE(dialog.boxes.empty());
    EXPECT_EQ("データファイル(later.txt)を開けませんでした", dialog.boxes[0].text);

    dialog.boxes.clear();
    EXPECT_EQ(1, game_main(kana86.substr(3).c_str()));
    ASSERT_FALSE(dialog.boxes.empty());
    // "データファイル(" is 22 bytes: 77 whole kana fit before the 255th.
    EXPECT_EQ("データファイル(" + kana86.substr(0, 77 * 3), dialog.boxes[0].text);
}

TEST_F(EntryFixture, OptionsAloneLeaveTheGameFileUnnamed) {
    EXPECT_EQ(1, game_main("-Pdata\\mine\\"));
    ASSERT_FALSE(dialog.boxes.empty());
    EXPECT_EQ("データファイル()を開けませんでした", dialog.boxes[0].text);
}

}  // namespace
