// Text records and data files.
//
// - The storeable protocol: every record knows its line format and scans,
//   prints and (spanning lines) asks for more lines through it.
// - Bounded field scanning and printing with a record's format: the engine's
//   only way from a line to fields and back (no sscanf, no unbounded "%s").
// - Paths, the data roots, the file handle with its line reader ("@include",
//   comments, empty lines, over-long lines skipped) and its writer with the
//   number trimming.
// - The value records: words, floats, ranged floats, vectors, names, file
//   names, arsenal entries, flag words, status words.
//
// Writing a record of your own:
//
//   class ozFuel : public ozTripleValue {
//   public:
//       const char* format(int) override { return "fuel: %f %f %f\n"; }
//   };
//
//   class ozColorLike : public ozStoreable, public virtual ozClass {
//   public:
//       ozColorLike() : ozClass(ozk_color) {}
//       const char* format(int) override { return "color:\t%u %u %u %u\n"; }
//       ozResult scan(const char* line) override {
//           // uint8_t targets: a number that does not fit is not taken.
//           return scan_fields(line, format(0), r, g, b, a) == 4 ? oz_ok : oz_unknown;
//       }
//       ozResult print(char* out) override { return print_fields(out, oz_line_size, format(0), r, g, b, a); }
//       uint8_t r = 255, g = 255, b = 255, a = 255;
//   };
//
// A loader reads the data lines and offers each to its records in order:
//
//   ozHandle handle(path, "mission.txt", "r");
//   if (!handle.is_open()) return oz_ng;             // already reported
//   while (handle.read() == oz_ok) {
//       const char* line = ozHandle::line_buffer();
//       ozResult r = try_scan_first(line, {&name, &fuel, &color});
//       if (r == oz_unknown) ...                      // nobody took it
//       else if (oz_failed(r)) return r;
//   }
//
// A saver writes through a save handle and answers its close last (the data
// reach the file, or the failure is known, only then):
//
//   ozSaveHandle handle(path, "mission.txt");
//   if (!handle.is_open()) return oz_ng;             // already reported
//   ozResult r = name.save(handle);
//   if (!oz_failed(r)) r = fuel.save(handle);
//   if (!oz_failed(r)) r = color.print_record(handle);
//   ozResult closed = handle.close();                 // "@ng" when any write failed
//   return oz_failed(r) ? r : closed;
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "foundation/oz.h"

class ozHandle;
class ozSysFile;

// The size of the shared line buffer; a record line is at most 255 bytes
// including its LF.
constexpr size_t oz_line_size = 256;
// How deep "@include" lines may nest (the including file is depth 0).
constexpr int oz_include_limit = 16;

// ===========================================================================
// Bounded scanning
// ===========================================================================
//
// scan_fields (line, format, targets...) reads fields from a line like
// sscanf with the same format would, and answers the same count: the number
// of fields stored, or -1 (EOF) when the line ended before the first field
// was stored. Every target carries its type and size:
//
//   int32_t count; uint8_t red; float x; char name[64];
//   scan_fields(line, "thing: %d %u %f %s", count, red, x, name);
//   scan_fields(line, "%s", text_target(pointer, size));   // a text by pointer
//
// The format subset: literal bytes (matched exactly), white space (matches
// any run of white space, none included), and conversions
//   %d %i %u %x %X %o   integers   (into int8/16/32, uint8/16/32)
//   %f %e %g %a (+ upper case)     floats (into float or double)
//   %s                 one word   (into a text target)
//   %%                 a "%"
// each with an optional "*" (read, do not store, do not count) and a maximum
// width. Length modifiers (h, hh, l, ll, L, j, z, t) are accepted and
// ignored: the target decides the size. Unlike the C library the scanner:
// - refuses a word that does not fit its text (size - 1 bytes): the field is
//   not stored, the scan ends there and the over-long word is reported;
// - refuses a number that does not fit its target (300 for a uint8_t, 2^40
//   for an int32_t): the field is not stored and the scan ends there. For
//   %u %x %o the bit pattern counts ("ffffffff" reads into int32_t as -1,
//   "-1" into uint32_t as 0xffffffff); %d takes a value in the target's
//   range (or, for an unsigned target, the bit pattern of a negative value);
// - does not read "inf", "nan" or a float beyond the float's range: the
//   field is not taken, and the number is reported with the file and line
//   it was read from (a field that cannot be read);
// - reports a format whose conversions do not match the targets' types (or
//   has fewer targets than conversions) and ends the scan there.
// Numbers are read in the "C" locale whatever the process locale is.

class ozScanTarget {
public:
    enum class Type : uint8_t { signed_integer, unsigned_integer, single, twofold, text };

    ozScanTarget(int8_t& v) : type_(Type::signed_integer), bytes_(1), where_(&v) {}
    ozScanTarget(int16_t& v) : type_(Type::signed_integer), bytes_(2), where_(&v) {}
    ozScanTarget(int32_t& v) : type_(Type::signed_integer), bytes_(4), where_(&v) {}
    ozScanTarget(uint8_t& v) : type_(Type::unsigned_integer), bytes_(1), where_(&v) {}
    ozScanTarget(uint16_t& v) : type_(Type::unsigned_integer), bytes_(2), where_(&v) {}
    ozScanTarget(uint32_t& v) : type_(Type::unsigned_integer), bytes_(4), where_(&v) {}
    ozScanTarget(float& v) : type_(Type::single), bytes_(4), where_(&v) {}
    ozScanTarget(double& v) : type_(Type::twofold), bytes_(8), where_(&v) {}
    // A text array: its size bounds the word (size - 1 bytes and the NUL).
    template <size_t N>
    ozScanTarget(char (&text)[N]) : type_(Type::text), bytes_(N), where_(text) {}
    // A text by pointer with its size including the NUL.
    static ozScanTarget text(char* text, size_t size) { return ozScanTarget(text, size); }

    Type type() const { return type_; }
    size_t size() const { return bytes_; }
    void* where() const { return where_; }

private:
    ozScanTarget(char* text, size_t size) : type_(Type::text), bytes_(size), where_(text) {}
    Type type_;
    size_t bytes_;
    void* where_;
};

// A text target by pointer and size (size counts the NUL).
inline ozScanTarget text_target(char* text, size_t size) { return ozScanTarget::text(text, size); }

// ===========================================================================
// Where reports are made
// ===========================================================================
//
// Every report names the data file it was made in: while a handle reads a
// file (from its first read until it closes) that file is the place of the
// reports made, and the reporter puts "ファイル<place>:" before their text
// unless the text names the file itself. The place is "file(line)" with the
// physical line last read, or the file alone once it was read to its end.
// Work done after a file was read (a set-up that finds a name of the file
// missing) names the file with an ozReportPlace for as long as it lasts:
//
//   ozReportPlace place(object->file_name());
//   object->arm(...);        // "ファイルdata\public\jet.txt:兵装(AAM):..."
//
// The innermost place wins: a file read, or a place named, inside another.

// One link of the chain of places, innermost first. A link leaves the chain
// when it is destroyed, wherever it stands in it.
class ozPlaceLink {
public:
    ozPlaceLink() = default;
    ~ozPlaceLink() { leave(); }
    ozPlaceLink(const ozPlaceLink&) = delete;
    ozPlaceLink& operator=(const ozPlaceLink&) = delete;

    // Becomes the innermost place (out of where it stood before).
    void raise();
    void leave();
    bool is_linked() const { return linked_; }

    // What the link stands for: a handle, or a file by name.
    const ozHandle* handle = nullptr;
    const char* file = nullptr;

private:
    friend const ozPlaceLink* innermost_place();
    ozPlaceLink* outer_ = nullptr;
    bool linked_ = false;
};

// A file named as the place of the reports made while it lives.
class ozReportPlace {
public:
    // A null or empty name places nothing. The name may carry a line as
    // reading_place gives it ("file(line)"), which then names that line.
    explicit ozReportPlace(const char* file);
    ozReportPlace(const ozReportPlace&) = delete;
    ozReportPlace& operator=(const ozReportPlace&) = delete;

private:
    char file_[128] = {};
    ozPlaceLink link_;
};

// The innermost place: "file(line)" of a file being read, "file" for a file
// read to its end or named by an ozReportPlace; false when there is none.
bool reading_place(char* out, size_t size);
// The same place, or `file` (a handle's name) where there is none.
void reading_place_or(char* out, size_t size, const char* file);
// The file of the innermost place (null when there is none).
const char* reading_file();

// The scanner over a list of targets (the templates below build the list).
int scan_fields_list(const char* line, const char* format, const ozScanTarget* targets, int count);

template <class... T>
int scan_fields(const char* line, const char* format, T&&... targets) {
    if constexpr (sizeof...(T) == 0) {
        return scan_fields_list(line, format, nullptr, 0);
    } else {
        const ozScanTarget list[] = {ozScanTarget(targets)...};
        return scan_fields_list(line, format, list, int(sizeof...(T)));
    }
}

// ===========================================================================
// Bounded printing
// ===========================================================================
//
// print_fields (out, size, format, values...) prints the values with the
// format into out (size bytes with the NUL) and answers 0; it answers "@ng",
// leaves out empty and reports when
// - the line does not fit (a record line is never written cut),
// - a conversion does not match its value's type, or there are fewer values
//   than conversions,
// - a float value is not finite (it could never be read back).
// Conversions: %d %i (integers), %u %x %X %o %c (integers), %f %F %e %E %g
// %G %a %A (floats), %s (texts; a null text prints as an empty one), %%;
// flags, widths and precisions as in printf ("%-16s", "%02x", "%.3f"), no
// "*", no "%n", no "l"/"ll" on integers. Integers up to 32 bits, float,
// double and texts are accepted as values.
//
// print_line (format, values...) prints into the shared line buffer.

enum class ozPrintType : uint8_t { none, integer, unsigned_integer, floating, text };

namespace oz_print_detail {
template <class T>
constexpr ozPrintType type_of() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        static_assert(!std::is_same_v<U, bool>, "print a bool as an int");
        return ozPrintType::none;
    } else if constexpr (std::is_enum_v<U>) {
        return type_of<std::underlying_type_t<U>>();
    } else if constexpr (std::is_integral_v<U>) {
        static_assert(sizeof(U) <= 4, "print_fields takes integers of up to 32 bits");
        return std::is_signed_v<U> || sizeof(U) < sizeof(int) ? ozPrintType::integer : ozPrintType::unsigned_integer;
    } else if constexpr (std::is_floating_point_v<U>) {
        static_assert(sizeof(U) <= 8, "print_fields takes float or double");
        return ozPrintType::floating;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return ozPrintType::text;
    } else {
        static_assert(std::is_same_v<U, const char*>, "print_fields takes integers, floats and texts");
        return ozPrintType::none;
    }
}
// The value as the C variadic call passes it.
template <class T>
auto pass(T value) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_enum_v<U>) {
        return pass(std::underlying_type_t<U>(value));
    } else if constexpr (std::is_integral_v<U> && (std::is_signed_v<U> || sizeof(U) < sizeof(int))) {
        return int(value);
    } else if constexpr (std::is_integral_v<U>) {
        return unsigned(value);
    } else if constexpr (std::is_floating_point_v<U>) {
        return double(value);
    } else {
        return static_cast<const char*>(value ? value : "");
    }
}
}  // namespace oz_print_detail

// The one bounded printer: checks the format against the types, then
// vsnprintf. The values follow as int, unsigned, double or const char*.
ozResult print_fields_checked(char* out, size_t size, const char* format, const ozPrintType* types, int count,
                              ...);

template <class... A>
ozResult print_fields(char* out, size_t size, const char* format, A... values) {
    const ozPrintType types[] = {oz_print_detail::type_of<A>()..., ozPrintType::none};
    return print_fields_checked(out, size, format, types, int(sizeof...(A)), oz_print_detail::pass(values)...);
}

// ===========================================================================
// The number trimmer, applied to every written text
// ===========================================================================
//
// In a number's decimals followed by a TAB, LF or space, the zeros after the
// last non-zero decimal are dropped, and the "." too when no non-zero
// decimal is left ("1.500000\n" -> "1.5\n", "2.000000\t" -> "2\t"); a
// fraction followed by anything else (a comma, a letter, CR, the end of the
// text) keeps its zeros. The rule does not look before the ".", so a name
// such as "ver1.0" before a LF loses its ".0" (kept on purpose). The output
// is at most as long as the text; `out` needs strlen(text) + 1 bytes.
size_t trim_numbers(const char* text, char* out);
// The same while streaming: the trimmed text goes to sink in pieces; false
// when the sink answered false for any piece.
bool trim_numbers_to(const char* text, bool (*sink)(void* context, const char* bytes, size_t count), void* context);

// ===========================================================================
// The storeable protocol
// ===========================================================================

// A text record: it knows its line format, prints itself into a line, reads
// itself back from a line and, spanning several lines, asks for the next.
// One format text serves printing and scanning.
class ozStoreable {
public:
    virtual ~ozStoreable() = default;
    ozStoreable() = default;
    ozStoreable(const ozStoreable&) {}
    ozStoreable& operator=(const ozStoreable&) { return *this; }

    // The format of line `index` of the record.
    virtual const char* format(int index);
    // Reads the record's fields from the line.
    virtual ozResult scan(const char* line);
    // Writes the record as a line into `out` (256 bytes).
    virtual ozResult print(char* out);
    // Reads line `index` of a multi-line record; "@continue" asks for more.
    virtual ozResult scan_line(const char* line, int index);
    // Scan for readers that need every field of the line: the value
    // records, whose scan takes what it can, answer "@unknown" here and
    // keep their values when a field is missing or cannot be read. Other
    // records answer as scan.
    virtual ozResult scan_whole(const char* line) { return scan(line); }

    // The next data line of the handle, then scan; "@ng" when none is left.
    // (Not virtual: records that load themselves declare their own.)
    ozResult load(ozHandle& handle);

    // 0 when the line begins with the first format up to its colon.
    ozResult match(const char* line);
    // "@unknown" without a match (scan is not called), else scan's answer.
    ozResult try_scan(const char* line);
    // print into the shared line buffer, then write it through the handle:
    // print's failure, or the write's answer ("@ng" for a closed handle).
    ozResult print_record(ozHandle& handle);
    // A record of one or more lines from the handle's current line on: the
    // answer of the last scan_line, "@ng" when the data end inside it. The
    // record's last line stays in the line buffer.
    ozResult try_scan_lines(ozHandle& handle);
};

// Does the line begin with a keyword and its colon, as the line of a
// record does (the keyword from the line's first character, no blank in
// it)? Element lines of an array, which begin with a blank, do not.
bool is_record_line(const char* line);

// The answer of the first record that takes the line (try_scan not
// "@unknown"), or "@unknown" when none does.
ozResult try_scan_first(const char* line, std::initializer_list<ozStoreable*> records);

// Three floats of the line into a, b, c only when all three read: 0, else
// "@unknown" with a, b, c untouched.
ozResult scan_three_whole(const char* line, const char* format, float& a, float& b, float& c);

// The first word the line holds after every field of the format, such as
// "zz" of "FCS:\t0.3 0.3 3000 zz" (into out, cut to size): true when there is
// one. A line that ends with its fields, or lacks one of them, answers
// false.
bool text_after_fields(const char* line, const char* format, char* out, size_t size);
// A line a record took whole that holds more after its fields is reported
// with the record's keyword and that text (the place names the file and
// line); the values read stay.
void report_text_after(ozStoreable& record, const char* line);
// The same for a line read with the format (its keyword is the format's
// text before the colon), reported while the line is the current one of
// the file that is read.
void report_text_after(const char* format, const char* line);

// ===========================================================================
// Value records
// ===========================================================================
//
// The value records (words, floats, ranged floats,
// vectors) scan, load and save; their print is the storeable base's (it
// reports). A record that must print its line overrides print itself, as the
// file, path and arsenal records do.

// Three floats; a plain member of larger records, with no class kind.
class ozXyz : public ozStoreable {
public:
    ozXyz() = default;
    ozXyz(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    ozXyz(const ozXyz& other) : ozStoreable(), x(other.x), y(other.y), z(other.z) {}
    ozXyz& operator=(const ozXyz& other) {
        assign(other);
        return *this;
    }
    ~ozXyz() override { x = y = z = 0.0f; }

    // "xyz:\t%f %f %f\n"
    const char* format(int index) override;
    // "@ng" for a null line; else x, y, z as far as the line has them; 0.
    ozResult scan(const char* line) override;
    ozResult scan_whole(const char* line) override;

    void zero() { x = y = z = 0.0f; }
    void assign(const ozXyz& other) {
        x = other.x;
        y = other.y;
        z = other.z;
    }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A 32-bit word ("value: %x\n"); subclasses give their own format. The scan
// answers 0 whatever the line held (unread fields keep their values).
class ozValue : public ozStoreable {
public:
    explicit ozValue(uint32_t value = 0) : value_(value) {}

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult scan_whole(const char* line) override;
    // The next data line ("@ng" when none), then scan.
    virtual ozResult load(ozHandle& handle);
    // The format with the word into the line buffer, then the write's answer.
    virtual ozResult save(ozHandle& handle);
    // Sets the word to 0.
    virtual void clear() { value_ = 0; }

    uint32_t get() const { return value_; }
    void set_value(uint32_t value) { value_ = value; }

protected:
    uint32_t value_;
};

// One float; every float record gives its own "%f" format ("life: %f\n").
class ozFloatValue : public ozStoreable {
public:
    explicit ozFloatValue(float value = 0.0f) : value_(value) {}

    // "value: %x\n", which no float can be read or written with: replace it.
    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult scan_whole(const char* line) override;
    virtual ozResult load(ozHandle& handle);
    virtual ozResult save(ozHandle& handle);

    float get() const { return value_; }
    void set(float value) { value_ = value; }

protected:
    float value_;
};

// A float kept within its low and high bounds (fuel, thrust, rudder...);
// written and read as low, value, high.
class ozTripleValue : public ozStoreable {
public:
    ozTripleValue() = default;

    // "variable: %x %x %x\n": every subclass replaces it with its "%f" form.
    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult scan_whole(const char* line) override;
    virtual ozResult load(ozHandle& handle);
    virtual ozResult save(ozHandle& handle);

    float get() const { return value_; }
    float low() const { return low_; }
    float high() const { return high_; }
    // Both bounds; the value is not clamped again.
    void set_range(float low, float high) {
        low_ = low;
        high_ = high;
    }
    // Stores v clamped into [low, high].
    void set(float v);
    // A control position p in -1..1 mapped onto low..high.
    void set_position(float p);
    float map_position(float p) const;
    // Consumption: value - amount, never below low.
    void decrease(float amount);
    // (value - low) / (high - low); 0 when high equals low.
    float fraction() const;

protected:
    float value_ = 0.0f;
    float low_ = 0.0f;
    float high_ = 65535.0f;
};

// A ranged float with a neutral middle (throttle, elevator); written and
// read as low, middle, high (the current value is not in its text).
class ozMiddleTripleValue : public ozTripleValue {
public:
    ozMiddleTripleValue() = default;

    ozResult scan(const char* line) override;
    ozResult scan_whole(const char* line) override;
    ozResult load(ozHandle& handle) override;
    ozResult save(ozHandle& handle) override;

    float middle() const { return middle_; }
    void set_middle(float middle) { middle_ = middle; }
    // -1, 0, 1 give low, middle, high; linear on both halves.
    void set_position_middle(float p);

protected:
    float middle_ = 0.0f;
};

// A result code kept in the "over" record of the configuration object: the
// status word. Once "@ng" is stored, no later set replaces it.
class ozOver : public ozValue, public virtual ozClass {
public:
    ozOver() : ozClass(ozk_over) {}
    ozOver(const ozOver& other) : ozClass(other), ozValue(other) {}
    ozOver& operator=(const ozOver& other) {
        value_ = other.value_;
        return *this;
    }

    // "over: %x\n"
    const char* format(int index) override;
    ozOver& set(ozResult code) {
        if (value_ != oz_ng) value_ = code;
        return *this;
    }
};

// A result code kept in a file by its name ("status: %s\n").
class ozStatus : public ozValue, public virtual ozClass {
public:
    ozStatus() : ozClass(ozk_status) {}
    ozStatus(const ozStatus& other) : ozClass(other), ozValue(other) {}
    ozStatus& operator=(const ozStatus& other) {
        value_ = other.value_;
        return *this;
    }

    const char* format(int index) override;
    // The line's name as a code: 0 for a known name; an unknown name (or no
    // name) stores and answers 0xfe000001 with the report.
    ozResult scan(const char* line) override;
    // The next data line then scan; "@ng" (code kept) when none is left.
    ozResult load(ozHandle& handle) override;
    // The code's name; the write's answer.
    ozResult save(ozHandle& handle) override;
    // Stores the code unless "@ng" is stored (clear writes 0 regardless).
    ozStatus& set(ozResult code) {
        if (value_ != oz_ng) value_ = code;
        return *this;
    }
};

// An owned name of at most 64 bytes, set once ("name: %s\n"). Its scan
// takes one word of at most 63 bytes: exactly one word read answers 0 (even
// when setting it was refused), anything else "@unknown". Subclasses give
// their own format and kind ("@texture_name", "@logic_filename"...).
class ozName : public ozStoreable, public virtual ozClass {
public:
    ozName() : ozClass(ozk_name) {}
    // A copy holds its own copy of a set text (an unset name copies unset).
    ozName(const ozName& other);
    // Assignment is ozName::assign: it fails on a name that is set already.
    ozName& operator=(const ozName& other);
    ~ozName() override;

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    // The record line, only when the name is set (0 when unset).
    ozResult save(ozHandle& handle);

    // Sets the text once: "@ng" with a report when set already, empty, or
    // out of memory. Texts longer than 64 bytes are cut to 64.
    ozResult set(const char* text);
    // The text; null with a report when unset.
    const char* c_str() const;
    // The text, or null without a report.
    const char* text() const { return text_; }
    bool is_set() const { return text_ && text_[0]; }
    // Releases the text (uncounted from "name_area"); the name is unset.
    void reset();
    // Forgets the text without releasing it.
    void init() { text_ = nullptr; }
    ozResult assign(const ozName& other) { return set(other.text_); }

private:
    char* text_ = nullptr;
};

// A name that holds a file name ("filename: %s\n").
class ozFilenameName : public ozName {
public:
    ozFilenameName() : ozClass(ozk_filename_name) {}
    ozFilenameName(const ozFilenameName& other) : ozClass(other), ozName(other) {}
    ozFilenameName& operator=(const ozFilenameName& other) {
        ozName::operator=(other);
        return *this;
    }
    const char* format(int index) override;
};

// A file-name record: a text of at most 63 bytes ("file:\t%s\n"). Its scan
// stores one word and answers 0 whatever the line held; a word longer than
// 63 bytes is refused ("@unknown", text unchanged).
class ozFile : public ozStoreable, public virtual ozClass {
public:
    ozFile() : ozClass(ozk_file) {}
    ozFile(const ozFile& other);
    ozFile& operator=(const ozFile& other);

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    const char* text() const { return text_; }
    bool is_set() const { return text_[0] != 0; }
    // Stores the text; "@ng" (text unchanged) when it has more than 63 bytes.
    ozResult set(const char* text);

private:
    char text_[64] = {};
};

// An entry of the arsenal: a weapon's name and its file ("\t%s\t%s\n").
// Plain (non-virtual) operations, called by the arsenal array.
class ozArsenalData : public virtual ozClass {
public:
    ozArsenalData() : ozClass(ozk_arsenal_data) {}
    ozArsenalData(const ozArsenalData& other) : ozClass(other), name(other.name), file(other.file) {}
    ozArsenalData& operator=(const ozArsenalData& other) {
        name = other.name;
        file = other.file;
        return *this;
    }

    const char* format(int index);
    // Exactly two words: the name is set and the file stored, 0; else
    // "@unknown" (also for a word that does not fit).
    ozResult scan(const char* line);
    // The name and the file with the format into out; 0. "@ng" (reported)
    // when the name or the file is unset or the line does not fit: such a
    // line could not be read back.
    ozResult print(char* out);

    ozName name;
    ozFile file;
};

// ===========================================================================
// Flag words
// ===========================================================================

extern const ozKeyword g_flag_table[62];

// "@name" -> the first row of that name (unknown: report and 0); any other
// text is read as a hexadecimal number (not one: 0).
uint32_t flag_from_string(const char* text);
// The first row's name with exactly this value; null when none.
const char* flag_name(uint32_t value);

// A 32-bit flag word ("flag: %s\n"): written as the names of the flag table
// or in hexadecimal; reading ORs every line into the word.
class ozFlag : public ozStoreable, public virtual ozClass {
public:
    ozFlag() : ozClass(ozk_flag), word_(&own_) {}
    ozFlag(const ozFlag& other) : ozClass(other), ozStoreable(other), own_(other.get()), word_(&own_) {}
    ozFlag& operator=(const ozFlag& other) {
        *word_ = other.get();
        return *this;
    }
    // The word is 0 again after destruction.
    ~ozFlag() override { *word_ = 0; }

    const char* format(int index) override;
    // ORs the value of the line's one word in; 0. No word: unchanged.
    ozResult scan(const char* line) override;
    // The next data line ("@ng" when none), then scan.
    virtual ozResult load(ozHandle& handle);
    // Nothing for 0; one line for a word that is a row of the table; else
    // one line per row whose bits are all in the word, in table order
    // (bits no row covers are not written). "@ng" when a write fails or the
    // handle is not open.
    virtual ozResult save(ozHandle& handle);

    void set_all(uint32_t word) { *word_ = word; }
    void set(uint32_t bits) { *word_ |= bits; }
    void mask(uint32_t bits) { *word_ &= bits; }
    void toggle(uint32_t bits) { *word_ ^= bits; }
    uint32_t get() const { return *word_; }
    bool is_develop() const { return (*word_ & 0x80000000u) != 0; }

protected:
    // A flag record whose word lives outside the object (the development
    // mode, which is read before it is built and after it is gone).
    explicit ozFlag(uint32_t* outside) : ozClass(ozk_flag), word_(outside) {}

private:
    uint32_t own_ = 0;
    uint32_t* word_;
};

// ===========================================================================
// Paths, full paths, handles
// ===========================================================================

// Appends backslashes to directory texts.
class ozSeparator : public virtual ozClass {
public:
    ozSeparator() : ozClass(ozk_separator) {}
    // A backslash after a non-empty text that lacks one, when there is room.
    static void append(size_t size, char* text);
};

// A directory text of 64 bytes, kept with a trailing backslash.
class ozNonStoreablePath : public ozSeparator {
public:
    ozNonStoreablePath() : ozClass(ozk_path) {}
    explicit ozNonStoreablePath(const char* directory) : ozClass(ozk_path) { set(directory); }
    ozNonStoreablePath(const ozNonStoreablePath& other);
    ozNonStoreablePath& operator=(const ozNonStoreablePath& other);

    // Copies at most 63 bytes, then the backslash (when there is room); a
    // null text changes nothing. False when the text was cut.
    bool set(const char* directory);
    const char* text() const { return text_; }
    bool is_set() const { return text_[0] != 0; }
    void clear() { text_[0] = 0; }

protected:
    char text_[64] = {};
};

// A file-name text of 64 bytes.
class ozNonStoreableFile : public virtual ozClass {
public:
    ozNonStoreableFile() : ozClass(ozk_non_storeable_file) {}
    ozNonStoreableFile(const ozNonStoreableFile& other);
    ozNonStoreableFile& operator=(const ozNonStoreableFile& other);

    // Copies at most 63 bytes; a null text changes nothing. False when cut.
    bool set(const char* file);
    const char* text() const { return text_; }
    bool is_set() const { return text_[0] != 0; }
    void clear() { text_[0] = 0; }

private:
    char text_[64] = {};
};

// The path record ("path:\t%s\n"): a directory of a data file.
class ozPath : public ozNonStoreablePath, public ozStoreable {
public:
    ozPath() : ozClass(ozk_path) {}
    explicit ozPath(const char* directory) : ozClass(ozk_path) { set(directory); }
    ozPath(const ozPath& other) : ozClass(other), ozNonStoreablePath(other), ozStoreable(other) {}
    ozPath& operator=(const ozPath& other) {
        ozNonStoreablePath::operator=(other);
        return *this;
    }

    const char* format(int index) override;
    // Exactly one word, stored as it is (no backslash added): 0; else "@ng"
    // (also for a word longer than 63 bytes, the text unchanged).
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    // The record line, only when the path is set; "@ng" when the write
    // fails or the handle is not open.
    ozResult save(ozHandle& handle);
};

// Root, directory and file composed into one name of at most 127 bytes.
class ozFullPath : public virtual ozClass {
public:
    ozFullPath() : ozClass(ozk_full_path) {}
    virtual ~ozFullPath() = default;
    ozFullPath(const ozFullPath& other);
    ozFullPath& operator=(const ozFullPath& other);

    // "fullpath:\t%s\n"
    static const char* format(int index);

    // Root, path and file joined by single backslashes (null parts empty);
    // the path and the file each cut to 63 bytes, the whole to 127. False
    // when anything was cut (a cut name names another file).
    bool compose(const char* root, const char* path, const char* file);
    // The composed text.
    const char* text() const { return composed_; }
    const char* directory() const { return directory_.text(); }
    const char* file() const { return file_.text(); }
    // Directory and file without the root.
    const char* relative();
    void clear();
    // Finds the path and file under the data roots (private, public,
    // protected): 0 with the first that exists composed, else "@unknown"
    // (cleared). Names that could leave the roots are never found.
    ozResult resolve(const char* path, const char* file);
    // True after a resolve that found the file.
    bool is_resolved() const { return resolved_; }

protected:
    ozNonStoreablePath directory_;
    ozNonStoreableFile file_;
    char composed_[128] = {};
    char relative_[128] = {};
    bool resolved_ = false;
};

// One open stream of the runtime library (through the platform's file
// layer), or none.
class ozFileHolder {
public:
    ozFileHolder();
    ~ozFileHolder();
    ozFileHolder(const ozFileHolder&) = delete;
    ozFileHolder& operator=(const ozFileHolder&) = delete;

    bool is_open() const { return stream_ != nullptr; }
    // Opens the name (a held stream is closed first). False when it did not;
    // without a name or a mode nothing changes.
    bool open(const char* name, const char* mode);
    // The same: the stream goes over to the name.
    bool reopen(const char* name, const char* mode) { return open(name, mode); }
    // Makes the file anew for writing (ozSysFile::create_new): what stood
    // under the name, a link included, is replaced and never written
    // through.
    bool create_new(const char* name);
    // "@unknown" when no stream is open; otherwise the text with its
    // numbers trimmed is put to the stream: 0, or "@ng" when the put failed.
    ozResult write(const char* text);
    // Closes: 0, "@ng" when a write or the close failed, "@unknown" when
    // nothing was open.
    ozResult close();
    ozSysFile* stream() const { return stream_.get(); }

private:
    std::unique_ptr<ozSysFile> stream_;
};

// An open data file with its line reader and its writer.
class ozHandle : public ozFullPath {
public:
    // Searches root + path + file under "data\private\", "data\public\",
    // "data\protected\" and keeps the first that opens. None (or a name that
    // is absolute, climbs out of the root by its "..", or does not fit): the
    // report "パス(%s)のファイル(%s)をモード(%s)で開けません。" and the
    // handle stays closed.
    ozHandle(const char* path, const char* file, const char* mode);
    // Opens the name as given; no report.
    ozHandle(const char* name, const char* mode);
    // Opens root + path + file; no report (the root is the caller's; the
    // path and file must stay inside it).
    ozHandle(const char* root, const char* path, const char* file, const char* mode);
    ~ozHandle() override;
    ozHandle(const ozHandle&) = delete;
    ozHandle& operator=(const ozHandle&) = delete;

    bool is_open() const { return holder_.is_open(); }

    // The shared 256-byte line buffer: every record line is read and
    // printed here. After the end of the data it keeps the last physical
    // line read.
    static char* line_buffer();

    // The next data line into the line buffer: 0, or "@unknown" at the end.
    ozResult read();
    // The reader: empty lines and "#" lines skipped, "@include" lines read
    // in place. A line longer than size - 1 bytes is reported once with its
    // file and line number and skipped up to its line feed. 0 when a data
    // line is in the buffer; "@unknown" at the end (or for a failed
    // include, which ends this file); "@ng" when no memory was left.
    ozResult read_line(size_t size, char* buffer);
    // True once the reader reached the end of the file with every line
    // read: no include failed at any depth, no read failed and no data line
    // was skipped as too long (a long comment loses nothing).
    bool read_whole() const { return at_end_ && whole_; }
    // At most how many data lines the open files can still give, includes
    // still to come aside (each data line takes at least two bytes, the
    // last of a file one); a very large number when it cannot be told.
    int64_t line_bound() const;
    // The physical lines read from this file so far.
    int32_t line_number() const { return line_number_; }
    // True once the reader met the end of the file (whole or not).
    bool at_end() const { return at_end_; }

    // The line buffer through the writer.
    ozResult write_line();
    // A text through the writer (numbers trimmed): 0; "@unknown" when not
    // open; "@ng" when the write failed (reported once per handle).
    ozResult write_text(const char* text);
    // print_fields into the line buffer, then write_line; "@ng" when the
    // line does not fit or the handle is not open.
    template <class... A>
    ozResult write_fields(const char* format, A... values) {
        if (!is_open()) return oz_ng;
        const ozResult printed = print_fields(line_buffer(), oz_line_size, format, values...);
        if (printed != oz_ok) return printed;
        const ozResult written = write_line();
        return written == oz_ok ? oz_ok : oz_ng;
    }

    // Back to the start of the file (an open include is dropped).
    void rewind();
    // Binary files ("rb", "wb"): the bytes read or written.
    size_t read_bytes(void* buffer, size_t bytes);
    // `count` blocks of `size` bytes into the destination: 0, or "@unknown"
    // when no file is open or fewer blocks than asked were read.
    ozResult read_blocks(size_t size, size_t count, void* destination) {
        if (!is_open() || !destination || (size != 0 && count > SIZE_MAX / size)) return oz_unknown;
        return read_bytes(destination, size * count) == size * count ? oz_ok : oz_unknown;
    }
    size_t write_bytes(const void* buffer, size_t bytes);
    // Closes the file: 0, or "@ng" when a write or the close failed
    // (reported), "@unknown" when nothing was open.
    virtual ozResult close();

    // How deep this handle is in an "@include" chain (0: not included).
    int depth() const { return depth_; }

    // Told of each data line the reader skips as too long, with its first
    // size - 1 bytes, in this file and in the files it includes; the line
    // is reported as well.
    using ozLongLineWatcher = void (*)(void* context, const char* head);
    void watch_long_lines(ozLongLineWatcher watcher, void* context) {
        watcher_ = watcher;
        watch_context_ = context;
    }

protected:
    // For the save handle: composes without opening.
    struct ozNoOpen {};
    explicit ozHandle(ozNoOpen);
    void report_write_failure();

    ozFileHolder holder_;

private:
    // Opens the file `name` in place of this file's next lines; a refusal
    // is reported with the word the include line gave.
    ozResult open_include(const char* name, const char* word);

    ozHandle* nested_ = nullptr;
    const ozHandle* parent_ = nullptr;
    ozLongLineWatcher watcher_ = nullptr;
    void* watch_context_ = nullptr;
    // The place of the reports made while this file is read.
    ozPlaceLink place_;
    int depth_ = 0;
    bool write_reported_ = false;
    int32_t line_number_ = 0;
    bool at_end_ = false;
    bool whole_ = true;
};

// The handle that writes data files: "data\private\" + path + file opened
// with mode "w". The text goes to a temporary file beside it (the name and
// ".~oz", made anew: whatever stood under that name is replaced, never
// written through), which replaces the file only when every write and the
// close succeeded; a failed save leaves the old file as it was.
class ozSaveHandle : public ozHandle {
public:
    // A name that cannot be opened is reported with the folder it lies in:
    // "パス(data\private\mission\)のファイル(x.txt)をモード(w)で開けません。".
    ozSaveHandle(const char* path, const char* file);
    // A file the game keeps by the name as given, in the folder the game
    // runs from (the select and record files), written the same way. No
    // report: the caller says what the file is.
    struct ozAsGiven {};
    ozSaveHandle(ozAsGiven, const char* name);
    ~ozSaveHandle() override;
    // Closes and puts the file in place: 0, or "@ng" (reported) when a write,
    // the close or the renaming failed; the old file is then untouched.
    ozResult close() override;
    // Closes without putting the file in place: the temporary is removed
    // and the old file stays as it was.
    void abandon();
    // The name a save that did not open is told under: the temporary's
    // when something stands under it that could not be replaced (a
    // folder), as that is the name that failed; else `name`, the file's.
    const char* failed_name(const char* name) const;

private:
    // The temporary beside the composed name, made anew.
    bool open_temporary();
    // The save is no longer under way (its file in place or its temporary
    // gone).
    void end_saving();

    char temporary_[160] = {};
    ozResult answer_ = oz_ng;
    // From just before the temporary is made until it is renamed or
    // removed (see oz_sys_save_begins).
    bool saving_ = false;
};
