// The function-key panel: the cells and handlers of the function modes.
#include "shell/ozFunc.h"

#include <cmath>

#include "actors/ozActi.h"
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "graphics/ozGauge.h"
#include "input/ozInput.h"
#include "shell/ozMenu.h"

namespace {
// Turns the player's input into aircraft controls, a view code and radar steps. mode() resets the
// cells, then binds them and the handlers to the input functions, offering the hook the mode
// before its own two. The input layer fills the cells; when mode 5 is bound here, flight_always()
// hands them through apply_flight() to the player's aircraft and to g_controll.hat_code. The two
// bits of flags_ outlive a mode change and decide in bind_axes() what the mouse and stick move.
// The handlers are free functions, so they reach the panel and the radar through globals.
const char kSource[] = "src\\ozFunc";
const char kNoLabel[] = " - ";

// The key of an event is down (a handler called without an event counts as
// not pressed).
bool pressed(const ozAssign* assign) { return assign && assign->raw() != 0; }

// The next or previous radar range of the menu's selector becomes the
// radar's.
ozResult step_radar(bool up) {
    ozControll& c = g_controll;
    if (!c.radar_cell) return oz_ok;
    char name[64], argument[oz_menu_argument_size];
    ozMenuCell* cell = up ? g_menu.next_option(c.radar_cell, sizeof name, name, sizeof argument, argument)
                          : g_menu.previous_option(c.radar_cell, sizeof name, name, sizeof argument, argument);
    // Without a further option the selector, the range and the effect stay as they are.
    if (!cell) return oz_ok;
    // The cell is kept so that the next step starts from this option.
    c.radar_cell = cell;
    // An argument that holds no number leaves the range at 0.
    float range = 0.0f;
    scan_fields(argument, "%f", range);
    c.radar_range = range;
    g_effect.set_radar_range(range);
    return oz_ok;
}

// x to the power n, keeping the sign of x when n is even. A response below
// 1 leaves the stick as it is: a stick that loses its sign could not roll
// or pitch one way at all.
float shaped(float x, int32_t n) {
    if (n < 1) return x;
    double y = x;
    // Runs n - 1 times, so a response of 1 returns x unchanged. A full deflection of 1 stays 1 for
    // every n, while 0.5 at n = 3 becomes 0.125, which softens the middle of the stick.
    for (int32_t i = 1; i < n; ++i) y *= x;
    // An even power has lost the sign: -0.5 at n = 2 gives 0.25 and is turned back to -0.25. Odd
    // powers keep it by themselves.
    if (n % 2 == 0 && x < 0.0f) y = -y;
    return float(y);
}

// The hat code of the view cells.
int32_t hat_code_of(ozActiveGlance& g) {
    ozControll& c = g_controll;
    // The order of the tests is the priority. A request is answered once and cleared here, so a
    // second call in the same frame would no longer see it.
    if (g.reset_request) {
        g.reset_request = 0;
        return 10;
    }
    // While the shift cell is set, the hat and the direction keys are not looked at; the angles go
    // out with code 12.
    if (g.view_shift.is_nonzero()) {
        c.longitude = g.longitude.value();
        c.latitude = g.latitude.value();
        return 12;
    }
    if (g.view_reset.is_nonzero()) return 10;
    if (g.view_six.is_nonzero()) return 11;
    int32_t code = 0;
    const float h = g.hat.value();
    // Codes 1 to 8 are eighths of a turn, rounded to the nearest: 0 gives 1.5 and code 1, 0.25
    // gives 3.5 and code 3, the same as the right key. A negative reading is centred and leaves 0.
    if (h >= 0.0f) {
        // A reading that is not finite counts as centred.
        const double k = double(h) * 8.0 + 1.5;
        code = std::isfinite(k) && k < 9.0 ? int32_t(k) : 0;
    }
    // The keys count only when the hat gave nothing. Up wins over down and right over left when
    // both are held.
    if (code == 0) {
        const bool up = g.view_up.is_nonzero(), down = g.view_down.is_nonzero();
        const bool left = g.view_left.is_nonzero(), right = g.view_right.is_nonzero();
        if (up)
            code = right ? 2 : left ? 8 : 1;
        else if (down)
            code = right ? 4 : left ? 6 : 5;
        else if (right)
            code = 3;
        else if (left)
            code = 7;
    }
    // The angle cells steer the view only as a last resort, so a hat or key direction overrides
    // them.
    if (code == 0 && c.options.hat_switch != oz_off) {
        c.longitude = g.longitude.value();
        c.latitude = g.latitude.value();
        code = 13;
    }
    return code;
}
}  // namespace

// mode() runs this before it binds, so a stick or trigger value of the old mode does not carry
// over into the new one.
void ozFunctionFlight::reset() {
    for (ozActuator* cell : {&aileron, &elevator, &rudder, &auxiliary, &gun, &missile}) cell->reset();
    for (ozActuator& cell : camera) cell.reset();
    throttle.set_value(1.0f);
    glance.reset(0);
}

// ---- the panel ----

ozFuncMaterial::ozFuncMaterial() : ozClass(ozk_func_material) {
    log_located(kSource, __LINE__, "func start");
    reset();
    g_player_glance = &flight.glance;
}

ozFuncMaterial::~ozFuncMaterial() {
    // Cleared only if it still points into this panel, so a pointer set to another glance since
    // then survives.
    if (g_player_glance == &flight.glance) g_player_glance = nullptr;
    reset();
}

void ozFuncMaterial::reset() {
    // mode() stores only 0 to 11, so 13 never equals a requested mode and the first call binds
    // even when not forced.
    mode_ = 13;
    flags_ = 1;
    hook_ = nullptr;
    context_ = 0;
    for (const char*& text : labels_) text = kNoLabel;
}

void ozFuncMaterial::set_hook(ozFuncHook hook, uintptr_t context) {
    hook_ = hook;
    // A context is kept only together with a hook.
    context_ = hook ? context : 0;
}

ozResult ozFuncMaterial::set_label(int32_t id, const char* text) {
    // Only the pointer is kept, and mode() sends it to the gauge again later, so the text must
    // outlive its use as a label. An id outside the range goes to the gauge without being
    // remembered.
    if (id >= oz_label_first && id < oz_label_first + oz_label_count) labels_[id - oz_label_first] = text;
    return g_gauge.set_text(id, text, 0);
}

const char* ozFuncMaterial::label(int32_t id) const {
    if (id >= oz_label_first && id < oz_label_first + oz_label_count) return labels_[id - oz_label_first];
    return kNoLabel;
}

ozResult ozFuncMaterial::bind_axes(ozInput* input) {
    if (!input) return oz_unknown;
    ozFunctionFlight& f = flight;
    ozActiveGlance& g = f.glance;
    // This bit is tested first and returns, so while it is set the mouse bit has no effect. The
    // aircraft's cells are not reset here.
    if (flags_ & 2u) {
        // The stick moves the view.
        g.longitude.reset();
        g.latitude.reset();
        for (int32_t code : {oz_fn_mouse_aileron, oz_fn_analog_aileron, oz_fn_digital_aileron})
            input->bind(code, nullptr, &g.longitude);
        for (int32_t code : {oz_fn_mouse_elevator, oz_fn_analog_elevator, oz_fn_digital_elevator})
            input->bind(code, nullptr, &g.latitude);
        for (int32_t code : {oz_fn_mouse_rudder, oz_fn_analog_rudder, oz_fn_digital_rudder})
            input->bind(code, nullptr, &g.third_axis);
        // The throttle gets a handler as well as a cell: while the view is shifted, moving it
        // steps the radar range.
        for (int32_t code : {oz_fn_mouse_throttle, oz_fn_analog_throttle, oz_fn_digital_throttle})
            input->bind(code, radar_axis, &g.fourth_axis);
        return oz_ok;
    }
    if (flags_ & 1u) {
        // The mouse moves the menu cursor, not the aircraft.
        f.aileron.reset();
        // Only these two are zeroed, so that no mouse deflection stays on the stick; rudder and
        // throttle keep their values.
        f.elevator.reset();
        for (int32_t code : {oz_fn_mouse_aileron, oz_fn_mouse_elevator, oz_fn_mouse_rudder, oz_fn_mouse_throttle})
            input->bind(code, nullptr, nullptr);
    } else {
        input->bind(oz_fn_mouse_aileron, nullptr, &f.aileron);
        input->bind(oz_fn_mouse_elevator, nullptr, &f.elevator);
        input->bind(oz_fn_mouse_rudder, nullptr, &f.rudder);
        input->bind(oz_fn_mouse_throttle, nullptr, &f.throttle);
    }
    // The analog and digital devices fly the aircraft whether or not the mouse does.
    for (int32_t code : {oz_fn_analog_aileron, oz_fn_digital_aileron}) input->bind(code, nullptr, &f.aileron);
    for (int32_t code : {oz_fn_analog_elevator, oz_fn_digital_elevator}) input->bind(code, nullptr, &f.elevator);
    for (int32_t code : {oz_fn_analog_rudder, oz_fn_digital_rudder}) input->bind(code, nullptr, &f.rudder);
    for (int32_t code : {oz_fn_analog_throttle, oz_fn_digital_throttle}) input->bind(code, nullptr, &f.throttle);
    return oz_ok;
}

ozResult ozFuncMaterial::mode(ozInput* input, int32_t m, bool force) {
    if (!input) return oz_unknown;
    if (m >= 1 && m <= 4) {
        // Modes 1 and 2 work on bit 1, modes 3 and 4 on bit 2; the odd one sets, the even one
        // clears. With flags_ at 3, mode 4 leaves 1. mode_ is untouched, and only the axes are
        // bound again.
        const uint32_t bit = m <= 2 ? 1u : 2u;
        const bool set = m == 1 || m == 3;
        if (((flags_ & bit) != 0) == set) return oz_holiday;
        flags_ = set ? flags_ | bit : flags_ & ~bit;
        bind_axes(input);
        return oz_ok;
    }
    // 14 stands for the current mode, which together with force binds it afresh.
    if (m == 14) m = mode_;
    if (m < 0) m = 0;
    if (m >= 12) m = 11;
    if (!force && m == mode_) return oz_ok;
    mode_ = m;
    if (m == 0 || m == 5)
        g_controll.resume();
    else
        g_controll.pause();

    ozFunctionFlight& f = flight;
    ozActiveGlance& g = f.glance;
    f.reset();
    input->bind_pseud(&f.aileron, &f.elevator, &f.throttle, &f.gun, &f.missile, &f.auxiliary);
    // Blanked before anything binds, so labels the new mode does not set cannot keep the old
    // mode's text.
    for (const char*& text : labels_) text = kNoLabel;
    bind_axes(input);

    input->bind(oz_fn_gun, nullptr, &f.gun);
    input->bind(oz_fn_missile, nullptr, &f.missile);
    input->bind(oz_fn_view, nullptr, &g.hat);
    input->bind(oz_fn_view_reset, nullptr, &g.view_reset);
    input->bind(oz_fn_view_six, nullptr, &g.view_six);
    input->bind(oz_fn_view_down, nullptr, &g.view_down);
    input->bind(oz_fn_view_up, nullptr, &g.view_up);
    input->bind(oz_fn_view_left, nullptr, &g.view_left);
    input->bind(oz_fn_view_right, nullptr, &g.view_right);
    input->bind(oz_fn_view_up_down, nullptr, &g.latitude);
    input->bind(oz_fn_view_left_right, nullptr, &g.longitude);
    input->bind(oz_fn_view_shift, view_shift, &g.view_shift);
    input->bind(oz_fn_radar_down, radar_down, nullptr);
    input->bind(oz_fn_radar_up, radar_up, nullptr);
    // "@eye_latitude" (43), "@eye_longitude" (42), "@eye_distance" (44),
    // "@gaze_latitude" (46), "@gaze_longitude" (45), "@gaze_distance" (47),
    // "@x_position" (48), "@y_position" (49), "@z_position" (50).
    static const int32_t kCamera[9] = {43, 42, 44, 46, 45, 47, 48, 49, 50};
    // The table lists latitude before longitude to match the order of the cells: camera[0] takes
    // 43 and camera[1] takes 42.
    for (int k = 0; k < 9; ++k) input->bind(kCamera[k], nullptr, &f.camera[k]);

    bool hooked = false;
    // The hook is asked for every mode, 0 and 5 included, and can replace them. Only "@holiday"
    // declines; any other answer counts as bound.
    if (hook_) hooked = hook_(input, m, context_) != oz_holiday;
    if (!hooked) {
        if (m == 0) {
            set_label(oz_label_mode, "-MENU-");
            input->bind(oz_fn_escape, menu_escape, nullptr);
            input->bind(oz_fn_always, menu_always, nullptr);
        } else if (m == 5) {
            set_label(oz_label_mode, "-FLIGHT-");
            input->bind(oz_fn_escape, flight_escape, nullptr);
            input->bind(oz_fn_always, flight_always, nullptr);
        } else {
            return oz_unknown;
        }
    }
    input->unbind_pseud();
    // Sends the whole row to the gauge, the blanks too, which wipes what the previous mode showed
    // there.
    for (int32_t k = 0; k < oz_label_count; ++k) set_label(oz_label_first + k, labels_[k]);
    return oz_ok;
}

ozInputHandler ozFuncMaterial::flight_escape_handler() const { return flight_escape; }

// ---- handlers ----

ozResult menu_escape(ozAssign* assign) {
    if (pressed(assign)) g_over().set(oz_quit_check);
    return oz_ok;
}

// Bound in mode 0 where mode 5 has flight_always(), so the cells do not drive the aircraft from
// the menu.
ozResult menu_always(ozAssign*) { return oz_ok; }

ozResult flight_escape(ozAssign* assign) {
    if (!pressed(assign)) return oz_ok;
    // With the player's aircraft destroyed there is nothing to abort.
    const ozSubject* player = g_subject.player();
    // Without a player the abort check is asked, as for an aircraft still flying.
    g_over().set(player && player->is_destroyed() ? oz_fail_check : oz_abort_check);
    return oz_ok;
}

ozResult flight_always(ozAssign*) {
    if (ozActive* player = g_registry.player.get()) g_func.apply_flight(*player);
    return oz_ok;
}

ozResult ozFuncMaterial::apply_flight(ozAircraft& aircraft) {
    ozFunctionFlight& f = flight;
    const int32_t n = g_controll.response;
    // Only the three stick axes are shaped; the throttle goes through as read.
    aircraft.aileron.set_position(shaped(f.aileron.value(), n));
    aircraft.elevator.set_position_middle(shaped(f.elevator.value(), n));
    aircraft.rudder.set_position(shaped(f.rudder.value(), n));
    aircraft.engine.set_throttle(f.throttle.value());
    aircraft.first_switch.set(f.auxiliary.is_nonzero());
    aircraft.gun_switch.set(f.gun.is_nonzero());
    aircraft.missile_switch.set(f.missile.is_nonzero());
    g_controll.hat_code = hat_code_of(f.glance);
    return oz_ok;
}

ozResult view_shift(ozAssign* assign) {
    // Press sets the view bit and release clears it. A repeated press finds the bit already set
    // and binds nothing, but the glance is still reset.
    g_func.mode(g_registry.input.get(), pressed(assign) ? 3 : 4, false);
    g_func.flight.glance.reset(1);
    return oz_ok;
}

ozResult radar_up(ozAssign* assign) {
    // A call without an event steps the range, unlike in the other handlers; radar_axis() relies
    // on this.
    if (assign && !pressed(assign)) return oz_ok;
    return step_radar(true);
}

ozResult radar_down(ozAssign* assign) {
    if (assign && !pressed(assign)) return oz_ok;
    return step_radar(false);
}

ozResult radar_axis(ozAssign* assign) {
    if (!assign) return oz_ok;
    // Each event moves one range at most, however far the axis went; a reading exactly at the
    // centre moves none.
    if (assign->raw() < assign->centre())
        radar_down(nullptr);
    else if (assign->raw() > assign->centre())
        radar_up(nullptr);
    // Done after the comparison, which needs the old centre.
    assign->recentre();
    return oz_ok;
}
