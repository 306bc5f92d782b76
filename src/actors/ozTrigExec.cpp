// Triggers at work: binding them to the subjects of a mission, and one frame
// of each trigger with its condition tests and actions.
#include <new>

#include "actors/ozReport.h"
#include "actors/ozSubj.h"
#include "actors/ozTrig.h"
#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "input/ozInput.h"

namespace {
const char kSource[] = "src\\ozTrig";

// The test rests on the order of the enumerators: a code placed between cube and proximity counts
// as spatial, and exec_condition() then answers oz_continue for it as soon as the condition
// subject is destroyed.
bool is_spatial(int32_t code) { return code >= oz_condition_cube && code <= oz_condition_proximity; }

// The held or not-held answers of the count, flag, key and timer conditions.
ozResult holds(bool yes) { return yes ? oz_finish : oz_holiday; }
// The same for the spatial conditions.
ozResult hits(bool yes) { return yes ? oz_hit : oz_continue; }

// A null subject gives an empty text, so the reports below can name a subject before anyone has
// checked it.
const char* subject_text(const ozSubject* s) { return s ? oz_text(s->name.text()) : ""; }

// Hands the code back unchanged, so a caller can report and return in one statement. The caller
// passes its own line, since __LINE__ taken in here would name this helper in each report.
ozResult report_result(int line, ozResult code) {
    report_errorf(kSource, line, "異常な結果(%x)", unsigned(code));
    return code;
}
}  // namespace

// ---------------------------------------------------------------------------
// Linking

ozResult ozTrigger::set_condition(ozSubject* subject) {
    ozSubjectPointer* element = new (std::nothrow) ozSubjectPointer(subject);
    if (!element) {
        report_errorf(kSource, __LINE__, "ozTrigger::set_condition():trigger(%s)にsubject(%s)を設定できませんでした",
                      oz_text(name.text()), subject_text(subject));
        return oz_ng;
    }
    const ozResult r = condition.subjects.append(element);
    // A refused element is in no chain, so it still belongs to this method and has to be deleted
    // here.
    if (r != oz_ok) delete element;
    return r;
}

ozResult ozTrigger::set_action(ozSubject* subject) {
    // The count is tested before the new element goes in: with a limit of 4, the fourth subject
    // finds 3 and is linked, the fifth finds 4 and is refused. The oz_ng ends
    // ozTriggerLink::setup().
    if (condition.code == oz_condition_proximity && action.subjects.count() >= oz_proximity_limit) {
        report_errorf(kSource, __LINE__,
                      "ozTrigger::set_action():trigger(%s)が%s種別かつ規定値(%d)以上のsubjectに設定しようとした",
                      oz_text(name.text()), "@proximity", int(oz_proximity_limit));
        return oz_ng;
    }
    ozSubjectPointer* element = new (std::nothrow) ozSubjectPointer(subject);
    if (!element) {
        report_errorf(kSource, __LINE__, "ozTrigger::set_action():trigger(%s)にsubject(%s)を設定できませんでした",
                      oz_text(name.text()), subject_text(subject));
        return oz_ng;
    }
    const ozResult r = action.subjects.append(element);
    if (r != oz_ok) delete element;
    return r;
}

ozResult ozTrigger::setup(int32_t) {
    if (action.code == oz_action_lounch) {
        // The parent is looked up once, here, and exec_action() uses the pointer. A missing parent
        // is reported but does not fail the setup; each launch then reports it again and enters
        // nobody.
        action.argument.parent = g_subject.find(action.argument.parent_name);
        if (!action.argument.parent)
            report_errorf(kSource, __LINE__, "親に存在しないsubject(%s)を指定", action.argument.parent_name);
    }
    const int32_t conditions = condition.subjects.count_set();
    const int32_t actions = action.subjects.count_set();
    // One of the two chains may be long, not both: 1 condition subject with 5 action subjects
    // passes and makes 5 pairs for exec(), while 2 with 2 is refused.
    if (conditions >= 2 && actions >= 2) {
        report_errorf(kSource, __LINE__, "ozTrigger::setup():condition対象数(%d)とaction対象数(%d)がいずれも２以上です",
                      int(conditions), int(actions));
        return oz_unknown;
    }
    return oz_ok;
}

// Binds in two directions: a condition names its subject or category, whereas a subject names the
// triggers that act on it. The triggers' own setup() comes last because it counts both chains,
// which are complete only then. The first failure ends the whole setup and leaves the links made
// so far in place.
ozResult ozTriggerLink::setup(int32_t argument) {
    // Every flag needs a condition that reads flags and an action that sets
    // them.
    bool reads_flags = false;
    bool sets_flags = false;
    for (ozTrigger* t = first(); t; t = next_of(t)) {
        reads_flags = reads_flags || t->condition.code == oz_condition_flag;
        sets_flags = sets_flags || t->action.code == oz_action_on;
    }
    // Both answers were gathered over the whole list, so they come out the same for each flag, and
    // the name in the report is that of the first flag. A mission without flags needs neither kind
    // of trigger.
    for (ozTriggerFlag* f = flags.first(); f; f = ozTriggerFlagLink::next_of(f)) {
        if (!reads_flags) {
            report_errorf(kSource, __LINE__, "flag(%s)を参照するconditionが無い", oz_text(f->name.text()));
            return oz_ng;
        }
        if (!sets_flags) {
            report_errorf(kSource, __LINE__, "flag(%s)を参照するactionが無い", oz_text(f->name.text()));
            return oz_ng;
        }
    }

    // Cleared first, so that a mission with no such trigger does not keep the last one's number.
    // When several triggers match, the last in the list wins.
    g_controll.target_word = 0;
    for (ozTrigger* t = first(); t; t = next_of(t)) {
        if (t->condition.code == oz_condition_fixed_target && t->action.code == oz_action_finish)
            g_controll.target_word = uint32_t(t->condition.value.number);
        // Without a name the condition chain gets nothing here, and exec() puts the player in its
        // place.
        if (!t->condition.subject_name.is_set()) continue;
        const char* wanted = t->condition.subject_name.text();
        const char* trigger_name = oz_text(t->name.text());
        // A word beginning with "@" stands for a category and may link many subjects; other words
        // name a single one.
        if (wanted[0] == '@') {
            const uint32_t category = flag_from_string(wanted);
            // A word that yields no category bits links nothing and is no error; exec() then tests
            // the player.
            if (category == 0) continue;
            int32_t counted = 0;
            for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) {
                // The whole field is compared, not a single bit, so a subject that shares just
                // some bits with the category does not match.
                if ((s->flag.get() & oz_category_field) != category) continue;
                // Counted before the destroyed test, so that a category whose members are merely
                // destroyed is not reported as missing. With three members, one of them destroyed,
                // this reaches 3 and two are linked.
                ++counted;
                if (s->is_destroyed()) continue;
                if (t->set_condition(s) != oz_ok) {
                    report_errorf(
                        kSource, __LINE__,
                        "ozTriggerLink::setup():trigger(%s)のconditionのフラグ(%s)によるsubject(%s)の設定に失敗しました",
                        trigger_name, wanted, subject_text(s));
                    return oz_unknown;
                }
            }
            if (counted == 0) {
                report_errorf(kSource, __LINE__,
                              "ozTriggerLink::setup():trigger(%s)のconditionのフラグ(%s)によるsubjecがみつかりませんでした",
                              trigger_name, wanted);
                return oz_unknown;
            }
            continue;
        }
        ozSubject* s = g_subject.find(wanted);
        if (!s) {
            report_errorf(kSource, __LINE__,
                          "ozTriggerLink::setup():trigger(%s)のconditionに存在しないsubject(%s)が設定されてます",
                          trigger_name, wanted);
            return oz_unknown;
        }
        if (!s->is_destroyed() && t->set_condition(s) != oz_ok) {
            report_errorf(kSource, __LINE__,
                          "ozTriggerLink::setup():trigger(%s)のconditionへのsubject(%s)の設定に失敗しました", trigger_name,
                          wanted);
            return oz_ng;
        }
    }

    // Action chains fill in the order of the subject list, which is also the order in which exec()
    // offers them a limited number of firings. Destroyed subjects are linked too, unlike in the
    // conditions above, as exec_action() has a case for them. A trigger named twice by one subject
    // is not filtered out here.
    for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) {
        for (int32_t i = 0; i < s->trigger_names.count(); ++i) {
            const ozTriggerName* wanted = s->trigger_names.at(i);
            if (!wanted || !wanted->is_set()) {
                report_errorf(kSource, __LINE__, "ozTriggerLink::setup():subject(%s)にtriggerの設定の異常",
                              subject_text(s));
                return oz_unknown;
            }
            ozTrigger* t = find(wanted->text());
            if (!t) {
                report_errorf(kSource, __LINE__,
                              "ozTriggerLink::setup():subject(%s)に存在しないtrigger(%s)が設定されてます",
                              subject_text(s), wanted->text());
                return oz_unknown;
            }
            if (t->set_action(s) != oz_ok) {
                report_errorf(kSource, __LINE__,
                              "ozTriggerLink::setup():trigger(%s)のactionへのsubject(%s)の設定に失敗しました",
                              oz_text(t->name.text()), subject_text(s));
                return oz_ng;
            }
        }
    }

    for (ozTrigger* t = first(); t; t = next_of(t)) {
        const ozResult r = t->setup(argument);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// ---------------------------------------------------------------------------
// One frame

bool ozTrigger::is_action_done(const ozSubject* subject) const {
    // exec() asks this before it tests the condition. Without it, a condition that stays true
    // would enter the same subject again each frame. Actions other than entering and leaving have
    // no finished state, so the repeat and sigma counts alone limit them.
    switch (action.code) {
    case oz_action_enter:
    case oz_action_lounch: return subject->is_entered();
    case oz_action_leave: return !subject->is_entered();
    default: return false;
    }
}

bool ozTrigger::is_kept_down(const ozSubject* subject) const {
    if (action.code != oz_action_enter && action.code != oz_action_lounch) return false;
    if (sigma_count() <= 0 || !subject->is_recorded_down()) return false;
    // Counts the other subjects of the chain that still wait to enter and are not recorded down;
    // they have first claim on the firings left.
    int32_t owed = 0;
    for (ozSubjectPointer* p = action.subjects.first(); p; p = ozSubjectPointerLink::next_of(p))
        if (p->subject && p->subject != subject && !is_action_done(p->subject) && !p->subject->is_recorded_down())
            ++owed;
    // With a sigma count of 3 and 1 firing made, 2 are left. If two others wait, 2 <= 2 keeps this
    // subject out; if one waits, 2 <= 1 fails and the spare firing may go to it.
    return sigma_count() - fired_ <= owed;
}

ozResult ozTrigger::exec(int32_t) {
    if (done) return oz_ok;
    // Fetched before the chains are looked at, because either of them may be empty and fall back
    // on it. Without a player the trigger fails even when both chains are filled.
    ozSubject* player = g_subject.player();
    if (!player) {
        report_errorf(kSource, __LINE__, "trigger(%s)でselfのsubjectがNULL", oz_text(name.text()));
        return oz_ng;
    }
    // An empty chain stands for the player, once.
    ozSubjectPointer* c_next = condition.subjects.first();
    // An empty chain starts with c_once true and runs the body once; a filled one runs until
    // c_next is null. The pointer moves on at the top of the body, so the loop header has only
    // c_once to clear. The action loop works the same way, and there a continue cannot meet the
    // same element twice.
    for (bool c_once = c_next == nullptr; c_once || c_next; c_once = false) {
        ozSubject* c = c_next ? c_next->subject : player;
        if (c_next) c_next = ozSubjectPointerLink::next_of(c_next);
        if (!c) {
            report_errorf(kSource, __LINE__, "trigger(%s)でconditionのsubjectがNULL", oz_text(name.text()));
            return oz_ng;
        }
        ozSubjectPointer* a_next = action.subjects.first();
        for (bool a_once = a_next == nullptr; a_once || a_next; a_once = false) {
            // The sigma count limits the firings of all pairs together, over all frames, and 0
            // means no limit. The break leaves the action loop only; the next condition subject
            // meets the same test and stops at once.
            if (sigma_count() != 0 && fired_ >= sigma_count()) break;
            ozSubject* a = a_next ? a_next->subject : player;
            if (a_next) a_next = ozSubjectPointerLink::next_of(a_next);
            if (!a) {
                report_errorf(kSource, __LINE__, "trigger(%s)でactionのsubjectがNULL", oz_text(name.text()));
                return oz_ng;
            }
            if (is_action_done(a) || is_kept_down(a)) continue;

            const ozResult tested = exec_condition(c, a);
            // Two codes mean "not held": oz_holiday from holds() and oz_continue from hits().
            if (tested == oz_holiday || tested == oz_continue) continue;
            if (tested != oz_finish && tested != oz_hit) {
                report_errorf(kSource, __LINE__, "trigger(%s)のexec_conditionで異常な結果(%x)", oz_text(name.text()),
                              unsigned(tested));
                return tested;
            }

            // Fired. The other pairs of this frame are still tested, also
            // when the repeat count has just run out.
            ++fired_;
            // The count is read before it is lowered, so the last counted firing is still logged.
            // At 0 nothing is logged, be it unlimited or just used up.
            if (repeat_count() != 0)
                log_located(kSource, __LINE__,
                            format_message("%8d:trg起動(%s)[%s,%s]", int(g_controll.frame_counter),
                                           oz_text(name.text()), subject_text(c), subject_text(a)));
            const ozResult acted = exec_action(a);
            if (acted == oz_finish || acted == oz_hit) {
                // With a count of 1 and three pairs that hold, the first firing brings it to 0 and
                // sets done; the other two still fire in this frame, and the next frame returns at
                // the top. A count that is 0 from the start never sets done here.
                if (repeat_count() > 0) {
                    repeat.set_value(uint32_t(repeat_count() - 1));
                    if (repeat_count() == 0) done = 1;
                }
            } else if (acted != oz_holiday) {
                report_errorf(kSource, __LINE__, "trigger(%s)のexec_actionで異常な結果(%x)", oz_text(name.text()),
                              unsigned(acted));
                return acted;
            }
        }
    }
    return oz_ok;
}

ozResult ozTrigger::exec_condition(ozSubject* c, ozSubject* a) {
    // Needed above all for the rim, which a wreck lying outside the box would otherwise satisfy.
    if (is_spatial(condition.code) && c->is_destroyed()) return oz_continue;
    const ozTotalReport& t = g_total_report;
    const int32_t n = condition.value.number;
    const float v = condition.value.coordinate;
    const ozXyz& at = c->location();
    switch (condition.code) {
    // The rest conditions hold once a sum has come down to n, the fixed ones below once a counter
    // has climbed to it; both include n itself. Counters of 1 and 2 against n = 3 hold.
    case oz_condition_rest_self: return holds(t.counter(3) + t.counter(18) <= n);
    case oz_condition_rest_friend: return holds(t.counter(2) + t.counter(17) <= n);
    case oz_condition_fixed_importance: return holds(n <= t.counter(14));
    case oz_condition_fixed_target: return holds(n <= t.counter(10));
    case oz_condition_cube:
        // v, f2 and f3 are the lower bounds of x, y and z, and f4, f5 and f6 the upper ones. The
        // faces belong to the cube: with x from 0 to 10, a subject at x = 10 is inside, and the
        // rim's strict comparisons do not count it as outside. A lower bound above its upper one
        // can never hold.
        return hits(v <= at.x && at.x <= condition.f4 && condition.f2 <= at.y && at.y <= condition.f5 &&
                    condition.f3 <= at.z && at.z <= condition.f6);
    case oz_condition_rim:
        return hits(at.x < v || condition.f4 < at.x || at.y < condition.f2 || condition.f5 < at.y ||
                    at.z < condition.f3 || condition.f6 < at.z);
    // Height is compared strictly, the compass directions are not: at y equal to v neither higher
    // nor lower holds, while at z equal to v both north and south do.
    case oz_condition_higher: return hits(v < at.y);
    case oz_condition_lower: return hits(at.y < v);
    // East and west measure along z, as north and south do.
    case oz_condition_north:
    case oz_condition_east: return hits(v <= at.z);
    case oz_condition_west:
    case oz_condition_south: return hits(at.z <= v);
    // The one condition that looks at a, so the same c may fire for one action subject and not for
    // the next. The distance is an approximation, which makes the edge of the range inexact.
    case oz_condition_proximity: return hits(approx_distance(at, a->location()) <= v);
    // A condition without a flag counts as not held, not as an error.
    case oz_condition_flag: return holds(condition.flag && condition.flag->state.get() != 0);
    case oz_condition_key: {
        ozInput* input = g_registry.input.get();
        // No input device is an error, not a key left unpressed: exec() reports the code and
        // returns it.
        if (!input) return oz_unknown;
        return holds(input->keyboard_value(n) != 0);
    }
    // Holds from frame n onward, not on that frame alone, so a late test still fires.
    case oz_condition_timer: return holds(n <= g_controll.frame_counter);
    default: {
        // The trigger file did not give a condition it knows: name the file.
        const ozReportPlace place(file_name_);
        report_errorf(kSource, __LINE__, "ozTrigger::exec_condition():不明な種別(%x)", unsigned(condition.code));
        return oz_ng;
    }
    }
}

// An oz_ok means the action may go on, whether or not anything is heard. Other results, such as
// the oz_ng for a kind outside the table, are passed to the caller.
ozResult ozTrigger::sound_step() {
    const int32_t kind = action.argument.sound_kind;
    if (kind == 24) return oz_ok;
    // The 1 asks for a start even if the sound is already playing; the channel may still keep its
    // current sound for reasons of hold time or priority.
    const ozResult played = g_audio.play(1, kind);
    // Sound switched off or not in the sound table: nothing to play.
    return played == oz_unknown ? oz_ok : played;
}

ozResult ozTrigger::exec_action(ozSubject* a) {
    ozResult answer = oz_ok;
    switch (action.code) {
    case oz_action_abort:
        // The result is dropped, so a sound error does not hold up the abort; leave and sing do
        // the same. Fail, finish, enter and launch return on such an error before they take
        // effect.
        sound_step();
        g_over().set(oz_abort_check);
        answer = oz_finish;
        break;
    case oz_action_fail:
        if (const ozResult r = sound_step(); r != oz_ok) return report_result(__LINE__, r);
        g_over().set(oz_fail_check);
        answer = oz_finish;
        break;
    case oz_action_finish:
        if (const ozResult r = sound_step(); r != oz_ok) return report_result(__LINE__, r);
        g_over().set(oz_finish_check);
        answer = oz_finish;
        break;
    case oz_action_enter:
    case oz_action_lounch: {
        if (a->is_destroyed()) {
            // Without a sigma count a destroyed subject stays out, but the oz_hit still uses up
            // one repeat. With one, the subject is made ready and enters again.
            if (sigma_count() <= 0) return oz_hit;
            a->clear_restored_life();
        }
        if (const ozResult r = sound_step(); r != oz_ok) return report_result(__LINE__, r);
        ozResult entered;
        if (action.code == oz_action_enter) {
            // The 1 goes to enter() only for a timer set to 0, that is, an entry due from the very
            // first frame.
            const int32_t start = condition.code == oz_condition_timer && condition.value.number == 0 ? 1 : 0;
            entered = a->enter(start);
        } else {
            ozSubject* parent = action.argument.parent;
            if (!parent) {
                // Without a parent there is nowhere to launch from.
                report_errorf(kSource, __LINE__, "親に存在しないsubject(%s)を指定", action.argument.parent_name);
                // exec() accepts this code and goes on to the next pair without lowering the
                // repeat count.
                return oz_holiday;
            }
            ozPosition at;
            // The parent's position is read at the moment of firing, so the launch point follows
            // wherever the parent has moved.
            at.set_in_frame(parent->position(), a->start_position);
            entered = a->enter(0, at);
        }
        if (entered != oz_ok) return report_result(__LINE__, entered);
        // Reached only after a successful entry, whereas exec() raised fired_ beforehand;
        // count_kept() relies on that difference.
        note_entry(a);
        return oz_hit;
    }
    case oz_action_leave: {
        sound_step();
        const ozResult r = a->leave();
        if (r != oz_ok) return report_result(__LINE__, r);
        return oz_hit;
    }
    case oz_action_mode:
        if (g_trigger_mode_switch) g_trigger_mode_switch(action.argument.mode);
        answer = oz_finish;
        break;
    case oz_action_off:
        if (action.argument.flag) action.argument.flag->state.set_all(0);
        answer = oz_finish;
        break;
    case oz_action_on:
        if (action.argument.flag) action.argument.flag->state.set_all(1);
        answer = oz_finish;
        break;
    case oz_action_sing:
        sound_step();
        answer = oz_finish;
        break;
    default: {
        const ozReportPlace place(file_name_);
        report_errorf(kSource, __LINE__, "ozTrigger::exec_action():不明な種別(%x)", unsigned(action.code));
        break;
    }
    }
    // The cases that break out have set oz_finish; an unknown code leaves the oz_ok from the top.
    if ((answer & 2u) == 0) {
        report_result(__LINE__, answer);
        return oz_ng;
    }
    return answer;
}

namespace {
// An entry that the next attempt does not make again: an opponent's, which
// stays destroyed.
bool keeps_down(const ozSubject* s) {
    return (s->flag.get() & oz_side_bit) != 0 && s->destroyed_since_entered();
}
}  // namespace

void ozTrigger::note_entry(ozSubject* subject) {
    // Must come before entered_by(), which replaces the trigger that count_kept() finds the
    // subject under. The earlier trigger gets a lasting credit for the loss instead.
    if (ozTrigger* before = subject->entering_trigger(); before && keeps_down(subject)) ++before->destroyed_entries_;
    subject->entered_by(this);
    ++entries_;
}

int32_t ozTrigger::count_kept() const {
    // Firings that led to an entry are taken off, and those whose subject is down for good are put
    // back. With 5 fired, 4 entries, 1 earlier loss and 1 subject now down, 5 - 4 + 1 + 1 gives 3.
    // The sum is made in 64 bits so that it cannot overflow before it is clamped.
    int64_t kept = int64_t(fired_) - entries_ + destroyed_entries_;
    for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s))
        if (s->entering_trigger() == this && keeps_down(s)) ++kept;
    return kept < INT32_MIN ? INT32_MIN : kept > INT32_MAX ? INT32_MAX : int32_t(kept);
}

int32_t ozTrigger::count_pending() const {
    // Each action subject that is in and alive takes one off: 3 firings with two such subjects
    // leave 1. Subjects that came in without a firing of this trigger are taken off as well, so
    // the result can be negative.
    int32_t pending = fired_;
    for (ozSubjectPointer* p = action.subjects.first(); p; p = ozSubjectPointerLink::next_of(p))
        if (p->subject && p->subject->is_entered() && !p->subject->is_destroyed()) --pending;
    return pending;
}
