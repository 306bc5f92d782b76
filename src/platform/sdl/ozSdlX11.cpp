// Watching the X display: Xlib's error handlers of the process (see
// ozSdlX11.h).
#include "platform/sdl/ozSdlX11.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace {

std::atomic<bool> g_lost{false};
std::atomic<bool> g_quit_wanted{false};
std::atomic<bool> g_quit_posted{false};

// The game ends once, whatever else fails on the way. Xlib's handlers only
// ask for it: the quit is put into SDL's queue at the next pump. Pushed from
// inside a handler, it would wake a thread waiting for events through the
// display that just failed, whose flush Xlib then takes for a second loss
// and answers with exit().
void post_quit() { g_quit_wanted.store(true); }

// The watched windows with their display and X window, and the X windows
// the server refused requests on. Under the lock; Xlib's calls are never
// made under it.
struct ozWatched {
    void* display;
    unsigned long id;
};
std::mutex g_lock;
std::map<SDL_Window*, ozWatched> g_windows;
std::set<unsigned long> g_refused;

#if defined(SDL_VIDEO_DRIVER_X11)

std::atomic<bool> g_refusal_told{false};

// A request the server refused: the first is told, and the game ends as at
// a close. What refuses requests on a window that still draws is, as a
// rule, another client that destroyed it.
int on_protocol_error(Display* display, XErrorEvent* error) {
    if (!g_lost.load() && !g_refusal_told.exchange(true)) {
        char text[160] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr,
                     "the X server refused a request of the game (%s; request %d.%d, resource 0x%lx): "
                     "its window is gone, the game ends\n",
                     text, int(error->request_code), int(error->minor_code), error->resourceid);
        std::fflush(stderr);
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_refused.insert(error->resourceid);
    }
    post_quit();
    return 0;
}

void lose_display() {
    if (!g_lost.exchange(true)) {
        std::fprintf(stderr, "the connection to the X server was lost: the game ends\n");
        std::fflush(stderr);
    }
    post_quit();
}

// The connection is gone. Xlib calls the handler, then the display's exit
// handler; returning from both leaves the display marked as failed, and its
// calls answer at once from then on. For the exit it expects, Xlib first
// locks the display for the thread that met the loss (as XLockDisplay
// does) and leaves it locked: the exit handler gives that back, or every
// other thread's next call on the display (the loading screen's, or the
// main thread's after it) would wait for it forever.
int on_io_error(Display*) {
    lose_display();
    return 0;
}

void on_io_exit(Display* display, void*) {
    lose_display();
    XUnlockDisplay(display);
}

#endif

}  // namespace

void oz_sdl_watch_window(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    Display* const display = info.info.x11.display;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_windows[window] = {display, info.info.x11.window};
    }
    // Once for each display SDL opens (a new one after its video stopped).
    static Display* watched = nullptr;
    if (display == watched) return;
    watched = display;
    // SDL's own handler (set when its video started) hands every error on to
    // Xlib's, which ends the process; this one takes its place.
    XSetErrorHandler(&on_protocol_error);
    XSetIOErrorHandler(&on_io_error);
    XSetIOErrorExitHandler(display, &on_io_exit, nullptr);
#else
    (void)window;
#endif
}

void oz_sdl_forget_window(SDL_Window* window) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_windows.erase(window);
}

void oz_sdl_destroy_window(SDL_Window* window) {
    if (!window) return;
    const bool lost = oz_sdl_window_lost(window);
    oz_sdl_forget_window(window);
    if (!lost) SDL_DestroyWindow(window);
}

bool oz_sdl_display_lost() { return g_lost.load(); }

bool oz_sdl_post_display_quit() {
    if (!g_quit_wanted.load()) return false;
    if (!g_quit_posted.exchange(true)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return true;
}

bool oz_sdl_check_window(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ozWatched watched{nullptr, 0};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_windows.find(window);
        if (it != g_windows.end()) watched = it->second;
    }
    if (watched.display && !g_lost.load()) {
        // A window that is gone makes the server refuse the question: the
        // watch hears that, or that the display is gone.
        XWindowAttributes attributes;
        XGetWindowAttributes(static_cast<Display*>(watched.display), watched.id, &attributes);
    }
#endif
    return oz_sdl_window_lost(window);
}

bool oz_sdl_window_lost(SDL_Window* window) {
    if (g_lost.load()) return true;
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_windows.find(window);
    return it != g_windows.end() && g_refused.count(it->second.id) != 0;
}
