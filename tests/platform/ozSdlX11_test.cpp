// The X watch on a real X server of its own (x11_watch_xvfb.sh starts it and
// runs each test in a process of its own, since a loss is the process's for
// good): a window destroyed by another client while the game asks nothing
// of it, a request the server refuses on a window that is not the game's,
// and the server killed; the watch's own request off the main thread, the
// X window SDL replaced, and the close that keeps waiting once the display
// is gone; the device's hidden window destroyed, and the window the start
// makes to find the display. The tests whose names end in
// "EndsAfterItsSaves" end the process as the loss does, with the saves'
// status (7), and never pass
// (the script checks the end): a loss met by a library's call, the server
// gone before any window, a GL window refused, and a crash met while the
// server is gone.
#include <gtest/gtest.h>
#include <signal.h>
// After the test framework: Xlib's header, which SDL's brings in, defines
// words the framework uses.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ozSysDevice.h"
#include "platform/ozSysWindow.h"
#include "platform/sdl/ozSdlWindow.h"
#include "platform/sdl/ozSdlX11.h"

namespace {

const char kGone[] = "the game's window is gone: the game ends";
const char kLost[] = "the connection to the X server was lost: the game ends";
// The seconds a test waits for what must come (the watch's finding, the
// server's end): only a hang meets them, however loaded the machine.
constexpr double kComes = 300;

// The game's saves at a loss that ends the process: they say so and answer
// a status of their own, which the process must end with.
int saves_with_their_status() {
    std::printf("the last saves ran\n");
    std::fflush(stdout);
    return 7;
}

// The server of the test killed, and gone.
void kill_the_server() {
    const char* server = std::getenv("OZ_TEST_XVFB_PID");
    ASSERT_NE(nullptr, server);
    const pid_t pid = pid_t(std::atol(server));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kComes);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(0, kill(pid, 0)) << "the server did not end";
}

SDL_Window* make_window(Uint32 flags = 0) {
    SDL_Window* window = SDL_CreateWindow("Brenvolta", 0, 0, 200, 150, SDL_WINDOW_SHOWN | flags);
    EXPECT_NE(nullptr, window) << SDL_GetError();
    return window;
}

unsigned long x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

Display* display_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// A crash, as a library's, whose end by the system leaves no core.
void crash_without_core() {
    rlimit none{};
    setrlimit(RLIMIT_CORE, &none);
    raise(SIGSEGV);
}

// A library's request with an answer on the X window, as the GL driver
// asks for the size of the window it draws into; false when refused.
bool library_asks_for(Display* display, unsigned long id) {
    Window root;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    return XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

class X11Watch : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        ASSERT_STREQ("x11", SDL_GetCurrentVideoDriver());
    }

    // Another client destroys the window, as a broken window manager does.
    static void destroy_from_outside(unsigned long x_window) {
        const std::string command = "xdotool windowclose " + std::to_string(x_window);
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    static void destroy_from_outside(SDL_Window* window) { destroy_from_outside(x_window_of(window)); }

    // The game's window, 200x150 and shown, made as the game makes it;
    // 0 (and the test fails) when it could not be.
    static ozSysHandle make_game_window() {
        ozSysWindow& windows = ozSysWindow::current();
        ozSysWindowClass window_class;
        window_class.name = "Brenvolta";
        window_class.procedure = &ozSysWindow::default_procedure;
        EXPECT_TRUE(windows.register_class(window_class));
        const ozSysHandle handle = windows.create(0, "Brenvolta", "Brenvolta", oz_ws_visible, 0, 0, 200, 150, 0, 0);
        EXPECT_NE(0u, handle) << windows.last_error_text();
        return handle;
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
    EXPECT_TRUE(turns_until([window] { return oz_sdl_window_lost(window); }, kComes, false));
    EXPECT_STREQ(kGone, oz_sdl_loss_reason());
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
    ASSERT_TRUE(turns_until([before] { return oz_sdl_refusals() > before; }, kComes, true)) << "no request was refused";
    EXPECT_FALSE(turns_until([game] { return quit_waits() || oz_sdl_window_lost(game); }, 1.5, true));
    EXPECT_EQ(nullptr, oz_sdl_loss_reason());
    EXPECT_FALSE(oz_sdl_display_lost());
}

// The server killed: the connection hangs up, which the watch takes as the
// loss before any call of Xlib meets it.
TEST_F(X11Watch, AHungUpConnectionIsTakenAsLost) {
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    ASSERT_TRUE(oz_sdl_display_alive(0));
    kill_the_server();
    bool alive = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kComes);
    while (alive && std::chrono::steady_clock::now() < until) alive = oz_sdl_display_alive(200);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(oz_sdl_display_lost());
    EXPECT_TRUE(oz_sdl_window_lost(window));
    EXPECT_STREQ(kLost, oz_sdl_loss_reason());
}

// The watch's own request that the server refuses is stepped out of on any
// thread: the window is seen gone and the game ends through its quit path.
TEST_F(X11Watch, TheWatchsOwnRequestOffTheMainThreadIsSteppedOutOf) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    destroy_from_outside(window);
    bool lost = false;
    std::thread([&] { lost = oz_sdl_check_window(window); }).join();
    EXPECT_TRUE(lost);
    EXPECT_STREQ(kGone, oz_sdl_loss_reason());
    oz_sdl_watch_tick();
    EXPECT_TRUE(quit_waits());
}

// SDL gives a window made without GL a new X window for a GL renderer and
// destroys the old one: a library's request on the old one is refused,
// which loses nothing.
TEST_F(X11Watch, AReplacedXWindowRefusedEndsNothing) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    const unsigned long first = x_window_of(window);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    ASSERT_NE(nullptr, renderer) << SDL_GetError();
    ASSERT_NE(first, x_window_of(window)) << "SDL kept its X window";
    ASSERT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(library_asks_for(display_of(window), first));
    EXPECT_FALSE(turns_until([window] { return quit_waits() || oz_sdl_window_lost(window); }, 1.5, true));
    EXPECT_EQ(nullptr, oz_sdl_loss_reason());
    SDL_DestroyRenderer(renderer);
}

// The device keeps its context current on a hidden window of its own
// while it draws into its frame buffer object, and on the game's window
// while it draws there: the hidden one is a window of the game as the
// game's own is. Destroyed from outside while the device draws on the
// game's window, it is met as the device gives that window to the loading
// screen and its next frame is presented, in the driver's changes of
// windows, whose refusals SDL keeps to itself: the frame is dropped, and
// the game ends as at its window's loss.
TEST_F(X11Watch, TheDevicesHiddenWindowDestroyedEndsTheGameAtThePresent) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    ozSysWindow& windows = ozSysWindow::current();
    const ozSysHandle handle = make_game_window();
    ASSERT_NE(0u, handle);
    SDL_Window* const game = oz_sdl_window_state(handle)->window;
    std::unique_ptr<ozSysGraphics> graphics = ozSysGraphics::create();
    ASSERT_TRUE(graphics);
    // The picture of the window's size: from its first frame on, the
    // device draws on the window.
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(game, &width, &height);
    ozSysPresentParams params;
    params.back_buffer_width = uint32_t(width);
    params.back_buffer_height = uint32_t(height);
    params.windowed = 1;
    params.auto_depth_stencil = 1;
    params.depth_stencil_format = oz_fmt_d24x8;
    std::unique_ptr<ozSysDevice> device;
    ASSERT_EQ(oz_dev_ok,
              graphics->create_device(0, oz_devtype_hardware, handle, oz_create_hardware_vertices, &params, &device));
    ASSERT_EQ(oz_dev_ok, device->clear(oz_clear_target | oz_clear_zbuffer, 0xff336699, 1.0f, 0));
    ASSERT_EQ(oz_dev_ok, device->present());
    ASSERT_EQ(game, SDL_GL_GetCurrentWindow()) << "the device does not draw on the window";

    // The device's window: the one of the server that is not the game's.
    Display* const display = display_of(game);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_NE(0, XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count));
    std::set<unsigned long> others(children, children + count);
    XFree(children);
    others.erase(x_window_of(game));
    ASSERT_EQ(1u, others.size()) << "the device made no window of its own, or more than one";
    destroy_from_outside(*others.begin());

    oz_sys_hand_over_windows();
    EXPECT_EQ(oz_dev_ok, device->present()) << "the lost window failed the frame";
    EXPECT_STREQ(kGone, oz_sdl_loss_reason());
    oz_sdl_watch_tick();
    EXPECT_TRUE(quit_waits());
    device.reset();
    windows.destroy(handle);
}

// The game's display lost: the loss's close waits at every peek, also
// after the game took one.
TEST_F(X11Watch, ALostDisplayKeepsItsCloseWaiting) {
    ozSysWindow& windows = ozSysWindow::current();
    const ozSysHandle handle = make_game_window();
    ASSERT_NE(0u, handle);
    kill_the_server();
    auto close_taken = [&windows] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kComes);
        while (std::chrono::steady_clock::now() < until) {
            ozSysMessage message;
            while (windows.peek(&message))
                if (message.message == oz_msg_close) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(close_taken()) << "the loss asked for no close";
    EXPECT_STREQ(kLost, windows.loss_reason());
    for (int again = 0; again < 3; ++again) EXPECT_TRUE(close_taken()) << "no close waited after one was taken";
}

// The server gone while a library's call (SDL's, the GL driver's) waits
// for it ends the process there, after the saves, with their status.
TEST_F(X11Watch, ALibraryCallThatMeetsTheLostServerEndsAfterItsSaves) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    kill_the_server();
    XSync(display_of(window), False);
    ADD_FAILURE() << "the process went on past the loss";
}

// A window the GL driver draws into, refused as gone in a library's call
// on the main thread: the driver would go on with the empty answer.
TEST_F(X11Watch, AGlWindowRefusedInALibrarysCallEndsAfterItsSaves) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    SDL_Window* window = make_window(SDL_WINDOW_OPENGL);
    oz_sdl_watch_window(window);
    destroy_from_outside(window);
    library_asks_for(display_of(window), x_window_of(window));
    ADD_FAILURE() << "the process went on past the loss";
}

// A crash of a library while the server is gone is the loss's (the GL
// driver reads an answer that never came); one while it is there is left
// to the handler that was there before: here the system's, whose end is
// the signal's (no core written).
TEST_F(X11Watch, ACrashMetWhileTheServerIsGoneEndsAfterItsSaves) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    std::signal(SIGSEGV, SIG_DFL);
    SDL_Window* window = make_window();
    oz_sdl_watch_window(window);
    EXPECT_EXIT(crash_without_core(), testing::KilledBySignal(SIGSEGV), "");
    kill_the_server();
    raise(SIGSEGV);
    ADD_FAILURE() << "the process went on past the crash";
}

// The server gone after SDL's video started, before any window: the
// game's handlers are in force already, and the window's call that meets
// the loss ends the process after the saves.
TEST(X11Start, AServerGoneBeforeAnyWindowEndsAfterItsSaves) {
    ozSysWindow::set_last_saves(&saves_with_their_status);
    ASSERT_TRUE(oz_sdl_video_ready()) << SDL_GetError();
    ASSERT_STREQ("x11", SDL_GetCurrentVideoDriver());
    kill_the_server();
    SDL_CreateWindow("Brenvolta", 0, 0, 200, 150, SDL_WINDOW_SHOWN);
    ADD_FAILURE() << "the process went on past the loss";
}

// SDL tells its X display only with a window's: the watch's look at the
// display makes one as SDL's video starts, which is never shown and never
// kept. Another client sees every window made on the root, its showing and
// its end.
TEST(X11Start, TheWindowThatFindsTheDisplayIsNeitherShownNorKept) {
    Display* const other = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, other);
    XSelectInput(other, DefaultRootWindow(other), SubstructureNotifyMask);
    XSync(other, False);
    ASSERT_TRUE(oz_sdl_video_ready()) << SDL_GetError();
    ASSERT_STREQ("x11", SDL_GetCurrentVideoDriver());
    // A window made after the start: once the server has it, it has done
    // all that the start asked of it.
    SDL_Window* const after = SDL_CreateWindow("Brenvolta", 0, 0, 200, 150, SDL_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, after) << SDL_GetError();
    XSync(display_of(after), False);
    XSync(other, False);
    std::set<unsigned long> made, shown, destroyed;
    while (XPending(other)) {
        XEvent event;
        XNextEvent(other, &event);
        if (event.type == CreateNotify) made.insert(event.xcreatewindow.window);
        if (event.type == MapNotify) shown.insert(event.xmap.window);
        if (event.type == DestroyNotify) destroyed.insert(event.xdestroywindow.window);
    }
    made.erase(x_window_of(after));
    EXPECT_FALSE(made.empty()) << "the start made no window to find its display";
    for (const unsigned long window : made) {
        EXPECT_EQ(0u, shown.count(window)) << "the start showed its window " << std::hex << window;
        EXPECT_EQ(1u, destroyed.count(window)) << "the start kept its window " << std::hex << window;
    }
    SDL_DestroyWindow(after);
    XCloseDisplay(other);
}

// A write to a server that is gone (its connection hung up) fails, where
// SIGPIPE would end the process before Xlib could tell of the loss; taken
// before SDL's video starts.
TEST(X11Start, AWriteToAHungUpConnectionFails) {
    struct sigaction before;
    sigaction(SIGPIPE, nullptr, &before);
    ASSERT_EQ(SIG_DFL, before.sa_handler) << "the test starts with SIGPIPE's own end";
    oz_sdl_take_display_errors();
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    close(ends[1]);
    const char byte = 0;
    EXPECT_EQ(-1, write(ends[0], &byte, 1));
    EXPECT_EQ(EPIPE, errno);
    close(ends[0]);
}

}  // namespace
