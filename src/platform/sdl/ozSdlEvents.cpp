#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlX11.h"

#include "platform/ozSysBench.h"
#include "platform/ozSysFile.h"
#include "platform/sdl/ozSdlScript.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Entry {
    int id;
    ozSdlEventHandler handler;
};

std::vector<Entry>& handlers() {
    static std::vector<Entry> list;
    return list;
}

std::function<void(uint32_t)>& injector() {
    static std::function<void(uint32_t)> inject;
    return inject;
}

ozSysFrameObserver& frame_observer() {
    static ozSysFrameObserver observer;
    return observer;
}

int g_next_id = 1;
uint32_t g_peeks = 0;

// How long the quit path may run after the first termination signal
// before another one ends the game at once, in nanoseconds.
constexpr int64_t kQuitPathGrace = 5'000'000'000;
// When the first SIGINT, SIGTERM or SIGHUP came (the monotonic clock, never
// 0), or 0 while none did; and whether the pump has asked for the quit.
std::atomic<int64_t> g_first_signal{0};
bool g_quit_asked = false;
static_assert(std::atomic<int64_t>::is_always_lock_free, "taken in a signal handler");

int64_t monotonic_now() {
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t at = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return at != 0 ? at : 1;
}

// The first SIGINT, SIGTERM or SIGHUP asks the game to end through its quit
// path. Those that follow within its grace are the same request: a closed
// terminal sends SIGHUP twice (the kernel's, and its shell's to its jobs),
// `timeout` SIGTERM to the game and to its group, a logout or a process
// manager may send several. One that comes later, when the quit path has
// hung, ends the game at once, once the saves under way are done.
void on_signal(int signal_number) {
    const int error = errno;
    const int64_t now = monotonic_now();
    int64_t first = 0;
    if (!g_first_signal.compare_exchange_strong(first, now) && now - first >= kQuitPathGrace)
        oz_sys_end_after_saves(signal_number);
    errno = error;
}

void take_signal(int signal_number) {
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Each of the three waits while the handler runs for one of them.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

uint32_t close_frame() {
    static const uint32_t frame = [] {
        const char* text = std::getenv("OZ_FRAMES");
        return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 0u;
    }();
    return frame;
}

void push_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

}  // namespace

bool oz_sdl_signalled() { return g_first_signal.load() != 0; }

bool oz_sdl_events_ready() {
    static bool signals_set = false;
    if (!signals_set) {
        take_signal(SIGINT);
        take_signal(SIGTERM);
        // A hangup ignored from the start (nohup) stays ignored.
        struct sigaction hangup{};
        if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN) take_signal(SIGHUP);
        signals_set = true;
        oz_sdl_script_install();
    }
    if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
    return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

int oz_sdl_add_handler(ozSdlEventHandler handler) {
    const int id = g_next_id++;
    handlers().push_back({id, std::move(handler)});
    return id;
}

void oz_sdl_remove_handler(int id) {
    auto& list = handlers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return;
        }
    }
}

void oz_sdl_set_injector(std::function<void(uint32_t)> inject) { injector() = std::move(inject); }

uint32_t oz_sdl_peek_count() { return g_peeks; }

void oz_sys_set_frame_observer(ozSysFrameObserver observer) { frame_observer() = std::move(observer); }

uint32_t oz_sdl_pump() {
    ++g_peeks;
    if (frame_observer()) frame_observer()(g_peeks);
    if (!oz_sdl_events_ready()) return g_peeks;
    if (injector()) injector()(g_peeks);
    if (!g_quit_asked && oz_sdl_signalled()) {
        g_quit_asked = true;
        push_quit();
    }
    if (close_frame() != 0 && g_peeks == close_frame()) push_quit();
    oz_sdl_watch_tick();
    // SDL reads the X display only while it is there (see ozSdlX11.h).
    if (oz_sdl_display_alive(0)) SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // Copy: a handler may add or remove handlers.
        std::vector<Entry> list = handlers();
        for (const Entry& entry : list) entry.handler(event);
    }
    return g_peeks;
}

bool oz_sdl_is_dialog_window(Uint32 window_id) {
    SDL_Window* window = window_id != 0 ? SDL_GetWindowFromID(window_id) : nullptr;
    return window && SDL_GetWindowData(window, "oz_dialog");
}

bool oz_sdl_shows_nothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void oz_sdl_wait_for_release(bool buttons, bool keys) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || oz_sdl_shows_nothing(driver)) return;
    auto held = [&] {
        if (buttons && SDL_GetMouseState(nullptr, nullptr) != 0) return true;
        if (!keys) return false;
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (int k = 0; state && k < count; ++k)
            if (state[k]) return true;
        return false;
    };
    for (int waited = 0; waited < 1000 && held() && oz_sdl_display_alive(0); waited += 10) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}
