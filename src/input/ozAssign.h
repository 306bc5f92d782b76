// Input values and assignments: input codes, switches, output cells, the
// handler hook, receptors, the axis value and the input assignment with its
// arithmetic (ranges, dead zones, key pairs, on/off), the records of the
// input file and the key-name table.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozAircraftSwitch.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

// ---- input codes ----

// Receptors per device part, indexed by input code 0..84.
constexpr int32_t oz_input_codes = 85;
// The per-frame handler's code and the code of no function.
constexpr int32_t oz_input_always = 84;
constexpr int32_t oz_input_none = 86;

extern const ozKeyword g_input_function_table[77];
// The keyword of a code ("@undefine" when absent) and back (86 when absent).
const char* input_function_keyword(int32_t code);
int32_t input_function_index(const char* keyword);

// Axis kinds of axis assignments.
enum ozAxisKind : int32_t {
    oz_axis_undefine = 0,
    oz_axis_absolute = 1,           // "@A"
    oz_axis_absolute_reversed = 2,  // "@AR"
    oz_axis_centred = 3,            // "@C"
    oz_axis_centred_reversed = 4,   // "@CR"
    oz_axis_relative = 5,           // "@R"
    oz_axis_relative_reversed = 6,  // "@RR"
    oz_axis_hat = 7,                // "@H"
};
extern const ozKeyword g_axis_kind_table[8];

// Assignment modes.
enum ozAssignMode : int32_t { oz_mode_axis = 0, oz_mode_key_pair = 1, oz_mode_digital = 2, oz_mode_unset = 3 };

// Selectors of an event: the primary and the secondary key, a direct event,
// and "the receptor's own".
constexpr int32_t oz_select_primary = 0;
constexpr int32_t oz_select_secondary = 1;
constexpr int32_t oz_select_own = 2;
constexpr int32_t oz_select_direct = 3;

class ozAssign;
class ozActuator;

// A handler bound to an input code: it takes the assignment of the event
// (or none) and answers a result word.
using ozInputHandler = ozResult (*)(ozAssign* assign);

// ---- switch, actuator, hook ----

// The output cell that input writes and game code reads.
class ozActuator : public virtual ozClass {
public:
    ozActuator() : ozClass(ozk_actuator) {}
    ~ozActuator() { value_ = 0.0f; }
    ozActuator(const ozActuator&) = delete;
    ozActuator& operator=(const ozActuator&) = delete;
    void set_value(float value) { value_ = value; }
    float value() const { return value_; }
    bool is_nonzero() const { return value_ != 0.0f; }
    void reset() { value_ = 0.0f; }

private:
    float value_ = 0.0f;
};

// One handler hook, or none.
class ozExecutable : public virtual ozClass {
public:
    ozExecutable() : ozClass(ozk_executable) {}
    ozResult set(ozInputHandler handler) {
        handler_ = handler;
        return oz_ok;
    }
    void reset() { handler_ = nullptr; }
    // The handler's answer; "@holiday" without one.
    ozResult execute(ozAssign* assign) const { return handler_ ? handler_(assign) : oz_holiday; }
    bool is_set() const { return handler_ != nullptr; }

private:
    ozInputHandler handler_ = nullptr;
};

// ---- the axis value ----

class ozAssignEssence : public virtual ozClass {
public:
    ozAssignEssence() : ozClass(ozk_assign_essence) {}
    ozAssignEssence(const ozAssignEssence& other) = default;
    ozAssignEssence& operator=(const ozAssignEssence& other) = default;

    void init();
    void attach(ozActuator* actuator) {
        actuator_ = actuator;
        written_ = actuator ? actuator->value() : 0.0f;
    }
    // Recentred (the cell not written), then no cell.
    void detach() {
        recentre();
        actuator_ = nullptr;
    }
    void recentre() {
        raw_ = centre_;
        value_ = 0.0f;
    }
    int32_t raw() const { return raw_; }
    float value() const { return value_; }
    int32_t centre() const { return centre_; }
    int32_t minimum() const { return minimum_; }
    int32_t maximum() const { return maximum_; }
    int32_t dead_low() const { return dead_low_; }
    int32_t dead_high() const { return dead_high_; }
    int32_t step() const { return step_; }
    int32_t repeat() const { return repeat_; }
    ozActuator* actuator() const { return actuator_; }
    // The attached cell's value, else the own normalised value.
    float output() const;
    bool in_dead_zone() const { return dead_low_ <= raw_ && raw_ <= dead_high_; }

    // A raw value clamped into the range, normalised through the dead zone
    // into -1..1 and written to the cell (unless the reason is "@initial").
    // "@holiday" when it equals the raw value (unless forced by "@reset"
    // or "@initial").
    ozResult normalise(uint32_t reason, int64_t input);
    ozResult set_absolute(uint32_t reason, int64_t input) { return normalise(reason, input); }
    ozResult add_relative(uint32_t reason, int64_t delta);
    // A negative value is a centred hat: raw -1, value -1.0.
    ozResult set_hat(uint32_t reason, int64_t value);
    ozResult set_raw_value(uint32_t reason, int32_t raw, float value);
    // On (1.0) for a non-zero value, off (0.0) for zero.
    ozResult set_digital(uint32_t reason, int64_t value);
    // The raw value from the attached cell's value.
    void pull_actuator();
    int32_t raw_from_actuator() const;
    // An input that moves the value on from where it stands (a key of a
    // pair, a relative axis) starts from the cell's value when another
    // input has written the cell since this one last did: the raw value
    // that normalises to the cell's value. The cell is compared with what
    // this assignment last wrote there, not with its own value: a
    // recentring (the radar's wheel after each step) moves the own value
    // without writing the cell, and leaves the cell as this one left it.
    void follow_cell();

protected:
    int32_t minimum_ = 65535;
    int32_t dead_low_ = 30720;
    int32_t centre_ = 32767;
    int32_t dead_high_ = 34815;
    int32_t maximum_ = 65535;
    int32_t step_ = 0;
    int32_t repeat_ = 0;
    int32_t raw_ = 32767;
    float value_ = 0.0f;
    ozActuator* actuator_ = nullptr;
    // The value this assignment last wrote to its cell (or took from it).
    float written_ = 0.0f;

    void write_cell(uint32_t reason);
};

// ---- the default range ----

// "assign_range:\t%d %d %f\n": the range and dead-zone factor of two-word
// assignment lines.
class ozAssignRange : public ozStoreable, public virtual ozClass {
public:
    ozAssignRange() : ozClass(ozk_assign_range) {}
    const char* format(int index) override;
    // Exactly three fields: "@ok"; else "@unknown" (fields not given keep
    // their values).
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    int32_t minimum = 0;
    int32_t maximum = 65535;
    float factor = 0.0f;
};

// The global holder of the default range; built before the entry point.
class ozAssignMaterial : public virtual ozClass {
public:
    ozAssignMaterial() : ozClass(ozk_assign_material) {}
    ozAssignMaterial(const ozAssignMaterial&) = delete;
    ozAssignMaterial& operator=(const ozAssignMaterial&) = delete;
    ozAssignRange range;
};

extern ozAssignMaterial g_assign_material;

// ---- the assignment ----

class ozAssign : public ozAssignEssence, public ozExecutable {
public:
    // An element of the lists: reset to the defaults.
    ozAssign();
    // The temporary assignment of a receptor without one: digital, raw
    // value `raw`.
    explicit ozAssign(uint32_t raw);
    ozAssign(const ozAssign& other);
    ozAssign& operator=(const ozAssign& other);
    ~ozAssign();

    // Essence defaults, hook cleared, function 86, mode 3; primary,
    // secondary and switches are kept.
    void reset();

    ozResult apply(uint32_t reason, int32_t selector, uint32_t value);
    // A key of the pair told pressed moves the value by the step; told
    // released, it leaves the value where it is when the repeat is 0 and
    // lets it spring back to the centre otherwise.
    ozResult decrease_key(uint32_t reason, uint32_t pressed);
    ozResult increase_key(uint32_t reason, uint32_t pressed);
    // Per frame: while a key of the pair is held the value moves on by the
    // repeat (the decrease key by -repeat, the increase key by +repeat,
    // whatever the repeat's sign; the decrease key wins when both are held).
    static ozResult repeat_pair(ozAssign* assign);
    // The editor's step with the two switches.
    ozResult step_pair();
    void range(int32_t minimum, int32_t maximum, float factor);
    // The receptor's starting value: the centre by the axis kind.
    ozResult initial_value();

    // The formats of the three line forms (empty for another form).
    static const char* format(int form);
    // One assignment line into this assignment.
    ozResult read(const char* line);
    // The keyword part of a line.
    ozResult scan(int form, const char* function_word, const char* second_word, const char* third_word);
    // An element line of the lists (what the arrays call).
    ozResult scan(const char* line) { return read(line); }
    // The assignment as a line that reads back the same: an axis in the
    // six-word form, a key pair or a digital pair in the nine-word form, an
    // unset assignment as its function alone.
    ozResult print(char* out) const;
    ozResult write(ozHandle& handle) const;

    int32_t function() const { return function_; }
    int32_t mode() const { return mode_; }
    int32_t axis_kind() const { return mode_ == oz_mode_axis ? primary_ : 0; }
    int32_t primary() const { return primary_; }
    int32_t secondary() const { return secondary_; }
    // The key codes of a key pair; 86 in every other mode.
    int32_t primary_key() const { return mode_ == oz_mode_key_pair ? primary_ : oz_input_none; }
    int32_t secondary_key() const { return mode_ == oz_mode_key_pair ? secondary_ : oz_input_none; }
    // Mode 2 and a raw value that is not 0: the key is down.
    bool key_pair_active() const { return mode_ == oz_mode_digital && raw_ != 0; }
    uint32_t decrease_state() const { return decrease_.state(); }
    uint32_t increase_state() const { return increase_.state(); }
    void press_decrease() { decrease_.set(1); }
    void press_increase() { increase_.set(1); }
    void release_both() {
        decrease_.set(0);
        increase_.set(0);
    }

private:
    void range_for(int32_t kind, int32_t minimum, int32_t maximum, float factor);

    int32_t function_ = oz_input_none;
    int32_t mode_ = oz_mode_unset;
    int32_t primary_ = 0;
    int32_t secondary_ = 0;
    ozSwitch decrease_;
    ozSwitch increase_;
};

// ---- the receptor ----

class ozReceptor : public virtual ozClass {
public:
    ozReceptor() : ozClass(ozk_receptor) {}
    ozReceptor(const ozReceptor&) = delete;
    ozReceptor& operator=(const ozReceptor&) = delete;

    // One event: forwarded, applied to the assignment, or (without one)
    // given to the handler on a change; then the cell and the last value.
    ozResult receive(uint32_t reason, uint32_t value, int32_t selector);
    void clear();
    ozResult set_assign(ozAssign* assign) {
        assign_ = assign;
        return oz_ok;
    }
    ozResult set_actuator(ozActuator* actuator) {
        actuator_ = actuator;
        return oz_ok;
    }
    ozResult set_callback(int32_t selector, ozInputHandler handler) {
        selector_ = selector;
        callback_ = handler;
        return oz_ok;
    }
    // A key's receptor hands its events to the function's receptor, whose
    // assignment takes them with this selector (0 the decrease key, 1 the
    // increase key).
    ozResult set_forward(int32_t selector, ozReceptor* receptor) {
        forward_selector_ = selector;
        forward_ = receptor;
        return oz_ok;
    }
    uint32_t value() const { return last_; }
    void take_assign_value();
    ozResult centre_assign();

    ozAssign* assign() const { return assign_; }
    ozActuator* actuator() const { return actuator_; }
    ozActuator* assign_actuator() const { return assign_ ? assign_->actuator() : nullptr; }
    float output_value() const { return assign_ && assign_->actuator() ? assign_->value() : 0.0f; }
    ozReceptor* forward() const { return forward_; }
    int32_t forward_selector() const { return forward_selector_; }
    ozInputHandler callback() const { return callback_; }
    void reset();

private:
    uint32_t last_ = 0;
    int32_t selector_ = oz_select_direct;
    ozAssign* assign_ = nullptr;
    ozActuator* actuator_ = nullptr;
    ozInputHandler callback_ = nullptr;
    int32_t forward_selector_ = oz_select_direct;
    ozReceptor* forward_ = nullptr;
};

// ---- the records of the input file ----

// The pseudo cursor's speed factor ("pseud_factor:\t%f\n", 5.0).
class ozPseudFactor : public ozFloatValue, public virtual ozClass {
public:
    ozPseudFactor() : ozClass(ozk_pseud_factor), ozFloatValue(5.0f) {}
    const char* format(int index) override;
};

// The input assignments ("input_assigns:\t%d\n" and one line each). A
// line of a record of the file ends the list before its count.
class ozAssignArray : public ozArray<ozAssign> {
public:
    ozAssignArray() : ozClass(ozk_assign_array) {}
    const char* format(int index) override;
    bool is_other_record(const char* line) override { return is_record_line(line); }
};

// The editor's assignments ("edit_assigns:\t%d\n" and one line each).
class ozEditAssignArray : public ozArray<ozAssign> {
public:
    ozEditAssignArray() : ozClass(ozk_edit_assign_array) {}
    const char* format(int index) override;
    bool is_other_record(const char* line) override { return is_record_line(line); }
};

// A device object: a kind and a name ("\t%s\t%s\n"). No input file line
// reaches it; it is kept for the layer's device list.
class ozDeviceObject {
public:
    ozDeviceObject() = default;
    ozDeviceObject(const ozDeviceObject& other);
    ozDeviceObject& operator=(const ozDeviceObject& other);
    ~ozDeviceObject() { free(); }

    const char* format(int index) const;
    ozResult scan(const char* line);
    ozResult print(char* out) const;
    uint32_t kind() const { return kind_; }
    const char* name() const { return name_; }

private:
    ozResult set_name(const char* name, size_t length);
    void free();
    uint32_t kind_ = 0;
    char* name_ = nullptr;
};

class ozDeviceObjectArray : public ozArray<ozDeviceObject> {
public:
    ozDeviceObjectArray() : ozClass(ozk_device_object_array) {}
    const char* format(int index) override;
    // The kind of the first element of that name, the first element's kind
    // when none has it, 0 for no name (and for an empty list, reported).
    uint32_t kind_of(const char* name) const;
    // The element at an index, none for -1 and past the count.
    const ozDeviceObject* element(int32_t index) const { return index < 0 ? nullptr : at(index); }
};

// The keyboard's keys by name ("@KA", "@escape", ...), for the writer of
// assignments.
extern const ozKeyword key_name_table[145];
