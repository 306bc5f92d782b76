// The input devices of the engine. One system object makes the keyboard and
// mouse devices, finds the devices that suit an action format (joysticks,
// and the keyboard and mouse again) and runs the device configuration
// dialog. Devices are polled: a state table for the keyboard, buffered items
// for everything else. Objects are shared by reference counts: whoever gets
// one holds one reference and gives it back with release().
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers of the layer's calls. Values with the top bit set are failures.
enum class ozSysInputResult : uint32_t {
    ok = 0,
    already_done = 1,      // acquiring a device that is acquired
    no_effect = 2,         // unacquiring one that is not
    prop_no_effect = 3,    // a property set to the value it had
    buffer_overflow = 4,   // data was read, older items were lost
    settings_not_saved = 5,
    write_protect = 6,
    input_lost = 0x80490001,
    not_acquired = 0x80490002,
    not_initialized = 0x80490003,
    invalid_param = 0x80490004,
    not_buffered = 0x80490005,
    acquired = 0x80490006,
    object_not_found = 0x80490007,
    unsupported = 0x80490008,
    not_exclusive_acquired = 0x80490009,
    old_version = 0x8049000A,
    beta_version = 0x8049000B,
    device_not_registered = 0x8049000C,
    handle_exists = 0x8049000D,
    map_file_fail = 0x8049000E,
    pending = 0x8049000F,
    bad_handle = 0x80490010,
    out_of_memory = 0x80490011,
    no_interface = 0x80490012,
    bad_pointer = 0x80490013,
    unplugged = 0x80490014,
    other_has_priority = 0x80490015,
    other = 0x804900FF,
};

inline bool oz_sys_failed(ozSysInputResult result) { return (uint32_t(result) & 0x80000000u) != 0; }
inline uint32_t oz_sys_code(ozSysInputResult result) { return uint32_t(result); }

// The version the engine asks for when it makes the system object.
constexpr uint32_t oz_sys_input_version = 0x0800;

// Cooperative levels.
constexpr uint32_t oz_sys_exclusive = 0x1;
constexpr uint32_t oz_sys_nonexclusive = 0x2;
constexpr uint32_t oz_sys_foreground = 0x4;
constexpr uint32_t oz_sys_background = 0x8;

// Data formats a device can be set to.
enum class ozSysDataFormat { none, keyboard, mouse, joystick };

// Offsets of the mouse format: x, y, wheel, then one byte per button.
constexpr uint32_t oz_sys_mouse_x = 0;
constexpr uint32_t oz_sys_mouse_y = 4;
constexpr uint32_t oz_sys_mouse_wheel = 8;
constexpr uint32_t oz_sys_mouse_button0 = 12;
// Offsets of the joystick format: eight axes (x, y, z, x/y/z rotation, two
// sliders), four hats, then one byte per button.
constexpr uint32_t oz_sys_joy_axis0 = 0;
constexpr uint32_t oz_sys_joy_hat0 = 32;
constexpr uint32_t oz_sys_joy_button0 = 48;
constexpr int oz_sys_joy_axes = 8;
constexpr int oz_sys_joy_hats = 4;
constexpr int oz_sys_joy_buttons = 128;
// Wheel units per notch; hat data in hundredths of a degree, this when centred.
constexpr int32_t oz_sys_wheel_notch = 120;
constexpr uint32_t oz_sys_hat_centred = 0xFFFFFFFFu;

// Device type words: the type in the low byte, the subtype in the next.
constexpr uint32_t oz_sys_type_mouse = 0x12;
constexpr uint32_t oz_sys_type_keyboard = 0x13;
constexpr uint32_t oz_sys_type_joystick = 0x14;

// One buffered item.
struct ozSysInputItem {
    uint32_t offset = 0;     // the object within the data format
    uint32_t data = 0;       // axis 0..65535, button 0x80/0, hat hundredths
    uint32_t time_ms = 0;
    uint32_t sequence = 0;
    uint32_t app_data = 0;   // the action's value when an action map is set
};

constexpr uint32_t oz_sys_caps_attached = 0x1;

struct ozSysDeviceCaps {
    uint32_t size = 44;
    uint32_t flags = 0;
    uint32_t type_word = 0;
    uint32_t axes = 0;
    uint32_t buttons = 0;
    uint32_t povs = 0;
};

// Object identifiers: a kind in the top byte, the data offset below.
constexpr uint32_t oz_sys_object_axis = 0x01000000u;
constexpr uint32_t oz_sys_object_button = 0x02000000u;
constexpr uint32_t oz_sys_object_hat = 0x03000000u;
constexpr uint32_t oz_sys_object_key = 0x04000000u;
constexpr uint32_t oz_sys_object_none = 0;
inline uint32_t oz_sys_object_offset(uint32_t object) { return object & 0x00FFFFFFu; }
inline uint32_t oz_sys_object_kind(uint32_t object) { return object & 0xFF000000u; }

struct ozSysObjectInfo {
    uint32_t object = 0;
    std::string name;
};

// How an action came to be mapped.
constexpr uint32_t oz_sys_how_unmapped = 0x0;
constexpr uint32_t oz_sys_how_user = 0x1;
constexpr uint32_t oz_sys_how_default = 0x20;
constexpr uint32_t oz_sys_how_error = 0x80000000u;

// Semantics: the object kind an action wants is in bits 9 and 10
// (0x200 an axis, 0x400 a button, 0x600 a hat).
constexpr uint32_t oz_sys_semantic_kind_mask = 0x600;
constexpr uint32_t oz_sys_semantic_axis = 0x200;
constexpr uint32_t oz_sys_semantic_button = 0x400;
constexpr uint32_t oz_sys_semantic_hat = 0x600;
// The genre of the flight game's actions, the generic any-axis and
// any-button semantics, and the mouse semantics.
constexpr uint32_t oz_sys_genre_flying = 0x05000000u;
constexpr uint32_t oz_sys_semantic_any = 0xFF000000u;
constexpr uint32_t oz_sys_semantic_mouse = 0x82000000u;

struct ozSysAction {
    uint32_t app_data = 0;
    uint32_t semantic = 0;
    uint32_t flags = 0;
    const char* name = nullptr;
    uint32_t device = 0;  // the device it is mapped to (0: none)
    uint32_t object = 0;
    uint32_t how = 0;
};

struct ozSysActionFormat {
    uint32_t size = 0;
    uint32_t action_size = 0;
    uint32_t data_size = 0;
    uint32_t action_count = 0;
    ozSysAction* actions = nullptr;
    const char* map_id = nullptr;  // the program's own identity of its maps
    uint32_t genre = 0;
    uint32_t buffer_size = 0;
    int32_t axis_min = 0;
    int32_t axis_max = 0;
    uint32_t time_stamp = 0;
    uint32_t crc = 0;
    char name[261] = {};
};

struct ozSysDeviceInstance {
    uint32_t device = 0;     // the number action maps refer to
    std::string id;          // stable identity; saved maps are kept under it
    uint32_t type_word = 0;
    std::string instance_name;
    std::string product_name;
};

class ozSysShared {
public:
    ozSysShared() = default;
    ozSysShared(const ozSysShared&) = delete;
    ozSysShared& operator=(const ozSysShared&) = delete;
    uint32_t add_ref() { return ++refs_; }
    // Gives one reference back; the object goes with the last. Answers the
    // references left.
    uint32_t release() {
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ozSysShared() = default;

private:
    uint32_t refs_ = 1;
};

// An event object that a device signals when data arrives.
class ozSysInputEvent {
public:
    ozSysInputEvent(bool auto_reset, bool signalled) : auto_reset_(auto_reset), signalled_(signalled) {}
    void signal() { signalled_ = true; }
    // True when signalled; an auto-reset event is reset by the test.
    bool test() {
        const bool was = signalled_;
        if (auto_reset_) signalled_ = false;
        return was;
    }

private:
    bool auto_reset_;
    bool signalled_;
};

class ozSysInputDevice : public ozSysShared {
public:
    virtual ozSysInputResult set_data_format(ozSysDataFormat format) = 0;
    virtual ozSysInputResult set_cooperative_level(uintptr_t window, uint32_t flags) = 0;
    virtual ozSysInputResult get_buffer_size(uint32_t* size) = 0;
    virtual ozSysInputResult set_buffer_size(uint32_t size) = 0;
    // Not owned; null stops the signalling.
    virtual ozSysInputResult set_event_notification(ozSysInputEvent* event) = 0;
    virtual ozSysInputResult acquire() = 0;
    virtual ozSysInputResult unacquire() = 0;
    virtual ozSysInputResult poll() = 0;
    // The keyboard's state table: `size` bytes (256), one per key number.
    virtual ozSysInputResult get_device_state(uint32_t size, void* data) = 0;
    // Takes up to *count items, oldest first; *count becomes the number taken.
    virtual ozSysInputResult get_device_data(ozSysInputItem* items, uint32_t* count, uint32_t flags) = 0;
    virtual ozSysInputResult get_capabilities(ozSysDeviceCaps* caps) = 0;
    // Calls `each` for every object until it answers false.
    virtual ozSysInputResult enum_objects(const std::function<bool(const ozSysObjectInfo&)>& each) = 0;
    // Maps the format's actions to this device's objects (the saved map of
    // the device when there is one, else the defaults) and marks the rest
    // unmapped.
    virtual ozSysInputResult build_action_map(ozSysActionFormat* format, const char* user, uint32_t flags) = 0;
    // Takes the actions mapped to this device as its data format.
    virtual ozSysInputResult set_action_map(ozSysActionFormat* format, const char* user, uint32_t flags) = 0;
};

// The colours of the configuration dialog (0xAARRGGBB).
struct ozSysConfigColours {
    uint32_t size = 36;
    uint32_t text = 0;
    uint32_t text_highlight = 0;
    uint32_t callout_line = 0;
    uint32_t callout_highlight = 0;
    uint32_t border = 0;
    uint32_t control_fill = 0;
    uint32_t highlight_fill = 0;
    uint32_t area_fill = 0;
};

struct ozSysConfigParams {
    uint32_t size = 64;
    uint32_t users = 0;
    const char* user_names = nullptr;
    uint32_t format_count = 0;
    ozSysActionFormat* formats = nullptr;
    uintptr_t window = 0;
    ozSysConfigColours colours;
    void* target = nullptr;
};

// Dialog modes: look only, or change the maps.
constexpr uint32_t oz_sys_config_view = 0;
constexpr uint32_t oz_sys_config_edit = 1;

// Devices found by semantics: the callback gets the instance, the device
// (one reference held by the enumeration for the call's length; add_ref to
// keep it), flags, the number of devices still to come and the reference
// given to the enumeration. False stops the enumeration.
using ozSysEnumCallback = bool (*)(const ozSysDeviceInstance* instance, ozSysInputDevice* device, uint32_t flags,
                                   uint32_t remaining, void* reference);

class ozSysInput : public ozSysShared {
public:
    enum class Standard { keyboard, mouse };

    // Makes the system object for the program instance. Tests can install
    // one of their own; otherwise the SDL backend is made.
    static ozSysInputResult create(uintptr_t instance, uint32_t version, ozSysInput** out);
    // Installs the object create() hands out (with a new reference each
    // time), or the failure it answers instead; null restores the default.
    // The caller keeps its reference.
    static void install(ozSysInput* system, ozSysInputResult answer = ozSysInputResult::ok);

    virtual ozSysInputResult create_device(Standard which, ozSysInputDevice** out) = 0;
    virtual ozSysInputResult enum_devices_by_semantics(const char* user, ozSysActionFormat* format,
                                                       ozSysEnumCallback callback, void* reference,
                                                       uint32_t flags) = 0;
    // The device configuration dialog; modal. Answers ok when the player
    // saved or cancelled.
    virtual ozSysInputResult configure_devices(const ozSysConfigParams& params, uint32_t mode) = 0;
};

// Where the layer keeps the players' device maps: $XDG_CONFIG_HOME (or
// ~/.config) /brenvolta/device-maps.txt unless set here (tests).
void oz_sys_set_map_file(const char* path);
std::string oz_sys_map_file();
// The same as a report names it, short enough for a report's line however
// deep the home folder lies: the home folder written "~".
std::string oz_sys_map_file_shown();

// The game window's placement, read and applied around the configuration
// dialog: by default through the window system (hide, and restore for any
// other show state); tests may install functions of their own. Both calls
// fail for a window that does not exist.
constexpr uint32_t oz_sys_show_hide = 0;
constexpr uint32_t oz_sys_show_restore = 9;
struct ozSysWindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t show = 0;
    int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
using ozSysGetPlacement = std::function<bool(uintptr_t window, ozSysWindowPlacement* placement)>;
using ozSysSetPlacement = std::function<bool(uintptr_t window, const ozSysWindowPlacement& placement)>;
void oz_sys_set_placement_functions(ozSysGetPlacement get, ozSysSetPlacement set);
bool oz_sys_get_window_placement(uintptr_t window, ozSysWindowPlacement* placement);
bool oz_sys_set_window_placement(uintptr_t window, const ozSysWindowPlacement& placement);
