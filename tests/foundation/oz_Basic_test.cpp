// String functions and keyword tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/oz_Basic.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

// The comparison runs up to and including the colon and ignores the rest, so a scan format can
// serve as the key for a line. Two texts without a colon do not match, and neither does a null.
TEST(Strings, EqualToColon) {
    struct Case {
        const char* a;
        const char* b;
        ozResult want;
    } cases[] = {
        {"value: %x\n", "value: 12\n", oz_ok},
        {"value: %x\n", "values: 12\n", oz_unknown},
        {"value: %x\n", "value 12\n", oz_unknown},
        {"\t%f %f %f\n", "\t1 2 3\n", oz_unknown},
        {nullptr, "value:", oz_unknown},
        {"a:", nullptr, oz_unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(equal_to_colon(c.a, c.b), c.want) << (c.a ? c.a : "null");
}

TEST(Strings, CompareLengthFind) {
    // Null compares as an empty string.
    EXPECT_EQ(string_compare(nullptr, ""), 0);
    EXPECT_EQ(string_compare("abc", "abc"), 0);
    EXPECT_GT(string_compare("abd", "abc"), 0);
    // The answer is the difference of the first bytes that differ, the terminator counting as 0:
    // 'c' - 0 here, and 0 - 'c' the other way round.
    EXPECT_EQ(string_compare("abc", "ab"), 'c');
    EXPECT_EQ(string_compare("ab", "abc"), -'c');
    EXPECT_EQ(string_length(nullptr), 0u);
    EXPECT_EQ(string_length("hello"), 5u);
    EXPECT_EQ(string_length("hello", 3), 3u);
    const char* text = "one two";
    EXPECT_EQ(string_find(text, "two"), text + 4);
    EXPECT_EQ(string_find(text, ""), text);
    // An empty pattern is found at the start of a text, but not in an empty text; strstr would
    // return the text in both cases.
    EXPECT_EQ(string_find("", ""), nullptr);
    EXPECT_EQ(string_find(text, "three"), nullptr);
    EXPECT_EQ(char_find(text, 't'), text + 4);
    // The terminator is not searched for, unlike with strchr.
    EXPECT_EQ(char_find(text, 0), nullptr);
}

TEST(Strings, BoundedCopies) {
    char out[4];
    // The size counts the terminator and the answer does not: 4 bytes hold 3 characters.
    EXPECT_EQ(string_copy(out, "abcdef", sizeof out), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(string_copy(out, nullptr, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    char guard[2] = {'x', 'y'};
    EXPECT_EQ(string_copy(guard, "abc", 0), 0u);  // no room at all: nothing written
    EXPECT_EQ(guard[0], 'x');
    // One byte of room takes the terminator alone, which overwrites the 'x'.
    EXPECT_EQ(string_copy(guard, "abc", 1), 0u);
    EXPECT_EQ(guard[0], 0);

    char text[8] = "ab";
    // The size is that of the whole buffer, and the answer is the total length: 2 characters
    // present plus the 5 that still fit.
    EXPECT_EQ(string_append(text, "cdefgh", sizeof text), 7u);
    EXPECT_STREQ(text, "abcdefg");
    EXPECT_EQ(string_append(text, nullptr, sizeof text), 7u);

    char plain[8];
    // The limit counts source bytes, the skipped '@' included: "@a@b@c" yields 3 characters.
    EXPECT_EQ(copy_without_at(plain, "@a@b@cdefghij", 6), 3u);  // looks at 6 bytes
    EXPECT_STREQ(plain, "abc");
    EXPECT_EQ(copy_without_at(plain, "abcdefghij", sizeof plain), 7u);  // never past the size
    EXPECT_STREQ(plain, "abcdefg");
}

// A run of separators parts two tokens once, but a separator at the start leaves token 0 empty.
// Quotes around a token keep its spaces; a quote inside a word is an ordinary character.
TEST(Strings, Tokens) {
    struct Case {
        const char* line;
        int index;
        ozResult want;
        const char* token;
    } cases[] = {
        {"\tword\n", 0, oz_unknown, ""},
        {"key:\t  word\n", 1, oz_ok, "word"},
        {"@include \"my file.txt\"\n", 1, oz_ok, "my file.txt"},
        {"@include:other.txt\n", 0, oz_ok, "@include"},
        {"@include:other.txt\n", 1, oz_ok, "other.txt"},
        {"a b\n", 2, oz_unknown, ""},
        {"ab'c d\n", 0, oz_ok, "ab'c"},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that the check below shows a failed call emptying the output.
        char out[32] = "junk";
        EXPECT_EQ(get_token(c.line, c.index, sizeof out, out), c.want) << c.line;
        EXPECT_STREQ(out, c.token) << c.line;
    }
    char small[4];
    // A token too long for the buffer is cut and still answered with oz_ok; get_argument refuses
    // in that case.
    EXPECT_EQ(get_token("abcdefgh", 0, sizeof small, small), oz_ok);
    EXPECT_STREQ(small, "abc");
}

TEST(Strings, Arguments) {
    char out[16];
    // The value ends at a comma or at the closing parenthesis. Without either parenthesis the text
    // is refused, even when the name is there.
    EXPECT_EQ(get_argument("cell(a=1,prf=3)", "prf", sizeof out, out), oz_ok);
    EXPECT_STREQ(out, "3");
    // A doubled equals sign is passed over as one.
    EXPECT_EQ(get_argument("cell(a==12,b=2)", "a", sizeof out, out), oz_ok);
    EXPECT_STREQ(out, "12");
    EXPECT_EQ(get_argument("cell(a=1,prf=3", "prf", sizeof out, out), oz_unknown);
    EXPECT_EQ(get_argument("cell a=1", "a", sizeof out, out), oz_unknown);
    EXPECT_EQ(get_argument("cell(a=1)", "zz", sizeof out, out), oz_unknown);
    char tiny[3];
    // Five digits do not fit into 3 bytes, and a cut number would be a different number.
    EXPECT_EQ(get_argument("cell(a=12345)", "a", sizeof tiny, tiny), oz_unknown);
}

TEST(Strings, WordsRightLeftUnquote) {
    EXPECT_EQ(word_count("  one  two\tthree \n"), 3);
    EXPECT_EQ(word_count(""), 0);
    EXPECT_EQ(word_count(nullptr), 0);
    EXPECT_TRUE(has_right("wing@right"));
    EXPECT_FALSE(has_right("wing@left"));
    char out[32];
    // Everything from "@right" on is replaced, so "_tip" is lost.
    EXPECT_EQ(right_to_left(out, "wing@right_tip", sizeof out), oz_ok);
    EXPECT_STREQ(out, "wing@left");
    // With no "@right" in it the text is still copied, and the answer tells that nothing was
    // replaced.
    EXPECT_EQ(right_to_left(out, "wing", sizeof out), oz_unknown);
    EXPECT_STREQ(out, "wing");
    unquote(out, "\"quoted\"", sizeof out);
    EXPECT_STREQ(out, "quoted");
    unquote(out, "\"", sizeof out);
    EXPECT_STREQ(out, "");
    // The terminator counts as a separator, which lets a token end with its string. The comma does
    // not.
    EXPECT_TRUE(is_separator(':') && is_separator(0) && !is_separator(','));
    EXPECT_TRUE(is_space('\n') && !is_space('\r'));
    EXPECT_TRUE(is_letter('Z') && !is_letter('1'));
    EXPECT_TRUE(is_quote('\'') && is_quote('"'));
}

TEST(Strings, CutNeverSplitsUtf8) {
    char text[8];
    // 2 + 3 + 2 = 7 bytes, so with its terminator the text fills the buffer. The last two bytes
    // begin a three-byte character whose third is missing, and the cut must remove both.
    std::memcpy(text, "ab\xe3\x81\x82\xe3\x81", 7);  // "ab", one full and one cut character
    text[7] = 0;
    cut_utf8(text, sizeof text);
    EXPECT_STREQ(text, "ab\xe3\x81\x82");
}

TEST(Results, ByNameAndCode) {
    ozTestLog log;
    EXPECT_EQ(result_from_name("@quit"), 0x4e000001u);
    EXPECT_EQ(result_from_name(nullptr), 0u);
    // Checked before the unknown name is looked up, as that lookup logs this very text.
    EXPECT_FALSE(log.has("予期しない"));
    EXPECT_EQ(result_from_name("@nothing"), 0xfe000001u);
    EXPECT_TRUE(log.has("予期しない文字列(@nothing)"));

    EXPECT_STREQ(result_name(0x44000002u), "@finish");
    // Compares pointers: the answer is the shared text itself, not an equal string.
    EXPECT_EQ(result_name(0x12345678u), g_undefine_text);
    // The report prints the code in decimal: 0x12345678 is 305419896.
    EXPECT_TRUE(log.has("異常な種別(305419896)"));
    // The table holds signed values, so codes are cast before they are compared.
    EXPECT_EQ(table_value(g_result_table, "@hit"), int32_t(0x6f000002u));
    int index = -1;
    EXPECT_STREQ(table_name(g_result_table, int32_t(0x11000002u), &index), "@holiday");
    EXPECT_EQ(index, 8);
    EXPECT_EQ(g_result_table[0].name, g_undefine_text);
}

TEST(Results, ModesSetTheStatusOnUnknowns) {
    ozTestLog log;
    // The status word is global and may hold something from an earlier test.
    g_over().clear();
    EXPECT_STREQ(mode_name(14), "@same_mode");
    EXPECT_EQ(mode_from_name("@flight_mode"), 5);
    EXPECT_EQ(mode_from_name(nullptr), 0);
    // A null name gives 0 quietly, while an unknown name gives 15 and sets the status.
    EXPECT_EQ(g_over().get(), 0u);
    EXPECT_STREQ(mode_name(12), "@undefine");
    EXPECT_TRUE(log.has("予期しないmode(12)"));
    EXPECT_EQ(g_over().get(), oz_ng);
    // Cleared so that the next check shows the name lookup setting oz_ng by itself.
    g_over().clear();
    EXPECT_EQ(mode_from_name("@bogus"), 15);
    EXPECT_EQ(g_over().get(), oz_ng);
    g_over().clear();
}

TEST(Results, StatusWordKeepsNg) {
    ozOver over;
    // oz_ng replaces the earlier value and then withstands the later one. Below, 0xf1000001 gives
    // way to a smaller code, so the numeric size does not decide.
    over.set(0x42000000u).set(oz_ng).set(0x41000000u);
    EXPECT_EQ(over.get(), oz_ng);
    ozOver other;
    other.set(0xf1000001u).set(0x41000000u);
    EXPECT_EQ(other.get(), 0x41000000u);
}
