// The function-key panel as the input layer and the components that bind
// modes of their own (the editor's modes 6 to 11) see it: the input
// functions the panel binds, the ids of the function-key labels, the
// handler sets of the modes, the mode hook, and the panel's face: its
// current mode, its labels, its hook and the escape handler of flight.
// The panel itself is the game shell's (shell/ozFunc.h); while it lives it
// is the current one.
//
//   ozFuncPanel& panel = ozFuncPanel::current();
//   panel.set_hook(my_hook, context);  // my_hook binds the modes it wants
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "input/ozAssign.h"

class ozInput;

// Input functions the panel binds.
constexpr int32_t oz_fn_mouse_aileron = 8;
constexpr int32_t oz_fn_mouse_elevator = 9;
constexpr int32_t oz_fn_mouse_rudder = 10;
constexpr int32_t oz_fn_mouse_throttle = 11;
constexpr int32_t oz_fn_gun = 12;
constexpr int32_t oz_fn_missile = 13;
constexpr int32_t oz_fn_analog_aileron = 14;
constexpr int32_t oz_fn_analog_elevator = 15;
constexpr int32_t oz_fn_analog_rudder = 16;
constexpr int32_t oz_fn_analog_throttle = 17;
constexpr int32_t oz_fn_digital_aileron = 18;
constexpr int32_t oz_fn_digital_elevator = 19;
constexpr int32_t oz_fn_digital_rudder = 20;
constexpr int32_t oz_fn_digital_throttle = 21;
constexpr int32_t oz_fn_view_up_down = 30;
constexpr int32_t oz_fn_view_left_right = 31;
constexpr int32_t oz_fn_view = 32;
constexpr int32_t oz_fn_view_shift = 33;
constexpr int32_t oz_fn_view_down = 34;
constexpr int32_t oz_fn_view_up = 35;
constexpr int32_t oz_fn_view_left = 36;
constexpr int32_t oz_fn_view_right = 37;
constexpr int32_t oz_fn_view_reset = 38;
constexpr int32_t oz_fn_view_six = 39;
constexpr int32_t oz_fn_radar_up = 40;
constexpr int32_t oz_fn_radar_down = 41;
constexpr int32_t oz_fn_escape = 83;
constexpr int32_t oz_fn_always = 84;

// The label ids of the function keys: 442 to 457.
constexpr int32_t oz_label_first = 442;
constexpr int32_t oz_label_count = 16;
constexpr int32_t oz_label_mode = 443;

// The handler sets of the modes; the editor derives its own.
class ozFunctionStandard : public virtual ozClass {
public:
    ozFunctionStandard() : ozClass(ozk_function_standard) {}
};

class ozFunctionMenu : public ozFunctionStandard {
public:
    ozFunctionMenu() : ozClass(ozk_function_menu) {}
};

// A mode hook: (input, mode, context) -> "@holiday" when it left the mode to
// the panel, anything else when it bound the mode itself.
using ozFuncHook = ozResult (*)(ozInput* input, int32_t mode, uintptr_t context);

class ozFuncPanel {
public:
    ozFuncPanel(const ozFuncPanel&) = delete;
    ozFuncPanel& operator=(const ozFuncPanel&) = delete;

    // The panel of the process; while none lives, one that binds nothing
    // (mode 0, labels and hooks ignored).
    static ozFuncPanel& current();

    virtual int32_t current_mode() const = 0;
    // A label text of the ids 442 .. 457 (kept: the text must outlive the
    // panel's use of it), passed on to the HUD.
    virtual ozResult set_label(int32_t id, const char* text) = 0;
    virtual void set_hook(ozFuncHook hook, uintptr_t context) = 0;
    // The escape key's handler in flight (the abort question), for modes
    // that keep it.
    virtual ozInputHandler flight_escape_handler() const = 0;

protected:
    // The newest panel made current is the current one until it goes.
    explicit ozFuncPanel(bool make_current = true);
    virtual ~ozFuncPanel();
};
