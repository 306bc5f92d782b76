// The SDL backend of the input devices: keyboard, mouse and joystick events
// of the one event pump feed the device core; joysticks come and go with
// SDL's device events.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ozSysInputCore.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlInput.h"
#include "platform/sdl/ozSdlKeys.h"
#include "platform/sdl/ozSdlWindow.h"

namespace {

// SDL types with no case of their own, the unknown type among them, become the limited joystick,
// so each opened device has a type word.
uint32_t type_word_of(SDL_JoystickType type) {
    switch (type) {
        case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return 0x0217;    // flight controller, joystick
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return 0x0215;  // gamepad, standard
        case SDL_JOYSTICK_TYPE_WHEEL: return 0x0216;           // steering wheel
        case SDL_JOYSTICK_TYPE_THROTTLE: return 0x081C;        // supplemental, throttle
        default: return 0x0114;                                // joystick, limited
    }
}

// A hat direction as an angle clockwise from up, in hundredths of a degree: right-down is 135
// degrees, hence 13500. The centred hat, and any mix of bits that is no direction, gives
// oz_sys_hat_centred, which must stay distinct from 0 because 0 means up.
uint32_t hundredths_of(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return oz_sys_hat_centred;
    }
}

// SDL counts left, middle, right as 1, 2, 3, while the core's order here is left, right, middle,
// so subtracting one would swap the last two. A button beyond the fifth gives -1.
int mouse_button_of(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

class ozSdlInput : public ozSysInputCore {
public:
    ozSdlInput() {
        // Without this hint SDL ignores joystick presses and motion while none of its windows has
        // the keyboard focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        oz_sdl_events_ready();
        // A failure here costs only the joysticks: keyboard and mouse events still arrive through
        // the handler. The flag keeps later device events from opening anything and the destructor
        // from quitting a subsystem that never started.
        joysticks_ready_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
        if (!joysticks_ready_) std::fprintf(stderr, "joysticks unavailable: %s\n", SDL_GetError());
        if (joysticks_ready_) {
            // SDL also queues an added event for devices present at the start; open_joystick knows
            // them by their instance and ignores the repeat.
            for (int index = 0; index < SDL_NumJoysticks(); ++index) open_joystick(index);
        }
        handler_ = oz_sdl_add_handler([this](const SDL_Event& event) { handle(event); });
    }

protected:
    ~ozSdlInput() override {
        // The handler holds a bare pointer to this object, so it goes first, before the state it
        // uses is torn down. The joysticks are closed while their subsystem still runs.
        oz_sdl_remove_handler(handler_);
        if (relative_) SDL_SetRelativeMouseMode(SDL_FALSE);
        for (Joy& joy : joys_) SDL_JoystickClose(joy.handle);
        joys_.clear();
        if (joysticks_ready_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    ozSysInputResult run_dialog(ozSysMapEditor& editor, const ozSysConfigParams& params) override {
        return oz_sdl_config_dialog(editor, params, *this);
    }

    void exclusive_mouse(bool on) override {
        // The click that asks for the configuration dialog is still held as
        // the mouse is let go: its release is waited for first.
        if (!on && focused()) oz_sdl_wait_for_release(true, false);
        // Remembered so that the destructor gives the pointer back if the mouse is still held
        // then.
        relative_ = on;
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }

private:
    // Ties SDL's side of an open joystick to the core's: events name the instance, the core's
    // calls take the number. The handle is owned here and closed on removal or in the destructor.
    struct Joy {
        SDL_Joystick* handle;
        SDL_JoystickID instance;
        uint32_t number;
    };

    // The pointer leads into joys_ and holds only until a joystick is added or removed. Null means
    // the device is not open, and handle then drops its event.
    Joy* joy_of(SDL_JoystickID instance) {
        for (Joy& joy : joys_)
            if (joy.instance == instance) return &joy;
        return nullptr;
    }

    // The identity under which a device's maps are kept: its GUID, and a
    // count among attached devices of the same GUID.
    std::string identity_for(const char* guid) {
        // Two sticks of the same GUID G become G#0 and G#1. If the first is unplugged, its entry
        // no longer counts as attached, so the next such stick gets G#0 again, and with it the
        // maps kept under that name.
        for (int k = 0;; ++k) {
            const std::string id = std::string(guid) + "#" + std::to_string(k);
            bool taken = false;
            for (const ozSysPhysical& device : physicals())
                if (device.id == id && device.attached) taken = true;
            if (!taken) return id;
        }
    }

    void open_joystick(int index) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
        // A negative instance means the index no longer names a device; a known one means the
        // joystick is already open.
        if (instance < 0 || joy_of(instance)) return;
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        if (!handle) return;
        ozSysPhysical device;
        // A GUID is written as 32 hex digits and a closing zero.
        char guid[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(handle), guid, sizeof guid);
        device.id = identity_for(guid);
        const char* name = SDL_JoystickName(handle);
        device.name = name ? name : "Joystick";
        device.type_word = type_word_of(SDL_JoystickGetType(handle));
        device.axes = SDL_JoystickNumAxes(handle);
        device.buttons = SDL_JoystickNumButtons(handle);
        device.hats = SDL_JoystickNumHats(handle);
        // SDL reports a failed count as a negative number; it is taken as none.
        if (device.axes < 0) device.axes = 0;
        if (device.buttons < 0) device.buttons = 0;
        if (device.hats < 0) device.hats = 0;
        // Roles and present state are filled in before attach_joystick, so the core starts from
        // where the controls really are rather than waiting for each to move.
        set_roles(index, device);
        // SDL's -32768..32767 is shifted to 0..65535, so a centred axis reads 32768; handle shifts
        // motion events the same way. Controls beyond the core's limits are not read.
        for (int a = 0; a < device.axes && a < oz_sys_joy_axes; ++a)
            device.axis[a] = uint32_t(int32_t(SDL_JoystickGetAxis(handle, a)) + 32768);
        for (int b = 0; b < device.buttons && b < oz_sys_joy_buttons; ++b)
            device.button[b] = SDL_JoystickGetButton(handle, b) ? 0x80 : 0;
        for (int h = 0; h < device.hats && h < oz_sys_joy_hats; ++h)
            device.hat[h] = hundredths_of(SDL_JoystickGetHat(handle, h));
        const uint32_t number = attach_joystick(device);
        joys_.push_back({handle, instance, number});
    }

    // Which axes the default map gives the flight roles: a pad by its
    // controller layout, a stick or a throttle as the core has them.
    static void set_roles(int index, ozSysPhysical& device) {
        if (SDL_IsGameController(index)) {
            // The pad is opened only to read its bindings and closed again; the joystick handle of
            // open_joystick stays open on its own. If it cannot be opened as a pad, it gets the
            // stick roles below.
            if (SDL_GameController* pad = SDL_GameControllerOpen(index)) {
                const SDL_GameControllerAxis axes[oz_role_count] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                                    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
                for (int role = 0; role < oz_role_count; ++role) {
                    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(pad, axes[role]);
                    // The bind's value is a union, so the axis may be read only when the type says
                    // axis. A role bound otherwise keeps the value it had.
                    if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS) device.role_axis[role] = bind.value.axis;
                }
                const SDL_GameControllerButtonBind start = SDL_GameControllerGetBindForButton(pad, SDL_CONTROLLER_BUTTON_START);
                if (start.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON) device.start_button = start.value.button;
                SDL_GameControllerClose(pad);
                return;
            }
        }
        oz_sys_stick_roles(device);
    }

    void close_joystick(SDL_JoystickID instance) {
        for (auto it = joys_.begin(); it != joys_.end(); ++it) {
            if (it->instance == instance) {
                // The core is told first, while the entry with its number still exists. Erasing
                // invalidates the iterator, hence the return straight after it.
                detach_joystick(it->number);
                SDL_JoystickClose(it->handle);
                joys_.erase(it);
                return;
            }
        }
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The scancode names the key's place on the keyboard, so the layout chosen by the
                // user does not move the game's keys.
                key(oz_sdl_key_of(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION: motion(event.motion); break;
            case SDL_MOUSEWHEEL: {
                // With flipped ("natural") scrolling SDL reports the opposite sign; turning it
                // back makes one notch away from the user count the same on either setting.
                const int32_t sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                mouse_wheel(event.wheel.y * oz_sys_wheel_notch * sign);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                mouse_button(mouse_button_of(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_JOYAXISMOTION:
                if (Joy* joy = joy_of(event.jaxis.which))
                    joystick_axis(joy->number, event.jaxis.axis, uint32_t(int32_t(event.jaxis.value) + 32768));
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                if (Joy* joy = joy_of(event.jbutton.which))
                    joystick_button(joy->number, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
                break;
            case SDL_JOYHATMOTION:
                if (Joy* joy = joy_of(event.jhat.which)) joystick_hat(joy->number, event.jhat.hat, hundredths_of(event.jhat.value));
                break;
            case SDL_JOYDEVICEADDED:
                // For an added device, which is a device index; for a removed one, as for the
                // other joystick events, it is the instance.
                if (joysticks_ready_) open_joystick(event.jdevice.which);
                break;
            case SDL_JOYDEVICEREMOVED: close_joystick(event.jdevice.which); break;
            case SDL_WINDOWEVENT:
                // Focus coming to or leaving the dialog's own window does not count as the game's
                // focus.
                if (oz_sdl_is_dialog_window(event.window.windowID)) break;
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus(true);
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus(false);
                break;
            default: break;
        }
    }

    // Motion on a window that shows its picture scaled counts in picture
    // pixels, the parts of a pixel kept for the next motion. Scripted
    // motions count picture pixels already.
    void motion(const SDL_MouseMotionEvent& event) {
        ozSysPictureFit fit;
        if (event.which == oz_sdl_scripted_mouse || !oz_sdl_picture_fit(event.windowID, &fit)) {
            mouse_move(event.xrel, event.yrel);
            return;
        }
        // With a window at twice the picture's size, two motions of 3 are 1.5 picture pixels each:
        // the first sends 1 and keeps 0.5, the second makes 2.0 and sends 2. Without the rest,
        // slow motion would be lost.
        rest_x_ += fit.picture_dx(event.xrel);
        rest_y_ += fit.picture_dy(event.yrel);
        // The cast cuts towards zero, so leftward and upward motion keeps a negative rest and
        // behaves like its opposite.
        const int32_t dx = int32_t(rest_x_), dy = int32_t(rest_y_);
        rest_x_ -= dx;
        rest_y_ -= dy;
        mouse_move(dx, dy);
    }

    int handler_ = 0;
    double rest_x_ = 0.0, rest_y_ = 0.0;
    bool joysticks_ready_ = false;
    bool relative_ = false;
    std::vector<Joy> joys_;
};

}  // namespace

ozSysInputResult oz_sdl_create_input(ozSysInput** out) {
    *out = new ozSdlInput();
    // Joysticks that failed to start are not an error here: the constructor has reported them on
    // stderr, and the device works without them.
    return ozSysInputResult::ok;
}
