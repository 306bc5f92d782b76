/*
 * Plays input from a text script as if it came from real devices. Lines come from the file named
 * in OZ_SCRIPT or singly through oz_sdl_script_add; parse turns each into an Event, and the events
 * wait in one static Script sorted by frame. The inject function, registered with
 * oz_sdl_set_injector, plays those that are due as SDL events or as virtual joystick state.
 * Loading starts by clearing the former script, and the joystick is attached only while loading.
 * The shared state has no lock.
 */
#include "platform/sdl/ozSdlScript.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ozSysBench.h"
#include "platform/ozSysInput.h"
#include "platform/ozSysKeys.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlKeys.h"

namespace {

// Chosen by parse and acted on by push, which has one case for each; a new kind needs both, and a
// meaning for the two numbers in Event.
enum class Kind {
    close,
    activate,
    minimize,
    restore,
    character,
    key,
    mouse_move,
    mouse_button,
    mouse_wheel,
    joy_axis,
    joy_button,
    joy_hat
};

// A line already checked by parse, so push uses its numbers without testing their ranges.
struct Event {
    // Counted from 1; the event is due once the injector's frame number reaches it.
    uint32_t frame;
    Kind kind;
    // By kind: the activate flag, code point, engine key number, x distance, button, wheel
    // notches, axis or hat angle.
    int32_t a = 0;
    // The y distance, 1 for down and 0 for up, or the axis value from 0 to 65535; unused by the
    // other kinds.
    int32_t b = 0;
};

struct Script {
    // Ordered by frame, with lines of the same frame in the order they were given. Played events
    // stay in the list.
    std::vector<Event> events;
    // Index of the first event not yet played; insertions must not go before it.
    size_t next = 0;
    // Counts refused file lines only; a line refused by oz_sdl_script_add is not counted.
    int errors = 0;
    // Null when the script has no joystick events or attaching failed; joystick events are then
    // dropped.
    SDL_Joystick* joystick = nullptr;
    bool joystick_system = false;  // the joystick subsystem was started for it
    // Running sum of the scripted distances from 0, 0. It is neither the real pointer position nor
    // limited to the window.
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    // SDL button mask, sent along with each motion.
    uint32_t mouse_buttons = 0;
    Uint16 modifiers = 0;  // held shift, control and alt keys
};

// The one instance, built on first use so that it does not depend on the order in which statics
// are initialised.
Script& script() {
    static Script s;
    return s;
}

// A whole decimal number in the range, or false.
bool read_int(const char* text, long low, long high, int32_t* out) {
    if (!text) return false;
    // strtol sets errno on overflow but does not reset it after success.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses "abc" (nothing read), "12x" (text left over) and values out of range; the range is
    // tested before narrowing to 32 bits.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    *out = int32_t(value);
    return true;
}

// Accepts exactly "down" and "up", and leaves the output alone otherwise.
bool read_state(const char* text, int32_t* down) {
    if (!text) return false;
    if (std::strcmp(text, "down") == 0) *down = 1;
    else if (std::strcmp(text, "up") == 0) *down = 0;
    else return false;
    return true;
}

// One line into an event; the problem's text when it cannot be read.
const char* parse(char* line, Event* event) {
    // strtok_r cuts the line in place, so the caller's buffer is altered and the words point into
    // it. On a problem the event may be partly filled and must be thrown away.
    char* save = nullptr;
    const char* frame = strtok_r(line, " \t\r\n", &save);
    const char* name = strtok_r(nullptr, " \t\r\n", &save);
    const char* w[4];
    for (const char*& word : w) word = strtok_r(nullptr, " \t\r\n", &save);
    // Frame, name and four words fit; a seventh word is refused.
    if (strtok_r(nullptr, " \t\r\n", &save)) return "too many words";
    int32_t number = 0;
    if (!read_int(frame, 1, 0x7FFFFFFF, &number)) return "the frame is not a count from 1";
    event->frame = uint32_t(number);
    if (!name) return "no event";
    // True when exactly n words follow the name. The unused entries of w are null, so words(2)
    // needs the first two set and the last two null.
    auto words = [&](int n) {
        for (int i = 0; i < 4; ++i)
            if ((w[i] != nullptr) != (i < n)) return false;
        return true;
    };
    // Name and count are tested together, so "5 close 1" falls through to the final message.
    if (std::strcmp(name, "close") == 0 && words(0)) {
        event->kind = Kind::close;
    } else if (std::strcmp(name, "activate") == 0 && words(1)) {
        event->kind = Kind::activate;
        if (!read_int(w[0], 0, 1, &event->a)) return "activate takes 0 or 1";
    } else if (std::strcmp(name, "minimize") == 0 && words(0)) {
        event->kind = Kind::minimize;
    } else if (std::strcmp(name, "restore") == 0 && words(0)) {
        event->kind = Kind::restore;
    } else if (std::strcmp(name, "char") == 0 && words(1)) {
        event->kind = Kind::character;
        char* end = nullptr;
        errno = 0;
        const unsigned long code = std::strtoul(w[0], &end, 16);
        // Zero would make an empty text, and the surrogate range has no UTF-8 form. "E9" is
        // accepted as 0xE9.
        if (errno || !end || *end || end == w[0] || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return "char takes a hexadecimal code point";
        event->a = int32_t(code);
    } else if (std::strcmp(name, "key") == 0 && words(2)) {
        event->kind = Kind::key;
        const uint8_t key = oz_sys_key_from_name(w[0]);
        if (key == 0) return "no key has this name";
        // Some named keys have no SDL scancode; refusing them here keeps push from sending an
        // unknown one.
        if (oz_sdl_scancode_of(key) == SDL_SCANCODE_UNKNOWN) return "this key cannot be pressed here";
        event->a = key;
        if (!read_state(w[1], &event->b)) return "key takes down or up";
    } else if (std::strcmp(name, "mouse") == 0 && w[0]) {
        if (std::strcmp(w[0], "move") == 0 && words(3)) {
            event->kind = Kind::mouse_move;
            if (!read_int(w[1], -100000, 100000, &event->a) || !read_int(w[2], -100000, 100000, &event->b))
                return "mouse move takes two distances";
        } else if (std::strcmp(w[0], "button") == 0 && words(3)) {
            event->kind = Kind::mouse_button;
            // The range matches the five entries that sdl_button indexes without a check.
            if (!read_int(w[1], 0, 4, &event->a)) return "mouse button takes 0 to 4";
            if (!read_state(w[2], &event->b)) return "mouse button takes down or up";
        } else if (std::strcmp(w[0], "wheel") == 0 && words(2)) {
            event->kind = Kind::mouse_wheel;
            if (!read_int(w[1], -1000, 1000, &event->a)) return "mouse wheel takes a count of notches";
        } else {
            return "unknown mouse event";
        }
    } else if (std::strcmp(name, "joy") == 0 && w[0]) {
        if (std::strcmp(w[0], "axis") == 0 && words(3)) {
            event->kind = Kind::joy_axis;
            // The limit follows oz_sys_joy_axes while the message spells out 7, so the two must
            // change together.
            if (!read_int(w[1], 0, oz_sys_joy_axes - 1, &event->a)) return "joy axis takes an axis 0 to 7";
            if (!read_int(w[2], 0, 65535, &event->b)) return "joy axis takes a value 0 to 65535";
        } else if (std::strcmp(w[0], "button") == 0 && words(3)) {
            event->kind = Kind::joy_button;
            // Matches the 32 buttons given to the virtual joystick.
            if (!read_int(w[1], 0, 31, &event->a)) return "joy button takes 0 to 31";
            if (!read_state(w[2], &event->b)) return "joy button takes down or up";
        } else if (std::strcmp(w[0], "hat") == 0 && words(2)) {
            event->kind = Kind::joy_hat;
            // -1 centres the hat; 35999 is the last step before a full circle.
            if (!read_int(w[1], -1, 35999, &event->a)) return "joy hat takes hundredths of a degree or -1";
        } else {
            return "unknown joy event";
        }
    } else {
        return "unknown event or wrong number of words";
    }
    return nullptr;
}

// Searches the ids from 1 to 255 for the first window not marked "oz_dialog", so scripted input
// goes to the game even while a dialog is open. Gives 0 when there is none.
Uint32 game_window_id() {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && !SDL_GetWindowData(window, "oz_dialog")) return id;
    }
    return 0;
}

// Only the notification is queued; the real window keeps its state and focus. SDL copies the
// event, so a local one will do.
void push_window(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = game_window_id();
    event.window.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

// Encodes the code point as UTF-8 in one to four bytes: 0xE9 becomes C3 A9 and 0x20AC becomes E2
// 82 AC. The zeroed event supplies the terminator. No key event goes with it, just as a key line
// produces no text.
void push_text(uint32_t code) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = game_window_id();
    char* t = event.text.text;
    if (code < 0x80) {
        t[0] = char(code);
    } else if (code < 0x800) {
        t[0] = char(0xC0 | (code >> 6));
        t[1] = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        t[0] = char(0xE0 | (code >> 12));
        t[1] = char(0x80 | ((code >> 6) & 0x3F));
        t[2] = char(0x80 | (code & 0x3F));
    } else {
        t[0] = char(0xF0 | (code >> 18));
        t[1] = char(0x80 | ((code >> 12) & 0x3F));
        t[2] = char(0x80 | ((code >> 6) & 0x3F));
        t[3] = char(0x80 | (code & 0x3F));
    }
    SDL_PushEvent(&event);
}

// Left and right keys have separate bits, so releasing one shift leaves the other held.
Uint16 modifier_of(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        case SDL_SCANCODE_RALT: return KMOD_RALT;
        default: return 0;
    }
}

// Script buttons count left, right, middle, while SDL numbers middle before right; the table makes
// the swap.
Uint8 sdl_button(int32_t n) {
    static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
    return kButtons[n];
}

// Angles run clockwise from up. Adding half a step of 4500 centres each direction on its angle:
// 2249 is still up, 2250 is right-up, and 35000 gives 37250 / 4500 = 8, which % 8 wraps to up.
Uint8 hat_mask(int32_t hundredths) {
    static const Uint8 kOctants[] = {SDL_HAT_UP,   SDL_HAT_RIGHTUP,  SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN,
                                     SDL_HAT_DOWN, SDL_HAT_LEFTDOWN, SDL_HAT_LEFT,  SDL_HAT_LEFTUP};
    if (hundredths < 0) return SDL_HAT_CENTERED;
    return kOctants[((hundredths + 2250) / 4500) % 8];
}

// Window, text, key and mouse kinds are queued as SDL events; joystick kinds set the virtual
// device's state and leave SDL to report it.
void push(Script& s, const Event& e) {
    SDL_Event event{};
    const Uint32 now = SDL_GetTicks();
    switch (e.kind) {
        case Kind::close:
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
            break;
        case Kind::activate: push_window(e.a ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST); break;
        case Kind::minimize: push_window(SDL_WINDOWEVENT_MINIMIZED); break;
        case Kind::restore: push_window(SDL_WINDOWEVENT_RESTORED); break;
        case Kind::character: push_text(uint32_t(e.a)); break;
        case Kind::key: {
            event.type = e.b ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.timestamp = now;
            event.key.windowID = game_window_id();
            event.key.state = e.b ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = oz_sdl_scancode_of(uint8_t(e.a));
            event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
            const Uint16 modifier = modifier_of(event.key.keysym.scancode);
            // Updated before it is copied into the event, so pressing shift already carries the
            // shift bit and releasing it no longer does.
            if (e.b) s.modifiers |= modifier;
            else s.modifiers &= Uint16(~modifier);
            event.key.keysym.mod = s.modifiers;
            SDL_PushEvent(&event);
            break;
        }
        case Kind::mouse_move:
            // The position moves first, so the event holds the place after the motion next to the
            // distance itself.
            s.mouse_x += e.a;
            s.mouse_y += e.b;
            event.type = SDL_MOUSEMOTION;
            event.motion.timestamp = now;
            event.motion.windowID = game_window_id();
            event.motion.which = oz_sdl_scripted_mouse;
            event.motion.state = s.mouse_buttons;
            event.motion.x = s.mouse_x;
            event.motion.y = s.mouse_y;
            event.motion.xrel = e.a;
            event.motion.yrel = e.b;
            SDL_PushEvent(&event);
            break;
        case Kind::mouse_button: {
            const Uint8 button = sdl_button(e.a);
            if (e.b) s.mouse_buttons |= SDL_BUTTON(button);
            else s.mouse_buttons &= ~uint32_t(SDL_BUTTON(button));
            event.type = e.b ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.timestamp = now;
            event.button.windowID = game_window_id();
            event.button.button = button;
            event.button.state = e.b ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = s.mouse_x;
            event.button.y = s.mouse_y;
            SDL_PushEvent(&event);
            break;
        }
        case Kind::mouse_wheel:
            event.type = SDL_MOUSEWHEEL;
            event.wheel.timestamp = now;
            event.wheel.windowID = game_window_id();
            event.wheel.y = e.a;
            event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            SDL_PushEvent(&event);
            break;
        case Kind::joy_axis:
            // Shifts 0..65535 to SDL's signed range: 0 becomes -32768, 32768 the centre 0, and
            // 65535 becomes 32767.
            if (s.joystick) SDL_JoystickSetVirtualAxis(s.joystick, e.a, Sint16(e.b - 32768));
            break;
        case Kind::joy_button:
            if (s.joystick) SDL_JoystickSetVirtualButton(s.joystick, e.a, e.b ? SDL_PRESSED : SDL_RELEASED);
            break;
        case Kind::joy_hat:
            if (s.joystick) SDL_JoystickSetVirtualHat(s.joystick, 0, hat_mask(e.a));
            break;
    }
}

// Plays everything due up to the given frame, so skipped frames are caught up. With events at 3, 3
// and 7 and a frame of 5, both at 3 play in order and 7 waits.
void inject(uint32_t peek) {
    Script& s = script();
    while (s.next < s.events.size() && s.events[s.next].frame <= peek) push(s, s.events[s.next++]);
}

// A failure is reported but does not stop the script; the other events still play.
void attach_joystick(Script& s, const char* path) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "OZ_SCRIPT %s: no joystick can be attached: %s\n", path, SDL_GetError());
        return;
    }
    // Set as soon as the subsystem runs, even if attaching fails below, so that clearing balances
    // the start.
    s.joystick_system = true;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    // Axes, buttons and the single hat must cover the ranges parse accepts.
    desc.naxes = oz_sys_joy_axes;
    desc.nbuttons = 32;
    desc.nhats = 1;
    desc.name = "Scripted joystick";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) s.joystick = SDL_JoystickOpen(index);
    if (!s.joystick) std::fprintf(stderr, "OZ_SCRIPT %s: no joystick can be attached: %s\n", path, SDL_GetError());
    // At rest: axes centred, hat centred.
    for (int a = 0; s.joystick && a < oz_sys_joy_axes; ++a) SDL_JoystickSetVirtualAxis(s.joystick, a, 0);
}

}  // namespace

// Undoes a script in order: close and detach the joystick, leave the subsystem, reset the state,
// remove the injector. Events already queued in SDL stay there.
void oz_sdl_script_clear() {
    Script& s = script();
    if (s.joystick) {
        // Must be read before closing, as the handle is gone afterwards. Detaching needs a device
        // index, which can shift as devices come and go, so the loop finds it again by this id.
        const SDL_JoystickID instance = SDL_JoystickInstanceID(s.joystick);
        SDL_JoystickClose(s.joystick);
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == instance) {
                SDL_JoystickDetachVirtual(index);
                break;
            }
        }
    }
    if (s.joystick_system) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s = Script{};
    oz_sdl_set_injector(nullptr);
}

// The former script is gone even when the file cannot be opened. Bad lines are reported, counted
// and skipped, and the answer is still true; oz_sdl_script_errors tells whether there were any.
bool oz_sdl_script_load(const char* path) {
    oz_sdl_script_clear();
    Script& s = script();
    FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        std::fprintf(stderr, "OZ_SCRIPT %s: cannot be opened\n", path ? path : "");
        return false;
    }
    char line[256];
    int number = 0;
    while (std::fgets(line, sizeof line, file)) {
        ++number;
        const size_t length = std::strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n' && !std::feof(file)) {
            int c;
            // Drops the rest of the line, which would otherwise be read as a line of its own and
            // upset the numbering.
            while ((c = std::fgetc(file)) != EOF && c != '\n') {}
            std::fprintf(stderr, "OZ_SCRIPT %s:%d: line too long\n", path, number);
            ++s.errors;
            continue;
        }
        const char* first = line + std::strspn(line, " \t\r\n");
        // '#' starts a comment only as the first character after blanks.
        if (*first == '\0' || *first == '#') continue;
        Event event{};
        if (const char* problem = parse(line, &event)) {
            std::fprintf(stderr, "OZ_SCRIPT %s:%d: %s\n", path, number, problem);
            ++s.errors;
            continue;
        }
        s.events.push_back(event);
    }
    std::fclose(file);
    // Stable, so a press and release on the same frame keep their order.
    std::stable_sort(s.events.begin(), s.events.end(), [](const Event& x, const Event& y) { return x.frame < y.frame; });
    // The joystick subsystem and device are set up only for scripts that use them.
    const bool joy = std::any_of(s.events.begin(), s.events.end(), [](const Event& e) {
        return e.kind == Kind::joy_axis || e.kind == Kind::joy_button || e.kind == Kind::joy_hat;
    });
    if (joy) attach_joystick(s, path);
    oz_sdl_set_injector(inject);
    return true;
}

void oz_sdl_script_install() {
    static bool done = false;
    if (done) return;
    // Set before loading, so a file that failed is not tried again.
    done = true;
    const char* path = std::getenv("OZ_SCRIPT");
    if (path && *path) oz_sdl_script_load(path);
}

// False for null, for 256 characters or more, for a line parse refuses (blank and comment lines
// included), and for joystick events without a joystick.
bool oz_sdl_script_add(const char* text) {
    char line[256];
    if (!text || std::strlen(text) >= sizeof line) return false;
    // parse alters its line, so it works on a copy; the length check above leaves room for the
    // terminator.
    std::strcpy(line, text);
    Event event{};
    if (parse(line, &event)) return false;
    Script& s = script();
    // No joystick is attached once the script has started.
    if ((event.kind == Kind::joy_axis || event.kind == Kind::joy_button || event.kind == Kind::joy_hat) && !s.joystick)
        return false;
    // Searches only the unplayed part and goes after events of the same frame. A frame already
    // past lands at the front of what is waiting and plays at the next injection.
    const auto at = std::upper_bound(s.events.begin() + std::ptrdiff_t(s.next), s.events.end(), event,
                                     [](const Event& x, const Event& y) { return x.frame < y.frame; });
    s.events.insert(at, event);
    // Needed when no file was loaded, as nothing has registered the injector then.
    oz_sdl_set_injector(inject);
    return true;
}

bool oz_sys_script_add(const char* line) { return oz_sdl_script_add(line); }

// False once the last event has been played, though SDL may still hold it in its queue.
bool oz_sdl_script_pending() {
    const Script& s = script();
    return s.next < s.events.size();
}

// Starts again from 0 with each load or clear.
int oz_sdl_script_errors() { return script().errors; }
