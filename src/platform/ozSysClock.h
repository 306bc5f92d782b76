// Millisecond clock, sleep and timer period: the time base of the engine.
#pragma once
#include <cstdint>

// The processor time in milliseconds used so far by all of the process's
// threads, or by the calling thread alone (for measuring, not pacing).
double oz_sys_cpu_ms(bool this_thread = false);

class ozSysClock {
public:
    virtual ~ozSysClock() = default;
    // Milliseconds since an arbitrary origin; wraps like a 32-bit tick count.
    virtual uint32_t now_ms() = 0;
    virtual void sleep_ms(uint32_t ms) = 0;
    // Called inside busy waits; a clock that does not run by itself moves here.
    virtual void spin() {}
    // False for a clock that moves only when the program tells it to (the
    // virtual clock, a test's manual clock): what keeps time beside the
    // engine, the sound, then keeps it by this clock too.
    virtual bool runs_by_itself() const { return true; }
    // Timer resolution requests (begin when on, end when off). Nothing to do on Linux.
    virtual void timer_period(bool /*on*/) {}

    // The clock the engine reads. Defaults to the monotonic clock, or to the
    // virtual clock when OZ_CLOCK=virtual is set.
    static ozSysClock& current();
    // Installs another clock (tests); null restores the default. Not owned.
    static void install(ozSysClock* clock);
};

// A clock that only moves when told: tests advance it by hand. Sleeping and
// spinning advance it too, so code that waits for time to pass ends.
class ozSysManualClock : public ozSysClock {
public:
    explicit ozSysManualClock(uint32_t start = 0) : now_(start) {}
    uint32_t now_ms() override { return now_; }
    void sleep_ms(uint32_t ms) override {
        now_ += ms;
        slept_ += ms;
    }
    void spin() override { now_ += 1; }
    bool runs_by_itself() const override { return false; }
    void advance(uint32_t ms) { now_ += ms; }
    void set(uint32_t ms) { now_ = ms; }
    uint64_t slept() const { return slept_; }

private:
    uint32_t now_;
    uint64_t slept_ = 0;
};
