/*
 * Turns words from input devices into values between -1 and 1, and reads and writes the text lines
 * that configure this. An event enters at a receptor, which follows its forwards to the last one
 * and lets that one's assignment apply the word by its mode. Axis moves and key steps end in
 * normalise, which clamps to the range, flattens the dead zone and writes the bound actuator. The
 * actuator's value can also change from elsewhere, so relative moves and key steps first take it
 * back through follow_cell. The limits must be set, from a line or the default range, before
 * values mean anything.
 */
#include "input/ozAssign.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/ozGlobal.h"
#include "platform/ozSysKeys.h"

namespace {
const char kSource[] = "src\\ozAssign";

// Values outside 32 bits stop at the nearest limit instead of wrapping, so a large step cannot
// change its sign.
int32_t clamp32(int64_t value) {
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return int32_t(value);
}

// A float result truncated toward zero into 32 bits; never from NaN.
int32_t truncate32(double value) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases
    // are settled before the cast. Inside the range 2.9 becomes 2 and -2.9 becomes -2.
    if (std::isnan(value)) return 0;
    if (value <= double(INT32_MIN)) return INT32_MIN;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(value);
}

// The line without its line end, for messages.
const char* without_line_end(const char* line, char* out, size_t size) {
    // Works on a copy, so the caller's line stays whole; "abc\r\n" comes back as "abc".
    string_copy(out, line, size);
    size_t length = string_length(out);
    while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == '\r')) out[--length] = 0;
    return out;
}
}  // namespace

// ---- input codes ----

const ozKeyword g_input_function_table[77] = {
    {oz_input_none, g_undefine_text},
    {8, "@mouse_aileron"},
    {9, "@mouse_elevator"},
    {10, "@mouse_rudder"},
    {11, "@mouse_throttle"},
    {12, "@gun"},
    {13, "@missile"},
    {14, "@analog_aileron"},
    {15, "@analog_elevator"},
    {16, "@analog_rudder"},
    {17, "@analog_throttle"},
    {18, "@digital_aileron"},
    {19, "@digital_elevator"},
    {20, "@digital_rudder"},
    {21, "@digital_throttle"},
    {22, "@aileron_left"},
    {23, "@aileron_right"},
    {24, "@elevator_down"},
    {25, "@elevator_up"},
    {26, "@rudder_left"},
    {27, "@rudder_right"},
    {28, "@throttle_down"},
    {29, "@throttle_up"},
    {30, "@view_up/down"},
    {31, "@view_left/right"},
    {32, "@view"},
    {33, "@view_shift"},
    {34, "@view_down"},
    {35, "@view_up"},
    {36, "@view_left"},
    {37, "@view_right"},
    {38, "@view_reset"},
    {39, "@view_six"},
    {41, "@radar_down"},
    {40, "@radar_up"},
    {83, "@escape"},
    {42, "@eye_longitude"},
    {43, "@eye_latitude"},
    {44, "@eye_distance"},
    {45, "@gaze_longitude"},
    {46, "@gaze_latitude"},
    {47, "@gaze_distance"},
    {48, "@x_position"},
    {49, "@y_position"},
    {50, "@z_position"},
    {51, "@0"},
    {52, "@1"},
    {53, "@2"},
    {54, "@3"},
    {55, "@4"},
    {56, "@5"},
    {57, "@6"},
    {58, "@7"},
    {59, "@8"},
    {60, "@9"},
    {61, "@f1"},
    {62, "@f2"},
    {63, "@f3"},
    {64, "@f4"},
    {65, "@f5"},
    {66, "@f6"},
    {67, "@f7"},
    {68, "@f8"},
    {69, "@f9"},
    {70, "@f10"},
    {71, "@f11"},
    {72, "@f12"},
    {73, "@insert"},
    {74, "@delete"},
    {75, "@home"},
    {76, "@end"},
    {77, "@page-up"},
    {78, "@page-down"},
    {79, "@down"},
    {80, "@up"},
    {81, "@left"},
    {82, "@right"},
};

// The same table serves both directions, so a word that print writes is one that scan can find
// again.
const char* input_function_keyword(int32_t code) { return table_name(g_input_function_table, code); }

// scan takes oz_input_none from here as a word it cannot use.
int32_t input_function_index(const char* keyword) { return table_value(g_input_function_table, keyword); }

// A trailing R in the two-letter words and in "@RR" marks the reversed form. For axis modes scan
// stores the code in primary_, and apply chooses its path by it.
const ozKeyword g_axis_kind_table[8] = {
    {oz_axis_undefine, g_undefine_text}, {oz_axis_absolute, "@A"},         {oz_axis_absolute_reversed, "@AR"},
    {oz_axis_centred, "@C"},             {oz_axis_centred_reversed, "@CR"}, {oz_axis_relative, "@R"},
    {oz_axis_relative_reversed, "@RR"},  {oz_axis_hat, "@H"},
};

// ---- the axis value ----

void ozAssignEssence::init() {
    minimum_ = 65535;
    dead_low_ = 30720;
    centre_ = 32767;
    dead_high_ = 34815;
    maximum_ = 65535;
    // With step_ zero a key press only records that it is held; with repeat_ zero holding adds
    // nothing and a release does not return to the centre.
    step_ = 0;
    repeat_ = 0;
    raw_ = 32767;
    value_ = 0.0f;
    // The pointer is dropped, not deleted: the assignment does not own its actuator.
    actuator_ = nullptr;
    written_ = 0.0f;
}

// Passes value_ on to the actuator and remembers it in written_, so that follow_cell can tell a
// change made elsewhere from its own. An initial event changes the value here but not the
// actuator.
void ozAssignEssence::write_cell(uint32_t reason) {
    if (!actuator_ || reason == oz_initial) return;
    actuator_->set_value(value_);
    written_ = value_;
}

// A bound actuator has the last word, as its value may have changed since value_ was set.
float ozAssignEssence::output() const { return actuator_ ? actuator_->value() : value_; }

// Maps a raw position to -1..1 with zero across the dead zone. With limits 0, 30720, 34815 and
// 65535, an input of 15360 gives (15360 - 30720) / 30720 = -0.5 and 50175 gives 15360 / 30720 =
// 0.5; 32000 lies in the dead zone and gives 0.
ozResult ozAssignEssence::normalise(uint32_t reason, int64_t input) {
    // An unchanged input is answered with oz_holiday, so that receive does not call the handler
    // for it. Reset and initial events go through regardless.
    if (input == raw_ && reason != oz_reset && reason != oz_initial) return oz_holiday;
    int64_t raw = input;
    if (raw < minimum_) raw = minimum_;
    if (raw > maximum_) raw = maximum_;
    raw_ = int32_t(raw);
    // The differences in 64 bits: any two 32-bit values of a file fit.
    double normalised = 0.0;
    if (raw < dead_low_) {
        const int64_t span = int64_t(dead_low_) - minimum_;
        // A dead zone that reaches the limit leaves no span to divide by, so the full deflection
        // is used instead.
        normalised = span != 0 ? double(raw - dead_low_) / double(span) : -1.0;
    } else if (raw > dead_high_) {
        const int64_t span = int64_t(maximum_) - dead_high_;
        normalised = span != 0 ? double(raw - dead_high_) / double(span) : 1.0;
    }
    float value = float(normalised);
    // Limits out of order could give a quotient outside the range; the result is held to -1..1 all
    // the same.
    if (value < -1.0f) value = -1.0f;
    if (value > 1.0f) value = 1.0f;
    value_ = value;
    write_cell(reason);
    return oz_ok;
}

// The delta is added to where the actuator stands now, not to where this object last left it. A
// reset has no movement to add, so it is passed over.
ozResult ozAssignEssence::add_relative(uint32_t reason, int64_t delta) {
    if (reason == oz_reset) return oz_holiday;
    follow_cell();
    return normalise(reason, int64_t(raw_) + delta);
}

// Stores the pair as given, past the clamp and the dead zone. set_hat needs this for its -1, which
// may lie below minimum_.
ozResult ozAssignEssence::set_raw_value(uint32_t reason, int32_t raw, float value) {
    if (raw == raw_ && reason != oz_reset) return oz_holiday;
    raw_ = raw;
    value_ = value;
    write_cell(reason);
    return oz_ok;
}

// A negative word is the centred hat and becomes raw -1 with value -1. Any other word is a
// position and is normalised like an axis.
ozResult ozAssignEssence::set_hat(uint32_t reason, int64_t value) {
    if (value < 0) return set_raw_value(reason, -1, -1.0f);
    return normalise(reason, value);
}

// Any nonzero word counts as on: 5 is kept as raw 5 with value 1. An unchanged word is not written
// again.
ozResult ozAssignEssence::set_digital(uint32_t reason, int64_t value) {
    if (value == raw_ && reason != oz_reset) return oz_holiday;
    raw_ = clamp32(value);
    value_ = value != 0 ? 1.0f : 0.0f;
    write_cell(reason);
    return oz_ok;
}

// Blends linearly from the centre to a limit and, unlike follow_cell, does not step over the dead
// zone. With limits 0 and 65535 and centre 32767, a value of -0.5 gives 16383.5, truncated to
// 16383, and 0.5 gives 49151.
int32_t ozAssignEssence::raw_from_actuator() const {
    if (!actuator_) return raw_;
    const double v = actuator_->value();
    if (std::isnan(v)) return centre_;
    if (v <= -1.0) return minimum_;
    if (v >= 1.0) return maximum_;
    if (v < 0.0) return truncate32(double(centre_) * (1.0 + v) + double(minimum_) * -v);
    if (v > 0.0) return truncate32(double(centre_) * (1.0 - v) + double(maximum_) * v);
    return centre_;
}

// Takes over the actuator's present value without writing to it. NaN counts as zero; without an
// actuator the assignment goes back to its centre.
void ozAssignEssence::pull_actuator() {
    if (!actuator_) {
        recentre();
        return;
    }
    float v = actuator_->value();
    if (std::isnan(v)) v = 0.0f;
    raw_ = raw_from_actuator();
    value_ = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
    // Marks the value as seen, so the next follow_cell does not take it for a new change.
    written_ = actuator_->value();
}

// Brings raw_ and value_ into line with an actuator changed elsewhere, so that the next step
// starts from there. It never writes the actuator, and NaN is ignored.
void ozAssignEssence::follow_cell() {
    if (!actuator_) return;
    const float cell = actuator_->value();
    if (cell == written_ || std::isnan(cell)) return;
    written_ = cell;
    const double v = cell < -1.0f ? -1.0 : cell > 1.0f ? 1.0 : double(cell);
    // The inverse of the normalisation, through the dead zone.
    double raw = centre_;
    // With dead_high_ 34815 and maximum_ 65535, a value of 0.5 gives 34815 + 0.5 * 30720 = 50175,
    // which normalise turns back into 0.5. A value of zero keeps the centre.
    if (v > 0.0) raw = double(dead_high_) + v * (double(maximum_) - double(dead_high_));
    if (v < 0.0) raw = double(dead_low_) + v * (double(dead_low_) - double(minimum_));
    raw = std::round(raw);
    // Compared as doubles before the cast, so the cast only sees numbers between the limits.
    raw_ = raw < double(minimum_) ? minimum_ : raw > double(maximum_) ? maximum_ : int32_t(raw);
    value_ = float(v);
}

// ---- the default range ----

const char* ozAssignRange::format(int) { return "assign_range:\t%d %d %f\n"; }

// All three fields have to convert; a shorter line is oz_unknown.
ozResult ozAssignRange::scan(const char* line) {
    return scan_fields(line, format(0), minimum, maximum, factor) == 3 ? oz_ok : oz_unknown;
}

ozResult ozAssignRange::print(char* out) { return print_fields(out, oz_line_size, format(0), minimum, maximum, factor); }

// ---- the assignment ----

ozAssign::ozAssign() : ozClass(ozk_assign) { reset(); }

// Wraps one plain word as a digital assignment, so that a receptor without an assignment can still
// give its handler one.
ozAssign::ozAssign(uint32_t raw) : ozClass(ozk_assign) {
    reset();
    mode_ = oz_mode_digital;
    set_digital(0, int32_t(raw));
}

ozAssign::ozAssign(const ozAssign& other)
    : ozClass(other),
      ozAssignEssence(other),
      ozExecutable(other),
      function_(other.function_),
      mode_(other.mode_),
      primary_(other.primary_),
      secondary_(other.secondary_),
      decrease_(other.decrease_),
      increase_(other.increase_) {}

// Copies the value, the executable part and the assignment's own fields; the ozClass part stays
// that of the target.
ozAssign& ozAssign::operator=(const ozAssign& other) {
    ozAssignEssence::operator=(other);
    ozExecutable::operator=(other);
    function_ = other.function_;
    mode_ = other.mode_;
    primary_ = other.primary_;
    secondary_ = other.secondary_;
    decrease_ = other.decrease_;
    increase_ = other.increase_;
    return *this;
}

ozAssign::~ozAssign() { reset(); }

// With the mode unset, apply answers oz_inactive to every event until a line has been read or a
// mode set.
void ozAssign::reset() {
    init();
    ozExecutable::reset();
    function_ = oz_input_none;
    mode_ = oz_mode_unset;
}

// The selector says which side of the assignment the event belongs to. The secondary side exists
// only for a key pair, where it is the increasing key; the primary and direct sides serve all
// modes.
ozResult ozAssign::apply(uint32_t reason, int32_t selector, uint32_t value) {
    // Device values are words; signed they carry relative moves and the
    // centred hat (-1).
    const int64_t signed_value = int32_t(value);
    if (selector == oz_select_secondary) return mode_ == oz_mode_key_pair ? increase_key(reason, value) : oz_inactive;
    if (selector != oz_select_primary && selector != oz_select_direct) return oz_inactive;
    switch (mode_) {
        case oz_mode_axis:
            switch (primary_) {
                case oz_axis_absolute:
                case oz_axis_centred: return set_absolute(reason, signed_value);
                case oz_axis_absolute_reversed:
                case oz_axis_centred_reversed:
                    // Mirrors the word inside the range: with limits 0 and 65535, an input of 100
                    // becomes 65435. The sum is done in 64 bits, and normalise clamps it.
                    return set_absolute(reason, int64_t(maximum_) - (signed_value - minimum_));
                case oz_axis_relative: return add_relative(reason, signed_value);
                case oz_axis_relative_reversed: return add_relative(reason, -signed_value);
                case oz_axis_hat: return set_hat(reason, signed_value);
                default: return oz_inactive;
            }
        case oz_mode_key_pair: return decrease_key(reason, value);
        case oz_mode_digital: return set_digital(reason, signed_value);
        default: return oz_inactive;
    }
}

// The primary key of a pair, which moves toward the minimum. Only events with reason 0 count;
// resets and the like leave the held state alone.
ozResult ozAssign::decrease_key(uint32_t reason, uint32_t pressed) {
    if (reason != 0) return oz_ok;
    // Recorded before the step is looked at, because repeat_pair and step_pair need to know the
    // key is held even when a press itself moves nothing.
    decrease_.set(pressed);
    if (step_ == 0) return oz_ok;
    if (pressed) {
        follow_cell();
        // One press moves by step_: from 32767 with a step of 1000 to 31767.
        return normalise(0, int64_t(raw_) - step_);
    }
    // With a repeat the pair springs back to the centre on release; without one it stays where the
    // presses left it.
    if (repeat_ == 0) return oz_ok;
    return normalise(0, centre_);
}

// The secondary key, the mirror of decrease_key: the same rules, with the step added.
ozResult ozAssign::increase_key(uint32_t reason, uint32_t pressed) {
    if (reason != 0) return oz_ok;
    increase_.set(pressed);
    if (step_ == 0) return oz_ok;
    if (pressed) {
        follow_cell();
        return normalise(0, int64_t(raw_) + step_);
    }
    if (repeat_ == 0) return oz_ok;
    return normalise(0, centre_);
}

// Moves a pair on while a key is held, by repeat_ for each call, so the speed depends on how often
// it is called. With both keys held the decreasing one wins. A null assignment is accepted and
// does nothing.
ozResult ozAssign::repeat_pair(ozAssign* assign) {
    if (!assign || assign->repeat_ == 0) return oz_ok;
    const bool down = assign->decrease_.is_held();
    if (!down && !assign->increase_.is_held()) return oz_ok;
    assign->follow_cell();
    return assign->normalise(0, int64_t(assign->raw_) + (down ? -int64_t(assign->repeat_) : int64_t(assign->repeat_)));
}

// Unlike repeat_pair, this handles both keys in one call and starts from raw_ without following
// the actuator.
ozResult ozAssign::step_pair() {
    const bool down = decrease_.is_held();
    const bool up = increase_.is_held();
    if (down) {
        const ozResult r = normalise(0, int64_t(raw_) - repeat_);
        if (oz_failed(r)) return r;
    }
    if (up) {
        const ozResult r = normalise(0, int64_t(raw_) + repeat_);
        if (oz_failed(r)) return r;
    }
    // With no key or both keys held the pair goes back to the centre. A single key adds 2 more in
    // its direction: from 50000 with a repeat of 100, the increasing key gives 50100 and then
    // 50102.
    int64_t target = centre_;
    if (down && !up) target = int64_t(raw_) - 2;
    if (up && !down) target = int64_t(raw_) + 2;
    return normalise(0, target);
}

void ozAssign::range(int32_t minimum, int32_t maximum, float factor) { range_for(axis_kind(), minimum, maximum, factor); }

// Sets the limits and works out the dead zone from them; `factor` is the share of each half that
// the dead zone takes. The kind is a parameter because read calls this before scan has stored it.
void ozAssign::range_for(int32_t kind, int32_t minimum, int32_t maximum, float factor) {
    minimum_ = minimum;
    maximum_ = maximum;
    // The centred kinds keep the centre they have; the others take the middle of the limits,
    // truncated, so 0 and 65535 give 32767.
    if (kind != oz_axis_centred && kind != oz_axis_centred_reversed)
        centre_ = truncate32((double(minimum) + double(maximum)) / 2.0);
    // Each side is measured from the centre on its own. With 0, 65535 and a factor of 0.0625 the
    // low edge is 32767 - 2047 = 30720 and the high edge 32767 + 2048 = 34815.
    dead_low_ = clamp32(int64_t(centre_) - truncate32(double(int64_t(centre_) - minimum) * factor));
    dead_high_ = clamp32(int64_t(centre_) + truncate32(double(int64_t(maximum) - centre_) * factor));
}

// Puts an axis at rest. The reset reason gets normalise past its check for an unchanged input, so
// the actuator is written even when raw_ is already at the centre.
ozResult ozAssign::initial_value() {
    switch (primary_) {
        case oz_axis_absolute:
        case oz_axis_absolute_reversed:
        case oz_axis_centred:
        case oz_axis_centred_reversed:
        case oz_axis_relative:
        case oz_axis_relative_reversed: return normalise(oz_reset, centre_);
        case oz_axis_hat:
            // A hat rests at -1, not at the centre of its range. It is set directly, so the
            // actuator is not written.
            raw_ = -1;
            value_ = -1.0f;
            return oz_ok;
        default: return oz_ok;
    }
}

// The three line forms have 2, 6 and 9 words, which is how read tells them apart. Since print uses
// them as well, a changed form must keep its word count distinct and in step with read.
const char* ozAssign::format(int form) {
    switch (form) {
        case 0: return "\t%s\t%s\n";
        case 1: return "\t%s\t%s\t%d %d %d %d\n";
        case 2: return "\t%s\t%s %s\t%d %d %d %d  %d %d\n";
        default: return "";
    }
}

// Clears the old assignment, picks the form by the number of words, fills the limits and leaves
// the meaning of the words to scan.
ozResult ozAssign::read(const char* line) {
    char function_word[64] = "@none";
    char second_word[64] = "@none";
    char third_word[64] = "@none";
    reset();
    const int words = word_count(line);
    int form = -1;
    int converted = 0;
    int expected = 0;
    switch (words) {
        case 2:
            form = 0;
            expected = 2;
            converted = scan_fields(line, format(0), function_word, second_word);
            break;
        case 6:
            form = 1;
            expected = 6;
            converted = scan_fields(line, format(1), function_word, second_word, minimum_, dead_low_, dead_high_,
                                    maximum_);
            break;
        case 9:
            form = 2;
            expected = 9;
            converted = scan_fields(line, format(2), function_word, second_word, third_word, minimum_, dead_low_,
                                    dead_high_, maximum_, step_, repeat_);
            break;
        default: {
            char shown[oz_line_size];
            report_errorf(kSource, __LINE__, "input-assignの書式の異常(%s)", without_line_end(line, shown, sizeof shown));
            reset();
            return oz_unknown;
        }
    }
    if (converted != expected) {
        report_errorf(kSource, __LINE__, "input-assignの読み込みに失敗しました(%d/%d)", converted, expected);
        // Some fields may already have been stored when the conversion stopped, so the half-read
        // limits are thrown away.
        reset();
        return oz_unknown;
    }
    if (form == 0) {
        // The short form carries no limits, so they come from the shared default range. The kind
        // is looked up here because primary_ is not set until scan.
        const ozAssignRange& defaults = g_assign_material.range;
        range_for(table_value(g_axis_kind_table, second_word), defaults.minimum, defaults.maximum, defaults.factor);
    } else {
        // The longer forms give the dead zone but no centre, so its middle is used: 30720 and
        // 34815 give 32767. The sum is made in 64 bits, as two large edges could overflow 32.
        centre_ = int32_t((int64_t(dead_low_) + dead_high_) / 2);
    }
    return scan(form, function_word, second_word, third_word);
}

ozResult ozAssign::scan(int form, const char* function_word, const char* second_word, const char* third_word) {
    function_ = input_function_index(function_word);
    // Covers both an unknown word and the undefined word itself, which stands in the table under
    // the same code.
    if (function_ == oz_input_none) {
        report_errorf(kSource, __LINE__, "input_assignの第１パラメータ(%s)の誤り。", oz_text(function_word));
        mode_ = oz_mode_unset;
        return oz_unknown;
    }
    if (form == 0 || form == 1) {
        mode_ = oz_mode_axis;
        primary_ = table_value(g_axis_kind_table, second_word);
        if (primary_ == oz_axis_undefine) {
            report_errorf(kSource, __LINE__, "不正なモード(%s)", oz_text(second_word));
            return oz_ng;
        }
    } else {
        const int32_t primary = input_function_index(second_word);
        const int32_t secondary = input_function_index(third_word);
        // Both words must name input functions to make a key pair. If only one does, both are
        // looked up as kinds for a digital pair.
        if (primary != oz_input_none && secondary != oz_input_none) {
            mode_ = oz_mode_key_pair;
            primary_ = primary;
            secondary_ = secondary;
        } else {
            mode_ = oz_mode_digital;
            primary_ = kind_from_name(second_word, false);
            secondary_ = kind_from_name(third_word, false);
            if (primary_ == ozk_default) {
                report_errorf(kSource, __LINE__, "不正なプライマリ(%s)", oz_text(second_word));
                return oz_ng;
            }
            if (secondary_ == ozk_default) {
                report_errorf(kSource, __LINE__, "不正なセカンダリ(%s)", oz_text(third_word));
                return oz_ng;
            }
        }
    }
    // A freshly read assignment starts at rest, and nothing is written to an actuator.
    raw_ = centre_;
    value_ = 0.0f;
    return oz_ok;
}

ozResult ozAssign::print(char* out) const {
    const char* function_word = input_function_keyword(function_);
    switch (mode_) {
        case oz_mode_axis:
            // An axis is written with its four limits even if it was read from the short form, so
            // the line no longer depends on the default range. The centre is not written; read
            // derives it again.
            return print_fields(out, oz_line_size, format(1), function_word, table_name(g_axis_kind_table, primary_),
                                minimum_, dead_low_, dead_high_, maximum_);
        case oz_mode_key_pair:
            return print_fields(out, oz_line_size, format(2), function_word, input_function_keyword(primary_),
                                input_function_keyword(secondary_), minimum_, dead_low_, dead_high_, maximum_, step_,
                                repeat_);
        case oz_mode_digital:
            // Kind words, as the reader takes the words of a digital pair.
            return print_fields(out, oz_line_size, format(2), function_word, kind_name(primary_),
                                kind_name(secondary_), minimum_, dead_low_, dead_high_, maximum_, step_, repeat_);
        default: return print_fields(out, oz_line_size, "\t%s\n", function_word);
    }
}

// The line is formatted in the handle class's shared line buffer, which write_line then sends, so
// nothing else may use that buffer in between. A failed print is returned as it is, a failed write
// as oz_ng.
ozResult ozAssign::write(ozHandle& handle) const {
    const ozResult printed = print(ozHandle::line_buffer());
    if (printed != oz_ok) return printed;
    return handle.write_line() == oz_ok ? oz_ok : oz_ng;
}

// ---- the receptor ----

ozResult ozReceptor::receive(uint32_t reason, uint32_t value, int32_t selector) {
    // A forwarding receptor hands the event on and does nothing else, even
    // with a handler or a cell of its own; binding refuses forwards that
    // would come back, and the walk is bounded all the same.
    ozReceptor* target = this;
    for (int hops = 0; target->forward_; ++hops) {
        if (hops >= oz_input_codes) return oz_inactive;
        // Each hop replaces the selector, so the last forward decides which side of the target's
        // assignment is addressed.
        selector = target->forward_selector_;
        target = target->forward_;
    }
    ozResult result = oz_ok;
    // What last_ will remember: the word itself, or the raw value once an assignment has accepted
    // it and may have clamped or moved it.
    uint32_t out = value;
    if (ozAssign* assign = target->assign_) {
        // Looked up after the walk, so a forward can leave the choice to the receptor it ends at.
        if (selector == oz_select_own) selector = target->selector_;
        result = assign->apply(reason, selector, value);
        // The handler runs only for an accepted event. An unchanged input comes back as oz_holiday
        // and does not reach it.
        if (result == oz_ok) {
            if (target->callback_) target->callback_(assign);
            out = uint32_t(assign->raw());
        }
    } else if (target->callback_ && value != target->last_) {
        // Without an assignment only a change calls the handler: for the words 1, 1, 0 after a 0
        // it runs twice. The temporary lives for this call alone, so a handler must not keep the
        // pointer.
        ozAssign temporary(value);
        target->callback_(&temporary);
        out = uint32_t(temporary.raw());
    }
    // The receptor's own actuator is a plain switch fed from the incoming word, whatever the
    // assignment answered: 3 gives 1.0 and 0 gives 0.0.
    if (target->actuator_) target->actuator_->set_value(value != 0 ? 1.0f : 0.0f);
    target->last_ = out;
    return result;
}

// Unbinds everything, whereas reset keeps the bindings. The pointers are only dropped, as the
// receptor does not own what they point to.
void ozReceptor::clear() {
    last_ = 0;
    selector_ = oz_select_direct;
    assign_ = nullptr;
    actuator_ = nullptr;
    callback_ = nullptr;
    forward_selector_ = oz_select_direct;
    forward_ = nullptr;
}

void ozReceptor::take_assign_value() {
    // Only the two absolute kinds have a lasting position to compare with; for all others, and
    // without an assignment, the memory starts at 0.
    if (assign_ && assign_->mode() == oz_mode_axis &&
        (assign_->axis_kind() == oz_axis_absolute || assign_->axis_kind() == oz_axis_absolute_reversed))
        last_ = uint32_t(assign_->raw());
    else
        last_ = 0;
}

ozResult ozReceptor::centre_assign() {
    if (!assign_) return oz_ok;
    // Set from the centre first, so that it holds even if the assignment then fails to take its
    // initial value.
    last_ = uint32_t(assign_->centre());
    const ozResult r = assign_->initial_value();
    // Answers that are not failures are folded into oz_ok.
    return oz_failed(r) ? r : oz_ok;
}

void ozReceptor::reset() {
    last_ = 0;
    if (assign_) assign_->recentre();
}

// ---- the records of the input file ----

const char* ozPseudFactor::format(int) { return "pseud_factor:\t%f\n"; }
const char* ozAssignArray::format(int) { return "input_assigns:\t%d\n"; }
const char* ozEditAssignArray::format(int) { return "edit_assigns:\t%d\n"; }
const char* ozDeviceObjectArray::format(int) { return "device_object:\t%d\n"; }

// Each object owns its own copy of the name, since free deletes it.
ozDeviceObject::ozDeviceObject(const ozDeviceObject& other) : kind_(other.kind_) {
    if (other.name_) set_name(other.name_, string_length(other.name_));
}

ozDeviceObject& ozDeviceObject::operator=(const ozDeviceObject& other) {
    // Without this check, assigning an object to itself would free the name before it could be
    // copied.
    if (this == &other) return *this;
    free();
    kind_ = other.kind_;
    if (other.name_) set_name(other.name_, string_length(other.name_));
    return *this;
}

const char* ozDeviceObject::format(int) const { return "\t%s\t%s\n"; }

// Takes a length because the name may be part of a longer line. It does not free an earlier name,
// so callers clear the object first. If memory runs out, name_ stays as it was.
ozResult ozDeviceObject::set_name(const char* name, size_t length) {
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) return oz_ng;
    std::memcpy(copy, name, length);
    copy[length] = 0;
    name_ = copy;
    // Counts the terminator too, matching what free subtracts: a name of five bytes adds 6 here
    // and takes 6 off there.
    g_counters.assign_name.inc(int32_t(length + 1));
    return oz_ok;
}

void ozDeviceObject::free() {
    if (name_) {
        g_counters.assign_name.dec(int32_t(string_length(name_) + 1));
        delete[] name_;
        name_ = nullptr;
    }
    kind_ = 0;
}

// Refuses a bad line before touching the object, so the old kind and name survive an error.
ozResult ozDeviceObject::scan(const char* line) {
    // The kind word, then the rest of the line (blanks included) as the name,
    // each in at most 255 bytes: a longer one is refused, not cut.
    constexpr size_t kLimit = 255;
    const char* p = line ? line : "";
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    const char* word = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
    const size_t word_length = size_t(p - word);
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    const char* name = p;
    while (*p && *p != '\n') ++p;
    const size_t name_length = size_t(p - name);
    char kind_word[kLimit + 1];
    // The word ends at a blank inside the line, so the size passed marks its end. The copy is made
    // before the length check because the messages show it, cut to 255 bytes if need be.
    string_copy(kind_word, word, word_length + 1 < sizeof kind_word ? word_length + 1 : sizeof kind_word);
    if (word_length > kLimit || name_length > kLimit) {
        report_errorf(kSource, __LINE__, "device_objectsの第１パラメータ(%s)の誤り。", kind_word);
        return oz_unknown;
    }
    const int32_t kind = kind_from_name(kind_word, true);
    if (kind == ozk_undefine) {
        report_errorf(kSource, __LINE__, "device_objectsの第１パラメータ(%s)の誤り。", kind_word);
        return oz_unknown;
    }
    // All checks are passed, so the old name can go; set_name would otherwise lose it.
    free();
    kind_ = uint32_t(kind);
    return set_name(name, name_length);
}

// The name comes last because it may hold blanks, and scan takes the rest of the line for it.
ozResult ozDeviceObject::print(char* out) const {
    return print_fields(out, oz_line_size, format(0), kind_name(int32_t(kind_)), name_);
}

// Finds a device's kind by its exact name. An unknown name gets the first entry's kind, so the
// order of the entries matters; a null name or an empty array gives 0.
uint32_t ozDeviceObjectArray::kind_of(const char* name) const {
    if (count() == 0 || !is_held()) {
        report_errorf(kSource, __LINE__, "devise_objectが未設定です(%d,%x)", 0, unsigned(count()));
        return 0;
    }
    if (!name) return 0;
    for (int32_t i = 0; i < count(); ++i)
        if (at(i)->name() && string_compare(at(i)->name(), name) == 0) return at(i)->kind();
    // There is a first entry here, because an empty array has already been turned away.
    return at(0)->kind();
}

// ---- key names ----

const ozKeyword key_name_table[145] = {
    {0x40000000, g_undefine_text},
    {ozkey_0, "@K0"},
    {ozkey_1, "@K1"},
    {ozkey_2, "@K2"},
    {ozkey_3, "@K3"},
    {ozkey_4, "@K4"},
    {ozkey_5, "@K5"},
    {ozkey_6, "@K6"},
    {ozkey_7, "@K7"},
    {ozkey_8, "@K8"},
    {ozkey_9, "@K9"},
    {ozkey_a, "@KA"},
    {ozkey_abnt_c1, "@KABNT_C1"},
    {ozkey_abnt_c2, "@KABNT_C2"},
    {ozkey_add, "@KADD"},
    {ozkey_apostrophe, "@KAPOSTROPHE"},
    {ozkey_apps, "@KAPPS"},
    {ozkey_at, "@KAT"},
    {ozkey_ax, "@KAX"},
    {ozkey_b, "@KB"},
    {ozkey_back, "@KBACK"},
    {ozkey_backslash, "@KBACKSLASH"},
    {ozkey_c, "@KC"},
    {ozkey_calculator, "@KCALCULATOR"},
    {ozkey_capital, "@KCAPITAL"},
    {ozkey_colon, "@KCOLON"},
    {ozkey_comma, "@KCOMMA"},
    {ozkey_convert, "@KCONVERT"},
    {ozkey_d, "@KD"},
    {ozkey_decimal, "@KDECIMAL"},
    {ozkey_delete, "@delete"},
    {ozkey_divide, "@KDIVIDE"},
    {ozkey_down, "@down"},
    {ozkey_e, "@KE"},
    {ozkey_end, "@end"},
    {ozkey_equals, "@KEQUALS"},
    {ozkey_escape, "@escape"},
    {ozkey_f, "@KF"},
    {ozkey_f1, "@f1"},
    {ozkey_f2, "@f2"},
    {ozkey_f3, "@f3"},
    {ozkey_f4, "@f4"},
    {ozkey_f5, "@f5"},
    {ozkey_f6, "@f6"},
    {ozkey_f7, "@f7"},
    {ozkey_f8, "@f8"},
    {ozkey_f9, "@f9"},
    {ozkey_f10, "@f10"},
    {ozkey_f11, "@f11"},
    {ozkey_f12, "@f12"},
    {ozkey_f13, "@f13"},
    {ozkey_f14, "@f14"},
    {ozkey_f15, "@f15"},
    {ozkey_g, "@KG"},
    {ozkey_grave, "@KGRAVE"},
    {ozkey_h, "@KH"},
    {ozkey_home, "@home"},
    {ozkey_i, "@KI"},
    {ozkey_insert, "@insert"},
    {ozkey_j, "@KJ"},
    {ozkey_k, "@KK"},
    {ozkey_kana, "@KKANA"},
    {ozkey_kanji, "@KKANJI"},
    {ozkey_l, "@KL"},
    {ozkey_lbracket, "@KLBRACKET"},
    {ozkey_lcontrol, "@KLCONTROL"},
    {ozkey_left, "@left"},
    {ozkey_lalt, "@KLMENU"},
    {ozkey_lshift, "@KLSHIFT"},
    {ozkey_lwin, "@KLWIN"},
    {ozkey_m, "@KM"},
    {ozkey_mail, "@KMAIL"},
    {ozkey_mediaselect, "@KMEDIASELECT"},
    {ozkey_mediastop, "@KMEDIASTOP"},
    {ozkey_minus, "@KMINUS"},
    {ozkey_multiply, "@KMULTIPLY"},
    {ozkey_mute, "@KMUTE"},
    {ozkey_mycomputer, "@KMYCOMPUTER"},
    {ozkey_n, "@KN"},
    {ozkey_next, "@page_down"},
    {ozkey_nexttrack, "@KNEXTTRACK"},
    {ozkey_noconvert, "@KNOCONVERT"},
    {ozkey_numlock, "@KNUMLOCK"},
    {ozkey_numpad0, "@KNUMPAD0"},
    {ozkey_numpad1, "@KNUMPAD1"},
    {ozkey_numpad2, "@KNUMPAD2"},
    {ozkey_numpad3, "@KNUMPAD3"},
    {ozkey_numpad4, "@KNUMPAD4"},
    {ozkey_numpad5, "@KNUMPAD5"},
    {ozkey_numpad6, "@KNUMPAD6"},
    {ozkey_numpad7, "@KNUMPAD7"},
    {ozkey_numpad8, "@KNUMPAD8"},
    {ozkey_numpad9, "@KNUMPAD9"},
    {ozkey_numpadcomma, "@KNUMPADCOMMA"},
    {ozkey_numpadenter, "@KNUMPADENTER"},
    {ozkey_numpadequals, "@KNUMPADEQUALS"},
    {ozkey_o, "@KO"},
    {ozkey_oem_102, "@KOEM_102"},
    {ozkey_p, "@KP"},
    {ozkey_pause, "@KPAUSE"},
    {ozkey_period, "@KPERIOD"},
    {ozkey_playpause, "@KPLAYPAUSE"},
    {ozkey_power, "@KPOWER"},
    {ozkey_prevtrack, "@KPREVTRACK"},
    {ozkey_prior, "@page_up"},
    {ozkey_q, "@KQ"},
    {ozkey_r, "@KR"},
    {ozkey_rbracket, "@KRBRACKET"},
    {ozkey_rcontrol, "@KRCONTROL"},
    {ozkey_return, "@KRETURN"},
    {ozkey_right, "@right"},
    {ozkey_ralt, "@KRMENU"},
    {ozkey_rshift, "@KRSHIFT"},
    {ozkey_rwin, "@KRWIN"},
    {ozkey_s, "@KS"},
    {ozkey_scroll, "@KSCROLL"},
    {ozkey_semicolon, "@KSEMICOLON"},
    {ozkey_slash, "@KSLASH"},
    {ozkey_sleep, "@KSLEEP"},
    {ozkey_space, "@KSPACE"},
    {ozkey_stop, "@KSTOP"},
    {ozkey_subtract, "@KSUBTRACT"},
    {ozkey_sysrq, "@KSYSRQ"},
    {ozkey_t, "@KT"},
    {ozkey_tab, "@KTAB"},
    {ozkey_u, "@KU"},
    {ozkey_underline, "@KUNDERLINE"},
    {ozkey_unlabeled, "@KUNLABELED"},
    {ozkey_up, "@up"},
    {ozkey_v, "@KV"},
    {ozkey_volumedown, "@KVOLUMEDOWN"},
    {ozkey_volumeup, "@KVOLUMEUP"},
    {ozkey_w, "@KW"},
    {ozkey_wake, "@KWAKE"},
    {ozkey_webback, "@KWEBBACK"},
    {ozkey_webfavorites, "@KWEBFAVORITES"},
    {ozkey_webforward, "@KWEBFORWARD"},
    {ozkey_webhome, "@KWEBHOME"},
    {ozkey_webrefresh, "@KWEBREFRESH"},
    {ozkey_websearch, "@KWEBSEARCH"},
    {ozkey_webstop, "@KWEBSTOP"},
    {ozkey_x, "@KX"},
    {ozkey_y, "@KY"},
    {ozkey_yen, "@KYEN"},
    {ozkey_z, "@KZ"},
};
