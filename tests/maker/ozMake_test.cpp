// The maker's dispatch, its output handle, make scripts and the subject
// commands, with the subject files read back by the game's subject reader.
#include <gtest/gtest.h>

#include "actors/ozSubj.h"
#include "maker/ozMakeTest.h"

namespace {

using Make = ozMakeFixture;

const char kTarget[] = "@target\tm01 tank1 lg_tank tank_obj\t\t1500.0 0 -0.5\t0 0 0\t0 0 1\t0 1 0";

}  // namespace

TEST_F(Make, LinesThatNameNoCommandAreReportedWhole) {
    for (const char* line : {"@CAGE 4 0 0 0 10 c.txt", "@undefine 1", "cage 4 0 0 0 10 c.txt", "",
                             "landform_filename:\tx.txt"}) {
        run(std::string(line) + "\n");
        EXPECT_EQ(reports(std::string("未対応のコマンド(") + line + ")です。"), 1) << line;
    }
    EXPECT_EQ(private_files(), 0);
}

TEST_F(Make, OutputReplacesTheFileOnlyWhenWrittenWhole) {
    dir.write("data/private/keep.txt", "old\n");
    {
        ozMakeHandle h("", "keep.txt");
        ASSERT_TRUE(h.is_open());
        EXPECT_EQ(h.line("a:\t%f\n", 1.5f), oz_ok);
        // A number that could never be read back breaks the file.
        EXPECT_EQ(h.line("b:\t%f\n", 1.0f / 0.0f), oz_ng);
        EXPECT_TRUE(h.is_broken());
        EXPECT_EQ(h.line("c:\t1\n"), oz_ng);
    }
    EXPECT_EQ(file("keep.txt"), "old\n");
    {
        ozMakeHandle h("", "keep.txt");
        h.line("a:\t%f\n", 1.5f);
        h.straight("b:\t%.3f\n", 2.0);
        EXPECT_EQ(h.close(), oz_ok);
    }
    EXPECT_EQ(file("keep.txt"), "a:\t1.5\nb:\t2.000\n");
    // Names that leave the private root, and missing folders, open nothing.
    for (const char* name : {"..\\out.txt", "/tmp/out.txt", "nofolder\\out.txt"}) {
        ozMakeHandle h("", name);
        EXPECT_FALSE(h.is_open()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
}

TEST_F(Make, SubjectCommandsWriteOneRecordUnderTheTriggerName) {
    folder("mission/m01");
    run(kTarget);
    EXPECT_EQ(file("mission/m01/tank1_sbj.txt"),
              "name:\t\t\ttank1\n"
              "flag:\t\t\t@gold\n"
              "trigger_name:\t1\n"
              "\tinitial\n"
              "logic_name:\tlg_tank\n"
              "object_name:\ttank_obj\n"
              "texture_name:\ttank_obj\n"
              "position:\t\t  1500      0     -0.5\t     0      0      0\t     0      0      1\t     0      1      0\n");
    run("@trigger\tengage");
    run("@trigger");  // nothing follows: the name stays
    EXPECT_STREQ(make_trigger_name(), "engage");
    run("@enemy\tm01 mig1 lg_fighter mig\t\t0 3000 0  0 0 250  0 0 1  0 1 0");
    run("@friend\tm01 wing lg_wing jet\t\t10 3000 0  0 0 250  0 0 1  0 1 0");
    run("@missiler\tm01 sam\t7\tlg_sam\t5 0 5  0 0 0  0 0 1  0 1 0");
    const std::string enemy = file("mission/m01/mig1_sbj.txt");
    EXPECT_NE(enemy.find("flag:\t\t\t@vermilion\ntrigger_name:\t1\n\tengage\n"), std::string::npos) << enemy;
    EXPECT_NE(file("mission/m01/wing_sbj.txt").find("@emerald"), std::string::npos);
    const std::string site = file("mission/m01/missiler07_sbj.txt");
    EXPECT_EQ(site.rfind("name:\t\t\ttarget07\nflag:\t\t\t@gold\n", 0), 0u) << site;
    EXPECT_NE(site.find("object_name:\tsam\ntexture_name:\tsam\n"), std::string::npos);
    // The same subject again replaces the file.
    run("@enemy\tm01 mig1 lg_other mig\t\t0 0 0  0 0 0  0 0 1  0 1 0");
    EXPECT_NE(file("mission/m01/mig1_sbj.txt").find("logic_name:\tlg_other\n"), std::string::npos);
    EXPECT_EQ(reports("引数の解析に失敗しました"), 0);

    // The game's subject reader takes what was written.
    ozHandle handle("mission\\m01", "mig1_sbj.txt", "r");
    ozSubject subject(handle, "");
    EXPECT_STREQ(subject.name.text(), "mig1");
    EXPECT_EQ(subject.flag.get(), 0x60000000u);
    ASSERT_EQ(subject.trigger_names.count(), 1);
    EXPECT_STREQ(subject.trigger_names.at(0)->text(), "engage");
    EXPECT_STREQ(subject.object_name.text(), "mig");
    EXPECT_STREQ(subject.texture_name.text(), "mig");

    // Targets and missile sites are read as ground targets of the other
    // side: no air bit (an air body would break up on the ground at once),
    // the side bit, and the category the mission's target count takes.
    for (const char* name : {"tank1_sbj.txt", "missiler07_sbj.txt"}) {
        ozHandle h("mission\\m01", name, "r");
        ozSubject ground(h, "");
        EXPECT_EQ(ground.flag.get(), 0x30000000u) << name;
        EXPECT_EQ(ground.flag.get() & oz_subject_air, 0u) << name;
    }
}

TEST_F(Make, SubjectLinesThatDoNotParseWriteNothing) {
    folder("mission/m01");
    const char* bad[] = {
        // eleven position values
        "@target\tm01 t1 lg obj\t\t0 0 0  0 0 0  0 0 1  0 1",
        "@missiler\tm01 sam\tseven\tlg\t0 0 0  0 0 0  0 0 1  0 1 0",
        // a name longer than 63 bytes
        "@enemy\tm01 a123456789012345678901234567890123456789012345678901234567890123 lg obj\t\t0 0 0  0 0 0  "
        "0 0 1  0 1 0",
        // a file name that does not fit
        "@enemy\tm0123456789012345678901234567890123456789 b1234567890123456789 lg obj\t\t0 0 0  0 0 0  0 0 1  0 1 0",
    };
    for (const char* line : bad) {
        run(line);
        EXPECT_EQ(reports(std::string("引数の解析に失敗しました(") + line + ")"), 1) << line;
    }
    // A mission folder that is not there, and a mission name that climbs
    // out of the private root.
    run("@target\tm02 t1 lg obj\t\t0 0 0  0 0 0  0 0 1  0 1 0");
    run("@target\t..\\.. t1 lg obj\t\t0 0 0  0 0 0  0 0 1  0 1 0");
    EXPECT_EQ(private_files(), 0);
    EXPECT_FALSE(std::filesystem::exists("data/t1_sbj.txt"));
}

TEST_F(Make, ScriptsRunTheirLinesInOrderAndEachLandformLineItsOwnFile) {
    folder("mission/s");
    dir.write("data/public/a.txt", "field:\t0 0 0 100 0\t1 1 10\noutput_filename:\tmission\\s\\a\n");
    dir.write("data/public/b.txt", "field:\t0 0 0 100 0\t1 1 10\noutput_filename:\tmission\\s\\b\n");
    const ozResult r = script("make.txt",
                              "# a comment and an empty line make no message\n"
                              "\n"
                              "@cage 4 0 0 0 10 mission\\s\\ring.txt\n"
                              "landform_filename:\ta.txt\n"
                              "@trigger\tlater\n"
                              "@target\ts t1 lg obj\t\t0 0 0  0 0 0  0 0 1  0 1 0\n"
                              "landform_filename:\tb.txt\n"
                              "not a command\n");
    EXPECT_EQ(r, oz_ok);
    EXPECT_TRUE(exists("mission/s/ring.txt"));
    EXPECT_TRUE(exists("mission/s/a_obj.txt"));
    EXPECT_TRUE(exists("mission/s/b_obj.txt"));
    EXPECT_NE(file("mission/s/t1_sbj.txt").find("\tlater\n"), std::string::npos);
    EXPECT_EQ(reports("未対応のコマンド("), 1);
    EXPECT_EQ(reports("未対応のコマンド(not a command)です。"), 1);
    EXPECT_EQ(reports("landform end"), 2);

    ozMakeFilename missing;
    missing.set("missing.txt");
    EXPECT_EQ(missing.make_script(""), oz_unknown);
}
