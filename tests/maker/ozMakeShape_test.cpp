// Shape generators: exact files, lines that are refused, and the geometry
// reader on what they write.
#include <gtest/gtest.h>

#include "foundation/ozGeom.h"
#include "maker/ozMakeTest.h"

namespace {

using Shape = ozMakeFixture;

// The scene rows that cage, fan, shell and arc share, compared digit for digit at three decimals.
// The sky command writes its own map, so its test does not use this.
const char kHead[] = "map:\n\t0.000\t0.000\t0.000\n\t1.000\t0.000\t0.000\n\t0.000\t0.000\t-1.000\n";

}  // namespace

// Runs each command, then compares the whole file. Cage and arc repeat their first point at the
// end, so 4 segments give 5 points and 2 give 3.
TEST_F(Shape, MembersWriteTheirPointsAndSurfaces) {
    struct Case {
        const char* line;
        const char* file;
        std::string text;
    };
    const std::string ring = "surface_array: %\n";
    // The fan puts its centre first and then its closed rim: 1 segment gives 1 + 2 = 3 points. The
    // shell writes an inner and outer point per segment and closes by index instead: 2 segments
    // give 4 points, and the third surface names 0 and 1 again. The minus in -0.000 counts, since
    // the match is exact.
    const Case cases[] = {
        {"@cage 4 1 2 3 10 cage.txt", "cage.txt",
         std::string("flag:\t@cage\n") + kHead +
             "point_array: 5\n"
             "\t1.000\t2.000\t13.000\n"
             "\t11.000\t2.000\t3.000\n"
             "\t1.000\t2.000\t-7.000\n"
             "\t-9.000\t2.000\t3.000\n"
             "\t1.000\t2.000\t13.000\n"
             "surface_array: 5\n"
             "\t0\tffffffff\tffffffff\t0\n\t1\tffffffff\tffffffff\t0\n\t2\tffffffff\tffffffff\t0\n"
             "\t3\tffffffff\tffffffff\t0\n\t4\tffffffff\tffffffff\t0\n"},
        {"@fan 1 0 0 0 2 fan.txt", "fan.txt",
         std::string("flag:\t@fan\n") + kHead +
             "point_array: 3\n\t0.000\t0.000\t0.000\n\t0.000\t-2.000\t0.000\n\t0.000\t-2.000\t0.000\n"
             "surface_array: 3\n"
             "\t0\tffffffff\tffffffff\t0\n\t1\tffffffff\tffffffff\t0\n\t2\tffffffff\tffffffff\t0\n"},
        {"@shell 2 0 0 50 1 2 shell.txt", "shell.txt",
         std::string("flag:\t@shell\n") + kHead +
             "point_array: 4\n\t0.000\t-1.000\t0.000\n\t0.000\t-2.000\t0.000\n"
             "\t-0.000\t1.000\t0.000\n\t-0.000\t2.000\t0.000\n"
             "surface_array: 3\n"
             "\t0\t1\tffffffff\t0\n\t2\t3\tffffffff\t0\n\t0\t1\tffffffff\t0\n"},
        {"@arc 2 0 0 0 1 arc.txt", "arc.txt",
         std::string("flag:\t@arc\n") + kHead +
             "point_array: 3\n\t0.000\t-1.000\t0.000\n\t-0.000\t1.000\t0.000\n\t0.000\t-1.000\t0.000\n"
             "surface_array: 3\n"
             "\t0\tffffffff\tffffffff\t0\n\t1\tffffffff\tffffffff\t0\n\t2\tffffffff\tffffffff\t0\n"},
    };
    for (const Case& c : cases) {
        run(c.line);
        EXPECT_EQ(file(c.file), c.text) << c.line;
    }
    // Three steps take four points each, 12 in all, and two surfaces each, 6 in all. Just the
    // start of each block is matched here, not the whole file.
    run("@stair 3 0 0 0 1 1 2 stair.txt");
    const std::string stair = file("stair.txt");
    EXPECT_NE(stair.find("point_array: 12\n\t-3.000\t0.000\t1.000\n\t-1.000\t0.000\t1.000\n"
                         "\t1.000\t0.000\t1.000\n\t3.000\t0.000\t1.000\n"),
              std::string::npos)
        << stair;
    EXPECT_NE(stair.find("surface_array: 6\n\t0\t1\tffffffff\t0\n"), std::string::npos);
    // Indices are written in hexadecimal: a and b are 10 and 11, the last two of the 12 points.
    EXPECT_NE(stair.find("\ta\tb\tffffffff\t0\n"), std::string::npos);
    EXPECT_EQ(reports("引数の解析"), 0);
}

// Two segments with rows at heights 50 and 0 give four points, and the cap centre is index 4. Each
// segment has one cap triangle and two wall triangles, so 2 * 3 = 6 surfaces. The lower half
// negates y, which would turn each triangle over; the reversed index order turns it back.
TEST_F(Shape, SkyHalvesShareTheMapAndWindOppositeWays) {
    run("@sky 2 100 100 100 0 50 258 up.txt low.txt");
    // The numbers agree with size * 258 / (258 - 2): 100 gives 100.78 and 50 gives 50.39.
    const std::string map = "map:\n\t-100.78\t50.39\t0.00\n\t100.78\t50.39\t0.00\n\t-100.78\t-50.39\t0.00\n";
    EXPECT_EQ(file("up.txt"), map +
                                  "point_array: 5\n"
                                  "\t0.00\t50.00\t100.00\n\t0.00\t0.00\t100.00\n"
                                  "\t-0.00\t50.00\t-100.00\n\t-0.00\t0.00\t-100.00\n"
                                  "\t0.00\t50.00\t0.00\n"
                                  "surface_array: 6\n"
                                  "\t4\t2\t0\t0\n\t0\t2\t3\t0\n\t3\t1\t0\t0\n"
                                  "\t4\t0\t2\t0\n\t2\t0\t1\t0\n\t1\t3\t2\t0\n");
    EXPECT_EQ(file("low.txt"), map +
                                   "point_array: 5\n"
                                   "\t0.00\t-50.00\t100.00\n\t0.00\t0.00\t100.00\n"
                                   "\t-0.00\t-50.00\t-100.00\n\t-0.00\t0.00\t-100.00\n"
                                   "\t0.00\t-50.00\t0.00\n"
                                   "surface_array: 6\n"
                                   "\t4\t0\t2\t0\n\t0\t1\t3\t0\n\t3\t2\t0\t0\n"
                                   "\t4\t2\t0\t0\n\t2\t3\t1\t0\n\t1\t0\t2\t0\n");
}

TEST_F(Shape, RefusedLinesAndUnopenedFilesLeaveEveryFileAsItWas) {
    // Old text under a name that refused sky lines also use, so output replaced too early would
    // show.
    dir.write("data/private/up.txt", "old upper\n");
    // 16385 steps of four points need 65540, past the 65536 a 16-bit index can name. 2147483647 is
    // the largest 32-bit int, so adding the closing point of a cage would overflow it. The last
    // line fails on its overlong file name.
    const char* refused[] = {
        "@cage 4 0 0 0 10",                  // no file
        "@cage 0 0 0 0 10 zero.txt",         // no segment
        "@fan -3 0 0 0 10 negative.txt",     // negative segments
        "@stair 3 0 0 0 1 1 stair.txt",      // a field short
        "@sky 8 1 2 3 0 1 2 up.txt low.txt",  // texture division 2: no step left
        "@stair 16385 0 0 0 1 1 2 big.txt",   // more points than 16-bit indices name
        "@cage 2147483647 0 0 0 1 big.txt",
        "@shell 4 0 0 0 1 2 a123456789012345678901234567890123456789012345678901234567890123.txt",
    };
    for (const char* line : refused) {
        run(line);
        // The count must be exactly one, with the whole line quoted, so neither a silent refusal
        // nor a doubled message passes.
        EXPECT_EQ(reports(std::string("引数の解析に失敗しました(") + line + ")"), 1) << line;
    }
    // The lower half's folder is missing: the upper half is not written.
    run("@sky 8 1 2 3 0 1 4 up.txt nofolder\\low.txt");
    EXPECT_EQ(file("up.txt"), "old upper\n");
    run("@cage 4 0 0 0 10 nofolder\\cage.txt");
    // The one file counted is up.txt, so no refused line left an empty or partial file behind.
    EXPECT_EQ(private_files(), 1);
}

// Checks that the reader accepts the files, not what it reads from them; the exact text is pinned
// by the tests above.
TEST_F(Shape, TheGeometryReaderTakesEveryMember) {
    for (const char* line : {"@cage 12 0 0 0 10 g1.txt", "@stair 6 0 0 0 1 1 2 g2.txt", "@arc 8 0 0 0 3 g3.txt",
                             "@fan 8 0 0 0 3 g4.txt", "@shell 8 0 0 0 3 4 g5.txt"}) {
        run(line);
    }
    // Run outside the loop because one sky line writes two files, and both are loaded below.
    run("@sky 16 900 1000 800 0 400 64 g6.txt g7.txt");
    for (const char* name : {"g1.txt", "g2.txt", "g3.txt", "g4.txt", "g5.txt", "g6.txt", "g7.txt"}) {
        ozGeometry g;
        ozHandle handle("", name, "r");
        EXPECT_EQ(g.load(handle), oz_ok) << name;
    }
}
