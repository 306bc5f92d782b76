// Objects, parts, hardpoints, the ground field, complexes and constants, on
// the sample object of fixtures/objects: two parts on one geometry, two
// stations and a field.
#include "foundation/ozObj.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// Loads objects and their parts from text files in a scratch data tree and checks the values read,
// the messages logged and the text written back. Sample copies the fixtures into
// data/public/objects, Loaded adds a loaded jet, and save_object writes that jet under
// data/private/objects, where a later read finds it first. Load failures show in three places: the
// object's load_result, the global g_failure and the log. g_failure outlives a test, so Sample
// clears it at both ends. Later tests scan stations, fields, complexes and constants directly,
// without an object file.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(OZ_TEST_DATA) + "/fixtures/objects/" + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A scratch data set holding the sample object under data/public/objects.
struct Sample {
    // A failure left in the global by earlier code would make is_global_failure true here, so it
    // is cleared before anything is loaded. The directory member is already built when this body
    // runs.
    Sample() {
        g_failure = oz_ok;
        for (const char* name : {"jet.txt", "wing_right.txt", "tail.txt", "panel.txt"})
            dir.write(std::string("data/public/objects/") + name, fixture(name));
        // The empty file brings the private folder into being. Saves go there, and a save into a
        // folder that does not exist fails, as PartFiles shows at its end.
        dir.write("data/private/objects/.keep", "");
    }
    // Tests that expect a failed load leave g_failure set; clearing it here keeps that from the
    // next test.
    ~Sample() { g_failure = oz_ok; }

    // The object of a file, read through the roots.
    ozObject* read(const char* file, ozGeometrys& list) {
        // The handle lives only until the return, so the object must have read what it needs
        // inside its constructor. The caller owns the result and deletes it.
        ozHandle handle("objects", file, "r");
        return new ozObject(handle, "objects", list);
    }

    // save_object opens its result by a relative path, so this has to stay the working directory
    // for as long as a Sample lives.
    ozTestDirectory dir;
};

// The order matters in both directions. The Sample base writes the files and geometries is
// declared before object, so both are ready when read() runs in the initializer. At the end the
// object is deleted in the destructor body, before the geometry list its parts point into and
// before the directory.
struct Loaded : Sample {
    Loaded() : object(read("jet.txt", geometries)) {}
    ~Loaded() { delete object; }
    ozGeometrys geometries;
    ozObject* object;
};

// Writes to jet.txt whatever file the object came from, and returns the exact bytes. The handle is
// closed before the file is opened for reading, so that the text is complete; a failed save or
// close is reported, but the text is returned all the same.
std::string save_object(ozObject& object) {
    ozSaveHandle handle("objects", "jet.txt");
    EXPECT_EQ(object.save(handle), oz_ok);
    EXPECT_EQ(handle.close(), oz_ok);
    std::ifstream in("data/private/objects/jet.txt", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Fills only the end point, the third argument; start and vector stay null. The flag passed in
// therefore has to include oz_cross_end.
ozCrossVector point_query(uint32_t flag, ozXyz p) {
    return ozCrossVector(flag, nullptr, &p, nullptr);
}

}  // namespace

TEST(Object, TheSampleLoadsWithItsPartsStationsAndField) {
    // Built before the sample, so that messages logged during the load are caught too; the last
    // check of the test counts on it.
    ozTestLog log;
    Loaded s;
    ozObject& jet = *s.object;
    EXPECT_EQ(jet.load_result(), oz_ok);
    EXPECT_FALSE(is_global_failure());
    EXPECT_STREQ(jet.object_name(), "jet");
    ASSERT_EQ(jet.parts.count(), 2);
    ozPart* wing = jet.parts.first();
    ozPart* tail = ozPartLink::next_of(wing);
    // One geometry, read once, shared by both parts.
    EXPECT_EQ(s.geometries.count(), 1);
    EXPECT_EQ(wing->geometry(), tail->geometry());
    ASSERT_NE(wing->geometry(), nullptr);
    EXPECT_STREQ(wing->geometry()->name.c_str(), "objects\\panel.txt");
    EXPECT_TRUE(wing->is_marked());
    // Both bits must be set, not just one of them. The part file has no such keywords: they come
    // from the "@right" in the name wing@right.
    EXPECT_EQ(wing->flag.get() & (oz_part_right | oz_part_mirror), oz_part_right | oz_part_mirror);
    EXPECT_EQ(tail->flag.get() & oz_part_right, 0u);
    EXPECT_EQ(wing->render.word(), 0x60000001u);
    EXPECT_EQ(tail->render.word(), 0x30000000u);
    EXPECT_EQ(jet.count(ozk_part), 2);
    EXPECT_EQ(jet.count(ozk_surface), 4);
    EXPECT_EQ(jet.count(ozk_object), 1);

    // The stations still stand in file order here, the missile at 0 and the gun m61 at 1. Arming
    // later moves the gun to the front.
    ASSERT_EQ(jet.hardpoints.count(), 2);
    EXPECT_EQ(jet.hardpoints.at(0)->kind(), ozk_thirdly);
    EXPECT_STREQ(jet.hardpoints.at(1)->name(), "m61");
    EXPECT_EQ(jet.hardpoints.at(1)->count(), 500);
    EXPECT_FLOAT_EQ(jet.hardpoints.at(1)->cone, 0.95f);

    const ozAircraftConstans& c = jet.constants;
    EXPECT_FLOAT_EQ(c.stealth.get(), 0.5f);
    EXPECT_EQ(c.maximum_lock_on.count(), 4);
    EXPECT_FLOAT_EQ(c.radar.x, 30000.0f);
    EXPECT_FLOAT_EQ(c.box.p0.z, -6.0f);
    // The aircraft block's share of the constants.
    EXPECT_FLOAT_EQ(c.lift.get(), 0.25f);
    EXPECT_FLOAT_EQ(c.coefficient.x, 2.0f);
    EXPECT_FLOAT_EQ(c.coefficient.y, 1.0f);
    EXPECT_STREQ(c.trail_texture_name.text(), "trail.bmp");

    ASSERT_NE(jet.field(), nullptr);
    EXPECT_EQ(jet.field()->parts_per_side, 4);
    EXPECT_FLOAT_EQ(jet.field()->water.y, 12.5f);
    // Two "complex: 1" lines give two entries in the list, each with its own part count; they are
    // not added up into one complex of 2.
    ASSERT_NE(jet.complexes(), nullptr);
    ASSERT_EQ(jet.complexes()->count(), 2);
    EXPECT_EQ(jet.complexes()->first()->part_count, 1);

    // The wing is mirrored over x = 0; the turned tail keeps min below max.
    ozArea box;
    ASSERT_EQ(tail->bounds(box), oz_ok);
    EXPECT_FLOAT_EQ(box.p0.z, -6.0f);
    EXPECT_FLOAT_EQ(box.p1.z, -4.0f);
    EXPECT_FLOAT_EQ(box.p1.x, 1.0f);
    // The object's box takes in both parts. Its z starts at the tail's -6 and runs to 1, past the
    // tail's -4, and its x reaches 5.5 on both sides because of the mirrored wing.
    ASSERT_EQ(jet.bounds(box), oz_ok);
    EXPECT_FLOAT_EQ(box.p0.x, -5.5f);
    EXPECT_FLOAT_EQ(box.p1.x, 5.5f);
    EXPECT_FLOAT_EQ(box.p0.y, 0.0f);
    EXPECT_FLOAT_EQ(box.p1.y, 1.0f);
    EXPECT_FLOAT_EQ(box.p0.z, -6.0f);
    EXPECT_FLOAT_EQ(box.p1.z, 1.0f);

    // Nothing of the sample is reported, the flight model's own line included.
    EXPECT_EQ(log.lines().size(), 0u) << log.text();
}

// Saves the object, loads what was saved and saves that again. Comparing the two texts catches a
// value that is lost or changes its form on the way, even one that has no check of its own.
TEST(Object, ASavedObjectReadsBackTheSame) {
    Loaded s;
    const std::string first = save_object(*s.object);
    // Its parts and complexes are written with it.
    EXPECT_NE(first.find("part_filename: wing_right.txt\n"), std::string::npos) << first;
    EXPECT_NE(first.find("complex: 1\ncomplex: 1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("maximum_lock_on:\t4\n"), std::string::npos) << first;
    // Saving the object alone also writes the part files. The identity minimum and maximum are
    // written out in full, and the name keeps its "@right", so the bits drawn from it need no
    // entry on the flag line.
    EXPECT_EQ(s.dir.read("data/private/objects/wing_right.txt"),
              "path:\tobjects\\\nflag: @offset\nname: wing@right\noffset:\t3.5 0 0\t0 0 1\t0 1 0\t1 1 1\n"
              "minimum:\t0 0 0\t0 0 1\t0 1 0\t1 1 1\nmaximum:\t0 0 0\t0 0 1\t0 1 0\t1 1 1\n"
              "render:\t@z_buffer_bright\ngeometry_filename: panel.txt\n");

    // The private copies are found first.
    ozGeometrys again;
    // The copy gets a geometry list of its own. Its count of 1 therefore shows that the panel was
    // read anew and shared again, not taken from the first object's list.
    ozObject* copy = s.read("jet.txt", again);
    EXPECT_EQ(copy->load_result(), oz_ok);
    EXPECT_EQ(copy->parts.count(), 2);
    EXPECT_EQ(again.count(), 1);
    ASSERT_NE(copy->complexes(), nullptr);
    EXPECT_EQ(copy->complexes()->count(), 2);
    EXPECT_EQ(copy->parts.first()->render.word(), 0x60000001u);
    // This overwrites the private jet.txt that the copy was read from, which works because read()
    // has let go of its handle by then.
    EXPECT_EQ(save_object(*copy), first);
    delete copy;
}

TEST(Object, BadInputFailsTheLoadCleanly) {
    // Each text becomes bad.txt, and report is a piece of the expected message. A file found under
    // no root is named by its protected path, as missing.txt is, while one that was found is named
    // by its public path. Array entries count from 0: "[1/2]" is the absent second station of two.
    const struct {
        const char* text;
        const char* report;
    } cases[] = {
        {"name: x\npart_filename: missing.txt\n",
         "パートファイル(data\\protected\\objects\\missing.txt)のnameの読み込みに失敗しました"},
        {"path:\n", "オブジェクトファイル(data\\public\\objects\\bad.txt)のpathの読み込みに失敗しました"},
        {"hardpoint_array: x\n", "オブジェクトファイル(data\\public\\objects\\bad.txt(1))のhardpointの読み込みに失敗しました"},
        {"hardpoint_array: 2\n\t@gun\t0 0 0\tm61 1\n", "配列[1/2]の書式異常"},
        {"part_filename: broken.txt\n", "ozPart(broken.txt):読み込みデータ(size: 3\n)の判別に失敗しました"},
        {"part_filename: lost.txt\n",
         "part(lost)のgeomery_filename(data\\protected\\objects\\nowhere.txt)をloadできませんでした"},
        {"part_filename: bad_geometry.txt\n", "bad_geometryのgeomery_filenameをloadできませんでした"},
        // Neither a name nor a geometry: no part.
        {"part_filename: empty_part.txt\n", "ozPart(empty_part.txt):読み込みデータ()の判別に失敗しました"},
        {"part_filename: comment_part.txt\n", "ozPart(comment_part.txt):読み込みデータ()の判別に失敗しました"},
    };
    // Each case gets a new log and a new Sample, so neither a message nor a g_failure from the
    // case before can satisfy its checks. The helper part files are the same each time; only
    // bad.txt differs.
    for (const auto& c : cases) {
        ozTestLog log;
        Sample s;
        s.dir.write("data/public/objects/bad.txt", c.text);
        s.dir.write("data/public/objects/broken.txt", "name: broken\nsize: 3\n");
        s.dir.write("data/public/objects/lost.txt", "name: lost\ngeometry_filename: nowhere.txt\n");
        s.dir.write("data/public/objects/bad_geometry.txt", "name: bad_geometry\ngeometry_filename: empty.txt\n");
        s.dir.write("data/public/objects/empty.txt", "point_array: 1\n\t0 0 0\n");
        s.dir.write("data/public/objects/empty_part.txt", "");
        s.dir.write("data/public/objects/comment_part.txt", "# the tail, cut after its comment\n");
        ozGeometrys list;
        ozObject* object = s.read("bad.txt", list);
        // The constructor does not throw on bad input. A failed load still yields an object that
        // can be asked for its result and has to be deleted.
        EXPECT_EQ(object->load_result(), oz_ng) << c.text;
        EXPECT_TRUE(is_global_failure()) << c.text;
        EXPECT_TRUE(log.has(c.report)) << c.text << log.text();
        // A part that failed to load is not left half-read in the list, and neither is a part that
        // came before the fault.
        EXPECT_EQ(object->parts.count(), 0) << c.text;
        delete object;
    }
}

// Writing back a part that was read only in part would replace the player's file with less than it
// held. Two such files are tried: one that still yields a usable part, and one that fails the
// whole load.
TEST(Object, PartsThatDidNotReadWholeAreNeverWrittenBack) {
    ozTestLog log;
    Sample s;
    // The player's copy of the wing, whose include is gone, and of the tail,
    // cut to its comment.
    const std::string wing = "name: wing@right\ngeometry_filename: panel.txt\n@include gone.txt\nrender:\t@bright\n";
    // Not written until the second round below. In the first round the tail still comes from the
    // complete public file.
    const std::string tail = "# the tail turned a quarter about y\n";
    s.dir.write("data/private/objects/wing_right.txt", wing);
    {
        ozGeometrys list;
        ozObject* object = s.read("jet.txt", list);
        // A missing include does not fail the load. The part is usable but marked as not whole,
        // and that mark is what keeps the save from touching its file.
        ASSERT_EQ(object->load_result(), oz_ok);
        EXPECT_FALSE(object->parts.first()->is_whole());
        EXPECT_TRUE(ozPartLink::next_of(object->parts.first())->is_whole());
        // One save, two outcomes: the wing is skipped with a message and its file stays as it was,
        // while the tail, read whole, gets its private copy.
        save_object(*object);
        EXPECT_TRUE(log.has("ozPart(wing_right.txt):最後まで読めなかったため書き戻しません"));
        delete object;
    }
    EXPECT_EQ(s.dir.read("data/private/objects/wing_right.txt"), wing);
    EXPECT_NE(s.dir.read("data/private/objects/tail.txt"), "");  // a whole part is written back
    // Replaces the copy the save just made. The private file is found before the public one, so
    // the next load meets a tail with neither name nor geometry and fails.
    s.dir.write("data/private/objects/tail.txt", tail);
    g_failure = oz_ok;
    ozGeometrys list;
    ozObject* object = s.read("jet.txt", list);
    EXPECT_EQ(object->load_result(), oz_ng);
    // The files are compared after the delete, so a write made while loading or while destroying
    // the object would show as well.
    delete object;
    EXPECT_EQ(s.dir.read("data/private/objects/wing_right.txt"), wing);
    EXPECT_EQ(s.dir.read("data/private/objects/tail.txt"), tail);
}

TEST(Object, LinesOfNoRecordAndHalfRecordsAreSkipped) {
    ozTestLog log;
    Sample s;
    s.dir.write("data/public/objects/odd.txt",
                "what: ever\nfield:\t1 2 3\nhardpoint_array: 2\n\t@gun\t0 0 1\tm61 9\n\t@gun\t0 0 0\tm61 1 2 3 4\n"
                "stealth:\t0.25\n");
    s.dir.write("data/public/objects/water.txt", "water_geometry: 1 2 3\n");
    ozGeometrys list;
    // The second station ends in "m61 1 2 3 4": count 1, first value 2, cone 3, then a direction
    // with one number where three are needed. The line "field:" with three numbers is likewise no
    // field record and leaves field() null.
    ozObject* odd = s.read("odd.txt", list);
    EXPECT_EQ(odd->load_result(), oz_ok);
    EXPECT_EQ(odd->field(), nullptr);
    // The refused station stops the array, and reading goes on after it.
    EXPECT_TRUE(log.has("ハードポイントのフォーマット(\t@gun\t0 0 0\tm61 1 2 3 4\n)が不正です"));
    ASSERT_EQ(odd->hardpoints.count(), 2);
    // The array keeps the declared size of 2 although one station was read; the refused entry
    // stays at its default kind. Code that walks the stations has to expect such an entry.
    EXPECT_EQ(odd->hardpoints.at(1)->kind(), ozk_default);
    EXPECT_FLOAT_EQ(odd->constants.stealth.get(), 0.25f);
    // An empty list is enough here, because the count of stations is what arm() complains about: 1
    // usable against 2 declared.
    ozObjectLink none;
    EXPECT_EQ(odd->arm(&none, nullptr), oz_unknown);
    EXPECT_TRUE(log.has("ハードポイントの総数が不正です(1!=2)"));
    delete odd;

    ozObject* water = s.read("water.txt", list);
    // A water line alone creates a field, but one that is_empty() still calls empty. Testing the
    // pointer is therefore not enough to know that there is ground.
    ASSERT_NE(water->field(), nullptr);
    EXPECT_TRUE(water->field()->is_empty());
    EXPECT_FLOAT_EQ(water->field()->water.z, 3.0f);
    // Handed to the ground model, the field is no longer the object's.
    ozField* field = water->take_field();
    EXPECT_EQ(water->field(), nullptr);
    // Ownership has passed to the caller, so the object and the field are deleted separately. Had
    // the object kept its pointer, the field could be freed twice.
    delete water;
    delete field;
}

// A counted line that cannot be read whole, and a count above the lines
// that follow it, are said with the file and line; the object still loads,
// and the records after them are read.
TEST(Object, ACountedLineThatCannotBeReadIsSaidWithItsLine) {
    // Appended to each text as a record that must still be read. Its z of -9 shows that reading
    // went on after the counted line.
    const char* const kTrail = "trail_geometry:\t0 0 -9\n";
    const struct {
        const char* text;
        const char* said;  // after "ファイルdata\public\objects\bad.txt"
        int complexes;     // -1: none
        int32_t parts;     // of the last complex
        int32_t tailpipes;
    } cases[] = {
        {"complex: many\ncomplex: 1\n", "(1):配列の見出しの書式異常:complex: many", 1, 1, 0},
        {"complex:\n", "(1):配列の見出しの書式異常:complex:", -1, 0, 0},
        {"complex: 2 zz\n", "(1):complex:の行の値の後に読めない文字列(zz)があります", 1, 2, 0},
        // A count beyond its field: said once, as a count that is no
        // number (the scan of a count says nothing itself).
        {"complex: 99999999999\n", "(1):配列の見出しの書式異常:complex: 99999999999", -1, 0, 0},
        {"complex: 2\t\n", nullptr, 1, 2, 0},
        // The next record's line is no tailpipe: said, and read as its own.
        {"tailpipe_array: 2\n\t1 0 -5\t1 0\ntrail_geometry:\t0 0 -9\n",
         "(3):配列[1/2]の書式異常:trail_geometry:\t0 0 -9", -1, 0, 2},
        {"tailpipe_array: 2\n\t1 0 -5\t1 0\n\t-1 0 -5\t1 0\ntrail_geometry:\t0 0 -9\n", nullptr, -1, 0, 2},
    };
    for (const auto& c : cases) {
        ozTestLog log;
        Sample s;
        s.dir.write("data/public/objects/bad.txt", std::string(c.text) + kTrail);
        ozGeometrys list;
        // The report counter runs on across the cases, so the difference is what counts. It must
        // be exactly 1, or 0 where nothing is to be said: a second message for the same line fails
        // the test too.
        const int reports = report_count();
        ozObject* object = s.read("bad.txt", list);
        EXPECT_EQ(object->load_result(), oz_ok) << c.text;
        EXPECT_FALSE(is_global_failure()) << c.text;
        EXPECT_EQ(report_count() - reports, c.said ? 1 : 0) << c.text << log.text();
        if (c.said) {
            EXPECT_TRUE(log.has(std::string("ファイルdata\\public\\objects\\bad.txt") + c.said))
                << c.text << log.text();
        }
        // A refused count creates no complex at all, and complexes() stays null unless a later
        // line is good. After "complex: many" the following "complex: 1" still gives one complex.
        if (c.complexes < 0) {
            EXPECT_EQ(object->complexes(), nullptr) << c.text;
        } else {
            ASSERT_NE(object->complexes(), nullptr) << c.text;
            EXPECT_EQ(object->complexes()->count(), c.complexes) << c.text;
            EXPECT_EQ(object->complexes()->last()->part_count, c.parts) << c.text;
        }
        EXPECT_EQ(object->aircraft.engine.tailpipes.count(), c.tailpipes) << c.text;
        // The line after them is read.
        EXPECT_FLOAT_EQ(object->constants.trail_geometry.z, -9.0f) << c.text;
        delete object;
    }
}

// In the sample the missile station comes first and the gun second, so finding the gun at index 0
// afterwards shows that arm() has reordered them.
TEST(Object, ArmingOrdersGunsFirstAndFindsTheWeapons) {
    ozTestLog log;
    Loaded s;
    ozObjectLink armaments;
    ozGeometrys none;
    // Built by name with no parts, since arm() looks weapons up by name. With aim9 alone in the
    // list, the station that asks for m61 cannot be served and the call fails.
    armaments.append(new ozObject("aim9", 0, 0, 0, none));
    EXPECT_EQ(s.object->arm(&armaments, nullptr), oz_unknown);
    EXPECT_TRUE(log.has("兵装(m61):実装されていません"));

    armaments.append(new ozObject("m61", 0, 0, 0, none));
    // A failed arm() leaves the object fit for another try: the same object succeeds once the list
    // holds both weapons.
    ASSERT_EQ(s.object->arm(&armaments, nullptr), oz_ok);
    ozHardpointArray& h = s.object->hardpoints;
    EXPECT_EQ(h.gun_count(), 1);
    EXPECT_EQ(h.missile_count(), 1);
    EXPECT_EQ(h.first_gun(), h.at(0));
    // With the guns in front, the first missile stands at the index equal to the gun count, here
    // 1.
    EXPECT_EQ(h.first_missile(), h.at(1));
    EXPECT_STREQ(h.at(0)->name(), "m61");
    // The pointers are compared: a station refers to the very object in the list, not to a copy.
    EXPECT_EQ(h.at(0)->armament(), armaments.find("m61"));
    EXPECT_EQ(hardpoint_at(&h, 1)->armament(), armaments.find("aim9"));
    // An index below 0 or at the count gives null, so callers can pass an unchecked index as long
    // as they test the result.
    EXPECT_EQ(hardpoint_at(&h, -1), nullptr);
    EXPECT_EQ(hardpoint_at(&h, 2), nullptr);
    // The gun aims by itself.
    EXPECT_TRUE(s.object->flag.get() & oz_flag_individual);
}

TEST(Hardpoint, StationLines) {
    ozTestLog log;
    // A line holds kind, position, weapon name and count, then optionally a first value, a cone
    // and a direction. Left out, these are 0, 1 and (0, 0, 1). "aim7 2\t3" gives count 2 and first
    // value 3 with the cone still 1. A direction must have three numbers or none: "0" and "0 1"
    // are refused. A kind without its "@" is accepted but stays ozk_default.
    const struct {
        const char* line;
        ozResult answer;
        int32_t kind;
        float first, cone, dz;
    } cases[] = {
        {"\t@gun\t0 0 5\tm61 500\n", oz_ok, ozk_gun, 0.0f, 1.0f, 1.0f},
        {"\t@primary\t0 0 5\taim7 2\t3\n", oz_ok, ozk_primary, 3.0f, 1.0f, 1.0f},
        {"\t@secondary\t0 0 5\taim9 2\t3 0.9\n", oz_ok, ozk_secondary, 3.0f, 0.9f, 1.0f},
        {"\t@thirdly\t0 0 5\taim120 2\t3 0.9\t0 1 0\n", oz_ok, ozk_thirdly, 3.0f, 0.9f, 0.0f},
        {"\t@gadget\t0 0 5\tgau8 1\n", oz_ok, ozk_gun, 0.0f, 1.0f, 1.0f},
        {"\tgun\t0 0 5\tm61 1\n", oz_ok, ozk_default, 0.0f, 1.0f, 1.0f},
        {"\t@gun\t0 0 5\tm61 1\t3 0.9\t0\n", oz_unknown, ozk_default, 0.0f, 1.0f, 1.0f},
        {"\t@gun\t0 0 5\tm61 1\t3 0.9\t0 1\n", oz_unknown, ozk_default, 0.0f, 1.0f, 1.0f},
        {"\t@gun\t0 0 5\n", oz_unknown, ozk_default, 0.0f, 1.0f, 1.0f},
        // Counts beyond what a load factor can multiply, and negative ones.
        {"\t@gun\t0 0 5\tm61 65535\n", oz_ok, ozk_gun, 0.0f, 1.0f, 1.0f},
        {"\t@gun\t0 0 5\tm61 65536\n", oz_unknown, ozk_default, 0.0f, 1.0f, 1.0f},
        {"\t@gun\t0 0 5\tm61 2000000000\t0.5 0.75\t0 0 1\n", oz_unknown, ozk_default, 0.0f, 1.0f, 1.0f},
        {"\t@primary\t0 0 5\taim7 -1\n", oz_unknown, ozk_default, 0.0f, 1.0f, 1.0f},
        // A weapon name longer than 63 bytes is not read.
        {"\t@gun\t0 0 5\t0123456789012345678901234567890123456789012345678901234567890123456789 1\n", oz_unknown,
         ozk_default, 0.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // New for each line, so the ozk_default expected of a refused line is not a kind left over
        // from the one before.
        ozHardpoint h;
        EXPECT_EQ(h.scan(c.line), c.answer) << c.line;
        EXPECT_EQ(h.kind(), c.kind) << c.line;
        // After a refusal only the kind is checked; the remaining columns of those rows are not
        // compared.
        if (c.answer != oz_ok) continue;
        EXPECT_FLOAT_EQ(h.first_value, c.first) << c.line;
        EXPECT_FLOAT_EQ(h.cone, c.cone) << c.line;
        EXPECT_FLOAT_EQ(h.direction.z, c.dz) << c.line;
        // A cone of exactly 1 stands for a station that is not aimed, and 1 is also the value when
        // the line gives none.
        EXPECT_EQ(h.is_aimed(), c.cone != 1.0f) << c.line;
    }
    EXPECT_TRUE(log.has("ハードポイントのフォーマット(\t@gun\t0 0 5\tm61 1\t3 0.9\t0\n)が不正です"));
    EXPECT_TRUE(log.has("ハードポイントの数(2000000000)が範囲(0..65535)外です"));
    // The rounds of the largest count in time attack fit, and a product
    // that would not is kept at the largest count.
    const int32_t factor = g_controll.weapon_load_factor;
    // A global that other tests read, so the old factor is kept above and put back below. The
    // limit of 65535 rounds times 10000 is 655350000, under INT32_MAX (2147483647); INT32_MAX
    // times 10000 would overflow and is held at INT32_MAX.
    g_controll.weapon_load_factor = 10000;
    EXPECT_EQ(g_controll.weapon_load(oz_station_count_limit), 655350000);
    EXPECT_EQ(g_controll.weapon_load(INT32_MAX), INT32_MAX);
    g_controll.weapon_load_factor = factor;
    // Printed and read back.
    ozHardpoint h;
    ASSERT_EQ(h.scan("\t@secondary\t1.5 0 -2\taim9 2\t0 0.9\n"), oz_ok);
    char line[256];
    ASSERT_EQ(h.print(line), oz_ok);
    // Printing writes the optional fields too, so the direction that the scanned line left out
    // appears as 0 0 1. The result is a full line that scan() accepts.
    EXPECT_STREQ(line,
                 "\t@secondary\t1.500000 0.000000 -2.000000\taim9 2\t0.000000 0.900000\t0.000000 0.000000 1.000000\n");
    ozHardpoint back;
    EXPECT_EQ(back.scan(line), oz_ok);
    EXPECT_FLOAT_EQ(back.cone, 0.9f);
    EXPECT_STREQ(ozHardpoint::kind_name(ozk_default), "@unknown_hardpoint");
}

TEST(Part, APartWithoutItsNameIsRefused) {
    ozTestLog log;
    Sample s;
    s.dir.write("data/public/objects/nameless.txt", "# the name line lost\ngeometry_filename: panel.txt\n");
    ozGeometrys list;
    ozHandle file("objects", "nameless.txt", "r");
    // The geometry is given, so the file is recognised as a part, yet the missing name alone
    // refuses it. The message differs from the one for a file with neither name nor geometry in
    // BadInputFailsTheLoadCleanly.
    ozPart part(file, "objects", "nameless.txt", nullptr, list);
    EXPECT_EQ(part.load_result(), oz_ng);
    EXPECT_TRUE(is_global_failure());
    EXPECT_TRUE(log.has("ozPart(data\\public\\objects\\nameless.txt):name:の行がありません"));
    g_failure = oz_ok;
}

// The check_ methods report missing records but do not undo the load. The running total of log
// lines, 9, then 10, then 12, shows that a record needed by several checks is told once for the
// object.
TEST(Object, RecordsABodyLacksAreReportedOnceAndTakeTheirDefaults) {
    ozTestLog log;
    Sample s;
    ozGeometrys list;
    // A file with no aircraft line: every record a body that flies needs is
    // reported once, however often it is checked, and the body keeps the
    // defaults.
    s.dir.write("data/public/objects/glider.txt", "name: glider\nflag: @air\n");
    std::unique_ptr<ozObject> glider(s.read("glider.txt", list));
    ASSERT_EQ(glider->load_result(), oz_ok);
    for (int twice = 0; twice < 2; ++twice) glider->check_flight();
    const char* flight[] = {"aileron", "elevator", "rudder", "lift", "weight", "life", "throttle", "thrust", "box"};
    for (const char* record : flight)
        EXPECT_TRUE(log.has(std::string("オブジェクトファイル(data\\public\\objects\\glider.txt)に飛行に要る") +
                            record + ":の行がありません"))
            << record;
    EXPECT_EQ(log.lines().size(), 9u) << log.text();
    // As a gun it lacks its range too; the throttle and life are not
    // reported again.
    glider->check_gun();
    // check_gun() adds one line, for FCS. check_fcs() asks for the same record and adds none, so
    // the total stays at 10.
    glider->check_fcs();
    EXPECT_TRUE(log.has("glider.txt)に射撃に要るFCS:の行がありません"));
    EXPECT_EQ(log.lines().size(), 10u) << log.text();
    // As a shooter it lacks its radar (it aims no missile) and its
    // maximum lock-on; as a body on the ground its box, told already.
    glider->check_shooter();
    glider->check_body();
    EXPECT_TRUE(log.has("glider.txt)に射撃に要るradar:の行がありません"));
    EXPECT_TRUE(log.has("glider.txt)に射撃に要るmaximum_lock_on:の行がありません"));
    EXPECT_EQ(log.lines().size(), 12u) << log.text();
    // A record reported as missing still has a value to work with: one lock-on, a weight of 0 with
    // an upper bound of 65535, coefficients of 1.
    EXPECT_EQ(glider->constants.maximum_lock_on.get(), 1u);
    const ozAircraft& a = glider->aircraft;
    EXPECT_EQ(a.weight.get(), 0.0f);
    EXPECT_EQ(a.weight.high(), 65535.0f);
    EXPECT_EQ(a.life.get(), 0.0f);
    EXPECT_TRUE(equals(glider->constants.fcs, ozXyz(0, 0, 0)));
    EXPECT_TRUE(equals(glider->constants.coefficient, ozXyz(1, 1, 1)));

    // One record lost or cut at a time from a weapon that is whole.
    const std::string gun = "name: gun\nlife: 1.1\nthrottle: 0 1000 1000\nFCS:\t0 0 1000\nradar:\t0 0 500\n";
    const struct {
        const char* from;
        const char* to;
        const char* report;  // null: none
        float fcs_range, radar_range, life;
    } cases[] = {
        {"", "", nullptr, 1000, 500, 1.1f},
        {"FCS:\t0 0 1000\n", "", "オブジェクトファイル(data\\public\\objects\\gun.txt)に射撃に要るFCS:の行がありません", 0,
         500, 1.1f},
        {"FCS:\t0 0 1000\n", "FCS:\t0.5 0.5\n",
         "オブジェクトファイル(data\\public\\objects\\gun.txt)に射撃に要るFCS:の行がありません", 0, 500, 1.1f},
        {"radar:\t0 0 500\n", "radar:\t0.5 0.4\n",
         "オブジェクトファイル(data\\public\\objects\\gun.txt)のradar:の行に探知距離がありません", 1000, 0, 1.1f},
        {"life: 1.1\n", "", "オブジェクトファイル(data\\public\\objects\\gun.txt)に射撃に要るlife:の行がありません", 1000,
         500, 0},
        // Text after the values: the values are taken, the rest reported
        // with the file, its line and the record.
        {"FCS:\t0 0 1000\n", "FCS:\t0 0 1000 zz\n",
         "ファイルdata\\public\\objects\\gun.txt(4):FCS:の行の値の後に読めない文字列(zz)があります", 1000, 500, 1.1f},
        {"life: 1.1\n", "life: 1.1 0.5\n",
         "ファイルdata\\public\\objects\\gun.txt(2):life:の行の値の後に読めない文字列(0.5)があります", 1000, 500, 1.1f},
    };
    for (const auto& c : cases) {
        std::string text = gun;
        if (*c.from) text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        s.dir.write("data/public/objects/gun.txt", text);
        // The log spans the cases, so the lines are counted from here. Each pass makes a new
        // object, and two cases running report the same missing FCS of the same file: what has
        // been told is remembered per object.
        const size_t before = log.lines().size();
        std::unique_ptr<ozObject> weapon(s.read("gun.txt", list));
        ASSERT_EQ(weapon->load_result(), oz_ok) << text;
        weapon->check_gun();
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), before + (c.report ? 1 : 0)) << text << log.text();
        if (c.report) {
            // Exactly one line was added, so the last one is the report of this case.
            EXPECT_NE(lines.back().find(c.report), std::string::npos) << lines.back();
        }
        EXPECT_EQ(weapon->constants.fcs.z, c.fcs_range) << text;
        EXPECT_EQ(weapon->constants.radar.z, c.radar_range) << text;
        EXPECT_FLOAT_EQ(weapon->aircraft.life.get(), c.life) << text;
    }
}

TEST(Part, PartFiles) {
    ozTestLog log;
    Sample s;
    s.dir.write("data/public/objects/bare.txt", "name: bare\nrender:\t@nothing\n");
    s.dir.write("data/public/objects/mid.txt", "name: a@rightwing\nrender:\t@default\n");
    ozGeometrys list;
    {
        ozHandle file("objects", "bare.txt", "r");
        ozPart bare(file, "objects", "bare.txt", nullptr, list);
        EXPECT_EQ(bare.load_result(), oz_ok);
        EXPECT_EQ(bare.geometry(), nullptr);
        EXPECT_EQ(bare.count(ozk_surface), 0);
        EXPECT_EQ(bare.count(ozk_default), 1);
        ozArea box;
        // Set to a value that must not survive: bounds() clears the box even when it fails for
        // want of a geometry. The center below is tried the same way with (1, 1, 1).
        box.p1.x = 9;
        EXPECT_EQ(bare.bounds(box), oz_ng);
        EXPECT_EQ(box.p1.x, 0.0f);
        ozXyz c(1, 1, 1);
        EXPECT_EQ(bare.center(c), oz_ng);
        EXPECT_TRUE(is_zero(c));
        // An unknown render keyword is taken and gives 0.
        EXPECT_EQ(bare.render.word(), 0u);
        EXPECT_TRUE(log.has("予期しない種別名(@nothing)"));
        EXPECT_EQ(bare.flag.get() & oz_part_right, 0u);
        // An identity offset drops "@offset" and is still written.
        bare.flag.set(oz_flag_offset | oz_part_marked);
        // Saving brings the flags in line with the data before writing. The file therefore has no
        // flag line, and the flag word is 0 afterwards, with the mark gone as well.
        EXPECT_EQ(bare.save(nullptr), oz_ok);
        EXPECT_EQ(s.dir.read("data/private/objects/bare.txt"),
                  "path:\tobjects\\\nname: bare\noffset:\t0 0 0\t0 0 1\t0 1 0\t1 1 1\n"
                  "minimum:\t0 0 0\t0 0 1\t0 1 0\t1 1 1\nmaximum:\t0 0 0\t0 0 1\t0 1 0\t1 1 1\n"
                  "render:\t@undefine\n");
        EXPECT_EQ(bare.flag.get(), 0u);
    }
    {
        // A second log, because the outer one already holds the complaint about @nothing and would
        // fail the check below.
        ozTestLog quiet;
        ozHandle file("objects", "mid.txt", "r");
        ozPart mid(file, "objects", "mid.txt", nullptr, list);
        // The name is "a@rightwing": the marker is found inside a longer name, not just at its
        // end.
        EXPECT_EQ(mid.flag.get() & (oz_part_right | oz_part_mirror), oz_part_right | oz_part_mirror);
        EXPECT_EQ(mid.render.word(), 0x30000000u);
        EXPECT_FALSE(quiet.has("予期しない"));
        // A part file that cannot be written is not reported as written.
        mid.part_filename.reset();
        mid.part_filename.set("no\\such\\folder.txt");
        EXPECT_EQ(mid.save(nullptr), oz_ng);
    }
}

// Objects can also be made without a file: here 3 parts named after the object with an index, each
// with 2 by 2 points. Unlike parts that name the same geometry file, these have one geometry each,
// so the list grows to 3.
TEST(Object, GeneratedObjectsAndTheirParts) {
    ozTestLog log;
    Sample s;
    ozGeometrys list;
    ozObject ground("ground", 3, 2, 2, list);
    EXPECT_FALSE(is_global_failure());
    ASSERT_EQ(ground.parts.count(), 3);
    EXPECT_STREQ(ground.parts.at(2)->name.c_str(), "ground_2");
    ASSERT_NE(ground.parts.at(0)->geometry(), nullptr);
    EXPECT_EQ(ground.parts.at(0)->geometry()->count(ozk_point), 4);
    EXPECT_EQ(list.count(), 3);

    // With "_0" added the 62 characters become a part name of 64, which is refused. The object
    // then has no parts and the global failure is set.
    const std::string long_name(62, 'n');
    ozObject too_long(long_name.c_str(), 1, 2, 2, list);
    EXPECT_TRUE(is_global_failure());
    EXPECT_EQ(too_long.parts.count(), 0);
    EXPECT_TRUE(log.has("パート名(" + long_name + "_0)が長すぎます"));
}

TEST(Field, DerivedValuesWrapsAndPoints) {
    Loaded s;
    ozField& field = *s.object->field();
    // A copy, so that bound and unbound behaviour can be compared on the same values without
    // disturbing the object's own field.
    ozField unbound(field);
    EXPECT_EQ(unbound.bind(nullptr), oz_ok);
    EXPECT_EQ(unbound.bound_object(), nullptr);
    EXPECT_EQ(field.bind(s.object), oz_ok);
    EXPECT_EQ(field.bound_object(), s.object);
    // Derived from 4 parts per side: 4 * 4 = 16 parts. The 32 cells per side make 8 for each part,
    // and 1600 / 32 gives cells 50 wide.
    EXPECT_EQ(field.part_count, 16);
    EXPECT_EQ(field.cells_per_side, 32);
    EXPECT_FLOAT_EQ(field.side_length, 1600.0f);
    ozXyz c;
    field.center(c);
    EXPECT_EQ(c.x, 0.0f);
    // The center lies on the top border, not halfway up: a point at y 3000 still hits below, and
    // one at 3001 is beyond.
    EXPECT_EQ(c.y, 3000.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_FALSE(field.is_valid_cell(32, 0));
    EXPECT_TRUE(field.is_valid_cell(31, 31));
    EXPECT_FALSE(field.is_valid_cell(0, -1));

    // The offset is the multiple of the side, 1600, that brings a point back within 800 of the
    // middle: -900 + 1600 = 700, 1700 - 1600 = 100, -2500 + 3200 = 700. A point on the border at
    // -800 is left alone. Height is never wrapped.
    const struct { float x, offset; } wraps[] = {{-900, 1600}, {1700, -1600}, {0, 0}, {-800, 0}, {-2500, 3200}};
    for (const auto& w : wraps) {
        ozXyz o(9, 9, 9);
        field.wrap_offset(ozXyz(w.x, 5, w.x), o);
        EXPECT_EQ(o.x, w.offset) << w.x;
        EXPECT_EQ(o.z, w.offset) << w.x;
        EXPECT_EQ(o.y, 0.0f);
    }
    ozXyz o(9, 9, 9);
    // Without an object the field does not repeat, so a point outside gets no offset; the answer
    // is still written, replacing the 9s.
    unbound.wrap_offset(ozXyz(-900, 0, 0), o);
    EXPECT_TRUE(is_zero(o));

    // A bound field repeats sideways, so x = 801 is a hit there and oz_holiday on the unbound
    // copy. Height is judged alike in both.
    const struct {
        ozXyz p;
        ozResult unbound_answer, bound_answer;
    } points[] = {
        {{0, 50, 0}, oz_hit, oz_hit},
        {{800, 3000, -800}, oz_hit, oz_hit},  // on the borders
        {{801, 50, 0}, oz_holiday, oz_hit},
        {{0, 3001, 0}, oz_beyond_y1, oz_beyond_y1},
        {{0, -1, 0}, oz_beyond_y0, oz_beyond_y0},
    };
    for (const auto& p : points) {
        EXPECT_EQ(unbound.check_point(&p.p), p.unbound_answer) << p.p.x;
        EXPECT_EQ(field.check_point(&p.p), p.bound_answer) << p.p.x;
    }
    EXPECT_EQ(field.check_point(nullptr), oz_ng);

    // The query against the field's box: the square counts only unbound.
    ozCrossVector aside = point_query(oz_cross_end | oz_cross_point, ozXyz(5000, 50, 0));
    EXPECT_EQ(unbound.contact(aside), oz_beyond_x1);
    EXPECT_EQ(field.contact(aside), oz_hit);
    ozCrossVector high = point_query(oz_cross_end | oz_cross_point, ozXyz(0, 4000, 0));
    EXPECT_EQ(field.contact(high), oz_beyond_y1);
}

TEST(Complex, BoxByBox) {
    ozTestLog log;
    ozComplexLink link;
    auto* complex = new ozComplex;
    ASSERT_EQ(complex->alloc(2), oz_ok);
    // The boxes leave a gap between x = 2 and x = 4, and the areas of complex and link are set by
    // hand to enclose both.
    complex->at(0)->box = ozArea(ozXyz(0, 0, 0), ozXyz(2, 2, 2));
    complex->at(1)->box = ozArea(ozXyz(4, 0, 0), ozXyz(6, 4, 2));
    complex->area = ozArea(ozXyz(0, 0, 0), ozXyz(6, 4, 2));
    link.area = complex->area;
    // The link keeps this very complex, not a copy. The box changed through the pointer further
    // down is the one that link.judge() then meets.
    ASSERT_EQ(link.append(complex), oz_ok);

    // Bullets come as an end point and a vector.
    const ozXyz back(0, -10, 0);
    const struct {
        ozXyz end;
        // The shot at x = 3 passes inside the enclosing area but through the gap, so it has to
        // miss on the single boxes. The one at x = 9 lies outside the area altogether.
        ozResult answer;
    } shots[] = {{{1, 1, 1}, oz_hit}, {{5, 3, 1}, oz_hit}, {{3, 1, 1}, oz_holiday}, {{9, 1, 1}, oz_holiday}};
    for (const auto& shot : shots) {
        ozCrossVector q(oz_cross_end, nullptr, &shot.end, &back);
        ozCrossAnswer answer(q, 0.0f);
        EXPECT_EQ(link.judge(q, answer), shot.answer) << shot.end.x;
    }
    // Every hit wanted: each is handed to the dispatch, which moves the
    // query's end onto it.
    const ozXyz top(5, 3.5f, 1);
    const ozXyz down(0, 4, 0);
    // The path ends at y 3.5 with a vector of 4, so it comes from y -0.5 and enters the second box
    // at y 0. That is where the end is found afterwards. The query is changed by judging and
    // cannot be used again as it was.
    ozCrossVector every(oz_cross_end | oz_cross_every_hit, nullptr, &top, &down);
    ozCrossAnswer answer(every, 0.0f);
    EXPECT_EQ(complex->judge(every, answer), oz_hit);
    EXPECT_FLOAT_EQ(every.end.y, 0.0f);
    EXPECT_FALSE(log.has("不正な"));

    // A box the area judge refuses is no answer a complex knows.
    complex->at(0)->box = ozArea(ozXyz(0, 0, 0), ozXyz(2, 2, 0));
    const ozXyz above(1, 5, 0), inside(1, 1, 0);
    // The box is now flat in z, and the query runs within that plane from y 5 down to y 1. The
    // unknown result is logged and turned into oz_ng, not passed on to the caller.
    ozCrossVector q(oz_cross_start | oz_cross_end, nullptr, &above, &inside);
    ozCrossAnswer a(q, 0.0f);
    EXPECT_EQ(link.judge(q, a), oz_ng);
    EXPECT_TRUE(log.has("不正な結果(ff000001)"));
}

TEST(Constants, DefaultsAndRecords) {
    ozTestDirectory dir;
    dir.write("data/private/.keep", "");
    ozAircraftConstans c;
    EXPECT_FALSE(c.name.is_set());
    EXPECT_FLOAT_EQ(c.stealth.get(), 1.0f);
    EXPECT_EQ(c.maximum_lock_on.count(), 1);
    EXPECT_TRUE(equals(c.coefficient, ozXyz(1, 1, 1)));
    EXPECT_TRUE(equals(c.thermodynamic_limit, ozXyz(700, 750, 0)));
    EXPECT_TRUE(is_zero(c.strike) && is_zero(c.radar) && is_zero(c.trail_geometry));
    EXPECT_EQ(c.lift.get(), 0.0f);
    // One number sets x alone; y and z keep what they had, here the default of 1.
    EXPECT_EQ(c.coefficient.try_scan("coefficient:\t3\n"), oz_ok);
    EXPECT_TRUE(equals(c.coefficient, ozXyz(3, 1, 1)));
    EXPECT_EQ(c.maximum_lock_on.try_scan("maximum_lock_on:\t12\n"), oz_ok);
    {
        ozSaveHandle handle("", "c.txt");
        ozAircraftInitial block;
        // The block writes some records that live in the constants, such as coefficient and
        // strike, and this ties it to c. The "3 1 1" scanned above turning up in the block's text
        // shows it. maximum_lock_on and box are not part of the block and are saved on their own.
        block.bind_constants(&c);
        EXPECT_EQ(c.maximum_lock_on.save(handle), oz_ok);
        EXPECT_EQ(c.box.save(handle), oz_ok);
        EXPECT_EQ(block.save(handle), oz_ok);
        // Closed before the text is compared, so that what was written has reached the file.
        EXPECT_EQ(handle.close(), oz_ok);
    }
    EXPECT_EQ(dir.read("data/private/c.txt"),
              "maximum_lock_on:\t12\nbox:\t0 0 0\t0 0 0\n"
              "position:\t0 0 0\t\t0 0 0\t\t0 0 1\t\t0 1 0\naileron: 0 0 65535\nelevator: 0 0 65535\n"
              "rudder: 0 0 65535\nstabilize:\t0\nlift:\t0\nrate:\t0\ndrag:\t0\nweight: 0 0 65535\nlife: 0\n"
              "thermodynamic_limit:\t700\t\t750\t\t0\nthrottle: 0 0 65535\nram: 0\nthrust: 0 0 65535\n"
              "fuel: 0 0 65535\nmilitary: 0 0 0 @undefine 0\nafterburner: 0 0 0 @undefine 0\ntailpipe_array: 0\n"
              "coefficient:\t3 1 1\nstrike:\t0 0 0\ntrail_geometry:\t0 0 0\n");
}
