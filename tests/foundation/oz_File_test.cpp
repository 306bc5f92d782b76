// The storeable protocol and the value, name, file, arsenal, flag and status
// records: a round trip per kind and their edge cases.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/oz_File.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// A scratch directory with the private root ready for saving.
class Files : public ::testing::Test {
protected:
    // The test framework constructs dir_ before it calls SetUp, so the scratch directory exists by
    // the time this relative path is created. Saving tests open files under this root and need the
    // folder to be there.
    void SetUp() override { std::filesystem::create_directories("data/private"); }
    // The text of a saved file (under the private root).
    std::string saved(const std::string& name) { return dir_.read("data/private/" + name); }
    // Holds the scratch directory for the length of one test. Tests write input through it and
    // read saved text back through it.
    ozTestDirectory dir_;
};

// Saves through `save`, then loads the file back through `load`.
template <class Save, class Load>
void round_trip(const char* file, Save&& save, Load&& load) {
    {
        // The inner block closes and destroys the writing handle before the same file is opened
        // for reading. The result of close is checked as well, so a failed final write shows here.
        // A failing ASSERT leaves round_trip but not the calling test, which goes on to its next
        // line.
        ozSaveHandle out("", file);
        ASSERT_TRUE(out.is_open());
        ASSERT_EQ(save(out), oz_ok);
        ASSERT_EQ(out.close(), oz_ok);
    }
    // The reading handle is passed to load before any line has been read. A callback therefore
    // either uses a record's own load, which fetches a line, or calls read itself before scanning.
    ozHandle in("", file, "r");
    ASSERT_TRUE(in.is_open());
    load(in);
}

// The one format serves both reading and writing. The three numbers stand in the order low,
// current value, high, so a range of 0 to 100 holding 25 becomes "fuel: 0 25 100".
class ozFuel : public ozTripleValue {
public:
    const char* format(int) override { return "fuel: %f %f %f\n"; }
};
// Here the three numbers are low, middle and high. The current value has no place in the line, so
// it is lost in a round trip.
class ozThrottle : public ozMiddleTripleValue {
public:
    const char* format(int) override { return "throttle: %f %f %f\n"; }
};
class ozLife : public ozFloatValue {
public:
    explicit ozLife(float value = 0.0f) : ozFloatValue(value) {}
    const char* format(int) override { return "life: %f\n"; }
};
class ozRepeat : public ozValue {
public:
    // The stored word is unsigned but is written as a signed number, so uint32_t(-3) appears as
    // "repeat: -3" and reads back as the same 32 bits.
    const char* format(int) override { return "repeat: %d\n"; }
};
class ozTextureName : public ozName {
public:
    // ozClass is a virtual base, so the most derived class has to initialise it. Without this
    // entry the object would not carry the texture name kind.
    ozTextureName() : ozClass(ozk_texture_name) {}
    const char* format(int) override { return "texture_name: %s\n"; }
};

// A four-line record: a keyword line and three rows.
class ozMapLike : public ozStoreable {
public:
    const char* format(int index) override { return index == 0 ? "map:\n" : "\t%f %f %f\n"; }
    // Rows 1 to 3 of the record go to rows[0] to rows[2], hence index - 1. Returning oz_continue
    // asks for another line, and oz_ok at index 3 ends the record.
    ozResult scan_line(const char* line, int index) override {
        // The keyword line is accepted without a look at its text. The caller must have matched it
        // first, which is how try_scan_lines can refuse "next:" in the test below.
        if (index == 0) return oz_continue;
        if (scan_fields(line, format(index), rows[index - 1].x, rows[index - 1].y, rows[index - 1].z) != 3)
            return oz_unknown;
        return index < 3 ? oz_continue : oz_ok;
    }
    ozXyz rows[3];
};

// A record that prints its line.
class ozColorLike : public ozStoreable {
public:
    const char* format(int) override { return "color:\t%u %u %u %u\n"; }
    // Four numbers are required. A shorter line is refused, though the components read before the
    // gap may already have been stored.
    ozResult scan(const char* line) override {
        return scan_fields(line, format(0), r, g, b, a) == 4 ? oz_ok : oz_unknown;
    }
    // The caller's buffer must hold oz_line_size characters, as that is the limit passed on here.
    ozResult print(char* out) override { return print_fields(out, oz_line_size, format(0), r, g, b, a); }
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Counts its scans.
class ozCounted : public ozValue {
public:
    const char* format(int) override { return "value: %x\n"; }
    // The count goes up before the base class does the reading, so it shows whether scan was
    // entered at all, whatever it answers.
    ozResult scan(const char* line) override {
        ++scans;
        return ozValue::scan(line);
    }
    int scans = 0;
};

}  // namespace

TEST(Storeable, TheBaseReportsItsDefaults) {
    ozTestLog log;
    ozStoreable plain;
    EXPECT_STREQ(plain.format(0), "storeable:");
    EXPECT_EQ(plain.scan("x"), oz_unknown);
    // The buffer starts with text so that the empty string expected after print proves that print
    // cleared it and did not merely leave it alone.
    char out[oz_line_size] = "something";
    EXPECT_EQ(plain.print(out), oz_unknown);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(plain.scan_line("x", 1), oz_unknown);
    EXPECT_TRUE(log.has("ozStoreable::format:無効な関数が実行されました"));
    EXPECT_TRUE(log.has("ozStoreable::scan:無効な関数が実行されました"));
    EXPECT_TRUE(log.has("ozStoreable::print:無効な関数が実行されました"));
}

TEST(Storeable, MatchAndTryScan) {
    ozCounted value;
    EXPECT_EQ(value.match("value: 12\n"), oz_ok);
    // The colon belongs to the keyword: "value 12" differs from the format only by that character
    // and is not taken.
    EXPECT_EQ(value.match("value 12\n"), oz_unknown);
    EXPECT_EQ(value.try_scan("value 12\n"), oz_unknown);
    EXPECT_EQ(value.scans, 0);  // no scan without a match
    EXPECT_EQ(value.try_scan("value: 1f\n"), oz_ok);
    EXPECT_EQ(value.scans, 1);
    EXPECT_EQ(value.get(), 0x1fu);
    ozName name;
    ozLife life;
    // Records are tried in the order given. The name does not match "life:", so the line passes on
    // to the second record, which stores 2.5.
    EXPECT_EQ(try_scan_first("life: 2.5\n", {&name, &life}), oz_ok);
    EXPECT_EQ(life.get(), 2.5f);
    // A null entry in the list is tolerated, and a line that no record takes gives oz_unknown.
    EXPECT_EQ(try_scan_first("other: 1\n", {&name, &life, nullptr}), oz_unknown);
    EXPECT_EQ(try_scan_first("name:\n", {&name, &life}), oz_unknown);  // taken by name, refused
}

TEST_F(Files, MultiLineRecords) {
    // The first map has a comment line between its rows, which reading must skip without counting
    // it as a row. The second map stops after two rows so that the data run out inside the record.
    dir_.write("data/public/map.txt",
               "map:\n\t1 2 3\n# between\n\t4 5 6\n\t7 8 9\nnext: 1\nmap:\n\t1 1 1\n\t2 2 2\n");
    ozHandle in("", "map.txt", "r");
    // The first line has to be read beforehand, since try_scan_lines starts from the line already
    // in the shared buffer and fetches just the ones that follow.
    ASSERT_EQ(in.read(), oz_ok);
    ozMapLike map;
    EXPECT_EQ(map.try_scan_lines(in), oz_ok);
    EXPECT_EQ(map.rows[2].z, 9.0f);
    EXPECT_STREQ(ozHandle::line_buffer(), "\t7 8 9\n");  // the record's last line
    ASSERT_EQ(in.read(), oz_ok);
    EXPECT_EQ(map.try_scan_lines(in), oz_unknown);  // "next:" is not a map
    ASSERT_EQ(in.read(), oz_ok);
    EXPECT_EQ(map.try_scan_lines(in), oz_ng);  // the data end inside the record
}

TEST_F(Files, PrintRecord) {
    ozColorLike color;
    color.r = 10;
    color.a = 0;
    round_trip(
        "color.txt", [&](ozHandle& out) { return color.print_record(out); },
        [&](ozHandle& in) {
            ozColorLike back;
            ASSERT_EQ(in.read(), oz_ok);
            EXPECT_EQ(back.try_scan(ozHandle::line_buffer()), oz_ok);
            EXPECT_EQ(back.r, 10);
            EXPECT_EQ(back.g, 255);
            EXPECT_EQ(back.a, 0);
        });
    EXPECT_EQ(saved("color.txt"), "color:\t10 255 255 0\n");
    // No such file exists, so opening it for reading leaves the handle closed. The record prints
    // well, and the oz_ng comes from the failed write.
    ozHandle closed("", "nothing.txt", "r");
    EXPECT_EQ(color.print_record(closed), oz_ng);
    ozStoreable plain;
    ozTestLog log;
    EXPECT_EQ(plain.print_record(closed), oz_unknown);  // print's own answer
}

TEST_F(Files, ValueRecords) {
    ozValue value(0x44000002u);
    ozRepeat repeat;
    repeat.set_value(uint32_t(-3));
    ozLife life(0.125f);
    round_trip(
        "values.txt",
        [&](ozHandle& out) {
            // Three records go into one file one after another, and the chain on r stops at the
            // first failure so that round_trip sees that answer.
            ozResult r = value.save(out);
            if (r == oz_ok) r = repeat.save(out);
            if (r == oz_ok) r = life.save(out);
            return r;
        },
        [&](ozHandle& in) {
            ozValue v;
            ozRepeat rp;
            ozLife lf;
            // Each load reads the next line itself, so the records must be loaded in the order in
            // which they were saved.
            EXPECT_EQ(v.load(in), oz_ok);
            EXPECT_EQ(v.get(), 0x44000002u);
            EXPECT_EQ(rp.load(in), oz_ok);
            EXPECT_EQ(rp.get(), uint32_t(-3));
            EXPECT_EQ(lf.load(in), oz_ok);
            EXPECT_EQ(lf.get(), 0.125f);
            EXPECT_EQ(lf.load(in), oz_ng);  // no line left
        });
    // Written floats lose their trailing zeros, so 0.125 is not saved as "0.125000". The plain
    // value is in hexadecimal, the repeat count in signed decimal.
    EXPECT_EQ(saved("values.txt"), "value: 44000002\nrepeat: -3\nlife: 0.125\n");
    // Scans answer 0 whatever the line held; unread fields keep their values.
    EXPECT_EQ(value.scan("value: zz\n"), oz_ok);
    EXPECT_EQ(value.get(), 0x44000002u);
    value.clear();
    EXPECT_EQ(value.get(), 0u);
    // The float base format cannot carry a float: refused and reported.
    ozTestLog log;
    // ozFloatValue has no format of its own here and inherits "value: %x". ozLife avoids this by
    // supplying one with %f.
    ozFloatValue plain(1.0f);
    EXPECT_EQ(plain.scan("value: 2\n"), oz_ok);
    EXPECT_EQ(plain.get(), 1.0f);
    ozSaveHandle out("", "plain.txt");
    EXPECT_EQ(plain.save(out), oz_ng);
    EXPECT_TRUE(log.has("書式(value: %x)と値の型が一致しません"));
}

TEST_F(Files, TripleValues) {
    ozFuel fuel;
    fuel.set_range(0.0f, 100.0f);
    // Values outside the range are clamped to its nearer end, so 150 becomes 100 and -5 becomes 0.
    fuel.set(150.0f);
    EXPECT_EQ(fuel.get(), 100.0f);
    fuel.set(-5.0f);
    EXPECT_EQ(fuel.get(), 0.0f);
    // A position runs from -1 to 1 and is spread evenly over the range: 0 lands halfway, at 50. A
    // position of -2 is treated as -1 and gives the low end.
    fuel.set_position(0.0f);
    EXPECT_EQ(fuel.get(), 50.0f);
    fuel.set_position(-2.0f);
    EXPECT_EQ(fuel.get(), 0.0f);
    fuel.set_position(1.0f);
    EXPECT_EQ(fuel.get(), 100.0f);
    fuel.set(10.0f);
    // 10 - 30 would be -20, which is clamped to the low end, 0.
    fuel.decrease(30.0f);
    EXPECT_EQ(fuel.get(), 0.0f);
    fuel.set(25.0f);
    EXPECT_EQ(fuel.fraction(), 0.25f);
    round_trip(
        "fuel.txt", [&](ozHandle& out) { return fuel.save(out); },
        [&](ozHandle& in) {
            ozFuel back;
            EXPECT_EQ(back.load(in), oz_ok);
            EXPECT_EQ(back.low(), 0.0f);
            EXPECT_EQ(back.get(), 25.0f);
            EXPECT_EQ(back.high(), 100.0f);
            EXPECT_EQ(back.load(in), oz_ng);
        });
    EXPECT_EQ(saved("fuel.txt"), "fuel: 0 25 100\n");
    ozTripleValue fresh;
    EXPECT_EQ(fresh.low(), 0.0f);
    EXPECT_EQ(fresh.high(), 65535.0f);
    EXPECT_EQ(fresh.get(), 0.0f);
    // With equal ends the span is 0, and fraction has to answer 0 instead of dividing by it.
    fresh.set_range(3.0f, 3.0f);
    EXPECT_EQ(fresh.fraction(), 0.0f);

    ozThrottle throttle;
    throttle.set_range(-10.0f, 30.0f);
    throttle.set_middle(2.0f);
    // Each side of the middle has its own scale. With -10, 2 and 30, a position of -0.5 goes half
    // of the 12 below the middle, to -4, and 0.5 goes half of the 28 above it, to 16. Positions
    // beyond 1 stop at the high end.
    throttle.set_position_middle(-0.5f);
    EXPECT_EQ(throttle.get(), -4.0f);
    throttle.set_position_middle(0.0f);
    EXPECT_EQ(throttle.get(), 2.0f);
    throttle.set_position_middle(0.5f);
    EXPECT_EQ(throttle.get(), 16.0f);
    throttle.set_position_middle(-1.0f);
    EXPECT_EQ(throttle.get(), -10.0f);
    throttle.set_position_middle(7.0f);
    EXPECT_EQ(throttle.get(), 30.0f);
    round_trip(
        "throttle.txt", [&](ozHandle& out) { return throttle.save(out); },
        [&](ozHandle& in) {
            ozThrottle back;
            EXPECT_EQ(back.load(in), oz_ok);
            EXPECT_EQ(back.low(), -10.0f);
            EXPECT_EQ(back.middle(), 2.0f);
            EXPECT_EQ(back.high(), 30.0f);
            EXPECT_EQ(back.get(), 0.0f);  // the value is not in the text
        });
    EXPECT_EQ(saved("throttle.txt"), "throttle: -10 2 30\n");
    // One number changes the low end alone. The middle keeps its 2, and the scan still answers
    // oz_ok.
    EXPECT_EQ(throttle.scan("throttle: 1\n"), oz_ok);
    EXPECT_EQ(throttle.low(), 1.0f);
    EXPECT_EQ(throttle.middle(), 2.0f);
}

TEST(Xyz, ScanAndValueSemantics) {
    ozXyz v(7.0f, 8.0f, 9.0f);
    EXPECT_EQ(v.scan("xyz:\t1.5 -2\n"), oz_ok);  // two numbers: x and y
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 9.0f);
    EXPECT_EQ(v.scan(nullptr), oz_ng);
    EXPECT_EQ(v.try_scan("xyz: 4 5 6\n"), oz_ok);
    EXPECT_EQ(v.z, 6.0f);
    char out[oz_line_size];
    // Printing and trimming are separate steps with separate buffers. The trimmed text is then
    // scanned again to show that shortening the numbers loses nothing.
    ASSERT_EQ(print_fields(out, sizeof out, v.format(0), v.x, v.y, v.z), oz_ok);
    char trimmed[oz_line_size];
    trim_numbers(out, trimmed);
    EXPECT_STREQ(trimmed, "xyz:\t4 5 6\n");
    ozXyz back;
    EXPECT_EQ(back.scan(trimmed), oz_ok);
    EXPECT_EQ(back.x, 4.0f);
    ozXyz copy(back);
    EXPECT_EQ(copy.z, 6.0f);
    // Zeroing the copy must leave back untouched, as the assignment that follows takes its 5 from
    // there.
    copy.zero();
    EXPECT_EQ(copy.y, 0.0f);
    copy = back;
    EXPECT_EQ(copy.y, 5.0f);
}

TEST_F(Files, Names) {
    ozTestLog log;
    // The byte counter is global and may already hold other names, so the checks compare
    // differences from this starting value and not absolute totals.
    const int32_t before = g_counters.name_area.bytes();
    {
        ozName name;
        EXPECT_EQ(name.kind(), ozk_name);
        EXPECT_FALSE(name.is_set());
        EXPECT_EQ(name.c_str(), nullptr);
        EXPECT_TRUE(log.has("ozName:文字列が未設定の状態で参照されました"));
        EXPECT_EQ(name.set(""), oz_ng);
        EXPECT_TRUE(log.has("ozName:空文字列を設定しようとしました"));
        EXPECT_EQ(name.set("first"), oz_ok);
        // A name can be set once. A second text is refused and reported with both texts, and reset
        // is needed before another can be stored.
        EXPECT_EQ(name.set("second"), oz_ng);
        EXPECT_TRUE(log.has("ozName:多重設定(first=>second)"));
        EXPECT_STREQ(name.c_str(), "first");
        // Five characters and the terminator make 6 bytes.
        EXPECT_EQ(g_counters.name_area.bytes() - before, 6);
        name.reset();
        EXPECT_EQ(g_counters.name_area.bytes(), before);
        const std::string seventy(70, 'n');
        EXPECT_EQ(name.set(seventy.c_str()), oz_ok);
        // set cuts a long text to 64 characters, which takes 65 bytes with the terminator.
        // Scanning is stricter: a word of 64 characters is refused and 63 is the longest accepted.
        EXPECT_EQ(std::string(name.c_str()), seventy.substr(0, 64));
        EXPECT_EQ(g_counters.name_area.bytes() - before, 65);
        name.reset();
        // Scanning: exactly one word.
        EXPECT_EQ(name.scan("name:\n"), oz_unknown);
        EXPECT_FALSE(name.is_set());
        EXPECT_EQ(name.scan(("name: " + std::string(64, 'w') + "\n").c_str()), oz_unknown);
        EXPECT_FALSE(name.is_set());
        EXPECT_EQ(name.scan(("name: " + std::string(63, 'w') + "\n").c_str()), oz_ok);
        EXPECT_EQ(string_length(name.text()), 63u);
        EXPECT_EQ(name.scan("name: again\n"), oz_ok);  // refused by set, answered 0
        EXPECT_EQ(string_length(name.text()), 63u);
        EXPECT_EQ(name.scan_line("name: x\n", 1), oz_unknown);
        // Copies hold their own text; assignment onto a set name fails.
        ozName copy(name);
        EXPECT_STREQ(copy.text(), name.text());
        EXPECT_NE(copy.text(), name.text());
        ozName other;
        other.set("other");
        // The copy already holds 63 characters, so the assignment is refused and the old text
        // stays. The unset name below does take the new text.
        copy = other;
        EXPECT_EQ(string_length(copy.text()), 63u);
        ozName fresh;
        fresh = other;
        EXPECT_STREQ(fresh.text(), "other");
    }
    // The names in the block have been destroyed by now. A return to the starting count shows that
    // each one released its own text.
    EXPECT_EQ(g_counters.name_area.bytes(), before);

    ozTextureName texture;
    EXPECT_EQ(texture.kind(), ozk_texture_name);
    texture.set("sky.png");
    ozFilenameName file;
    EXPECT_EQ(file.kind(), ozk_filename_name);
    file.set("a\\b.txt");
    ozName unset;
    round_trip(
        "names.txt",
        [&](ozHandle& out) {
            ozResult r = texture.save(out);
            // Saving an unset name answers oz_ok, so the chain goes on to the file name.
            if (r == oz_ok) r = unset.save(out);  // nothing written
            if (r == oz_ok) r = file.save(out);
            return r;
        },
        [&](ozHandle& in) {
            ozTextureName t;
            ozFilenameName f;
            ASSERT_EQ(in.read(), oz_ok);
            EXPECT_EQ(try_scan_first(ozHandle::line_buffer(), {&f, &t}), oz_ok);
            // This load reads the second line and finds the file name there, which also confirms
            // that the unset name left no line between the two.
            ASSERT_EQ(f.load(in), oz_ok);
            EXPECT_STREQ(t.text(), "sky.png");
            EXPECT_STREQ(f.text(), "a\\b.txt");  // backslashes kept
        });
    EXPECT_EQ(saved("names.txt"), "texture_name: sky.png\nfilename: a\\b.txt\n");
}

TEST_F(Files, FileNamesAndTheArsenal) {
    ozTestLog log;
    ozFile file;
    EXPECT_EQ(file.kind(), ozk_file);
    // Unlike ozName, which refuses a line without a word, ozFile answers oz_ok here and simply
    // stays unset.
    EXPECT_EQ(file.scan("file:\n"), oz_ok);  // whatever was read
    EXPECT_FALSE(file.is_set());
    EXPECT_EQ(file.scan("file:\tmissile.txt\n"), oz_ok);
    EXPECT_STREQ(file.text(), "missile.txt");
    // A file name that does not fit is refused: a cut one names another file.
    EXPECT_EQ(file.scan(("file:\t" + std::string(64, 'f') + "\n").c_str()), oz_unknown);
    EXPECT_STREQ(file.text(), "missile.txt");
    EXPECT_TRUE(log.has("が長すぎます(最大63文字)"));
    // ozFile refuses a text of 64 characters in set too, where ozName accepts it. A shortened name
    // would open the wrong file.
    EXPECT_EQ(file.set(std::string(64, 'f').c_str()), oz_ng);
    char line[oz_line_size];
    EXPECT_EQ(file.print(line), oz_ok);
    EXPECT_STREQ(line, "file:\tmissile.txt\n");

    ozArsenalData entry;
    EXPECT_EQ(entry.kind(), ozk_arsenal_data);
    EXPECT_FALSE(entry.name.is_set());
    EXPECT_FALSE(entry.file.is_set());
    EXPECT_EQ(entry.print(line), oz_ng);  // nothing to write that could be read back
    EXPECT_TRUE(log.has("ozName:文字列が未設定の状態で参照されました"));
    // An entry needs both its name and its file. If either is missing or too long, neither is
    // stored, so a refused line leaves the entry unset and able to take the next one.
    EXPECT_EQ(entry.scan("\tAIM-9\n"), oz_unknown);
    EXPECT_FALSE(entry.name.is_set());
    EXPECT_EQ(entry.scan(("\tAIM-9\t" + std::string(64, 'f') + "\n").c_str()), oz_unknown);
    EXPECT_FALSE(entry.name.is_set());
    EXPECT_EQ(entry.scan("\tAIM-9\tarms\\aim9.txt\n"), oz_ok);
    EXPECT_STREQ(entry.name.c_str(), "AIM-9");
    EXPECT_STREQ(entry.file.text(), "arms\\aim9.txt");
    ozArsenalData half;
    // Setting just the name tests the other missing half. The name is known by then, so the report
    // can say which entry lacks its file.
    half.name.set("gun");
    EXPECT_EQ(half.print(line), oz_ng);
    EXPECT_TRUE(log.has("ozArsenalData(gun):ファイル名が未設定です"));
    round_trip(
        "arsenal.txt",
        [&](ozHandle& out) {
            // The entry is printed into the shared line buffer because write_line sends that
            // buffer. Anything that reads or prints through it in between would replace the text.
            ozResult r = entry.print(ozHandle::line_buffer());
            return r == oz_ok ? out.write_line() : r;
        },
        [&](ozHandle& in) {
            ozArsenalData back;
            ASSERT_EQ(in.read(), oz_ok);
            EXPECT_EQ(back.scan(ozHandle::line_buffer()), oz_ok);
            EXPECT_STREQ(back.name.c_str(), "AIM-9");
            EXPECT_STREQ(back.file.text(), "arms\\aim9.txt");
            ozArsenalData copy(back);
            EXPECT_STREQ(copy.name.c_str(), "AIM-9");
        });
    EXPECT_EQ(saved("arsenal.txt"), "\tAIM-9\tarms\\aim9.txt\n");
}

TEST(Flags, Conversions) {
    ozTestLog log;
    // Text beginning with @ is looked up in the flag table, other text is read as hexadecimal
    // without a prefix. Text that is neither gives 0, and an unknown @ name is also reported.
    EXPECT_EQ(flag_from_string("@gauge"), 0x00002000u);
    EXPECT_EQ(flag_from_string("1ff3000"), 0x01ff3000u);
    EXPECT_EQ(flag_from_string("xyz"), 0u);
    EXPECT_EQ(flag_from_string(nullptr), 0u);
    EXPECT_EQ(flag_from_string("@bogus"), 0u);
    EXPECT_TRUE(log.has("フラグ変換用文字列(@bogus)に対応するフラグが存在しません"));
    EXPECT_STREQ(flag_name(0x40000000u), "@air");
    EXPECT_EQ(flag_name(0x00000030u), nullptr);
    EXPECT_STREQ(flag_name(0), "@polyhedron");
    EXPECT_STREQ(flag_name(0x00af4000u), "@sky_flags");
    EXPECT_STREQ(g_flag_table[61].name, "@zero_flag");
    ozFlag flag;
    EXPECT_EQ(flag.kind(), ozk_flag);
    flag.set_all(0x0f002000u);
    // mask keeps the bits common to both words: 0x0f002000 with 0x0f000000 leaves 0x0f000000.
    flag.mask(0x0f000000u);
    EXPECT_EQ(flag.get(), 0x0f000000u);
    // toggle flips the given bits: 0x01000000 was set and goes out, 0x00000001 was clear and comes
    // on, giving 0x0e000001.
    flag.toggle(0x01000001u);
    EXPECT_EQ(flag.get(), 0x0e000001u);
    flag.set(0x80000000u);
    EXPECT_TRUE(flag.is_develop());
    ozFlag copy(flag);
    EXPECT_EQ(copy.get(), flag.get());
    copy.set_all(0);
    EXPECT_NE(flag.get(), 0u);
}

TEST_F(Files, FlagRecords) {
    ozTestLog log;
    ozFlag flag;
    EXPECT_EQ(flag.scan("flag: @gauge\n"), oz_ok);
    // Scans add to the word instead of replacing it: 0x2000 from the first line and 0x4000 from
    // this one make 0x6000. The unreadable lines that follow answer oz_ok and change nothing.
    EXPECT_EQ(flag.scan("flag: @shadow\n"), oz_ok);
    EXPECT_EQ(flag.get(), 0x00006000u);
    EXPECT_EQ(flag.scan("flag: @unknown_name\n"), oz_ok);
    EXPECT_EQ(flag.scan("flag: not-hex\n"), oz_ok);
    EXPECT_EQ(flag.scan("flag:\n"), oz_ok);
    EXPECT_EQ(flag.get(), 0x00006000u);

    // Pairs of a flag word and the exact lines it must save as. A word may have a single name of
    // its own, as 0x70000000 is "@blood", yet with one more bit, 0x70002000, it is written as
    // "@air", "@gold" and "@gauge".
    struct Case {
        uint32_t word;
        const char* text;
    } cases[] = {
        {0x00006000u, "flag: @shadow\nflag: @gauge\n"},
        {0x01ff3000u, "flag: @text_flags\n"},
        {0x80000001u, "flag: @develop\n"},
        {0x70000000u, "flag: @blood\n"},
        {0x70002000u, "flag: @air\nflag: @gold\nflag: @gauge\n"},
        {0x00000000u, ""},
        {0x000000f7u, ""},  // no row covers these bits
        // Rows in table order: "@velocity_flags" comes before "@sky_flags".
        {0x00af4108u, "flag: @velocity_flags\nflag: @static_posture\nflag: @static_y\nflag: @individual\nflag: @huge\n"},
    };
    for (const Case& c : cases) {
        ozFlag word;
        word.set_all(c.word);
        round_trip(
            "flag.txt", [&](ozHandle& out) { return word.save(out); },
            [&](ozHandle& in) {
                // A word can take several lines, so the loop reads to the end and lets the scans
                // add up in one record. For a word that writes no lines, the loop body never runs
                // and the record stays 0.
                ozFlag back;
                while (in.read() == oz_ok) EXPECT_EQ(back.try_scan(ozHandle::line_buffer()), oz_ok);
                // Reading back gives the word, less the bits no row has.
                uint32_t covered = 0;
                // A row counts when its bits are all present in the word. For 0x80000001 this
                // leaves 0x80000000, as no row supplies the lowest bit.
                for (const ozKeyword& row : g_flag_table)
                    if ((c.word & uint32_t(row.value)) == uint32_t(row.value)) covered |= uint32_t(row.value);
                EXPECT_EQ(back.get(), covered) << std::hex << c.word;
            });
        EXPECT_EQ(saved("flag.txt"), c.text) << std::hex << c.word;
    }
    dir_.write("data/public/flags.txt", "flag: 1ff3000\n");
    ozHandle in("", "flags.txt", "r");
    ozFlag loaded;
    EXPECT_EQ(loaded.load(in), oz_ok);
    EXPECT_EQ(loaded.get(), 0x01ff3000u);
    EXPECT_EQ(loaded.load(in), oz_ng);
    ozHandle closed("", "none.txt", "r");
    EXPECT_EQ(loaded.save(closed), oz_ng);
}

TEST_F(Files, TheDevelopmentRecord) {
    EXPECT_EQ(g_flag_develop.kind(), ozk_develop);
    EXPECT_STREQ(g_flag_develop.format(0), "develop: %s\n");
    // The development record is global, so its word is kept here and put back at the end of the
    // test.
    const uint32_t saved_word = g_flag_develop.get();
    EXPECT_EQ(g_flag_develop.try_scan("flag: @develop\n"), oz_unknown);
    EXPECT_EQ(g_flag_develop.try_scan("develop: @develop\n"), oz_ok);
    EXPECT_TRUE(is_develop_mode());
    EXPECT_TRUE(g_flag_develop.is_develop());
    g_flag_develop.set(0x00000100u);
    round_trip(
        "develop.txt", [&](ozHandle& out) { return g_flag_develop.save(out); },
        [&](ozHandle& in) {
            // Reading back uses a local record with the same keyword. Scanning into the global one
            // would prove nothing, since its bits are already set.
            struct ozDevelopLike : ozFlag {
                ozDevelopLike() : ozClass(ozk_flag) {}
                const char* format(int) override { return "develop: %s\n"; }
            } back;
            while (in.read() == oz_ok) EXPECT_EQ(back.try_scan(ozHandle::line_buffer()), oz_ok);
            EXPECT_EQ(back.get(), 0x80000100u);
        });
    EXPECT_EQ(saved("develop.txt"), "develop: @develop\ndevelop: @individual\n");
    // Without this the development flag would stay on for tests that run later. A failed ASSERT
    // inside round_trip does not skip this line, as it returns from that function alone.
    g_flag_develop.set_all(saved_word);
    EXPECT_FALSE(is_develop_mode());
}

TEST_F(Files, StatusWords) {
    ozTestLog log;
    ozStatus status;
    EXPECT_EQ(status.kind(), ozk_status);
    status.set(oz_holiday);
    round_trip(
        "status.txt", [&](ozHandle& out) { return status.save(out); },
        [&](ozHandle& in) {
            ozStatus back;
            EXPECT_EQ(back.load(in), oz_ok);
            EXPECT_EQ(back.get(), oz_holiday);
            EXPECT_EQ(back.load(in), oz_ng);
            EXPECT_EQ(back.get(), oz_holiday);  // kept at the end of the data
        });
    EXPECT_EQ(saved("status.txt"), "status: @holiday\n");
    // A code without a row saves "@undefine", which reads back as unknown.
    status.clear();
    // The preceding clear puts the word back to 0, so the code set here does not depend on the
    // status left by the first round trip.
    status.set(0x12345678u);
    round_trip(
        "status.txt", [&](ozHandle& out) { return status.save(out); },
        [&](ozHandle& in) {
            ozStatus back;
            // The load reports the unknown word through its own answer and stores oz_undefine as
            // well, so the original code 0x12345678 cannot be recovered from the file.
            EXPECT_EQ(back.load(in), oz_undefine);
            EXPECT_EQ(back.get(), oz_undefine);
        });
    EXPECT_EQ(saved("status.txt"), "status: @undefine\n");
    EXPECT_TRUE(log.has("予期しない文字列(@undefine)"));
    EXPECT_EQ(status.scan("status:\n"), oz_undefine);
    EXPECT_TRUE(log.has("予期しない文字列()"));
    EXPECT_EQ(status.scan(("status: @" + std::string(70, 'x') + "\n").c_str()), oz_undefine);
    EXPECT_EQ(status.scan("status: @quit\n"), oz_ok);
    EXPECT_EQ(status.get(), oz_quit);
    // The "@ng" rule of set; clear writes 0 regardless.
    status.set(oz_ng).set(oz_abort);
    // The second set in the chain was ignored: once oz_ng is held, a later code does not replace
    // it. Clearing is the way out of that state.
    EXPECT_EQ(status.get(), oz_ng);
    status.clear();
    EXPECT_EQ(status.get(), 0u);
}

TEST_F(Files, TheStatusWordIsAValueRecord) {
    ozOver over;
    EXPECT_EQ(over.kind(), ozk_over);
    EXPECT_EQ(over.get(), 0u);
    // The code is saved as a hexadecimal number, 44000002, whereas ozStatus writes a name from its
    // table.
    over.set(oz_finish);
    round_trip(
        "over.txt", [&](ozHandle& out) { return over.save(out); },
        [&](ozHandle& in) {
            ozOver back;
            EXPECT_EQ(back.load(in), oz_ok);
            EXPECT_EQ(back.get(), oz_finish);
        });
    EXPECT_EQ(saved("over.txt"), "over: 44000002\n");
    over.set(oz_ng).set(oz_abort);
    EXPECT_EQ(over.get(), oz_ng);
    ozValue& as_value = over;
    as_value.clear();  // virtual: the status word's own clear
    EXPECT_EQ(over.get(), 0u);
    // The configuration object's word and the helpers that reach it.
    g_over().clear();
    post_over(oz_abort);
    EXPECT_EQ(over_code(), oz_abort);
    // The word belongs to the shared configuration object, so the abort code is removed before
    // another test can see it.
    g_over().clear();
}

TEST(Robustness, RandomLinesThroughEveryRecord) {
    ozTestLog log;  // the many reports go to the log
    // A fixed seed makes each run produce the same lines, so a failure can be repeated.
    unsigned seed = 20021216;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    // Lines start with a real keyword or a near miss, so that many get past the match and reach
    // the number and word parsing. The tab suits arsenal entries, which have no keyword.
    const char* keywords[] = {"value:", "xyz:", "fuel:", "throttle:", "life:", "name:", "filename:", "file:",
                              "path:", "flag:", "status:", "over:", "\t", "", "@include", "color:"};
    const char pieces[] = "0123456789abcdefABCDEFxX.-+eE \t\n\r:%@#\"'\\/inf nan";
    ozValue value;
    ozOver over;
    ozFuel fuel;
    ozThrottle throttle;
    ozLife life;
    ozXyz xyz;
    ozFile file;
    ozPath path;
    ozFlag flag;
    ozStatus status;
    ozColorLike color;
    ozArsenalData entry;
    for (int i = 0; i < 3000; ++i) {
        std::string line = keywords[next() % (sizeof keywords / sizeof keywords[0])];
        const int length = int(next() % 300);
        // About one character in eight is an arbitrary byte from 1 to 255. Zero is left out
        // because it would end the text early, and the - 1 keeps the terminator of pieces out of
        // the choice.
        for (int k = 0; k < length; ++k)
            line += (next() % 8 == 0) ? char(1 + next() % 255) : pieces[next() % (sizeof pieces - 1)];
        const char* text = line.c_str();
        // The names are created anew for each line, since a name that is already set refuses
        // further text and would stop exercising that path.
        ozName name;
        ozFilenameName file_name;
        for (ozStoreable* record : std::initializer_list<ozStoreable*>{&value, &over, &fuel, &throttle, &life, &xyz,
                                                                       &file, &path, &flag, &status, &color, &name,
                                                                       &file_name}) {
            // try_scan runs the parser after a match, while the direct scan also feeds each record
            // lines meant for others. The answers are not compared, so what is tested is that the
            // calls return and the limits below hold.
            record->try_scan(text);
            record->scan(text);
        }
        entry.name.reset();
        entry.scan(text);
        char out[oz_line_size];
        entry.print(out);
        file.print(out);
        path.print(out);
        color.print(out);
        // Whatever was scanned, the stored text must stay within 63 characters and its terminator.
        EXPECT_LT(string_length(file.text()), 64u);
        EXPECT_LT(string_length(path.text()), 64u);
    }
}

TEST(Robustness, RandomFilesOfIncludes) {
    ozTestDirectory dir;
    ozTestLog log;
    unsigned seed = 7;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    // Each round rewrites f0 to f4 with random lines. An include may name f5, which is never
    // written, or a file that leads back to itself, so missing files and cycles both occur.
    for (int round = 0; round < 20; ++round) {
        for (int f = 0; f < 5; ++f) {
            std::string text;
            const int lines = int(next() % 12);
            for (int l = 0; l < lines; ++l) {
                switch (next() % 6) {
                case 0: text += "@include f" + std::to_string(next() % 6) + ".txt\n"; break;
                case 1: text += "# comment\r\n"; break;
                case 2: text += "\n"; break;
                case 3: text += "@include \"f" + std::to_string(next() % 5) + ".txt\"\r\n"; break;
                // Lines of up to 399 characters test reading at and beyond ordinary lengths.
                case 4: text += std::string(next() % 400, 'x') + "\n"; break;
                default: text += "value: " + std::to_string(next()) + "\n"; break;
                }
            }
            dir.write("data/public/f" + std::to_string(f) + ".txt", text);
        }
        ozHandle handle("", "f0.txt", "r");
        // The count is a stop for includes that would otherwise go on without end. Reaching 100000
        // fails the check below instead of hanging the test.
        int lines = 0;
        while (handle.read() == oz_ok && lines < 100000) ++lines;
        EXPECT_LT(lines, 100000);
    }
}

TEST(Print, NumbersInTheCLocale) {
    // The test needs a locale that writes 1.5 as "1,5". Where neither name is installed it is
    // skipped, as a pass would show nothing.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no locale with a decimal comma here";
    char out[oz_line_size];
    EXPECT_EQ(print_fields(out, sizeof out, "%f\n", 1.5), oz_ok);
    // The locale is global to the process, so it is restored before the comparison. print_fields
    // must have written a point while the comma locale was active.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(out, "1.500000\n");
}
