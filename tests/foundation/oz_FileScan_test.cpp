// The bounded scanner and printer of record lines, and the number trimmer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/oz_File.h"
#include "support/ozTestSupport.h"

// The scanner answers what sscanf answers with the same (literal) format,
// and stores the same values. The C library stands beside it here only,
// with literal formats and numeric targets.
#define SAME_AS_SSCANF_3(format, line, T1, T2, T3)                                            \
    do {                                                                                      \
        T1 a1{}, b1{};                                                                        \
        T2 a2{}, b2{};                                                                        \
        T3 a3{}, b3{};                                                                        \
        const int want = std::sscanf(line, format, &a1, &a2, &a3);                            \
        const int have = scan_fields(line, format, b1, b2, b3);                               \
        EXPECT_EQ(have, want) << "format \"" << format << "\" line \"" << line << "\"";       \
        if (want >= 1) { EXPECT_EQ(b1, a1) << line; }\
        if (want >= 2) { EXPECT_EQ(b2, a2) << line; }\
        if (want >= 3) { EXPECT_EQ(b3, a3) << line; }\
    } while (0)

// Both targets start from zero and are compared only when sscanf stored something, so an answer of
// 0 or -1 checks the count alone. The do/while wrapper makes the macro a single statement, which
// lets it stand as the body of a for loop.
#define SAME_AS_SSCANF_1(format, line, T1)                                                    \
    do {                                                                                      \
        T1 a1{}, b1{};                                                                        \
        const int want = std::sscanf(line, format, &a1);                                      \
        const int have = scan_fields(line, format, b1);                                       \
        EXPECT_EQ(have, want) << "format \"" << format << "\" line \"" << line << "\"";       \
        if (want >= 1) { EXPECT_EQ(b1, a1) << line; }\
    } while (0)

TEST(Scan, AnswersLikeSscanfForWords) {
    // The space in the format matches any run of white space, even none, so "value:12" reads as
    // well as "value:\t\t ff". "value: 0x1F" is there because %x also takes the 0x prefix.
    const char* lines[] = {"value: 12\n", "value:\n",   "value: zz\n", "value 1\n",    "",
                           "val",         "value: -1\n", "value: 0x1F\n", "value:12", "value:\t\t ff  \n",
                           "value: ", "  value: 1", "value: 7fffffff\n", "value: ffffffff"};
    for (const char* line : lines) SAME_AS_SSCANF_1("value: %x\n", line, uint32_t);
    // Covers signs, empty input, lone signs and the exact limits of 32 bits. "12abc 3 4" stores
    // 12, then fails at the "a", so the answer is 1 and the later numbers are never reached.
    const char* decimals[] = {"1 2 3", "-1 4294967295 0", "+5 +6 -0", "  7", "", " ", "-", "x", "1 -", "12abc 3 4",
                              "0 00 007", "-2147483648 2147483647 1"};
    for (const char* line : decimals) SAME_AS_SSCANF_3("%d %u %d", line, int32_t, uint32_t, int32_t);
    // A literal after a conversion cannot take the count back: "a5c" answers 1 although the "b"
    // fails to match, while "ab" answers 0 because no digits follow the "a".
    const char* literals[] = {"a5b", "a5c", "a", "ab", "", "a 5 b", "a5"};
    for (const char* line : literals) SAME_AS_SSCANF_1("a%db", line, int32_t);
    const char* percents[] = {"5%", "5 %", "5", "5 x"};
    for (const char* line : percents) SAME_AS_SSCANF_1("%d%%", line, int32_t);
    // A starred conversion reads a number without storing or counting it, so "1 2" stores 2 and
    // answers 1.
    const char* skipped[] = {"1 2", "1", "", "x 2"};
    for (const char* line : skipped) SAME_AS_SSCANF_1("%*d %d", line, int32_t);
    // The sign counts towards the width: "-1234" splits into -1 and 234 and then ends, giving 2.
    // "1 2345" gives 1, 234 and 5, since a space ends the first field early and is skipped before
    // the second.
    const char* widths[] = {"12345", "1 2345", "-1234"};
    for (const char* line : widths) SAME_AS_SSCANF_3("%2d%3d%d", line, int32_t, int32_t, int32_t);
    // %i chooses the base from the prefix: 0x1f is 31, 017 is 15 and 010 is 8.
    const char* bases[] = {"0x1f 017 9", "12 -0x10 010"};
    for (const char* line : bases) SAME_AS_SSCANF_3("%i %i %i", line, int32_t, int32_t, int32_t);
    // 8 is no octal digit, so "17 8" stores 15 and stops with an answer of 1. "-7" wraps round in
    // the unsigned target.
    const char* octal[] = {"17 8", "-7 0"};
    for (const char* line : octal) SAME_AS_SSCANF_3("%o %o %o", line, uint32_t, uint32_t, uint32_t);
}

TEST(Scan, AnswersLikeSscanfForFloats) {
    // Includes hexadecimal floats (0x1p3 is 8), a subnormal (1e-40), the largest float written out
    // in full, and 16777217, which lies between two floats and must round as the C library does.
    // "1e2e3" stores 100 and fails at the second "e".
    const char* lines[] = {"xyz:\t1 2 3\n", "xyz: 1.5 -2.25e3 .5\n", "xyz: 1 2\n", "xyz:\n", "xyz: 1 abc 3\n",
                           "xyz:1 2 3", "xyz: +4 -0 5.\n", "xyz: 1e-3 1E+2 -.5", "xyz: 0x1p3 0x.8 -0x10",
                           "xyz: - 1 2", "xyz: . 1 2", "xyz: 3.14159265358979 2.7182818 1e-40",
                           "xyz: 16777217 0.1 340282346638528859811704183484516925440", "xyz: 1e2e3 4 5",
                           "xyz:\t\t-0.000001 1.000000 123456.789\n", "xyz: 1.5 2.5 3.5 4.5\n"};
    for (const char* line : lines) SAME_AS_SSCANF_3("xyz:\t%f %f %f\n", line, float, float, float);
    // These values differ between float and double, so a scanner that went through float on the
    // way would be caught.
    const char* doubles[] = {"1.25 2 3", "0.1 0.2 0.30000000000000004"};
    for (const char* line : doubles) SAME_AS_SSCANF_3("%lf %lf %lf", line, double, double, double);
}

TEST(Scan, WordsAreBoundedByTheirTargets) {
    ozTestLog log;
    // Eight bytes hold seven letters and the terminator, so "seven77" fills the array exactly and
    // "eight888" is one too long.
    char name[8] = "keep";
    EXPECT_EQ(scan_fields("name: seven77\n", "name: %s\n", name), 1);
    EXPECT_STREQ(name, "seven77");
    // One byte more than the target holds: refused, unchanged, reported.
    EXPECT_EQ(scan_fields("name: eight888\n", "name: %s\n", name), 0);
    EXPECT_STREQ(name, "seven77");
    EXPECT_TRUE(log.has("文字列(eight888…)が長すぎます(最大7文字)"));
    // By pointer and size.
    char buffer[4];
    // A bare pointer does not carry its size, so text_target passes the two together; an array
    // such as name needs no wrapper.
    EXPECT_EQ(scan_fields("ab cd", "%s %s", text_target(buffer, sizeof buffer), name), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_STREQ(name, "cd");
    // A field width stops early without a refusal.
    EXPECT_EQ(scan_fields("abcdefghij", "%3s%s", buffer, name), 2);
    // Three letters and the terminator fill the four bytes of buffer. The remaining seven letters
    // go on to the next word.
    EXPECT_STREQ(buffer, "abc");
    EXPECT_STREQ(name, "defghij");
    // No word at the end of the line.
    EXPECT_EQ(scan_fields("name:\n", "name: %s\n", name), -1);
    EXPECT_EQ(scan_fields("name: \t\n", "name: %s %s\n", name, buffer), -1);
    // The first word is already stored when the line ends, so the answer is the count 1 and not
    // -1.
    EXPECT_EQ(scan_fields("name: x", "name: %s %s\n", buffer, name), 1);
    EXPECT_STREQ(buffer, "x");
}

TEST(Scan, NumbersMustFitTheirTargets) {
    uint8_t red = 1, green = 2, blue = 3, alpha = 4;
    EXPECT_EQ(scan_fields("color:\t255 0 300 7\n", "color:\t%u %u %u %u\n", red, green, blue, alpha), 2);
    EXPECT_EQ(red, 255);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 3);  // 300 does not fit: not stored, the scan ends
    EXPECT_EQ(alpha, 4);

    int32_t count = 5;
    // This is 2 to the power 40, whose low 32 bits are all zero. Cut to the target's size it would
    // pass for a valid 0, so the test needs the refusal and the old 5.
    EXPECT_EQ(scan_fields("n: 1099511627776\n", "n: %d\n", count), 0);
    EXPECT_EQ(count, 5);
    // Too large even for 64 bits, so the overflow must be noticed while the digits are gathered or
    // converted.
    EXPECT_EQ(scan_fields("n: 99999999999999999999999\n", "n: %d\n", count), 0);
    EXPECT_EQ(scan_fields("n: 2147483648\n", "n: %d\n", count), 0);
    EXPECT_EQ(scan_fields("n: -2147483648\n", "n: %d\n", count), 1);
    EXPECT_EQ(count, std::numeric_limits<int32_t>::min());

    // Bit patterns for %x and %u.
    int32_t reference = 0;
    // %x fills a signed target by its bits: ffffffff becomes -1. The limit is the width of the
    // target, so 100000000, which needs 33 bits, is refused below.
    EXPECT_EQ(scan_fields("\tffffffff\n", "\t%x\n", reference), 1);
    EXPECT_EQ(reference, -1);
    uint32_t word = 0;
    EXPECT_EQ(scan_fields("-1", "%u", word), 1);
    EXPECT_EQ(word, 0xffffffffu);
    EXPECT_EQ(scan_fields("100000000", "%x", word), 0);
    int16_t small = 0;
    // Both conversions share one target. The refused 32768 must leave the -32768 from the first in
    // place.
    EXPECT_EQ(scan_fields("-32768 32768", "%d %d", small, small), 1);
    EXPECT_EQ(small, -32768);
    uint16_t unsigned_small = 0;
    EXPECT_EQ(scan_fields("-1", "%d", unsigned_small), 1);
    EXPECT_EQ(unsigned_small, 0xffff);
    int8_t tiny = 0;
    EXPECT_EQ(scan_fields("127 128", "%d %d", tiny, tiny), 1);
    EXPECT_EQ(tiny, 127);
}

TEST(Scan, FloatsAreFiniteNumbers) {
    float x = 1.0f, y = 2.0f, z = 3.0f;
    // These are spellings that the C library accepts for %f; the scanner answers 0 and leaves x
    // alone.
    for (const char* line : {"xyz: inf 1 2", "xyz: nan 1 2", "xyz: -infinity 1 2", "xyz: NAN(1) 1 2"}) {
        x = 1.0f;
        EXPECT_EQ(scan_fields(line, "xyz: %f %f %f", x, y, z), 0) << line;
        EXPECT_EQ(x, 1.0f);
    }
    // Beyond the float's range: not taken. Too small: the nearest float.
    EXPECT_EQ(scan_fields("xyz: 1 1e39 2", "xyz: %f %f %f", x, y, z), 1);
    EXPECT_EQ(y, 2.0f);
    // -1e-400 is too small even for a double and becomes a negative zero. 1e-45 rounds to the
    // smallest float above zero.
    EXPECT_EQ(scan_fields("xyz: 1e-50 -1e-400 1e-45", "xyz: %f %f %f", x, y, z), 3);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // -0.0f compares equal to 0.0f, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(y));
    EXPECT_EQ(z, 1e-45f);
    double wide = 0.0;
    EXPECT_EQ(scan_fields("1e308 1e309", "%lf %lf", wide, wide), 1);
    EXPECT_EQ(wide, 1e308);
}

TEST(Scan, NumbersThatAreNotFiniteAreReportedWithTheirFile) {
    ozTestLog log;
    float x = 1.0f, y = 2.0f;
    // Each is a field that cannot be read, and said so.
    const char* refused[] = {"v: nan 1", "v: -nan 1", "v: +INF 1", "v: Infinity 1", "v: nan(0x7) 1", "v: 1e39 1",
                             "v: -0x1p200 1"};
    for (const char* line : refused) {
        // Counted afresh for each line, so that every refusal must add exactly one report, neither
        // none nor two.
        const size_t before = log.lines().size();
        EXPECT_EQ(scan_fields(line, "v: %f %f", x, y), 0) << line;
        EXPECT_EQ(x, 1.0f) << line;
        // An assertion that stops the test, because the next check reads the last log line and
        // needs one to exist.
        ASSERT_EQ(log.lines().size(), before + 1) << line;
        EXPECT_NE(log.lines().back().find("は有限の値ではないため読めません"), std::string::npos) << line;
    }
    // Text that is no number at all, and a number too small for a float
    // (it reads as 0), are not.
    const size_t before = log.lines().size();
    // "information" begins with the letters of "inf" but is treated as ordinary text: the answer
    // is 0 and nothing is logged.
    EXPECT_EQ(scan_fields("v: information 1", "v: %f %f", x, y), 0);
    EXPECT_EQ(scan_fields("v: 1e-50 1", "v: %f %f", x, y), 2);
    EXPECT_EQ(log.lines().size(), before);

    // Read from a file, the report names it and the line.
    ozTestDirectory dir;
    dir.write("data/public/values.txt", "# a comment\nv: 1 2\nv: 3 inf\n");
    {
        ozHandle handle("", "values.txt", "r");
        ASSERT_EQ(handle.read(), oz_ok);
        ASSERT_EQ(handle.read(), oz_ok);
        EXPECT_EQ(scan_fields(ozHandle::line_buffer(), "v: %f %f", x, y), 1);
    }
    EXPECT_TRUE(log.has("ファイルdata\\public\\values.txt(3):数値(inf)は有限の値ではないため読めません")) << log.text();
    // Once the file is closed, its place is not given to other text.
    EXPECT_EQ(scan_fields("v: 1 inf", "v: %f %f", x, y), 1);
    // The message follows directly on the bracket, which shows that no file name or line number
    // stands between them.
    EXPECT_TRUE(log.has("]数値(inf)は有限の値ではないため読めません"));
}

TEST(Scan, FormatsThatDoNotMatchTheTargetsAreReported) {
    ozTestLog log;
    float value = 7.0f;
    // The float records' base format "value: %x\n" cannot fill a float.
    EXPECT_EQ(scan_fields("value: 12\n", "value: %x\n", value), 0);
    EXPECT_EQ(value, 7.0f);
    EXPECT_TRUE(log.has("書式(value: %x)と値の型が一致しません"));
    int32_t count = 0;
    char text[8];
    // The first number is stored and counted before the second conversion finds no target, so the
    // answer is 1 and not 0.
    EXPECT_EQ(scan_fields("1 2", "%d %d", count), 1);  // fewer targets than conversions
    EXPECT_EQ(scan_fields("1", "%s", count), 0);
    EXPECT_EQ(scan_fields("a", "%d", text), 0);
    EXPECT_EQ(scan_fields("a", "%c", text), 0);
    // In sscanf %n stores a position without reading anything. Here it is refused even though an
    // integer target is given.
    EXPECT_EQ(scan_fields("a", "%n", count), 0);
    EXPECT_EQ(scan_fields("a", nullptr, count), 0);
    // A null line answers -1 like an input that has ended, while a null format answers 0 like a
    // mismatch.
    EXPECT_EQ(scan_fields(nullptr, "%d", count), -1);
    // More targets than conversions are not used.
    EXPECT_EQ(scan_fields("1", "%d", count, text), 1);
}

TEST(Print, FormatsIntoTheLine) {
    char out[oz_line_size];
    EXPECT_EQ(print_fields(out, sizeof out, "xyz:\t%f %f %f\n", 1.5f, -2.0f, 0.25), oz_ok);
    EXPECT_STREQ(out, "xyz:\t1.500000 -2.000000 0.250000\n");
    EXPECT_EQ(print_fields(out, sizeof out, "value: %x\n", 0x44000002u), oz_ok);
    EXPECT_STREQ(out, "value: 44000002\n");
    // A null string prints as empty text, so nothing appears between "name: " and the first bar.
    const char* none = nullptr;
    EXPECT_EQ(print_fields(out, sizeof out, "name: %s|%-4s|%3d|%02x|%c|%%\n", none, "ab", -5, 10u, 'A'), oz_ok);
    EXPECT_STREQ(out, "name: |ab  | -5|0a|A|%\n");
    uint8_t channel = 200;
    int16_t signed_small = -3;
    // Small integer types print as numbers: the uint8_t 200 comes out as "200", not as a
    // character.
    EXPECT_EQ(print_fields(out, sizeof out, "color:\t%u %d\n", channel, signed_small), oz_ok);
    EXPECT_STREQ(out, "color:\t200 -3\n");
    EXPECT_EQ(print_fields(out, sizeof out, "plain\n"), oz_ok);
    EXPECT_STREQ(out, "plain\n");
}

TEST(Print, RefusesWhatCannotBeWritten) {
    ozTestLog log;
    char out[oz_line_size];
    // A line that does not fit is never written cut.
    const float big = 1e30f;
    EXPECT_EQ(print_fields(out, sizeof out,
                           "position:\t%f %f %f\t\t%f %f %f\t\t%f %f %f\t\t%f %f %f\n", big, big, big, big, big, big,
                           big, big, big, big, big, big),
              oz_ng);
    // A refusal leaves an empty string, not the part that would have fitted. Each value takes 38
    // characters here, 456 for all twelve.
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(log.has("書式(position:\t%f %f %f\t\t%f %f %f\t\t%f %f %f\t\t%f %f %f)の行が長すぎます"));
    std::string exact(254, 'x');
    EXPECT_EQ(print_fields(out, sizeof out, "%s\n", exact.c_str()), oz_ok);  // 255 bytes: fits
    // The line is now 256 bytes with its newline, which leaves no room for the terminator.
    exact += 'x';
    EXPECT_EQ(print_fields(out, sizeof out, "%s\n", exact.c_str()), oz_ng);
    // Types that do not match the conversions.
    EXPECT_EQ(print_fields(out, sizeof out, "value: %x\n", 1.5f), oz_ng);
    EXPECT_TRUE(log.has("書式(value: %x)と値の型が一致しません"));
    EXPECT_EQ(print_fields(out, sizeof out, "%d %d\n", 1), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "%s\n", 1), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "%f\n", "text"), oz_ng);
    // From here on come forms that printf knows but the printer refuses: a length modifier, %n, a
    // width taken from the arguments and %p. A lone "%" at the end and a null format are refused
    // too.
    EXPECT_EQ(print_fields(out, sizeof out, "%ld\n", 1), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "%n\n", 1), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "%*d\n", 1, 2), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "%p\n", "x"), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "tail %", 1), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, nullptr, 1), oz_ng);
    // Non-finite floats could never be read back.
    EXPECT_EQ(print_fields(out, sizeof out, "life: %f\n", std::numeric_limits<float>::quiet_NaN()), oz_ng);
    EXPECT_EQ(print_fields(out, sizeof out, "life: %f\n", -std::numeric_limits<double>::infinity()), oz_ng);
    EXPECT_TRUE(log.has("書式(life: %f)に有限でない数値が渡されました"));
    EXPECT_STREQ(out, "");
}

TEST(Print, RoundTripsThroughTheScanner) {
    char out[oz_line_size];
    const float values[] = {0.0f, -0.0f, 1.0f, 0.1f, 1e-7f, 123456.789f, -3.4e38f, 1e-38f, 16777216.0f};
    for (float v : values) {
        // Nine significant digits are enough to tell any two floats apart, so reading the text
        // back must give the same value. %f would lose 1e-7f and 1e-38f.
        ASSERT_EQ(print_fields(out, sizeof out, "v: %.9g\n", v), oz_ok);
        // 99 is not among the values, so a target left unwritten cannot pass for a success.
        float back = 99.0f;
        ASSERT_EQ(scan_fields(out, "v: %f\n", back), 1) << out;
        EXPECT_EQ(back, v) << out;
    }
}

// Zeros at the end of a fraction go only when a space, tab or newline follows, and the "." goes
// with them if no digit is left. In "1.00.50 \n" the first zeros are followed by "." and stay,
// while the last one is dropped, giving "1.00.5 \n".
TEST(Trim, TheTableOfThePart) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.500\n", "1.5\n"},
        {"2.000\t", "2\t"},
        {"x:\t1.500000 2.000000 0.000000\t\t-0.250000 10.000000 3.000100\n", "x:\t1.5 2 0\t\t-0.25 10 3.0001\n"},
        {"-0.000000\n", "-0\n"},
        {"a 1.000000,b 2.50\rc 3.0", "a 1.000000,b 2.50\rc 3.0"},  // other bytes and the end keep zeros
        {"value: 44000002\n", "value: 44000002\n"},                // no fraction, nothing to do
        {"100 200.0 300\n", "100 200 300\n"},                      // zeros before the "." stay
        {"ver1.0\n", "ver1\n"},                                    // kept on purpose: names lose ".0"
        {"file.100 x\n", "file.1 x\n"},
        {"end.\n", "end\n"},
        {"a.b.000 c\n", "a.b c\n"},
        {"1.00.50 \n", "1.00.5 \n"},
        {"0.000100\t0.1000000000000000000000\n", "0.0001\t0.1\n"},
        {"", ""},
        {"1.0", "1.0"},
        {"3.14abc 2.50 \n", "3.14abc 2.5 \n"},
    };
    for (const Case& c : cases) {
        char out[256];
        const size_t n = trim_numbers(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
        // The returned length leaves out the terminator.
        EXPECT_EQ(n, std::strlen(c.out));
    }
}

TEST(Trim, StreamsTextsOfAnyLength) {
    std::string text, want;
    for (int i = 0; i < 2000; ++i) {
        text += "1.250000 ";
        want += "1.25 ";
    }
    // Two long runs of zeros in one number: the thousand before the "." must all survive, and the
    // thousand after it must vanish together with the ".", however the text is split into pieces.
    text += std::string(1000, '0') + "." + std::string(1000, '0') + "\n";
    want += std::string(1000, '0') + "\n";
    std::string got;
    const bool ok = trim_numbers_to(
        text.c_str(),
        [](void* context, const char* bytes, size_t count) {
            // Appends by count, so a piece need not end in a terminator. The context pointer
            // carries the string, since a lambda without captures is passed.
            static_cast<std::string*>(context)->append(bytes, count);
            return true;
        },
        &got);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, want);
    // A callback that answers false makes the whole call answer false, so a failed write reaches
    // the caller.
    const bool failed = trim_numbers_to("x", [](void*, const char*, size_t) { return false; }, nullptr);
    EXPECT_FALSE(failed);
}
