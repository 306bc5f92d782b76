// What the OpenGL device takes from the SDL window system (platform-internal).
#pragma once
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ozSysWindow.h"

// One SDL window as the device sees it; `window` turns null when the window
// is destroyed, so a device that outlives it draws nothing.
struct ozSdlWindowState {
    SDL_Window* window = nullptr;
    // The loading screen's context; the device's contexts share with it.
    SDL_GLContext loading_context = nullptr;
    // Told when a full-screen device is lost (true) or may come back (false).
    std::function<void(bool lost)> loss_listener;
    // The size of the picture a device draws on the window (0 while none
    // does): the window shows it scaled to fit.
    std::atomic<int> picture_width{0};
    std::atomic<int> picture_height{0};

    // The main thread's device may keep its context on the window from one
    // frame to the next (it draws straight into the window). While it does,
    // `release` lets go of the window; it is called on the main thread. The
    // loading screen, which needs the window for its own context, sets
    // `wanted` and waits on `released` (under the draw lock); the device
    // lets go at its next call. They change under the draw lock; the two
    // flags may be read without it.
    std::atomic<bool> held{false};
    std::atomic<bool> wanted{false};
    std::function<void()> release;
    std::condition_variable_any released;
};

// The state of an SDL window of the current window system, or null.
std::shared_ptr<ozSdlWindowState> oz_sdl_window_state(ozSysHandle window);

// The fit of the picture in the SDL window of the id (see ozSysPictureFit);
// false for a window of another system, or one no device draws on.
bool oz_sdl_picture_fit(Uint32 window_id, ozSysPictureFit* fit);

// The lock that hands the windows' drawing between the main thread's device
// and the loading-screen thread. Whoever makes a context current on a window
// holds it until the context is released from the window again.
std::recursive_mutex& oz_sdl_draw_lock();

// Keeps and restores the calling thread's current context around a change.
class ozSdlCurrentKeeper {
public:
    ozSdlCurrentKeeper() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
    ~ozSdlCurrentKeeper() { SDL_GL_MakeCurrent(window_, context_); }
    ozSdlCurrentKeeper(const ozSdlCurrentKeeper&) = delete;
    ozSdlCurrentKeeper& operator=(const ozSdlCurrentKeeper&) = delete;

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

// Starts SDL's video; false (with SDL's error) when it cannot.
bool oz_sdl_video_ready();

// The attributes of every GL surface of the program: 8-bit colour and
// alpha, a 24-bit depth buffer, double buffering, an OpenGL 2.1 context.
void oz_sdl_set_gl_attributes();
