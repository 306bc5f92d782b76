// The function-key panel: binding the modes, the flag operations, the
// pause counter, the labels, the hook and the handlers.
#include "ozMenuTest.h"

#include "actors/ozSubj.h"
#include "editor/ozEdit.h"
#include "foundation/ozObj.h"
#include "graphics/ozEffect.h"
#include "platform/ozSysKeys.h"

namespace {

struct Panel : MenuWorld {
    ozInputPseud& pseud() { return input()->local()->pseud; }
    // The input object built again from the shipped input file.
    void shipped_input() {
        dir.write("data/public/input.txt", sample("input.txt"));
        input_delete();
        ozHandle file("", "input.txt", "r");
        ASSERT_EQ(oz_ok, input_create(file));
    }
};

TEST_F(Panel, AModeIsBoundOnceUnlessForced) {
    ozFunctionFlight& f = g_func.flight;
    EXPECT_EQ(oz_ok, g_func.mode(input(), 5, false));
    EXPECT_EQ(5, g_func.current_mode());
    EXPECT_EQ(&f.aileron, pseud().cells[0]);
    EXPECT_EQ(&f.auxiliary, pseud().cells[5]);
    EXPECT_STREQ("-FLIGHT-", g_func.label(443));
    EXPECT_FLOAT_EQ(1.0f, f.throttle.value());
    f.throttle.set_value(0.25f);
    EXPECT_EQ(oz_ok, g_func.mode(input(), 5, false));
    EXPECT_FLOAT_EQ(0.25f, f.throttle.value());  // not bound again
    EXPECT_EQ(oz_ok, g_func.mode(input(), 14, true));
    EXPECT_FLOAT_EQ(1.0f, f.throttle.value());
    EXPECT_EQ(5, g_func.current_mode());
    EXPECT_EQ(oz_unknown, g_func.mode(nullptr, 0, true));
}

TEST_F(Panel, ModesOutsideTheRangeAndThePauseCounter) {
    int32_t seen = -1;
    static int32_t* hooked;
    hooked = &seen;
    // Hooked through the panel's face, as the editor hooks.
    ASSERT_EQ(static_cast<ozFuncPanel*>(&g_func), &ozFuncPanel::current());
    ozFuncPanel::current().set_hook([](ozInput*, int32_t m, uintptr_t) -> ozResult {
        *hooked = m;
        return oz_ok;
    }, 0);
    const struct {
        int32_t asked, bound;
    } cases[] = {{12, 11}, {13, 11}, {-1, 0}, {7, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(oz_ok, g_func.mode(input(), c.asked, true)) << c.asked;
        EXPECT_EQ(c.bound, seen) << c.asked;
        EXPECT_EQ(c.bound, g_func.current_mode()) << c.asked;
    }
    // Editor modes pause the game one step each; the menu and flight modes
    // let it run.
    g_func.mode(input(), 0, true);
    EXPECT_EQ(0, g_controll.pause_count());
    g_func.mode(input(), 6, true);
    g_func.mode(input(), 8, true);
    EXPECT_EQ(2, g_controll.pause_count());
    g_func.mode(input(), 5, true);
    EXPECT_EQ(0, g_controll.pause_count());
    ozFuncPanel::current().set_hook(nullptr, 0);
}

TEST_F(Panel, AnEditorModeWithoutItsHook) {
    EXPECT_EQ(oz_unknown, g_func.mode(input(), 6, false));
    EXPECT_EQ(1, g_controll.pause_count());
    EXPECT_EQ(6, g_func.current_mode());
    EXPECT_STREQ(" - ", g_func.label(443));
}

TEST_F(Panel, FlagOperations) {
    EXPECT_EQ(1u, g_func.flags());  // after a reset the mouse does not fly
    const struct {
        int32_t operation;
        ozResult answer;
        uint32_t flags;
    } cases[] = {{1, oz_holiday, 1}, {2, oz_ok, 0}, {2, oz_holiday, 0}, {3, oz_ok, 2}, {4, oz_ok, 0}, {1, oz_ok, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, g_func.mode(input(), c.operation, false)) << c.operation;
        EXPECT_EQ(c.flags, g_func.flags()) << c.operation;
    }
    EXPECT_EQ(13, g_func.current_mode());  // no mode was bound
}

TEST_F(Panel, LabelsOfTheFunctionKeys) {
    g_func.set_label(450, "F3");
    EXPECT_STREQ("F3", g_func.label(450));
    ozFuncPanel::current().set_label(451, "F4");
    EXPECT_STREQ("F4", g_func.label(451));
    EXPECT_STREQ(" - ", g_func.label(458));
    EXPECT_STREQ(" - ", g_func.label(441));
    g_func.mode(input(), 0, true);
    EXPECT_STREQ(" - ", g_func.label(450));
    EXPECT_STREQ("-MENU-", g_func.label(443));
}

TEST_F(Panel, EscapeAsksToQuitInTheMenuAndToAbortInFlight) {
    ozAssign down(1), up(0);
    g_func.mode(input(), 0, true);
    menu_escape(&up);
    EXPECT_EQ(0u, g_over().get());
    menu_escape(&down);
    EXPECT_EQ(oz_quit_check, g_over().get());
    g_over().clear();
    // The edit modes bind the same handler through the panel's face.
    ASSERT_EQ(&flight_escape, ozFuncPanel::current().flight_escape_handler());
    flight_escape(&down);
    EXPECT_EQ(oz_abort_check, g_over().get());
}

TEST_F(Panel, TheViewShiftKeyTurnsTheStickToTheView) {
    g_func.mode(input(), 2, false);
    g_func.mode(input(), 5, true);
    ozAssign down(1), up(0);
    view_shift(&down);
    EXPECT_EQ(2u, g_func.flags() & 2u);
    EXPECT_EQ(1u, g_func.flight.glance.reset_request);
    EXPECT_FLOAT_EQ(-1.0f, g_func.flight.glance.hat.value());
    view_shift(&up);
    EXPECT_EQ(0u, g_func.flags() & 2u);
}

// With the shipped input file the editor's Page keys are its own in its
// modes: in SUBJECT, Page Up chooses the next subject and Page Down the
// one before, also once the view-shift key has turned the stick to the
// view and back (which binds the axes again); F8 and F7 move the throttle.
TEST_F(Panel, TheEditorsPageKeysAreItsOwnInItsModes) {
    shipped_input();
    ozGeometrys geometries;
    ozObjectLink objects;
    struct Closed {
        ~Closed() {
            g_edit.end(nullptr);
            g_subject.release();
        }
    } closed;
    for (const std::string name : {"A", "B"}) {
        dir.write("data/public/" + name + ".txt", "name: " + name + "\nflag: @develop\n");
        ozHandle handle("", (name + ".txt").c_str(), "r");
        g_subject.subjects.append(new ozSubject(handle, ""));
        objects.append(new ozObject(name.c_str(), 1, 3, 3, geometries));
    }
    ASSERT_EQ(oz_ok, g_edit.begin(input()->edit_assigns(), 5, &g_subject, &objects));
    ozEditIndex& idx = g_edit_work.index();
    ASSERT_EQ(2, idx.subject_count);
    ASSERT_EQ(oz_ok, g_func.mode(input(), 6, true));
    auto tap = [&](uint8_t key) {
        devices->key(key, true);
        input_exec(input());
        devices->key(key, false);
        input_exec(input());
    };
    tap(ozkey_prior);
    EXPECT_EQ(1, idx.subject_index);
    tap(ozkey_prior);  // there is no third
    EXPECT_EQ(1, idx.subject_index);
    for (int32_t shift : {3, 4}) EXPECT_EQ(oz_ok, g_func.mode(input(), shift, false));
    tap(ozkey_next);
    EXPECT_EQ(0, idx.subject_index);
    const float throttle = g_func.flight.throttle.value();
    tap(ozkey_f7);
    EXPECT_LT(g_func.flight.throttle.value(), throttle);
}

// What an event at the receptor comes to, through the keys that forward:
// a cell, a handler, or an assignment that writes a cell.
bool reaches_something(ozReceptor* receptor) {
    for (int hops = 0; receptor->forward() && hops < oz_input_codes; ++hops) receptor = receptor->forward();
    if (receptor->forward()) return false;
    if (receptor->callback() || receptor->actuator()) return true;
    return receptor->assign() && receptor->assign()->actuator();
}

// Every row the configuration dialog offers, on the keyboard's page, the
// mouse's and a stick's, does something in flight with the shipped input
// file: the throttle's keys and buttons too.
TEST_F(Panel, EveryRowOfTheConfigDialogReachesSomethingInFlight) {
    devices->add_joystick("stick", 0x0217, 4, 16, 1);
    shipped_input();
    ASSERT_FALSE(HasFatalFailure());
    g_func.mode(input(), 2, false);
    ASSERT_EQ(oz_ok, g_func.mode(input(), 5, true));
    ozInputLocal& local = *input()->local();
    ozSysMapEditor editor(*devices.input, local.action_format);
    ASSERT_EQ(3u, editor.device_count());
    const struct {
        ozSysPhysicalKind kind;
        uint32_t type;
        size_t rows;
    } pages[] = {
        {ozSysPhysicalKind::keyboard, oz_device_keyboard, 19},
        {ozSysPhysicalKind::mouse, oz_device_mouse, 8},
        {ozSysPhysicalKind::joystick, oz_device_joystick, 26},
    };
    for (const auto& page : pages) {
        size_t device = 0;
        while (device < editor.device_count() && editor.device(device).kind != page.kind) ++device;
        ASSERT_LT(device, editor.device_count());
        ozJoystick* tap = local.tap_list().first();
        while (tap && tap->type() != page.type) tap = ozInputTap::next_of(tap);
        ASSERT_NE(nullptr, tap);
        size_t rows = 0;
        for (size_t action = 0; action < editor.action_count(); ++action) {
            if (!editor.offers(device, action)) continue;
            ++rows;
            const int32_t code = int32_t(local.action_format.actions[action].app_data);
            EXPECT_TRUE(reaches_something(tap->receptor(code)))
                << editor.device(device).name << ": " << editor.action_name(action) << " (" << code << ")";
        }
        EXPECT_EQ(page.rows, rows) << editor.device(device).name;
    }
}

TEST_F(Panel, RadarKeysStepThroughTheMenusRanges) {
    ASSERT_EQ(oz_ok, load("menu:\t4\n\tRADAR 0 @selector @radar_scoope_range\n\t\tNEAR 0 @select 20000\n"
                          "\t\tFAR 0 @select 50000\n\tQUIT 0 @quit\n"));
    g_controll.radar_cell = named("NEAR");
    ozAssign down(1), up(0);
    radar_up(&up);  // a release does nothing
    EXPECT_EQ(named("NEAR"), g_controll.radar_cell);
    radar_up(&down);
    EXPECT_EQ(named("FAR"), g_controll.radar_cell);
    EXPECT_FLOAT_EQ(50000.0f, g_controll.radar_range);
    EXPECT_EQ(named("FAR"), cell(0).selected);
    radar_up(nullptr);  // at the last range nothing changes
    EXPECT_EQ(named("FAR"), g_controll.radar_cell);
    radar_down(nullptr);
    EXPECT_EQ(named("NEAR"), g_controll.radar_cell);
    EXPECT_FLOAT_EQ(20000.0f, g_controll.radar_range);
    EXPECT_FLOAT_EQ(20000.0f, g_effect.radar_range());
    radar_down(nullptr);
    EXPECT_EQ(named("NEAR"), g_controll.radar_cell);
}

// With the middle button held the mouse looks around and its wheel steps
// the radar range, a range a notch, the way the wheel turns: also the
// first notch after a change of direction.
TEST_F(Panel, TheWheelStepsTheRadarRangeWithTheMiddleButtonHeld) {
    ASSERT_EQ(oz_ok, load("menu:\t7\n\tRADAR 0 @selector @radar_scoope_range\n\t\tR1 0 @select 10000\n"
                          "\t\tR2 0 @select 20000\n\t\tR3 0 @select 30000\n\t\tR4 0 @select 40000\n"
                          "\t\tR5 0 @select 50000\n\tQUIT 0 @quit\n"));
    shipped_input();
    ASSERT_FALSE(HasFatalFailure());
    g_func.mode(input(), 2, false);
    ASSERT_EQ(oz_ok, g_func.mode(input(), 5, true));
    g_controll.radar_cell = named("R2");
    devices->mouse_button(2, true);
    input_exec(input());
    ASSERT_EQ(2u, g_func.flags() & 2u);
    const struct {
        int notches;
        const char* range;
    } steps[] = {{1, "R3"}, {1, "R4"}, {-1, "R3"}, {-1, "R2"}, {1, "R3"}, {-1, "R2"}};
    for (size_t step = 0; step < std::size(steps); ++step) {
        devices->mouse_wheel(steps[step].notches * oz_sys_wheel_notch);
        input_exec(input());
        ASSERT_NE(nullptr, g_controll.radar_cell);
        EXPECT_EQ(std::string(steps[step].range), g_controll.radar_cell->name_text()) << "notch " << step + 1;
    }
    devices->mouse_button(2, false);
    input_exec(input());
    EXPECT_EQ(0u, g_func.flags() & 2u);
}

TEST_F(Panel, TheFlightFunctionShapesTheStickByTheResponse) {
    ozAircraft aircraft;
    for (ozTripleValue* surface : {static_cast<ozTripleValue*>(&aircraft.aileron),
                                   static_cast<ozTripleValue*>(&aircraft.elevator),
                                   static_cast<ozTripleValue*>(&aircraft.rudder)})
        surface->set_range(-1.0f, 1.0f);
    aircraft.engine.throttle.set_range(0.0f, 100.0f);
    aircraft.engine.throttle.set_middle(50.0f);
    ozFunctionFlight& f = g_func.flight;
    f.aileron.set_value(-0.5f);
    f.elevator.set_value(-0.5f);
    f.rudder.set_value(0.5f);
    f.throttle.set_value(0.5f);
    // The sign of the stick stays for every response; one below 1 leaves
    // the stick as it is.
    const struct {
        int32_t response;
        float shaped;
    } cases[] = {{1, -0.5f}, {2, -0.25f}, {3, -0.125f}, {4, -0.0625f}, {0, -0.5f}, {-2, -0.5f}};
    for (const auto& c : cases) {
        g_controll.response = c.response;
        ASSERT_EQ(oz_ok, g_func.apply_flight(aircraft));
        EXPECT_FLOAT_EQ(c.shaped, aircraft.aileron.get()) << c.response;
        EXPECT_FLOAT_EQ(c.shaped, aircraft.elevator.get()) << c.response;
        EXPECT_FLOAT_EQ(-c.shaped, aircraft.rudder.get()) << c.response;
        EXPECT_FLOAT_EQ(75.0f, aircraft.engine.throttle.get()) << c.response;  // unshaped
    }
    g_controll.response = 1;
    // The triggers press and let go of the switches.
    f.gun.set_value(1.0f);
    g_func.apply_flight(aircraft);
    g_func.apply_flight(aircraft);
    EXPECT_EQ(oz_on, aircraft.gun_switch.state());
    f.gun.reset();
    g_func.apply_flight(aircraft);
    EXPECT_EQ(oz_pull, aircraft.gun_switch.state());
    EXPECT_EQ(oz_off, aircraft.missile_switch.state());
}

TEST_F(Panel, TheViewCellsGiveTheHatCode) {
    ozAircraft aircraft;
    ozActiveGlance& g = g_func.flight.glance;
    struct Case {
        const char* what;
        float hat;
        ozActuator* key[2];
        uint32_t option;
        int32_t code;
    } cases[] = {
        {"centred", -1.0f, {}, oz_off, 0},
        {"forward", 0.0f, {}, oz_off, 1},
        {"right", 0.25f, {}, oz_off, 3},
        {"nearly a full turn", 0.97f, {}, oz_off, 0},
        {"up and right", -1.0f, {&g.view_up, &g.view_right}, oz_off, 2},
        {"down and left", -1.0f, {&g.view_down, &g.view_left}, oz_off, 6},
        {"left", -1.0f, {&g.view_left}, oz_off, 7},
        {"behind", -1.0f, {&g.view_six}, oz_off, 11},
        {"ahead", 0.25f, {&g.view_reset}, oz_off, 10},
        {"shift", 0.25f, {&g.view_shift}, oz_off, 12},
        {"free look", -1.0f, {}, oz_quick, 13},
    };
    for (Case& c : cases) {
        g.reset(0);
        g.hat.set_value(c.hat);
        for (ozActuator* key : c.key)
            if (key) key->set_value(1.0f);
        g_controll.options.hat_switch = c.option;
        g_func.apply_flight(aircraft);
        EXPECT_EQ(c.code, g_controll.hat_code) << c.what;
    }
    g.reset(1);
    g_func.apply_flight(aircraft);
    EXPECT_EQ(10, g_controll.hat_code);
    EXPECT_EQ(0u, g.reset_request);
    g_controll.options.hat_switch = oz_off;
    g.reset(0);
}

TEST_F(Panel, TheMenuEntersInMenuModeWithTheMouseOnTheCursor) {
    ASSERT_EQ(oz_ok, load("menu:\t1\n\tQUIT 0 @quit\n"));
    g_func.mode(input(), 2, false);
    g_func.mode(input(), 5, true);
    ASSERT_EQ(oz_ok, g_menu.enter());
    EXPECT_EQ(0, g_func.current_mode());
    EXPECT_EQ(1u, g_func.flags());
    // A mission leaves the menu: the mouse flies again.
    g_menu.leave();
    EXPECT_EQ(0u, g_func.flags());
}

}  // namespace
