// Bounded scanning and printing of record lines, and the number trimmer.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <charconv>

#include <locale.h>

#include "foundation/oz_File.h"

namespace {

// Reads fields out of a line and prints values into one, each under a format in the style of scanf
// and printf, and trims idle zeros from decimals. The scanner walks format and line together with
// a cursor, and checks each conversion against a typed target before it stores anything. The
// printer checks its whole format against a list of value types before the values are formatted.
// Both keep to the "C" number form and refuse values that are not finite, so a printed number can
// be read back. The trimmer works byte by byte and feeds a buffer or a sink.
const char kSource[] = "src\\oz";

// The blanks of the "C" locale, fixed here so that the process locale cannot change how a line
// splits.
inline bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than any base in use, so the test `d >= base` also ends a number at a character that
    // is no digit.
    return 99;
}

// A text for a report: up to its first line end, at most size - 1 bytes.
const char* visible(char* out, size_t size, const char* text, size_t limit = 0) {
    size_t n = 0;
    if (text) {
        while (text[n] && text[n] != '\n' && text[n] != '\r' && n + 1 < size && (limit == 0 || n < limit)) {
            out[n] = text[n];
            ++n;
        }
    }
    out[n] = 0;
    // The loop counts bytes and may stop inside a character of several bytes; this call deals with
    // such a tail.
    cut_utf8(out, size);
    return out;
}

void report_mismatch(const char* format) {
    char shown[96];
    report_errorf(kSource, __LINE__, "書式(%s)と値の型が一致しません", visible(shown, sizeof shown, format));
}

// ---- scanning ----

enum class Step { stored, skipped, matching_failure, input_failure, mismatch };

// The unread part of a line, from `at` up to but not including `end`. It is cheap to copy, so a
// reader can try on a copy and keep it only on success.
struct Cursor {
    const char* at;
    const char* end;
};

void skip_blanks(Cursor& in) {
    while (in.at < in.end && is_blank(static_cast<unsigned char>(*in.at))) ++in.at;
}

constexpr uint64_t kMagnitudeLimit = uint64_t(1) << 40;  // far beyond any 32-bit target

// Reads the digits of an integer in `base` (0: as strtol's base 0).
// Answers false when no digit was read.
bool read_integer(Cursor& in, size_t width, int base, bool& negative, uint64_t& magnitude) {
    // A width of 0 means no limit. The sign and the "0x" count towards the width, as in scanf.
    const char* limit = width && size_t(in.end - in.at) > width ? in.at + width : in.end;
    const char* p = in.at;
    negative = false;
    if (p < limit && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The prefix is taken only when a hex digit follows it. "0x1F" reads as 31, while "0xg" reads
    // as 0 and leaves "xg" unread.
    if ((base == 16 || base == 0) && p + 1 < limit && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        p + 2 < limit && digit_value(static_cast<unsigned char>(p[2])) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // In base 0 a leading zero means octal: "010" gives 8 and "10" gives 10.
        base = (p < limit && *p == '0') ? 8 : 10;
    }
    magnitude = 0;
    bool any = false, overflow = false;
    while (p < limit) {
        const int d = digit_value(static_cast<unsigned char>(*p));
        if (d >= base) break;
        any = true;
        // Once past the limit the sum stands still, so it cannot wrap round to a small number that
        // would pass. The remaining digits are still consumed.
        if (!overflow) {
            magnitude = magnitude * uint64_t(base) + uint64_t(d);
            if (magnitude > kMagnitudeLimit) overflow = true;
        }
        ++p;
    }
    if (!any) return false;
    // The cursor moves only when a digit was read; a lone sign leaves it in place.
    in.at = p;
    // One above the limit is more than store_integer accepts for any target of up to four bytes,
    // signed or not.
    if (overflow) magnitude = kMagnitudeLimit + 1;
    return true;
}

// Stores an integer into its target; false when it does not fit.
bool store_integer(const ozScanTarget& target, bool negative, uint64_t magnitude, bool as_signed) {
    const unsigned bits = unsigned(target.size() * 8);
    // For a target of two bytes `bits` is 16 and the mask 65535. The shift is done in 64 bits, so
    // that 32 bits work too.
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    uint64_t pattern;
    if (as_signed) {
        // %d %i: the value itself.
        const int64_t top = int64_t(1) << (bits - 1);
        if (magnitude > kMagnitudeLimit) return false;
        const int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
        // A signed byte takes -128 to 127. An unsigned one takes -128 to 255 under %d, so "200"
        // fits only the unsigned byte and "-1" is stored there as 255.
        if (target.type() == ozScanTarget::Type::signed_integer) {
            if (v < -top || v > top - 1) return false;
        } else if (v < -top || v > int64_t(mask)) {
            return false;
        }
        pattern = uint64_t(v) & mask;
    } else {
        // %u %x %o: the bit pattern.
        if (magnitude > mask) return false;
        // A minus sign gives the two's complement within the target's width: "-1" under %u into
        // two bytes is 65535. A signed target takes the pattern as well, so "FF" under %x into a
        // signed byte is -1.
        pattern = negative ? (uint64_t(0) - magnitude) & mask : magnitude;
    }
    switch (target.size()) {
    case 1: {
        const uint8_t b = uint8_t(pattern);
        // Copying the bytes needs no alignment and no cast to the target's own type.
        std::memcpy(target.where(), &b, 1);
        break;
    }
    case 2: {
        const uint16_t b = uint16_t(pattern);
        std::memcpy(target.where(), &b, 2);
        break;
    }
    default: {
        const uint32_t b = uint32_t(pattern);
        std::memcpy(target.where(), &b, 4);
        break;
    }
    }
    return true;
}

// Reads a float number ("C" locale); false when none is there or it is out
// of the target's range.
// "nan", "inf" or "infinity" in any case, signed or not, as a whole word
// ("nan(...)" too).
bool is_non_finite_word(const char* p, const char* end) {
    if (p < end && (*p == '+' || *p == '-')) ++p;
    auto word = [&](const char* w) {
        const char* q = p;
        for (; *w; ++w, ++q)
            if (q >= end || (*q | 0x20) != *w) return static_cast<const char*>(nullptr);
        return q;
    };
    // The longer word goes first: "inf" would match the front of "infinity" and then fail the test
    // for the end of the word.
    const char* after = word("infinity");
    if (!after) after = word("inf");
    if (!after) {
        after = word("nan");
        if (after && after < end && *after == '(') {
            while (after < end && *after != ')' && !is_blank(static_cast<unsigned char>(*after))) ++after;
            if (after < end && *after == ')') ++after;
        }
    }
    // The end of the word is required so that ordinary text such as "info" or "nancy" is not
    // reported as a number.
    return after && (after >= end || is_blank(static_cast<unsigned char>(*after)));
}

// A number that is not finite (or beyond its target) is a field that cannot
// be read; it is said (the reporter adds the file and line it came from).
void report_non_finite(const char* at, const char* end) {
    char shown[48];
    size_t n = 0;
    // Shows the word up to the next blank, at most 47 bytes of it.
    while (at + n < end && !is_blank(static_cast<unsigned char>(at[n])) && n + 1 < sizeof shown) {
        shown[n] = at[n];
        ++n;
    }
    shown[n] = 0;
    cut_utf8(shown, sizeof shown);
    report_errorf(kSource, __LINE__, "数値(%s)は有限の値ではないため読めません", shown);
}

// The float field at the cursor; `beyond` is set for a number out of the
// target's range.
bool read_floating_value(Cursor& in, size_t width, const ozScanTarget* target, bool store, bool& beyond) {
    char local[80];
    const char* begin = in.at;
    const char* end = in.end;
    if (width && size_t(end - begin) > width) {
        // A field width: parse a bounded copy.
        const size_t n = width < sizeof local - 1 ? width : sizeof local - 1;
        std::memcpy(local, begin, n);
        local[n] = 0;
        begin = local;
        end = local + n;
    }
    const char* p = begin;
    bool negative = false;
    // The sign is taken by hand, because std::from_chars does not accept a plus.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Digits or a point must follow: no "inf", no "nan".
    if (p >= end || !(is_digit(static_cast<unsigned char>(*p)) || *p == '.')) return false;
    // std::from_chars wants hex digits without their prefix, so it is recognised and stepped over
    // here. "0x.8" counts as hex; "0x" with no digit after it is read as the decimal 0.
    const bool hex = p + 2 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                     (digit_value(static_cast<unsigned char>(p[2])) < 16 ||
                      (p[2] == '.' && p + 3 < end && digit_value(static_cast<unsigned char>(p[3])) < 16));
    const char* digits = hex ? p + 2 : p;
    const std::chars_format form = hex ? std::chars_format::hex : std::chars_format::general;
    if (digits < end && (*digits == '+' || *digits == '-')) return false;

    // A suppressed field has no target and is held to the range of a float, so "%*f" refuses
    // 1e300.
    const bool single = !target || target->type() == ozScanTarget::Type::single;
    const char* stop = nullptr;
    double twofold = 0.0;
    float one = 0.0f;
    if (single) {
        // A float is read as a float, not narrowed from a double, which would round it twice.
        auto [ptr, error] = std::from_chars(digits, end, one, form);
        if (error == std::errc::invalid_argument) return false;
        stop = ptr;
        if (error == std::errc::result_out_of_range) {
            // Beyond the float: taken only when it is too small (it then
            // reads as the nearest float, as strtof gives it).
            double wide = 0.0;
            auto [wide_ptr, wide_error] = std::from_chars(digits, end, wide, form);
            (void)wide_ptr;
            // The double tells the two directions apart. "1e50" is at least 1 and so too large;
            // "1e-50" is below 1 and becomes the nearest float, 0.
            if (wide_error == std::errc::result_out_of_range) {
                // Beyond even the double: too small reads as 0.
                bool tiny = false;
                // The error does not say whether the number was too large or too small, so the
                // exponent's sign decides: "1e-400" reads as 0 and "1e400" is refused. The search
                // stays inside the text that was parsed.
                for (const char* q = digits; q + 1 < stop; ++q)
                    if ((*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') && q[1] == '-') tiny = true;
                if (!tiny) {
                    beyond = true;
                    return false;
                }
                wide = 0.0;
            } else if (!std::isfinite(wide) || std::fabs(wide) >= 1.0) {
                beyond = true;
                return false;
            }
            one = float(wide);
        }
        // Negating the finished value keeps the sign of a zero, so "-0.0" stays negative.
        if (negative) one = -one;
    } else {
        auto [ptr, error] = std::from_chars(digits, end, twofold, form);
        if (error == std::errc::invalid_argument) return false;
        stop = ptr;
        if (error == std::errc::result_out_of_range) {
            bool tiny = false;
            for (const char* q = digits; q + 1 < stop; ++q)
                if ((*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') && q[1] == '-') tiny = true;
            if (!tiny) {
                beyond = true;
                return false;
            }
            twofold = 0.0;
        }
        if (negative) twofold = -twofold;
    }
    if (!std::isfinite(single ? double(one) : twofold)) {
        beyond = true;
        return false;
    }
    // The distance is measured in the buffer that was parsed, so it holds for the bounded copy as
    // well as for the line itself.
    in.at += stop - begin;
    if (store && target) {
        if (single)
            std::memcpy(target->where(), &one, sizeof one);
        else
            std::memcpy(target->where(), &twofold, sizeof twofold);
    }
    return true;
}

// Reads a float field; `beyond` tells a refused number that is not finite
// or does not fit its target from other text.
bool read_floating(Cursor& in, size_t width, const ozScanTarget* target, bool store, bool& beyond) {
    beyond = false;
    if (!read_floating_value(in, width, target, store, beyond)) {
        // Words such as "nan" are refused before any parsing. Looking at them here gives them the
        // same report as a number out of range, while "abc" simply does not match.
        if (!beyond) beyond = is_non_finite_word(in.at, in.end);
        return false;
    }
    return true;
}

}  // namespace

// Answers the number of fields stored, or -1 when the line ends before the first one. Fields
// stored before a failure keep their new values, so a caller compares the answer with the count it
// expects before it uses them.
int scan_fields_list(const char* line, const char* format, const ozScanTarget* targets, int count) {
    if (!format) {
        report_mismatch(format);
        return 0;
    }
    // A null line reads as an empty one.
    Cursor in{line ? line : "", nullptr};
    in.end = in.at + std::strlen(in.at);
    int stored = 0;
    int next = 0;
    Step step = Step::stored;

    // The loop has no step of its own; each branch moves `f` past what it has handled.
    for (const char* f = format; *f;) {
        const unsigned char fc = static_cast<unsigned char>(*f);
        // A blank in the format matches any run of blanks, even none. With "path:\t%s\n" the line
        // "path:   a b" gives "a".
        if (is_blank(fc)) {
            while (is_blank(static_cast<unsigned char>(*f))) ++f;
            skip_blanks(in);
            continue;
        }
        if (fc != '%') {
            if (in.at >= in.end) {
                step = Step::input_failure;
                break;
            }
            if (*in.at != *f) {
                step = Step::matching_failure;
                break;
            }
            ++in.at;
            ++f;
            continue;
        }
        // A conversion.
        const char* directive = f++;
        if (*f == '%') {
            ++f;
            // Blanks before a literal percent sign are skipped, as scanf does.
            skip_blanks(in);
            if (in.at >= in.end) {
                step = Step::input_failure;
                break;
            }
            if (*in.at != '%') {
                step = Step::matching_failure;
                break;
            }
            ++in.at;
            continue;
        }
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        size_t width = 0;
        while (is_digit(static_cast<unsigned char>(*f))) {
            // The width stops growing once it reaches 100000, so a long row of digits cannot
            // overflow it.
            if (width < 100000) width = width * 10 + size_t(*f - '0');
            ++f;
        }
        while (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'j' || *f == 'z' || *f == 't' || *f == 'q') ++f;
        // The length letters before this were skipped without effect: the target's own type and
        // size decide what is stored.
        const char conversion = *f;
        // At the end of the format there is nothing to step over. A lone "%" then falls to the
        // default below as a mismatch.
        if (conversion) ++f;

        enum class Want { integer, floating, text } want;
        int base = 10;
        bool as_signed = false;
        switch (conversion) {
        case 'd': want = Want::integer; base = 10; as_signed = true; break;
        case 'i': want = Want::integer; base = 0; as_signed = true; break;
        case 'u': want = Want::integer; base = 10; break;
        case 'x': case 'X': want = Want::integer; base = 16; break;
        case 'o': want = Want::integer; base = 8; break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            want = Want::floating;
            break;
        case 's': want = Want::text; break;
        default:
            // %c %[ %n %p and anything else are not part of the records'
            // formats.
            report_mismatch(directive);
            return stored;
        }
        const ozScanTarget* target = nullptr;
        // A suppressed field takes no target and is not counted, so the targets line up with the
        // other conversions only.
        if (!suppress) {
            if (next >= count || !targets) {
                report_mismatch(format);
                return stored;
            }
            target = &targets[next++];
            const ozScanTarget::Type t = target->type();
            const bool fits = want == Want::integer   ? (t == ozScanTarget::Type::signed_integer ||
                                                         t == ozScanTarget::Type::unsigned_integer)
                              : want == Want::floating ? (t == ozScanTarget::Type::single ||
                                                          t == ozScanTarget::Type::twofold)
                                                       : t == ozScanTarget::Type::text;
            // Checked before any input is read for the field, so a wrong type never leads to a
            // write through the target.
            if (!fits || !target->where() || (t == ozScanTarget::Type::text && target->size() == 0)) {
                report_mismatch(format);
                return stored;
            }
        }
        // Right for all conversions supported here, since %c and %[, which would keep leading
        // blanks, are refused above.
        skip_blanks(in);
        if (in.at >= in.end) {
            step = Step::input_failure;
            break;
        }
        if (want == Want::integer) {
            bool negative = false;
            uint64_t magnitude = 0;
            // Works on a copy, so the cursor stays at the field when the number does not fit.
            Cursor probe = in;
            if (!read_integer(probe, width, base, negative, magnitude)) {
                step = Step::matching_failure;
                break;
            }
            if (target && !store_integer(*target, negative, magnitude, as_signed)) {
                step = Step::matching_failure;
                break;
            }
            in = probe;
        } else if (want == Want::floating) {
            bool beyond = false;
            if (!read_floating(in, width, target, target != nullptr, beyond)) {
                if (beyond) report_non_finite(in.at, in.end);
                step = Step::matching_failure;
                break;
            }
        } else {
            const char* start = in.at;
            const char* limit = width && size_t(in.end - start) > width ? start + width : in.end;
            const char* p = start;
            while (p < limit && !is_blank(static_cast<unsigned char>(*p))) ++p;
            const size_t length = size_t(p - start);
            if (target) {
                // Text too long is refused, not cut, and its target keeps the old text. A target
                // of 8 bytes takes 7 characters; 8 would need 9 bytes.
                if (length + 1 > target->size()) {
                    char shown[48];
                    report_errorf(kSource, __LINE__, "文字列(%s…)が長すぎます(最大%d文字)",
                                  visible(shown, sizeof shown, start, 32), int(target->size() - 1));
                    step = Step::matching_failure;
                    break;
                }
                char* out = static_cast<char*>(target->where());
                std::memcpy(out, start, length);
                out[length] = 0;
            }
            in.at = p;
        }
        if (target) ++stored;
    }
    // As with sscanf, a line that ended early is told from one that did not match: the first gives
    // -1 and the second 0, as long as nothing was stored.
    if (step == Step::input_failure && stored == 0) return -1;
    return stored;
}

// ---- printing ----

ozResult print_fields_checked(char* out, size_t size, const char* format, const ozPrintType* types, int count,
                              ...) {
    if (!out || size == 0) return oz_ng;
    // Emptied at once, so that each failure below leaves an empty line and not an old one.
    out[0] = 0;
    if (!format) {
        report_mismatch(format);
        return oz_ng;
    }
    int next = 0;
    // This first pass only checks the format. vsnprintf trusts its format blindly, so a wrong
    // conversion must be found before it runs.
    for (const char* f = format; *f; ++f) {
        if (*f != '%') continue;
        ++f;
        // `f` stands on the second percent sign, and the loop's own step goes past it.
        if (*f == '%') continue;
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0' || *f == '\'') ++f;
        while (is_digit(static_cast<unsigned char>(*f))) ++f;
        if (*f == '.') {
            ++f;
            while (is_digit(static_cast<unsigned char>(*f))) ++f;
        }
        int shorts = 0;
        bool longs = false;
        while (*f == 'h') {
            ++shorts;
            ++f;
        }
        if (*f == 'l') {
            longs = true;
            ++f;
        }
        ozPrintType want = ozPrintType::none;
        switch (*f) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            // "%hhd" and "%hd" pass, since small integers travel as int. "%ld" is refused: it
            // would take a long where an int was passed.
            if (!longs && shorts <= 2) want = ozPrintType::integer;
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (shorts == 0) want = ozPrintType::floating;
            break;
        case 's':
            if (shorts == 0 && !longs) want = ozPrintType::text;
            break;
        default:
            break;
        }
        // Also ends a format with a width of "*": the star is no conversion known here, and it
        // would take a value the list does not describe.
        if (want == ozPrintType::none || next >= count || !types) {
            report_mismatch(format);
            return oz_ng;
        }
        const ozPrintType have = types[next++];
        // int and unsigned may stand for each other under an integer conversion, as both take the
        // same space; floating and text must match exactly.
        const bool fits = want == ozPrintType::integer
                              ? (have == ozPrintType::integer || have == ozPrintType::unsigned_integer)
                              : have == want;
        if (!fits) {
            report_mismatch(format);
            return oz_ng;
        }
        if (!*f) break;
    }

    va_list values;
    va_start(values, count);
    // Non-finite floats are never written.
    va_list look;
    va_copy(look, values);
    bool finite = true;
    // Each value has to be taken by its own type to reach the next one, though only the doubles
    // are looked at. The walk uses a copy, so `values` is still at the start for the printing.
    for (int i = 0; i < count; ++i) {
        switch (types[i]) {
        case ozPrintType::integer: (void)va_arg(look, int); break;
        case ozPrintType::unsigned_integer: (void)va_arg(look, unsigned); break;
        case ozPrintType::floating:
            if (!std::isfinite(va_arg(look, double))) finite = false;
            break;
        case ozPrintType::text: (void)va_arg(look, const char*); break;
        case ozPrintType::none: break;
        }
    }
    va_end(look);
    if (!finite) {
        va_end(values);
        char shown[96];
        report_errorf(kSource, __LINE__, "書式(%s)に有限でない数値が渡されました", visible(shown, sizeof shown, format));
        return oz_ng;
    }
    // Numbers are printed in the "C" locale whatever the process uses.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // uselocale changes the calling thread only, and the earlier locale is put back right after
    // the print. A locale with a decimal comma would otherwise write numbers the scanner cannot
    // read whole.
    const locale_t previous = c_locale ? uselocale(c_locale) : locale_t(0);
    const int written = std::vsnprintf(out, size, format, values);
    if (c_locale) uselocale(previous);
    va_end(values);
    // vsnprintf answers the length the full line needs. With size 8 a line of 7 fits, while one of
    // 8 is dropped whole, because a cut record could be read back as a different value.
    if (written < 0 || size_t(written) >= size) {
        out[0] = 0;
        char shown[96];
        report_errorf(kSource, __LINE__, "書式(%s)の行が長すぎます(%d>%d)", visible(shown, sizeof shown, format),
                      written, int(size - 1));
        return oz_ng;
    }
    return oz_ok;
}

// ---- the number trimmer ----

namespace {

// The trimmer's state over one text: the "." and the zeros after the last
// non-zero decimal are held back until the next byte decides their fate.
template <class Put>
void trim_into(const char* text, Put&& put) {
    bool fraction = false;
    bool dot_held = false;
    size_t zeros_held = 0;
    // The point goes out before the zeros, in the order they were read: in "1.005" the 5 first
    // lets ".00" out.
    auto release = [&]() {
        if (dot_held) put('.');
        for (; zeros_held; --zeros_held) put('0');
        dot_held = false;
    };
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '.') {
            // A second point shows that this is no plain decimal, so what was held is kept:
            // "1.0.0" comes out unchanged.
            release();
            fraction = true;
            dot_held = true;
            continue;
        }
        if (fraction) {
            // The fraction goes on after a non-zero digit, so later zeros are held in their turn:
            // "1.50500\n" becomes "1.505\n".
            if (c >= '1' && c <= '9') {
                release();
            } else if (c == '0') {
                ++zeros_held;
                continue;
            } else if (c == '\t' || c == '\n' || c == ' ') {
                // A blank ends the number, and what is still held is dropped: "2.000\t" becomes
                // "2\t", without its point.
                dot_held = false;
                zeros_held = 0;
                fraction = false;
            } else {
                // Any other byte means the zeros were not the end of a decimal, as in "1.50e3", so
                // they go out untouched.
                release();
                fraction = false;
            }
        }
        put(c);
    }
    // The end of the text does not count as the end of a number: "1.50" with nothing after it
    // stays "1.50". Only a tab, a newline or a space trims.
    release();
}

}  // namespace

// The result is at most as long as the text, so `out` needs the text's length and one byte more.
// Writing does not overtake reading, so `out` may be the text itself. A null text gives an empty
// result.
size_t trim_numbers(const char* text, char* out) {
    if (!out) return 0;
    size_t n = 0;
    if (text) trim_into(text, [&](char c) { out[n++] = c; });
    out[n] = 0;
    return n;
}

// Used by the file writer: trims while streaming, in chunks.
bool trim_numbers_to(const char* text, bool (*sink)(void*, const char*, size_t), void* context) {
    char chunk[512];
    size_t n = 0;
    bool ok = true;
    trim_into(text ? text : "", [&](char c) {
        chunk[n++] = c;
        if (n == sizeof chunk) {
            // A failed chunk is remembered, but the rest is still handed to the sink; the answer
            // is true only if each chunk was taken.
            if (!sink(context, chunk, n)) ok = false;
            n = 0;
        }
    });
    // Hands over what is left of the last chunk. An empty text leaves nothing, so the sink is not
    // called and the answer is true.
    if (n && !sink(context, chunk, n)) ok = false;
    return ok;
}
