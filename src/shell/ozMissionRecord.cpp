// The record file of a mission attempt: which triggers fired how often and
// what every subject with a category scored and lost, so that the next
// attempt at the same mission and difficulty goes on from it as far as the
// menu's air-superiority choice says.
//
//   difficulty:	@rookie
//   name: TRAINING
//   status: @abort
//   record:	41216
//   sigma_count:	ENTER_TARGETS	2
//   life:	TARGET_1	0	0	1
//
// The file is used by its name as given. It is written beside its final
// name and renamed over it only when every line reached the disk, so a
// failed write never costs the record of the last attempt. It is read back
// as outside input: a record that holds what no attempt leaves behind is
// reported with its line and not taken at all.
#include <cstdint>
#include <memory>
#include <new>

#include "foundation/ozGlobal.h"
#include "platform/ozSysFile.h"
#include "shell/ozMenu.h"
#include "shell/ozMission.h"

namespace {
const char kSource[] = "src\\ozMission";

// The longest mission time a record keeps, in milliseconds (about 12 days):
// the clock goes on from it for as long again before its signed 32-bit
// count of milliseconds runs out. A longer time is written as this one.
constexpr int32_t kLongestRecordTime = INT32_MAX / 2;

// Is the line's keyword (its text before the first separator) this one?
bool keyword_is(const char* line, const char* keyword) {
    char token[64];
    if (get_token(line, 0, sizeof token, token) != oz_ok) return false;
    return string_compare(token, keyword) == 0;
}

void report_format(const char* file, const char* line) {
    report_errorf(kSource, __LINE__, "%sの書式異常(%s)", oz_text(file), oz_text(line));
}

bool is_entering(const ozTrigger* trigger) {
    return trigger && (trigger->action_code() == oz_action_enter || trigger->action_code() == oz_action_lounch);
}

// The count a record keeps of a trigger: its firings less its subjects
// that stand in play, kept within 0 and its budget (more of its subjects
// may stand than it brought in when others entered them too). A trigger
// whose budget is spent before it starts (below 0) keeps 0.
int32_t recorded_count(const ozTrigger& trigger) {
    const int32_t sigma = trigger.sigma_count();
    if (sigma <= 0) return 0;
    const int32_t pending = trigger.count_pending();
    return pending < 0 ? 0 : pending > sigma ? sigma : pending;
}

// A "sigma_count" line of the record.
struct CountLine {
    char trigger[64] = {};
    int32_t count = 0;
    bool scan(const char* line) { return scan_fields(line, "sigma_count:\t%s\t%d\n", trigger, count) == 2; }
};

// A "life" line of the record.
struct LifeLine {
    char subject[64] = {};
    float life = 0.0f;
    int32_t hits = 0;
    int32_t destructions = 0;
    bool scan(const char* line) {
        return scan_fields(line, "life:\t%s\t%f\t%d\t%d\n", subject, life, hits, destructions) == 4;
    }
};

// The lines of a record after its head are checked whole before any of
// them is taken: every subject and trigger at most once, and no count that
// an attempt of the mission cannot leave behind.
class RecordCheck {
public:
    RecordCheck(ozTriggerLink& triggers, const char* file) : triggers_(triggers), file_(file) {}

    // The tallies made: false when no memory was left.
    bool prepare() {
        trigger_count_ = triggers_.count();
        const int32_t subject_count = g_subject.subjects.count();
        triggers_tally_.reset(new (std::nothrow) TriggerTally[size_t(trigger_count_ > 0 ? trigger_count_ : 1)]);
        subjects_tally_.reset(new (std::nothrow) bool[size_t(subject_count > 0 ? subject_count : 1)]());
        if (!triggers_tally_ || !subjects_tally_) return false;
        // A trigger that enters subjects which other triggers enter as well
        // cannot tell which destructions are its own.
        for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) {
            const Entering e = entering(s);
            if (e.triggers < 2) continue;
            for (int32_t i = 0; i < s->trigger_names.count(); ++i) {
                ozTrigger* t = trigger_named(s, i);
                if (is_entering(t)) tally(t).shared = true;
            }
        }
        return true;
    }

    // The first pass over the body: "@unknown" for a count line that fails
    // the set-up, "@empty" when the record holds a count no attempt can
    // have (reported with its line), else 0. Bad life lines and unknown
    // subjects are reported here and passed over.
    ozResult check(ozHandle& handle) {
        const char* line = ozHandle::line_buffer();
        while (handle.read() == oz_ok) {
            if (keyword_is(line, "sigma_count")) {
                CountLine c;
                if (!c.scan(line)) {
                    report_format(file_, line);
                    return oz_unknown;
                }
                ozTrigger* t = triggers_.find(c.trigger);
                if (!t) {
                    report_errorf(kSource, __LINE__, "%sに存在しないtrigger名(%s)", file_, c.trigger);
                    return oz_unknown;
                }
                TriggerTally& tally_of = tally(t);
                const int32_t sigma = t->sigma_count();
                const int32_t low = sigma < 0 ? sigma : 0;
                const int32_t high = sigma > 0 ? sigma : 0;
                if (tally_of.counted || c.count < low || c.count > high) return damaged(line);
                tally_of.counted = true;
                tally_of.count = c.count;
                continue;
            }
            LifeLine l;
            if (!l.scan(line)) {
                report_format(file_, line);
                continue;
            }
            ozSubject* s = g_subject.find(l.subject);
            if (!s) {
                report_errorf(kSource, __LINE__, "%sに存在しないsubject(%s)が指定されています", file_, l.subject);
                continue;
            }
            bool& recorded = subjects_tally_[size_t(g_subject.subjects.index_of(s))];
            const Entering e = entering(s);
            // A subject is destroyed only in play, at most once for every
            // time an entering trigger brought it in, and the count comes
            // before the life goes below 0.
            if (recorded || l.hits < 0 || l.destructions < 0 || (l.life < 0.0f && l.destructions == 0) ||
                (e.most >= 0 && l.destructions > e.most))
                return damaged(line);
            recorded = true;
            if (e.only) tally(e.only).destroyed += l.destructions;
        }
        return over_budget() ? oz_holiday : oz_ok;
    }

    // After a check that answered "@holiday": a second pass over the body
    // finds the life line that takes a trigger's subjects past the count
    // the record keeps of it, and reports it.
    void report_over_budget(ozHandle& handle) {
        for (int32_t i = 0; i < trigger_count_; ++i) triggers_tally_[size_t(i)].destroyed = 0;
        const char* line = ozHandle::line_buffer();
        while (handle.read() == oz_ok) {
            if (keyword_is(line, "sigma_count")) continue;
            LifeLine l;
            ozSubject* s = l.scan(line) ? g_subject.find(l.subject) : nullptr;
            const Entering e = s ? entering(s) : Entering{};
            if (!e.only) continue;
            TriggerTally& t = tally(e.only);
            t.destroyed += l.destructions;
            if (is_over(*e.only, t)) {
                damaged(line);
                return;
            }
        }
    }

private:
    struct TriggerTally {
        bool counted = false;
        int32_t count = 0;
        bool shared = false;
        int64_t destroyed = 0;
    };
    // What a subject's entering triggers can bring it.
    struct Entering {
        ozTrigger* only = nullptr;  // its one entering trigger
        int32_t triggers = 0;       // its entering trigger names
        int64_t most = 0;           // most destructions; -1: no bound
    };

    ozTrigger* trigger_named(const ozSubject* s, int32_t i) const {
        const ozTriggerName* name = s->trigger_names.at(i);
        return name && name->is_set() ? triggers_.find(name->text()) : nullptr;
    }
    // A budget above 0 enters that many times at most; a budget of 0 has
    // no bound; one below 0 never fires.
    Entering entering(const ozSubject* s) const {
        Entering e;
        ozTrigger* last = nullptr;
        for (int32_t i = 0; i < s->trigger_names.count(); ++i) {
            ozTrigger* t = trigger_named(s, i);
            if (!is_entering(t)) continue;
            ++e.triggers;
            last = t;
            const int32_t sigma = t->sigma_count();
            if (sigma == 0) e.most = -1;
            if (sigma > 0 && e.most >= 0) e.most += sigma;
        }
        if (e.triggers == 1) e.only = last;
        return e;
    }
    TriggerTally& tally(const ozTrigger* t) { return triggers_tally_[size_t(triggers_.index_of(t))]; }
    // The destructions of a trigger's own subjects are each an entry it
    // made and does not owe again: never more than the count kept of it.
    bool is_over(const ozTrigger& t, const TriggerTally& tally_of) const {
        if (t.sigma_count() <= 0 || tally_of.shared) return false;
        return tally_of.destroyed > (tally_of.counted ? tally_of.count : 0);
    }
    bool over_budget() {
        int32_t i = 0;
        for (ozTrigger* t = triggers_.first(); t; t = ozTriggerLink::next_of(t), ++i)
            if (is_entering(t) && is_over(*t, triggers_tally_[size_t(i)])) return true;
        return false;
    }
    ozResult damaged(const char* line) {
        report_format(file_, line);
        return oz_empty;
    }

    ozTriggerLink& triggers_;
    const char* file_;
    int32_t trigger_count_ = 0;
    std::unique_ptr<TriggerTally[]> triggers_tally_;
    std::unique_ptr<bool[]> subjects_tally_;
};

// Back to the first line after the head of the record (its difficulty,
// name, status and record lines).
void skip_head(ozHandle& handle) {
    handle.rewind();
    for (int i = 0; i < 4; ++i)
        if (handle.read() != oz_ok) return;
}
}  // namespace

ozResult ozMission::set_sigma_count(ozSubject* subject, int32_t change) {
    if (!subject) return oz_holiday;
    int32_t enters = 0;
    ozTrigger* found = nullptr;
    for (int32_t i = 0; i < subject->trigger_names.count(); ++i) {
        const ozTriggerName* trigger_name = subject->trigger_names.at(i);
        ozTrigger* trigger = trigger_name->is_set() ? triggers.find(trigger_name->text()) : nullptr;
        if (trigger && trigger->is_enter_action()) {
            ++enters;
            found = trigger;
        }
    }
    if (enters == 0) return oz_holiday;
    if (enters > 1) {
        report_errorf(kSource, __LINE__,
                      "一つのsubjectに複数(%d)のenterのtriggerが設定されているため、sigma_countを変更(%d)できませんでした",
                      int(enters), int(change));
        return oz_unknown;
    }
    found->add_fired(change);
    return oz_ok;
}

ozResult ozMission::restore_record(const char* file) {
    record_refused_ = false;
    const ozResult r = read_record(file);
    if (r == oz_unknown) record_refused_ = true;
    return r;
}

ozResult ozMission::read_record(const char* file) {
    g_total_report.clear_all();
    if (!file || !file[0] || !ozSysFile::is_confined(file)) return oz_ok;
    ozHandle handle(file, "r");
    if (!handle.is_open()) return oz_ok;
    const char* line = ozHandle::line_buffer();

    // A record the game writes is never empty and never ends before its
    // record line: one that does was cut, and the attempt starts fresh.
    if (handle.read() != oz_ok) {
        report_format(file, "");
        return oz_ok;
    }
    char difficulty[64] = {};
    if (scan_fields(line, "difficulty:\t%s\n", difficulty) != 1) {
        report_format(file, line);
        return oz_ok;
    }
    // Another difficulty: the record is not this attempt's.
    if (result_from_name(difficulty) != g_controll.difficulty) return oz_ok;

    // Another mission: not this attempt's either. A record without a name
    // line is taken as another mission's, so that a nameless mission can be
    // tried again.
    if (handle.read() != oz_ok) {
        report_format(file, "");
        return oz_ok;
    }
    ozName recorded;
    if (recorded.match(line) != oz_ok) return oz_ok;
    const ozResult scanned = recorded.scan(line);
    if (scanned != oz_ok) {
        report_errorf(kSource, __LINE__, "ミッションのロードで失敗(%x)", unsigned(scanned));
        return oz_unknown;
    }
    if (!recorded.is_set()) {
        report_error(kSource, __LINE__, "ミッション名がアクティブでない");
        return oz_unknown;
    }
    if (!name.is_set() || string_compare(recorded.text(), name.text()) != 0) return oz_ok;

    ozStatus status;
    if (status.load(handle) == oz_ng) {
        report_format(file, "");
        return oz_ok;
    }
    const float ratio = g_menu.air_superiority(status.get());
    if (!(ratio > 0.0f)) return oz_ok;

    if (handle.read() != oz_ok) {
        report_format(file, "");
        return oz_ok;
    }
    int32_t recorded_time = 0;
    if (scan_fields(line, "record:\t%d\n", recorded_time) != 1 || recorded_time < 0 ||
        recorded_time > kLongestRecordTime) {
        report_format(file, line);
        return oz_ok;
    }

    // Nothing is taken before every line has been checked.
    RecordCheck check(triggers, file);
    if (!check.prepare()) return oz_ng;
    const ozResult checked = check.check(handle);
    if (checked == oz_unknown) return oz_unknown;
    if (checked == oz_holiday) {
        skip_head(handle);
        check.report_over_budget(handle);
    }
    if (checked != oz_ok) return oz_ok;

    skip_head(handle);
    int64_t total = 0;
    while (handle.read() == oz_ok) {
        if (keyword_is(line, "sigma_count")) {
            CountLine c;
            ozTrigger* trigger = c.scan(line) ? triggers.find(c.trigger) : nullptr;
            // A trigger without a budget, or with one spent before it
            // starts, has no count to carry over.
            if (trigger && trigger->sigma_count() > 0) trigger->set_fired(c.count);
            continue;
        }
        LifeLine l;
        ozSubject* subject = l.scan(line) ? g_subject.find(l.subject) : nullptr;
        if (!subject) continue;
        ozAviateResult result;
        result.restored_life = l.life;
        result.hits_scored = l.hits;
        result.destructions = l.destructions;
        if (!(subject->flag.get() & oz_side_bit)) {
            // The player's side always comes back whole.
            result.restored_life = 0.0f;
            result.destructions = 0;
        } else if (ratio < 1.0f) {
            // Only a share of the destroyed opponents stays destroyed: the
            // share rounded up with a chance equal to its fraction.
            const float x = float(double(result.destructions) * double(ratio));
            int32_t kept = int32_t(x);
            const float r = g_registry.random.magnitude(1.0f);
            if (x - float(kept) > r) ++kept;
            const int32_t back = result.destructions - kept;
            if (back > 0 && set_sigma_count(subject, -back) == oz_ok) {
                result.restored_life = 0.0f;
                result.destructions = kept;
            }
            total += result.destructions;
        } else {
            total += result.destructions;
        }
        subject->restore_report(result);
    }
    if (total != 0) g_controll.reset_clock(uint32_t(recorded_time));
    return oz_ok;
}

ozResult ozMission::store_record(uint32_t mark, const char* file) {
    const ozResult status = mark != 0 ? oz_finish : g_over().get();
    if (!file || !file[0]) return oz_ok;
    // The record stays below the folder the game runs from: an absolute name,
    // or a ".." that climbs out of it, could replace any file.
    if (!ozSysFile::is_confined(file)) {
        report_errorf(kSource, __LINE__, "記録ファイル(%s)を作成できません", file);
        return oz_ok;
    }

    char temporary[oz_buffer_size];
    if (print_fields(temporary, sizeof temporary, "%s.~oz", file) != oz_ok) return oz_ok;
    ozHandle handle(temporary, "w");
    if (!handle.is_open()) {
        report_errorf(kSource, __LINE__, "記録ファイル(%s)を作成できません", file);
        return oz_ok;
    }
    bool written = handle.write_fields("difficulty:\t%s\n", result_name(g_controll.difficulty)) == oz_ok;
    if (written) written = name.save(handle) == oz_ok;
    if (written) written = handle.write_fields("status: %s\n", result_name(status)) == oz_ok;
    const uint32_t time = g_controll.mission_time();
    const int32_t kept_time = time > uint32_t(kLongestRecordTime) ? kLongestRecordTime : int32_t(time);
    if (written) written = handle.write_fields("record:\t%d\n", kept_time) == oz_ok;
    // Lines that name nothing could not be read back: they are left out.
    for (ozTrigger* t = triggers.first(); written && t; t = ozTriggerLink::next_of(t)) {
        if (t->sigma.get() == 0 || !t->name.is_set()) continue;
        written = handle.write_fields("sigma_count:\t%s\t%d\n", t->name.text(), recorded_count(*t)) == oz_ok;
    }
    for (ozSubject* s = g_subject.subjects.first(); written && s; s = ozSubjectLink::next_of(s)) {
        if (s->category() == 0 || !s->name.is_set()) continue;
        ozAviateResult result;
        s->get_report(result);
        const float life = s->life() == 0.0f ? result.restored_life : s->life();
        written = handle.write_fields("life:\t%s\t%f\t%d\t%d\n", s->name.text(), life, result.hits_scored,
                                      result.destructions) == oz_ok;
    }
    const bool closed = handle.close() == oz_ok;
    if (!written || !closed || !ozSysFile::rename(temporary, file)) {
        ozSysFile::remove(temporary);
        report_errorf(kSource, __LINE__, "記録ファイル(%s)に書き込めません", file);
    }
    return oz_ok;
}
