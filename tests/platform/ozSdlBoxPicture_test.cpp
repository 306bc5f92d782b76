// The picture of the message boxes: UTF-8 text, the glyphs of a .hex font,
// the lines and the drawn pixels.
#include "platform/sdl/ozSdlBoxPicture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFixture = std::string(OZ_TEST_DATA) + "/fixtures/box_font.hex";

// The texts the game shows in boxes to a player (the start, the exit, the
// drawing failures, the end of the boxes of development mode).
const char* const kGameTexts[] = {
    "データファイル(game.txt)を開けませんでした",
    "データファイル(game.txt)のメニューを表示できません",
    "ゲーム中なんらかのエラー(ff000001)が発生しました",
    "描画処理の開始に失敗したため終了しました。",
    "描画処理のクリアーに失敗したため終了しました。",
    "描画処理のリセットに失敗したため終了しました。",
    "バックバッファ処理に失敗したため終了しました。",
    "描画処理の準備に失敗しました。",
    "ウィンドウの生成に失敗しました",
    "メッセージが規定数(10)を超えました。以降はログを参照してください",
};

TEST(BoxPicture, DecodesUtf8AndStandsInForBytesThatStartNoCharacter) {
    struct Case {
        const char* text;
        std::u32string code_points;
    };
    const Case cases[] = {
        {"A(", U"A("},
        {"\xc3\xa9", U"\u00e9"},
        {"\xe3\x83\x87\xe3\x83\xbc", U"\u30c7\u30fc"},
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"\xe3\x83", U"\uFFFD\uFFFD"},      // cut in the middle
        {"\x80" "A", U"\uFFFD" "A"},        // a lone continuation byte
        {"\xc0\x80", U"\uFFFD\uFFFD"},      // an overlong form
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xf5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code_points, oz_utf8_decode(c.text)) << c.text;
}

TEST(BoxPicture, ReadsTheWantedGlyphsOfAHexFontAndSkipsLinesThatAreNone) {
    ozBoxFont font;
    ASSERT_TRUE(font.load(kFixture.c_str(), U"A\u3042BO\u3044"));
    const ozBoxFont::Glyph* a = font.find(U'A');
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(8, a->width);
    EXPECT_EQ(0x1800, a->rows[4]);  // "18": the apex, in the leftmost byte
    EXPECT_EQ(0x7E00, a->rows[9]);  // the bar
    const ozBoxFont::Glyph* hiragana = font.find(U'\u3042');
    ASSERT_NE(nullptr, hiragana);
    EXPECT_EQ(16, hiragana->width);
    EXPECT_EQ(0x3FF8, hiragana->rows[4]);
    // A line of the wrong length, an empty one, and a glyph not asked for.
    EXPECT_EQ(nullptr, font.find(U'B'));
    EXPECT_EQ(nullptr, font.find(U'\u3044'));
    ozBoxFont only_a;
    ASSERT_TRUE(only_a.load(kFixture.c_str(), U"A"));
    EXPECT_EQ(nullptr, only_a.find(U'O'));

    ozBoxFont none;
    EXPECT_FALSE(none.load((kFixture + ".missing").c_str(), U"A"));
    EXPECT_EQ(nullptr, none.find(U'A'));
}

TEST(BoxPicture, BreaksLinesAtLineFeedsBlanksAndTheWidthOfTheBox) {
    const ozBoxFont font;  // no glyphs: every character takes its usual room
    // 35 wide characters fill a line (560 pixels); the 36th starts the next.
    std::string wide;
    for (int i = 0; i < 36; ++i) wide += "\xe3\x83\x87";
    ozBoxPicture picture = oz_box_picture(wide.c_str(), true, font);
    ASSERT_EQ(2u, picture.lines.size());
    EXPECT_EQ(35u, picture.lines[0].size());
    EXPECT_EQ(36, picture.missing);

    // Narrow words break after the last blank that fits; a line feed always.
    std::string words;
    for (int i = 0; i < 10; ++i) words += "abcdefg ";  // 80 characters, 8 pixels each
    picture = oz_box_picture((words + "\nend").c_str(), false, font);
    ASSERT_EQ(3u, picture.lines.size());
    EXPECT_EQ(U"abcdefg abcdefg abcdefg abcdefg abcdefg abcdefg abcdefg abcdefg", picture.lines[0]);
    EXPECT_EQ(U"abcdefg abcdefg ", picture.lines[1]);
    EXPECT_EQ(U"end", picture.lines[2]);
    // ASCII is drawn with the built-in glyphs where the font has none.
    EXPECT_EQ(0, picture.missing);
}

TEST(BoxPicture, DrawsTheGlyphsInkOnTheBoxAndTheButtonBelowTheText) {
    // A kana of the fixture's font: the built-in glyphs have none (they
    // would draw an empty frame in its place).
    ozBoxFont font;
    ASSERT_TRUE(font.load(kFixture.c_str(), U"\u3042"));
    const ozBoxPicture picture = oz_box_picture("\xe3\x81\x82", false, font);
    ASSERT_EQ(size_t(picture.width) * size_t(picture.height), picture.pixels.size());
    EXPECT_EQ(0, picture.missing);
    // The text starts right of the icon: 16 + 32 + 16 pixels in, and a line
    // of 16 pixels stands in the middle of the icon's 32.
    const int left = 64, top = 16 + 8;
    const char* const kHiragana[16] = {
        "................",
        "......#.........",
        "......#.........",
        "......#.........",
        "..###########...",
        "......#.........",
        "......#.........",
        "......#####.....",
        ".....##...#.##..",
        "....#..#..#..#..",
        "...#..#...#.#...",
        "...#..#...#..#..",
        "...#..#...#..#..",
        "....##...#..#...",
        "..........##....",
        "................",
    };
    auto at = [&](int x, int y) { return picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)]; };
    const uint32_t background = at(0, 0);
    std::string drawn;
    for (int row = -1; row <= 16; ++row) {  // and a row of background above and below
        for (int column = -1; column <= 16; ++column)
            drawn += at(left + column, top + row) == background ? '.' : '#';
        drawn += '\n';
    }
    std::string glyph = std::string(18, '.') + "\n";
    for (const char* row : kHiragana) glyph += std::string(".") + row + ".\n";
    glyph += std::string(18, '.') + "\n";
    EXPECT_EQ(glyph, drawn);
    EXPECT_GT(picture.button.y, top + 16);
    EXPECT_LE(picture.button.y + picture.button.height, picture.height);
    EXPECT_TRUE(picture.button.holds(picture.width / 2, picture.button.y + 1));
}

// The font the boxes use on this machine (packages.txt installs it) has a
// glyph for every character of the game's boxes.
TEST(BoxPicture, TheSystemFontHoldsEveryCharacterOfTheGamesBoxes) {
    for (const char* text : kGameTexts) {
        ozBoxFont font;
        ASSERT_TRUE(font.load_system(oz_utf8_decode(text)))
            << "no font for the message boxes: install the unifont package (" << oz_box_font_files()[0] << ")";
        EXPECT_EQ(0, oz_box_picture(text, true, font).missing) << text << " with " << font.path();
    }
}

}  // namespace
