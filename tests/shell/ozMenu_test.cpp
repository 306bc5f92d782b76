// The menus: cell lines and menu files, the shown cells, clicks and their
// commands, the mission grid, the dialogs and the cursor, progress, and the
// select file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ozMenuTest.h"

#include "actors/ozActi.h"

namespace {

std::string read_file(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- cell lines and menu files ----

TEST(MenuCell, LinesGiveTheirFieldsOrTheClearedValues) {
    ozTestLog log;
    const std::string arg127 = "(" + std::string(125, 'a') + ")";
    const std::string arg128 = "(" + std::string(126, 'a') + ")";
    const struct {
        std::string line;
        ozResult answer;
        int32_t depth;
        const char* name;
        int32_t number;
        uint32_t command;
        std::string argument;
    } cases[] = {
        {"\tALONE\n", oz_ok, 1, "ALONE", 0, oz_menu_default, ""},
        {"\tM 3 @engage\n", oz_ok, 1, "M", 3, oz_menu_engage, ""},
        {"\t\tFIRST 0 @engage (dat=m01.txt,prf=1)\n", oz_ok, 2, "FIRST", 0, oz_menu_engage, "(dat=m01.txt,prf=1)"},
        {"\t\t\tHIDDEN -1 @select @on\n", oz_ok, 3, "HIDDEN", -1, oz_menu_select, "@on"},
        {"\tLONG 0 @default " + arg127 + "\n", oz_ok, 1, "LONG", 0, oz_menu_default, arg127},
        {"\tLONG 0 @default " + arg128 + "\n", oz_ng, 0, "", 0, oz_menu_default, ""},
        {"\tBAD 0 @bogus\n", oz_ng, 0, "", 0, oz_menu_default, ""},
    };
    for (const auto& c : cases) {
        ozMenuCell cell;
        EXPECT_EQ(c.answer, cell.scan(c.line.c_str())) << c.line;
        EXPECT_EQ(c.depth, cell.depth) << c.line;
        EXPECT_STREQ(c.name, cell.name_text()) << c.line;
        EXPECT_EQ(c.number, cell.number) << c.line;
        EXPECT_EQ(c.command, cell.command) << c.line;
        EXPECT_EQ(c.argument, cell.argument) << c.line;
        EXPECT_EQ(0u, cell.flags) << c.line;
    }
    EXPECT_TRUE(log.has("メニュー(LONG)の引数(" + arg128 + ")が規定の長さ(128)を超えました"));
    EXPECT_TRUE(log.has("未定義のメニュー・コマンド(@bogus)"));
}

TEST_F(MenuWorld, AMenuFileWithItsBranches) {
    ASSERT_EQ(oz_ok, load("menu:\t4\n"
                          "\tMISSIONS 0 @default\n"
                          "\t\tFIRST 0 @engage (dat=m01.txt,prf=1)\n"
                          "\tOPTIONS 0 @selector @difficulty\n"
                          "\t\tROOKIE 0 @select_difficulty @rookie\n"));
    ASSERT_EQ(4, menu().cells.count());
    EXPECT_EQ(2, cell(1).depth);
    EXPECT_EQ(oz_menu_engage, cell(1).command);
    EXPECT_EQ(&cell(3), cell(2).selected);  // the first option is chosen
    ASSERT_NE(nullptr, g_menu.stencil());
    EXPECT_EQ(16, g_menu.stencil()->glyph_width());
    EXPECT_STREQ("window.png", g_menu.frame().texture.file.text());
    EXPECT_EQ(32, g_menu.arrow().texture.number());
    // Every cell has its text, counted in "menu_area".
    for (int32_t i = 0; i < 4; ++i) EXPECT_NE(nullptr, cell(i).text);
    EXPECT_EQ(5, g_counters.menu_area.current());  // four texts and the stencil
}

TEST_F(MenuWorld, RefusedLinesEndTheLoad) {
    const struct {
        std::string text;
        const char* report;
    } cases[] = {
        {"menu:\t3\n\tA\n\tB 0 @bogus\n\tC\n", "未定義のメニュー・コマンド(@bogus)"},
        {"menu:\t3\n\tA\n\tB\n", "配列[2/3]の書式異常"},
        {"menu:\t1\n\tA\nmenu:\t1\n\tB\n", "に多重確保しようとしました"},
        {"texture:\t@frame\t64\twindow.png\nmenu:\t1\n\tA\n", "予期しないtexture(@frame)名が指定されました。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oz_ng, load(c.text)) << c.text;
        EXPECT_TRUE(log.has(c.report)) << c.report;
        g_menu.release();
    }
    // The cells read before the refused line stay, the later ones cleared.
    load(cases[0].text);
    EXPECT_STREQ("A", cell(0).name_text());
    EXPECT_STREQ("", cell(2).name_text());
}

TEST_F(MenuWorld, AGridWithoutItsTextureSizeOrFileStopsTheSetup) {
    dir.write("data/public/menu.txt",
              std::string(kMenuHead) + "menu:\t3\n\tA\n\tGRID 0 @beehive (row=2,col=2,dia=64)\n\t\tM 0 @engage\n");
    ozHandle file("", "menu.txt", "r");
    ASSERT_EQ(oz_ok, g_menu.load("", file, nullptr));
    EXPECT_EQ(oz_unknown, g_menu.setup());
    EXPECT_NE(nullptr, cell(0).text);
    EXPECT_EQ(nullptr, cell(1).text);
    EXPECT_EQ(nullptr, cell(2).text);
}

// ---- shown cells and clicks ----

const char kTree[] =
    "menu:\t9\n"
    "\tMISSIONS 0 @default\n"
    "\t\tFIRST_??????? 0 @engage (dat=m01.txt,prf=1)\n"
    "\t\tMORE 0 @default\n"
    "\t\t\tDEEP 0 @default\n"
    "\t\tBACK 0 @return\n"
    "\tSOUND_?? 0 @selector @audio\n"
    "\t\tON 0 @select @on\n"
    "\t\tOFF 0 @select @off\n"
    "\tQUIT 0 @quit\n";

TEST_F(MenuWorld, ClosedBranchesShowOnlyTheTopAndClicksOpenThem) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    using names = std::vector<std::string>;
    EXPECT_EQ((names{"MISSIONS", "SOUND_??", "QUIT"}), shown_names());
    // The tree is laid out a row per shown cell, five glyphs per depth.
    EXPECT_EQ(80.0f, named("QUIT")->hit_area.p0.x);
    EXPECT_EQ(32.0f, named("QUIT")->hit_area.p0.y);

    EXPECT_EQ(int32_t(oz_menu_default), click("MISSIONS"));
    EXPECT_EQ((names{"MISSIONS", "FIRST_???????", "MORE", "BACK", "SOUND_??", "QUIT"}), shown_names());
    click("MORE");
    EXPECT_EQ((names{"MISSIONS", "FIRST_???????", "MORE", "DEEP", "BACK", "SOUND_??", "QUIT"}), shown_names());
    // "@return" closes the branch it stands in; the open descendant stays
    // open for the next time.
    EXPECT_EQ(int32_t(oz_menu_return), click("BACK"));
    EXPECT_EQ((names{"MISSIONS", "SOUND_??", "QUIT"}), shown_names());
    click("MISSIONS");
    EXPECT_EQ(7u, shown_names().size());
    EXPECT_EQ(0u, g_over().get());
}

TEST_F(MenuWorld, ASelectorShowsItsChoiceAndAClickOnAnOptionClosesIt) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    ozMenuCell& sound = *named("SOUND_??");
    EXPECT_EQ("SOUND_ON", shown(sound));  // the first option before any click
    EXPECT_EQ("FIRST_0.000", shown(*named("FIRST_???????")));
    click(sound);
    EXPECT_TRUE(sound.is_open());
    EXPECT_EQ(int32_t(oz_menu_select), click("OFF"));
    EXPECT_FALSE(sound.is_open());
    EXPECT_TRUE(named("OFF")->is_hidden());
    EXPECT_EQ("SOUND_OF", shown(sound));  // the template has room for two
    char name[64], argument[128];
    EXPECT_EQ(named("OFF"), g_menu.find_cell("@audio", sizeof name, name, sizeof argument, argument));
    EXPECT_STREQ("OFF", name);
    EXPECT_STREQ("@off", argument);
    EXPECT_EQ(nullptr, g_menu.find_cell("@none", sizeof name, name, sizeof argument, argument));
    EXPECT_STREQ("", name);
}

TEST_F(MenuWorld, MissionAndQuitCellsPostTheirChecks) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    click("MISSIONS");
    EXPECT_EQ(int32_t(oz_menu_engage), click("FIRST_???????"));
    EXPECT_EQ(oz_engage_check, g_over().get());
    EXPECT_EQ("(dat=m01.txt,prf=1)", clicked);
    EXPECT_EQ(named("FIRST_???????"), menu().engaged);
    g_over().clear();
    EXPECT_EQ(int32_t(oz_menu_quit), click("QUIT"));
    EXPECT_EQ(oz_quit_check, g_over().get());
}

TEST_F(MenuWorld, LevelsAndDevelopmentCells) {
    ASSERT_EQ(oz_ok, load("menu:\t4\n\tA\n\tFIVE 5\n\tDEVELOP -1\n\tB\n"));
    ozMenuArray& cells = menu().cells;
    const struct {
        int32_t level;
        bool develop;
        std::vector<std::string> shown;
    } cases[] = {
        {0, false, {"A", "B"}},
        {4, false, {"A", "B"}},
        {5, false, {"A", "FIVE", "B"}},
        {0, true, {"A", "DEVELOP", "B"}},
    };
    for (const auto& c : cases) {
        ozTestDevelop develop(c.develop);
        ASSERT_EQ(oz_ok, cells.update_visibility(c.level));
        EXPECT_EQ(c.shown, shown_names()) << c.level;
    }
}

TEST_F(MenuWorld, WhatLiesUnderAHiddenCellStaysHiddenWhenTheBranchBeforeItIsOpen) {
    // The options of a development-only selector and of one above the level
    // stay hidden, even where the open branch before them would show cells of
    // their depth.
    ASSERT_EQ(oz_ok,
              load("menu:\t9\n\tOPTIONS\n\t\tEFFECTS\n\t\t\tON\n\t\t\tRETURN\n\t\tDETAIL -1\n"
                   "\t\t\tNORMAL\n\t\tFIVE 5\n\t\t\tLOW\n\t\tBACK\n"));
    ozMenuArray& cells = menu().cells;
    named("OPTIONS")->flags |= oz_cell_open;
    named("EFFECTS")->flags |= oz_cell_open;
    const struct {
        int32_t level;
        bool develop;
        std::vector<std::string> shown;
    } cases[] = {
        {0, false, {"OPTIONS", "EFFECTS", "ON", "RETURN", "BACK"}},
        {5, false, {"OPTIONS", "EFFECTS", "ON", "RETURN", "FIVE", "BACK"}},
        {0, true, {"OPTIONS", "EFFECTS", "ON", "RETURN", "DETAIL", "BACK"}},
    };
    for (const auto& c : cases) {
        ozTestDevelop develop(c.develop);
        ASSERT_EQ(oz_ok, cells.update_visibility(c.level));
        EXPECT_EQ(c.shown, shown_names()) << c.level << " " << c.develop;
    }
}

TEST_F(MenuWorld, ClicksNeedAFrameWithoutTheButtonBetween) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    const ozMenuCell& quit = *named("QUIT");
    input()->set_pseudo(int32_t(quit.hit_area.p0.x) + 2, int32_t(quit.hit_area.p0.y) + 2, 0);
    frame();
    EXPECT_EQ(&quit, menu().focus);
    // The button held: one click only.
    int clicks = 0;
    for (int i = 0; i < 4; ++i) {
        devices->mouse_button(0, true);
        if (frame() == int32_t(oz_menu_quit)) ++clicks;
    }
    EXPECT_EQ(1, clicks);
    // Without the main menu on the screen nothing is clicked.
    g_menu.leave();
    g_over().clear();
    devices->mouse_button(0, false);
    frame();
    devices->mouse_button(0, true);
    EXPECT_EQ(oz_menu_nothing, frame());
    EXPECT_EQ(0u, g_over().get());
}

// ---- the mission grid ----

TEST(Beehive, CellPositionsAndOpenCells) {
    ozBeehive grid(nullptr, 0, 0, nullptr);
    grid.rows = 2;
    grid.columns = 3;
    grid.diameter = 10.0f;
    float x = 0, y = 0;
    grid.cell_position(4, &x, &y);
    EXPECT_FLOAT_EQ(float((0.98480773 + 0.5 + 0.34202015) * 10.0), x);
    EXPECT_FLOAT_EQ(float((0.17364816 + 0.5 + 0.93969262) * 10.0), y);

    // A 3 x 3 grid; clearing the middle opens its own six neighbours.
    ozMenuCell cells[9];
    for (ozMenuCell& c : cells) c.command = oz_menu_engage;
    ozBeehive nine(cells, 9, 0, nullptr);
    nine.rows = nine.columns = 3;
    auto open_cells = [&]() {
        std::string open;
        for (ozMenuCell& c : cells) open += nine.is_open(&c) ? '1' : '0';
        return open;
    };
    EXPECT_EQ("100000000", open_cells());  // only the first before anything is cleared
    cells[4].results[0] = 1000;
    // (row, column) offsets (0,0) (-1,0) (-1,-1) (0,-1) (+1,0) (+1,+1) (0,+1)
    // from the cleared cell: not (-1,+1) (index 2) nor (+1,-1) (index 6).
    EXPECT_EQ("110111011", open_cells());
    // A cell at the last column has no neighbour beyond it, and a cell past
    // the grid's count never counts.
    cells[4].results[0] = 0;
    cells[2].results[0] = 1000;
    EXPECT_EQ(0, nine.cleared_neighbours(&cells[3]));
    EXPECT_EQ(1, nine.cleared_neighbours(&cells[5]));
    ozBeehive short_grid(cells, 2, 0, nullptr);
    short_grid.rows = short_grid.columns = 3;
    EXPECT_EQ(0, short_grid.cleared_neighbours(&cells[1]));
}

TEST_F(MenuWorld, AnOpenGridTakesRowsAndHidesItsClosedMissions) {
    ASSERT_EQ(oz_ok, load("menu:\t6\n"
                          "\tGRID 0 @beehive (siz=64,hex=hex.png,row=2,col=2,dia=64)\n"
                          "\t\tM1 0 @engage\n"
                          "\t\tM2 0 @engage\n"
                          "\t\tM3 0 @engage\n"
                          "\t\tM4 0 @engage\n"
                          "\tAFTER\n"));
    ASSERT_EQ(oz_ok, g_menu.enter());
    // Closed: one row.
    EXPECT_EQ(16.0f, named("AFTER")->hit_area.p0.y);
    click("GRID");
    // Open: its row, then the rows down to its lowest hexagon, the last one
    // at (0.17 + 0.5 + 0.94) x 64 with its lowest corner 0.98 x 32 further:
    // 134.8 pixels, 9 rows (more than the 6 of 2 x 64 x 0.766 / 16).
    EXPECT_EQ(16.0f * 10, named("AFTER")->hit_area.p0.y);
    EXPECT_EQ((std::vector<std::string>{"GRID", "M1", "AFTER"}), shown_names());
    // The first mission stands at its hexagon's centre below the grid's row.
    EXPECT_EQ(32.0f, named("M1")->hit_area.p0.x);
    EXPECT_EQ(16.0f + 32.0f, named("M1")->hit_area.p0.y);
    ozBeehive& grid = *named("GRID")->beehive;
    EXPECT_EQ(24, grid.triangles);
    // Clearing the first mission opens its neighbours.
    named("M1")->results[0] = 5000;
    g_menu.leave();
    ASSERT_EQ(oz_ok, g_menu.enter());
    EXPECT_EQ((std::vector<std::string>{"GRID", "M1", "M2", "M3", "M4", "AFTER"}), shown_names());
}

TEST_F(MenuWorld, AGridOfSmallHexagonsKeepsTheRowsOfItsLabels) {
    // Two columns of hexagons 16 apart: the second centre at 8 + 15 below
    // the grid's row, its label reaching 16 further: 39 pixels, 3 rows.
    ASSERT_EQ(oz_ok, load("menu:\t4\n"
                          "\tGRID 0 @beehive (siz=64,hex=hex.png,row=1,col=2,dia=16)\n"
                          "\t\tM1 0 @engage\n"
                          "\t\tM2 0 @engage\n"
                          "\tAFTER\n"));
    ASSERT_EQ(oz_ok, g_menu.enter());
    click("GRID");
    EXPECT_EQ(16.0f * 4, named("AFTER")->hit_area.p0.y);
}

// The shipped menu with every branch opened in turn, the campaign with all
// its missions open: no two shown labels overlap, and no hexagon lies under
// the letters of a label (a label's leading blanks, which carry it clear of
// its hexagon, are not letters).
TEST_F(MenuWorld, NothingOfTheSampleMenuOverlaps) {
    copy_shipped_menu();
    struct Box {
        std::string name;
        float x0, y0, x1, y1;
    };
    auto overlap = [](const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; };
    const std::vector<std::vector<const char*>> branches = {
        {"MISSIONS", "CAMPAIGN"}, {"DIFFICULTY_???????????"}, {"AIRCRAFT_??????"}, {"VIEW_??????"}, {"OPTIONS", "EFFECTS"}};
    for (const auto& path : branches) {
        SCOPED_TRACE(path.back());
        ASSERT_TRUE(open_shipped_menu(path));
        std::vector<Box> letters, hexagons;
        for (int32_t i = 0; i < menu().cells.count(); ++i) {
            const ozMenuCell& c = cell(i);
            if (c.is_hidden()) continue;
            const std::string name = c.name_text();
            const float gw = (c.hit_area.p1.x - c.hit_area.p0.x) / float(name.size());
            const size_t blanks = name.find_first_not_of('%');
            if (blanks == std::string::npos) continue;
            letters.push_back({name, c.hit_area.p0.x + gw * float(blanks), c.hit_area.p0.y, c.hit_area.p1.x,
                               c.hit_area.p1.y});
            if (c.command != oz_menu_beehive || !c.is_open() || !c.beehive) continue;
            const ozBeehive& grid = *c.beehive;
            const float origin = c.hit_area.p1.y;  // the grid's row, below its own
            const float r = grid.diameter * 0.5f;
            for (int32_t k = 0; k < grid.cell_count; ++k) {
                float x = 0.0f, y = 0.0f;
                grid.cell_position(k, &x, &y);
                y += origin;
                hexagons.push_back({"hexagon of " + std::string(grid.first_cell[k].name_text()), x - r * 0.94f,
                                    y - r * 0.985f, x + r * 0.94f, y + r * 0.985f});
            }
        }
        if (path.back() == std::string("CAMPAIGN")) {
            ASSERT_EQ(4u, hexagons.size());
            EXPECT_NE(nullptr, named("%%%VALLEY_RUN_????????"));
            EXPECT_FALSE(named("%%%VALLEY_RUN_????????")->is_hidden());
        }
        for (size_t a = 0; a < letters.size(); ++a) {
            for (size_t b = a + 1; b < letters.size(); ++b)
                EXPECT_FALSE(overlap(letters[a], letters[b])) << letters[a].name << " / " << letters[b].name;
            for (const Box& h : hexagons) EXPECT_FALSE(overlap(letters[a], h)) << letters[a].name << " / " << h.name;
        }
    }
}

// The middle of a shown label's letters as its glyphs are drawn (its
// leading blanks left out); `rise` moves it up by that share of the
// glyphs' height.
std::pair<float, float> drawn_middle(const ozMenuCell& c, float rise = 0.0f) {
    const std::string name = c.name_text();
    const size_t first = name.find_first_not_of('%');
    const ozVertexRhwColorUv* v = c.text->vertices();
    const size_t last = name.size() - 1;
    const float top = v[6 * first + 1].y, bottom = v[6 * last + 4].y;
    return {(v[6 * first + 1].x + v[6 * last + 4].x) * 0.5f, (top + bottom) * 0.5f - (bottom - top) * rise};
}

// The arrow's tip on the middle of every label of the shipped menu, each
// branch opened in turn, and of every dialog the game opens, lights that
// label.
TEST_F(MenuWorld, TheTipOnTheMiddleOfEveryShippedLabelLightsIt) {
    copy_shipped_menu();
    const std::vector<std::vector<const char*>> branches = {{"MISSIONS", "CAMPAIGN"},
                                                            {"DIFFICULTY_???????????"},
                                                            {"AIRCRAFT_??????"},
                                                            {"VIEW_??????"},
                                                            {"OPTIONS", "EFFECTS"},
                                                            {"OPTIONS", "SOUND_???"}};
    for (const auto& path : branches) {
        SCOPED_TRACE(path.back());
        ASSERT_TRUE(open_shipped_menu(path));
        for (int32_t i = 0; i < menu().cells.count(); ++i) {
            const ozMenuCell& c = cell(i);
            const std::string name = c.name_text();
            if (c.is_hidden() || name.find_first_not_of('%') == std::string::npos) continue;
            // The middle, and the upper half of the letters.
            for (float rise : {0.0f, 0.3f}) {
                const auto [x, y] = drawn_middle(c, rise);
                input()->set_pseudo(int32_t(x), int32_t(y), 0);
                frame();
                EXPECT_EQ(&c, menu().focus) << name << " at " << x << ", " << y;
            }
        }
    }
    const char* dialogs[][3] = {{"MISSION ABORT?", "yes", "no"},
                                {"ENGAGE?", "yes", "no"},
                                {"MISSION FAILED", "RETURN", "RETRY"},
                                {"MISSION COMPLETE!!", "RETURN", "CONTINUE"},
                                {"GAME QUIT?", "yes", "no"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d[0]);
        g_menu.open_sub_menu(oz_quit_check, d[0], 14, nullptr, d[1], 14, nullptr, d[2]);
        ozSubMenu* open = g_menu.sub_menu();
        ASSERT_NE(nullptr, open);
        for (int32_t k = 0; k < 2; ++k) {
            const ozMenuCell& c = *open->cells.at(k);
            for (float rise : {0.0f, 0.3f}) {
                const auto [x, y] = drawn_middle(c, rise);
                EXPECT_EQ(&c, open->cells.hit(int32_t(x), int32_t(y))) << c.name_text();
            }
        }
        g_menu.close_sub_menu();
    }
}

// The arrow is drawn from the cursor, the point a click lands on: the
// shipped arrow's tip is its top-left texel, with its left edge straight
// down from there and nothing of it right of its tip on the top row.
TEST(MenuArrow, TheShippedArrowPointsWithItsTopLeftTexel) {
    ozSysImage arrow;
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image((shipped_data() / "menu" / "arrow.png").string().c_str(), &arrow));
    ASSERT_EQ(32u, arrow.width);
    auto lit = [&](uint32_t x, uint32_t y) {
        const uint32_t p = arrow.pixels[size_t(y) * arrow.width + x];
        return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) > 192;
    };
    EXPECT_TRUE(lit(0, 0));
    for (uint32_t x = 2; x < arrow.width; ++x) EXPECT_FALSE(lit(x, 0)) << x;
    for (uint32_t y = 0; y < 20; ++y) EXPECT_TRUE(lit(0, y)) << y;
}

// ---- dialogs and the cursor ----

TEST_F(MenuWorld, ADialogsFrameAndButtons) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    ASSERT_EQ(oz_ok, g_menu.open_sub_menu(oz_quit_check, "GAME QUIT?", 13, nullptr, "yes", 14, nullptr, "no"));
    ozSubMenu* d = g_menu.sub_menu();
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(d->is_complete());
    // 17 glyphs wide (3 + 12 + 2 against 10), about the middle.
    EXPECT_EQ(400 - 17 * 8, g_menu.frame().top_left.x);
    EXPECT_EQ(400 + 17 * 8, g_menu.frame().bottom_right.x);
    EXPECT_EQ(450 - 48, g_menu.frame().top_left.y);
    EXPECT_EQ(450 + 48, g_menu.frame().bottom_right.y);
    EXPECT_EQ(400.0f - 5 * 16, d->cells.at(0)->hit_area.p0.x);
    EXPECT_EQ(400.0f + 3 * 16, d->cells.at(1)->hit_area.p0.x);
    EXPECT_EQ(450.0f + 16, d->cells.at(0)->hit_area.p0.y);
    EXPECT_EQ(2, g_menu.arrow().enter_count());
    // The cursor starts in the dialog and cannot leave its frame.
    EXPECT_EQ(400, input()->local()->pseud.cursor.x);
    EXPECT_EQ(450, input()->local()->pseud.cursor.y);
    input()->set_pseudo(10, 590, 0);
    frame();
    EXPECT_EQ(400 - 17 * 8, g_menu.cursor().x);
    EXPECT_EQ(450 + 48, g_menu.cursor().y);
    // "yes" posts "@quit" in the menu and once more in the manager.
    EXPECT_EQ(13, click(*d->cells.at(0)));
    EXPECT_EQ(oz_quit, g_over().get());
    EXPECT_EQ(nullptr, g_menu.sub_menu());
    EXPECT_EQ(1, g_menu.arrow().enter_count());
}

TEST_F(MenuWorld, AHigherStatusReplacesTheOpenDialogAndALowerIsDropped) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    g_menu.open_sub_menu(oz_abort_check, "MISSION ABORT?", 2, nullptr, "yes", 5, nullptr, "no");
    EXPECT_EQ(1, g_controll.pause_count());
    g_menu.open_sub_menu(oz_quit_check, "GAME QUIT?", 13, nullptr, "yes", 14, nullptr, "no");
    EXPECT_EQ(0, g_controll.pause_count());
    EXPECT_EQ(oz_quit_check, g_menu.sub_menu()->priority);
    g_menu.open_sub_menu(oz_engage_check, "ENGAGE?", 7, "m01.txt", "yes", 14, nullptr, "no");
    EXPECT_STREQ("GAME QUIT?", g_menu.sub_menu()->title_text());
    EXPECT_EQ(oz_ok, g_menu.close_sub_menu());
    EXPECT_EQ(oz_unknown, g_menu.close_sub_menu());
    EXPECT_EQ(0, g_controll.pause_count());
    EXPECT_EQ(10, g_counters.menu_area.current());  // nine cell texts and the stencil are left
}

TEST_F(MenuWorld, ClosingADialogPutsTheCursorBack) {
    ASSERT_EQ(oz_ok, load(kTree));
    ASSERT_EQ(oz_ok, g_menu.enter());
    input()->set_pseudo(123, 45, 0);
    frame();
    frame();
    g_menu.open_sub_menu(oz_engage_check, "ENGAGE?", 7, "m01.txt", "yes", 14, nullptr, "no");
    EXPECT_EQ(14, click(*g_menu.sub_menu()->cells.at(1)));
    EXPECT_EQ(nullptr, g_menu.sub_menu());
    EXPECT_EQ(123, input()->local()->pseud.cursor.x);
    EXPECT_EQ(45, input()->local()->pseud.cursor.y);
    // A dialog during a mission (the main menu left) puts it back where the
    // last dialog over the main menu found it.
    g_menu.leave();
    input()->set_pseudo(700, 500, 0);
    frame();
    g_menu.open_sub_menu(oz_abort_check, "MISSION ABORT?", 2, nullptr, "yes", 5, nullptr, "no");
    EXPECT_EQ(2, click(*g_menu.sub_menu()->cells.at(0)));
    EXPECT_EQ(oz_abort, g_over().get());
    EXPECT_EQ(0, g_controll.pause_count());
    EXPECT_EQ(123, input()->local()->pseud.cursor.x);
}

// The press that answers a dialog is the dialog's: as it closes, the gun,
// missile and auxiliary cells are let go and the player's trigger switches
// no longer hold, so a button still down fires nothing in the flight that
// goes on.
TEST_F(MenuWorld, ClosingADialogLetsGoOfTheTriggers) {
    ASSERT_EQ(oz_ok, load(kTree));
    ozActive player;
    g_registry.player.set(&player);
    ozFunctionFlight& f = g_func.flight;
    g_menu.open_sub_menu(oz_abort_check, "MISSION ABORT?", 2, nullptr, "yes", 5, nullptr, "no");
    for (ozActuator* cell : {&f.gun, &f.missile, &f.auxiliary}) cell->set_value(1.0f);
    for (ozSwitch* held : {&player.gun_switch, &player.missile_switch, &player.first_switch}) {
        held->set(1);
        held->set(1);
        ASSERT_TRUE(held->is_held());
    }
    EXPECT_EQ(oz_ok, g_menu.close_sub_menu());
    g_registry.player.clear();
    for (ozActuator* cell : {&f.gun, &f.missile, &f.auxiliary}) EXPECT_FLOAT_EQ(0.0f, cell->value());
    EXPECT_FALSE(player.gun_switch.is_held());
    EXPECT_FALSE(player.missile_switch.is_held());
    EXPECT_FALSE(player.first_switch.is_held());
}

// The dialogs of the game loop's requests, as its dispatch opens them.
void open_dialog(ozResult status) {
    switch (status) {
    case oz_abort_check: g_menu.open_sub_menu(status, "MISSION ABORT?", 2, nullptr, "yes", 5, nullptr, "no"); break;
    case oz_engage_check: g_menu.open_sub_menu(status, "ENGAGE?", 7, "m01.txt", "yes", 14, nullptr, "no"); break;
    case oz_fail_check:
        g_menu.open_sub_menu(status, "MISSION FAILED", 9, nullptr, "RETURN", 7, "m01.txt", "RETRY");
        break;
    case oz_finish_check:
        g_menu.open_sub_menu(status, "MISSION COMPLETE!!", 11, nullptr, "RETURN", 5, nullptr, "CONTINUE");
        break;
    case oz_quit_check: g_menu.open_sub_menu(status, "GAME QUIT?", 13, nullptr, "yes", 14, nullptr, "no"); break;
    default: FAIL() << std::hex << status;
    }
}

// The middle of a cell of the open dialog.
std::pair<float, float> middle_of(int32_t index) {
    const ozArea& a = g_menu.sub_menu()->cells.at(index)->hit_area;
    return {(a.p0.x + a.p1.x) * 0.5f, (a.p0.y + a.p1.y) * 0.5f};
}

// A player about to click "no" in "MISSION ABORT?" as "MISSION COMPLETE!!"
// takes its place clicks where "CONTINUE" now stands: a dialog that comes
// in place of another, or unasked, takes no click in its first half
// second. The dialogs the player asks for take one at once.
TEST_F(MenuWorld, ADialogInPlaceOfAnotherOrUnaskedTakesNoClickAtFirst) {
    ASSERT_EQ(oz_ok, load(kTree));
    open_dialog(oz_abort_check);
    const auto no = middle_of(1);
    open_dialog(oz_finish_check);
    const ozMenuCell* under = g_menu.sub_menu()->cells.hit(int32_t(no.first), int32_t(no.second));
    ASSERT_NE(nullptr, under);
    ASSERT_EQ(oz_menu_continue, under->command);
    // A click that answered would have closed the box.
    ASSERT_EQ(oz_menu_nothing, click_at(no.first, no.second));
    EXPECT_EQ(oz_finish_check, g_menu.sub_menu()->priority);
    EXPECT_EQ(1, g_controll.pause_count());
    while (g_menu.settling() > 0) frame();
    EXPECT_EQ(int32_t(oz_menu_continue), click_at(no.first, no.second));
    EXPECT_EQ(nullptr, g_menu.sub_menu());
    EXPECT_EQ(0, g_controll.pause_count());

    const struct {
        ozResult first;  // a dialog standing before, or 0
        ozResult then;
        bool settles;
    } cases[] = {
        {0, oz_abort_check, false},         {0, oz_quit_check, false},         {0, oz_engage_check, false},
        {0, oz_finish_check, true},         {0, oz_fail_check, true},          {oz_abort_check, oz_fail_check, true},
        {oz_engage_check, oz_quit_check, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.then);
        if (c.first) open_dialog(c.first);
        frame();
        open_dialog(c.then);
        const auto second = middle_of(1);
        const int32_t code = int32_t(g_menu.sub_menu()->cells.at(1)->command);
        if (c.settles) {
            ASSERT_EQ(oz_menu_nothing, click_at(second.first, second.second));
            EXPECT_EQ(c.then, g_menu.sub_menu()->priority);
            // The wait is half a second of frames, no more.
            for (int i = 0; i < 13 && g_menu.settling() > 0; ++i) frame();
            EXPECT_EQ(0, g_menu.settling());
        }
        EXPECT_EQ(code, click_at(second.first, second.second));
        EXPECT_EQ(nullptr, g_menu.sub_menu());
        g_over().clear();
        g_controll.resume();
    }
}

// A completion or failure that a standing dialog outranks is asked again
// once that dialog closes with the mission going on, unless a higher
// request came meanwhile; an answer that ends the mission or the game
// forgets it, and so do leaving the menu and entering it again (the
// mission that asked is over).
TEST_F(MenuWorld, ACompletionOrFailureHeldBackIsAskedAgainWhenTheDialogOverItCloses) {
    ASSERT_EQ(oz_ok, load(kTree));
    const struct {
        ozResult standing;
        ozResult dropped;
        int32_t answered;  // the standing dialog's button
        ozResult posted;   // a request in the status word as it is clicked, or 0
        ozResult then;     // what the status word holds after
    } cases[] = {
        {oz_finish_check, oz_fail_check, 1, 0, oz_fail_check},  // CONTINUE
        {oz_finish_check, oz_fail_check, 0, 0, oz_finish},      // RETURN
        {oz_quit_check, oz_finish_check, 1, 0, oz_finish_check},  // no
        {oz_quit_check, oz_fail_check, 0, 0, oz_quit},            // yes
        {oz_finish_check, oz_abort_check, 1, 0, 0},  // only the unasked are kept
        {oz_fail_check, oz_fail_check, 0, 0, oz_fail},
        // A higher request stands; a lower one gives way.
        {oz_quit_check, oz_fail_check, 1, oz_finish_check, oz_finish_check},
        {oz_quit_check, oz_fail_check, 1, oz_abort_check, oz_fail_check},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.standing << " over " << c.dropped << " with " << c.posted);
        open_dialog(c.standing);
        open_dialog(c.dropped);
        EXPECT_EQ(c.standing, g_menu.sub_menu()->priority);
        EXPECT_EQ(c.dropped == c.standing || c.dropped == oz_abort_check ? 0u : c.dropped, g_menu.held_request());
        while (g_menu.settling() > 0) frame();
        const auto button = middle_of(c.answered);
        if (c.posted) g_over().set(c.posted);
        click_at(button.first, button.second);
        EXPECT_EQ(nullptr, g_menu.sub_menu());
        EXPECT_EQ(c.then, g_over().get());
        EXPECT_EQ(0u, g_menu.held_request());
        g_over().clear();
        g_controll.resume();
    }
    open_dialog(oz_finish_check);
    open_dialog(oz_fail_check);
    EXPECT_EQ(oz_ok, g_menu.leave());
    EXPECT_EQ(0u, g_menu.held_request());
    EXPECT_EQ(0u, g_over().get());
    // Back in the menu after the mission, the dialog's "no" asks nothing.
    open_dialog(oz_finish_check);
    open_dialog(oz_fail_check);
    EXPECT_EQ(oz_ok, g_menu.close_sub_menu());
    ASSERT_EQ(oz_ok, g_menu.enter());
    EXPECT_EQ(0u, g_menu.held_request());
    open_dialog(oz_engage_check);
    const auto no = middle_of(1);
    EXPECT_EQ(int32_t(oz_menu_return), click_at(no.first, no.second));
    EXPECT_EQ(0u, g_over().get());
}

// The player who asks for another dialog (Escape over "MISSION
// COMPLETE!!") is not answering the one that stands: its wait starts
// again. A request asked again within the wait (a key held down, a
// trigger that fires every frame) starts it once, so the dialog is still
// answered.
TEST_F(MenuWorld, ARequestForAnotherDialogStartsTheWaitAgainOnce) {
    ASSERT_EQ(oz_ok, load(kTree));
    open_dialog(oz_finish_check);
    while (g_menu.settling() > 0) frame();
    open_dialog(oz_abort_check);
    EXPECT_EQ(16, g_menu.settling());
    const auto button = middle_of(1);
    EXPECT_EQ(oz_menu_nothing, click_at(button.first, button.second));
    for (int i = 0; i < 40; ++i) {
        frame();
        if (i % 4 == 3) open_dialog(oz_abort_check);
    }
    EXPECT_EQ(0, g_menu.settling());
    // Asked again once the wait is over, it is a new request.
    for (int i = 0; i < 17; ++i) frame();
    open_dialog(oz_abort_check);
    EXPECT_EQ(16, g_menu.settling());
    while (g_menu.settling() > 0) frame();
    EXPECT_EQ(int32_t(oz_menu_continue), click_at(button.first, button.second));
}

TEST_F(MenuWorld, DialogsWithoutAFontStayEmpty) {
    g_menu.open_sub_menu(oz_quit_check, "GAME QUIT?", 13, nullptr, "yes", 14, nullptr, "no");
    EXPECT_TRUE(log.has("ozSubMenu::ozSubMenu:ステンシルがNULLです"));
    ASSERT_NE(nullptr, g_menu.sub_menu());
    EXPECT_FALSE(g_menu.sub_menu()->is_complete());
    EXPECT_EQ(oz_menu_nothing, frame());
    g_menu.close_sub_menu();
    g_menu.open_sub_menu(oz_quit_check, "T", 13, nullptr, nullptr, 14, nullptr, "no");
    EXPECT_TRUE(log.has("ozSubMenu::ozSubMenu:サブメニューの設定ミス(T,no)"));
}

TEST_F(MenuWorld, TheMenuIsDrawnWithItsGridDialogAndArrow) {
    ASSERT_EQ(oz_ok, load("menu:\t3\n\tGRID 0 @beehive (siz=64,hex=hex.png,row=1,col=1,dia=64)\n"
                          "\t\tM1 0 @engage\n\tQUIT 0 @quit\n"));
    ASSERT_EQ(oz_ok, g_menu.enter());
    click("GRID");
    g_menu.open_sub_menu(oz_quit_check, "GAME QUIT?", 13, nullptr, "yes", 14, nullptr, "no");
    recorder.clear_log();
    g_menu.draw();
    // The grid's six triangles, three texts, the frame's 18 triangles twice
    // (what lies behind the box cut out, then the frame), the dialog's two
    // buttons and title, then the arrow's quad.
    const std::vector<std::string> draws = recorder.trace({"draw_primitive_from"});
    ASSERT_EQ(10u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find(",6,")) << draws[0];
    EXPECT_NE(std::string::npos, draws[4].find(",18,")) << draws[4];
    EXPECT_NE(std::string::npos, draws[5].find(",18,")) << draws[5];
    // The cut takes away what the menu drew there (none of it is added
    // back: the source counts zero, behind times one less the white).
    const std::vector<std::string> calls = recorder.trace({"draw_primitive_from", "set_render_state"});
    std::string source, behind;
    int seen = 0;
    for (const std::string& line : calls) {
        if (line.find("draw_primitive_from") != std::string::npos && ++seen == 5) break;
        if (line.find("src_blend,") != std::string::npos) source = line.substr(line.find("src_blend,") + 10);
        if (line.find("dest_blend,") != std::string::npos) behind = line.substr(line.find("dest_blend,") + 11);
    }
    EXPECT_EQ(std::to_string(oz_blend_zero), source.substr(0, source.find_first_not_of("0123456789")));
    EXPECT_EQ(std::to_string(oz_blend_inv_src_color), behind.substr(0, behind.find_first_not_of("0123456789")));
}

// The menu file names two textures, the dialog frame and the cursor arrow;
// a texture of any other name ends the load, the cells before it kept and
// the select file left as it was.
TEST_F(MenuWorld, TheMenuFileNamesOnlyTheFrameAndArrowTextures) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"@window", true}, {"@arrow", true}, {"@canvas", false}, {"@undefine", false}, {"@WINDOW", false},
    };
    const std::string kept = "engage_time:\tPLAY\t5000 0 0 0 0\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ozTestLog case_log;
        dir.write("select.txt", kept);
        const std::string record = std::string("texture:\t") + c.name + "\t16\tpicture.png\n";
        const ozResult r = load("menu:\t2\n\tPLAY 0 @engage\n\tQUIT 0 @quit\n" + record, "select.txt");
        const std::string report = std::string("予期しないtexture(") + c.name + ")名が指定されました。";
        ASSERT_EQ(2, menu().cells.count());
        EXPECT_STREQ("PLAY", cell(0).name_text());
        EXPECT_STREQ("QUIT", cell(1).name_text());
        if (c.taken) {
            EXPECT_EQ(oz_ok, r);
            EXPECT_FALSE(case_log.has(report));
            const ozTexture& taken =
                c.name == std::string("@window") ? g_menu.frame().texture : g_menu.arrow().texture;
            EXPECT_STREQ("picture.png", taken.file.text());
            EXPECT_EQ(16, taken.number());
            EXPECT_EQ(5000, cell(0).results[0]);
        } else {
            EXPECT_EQ(oz_ng, r);
            EXPECT_TRUE(case_log.has(report)) << case_log.text();
            EXPECT_STREQ("window.png", g_menu.frame().texture.file.text());
            EXPECT_STREQ("arrow.png", g_menu.arrow().texture.file.text());
            EXPECT_EQ(oz_ok, g_menu.save_record("select.txt"));
            EXPECT_EQ(kept, read_file("select.txt"));
        }
        g_menu.release();
    }
}

// ---- progress ----

TEST(MenuProgress, TheBestTimeStays) {
    ozMenuCell cell;
    g_controll.difficulty = oz_veteran;
    for (int32_t time : {90000, 85000, 95000}) cell.record_result(time);
    EXPECT_EQ(85000, cell.results[1]);
    EXPECT_EQ(0, cell.results[0]);
    g_controll.difficulty = 0x12345678;  // any other word is slot 0
    EXPECT_EQ(0, difficulty_slot(g_controll.difficulty));
    cell.record_result(70000);
    EXPECT_EQ(70000, cell.results[0]);
    g_controll.difficulty = oz_rookie;
}

TEST_F(MenuWorld, TheDifficultyChoosesTheSlotOfTheTimesAndHexagons) {
    ASSERT_EQ(oz_ok, load("menu:\t7\n"
                          "\tGRID 0 @beehive (siz=64,hex=hex.png,row=1,col=2,dia=64)\n"
                          "\t\tM1_??????? 0 @engage\n"
                          "\t\tM2 0 @engage\n"
                          "\tLEVEL_??? 0 @selector @difficulty\n"
                          "\t\tROOKIE 0 @select_difficulty @rookie\n"
                          "\t\tVETERAN 0 @select_difficulty @veteran\n"
                          "\t\tACE 0 @select_difficulty @ace\n"));
    ozMenuCell& m1 = *named("M1_???????");
    m1.results[2] = 83500;
    ASSERT_EQ(oz_ok, g_menu.enter());
    EXPECT_EQ("M1_0.000", shown(m1));
    click("LEVEL_???");
    EXPECT_EQ(int32_t(oz_menu_select_difficulty), click("ACE"));
    EXPECT_EQ(oz_ace, g_controll.difficulty);
    EXPECT_EQ("M1_83.500", shown(m1));
    EXPECT_EQ("LEVEL_ACE", shown(*named("LEVEL_???")));
    EXPECT_TRUE(named("GRID")->beehive->is_open(named("M2")));
    EXPECT_EQ(1, menu().level);  // one mission cleared in this slot
}

TEST_F(MenuWorld, TheEffectiveChoiceOfALevelGatedSelector) {
    ASSERT_EQ(oz_ok, load("menu:\t4\n\tRANGE 0 @selector @radar\n\t\tA 0 @select 10\n\t\tB 2 @select 20\n"
                          "\t\tM 0 @select @maximum\n"));
    char name[64], argument[128];
    const struct {
        const char* chosen;
        int32_t level;
        const char* effective;
    } cases[] = {{"M", 1, "A"}, {"M", 2, "B"}, {"M", 5, "B"}, {"B", 1, "A"}, {"B", 2, "B"}, {"A", 0, "A"}};
    for (const auto& c : cases) {
        menu().cells.at(0)->selected = named(c.chosen);
        menu().level = c.level;
        ASSERT_NE(nullptr, g_menu.find_cell("@radar", sizeof name, name, sizeof argument, argument));
        EXPECT_STREQ(c.effective, name) << c.chosen << " at " << c.level;
    }
}

TEST_F(MenuWorld, LevelModeZeroCountsTheClearedMissions) {
    std::string cells = "menu:\t13\n\tD 0 @selector @difficulty\n\t\tROOKIE 0 @select_difficulty @rookie\n";
    for (int i = 0; i < 10; ++i) cells += "\tM" + std::to_string(i) + " 0 @engage\n";
    ASSERT_EQ(oz_ok, load(cells + "\tX -1 @engage\n"));
    for (int i = 0; i < 4; ++i) named(("M" + std::to_string(i)).c_str())->results[0] = 1000 + i;
    named("X")->results[0] = 10;
    g_menu.difficulty(0);
    EXPECT_EQ(10, menu().mission_count);
    EXPECT_EQ(4, menu().level);
    EXPECT_FLOAT_EQ(0.4f, g_menu.air_superiority(oz_fail));
    EXPECT_FLOAT_EQ(1.0f, g_menu.air_superiority(oz_abort));
    EXPECT_FLOAT_EQ(0.0f, g_menu.air_superiority(oz_finish));
    // A mission's time goes to the engaged mission.
    menu().engaged = named("M5");
    g_menu.difficulty(61000);
    EXPECT_EQ(61000, named("M5")->results[0]);
    EXPECT_EQ(5, menu().level);
    // An attempt not completed has no time: the best one stays.
    g_menu.difficulty(0);
    EXPECT_EQ(61000, named("M5")->results[0]);
    EXPECT_EQ(5, menu().level);
}

TEST_F(MenuWorld, AirSuperiorityByOptionAndDifficulty) {
    ASSERT_EQ(oz_ok, load("menu:\t3\n\tAIR 0 @selector @air_superiority\n\t\tOFF 0 @select @off\n"
                          "\t\tHALF 0 @select 0.5\n\tM 0 @engage\n"));
    const struct {
        const char* option;
        uint32_t difficulty;
        int32_t mode;
        ozResult end;
        float ratio;
    } cases[] = {
        {"OFF", oz_simulator, 0, oz_fail, 0.0f},     {"HALF", oz_time_attack, 0, oz_abort, 1.0f},
        {"HALF", oz_time_attack, 0, oz_fail, 0.0f},  {"HALF", oz_simulator, 0, oz_fail, 1.0f},
        {"HALF", oz_rookie, 1, oz_fail, 0.5f},       {"HALF", oz_rookie, 0, oz_fail, 0.0f},
    };
    for (const auto& c : cases) {
        menu().cells.at(0)->selected = named(c.option);
        g_controll.difficulty = c.difficulty;
        menu().level_mode = c.mode;
        EXPECT_FLOAT_EQ(c.ratio, g_menu.air_superiority(c.end)) << c.option << " " << c.difficulty;
    }
}

TEST_F(MenuWorld, ALevelChoiceFromTheSelectFileSwitchesLevelMode) {
    dir.write("select.txt", "selection: @level 3\n");
    ASSERT_EQ(oz_ok, load("menu:\t6\n\tL 0 @selector @level\n\t\t1 0 @select_level\n\t\t3 0 @select_level\n"
                          "\t\t5 0 @select_level\n\tM 0 @engage (dat=m.txt,prf=5)\n\tN 4\n",
                          "select.txt"));
    EXPECT_EQ(1, menu().level_mode);
    EXPECT_EQ(3, menu().level);
    menu().engaged = named("M");
    g_menu.difficulty(1000);
    EXPECT_EQ(5, menu().level);
    EXPECT_EQ(named("5"), cell(0).selected);
}

// ---- the select file ----

TEST_F(MenuWorld, TheSelectFileKeepsChoicesAndTimes) {
    const char cells[] = "menu:\t6\n\tS 0 @selector @audio\n\t\tON 0 @select @on\n\t\tOFF 0 @select @off\n"
                         "\tFIRST 0 @engage\n\tM1.50 0 @engage\n\tSECRET -1 @engage\n";
    ASSERT_EQ(oz_ok, load(cells, "select.txt"));
    named("FIRST")->results[0] = 83500;
    named("M1.50")->results[3] = 120;
    named("SECRET")->results[0] = 1;
    cell(0).selected = named("OFF");
    ASSERT_EQ(oz_ok, g_menu.save_record("select.txt"));
    EXPECT_EQ("selection: @audio OFF\n"
              "engage_time:\tFIRST\t83500 0 0 0 0\n"
              "engage_time:\tM1.50\t0 0 0 120 0\n",
              read_file("select.txt"));
    // Read back into a fresh menu.
    g_menu.release();
    ASSERT_EQ(oz_ok, load(cells, "select.txt"));
    EXPECT_EQ(83500, named("FIRST")->results[0]);
    EXPECT_EQ(120, named("M1.50")->results[3]);
    EXPECT_EQ(0, named("SECRET")->results[0]);
    EXPECT_EQ(named("OFF"), cell(0).selected);
}

// The select file is written beside itself first: a link planted there, or
// a file a killed run left, is replaced, never written through.
TEST_F(MenuWorld, TheSelectFileIsNeverWrittenThroughWhatStandsBesideIt) {
    char outside[] = "/tmp/oz_outside_XXXXXX";
    ASSERT_TRUE(mkdtemp(outside));
    const std::string victim = std::string(outside) + "/victim.txt";
    ASSERT_EQ(oz_ok, load("menu:\t1\n\tFIRST 0 @engage\n", "select.txt"));
    named("FIRST")->results[0] = 83500;
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a stale file");
        dir.write(victim, "the player's own file\n");
        std::filesystem::remove("select.txt");
        if (link)
            std::filesystem::create_symlink(victim, "select.txt.~oz");
        else
            dir.write("select.txt.~oz", "selection: @half");
        ASSERT_EQ(oz_ok, g_menu.save_record("select.txt"));
        EXPECT_EQ("engage_time:\tFIRST\t83500 0 0 0 0\n", read_file("select.txt"));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("select.txt")));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("select.txt.~oz")));
        EXPECT_EQ("the player's own file\n", read_file(victim));
    }
    std::filesystem::remove_all(outside);
}

TEST_F(MenuWorld, BrokenSelectLinesAreReportedAndSkipped) {
    dir.write("select.txt", "selection: @audio\nselection: @nothing NONE\nengage_time:\tFIRST\t1 2\n"
                            "engage_time:\tNOBODY\t1 2 3 4 5\nengage_time:\tFIRST\t7 0 0 0 9\n");
    ASSERT_EQ(oz_ok, load("menu:\t3\n\tS 0 @selector @audio\n\t\tON 0 @select @on\n\tFIRST 0 @engage\n",
                          "select.txt"));
    EXPECT_TRUE(log.has("ozMenuSelection::scan:データ(selection: @audio"));
    EXPECT_EQ(7, named("FIRST")->results[0]);
    EXPECT_EQ(9, named("FIRST")->results[4]);
    EXPECT_EQ(named("ON"), cell(0).selected);
}

TEST_F(MenuWorld, ABrokenMenuNeverRewritesTheSelectFile) {
    const std::string kept = "engage_time:\tLATER\t5000 0 0 0 0\n";
    dir.write("select.txt", kept);
    // The cell that holds the time comes after a refused line.
    EXPECT_EQ(oz_ng, load("menu:\t2\n\tA 0 @bogus\n\tLATER 0 @engage\n", "select.txt"));
    EXPECT_EQ(oz_ok, g_menu.save_record("select.txt"));
    EXPECT_EQ(kept, read_file("select.txt"));
    // A select file that cannot be written leaves the old one.
    g_menu.release();
    ASSERT_EQ(oz_ok, load("menu:\t1\n\tLATER 0 @engage\n", "select.txt"));
    EXPECT_EQ(oz_ok, g_menu.save_record("missing/select.txt"));
    EXPECT_TRUE(log.has("ozMenu::seva_record():ファイル(missing/select.txt)が開けません"));
    EXPECT_EQ(kept, read_file("select.txt"));
    // A folder on the way that is a file, which stops root too, and one
    // that cannot be written into.
    dir.write("plain", "x");
    EXPECT_EQ(oz_ok, g_menu.save_record("plain\\select.txt"));
    EXPECT_TRUE(log.has("ozMenu::seva_record():ファイル(plain\\select.txt)が開けません"));
    // A folder standing at the temporary's name: that name is the one told.
    std::filesystem::create_directory("held.txt.~oz");
    EXPECT_EQ(oz_ok, g_menu.save_record("held.txt"));
    EXPECT_TRUE(log.has("ozMenu::seva_record():ファイル(held.txt.~oz)が開けません"));
    EXPECT_FALSE(log.has("ozMenu::seva_record():ファイル(held.txt)が開けません"));
    if (geteuid() != 0) {
        std::filesystem::create_directory("shut");
        std::filesystem::permissions("shut", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(oz_ok, g_menu.save_record("shut\\select.txt"));
        EXPECT_TRUE(log.has("ozMenu::seva_record():ファイル(shut\\select.txt)が開けません"));
        std::filesystem::permissions("shut", std::filesystem::perms::owner_all);
    }
}

TEST_F(MenuWorld, OnlyACompleteMenuLoadRewritesTheSelectFile) {
    const std::string kept = "selection: @audio OFF\nengage_time:\tLATER\t5000 0 0 0 0\n";
    const std::string cells =
        "menu:\t4\n\tS 0 @selector @audio\n\t\tON 0 @select @on\n\t\tOFF 0 @select @off\n\tLATER 0 @engage\n";
    const std::string head = kMenuHead;
    std::filesystem::create_directories("data/public/folder.txt");
    dir.write("data/public/part.txt", cells);
    dir.write("data/public/nofont.txt", "stencil:\t@text 256\t16 16 \t3\n\t@alpha\t32\t1\n");
    struct Case {
        const char* what;
        std::string text;
        const char* report;
    };
    const Case cases[] = {
        {"empty", "", "にメニューがありません"},
        {"garbage", "\x01\x02 garbage\n%%%%\nzzz: 1 2 3\n", "にメニューがありません"},
        {"cut in the head", "stencil_filename: font.txt\ntexture:\t@win", "ozTexture:データ(texture:\t@win)の異常です"},
        {"self include", head + "@include menu.txt\n" + cells, "を最後まで読めませんでした"},
        {"missing include", head + cells + "@include gone.txt\n", "を最後まで読めませんでした"},
        {"include with ..", head + cells + "@include ..\\x.txt\n", "を最後まで読めませんでした"},
        {"include of a folder", head + cells + "@include folder.txt\n", "を最後まで読めませんでした"},
        {"missing stencil", "stencil_filename: nothing.txt\n" + cells, "のステンシルを読めません"},
        {"cut stencil", "stencil_filename: nofont.txt\n" + cells, "のステンシルを読めません"},
        {"long line", head + cells + std::string(300, 'x') + "\n", "を最後まで読めませんでした"},
    };
    for (const Case& c : cases) {
        ozTestLog case_log;
        dir.write("select.txt", kept);
        dir.write("data/public/menu.txt", c.text);
        {
            ozHandle file("", "menu.txt", "r");
            if (g_menu.load("", file, "select.txt") == oz_ok) g_menu.setup();
        }
        EXPECT_FALSE(g_menu.is_complete()) << c.what;
        EXPECT_TRUE(case_log.has(c.report)) << c.what << case_log.text();
        EXPECT_EQ(oz_ok, g_menu.save_record("select.txt")) << c.what;
        EXPECT_TRUE(case_log.has("選択ファイル(select.txt)は書き換えません")) << c.what;
        EXPECT_EQ(kept, read_file("select.txt")) << c.what;
        g_menu.release();
    }
    // A whole menu, its cells through an include, keeps the times it read.
    dir.write("select.txt", kept);
    ASSERT_EQ(oz_ok, load("@include part.txt\n", "select.txt"));
    EXPECT_TRUE(g_menu.is_complete());
    EXPECT_EQ(oz_ok, g_menu.save_record("select.txt"));
    EXPECT_EQ(kept, read_file("select.txt"));
}

TEST_F(MenuWorld, ASelectFileNamedOutsideTheGameFolderIsNeitherReadNorWritten) {
    const std::string kept = "engage_time:\tLATER\t5000 0 0 0 0\n";
    dir.write("outside.txt", kept);
    std::filesystem::create_directories("sub");
    const std::string absolute = dir.path() + "/outside.txt";
    for (const std::string& name :
         {std::string("sub/../../outside.txt"), std::string("sub\\..\\..\\outside.txt"), absolute}) {
        ozTestLog case_log;
        ASSERT_EQ(oz_ok, load("menu:\t1\n\tLATER 0 @engage\n", name.c_str())) << name;
        EXPECT_EQ(0, named("LATER")->results[0]) << name;
        named("LATER")->results[0] = 7;
        EXPECT_EQ(oz_ok, g_menu.save_record(name.c_str()));
        EXPECT_TRUE(case_log.has("ozMenu::seva_record():ファイル(" + name + ")が開けません")) << name;
        g_menu.release();
    }
    EXPECT_EQ(kept, read_file("outside.txt"));
}

TEST_F(MenuWorld, TheMenuFileIsWrittenBack) {
    ASSERT_EQ(oz_ok, load(kTree));
    {
        ozHandle out("written.txt", "w");
        ASSERT_EQ(oz_ok, g_menu.save("", out, nullptr));
    }
    const std::string written = read_file("written.txt");
    EXPECT_NE(std::string::npos, written.find("menu:\t9\n\tMISSIONS 0 @default \n\t\tFIRST_??????? 0 @engage"));
    EXPECT_NE(std::string::npos, written.find("stencil_filename: font.txt\n"));
    EXPECT_NE(std::string::npos, written.find("texture:\t@arrow\t32\tarrow.png\n"));
    // It reads back as the same menu.
    g_menu.release();
    dir.write("data/public/menu.txt", written);
    ozHandle again("", "menu.txt", "r");
    ASSERT_EQ(oz_ok, g_menu.load("", again, nullptr));
    ASSERT_EQ(9, menu().cells.count());
    EXPECT_EQ(3, cell(3).depth);
    EXPECT_STREQ("@on", cell(6).argument);
}

}  // namespace
