// The function-key panel: what the player's input does in each function
// mode (0 the menu, 5 flight, 6 to 11 the editor's modes). It owns the input
// cells of the flight controls and of the look-around view, binds them and
// a few handlers to the input functions whenever the mode changes, keeps
// the 16 labels of the function keys the HUD shows, and lets one other
// component (the editor) bind its own modes through a hook. Its input
// functions, label ids and the face it shows that component are
// input/ozFuncPanel.h.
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
#include "input/ozFuncPanel.h"

class ozInput;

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

class ozFuncMaterial : public virtual ozClass, public ozFuncPanel {
public:
    ozFuncMaterial();
    ~ozFuncMaterial() override;
    ozFuncMaterial(const ozFuncMaterial&) = delete;
    ozFuncMaterial& operator=(const ozFuncMaterial&) = delete;

    // Binds mode m (forced: even when it is the current one), or does a
    // flag operation (1 to 4). The menu and flight modes resume the
    // simulation, every other mode pauses it. 0; "@holiday" for a flag
    // operation that changes nothing; "@unknown" without an input object or
    // for a mode nobody binds.
    ozResult mode(ozInput* input, int32_t m, bool force);
    int32_t current_mode() const override { return mode_; }
    uint32_t flags() const { return flags_; }
    // The axes bound by the flags.
    ozResult bind_axes(ozInput* input);

    ozResult set_label(int32_t id, const char* text) override;
    const char* label(int32_t id) const;
    void set_hook(ozFuncHook hook, uintptr_t context) override;
    ozInputHandler flight_escape_handler() const override;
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
