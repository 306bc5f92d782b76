/*
 * Runs missions through their whole life and checks what every stage leaves behind in the mission,
 * in the log and in the shared managers. load_mission reads a mission text and the files it names,
 * setup resolves names to subjects, objects and textures and starts play, setdown ends play, and
 * mission.reset() destroys the mission. g_subject, g_registry, g_hit, g_controll and the counters
 * outlive a mission, so much of the checking is that one mission hands them back before the next
 * one loads. Failures are recognised by a result code together with a piece of the logged message.
 */
#include <gtest/gtest.h>

#include "graphics/ozEffect.h"
#include "ozMissionTest.h"
#include "shell/ozFunc.h"

namespace {

// ---- the mission file ----

TEST_F(MissionWorld, AMissionFileLoadsEveryFileItNames) {
    ASSERT_EQ(oz_ok, load_mission(std::string(kMissionFile) +
                                  "wingspan: 10\n"             // no record takes it
                                  "name: SECOND\n"             // a second name is refused
                                  "make_filename:\tmake.txt\n"  // runs only in development mode
                                  "topography_filename:\tterrain.txt\n"));
    ozMission& m = *mission;
    EXPECT_STREQ("TRAINING", m.name.text());
    // The report gives the kept name first and the refused one after the arrow; the load still
    // answers oz_ok, so a repeated name is no error.
    EXPECT_TRUE(has("ozName:多重設定(TRAINING=>SECOND)"));
    EXPECT_STREQ("PLAYER", m.self_name.text());
    EXPECT_EQ(1, m.objects.count());
    EXPECT_NE(nullptr, m.objects.find("JET"));
    EXPECT_EQ(1, m.geometries.count());
    ASSERT_NE(nullptr, m.textures.find_texture("JET_TEX"));
    EXPECT_EQ(64, m.textures.find_texture("JET_TEX")->number());
    // An ASSERT, because at(0) is dereferenced on the next lines and a short list must end the
    // test here.
    ASSERT_EQ(2, m.triggers.count());
    EXPECT_STREQ("START", m.triggers.at(0)->name.text());
    EXPECT_TRUE(m.triggers.at(0)->is_enter_action());
    EXPECT_EQ(1, m.logics.count());
    EXPECT_NE(nullptr, m.logics.find("PILOT"));
    EXPECT_EQ(20.0f, m.logic_base_point.z);
    EXPECT_EQ(1, m.stencils.count());
    EXPECT_EQ(110, m.fog.colour.green);
    EXPECT_EQ(9000.0f, m.fog.end);
    EXPECT_STREQ("terrain.txt", m.topography_filename.text());
    EXPECT_EQ(1, g_effect.clouds.clouds());
    // The seed is hexadecimal in the file: the save test below finds it written as 1f, which is
    // 31.
    EXPECT_EQ(0x1fu, g_effect.clouds.seed.get());
    // The subjects go to the subject manager, in the order of their lines.
    ASSERT_EQ(2, g_subject.subjects.count());
    EXPECT_STREQ("PLAYER", g_subject.subjects.at(0)->name.text());
    EXPECT_STREQ("TARGET", g_subject.subjects.at(1)->name.text());
    // Outside development mode the make line must leave no trace in the log, not even a complaint
    // about its file.
    EXPECT_FALSE(has("make.txt"));
}

// The bad line stands between name: and self_name:, so an unset self_name proves that reading
// stopped at it and did not merely note the failure. The answer depends on the record: a logic
// file that fails gives oz_ng where the other missing files give oz_unknown. The texture row names
// no missing file; it fails because the record has a name and nothing after it.
TEST_F(MissionWorld, AFileThatDoesNotOpenEndsTheLoad) {
    const struct {
        const char* line;
        ozResult answer;
        const char* report;
    } cases[] = {
        {"trigger_filename: none.txt\n", oz_unknown, "トリガーのファイル(,none.txt)が開けません"},
        {"air_filename:\tnone.txt\n", oz_unknown, "大気データのファイル(,none.txt)が開けません"},
        {"subject_filename: none.txt\n", oz_unknown, "subjectのファイル(,none.txt)が開けません"},
        {"object_filename: none.txt\n", oz_unknown, "objectのファイル(,none.txt)が開けません"},
        {"stencil_filename: none.txt\n", oz_unknown, "stencilのファイル(,none.txt)が開けません"},
        {"logic_filename: none.txt\n", oz_ng, "ロジック(none.txt)のロードの異常"},
        {"texture:\tONLY_A_NAME\n", oz_ng, "ozTexture:データ(texture:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, load_mission(std::string("name: M\n") + c.line + "self_name: NEVER_READ\n")) << c.line;
        EXPECT_TRUE(has(c.report)) << c.report;
        EXPECT_FALSE(mission->self_name.is_set());
        mission.reset();
    }
}

TEST_F(MissionWorld, AFailedLoadTakesItsSubjectsWithIt) {
    EXPECT_EQ(oz_unknown, load_mission("subject_filename: player.txt\nsubject_filename: target.txt\n"
                                       "object_filename: none.txt\n"));
    // A failed load does not undo the lines before the failing one: both subjects are still
    // registered, and it is the mission's destruction that takes them out.
    EXPECT_EQ(2, g_subject.subjects.count());
    mission.reset();
    // The next mission starts without them: no stale player, no duplicates.
    EXPECT_TRUE(g_subject.subjects.is_empty());
    ASSERT_EQ(oz_ok, load_mission());
    // Subjects left over would meet the same names, PLAYER and TARGET, in this load and bring up
    // the duplicate report.
    EXPECT_FALSE(has("が重複しています"));
}

TEST_F(MissionWorld, ABrokenObjectFailsOnlyItsOwnMission) {
    // The object file itself opens and gives a name; it is the part file it refers to that does
    // not exist.
    write("broken.txt", "name: BROKEN\npart_filename: missing.txt\n");
    EXPECT_EQ(oz_ng, load_mission(std::string(kMissionFile) + "object_filename: broken.txt\n"));
    // The failure is also kept in a global flag that stays up after the load has returned.
    // Destroying the mission has to lower it, or it would count against the next one.
    EXPECT_TRUE(is_global_failure());
    mission.reset();
    // The next mission is not refused for it.
    EXPECT_FALSE(is_global_failure());
    ASSERT_EQ(oz_ok, load_mission());
    EXPECT_EQ(oz_ok, setup());
}

TEST_F(MissionWorld, InDevelopmentModeAMakeScriptRunsAsItsLineIsRead) {
    // The script writes the subject file that the mission's next line reads.
    std::filesystem::create_directories(dir.path() + "/data/private/mission/made");
    // The words after @target give the folder and the subject: "made t1" becomes made\t1_sbj.txt,
    // holding a subject named t1.
    write("make.txt", "@target\tmade t1 lg obj\t\t0 0 0  0 0 0  0 0 1  0 1 0\n");
    const std::string text = "name: M\nmake_filename:\tmake.txt\nsubject_filename:\tmission\\made\\t1_sbj.txt\n";
    {
        // Development mode lasts as long as this object, so the closing brace of the block
        // switches it off for the second half of the test.
        ozTestDevelop develop;
        ASSERT_EQ(oz_ok, load_mission(text));
        ASSERT_NE(nullptr, subject("t1"));
        // A script that is not there ends the load at its line.
        EXPECT_EQ(oz_unknown, load_mission("name: M\nmake_filename:\tnone.txt\nself_name: NEVER_READ\n"));
        EXPECT_FALSE(mission->self_name.is_set());
    }
    // Out of development mode the line is passed over.
    mission.reset();
    // The file made by the first load has to go, or the next load would find it and succeed
    // whether or not the script ran.
    std::filesystem::remove(dir.path() + "/data/private/mission/made/t1_sbj.txt");
    // The oz_unknown comes from the subject line, whose file is now absent; the skipped make line
    // itself raises no error.
    EXPECT_EQ(oz_unknown, load_mission(text));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/data/private/mission/made/t1_sbj.txt"));
    EXPECT_EQ(nullptr, subject("t1"));
}

// The set-down gives the engaged cell its best time, which opens the next
// mission, only for a completed mission: a failed or an aborted attempt
// leaves the time and the level as they were, however long it flew.
TEST_F(MissionWorld, OnlyACompletedMissionGivesTheEngagedCellItsTime) {
    ozTestClock clock(50000);
    ozMenuCell* training = named("TRAINING");
    ASSERT_NE(nullptr, training);
    const struct {
        ozResult end;
        uint32_t completion;  // the mission time when it was completed
        int32_t time;         // the cell's time after the set-down
        int32_t level;
    } cases[] = {{oz_fail, 0, 0, 0}, {oz_abort, 0, 0, 0}, {oz_finish, 30000, 30000, 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(oz_ok, load_mission());
        ASSERT_EQ(oz_ok, setup());
        g_controll.reset_clock(0);
        // The clock moves on by 41216 while the completed case expects 30000, which shows that the
        // cell gets completion_time and not the time at the set-down.
        clock.advance(41216);
        menu().engaged = training;
        g_over().set(c.end);
        mission->completion_time = c.completion;
        ASSERT_EQ(oz_ok, mission->setdown(nullptr));
        mission.reset();
        // The end of a mission is held outside it, so destroying the mission is not relied on to
        // clear it for the next case.
        g_over().clear();
        EXPECT_EQ(c.time, training->result()) << std::hex << c.end;
        EXPECT_EQ(c.level, menu().level) << std::hex << c.end;
    }
}

TEST_F(MissionWorld, TheDestructorReportsCountersNotBackAtTheirLevels) {
    ASSERT_EQ(oz_ok, load_mission());
    // Raised while the mission lives and not lowered before it goes, so its destructor finds the
    // counter one above the level it started from. The report reads 0=>1 and not 0=>16: it counts
    // entries, not the amount passed to inc.
    g_counters.visible_data.inc(16);
    mission.reset();
    // The counter is shared by the process, so the test takes back its own entry.
    g_counters.visible_data.dec(16);
    EXPECT_TRUE(has("ozMission::visible_dataの開放不良(0=>1)"));
    EXPECT_FALSE(has("ozMission::vertex_bufferの開放不良"));
}

TEST_F(MissionWorld, TwoLinesOfOneSubjectFileMakeTwoSubjects) {
    ASSERT_EQ(oz_ok, load_mission("subject_filename: target.txt\nsubject_filename: target.txt\n"));
    EXPECT_EQ(2, g_subject.subjects.count());
    EXPECT_TRUE(has("ozSubject:ファイル(target.txt)の名称(TARGET)が重複しています。"));
    // A repeated name is reported but both subjects stay, told apart by their serials: the first
    // in the list carries 1, the second 0.
    EXPECT_EQ(1, g_subject.subjects.at(0)->serial());
    EXPECT_EQ(0, g_subject.subjects.at(1)->serial());
}

TEST_F(MissionWorld, TheMissionIsWrittenInItsOrder) {
    ASSERT_EQ(oz_ok, load_mission(std::string(kMissionFile) + "topography_filename:\tterrain.txt\n"));
    {
        // The block closes and destroys the handle before the file is read back, so that the whole
        // text is on disk by then.
        ozSaveHandle out("", "dump.txt");
        ASSERT_EQ(oz_ok, mission->save(out));
        ASSERT_EQ(oz_ok, out.close());
    }
    const std::string text = dir.read("data/private/dump.txt");
    const char* order[] = {"name: TRAINING\n",          "self_name: PLAYER\n",   "action: @enter a b 0\n",
                           "sigma: 5\n",                "name: START\n",         "name: FINISH\n",
                           "logic_base_point:\t10 0 20\n", "logic:\tPILOT\n",
                           "cluster:\t1\nsolid: @m2s 10  1 100000  1 100000  1 100000\n\tz:0(0,0)\n",
                           "cloud_seed: 1f\n",
                           "\t1 2 3\t4 5 6\t7\t8 9\n",                 "name: PLAYER\n",        "name: TARGET\n",
                           "name: JET\n",               "texture:\tJET_TEX\t64\tjet.png\n",
                           "stencil:\t@text 256",       "fog: 100 110 120 500 9000\n",
                           "topography_filename:\tterrain.txt\n"};
    // The search moves only forward, which is what checks the order. It also keeps partial matches
    // apart: "self_name: PLAYER" contains "name: PLAYER", but by the time the subject's line is
    // looked for, the position is already past the clouds.
    size_t at = 0;
    for (const char* part : order) {
        // Going on from found + 1 means a part must begin after the beginning of the one before
        // it.
        const size_t found = text.find(part, at);
        ASSERT_NE(std::string::npos, found) << part << " after " << at << " in\n" << text;
        at = found + 1;
    }
}

// ---- setup ----

TEST_F(MissionWorld, SetupNeedsThePlayersSubjectObjectAndTexture) {
    const struct {
        const char* file;
        const char* report;
    } cases[] = {
        {"subject_filename: player.txt\n", "自機の名前が未設定です"},
        {"self_name: NOBODY\nsubject_filename: player.txt\n", "自機(NOBODY)のsubjectが存在しません。"},
        {"self_name: PLAYER\nsubject_filename: player.txt\n", "自機(JET)のobjectが存在しません。"},
        {"self_name: PLAYER\nsubject_filename: player.txt\nobject_filename: jet.txt\n",
         "自機(JET_TEX)のtextureが存在しません。"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(oz_ok, load_mission(c.file));
        EXPECT_EQ(oz_unknown, setup()) << c.file;
        EXPECT_TRUE(has(c.report)) << c.report;
        // A setup that stopped halfway is still set down before the mission is destroyed.
        mission->setdown(nullptr);
        mission.reset();
    }
}

TEST_F(MissionWorld, SetupStartsTheSubjectsAndTheFrames) {
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup());
    EXPECT_TRUE(has("ozMission:acf_ttl=OWN,acf_arg=@own"));
    EXPECT_TRUE(has("ozMission:dtl_ttl=DETAIL,dtl_arg="));
    EXPECT_TRUE(has("BEGIN_FRAME------->"));
    EXPECT_EQ(subject("PLAYER"), g_subject.player());
    // The registry points at the active part inside the subject, not at a copy, so the pointer is
    // good only as long as the subject lives.
    EXPECT_EQ(&subject("PLAYER")->active, g_registry.player.get());
    EXPECT_EQ(mission->objects.find("JET"), subject("TARGET")->active.object());
    EXPECT_EQ(5, g_func.current_mode());
    // Without a ground field the ceiling is the field's: 0.
    EXPECT_EQ(0.0f, g_controll.field_ceiling);

    // The passes of a frame run; the set-down ends the subjects.
    ASSERT_EQ(oz_ok, subject("PLAYER")->enter(0));
    EXPECT_EQ(oz_ok, mission->trigger());
    EXPECT_EQ(oz_ok, ozMission::exec());
    EXPECT_EQ(1, g_total_report.counter(18));
    EXPECT_EQ(oz_ok, mission->setdown(nullptr));
    EXPECT_TRUE(g_subject.subjects.is_empty());
    // The set-down has just ended the subjects, so a pointer kept here would lead into one that is
    // gone.
    EXPECT_EQ(nullptr, g_registry.player.get());
    EXPECT_TRUE(g_hit.is_initial());
    EXPECT_TRUE(has("------->END_FRAME"));
    mission.reset();
    // A full round of load, setup, frame and set-down brings the counters back to their levels, so
    // the destructor has nothing to report.
    EXPECT_FALSE(has("開放不良"));
    EXPECT_TRUE(has("[DESTRACT MISSION 1]"));
}

TEST_F(MissionWorld, TheFieldCeilingIsTheLowerOfTheMissionsAndTheFields) {
    const struct {
        float top;
        // The mission's own limit is 100000. A field top of 3000 lies below it and becomes the
        // ceiling; a top of 200000 lies above it and gives way to 100000.
        float ceiling;
    } cases[] = {{3000.0f, 3000.0f}, {200000.0f, 100000.0f}};
    for (const auto& c : cases) {
        write("ground.txt", "name: GROUND\nfield:\t0 0 0 " + std::to_string(c.top) + " 100\t2 2 50\n");
        ASSERT_EQ(oz_ok, load_mission(std::string(kMissionFile) + "object_filename: ground.txt\n"));
        ASSERT_EQ(oz_ok, setup());
        EXPECT_EQ(c.ceiling, g_controll.field_ceiling);
        // After setup the object no longer offers a field of its own, although the ceiling was
        // worked out from its field: line.
        EXPECT_EQ(nullptr, mission->objects.find("GROUND")->field());
        mission->setdown(nullptr);
        EXPECT_TRUE(g_hit.is_initial());
        mission.reset();
    }
}

TEST_F(MissionWorld, TheMenusAircraftAndDetailChoseThePlayersObjectAndTexture) {
    write("alt.txt", "name: ALT\nbox:\t-1 -1 -1\t1 1 1\naileron: 0 0 1\nelevator: 0 0 1\nrudder: 0 0 1\n"
                     "weight: 0 1 1\nlift:\t1\nthrottle: 0 0 1\nthrust: 0 0 1\n");
    write_image("alt.png");
    // The same file name in a subfolder, for the row whose detail says pth=hi.
    write_image("hi/jet.png");
    // A size in the menu's argument changes the texture under its plain name (siz=32 gives ALT at
    // 32), while a size in the detail gives a copy marked @self (siz=128 gives ALT@self at 128).
    // In the last row the folder "none" holds no jet.png, so the whole detail is dropped, its size
    // too, and the mission's JET_TEX stays at 64.
    const struct {
        const char* title;
        const char* argument;
        const char* detail;
        const char* object;
        const char* texture;
        int32_t number;
        const char* file;
    } cases[] = {
        // Another aircraft from its own files, in the mission's texture size.
        {"ALT", "(obj=alt.txt,tex=alt.png)", "", "ALT", "ALT", 64, "alt.png"},
        // Another size of it: the name says it is the player's own copy.
        {"ALT", "(obj=alt.txt,tex=alt.png,siz=32)", "", "ALT", "ALT", 32, "alt.png"},
        {"ALT", "(obj=alt.txt,tex=alt.png)", "(siz=128)", "ALT", "ALT@self", 128, "alt.png"},
        // The mission's own aircraft, in the detail's size from its folder.
        {"OWN", "@own", "", "JET", "JET_TEX", 64, "jet.png"},
        {"OWN", "@own", "(pth=hi,siz=128)", "JET", "JET_TEX@self", 128, "hi\\jet.png"},
        {"OWN", "@own", "(pth=none,siz=128)", "JET", "JET_TEX", 64, "jet.png"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(oz_ok, load_mission());
        ASSERT_EQ(oz_ok, setup(c.title, c.argument, c.detail)) << c.argument << " " << c.detail;
        ozSubject* player = subject("PLAYER");
        // Setup writes its choice back into the player's subject, so the names are read from there
        // and then used to find the texture and the object.
        EXPECT_STREQ(c.object, player->object_name.text()) << c.argument << " " << c.detail;
        EXPECT_STREQ(c.texture, player->texture_name.text()) << c.argument << " " << c.detail;
        const ozTexture* texture = mission->textures.find_texture(c.texture);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.number, texture->number()) << c.argument << " " << c.detail;
        EXPECT_STREQ(c.file, texture->file.text());
        EXPECT_EQ(mission->objects.find(c.object), player->active.object());
        mission->setdown(nullptr);
        mission.reset();
    }
}

TEST_F(MissionWorld, AJetWhoseFileLacksAFlightRecordStartsOnItsDefault) {
    // The chosen jet's file has no thrust line: the mission starts, the
    // jet's engine gives the default thrust range, and the file and the
    // record are reported once although two subjects that fly use it.
    write("glider.txt", "name: GLIDER\nbox:\t-1 -1 -1\t1 1 1\naileron: 0 0 1\nelevator: 0 0 1\nrudder: 0 0 1\n"
                        "weight: 0 1 1\nlift:\t1\nlife: 1\nthrottle: 0 0 1\n");
    write_image("glider.png");
    // Replaces the fixture's target before the load reads it, so that TARGET flies the same GLIDER
    // that the menu's argument brings in for the player.
    write("target.txt",
          "name: TARGET\nflag: @vermilion\ntrigger_name: 1\n\tSTART\nobject_name: GLIDER\ntexture_name: JET_TEX\n");
    ASSERT_EQ(oz_ok, load_mission());
    ASSERT_EQ(oz_ok, setup("GLIDER", "(obj=glider.txt,tex=glider.png)"));
    const std::string report = "オブジェクトファイル(data\\public\\glider.txt)に飛行に要るthrust:の行がありません";
    const std::string text = logged();
    const size_t first = text.find(report);
    ASSERT_NE(std::string::npos, first) << text;
    // Searching again from one past the first hit finds a second report if there is one; npos
    // therefore means exactly one.
    EXPECT_EQ(std::string::npos, text.find(report, first + 1)) << text;
    EXPECT_EQ(std::string::npos, text.find("glider.txt)に飛行に要るthrottle:")) << text;
    const ozObject* glider = mission->objects.find("GLIDER");
    ASSERT_NE(nullptr, glider);
    EXPECT_EQ(subject("PLAYER")->active.object(), glider);
    EXPECT_EQ(subject("TARGET")->active.object(), glider);
    EXPECT_EQ(0.0f, glider->aircraft.engine.thrust.low());
    EXPECT_EQ(65535.0f, glider->aircraft.engine.thrust.high());
}

TEST_F(MissionWorld, MenuArgumentsNamingNoFileAreReported) {
    ASSERT_EQ(oz_ok, load_mission());
    // The load is fine and setup fails, since the files named in the menu's arguments are opened
    // only there.
    EXPECT_EQ(oz_unknown, setup("ALT", "(obj=missing.txt)"));
    EXPECT_TRUE(has("メニューの引数のobj(missing.txt)に指定されたファイルを開けません"));
    mission->setdown(nullptr);
    ASSERT_EQ(oz_ok, load_mission());
    EXPECT_EQ(oz_unknown, setup("ALT", "(tex=missing.png)"));
    EXPECT_TRUE(has("メニューの引数のtex(missing.png)に指定されたファイルを開けません"));
}

}  // namespace
