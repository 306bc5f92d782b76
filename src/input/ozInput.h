// The input layer: the shared input material with its log and counters,
// the device parts (keyboard, mouse, action-mapped taps) with their
// receptors, the 3-D pseudo cursor of the menus, the input implementation
// that owns them, and the facade the game reaches all input through.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "input/ozAssign.h"
#include "platform/ozSysInput.h"

class ozSysFile;
class ozInputTap;

// Type words of the device parts.
constexpr uint32_t oz_device_keyboard = 0x40000000u;
constexpr uint32_t oz_device_mouse = 0x20000000u;
constexpr uint32_t oz_device_joystick = 0x80000000u;

// Bits of the configuration status word: the dialog runs; an activation was
// refused while it ran.
constexpr uint32_t oz_config_running = 0x10000000u;
constexpr uint32_t oz_config_refused = 0xE0000000u;

// Amounts of the "input_resource" counter: the system object, a device
// interface, an acquisition.
constexpr int32_t oz_resource_system = 1;
constexpr int32_t oz_resource_device = 0x10000000;
constexpr int32_t oz_resource_acquire = 0x01000000;

// The actions of the flight genre that the devices are mapped to.
constexpr int oz_action_count = 34;

// ---- the pseudo cursor ----

// The cursor: a position and three button words collected between reads.
class ozInputPseudEssence : public virtual ozClass {
public:
    ozInputPseudEssence() : ozClass(ozk_input_pseud_essence) {}
    ozInputPseudEssence(const ozInputPseudEssence& other) : ozClass(other) { *this = other; }
    ozInputPseudEssence& operator=(const ozInputPseudEssence& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        for (int k = 0; k < 3; ++k) buttons[k] = other.buttons[k];
        return *this;
    }
    // The middle of the drawing and of its depth; buttons cleared.
    void reset();

    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint32_t buttons[3] = {};
};

class ozInputPseud : public virtual ozClass {
public:
    ozInputPseud();
    ozInputPseud(const ozInputPseud&) = delete;
    ozInputPseud& operator=(const ozInputPseud&) = delete;

    // Bounds from 0 to the drawing's width, height and depth.
    void reset_bounds();
    void set(int32_t x, int32_t y, int32_t z);
    // The position clamped into the bounds and copied out with the button
    // words; the button words are then cleared.
    void get(ozInputPseudEssence* out);
    void bind(ozActuator* x, ozActuator* y, ozActuator* z, ozActuator* b0, ozActuator* b1, ozActuator* b2);
    // Per frame: the source cells moved by the speed factor.
    void accumulate();

    ozInputPseudEssence cursor;
    ozActuator* cells[6] = {};
    ozPseudFactor factor;
    int32_t minimum[3] = {};
    int32_t maximum[3] = {};
};

// ---- the shared input material ----

// The per-frame handler's hook (input code 84).
class ozInputAlways : public ozExecutable {
public:
    ozInputAlways() : ozClass(ozk_input_always) {}
};

class ozInputMaterial : public ozInputAlways {
public:
    ozInputMaterial();
    ~ozInputMaterial();
    ozInputMaterial(const ozInputMaterial&) = delete;
    ozInputMaterial& operator=(const ozInputMaterial&) = delete;

    // One line (at most 256 bytes) into the input log, or without one into
    // the main log as a located line.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Counts a resource in "input_resource" and logs the counter.
    void resource_inc(int32_t amount);
    void resource_dec(int32_t amount);
    ozResult set_buffer_size(ozSysInputDevice* device, uint32_t size);
    // The action format of the flight genre, its actions set anew.
    void fill_format();
    // The format's actions into the input log.
    void action_log(const char* label);
    bool has_log() const { return log_ != nullptr; }

    uint32_t config_status = 0;
    ozInputPseud pseud;
    ozSysInput* system = nullptr;
    ozSysAction actions[oz_action_count];
    ozSysActionFormat action_format;
    ozDeviceObjectArray device_objects;
    ozAssignArray input_assigns;
    ozEditAssignArray edit_assigns;
    ozInputTap* taps = nullptr;

private:
    void open_log();
    ozResult create_direct_input();
    void release_direct_input();
    void counter_line(const char* what, int32_t amount);

    struct Entry {
        int32_t first = -1;
        int32_t second = 0;
    };
    Entry table_[200];
    std::unique_ptr<ozSysFile> log_;
};

// ---- devices ----

class ozInputDevice : public virtual ozClass {
public:
    explicit ozInputDevice(uint32_t type) : ozClass(ozk_input_device), type_(type) {}
    ~ozInputDevice();
    ozInputDevice(const ozInputDevice&) = delete;
    ozInputDevice& operator=(const ozInputDevice&) = delete;

    ozResult create(ozSysInput::Standard which);
    ozResult acquire();
    ozResult unacquire();
    void free();
    bool is_acquired() const { return device_ && state_ == oz_active; }
    // An input code's receptor gets the event ("@unknown" outside 0..84).
    ozResult deliver(uint32_t reason, int32_t code, uint32_t value);
    void clear_receptors();
    ozResult release_receptors() { return oz_ok; }
    ozResult bind(int32_t code, ozAssignArray& assigns, ozInputHandler handler, ozActuator* actuator);
    ozReceptor* receptor(int32_t code) { return code >= 0 && code < oz_input_codes ? &receptors_[code] : nullptr; }
    uint32_t type() const { return type_; }
    uint32_t state() const { return state_; }
    ozSysInputDevice* device() const { return device_; }

protected:
    // The device was taken away: its acquisition is no longer counted.
    void lost_acquisition();

    ozInputMaterial* material_ = nullptr;
    uint32_t type_;
    uint32_t state_ = oz_inactive;
    ozSysInputDevice* device_ = nullptr;
    bool counted_ = false;  // the acquisition is in "input_resource"
    ozReceptor receptors_[oz_input_codes];
};

class ozInputKeyboardMaterial : public ozInputDevice, public virtual ozInputMaterial {
public:
    ozInputKeyboardMaterial() : ozClass(ozk_input_keyboard_material), ozInputDevice(oz_device_keyboard) {}

protected:
    uint32_t flags_ = 0;  // bit 0: the last read succeeded
    uint8_t read_[256] = {};
    uint8_t keys_[256] = {};
};

class ozInputKeyboard : public ozInputKeyboardMaterial {
public:
    ozInputKeyboard();
    ~ozInputKeyboard();
    ozResult setup();
    ozResult read(uint32_t reason);
    void dispatch(uint32_t reason);
    ozResult realloc();
    // A keyboard that is no longer read (the window inactive, the device
    // lost) lets go of the keys it held: their releases may never come.
    void let_go_keys(uint32_t reason);
    const uint8_t* keys() const { return keys_; }
};

class ozInputMouseMaterial : public ozInputDevice, public virtual ozInputMaterial {
public:
    ozInputMouseMaterial() : ozClass(ozk_input_mouse_material), ozInputDevice(oz_device_mouse) {}
    ~ozInputMouseMaterial();

protected:
    ozSysInputEvent* event_ = nullptr;
};

class ozInputMouse : public ozInputMouseMaterial {
public:
    ozInputMouse();
    ~ozInputMouse();
    void setup();
    ozResult read(uint32_t reason);
};

// One action-mapped device.
class ozJoystick : public ozInputDevice {
public:
    ozJoystick(ozSysInputDevice* device, ozInputMaterial* material, uint32_t type);
    ~ozJoystick();
    ozResult read(uint32_t reason);
    const ozSysDeviceCaps& caps() const { return caps_; }

    ozLinkNode link;

private:
    // Whether an object of this device is a button (or key): its items are
    // presses (0x80) and releases (0).
    bool is_button(uint32_t offset) const;

    ozSysDeviceCaps caps_;
    std::vector<ozSysInputItem> items_;
    // A tap tells changes only: a button or key is told once when it is
    // pressed and once when it is let go.
    // A delivered button: pressed it is held, let go no longer.
    void note_button(int32_t code, uint32_t data);
    // A tap that is no longer read (the window inactive, the device lost)
    // lets go of the buttons it held: their releases may never come.
    void let_go_buttons(uint32_t reason);

    // Releases of buttons pressed within the same reading, given at the
    // next one: a tap shorter than a frame is pressed for one frame.
    std::vector<std::pair<int32_t, uint32_t>> deferred_;
    // The codes of the buttons held now.
    std::vector<int32_t> held_;
};

// The list of taps.
class ozInputTap : public ozLink<ozJoystick>, public virtual ozInputMaterial {
public:
    ozInputTap();
    ~ozInputTap();
    ozResult enumerate();
    ozResult acquire_all();
    ozResult unacquire_all();
    void release_all() override;
};

// ---- the implementation and the facade ----

class ozInputLocal : public ozInputKeyboard, public ozInputMouse, public ozInputTap {
public:
    // Built from the open input file (none: no assignments).
    explicit ozInputLocal(ozHandle* file);
    ~ozInputLocal();

    // Reads the input file to its end: a record that fails, or a list whose
    // count its lines do not match, is reported and passed over, and the
    // reading goes on. "@ok", or the first failure met.
    ozResult load(ozHandle* handle);
    // The records of the input file, in its order.
    ozResult save(ozHandle& handle);
    ozResult exec(uint32_t reason);
    ozResult bind(int32_t code, ozInputHandler handler, ozActuator* actuator);
    ozResult bind_pseud(ozActuator* x, ozActuator* y, ozActuator* z, ozActuator* b0, ozActuator* b1, ozActuator* b2);
    ozResult total_activate(const char* label);
    ozResult total_inactivate(const char* label);
    ozResult config();
    ozResult config_dialog();
    uint32_t keyboard_value(int32_t code);

    ozInputKeyboard& keyboard() { return *this; }
    ozInputMouse& mouse() { return *this; }
    ozInputTap& tap_list() { return *this; }
    // The answer of the construction ("@ok", or the first failure).
    ozResult built() const { return built_; }
    // What the input file's load met ("@ok", or its first failure), which
    // does not stop the construction.
    ozResult loaded() const { return loaded_; }

private:
    ozResult built_ = oz_ok;
    ozResult loaded_ = oz_ok;
};

class ozInput : public virtual ozClass {
public:
    explicit ozInput(ozHandle* file);
    ~ozInput();
    ozInput(const ozInput&) = delete;
    ozInput& operator=(const ozInput&) = delete;

    ozResult create(ozHandle* file);
    void destroy();

    bool is_active() const { return local_ != nullptr; }
    ozEditAssignArray* edit_assigns();
    uint32_t keyboard_value(int32_t code);
    ozResult lost();
    ozResult vacation();
    ozResult comeback();
    ozResult activate(const char* label);
    ozResult inactivate(const char* label);
    ozResult config_facade();
    ozResult reset_pseudo();
    ozResult set_pseudo(int32_t x, int32_t y, int32_t z);
    ozResult get_pseudo(ozInputPseudEssence* record);
    ozResult bind_pseud(ozActuator* x, ozActuator* y, ozActuator* z, ozActuator* b0, ozActuator* b1, ozActuator* b2);
    ozResult bind(int32_t code, ozInputHandler handler, ozActuator* actuator);
    ozResult unbind_pseud();
    ozResult exec(uint32_t reason);
    uint8_t shift_down() const;
    uint8_t ctrl_down() const;
    uint8_t alt_down() const;

    ozInputLocal* local() const { return local_; }

private:
    bool check() const;
    ozInputLocal* local_ = nullptr;
};
