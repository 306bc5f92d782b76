// The function-key panel: what the player's input does in each function
// mode (0 the menu, 5 flight, 6 to 11 the editor's modes). It owns the input
// cells of the flight controls and of the look-around view, binds them and
// a few handlers to the input functions whenever the mode changes, keeps
// the 16 labels of the function keys the HUD shows, and lets one other
// component (the editor) bind its own modes through a hook.
//
// Mode values 1 to 4 are flag operations: 1 and 2 set and clear "the mouse
// does not fly" (a menu is shown), 3 and 4 set and clear "the stick moves
// the view" (the view-shift key is held).
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozMath.h"
#include "actors/ozActiGlance.h"
#include "foundation/ozAircraft.h"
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

class ozFunctionFlight : public ozFunctionStandard {
public:
    ozFunctionFlight() : ozClass(ozk_function_flight) { reset(); }
    ozFunctionFlight(const ozFunctionFlight&) = delete;
    ozFunctionFlight& operator=(const ozFunctionFlight&) = delete;

    // Every cell 0 but the throttle (1.0); the view reset without a request.
    void reset();

    ozActuator aileron;
    ozActuator elevator;
    ozActuator rudder;
    ozActuator throttle;
    ozActuator auxiliary;
    ozActuator gun;
    ozActuator missile;
    ozActiveGlance glance;
    // The camera cells of "@eye_latitude" to "@z_position", in that order.
    ozActuator camera[9];
};

// A mode hook: (input, mode, context) -> "@holiday" when it left the mode to
// the panel, anything else when it bound the mode itself.
using ozFuncHook = ozResult (*)(ozInput* input, int32_t mode, uintptr_t context);

class ozFuncMaterial : public virtual ozClass {
public:
    ozFuncMaterial();
    ~ozFuncMaterial();
    ozFuncMaterial(const ozFuncMaterial&) = delete;
    ozFuncMaterial& operator=(const ozFuncMaterial&) = delete;

    // Binds mode m (forced: even when it is the current one), or does a
    // flag operation (1 to 4). The menu and flight modes resume the
    // simulation, every other mode pauses it. 0; "@holiday" for a flag
    // operation that changes nothing; "@unknown" without an input object or
    // for a mode nobody binds.
    ozResult mode(ozInput* input, int32_t m, bool force);
    int32_t current_mode() const { return mode_; }
    uint32_t flags() const { return flags_; }
    // The axes bound by the flags.
    ozResult bind_axes(ozInput* input);

    // A label text of the ids 442 .. 457 (kept; the text must outlive the
    // panel's use of it), passed on to the HUD.
    ozResult set_label(int32_t id, const char* text);
    const char* label(int32_t id) const;
    void set_hook(ozFuncHook hook, uintptr_t context);
    // The flight function: the stick, throttle and trigger cells into the
    // aircraft's controls (the stick shaped by the response), the view
    // cells into the hat code. 0.
    ozResult apply_flight(ozAircraft& aircraft);
    void reset();
    bool is_initial() const { return true; }

    ozFunctionMenu menu;
    ozFunctionFlight flight;

private:
    int32_t mode_ = 13;
    uint32_t flags_ = 1;
    const char* labels_[oz_label_count] = {};
    ozFuncHook hook_ = nullptr;
    uintptr_t context_ = 0;
};

// Handlers the panel binds, called by the input layer with the event's
// assignment (none when called directly).
ozResult menu_escape(ozAssign* assign);
ozResult menu_always(ozAssign* assign);
ozResult flight_escape(ozAssign* assign);
ozResult flight_always(ozAssign* assign);
ozResult view_shift(ozAssign* assign);
ozResult radar_up(ozAssign* assign);
ozResult radar_down(ozAssign* assign);
ozResult radar_axis(ozAssign* assign);

extern ozFuncMaterial g_func;
