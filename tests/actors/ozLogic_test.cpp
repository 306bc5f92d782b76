// Logics: the logic file read, checked and written back, bad files with
// their reports, the origin shift, and the pilot's decisions on small
// tables (indices, holds, jumps, the letters' commands and presses).
#include "actors/ozLogic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// A solid of every shape the reader must take: cells with and without
// extras, a negative value, 200 (kept in 8 bits), a short row.
const char kTwoSolids[] =
    "# a comment before the name\n"
    "logic:\tHUNTER\n"
    "cluster:\t2\n"
    "solid: @s2e 10  5 1000  3 500  4 2000\n"
    "\ta:1(2,3)\tb:-5\tc:200\td:4(0,255)\te:5\n"
    "\tf:1\tg:2\n"
    "\th:1\th:2\th:3\th:4\th:5\n"
    "\ti:1\ti:2\ti:3\ti:4\ti:5\n"
    "\tm:1\tm:2\tm:3\tm:4\tm:5\n"
    "\tn:1\tn:2\tn:3\tn:4\tn:5\n"
    "\tp:1\tp:2\tp:3\tp:4\tp:5\n"
    "\tr:1\tr:2\tr:3\tr:4\tr:5\n"
    "\ts:1\ts:2\ts:3\ts:4\ts:5\n"
    "\tt:1\tt:2\tt:3\tt:4\tt:5\n"
    "\tz:1\tz:2\tz:3\tz:4\tz:5\n"
    "\tl:1\tl:2\tl:3\tl:4\tl:5 x:9\n"
    "solid: @m2s 0  1 0  1 0  1 0\n"
    "\tz:0\n";

// The fixture gives each test its own directory and its own log, since gtest builds a new object
// for every test. The log gathers reports through the whole of a test, so a test that reads
// several files can look for their messages afterwards.
struct Logics : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;

    void SetUp() override { dir.write("data/private/.keep", ""); }

    // Writes the text under data/public and builds a logic from the bare file name. The
    // constructor does the reading and hands back an object even for a bad file, so a caller
    // learns of a failure from check_clusters().
    std::unique_ptr<ozLogic> read(const std::string& text, const char* file = "logic.txt") {
        dir.write(std::string("data/public/") + file, text);
        return std::make_unique<ozLogic>("", file);
    }
    // The inner block ends the life of the output handle before the file is read back; without it
    // the text could still sit in a buffer.
    std::string printed(ozLogic& logic, const char* file = "out.txt") {
        {
            ozHandle out(file, "w");
            EXPECT_EQ(oz_ok, logic.print(out));
        }
        return dir.read(file);
    }
    // The indices go solid, grid, array, cell, and nothing here checks their range. A text row
    // holds the cells of one grid and array pair, with the array running fastest: in a table of 4
    // arrays, grid 2 and array 3 is row 2 * 4 + 3 = 11, counted from 0.
    static const ozLogicCell& cell(const ozLogic& logic, int s, int g, int a, int c) {
        return logic.cluster.elements()[s].elements()[g].elements()[a].elements()[c];
    }
};

TEST_F(Logics, ALogicFileIsReadWithItsTablesAndOffsets) {
    auto logic = read(kTwoSolids);
    EXPECT_TRUE(log.has("logic start"));
    ASSERT_EQ(oz_ok, logic->check_clusters());
    EXPECT_STREQ("HUNTER", logic->name.text());
    EXPECT_STREQ("logic.txt", logic->file_name.text());
    ASSERT_EQ(2, logic->cluster.count());

    const ozLogicSolid& s = logic->cluster.elements()[0];
    EXPECT_EQ(oz_solid_s2e, s.kind);
    EXPECT_EQ(10, s.hold);
    EXPECT_EQ(5, s.cell_count);
    EXPECT_EQ(3, s.grid_count);
    EXPECT_EQ(4, s.array_count);
    // An offset is half the table's extent, which puts the pilot in its middle: 5 cells of 1000
    // give 2500, 3 grids of 500 give 750 and 4 arrays of 2000 give 4000.
    EXPECT_FLOAT_EQ(2500.0f, s.offset.x);
    EXPECT_FLOAT_EQ(750.0f, s.offset.y);
    EXPECT_FLOAT_EQ(4000.0f, s.offset.z);

    const ozLogicCell& a = cell(*logic, 0, 0, 0, 0);
    EXPECT_EQ('a', a.letter);
    EXPECT_EQ(1, a.value);
    EXPECT_EQ(2, a.first);
    EXPECT_EQ(3, a.second);
    const ozLogicCell& b = cell(*logic, 0, 0, 0, 1);
    EXPECT_EQ('b', b.letter);
    EXPECT_EQ(-5, b.value);
    EXPECT_EQ(0, b.first);
    // The value is a signed byte, so 200 comes back as 200 - 256 = -56, while the extras in
    // parentheses run up to 255 unsigned.
    EXPECT_EQ(-56, cell(*logic, 0, 0, 0, 2).value);
    EXPECT_EQ(255, cell(*logic, 0, 0, 0, 3).second);
    // The short row: the rest of its cells unfilled.
    EXPECT_EQ('g', cell(*logic, 0, 0, 1, 1).letter);
    EXPECT_EQ(0, cell(*logic, 0, 0, 1, 2).letter);
    // Letters past the cell count are not read.
    EXPECT_EQ('l', cell(*logic, 0, 2, 3, 4).letter);

    // A map solid counts its height from 0; a count of 1 takes a width of 0.
    const ozLogicSolid& m = logic->cluster.elements()[1];
    EXPECT_EQ(oz_solid_m2s, m.kind);
    EXPECT_FLOAT_EQ(0.0f, m.offset.y);
    EXPECT_EQ(1, m.cell_count);
    // The reports of malformed input carry this word. Its absence shows that the leading comment
    // line, the short row and the surplus x:9 are accepted in silence.
    EXPECT_FALSE(log.has("異常"));

    // Destroying the logic is what writes the closing message, so it has to go before the log is
    // asked.
    logic.reset();
    EXPECT_TRUE(log.has("logic end"));
}

TEST_F(Logics, AWrittenLogicReadsBackToTheSameTables) {
    auto logic = read(kTwoSolids);
    ASSERT_EQ(oz_ok, logic->check_clusters());
    const std::string first = printed(*logic);
    // A position of 0 means the output begins with this text, so the comment line of the source is
    // gone. Values come out as they are stored: c:200 is written as -56, and cells read without
    // extras get (0,0).
    EXPECT_EQ(0u, first.find("logic:\tHUNTER\ncluster:\t2\nsolid: @s2e 10  5 1000  3 500  4 2000\n"
                             "\ta:1(2,3)\tb:-5(0,0)\tc:-56(0,0)\td:4(0,255)\te:5(0,0)\n"
                             "\tf:1(0,0)\tg:2(0,0)\n"))
        << first;
    EXPECT_NE(std::string::npos, first.find("solid: @m2s 0  1 0  1 0  1 0\n\tz:0(0,0)\n"));

    dir.write("data/public/again.txt", first);
    ozLogic again("", "again.txt");
    ASSERT_EQ(oz_ok, again.check_clusters());
    EXPECT_EQ(first, printed(again, "out2.txt"));
    // The texts are already equal here. Going through the cells also covers what the text does not
    // show, such as the three unfilled cells at the end of the row with f and g.
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 4; ++a)
            for (int c = 0; c < 5; ++c) {
                const ozLogicCell& x = cell(*logic, 0, g, a, c);
                const ozLogicCell& y = cell(again, 0, g, a, c);
                EXPECT_EQ(x.letter, y.letter);
                EXPECT_EQ(x.value, y.value);
                EXPECT_EQ(x.first, y.first);
                EXPECT_EQ(x.second, y.second);
            }
}

TEST_F(Logics, RowsThatWouldNotReadBackAreWrittenSoThatTheyDo) {
    // A row without a letter, and 40 cells with extras (too long a line).
    std::string wide = "\t";
    // Only the first cell carries extras. The table has 40 cells, 2 grids and 1 array, so the row
    // with the dash is grid 0 and this wide one is grid 1.
    for (int c = 0; c < 40; ++c) wide += c == 0 ? "q:1(1,1) " : "z:1 ";
    auto logic = read("logic:\tW\ncluster:\t1\nsolid: @s2f 1  40 10  2 10  1 0\n\t-\n" + wide + "\n");
    ASSERT_EQ(oz_ok, logic->check_clusters());
    const std::string text = printed(*logic);
    // An empty row is written as a dash, which holds its place so that later rows do not move up.
    // In the wide row the zero extras are left out to shorten the line: z:1 here, where a narrow
    // row has z:1(0,0).
    EXPECT_NE(std::string::npos, text.find("\n\t-\n\tq:1(1,1)\tz:1\tz:1")) << text;
    dir.write("data/public/again.txt", text);
    ozLogic again("", "again.txt");
    ASSERT_EQ(oz_ok, again.check_clusters());
    EXPECT_EQ(0, cell(again, 0, 0, 0, 0).letter);
    EXPECT_EQ('q', cell(again, 0, 1, 0, 0).letter);
    // The last of the 40 cells shows that the long line was not cut when it was read again.
    EXPECT_EQ('z', cell(again, 0, 1, 0, 39).letter);
}

TEST_F(Logics, BadLogicFilesAreReportedAndFailTheCheck) {
    const std::string head = "logic:\tBAD\ncluster:\t1\n";
    const struct {
        std::string text;
        const char* report;
    } cases[] = {
        {"cluster:\t1\nsolid: @s2e 1  1 0  1 0  1 0\n\tz:0\n", nullptr},
        {"logic:\tBAD\n", nullptr},
        {"logic:\tBAD\ncluster:\t0\n", nullptr},
        {"logic:\tBAD\ncluster:\t-3\n", "ozLogic::clusterの数(-3)の異常です。"},
        // A cluster line without its count is passed over, and said.
        {"logic:\tBAD\ncluster:\tmany\n", "logic.txt(2):配列の見出しの書式異常:cluster:\tmany"},
        {"logic:\tBAD\ncluster:\t0 zz\n", "logic.txt(2):cluster:の行の値の後に読めない文字列(zz)があります"},
        {"logic:\tBAD\ncluster:\t100000000\n", "ozLogic::clusterの数(100000000)の異常です。"},
        {head, nullptr},
        {head + "solid: @s2e 1  1 0  1 0  1\n\tz:0\n", "ozLogic::書式異常(data\\public\\logic.txt(3))です。"},
        {head + "solid: @s2x 1  1 0  1 0  1 0\n\tz:0\n", "ozLogic::未定義の種別(@s2x)です。"},
        {head + "solid: @s2e 1  0 0  1 0  1 0\n\tz:0\n", "ozLogic::cellの数(0)の異常です。"},
        {head + "solid: @s2e 1  2 0  1 0  1 0\n\tz:0\n", "ozLogic::cellの幅(0.000000)の異常です。"},
        {head + "solid: @s2e 1  1 0  0 0  1 0\n\tz:0\n", "ozLogic::gridの数(0)の異常です。"},
        {head + "solid: @s2e 1  1 0  2 -1  1 0\n\tz:0\n\tz:0\n", "ozLogic::gridの幅(-1.000000)の異常です。"},
        {head + "solid: @s2e 1  1 0  1 0  -1 0\n\tz:0\n", "ozLogic::arrayの数(-1)の異常です。"},
        {head + "solid: @s2e 1  1 0  1 0  3 0\n\tz:0\n", "ozLogic::arrayの幅(0.000000)の異常です。"},
        {head + "solid: @s2e 1  100000 1  100000 1  100000 1\n\tz:0\n", "上限"},
        {head + "solid: @s2e 1  2 1  1 0  1 0\n\ta:1\tb\n", "ozLogicSolid::load(0,0,1): 書式(b)が異常です"},
        {head + "solid: @s2e 1  2 1  1 0  1 0\n\ta:x\n", "ozLogicSolid::load(0,0,0): 書式(a:x)が異常です"},
        {head + "solid: @s2e 1  1 1  1 0  1 0\n\ta:1(2\n", "ozLogicSolid::load(0,0,0): 書式(a:1(2)が異常です"},
        {head + "solid: @s2e 1  1 1  1 0  2 1\n\ta:1\n", nullptr},
    };
    // A case without a report checks only that the file fails. The constructor returns normally
    // for each of these texts, and check_clusters() gives the verdict.
    for (const auto& c : cases) {
        auto logic = read(c.text);
        EXPECT_EQ(oz_ng, logic->check_clusters()) << c.text;
        if (c.report) { EXPECT_TRUE(log.has(c.report)) << c.report; }
    }
    // The unknown kind leaves a second message besides the one in its case. It is still there
    // after the loop because all cases share one log.
    EXPECT_TRUE(log.has("予期しない文字列(@s2x)"));

    // The first solid that fails ends the reading; the rest stay reset.
    auto logic = read("logic:\tBAD\ncluster:\t2\nsolid: @s2e 1  0 0  1 0  1 0\nsolid: @s2e 1  1 0  1 0  1 0\n\tz:0\n");
    // Room for the solids is made from the cluster line before any of them is read, so the count
    // is 2 although reading ended at the first. The second is well formed in the text, yet keeps
    // its reset state of kind 0 and hold 1.
    ASSERT_EQ(2, logic->cluster.count());
    EXPECT_EQ(0, logic->cluster.elements()[1].kind);
    EXPECT_EQ(1, logic->cluster.elements()[1].hold);
    EXPECT_EQ(oz_ng, logic->check_clusters());
}

TEST_F(Logics, AMissingLogicFileIsReportedWhereItIsOpened) {
    ozLogic logic("", "nowhere.txt");
    EXPECT_EQ(oz_ng, logic.check_clusters());
    EXPECT_TRUE(log.has("nowhere.txt"));
}

TEST_F(Logics, MapTablesMoveToTheBasePointAndTheGroundTableOnlyAcross) {
    std::string rows;
    // The map solid has 3 grids of 4 arrays and so needs 12 rows. With fewer, check_clusters()
    // would fail.
    for (int i = 0; i < 12; ++i) rows += "\tz:0\n";
    auto logic = read("logic:\tMAP\ncluster:\t3\nsolid: @m2s 1  5 1000  3 500  4 2000\n" + rows +
                      "solid: @g2s 1  1 10  1 10  1 10\n\tz:0\nsolid: @s2f 1  1 10  1 10  1 10\n\tz:0\n");
    ASSERT_EQ(oz_ok, logic->check_clusters());
    const ozLogicSolid* s = logic->cluster.elements();
    EXPECT_FLOAT_EQ(2500.0f, s[0].offset.x);
    EXPECT_FLOAT_EQ(0.0f, s[0].offset.y);
    EXPECT_FLOAT_EQ(4000.0f, s[0].offset.z);
    // The base point is subtracted from the offsets of a map table: 2500 - 100 = 2400 across, 0 -
    // 200 = -200 in height and 4000 - 300 = 3700 in depth.
    ASSERT_EQ(oz_ok, logic->shift_origin(ozXyz(100, 200, 300)));
    EXPECT_FLOAT_EQ(2400.0f, s[0].offset.x);
    EXPECT_FLOAT_EQ(-200.0f, s[0].offset.y);
    EXPECT_FLOAT_EQ(3700.0f, s[0].offset.z);
    // The ground table starts at half of 10 and moves across to 5 - 100 = -95 and 5 - 300 = -295.
    // Its height offset is 0 and stays there.
    EXPECT_FLOAT_EQ(-95.0f, s[1].offset.x);
    EXPECT_FLOAT_EQ(0.0f, s[1].offset.y);
    EXPECT_FLOAT_EQ(-295.0f, s[1].offset.z);
    // A table that is neither of the map nor of the ground keeps its offsets of 5, whatever the
    // base point.
    EXPECT_FLOAT_EQ(5.0f, s[2].offset.x);
    EXPECT_FLOAT_EQ(5.0f, s[2].offset.y);
}

// ---------------------------------------------------------------------------
// The pilot

struct Pilot : Logics {
    // The three stand on one line at the same height: the enemy 3000 ahead of self and the chaser
    // 3000 behind. The memo keeps bare pointers to them and carries the pilot's state from one
    // frame to the next.
    ozActive self, enemy, chaser;
    ozMemo memo;
    ozAir air;

    // The ceiling is a global that outlives a test, so it is cleared here and again in TearDown().
    // The memo is reset before it is given its bodies. The enemy goes in twice, as enemy and as
    // target, and later tests clear one or the other.
    void SetUp() override {
        Logics::SetUp();
        g_controll.field_ceiling = 0.0f;
        place(self, 0, 1000, 0);
        place(enemy, 0, 1000, 3000);
        place(chaser, 0, 1000, -3000);
        memo.reset();
        memo.set(&self, nullptr, &enemy, &enemy, &chaser);
    }
    void TearDown() override { g_controll.field_ceiling = 0.0f; }

    // Puts a body in level flight along +z at 200. The speed is updated after the velocity is set
    // because it follows from it. The qualified call runs ozAviate's own enter() even if ozActive
    // overrides it. The aileron range of -1 to 1 makes those two values full roll in the tests
    // below.
    static void place(ozActive& body, float x, float y, float z) {
        ozPosition p;
        p.posture.location = ozXyz(x, y, z);
        p.dynamics.velocity = ozXyz(0, 0, 200);
        p.update_speed();
        body.ozAviate::enter(0x40000000u, p, nullptr, 0);
        body.aileron.set_range(-1.0f, 1.0f);
    }
    // A logic of one line of solids text after its head.
    std::unique_ptr<ozLogic> logic_of(int solids, const std::string& body) {
        // The count must match the solids in the body, or the check below fails. It is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        auto logic = read("logic:\tP\ncluster:\t" + std::to_string(solids) + "\n" + body);
        EXPECT_EQ(oz_ok, logic->check_clusters()) << body;
        return logic;
    }
};

TEST_F(Pilot, TheSideOffsetPicksTheCellAndOutsideSkipsTheSolid) {
    auto logic = logic_of(2,
                          "solid: @s2e 1  5 1000  1 4000  1 8000\n\ta:1\tb:2\tz:3\tg:4\th:5\n"
                          "solid: @m2s 1  1 1000000  1 1000000  1 1000000\n\tz:9\n");
    // The cell follows from (x + 2500) / 1000 with the fraction cut off toward zero. 1600 gives
    // 4.1 and cell 4, while 2600 gives 5.1, which is outside. On the left -3000 gives -0.5 and
    // still counts as cell 0, but -4000 gives -1.5, so the first solid is skipped and the wide map
    // solid answers.
    const struct {
        float x;
        int solid;
        int cell;
    } cases[] = {{0, 0, 2}, {-3000, 0, 0}, {-2400, 0, 0}, {1600, 0, 4}, {-4000, 1, 0}, {2600, 1, 0}};
    for (const auto& c : cases) {
        place(enemy, c.x, 1000, 3000);
        // Cleared so that a cell left from the case before cannot pass for this one's answer.
        memo.cell = nullptr;
        logic->judge(memo);
        EXPECT_EQ(c.solid, memo.solid_index) << c.x;
        if (c.solid == 0) { EXPECT_EQ(c.cell, memo.cell_index) << c.x; }
        EXPECT_EQ(c.solid == 0 ? "abzgh"[c.cell] : 'z', memo.cell->letter) << c.x;
    }
}

TEST_F(Pilot, HeightAndDepthCountFromTheTopAndTheFarEnd) {
    auto logic = logic_of(1, "solid: @s2e 1  1 10000  2 1000  2 4000\n\ta:1\n\tb:1\n\tc:1\n\td:1\n");
    // Both indices count down from the offset. A height of 1400 is 400 above the pilot: (1000 -
    // 400) / 1000 = 0.6, grid 0; 800 is 200 below and gives 1.2, grid 1. A depth of 3000 gives
    // (4000 - 3000) / 4000 = 0.25, array 0, and -1000 gives 1.25, array 1.
    const struct {
        float y, z;
        char letter;
    } cases[] = {{1400, 3000, 'a'}, {1400, -1000, 'b'}, {800, 3000, 'c'}, {800, -1000, 'd'}};
    for (const auto& c : cases) {
        place(enemy, 0, c.y, c.z);
        logic->judge(memo);
        EXPECT_EQ(c.letter, memo.cell->letter) << c.y << " " << c.z;
    }
    // The heading turns the table with the pilot: an enemy to the east is
    // ahead of a pilot flying east.
    place(enemy, 3000, 1400, 0);
    // Facing east, the pilot has the enemy 3000 ahead and 0 to the side, which is the first cell
    // again. The loop ended on 'd', so 'a' must come from a new judgement.
    self.position.posture.forward = ozXyz(1, 0, 0);
    logic->judge(memo);
    EXPECT_EQ('a', memo.cell->letter);
    EXPECT_FLOAT_EQ(1.0f, memo.heading_x);
    EXPECT_FLOAT_EQ(0.0f, memo.heading_z);
    // Straight up there is no heading: the last one stays.
    self.position.posture.forward = ozXyz(0, 1, 0);
    logic->judge(memo);
    EXPECT_FLOAT_EQ(1.0f, memo.heading_x);
}

TEST_F(Pilot, MissingBodiesLowEnemiesAndZeroWidthsSkipASolid) {
    auto logic = logic_of(3,
                          "solid: @s2e 1  1 0  1 100000  1 100000\n\ta:1\n"
                          "solid: @s2e 1  1 100000  1 100000  1 100000\n\tb:1\n"
                          "solid: @e2s 1  1 100000  1 100000  1 100000\n\tc:1\n");
    // The first solid has a cell width of 0. The reader accepts that for a count of 1, but there
    // is no width to divide by, so judging passes on to the second.
    logic->judge(memo);
    EXPECT_EQ('b', memo.cell->letter);
    // An enemy below the field's ceiling is not one for "@s2e".
    g_controll.field_ceiling = 1500.0f;
    // The enemy flies at 1000, under the ceiling of 1500. That rules out the "@s2e" solids, while
    // "@e2s" still takes it.
    logic->judge(memo);
    EXPECT_EQ('c', memo.cell->letter);
    EXPECT_EQ(2, memo.solid_index);
    // No enemy: every solid is skipped, the last one's cell stays.
    memo.enemy = nullptr;
    logic->judge(memo);
    EXPECT_EQ(2, memo.solid_index);
    EXPECT_EQ('c', memo.cell->letter);
}

TEST_F(Pilot, JumpsGoOnWithALaterSolid) {
    auto logic = logic_of(4,
                          "solid: @s2e 1  1 100000  1 100000  1 100000\n\tj:2\n"
                          "solid: @s2e 1  1 100000  1 100000  1 100000\n\ta:1\n"
                          "solid: @s2e 1  1 100000  1 100000  1 100000\n\tj:0\n"
                          "solid: @s2e 1  1 100000  1 100000  1 100000\n\tj:5\n");
    // The jump of 2 on solid 0 goes to solid 2, past the 'a' of solid 1. The jump of 0 there is
    // reported and judging goes on with solid 3, whose jump of 5 leads beyond the four solids and
    // so stands as the decision.
    logic->judge(memo);
    EXPECT_TRUE(log.has("ロジックのジャンプに引数な値(0)が設定されています"));
    // A jump past the last solid is the decision; it judges again next frame.
    EXPECT_EQ(3, memo.solid_index);
    EXPECT_EQ('j', memo.cell->letter);
    memo.hold = 5;
    // Carrying out a jump clears the hold, so the next frame judges again instead of waiting out
    // the 5.
    EXPECT_EQ(oz_ok, logic->exec_action(air, memo));
    EXPECT_EQ(0, memo.hold);
}

TEST_F(Pilot, TheHoldDecidesHowOftenThePilotJudges) {
    // One unit of hold is 3.2 frames with the fraction cut off: 10 gives 32, 5 gives 16 and 1
    // gives 3. A hold of 0 makes the pilot judge in every frame.
    const struct {
        int hold, frames;
    } cases[] = {{10, 32}, {5, 16}, {1, 3}, {0, 0}};
    for (const auto& c : cases) {
        // The depth offset is 100000, so an enemy 3000 ahead gives 97000 / 100000, array 0 with
        // 'a', and one 3000 behind gives 103000 / 100000, array 1 with 's'.
        auto logic = logic_of(1, "solid: @s2e " + std::to_string(c.hold) + "  1 100000  1 100000  2 100000\n"
                                                                             "\ta:10\n\ts:8\n");
        memo.reset();
        memo.set(&self, nullptr, &enemy, &enemy, nullptr);
        place(enemy, 0, 1000, 3000);
        int judged = 0;
        for (int frame = 0; frame < 64; ++frame) {
            logic->exec(air, memo);
            // A judgement sets the hold, which the frame counts down once.
            if (memo.hold == c.frames - 1) ++judged;
            // The enemy goes behind after the first frame: the letter
            // changes only when the pilot judges again.
            EXPECT_EQ(frame < (c.frames ? c.frames : 1) ? 'a' : 's', memo.cell->letter) << c.hold << " " << frame;
            place(enemy, 0, 1000, -3000);
        }
        // Judgements fall on frame 0 and every c.frames after it, hence the division rounded up: 2
        // for 32 frames, 4 for 16 and 22 for 3.
        EXPECT_EQ(c.frames ? (64 + c.frames - 1) / c.frames : 64, judged) << c.hold;
    }
}

TEST_F(Pilot, LettersSetTheTargetsAndPressTheSwitches) {
    auto logic = logic_of(1, "solid: @s2e 1  1 100000  1 100000  1 100000\n\tz:0\n");
    // The tests rewrite this one cell in place. With memo.cell pointing at it, a letter can be
    // carried out without a judgement to choose it.
    ozLogicCell& cell = logic->cluster.elements()[0].elements()[0].elements()[0].elements()[0];
    memo.cell = &cell;

    cell.letter = 'a', cell.value = 30;
    EXPECT_EQ(oz_ok, logic->exec_action(air, memo));
    // Altitudes count in hundreds, so 30 asks for 3000.
    EXPECT_FLOAT_EQ(3000.0f, memo.altitude_target);
    cell.letter = 's', cell.value = 8;
    EXPECT_EQ(oz_ok, logic->exec_action(air, memo));
    // Speeds count in hundreds of km/h and are kept in metres a second: 800 / 3.6 = 222.22.
    EXPECT_NEAR(222.22f, memo.speed_target, 0.01f);

    // 'g' 10 presses the gun now and again every 32 frames.
    cell.letter = 'g', cell.value = 10;
    // A hold this long outlasts all the frames run below, so exec() carries out the cell without
    // judging.
    memo.hold = 1000;
    int presses = 0;
    for (int frame = 0; frame < 65; ++frame) {
        logic->exec(air, memo);
        if (self.gun_switch.is_held()) ++presses;
        if (frame == 0) { EXPECT_TRUE(self.gun_switch.is_held()); }
        if (frame == 1) { EXPECT_FALSE(self.gun_switch.is_held()); }
    }
    // The presses fall on frames 0, 32 and 64. The sum counts frames with the switch held, so 3
    // also shows that each press lasts a single frame.
    EXPECT_EQ(3, presses);

    // 'm' presses the missile; 'n' also puts the chaser first in the list.
    memo.missile_wait = 0;
    cell.letter = 'n', cell.value = 50;
    logic->exec(air, memo);
    EXPECT_TRUE(self.missile_switch.is_held());
    // The wait uses the same 3.2 frames a unit as the hold: 50 * 3.2 = 160.
    EXPECT_EQ(160, memo.missile_wait);
    EXPECT_EQ(&chaser, memo.entries[0].body);
    // With the enemy put back and the wait still running, the next frame neither presses nor
    // touches the list: the chaser moves to the front only together with a press.
    memo.entries[0].body = &enemy;
    logic->exec(air, memo);
    EXPECT_FALSE(self.missile_switch.is_held());
    EXPECT_EQ(&enemy, memo.entries[0].body);

    // 'i' fires the gun and aims at the chaser when the gun was pressed.
    memo.gun_wait = 0;
    cell.letter = 'i', cell.value = 1;
    logic->exec(air, memo);
    EXPECT_TRUE(self.gun_switch.is_held());
    EXPECT_EQ(&chaser, memo.entries[0].body);
}

TEST_F(Pilot, ChasesTurnTowardTheTargetAndWithoutOneKeepTheControls) {
    auto logic = logic_of(1, "solid: @s2e 1  1 100000  1 100000  1 100000\n\th:0\n");
    ozLogicCell& cell = logic->cluster.elements()[0].elements()[0].elements()[0].elements()[0];
    memo.cell = &cell;
    const struct {
        float x;
        float aileron;
    } cases[] = {{2000, 1}, {-2000, -1}};
    for (const auto& c : cases) {
        place(enemy, c.x, 1000, 3000);
        EXPECT_EQ(oz_ok, logic->exec_action(air, memo));
        EXPECT_FLOAT_EQ(c.aileron, self.aileron.get()) << c.x;
    }
    // With no target the chase does nothing; 'f' still fires.
    memo.target = nullptr;
    // The chases above leave 1 or -1, so a quarter that survives shows that nothing wrote to the
    // aileron.
    self.aileron.set_position(0.25f);
    cell.letter = 'f', cell.value = 1;
    EXPECT_EQ(oz_ok, logic->exec_action(air, memo));
    EXPECT_FLOAT_EQ(0.25f, self.aileron.get());
    EXPECT_TRUE(self.gun_switch.is_held());
}

TEST_F(Pilot, CoursesCountThirtyDegreesAndWrapEitherWay) {
    auto logic = logic_of(1, "solid: @s2e 1  1 100000  1 100000  1 100000\n\tt:3\n");
    ozLogicCell& cell = logic->cluster.elements()[0].elements()[0].elements()[0].elements()[0];
    memo.cell = &cell;
    // Flying north, each value of one course (east) asks for the same roll;
    // a course behind asks for the full roll.
    float roll[3] = {};
    // At 30 degrees a unit, 3 is 90 degrees, 15 is 450 = 360 + 90 and -9 is -270 = 90 - 360, all
    // of them east. Self is not moved between them, so equal courses must give equal rolls.
    const int values[3] = {3, 15, -9};
    for (int k = 0; k < 3; ++k) {
        cell.value = int8_t(values[k]);
        EXPECT_EQ(oz_ok, logic->exec_action(air, memo));
        roll[k] = self.aileron.get();
    }
    EXPECT_FLOAT_EQ(roll[0], roll[1]);
    EXPECT_FLOAT_EQ(roll[0], roll[2]);
}

TEST_F(Pilot, BadCellsAndAMissingSelfAreReported) {
    auto logic = logic_of(1, "solid: @s2e 1  2 100000  1 100000  1 100000\n\tq:7\n");
    // The enemy must stand well to the left to meet the filled cell: (-60000 + 100000) / 100000 =
    // 0.4, cell 0. Straight ahead would give exactly 1, the unfilled cell.
    place(enemy, -60000, 1000, 3000);
    logic->judge(memo);
    EXPECT_EQ(oz_ng, logic->exec_action(air, memo));
    EXPECT_TRUE(log.has("ロジック(P,0,0,0,0)不正な・セル(q,7)です。"));
    // The unfilled cell of a short row.
    memo.cell = &logic->cluster.elements()[0].elements()[0].elements()[0].elements()[1];
    // The report takes its indices from the memo and not from the cell pointer, so the index is
    // set by hand to match. The letter of an unfilled cell is 0 and is printed as a blank.
    memo.cell_index = 1;
    EXPECT_EQ(oz_ng, logic->exec_action(air, memo));
    EXPECT_TRUE(log.has("ロジック(P,1,0,0,0)不正な・セル( ,0)です。"));

    memo.self = nullptr;
    // Without a self the answer is oz_unknown, which sets it apart from the oz_ng of a bad cell.
    EXPECT_EQ(oz_unknown, logic->exec(air, memo));
    EXPECT_TRUE(log.has("ozLogic::exec_action():selfが未設設定です"));
}

}  // namespace
