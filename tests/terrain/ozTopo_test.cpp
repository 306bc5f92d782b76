// Height files, the topography file and its controller, the mesh with its
// paging, and the ground judge, on the recording device.
#include <cmath>
#include <random>

#include "ozTerrainTest.h"

namespace {

// ---- height files ----

struct HeightFiles : TerrainFixture {
    ozResult load(ozBinaryTopography& file, const char* name, float cx = 0, float cz = 0, float s = 100) {
        file.name.set(name);
        return file.setup(cx, cz, s);
    }
};

TEST_F(HeightFiles, AreReadLittleEndianAndPlacedByTheirNames) {
    write_heights("hill_-4_2_3x2.bin", {1, 2, 3, 4, -2, 32767});
    ozBinaryTopography hill;
    ASSERT_EQ(oz_ok, hill.scan("\tterrain\\hill_-4_2_3x2.bin"));
    ASSERT_EQ(oz_ok, hill.setup(0, 0, 100));
    EXPECT_EQ(-4, hill.x0());
    EXPECT_EQ(2, hill.z0());
    EXPECT_EQ(-2, hill.x1());
    EXPECT_EQ(3, hill.z1());
    // The first stored row is the largest z, each row from the smallest x.
    EXPECT_EQ(1, hill.altitude(-4, 3));
    EXPECT_EQ(3, hill.altitude(-2, 3));
    EXPECT_EQ(4, hill.altitude(-4, 2));
    EXPECT_EQ(-2, hill.altitude(-3, 2));
    EXPECT_EQ(32767, hill.altitude(-2, 2));
    EXPECT_FALSE(hill.contains(-5, 2));
    EXPECT_EQ(0, hill.altitude(-5, 2));
    EXPECT_TRUE(log.has("ozBinaryTopography::altitude:範囲外(1,-1)です。"));

    // A centre of (250, -250) moves the file by -2 columns and +2 rows.
    ozBinaryTopography moved;
    ASSERT_EQ(oz_ok, load(moved, "terrain\\hill_-4_2_3x2.bin", 250, -250));
    EXPECT_EQ(-6, moved.x0());
    EXPECT_EQ(4, moved.z0());

    // A name is read after its last directory, whose name may hold "_".
    directory.write("data/public/terrain/my_land/dune_1_1_1x1.bin", height_bytes({-32768}));
    ozBinaryTopography dune;
    ASSERT_EQ(oz_ok, load(dune, "terrain\\my_land\\dune_1_1_1x1.bin"));
    EXPECT_EQ(-32768, dune.altitude(1, 1));
    EXPECT_EQ(oz_ok, dune.release());
    EXPECT_FALSE(dune.is_loaded());
    EXPECT_FALSE(dune.contains(0, 0));
}

TEST_F(HeightFiles, BadNamesAndFilesAreRefused) {
    write_heights("short_0_0_4x4.bin", {1, 2, 3, 4, 5});
    write_heights("far_32767_0_2x2.bin", {1, 2, 3, 4});
    const struct {
        const char* name;
        const char* report;
    } cases[] = {
        {"terrain\\hill.bin", "の書式が異常です"},
        {"terrain\\map_a_b.bin", "の書式が異常です"},
        {"terrain\\flat_0_0_0x2.bin", "の書式が異常です"},
        {"terrain\\short_0_0_4x4.bin", "の大きさに足りません"},
        {"terrain\\gone_0_0_2x2.bin", "ozBinaryTopography::setup:ファイル(terrain\\gone_0_0_2x2.bin)を開けませんでした"},
        {"terrain\\far_32767_0_2x2.bin", "が範囲外です"},
    };
    for (const auto& c : cases) {
        ozBinaryTopography file;
        EXPECT_EQ(oz_unknown, load(file, c.name)) << c.name;
        EXPECT_FALSE(file.is_loaded()) << c.name;
        EXPECT_TRUE(log.has(c.report)) << c.name;
    }
    // An element line of two words is one name; an empty one none.
    ozBinaryTopography element;
    EXPECT_EQ(oz_unknown, element.scan(""));
    EXPECT_EQ(oz_ok, element.setup(0, 0, 100));  // no name: nothing to load
}

TEST_F(HeightFiles, TheFirstListedFileAnswersAndTheRestGetTheDefault) {
    write_flat("a_0_0_2x2.bin", 2, 2, 10);
    write_flat("b_1_1_2x2.bin", 2, 2, 20);
    directory.write("data/public/terrain/list.txt",
                    "topography_array: 2\n\tterrain\\a_0_0_2x2.bin\n\tterrain\\b_1_1_2x2.bin\n");
    ozHandle handle("terrain", "list.txt", "r");
    ASSERT_EQ(oz_ok, handle.read());
    ozBinaryTopographyArray list;
    ASSERT_EQ(oz_ok, list.scan(handle));
    ASSERT_EQ(oz_ok, list.setup(0, 0, 100));
    EXPECT_EQ(10.0f, list.altitude(1, 1, -7.5f));  // both cover it: the first answers
    EXPECT_EQ(20.0f, list.altitude(2, 2, -7.5f));
    EXPECT_EQ(-7.5f, list.altitude(3, 0, -7.5f));
    EXPECT_EQ(-7.5f, list.altitude(40000, 1, -7.5f));  // beyond the 16-bit grid, never folded into it
    EXPECT_EQ(-7.5f, list.altitude(1 - 65536, 1, -7.5f));
    list.release();
    EXPECT_EQ(-7.5f, list.altitude(1, 1, -7.5f));
}

// ---- the topography file and the controller ----

TEST_F(HeightFiles, TheTopographyFileTakesItsRecordsInAnyOrder) {
    directory.write("data/public/terrain/plain.txt", "field:\t0 0 -100 900 5\t4 2 10\n");
    {
        ozHandle handle("terrain", "plain.txt", "r");
        ozTopography plain;
        // Read to its end; the missing list is reported with the file.
        EXPECT_EQ(oz_ok, plain.scan(handle));
        EXPECT_TRUE(log.has("地形データのファイル(data\\public\\terrain\\plain.txt)にtopography_array:"
                            "の高さファイルの一覧がないか欠けています"));
        EXPECT_EQ(0, plain.heights.count());
        EXPECT_EQ(128, plain.texture_division.division());
        EXPECT_EQ(1.0f, plain.water_line.get());
        EXPECT_FALSE(plain.texture_name.is_set());
        EXPECT_EQ(900.0f, plain.field.maximum_altitude);
        EXPECT_EQ(5.0f, plain.field.initial_altitude);
    }
    directory.write("data/public/terrain/mixed.txt",
                    "topography_array: 1\n\tterrain\\a_0_0_2x2.bin\n"
                    "texture_name: GROUND\n"
                    "something_else: 12\n"
                    "water_line: 0.6\n"
                    "texture_name: OTHER\n"
                    "topography_center:\t250 0 -250\n"
                    "field:\t1 2 -300 2500 -50\t16 8 100\n"
                    "texture_division: 64\n"
                    "field: broken\n"
                    "topography_array: 1\n\tterrain\\b_0_0_2x2.bin\n");
    ozHandle handle("terrain", "mixed.txt", "r");
    ozTopography mixed;
    EXPECT_EQ(oz_ok, mixed.scan(handle));
    EXPECT_STREQ("GROUND", mixed.texture_name.text());
    EXPECT_TRUE(log.has("OTHER"));  // the second name is reported and dropped
    EXPECT_FLOAT_EQ(0.6f, mixed.water_line.get());
    EXPECT_EQ(64, mixed.texture_division.division());
    EXPECT_EQ(250.0f, mixed.center.x);
    EXPECT_EQ(-250.0f, mixed.center.z);
    EXPECT_EQ(16, mixed.field.parts_per_side);
    EXPECT_EQ(100.0f, mixed.field.spacing);
    ASSERT_EQ(1, mixed.heights.count());
    EXPECT_STREQ("terrain\\a_0_0_2x2.bin", mixed.heights.at(0)->name.text());
}

TEST_F(HeightFiles, TheControllerHoldsOneTerrainAtATime) {
    ozPosition at;
    EXPECT_EQ(oz_ok, g_topography.update(&at));  // nothing held: nothing to do
    EXPECT_EQ(oz_ok, g_topography.release());
    write_topography("plain.txt", "0 0 -100 100 0\t4 2 10", {});
    ASSERT_EQ(oz_ok, setup("plain.txt"));
    EXPECT_TRUE(g_topography.is_held());
    EXPECT_EQ(oz_ng, setup("plain.txt"));
    EXPECT_TRUE(log.has("ozTopographyControll::setup():多重取得"));
    EXPECT_EQ(oz_ok, g_topography.release());
    EXPECT_FALSE(g_topography.is_held());
    // The terrain object stays with the mission's objects, which delete it.
    EXPECT_NE(nullptr, objects.find("@topography"));

    // A texture the mission does not have: the file reads, the mesh fails,
    // and the terrain stays held until it is released.
    write_topography("lost.txt", "0 0 -100 100 0\t4 2 10", {}, "texture_name: LOST\n");
    EXPECT_EQ(oz_unknown, setup("lost.txt"));
    EXPECT_TRUE(g_topography.is_held());
    EXPECT_EQ(oz_ok, g_topography.release());
}

TEST_F(HeightFiles, BadTerrainsAreRefusedWithTheirReports) {
    write_flat("sea_0_0_2x2.bin", 2, 2, -10);
    const struct {
        const char* field;
        std::vector<std::string> files;
        const char* more;
        ozResult result;
        const char* report;
    } cases[] = {
        // Flat ground at 0 under an altitude maximum of 0: 0 / 0.
        {"0 0 -100 0 0\t4 2 10", {}, "texture_name: GROUND\n", oz_ng, "計算失敗("},
        // Sea ground under an altitude minimum of 0.
        {"-20 -20 0 100 0\t4 2 10", {"sea_0_0_2x2.bin"}, "texture_name: GROUND\n", oz_ng, "計算失敗("},
        {"0 0 -100 100 0\t0 2 10", {}, "texture_name: GROUND\n", oz_ng, "fieldの分割(0,2,10.000000)が不正です"},
        {"0 0 -100 100 0\t4 2 0", {}, "texture_name: GROUND\n", oz_ng, "が不正です"},
        {"0 0 -100 100 0\t4 -1 10", {}, "texture_name: GROUND\n", oz_ng, "が不正です"},
        {"0 0 -100 100 0\t4 2 10", {}, "texture_name: GROUND\ntexture_division: 0\n", oz_ng,
         "texture_division(0)が不正です"},
        {"0 0 -100 100 0\t4 2 10", {"gone_0_0_2x2.bin"}, "texture_name: GROUND\n", oz_unknown, "を開けませんでした"},
    };
    for (const auto& c : cases) {
        write_topography("bad.txt", c.field, c.files, c.more);
        EXPECT_EQ(c.result, setup("bad.txt")) << c.field;
        EXPECT_TRUE(log.has(c.report)) << c.report;
        EXPECT_EQ(oz_ok, g_topography.release());
    }
    // A file cut short reads to @ok with its report. Without a field (one
    // that does not read is none) the grid of the default field cannot be
    // built; a list that is missing or ends early keeps the files read (the
    // slot of a lost line stays without a file).
    const struct {
        const char* text;
        const char* report;
        ozResult result;
        int32_t files;
    } cut[] = {
        {"texture_name: GROUND\ntopography_array: 1\n\tterrain\\sea_0_0_2x2.bin\n", "cut.txt)にfield:の行がありません",
         oz_ng, 1},
        {"field:\t0 0 -100 nan 0\t4 2 10\ntexture_name: GROUND\ntopography_array: 0\n",
         "cut.txt)にfield:の行がありません", oz_ng, 0},
        {"field:\t0 0 -100 100 0\t4 2 10\ntexture_name: GROUND\n", "cut.txt)にtopography_array:", oz_ok, 0},
        {"field:\t0 0 -100 100 0\t4 2 10\ntexture_name: GROUND\ntopography_array: 2\n\tterrain\\sea_0_0_2x2.bin\n",
         "cut.txt)にtopography_array:", oz_ok, 2},
    };
    for (const auto& c : cut) {
        directory.write("data/public/terrain/cut.txt", c.text);
        EXPECT_EQ(c.result, setup("cut.txt")) << c.text;
        EXPECT_TRUE(log.has(std::string("地形データのファイル(data\\public\\terrain\\") + c.report)) << c.text;
        EXPECT_EQ(c.files, terrain().heights.count()) << c.text;
        if (c.files > 0) {
            EXPECT_STREQ("terrain\\sea_0_0_2x2.bin", terrain().heights.at(0)->name.text());
        }
        EXPECT_EQ(oz_ok, g_topography.release());
    }
    EXPECT_TRUE(log.has("fieldの分割(0,0,0.000000)が不正です"));
    // An empty file: both records reported, and the default field refused.
    directory.write("data/public/terrain/empty.txt", "");
    EXPECT_EQ(oz_ng, setup("empty.txt"));
    EXPECT_EQ(1u, lines_with("地形データのファイル(data\\public\\terrain\\empty.txt)にfield:").size());
    EXPECT_EQ(1u, lines_with("地形データのファイル(data\\public\\terrain\\empty.txt)にtopography_array:").size());
    EXPECT_EQ(oz_ok, g_topography.release());
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(HeightFiles, TheCountersAreBackAtTheirStartAfterTheRelease) {
    write_flat("hill_0_0_8x8.bin", 8, 8, 30);
    write_topography("hill.txt", "0 0 -100 100 0\t4 2 10", {"hill_0_0_8x8.bin"});
    const ozDrawCounts before = ozDrawCounts::now();
    const int32_t textures_in = textures.first()->access_count();
    ASSERT_EQ(oz_ok, setup("hill.txt"));
    EXPECT_EQ(before.buffer + 16, g_counters.vertex_buffer.current());
    EXPECT_EQ(16, recorder.live_vertex_buffers());
    EXPECT_EQ(textures_in + 16, textures.first()->access_count());
    ASSERT_EQ(oz_ok, move_to(45, 25));
    ASSERT_EQ(oz_ok, move_to(-3000, 900));
    EXPECT_EQ(16, recorder.live_vertex_buffers());
    ASSERT_EQ(oz_ok, g_topography.release());
    EXPECT_EQ(before, ozDrawCounts::now());
    EXPECT_EQ(0, recorder.live_vertex_buffers());
    EXPECT_EQ(textures_in, textures.first()->access_count());
    EXPECT_TRUE(g_visible_material.is_initial());
}

// ---- the mesh ----

struct Mesh : TerrainFixture {
    void SetUp() override {
        TerrainFixture::SetUp();
        // A ramp over grid -4 .. 3 in both directions: height 10 x + z + 40.
        std::vector<int16_t> ramp;
        for (int z = 3; z >= -4; --z)
            for (int x = -4; x <= 3; ++x) ramp.push_back(int16_t(10 * x + z + 40));
        write_heights("ramp_-4_-4_8x8.bin", ramp);
        write_topography("ramp.txt", "0 0 -100 100 0\t4 2 10", {"ramp_-4_-4_8x8.bin"});
        ASSERT_EQ(oz_ok, setup("ramp.txt"));
    }
    const ozVertexXyzColorUv& drawn(int32_t slot, int32_t index) {
        return terrain().visibles()->at(slot)->mesh()->vertices()[index];
    }
};

TEST_F(Mesh, VerticesFollowTheJitterAndTheStagger) {
    const double s = 10.0;
    const struct {
        int32_t i, j;
    } points[] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {-3, 2}, {2, -3}};
    for (const auto& p : points) {
        ozTopographyVertex v;
        terrain().vertex(p.i, p.j, v);
        double x = p.i * s + float(0.1 * s) + expected_jitter(3 * p.j, s);
        if (p.j & 1) x += float(0.5 * s);
        const double z = p.j * s + float(0.1 * s) + expected_jitter(p.i + 2 * p.j, s);
        EXPECT_NEAR(x, v.x, 1e-4) << p.i << "," << p.j;
        EXPECT_NEAR(z, v.z, 1e-4) << p.i << "," << p.j;
        EXPECT_EQ(float(10 * p.i + p.j + 40), v.y);
    }
    // Vertex (0, 1): 0.1 s + J(3) + 0.5 s and 1.1 s + J(2), with J(3) from
    // 976 and J(2) from 2187 of 4096.
    ozTopographyVertex v;
    terrain().vertex(0, 1, v);
    EXPECT_NEAR(1.0 + 976 * 3.0 / 4096 + 5.0, v.x, 1e-4);
    EXPECT_NEAR(11.0 + 2187 * 3.0 / 4096, v.z, 1e-4);
    // Beyond the height file: the base altitude.
    terrain().vertex(9, 9, v);
    EXPECT_EQ(0.0f, v.y);

    // Cell (0, 0) in slot 0: its first row is even (C, B, A), its second
    // odd (A, D, B).
    const struct {
        int32_t index, i, j;
    } order[] = {{0, 0, 1}, {1, 1, 0}, {2, 0, 0}, {5, 1, 1}, {12, 0, 1}, {13, 1, 2}, {14, 1, 1}};
    for (const auto& o : order) {
        terrain().vertex(o.i, o.j, v);
        const auto& d = drawn(0, o.index);
        EXPECT_EQ(v.x, d.x) << o.index;
        EXPECT_EQ(v.y, d.y) << o.index;
        EXPECT_EQ(v.z, d.z) << o.index;
        EXPECT_EQ(0xffffffffu, d.colour);
    }
}

TEST_F(Mesh, TextureCoordinatesFollowTheSlopeAndTheHeight) {
    // Grid (0, 0), height 40: west 30, east 50, lower (0, -1) 39, upper
    // (-1, 1) 31; gx = -20, gz = -8, so t = 0.5 + 0.25 gz / |gx| = 0.4.
    const double half = 0.5 / 128;
    const auto& a = drawn(0, 2);
    EXPECT_NEAR(half + (1.0 - 0.4) * (1.0 - 2 * half), a.u, 1e-5);
    EXPECT_NEAR(half + (1.0 - 40.0 / 100) * (1.0 - 2 * half), a.v, 1e-5);
    // Flat ground beyond the file: t = 0, u = 1 - half; height 0 sits on
    // the water line (less half a texel).
    const int32_t slot = terrain().slot_of(1, 1);
    const auto& flat = drawn(slot, 19);  // grid (4, 4), D of the second row's second quad
    EXPECT_NEAR(1.0 - half, flat.u, 1e-6);
    EXPECT_NEAR(1.0 - half, flat.v, 1e-6);
}

TEST_F(Mesh, PagingRebuildsTheCellsThatEnterTheWindow) {
    // Setup: the whole window, rows outer, after its range.
    auto setup_lines = lines_with("tpg_");
    ASSERT_EQ(18u, setup_lines.size());
    EXPECT_EQ("tpg_start", setup_lines.front());
    EXPECT_EQ("tpg_cell[ 10]( -2, -2)", setup_lines[1]);
    EXPECT_EQ("tpg_cell[ 11]( -1, -2)", setup_lines[2]);
    EXPECT_EQ("tpg_cell[ 14]( -2, -1)", setup_lines[5]);
    EXPECT_EQ("tpg_cell[  5]( +1, +1)", setup_lines[16]);
    EXPECT_EQ("tpg_end", setup_lines.back());
    EXPECT_EQ(1u, lines_with("ozTopography::exec():B[ -2, +1, -2, +1]").size());

    // One cell east: the column that entered, over the rows.
    int32_t before = terrain().cells_rebuilt();
    ASSERT_EQ(oz_ok, move_to(25, 0));
    EXPECT_EQ(4, terrain().cells_rebuilt() - before);
    EXPECT_EQ(1u, lines_with("ozTopography::exec():B[ -2, +1, -2, +1],C[ -1, +2, -2, +1]").size());
    auto cells = lines_with("tpg_cell[");
    ASSERT_EQ(20u, cells.size());
    EXPECT_EQ("tpg_cell[ 10]( +2, -2)", cells[16]);
    EXPECT_EQ("tpg_cell[ 14]( +2, -1)", cells[17]);
    EXPECT_EQ("tpg_cell[  2]( +2, +0)", cells[18]);
    EXPECT_EQ("tpg_cell[  6]( +2, +1)", cells[19]);
    // Staying in the cell rebuilds nothing.
    before = terrain().cells_rebuilt();
    ASSERT_EQ(oz_ok, move_to(39, 19));
    EXPECT_EQ(0, terrain().cells_rebuilt() - before);
    // A diagonal step: a column, then a row (2 n cells).
    ASSERT_EQ(oz_ok, move_to(45, 25));
    EXPECT_EQ(8, terrain().cells_rebuilt() - before);
    EXPECT_EQ((ozCellArea(0, -1, 3, 2)), terrain().current_range());
    // A jump past the window: every column, then every row.
    before = terrain().cells_rebuilt();
    ASSERT_EQ(oz_ok, move_to(-1000, 1000));
    EXPECT_EQ(32, terrain().cells_rebuilt() - before);
    EXPECT_EQ(oz_ok, g_topography.update(nullptr));
}

TEST_F(Mesh, CellsOutsideTheViewAreNotDrawn) {
    // The window is 4 x 4 cells of 20 over x and z from -40 to 40. A view x
    // projection that keeps clip x within w and z ahead: x / 50 and z / 100,
    // w = 1, seen from z = 0 looking at +z.
    float m[16] = {};
    m[0] = 1.0f / 50;   // x
    m[5] = 1.0f / 100;  // y
    m[10] = 1.0f / 100; // z
    m[15] = 1.0f;       // w
    const int32_t shown = terrain().cull(m);
    int32_t hidden = 0;
    int32_t slot = 0;
    for (ozVisible* v = terrain().visibles()->first(); v; v = ozVisibleLink::next_of(v), ++slot) {
        const bool is_hidden = (v->flags() & oz_visible_hidden) != 0;
        hidden += is_hidden;
        // The cells behind z = 0 (the window's first two rows) are hidden.
        const bool behind = slot == terrain().slot_of(-2, -2) || slot == terrain().slot_of(-1, -2) ||
                            slot == terrain().slot_of(0, -2) || slot == terrain().slot_of(1, -2);
        if (behind) {
            EXPECT_TRUE(is_hidden) << slot;
        }
    }
    EXPECT_EQ(16, shown + hidden);
    EXPECT_GT(hidden, 0);
    EXPECT_GT(shown, 0);
    // Every cell comes back when the view takes them in.
    m[10] = 0.0f;
    m[14] = 0.5f;
    EXPECT_EQ(16, terrain().cull(m));
}

TEST_F(Mesh, RangesAndSlots) {
    EXPECT_EQ(15, terrain().slot_of(-1, -1));
    EXPECT_EQ(15, terrain().slot_of(3, 3));
    EXPECT_EQ(0, terrain().slot_of(-4, 4));
    // Cells by truncation toward zero: half a cell either side of 0 is the
    // same window.
    EXPECT_EQ(terrain().range_around(-10, 0), terrain().range_around(10, 0));
    EXPECT_EQ((ozCellArea(-2, -2, 1, 1)), terrain().range_around(-10, 0));
    EXPECT_EQ((ozCellArea(-3, -3, 0, 0)), terrain().range_around(-20, -20));
    // A viewer as far as floats go still gets a window.
    const ozCellArea far = terrain().range_around(3e38f, -3e38f);
    EXPECT_EQ(3, far.high_x - far.low_x);
    ASSERT_EQ(oz_ok, move_to(3e38f, -3e38f));
}

// ---- the judge ----

struct Ground : TerrainFixture {
    void build(const std::string& field, const std::vector<std::string>& files) {
        write_topography("ground.txt", field, files);
        ASSERT_EQ(oz_ok, setup("ground.txt"));
    }
    ozResult height_at(float x, float y, float z, float& height) {
        const ozXyz p(x, y, z);
        return terrain().judge_point(&p, &height);
    }
    // The ground under (x, z) on the drawn triangles, worked out apart from
    // the judge; NaN where none is drawn.
    double drawn_height(double x, double z) {
        for (ozVisible* v = terrain().visibles()->first(); v; v = ozVisibleLink::next_of(v)) {
            const ozVertexXyzColorUv* p = v->mesh()->vertices();
            const int32_t n = v->query(ozk_brush);
            for (int32_t k = 0; k + 2 < n; k += 3) {
                const auto &a = p[k], &b = p[k + 1], &c = p[k + 2];
                const double det = (double(b.x) - a.x) * (double(c.z) - a.z) - (double(c.x) - a.x) * (double(b.z) - a.z);
                if (det == 0) continue;
                const double u = ((x - a.x) * (double(c.z) - a.z) - (double(c.x) - a.x) * (z - a.z)) / det;
                const double w = ((double(b.x) - a.x) * (z - a.z) - (x - a.x) * (double(b.z) - a.z)) / det;
                if (u < -1e-9 || w < -1e-9 || u + w > 1 + 1e-9) continue;
                return a.y + u * (double(b.y) - a.y) + w * (double(c.y) - a.y);
            }
        }
        return std::nan("");
    }
};

TEST_F(Ground, HeightsAtKnownPointsAndTheCache) {
    write_flat("flat_-5_-5_30x30.bin", 30, 30, 200);
    build("0 0 -300 1000 -50\t4 4 100", {"flat_-5_-5_30x30.bin"});
    float h = 0;
    const int64_t made = terrain().patch_vertices();
    EXPECT_EQ(oz_hit, height_at(150, 100, 250, h));
    EXPECT_FLOAT_EQ(200.0f, h);
    EXPECT_EQ(made + 16, terrain().patch_vertices());  // the block (0, 1) .. (3, 4)
    EXPECT_NE(nullptr, terrain().find_patch(0, 1, 3, 4));
    EXPECT_EQ(made + 16, terrain().patch_vertices());
    h = 0;
    EXPECT_EQ(oz_holiday, height_at(150, 500, 250, h));  // the same block, from the cache
    EXPECT_FLOAT_EQ(200.0f, h);
    EXPECT_EQ(made + 16, terrain().patch_vertices());

    // Above the field, below it, outside it and every height file.
    h = 12345;
    EXPECT_EQ(oz_beyond_y1, height_at(150, 2000, 250, h));
    EXPECT_EQ(12345.0f, h);
    EXPECT_EQ(oz_holiday, height_at(-700, 100, 250, h));
    EXPECT_EQ(12345.0f, h);
    EXPECT_EQ(oz_minus, height_at(150, -500, 250, h));
    EXPECT_EQ(-50.0f, h);
}

TEST_F(Ground, ATerrainWithoutItsListIsFlatAtTheBaseAltitude) {
    directory.write("data/public/terrain/bare.txt", "field:\t0 0 -300 1000 37\t4 4 100\ntexture_name: GROUND\n");
    ASSERT_EQ(oz_ok, setup("bare.txt"));
    EXPECT_TRUE(log.has("地形データのファイル(data\\public\\terrain\\bare.txt)にtopography_array:"));
    for (const auto& at : {ozXyz(150, 0, 250), ozXyz(700, 0, 50), ozXyz(420, 0, 777)}) {
        float h = 0;
        EXPECT_EQ(oz_hit, height_at(at.x, 20, at.z, h)) << at.x;  // under the ground
        EXPECT_FLOAT_EQ(37.0f, h) << at.x;
        EXPECT_NEAR(37.0, drawn_height(at.x, at.z), 1e-3) << at.x;
        EXPECT_EQ(oz_holiday, height_at(at.x, 50, at.z, h)) << at.x;  // over it
    }
}

TEST_F(Ground, TheHeightFilesBesideTheFieldsRectangleHaveGroundToo) {
    // The field's rectangle (0 .. 1600 both ways, the drawn window's size)
    // covers a corner of the terrain; the files reach far beyond it, with
    // a gap between them.
    write_flat("west_-5_-5_30x30.bin", 30, 30, 200);
    write_flat("east_30_0_10x10.bin", 10, 10, 300);
    build("0 0 -300 1000 -50\t4 4 100", {"west_-5_-5_30x30.bin", "east_30_0_10x10.bin"});
    const struct {
        float x, y, z;
        ozResult result;
        float height;
    } cases[] = {
        {150, 100, 250, oz_hit, 200},       // inside the rectangle
        {2000, 100, 250, oz_hit, 200},      // east of it over the first file
        {250, 999, 2100, oz_holiday, 200},  // north of it, above the ground
        {-300, 100, -300, oz_hit, 200},     // south-west of the origin
        {3500, 999, 500, oz_holiday, 300},  // over the second file
        {2000, -500, 250, oz_minus, -50},   // below the field's altitudes
        {2700, 100, 250, oz_holiday, -1},   // the gap between the files
        {-700, 100, 250, oz_holiday, -1},   // beyond every file
        {2000, 2000, 250, oz_beyond_y1, -1},
    };
    for (const auto& c : cases) {
        float h = -1;
        EXPECT_EQ(c.result, height_at(c.x, c.y, c.z, h)) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(c.height, h) << c.x << "," << c.z;
    }
}

TEST_F(Ground, TheSeaSurfaceStandsForGroundBelowZero) {
    write_flat("sea_-5_-5_30x30.bin", 30, 30, -80);
    build("0 0 -300 1000 -50\t4 4 100", {"sea_-5_-5_30x30.bin"});
    float h = 99;
    EXPECT_EQ(oz_hit, height_at(700, -5, 900, h));
    EXPECT_EQ(0.0f, h);
    EXPECT_EQ(oz_holiday, height_at(700, 5, 900, h));
    EXPECT_EQ(0.0f, h);
}

TEST_F(Ground, HeightsWorkedOutByHandOnASmallFile) {
    // Grid 0 .. 3 both ways, spacing 100, so the jitter amplitudes are 10,
    // 30 and 50: vertex (i, j) lies at X = 100 i + 10 + J(3 j) (+ 50 on odd
    // rows), Z = 100 j + 10 + J(i + 2 j), J(k) = r x 30 / 4096 with r the
    // remainder of k x 52037 + 20993 by 4096. So J(0) = 513, J(1) = 3398,
    // J(2) = 2187, J(3) = 976, J(5) = 2650, J(6) = 1439, J(7) = 228 and
    // J(9) = 1902 times 30 / 4096.
    //   row 3:  40  55  70  20
    //   row 2:  30  90  15  60
    //   row 1:  25  35  80  45
    //   row 0:  10  50  65   5
    write_heights("hand_0_0_4x4.bin", {40, 55, 70, 20, 30, 90, 15, 60, 25, 35, 80, 45, 10, 50, 65, 5});
    build("0 0 -300 1000 0\t4 4 100", {"hand_0_0_4x4.bin"});
    // The middle of a triangle lies at the mean of its three heights.
    const struct {
        const char* triangle;
        double x, z, height;
    } cases[] = {
        // Even row 0 is split along (2, 0)-(1, 1): (1, 0) at (113.7573,
        // 34.8877), (1, 1) at (167.1484, 117.1484), (2, 0) at (213.7573,
        // 26.0181); heights 50, 35, 65.
        {"(1,0) (1,1) (2,0)", 164.8877, 59.3514, 50.0},
        // Odd row 1 is split along (1, 1)-(2, 2): (1, 2) at (120.5396,
        // 229.4092), (2, 2) at (220.5396, 220.5396), (1, 1); heights 90, 15,
        // 35.
        {"(1,2) (2,2) (1,1)", 169.4092, 189.0324, 140.0 / 3},
        // Even row 2, the upper triangle of its first quad: (1, 3) at
        // (173.9307, 311.6699), (1, 2), (0, 3) at (73.9307, 320.5396);
        // heights 55, 90, 40.
        {"(1,3) (1,2) (0,3)", 122.8003, 287.2062, 185.0 / 3},
    };
    for (const auto& c : cases) {
        float h = -1;
        EXPECT_EQ(oz_holiday, height_at(float(c.x), 999, float(c.z), h)) << c.triangle;
        EXPECT_NEAR(c.height, h, 0.01) << c.triangle;
        // Below the ground there, the point is inside it.
        EXPECT_EQ(oz_hit, height_at(float(c.x), float(c.height - 1), float(c.z), h)) << c.triangle;
    }
}

TEST_F(Ground, WhatIsHitIsWhatIsDrawnAcrossPatchesAndBelowZero) {
    // Rough ground over negative and positive grid indices.
    std::mt19937 random(7);
    std::vector<int16_t> rough(41 * 41);
    for (auto& s : rough) s = int16_t(50 + random() % 450);
    write_heights("rough_-20_-20_41x41.bin", rough);
    build("-2000 -2000 -300 1000 0\t4 10 100", {"rough_-20_-20_41x41.bin"});
    std::uniform_real_distribution<double> place(-1500.0, 1500.0);
    int compared = 0;
    for (int k = 0; k < 400; ++k) {
        const float x = float(place(random)), z = float(place(random));
        const double expected = drawn_height(x, z);
        ASSERT_FALSE(std::isnan(expected)) << x << "," << z;
        float h = -1;
        const ozResult r = height_at(x, 999, z, h);
        ASSERT_EQ(oz_holiday, r) << x << "," << z;
        EXPECT_NEAR(expected, h, 0.02) << x << "," << z;
        ++compared;
    }
    EXPECT_EQ(400, compared);
}

TEST_F(Ground, TheCacheKeeps32Patches) {
    build("0 0 -300 1000 0\t4 4 100", {});
    terrain().reset_cache();
    ozTopographyPatch* first = terrain().find_patch(0, 0, 3, 3);
    for (int k = 1; k < 32; ++k) ASSERT_NE(first, terrain().find_patch(4 * k, 0, 4 * k + 3, 3));
    EXPECT_EQ(first, terrain().find_patch(1000, 0, 1003, 3));  // the 33rd reuses the first record
    EXPECT_TRUE(first->is(1000, 0, 1003, 3));
}

TEST_F(Ground, SegmentsMeetTheGroundFromTheirStartSide) {
    write_flat("flat_-5_-5_90x90.bin", 90, 90, 200);
    build("0 0 -300 1000 0\t8 10 100", {"flat_-5_-5_90x90.bin"});
    const struct {
        ozXyz from, to, meet;
    } cases[] = {
        {{1000, 800, 300}, {100, -100, 300}, {400, 200, 300}},      // high x to low x
        {{150, 900, 150}, {150, -100, 150}, {150, 200, 150}},       // straight down
        {{100, 900, 100}, {7000, -100, 7000}, {4930, 200, 4930}},   // longer than a patch
        {{7000, 300, 7000}, {100, 100, 100}, {3550, 200, 3550}},
    };
    // The queries carry their vector beside their two points, as segment
    // queries do.
    auto segment = [](const ozXyz& from, const ozXyz& to) {
        ozCrossVector query(oz_cross_start | oz_cross_end, nullptr, &from, &to);
        set_difference(query.vector, to, from);
        return query;
    };
    for (const auto& c : cases) {
        ozCrossVector query = segment(c.from, c.to);
        ozCrossAnswer answer(query, 0.0f);
        ASSERT_EQ(oz_hit, terrain().judge(query, answer)) << c.meet.x;
        // The triangle judge's float weights place the point within a
        // thousandth of the segment's length.
        const double slack = 1e-3 * std::hypot(c.to.x - c.from.x, c.to.z - c.from.z) + 0.01;
        EXPECT_NEAR(c.meet.x, answer.point.x, slack);
        EXPECT_NEAR(c.meet.y, answer.point.y, 0.01);
        EXPECT_NEAR(c.meet.z, answer.point.z, slack);
    }
    // A segment that stays above the ground.
    const ozXyz a(100, 900, 100), b(900, 400, 900);
    ozCrossVector over = segment(a, b);
    ozCrossAnswer answer(over, 0.0f);
    EXPECT_EQ(oz_holiday, terrain().judge(over, answer));
    // A query without a point is refused.
    ozCrossVector none;
    EXPECT_EQ(oz_ng, terrain().judge(none, answer));
}

}  // namespace
