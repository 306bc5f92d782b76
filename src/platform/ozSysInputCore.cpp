/*
 * Turns raw keyboard, mouse and joystick changes into buffered items for device objects, and
 * decides which object of a device serves which action. The core keeps a record of each physical
 * device; a change reported to it gets a sequence number in deliver and goes to the device objects
 * carrying that device's number, which queue it while acquired. Action maps come from the saved
 * map file, read once on first need, or else from built-in defaults. The map editor works on
 * copies of these maps, and nothing reaches the file until its save. Device objects hold a
 * reference on the core, so the core outlives them.
 */
#include "platform/ozSysInputCore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ozSysClock.h"
#include "platform/ozSysDialog.h"
#include "platform/ozSysFile.h"
#include "platform/ozSysKeys.h"
#include "platform/ozSysWindow.h"

// The SDL backend (sdl/ozSysInputSdl.cpp).
ozSysInputResult oz_sdl_create_input(ozSysInput** out);


namespace {

// Borrowed, not counted: whoever installs an object has to keep it alive until install is called
// again. Only the references handed out by create are counted.
ozSysInput* g_installed = nullptr;
ozSysInputResult g_install_answer = ozSysInputResult::ok;
std::string g_map_file_override;
bool g_map_file_set = false;
// When set, load_saved_maps passes the opened map file through this hook and reads the stream it
// answers instead.
ozSysMapReading g_map_reading = nullptr;
ozSysGetPlacement g_get_placement;
ozSysSetPlacement g_set_placement;

// The app_data of items from a device without an action map. With this value a reader can tell
// them from mapped items, which carry the value of their action.
constexpr uint32_t kNoMap = 0xFFFFFFFFu;

// Semantics of the flight genre that the default maps know by name.
constexpr uint32_t kSemanticAileron = 0x05008A01u;
constexpr uint32_t kSemanticElevator = 0x05010A02u;
constexpr uint32_t kSemanticRudder = 0x05024A04u;
constexpr uint32_t kSemanticThrottle = 0x05039203u;
constexpr uint32_t kSemanticMenu = 0x050044FCu;
// The throttle's key actions.
constexpr uint32_t kSemanticThrottleDown = 0xFF004406u;
constexpr uint32_t kSemanticThrottleUp = 0xFF004407u;

// Gives the stick role of an axis semantic, or -1 when it has none. default_map gives a role's
// action only the axis reserved for that role, while an action with -1 takes the next axis nobody
// reserved.
int role_of(uint32_t semantic) {
    switch (semantic) {
        case kSemanticAileron: return oz_role_aileron;
        case kSemanticElevator: return oz_role_elevator;
        case kSemanticRudder: return oz_role_rudder;
        case kSemanticThrottle: return oz_role_throttle;
        default: return -1;
    }
}

// The keyboard's defaults, by semantic. The keys the keyboard part reads
// by itself (Escape, digits, function and arrow keys) stay free, but for
// the throttle's: F7 and F8 move the throttle in every frame they are held
// as keys of the keyboard itself, and mapped to the throttle's actions they
// show the player, in the dialog, which keys those are.
struct KeyDefault {
    // Compared whole with the semantic of an action, not by kind or genre, so an action whose
    // semantic differs in one bit gets no default key.
    uint32_t semantic;
    uint8_t key;
};
const KeyDefault kKeyDefaults[] = {
    {0x05000C01u, ozkey_space},    {0x05004C09u, ozkey_return},     {0x0503D4E0u, ozkey_numpad5},
    {0x05006405u, ozkey_numpad0},  {0x0507C4E8u, ozkey_numpad2},    {0x0507C4E0u, ozkey_numpad8},
    {0x0507C4E4u, ozkey_numpad4},  {0x0507C4ECu, ozkey_numpad6},    {0xFF004400u, ozkey_a},
    {0xFF004401u, ozkey_d},        {0xFF004402u, ozkey_w},          {0xFF004403u, ozkey_s},
    {0xFF004404u, ozkey_q},        {0xFF004405u, ozkey_e},          {kSemanticThrottleDown, ozkey_f7},
    {kSemanticThrottleUp, ozkey_f8}, {0xFF004408u, ozkey_rbracket}, {0xFF004409u, ozkey_lbracket},
};

// Only the top byte counts. Mouse actions are kept apart by this test everywhere: the default
// maps, offers and assign all give them to the mouse and to no other device.
bool is_mouse_semantic(uint32_t semantic) { return (semantic & 0xFF000000u) == oz_sys_semantic_mouse; }

// Reads bits 9 and 10 of the semantic. The aileron's 0x05008A01 masked with 0x600 leaves 0x200, an
// axis; the menu's 0x050044FC leaves 0x400, a button. A semantic with neither bit set also counts
// as a button.
uint32_t kind_for_semantic(uint32_t semantic) {
    switch (semantic & oz_sys_semantic_kind_mask) {
        case oz_sys_semantic_axis: return oz_sys_object_axis;
        case oz_sys_semantic_hat: return oz_sys_object_hat;
        default: return oz_sys_object_button;
    }
}

}  // namespace

// Fills role_axis from the number of axes, -1 standing for a role without an axis. Two axes give
// aileron 0 and elevator 1; three add the throttle on 2; four or more put the rudder on 2 and the
// throttle on 3. A device that is a throttle by type, or has "throttle" in its name in any case,
// gets its first axis as throttle and no other role, which is how default_map recognises a
// separate throttle.
void oz_sys_stick_roles(ozSysPhysical& device) {
    for (int& axis : device.role_axis) axis = -1;
    std::string name = device.name;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The type word is compared with its subtype, so the low two bytes must both match; the name
    // is the second chance for devices that report another type.
    if ((device.type_word & 0xFFFFu) == oz_sys_type_throttle || name.find("throttle") != std::string::npos) {
        if (device.axes > 0) device.role_axis[oz_role_throttle] = 0;
        return;
    }
    if (device.axes > 0) device.role_axis[oz_role_aileron] = 0;
    if (device.axes > 1) device.role_axis[oz_role_elevator] = 1;
    if (device.axes == 3) device.role_axis[oz_role_throttle] = 2;
    if (device.axes >= 4) {
        device.role_axis[oz_role_rudder] = 2;
        device.role_axis[oz_role_throttle] = 3;
    }
}

// ---- the system object and the hooks ----

ozSysInputResult ozSysInput::create(uintptr_t instance, uint32_t version, ozSysInput** out) {
    // The out pointer is checked first and then cleared, so every later failure leaves the caller
    // with null. The version must match exactly: a lower one answers old_version, a higher one
    // beta_version.
    if (!out) return ozSysInputResult::invalid_param;
    *out = nullptr;
    if (instance == 0) return ozSysInputResult::invalid_param;
    if (version < oz_sys_input_version) return ozSysInputResult::old_version;
    if (version > oz_sys_input_version) return ozSysInputResult::beta_version;
    if (g_installed) {
        // An installed failure answer goes out before any reference is added, so a caller that
        // gets a failure has nothing to release.
        if (g_install_answer != ozSysInputResult::ok) return g_install_answer;
        g_installed->add_ref();
        *out = g_installed;
        return ozSysInputResult::ok;
    }
    return oz_sdl_create_input(out);
}

// Takes no reference on the object. With null the answer is reset to ok as well, and create goes
// back to making the SDL backend.
void ozSysInput::install(ozSysInput* system, ozSysInputResult answer) {
    g_installed = system;
    g_install_answer = system ? answer : ozSysInputResult::ok;
}

// A null path removes the override. The flag is kept apart from the text so that a set but empty
// path still counts as set. The path matters only before the first load of the maps and at each
// save, because the maps are read once per core.
void oz_sys_set_map_file(const char* path) {
    g_map_file_set = path != nullptr;
    g_map_file_override = path ? path : "";
}

// An override wins, then XDG_CONFIG_HOME, then HOME. A variable that does not begin with a slash
// is passed over, so the file never depends on the current folder. When nothing fits the name is
// empty: loading then finds no maps and saving reports a failure.
std::string oz_sys_map_file() {
    if (g_map_file_set) return g_map_file_override;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return std::string(config) + "/brenvolta/device-maps.txt";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.config/brenvolta/device-maps.txt";
    return {};
}

std::string oz_sys_map_file_shown() {
    std::string name = oz_sys_map_file();
    const char* home = std::getenv("HOME");
    const size_t length = home ? std::strlen(home) : 0;
    // The character after the home folder must be a slash, so with HOME as /home/me the name
    // /home/me/x becomes ~/x, while /home/melon/x stays whole. A home of one character, the root
    // folder, is not shortened.
    if (length > 1 && name.compare(0, length, home) == 0 && name.size() > length && name[length] == '/')
        name.replace(0, length, "~");
    return name;
}

void oz_sys_set_map_reading(ozSysMapReading reading) {
    g_map_reading = reading;
}

void oz_sys_set_placement_functions(ozSysGetPlacement get, ozSysSetPlacement set) {
    g_get_placement = std::move(get);
    g_set_placement = std::move(set);
}

// Answers false for a null placement before any hook is asked. The default fills in only the show
// state and the rectangle; the other fields keep what the caller had in them.
bool oz_sys_get_window_placement(uintptr_t window, ozSysWindowPlacement* placement) {
    if (!placement) return false;
    if (g_get_placement) return g_get_placement(window, placement);
    ozSysWindow& windows = ozSysWindow::current();
    int x = 0, y = 0, width = 0, height = 0;
    if (!windows.outer_rect(window, &x, &y, &width, &height)) return false;
    // A visible window is reported as 1, which is not the hide value, so handing the same
    // placement back to oz_sys_set_window_placement restores the window.
    placement->show = windows.is_visible(window) ? 1u : oz_sys_show_hide;
    placement->left = x;
    placement->top = y;
    // Right and bottom are left and top plus the size: a window at x 10 and 640 wide answers 650,
    // one past its last column.
    placement->right = x + width;
    placement->bottom = y + height;
    return true;
}

bool oz_sys_set_window_placement(uintptr_t window, const ozSysWindowPlacement& placement) {
    if (g_set_placement) return g_set_placement(window, placement);
    ozSysWindow& windows = ozSysWindow::current();
    // The default acts on the show state alone. The rectangle is not applied, so a changed
    // position in the placement has an effect only through an installed function.
    return placement.show == oz_sys_show_hide ? windows.hide(window) : windows.restore(window);
}

// ---- device objects ----

class ozSysCoreDevice : public ozSysInputDevice {
public:
    // Holds a reference on the core for its whole life and enters itself in the core's list, which
    // is how deliver finds it. The list holds plain pointers, so the destructor has to take this
    // one out again. Several objects may share one number, each with its own queue, map and
    // acquired state.
    ozSysCoreDevice(ozSysInputCore& core, uint32_t number) : core_(core), number_(number) {
        core_.add_ref();
        core_.add_device(this);
    }

    ozSysInputResult set_data_format(ozSysDataFormat format) override {
        // The calls of the device interface ask injected first, and any answer but ok ends the
        // call before it has changed anything. The settings below it are further refused while the
        // device is acquired, so format, cooperation, buffer size, event and map stay fixed
        // between acquire and unacquire.
        if (auto r = core_.injected(ozSysInputCall::set_data_format); r != ozSysInputResult::ok) return r;
        if (acquired_) return ozSysInputResult::acquired;
        if (format == ozSysDataFormat::none) return ozSysInputResult::invalid_param;
        format_ = format;
        return ozSysInputResult::ok;
    }

    ozSysInputResult set_cooperative_level(uintptr_t window, uint32_t flags) override {
        if (auto r = core_.injected(ozSysInputCall::set_cooperative_level); r != ozSysInputResult::ok) return r;
        if (window == 0) return ozSysInputResult::bad_handle;
        // Exactly one flag of each pair must be set. Exclusive with foreground (0x5) passes;
        // exclusive with nonexclusive (0x3) fails, and so does exclusive alone (0x1), which names
        // no focus.
        const bool one_share = ((flags & oz_sys_exclusive) != 0) != ((flags & oz_sys_nonexclusive) != 0);
        const bool one_focus = ((flags & oz_sys_foreground) != 0) != ((flags & oz_sys_background) != 0);
        if (!one_share || !one_focus) return ozSysInputResult::invalid_param;
        if (acquired_) return ozSysInputResult::acquired;
        window_ = window;
        cooperation_ = flags;
        return ozSysInputResult::ok;
    }

    ozSysInputResult get_buffer_size(uint32_t* size) override {
        if (auto r = core_.injected(ozSysInputCall::get_buffer_size); r != ozSysInputResult::ok) return r;
        if (!size) return ozSysInputResult::invalid_param;
        *size = buffer_size_;
        return ozSysInputResult::ok;
    }

    ozSysInputResult set_buffer_size(uint32_t size) override {
        if (auto r = core_.injected(ozSysInputCall::set_buffer_size); r != ozSysInputResult::ok) return r;
        if (acquired_) return ozSysInputResult::acquired;
        // Setting the size it already has is answered with prop_no_effect, which oz_sys_failed
        // does not count as a failure.
        if (size == buffer_size_) return ozSysInputResult::prop_no_effect;
        buffer_size_ = size;
        while (queue_.size() > buffer_size_) queue_.pop_front();
        return ozSysInputResult::ok;
    }

    ozSysInputResult set_event_notification(ozSysInputEvent* event) override {
        if (auto r = core_.injected(ozSysInputCall::set_event_notification); r != ozSysInputResult::ok) return r;
        if (acquired_) return ozSysInputResult::acquired;
        // Kept as a plain pointer and signalled by push, so the event must live until it is
        // replaced, set to null, or this object is gone.
        event_ = event;
        return ozSysInputResult::ok;
    }

    // The checks run in a fixed order: a format must be set, the device attached, and for a
    // foreground device the window focused. Only then is already_done possible, and that answer
    // leaves the queue as it is. A real acquire starts with an empty queue, no recorded taps and
    // no pending loss or overflow, so nothing from before reaches the reader.
    ozSysInputResult acquire() override {
        if (auto r = core_.injected(ozSysInputCall::acquire); r != ozSysInputResult::ok) return r;
        if (format_ == ozSysDataFormat::none) return ozSysInputResult::invalid_param;
        const ozSysPhysical* device = core_.physical(number_);
        if (!device || !device->attached) return ozSysInputResult::unplugged;
        if ((cooperation_ & oz_sys_foreground) && !core_.focused()) return ozSysInputResult::other_has_priority;
        if (acquired_) return ozSysInputResult::already_done;
        acquired_ = true;
        // Stays true when the device is taken away by lose, and only unacquire clears it. That
        // lets returned know which owners still expect the device.
        wanted_ = true;
        lost_ = false;
        overflow_ = false;
        queue_.clear();
        std::memset(pressed_, 0, sizeof pressed_);
        // Must come after acquired_ is set, because the core counts only acquired mouse objects
        // when it decides whether the mouse is exclusive.
        core_.update_exclusive_mouse();
        return ozSysInputResult::ok;
    }

    ozSysInputResult unacquire() override {
        if (auto r = core_.injected(ozSysInputCall::unacquire); r != ozSysInputResult::ok) return r;
        // Cleared before the no_effect test, so an owner that gives up a device already taken away
        // is not told input_lost later, when the device comes back.
        wanted_ = false;
        lost_ = false;
        if (!acquired_) return ozSysInputResult::no_effect;
        acquired_ = false;
        queue_.clear();
        core_.update_exclusive_mouse();
        return ozSysInputResult::ok;
    }

    // Fetches nothing, since the core pushes changes as they arrive. Its use is the answer: an
    // owner learns here too that the device was lost.
    ozSysInputResult poll() override {
        if (auto r = core_.injected(ozSysInputCall::poll); r != ozSysInputResult::ok) return r;
        if (!acquired_) return not_acquired_answer();
        return ozSysInputResult::ok;
    }

    ozSysInputResult get_device_state(uint32_t size, void* data) override {
        if (auto r = core_.injected(ozSysInputCall::get_device_state); r != ozSysInputResult::ok) return r;
        if (!data) return ozSysInputResult::bad_pointer;
        // The state table exists for the keyboard format alone and is exactly 256 bytes, one per
        // key number. Other devices are read through get_device_data.
        if (format_ != ozSysDataFormat::keyboard || size != 256) return ozSysInputResult::invalid_param;
        if (!acquired_) return not_acquired_answer();
        // A key that went down since the last reading counts as down in
        // this one, even when it is up again: a tap shorter than the time
        // between two readings is not lost.
        auto* state = static_cast<uint8_t*>(data);
        const uint8_t* keys = core_.key_state();
        // A key held off since the dialog closed reads as up, whatever the other tables say.
        // Otherwise the byte is the current state joined with the taps since the last reading:
        // pressed and released between two readings gives 0 | 0x80, so down once, and up in the
        // next reading because pressed_ is cleared below.
        for (int k = 0; k < 256; ++k) state[k] = core_.is_held_off(uint8_t(k)) ? 0 : keys[k] | pressed_[k];
        std::memset(pressed_, 0, sizeof pressed_);
        return ozSysInputResult::ok;
    }

    // Takes items from the front of the queue, oldest first, and writes the number taken back to
    // count. With null items they are still removed, which lets a caller empty the buffer. With 10
    // queued and a count of 4, four are taken and six remain for the next call.
    ozSysInputResult get_device_data(ozSysInputItem* items, uint32_t* count, uint32_t /*flags*/) override {
        if (auto r = core_.injected(ozSysInputCall::get_device_data); r != ozSysInputResult::ok) return r;
        if (!count) return ozSysInputResult::invalid_param;
        if (buffer_size_ == 0) return ozSysInputResult::not_buffered;
        if (!acquired_) return not_acquired_answer();
        const uint32_t taken = std::min<uint32_t>(*count, uint32_t(queue_.size()));
        for (uint32_t i = 0; i < taken; ++i) {
            if (items) items[i] = queue_.front();
            queue_.pop_front();
        }
        *count = taken;
        // Told once per loss and together with valid data: the items and the count are already
        // filled in when buffer_overflow is answered, so a caller must use them and not treat the
        // answer as a failure.
        if (overflow_) {
            overflow_ = false;
            return ozSysInputResult::buffer_overflow;
        }
        return ozSysInputResult::ok;
    }

    ozSysInputResult get_capabilities(ozSysDeviceCaps* caps) override {
        if (auto r = core_.injected(ozSysInputCall::get_capabilities); r != ozSysInputResult::ok) return r;
        if (!caps) return ozSysInputResult::bad_pointer;
        // The caller states the size it expects, which must be the 44 that ozSysDeviceCaps sets by
        // default.
        if (caps->size != 44) return ozSysInputResult::invalid_param;
        const ozSysPhysical* device = core_.physical(number_);
        if (!device) return ozSysInputResult::not_initialized;
        caps->flags = device->attached ? oz_sys_caps_attached : 0;
        caps->type_word = device->type_word;
        caps->axes = uint32_t(device->axes);
        caps->buttons = uint32_t(device->buttons);
        caps->povs = uint32_t(device->hats);
        return ozSysInputResult::ok;
    }

    ozSysInputResult enum_objects(const std::function<bool(const ozSysObjectInfo&)>& each) override {
        if (auto r = core_.injected(ozSysInputCall::enum_objects); r != ozSysInputResult::ok) return r;
        const ozSysPhysical* device = core_.physical(number_);
        if (!device || !each) return ozSysInputResult::invalid_param;
        // Works on a list made beforehand, in the order of objects_of, and gives each object the
        // same name the dialog can show.
        for (uint32_t object : objects_of(*device)) {
            if (!each({object, ozSysInputCore::object_name(*device, object)})) break;
        }
        return ozSysInputResult::ok;
    }

    // Writes device, object and how into every action, so what an earlier device left in the same
    // format is overwritten. To use one format for several devices, call set_action_map for each
    // device before building the map of the next.
    ozSysInputResult build_action_map(ozSysActionFormat* format, const char* /*user*/, uint32_t /*flags*/) override {
        if (auto r = core_.injected(ozSysInputCall::build_action_map); r != ozSysInputResult::ok) return r;
        if (!format || !format->actions || format->action_count == 0) return ozSysInputResult::invalid_param;
        const ozSysPhysical* device = core_.physical(number_);
        if (!device) return ozSysInputResult::not_initialized;
        uint32_t how = oz_sys_how_default;
        const std::vector<uint32_t> objects = core_.map_for(*device, *format, &how);
        for (uint32_t i = 0; i < format->action_count; ++i) {
            ozSysAction& action = format->actions[i];
            const uint32_t object = i < objects.size() ? objects[i] : oz_sys_object_none;
            action.device = object != oz_sys_object_none ? number_ : 0;
            action.object = object;
            // The origin found by map_for counts for the whole device, either the player's map or
            // the defaults. An action without an object is marked unmapped in both cases.
            action.how = object != oz_sys_object_none ? how : oz_sys_how_unmapped;
        }
        // A map file that could not be read is told once, by the first map
        // built after it; the maps are the defaults all the same.
        if (core_.map_file_refused_) {
            core_.map_file_refused_ = false;
            return ozSysInputResult::map_file_fail;
        }
        return ozSysInputResult::ok;
    }

    // Copies object and application value of the actions that name this device, so the format need
    // not live on afterwards. Actions that belong to another number are skipped.
    ozSysInputResult set_action_map(ozSysActionFormat* format, const char* /*user*/, uint32_t /*flags*/) override {
        if (auto r = core_.injected(ozSysInputCall::set_action_map); r != ozSysInputResult::ok) return r;
        if (!format || !format->actions) return ozSysInputResult::invalid_param;
        if (acquired_) return ozSysInputResult::acquired;
        mapped_.clear();
        for (uint32_t i = 0; i < format->action_count; ++i) {
            const ozSysAction& action = format->actions[i];
            if (action.device == number_ && action.object != oz_sys_object_none)
                mapped_.emplace_back(action.object, action.app_data);
        }
        // Set even when no action fits. With an empty list push then drops every change, whereas a
        // device without a map lets all of them through.
        has_map_ = true;
        if (format_ == ozSysDataFormat::none) format_ = ozSysDataFormat::joystick;
        // The map is in force either way. The answer settings_not_saved passes on that the last
        // save to the map file failed, and it is not a failure code.
        return core_.save_failed_ ? ozSysInputResult::settings_not_saved : ozSysInputResult::ok;
    }

    // An object changed: queue an item when this device takes it.
    void push(uint32_t object, uint32_t offset, uint32_t data, uint32_t sequence) {
        // Changes are not kept for later: whatever happens while the device is not acquired, or
        // has a buffer size of 0, never reaches the queue.
        if (!acquired_ || buffer_size_ == 0) return;
        uint32_t app_data = kNoMap;
        if (has_map_) {
            auto it = std::find_if(mapped_.begin(), mapped_.end(), [&](const auto& m) { return m.first == object; });
            if (it == mapped_.end()) return;
            app_data = it->second;
        }
        ozSysInputItem item;
        item.offset = offset;
        item.data = data;
        item.time_ms = ozSysClock::current().now_ms();
        item.sequence = sequence;
        item.app_data = app_data;
        queue_.push_back(item);
        // A full buffer keeps the newest items, so the last position survives.
        while (queue_.size() > buffer_size_) {
            // With a buffer of 4 and a fifth item, the first goes and the flag is set, so the next
            // get_device_data answers buffer_overflow along with the four that are left.
            queue_.pop_front();
            overflow_ = true;
        }
        if (event_) event_->signal();
    }

    // A key of the keyboard went down.
    void key_down(uint8_t key) {
        // Recorded only for an acquired device in keyboard format, because get_device_state is the
        // one reader of this table and the one that clears it after use.
        if (acquired_ && format_ == ozSysDataFormat::keyboard) pressed_[key] = 0x80;
    }

    // The device was taken away (focus or unplugging).
    void lose() {
        // A device that was not acquired keeps its state, so its owner hears not_acquired and not
        // input_lost. For the others wanted_ is left standing, which marks them for returned.
        if (!acquired_) return;
        acquired_ = false;
        lost_ = true;
        queue_.clear();
        std::memset(pressed_, 0, sizeof pressed_);
    }
    // The device came back: it answers "lost" once more, so its owner
    // acquires it again.
    void returned() {
        // An owner may already have used up its one input_lost and then failed to acquire with
        // unplugged. Setting the flag anew makes its next poll or reading answer input_lost again.
        if (wanted_ && !acquired_) lost_ = true;
    }

    uint32_t number() const { return number_; }
    bool is_acquired() const { return acquired_; }
    uint32_t cooperation() const { return cooperation_; }

    // Lists the objects in the order names, offers and enumeration use: keys by number, leaving
    // out those without a name, or else axes, hats and buttons. Axes and hats take four bytes each
    // and buttons one, so the second hat is 32 + 4 = 36 and the joystick button with index 5 is 48
    // + 5 = 53. Counts are cut to what the joystick format has room for.
    static std::vector<uint32_t> objects_of(const ozSysPhysical& device) {
        std::vector<uint32_t> list;
        switch (device.kind) {
            case ozSysPhysicalKind::keyboard:
                for (int key = 1; key < 256; ++key)
                    if (oz_sys_key_name(uint8_t(key))) list.push_back(oz_sys_object_key | uint32_t(key));
                break;
            case ozSysPhysicalKind::mouse:
                list.push_back(oz_sys_object_axis | oz_sys_mouse_x);
                list.push_back(oz_sys_object_axis | oz_sys_mouse_y);
                list.push_back(oz_sys_object_axis | oz_sys_mouse_wheel);
                for (int b = 0; b < device.buttons; ++b)
                    list.push_back(oz_sys_object_button | (oz_sys_mouse_button0 + uint32_t(b)));
                break;
            case ozSysPhysicalKind::joystick:
                for (int a = 0; a < std::min(device.axes, oz_sys_joy_axes); ++a)
                    list.push_back(oz_sys_object_axis | (oz_sys_joy_axis0 + 4u * uint32_t(a)));
                for (int h = 0; h < std::min(device.hats, oz_sys_joy_hats); ++h)
                    list.push_back(oz_sys_object_hat | (oz_sys_joy_hat0 + 4u * uint32_t(h)));
                for (int b = 0; b < std::min(device.buttons, oz_sys_joy_buttons); ++b)
                    list.push_back(oz_sys_object_button | (oz_sys_joy_button0 + uint32_t(b)));
                break;
        }
        return list;
    }

protected:
    ~ozSysCoreDevice() override {
        // The object leaves the list before the exclusive state is worked out again, so it no
        // longer counts there. The core's reference is given back last, since that may destroy the
        // core.
        const bool was_acquired = acquired_;
        acquired_ = false;
        core_.remove_device(this);
        if (was_acquired) core_.update_exclusive_mouse();
        core_.release();
    }

private:
    // A loss is told once: the first call after it answers input_lost, the following ones
    // not_acquired, until the device is acquired or lost again.
    ozSysInputResult not_acquired_answer() {
        if (lost_) {
            lost_ = false;
            return ozSysInputResult::input_lost;
        }
        return ozSysInputResult::not_acquired;
    }

    ozSysInputCore& core_;
    uint32_t number_;
    ozSysDataFormat format_ = ozSysDataFormat::none;
    uintptr_t window_ = 0;
    // Until set_cooperative_level is called a device shares its input and ignores the focus, so
    // acquire does not ask for the window's focus.
    uint32_t cooperation_ = oz_sys_nonexclusive | oz_sys_background;
    uint32_t buffer_size_ = 0;
    ozSysInputEvent* event_ = nullptr;
    bool acquired_ = false;
    bool wanted_ = false;  // acquired by its owner and not given back
    // Set by lose and returned, used up by not_acquired_answer. It says that a loss has yet to be
    // told to the owner.
    bool lost_ = false;
    bool overflow_ = false;
    std::deque<ozSysInputItem> queue_;
    // Keys that went down since the last state reading.
    uint8_t pressed_[256] = {};
    bool has_map_ = false;
    std::vector<std::pair<uint32_t, uint32_t>> mapped_;  // object, application data
};

// ---- the core ----

ozSysInputCore::ozSysInputCore() {
    // The rest of the core names the keyboard 1 and the mouse 2 as plain numbers, so these two
    // must be entered first and in this order. They are never detached.
    ozSysPhysical keyboard;
    keyboard.number = next_number_++;
    keyboard.id = "keyboard";
    keyboard.name = "Keyboard";
    keyboard.type_word = 0x0400 | oz_sys_type_keyboard;
    keyboard.kind = ozSysPhysicalKind::keyboard;
    keyboard.buttons = 256;
    physicals_.push_back(keyboard);
    ozSysPhysical mouse;
    mouse.number = next_number_++;
    mouse.id = "mouse";
    mouse.name = "Mouse";
    mouse.type_word = 0x0200 | oz_sys_type_mouse;
    mouse.kind = ozSysPhysicalKind::mouse;
    mouse.axes = 3;
    // Matches the limit of 5 in mouse_button. Raising one without the other would either list
    // buttons that never report or drop reports of listed ones.
    mouse.buttons = 5;
    physicals_.push_back(mouse);
}

// Device objects each hold a reference, so by the time the last reference goes none of them is
// left in devices_.
ozSysInputCore::~ozSysInputCore() = default;

void ozSysInputCore::add_device(ozSysCoreDevice* device) { devices_.push_back(device); }

void ozSysInputCore::remove_device(ozSysCoreDevice* device) {
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

ozSysPhysical* ozSysInputCore::physical(uint32_t number) {
    for (ozSysPhysical& device : physicals_)
        if (device.number == number) return &device;
    return nullptr;
}

ozSysInputResult ozSysInputCore::create_device(Standard which, ozSysInputDevice** out) {
    if (!out) return ozSysInputResult::bad_pointer;
    *out = nullptr;
    // The out pointer is cleared before this test, so an injected failure also leaves null behind.
    if (auto r = injected(ozSysInputCall::create_device); r != ozSysInputResult::ok) return r;
    *out = new ozSysCoreDevice(*this, which == Standard::keyboard ? 1u : 2u);
    return ozSysInputResult::ok;
}

ozSysInputResult ozSysInputCore::enum_devices_by_semantics(const char* /*user*/, ozSysActionFormat* format,
                                                           ozSysEnumCallback callback, void* reference,
                                                           uint32_t /*flags*/) {
    if (auto r = injected(ozSysInputCall::enum_devices); r != ozSysInputResult::ok) return r;
    if (!format || !callback) return ozSysInputResult::invalid_param;
    // Joysticks first, then the keyboard and the mouse.
    std::vector<uint32_t> order;
    for (const ozSysPhysical& device : physicals_)
        if (device.kind == ozSysPhysicalKind::joystick && device.attached) order.push_back(device.number);
    // The order is kept as numbers, not pointers, and each is looked up again on its turn, so a
    // callback that changes the devices does not leave this loop with an old record.
    order.push_back(1);
    order.push_back(2);
    for (size_t i = 0; i < order.size(); ++i) {
        const ozSysPhysical* device = physical(order[i]);
        if (!device) continue;
        ozSysDeviceInstance instance;
        instance.device = device->number;
        instance.id = device->id;
        instance.type_word = device->type_word;
        instance.instance_name = device->name;
        instance.product_name = device->name;
        // The object starts with the one reference of the enumeration, released right after the
        // callback. A callback that keeps the device adds its own, otherwise the object ends here.
        ozSysCoreDevice* object = new ozSysCoreDevice(*this, device->number);
        const bool go_on = callback(&instance, object, 0, uint32_t(order.size() - i - 1), reference);
        object->release();
        if (!go_on) break;
    }
    return ozSysInputResult::ok;
}

ozSysInputResult ozSysInputCore::configure_devices(const ozSysConfigParams& params, uint32_t /*mode*/) {
    if (auto r = injected(ozSysInputCall::configure_devices); r != ozSysInputResult::ok) return r;
    if (params.format_count < 1 || !params.formats || !params.formats[0].actions) return ozSysInputResult::invalid_param;
    // The editor copies the maps of the first format only; further formats in params are not
    // looked at. Changes reach the core when the editor's save is called, so a dialog that ends
    // without it leaves the saved maps alone.
    ozSysMapEditor editor(*this, params.formats[0]);
    const ozSysInputResult answer = run_dialog(editor, params);
    // The keys held as the dialog closes were the dialog's (Escape or F10
    // closed it): the game takes none of them until they are let go.
    for (int k = 1; k < 256; ++k)
        if (keys_[k]) held_off_[k] = 0x80;
    return answer;
}

// Shows nothing and answers ok, so the maps stay as they were.
ozSysInputResult ozSysInputCore::run_dialog(ozSysMapEditor&, const ozSysConfigParams&) { return ozSysInputResult::ok; }

void ozSysInputCore::deliver(uint32_t number, uint32_t offset, uint32_t object, uint32_t data) {
    // Counted even when no object takes the change. All objects that take it get the same number,
    // and items of different devices can be put in order by it.
    const uint32_t sequence = ++sequence_;
    for (ozSysCoreDevice* device : devices_)
        if (device->number() == number) device->push(object, offset, data, sequence);
}

// Tracks the state of one key and passes on changes only, so key repeat produces no items. Key 0
// is no key and is dropped.
void ozSysInputCore::key(uint8_t key, bool down) {
    if (key == 0) return;
    const uint8_t value = down ? 0x80 : 0;
    // Stands before the test for a change, so that a release always ends the hold-off, even when
    // keys_ already has the key as up.
    if (!down) held_off_[key] = 0;
    if (keys_[key] == value) return;
    // The state changes first, then each keyboard object records the press for its next state
    // reading, and last the buffered item goes out.
    keys_[key] = value;
    if (down)
        for (ozSysCoreDevice* device : devices_)
            if (device->number() == 1) device->key_down(key);
    deliver(1, key, oz_sys_object_key | key, value);
}

// Movement is relative and travels as unsigned data: -3 is stored as 0xFFFFFFFD, and the reader
// turns it back into a signed number. The axes are delivered one after the other, so a diagonal
// move gives two items with sequence numbers in a row, and an axis that did not move gives none.
void ozSysInputCore::mouse_move(int32_t dx, int32_t dy) {
    if (dx != 0) deliver(2, oz_sys_mouse_x, oz_sys_object_axis | oz_sys_mouse_x, uint32_t(dx));
    if (dy != 0) deliver(2, oz_sys_mouse_y, oz_sys_object_axis | oz_sys_mouse_y, uint32_t(dy));
}

void ozSysInputCore::mouse_wheel(int32_t units) {
    if (units != 0) deliver(2, oz_sys_mouse_wheel, oz_sys_object_axis | oz_sys_mouse_wheel, uint32_t(units));
}

void ozSysInputCore::mouse_button(int button, bool down) {
    if (button < 0 || button >= 5) return;
    const uint32_t offset = oz_sys_mouse_button0 + uint32_t(button);
    deliver(2, offset, oz_sys_object_button | offset, down ? 0x80u : 0u);
}

// Answers the number the joystick is known by from then on. Only a detached record with the same
// identity is used again, so two sticks attached at once with one identity get numbers of their
// own.
uint32_t ozSysInputCore::attach_joystick(const ozSysPhysical& description) {
    // The same identity coming back takes up its old place.
    for (ozSysPhysical& device : physicals_) {
        if (device.kind == ozSysPhysicalKind::joystick && !device.attached && device.id == description.id) {
            // The number is saved before the new description overwrites the whole record, axis and
            // button states included. Keeping it means that device objects and action formats made
            // before the unplugging still refer to the same stick.
            const uint32_t number = device.number;
            device = description;
            device.number = number;
            device.kind = ozSysPhysicalKind::joystick;
            device.attached = true;
            for (ozSysCoreDevice* object : devices_)
                if (object->number() == number) object->returned();
            return number;
        }
    }
    ozSysPhysical device = description;
    device.number = next_number_++;
    device.kind = ozSysPhysicalKind::joystick;
    device.attached = true;
    physicals_.push_back(device);
    return device.number;
}

void ozSysInputCore::detach_joystick(uint32_t number) {
    ozSysPhysical* device = physical(number);
    if (!device || device->kind != ozSysPhysicalKind::joystick) return;
    // The record stays in the list with its number and identity, so attach_joystick can find it
    // again. Only the mark changes, and acquire answers unplugged from now on.
    device->attached = false;
    for (ozSysCoreDevice* object : devices_)
        if (object->number() == number) object->lose();
}

void ozSysInputCore::joystick_axis(uint32_t number, int axis, uint32_t value) {
    ozSysPhysical* device = physical(number);
    // An axis must lie within both the format's eight and the count the device reported, because
    // has_object knows no other and a map could not name it.
    if (!device || axis < 0 || axis >= oz_sys_joy_axes || axis >= device->axes) return;
    if (device->axis[axis] == value) return;  // changes only
    device->axis[axis] = value;
    const uint32_t offset = oz_sys_joy_axis0 + 4u * uint32_t(axis);
    deliver(number, offset, oz_sys_object_axis | offset, value);
}

void ozSysInputCore::joystick_button(uint32_t number, int button, bool down) {
    ozSysPhysical* device = physical(number);
    if (!device || button < 0 || button >= oz_sys_joy_buttons || button >= device->buttons) return;
    // State is kept per button, and a report that changes nothing ends here, as with axes and
    // hats. A backend may therefore send its whole state again without filling the buffers.
    if (device->button[button] == (down ? 0x80 : 0)) return;
    device->button[button] = down ? 0x80 : 0;
    const uint32_t offset = oz_sys_joy_button0 + uint32_t(button);
    deliver(number, offset, oz_sys_object_button | offset, down ? 0x80u : 0u);
}

void ozSysInputCore::joystick_hat(uint32_t number, int hat, uint32_t hundredths) {
    ozSysPhysical* device = physical(number);
    if (!device || hat < 0 || hat >= oz_sys_joy_hats || hat >= device->hats) return;
    if (device->hat[hat] == hundredths) return;
    device->hat[hat] = hundredths;
    const uint32_t offset = oz_sys_joy_hat0 + 4u * uint32_t(hat);
    deliver(number, offset, oz_sys_object_hat | offset, hundredths);
}

// Regaining the focus only sets the mark. Owners of foreground devices then have to acquire again,
// which their first input_lost answer tells them.
void ozSysInputCore::focus(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    if (focused) return;
    // Foreground devices are taken away with the focus; keys held then are
    // let go.
    for (ozSysCoreDevice* device : devices_)
        if (device->cooperation() & oz_sys_foreground) device->lose();
    // A release that happens in another window may never be reported here. Without this a key held
    // during the switch would still read as down afterwards.
    std::memset(keys_, 0, sizeof keys_);
    std::memset(held_off_, 0, sizeof held_off_);
    update_exclusive_mouse();
}

// The mouse counts as exclusive while at least one object of it is acquired with both the
// exclusive and the foreground flag. The hook exclusive_mouse is called only when that answer
// changes, so it is harmless to call this after every acquire, unacquire, loss of focus or
// destruction.
void ozSysInputCore::update_exclusive_mouse() {
    bool on = false;
    for (ozSysCoreDevice* device : devices_) {
        if (device->number() == 2 && device->is_acquired() && (device->cooperation() & oz_sys_exclusive) &&
            (device->cooperation() & oz_sys_foreground))
            on = true;
    }
    if (on != exclusive_) {
        exclusive_ = on;
        exclusive_mouse(on);
    }
}

// ---- objects ----

bool ozSysInputCore::has_object(const ozSysPhysical& device, uint32_t object) {
    // Decides whether an identifier names something this device really has. Saved maps are passed
    // through it because the file may name a button the stick attached now lacks: with 4 buttons,
    // offset 48 + 3 is accepted and 48 + 4 is not.
    const uint32_t offset = oz_sys_object_offset(object);
    switch (device.kind) {
        case ozSysPhysicalKind::keyboard:
            return oz_sys_object_kind(object) == oz_sys_object_key && offset < 256 && oz_sys_key_name(uint8_t(offset));
        case ozSysPhysicalKind::mouse:
            if (oz_sys_object_kind(object) == oz_sys_object_axis)
                return offset == oz_sys_mouse_x || offset == oz_sys_mouse_y || offset == oz_sys_mouse_wheel;
            return oz_sys_object_kind(object) == oz_sys_object_button && offset >= oz_sys_mouse_button0 &&
                   offset < oz_sys_mouse_button0 + uint32_t(device.buttons);
        case ozSysPhysicalKind::joystick:
            switch (oz_sys_object_kind(object)) {
                case oz_sys_object_axis:
                    // Axes lie four bytes apart, so the offset must divide evenly: 8 is the axis
                    // with index 2, while 9 or 10 name nothing.
                    return offset % 4 == 0 && offset / 4 < uint32_t(std::min(device.axes, oz_sys_joy_axes));
                case oz_sys_object_hat:
                    return offset >= oz_sys_joy_hat0 && offset % 4 == 0 &&
                           (offset - oz_sys_joy_hat0) / 4 < uint32_t(std::min(device.hats, oz_sys_joy_hats));
                case oz_sys_object_button:
                    return offset >= oz_sys_joy_button0 &&
                           offset - oz_sys_joy_button0 < uint32_t(std::min(device.buttons, oz_sys_joy_buttons));
                default: return false;
            }
    }
    return false;
}

uint32_t ozSysInputCore::offset_of(const ozSysPhysical&, uint32_t object) { return oz_sys_object_offset(object); }

std::string ozSysInputCore::object_name(const ozSysPhysical& device, uint32_t object) {
    // The lookups below rely on this test: it assures that the key has a name and that the axis
    // index stays inside kAxes.
    if (!has_object(device, object)) return {};
    const uint32_t offset = oz_sys_object_offset(object);
    char text[64];
    switch (device.kind) {
        case ozSysPhysicalKind::keyboard: {
            const char* name = oz_sys_key_name(uint8_t(offset));
            return name + 1;  // without the "K"
        }
        case ozSysPhysicalKind::mouse:
            if (offset == oz_sys_mouse_x) return "X axis";
            if (offset == oz_sys_mouse_y) return "Y axis";
            if (offset == oz_sys_mouse_wheel) return "Wheel";
            std::snprintf(text, sizeof text, "Button %u", offset - oz_sys_mouse_button0);
            return text;
        case ozSysPhysicalKind::joystick: {
            static const char* const kAxes[oz_sys_joy_axes] = {"X axis",          "Y axis",          "Z axis",
                                                               "X rotation",      "Y rotation",      "Z rotation",
                                                               "Slider 0",        "Slider 1"};
            switch (oz_sys_object_kind(object)) {
                case oz_sys_object_axis: return kAxes[offset / 4];
                case oz_sys_object_hat: std::snprintf(text, sizeof text, "Hat %u", (offset - oz_sys_joy_hat0) / 4); return text;
                default: std::snprintf(text, sizeof text, "Button %u", offset - oz_sys_joy_button0); return text;
            }
        }
    }
    return {};
}

// ---- maps ----

std::vector<uint32_t> ozSysInputCore::default_map(const ozSysPhysical& device, const ozSysActionFormat& format) const {
    // Builds one entry per action, in the order of the format, with none for actions the device
    // cannot serve. It reads only the device records and the format, so the same devices always
    // give the same map.
    std::vector<uint32_t> map(format.action_count, oz_sys_object_none);
    if (!format.actions) return map;
    switch (device.kind) {
        case ozSysPhysicalKind::mouse:
            // Mouse semantics name their object by offset.
            for (uint32_t i = 0; i < format.action_count; ++i) {
                const uint32_t semantic = format.actions[i].semantic;
                if (!is_mouse_semantic(semantic)) continue;
                // The low byte of a mouse semantic is the offset itself. 0x82000208 asks for an
                // axis at 8, the wheel; 0x8200040C asks for a button at 12, the first one. An
                // object the mouse lacks leaves the action unmapped.
                const uint32_t object = kind_for_semantic(semantic) | (semantic & 0xFFu);
                if (has_object(device, object)) map[i] = object;
            }
            return map;
        case ozSysPhysicalKind::keyboard:
            for (uint32_t i = 0; i < format.action_count; ++i) {
                for (const KeyDefault& row : kKeyDefaults)
                    if (row.semantic == format.actions[i].semantic) map[i] = oz_sys_object_key | row.key;
            }
            return map;
        case ozSysPhysicalKind::joystick: break;
    }
    const int axes = std::min(device.axes, oz_sys_joy_axes);
    const int hats = std::min(device.hats, oz_sys_joy_hats);
    const int buttons = std::min(device.buttons, oz_sys_joy_buttons);
    std::vector<bool> axis_taken(size_t(axes), false), hat_taken(size_t(hats), false), button_taken(size_t(buttons), false);
    // Beside a throttle of its own, a stick leaves the throttle to it: the
    // axis it would give the throttle becomes its twist when it has none.
    int role_axis[oz_role_count];
    // A copy, because the change below depends on which other sticks are attached at the moment
    // and must not stick to the device's own record.
    std::copy(std::begin(device.role_axis), std::end(device.role_axis), role_axis);
    // Concerns sticks with an aileron and a throttle but no rudder, such as one with three axes.
    // With a separate throttle attached, axis 2 moves from throttle to rudder; without one the
    // roles stay as they are.
    if (role_axis[oz_role_aileron] >= 0 && role_axis[oz_role_rudder] < 0 && role_axis[oz_role_throttle] >= 0) {
        for (const ozSysPhysical& other : physicals_) {
            if (&other == &device || other.kind != ozSysPhysicalKind::joystick || !other.attached) continue;
            if (other.role_axis[oz_role_throttle] >= 0 && other.role_axis[oz_role_aileron] < 0) {
                role_axis[oz_role_rudder] = role_axis[oz_role_throttle];
                role_axis[oz_role_throttle] = -1;
                break;
            }
        }
    }
    // The axes of the roles and a pad's start button are kept for their actions.
    for (int axis : role_axis)
        if (axis >= 0 && axis < axes) axis_taken[size_t(axis)] = true;
    // Marked as taken so that next_free passes over it. With 10 buttons and start on 7, the other
    // actions get 0 to 6, then 8 and 9.
    if (device.start_button >= 0 && device.start_button < buttons) button_taken[size_t(device.start_button)] = true;
    // Takes the lowest entry still free and marks it, so no object is handed out twice. Answers -1
    // when all are gone, and the action then stays unmapped.
    auto next_free = [](std::vector<bool>& taken) -> int {
        for (size_t i = 0; i < taken.size(); ++i) {
            if (!taken[i]) {
                taken[i] = true;
                return int(i);
            }
        }
        return -1;
    };
    bool role_used[oz_role_count] = {};
    for (uint32_t i = 0; i < format.action_count; ++i) {
        const uint32_t semantic = format.actions[i].semantic;
        if (is_mouse_semantic(semantic)) continue;
        switch (kind_for_semantic(semantic)) {
            case oz_sys_object_axis: {
                const int role = role_of(semantic);
                int axis = -1;
                if (role >= 0) {
                    // Only the first action of a role gets its axis; a later one with the same
                    // role stays unmapped. A role without an axis does not fall back on a free one
                    // either, so on a two-axis stick the throttle action has no object.
                    if (!role_used[role] && role_axis[role] >= 0 && role_axis[role] < axes) axis = role_axis[role];
                    role_used[role] = true;
                } else {
                    axis = next_free(axis_taken);
                }
                if (axis >= 0) map[i] = oz_sys_object_axis | (oz_sys_joy_axis0 + 4u * uint32_t(axis));
                break;
            }
            case oz_sys_object_hat: {
                const int hat = next_free(hat_taken);
                if (hat >= 0) map[i] = oz_sys_object_hat | (oz_sys_joy_hat0 + 4u * uint32_t(hat));
                break;
            }
            default: {
                // A stick's throttle is its lever: its buttons go to the
                // actions after the throttle's keys.
                if (semantic == kSemanticThrottleDown || semantic == kSemanticThrottleUp) break;
                int button = -1;
                if (semantic == kSemanticMenu)
                    button = device.start_button >= 0 && device.start_button < buttons ? device.start_button : -1;
                else
                    button = next_free(button_taken);
                if (button >= 0) map[i] = oz_sys_object_button | (oz_sys_joy_button0 + uint32_t(button));
                break;
            }
        }
    }
    return map;
}

// A saved map replaces the defaults as a whole. Actions it has no line for, cleared actions and
// objects the device no longer has all come out unmapped, and are not filled from default_map.
std::vector<uint32_t> ozSysInputCore::map_for(const ozSysPhysical& device, const ozSysActionFormat& format, uint32_t* how) {
    // Only the first call reads the file, and the action count of that call's format then limits
    // which lines are taken as entries of maps.
    load_saved_maps(format.action_count);
    auto it = saved_.find(std::string(format.map_id ? format.map_id : "") + " " + device.id);
    if (it == saved_.end()) {
        if (how) *how = oz_sys_how_default;
        return default_map(device, format);
    }
    if (how) *how = oz_sys_how_user;
    const std::vector<uint32_t>& saved = it->second.objects;
    std::vector<uint32_t> map(format.action_count, oz_sys_object_none);
    for (size_t i = 0; i < map.size() && i < saved.size(); ++i)
        if (has_object(device, saved[i])) map[i] = saved[i];
    return map;
}

// Loads first, so that a later load cannot mix lines of the file into the new map.
void ozSysInputCore::put_saved_map(const std::string& map_id, const std::string& device_id,
                                   const std::vector<uint32_t>& objects) {
    load_saved_maps(uint32_t(objects.size()));
    SavedMap& map = saved_[map_id + " " + device_id];
    map.objects = objects;
    // The lines as read belong to the old map. With them gone, write_maps_to writes this map from
    // its objects instead.
    map.lines.clear();
}

// Leaves the device without a saved map, so map_for goes back to the defaults. Dropping a map that
// does not exist changes nothing. The count of 0 matters only if nothing was loaded yet, and the
// editor has already loaded through map_for in its constructor.
void ozSysInputCore::drop_saved_map(const std::string& map_id, const std::string& device_id) {
    load_saved_maps(0);
    saved_.erase(map_id + " " + device_id);
}

namespace {

// The map file opened for reading: null (and nothing read) when there is
// none, or when what stands under its name is no plain file or does not
// open, which *refused tells; *kept tells that a plain file stands there all
// the same, which no save may replace unread.
FILE* open_map_file(const std::string& name, bool* refused, bool* kept) {
    *refused = *kept = false;
    // Follows links, so it tells what the name finally leads to. The lstat further down looks at
    // the link itself, which is how a link to nothing is told from no file.
    struct stat standing{};
    // Through a link to a plain file (a player may keep his settings as
    // links), never from anything else: a named pipe would be waited on
    // for ever, a device read without end.
    if (::stat(name.c_str(), &standing) != 0) {
        struct stat link{};
        // No file at all (nor a folder for one): no map was saved yet. A
        // link to nothing, or a name that cannot be looked at, is told.
        *refused = (errno != ENOENT && errno != ENOTDIR) || ::lstat(name.c_str(), &link) == 0;
        return nullptr;
    }
    *refused = true;
    if (!S_ISREG(standing.st_mode)) return nullptr;
    *kept = true;
    // What stands under the name can change between the look above and this open. O_NONBLOCK keeps
    // the open from waiting if it has become a named pipe, and the fstat below checks the kind
    // again on the open file itself.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat opened{};
    FILE* file = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    *refused = *kept = false;
    return file;
}

}  // namespace

// The map file: one line per mapped action, "<map> <device> <action> <object>",
// the object in hexadecimal or "-" for an action the player cleared.
void ozSysInputCore::load_saved_maps(uint32_t actions) {
    if (maps_loaded_) return;
    // Set before anything can fail, so a file that is missing or refused is not tried again and
    // its refusal is reported only once.
    maps_loaded_ = true;
    const std::string name = oz_sys_map_file();
    if (name.empty()) return;
    FILE* file = open_map_file(name, &map_file_refused_, &map_file_kept_);
    if (!file) return;
    // A test's own stream over it (oz_sys_set_map_reading).
    if (g_map_reading) {
        // The hook takes over the stream. When it answers one, only that one is read and closed
        // here; when it answers null the original is closed and the file counts as unread and not
        // to be replaced.
        FILE* const own = g_map_reading(file);
        if (!own) {
            std::fclose(file);
            map_file_refused_ = map_file_kept_ = true;
            return;
        }
        file = own;
    }
    // Each line is taken by its length, whatever bytes it holds (a NUL among
    // them), so that no line runs into the next.
    char* buffer = nullptr;
    // getline enlarges the buffer as needed and uses it again for every line, so it is freed once,
    // after the loop.
    size_t capacity = 0;
    ssize_t got = 0;
    while ((got = ::getline(&buffer, &capacity, file)) >= 0) {
        std::string text(buffer, size_t(got));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Empty lines and comments are not remembered, so a save drops them; the heading is
        // written anew each time.
        if (text.empty() || text[0] == '#') continue;
        // A line with a NUL is not of the map file's form: kept as it stands.
        if (std::memchr(text.data(), 0, text.size())) {
            foreign_lines_.push_back(std::move(text));
            continue;
        }
        char map_id[128], device_id[160], action_text[16], object_text[16];
        char tail = 0;
        // A word as long as its field may have been cut: such a line is not ours.
        if (std::sscanf(text.c_str(), "%127s %159s %15s %15s %c", map_id, device_id, action_text, object_text, &tail) != 4 ||
            std::strlen(map_id) >= sizeof map_id - 1 || std::strlen(device_id) >= sizeof device_id - 1 ||
            std::strlen(action_text) >= sizeof action_text - 1 || std::strlen(object_text) >= sizeof object_text - 1) {
            // Lines that cannot be understood are put aside and written back by write_maps_to, so
            // a save does not lose them. A fifth word also leads here, because the last conversion
            // then makes the count 5.
            foreign_lines_.push_back(std::move(text));
            continue;
        }
        // An action the format does not have is no entry of a map: the line
        // is kept as it stands, and a map never grows past the actions.
        char* action_end = nullptr;
        const unsigned long action = std::strtoul(action_text, &action_end, 10);
        // Only plain decimal numbers count. The digit test refuses a sign, which strtoul would
        // accept and turn -1 into a huge number, and with 20 actions the highest index taken is
        // 19.
        if (!action_end || *action_end != '\0' || action_end == action_text || !std::isdigit(uint8_t(action_text[0])) ||
            action >= actions) {
            foreign_lines_.push_back(std::move(text));
            continue;
        }
        uint32_t object = oz_sys_object_none;
        // A cleared action keeps its line with "-", which stores none in the map. That differs
        // from having no map at all: the device still counts as one with a map of the player's.
        if (std::strcmp(object_text, "-") != 0) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(object_text, &end, 16);
            if (!end || *end != '\0' || value > 0xFFFFFFFFul) {
                foreign_lines_.push_back(std::move(text));
                continue;
            }
            object = uint32_t(value);
        }
        SavedMap& map = saved_[std::string(map_id) + " " + device_id];
        // The map grows just to the highest action named. Lines for actions 0 and 3 give four
        // entries with 1 and 2 as none, and map_for fills up to the full count. If an action is
        // named twice the later line wins.
        if (map.objects.size() <= action) map.objects.resize(action + 1, oz_sys_object_none);
        map.objects[action] = object;
        map.lines.push_back(std::move(text));
    }
    // A read that failed part way: what was not read is the player's yet.
    if (std::ferror(file)) map_file_refused_ = map_file_kept_ = true;
    std::free(buffer);
    std::fclose(file);
}

namespace {

// Makes each folder of the path's directory part; the error of the first
// that cannot be made (0 when all stand).
int make_parent_folders(const std::string& path) {
    // Starts after the leading slash and makes the outermost folder first. For /a/b/maps.txt it
    // makes /a and /a/b; the last part is never made as a folder. A folder that exists already is
    // no error.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace

bool ozSysInputCore::write_saved_maps() {
    load_saved_maps(0);
    // Set in advance, so each early return leaves it standing. It is cleared only after the whole
    // save has worked, and until then set_action_map answers settings_not_saved.
    save_failed_ = true;
    const std::string name = oz_sys_map_file();
    if (name.empty()) {
        save_failure_ = "The device maps could not be saved: there is no config folder (HOME is not set)";
        return false;
    }
    std::string failure;
    // Stops before anything is written. The maps in memory lack what could not be read, and
    // writing them would replace the player's file with less than it held.
    if (map_file_kept_) {
        save_failure_ = "The device maps could not be saved to " + name +
                        ": the file there could not be read, and is kept as it stands";
        return false;
    }
    if (!write_maps_to(name, &failure)) {
        save_failure_ = "The device maps could not be saved to " + name + ": " + failure;
        return false;
    }
    save_failed_ = false;
    save_failure_.clear();
    return true;
}

bool ozSysInputCore::write_maps_to(const std::string& name, std::string* failure) {
    if (const int error = make_parent_folders(name)) {
        *failure = ozSysDialog::system_error_text(error);
        return false;
    }
    // The maps are written beside the real file and renamed over it only when every write and the
    // close have worked. A failure at any step leaves the old file as it was. Both names lie in
    // one folder, since rename does not cross file systems.
    const std::string temporary = name + ".new";
    // Under way until the temporary is renamed or removed (see ozSysFile).
    struct Saving {
        Saving() { oz_sys_save_begins(); }
        ~Saving() { oz_sys_save_ends(); }
    } saving;
    // Made new for this save alone, never through a link (see ozSysFile).
    FILE* file = ozSysFile::create_new_host(temporary, 0644);
    if (!file) {
        *failure = ozSysDialog::system_error_text(errno);
        return false;
    }
    // The writes below are chained through this flag: after the first failure the rest are
    // skipped, so errno still belongs to the write that failed.
    bool good = std::fputs("# Brenvolta device maps: <map> <device> <action> <object>\n", file) >= 0;
    // A line as it was read, every byte of it.
    const auto put_line = [file](const std::string& line) {
        return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF;
    };
    for (const std::string& line : foreign_lines_) good = good && put_line(line);
    // A map as it was read, or the dialog's map with an entry an action.
    for (const auto& [key, map] : saved_) {
        for (const std::string& line : map.lines) good = good && put_line(line);
        // A map is written one way or the other, never both. Maps of sticks not attached now keep
        // their lines, since the editor does not touch them, and come back unchanged.
        if (!map.lines.empty()) continue;
        for (size_t i = 0; i < map.objects.size(); ++i) {
            if (map.objects[i] == oz_sys_object_none)
                good = good && std::fprintf(file, "%s %zu -\n", key.c_str(), i) >= 0;
            else
                good = good && std::fprintf(file, "%s %zu %08x\n", key.c_str(), i, map.objects[i]) >= 0;
        }
    }
    // Taken before fclose, which may change errno.
    int error = good ? 0 : errno;
    // The close runs in any case and its answer counts, because buffered data may reach the disk
    // only here and a full disk shows no earlier. An error already noted is not overwritten.
    if (std::fclose(file) != 0 && good) {
        good = false;
        error = errno;
    }
    if (good && std::rename(temporary.c_str(), name.c_str()) != 0) {
        good = false;
        error = errno;
    }
    if (!good) {
        ::unlink(temporary.c_str());
        *failure = ozSysDialog::system_error_text(error ? error : EIO);
    }
    return good;
}

// ---- the map editor ----

ozSysMapEditor::ozSysMapEditor(ozSysInputCore& core, const ozSysActionFormat& format)
    : core_(core), map_id_(format.map_id ? format.map_id : "") {
    // Copies the actions, but their names are still the caller's strings, so those must outlive
    // the editor.
    for (uint32_t i = 0; i < format.action_count; ++i) actions_.push_back(format.actions[i]);
    // Joysticks first, as the enumeration finds them, then keyboard and mouse.
    for (const ozSysPhysical& device : core.physicals())
        if (device.kind == ozSysPhysicalKind::joystick && device.attached) devices_.push_back(&device);
    devices_.push_back(core.physical(1));
    devices_.push_back(core.physical(2));
    // devices_, maps_ and user_ run side by side: one index means the same device in all three.
    // The maps are copies, so a cancelled dialog has nothing to undo.
    for (const ozSysPhysical* device : devices_) {
        uint32_t how = 0;
        maps_.push_back(core.map_for(*device, format, &how));
        user_.push_back(how == oz_sys_how_user);
    }
}

// Unlike the other questions below, which answer with an empty value for a bad index, this one
// throws std::out_of_range. Ask with an index known to exist.
const ozSysPhysical& ozSysMapEditor::device(size_t index) const { return *devices_.at(index); }

const char* ozSysMapEditor::action_name(size_t action) const {
    return action < actions_.size() && actions_[action].name ? actions_[action].name : "";
}

uint32_t ozSysMapEditor::action_semantic(size_t action) const {
    return action < actions_.size() ? actions_[action].semantic : 0;
}

uint32_t ozSysMapEditor::object(size_t device, size_t action) const {
    if (device >= maps_.size() || action >= maps_[device].size()) return oz_sys_object_none;
    return maps_[device][action];
}

bool ozSysMapEditor::is_user_map(size_t device) const { return device < user_.size() && user_[device]; }

// Answers the number of devices when none has this number, so a caller has to compare before using
// the result as an index.
size_t ozSysMapEditor::index_of(uint32_t number) const {
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i]->number == number) return i;
    return devices_.size();
}

// Applies the same rules as assign without a particular object: true when the device has at least
// one object that assign would accept for the action. Keys count as buttons, and an axis action is
// therefore never offered on the keyboard.
bool ozSysMapEditor::offers(size_t device, size_t action) const {
    if (device >= devices_.size() || action >= actions_.size()) return false;
    const ozSysPhysical& physical = *devices_[device];
    const uint32_t semantic = actions_[action].semantic;
    if (is_mouse_semantic(semantic) != (physical.kind == ozSysPhysicalKind::mouse)) return false;
    const uint32_t wanted = kind_for_semantic(semantic);
    for (uint32_t object : ozSysCoreDevice::objects_of(physical)) {
        uint32_t kind = oz_sys_object_kind(object);
        if (kind == oz_sys_object_key) kind = oz_sys_object_button;
        if (kind == wanted) return true;
    }
    return false;
}

// Checks everything before it changes anything, so a refusal leaves the map as it was. It refuses
// an object the device lacks, one of the wrong kind, and a mouse action on another device or the
// reverse.
bool ozSysMapEditor::assign(size_t device, size_t action, uint32_t object) {
    if (device >= devices_.size() || action >= actions_.size()) return false;
    const ozSysPhysical& physical = *devices_[device];
    if (!ozSysInputCore::has_object(physical, object)) return false;
    const uint32_t semantic = actions_[action].semantic;
    // Mouse actions belong to the mouse, the others to every other device.
    if (is_mouse_semantic(semantic) != (physical.kind == ozSysPhysicalKind::mouse)) return false;
    uint32_t wanted = kind_for_semantic(semantic);
    uint32_t kind = oz_sys_object_kind(object);
    if (kind == oz_sys_object_key) kind = oz_sys_object_button;
    if (kind != wanted) return false;
    // An object serves one action per device. If button 53 belonged to action 2 and is given to
    // action 5, action 2 becomes unmapped. The new entry is written after this loop, so giving an
    // action the object it already has keeps it.
    for (uint32_t& other : maps_[device])
        if (other == object) other = oz_sys_object_none;
    maps_[device][action] = object;
    user_[device] = true;
    return true;
}

void ozSysMapEditor::clear(size_t device, size_t action) {
    if (device >= devices_.size() || action >= actions_.size()) return;
    // Clearing is a choice of the player's, so the map is marked as his and the action is saved
    // with "-" instead of falling back to its default.
    maps_[device][action] = oz_sys_object_none;
    user_[device] = true;
}

void ozSysMapEditor::defaults(size_t device) {
    if (device >= devices_.size()) return;
    // A format for this call alone: default_map reads only the actions and their count, so the
    // other fields can stay at their initial values.
    ozSysActionFormat format;
    format.action_count = uint32_t(actions_.size());
    format.actions = actions_.data();
    maps_[device] = core_.default_map(*devices_[device], format);
    // Makes save drop the stored map instead of writing the defaults out. The device then follows
    // default_map afresh each time, for instance when a separate throttle is attached later.
    user_[device] = false;
}

// Brings the core's maps up to date first and then writes the file. The new maps hold in the core
// even when the write fails; the answer is false then and failure gives the reason.
bool ozSysMapEditor::save() {
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (user_[i])
            core_.put_saved_map(map_id_, devices_[i]->id, maps_[i]);
        else
            core_.drop_saved_map(map_id_, devices_[i]->id);
    }
    return core_.write_saved_maps();
}

// The text of the last failed save, kept in the core and emptied by the next one that works. It is
// a reference into the core, so copy it if it has to last beyond another save.
const std::string& ozSysMapEditor::failure() const { return core_.save_failure(); }
