// Landforms: the files of a small landform, the parameter check, peaks,
// heights from a file, locations, texture coordinates, and the game's
// readers on the whole output.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "actors/ozSubj.h"
#include "foundation/ozObj.h"
#include "maker/ozMakeLand.h"
#include "maker/ozMakeTest.h"

namespace {

struct Land : ozMakeFixture {
    Land() {
        folder("mission/hill");
        folder("mission/facility");
    }

    // Runs a landform file through a one-line script.
    void landform(const std::string& text) {
        dir.write("data/public/land.txt", text);
        script("make.txt", "landform_filename:\tland.txt\n");
    }
    // Every file under the private root, by name.
    std::map<std::string, std::string> snapshot() {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("data/private"))
            if (entry.is_regular_file()) all[entry.path().string()] = dir.read(entry.path().string());
        return all;
    }
    // The rows of a geometry file's point array, as numbers.
    std::vector<std::vector<float>> points(const std::string& name) {
        std::vector<std::vector<float>> rows;
        std::istringstream in(file(name));
        std::string line;
        int left = 0;
        while (std::getline(in, line)) {
            if (line.rfind("point_array:", 0) == 0) {
                left = std::stoi(line.substr(12));
                continue;
            }
            if (left-- <= 0) continue;
            std::istringstream row(line);
            std::vector<float> values;
            float v;
            while (row >> v) values.push_back(v);
            rows.push_back(values);
        }
        return rows;
    }
};

const char kField2x2[] = "field:\t0 0 0 1000 0\t2 1 100\n";

}  // namespace

TEST_F(Land, AFlatLandformWithOneFacilityWritesItsFiles) {
    landform(std::string(kField2x2) +
             "facilities:\t1\n"
             "\thouse\t10 30\t0 20\t10 30\t@fill 80:80:80\n"
             "output_filename:\tmission\\hill\\land\n");
    EXPECT_EQ(file("mission/hill/land_sbj.txt"),
              "name:\t\t\tland\ntrigger_name:\t1\n\tinitial\nobject_name:\tland\ntexture_name:\tland\n"
              "flag:\t\t\t@static\n");
    EXPECT_EQ(file("mission/hill/land_obj.txt"),
              "name:\tland\n"
              "path:\tmission\\hill\n"
              "field:\t   0    0     0 1000    0  2 1  100\n"
              "part_filename:\tland_prt_0_0.txt\n"
              "part_filename:\tland_prt_0_1.txt\n"
              "part_filename:\tland_prt_1_0.txt\n"
              "part_filename:\tland_prt_1_1.txt\n"
              "complex: 1\n"
              "part_filename:\thouse_prt.txt\n"
              "box:\t   0    0    0\t 300    0  300\n");
    // Part files straight, without a last line end.
    EXPECT_EQ(file("mission/hill/land_prt_1_0.txt"), "name:\tland_prt_1_0\ngeometry_filename:\tland_geo_1_0.txt");
    // Seed 0 draws 513, 1862, 2527, 28, ...: point (1, 1) is the ninth and
    // tenth draw, 2649 and 3838 times 40 / 4096.
    EXPECT_EQ(file("mission/hill/land_geo_0_0.txt"),
              "point_array: 4\n"
              "\t   0\t   0\t   0\t   0.996\t   0.996\n"
              "\t   0\t   0\t 100\t   0.996\t   0.996\n"
              "\t 151\t   0\t   0\t   0.996\t   0.996\n"
              "\t 175\t   0\t 137\t   0.5\t   0.996\n"
              "surface_array: 2\n"
              "\t0\t1\t2\t0\n"
              "\t3\t2\t1\t0\n");
    EXPECT_EQ(file("mission/hill/house_prt.txt"),
              "name:\thouse\nflag:\t@offset\noffset:\t10 0 10  0 0 1  0 1 0  20 20 20\n"
              "geometry_filename:\t..\\facility\\fill_808080_geo.txt\n");
    EXPECT_TRUE(exists("mission/facility/fill_808080_geo.txt"));
    EXPECT_EQ(private_files(), 12);

    // Two runs give the same files.
    const auto first = snapshot();
    landform(std::string(kField2x2) +
             "facilities:\t1\n"
             "\thouse\t10 30\t0 20\t10 30\t@fill 80:80:80\n"
             "output_filename:\tmission\\hill\\land\n");
    EXPECT_EQ(snapshot(), first);
}

TEST_F(Land, AWholeLandformLoadsThroughTheGameReaders) {
    const std::string text =
        "field:\t1000 2000 -300 2500 0\t4 8 100\n"
        "water_geometry: 0 0 0\n"
        "seed: 7\n"
        "peak: 12\n"
        "peak_minimum: 200\n"
        "peak_maximum: 1800\n"
        "peak_slant: 0.4\n"
        "peak_radius: 6\n"
        "location: 16 16 -200\n"
        "landscape: lake  1500 2500 2500 3500  water\n"
        "landscape: field  1000 5000 2000 6000  grass\n"
        "facility_matrix:\ttown  3000 0 3000  3 2  100 100  0.4 0.8 1  @diagonal brick:32\n"
        "\t30\t40\t50\n"
        "\t20\t0\t10\n"
        "facilities:\t2\n"
        "\tmast\t4000 4010\t0 80\t4000 4010\t@plank wood:16\n"
        "\tpad\t4100 4200\t0 0\t4100 4200\t@fill 40:40:40\n"
        "output_filename:\tmission\\hill\\big\n";
    landform(text);
    EXPECT_EQ(reports("異常"), 0);
    const auto first = snapshot();
    landform(text);
    EXPECT_EQ(snapshot(), first);

    ozGeometrys geometries;
    ozHandle handle("mission\\hill", "big_obj.txt", "r");
    ozObject object(handle, "", geometries);
    ASSERT_EQ(object.load_result(), oz_ok);
    EXPECT_FALSE(is_global_failure());
    // 16 terrain parts, the mast (the pad is flat), five town boxes (one
    // cell has no height) and the two landscapes.
    EXPECT_EQ(object.parts.count(), 16 + 1 + 5 + 2);
    ASSERT_NE(object.field(), nullptr);
    EXPECT_EQ(object.field()->parts_per_side, 4);
    ASSERT_NE(object.complexes(), nullptr);
    EXPECT_EQ(object.complexes()->count(), 2);
    EXPECT_STREQ(object.parts.at(16)->name.text(), "mast(texture=wood)");
    EXPECT_STREQ(object.parts.at(22)->name.text(), "lake0(texture=water)");
    EXPECT_STREQ(object.parts.at(23)->name.text(), "field1(texture=grass)");
    for (ozPart* part = object.parts.first(); part; part = ozPartLink::next_of(part))
        EXPECT_NE(part->geometry(), nullptr) << part->name.text();

    ozHandle subject_file("mission\\hill", "big_sbj.txt", "r");
    ozSubject subject(subject_file, "");
    EXPECT_STREQ(subject.name.text(), "big");
    EXPECT_EQ(subject.flag.get(), 0x00ff0000u);
    EXPECT_STREQ(subject.trigger_names.at(0)->text(), "initial");
}

TEST_F(Land, TheCheckReportsTheFirstTestThatFails) {
    struct Case {
        const char* lines;
        const char* message;
    };
    const Case cases[] = {
        {"field:\t0 0 0 100 0\t1 1 -1\n", "頂点の間隔(-1.000000)が零以下です。"},
        {"field:\t0 0 0 100 0\t1 1 0\n", "頂点の間隔(0.000000)が零以下です。"},
        {"field:\t0 0 0 100 0\t-1 1 10\n", "１方向に並ぶpartの数(-1)が零以下です。"},
        {"field:\t0 0 0 100 0\t1 0 10\n", "part内に並ぶpolygonの数(0)が零以下です。"},
        {"field:\t0 0 0 100 0\t1 256 10\n", "part内に並ぶpolygonの数(256)が多すぎます"},
        {"field:\t0 0 0 100 0\t1 1 10\npeak_slant: -1\n", "傾斜が(-1.000000)がゼロ以下です。"},
        {"field:\t0 0 0 100 0\t1 1 10\npeak: -2\n", "頂上の数が(-2)が零以下です。"},
        {"field:\t0 0 100 50 0\t1 1 10\n", "高度の大小関係(50.000000<100.000000)が逆転しています。"},
        {"field:\t0 0 0 100 0\t1 1 10\npeak_minimum: 9\npeak_maximum: 3\n",
         "乱数の大小関係(9.000000<3.000000)が逆転しています。"},
        {"field:\t0 0 0 100 200\t1 1 10\n", "初期高度(200.000000)が最高高度(100.000000)より高くなっています。"},
        {"field:\t0 0 100 200 50\t1 1 10\n", "初期高度(50.000000)が最低高度(100.000000)より低くなっています。"},
        {"field:\t0 0 0 100 0\t1 1 10\ntexture_division: 0\n", "テクスチャの分割数(0)が1より小さくなっています。"},
    };
    for (const Case& c : cases) {
        landform(std::string(c.lines) + "output_filename:\tmission\\hill\\bad\n");
        EXPECT_EQ(reports(c.message), 1) << c.lines;
    }
    EXPECT_EQ(reports("ファイル(land.txt)のloadに失敗しました"), int(std::size(cases)));
    EXPECT_EQ(private_files(), 0);
    // A landform file that is not there.
    script("make.txt", "landform_filename:\tnone.txt\n");
    EXPECT_EQ(reports("ファイル(none.txt)を開けません"), 1);
}

TEST_F(Land, MapLinesTakeTheirFieldsAndNeedAnOutputName) {
    run("@map 0 0 2 4 100 0 0 0 1000 0 0 mission\\hill\\m");
    EXPECT_TRUE(exists("mission/hill/m_obj.txt"));
    EXPECT_EQ(points("mission/hill/m_geo_1_1.txt").size(), 25u);
    EXPECT_EQ(reports("landform start"), 1);
    EXPECT_EQ(reports("landform end"), 1);
    // Twelve numbers and no name: the fields are reported, then the name.
    run("@map 0 0 2 4 100 0 0 0 1000 0 0");
    EXPECT_EQ(reports("パラメータ(@map 0 0 2 4 100 0 0 0 1000 0 0)が異常です。"), 1);
    EXPECT_EQ(reports("ozLandform::exec:出力ファイルが未設定です"), 1);
    // A name without a folder, and a folder that is not there.
    run("@map 0 0 1 1 100 0 0 0 1000 0 0 alone");
    EXPECT_EQ(reports("出力ファイル名(alone)にディレクトリがありません"), 1);
    run("@map 0 0 1 1 100 0 0 0 1000 0 0 mission\\none\\m");
    EXPECT_EQ(private_files(), 10);
}

TEST_F(Land, PeaksRiseInRingsAndImpossiblePeaksEnd) {
    // N = 9 and three rings: both centre draws have a range of -1, the
    // centre is (5, 5); rings fall by the drop of 100 m.
    run("@map 0 0 2 4 100 1 1 0 1000 300 300 mission\\hill\\p");
    EXPECT_EQ(reports("乱数の範囲が小さすぎます(-1)"), 2);
    // Point (5, 5) is point 6 of part (1, 1); (5, 4) one ring out, (5, 7)
    // two rings out along an odd row.
    const auto part = points("mission/hill/p_geo_1_1.txt");
    ASSERT_EQ(part.size(), 25u);
    EXPECT_EQ(part[6][1], 300.0f);
    EXPECT_EQ(part[5][1], 200.0f);
    EXPECT_EQ(part[8][1], 100.0f);
    EXPECT_EQ(part[9][1], 0.0f);

    // No height in the draw range reaches the drop: the loop ends with a
    // report, and the files are still written.
    run("@map 0 0 2 4 100 1 3 0 1000 10 10 mission\\hill\\q");
    EXPECT_EQ(reports("ozLandform::exec():頂上の高さ(10.000000〜10.000000)が一段の落差(100.000000)に届かず、1個目"
                      "からの頂上を作れません"),
              1);
    EXPECT_TRUE(exists("mission/hill/q_obj.txt"));
    // Peaks without a slant.
    run("@map 0 0 2 4 100 0 3 0 1000 10 20 mission\\hill\\r");
    EXPECT_EQ(reports("では頂上を作れません"), 1);
}

TEST_F(Land, HeightsComeFromAFileAndLocationsOverrideThem) {
    // N = 5: a file of 3 x 3 samples, the first row next to the far edge.
    const int16_t samples[9] = {0, -1, 7, 100, 200, 300, 400, 500, 600};
    dir.write("data/public/short.bin", "abc");
    {
        std::ofstream out("data/public/h.bin", std::ios::binary);
        for (int16_t s : samples) {
            const unsigned char bytes[2] = {uint8_t(uint16_t(s) & 0xff), uint8_t(uint16_t(s) >> 8)};
            out.write(reinterpret_cast<const char*>(bytes), 2);
        }
    }
    landform("field:\t0 0 -100 1000 0\t1 4 100\ntopography_filename:\th.bin\nlocation: 3 3 -100\n"
             "location: 9 0 5\nlocation: 1 1 999\noutput_filename:\tmission\\hill\\t\n");
    const auto rows = points("mission/hill/t_geo_0_0.txt");
    ASSERT_EQ(rows.size(), 25u);
    // Sample (r, c) lands on point (c + 1, 3 - r): point (i, j) is row 5i + j.
    EXPECT_EQ(rows[5 * 1 + 3][1], 50.0f);   // 0 -> 50
    EXPECT_EQ(rows[5 * 2 + 3][1], -1.0f);   // negative samples stay
    EXPECT_EQ(rows[5 * 3 + 3][1], -100.0f);  // the first location
    EXPECT_EQ(rows[5 * 1 + 1][1], 450.0f);  // the location after the bad one is not applied
    EXPECT_EQ(rows[0][1], 0.0f);            // edges keep the base altitude
    EXPECT_EQ(reports("set_location():不正なlocation(9,0)です"), 1);
    // The sea floor at the minimum takes the top of the texture.
    EXPECT_FLOAT_EQ(rows[5 * 3 + 3][4], 0.996f);

    for (const char* name : {"short.bin", "none.bin"}) {
        landform(std::string("field:\t0 0 -100 1000 0\t1 4 100\ntopography_filename:\t") + name +
                 "\noutput_filename:\tmission\\hill\\u\n");
        for (const auto& row : points("mission/hill/u_geo_0_0.txt")) EXPECT_EQ(row[1], 0.0f) << name;
    }
    EXPECT_EQ(reports("set_topography():データの読み込みに失敗しました"), 1);
    EXPECT_EQ(reports("set_topography():ファイル(none.bin)を開けません"), 1);
}

TEST_F(Land, TextureCoordinatesFollowHeightAndWaterLine) {
    landform("field:\t0 0 -100 1000 0\t1 4 100\ntexture_division: 128\nwater_line: 0.5\n"
             "location: 1 1 1000\nlocation: 1 2 -100\nlocation: 1 3 -50\noutput_filename:\tmission\\hill\\w\n");
    const auto rows = points("mission/hill/w_geo_0_0.txt");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_FLOAT_EQ(rows[6][4], 0.004f);  // the top of the range
    EXPECT_FLOAT_EQ(rows[7][4], 0.996f);  // the sea floor at the minimum
    EXPECT_FLOAT_EQ(rows[8][4], 0.748f);  // half way down: (0.5 + 0.99609375) / 2
    EXPECT_FLOAT_EQ(rows[16][4], 0.5f);   // sea level
    EXPECT_FLOAT_EQ(rows[0][3], 0.996f);  // edges face nowhere
}

TEST_F(Land, TheSampleMakeScriptWritesAWorldTheGameReads) {
    const std::filesystem::path sample = std::filesystem::path(OZ_TEST_DATA) / ".." / ".." / "data" / "public";
    std::filesystem::create_directories("data/public/mission");
    for (const char* name : {"mission/campaign2_make.txt", "mission/campaign2_land.txt"})
        std::filesystem::copy_file(sample / name, std::filesystem::path("data/public") / name);
    folder("mission/campaign2");
    ozMakeFilename make;
    make.set("mission\\campaign2_make.txt");
    ASSERT_EQ(make.make_script(""), oz_ok);
    EXPECT_EQ(reports("]"), reports("landform end"));  // nothing else was reported

    ozGeometrys geometries;
    ozHandle handle("", "mission\\campaign2\\land_obj.txt", "r");
    ozObject object(handle, "", geometries);
    ASSERT_EQ(object.load_result(), oz_ok);
    EXPECT_EQ(object.parts.count(), 36 + 2 + 6);
    ASSERT_NE(object.complexes(), nullptr);
    EXPECT_EQ(object.complexes()->count(), 2);
    // The land enters by its own trigger; the depots, ground targets of the
    // other side, by the one the script names.
    const struct {
        const char* file;
        const char* trigger;
        uint32_t flag;
    } subjects[] = {{"land_sbj.txt", "initial", 0x00ff0000u},
                    {"DEPOT_1_sbj.txt", "START", 0x30000000u},
                    {"DEPOT_2_sbj.txt", "START", 0x30000000u},
                    {"DEPOT_3_sbj.txt", "START", 0x30000000u}};
    for (const auto& s : subjects) {
        ozHandle file("mission\\campaign2", s.file, "r");
        ozSubject subject(file, "");
        ASSERT_TRUE(subject.name.is_set()) << s.file;
        EXPECT_STREQ(subject.trigger_names.at(0)->text(), s.trigger) << s.file;
        EXPECT_EQ(subject.flag.get(), s.flag) << s.file;
    }

    // The world the player's game reads is committed under the public
    // root: it must be the one the script makes, file for file.
    const std::filesystem::path made = "data/private/mission/campaign2";
    const std::filesystem::path kept = sample / "mission" / "campaign2";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(made)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(dir.read(entry.path().string()), dir.read((kept / name).string())) << name;
        ++files;
    }
    int committed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kept))
        if (entry.is_regular_file()) ++committed;
    EXPECT_EQ(files, committed);
    // Its facility files, in the folder the landforms beside it share.
    int facilities = 0;
    for (const auto& entry : std::filesystem::directory_iterator("data/private/mission/facility")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(dir.read(entry.path().string()), dir.read((sample / "mission" / "facility" / name).string())) << name;
        ++facilities;
    }
    EXPECT_EQ(facilities, 3);
}
