// The geometry file and the geometry list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/ozGeom.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// A geometry file read from the public root.
ozResult load_text(ozTestDirectory& dir, ozGeometry& g, const std::string& text) {
    // Each call overwrites the same file, so a later load in the same directory reads only the
    // newest text.
    dir.write("data/public/g.txt", text);
    ozHandle handle("", "g.txt", "r");
    return g.load(handle);
}

// The geometry written under the private root and read back as text.
std::string save_text(ozTestDirectory& dir, ozGeometry& g, ozResult* answer) {
    // The placeholder makes the private directory exist before the save handle opens a file in it.
    dir.write("data/private/.keep", "");
    {
        ozSaveHandle handle("", "out.txt");
        *answer = g.save(handle);
        // Closed, and destroyed at the end of the scope, before the read below, so the text read
        // back is the finished file.
        handle.close();
    }
    return dir.read("data/private/out.txt");
}

// Point references are hexadecimal, with the array in the high 16 bits and the element in the low
// 16. 10000 is therefore element 0 of the second point_array, not a flat index. The last field of
// a surface row is its map index, and ffffffff means no map.
const char kMapped[] =
    "# a panel with one map\n"
    "flag: @offset\n"
    "map:\n"
    "\t0 0 0\n"
    "\t1 0 0\n"
    "\t0 0 1\n"
    "point_array: 3\n"
    "\t0 0 0\n"
    "\t2.000000 0 0\n"
    "\t0 0 2 0.5 0.5\n"
    "note: lines of no record are skipped\n"
    "point_array: 1\n"
    "\t2 0 2\n"
    "surface_array: 2\n"
    "\t0 1 2\t0\n"
    "\t10000 2 1\tffffffff\n";

const char kMappedSaved[] =
    "flag: @offset\n"
    "map:\n"
    "\t0 0 0\n"
    "\t1 0 0\n"
    "\t0 0 1\n"
    "point_array: 3\n"
    "\t0 0 0\n"
    "\t2 0 0\n"
    "\t0 0 2\n"
    "point_array: 1\n"
    "\t2 0 2\n"
    "surface_array: 2\n"
    "\t0 1 2\t0\n"
    "\t10000 2 1\tffffffff\n";

}  // namespace

TEST(GeometryFile, LoadSetsUpAndSaveWritesItBack) {
    ozTestLog log;
    ozTestDirectory dir;
    ozGeometry g;
    ASSERT_EQ(load_text(dir, g, kMapped), oz_ok);
    EXPECT_TRUE(g.is_ready());
    // Every state bit is set in memory after the load, yet the saved flag line is still only
    // @offset, so these bits do not reach the file.
    EXPECT_EQ(g.flags() & oz_geometry_state_bits, oz_geometry_state_bits);
    EXPECT_EQ(g.count(ozk_point), 4);
    // Of the two surfaces, the one whose map field is ffffffff is not counted as visible.
    EXPECT_EQ(g.count(ozk_visible), 1);
    ozSurfaceArray* sa = g.surface_arrays.first();
    ozPointArray* second = ozPointArrayLink::next_of(g.point_arrays.first());
    EXPECT_EQ(sa->at(1)->point(0), second->at(0));
    // Corners of the map take their coordinates from it.
    EXPECT_EQ(sa->at(0)->map(), g.maps.first());
    // Point 1 is (2,0,0) and the map's u row is (1,0,0), giving u = 2. Likewise point 2 at (0,0,2)
    // gives v = 2, overriding the 0.5 in its row.
    EXPECT_FLOAT_EQ(sa->at(0)->corner(1)->uv().u, 2.0f);
    EXPECT_FLOAT_EQ(sa->at(0)->corner(2)->uv().v, 2.0f);
    // The unmapped surface has its own corners, keyed by no map.
    EXPECT_EQ(sa->at(1)->corner(1)->map(), no_map());

    // Starts as a failure, so the check below passes only if the save stored its own answer.
    ozResult saved = oz_ng;
    const std::string text = save_text(dir, g, &saved);
    EXPECT_EQ(saved, oz_ok);
    EXPECT_EQ(text, kMappedSaved);

    // What was written reads back to the same file.
    ozGeometry again;
    ASSERT_EQ(load_text(dir, again, text), oz_ok);
    EXPECT_EQ(save_text(dir, again, &saved), kMappedSaved);
}

TEST(GeometryFile, UnmappedGeometriesKeepTheirCoordinates) {
    ozTestDirectory dir;
    ozGeometry g;
    ASSERT_EQ(load_text(dir, g,
                        "point_array: 3\n\t0 0 0 0.25 0.75\n\t1 0 0\n\t0 0 1 1 1\n"
                        "surface_array: 1\n\t0 1 2\t0\n"),
              oz_ok);
    // The index past the maps keys the corners by the null map: the file's
    // coordinates are the surface's.
    ozSurface* s = g.surface_arrays.first()->at(0);
    // With no maps in the file, index 0 equals the map count and gives a null map word. That
    // differs from ffffffff, which marks a surface as having no map.
    EXPECT_EQ(s->map_word(), 0u);
    EXPECT_FLOAT_EQ(s->corner(0)->uv().v, 0.75f);
    ozResult saved = oz_ng;
    // The second point row had no coordinates, so it comes back with 0 0 added.
    const char expected[] =
        "point_array: 3\n\t0 0 0 0.25 0.75\n\t1 0 0 0 0\n\t0 0 1 1 1\n"
        "surface_array: 1\n\t0 1 2\t0\n";
    EXPECT_EQ(save_text(dir, g, &saved), expected);
    EXPECT_EQ(saved, oz_ok);
}

// Under @fill the last field of a surface row is a colour instead of a map index, so ffffffff is
// an ordinary colour here and survives the round trip.
TEST(GeometryFile, FillGeometriesKeepTheirColours) {
    ozTestDirectory dir;
    ozGeometry g;
    ASSERT_EQ(load_text(dir, g,
                        "flag: @fill\npoint_array: 3\n\t0 0 0\n\t1 0 0\n\t0 0 1\n"
                        "surface_array: 2\n\t0 1 2\tff0000ff\n\t2 1 0\tffffffff\n"),
              oz_ok);
    ozSurfaceArray* sa = g.surface_arrays.first();
    EXPECT_EQ(g.fill_color(*sa->at(0)), 0xff0000ffu);
    EXPECT_EQ(g.maps.map_index(*sa->at(0)), -1);
    // Both surfaces share the null-keyed corners of their points.
    EXPECT_EQ(sa->at(0)->corner(0), sa->at(1)->corner(2));
    ozResult saved = oz_ng;
    EXPECT_EQ(save_text(dir, g, &saved),
              "flag: @fill\npoint_array: 3\n\t0 0 0 0 0\n\t1 0 0 0 0\n\t0 0 1 0 0\n"
              "surface_array: 2\n\t0 1 2\tff0000ff\n\t2 1 0\tffffffff\n");
}

TEST(GeometryFile, BadFilesAreRefusedWithTheirReports) {
    const char kPoints[] = "point_array: 3\n\t0 0 0\n\t1 0 0\n\t0 0 1\n";
    // A zero count, including one that does not parse such as x, answers oz_unknown; the other
    // failures answer oz_ng. A good surface_array after an empty one does not rescue the load. In
    // the last case two rows are promised and one is given, so the report names row 1 of 2.
    struct Case {
        std::string text;
        ozResult answer;
        const char* report;
    } cases[] = {
        {std::string(kPoints) + "surface_array: 0\nsurface_array: 1\n\t0 1 2\t0\n", oz_unknown,
         "要素数が零のsurface_arrayを読み込もうとしました"},
        {"point_array: x\n\t0 0 0\nsurface_array: 1\n\t0 1 2\t0\n", oz_unknown,
         "要素数が零のpoint_arrayを読み込もうとしました"},
        {kPoints, oz_ng, "面データの読みこみに失敗しました。"},
        {"surface_array: 1\n\t0 1 2\t0\n", oz_ng, "点データの読みこみに失敗しました。"},
        {std::string(kPoints) + "surface_array: 1\n\t0 1\n", oz_ng, "ozSurface::scan():書式異常("},
        {std::string(kPoints) + "surface_array: 1\n\t0 0 2\t0\n", oz_ng, "cornerの設定に失敗しました"},
        {std::string(kPoints) + "surface_array: 1\n\tffffffff 1 2\t0\n", oz_ng, "cornerの設定に失敗しました"},
        {std::string("flag: 2\n") + kPoints + "surface_array: 1\n\t0 1 2\t0\n", oz_ng, "addressが設定済みです。"},
        {std::string(kPoints) + "surface_array: 2\n\t0 1 2\t0\n", oz_ng, "配列[1/2]の書式異常"},
    };
    // A fresh log, directory and geometry per case keep one case's report from satisfying the
    // next.
    for (const Case& c : cases) {
        ozTestLog log;
        ozTestDirectory dir;
        ozGeometry g;
        EXPECT_EQ(load_text(dir, g, c.text), c.answer) << c.text;
        EXPECT_TRUE(log.has(c.report)) << c.text;
        EXPECT_FALSE(g.is_ready());
        // Nothing of a failed load is ever written.
        EXPECT_FALSE(g.is_saveable());
        // No save is attempted here: the report comes from the is_saveable() call above, so that
        // call has to come first.
        EXPECT_TRUE(log.has("不正な形状をsaveしようとしました。"));
    }
}

// Unlike a bad surface row, a bad point row does not fail the load. Four values match neither the
// three-value nor the five-value form, so reading of the block stops there.
TEST(GeometryFile, ABadPointRowEndsItsBlockOnly) {
    ozTestLog log;
    ozTestDirectory dir;
    ozGeometry g;
    EXPECT_EQ(load_text(dir, g, "point_array: 3\n\t1 1 1\n\t1 2 3 4\n\t5 5 5\nsurface_array: 1\n\t0 1 2\tffffffff\n"),
              oz_ok);
    EXPECT_TRUE(log.has("ozPoint::scan():書式異常(\t1 2 3 4"));
    ozPointArray* pa = g.point_arrays.first();
    ASSERT_EQ(pa->count(), 3);
    EXPECT_EQ(pa->at(0)->position.x, 1.0f);
    // The array keeps the size from its header, but the 5 5 5 row is never read into it, so point
    // 2 stays at zero.
    EXPECT_EQ(pa->at(2)->position.x, 0.0f);
}

TEST(GeometryFile, ASetUpGeometryIsNotReadAgain) {
    ozTestLog log;
    ozTestDirectory dir;
    ozGeometry g;
    ASSERT_EQ(load_text(dir, g, kMapped), oz_ok);
    EXPECT_EQ(load_text(dir, g, kMapped), oz_ng);
    EXPECT_TRUE(log.has("addressが設定済みです。"));
    // Still one map and two point arrays: the refused load has added nothing to the geometry.
    EXPECT_EQ(g.maps.count(), 1);
    EXPECT_EQ(g.point_arrays.count(), 2);
}

TEST(GeometryList, SharesByNameAndSavesUnderThePrivateRoot) {
    ozTestLog log;
    ozTestDirectory dir;
    dir.write("data/public/models/panel.txt", kMapped);
    // Points without any surface_array, so this load fails.
    dir.write("data/public/bad.txt", "point_array: 1\n\t0 0 0\n");
    dir.write("data/private/bad.txt", "old\n");
    dir.write("data/private/models/.keep", "");
    ozGeometrys list;
    ozGeometry* first = nullptr;
    // oz_empty means the entry was just made and the caller must load it; oz_ok, as below, means
    // the name was already in the list.
    ASSERT_EQ(ozGeometry::open(list, "models", "panel.txt", &first), oz_empty);
    EXPECT_STREQ(first->name.c_str(), "models\\panel.txt");
    {
        ozHandle handle("models", "panel.txt", "r");
        ASSERT_EQ(first->load(handle), oz_ok);
    }
    ozGeometry* second = nullptr;
    // The trailing backslash makes no difference to the joined name, so the same geometry is
    // found.
    EXPECT_EQ(ozGeometry::open(list, "models\\", "panel.txt", &second), oz_ok);
    EXPECT_EQ(second, first);

    ozGeometry* bad = nullptr;
    ASSERT_EQ(ozGeometry::open(list, "", "bad.txt", &bad), oz_empty);
    {
        ozHandle handle("", "bad.txt", "r");
        EXPECT_NE(bad->load(handle), oz_ok);
    }
    ozGeometry* grid = nullptr;
    EXPECT_EQ(ozGeometrys::create(list, "models\\grid.txt", 2, 3, &grid), oz_ok);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(list.find("models\\grid.txt"), grid);
    // Starts non-null to show that create() clears the result when a dimension is zero. That call
    // still answers oz_ok but adds nothing, leaving panel, bad and grid in the list.
    ozGeometry* nothing = grid;
    EXPECT_EQ(ozGeometrys::create(list, "none.txt", 0, 3, &nothing), oz_ok);
    EXPECT_EQ(nothing, nullptr);
    EXPECT_EQ(list.count(), 3);

    // The good ones are written; the failed one leaves its file alone.
    EXPECT_EQ(ozGeometrys::save_all(list), oz_ng);
    EXPECT_EQ(dir.read("data/private/models/panel.txt"), kMappedSaved);
    EXPECT_EQ(dir.read("data/private/bad.txt"), "old\n");
    // A 2 by 3 grid has 6 points in rows of three, all at the origin, and (2-1)*(3-1) = 2 cells of
    // two triangles each. The first cell gives 0 1 3 and 4 3 1.
    EXPECT_EQ(dir.read("data/private/models/grid.txt"),
              "point_array: 6\n\t0 0 0 0 0\n\t0 0 0 0 0\n\t0 0 0 0 0\n\t0 0 0 0 0\n\t0 0 0 0 0\n\t0 0 0 0 0\n"
              "surface_array: 4\n\t0 1 3\t0\n\t4 3 1\t0\n\t1 2 4\t0\n\t5 4 2\t0\n");
}
