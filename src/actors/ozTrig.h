// Triggers: the rules of a mission, one trigger file each.
//
// A trigger pairs its condition subjects with its action subjects every
// frame, tests its condition for each pair and, when it holds, performs its
// action, as often as its repeat count and its sigma budget allow:
//
//   name: FINISH
//   condition: @fixed_target		1       (a "@gold"/"@blood" destroyed)
//   action: @finish @BGM3 - 0             (first word: the sound it plays)
//   repeat: 1
//
// Conditions: "@rest_self", "@rest_friend", "@fixed_importance" and
// "@fixed_target" (counts of the total report), "@cube", "@rim", "@higher",
// "@lower", "@north", "@east", "@west", "@south", "@proximity" (where a
// subject is), "@flag" (a named on/off flag of the mission), "@key" (an
// input function held down), "@timer" (seconds since the mission began).
// Actions: "@abort", "@fail", "@finish" (requests to the game), "@enter",
// "@leave", "@lounch" (subjects into and out of play), "@mode" (the
// function-key mode), "@on", "@off" (flags) and "@sing" (a sound). The first
// word of an action names the audio kind its sound step plays ("@BGM0",
// "@brust-long", ...); any other word plays nothing.
//
// Subjects name their triggers in their "trigger_name" rows: those are the
// action subjects. A condition names its subject, or a category word
// ("@gold"), in its last field. An empty chain stands for the player.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozTriggerLink;
class ozSubject;

// The condition and action keywords of trigger files, row 0 the default.
extern const ozKeyword g_trigger_condition_table[17];
extern const ozKeyword g_trigger_action_table[11];

enum ozConditionCode : int32_t {
    oz_condition_none = 0,
    oz_condition_rest_self = 1,
    oz_condition_rest_friend = 2,
    oz_condition_fixed_importance = 3,
    oz_condition_fixed_target = 4,
    oz_condition_cube = 5,
    oz_condition_rim = 6,
    oz_condition_higher = 7,
    oz_condition_lower = 8,
    oz_condition_north = 9,
    oz_condition_east = 10,
    oz_condition_west = 11,
    oz_condition_south = 12,
    oz_condition_proximity = 13,
    oz_condition_flag = 14,
    oz_condition_key = 15,
    oz_condition_timer = 16,
};

enum ozActionCode : int32_t {
    oz_action_none = 0,
    oz_action_abort = 1,
    oz_action_enter = 2,
    oz_action_fail = 3,
    oz_action_finish = 4,
    oz_action_leave = 5,
    oz_action_lounch = 6,
    oz_action_mode = 7,
    oz_action_off = 8,
    oz_action_on = 9,
    oz_action_sing = 10,
};

// How many action subjects a "@proximity" trigger may have.
constexpr int32_t oz_proximity_limit = 32;

// The function-key panel's mode switch, which the "@mode" action calls; the
// game shell provides it (none: the action changes nothing).
using ozTriggerModeSwitch = ozResult (*)(int32_t mode);
extern ozTriggerModeSwitch g_trigger_mode_switch;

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

// A named on/off flag shared by the triggers of one mission.
class ozTriggerFlag : public virtual ozClass {
public:
    ozTriggerFlag() : ozClass(ozk_trigger_flag) {}
    ozTriggerFlag(const ozTriggerFlag&) = delete;
    ozTriggerFlag& operator=(const ozTriggerFlag&) = delete;
    virtual ~ozTriggerFlag() = default;

    ozLinkNode link;
    ozName name;
    ozFlag state;
};

class ozTriggerFlagLink : public ozLink<ozTriggerFlag> {
public:
    ozTriggerFlagLink() : ozClass(ozk_trigger_flag), ozLink<ozTriggerFlag>(ozk_trigger_flag) {}
};

// One subject a trigger applies to; the subject is not owned.
class ozSubjectPointer : public virtual ozClass {
public:
    explicit ozSubjectPointer(ozSubject* s = nullptr) : ozClass(ozk_subject_pointer), subject(s) {}
    ozSubjectPointer(const ozSubjectPointer&) = delete;
    ozSubjectPointer& operator=(const ozSubjectPointer&) = delete;
    virtual ~ozSubjectPointer() = default;

    ozLinkNode link;
    ozSubject* subject;
};

class ozSubjectPointerLink : public ozLink<ozSubjectPointer> {
public:
    ozSubjectPointerLink() : ozClass(ozk_subject_pointer_link), ozLink<ozSubjectPointer>(ozk_subject_pointer_link) {}
    // The elements whose subject is set.
    int32_t count_set() const;
};

class ozCondition : public virtual ozClass {
public:
    ozCondition() : ozClass(ozk_condition) {}
    ozCondition(const ozCondition&) = delete;
    ozCondition& operator=(const ozCondition&) = delete;
    virtual ~ozCondition() = default;

    // Reads a "condition:" line: 0; "@unknown" (reported) for a line of an
    // unknown keyword or the wrong fields, which does not end the reading;
    // "@ng" for a key that names no input function or a flag that cannot be
    // had.
    ozResult scan(const char* line, ozTriggerLink& link);
    // The condition line into out (256 bytes); an empty text for code 0.
    ozResult print(char* out) const;
    // The code 0 and the subjects let go.
    void clear();

    int32_t code = oz_condition_none;
    ozName subject_name;
    ozSubjectPointerLink subjects;
    // The count, key code or frame count, or the first coordinate.
    union {
        int32_t number;
        float coordinate;
    } value = {0};
    float f2 = 0.0f, f3 = 0.0f, f4 = 0.0f, f5 = 0.0f, f6 = 0.0f;
    ozTriggerFlag* flag = nullptr;
};

// The words of an action line.
struct ozActionArgument {
    // The reset: names empty, no sound, the mode 5.
    void reset();

    char first_name[64] = {};
    char second_name[64] = {};
    // The audio kind the sound step plays; 24 plays none.
    int32_t sound_kind = 24;
    int32_t number = 0;
    // "@lounch": the parent's name; "@mode": the mode; "@on"/"@off": the
    // flag.
    char parent_name[64] = {};
    int32_t mode = 5;
    ozTriggerFlag* flag = nullptr;
    // "@lounch": the parent found at setup.
    ozSubject* parent = nullptr;
};

class ozAction : public virtual ozClass {
public:
    ozAction() : ozClass(ozk_action) {}
    ozAction(const ozAction&) = delete;
    ozAction& operator=(const ozAction&) = delete;
    virtual ~ozAction() = default;

    // Reads an "action:" line: 0; "@unknown" (reported) for a line that does
    // not fit its keyword; "@ng" for a flag that cannot be had.
    ozResult scan(const char* line, ozTriggerLink& link);
    ozResult print(char* out) const;
    void clear();

    int32_t code = oz_action_none;
    ozActionArgument argument;
    ozSubjectPointerLink subjects;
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
    // The path, condition, action, repeat, sigma and name lines: 0, or "@ng"
    // when a line could not be written.
    ozResult print(ozHandle& handle);
    ozResult save(ozHandle& handle) { return print(handle); }

    // The subject appended to the condition or the action chain.
    ozResult set_condition(ozSubject* subject);
    ozResult set_action(ozSubject* subject);
    // The parent of a launch looked up, and the chains checked.
    ozResult setup(int32_t argument);
    // One frame; the argument is not used.
    ozResult exec(int32_t argument);
    // "@finish"/"@hit" when the condition holds for the pair,
    // "@holiday"/"@continue" when it does not.
    ozResult exec_condition(ozSubject* condition_subject, ozSubject* action_subject);
    ozResult exec_action(ozSubject* action_subject);
    // The pair is skipped: entering what is in play, taking out what is not.
    bool is_action_done(const ozSubject* action_subject) const;
    // A subject the record carried over as destroyed is not entered while
    // the trigger's remaining entries are owed to its other action
    // subjects that stand.
    bool is_kept_down(const ozSubject* action_subject) const;

    // The hooks of the record file.
    bool is_enter_action() const { return action.code == oz_action_enter; }
    // n below 0: "@unknown", unchanged; above the sigma: the sigma,
    // "@unknown"; else n, 0.
    ozResult set_fired(int32_t n);
    ozResult add_fired(int32_t n) { return set_fired(fired_ + n); }
    // The firings less the action subjects that are in play and whole.
    int32_t count_pending() const;
    // The firings the next attempt goes on from, for a trigger that enters
    // subjects: every firing but the entries it made in this attempt that
    // the next attempt makes again, which are all but those of opponents
    // destroyed in play. An opponent entered by two triggers is charged to
    // the one whose action brought it in.
    int32_t count_kept() const;
    int32_t fired() const { return fired_; }
    int32_t action_code() const { return action.code; }
    int32_t repeat_count() const { return int32_t(repeat.get()); }
    int32_t sigma_count() const { return int32_t(sigma.get()); }

    ozLinkNode link;
    uint32_t done = 0;
    ozPath path;
    ozCondition condition;
    ozAction action;
    ozRepeat repeat;
    ozSigma sigma;
    ozName name;

private:
    // The sound of the action: play's answer, 0 when there is nothing to
    // play.
    ozResult sound_step();
    void reset();
    // The subject has entered play by this trigger's action: the entry it
    // had before is settled with the trigger that made it.
    void note_entry(ozSubject* subject);

    ozTriggerLink* link_;
    int32_t fired_ = 0;
    // The entries its action made in this attempt, and those of them that
    // ended with an opponent destroyed (the subject's own entry while it
    // lasts is not among these yet).
    int32_t entries_ = 0;
    int32_t destroyed_entries_ = 0;
    // The file the trigger was read from, for the reports of its passes.
    char file_name_[128] = {};
};

// The triggers of a mission and the flags they share.
class ozTriggerLink : public ozLink<ozTrigger> {
public:
    ozTriggerLink() : ozClass(ozk_trigger_link), ozLink<ozTrigger>(ozk_trigger_link) {}
    ~ozTriggerLink() override { release_all(); }

    // Binds the triggers to the subjects of the mission and checks them.
    ozResult setup(int32_t argument);
    // The flag of that name, made (off) when there is none yet; none when
    // it cannot be had.
    ozTriggerFlag* find_flag(const char* name);
    void release_all() override {
        ozLink<ozTrigger>::release_all();
        flags.release_all();
    }

    ozTriggerFlagLink flags;
};
