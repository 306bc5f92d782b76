// The SDL backend: scripted events, the keyboard, real joysticks through
// SDL's virtual joysticks (unplugged and plugged back in) and the
// configuration dialog driven by scripted events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ozSdlTestEvents.h"
#include "ozSysInputTestFormat.h"
#include "support/ozTestSupport.h"
#include "platform/ozSysBench.h"
#include "platform/ozSysDialog.h"
#include "platform/ozSysKeys.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlScript.h"

namespace {

std::string frame(uint32_t ahead) { return std::to_string(oz_sdl_peek_count() + ahead) + " "; }

struct System {
    ozSysInput* input = nullptr;
    System() { EXPECT_EQ(ozSysInput::create(1, oz_sys_input_version, &input), ozSysInputResult::ok); }
    ~System() {
        if (input) input->release();
    }
};

struct Found {
    ozSysDeviceInstance instance;
    ozSysInputDevice* device = nullptr;
    ~Found() {
        if (device) device->release();
    }
};

// The first enumerated device whose name is `name`.
void find_named(ozSysInput* input, ozSysActionFormat* format, const char* name, Found* found) {
    struct Search {
        const char* name;
        Found* found;
    } search{name, found};
    input->enum_devices_by_semantics(
        nullptr, format,
        [](const ozSysDeviceInstance* instance, ozSysInputDevice* device, uint32_t, uint32_t, void* ref) {
            auto* s = static_cast<Search*>(ref);
            if (instance->instance_name != s->name) return true;
            s->found->instance = *instance;
            device->add_ref();
            s->found->device = device;
            return false;
        },
        &search, 0);
}

void set_up_tap(ozSysInputDevice* device, ozSysActionFormat* format) {
    ASSERT_EQ(device->set_buffer_size(1024), ozSysInputResult::ok);
    ASSERT_EQ(device->set_data_format(ozSysDataFormat::joystick), ozSysInputResult::ok);
    ASSERT_EQ(device->set_cooperative_level(1, oz_sys_exclusive | oz_sys_background), ozSysInputResult::ok);
    ASSERT_EQ(device->build_action_map(format, nullptr, 0), ozSysInputResult::ok);
    ASSERT_FALSE(oz_sys_failed(device->set_action_map(format, nullptr, 0)));
    ASSERT_EQ(device->acquire(), ozSysInputResult::ok);
}

std::vector<ozSysInputItem> drain(ozSysInputDevice* device) {
    ozSysInputItem items[64];
    uint32_t count = 64;
    EXPECT_FALSE(oz_sys_failed(device->get_device_data(items, &count, 0)));
    return {items, items + count};
}

// A virtual joystick plugged in for a test.
class VirtualStick {
public:
    VirtualStick(const char* name, SDL_JoystickType type, int axes, int buttons, int hats) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        desc_.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc_.type = Uint16(type);
        desc_.naxes = Uint16(axes);
        desc_.nbuttons = Uint16(buttons);
        desc_.nhats = Uint16(hats);
        desc_.vendor_id = 0x1234;
        desc_.product_id = Uint16(0x100 + axes);
        desc_.name = name;
        plug();
    }
    ~VirtualStick() {
        unplug();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void plug() {
        const int index = SDL_JoystickAttachVirtualEx(&desc_);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick_ = SDL_JoystickOpen(index);
        ASSERT_NE(stick_, nullptr) << SDL_GetError();
        for (int a = 0; a < desc_.naxes; ++a) SDL_JoystickSetVirtualAxis(stick_, a, 0);
    }
    void unplug() {
        if (!stick_) return;
        const SDL_JoystickID instance = SDL_JoystickInstanceID(stick_);
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == instance) SDL_JoystickDetachVirtual(index);
    }
    SDL_Joystick* operator->() const { return stick_; }
    SDL_Joystick* get() const { return stick_; }

private:
    SDL_VirtualJoystickDesc desc_{};
    SDL_Joystick* stick_ = nullptr;
};

TEST(SdlScript, EventsArriveAtTheirFramesAndBadLinesAreSkipped) {
    ozTestDirectory directory;
    const std::string long_line(300, 'x');
    directory.write("script.txt", "# a scripted session\n\n" + frame(1) + "key KRETURN down\n" + frame(1) +
                                      "mouse move 3 -1\n" + frame(2) + "key KRETURN up\n" + frame(2) +
                                      "mouse button 1 down\n" + frame(2) + "mouse wheel -2\n" + frame(3) +
                                      "char 3042\n" + frame(3) + "activate 0\n" + frame(3) + "minimize\n" +
                                      frame(4) + "close\n" + "x key KA down\n" + frame(1) + "key NOPE down\n" +
                                      frame(1) + "launch\n" + frame(1) + "mouse move 1\n" + long_line + "\n");
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    EXPECT_EQ(oz_sdl_script_errors(), 5);
    struct Seen {
        uint32_t peek;
        SDL_Event event;
    };
    std::vector<Seen> seen;
    const int handler = oz_sdl_add_handler([&](const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEWHEEL:
            case SDL_TEXTINPUT:
            case SDL_WINDOWEVENT:
            case SDL_QUIT: seen.push_back({oz_sdl_peek_count(), event}); break;
            default: break;
        }
    });
    const uint32_t base = oz_sdl_peek_count();
    for (int i = 0; i < 5; ++i) oz_sdl_pump();
    oz_sdl_remove_handler(handler);
    EXPECT_FALSE(oz_sdl_script_pending());
    oz_sdl_script_clear();

    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[0].peek, base + 1);
    EXPECT_EQ(seen[0].event.type, SDL_KEYDOWN);
    EXPECT_EQ(seen[0].event.key.keysym.scancode, SDL_SCANCODE_RETURN);
    EXPECT_EQ(seen[1].event.motion.xrel, 3);
    EXPECT_EQ(seen[1].event.motion.yrel, -1);
    EXPECT_EQ(seen[2].peek, base + 2);
    EXPECT_EQ(seen[2].event.type, SDL_KEYUP);
    EXPECT_EQ(seen[3].event.button.button, SDL_BUTTON_RIGHT);
    EXPECT_EQ(seen[4].event.wheel.y, -2);
    EXPECT_EQ(seen[5].peek, base + 3);
    EXPECT_STREQ(seen[5].event.text.text, "\xE3\x81\x82");
    EXPECT_EQ(seen[6].event.window.event, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(seen[7].event.window.event, SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(seen[8].peek, base + 4);
    EXPECT_EQ(seen[8].event.type, SDL_QUIT);
}

// Lines added while the game runs (with or without a script file) arrive at
// their frames among the file's; a frame already past arrives at the next
// peek; lines that cannot be read are refused.
TEST(SdlScript, LinesAddedWhileRunningArriveAtTheirFrames) {
    ozTestDirectory directory;
    directory.write("script.txt", frame(2) + "key KRETURN down\n" + frame(4) + "key KRETURN up\n");
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    std::vector<std::pair<uint32_t, Uint32>> seen;
    const int handler = oz_sdl_add_handler([&](const SDL_Event& event) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_MOUSEMOTION ||
            event.type == SDL_MOUSEBUTTONDOWN)
            seen.push_back({oz_sdl_peek_count(), event.type});
    });
    const uint32_t base = oz_sdl_peek_count();
    EXPECT_TRUE(oz_sys_script_add((frame(3) + "mouse move 5 5").c_str()));
    EXPECT_TRUE(oz_sys_script_add((frame(2) + "mouse button 0 down").c_str()));
    EXPECT_FALSE(oz_sys_script_add((frame(3) + "mouse fly").c_str()));
    EXPECT_FALSE(oz_sys_script_add((frame(3) + "joy button 1 down").c_str()));
    oz_sdl_pump();
    oz_sdl_pump();
    // Frame 1 is past: at the next peek.
    EXPECT_TRUE(oz_sys_script_add((std::to_string(base + 1) + " mouse move 1 1").c_str()));
    for (int i = 0; i < 3; ++i) oz_sdl_pump();
    oz_sdl_remove_handler(handler);
    EXPECT_FALSE(oz_sdl_script_pending());
    oz_sdl_script_clear();
    const std::vector<std::pair<uint32_t, Uint32>> expected = {{base + 2, SDL_KEYDOWN},
                                                               {base + 2, SDL_MOUSEBUTTONDOWN},
                                                               {base + 3, SDL_MOUSEMOTION},
                                                               {base + 3, SDL_MOUSEMOTION},
                                                               {base + 4, SDL_KEYUP}};
    EXPECT_EQ(seen, expected);
}

TEST(SdlScript, AMissingScriptIsRefused) {
    EXPECT_FALSE(oz_sdl_script_load("/nonexistent/script.txt"));
    EXPECT_FALSE(oz_sdl_script_pending());
}

TEST(SysInputSdl, ScriptedKeysReachTheKeyboardUntilTheFocusGoes) {
    ozTestDirectory directory;
    directory.write("script.txt", frame(1) + "key KA down\n" + frame(1) + "key KRCONTROL down\n" + frame(2) +
                                      "activate 0\n");
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    System system;
    ozSysInputDevice* keyboard = nullptr;
    ASSERT_EQ(system.input->create_device(ozSysInput::Standard::keyboard, &keyboard), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->set_data_format(ozSysDataFormat::keyboard), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->set_cooperative_level(1, oz_sys_nonexclusive | oz_sys_foreground), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->acquire(), ozSysInputResult::ok);
    uint8_t state[256];
    oz_sdl_pump();
    ASSERT_EQ(keyboard->get_device_state(256, state), ozSysInputResult::ok);
    EXPECT_EQ(state[ozkey_a], 0x80);
    EXPECT_EQ(state[ozkey_rcontrol], 0x80);
    EXPECT_EQ(state[ozkey_s], 0);
    oz_sdl_pump();
    EXPECT_EQ(keyboard->get_device_state(256, state), ozSysInputResult::input_lost);
    keyboard->release();
    oz_sdl_script_clear();
}

// A key that goes down and up within one frame counts as down in that
// frame's reading, once; a key held across frames stays down until it is let
// go, and a key let go and pressed again within a frame is down.
TEST(SysInputSdl, AScriptedTapWithinOneFrameIsReadOnce) {
    ozTestDirectory directory;
    directory.write("script.txt", frame(1) + "key KESCAPE down\n" + frame(1) + "key KESCAPE up\n" + frame(1) +
                                      "key KRETURN down\n" + frame(3) + "key KRETURN up\n" + frame(3) +
                                      "key KRETURN down\n");
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    System system;
    ozSysInputDevice* keyboard = nullptr;
    ASSERT_EQ(system.input->create_device(ozSysInput::Standard::keyboard, &keyboard), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->set_data_format(ozSysDataFormat::keyboard), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->set_cooperative_level(1, oz_sys_nonexclusive | oz_sys_background), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->acquire(), ozSysInputResult::ok);
    const struct {
        uint8_t escape, enter;
    } frames[] = {{0x80, 0x80}, {0, 0x80}, {0, 0x80}, {0, 0x80}};
    uint8_t state[256];
    for (const auto& expected : frames) {
        oz_sdl_pump();
        ASSERT_EQ(keyboard->get_device_state(256, state), ozSysInputResult::ok);
        EXPECT_EQ(state[ozkey_escape], expected.escape);
        EXPECT_EQ(state[ozkey_return], expected.enter);
    }
    keyboard->release();
    oz_sdl_script_clear();
}

TEST(SysInputSdl, JoystickFeedsItsActionsAndComesBackAfterUnplugging) {
    VirtualStick stick("Test stick", SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 8, 1);
    System system;
    TestFormat test;
    Found found;
    find_named(system.input, &test.format, "Test stick", &found);
    ASSERT_NE(found.device, nullptr);
    EXPECT_EQ(found.instance.type_word, 0x0217u);
    ozSysDeviceCaps caps;
    ASSERT_EQ(found.device->get_capabilities(&caps), ozSysInputResult::ok);
    EXPECT_EQ(caps.axes, 4u);
    EXPECT_EQ(caps.buttons, 8u);
    EXPECT_EQ(caps.povs, 1u);
    set_up_tap(found.device, &test.format);

    SDL_JoystickSetVirtualAxis(stick.get(), 0, 32767);
    SDL_JoystickSetVirtualButton(stick.get(), 0, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(stick.get(), 0, SDL_HAT_RIGHT);
    oz_sdl_pump();
    std::vector<ozSysInputItem> items = drain(found.device);
    ASSERT_EQ(items.size(), 3u);
    const auto data_of = [&](uint32_t app_data) {
        for (const ozSysInputItem& item : items)
            if (item.app_data == app_data) return item.data;
        return 0xDEADu;
    };
    EXPECT_EQ(data_of(14), 65535u);  // aileron on x
    EXPECT_EQ(data_of(32), 9000u);   // the view hat pushed right
    EXPECT_EQ(data_of(12), 0x80u);   // gun on button 0

    stick.unplug();
    oz_sdl_pump();
    EXPECT_EQ(found.device->poll(), ozSysInputResult::input_lost);
    EXPECT_EQ(found.device->acquire(), ozSysInputResult::unplugged);
    EXPECT_EQ(found.device->poll(), ozSysInputResult::not_acquired);

    stick.plug();
    oz_sdl_pump();
    EXPECT_EQ(found.device->poll(), ozSysInputResult::input_lost);
    ASSERT_EQ(found.device->acquire(), ozSysInputResult::ok);
    SDL_JoystickSetVirtualAxis(stick.get(), 1, -32768);
    oz_sdl_pump();
    items = drain(found.device);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].app_data, 15u);
    EXPECT_EQ(items[0].data, 0u);
}

TEST(SysInputSdl, StickAndSeparateThrottleFeedTheirOwnActions) {
    VirtualStick stick("Test stick", SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 2, 0);
    VirtualStick throttle("Test throttle", SDL_JOYSTICK_TYPE_THROTTLE, 1, 2, 0);
    System system;
    TestFormat test;
    Found a, b;
    find_named(system.input, &test.format, "Test stick", &a);
    find_named(system.input, &test.format, "Test throttle", &b);
    ASSERT_NE(a.device, nullptr);
    ASSERT_NE(b.device, nullptr);
    EXPECT_EQ(b.instance.type_word, 0x081Cu);
    set_up_tap(a.device, &test.format);
    set_up_tap(b.device, &test.format);
    SDL_JoystickSetVirtualAxis(stick.get(), 0, -32768);
    SDL_JoystickSetVirtualAxis(throttle.get(), 0, 32767);
    oz_sdl_pump();
    const std::vector<ozSysInputItem> from_stick = drain(a.device);
    const std::vector<ozSysInputItem> from_throttle = drain(b.device);
    ASSERT_EQ(from_stick.size(), 1u);
    EXPECT_EQ(from_stick[0].app_data, 14u);
    ASSERT_EQ(from_throttle.size(), 1u);
    EXPECT_EQ(from_throttle[0].app_data, 17u);
    EXPECT_EQ(from_throttle[0].data, 65535u);
}

ozSysConfigParams params_for(TestFormat& test) {
    ozSysConfigParams params;
    params.format_count = 1;
    params.formats = &test.format;
    params.window = 1;
    params.colours = {36, 0xFFFFFFFF, 0xFFFFBF00, 0xFFBFBFBF, 0xFFFFBF00, 0xFFBFBFBF, 0xFF555555, 0xFF7F7F7F, 0xFF000000};
    return params;
}

// The dialog's window goes to SDL's dummy video driver: nobody looks at it,
// and it draws in memory with nothing else loaded.
void dummy_video() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

// Each key pressed and let go in the dialog, two frames apart.
std::string key_taps(std::initializer_list<const char*> keys) {
    std::string script;
    uint32_t ahead = 1;
    for (const char* key : keys) {
        script += frame(ahead) + "key " + key + " down\n";
        script += frame(ahead + 1) + "key " + key + " up\n";
        ahead += 2;
    }
    return script;
}

TEST(SysInputDialog, ScriptedKeysAssignAKeyAndSave) {
    dummy_video();
    ozTestDirectory directory;
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    // To the keyboard (two to the left of the first device), whose first
    // row is "gun" (a keyboard has no axis or hat for the rows before it):
    // listen, press G, save.
    directory.write("script.txt", key_taps({"KLEFT", "KLEFT", "KRETURN", "KG", "KF10"}));
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    System system;
    TestFormat test;
    EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
    EXPECT_NE(directory.read("maps.txt").find("test-map keyboard 4 04000022"), std::string::npos);
    oz_sdl_script_clear();
    oz_sys_set_map_file(nullptr);
}

// Each device lists the rows of its own: with the scripted joystick first
// (its axis rows lead its list), the keyboard, two to its left, starts at
// "gun", which G then takes.
TEST(SysInputDialog, EachDeviceListsItsOwnRows) {
    dummy_video();
    ozTestDirectory directory;
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    // A joystick event long after the dialog: the scripted joystick is there.
    directory.write("script.txt",
                    key_taps({"KLEFT", "KLEFT", "KRETURN", "KG", "KF10"}) + frame(400) + "joy button 0 down\n");
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    {
        System system;
        TestFormat test;
        {
            Found stick;
            find_named(system.input, &test.format, "Scripted joystick", &stick);
            ASSERT_NE(stick.device, nullptr);
        }
        EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
    }
    const std::string text = directory.read("maps.txt");
    EXPECT_NE(text.find("test-map keyboard 4 04000022"), std::string::npos) << text;
    oz_sdl_script_clear();
    oz_sys_set_map_file(nullptr);
}

// A save that fails shows why in a box, naming the file with its folder;
// the dialog stays open (here it ends as nobody answers it).
TEST(SysInputDialog, AFailedSaveSaysSoNamingTheFile) {
    dummy_video();
    ozTestDirectory directory;
    directory.write("config", "a file where the folder must be");
    const std::string name = directory.path() + "/config/maps.txt";
    oz_sys_set_map_file(name.c_str());
    ozSysRecordedDialog boxes;
    ozSysDialog::install(&boxes);
    directory.write("script.txt", key_taps({"KLEFT", "KLEFT", "KRETURN", "KG", "KF10"}));
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    {
        System system;
        TestFormat test;
        EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
    }
    ozSysDialog::install(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("could not be saved to " + name + ": "), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].icon, ozSysDialog::Icon::stop);
    oz_sdl_script_clear();
    oz_sys_set_map_file(nullptr);
}

TEST(SysInputDialog, MovingAJoystickAxisMapsItAndNoEventsCancel) {
    dummy_video();
    ozTestDirectory directory;
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    directory.write("script.txt", frame(1) + "key KRETURN down\n" + frame(3) + "joy axis 2 0\n" + frame(5) +
                                      "key KF10 down\n" + frame(6) + "key KF10 up\n");
    ASSERT_TRUE(oz_sdl_script_load((directory.path() + "/script.txt").c_str()));
    {
        System system;
        TestFormat test;
        EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
    }
    const std::string text = directory.read("maps.txt");
    // The scripted joystick's line: its GUID, its first place, action 0, axis 2.
    const size_t line = text.find("#0 0 01000008\n");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_EQ(text.rfind("test-map ", line), text.rfind('\n', line) + 1) << text;
    oz_sdl_script_clear();

    // Nobody there and nothing scripted: cancelled, nothing written.
    directory.write("maps.txt", "");
    {
        System system;
        TestFormat test;
        EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
    }
    EXPECT_EQ(directory.read("maps.txt"), "");
    oz_sys_set_map_file(nullptr);
}

// The dialog's window while it runs (0 before it opens).
Uint32 dialog_window() {
    for (Uint32 id = 1; id < 256; ++id)
        if (oz_sdl_is_dialog_window(id)) return id;
    return 0;
}

void push_button(Uint32 window, Uint32 type, int x, int y) {
    SDL_Event event = sdl_button_event(window, type, SDL_BUTTON_LEFT, x, y);
    SDL_PushEvent(&event);
}

// SDL's own events at the dialog's window, pushed as the window system
// pushes them, one step a pump once the window is there. The dialog is
// 640 x 560: Save at (440, 541), Cancel at (570, 541).
struct DialogEvents {
    std::vector<std::function<void(Uint32 window)>> steps;
    size_t next = 0;
    uint32_t last_step_peek = 0;
    DialogEvents() {
        oz_sys_set_frame_observer([this](uint32_t peek) {
            const Uint32 window = dialog_window();
            if (!window || next >= steps.size()) return;
            steps[next++](window);
            last_step_peek = peek;
        });
    }
    ~DialogEvents() { oz_sys_set_frame_observer(nullptr); }
};

// Save and Cancel act when the left button is let go over them after it was
// pressed there: a release whose press the dialog never saw (the click that
// opened it), or a press that went elsewhere, does nothing. The arrow is the
// dialog's own, drawn where the pointer is, the window system's hidden
// meanwhile.
TEST(SysInputDialog, SaveAndCancelAnswerAClickLetGoOverThem) {
    dummy_video();
    ozTestDirectory directory;
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    struct Seen {
        int cursor = -1;
        bool arrow = false, background = true;
    } seen;
    for (const bool save : {false, true}) {
        DialogEvents events;
        const int target_x = save ? 440 : 570;
        events.steps = {
            [](Uint32 window) { push_button(window, SDL_MOUSEBUTTONUP, 570, 541); },
            [](Uint32 window) {
                push_button(window, SDL_MOUSEBUTTONDOWN, 440, 300);
                push_button(window, SDL_MOUSEBUTTONUP, 570, 541);
                push_button(window, SDL_MOUSEBUTTONDOWN, 440, 541);
                push_button(window, SDL_MOUSEBUTTONUP, 570, 541);
                SDL_Event motion{};
                motion.type = SDL_MOUSEMOTION;
                motion.motion.windowID = window;
                motion.motion.x = 500;
                motion.motion.y = 4;
                SDL_PushEvent(&motion);
            },
            [&](Uint32 window) {
                // The last pump drew the arrow at (500, 4) on the black
                // ground: its tip is the white pixel there, where a click
                // lands, with the ground left of it and above it; inside its
                // white edge, three rows of letters' size lower, it is black.
                seen.cursor = SDL_ShowCursor(SDL_QUERY);
                SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(window));
                auto pixel = [renderer](int x, int y) {
                    Uint32 colour = 0x123456;
                    const SDL_Rect at{x, y, 1, 1};
                    if (renderer) SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, &colour, 4);
                    return colour & 0xFFFFFFu;
                };
                seen.arrow = pixel(500, 4) == 0xFFFFFFu && pixel(499, 4) == 0 && pixel(500, 3) == 0 &&
                             pixel(500, 11) == 0xFFFFFFu && pixel(503, 11) == 0;
                seen.background = pixel(560, 11) == 0;
            },
            [](Uint32) {},
            [target_x](Uint32 window) {
                push_button(window, SDL_MOUSEBUTTONDOWN, target_x, 541);
                push_button(window, SDL_MOUSEBUTTONUP, target_x, 541);
            },
        };
        System system;
        TestFormat test;
        ozSysConfigParams params = params_for(test);
        EXPECT_EQ(system.input->configure_devices(params, oz_sys_config_edit), ozSysInputResult::ok);
        ASSERT_EQ(events.next, events.steps.size()) << save;
        // Ended by the click, not by the quiet of a dialog nobody answers.
        EXPECT_LT(oz_sdl_peek_count() - events.last_step_peek, 4u) << save;
        EXPECT_EQ(!directory.read("maps.txt").empty(), save) << save;
        EXPECT_EQ(seen.cursor, SDL_DISABLE);
        EXPECT_TRUE(seen.arrow);
        EXPECT_TRUE(seen.background);
    }
    oz_sys_set_map_file(nullptr);
}

// What was queued as the dialog opened (the release of the click that
// opened it, of a key) still reaches every device: nothing is dropped.
TEST(SysInputDialog, EventsQueuedAsItOpensAreNotLost) {
    dummy_video();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();  // the game's window is up
    System system;
    int releases = 0;
    const int handler = oz_sdl_add_handler([&](const SDL_Event& event) {
        if (event.type == SDL_MOUSEBUTTONUP || event.type == SDL_KEYUP) ++releases;
    });
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_KEYUP;
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&event);
    TestFormat test;
    EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
    oz_sdl_remove_handler(handler);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(releases, 2);
}

// Escape cancels the dialog when it is let go, so the game finds it up. A
// key still held as the dialog closes (Escape, held while F10 saved) is the
// dialog's: the keyboard reads it as up, and tells it only once it has been
// let go and pressed again.
TEST(SysInputDialog, KeysThatCloseItStayWithIt) {
    dummy_video();
    ozTestDirectory directory;
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    System system;
    ozSysInputDevice* keyboard = nullptr;
    ASSERT_EQ(system.input->create_device(ozSysInput::Standard::keyboard, &keyboard), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->set_data_format(ozSysDataFormat::keyboard), ozSysInputResult::ok);
    ASSERT_EQ(keyboard->set_cooperative_level(1, oz_sys_nonexclusive | oz_sys_background), ozSysInputResult::ok);
    uint8_t state[256];
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, const char*>> script;  // frames ahead, events
        uint32_t ends_at;  // the frame ahead the dialog ends at
        uint8_t escape;    // Escape as the keyboard reads it after
    } cases[] = {
        {"Escape tapped", {{1, "key KESCAPE down"}, {4, "key KESCAPE up"}}, 4, 0},
        {"F10 with Escape held", {{1, "key KESCAPE down"}, {2, "key KF10 down"}, {3, "key KF10 up"}}, 3, 0},
    };
    for (const auto& c : cases) {
        std::string script;
        for (const auto& [ahead, line] : c.script) script += frame(ahead) + line + "\n";
        ozTestDirectory scripts;
        scripts.write("script.txt", script);
        ASSERT_TRUE(oz_sdl_script_load((scripts.path() + "/script.txt").c_str()));
        const uint32_t base = oz_sdl_peek_count();
        TestFormat test;
        EXPECT_EQ(system.input->configure_devices(params_for(test), oz_sys_config_edit), ozSysInputResult::ok);
        EXPECT_EQ(oz_sdl_peek_count(), base + c.ends_at) << c.what;
        ASSERT_EQ(keyboard->acquire(), ozSysInputResult::ok);
        oz_sdl_pump();
        ASSERT_EQ(keyboard->get_device_state(256, state), ozSysInputResult::ok);
        EXPECT_EQ(state[ozkey_escape], c.escape) << c.what;
        keyboard->unacquire();
        oz_sdl_script_clear();
    }
    EXPECT_FALSE(directory.read("maps.txt").empty());
    // Escape is still held from the second case: let go and pressed again,
    // it is read.
    ASSERT_EQ(keyboard->acquire(), ozSysInputResult::ok);
    EXPECT_TRUE(oz_sys_script_add((frame(1) + "key KESCAPE up").c_str()));
    EXPECT_TRUE(oz_sys_script_add((frame(2) + "key KESCAPE down").c_str()));
    oz_sdl_pump();
    ASSERT_EQ(keyboard->get_device_state(256, state), ozSysInputResult::ok);
    EXPECT_EQ(state[ozkey_escape], 0);
    oz_sdl_pump();
    ASSERT_EQ(keyboard->get_device_state(256, state), ozSysInputResult::ok);
    EXPECT_EQ(state[ozkey_escape], 0x80);
    keyboard->release();
    oz_sdl_script_clear();
    oz_sys_set_map_file(nullptr);
}

}  // namespace
