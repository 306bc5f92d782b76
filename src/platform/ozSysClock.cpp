/*
 * Gives the engine its time from the POSIX monotonic clock, or from one that only the program
 * moves, and lets an installed clock take the place of either.
 */
#include "platform/ozSysClock.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class ozSysMonotonicClock : public ozSysClock {
public:
    uint32_t now_ms() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; take
        // differences in unsigned arithmetic.
        return uint32_t(ms);
    }
    void sleep_ms(uint32_t ms) override {
        timespec ts{};
        ts.tv_sec = ms / 1000;
        ts.tv_nsec = long(ms % 1000) * 1000000L;
        // When a signal cuts the sleep short, nanosleep writes the time left back into ts, so the
        // loop sleeps only the rest.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

// OZ_CLOCK=virtual: time moves only by the sleeps and waits of the program.
class ozSysVirtualClock : public ozSysManualClock {
public:
    ozSysVirtualClock() : ozSysManualClock(1000) {}
};

ozSysClock* g_installed = nullptr;

ozSysClock& default_clock() {
    static ozSysMonotonicClock monotonic;
    static ozSysVirtualClock virtual_clock;
    // Read once, at the first use; changing OZ_CLOCK later has no effect.
    static const bool use_virtual = [] {
        const char* mode = std::getenv("OZ_CLOCK");
        return mode && std::strcmp(mode, "virtual") == 0;
    }();
    if (use_virtual) return virtual_clock;
    return monotonic;
}

}  // namespace

double oz_sys_cpu_ms(bool this_thread) {
    timespec t{};
    clock_gettime(this_thread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

ozSysClock& ozSysClock::current() { return g_installed ? *g_installed : default_clock(); }

void ozSysClock::install(ozSysClock* clock) { g_installed = clock; }
