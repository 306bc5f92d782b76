// Triggers: the rules of a mission, one trigger file each.
//
// So far a trigger reads its name, path, repeat and sigma records and keeps
// its condition and action lines as written, so that the mission writes
// them back unchanged; the action's keyword gives its code. A trigger does
// not fire yet: its frame does nothing.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozTriggerLink;

// The action keywords of trigger files, row 0 the default.
extern const ozKeyword g_trigger_action_table[11];
constexpr int32_t oz_action_enter = 2;

class ozRepeat : public ozValue, public virtual ozClass {
public:
    ozRepeat() : ozClass(ozk_repeat) {}
    const char* format(int) override { return "repeat: %d\n"; }
};

class ozSigma : public ozValue, public virtual ozClass {
public:
    ozSigma() : ozClass(ozk_sigma) {}
    const char* format(int) override { return "sigma: %d\n"; }
};

class ozTrigger : public virtual ozClass {
public:
    // Reads the trigger file; a failed read is reported and posted to the
    // status word, and the trigger is kept with what was read.
    ozTrigger(ozHandle& handle, const char* path, ozTriggerLink& link);
    ~ozTrigger();
    ozTrigger(const ozTrigger&) = delete;
    ozTrigger& operator=(const ozTrigger&) = delete;

    ozResult read(ozHandle& handle);
    // The path, condition, action, repeat, sigma and name lines: 0, or "@ng".
    ozResult print(ozHandle& handle);
    ozResult save(ozHandle& handle) { return print(handle); }
    // One frame; the argument is not used.
    ozResult exec(int32_t argument);

    // The hooks of the record file.
    bool is_enter_action() const { return action_code_ == oz_action_enter; }
    // n below 0: "@unknown", unchanged; above the sigma: the sigma,
    // "@unknown"; else n, 0.
    ozResult set_fired(int32_t n);
    ozResult add_fired(int32_t n) { return set_fired(fired_ + n); }
    // The firings less the action subjects that are in play.
    int32_t count_pending() const { return fired_; }
    int32_t fired() const { return fired_; }
    int32_t action_code() const { return action_code_; }

    ozLinkNode link;
    uint32_t done = 0;
    ozPath path;
    ozRepeat repeat;
    ozSigma sigma;
    ozName name;

private:
    int32_t fired_ = 0;
    int32_t action_code_ = 0;
    char condition_line_[oz_line_size] = {};
    char action_line_[oz_line_size] = {};
};

// The triggers of a mission.
class ozTriggerLink : public ozLink<ozTrigger> {
public:
    ozTriggerLink() : ozClass(ozk_trigger_link), ozLink<ozTrigger>(ozk_trigger_link) {}
    // Binds the triggers to the subjects of the mission: 0.
    ozResult setup(int32_t argument);
};
