// The storeable base and the value records.
#include "foundation/oz_File.h"

#include <cstring>
#include <new>

#include "foundation/ozGlobal.h"
#include "foundation/oz_Temp.h"

namespace {
const char kSource[] = "src\\oz";

// A save through a closed handle never reads as done.
ozResult write_answer(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    const ozResult written = handle.write_line();
    // Any other answer becomes oz_ng, even one whose low bit is clear, so callers see either done
    // or failed.
    return written == oz_ok ? oz_ok : oz_ng;
}
}  // namespace

// ---- the storeable base ----

const char* ozStoreable::format(int) {
    report_error(kSource, __LINE__, "ozStoreable::format:無効な関数が実行されました");
    return "storeable:";
}

ozResult ozStoreable::scan(const char*) {
    report_error(kSource, __LINE__, "ozStoreable::scan:無効な関数が実行されました");
    // oz_unknown has its low bit clear: it is no failure to oz_failed, and try_scan_first goes on
    // to the next record.
    return oz_unknown;
}

ozResult ozStoreable::print(char* out) {
    report_error(kSource, __LINE__, "ozStoreable::print:無効な関数が実行されました");
    // The buffer is emptied so that a caller does not find an earlier line in it.
    if (out) out[0] = 0;
    return oz_unknown;
}

// The default for a record of one line. A record of several lines answers oz_continue to be given
// the next one, with the index counting up from 0.
ozResult ozStoreable::scan_line(const char* line, int index) { return index == 0 ? scan(line) : oz_unknown; }

// The next line is taken as this record's without a look at its keyword; use try_scan where the
// keyword decides.
ozResult ozStoreable::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(ozHandle::line_buffer());
}

ozResult ozStoreable::match(const char* line) { return equal_to_colon(format(0), line); }

ozResult ozStoreable::try_scan(const char* line) {
    if (match(line) != oz_ok) return oz_unknown;
    return scan(line);
}

// The line is built in the shared line buffer, so the line read last is lost. When print does not
// answer oz_ok, its answer is passed on and nothing is written.
ozResult ozStoreable::print_record(ozHandle& handle) {
    char* line = ozHandle::line_buffer();
    const ozResult printed = print(line);
    if (printed != oz_ok) return printed;
    return write_answer(handle);
}

// The caller has already read the first line into the shared buffer. When the keyword differs
// nothing more is read, so another record can still try the same line.
ozResult ozStoreable::try_scan_lines(ozHandle& handle) {
    char* line = ozHandle::line_buffer();
    if (match(line) != oz_ok) return oz_unknown;
    for (int index = 0;; ++index) {
        const ozResult answer = scan_line(line, index);
        if (answer != oz_continue) return answer;
        // The input ended or failed while the record still wanted a line, so the record is
        // incomplete. A successful read refills the buffer that line points to.
        if (handle.read() != oz_ok) return oz_ng;
    }
}

// The first word must contain a colon that is not its first character, with no white space before
// it. "xyz:\t1 2 3" is a record line; ":x", "a b:" and an entry line starting with a tab are not.
bool is_record_line(const char* line) {
    if (!line) return false;
    for (const char* p = line; *p; ++p) {
        if (*p == ':') return p != line;
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') return false;
    }
    return false;
}

// The order of the list decides, as the first answer other than oz_unknown ends the search,
// failures included. Null entries are passed over, so a caller may list records it does not have.
ozResult try_scan_first(const char* line, std::initializer_list<ozStoreable*> records) {
    for (ozStoreable* record : records) {
        if (!record) continue;
        const ozResult answer = record->try_scan(line);
        if (answer != oz_unknown) return answer;
    }
    return oz_unknown;
}

// ---- vectors ----

ozResult scan_three_whole(const char* line, const char* format, float& a, float& b, float& c) {
    // The numbers go to locals first, so a line with only two of them leaves a, b and c as they
    // were.
    float first = 0.0f, second = 0.0f, third = 0.0f;
    if (scan_fields(line, format, first, second, third) != 3) return oz_unknown;
    a = first;
    b = second;
    c = third;
    return oz_ok;
}

// Finds the first word after the fields that format reads, by scanning the line again with
// assignment suppressed. "xyz:\t%f %f %f\n" becomes "xyz:\t%*f %*f %*f\n %s", and for the values 1
// 2 3 4 the word is "4". Suppressed fields are not counted, so an answer of 1 means that such a
// word exists; a line that lacks a field gives false.
bool text_after_fields(const char* line, const char* format, char* out, size_t size) {
    if (out && size) out[0] = 0;
    if (!line || !format) return false;
    // The format with every conversion passed over, and one word more.
    char passing[oz_line_size];
    size_t n = 0;
    for (const char* f = format; *f; ++f) {
        // Each turn writes at most two characters, the one copied and a star or second percent
        // sign.
        if (n + 2 >= sizeof passing) return false;
        passing[n++] = *f;
        if (*f != '%') continue;
        if (f[1] == '%') {
            // A doubled percent sign is literal text. Both characters are copied at once so that
            // the second is not taken for the start of a conversion.
            passing[n++] = *++f;
        } else if (f[1] != '*') {
            // A conversion that already has its star is left as it is.
            passing[n++] = '*';
        }
    }
    static const char kWord[] = " %s";
    if (n + sizeof kWord > sizeof passing) return false;
    // The size includes the terminator, which ends the new format.
    std::memcpy(passing + n, kWord, sizeof kWord);
    char word[oz_line_size];
    if (scan_fields(line, passing, word) != 1) return false;
    if (out && size) {
        string_copy(out, word, size);
        cut_utf8(out, size);
    }
    return true;
}

void report_text_after(ozStoreable& record, const char* line) {
    report_text_after(record.format(0), line);
}

namespace {
// Text after the fields of the line that its format reads, reported with
// the source and line given.
void report_rest(const char* source, int source_line, const char* format, const char* line) {
    char rest[64];
    if (!text_after_fields(line, format, rest, sizeof rest)) return;
    char keyword[64];
    string_copy(keyword, format, sizeof keyword);
    // The part of the format before the colon names the record in the report, "xyz" for instance.
    if (char* colon = std::strchr(keyword, ':')) *colon = 0;
    report_errorf(source, source_line, "%s:の行の値の後に読めない文字列(%s)があります", keyword, rest);
}
}  // namespace

void report_text_after(const char* format, const char* line) { report_rest(kSource, __LINE__, format, line); }

// ---- array headers ----

namespace {
// Reported as the arrays' other format faults are, with their source and
// line.
constexpr int kArrayFormatLine = 660;
}  // namespace

// Always answers oz_ng, so a caller can report and return in one statement. The line is copied
// first because its newline is cut off for the report and the caller's text must stay unchanged.
ozResult report_bad_array_header(const char* line) {
    char shown[oz_line_size];
    string_copy(shown, oz_text(line), sizeof shown);
    const size_t length = string_length(shown);
    if (length > 0 && shown[length - 1] == '\n') shown[length - 1] = 0;
    report_errorf(oz_temp_detail::kSource, kArrayFormatLine, "配列の見出しの書式異常:%s", shown);
    return oz_ng;
}

void report_array_header_rest(const char* format, const char* line) {
    report_rest(oz_temp_detail::kSource, kArrayFormatLine, format, line);
}

const char* ozXyz::format(int) { return "xyz:\t%f %f %f\n"; }

// The members are handed over directly and the number of fields read is ignored, so oz_ok does not
// mean that all three were present. scan_whole is the strict form: it answers oz_unknown and
// changes nothing unless all three are there.
ozResult ozXyz::scan(const char* line) {
    if (!line) return oz_ng;
    scan_fields(line, format(0), x, y, z);
    return oz_ok;
}

ozResult ozXyz::scan_whole(const char* line) {
    if (!line) return oz_ng;
    return scan_three_whole(line, format(0), x, y, z);
}

// ---- words ----

const char* ozValue::format(int) { return "value: %x\n"; }

ozResult ozValue::scan(const char* line) {
    scan_fields(line, format(0), value_);
    return oz_ok;
}

// Unlike scan, answers oz_unknown and keeps the old value when the number is missing.
ozResult ozValue::scan_whole(const char* line) {
    uint32_t v = 0;
    if (scan_fields(line, format(0), v) != 1) return oz_unknown;
    value_ = v;
    return oz_ok;
}

ozResult ozValue::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(ozHandle::line_buffer());
}

ozResult ozValue::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    return handle.write_fields(format(0), value_);
}

const char* ozOver::format(int) { return "over: %x\n"; }

// ---- floats ----

const char* ozFloatValue::format(int) { return "value: %x\n"; }

// The format is the same as ozValue's, so the line itself does not show which of the two records
// wrote it.
ozResult ozFloatValue::scan(const char* line) {
    scan_fields(line, format(0), value_);
    return oz_ok;
}

ozResult ozFloatValue::scan_whole(const char* line) {
    float v = 0.0f;
    if (scan_fields(line, format(0), v) != 1) return oz_unknown;
    value_ = v;
    return oz_ok;
}

ozResult ozFloatValue::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(ozHandle::line_buffer());
}

ozResult ozFloatValue::save(ozHandle& handle) { return handle.write_fields(format(0), value_); }

// ---- ranged floats ----

const char* ozTripleValue::format(int) { return "variable: %x %x %x\n"; }

// The order in the line is low, value, high. The three are stored as read, without the limits that
// set applies.
ozResult ozTripleValue::scan(const char* line) {
    scan_fields(line, format(0), low_, value_, high_);
    return oz_ok;
}

ozResult ozTripleValue::scan_whole(const char* line) {
    return scan_three_whole(line, format(0), low_, value_, high_);
}

ozResult ozTripleValue::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    scan(ozHandle::line_buffer());
    return oz_ok;
}

ozResult ozTripleValue::save(ozHandle& handle) { return handle.write_fields(format(0), low_, value_, high_); }

void ozTripleValue::set(float v) {
    if (v < low_)
        value_ = low_;
    else if (v > high_)
        value_ = high_;
    else
        value_ = v;
}

// Maps -1 to low_, 0 to the midpoint and 1 to high_. With a range of 10 to 30 and p = 0.5, h is
// 0.25 and the result is 0.25 * 10 + 0.75 * 30 = 25. It does not limit p; set_position does.
float ozTripleValue::map_position(float p) const {
    const float h = float(0.5 * double(p));
    return float((0.5 - double(h)) * double(low_) + (0.5 + double(h)) * double(high_));
}

// At and beyond either end the limit itself is used, free of rounding; between them set also
// catches a result rounded past a limit.
void ozTripleValue::set_position(float p) {
    if (p <= -1.0f)
        set(low_);
    else if (p < 1.0f)
        set(map_position(p));
    else
        set(high_);
}

// Only the low end is checked, because taking away an amount that is not negative cannot pass
// high_.
void ozTripleValue::decrease(float amount) {
    value_ = float(double(value_) - double(amount));
    if (value_ < low_) value_ = low_;
}

// The inverse of a mapping from 0..1: in a range of 10 to 30, the value 25 gives 15 / 20 = 0.75.
float ozTripleValue::fraction() const {
    const float span = float(double(high_) - double(low_));
    if (span == 0.0f) return 0.0f;  // an empty range has no fraction
    const float part = float(double(value_) - double(low_));
    return float(double(part) / double(span));
}

// The second number is middle_ here; value_ is neither read nor saved by this record.
ozResult ozMiddleTripleValue::scan(const char* line) {
    scan_fields(line, format(0), low_, middle_, high_);
    return oz_ok;
}

ozResult ozMiddleTripleValue::scan_whole(const char* line) {
    return scan_three_whole(line, format(0), low_, middle_, high_);
}

ozResult ozMiddleTripleValue::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    scan(ozHandle::line_buffer());
    return oz_ok;
}

ozResult ozMiddleTripleValue::save(ozHandle& handle) {
    return handle.write_fields(format(0), low_, middle_, high_);
}

// Two straight lines that meet at middle_, so the middle need not be halfway. With low 0, middle
// 10 and high 100, p = -0.5 gives 5, p = 0 gives exactly 10 and p = 0.5 gives 55.
void ozMiddleTripleValue::set_position_middle(float p) {
    const double q = p;
    if (p <= -1.0f)
        set(low_);
    else if (p < 0.0f)
        set(float(-q * double(low_) + (1.0 + q) * double(middle_)));
    else if (p < 1.0f)
        set(float((1.0 - q) * double(middle_) + q * double(high_)));
    else
        set(high_);
}

// ---- status words by name ----

const char* ozStatus::format(int) { return "status: %s\n"; }

ozResult ozStatus::scan(const char* line) {
    // Starts empty so that a line without a name is looked up as an empty text and ends as an
    // unknown one.
    char token[65] = "";
    scan_fields(line, format(0), token);
    const ozResult code = ozResult(table_value(g_result_table, token));
    // Stored before the check, so after an unknown name the record holds oz_undefine, which
    // oz_failed counts as a failure, and not its earlier status.
    value_ = code;
    if (code == oz_undefine) {
        report_errorf(kSource, __LINE__, "予期しない文字列(%s)", token);
        return oz_undefine;
    }
    return oz_ok;
}

ozResult ozStatus::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(ozHandle::line_buffer());
}

ozResult ozStatus::save(ozHandle& handle) {
    // A code that is not in the table is written under row 0's name, so its number is not kept.
    return handle.write_fields(format(0), table_name(g_result_table, int32_t(value_)));
}

// ---- names ----

ozName::ozName(const ozName& other) : ozClass(other), ozStoreable(other) {
    // Each name owns its own heap text, since sharing the pointer would free it twice. An unset
    // source is skipped because set reports an empty text as an error.
    if (other.is_set()) set(other.text_);
}

ozName& ozName::operator=(const ozName& other) {
    if (this != &other) assign(other);
    return *this;
}

ozName::~ozName() { reset(); }

const char* ozName::format(int) { return "name: %s\n"; }

// What set answers is not passed on: when a name is already there, set reports it, the first name
// stays and the scan still answers oz_ok.
ozResult ozName::scan(const char* line) {
    char token[64];
    if (scan_fields(line, format(0), token) != 1) return oz_unknown;
    set(token);
    return oz_ok;
}

ozResult ozName::save(ozHandle& handle) {
    // An unset name has no line, and that is not a failure.
    if (!is_set()) return oz_ok;
    return handle.write_fields(format(0), text_);
}

// A name is set once; a second call is reported and refused until reset has released the first
// text. A null text counts as empty and is refused too.
ozResult ozName::set(const char* text) {
    if (text_) {
        report_errorf(kSource, __LINE__, "ozName:多重設定(%s=>%s)", text_, oz_text(text));
        return oz_ng;
    }
    const size_t n = string_length(text, 64);
    if (n == 0) {
        report_error(kSource, __LINE__, "ozName:空文字列を設定しようとしました");
        return oz_ng;
    }
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy) {
        report_errorf(kSource, __LINE__, "ozName:文字列(%s)の設定に失敗しました", text);
        init();
        return oz_ng;
    }
    for (size_t i = 0; i < n; ++i) copy[i] = text[i];
    copy[n] = 0;
    text_ = copy;
    // The terminator is counted as well, and reset must take off the same number: "abc" adds 4
    // here and removes 4 there.
    g_counters.name_area.inc(int32_t(n + 1));
    return oz_ok;
}

// The report does not replace the result: an unset name still returns null.
const char* ozName::c_str() const {
    if (!text_) report_error(kSource, __LINE__, "ozName:文字列が未設定の状態で参照されました");
    return text_;
}

void ozName::reset() {
    if (!text_) return;
    // The length is measured from the text, so this has to come before the delete.
    g_counters.name_area.dec(int32_t(string_length(text_) + 1));
    delete[] text_;
    text_ = nullptr;
}

const char* ozFilenameName::format(int) { return "filename: %s\n"; }

// ---- file names ----

ozFile::ozFile(const ozFile& other) : ozClass(other), ozStoreable(other) {
    string_copy(text_, other.text_, sizeof text_);
}

ozFile& ozFile::operator=(const ozFile& other) {
    string_copy(text_, other.text_, sizeof text_);
    return *this;
}

const char* ozFile::format(int) { return "file:\t%s\n"; }

ozResult ozFile::scan(const char* line) {
    // Any word of a line fits here; one longer than the text holds is
    // refused, since a cut file name would name another file.
    char token[oz_line_size];
    // A line without a word keeps the present name and is not an error.
    if (scan_fields(line, format(0), token) != 1) return oz_ok;
    const size_t length = string_length(token);
    if (length >= sizeof text_) {
        char shown[48];
        string_copy(shown, token, 33);
        // The copy holds at most 32 bytes, which may end inside a character. With three-byte
        // characters, ten fit whole and the two stray bytes of the eleventh are removed.
        cut_utf8(shown, 33);
        report_errorf(kSource, __LINE__, "文字列(%s…)が長すぎます(最大%d文字)", shown, int(sizeof text_ - 1));
        return oz_unknown;
    }
    string_copy(text_, token, sizeof text_);
    return oz_ok;
}

// The caller's buffer needs room for oz_line_size bytes, the bound used here.
ozResult ozFile::print(char* out) { return print_fields(out, oz_line_size, format(0), text_); }

ozResult ozFile::set(const char* text) {
    // A text that fills the array leaves no room for the terminator. It is refused before anything
    // is copied, so the old name stays.
    if (string_length(text, sizeof text_) >= sizeof text_) return oz_ng;
    string_copy(text_, text, sizeof text_);
    return oz_ok;
}

// ---- arsenal entries ----

const char* ozArsenalData::format(int) { return "\t%s\t%s\n"; }

// Both words must be present before either member is touched. Scanning into an entry that already
// has a name replaces the file but keeps the name, because ozName accepts only one text until it
// is reset.
ozResult ozArsenalData::scan(const char* line) {
    char weapon[64];
    char file_name[64];
    if (scan_fields(line, format(0), weapon, file_name) != 2) return oz_unknown;
    name.set(weapon);
    file.set(file_name);
    return oz_ok;
}

ozResult ozArsenalData::print(char* out) {
    // An entry without its two words could not be read back: it is not
    // written (the array's save then answers the failure).
    if (out) out[0] = 0;
    // The name is checked first because the report about a missing file prints it.
    if (!name.is_set()) {
        name.c_str();  // the unset-name report
        return oz_ng;
    }
    if (!file.is_set()) {
        report_errorf(kSource, __LINE__, "ozArsenalData(%s):ファイル名が未設定です", name.text());
        return oz_ng;
    }
    return print_fields(out, oz_line_size, format(0), name.text(), file.text());
}
