// The device core through the scripted double: acquisition and focus,
// buffers, unplugging, default and saved maps, key names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "ozSysInputTestFormat.h"
#include "support/ozTestSupport.h"
#include "platform/ozSysFile.h"
#include "platform/ozSysKeys.h"
#include "platform/test/ozSysInputScripted.h"

namespace {

// A device of the double held for a test.
struct Held {
    ozSysInputDevice* device = nullptr;
    ~Held() {
        if (device) device->release();
    }
};

ozSysInputDevice* keep(ozSysInputDevice* device, void* out) {
    device->add_ref();
    *static_cast<ozSysInputDevice**>(out) = device;
    return device;
}

// The enumerated device of a number, with one reference for the caller.
ozSysInputDevice* find_device(ozSysInput* input, ozSysActionFormat* format, uint32_t number) {
    struct Search {
        uint32_t number;
        ozSysInputDevice* found;
    } search{number, nullptr};
    input->enum_devices_by_semantics(
        nullptr, format,
        [](const ozSysDeviceInstance* instance, ozSysInputDevice* device, uint32_t, uint32_t, void* ref) {
            auto* s = static_cast<Search*>(ref);
            if (instance->device == s->number) keep(device, &s->found);
            return true;
        },
        &search, 0);
    return search.found;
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

TEST(SysInputCore, KeyboardStateFollowsAcquisitionAndFocus) {
    ozSysScriptedInstall input;
    Held keyboard;
    ASSERT_EQ(input->create_device(ozSysInput::Standard::keyboard, &keyboard.device), ozSysInputResult::ok);
    uint8_t state[256];
    EXPECT_EQ(keyboard.device->acquire(), ozSysInputResult::invalid_param);  // no data format yet
    ASSERT_EQ(keyboard.device->set_data_format(ozSysDataFormat::keyboard), ozSysInputResult::ok);
    EXPECT_EQ(keyboard.device->set_cooperative_level(0, oz_sys_nonexclusive | oz_sys_foreground), ozSysInputResult::bad_handle);
    ASSERT_EQ(keyboard.device->set_cooperative_level(7, oz_sys_nonexclusive | oz_sys_foreground), ozSysInputResult::ok);
    EXPECT_EQ(keyboard.device->get_device_state(256, state), ozSysInputResult::not_acquired);
    ASSERT_EQ(keyboard.device->acquire(), ozSysInputResult::ok);
    EXPECT_EQ(keyboard.device->acquire(), ozSysInputResult::already_done);

    input->key(ozkey_rcontrol, true);
    ASSERT_EQ(keyboard.device->get_device_state(256, state), ozSysInputResult::ok);
    EXPECT_EQ(state[ozkey_rcontrol], 0x80);
    EXPECT_EQ(state[ozkey_lcontrol], 0);

    // Losing the focus takes the device away: lost once, then not acquired,
    // and it cannot be had again until the focus is back. Held keys are let go.
    input->focus(false);
    EXPECT_EQ(keyboard.device->get_device_state(256, state), ozSysInputResult::input_lost);
    EXPECT_EQ(keyboard.device->get_device_state(256, state), ozSysInputResult::not_acquired);
    EXPECT_EQ(keyboard.device->acquire(), ozSysInputResult::other_has_priority);
    input->focus(true);
    ASSERT_EQ(keyboard.device->acquire(), ozSysInputResult::ok);
    ASSERT_EQ(keyboard.device->get_device_state(256, state), ozSysInputResult::ok);
    EXPECT_EQ(state[ozkey_rcontrol], 0);
    EXPECT_EQ(keyboard.device->unacquire(), ozSysInputResult::ok);
    EXPECT_EQ(keyboard.device->unacquire(), ozSysInputResult::no_effect);
}

TEST(SysInputCore, MouseBufferKeepsTheNewestItemsAndTakesExclusiveMode) {
    ozSysScriptedInstall input;
    Held mouse;
    ASSERT_EQ(input->create_device(ozSysInput::Standard::mouse, &mouse.device), ozSysInputResult::ok);
    ASSERT_EQ(mouse.device->set_data_format(ozSysDataFormat::mouse), ozSysInputResult::ok);
    ASSERT_EQ(mouse.device->set_cooperative_level(7, oz_sys_exclusive | oz_sys_foreground), ozSysInputResult::ok);
    uint32_t size = 99;
    ASSERT_EQ(mouse.device->get_buffer_size(&size), ozSysInputResult::ok);
    EXPECT_EQ(size, 0u);
    uint32_t count = 10;
    ozSysInputItem items[10];
    EXPECT_EQ(mouse.device->get_device_data(items, &count, 0), ozSysInputResult::not_buffered);
    ASSERT_EQ(mouse.device->set_buffer_size(20), ozSysInputResult::ok);
    EXPECT_EQ(mouse.device->set_buffer_size(20), ozSysInputResult::prop_no_effect);
    ASSERT_EQ(mouse.device->acquire(), ozSysInputResult::ok);
    EXPECT_TRUE(input->exclusive());

    for (int i = 1; i <= 25; ++i) input->mouse_move(i, 0);
    count = 10;
    ASSERT_EQ(mouse.device->get_device_data(items, &count, 0), ozSysInputResult::buffer_overflow);
    ASSERT_EQ(count, 10u);
    EXPECT_EQ(items[0].data, 6u);  // 1..5 were dropped
    EXPECT_EQ(items[0].offset, oz_sys_mouse_x);
    count = 10;
    ASSERT_EQ(mouse.device->get_device_data(items, &count, 0), ozSysInputResult::ok);
    EXPECT_EQ(count, 10u);
    count = 10;
    ASSERT_EQ(mouse.device->get_device_data(items, &count, 0), ozSysInputResult::ok);
    EXPECT_EQ(count, 0u);

    input->mouse_move(0, -1);
    input->mouse_wheel(-120);
    input->mouse_button(2, true);
    count = 10;
    ASSERT_EQ(mouse.device->get_device_data(items, &count, 0), ozSysInputResult::ok);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(items[0].offset, oz_sys_mouse_y);
    EXPECT_EQ(int32_t(items[0].data), -1);
    EXPECT_EQ(items[1].offset, oz_sys_mouse_wheel);
    EXPECT_EQ(int32_t(items[1].data), -120);
    EXPECT_EQ(items[2].offset, oz_sys_mouse_button0 + 2);
    EXPECT_EQ(items[2].data, 0x80u);
    EXPECT_LT(items[1].sequence, items[2].sequence);

    EXPECT_EQ(mouse.device->unacquire(), ozSysInputResult::ok);
    EXPECT_FALSE(input->exclusive());
}

TEST(SysInputCore, DefaultMapsFitEachDeviceOfTheFlightGenre) {
    ozSysScriptedInstall input;
    TestFormat test;
    const uint32_t stick = input->add_joystick("stick", 0x0217, 4, 12, 1);
    ozSysPhysical throttle;
    throttle.id = "throttle#0";
    throttle.name = "throttle";
    throttle.type_word = 0x081C;
    throttle.axes = 2;
    throttle.buttons = 4;
    throttle.role_axis[oz_role_throttle] = 0;
    const uint32_t quadrant = input->add_joystick(throttle);
    const ozSysPhysical* pad_source = input->physical(stick);
    ozSysPhysical pad = *pad_source;
    pad.id = "pad#0";
    pad.axes = 6;
    pad.start_button = 6;
    const uint32_t gamepad = input->add_joystick(pad);

    auto objects = [&](uint32_t number) { return input->default_map(*input->physical(number), test.format); };
    const auto axis = [](uint32_t n) { return oz_sys_object_axis | (4u * n); };
    const auto button = [](uint32_t n) { return oz_sys_object_button | (48u + n); };

    const std::vector<uint32_t> s = objects(stick);
    EXPECT_EQ(s[0], axis(0));
    EXPECT_EQ(s[1], axis(1));
    EXPECT_EQ(s[2], axis(2));
    EXPECT_EQ(s[3], axis(3));
    EXPECT_EQ(s[4], button(0));
    EXPECT_EQ(s[5], button(1));
    EXPECT_EQ(s[6], oz_sys_object_hat | 32u);
    EXPECT_EQ(s[7], oz_sys_object_none);  // every axis has a role
    EXPECT_EQ(s[8], button(2));
    EXPECT_EQ(s[9], oz_sys_object_none);  // no start button
    EXPECT_EQ(s[10], oz_sys_object_none);

    // A separate throttle maps its first axis to the throttle and nothing to the stick's roles.
    const std::vector<uint32_t> t = objects(quadrant);
    EXPECT_EQ(t[0], oz_sys_object_none);
    EXPECT_EQ(t[3], axis(0));
    EXPECT_EQ(t[7], axis(1));
    EXPECT_EQ(t[4], button(0));

    const std::vector<uint32_t> g = objects(gamepad);
    EXPECT_EQ(g[9], button(6));  // escape on the start button, kept from the others
    EXPECT_EQ(g[7], axis(4));

    const std::vector<uint32_t> k = objects(1);
    EXPECT_EQ(k[4], oz_sys_object_key | ozkey_space);
    EXPECT_EQ(k[9], oz_sys_object_none);  // the keyboard part reads Escape itself
    const std::vector<uint32_t> m = objects(2);
    EXPECT_EQ(m[10], oz_sys_object_axis | oz_sys_mouse_x);
    EXPECT_EQ(m[11], oz_sys_object_button | oz_sys_mouse_button0);
    EXPECT_EQ(m[4], oz_sys_object_none);
}

TEST(SysInputCore, StickAndThrottleEachFeedTheirOwnActions) {
    ozSysScriptedInstall input;
    TestFormat test;
    const uint32_t stick = input->add_joystick("stick", 0x0217, 2, 2, 0);
    ozSysPhysical throttle;
    throttle.id = "throttle#0";
    throttle.name = "throttle";
    throttle.type_word = 0x081C;
    throttle.axes = 1;
    throttle.role_axis[oz_role_throttle] = 0;
    const uint32_t quadrant = input->add_joystick(throttle);
    Held a, b;
    a.device = find_device(input.input, &test.format, stick);
    set_up_tap(a.device, &test.format);
    b.device = find_device(input.input, &test.format, quadrant);
    set_up_tap(b.device, &test.format);

    input->joystick_axis(stick, 0, 1000);
    input->joystick_axis(quadrant, 0, 60000);
    input->joystick_button(stick, 1, true);
    const std::vector<ozSysInputItem> from_stick = drain(a.device);
    ASSERT_EQ(from_stick.size(), 2u);
    EXPECT_EQ(from_stick[0].app_data, 14u);
    EXPECT_EQ(from_stick[0].data, 1000u);
    EXPECT_EQ(from_stick[1].app_data, 13u);
    EXPECT_EQ(from_stick[1].offset, 49u);
    const std::vector<ozSysInputItem> from_throttle = drain(b.device);
    ASSERT_EQ(from_throttle.size(), 1u);
    EXPECT_EQ(from_throttle[0].app_data, 17u);
    EXPECT_EQ(from_throttle[0].data, 60000u);
}

TEST(SysInputCore, UnpluggedJoystickIsLostAndTakenUpAgainWhenItReturns) {
    ozSysScriptedInstall input;
    TestFormat test;
    const uint32_t stick = input->add_joystick("stick", 0x0217, 2, 2, 0);
    Held tap;
    tap.device = find_device(input.input, &test.format, stick);
    set_up_tap(tap.device, &test.format);

    input->unplug(stick);
    EXPECT_EQ(tap.device->poll(), ozSysInputResult::input_lost);
    EXPECT_EQ(tap.device->acquire(), ozSysInputResult::unplugged);
    EXPECT_EQ(tap.device->poll(), ozSysInputResult::not_acquired);
    ozSysDeviceCaps caps;
    ASSERT_EQ(tap.device->get_capabilities(&caps), ozSysInputResult::ok);
    EXPECT_EQ(caps.flags & oz_sys_caps_attached, 0u);
    input->joystick_axis(stick, 0, 5);  // nothing arrives while it is gone

    // Plugged back in, it is lost once more, so its owner acquires it again.
    input->replug(stick);
    EXPECT_EQ(tap.device->poll(), ozSysInputResult::input_lost);
    ASSERT_EQ(tap.device->acquire(), ozSysInputResult::ok);
    EXPECT_EQ(tap.device->poll(), ozSysInputResult::ok);
    input->joystick_axis(stick, 1, 7);
    const std::vector<ozSysInputItem> items = drain(tap.device);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].app_data, 15u);
    EXPECT_EQ(input->physicals().size(), 3u);  // the same device, not a new one
}

TEST(SysInputCore, SavedMapsRoundTripAndKeepWhatTheyCannotRead) {
    ozTestDirectory directory;
    directory.write("maps.txt",
                    "# a comment\n"
                    "other-map keyboard 0 04000010\n"
                    "this line is not a map line at all\n"
                    "test-map mouse 99999999999 1\n");
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    TestFormat test;
    {
        ozSysScriptedInstall input;
        const uint32_t stick = input->add_joystick("stick", 0x0217, 4, 8, 1);
        ozSysMapEditor editor(*input.input, test.format);
        ASSERT_EQ(editor.device_count(), 3u);
        const size_t joy = editor.index_of(stick);
        EXPECT_FALSE(editor.is_user_map(joy));
        EXPECT_FALSE(editor.assign(joy, 0, oz_sys_object_button | 48u));  // a button for an axis action
        EXPECT_FALSE(editor.assign(joy, 4, oz_sys_object_button | 60u));  // no button 12
        ASSERT_TRUE(editor.assign(joy, 4, oz_sys_object_button | 55u));
        ASSERT_TRUE(editor.assign(joy, 5, oz_sys_object_button | 55u));  // moves from gun to missile
        EXPECT_EQ(editor.object(joy, 4), oz_sys_object_none);
        editor.clear(joy, 0);
        const size_t keys = editor.index_of(1);
        ASSERT_TRUE(editor.assign(keys, 4, oz_sys_object_key | ozkey_g));
        ASSERT_TRUE(editor.save());
    }
    const std::string text = directory.read("maps.txt");
    EXPECT_NE(text.find("other-map keyboard 0 04000010"), std::string::npos);
    EXPECT_NE(text.find("this line is not a map line at all"), std::string::npos);
    {
        ozSysScriptedInstall input;
        const uint32_t stick = input->add_joystick("stick", 0x0217, 4, 8, 1);
        uint32_t how = 0;
        const std::vector<uint32_t> map = input->map_for(*input->physical(stick), test.format, &how);
        EXPECT_EQ(how, oz_sys_how_user);
        EXPECT_EQ(map[0], oz_sys_object_none);
        EXPECT_EQ(map[1], oz_sys_object_axis | 4u);
        EXPECT_EQ(map[4], oz_sys_object_none);
        EXPECT_EQ(map[5], oz_sys_object_button | 55u);
        EXPECT_EQ(input->map_for(*input->physical(1), test.format, &how)[4], oz_sys_object_key | ozkey_g);

        // Defaults again: the saved map of the device goes away.
        ozSysMapEditor editor(*input.input, test.format);
        editor.defaults(editor.index_of(stick));
        ASSERT_TRUE(editor.save());
    }
    {
        ozSysScriptedInstall input;
        const uint32_t stick = input->add_joystick("stick", 0x0217, 4, 8, 1);
        uint32_t how = 0;
        input->map_for(*input->physical(stick), test.format, &how);
        EXPECT_EQ(how, oz_sys_how_default);
    }
    oz_sys_set_map_file(nullptr);
}

// Lines of bytes no map line holds (a NUL, a CR inside the line, 0xff, a
// line of 3000 bytes, a map line's four words with a NUL after them) and
// lines of the map file's form that are no entry (an action the format has
// not, an object that is no number) each stay a line
// of their own, held with exactly their bytes and written back so: the
// player's map lines after them are read as maps and kept through a save.
TEST(SysInputCore, EveryLineOfTheMapFileStaysApartWhateverBytesItHolds) {
    ozTestDirectory directory;
    const std::vector<std::string> odd = {
        std::string("a NUL\0in the middle 4 04000010", 30),
        "a CR\rinside the line",
        "\xff\xfe not text",
        std::string(3000, 'x'),
        "test-map keyboard 1023 04000022",
        "test-map keyboard 6 nothex",
        // A map line whole up to its NUL: only the NUL tells it from one.
        std::string("test-map keyboard 3 04000010\0 after the fourth word", 51),
    };
    const std::string own_gun = "test-map keyboard 4 04000022";
    const std::string own_missile = "test-map keyboard 5 04000023";
    const std::string fixture = odd[0] + "\n" + own_gun + "\n" + odd[1] + "\r\n" + odd[2] + "\n" + odd[3] + "\n" +
                                odd[4] + "\n" + odd[5] + "\n" + odd[6] + "\n" + own_missile + "\n";
    directory.write("maps.txt", fixture);
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    TestFormat test;
    const auto expect_own_map = [&](ozSysInputCore& input, const char* when) {
        uint32_t how = 0;
        const std::vector<uint32_t> map = input.map_for(*input.physical(1), test.format, &how);
        EXPECT_EQ(how, oz_sys_how_user) << when;
        EXPECT_EQ(map[4], oz_sys_object_key | ozkey_g) << when;
        EXPECT_EQ(map[5], oz_sys_object_key | ozkey_h) << when;
        // What is held of each odd line is that line, no byte more or less.
        EXPECT_EQ(input.foreign_lines(), odd) << when;
    };
    {
        ozSysScriptedInstall input;
        const uint32_t stick = input->add_joystick("stick", 0x0217, 4, 8, 1);
        expect_own_map(*input.input, "as read");
        // A save of another device's map.
        ozSysMapEditor editor(*input.input, test.format);
        ASSERT_TRUE(editor.assign(editor.index_of(stick), 5, oz_sys_object_button | 55u));
        ASSERT_TRUE(editor.save());
    }
    const std::string written = directory.read("maps.txt");
    for (const std::string& line : odd) EXPECT_NE(written.find("\n" + line + "\n"), std::string::npos);
    EXPECT_NE(written.find("\n" + own_gun + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\n" + own_missile + "\n"), std::string::npos) << written;
    {
        ozSysScriptedInstall input;
        expect_own_map(*input.input, "after the save");
    }
    oz_sys_set_map_file(nullptr);
}

// The lines of a text, sorted.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A map file of many stray lines (actions the format does not have, maps of
// devices that are not there) is written back with every line it had and
// the maps the dialog saved, no more: it never swells from save to save.
TEST(SysInputCore, AMapFileIsWrittenBackWithWhatItHadAndTheSavedMaps) {
    ozTestDirectory directory;
    std::string read;
    for (int i = 0; i < 100000; ++i) read += "m dev" + std::to_string(i) + " 1023 1\n";
    for (int i = 0; i < 100000; ++i) read += "test-map dev" + std::to_string(i) + " 11 1\n";
    directory.write("maps.txt", read);
    oz_sys_set_map_file((directory.path() + "/maps.txt").c_str());
    TestFormat test;
    const std::string own = "test-map keyboard ";
    std::string written;
    {
        ozSysScriptedInstall input;
        ozSysMapEditor editor(*input.input, test.format);
        ASSERT_TRUE(editor.assign(editor.index_of(1), 4, oz_sys_object_key | ozkey_g));
        ASSERT_TRUE(editor.save());
        written = directory.read("maps.txt");
    }
    // What was read, the header and the keyboard's map, an entry an action.
    std::vector<std::string> lines = sorted_lines(written);
    std::vector<std::string> kept, saved;
    for (const std::string& line : lines) {
        if (line.compare(0, own.size(), own) == 0)
            saved.push_back(line);
        else if (line[0] != '#')
            kept.push_back(line);
    }
    EXPECT_EQ(kept, sorted_lines(read));
    EXPECT_EQ(saved.size(), size_t(TestFormat::kCount));
    EXPECT_EQ(lines.size(), kept.size() + saved.size() + 1);
    // Read again, the maps are as saved, and saved again the file stays.
    {
        ozSysScriptedInstall input;
        uint32_t how = 0;
        EXPECT_EQ(input->map_for(*input->physical(1), test.format, &how)[4], oz_sys_object_key | ozkey_g);
        EXPECT_EQ(how, oz_sys_how_user);
        ozSysMapEditor editor(*input.input, test.format);
        ASSERT_TRUE(editor.save());
    }
    EXPECT_EQ(directory.read("maps.txt").size(), written.size());
    oz_sys_set_map_file(nullptr);
}

// The temporary beside the map file is made new for each save: a link
// planted at its name is removed and what it points to is left alone, and
// a temporary a killed save left is replaced.
TEST(SysInputCore, TheSavesTemporaryIsMadeNewNeverThroughALink) {
    namespace fs = std::filesystem;
    for (const bool link : {true, false}) {
        ozTestDirectory directory;
        directory.write("outside/precious.txt", "the player's own file\n");
        directory.write("config/maps.txt", "test-map keyboard 4 04000022\n");
        const fs::path temporary = fs::path(directory.path()) / "config/maps.txt.new";
        if (link)
            fs::create_symlink(fs::path(directory.path()) / "outside/precious.txt", temporary);
        else
            directory.write("config/maps.txt.new", "left by a save that was killed\n");
        oz_sys_set_map_file((directory.path() + "/config/maps.txt").c_str());
        TestFormat test;
        {
            ozSysScriptedInstall input;
            ozSysMapEditor editor(*input.input, test.format);
            ASSERT_TRUE(editor.assign(editor.index_of(1), 5, oz_sys_object_key | ozkey_h)) << link;
            ASSERT_TRUE(editor.save()) << link;
        }
        EXPECT_EQ(directory.read("outside/precious.txt"), "the player's own file\n") << link;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << link;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(directory.path()) / "config/maps.txt"))) << link;
        EXPECT_NE(directory.read("config/maps.txt").find("test-map keyboard 5 04000023"), std::string::npos) << link;
        oz_sys_set_map_file(nullptr);
    }
}

// The process's end at once (a signal that comes when the game's quit path
// hangs) decided in the middle of a save of the maps waits for that save:
// here it is decided as the save's write meets the largest file the process
// may write, which fails the save, so the temporary is removed and the old
// file stays; then the process ends.
TEST(SysInputCore, AnEndAtOnceWaitsForTheSaveOfTheMaps) {
    namespace fs = std::filesystem;
    ozTestDirectory directory;
    directory.write("config/maps.txt", "test-map keyboard 4 04000022\n");
    oz_sys_set_map_file((directory.path() + "/config/maps.txt").c_str());
    TestFormat test;
    EXPECT_EXIT(
        {
            ozSysScriptedInstall input;
            ozSysMapEditor editor(*input.input, test.format);
            if (!editor.assign(editor.index_of(1), 5, oz_sys_object_key | ozkey_h)) std::_Exit(2);
            std::signal(SIGXFSZ, [](int) { oz_sys_end_after_saves(SIGTERM); });
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &limit);
            editor.save();
            std::_Exit(3);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(directory.read("config/maps.txt"), "test-map keyboard 4 04000022\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(directory.path()) / "config/maps.txt.new")));
    oz_sys_set_map_file(nullptr);
}

// A save that fails says why, naming the file with its folder, and the
// devices' maps then answer that their settings were not saved.
TEST(SysInputCore, AFailedSaveNamesItsFileAndIsToldBySettingTheMap) {
    ozTestDirectory directory;
    directory.write("file", "x");
    directory.write("locked/.keep", "");
    const struct {
        const char* what;
        std::string name;
        bool as_root;  // fails for root too
    } cases[] = {
        {"a file where a folder must be", directory.path() + "/file/maps.txt", true},
        {"a folder that cannot be written", directory.path() + "/locked/maps.txt", false},
    };
    std::filesystem::permissions(directory.path() + "/locked", std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_exec);
    for (const auto& c : cases) {
        if (!c.as_root && ::geteuid() == 0) continue;  // root writes there all the same
        oz_sys_set_map_file(c.name.c_str());
        TestFormat test;
        ozSysScriptedInstall input;
        ozSysMapEditor editor(*input.input, test.format);
        ASSERT_TRUE(editor.assign(editor.index_of(1), 4, oz_sys_object_key | ozkey_h)) << c.what;
        EXPECT_FALSE(editor.save()) << c.what;
        EXPECT_NE(editor.failure().find(c.name + ":"), std::string::npos) << c.what << ": " << editor.failure();
        Held tap;
        tap.device = find_device(input.input, &test.format, 1);
        ASSERT_EQ(tap.device->build_action_map(&test.format, nullptr, 0), ozSysInputResult::ok);
        EXPECT_EQ(tap.device->set_action_map(&test.format, nullptr, 0), ozSysInputResult::settings_not_saved) << c.what;
        oz_sys_set_map_file(nullptr);
    }
    std::filesystem::permissions(directory.path() + "/locked", std::filesystem::perms::owner_all);
}

// While one stands, this thread opens files as their owner does, for root
// too: root's capabilities to pass by a file's mode are off, so that a file
// whose mode refuses its reading refuses root's as well.
class AsTheOwner {
public:
    AsTheOwner() {
        held_ = ::syscall(SYS_capget, &header_, before_) == 0;
        __user_cap_data_struct without[2] = {before_[0], before_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            without[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        held_ = held_ && ::syscall(SYS_capset, &header_, without) == 0;
    }
    ~AsTheOwner() {
        if (held_) ::syscall(SYS_capset, &header_, before_);
    }
    AsTheOwner(const AsTheOwner&) = delete;
    AsTheOwner& operator=(const AsTheOwner&) = delete;
    bool held() const { return held_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct before_[2] = {};
    bool held_ = false;
};

// Someone holds a named pipe open and has written a line into it; he lets
// go once the line was taken, or when the case is over. Meanwhile a reader
// that waits on the pipe, for a writer or for more, is let go too: a case
// never waits on the pipe it made, whatever the reader does.
class HeldPipe {
public:
    HeldPipe(const std::string& name, const std::string& line) : name_(name) {
        const int writer = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) return;
        written_ = ::write(writer, line.data(), line.size()) == ssize_t(line.size());
        holder_ = std::thread([this, writer] {
            int waiting = 0;
            while (!over_.load() && ::ioctl(writer, FIONREAD, &waiting) == 0 && waiting > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(writer);
            // A reader that opened the pipe to wait for a writer: one comes,
            // and goes.
            while (!over_.load()) {
                const int comer = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (comer >= 0) ::close(comer);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~HeldPipe() {
        over_.store(true);
        if (holder_.joinable()) holder_.join();
    }
    HeldPipe(const HeldPipe&) = delete;
    HeldPipe& operator=(const HeldPipe&) = delete;
    bool written() const { return written_; }

private:
    std::string name_;
    bool written_ = false;
    std::atomic<bool> over_{false};
    std::thread holder_;
};

// The map file is read as a plain file, through a link to one too, and
// never waited on: what else stands under its name (a link to nothing, a
// named pipe someone writes a map line into, a link to one, a folder, a
// file that does not open) is not read, and told once, by the first map
// built (the defaults all the same). A save puts a plain file in its place,
// writing nothing through a link, but for a folder, and for a plain file
// it could not read, which stays as it was.
TEST(SysInputCore, TheMapFileIsReadOnlyAsAPlainFileAndToldOnceWhenItIsNot) {
    namespace fs = std::filesystem;
    const std::string line = "test-map keyboard 4 04000022\n";
    enum Save { saves, refused };
    const struct {
        const char* what;
        // Plants at the map file's name; answers a named pipe to write the
        // line into, or nothing.
        std::string (*plant)(const std::string& name, const std::string& elsewhere);
        bool read;
        bool told;
        Save save;
    } cases[] = {
        {"no map file", [](const std::string&, const std::string&) { return std::string(); }, false, false, saves},
        {"a link to a plain file",
         [](const std::string& name, const std::string& elsewhere) {
             fs::create_symlink(elsewhere + "/maps.txt", name);
             return std::string();
         },
         true, false, saves},
        {"a link to nothing",
         [](const std::string& name, const std::string& elsewhere) {
             fs::create_symlink(elsewhere + "/made.txt", name);
             return std::string();
         },
         false, true, saves},
        {"a named pipe",
         [](const std::string& name, const std::string&) {
             EXPECT_EQ(0, ::mkfifo(name.c_str(), 0644));
             return name;
         },
         false, true, saves},
        {"a link to a named pipe",
         [](const std::string& name, const std::string& elsewhere) {
             EXPECT_EQ(0, ::mkfifo((elsewhere + "/pipe").c_str(), 0644));
             fs::create_symlink(elsewhere + "/pipe", name);
             return elsewhere + "/pipe";
         },
         false, true, saves},
        {"a folder",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             return std::string();
         },
         false, true, refused},
        {"a plain file that does not open",
         [](const std::string& name, const std::string&) {
             std::ofstream(name) << "test-map keyboard 4 04000022\n";
             fs::permissions(name, fs::perms::none);
             return std::string();
         },
         false, true, refused},
    };
    // Root as well as a player: the file that does not open refuses both.
    AsTheOwner owner;
    ASSERT_TRUE(owner.held()) << std::strerror(errno);
    for (const auto& c : cases) {
        ozTestDirectory directory;
        directory.write("elsewhere/maps.txt", line);
        directory.write("config/.keep", "");
        const std::string elsewhere = directory.path() + "/elsewhere";
        const std::string name = directory.path() + "/config/maps.txt";
        const std::string pipe = c.plant(name, elsewhere);
        if (std::string(c.what) == "a plain file that does not open") {
            const int opened = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (opened >= 0) ::close(opened);
            ASSERT_LT(opened, 0) << c.what << ": the test's own open of it went through";
        }
        std::optional<HeldPipe> held;
        if (!pipe.empty()) {
            held.emplace(pipe, line);
            ASSERT_TRUE(held->written()) << c.what;
        }
        oz_sys_set_map_file(name.c_str());
        TestFormat test;
        {
            ozSysScriptedInstall input;
            Held tap;
            tap.device = find_device(input.input, &test.format, 1);
            ASSERT_TRUE(tap.device) << c.what;
            EXPECT_EQ(c.told ? ozSysInputResult::map_file_fail : ozSysInputResult::ok,
                      tap.device->build_action_map(&test.format, nullptr, 0))
                << c.what;
            EXPECT_EQ(ozSysInputResult::ok, tap.device->build_action_map(&test.format, nullptr, 0)) << c.what;
            uint32_t how = 0;
            const std::vector<uint32_t> map = input->map_for(*input->physical(1), test.format, &how);
            EXPECT_EQ(c.read ? oz_sys_how_user : oz_sys_how_default, how) << c.what;
            EXPECT_EQ(c.read, map[4] == (oz_sys_object_key | ozkey_g)) << c.what;

            ozSysMapEditor editor(*input.input, test.format);
            ASSERT_TRUE(editor.assign(editor.index_of(1), 5, oz_sys_object_key | ozkey_h)) << c.what;
            EXPECT_EQ(c.save == saves, editor.save()) << c.what;
            if (c.save == refused) {
                EXPECT_NE(editor.failure().find(name + ":"), std::string::npos) << c.what << ": " << editor.failure();
            }
        }
        held.reset();
        EXPECT_EQ(line, directory.read("elsewhere/maps.txt")) << c.what;
        EXPECT_FALSE(fs::exists(elsewhere + "/made.txt")) << c.what;
        // Only a plain file is read back: a pipe left in its place would be
        // waited on.
        if (c.save == saves) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << c.what;
            const std::string written =
                fs::is_regular_file(fs::symlink_status(name)) ? directory.read("config/maps.txt") : "";
            EXPECT_NE(written.find("test-map keyboard 5 04000023"), std::string::npos) << c.what;
            EXPECT_EQ(c.read, written.find(line) != std::string::npos) << c.what << ": " << written;
        } else if (fs::is_regular_file(fs::symlink_status(name))) {
            fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(line, directory.read("config/maps.txt")) << c.what;
        }
        oz_sys_set_map_file(nullptr);
    }
}

// The map file's stream as a failing disk gives it: its first line is
// read, then the read fails.
FILE* failing_after_a_line(FILE* opened) {
    struct Reading {
        FILE* file;
        bool line_read;
    };
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto* reading = static_cast<Reading*>(cookie);
        if (reading->line_read) {
            errno = EIO;
            return -1;
        }
        size_t got = 0;
        while (got < size && !reading->line_read) {
            const int byte = std::fgetc(reading->file);
            if (byte == EOF) break;
            buffer[got++] = char(byte);
            reading->line_read = byte == '\n';
        }
        return ssize_t(got);
    };
    functions.close = [](void* cookie) {
        auto* reading = static_cast<Reading*>(cookie);
        const int closed = std::fclose(reading->file);
        delete reading;
        return closed;
    };
    auto* reading = new Reading{opened, false};
    FILE* failing = ::fopencookie(reading, "r", functions);
    if (!failing) delete reading;
    return failing;
}

// A map file whose read fails part way is told by the first map built, as
// one that does not open, and is the player's yet: a save, which would
// leave only what was read, is refused with the file's name, and the file
// stays as it was.
TEST(SysInputCore, AMapFileReadInPartIsToldAndKeptFromASave) {
    const std::string text = "test-map keyboard 4 04000022\ntest-map keyboard 6 04000024\n";
    ozTestDirectory directory;
    directory.write("config/maps.txt", text);
    const std::string name = directory.path() + "/config/maps.txt";
    struct Reading {
        Reading(const std::string& name) {
            oz_sys_set_map_file(name.c_str());
            oz_sys_set_map_reading(&failing_after_a_line);
        }
        ~Reading() {
            oz_sys_set_map_reading(nullptr);
            oz_sys_set_map_file(nullptr);
        }
    };
    TestFormat test;
    {
        const Reading reading(name);
        ozSysScriptedInstall input;
        Held tap;
        tap.device = find_device(input.input, &test.format, 1);
        ASSERT_TRUE(tap.device);
        EXPECT_EQ(ozSysInputResult::map_file_fail, tap.device->build_action_map(&test.format, nullptr, 0));
        EXPECT_EQ(ozSysInputResult::ok, tap.device->build_action_map(&test.format, nullptr, 0));
        ozSysMapEditor editor(*input.input, test.format);
        ASSERT_TRUE(editor.assign(editor.index_of(1), 5, oz_sys_object_key | ozkey_h));
        EXPECT_FALSE(editor.save());
        EXPECT_NE(editor.failure().find(name + ":"), std::string::npos) << editor.failure();
    }
    EXPECT_EQ(text, directory.read("config/maps.txt"));
}

TEST(SysInputCore, KeyNames) {
    const struct {
        const char* name;
        uint8_t key;
    } cases[] = {
        {"KRETURN", 0x1C}, {"kreturn", 0x1C},   {"KESCAPE", 0x01}, {"escape", 0x01},    {"KA", 0x1E},
        {"K0", 0x0B},      {"KNUMPADENTER", 0x9C}, {"page_up", 0xC9}, {"KPRIOR", 0xC9}, {"f12", 0x58},
        {"KLMENU", 0x38},  {"nothing", 0},     {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(oz_sys_key_from_name(c.name), c.key) << c.name;
    EXPECT_STREQ(oz_sys_key_name(ozkey_rcontrol), "KRCONTROL");
    EXPECT_EQ(oz_sys_key_name(0x54), nullptr);
    int named = 0;
    for (int key = 0; key < 256; ++key)
        if (oz_sys_key_name(uint8_t(key))) ++named;
    EXPECT_EQ(named, 144);
}

}  // namespace
