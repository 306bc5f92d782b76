// Stencils read from stencil files and texts laid out with them.
#include <cmath>
#include <memory>

#include "graphics/ozText.h"
#include "ozGraphicsData.h"

namespace {

// The header holds the name, the glyph count, the columns and rows, the number of group lines and,
// optionally, a render mode with an image. Each group line gives a symbol, its first glyph and its
// width in cells. The line starting with # is skipped.
const char kFont[] =
    "# a font of 16 x 16 cells\n"
    "stencil:\t@text 256\t16 16 \t4\t@bright font.png\n"
    "\t@alpha\t33\t1\n"
    "\t@numeric\t16\t1\n"
    "\t@speed\t100\t3\n"
    "\t@space\t0\t1\n";

struct Stencils : DataFixture {
    // The handle is closed when this returns, so the stencil has to take in its whole record
    // during construction. Each call overwrites the same font.txt, which matters to tests that
    // later load that file by name.
    std::unique_ptr<ozStencil> read(const std::string& text) {
        directory.write("data/public/font.txt", text);
        ozHandle handle("", "font.txt", "r");
        EXPECT_TRUE(handle.is_open());
        return std::make_unique<ozStencil>(handle);
    }
};

TEST_F(Stencils, AFontRecordWithItsGroups) {
    write_image("font.png", 256, 256);
    auto stencil = read(kFont);
    EXPECT_STREQ("@text", stencil->name.text());
    EXPECT_TRUE(stencil->is_loaded());
    EXPECT_EQ(256, stencil->number());
    EXPECT_EQ(256, stencil->glyph_count());
    EXPECT_EQ(4, stencil->group_count());
    EXPECT_EQ(oz_render_bright, stencil->render_mode());
    // Starting at -1 makes sure that a zero found later was really written by the call.
    float u = -1, v = -1;
    // Glyph 17 in 16 columns is column 1, row 1. Each edge is moved back by half a texel of the
    // 256 pixel image, 0.5 / 256 = 1/512.
    ASSERT_EQ(oz_ok, stencil->glyph_position(17, &u, &v));
    EXPECT_FLOAT_EQ(1.0f / 16 - 1.0f / 512, u);
    EXPECT_FLOAT_EQ(1.0f / 16 - 1.0f / 512, v);
    // Glyphs run from 0 to 255. An index past the end still writes both outputs, as zero, so a
    // caller that ignores the result doesn't use stale coordinates.
    EXPECT_EQ(oz_unknown, stencil->glyph_position(256, &u, &v));
    EXPECT_EQ(0.0f, u);
    EXPECT_EQ(0.0f, v);
    // The digit and group rectangles.
    EXPECT_FLOAT_EQ(7.0f / 16 - 1.0f / 512, stencil->digit_rect(7).left);
    // Digits start at glyph 16, so 7 is glyph 23: column 7, row 1.
    EXPECT_FLOAT_EQ(1.0f / 16 - 1.0f / 512, stencil->digit_rect(7).top);
    EXPECT_FLOAT_EQ(8.0f / 16 - 1.0f / 512, stencil->digit_rect(7).right);
    // Group 11 is the number that a text made with "@speed" reports. Glyph 100 is 6 x 16 + 4,
    // hence column 4.
    EXPECT_FLOAT_EQ(4.0f / 16 - 1.0f / 512, stencil->group_rect(11).left);  // "@speed" at 100

    // Characters to glyphs: letters ignore case, others take their group's
    // first glyph, unknown ones the space.
    ozText probe(stencil.get(), "x", 0);
    struct Case {
        int character;
        int32_t glyph;
    } cases[] = {{'A', 33}, {'a', 33}, {'z', 58}, {'7', 23}, {'%', 0}, {0xe3, 0}};
    // Letters count on from 33, so z is 33 + 25 = 58, and digits from 16, so 7 is 23. The percent
    // sign has no group in this font, and 0xe3 is no ASCII character; both fall back to the space
    // at glyph 0.
    for (const Case& c : cases) {
        float cu = -1, cv = -1, expected_u = -1, expected_v = -1;
        probe.char_position(c.character, &cu, &cv, nullptr);
        stencil->glyph_position(c.glyph, &expected_u, &expected_v);
        EXPECT_EQ(expected_u, cu) << c.character;
        EXPECT_EQ(expected_v, cv) << c.character;
    }

    // Entered like a texture; selected with its render mode.
    make();
    ASSERT_EQ(oz_ok, stencil->enter());
    EXPECT_EQ(1, recorder.count("create_texture_from_file"));
    ASSERT_EQ(oz_ok, stencil->select());
    EXPECT_EQ(oz_render_bright, g_canvas.render_kind());
    stencil->leave();
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Stencils, AFiveFieldHeaderHasNoImage) {
    // Without the mode and image fields the record is still complete. Entry and leave then succeed
    // without touching a texture.
    auto stencil = read("stencil:\t@text 256\t16 16 \t0\n");
    EXPECT_STREQ("@text", stencil->name.text());
    EXPECT_EQ(oz_render_default, stencil->render_mode());
    EXPECT_FALSE(stencil->file.is_set());
    make();
    EXPECT_EQ(oz_ok, stencil->enter());
    EXPECT_EQ(0, recorder.count("create_texture_from_file"));
    EXPECT_EQ(oz_ok, stencil->leave());
}

TEST_F(Stencils, BadRecordsAreRefusedWithoutACrash) {
    // The records cover a zero glyph count, zero columns or rows, a negative group count, a mode
    // without its image, an unknown mode and an empty file. A zero column count matters most,
    // since glyph positions are found by dividing by it.
    struct Case {
        const char* text;
        const char* report;
    } cases[] = {
        {"stencil:\t@a 0\t16 16 \t1\t@bright f.png\n\t@alpha\t0\t1\n", "ロード失敗"},
        {"stencil:\t@a 256\t0 16 \t1\t@bright f.png\n\t@alpha\t0\t1\n", "ロード失敗"},
        {"stencil:\t@a 256\t16 0 \t1\n\t@alpha\t0\t1\n", "ロード失敗"},
        {"stencil:\t@a 256\t16 16 \t-3\n", "ロード失敗"},
        {"stencil:\t@a 256\t16 16 \t1\t@bright\n\t@alpha\t0\t1\n", "ロード失敗"},  // six fields
        {"stencil:\t@a 256\t16 16 \t1\t@glow f.png\n\t@alpha\t0\t1\n", "予期しない文字列(@glow)"},
        {"", "ロード失敗"},  // no header at all
    };
    for (const Case& c : cases) {
        // A log for each case keeps a report from an earlier case from satisfying this one.
        ozTestLog case_log;
        auto stencil = read(c.text);
        EXPECT_TRUE(case_log.has(c.report)) << c.text;
        // A refused record leaves nothing half read: no groups and no name, even where the name
        // itself was readable.
        EXPECT_EQ(0, stencil->group_count()) << c.text;
        EXPECT_FALSE(stencil->name.is_set()) << c.text;
        float u = 1, v = 1;
        EXPECT_EQ(oz_unknown, stencil->glyph_position(0, &u, &v));
        EXPECT_EQ(0.0f, u);
        // A text on it lays nothing out and draws nothing.
        ozText text(stencil.get(), "AB", 0);
        // A stencil that failed to load still counts as a stencil, so entry answers oz_ok; a null
        // stencil is answered with oz_ng instead.
        EXPECT_EQ(oz_ok, text.enter(1.0f));
        text.draw_all();
        text.leave();
    }
    // Group lines missing at the end: the ones read stay.
    ozTestLog missing_log;
    // Three groups are announced and one arrives. Name and row are kept, but is_loaded stays
    // false, so callers can tell a partial stencil from a whole one.
    auto short_one = read("stencil:\t@a 256\t16 16 \t3\n\t@alpha\t33\t1\n");
    EXPECT_TRUE(missing_log.has("ロード失敗"));
    EXPECT_EQ(1, short_one->group_count());
    EXPECT_STREQ("@a", short_one->name.text());
    EXPECT_FALSE(short_one->is_loaded());
    // A count of two hundred million groups with one line costs one row;
    // rows that an include brings are all taken.
    auto huge = read("stencil:\t@a 256\t16 16 \t200000000\n\t@alpha\t33\t1\n");
    // Rows are taken as they are read and not reserved from the announced count, which could
    // otherwise demand a huge allocation.
    EXPECT_EQ(1, huge->group_count());
    EXPECT_FALSE(huge->is_loaded());
    std::string groups;
    for (int i = 0; i < 40; ++i) groups += "\t@numeric\t" + std::to_string(i) + "\t1\n";
    directory.write("data/public/groups.txt", groups);
    // The 40 included rows land at 0 to 39, and reading goes on in the outer file with the @alpha
    // line as row 40. Together they match the announced 41.
    auto included = read("stencil:\t@a 256\t16 16 \t41\n@include groups.txt\n\t@alpha\t33\t1\n");
    EXPECT_TRUE(included->is_loaded());
    ASSERT_EQ(41, included->group_count());
    EXPECT_EQ(39, included->group_at(39)->first);
    EXPECT_EQ(oz_glyph_alpha, included->group_at(40)->value);
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Stencils, SavedAndReadBack) {
    // This puts data/private in place for the files saved below.
    directory.write("data/private/.keep", "");
    auto stencil = read(kFont);
    // This second stencil has no image, so saving it must leave out both the mode and the image
    // field for the record to read back the same way.
    auto bare = read("stencil:\t@plain 128\t8 8 \t1\n\t@numeric\t0\t1\n");
    for (ozStencil* s : {stencil.get(), bare.get()}) {
        {
            // The handle is closed and its scope ended before the file is opened again, so that
            // everything written is in the file by then.
            ozHandle out("data\\private\\", "", "saved.txt", "w");
            ASSERT_TRUE(out.is_open());
            ASSERT_EQ(oz_ok, s->save(out));
            out.close();
        }
        ozHandle in("", "saved.txt", "r");
        ozStencil again(in);
        EXPECT_STREQ(s->name.text(), again.name.text());
        EXPECT_EQ(s->group_count(), again.group_count());
        EXPECT_EQ(s->render_mode(), again.render_mode());
        EXPECT_EQ(s->file.is_set(), again.file.is_set());
        for (int32_t i = 0; i < s->group_count(); ++i) {
            EXPECT_EQ(s->group_at(i)->value, again.group_at(i)->value);
            EXPECT_EQ(s->group_at(i)->first, again.group_at(i)->first);
            EXPECT_EQ(s->group_at(i)->cells, again.group_at(i)->cells);
        }
    }
    // The saved text equals the font's record without its comment line: the fields keep their
    // spacing, while comments aren't stored.
    EXPECT_EQ("stencil:\t@text 256\t16 16 \t4\t@bright font.png\n\t@alpha\t33\t1\n\t@numeric\t16\t1\n"
              "\t@speed\t100\t3\n\t@space\t0\t1\n",
              [&] {
                  ozHandle out("data\\private\\", "", "font_saved.txt", "w");
                  stencil->save(out);
                  out.close();
                  return directory.read("data/private/font_saved.txt");
              }());
    // A stencil list loads a file and finds by name.
    ozStencilLink list;
    ASSERT_EQ(oz_ok, list.load_file("", "font.txt"));
    // The bare stencil was the last one written to font.txt, so the list finds @plain and not
    // @text.
    EXPECT_NE(nullptr, list.find_stencil("@plain"));  // the file read last
    EXPECT_EQ(oz_ng, list.load_file("", "none.txt"));
}

using Texts = Stencils;

TEST_F(Texts, GroupTextsHoldTheSymbolAndTheirDigits) {
    auto stencil = read(kFont);
    // The fraction is dropped, 123.9 to 123, and the number is right aligned in seven characters.
    // With the symbol in front that makes eight glyphs.
    ozText speed(stencil.get(), "@speed", 123.9f);
    EXPECT_STREQ("    123", speed.text());
    EXPECT_EQ(8, speed.count());
    EXPECT_EQ(11, speed.group());
    // An @ inside the text is dropped, leaving two characters. It introduces a symbol at the start
    // of a text.
    ozText plain(stencil.get(), "A@B", 0);
    EXPECT_STREQ("AB", plain.text());
    EXPECT_EQ(2, plain.count());
    // 1e20 doesn't fit an int32_t and is held at the largest value. Its ten digits exceed the
    // usual seven and are all kept.
    ozText huge(stencil.get(), "@speed", 1e20f);
    EXPECT_STREQ("2147483647", huge.text());
    // Converting NaN to an integer is undefined in C++, so it has to be caught first; it is shown
    // as 0.
    ozText nan(stencil.get(), "@speed", NAN);
    EXPECT_STREQ("      0", nan.text());
    // An unknown symbol becomes plain text without its @, and group 0 says that no symbol glyph is
    // in front.
    ozText unknown(stencil.get(), "@nothing", 5);
    EXPECT_STREQ("nothing", unknown.text());
    EXPECT_EQ(0, unknown.group());
}

TEST_F(Texts, LaidOutLeftToRightWithTheSymbolItsCellsWide) {
    write_image("font.png", 256, 256);
    auto stencil = read(kFont);
    make();
    ozText speed(stencil.get(), "@speed", 42);
    speed.set_corner(0, ozXyz(10, 20, 0), 0xffffffffu, 0, 0);
    const ozDrawCounts before = ozDrawCounts::now();
    ASSERT_EQ(oz_ok, speed.enter(1.0f));
    ASSERT_EQ(8, speed.count());
    // Every glyph is a quad of two triangles, so 8 glyphs give 16 primitives and 48 vertices.
    EXPECT_EQ(16, speed.primitives());
    // The symbol spans three cells; every digit slot one.
    const ozVertexRhwColorUv* v = speed.vertices();
    // Of a glyph's six vertices, 1 is the upper left and 4 the lower right. The symbol runs from
    // 10 to 10 + 3 x 16 = 58, and the first digit slot from there to 74.
    EXPECT_EQ(10.0f, v[1].x);
    EXPECT_EQ(20.0f, v[1].y);
    EXPECT_EQ(58.0f, v[4].x);
    EXPECT_EQ(36.0f, v[4].y);
    EXPECT_EQ(58.0f, v[6 + 1].x);
    EXPECT_EQ(74.0f, v[6 + 4].x);
    ozXyz first, second;
    speed.box(first, second);
    EXPECT_EQ(10.0f, first.x);
    EXPECT_EQ(20.0f, first.y);
    // The box ends after all seven digit slots, blank ones included: 58 + 112 = 170.
    EXPECT_EQ(58.0f + 7 * 16, second.x);
    EXPECT_EQ(36.0f, second.y);
    // The symbol's glyph is 100 (column 4, row 6) and three cells wide.
    EXPECT_FLOAT_EQ(4.0f / 16 - 1.0f / 512, v[1].u);
    EXPECT_FLOAT_EQ(6.0f / 16 - 1.0f / 512, v[1].v);
    EXPECT_FLOAT_EQ(7.0f / 16 - 1.0f / 512, v[4].u);
    // A longer number is cut at the glyphs of construction.
    speed.set_number(12345678);
    // Eight digits and the symbol would be nine glyphs, but the vertices were sized for eight, so
    // the count stays at 16 primitives.
    EXPECT_EQ(16, speed.primitives());
    speed.set_text("1");
    // Two glyphs remain, the symbol and the single character, which shows that a new text doesn't
    // remove the symbol.
    EXPECT_EQ(4, speed.primitives());
    // Highlighting is for one draw only.
    draw->pre_update();
    ASSERT_EQ(oz_ok, speed.draw_highlighted());
    // The pointer was taken before the number and text changed, so both must reuse the same vertex
    // memory. Vertex 47 is the last of the eight glyphs, far behind the two now shown.
    EXPECT_EQ(0xffffffffu, v[0].colour);
    EXPECT_EQ(0xffffffffu, v[47].colour);
    ASSERT_EQ(oz_ok, speed.leave());
    EXPECT_EQ(before, ozDrawCounts::now());
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Texts, WithoutAStencilOrAColour) {
    auto stencil = read(kFont);
    ozText none(nullptr, "AB", 0);
    EXPECT_TRUE(log.has("text:無効なステンシルを与えられています"));
    EXPECT_EQ(0, none.count());
    // The constructor only reports the missing stencil, so both enter and leave have to check for
    // it again.
    EXPECT_EQ(oz_ng, none.enter(1.0f));
    EXPECT_TRUE(log.has("stencilが未設定です"));
    EXPECT_EQ(oz_ng, none.leave());
    EXPECT_TRUE(log.has("ozText::leave:stencilが未設定です"));
    ozText empty(stencil.get(), "", 0);
    EXPECT_TRUE(log.has("text:無効な文字列を与えられています"));
    EXPECT_EQ(0, empty.count());

    ozText clear(stencil.get(), "AB", 0);
    clear.set_corner(0, ozXyz(4, 4, 0), 0, 0, 0);
    EXPECT_EQ(oz_ok, clear.enter(1.0f));
    EXPECT_TRUE(log.has("text(AB):透明です"));
    // A colour of 0 is fully transparent, which is reported without stopping the layout. The
    // second glyph ends at 4 + 2 x 16 = 36.
    EXPECT_EQ(36.0f, clear.vertices()[6 + 4].x);  // still laid out
    clear.leave();

    g_controll.screen_scale = 100;
    g_controll.screen_offset_y = 7;
    ozText scaled(stencil.get(), "A", 0);
    scaled.set_corner_scaled(0, ozXyz(0.255f, 0.5f, 0.25f), 0xff00ff00u, 0, 0);
    // 0.255 x 100 = 25.5 is cut to 25, not rounded. y is 0.5 x 100 plus the offset of 7, and z
    // passes through unscaled.
    EXPECT_EQ(25.0f, scaled.corner(0).x);
    EXPECT_EQ(57.0f, scaled.corner(0).y);
    EXPECT_EQ(0.25f, scaled.corner(0).z);
    // A text has two corners, 0 and 1, so index 2 is refused.
    EXPECT_EQ(oz_ng, scaled.set_corner(2, ozXyz(), 0, 0, 0));
    EXPECT_EQ(start, ozDrawCounts::now());
}

}  // namespace
