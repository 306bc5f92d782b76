// The input layer on the SDL backend: a joystick that SDL sees (a virtual
// one) drives its action's cell through the facade, is lost when unplugged
// and taken up again when plugged back in.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ozGlobal.h"
#include "input/ozInput.h"
#include "platform/sdl/ozSdlEvents.h"
#include "support/ozTestSupport.h"

namespace {

// Holds SDL's joystick subsystem and one virtual device for its lifetime. Unplugging and plugging
// again makes a new device from the same description.
class Stick {
public:
    Stick() {
        // SDL can drop joystick input while its windows lack focus; the hint keeps it coming.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        desc_.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc_.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        desc_.naxes = 4;
        desc_.nbuttons = 4;
        desc_.nhats = 1;
        desc_.vendor_id = 0x4321;
        desc_.product_id = 0x0004;
        desc_.name = "Engine stick";
        plug();
    }
    ~Stick() {
        unplug();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void plug() {
        const int index = SDL_JoystickAttachVirtualEx(&desc_);
        ASSERT_GE(index, 0) << SDL_GetError();
        handle_ = SDL_JoystickOpen(index);
        for (int a = 0; a < 4; ++a) SDL_JoystickSetVirtualAxis(handle_, a, 0);
    }
    // Does nothing when already unplugged, so the destructor may follow a test's own call. The
    // instance id is read before the close, because the handle is invalid afterwards, and device
    // indices can shift, so the index is looked up by id.
    void unplug() {
        if (!handle_) return;
        const SDL_JoystickID instance = SDL_JoystickInstanceID(handle_);
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == instance) SDL_JoystickDetachVirtual(index);
    }
    // SDL applies virtual values at its next joystick update, so a frame must run before the
    // result is read.
    void axis(int a, Sint16 value) { SDL_JoystickSetVirtualAxis(handle_, a, value); }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(handle_, b, down ? SDL_PRESSED : SDL_RELEASED); }

private:
    SDL_VirtualJoystickDesc desc_{};
    SDL_Joystick* handle_ = nullptr;
};

TEST(InputSdl, AVirtualJoystickThroughTheFacadeUnpluggedAndBack) {
    ozTestDirectory dir;
    ozTestLog log;
    // One row, for the aileron alone. Its range runs 0 to 65535 while SDL's axis runs -32768 to
    // 32767; the two ends are expected as -1 and 1.
    dir.write("data/public/input.txt",
              "input_assigns:\t1\n"
              "\t@analog_aileron\t@A\t0 30720 34815 65535\n");
    oz_sys_set_map_file((dir.path() + "/maps.txt").c_str());
    g_controll.instance_handle = 1;
    g_controll.window_handle = 7;
    // Taken before the input exists and compared after its block ends, so resources it fails to
    // give back show up.
    const int32_t before = g_counters.input_resource.bytes();
    // Declared outside the block, so the device outlives the input that reads it.
    Stick stick;
    {
        ozHandle file("", "input.txt", "r");
        ozInput input(&file);
        ASSERT_EQ(input.local()->built(), oz_ok);
        ozActuator aileron, gun;
        input.bind(14, nullptr, &aileron);
        input.bind(12, nullptr, &gun);
        // Pumping comes first so that exec sees the values just set.
        auto frame = [&] {
            oz_sdl_pump();
            input.exec(0);
        };
        stick.axis(0, -32768);
        stick.button(0, true);
        frame();
        EXPECT_FLOAT_EQ(aileron.value(), -1.0f);
        EXPECT_FLOAT_EQ(gun.value(), 1.0f);

        stick.unplug();
        frame();
        EXPECT_TRUE(log.has("ジョイスティックのポーリングで入力をロスト"));
        frame();

        stick.plug();
        frame();  // lost once more, and acquired again
        stick.axis(0, 32767);
        frame();
        EXPECT_FLOAT_EQ(aileron.value(), 1.0f);
    }
    EXPECT_EQ(g_counters.input_resource.bytes(), before);
    // These globals outlive the test, so they are put back for whatever runs next.
    g_controll.instance_handle = 0;
    g_controll.window_handle = 0;
    oz_sys_set_map_file(nullptr);
}

}  // namespace
