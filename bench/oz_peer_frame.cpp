// Loaded into the peer flight game by the frame benchmark (LD_PRELOAD), so
// that its frames are timed as the game's own are: every swap of its
// picture first waits until the picture is drawn, and the time from one
// swap to the next is written to the file OZ_PEER_LOG, a line a frame:
//   <frame> <ms> <ms slept>
// (the time the peer slept in its frame counts apart: it is no drawing).
// OZ_PEER_EVENTS plays its menu as a player would, with events handed out
// by its event poll: "<frame>:k:<key>" a key pressed and let go,
// "<frame>:c:<x>:<y>" the mouse moved there and its left button clicked,
// lines apart by commas. OZ_PEER_FRAMES ends the program after so many
// frames. The events are those of the peer's window library (version 1.2):
// key down 2, key up 3, mouse motion 4, button down 5, button up 6, each in
// an event of 24 bytes.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kEventBytes = 24;
constexpr int kQueue = 16;

unsigned char g_queue[kQueue][kEventBytes];
int g_queued = 0, g_served = 0;
int g_frame = 0;
double g_last = 0.0, g_slept = 0.0;
std::FILE* g_log = nullptr;

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

unsigned char* next_event(uint8_t type) {
    if (g_queued >= kQueue) return nullptr;
    unsigned char* e = g_queue[g_queued++];
    std::memset(e, 0, kEventBytes);
    e[0] = type;
    return e;
}

// type, device, state, then the key: scan code, symbol (at 8), modifiers,
// its character (at 16).
void push_key(int32_t symbol, bool down) {
    unsigned char* e = next_event(down ? 2 : 3);
    if (!e) return;
    e[2] = down ? 1 : 0;
    std::memcpy(e + 8, &symbol, 4);
    const uint16_t letter = symbol < 128 ? uint16_t(symbol) : 0;
    std::memcpy(e + 16, &letter, 2);
}

// Motion: type, device, buttons, then x and y (at 4 and 6). Buttons:
// type, device, button, state, then x and y.
void push_mouse(uint8_t type, uint16_t x, uint16_t y) {
    unsigned char* e = next_event(type);
    if (!e) return;
    if (type != 4) {
        e[2] = 1;
        e[3] = type == 5 ? 1 : 0;
    }
    std::memcpy(e + 4, &x, 2);
    std::memcpy(e + 6, &y, 2);
}

// The events of this frame from OZ_PEER_EVENTS.
void queue_events(int frame) {
    const char* text = std::getenv("OZ_PEER_EVENTS");
    for (const char* p = text; p && *p;) {
        int at = 0, a = 0, b = 0;
        char kind = 0;
        if (std::sscanf(p, "%d:%c:%d:%d", &at, &kind, &a, &b) >= 3 && at == frame) {
            if (kind == 'k') {
                push_key(a, true);
                push_key(a, false);
            } else if (kind == 'c') {
                push_mouse(4, uint16_t(a), uint16_t(b));
                push_mouse(5, uint16_t(a), uint16_t(b));
                push_mouse(6, uint16_t(a), uint16_t(b));
            }
        }
        p = std::strchr(p, ',');
        if (p) ++p;
    }
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_Delay(uint32_t ms) {
    static auto real = next<void (*)(uint32_t)>("SDL_Delay");
    const double from = now_ms();
    if (real) real(ms);
    g_slept += now_ms() - from;
}

void SDL_GL_SwapBuffers(void) {
    static auto real = next<void (*)()>("SDL_GL_SwapBuffers");
    static auto finish = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "glFinish"));
    if (finish) finish();
    if (real) real();
    const double t = now_ms();
    if (!g_log && std::getenv("OZ_PEER_LOG")) g_log = std::fopen(std::getenv("OZ_PEER_LOG"), "w");
    if (g_log && g_last > 0.0) std::fprintf(g_log, "%d %.4f %.4f\n", g_frame, t - g_last, g_slept);
    g_last = t;
    g_slept = 0.0;
    ++g_frame;
    queue_events(g_frame);
    const char* stop = std::getenv("OZ_PEER_FRAMES");
    if (stop && g_frame >= std::atoi(stop)) {
        if (g_log) std::fclose(g_log);
        std::_Exit(0);
    }
}

int SDL_PollEvent(void* event) {
    static auto real = next<int (*)(void*)>("SDL_PollEvent");
    if (g_served < g_queued) {
        // Without an event to fill the poll only asks whether one waits.
        if (!event) return 1;
        std::memcpy(event, g_queue[g_served], kEventBytes);
        if (++g_served == g_queued) g_served = g_queued = 0;
        return 1;
    }
    return real ? real(event) : 0;
}

}  // extern "C"
