// The working part of the input devices, shared by the SDL backend and the
// scripted double: physical devices fed with key, mouse and joystick
// changes, device objects over them with acquisition, focus, buffers and
// action maps, the default maps of the flight genre and the players' saved
// maps. Backends only feed it and draw the configuration dialog.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/ozSysInput.h"

enum class ozSysPhysicalKind { keyboard, mouse, joystick };

// Tests may read the map file through a stream of their own (one whose read
// fails part way): handed the stream of the opened map file, it answers the
// one the maps are read from, whose close closes the file too (none: the
// file is closed and taken as not read). Null: the file itself is read.
using ozSysMapReading = FILE* (*)(FILE* opened);
void oz_sys_set_map_reading(ozSysMapReading reading);

// Roles of axes in the default map of the flight genre.
enum ozSysAxisRole { oz_role_aileron, oz_role_elevator, oz_role_rudder, oz_role_throttle, oz_role_count };

// One physical device as the layer sees it.
struct ozSysPhysical {
    uint32_t number = 0;  // action maps refer to devices by it
    std::string id;       // stable identity; maps are saved under it
    std::string name;
    uint32_t type_word = 0;
    ozSysPhysicalKind kind = ozSysPhysicalKind::joystick;
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    bool attached = true;
    // Default map hints of the backend: the axis for each role (-1: none)
    // and the button that is a pad's start button (-1: none).
    int role_axis[oz_role_count] = {-1, -1, -1, -1};
    int start_button = -1;
    // Live values: axes 0..65535, buttons 0x80/0, hats in hundredths.
    uint32_t axis[oz_sys_joy_axes] = {};
    uint8_t button[oz_sys_joy_buttons] = {};
    uint32_t hat[oz_sys_joy_hats] = {oz_sys_hat_centred, oz_sys_hat_centred, oz_sys_hat_centred,
                                     oz_sys_hat_centred};
};

// Type words of the throttle kind: a supplemental device of the throttle subtype.
constexpr uint32_t oz_sys_type_throttle = 0x081C;

// The default roles of a joystick's axes by its type word and name: a
// throttle (by its type, or a name that says "throttle") gives its first
// axis to the throttle; a stick gives x and y to aileron and elevator, a
// third axis to the throttle, or with four axes or more the third (the
// twist) to the rudder and the fourth to the throttle. Pads have roles of
// their own and are not set here.
void oz_sys_stick_roles(ozSysPhysical& device);

class ozSysInputCore;
class ozSysCoreDevice;

// The editable copy of the maps that the configuration dialog works on.
class ozSysMapEditor {
public:
    ozSysMapEditor(ozSysInputCore& core, const ozSysActionFormat& format);

    size_t device_count() const { return devices_.size(); }
    const ozSysPhysical& device(size_t index) const;
    size_t action_count() const { return actions_.size(); }
    const char* action_name(size_t action) const;
    uint32_t action_semantic(size_t action) const;
    // The object mapped to the action on the device (oz_sys_object_none).
    uint32_t object(size_t device, size_t action) const;
    bool is_user_map(size_t device) const;
    // Whether the dialog offers the action on the device: mouse actions on
    // the mouse, the others on every other device, each only where the
    // device has a control of its kind (no axis row for a keyboard).
    bool offers(size_t device, size_t action) const;
    // Maps the object to the action (taking it off any other action of the
    // device). False when the device has no such object or it is of the
    // wrong kind for the action (an axis for an axis action, a hat for a
    // hat action, a button or key for the others).
    bool assign(size_t device, size_t action, uint32_t object);
    void clear(size_t device, size_t action);
    void defaults(size_t device);
    // Writes the maps; false when the file could not be written, and
    // failure() then says why, naming the file with its folder.
    bool save();
    const std::string& failure() const;
    // The first device's index with the number, or device_count().
    size_t index_of(uint32_t number) const;

private:
    ozSysInputCore& core_;
    std::string map_id_;
    std::vector<ozSysAction> actions_;
    std::vector<const ozSysPhysical*> devices_;
    std::vector<std::vector<uint32_t>> maps_;
    std::vector<bool> user_;
};

// Kinds of calls whose answers the scripted double can replace.
enum class ozSysInputCall {
    create_device,
    set_data_format,
    set_cooperative_level,
    get_buffer_size,
    set_buffer_size,
    set_event_notification,
    acquire,
    unacquire,
    poll,
    get_device_state,
    get_device_data,
    get_capabilities,
    enum_objects,
    build_action_map,
    set_action_map,
    enum_devices,
    configure_devices,
    count
};

class ozSysInputCore : public ozSysInput {
public:
    ozSysInputCore();

    ozSysInputResult create_device(Standard which, ozSysInputDevice** out) override;
    ozSysInputResult enum_devices_by_semantics(const char* user, ozSysActionFormat* format, ozSysEnumCallback callback,
                                               void* reference, uint32_t flags) override;
    ozSysInputResult configure_devices(const ozSysConfigParams& params, uint32_t mode) override;

    // Feeding, from the backend's events.
    void key(uint8_t key, bool down);
    // A key held as the configuration dialog closes was pressed for the
    // dialog: it is held off, the keyboard reads it as up and tells no
    // press of it, until it has been let go.
    bool is_held_off(uint8_t key) const { return held_off_[key] != 0; }
    void mouse_move(int32_t dx, int32_t dy);
    void mouse_wheel(int32_t units);
    void mouse_button(int button, bool down);
    // A joystick appears: a new physical, or the detached one with the same
    // identity taken up again. Answers its number.
    uint32_t attach_joystick(const ozSysPhysical& description);
    void detach_joystick(uint32_t number);
    void joystick_axis(uint32_t number, int axis, uint32_t value);
    void joystick_button(uint32_t number, int button, bool down);
    void joystick_hat(uint32_t number, int hat, uint32_t hundredths);
    void focus(bool focused);
    bool focused() const { return focused_; }

    const uint8_t* key_state() const { return keys_; }
    ozSysPhysical* physical(uint32_t number);
    const std::deque<ozSysPhysical>& physicals() const { return physicals_; }
    // Device objects alive now (tests and the dialog look at them).
    size_t live_devices() const { return devices_.size(); }

    // The map of the device for the format: the saved one (how "user")
    // or the defaults. One object per action, none where unmapped.
    std::vector<uint32_t> map_for(const ozSysPhysical& device, const ozSysActionFormat& format, uint32_t* how);
    std::vector<uint32_t> default_map(const ozSysPhysical& device, const ozSysActionFormat& format) const;
    // Saved maps by "map-id device-id"; written to the map file. The map
    // file is read once, when the first format asks for a map: a line is
    // an entry of a map when its action is one of that format's. Its lines
    // are written back as they stand, but for the maps the dialog saves
    // anew, which take one line an action. It is read only as a plain file
    // (through a link to one too), never waited on: anything else under its
    // name (a named pipe, a folder, a device, a link to nothing), or a file
    // that does not open, is told by the first map built after
    // (map_file_fail, with the maps as they would be without the file). A
    // save puts a plain file in the name's place (a link there is replaced,
    // never written through); a plain file that could not be read is kept,
    // and the save refused.
    void put_saved_map(const std::string& map_id, const std::string& device_id, const std::vector<uint32_t>& objects);
    void drop_saved_map(const std::string& map_id, const std::string& device_id);
    // Writes the map file through a temporary made new beside it; false
    // (and save_failure() says why, naming the file) when it could not.
    bool write_saved_maps();
    const std::string& save_failure() const { return save_failure_; }
    // The lines of the map file kept as they were read, no map's entries
    // (tests look at them).
    const std::vector<std::string>& foreign_lines() const { return foreign_lines_; }

    // An object's display name ("X axis", "Button 3", "Space"); empty when
    // the device has no such object.
    static std::string object_name(const ozSysPhysical& device, uint32_t object);
    static bool has_object(const ozSysPhysical& device, uint32_t object);
    static uint32_t offset_of(const ozSysPhysical& device, uint32_t object);

protected:
    ~ozSysInputCore() override;
    // The dialog of the backend; the core's own answers at once (nobody to
    // ask), keeping the maps.
    virtual ozSysInputResult run_dialog(ozSysMapEditor& editor, const ozSysConfigParams& params);
    // Called when a mouse is acquired or released exclusively.
    virtual void exclusive_mouse(bool /*on*/) {}
    // A replaced answer for a call, or ok to let it run.
    virtual ozSysInputResult injected(ozSysInputCall /*call*/) { return ozSysInputResult::ok; }

private:
    friend class ozSysCoreDevice;
    void add_device(ozSysCoreDevice* device);
    void remove_device(ozSysCoreDevice* device);
    void deliver(uint32_t number, uint32_t offset, uint32_t object, uint32_t data);
    void update_exclusive_mouse();
    // Reads the map file unless it has been read; its entries are those of
    // actions below `actions` (none: every line is kept as it stands).
    void load_saved_maps(uint32_t actions);
    bool write_maps_to(const std::string& name, std::string* failure);

    // A saved map: an object for each action (none where unmapped or
    // cleared), and the lines of the map file it was read from, written
    // back as they stand until the dialog saves the map anew.
    struct SavedMap {
        std::vector<uint32_t> objects;
        std::vector<std::string> lines;
    };

    uint8_t keys_[256] = {};
    uint8_t held_off_[256] = {};
    bool focused_ = true;
    bool exclusive_ = false;
    std::deque<ozSysPhysical> physicals_;  // addresses stay put
    std::vector<ozSysCoreDevice*> devices_;
    uint32_t next_number_ = 1;
    uint32_t sequence_ = 0;
    bool maps_loaded_ = false;
    // The map file could not be read (no plain file under its name, or one
    // that did not open or read whole): told by the next map built.
    bool map_file_refused_ = false;
    // A plain file stands under the map file's name that was not read
    // whole: a save would replace what the player has, and is refused.
    bool map_file_kept_ = false;
    bool save_failed_ = false;  // the last save of the maps failed
    std::string save_failure_;
    std::map<std::string, SavedMap> saved_;
    // Lines of the map file that are no map's entry (not of the map file's
    // form, or of an action the format has not), kept as they were.
    std::vector<std::string> foreign_lines_;
};
