// The X watch on a real X server of its own (x11_watch_xvfb.sh starts it and
// runs each test in a process of its own, since a loss is the process's for
// good): a window destroyed by another client while the game asks nothing
// of it, a request the server refuses on a window that is not the game's,
// and the server killed.
#include <gtest/gtest.h>
#include <signal.h>
// After the test framework: Xlib's header, which SDL's brings in, defines
// words the framework uses.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sdl/ozSdlX11.h"

namespace {

class X11Watch : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        ASSERT_STREQ("x11", SDL_GetCurrentVideoDriver());
    }

    static SDL_Window* make_window() {
        SDL_Window* window = SDL_CreateWindow("Brenvolta", 0, 0, 200, 150, SDL_WINDOW_SHOWN);
        EXPECT_NE(nullptr, window) << SDL_GetError();
        return window;
    }

    static unsigned long x_window_of(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
        return info.info.x11.window;
    }

    // Another client destroys the window, as a broken window manager does.
    static void destroy_from_outside(SDL_Window* window) {
        const std::string command = "xdotool windowclose " + std::to_string(x_window_of(window));
        ASSERT_EQ(0, std::system(command.c_str()));
    }

    static bool quit_waits() {
        SDL_Event event;
        return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    }

    // The watch's turns for up to the seconds, every 20 ms, until the
    // condition holds; SDL's events are pumped only with `pump`.
    template <typename Condition>
    static bool turns_until(Condition condition, double seconds, bool pump) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (pump) SDL_PumpEvents();
            oz_sdl_watch_tick();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }
};

// Nothing is asked of the window (no drawing, no events read): the watch's
// own look, twice a second, finds it gone, tells why and asks for the quit.
TEST_F(X11Watch, AWindowDestroyedWhileNothingIsAskedOfItIsSeenGone) {
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    turns_until([] { return false; }, 0.3, true);
    ASSERT_FALSE(oz_sdl_window_lost(window));
    destroy_from_outside(window);
    EXPECT_TRUE(turns_until([window] { return oz_sdl_window_lost(window); }, 10, false));
    EXPECT_STREQ("the game's window is gone: the game ends", oz_sdl_loss_reason());
    EXPECT_TRUE(quit_waits());
    EXPECT_FALSE(oz_sdl_display_lost());
}

// A request on a window that is not watched (another window of the
// process, destroyed from outside) is refused: the watch asks for its
// windows at once, finds them there, and the game goes on.
TEST_F(X11Watch, ARefusalThatLostNothingEndsNothing) {
    SDL_Window* game = make_window();
    SDL_Window* other = make_window();
    oz_sdl_watch_window(game);
    destroy_from_outside(other);
    const unsigned before = oz_sdl_refusals();
    SDL_SetWindowTitle(other, "refused");
    SDL_SetWindowSize(other, 120, 90);
    ASSERT_TRUE(turns_until([before] { return oz_sdl_refusals() > before; }, 10, true)) << "no request was refused";
    EXPECT_FALSE(turns_until([game] { return quit_waits() || oz_sdl_window_lost(game); }, 1.5, true));
    EXPECT_EQ(nullptr, oz_sdl_loss_reason());
    EXPECT_FALSE(oz_sdl_display_lost());
}

// The server killed: the connection hangs up, which the watch takes as the
// loss before any call of Xlib meets it.
TEST_F(X11Watch, AHungUpConnectionIsTakenAsLost) {
    const char* server = std::getenv("OZ_TEST_XVFB_PID");
    ASSERT_NE(nullptr, server);
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    ASSERT_TRUE(oz_sdl_display_alive(0));
    const pid_t pid = pid_t(std::atol(server));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(0, kill(pid, 0)) << "the server did not end";
    bool alive = true;
    for (int i = 0; i < 50 && alive; ++i) alive = oz_sdl_display_alive(200);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(oz_sdl_display_lost());
    EXPECT_TRUE(oz_sdl_window_lost(window));
    EXPECT_STREQ("the connection to the X server was lost: the game ends", oz_sdl_loss_reason());
}

}  // namespace
