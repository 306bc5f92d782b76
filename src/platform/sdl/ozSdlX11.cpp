// Watching the X display: Xlib's error handlers of the process and the
// watch's look at the game's windows (see ozSdlX11.h).
#include "platform/sdl/ozSdlX11.h"

#include <SDL_syswm.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ozSysDialog.h"
#include "platform/ozSysWindow.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

const char kWindowGone[] = "the game's window is gone: the game ends";
const char kDisplayLost[] = "the connection to the X server was lost: the game ends";

std::atomic<bool> g_lost{false};
// A loss seen, the quit it asks for put into SDL's queue, and the watched
// windows to be asked for at the next turn (after a refusal).
std::atomic<bool> g_quit_wanted{false};
std::atomic<bool> g_quit_posted{false};
std::atomic<bool> g_check_now{false};
std::atomic<unsigned> g_refusals{0};
std::atomic<const char*> g_reason{nullptr};
// The X display watched (SDL's), or null.
std::atomic<void*> g_display{nullptr};

// The first reason is told, once; later ones are the same end.
void tell(const char* reason) {
    const char* none = nullptr;
    if (!g_reason.compare_exchange_strong(none, reason)) return;
    std::fprintf(stderr, "%s\n", reason);
    std::fflush(stderr);
}

// The watched windows with their display and X window, and the X windows
// the server did not know when asked. Under the lock; Xlib's calls are
// never made under it.
struct ozWatched {
    void* display;
    unsigned long id;
};
std::mutex g_lock;
std::map<SDL_Window*, ozWatched> g_windows;
std::set<unsigned long> g_gone;

ozWatched watched_of(SDL_Window* window) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_windows.find(window);
    return it == g_windows.end() ? ozWatched{nullptr, 0} : it->second;
}

bool is_gone(unsigned long id) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_gone.count(id) != 0;
}

// SDL's X window of its window, and the display it stands on; false when
// it is no X window.
bool x11_window_of(SDL_Window* window, void** display, unsigned long* id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    if (display) *display = info.info.x11.display;
    if (id) *id = info.info.x11.window;
    return true;
}

// SDL may give a window a new X window of its own: a window made without
// GL gets one when a GL renderer is made for it (as SDL does for a window's
// surface unless told to keep it in the driver's memory). The watch
// follows, on the main thread, or it would ask for the first one, which SDL
// destroyed, and miss the loss of the one on the screen. Answers what it
// watches now.
ozWatched follow(SDL_Window* window) {
    ozWatched watched = watched_of(window);
    if (!watched.display) return watched;
    unsigned long id = 0;
    if (x11_window_of(window, nullptr, &id) && id != watched.id) {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_windows.find(window);
        if (it != g_windows.end()) it->second.id = watched.id = id;
    }
    return watched;
}

// The box that waits for its answer, told on stderr should the process end
// while it waits.
struct ozWaitingBox {
    std::string caption, text;
    bool stop = false;
};
std::mutex g_box_lock;
ozWaitingBox* g_box = nullptr;

// The text of the box that waits on stderr, and the box no longer waits
// (under the box's lock).
void tell_waiting_box() {
    if (!g_box) return;
    ozSysStderrDialog().message_box(g_box->caption.c_str(), g_box->text.c_str(),
                                    g_box->stop ? ozSysDialog::Icon::stop : ozSysDialog::Icon::information);
    g_box = nullptr;
}

#if defined(SDL_VIDEO_DRIVER_X11)

// Set while the watch's own request is made: one that meets the loss is
// stepped out of (its answers are looked at), where a library's is not.
thread_local int g_own_call = 0;
struct ozOwnCall {
    ozOwnCall() { ++g_own_call; }
    ~ozOwnCall() { --g_own_call; }
};

// The display lost in the middle of a library's call (SDL's, the GL
// driver's), on whatever thread made it: the call would go on with the
// empty answers of the lost display, and SDL and the driver crash on them
// (in a colormap made for a new window, in the loading screen's swap of
// buffers, in a rasterizer thread the exit leaves running). The game's
// saves are written instead and the process ends here, as at a close, with
// the quit path's status; a box that waits tells its text on stderr. A
// second thread that meets the loss meanwhile waits for that end.
[[noreturn]] void end_at_loss() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) pause();
    }
    {
        std::lock_guard<std::mutex> hold(g_box_lock);
        tell_waiting_box();
    }
    const int status = ozSysWindow::run_last_saves();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

// A window the server did not know: gone, and the game ends.
void mark_gone(unsigned long id) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_gone.insert(id);
    }
    tell(kWindowGone);
    g_quit_wanted.store(true);
}

// Asks the server for the window: false when it does not have it, or the
// connection is gone (the call then fails at once).
bool ask_for(const ozWatched& watched, XWindowAttributes* attributes) {
    if (!watched.display || g_lost.load()) return !g_lost.load();
    const ozOwnCall own;
    if (XGetWindowAttributes(static_cast<Display*>(watched.display), watched.id, attributes) != 0) return true;
    if (!g_lost.load()) mark_gone(watched.id);
    return false;
}

bool ask_for(const ozWatched& watched) {
    XWindowAttributes attributes;
    return ask_for(watched, &attributes);
}

// A request the server refused: as a rule, one on a window of the game
// that another client destroyed. The watched windows are asked for at the
// next turn, which tells whether one is gone; a refusal that lost nothing
// (a window that was not ready for a request) ends nothing. Xlib's
// handlers only take note: what a loss asks for is done by the watch's
// turn. A quit pushed from inside a handler would wake a thread waiting
// for events through the display that just failed, whose flush Xlib then
// takes for a second loss and answers with exit().
// A window that the GL driver draws into is another matter: when a
// library's request on it (the driver's question for the window's size, as
// a rule) is refused because the window is gone, the driver goes on with
// the empty answer it got, on whatever thread it was asked: it draws into
// buffers of no size, or of the size of what the answer left in memory,
// and crashes on them or damages the heap (the mission drawn on the main
// thread, the loading screen's swap of buffers on its own). The process
// ends there as at a loss of the display (end_at_loss). Off the main
// thread, the loading screen's, the window is the one the watch keeps; on
// it, SDL's window of the moment is asked for, since SDL may have given a
// watched window a new X window whose old one is refused for SDL's own
// requests (see follow): that one was not lost.
std::thread::id g_main_thread;

bool is_watched_id(unsigned long id) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& entry : g_windows)
        if (entry.second.id == id) return true;
    return false;
}

// Whether the X window is, for SDL now, a watched window drawn with GL (on
// the main thread: SDL's windows are its own).
bool is_drawn_id(unsigned long id) {
    std::vector<SDL_Window*> windows;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const auto& entry : g_windows) windows.push_back(entry.first);
    }
    for (SDL_Window* window : windows) {
        unsigned long drawn = 0;
        if (x11_window_of(window, nullptr, &drawn) && drawn == id && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
            return true;
    }
    return false;
}

int on_protocol_error(Display*, XErrorEvent* error) {
    g_refusals.fetch_add(1);
    g_check_now.store(true);
    const bool window_gone = error && (error->error_code == BadWindow || error->error_code == BadDrawable);
    if (!window_gone || g_own_call != 0) return 0;
    const bool lost = std::this_thread::get_id() == g_main_thread ? is_drawn_id(error->resourceid)
                                                                  : is_watched_id(error->resourceid);
    if (lost) {
        mark_gone(error->resourceid);
        end_at_loss();
    }
    return 0;
}

void lose_display() {
    g_lost.store(true);
    tell(kDisplayLost);
    g_quit_wanted.store(true);
}

// The connection is gone. Met by the watch's own request, Xlib calls the
// handler, then the display's exit handler; returning from both leaves the
// display marked as failed, and its calls answer at once from then on. For
// the exit it expects, Xlib first locks the display for the thread that met
// the loss (as XLockDisplay does) and leaves it locked: the exit handler
// gives that back, or every other thread's next call on the display (the
// loading screen's, or the main thread's after it) would wait for it
// forever. Met by a library's call, the process ends here (end_at_loss);
// the display stays locked meanwhile, which holds every other thread's
// call on it.
int on_io_error(Display*) {
    lose_display();
    if (g_own_call == 0) end_at_loss();
    return 0;
}

void on_io_exit(Display* display, void*) {
    lose_display();
    XUnlockDisplay(display);
}

// Not every library checks the answers of a server that is gone: the GL
// driver's first look at the display (SDL's loading of the GL library)
// reads an answer that never came, and Xlib asserts on an identifier it
// could not get. Such a crash, met while the server is gone, is the loss's:
// the game ends as at a loss in a library's call. Any other crash is left
// to the handler that was there before (the sanitizers' report, or the
// system's end with its core). The server is gone once the display's
// connection hung up.
// Whether the watched display's connection hung up, waiting up to wait_ms
// for it to tell.
bool hung_up(int wait_ms) {
    Display* const display = static_cast<Display*>(g_display.load());
    if (!display) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, wait_ms < 0 ? 0 : wait_ms) > 0 &&
           (connection.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool server_gone() { return g_lost.load() || hung_up(0); }

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction g_before[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void on_fatal_signal(int number, siginfo_t* info, void* context) {
    if (server_gone()) {
        lose_display();
        end_at_loss();
    }
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        if (kFatalSignals[i] != number) continue;
        const struct sigaction& before = g_before[i];
        sigaction(number, &before, nullptr);
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
            before.sa_sigaction(number, info, context);
            return;
        }
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(number);
            return;
        }
    }
    // The system's end, once this handler returns.
    signal(number, SIG_DFL);
    raise(number);
}

void catch_crashes_at_loss() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
        sigaction(kFatalSignals[i], &action, &g_before[i]);
}

#else

bool ask_for(const ozWatched&) { return true; }

#endif

// How often the watched windows are asked for, in milliseconds.
constexpr Uint32 kLookEvery = 500;

}  // namespace

void oz_sdl_take_display_errors() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // A write to a server that is gone raises SIGPIPE, which would end the
    // process before Xlib tells its handler of the loss.
    std::signal(SIGPIPE, SIG_IGN);
    catch_crashes_at_loss();
    g_main_thread = std::this_thread::get_id();
    // Xlib's handlers are the process's, for every display. SDL puts its
    // own error handler in front as its video starts, and hands every error
    // on to the one it found (this one), or to Xlib's, which ends the
    // process; once SDL's video runs, this one takes its place.
    XSetErrorHandler(&on_protocol_error);
    XSetIOErrorHandler(&on_io_error);
#endif
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Once for each display SDL opens (a new one after its video stopped).
void watch_display(Display* display) {
    if (!display || display == g_display.load()) return;
    g_display.store(display);
    oz_sdl_take_display_errors();
    XSetIOErrorExitHandler(display, &on_io_exit, nullptr);
}
#endif

}  // namespace

void oz_sdl_watch_display() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || g_lost.load()) return;
    // SDL tells its display only with a window's: one that is never shown.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!probe) return;
    void* display = nullptr;
    if (x11_window_of(probe, &display, nullptr)) watch_display(static_cast<Display*>(display));
    SDL_DestroyWindow(probe);
#endif
}

void oz_sdl_watch_window(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window) return;
    unsigned long id = 0;
    void* display = nullptr;
    if (!x11_window_of(window, &display, &id) || !display) return;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_windows[window] = {display, id};
    }
    watch_display(static_cast<Display*>(display));
#else
    (void)window;
#endif
}

void oz_sdl_forget_window(SDL_Window* window) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_windows.erase(window);
}

bool oz_sdl_display_lost() { return g_lost.load(); }

bool oz_sdl_display_alive(int wait_ms) {
    if (g_lost.load()) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (hung_up(wait_ms)) {
        lose_display();
        return false;
    }
#else
    (void)wait_ms;
#endif
    return true;
}

bool oz_sdl_wait_event(SDL_Event* event, int timeout_ms) {
    if (!g_display.load() && !g_lost.load()) return SDL_WaitEventTimeout(event, timeout_ms) != 0;
    auto take = [event] { return SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; };
    if (take()) return true;
    if (oz_sdl_display_alive(0)) SDL_PumpEvents();
    if (take()) return true;
    if (oz_sdl_display_alive(timeout_ms)) SDL_PumpEvents();
    return take();
}

void oz_sdl_watch_tick() {
    static Uint32 last = 0;
    const Uint32 now = SDL_GetTicks();
    if (g_check_now.exchange(false) || now - last >= kLookEvery) {
        last = now;
        std::vector<SDL_Window*> windows;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            for (const auto& entry : g_windows) windows.push_back(entry.first);
        }
        for (SDL_Window* window : windows) {
            const ozWatched watched = follow(window);
            if (!is_gone(watched.id) && !ask_for(watched)) break;
        }
    }
    if (g_quit_wanted.load() && !g_quit_posted.exchange(true)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

bool oz_sdl_window_lost(SDL_Window* window) {
    if (g_lost.load()) return true;
    const ozWatched watched = watched_of(window);
    return watched.display && is_gone(watched.id);
}

bool oz_sdl_check_window(SDL_Window* window) {
    const ozWatched watched = follow(window);
    if (watched.display && !is_gone(watched.id)) ask_for(watched);
    return oz_sdl_window_lost(window);
}

bool oz_sdl_unmap_window(SDL_Window* window) {
    if (!window) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    const ozWatched watched = follow(window);
    XWindowAttributes attributes;
    if (watched.display && !oz_sdl_window_lost(window) && ask_for(watched, &attributes) &&
        attributes.map_state != IsUnmapped) {
        // As SDL does it, without waiting: SDL asks whether the window is
        // on the screen before it hides it, and the server answers that
        // after it has taken it off.
        const ozOwnCall own;
        XWithdrawWindow(static_cast<Display*>(watched.display), watched.id, XScreenNumberOfScreen(attributes.screen));
    }
#endif
    return !oz_sdl_window_lost(window);
}

void oz_sdl_destroy_window(SDL_Window* window) {
    if (!window) return;
    const bool there = oz_sdl_unmap_window(window);
    oz_sdl_forget_window(window);
    if (there) SDL_DestroyWindow(window);
}

const char* oz_sdl_loss_reason() { return g_reason.load(); }

void oz_sdl_box_waits(const char* caption, const char* text, bool stop_icon) {
    std::lock_guard<std::mutex> hold(g_box_lock);
    static ozWaitingBox box;
    if (!text) {
        g_box = nullptr;
        return;
    }
    box.caption = caption ? caption : "";
    box.text = text;
    box.stop = stop_icon;
    g_box = &box;
}

void oz_sdl_box_unanswered() {
    std::lock_guard<std::mutex> hold(g_box_lock);
    tell_waiting_box();
}

unsigned oz_sdl_refusals() { return g_refusals.load(); }
