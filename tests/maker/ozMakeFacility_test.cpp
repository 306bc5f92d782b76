// Facility files, facilities and matrices, and landscapes.
#include <gtest/gtest.h>

#include "foundation/ozGeom.h"
#include "foundation/ozObj.h"
#include "maker/ozMakeLand.h"
#include "maker/ozMakeTest.h"

namespace {

// The fixture under these tests runs either the facility classes directly or a whole landform file
// through a one-line script. It then judges the outcome by the files below the private root and by
// the text of the reports, since landform() itself returns nothing.
struct Facility : ozMakeFixture {
    Facility() {
        // Both folders are made before any run, because a landform aimed at a folder that does not
        // exist leaves no files there.
        folder("mission/town");
        folder("mission/facility");
    }
    // Each call overwrites land.txt and make.txt, so a test may call it repeatedly. The reports of
    // earlier calls still count afterwards.
    void landform(const std::string& text) {
        dir.write("data/public/land.txt", text);
        script("make.txt", "landform_filename:\tland.txt\n");
    }
};

// One part of 4 polygons per side gives N = 1 * 4 + 1 = 5 points per side, 100 apart. The altitude
// starts at 0 in a range of 0 to 1000, and without peaks it stays flat.
const char kFlat[] = "field:\t0 0 0 1000 0\t1 4 100\n";
const char kOut[] = "output_filename:\tmission\\town\\land\n";

}  // namespace

TEST_F(Facility, CubeFilesByTypeAndParameters) {
    ozFacilityFileLink files;
    EXPECT_EQ(files.enter(oz_facility_fill, "80:80:80"), oz_ok);
    // The three parts are hexadecimal and may have one digit: 5, a and ff become 050aff in the
    // file name.
    EXPECT_EQ(files.enter(oz_facility_fill, "5:a:ff"), oz_ok);
    // Only the texture division names a diagonal file.
    EXPECT_EQ(files.enter(oz_facility_diagonal, "brick:64"), oz_ok);
    EXPECT_EQ(files.enter(oz_facility_diagonal, "stone:64"), oz_ok);
    EXPECT_EQ(files.enter(oz_facility_plank, "wood:2"), oz_ok);
    // Five texts make four files: the two diagonals differ only in texture, which is not part of
    // the file name, so the second adds nothing.
    EXPECT_EQ(files.count(), 4);
    EXPECT_EQ(files.output("mission\\town"), oz_ok);
    // Each pair of triangles is one face of the unit cube with its own shade of the colour. The
    // values fit a factor per face with the fraction dropped: 0x80 is 128, 128 * 0.8 = 102.4 gives
    // 66, and 128 * 0.6 = 76.8 gives 4c.
    EXPECT_EQ(file("mission/facility/fill_808080_geo.txt"),
              "flag:\t@fill\n"
              "point_array: 8\n"
              "\t   0\t   0\t   0\t   0\t   0\n\t   1\t   0\t   0\t   0\t   0\n"
              "\t   0\t   1\t   0\t   0\t   0\n\t   1\t   1\t   0\t   0\t   0\n"
              "\t   0\t   0\t   1\t   0\t   0\n\t   1\t   0\t   1\t   0\t   0\n"
              "\t   0\t   1\t   1\t   0\t   0\n\t   1\t   1\t   1\t   0\t   0\n"
              "surface_array: 12\n"
              "\t0\t2\t3\tff666666\n\t3\t1\t0\tff666666\n"
              "\t1\t3\t7\tff4c4c4c\n\t7\t5\t1\tff4c4c4c\n"
              "\t5\t7\t6\tff404040\n\t6\t4\t5\tff404040\n"
              "\t4\t6\t2\tff595959\n\t2\t0\t4\tff595959\n"
              "\t2\t6\t7\tff737373\n\t7\t3\t2\tff737373\n"
              "\t1\t5\t4\tff333333\n\t4\t0\t1\tff333333\n");
    // Zero-padded, so the name is one word.
    EXPECT_TRUE(exists("mission/facility/fill_050aff_geo.txt"));
    const std::string diagonal = file("mission/facility/diagonal_64_geo.txt");
    // The texture coordinates stay half a division away from the border: 0.5 / 64 = 0.0078,
    // printed as 0.008, and 1 - 0.0078 as 0.992. Comparing rfind(..., 0) with 0 tests only the
    // start of the file.
    EXPECT_EQ(diagonal.rfind("point_array: 8\n\t   0\t   0\t   0\t   0.008\t   0.992\n", 0), 0u) << diagonal;
    EXPECT_NE(diagonal.find("\t0\t2\t3\t0\n"), std::string::npos);
    const std::string plank = file("mission/facility/plank_2_geo.txt");
    EXPECT_EQ(plank.rfind("map:\n\t  -0.5\t   0\t   1.5\n\t   3.5\t   0\t   1.5\n\t  -0.5\t   0\t  -2.5\nmap:\n", 0), 0u)
        << plank;
    // Here the last column is a small number that differs by face, not a colour as in the fill
    // file: the top face (points 2, 6, 7 at y = 1) has 0 and the face at z = 0 has 5.
    EXPECT_NE(plank.find("\t2\t6\t7\t0\n"), std::string::npos);
    EXPECT_NE(plank.find("\t0\t2\t3\t5\n"), std::string::npos);
    // Named as the part files name them, from the landform's folder.
    for (const char* name : {"..\\facility\\fill_808080_geo.txt", "..\\facility\\diagonal_64_geo.txt",
                             "..\\facility\\plank_2_geo.txt"}) {
        ozGeometry g;
        ozHandle handle("mission\\town", name, "r");
        EXPECT_EQ(g.load(handle), oz_ok) << name;
    }
}

TEST_F(Facility, ParameterTextsTheirTypeCannotTakeAreRefused) {
    struct Case {
        int32_t type;
        const char* text;
        const char* message;
    };
    // Each row breaks one rule: a texture is required, the division must be a number above zero, a
    // fill needs three parts, and each part must fit a byte. Since the parts are hexadecimal, 100
    // is 256, one too many.
    const Case cases[] = {
        {oz_facility_diagonal, "64", "ozFacilityFile::set():diagonalの書式(64)異常"},
        {oz_facility_diagonal, "brick:0", "ozFacilityFile::set():diagonalの書式(brick:0)異常"},
        {oz_facility_plank, "wood:x", "ozFacilityFile::set():plankの書式(wood:x)異常"},
        {oz_facility_fill, "80:80", "ozFacilityFile::set():fillの書式(80:80)異常"},
        {oz_facility_fill, "100:0:0", "ozFacilityFile::set():fillの書式(100:0:0)異常"},
        {7, "a:1", "ozFacilityFile::set():種別(7)異常"},
    };
    for (const Case& c : cases) {
        ozFacilityFile f;
        EXPECT_EQ(f.set(c.type, c.text), oz_unknown) << c.text;
        EXPECT_EQ(reports(c.message), 1) << c.text;
        char name[64];
        // After a refused set() the object has no name and writes nothing; both later calls fail
        // instead of falling back to a default file.
        EXPECT_EQ(f.file_name(name, sizeof name), oz_unknown);
        EXPECT_EQ(f.output("mission\\town"), oz_unknown);
    }
    EXPECT_EQ(private_files(), 0);
}

TEST_F(Facility, MatricesSpreadOneBoxPerCellFromTheFarRowDown) {
    ozFacilityMatrix m;
    // The header alone returns oz_continue, because the one row it announces is still to come; the
    // last row turns the result into oz_ok.
    ASSERT_EQ(m.scan_line("facility_matrix:\tblk  0 10 0  2 1  100 100  0.5 0.5  1  @fill 80:80:80\n", 0),
              oz_continue);
    ASSERT_EQ(m.scan_line("\t30\t40\n", 1), oz_ok);
    // The caller owns the array that spread() returns.
    std::unique_ptr<ozFacilityArray> spread(m.spread());
    ASSERT_TRUE(spread);
    ASSERT_EQ(spread->count(), 2);
    char line[oz_line_size];
    ASSERT_EQ(spread->at(0)->print(line), oz_ok);
    // With both width ratios at 0.5, the box in a 100 wide cell is 50 wide and centred, so it runs
    // from 25 to 75. Its height starts at the base: 10 to 10 + 30 = 40.
    EXPECT_STREQ(line, "\tblk_0_0\t25.000000 75.000000\t10.000000 40.000000\t25.000000 75.000000\t@fill 80:80:80\n");
    ASSERT_EQ(spread->at(1)->print(line), oz_ok);
    // The next cell starts 100 further along x, hence 125 to 175, and its own value gives the top,
    // 10 + 40 = 50.
    EXPECT_STREQ(line,
                 "\tblk_1_0\t125.000000 175.000000\t10.000000 50.000000\t25.000000 75.000000\t@fill 80:80:80\n");
    EXPECT_EQ(m.print_line(line, 1), oz_ok);
    EXPECT_STREQ(line, "\t30.000000\t40.000000\n");

    // Two rows: the first line is row j = 1.
    ozFacilityMatrix two;
    two.scan_line("facility_matrix:\tt  0 0 0  1 2  10 10  0.4 0.8  1  @fill 1:2:3\n", 0);
    two.scan_line("\t5\n", 1);
    EXPECT_EQ(two.scan_line("\t9\n", 2), oz_ok);
    std::unique_ptr<ozFacilityArray> rows(two.spread());
    // Names end in column and row. The value 5 was read first, so it belongs to row 1 and comes
    // out ahead of row 0.
    EXPECT_STREQ(rows->at(0)->name.text(), "t_0_1");
    EXPECT_EQ(rows->at(0)->box.p1.y, 5.0f);
    EXPECT_STREQ(rows->at(1)->name.text(), "t_0_0");

    // A short row names the first missing value; bad headers are refused.
    ozFacilityMatrix short_row;
    short_row.scan_line("facility_matrix:\ts  0 0 0  3 1  10 10  0.4 0.8  1  @fill 1:2:3\n", 0);
    EXPECT_EQ(short_row.scan_line("\t1\t2\n", 1), oz_unknown);
    EXPECT_EQ(reports("ozFacilityMatrix:データ(\t1\t2)に3番目の項目がありません"), 1);
    // The first header has no columns, the second a type without parameters.
    for (const char* header : {"facility_matrix:\tz  0 0 0  0 1  10 10  0.4 0.8  1  @fill 1:2:3\n",
                               "facility_matrix:\tz  0 0 0  1 1  10 10  0.4 0.8  1  @fill\n"}) {
        ozFacilityMatrix bad;
        EXPECT_EQ(bad.scan_line(header, 0), oz_unknown);
    }
    EXPECT_EQ(reports("ozFacilityMatrix:書式("), 2);
    ozFacilityMatrix unknown;
    EXPECT_EQ(unknown.scan_line("facility_matrix:\tu  0 0 0  1 1  10 10  0.4 0.8  1  @tower x:1\n", 0), oz_unknown);
    EXPECT_EQ(reports("facility(u)で未定義の種別(@tower)"), 1);
}

TEST_F(Facility, FlatBoxesAndRefusedArraysWriteNoPart) {
    // pad and mat have equal lower and upper heights, so neither gives a part. The two arrays
    // after them are refused for their type and their parameters.
    landform(std::string(kFlat) +
             "facilities:\t2\n"
             "\tpad\t0 10\t0 0\t0 10\t@fill 10:10:10\n"
             "\tmat\t0 10\t5 5\t0 10\t@fill 10:10:10\n"
             "facilities:\t1\n"
             "\tbad\t0 10\t0 10\t0 10\t@tower 10:10:10\n"
             "facilities:\t1\n"
             "\tbare\t0 10\t0 10\t0 10\t@diagonal 64\n" +
             kOut +
             // The file ends inside the array.
             "facilities:\t2\n"
             "\tshort\t0 10\t0 10\t0 10\t@fill 10:10:10\n");
    const std::string object = file("mission/town/land_obj.txt");
    // The number after complex: counts the part lines that follow it; box: coming next shows there
    // are none.
    EXPECT_NE(object.find("complex: 0\nbox:"), std::string::npos) << object;
    EXPECT_EQ(object.find("complex: 1"), std::string::npos);
    EXPECT_EQ(reports("facility(bad)で未定義の種別(@tower)"), 1);
    EXPECT_EQ(reports("ozFacilityFile::set():diagonalの書式(64)異常"), 1);
    // Entries count from zero, so 1/2 is the second of two, the one the file lacks. The object
    // file checked above is written all the same.
    EXPECT_EQ(reports("配列[1/2]の書式異常"), 1);
    EXPECT_FALSE(exists("mission/town/pad_prt.txt"));
    EXPECT_FALSE(exists("mission/facility/fill_0a0a0a_geo.txt"));
}

TEST_F(Facility, TexturedFacilitiesNameTheirTexture) {
    landform(std::string(kFlat) + "facilities:\t2\n\tt1\t0 10\t0 10\t0 10\t@diagonal brick:64\n"
                                  "\tt2\t0 10\t0 10\t0 10\t@plank wood:8\n" + kOut);
    // The texture goes into the part's name, not into the geometry file, which is why parts with
    // different textures can use the same cube. The offset line holds the corner, two axes and the
    // box's size.
    EXPECT_EQ(file("mission/town/t1_prt.txt"),
              "flag:\t@individual\nname:\tt1(texture=brick)\nflag:\t@offset\n"
              "offset:\t0 0 0  0 0 1  0 1 0  10 10 10\ngeometry_filename:\t..\\facility\\diagonal_64_geo.txt\n");
    EXPECT_NE(file("mission/town/t2_prt.txt").find("name:\tt2(texture=wood)\n"), std::string::npos);
    EXPECT_TRUE(exists("mission/facility/plank_8_geo.txt"));
}

TEST_F(Facility, LandformsBesideEachOtherShareTheirFacilityFiles) {
    folder("mission/village");
    for (const char* name : {"town", "village"})
        landform(std::string(kFlat) +
                 "facilities:\t2\n\thall\t0 10\t0 10\t0 10\t@fill 80:80:80\n"
                 "\twall\t20 30\t0 10\t0 10\t@diagonal brick:64\n" +
                 "output_filename:\tmission\\" + name + "\\land\n");
    EXPECT_EQ(reports("]"), reports("landform end"));  // nothing else was reported
    EXPECT_TRUE(exists("mission/facility/fill_808080_geo.txt"));
    EXPECT_TRUE(exists("mission/facility/diagonal_64_geo.txt"));
    EXPECT_FALSE(exists("mission/town/fill_808080_geo.txt"));
    EXPECT_FALSE(exists("mission/village/fill_808080_geo.txt"));
    // The game reads both landforms from the public root, their facilities'
    // cubes through the names their part files give: one geometry of each
    // kind for both.
    std::filesystem::rename("data/private/mission", "data/public/mission");
    // This collection outlives both objects, because the geometry pointers are compared after the
    // loop has destroyed them.
    ozGeometrys geometries;
    const ozGeometry* cube[2] = {};
    int k = 0;
    for (const char* name : {"mission\\town\\land_obj.txt", "mission\\village\\land_obj.txt"}) {
        ozHandle handle("", name, "r");
        ozObject object(handle, "", geometries);
        ASSERT_EQ(object.load_result(), oz_ok) << name;
        const ozPart* hall = nullptr;
        for (ozPart* p = object.parts.first(); p; p = ozPartLink::next_of(p))
            if (p->geometry_filename.is_set() &&
                std::string(p->geometry_filename.text()) == "..\\facility\\fill_808080_geo.txt")
                hall = p;
        ASSERT_NE(hall, nullptr) << name;
        ASSERT_NE(hall->geometry(), nullptr) << name;
        EXPECT_EQ(hall->geometry()->point_arrays.first()->count(), 8) << name;
        cube[k++] = hall->geometry();
    }
    // This compares addresses, not contents: the same relative name, read from two different
    // folders, must lead to one loaded geometry.
    EXPECT_EQ(cube[0], cube[1]);
    geometries.release_all();
}

TEST_F(Facility, AFacilityFileThatWouldLeaveThePrivateRootIsRefused) {
    // A landform at the top of the root: its facility folder would lie
    // outside it.
    landform(std::string(kFlat) + "facilities:\t1\n\thall\t0 10\t0 10\t0 10\t@fill 80:80:80\n" +
             "output_filename:\t.\\land\n");
    EXPECT_EQ(reports("のファイル(..\\facility\\fill_808080_geo.txt)をモード(w)で開けません。"), 1);
    // The folder would sit beside data/private, so the path is checked from the working directory.
    EXPECT_FALSE(std::filesystem::exists("data/facility"));
    // Only the facility file is lost; the landform's own files are still written.
    EXPECT_TRUE(exists("land_obj.txt"));
}

TEST_F(Facility, LandscapesTakeTheTrianglesStrictlyInsideAndNumberByPosition) {
    // N = 5, spacing 100: interior x lie from 150 on, z from 100 on.
    landform(std::string(kFlat) +
             "landscape: forest  5000 6000 5000 6000  trees\n"
             "landscape: lake  0 600 100 600  water\n"
             "landscape: pond  0 600 -1 600  mud\n" +
             kOut);
    // The forest lies far outside the field and holds no triangle, so it gets no part, yet it uses
    // up number 0. The lake is therefore 1 and the pond 2.
    EXPECT_FALSE(exists("mission/town/forest0_prt.txt"));
    EXPECT_EQ(file("mission/town/lake1_prt.txt"),
              "flag:\t@individual\nname:\tlake1(texture=water)\ngeometry_filename:\tlake1_geo.txt\n");
    const std::string object = file("mission/town/land_obj.txt");
    EXPECT_NE(object.find("part_filename:\tland_prt_0_0.txt\npart_filename:\tlake1_prt.txt\n"
                          "part_filename:\tpond2_prt.txt\nbox:"),
              std::string::npos)
        << object;
    const std::string lake = file("mission/town/lake1_geo.txt");
    // The map lists three corners of the lake's rectangle at height 0: (0, 600), (600, 600) and
    // (0, 100) in x and z.
    EXPECT_EQ(lake.rfind("map:\n\t0 0 600\n\t600 0 600\n\t0 0 100\nsurface_array: ", 0), 0u) << lake;
    // Triangles on the edge z = 0 stay with the terrain, or go to the pond
    // that holds them; x = 0 lies on both rectangles' edge.
    const std::string terrain = file("mission/town/land_geo_0_0.txt");
    // Point (i, j) has index 5i + j, so this triangle joins (0, 0), (0, 1) and (1, 0). It touches
    // x = 0, which is not strictly inside either rectangle.
    EXPECT_NE(terrain.find("\t0\t1\t5\t0\n"), std::string::npos);
    EXPECT_NE(terrain.find("ffffffff"), std::string::npos);

    ozLandscape l;
    // The arguments are terrain point numbers. exec() renumbers them from zero in order of first
    // appearance: 7, 3, 9, 9, 3, 4 becomes 7, 3, 9, 4, so the shared points 3 and 9 count once.
    l.add_surface(7, 3, 9);
    l.add_surface(9, 3, 4);
    // index() has no answer until exec() has run; it reports that and returns -1, the same value
    // as for a point that was not added, such as 5 below.
    EXPECT_EQ(l.index(7), -1);
    EXPECT_EQ(reports("ozLandscape::index():execが未実行です"), 1);
    ASSERT_EQ(l.exec(), oz_ok);
    EXPECT_EQ(l.point_count(), 4);
    EXPECT_EQ(l.index(7), 0);
    EXPECT_EQ(l.index(3), 1);
    EXPECT_EQ(l.index(9), 2);
    EXPECT_EQ(l.index(4), 3);
    EXPECT_EQ(l.index(5), -1);
    EXPECT_EQ(reports("ozLandscape::index():インデックスの決定に失敗しました"), 1);
    // exec() may run only once per object; a second call is reported and refused.
    EXPECT_EQ(l.exec(), oz_ng);
    EXPECT_EQ(reports("ozLandscape::exec():多重実行"), 1);
}
