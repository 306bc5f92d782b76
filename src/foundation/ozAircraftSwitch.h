// A button state: "@initial", then "@push" (the pressed edge), "@on"
// (held), "@pull" (the released edge), "@off". Input sets it, and the
// aircraft's three switches (afterburner, gun, missile) are of this kind.
#pragma once
#include <cstdint>

#include "foundation/oz.h"

class ozSwitch : public virtual ozClass {
public:
    ozSwitch() : ozClass(ozk_switch) {}
    ozSwitch(const ozSwitch& other) : ozClass(other), state_(other.state_) {}
    ozSwitch& operator=(const ozSwitch& other) {
        state_ = other.state_;
        return *this;
    }

    void reset() { state_ = oz_initial; }
    // Moves by the table of transitions: pressed gives "@push", or "@on"
    // when pushed already; released gives "@pull", or "@off" when pulled
    // already or still initial. "@ok".
    ozResult set(uint32_t pressed) {
        switch (state_) {
            case oz_initial: state_ = pressed ? oz_on : oz_off; break;
            case oz_push:
            case oz_on: state_ = pressed ? oz_on : oz_pull; break;
            case oz_pull:
            case oz_off: state_ = pressed ? oz_push : oz_off; break;
            default: state_ = pressed ? oz_on : oz_off; break;
        }
        return oz_ok;
    }
    // An edge becomes its steady state; answers the state.
    uint32_t settle() {
        if (state_ == oz_push)
            state_ = oz_on;
        else if (state_ == oz_pull)
            state_ = oz_off;
        return state_;
    }
    uint32_t state() const { return state_; }
    bool is_held() const { return state_ == oz_on || state_ == oz_push; }

private:
    uint32_t state_ = oz_initial;
};
