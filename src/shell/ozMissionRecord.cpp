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
// reported with its line and not taken at all, and the attempt starts
// fresh. Triggers or subjects that share a name each have their own line,
// taken in order; a trigger without a budget and a subject without a
// category have none. Text after a line's values is reported and the
// values are taken.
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

// Where a report on the record was made, as every report made while a data
// file is read says it: "file(line)", or the file alone for a record that
// ends before a line it needs.
class RecordPlace {
public:
    RecordPlace(const char* file, int32_t line) {
        if (line <= 0 || print_fields(text_, sizeof text_, "%s(%d)", oz_text(file), int(line)) != oz_ok)
            string_copy(text_, oz_text(file), sizeof text_);
    }
    const char* text() const { return text_; }

private:
    char text_[oz_buffer_size] = {};
};

// A line of the record as a report shows it: up to its line end.
class ShownLine {
public:
    explicit ShownLine(const char* line) {
        string_copy(text_, oz_text(line), sizeof text_);
        for (char* p = text_; *p; ++p)
            if (*p == '\n' || *p == '\r') *p = 0;
    }
    const char* text() const { return text_; }

private:
    char text_[oz_line_size] = {};
};

void report_format(int at, const char* file, int32_t line_number, const char* line) {
    const RecordPlace place(file, line_number);
    report_errorf(kSource, at, "ファイル%s:%sの書式異常(%s)", place.text(), oz_text(file), ShownLine(line).text());
}

bool is_entering(const ozTrigger* trigger) {
    return trigger && (trigger->action_code() == oz_action_enter || trigger->action_code() == oz_action_lounch);
}

// A subject of the other side: its destructions stay destroyed on the next
// attempt, where the player's side always comes back whole.
bool is_opponent(const ozSubject* s) {
    return s && (s->flag.get() & oz_side_bit) != 0;
}

// The count a record keeps of a trigger, which the next attempt goes on
// from. A trigger that enters subjects keeps the entries it made of the
// opponents that were destroyed: those stay destroyed (as far as the
// menu's share says; the reader gives the rest back). An opponent that two
// triggers enter is kept by the one that brought it in. Everything else it
// entered is entered again by the next attempt: what stands, what left
// play, and the player's side, which comes back whole. Any other trigger
// keeps its firings less its subjects that stand. The count stays within 0
// and the budget; a trigger whose budget is spent before it starts (below
// 0) keeps 0.
int32_t recorded_count(const ozTrigger& trigger) {
    const int32_t sigma = trigger.sigma_count();
    if (sigma <= 0) return 0;
    const int32_t kept = is_entering(&trigger) ? trigger.count_kept() : trigger.count_pending();
    return kept < 0 ? 0 : kept > sigma ? sigma : kept;
}

// The triggers and subjects the writer gives a line: a trigger with a
// budget, a subject with a category, each with a name.
bool has_count_line(const ozTrigger* t) {
    return t->sigma_count() != 0 && t->name.is_set();
}
bool has_life_line(const ozSubject* s) {
    return s->category() != 0 && s->name.is_set();
}

// The formats of the record's lines.
const char kDifficultyFormat[] = "difficulty:\t%s\n";
const char kStatusFormat[] = "status: %s\n";
const char kTimeFormat[] = "record:\t%d\n";
const char kCountFormat[] = "sigma_count:\t%s\t%d\n";
const char kLifeFormat[] = "life:\t%s\t%f\t%d\t%d\n";

// A "sigma_count" line of the record.
struct CountLine {
    char trigger[64] = {};
    int32_t count = 0;
    bool scan(const char* line) { return scan_fields(line, kCountFormat, trigger, count) == 2; }
};

// A "life" line of the record.
struct LifeLine {
    char subject[64] = {};
    float life = 0.0f;
    int32_t hits = 0;
    int32_t destructions = 0;
    bool scan(const char* line) { return scan_fields(line, kLifeFormat, subject, life, hits, destructions) == 4; }
};

// The lines of a record after its head, given to the triggers and subjects
// they name: the lines of one name in order to the triggers or subjects of
// that name in chain order, as the writer writes them. The whole body is
// checked before any of it is taken: every trigger and subject at most
// once, and no count that an attempt of the mission cannot leave behind.
class RecordLines {
public:
    RecordLines(ozTriggerLink& triggers, const char* file) : triggers_(triggers), file_(file) {}

    // The tallies made: false when no memory was left.
    bool prepare() {
        trigger_count_ = triggers_.count();
        subject_count_ = g_subject.subjects.count();
        triggers_tally_.reset(new (std::nothrow) TriggerTally[size_t(trigger_count_ > 0 ? trigger_count_ : 1)]);
        subjects_tally_.reset(new (std::nothrow) SubjectTally[size_t(subject_count_ > 0 ? subject_count_ : 1)]);
        if (!triggers_tally_ || !subjects_tally_) return false;
        int32_t i = 0;
        for (ozTrigger* t = triggers_.first(); t; t = ozTriggerLink::next_of(t))
            triggers_tally_[size_t(i++)].trigger = t;
        i = 0;
        for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s))
            subjects_tally_[size_t(i++)].subject = s;
        // The link gives a subject the first trigger of each name it names;
        // a trigger no subject names acts on the player.
        for (i = 0; i < subject_count_; ++i) {
            const ozSubject* s = subjects_tally_[size_t(i)].subject;
            for (int32_t k = 0; k < s->trigger_names.count(); ++k) {
                const int32_t t = named_trigger(s, k);
                if (t >= 0) triggers_tally_[size_t(t)].named = true;
            }
        }
        for (i = 0; i < subject_count_; ++i) enterings(subjects_tally_[size_t(i)]);
        // What a count is weighed against cannot be told of a trigger that
        // enters an opponent the record has no life line of (one without a
        // name), nor of a launch without its parent, which fires without
        // entering anything.
        for (i = 0; i < subject_count_; ++i) {
            const SubjectTally& s = subjects_tally_[size_t(i)];
            if (s.only >= 0 && is_opponent(s.subject) && !has_life_line(s.subject))
                triggers_tally_[size_t(s.only)].untold = true;
        }
        for (i = 0; i < trigger_count_; ++i) {
            const ozTrigger* t = triggers_tally_[size_t(i)].trigger;
            if (t->action_code() == oz_action_lounch && !g_subject.find(t->action.argument.parent_name))
                triggers_tally_[size_t(i)].untold = true;
        }
        return true;
    }

    // The first pass over the body: 0 when the record can be taken, "@empty"
    // when it holds what no attempt leaves (reported with its line). Bad life
    // lines and unknown subjects are reported here and passed over.
    ozResult check(ozHandle& handle) {
        const char* line = ozHandle::line_buffer();
        while (handle.read() == oz_ok) {
            const int32_t number = handle.line_number();
            if (keyword_is(line, "sigma_count")) {
                CountLine c;
                if (!c.scan(line)) return damaged(__LINE__, number, line);
                report_text_after(kCountFormat, line);
                const int32_t i = next_trigger(c.trigger);
                if (i == kNone) {
                    const RecordPlace place(file_, number);
                    report_errorf(kSource, __LINE__, "ファイル%s:%sに存在しないtrigger名(%s)", place.text(),
                                  oz_text(file_), c.trigger);
                    return oz_empty;
                }
                // More counts than triggers of the name, or a count above
                // the budget, which would leave the attempt without what the
                // trigger enters. A count below 0 changes nothing, nor does
                // any count of a trigger without a budget or with one spent
                // before it starts.
                TriggerTally* t = i >= 0 ? &triggers_tally_[size_t(i)] : nullptr;
                const int32_t sigma = t ? t->trigger->sigma_count() : 0;
                if (!t || (sigma > 0 && c.count > sigma)) return damaged(__LINE__, number, line);
                t->taken = true;
                t->count = c.count;
                t->blame(number, line);
                continue;
            }
            LifeLine l;
            if (!l.scan(line)) {
                report_format(__LINE__, file_, number, line);
                continue;
            }
            report_text_after(kLifeFormat, line);
            const int32_t j = next_subject(l.subject);
            if (j == kNone) {
                const RecordPlace place(file_, number);
                report_errorf(kSource, __LINE__, "ファイル%s:%sに存在しないsubject(%s)が指定されています", place.text(),
                              oz_text(file_), l.subject);
                continue;
            }
            if (j < 0 || l.hits < 0 || l.destructions < 0) return damaged(__LINE__, number, line);
            SubjectTally& s = subjects_tally_[size_t(j)];
            // A life below 0 comes with a destruction, unless the object
            // itself gives one below 0: nothing else takes a life that
            // starts above 0 below it.
            if (l.life < 0.0f && l.destructions == 0 && s.subject->object_life() > 0.0f)
                return damaged(__LINE__, number, line);
            s.taken = true;
            // Only an opponent's destructions stay: each is an entry that its
            // entering triggers made, at most once for every entry they
            // have.
            if (!is_opponent(s.subject) || l.destructions == 0) continue;
            if (s.most >= 0 && l.destructions > s.most) return damaged(__LINE__, number, line);
            if (s.only >= 0) {
                TriggerTally& t = triggers_tally_[size_t(s.only)];
                t.destroyed += l.destructions;
                if (t.blame_line == 0) t.blame(number, line);
            }
        }
        // The count kept of a trigger that enters subjects is the entries it
        // made of its own opponents that were destroyed, which it does not
        // owe again: the destructions of those opponents, no more and no
        // fewer. More destructions would have the retry enter what was
        // destroyed; a count above them would leave out what stood (the
        // last target, the guns, the player and the HUD), which the retry
        // would never enter. The damaged line is the count, or the
        // destructions when the record keeps none.
        for (int32_t i = 0; i < trigger_count_; ++i) {
            const TriggerTally& t = triggers_tally_[size_t(i)];
            if (!is_entering(t.trigger) || t.shared || t.trigger->sigma_count() <= 0) continue;
            const int64_t kept = t.taken && t.count > 0 ? t.count : 0;
            if (t.destroyed > kept || (kept > t.destroyed && !t.untold))
                return damaged(__LINE__, t.blame_line, t.blame_text);
        }
        return oz_ok;
    }

    // The lines are given again from the first trigger and subject of every
    // name, for the pass that takes them.
    void restart() {
        for (int32_t i = 0; i < trigger_count_; ++i) triggers_tally_[size_t(i)].taken = false;
        for (int32_t i = 0; i < subject_count_; ++i) subjects_tally_[size_t(i)].taken = false;
    }
    // The trigger or subject the next line of that name goes to; none when
    // no one of that name is left.
    ozTrigger* take_trigger(const char* name) {
        const int32_t i = next_trigger(name);
        if (i < 0) return nullptr;
        triggers_tally_[size_t(i)].taken = true;
        return triggers_tally_[size_t(i)].trigger;
    }
    ozSubject* take_subject(const char* name) {
        const int32_t j = next_subject(name);
        if (j < 0) return nullptr;
        subjects_tally_[size_t(j)].taken = true;
        return subjects_tally_[size_t(j)].subject;
    }

private:
    // The answers of next_trigger and next_subject besides an index.
    static constexpr int32_t kNone = -1;      // none of that name
    static constexpr int32_t kAllTaken = -2;  // every one of that name has its line

    struct TriggerTally {
        ozTrigger* trigger = nullptr;
        bool taken = false;
        int32_t count = 0;
        // Enters subjects that another trigger enters too: which
        // destructions are its own cannot be told.
        bool shared = false;
        // A subject names it; an entering trigger no subject names enters
        // the player.
        bool named = false;
        // The destructions of the opponents it alone enters.
        int64_t destroyed = 0;
        // Its count cannot be weighed against them (see prepare).
        bool untold = false;
        // The line to name when those are more than its count.
        int32_t blame_line = 0;
        char blame_text[oz_line_size] = {};
        void blame(int32_t number, const char* line) {
            blame_line = number;
            string_copy(blame_text, line, sizeof blame_text);
        }
    };
    struct SubjectTally {
        ozSubject* subject = nullptr;
        bool taken = false;
        int32_t only = -1;  // its one entering trigger
        int64_t most = 0;   // most destructions its entering triggers allow; -1: no bound
    };

    int32_t trigger_index(const ozTrigger* t) const {
        for (int32_t i = 0; t && i < trigger_count_; ++i)
            if (triggers_tally_[size_t(i)].trigger == t) return i;
        return -1;
    }
    int32_t named_trigger(const ozSubject* s, int32_t k) const {
        const ozTriggerName* name = s->trigger_names.at(k);
        return name && name->is_set() ? trigger_index(triggers_.find(name->text())) : -1;
    }
    // What a subject's entering triggers can bring it. A budget above 0
    // enters that many times at most; a budget of 0 has no bound; one below
    // 0 never fires. A trigger shared with another cannot tell its own.
    void enterings(SubjectTally& s) {
        int32_t first = -1;
        int32_t count = 0;
        const auto add = [&](int32_t t) {
            const int32_t sigma = triggers_tally_[size_t(t)].trigger->sigma_count();
            if (sigma == 0) s.most = -1;
            if (sigma > 0 && s.most >= 0) s.most += sigma;
            if (++count == 1) {
                first = t;
                return;
            }
            triggers_tally_[size_t(first)].shared = true;
            triggers_tally_[size_t(t)].shared = true;
        };
        for (int32_t k = 0; k < s.subject->trigger_names.count(); ++k) {
            const int32_t t = named_trigger(s.subject, k);
            if (t >= 0 && is_entering(triggers_tally_[size_t(t)].trigger)) add(t);
        }
        if (s.subject == g_subject.player())
            for (int32_t t = 0; t < trigger_count_; ++t)
                if (!triggers_tally_[size_t(t)].named && is_entering(triggers_tally_[size_t(t)].trigger)) add(t);
        s.only = count == 1 ? first : -1;
    }
    // The lines of a name go to the triggers or subjects of that name that
    // the writer gives one; a name that has none of those has its first
    // trigger or subject take one line.
    int32_t next_trigger(const char* name) const {
        int32_t answer = kNone;
        int32_t first = kNone;
        for (int32_t i = 0; i < trigger_count_; ++i) {
            const ozTrigger* t = triggers_tally_[size_t(i)].trigger;
            if (!t->name.is_set() || string_compare(t->name.text(), name) != 0) continue;
            if (first == kNone) first = i;
            if (!has_count_line(t)) continue;
            if (!triggers_tally_[size_t(i)].taken) return i;
            answer = kAllTaken;
        }
        if (answer != kNone || first == kNone) return answer;
        return triggers_tally_[size_t(first)].taken ? kAllTaken : first;
    }
    int32_t next_subject(const char* name) const {
        int32_t answer = kNone;
        int32_t first = kNone;
        for (int32_t j = 0; j < subject_count_; ++j) {
            const ozSubject* s = subjects_tally_[size_t(j)].subject;
            if (!s->name.is_set() || string_compare(s->name.text(), name) != 0) continue;
            if (first == kNone) first = j;
            if (!has_life_line(s)) continue;
            if (!subjects_tally_[size_t(j)].taken) return j;
            answer = kAllTaken;
        }
        if (answer != kNone || first == kNone) return answer;
        return subjects_tally_[size_t(first)].taken ? kAllTaken : first;
    }
    ozResult damaged(int at, int32_t number, const char* line) {
        report_format(at, file_, number, line);
        return oz_empty;
    }

    ozTriggerLink& triggers_;
    const char* file_;
    int32_t trigger_count_ = 0;
    int32_t subject_count_ = 0;
    std::unique_ptr<TriggerTally[]> triggers_tally_;
    std::unique_ptr<SubjectTally[]> subjects_tally_;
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
    g_total_report.clear_all();
    if (!file || !file[0] || !ozSysFile::is_confined(file)) return oz_ok;
    ozHandle handle(file, "r");
    if (!handle.is_open()) return oz_ok;
    const char* line = ozHandle::line_buffer();

    // A record the game writes is never empty and never ends before its
    // record line: one that does was cut, and the attempt starts fresh.
    if (handle.read() != oz_ok) {
        report_format(__LINE__, file, 0, "");
        return oz_ok;
    }
    char difficulty[64] = {};
    if (scan_fields(line, kDifficultyFormat, difficulty) != 1) {
        report_format(__LINE__, file, handle.line_number(), line);
        return oz_ok;
    }
    // Another difficulty: the record is not this attempt's.
    if (result_from_name(difficulty) != g_controll.difficulty) return oz_ok;
    // Text after a line's values is reported and the values are taken.
    report_text_after(kDifficultyFormat, line);

    // Another mission: not this attempt's either. A record without a name
    // line is taken as another mission's, so that a nameless mission can be
    // tried again. A name line that cannot be read is damage.
    if (handle.read() != oz_ok) {
        report_format(__LINE__, file, 0, "");
        return oz_ok;
    }
    ozName recorded;
    if (recorded.match(line) != oz_ok) return oz_ok;
    const ozResult scanned = recorded.scan(line);
    if (scanned != oz_ok || !recorded.is_set()) {
        const RecordPlace place(file, handle.line_number());
        if (scanned != oz_ok)
            report_errorf(kSource, __LINE__, "ファイル%s:ミッションのロードで失敗(%x)", place.text(),
                          unsigned(scanned));
        else
            report_errorf(kSource, __LINE__, "ファイル%s:ミッション名がアクティブでない", place.text());
        return oz_ok;
    }
    if (!name.is_set() || string_compare(recorded.text(), name.text()) != 0) return oz_ok;
    report_text_after(recorded, line);

    ozStatus status;
    if (status.load(handle) == oz_ng) {
        report_format(__LINE__, file, 0, "");
        return oz_ok;
    }
    const float ratio = g_menu.air_superiority(status.get());
    if (!(ratio > 0.0f)) return oz_ok;
    report_text_after(status, line);

    if (handle.read() != oz_ok) {
        report_format(__LINE__, file, 0, "");
        return oz_ok;
    }
    int32_t recorded_time = 0;
    if (scan_fields(line, kTimeFormat, recorded_time) != 1 || recorded_time < 0 || recorded_time > kLongestRecordTime) {
        report_format(__LINE__, file, handle.line_number(), line);
        return oz_ok;
    }
    report_text_after(kTimeFormat, line);

    // Nothing is taken before every line has been checked.
    RecordLines lines(triggers, file);
    if (!lines.prepare()) return oz_ng;
    if (lines.check(handle) != oz_ok) return oz_ok;

    lines.restart();
    skip_head(handle);
    int64_t total = 0;
    while (handle.read() == oz_ok) {
        if (keyword_is(line, "sigma_count")) {
            CountLine c;
            ozTrigger* trigger = c.scan(line) ? lines.take_trigger(c.trigger) : nullptr;
            // A count below 0 changes nothing, and one of a trigger without
            // a budget leaves it at 0. A trigger whose budget is spent
            // before it starts never fires, whatever its count: it keeps 0.
            if (trigger && trigger->sigma_count() >= 0) trigger->set_fired(c.count);
            continue;
        }
        LifeLine l;
        ozSubject* subject = l.scan(line) ? lines.take_subject(l.subject) : nullptr;
        if (!subject) continue;
        ozAviateResult result;
        result.restored_life = l.life;
        result.hits_scored = l.hits;
        result.destructions = l.destructions;
        if (!is_opponent(subject)) {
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

ozResult ozMission::store_record(uint32_t mark, const char* file, ozResult end) {
    const ozResult status = mark != 0 ? oz_finish : end;
    if (!file || !file[0]) return oz_ok;
    // The record stays below the folder the game runs from: an absolute name,
    // or a ".." that climbs out of it, could replace any file.
    if (!ozSysFile::is_confined(file)) {
        report_errorf(kSource, __LINE__, "記録ファイル(%s)を作成できません", file);
        return oz_ok;
    }

    // Written beside the record and renamed over it once whole: a failed
    // write keeps the last record.
    ozSaveHandle handle(ozSaveHandle::ozAsGiven{}, file);
    if (!handle.is_open()) {
        report_errorf(kSource, __LINE__, "記録ファイル(%s)を作成できません", handle.failed_name(file));
        return oz_ok;
    }
    bool written = handle.write_fields(kDifficultyFormat, result_name(g_controll.difficulty)) == oz_ok;
    if (written) written = name.save(handle) == oz_ok;
    if (written) written = handle.write_fields(kStatusFormat, result_name(status)) == oz_ok;
    const uint32_t time = g_controll.mission_time();
    const int32_t kept_time = time > uint32_t(kLongestRecordTime) ? kLongestRecordTime : int32_t(time);
    if (written) written = handle.write_fields(kTimeFormat, kept_time) == oz_ok;
    // Lines that name nothing could not be read back: they are left out.
    for (ozTrigger* t = triggers.first(); written && t; t = ozTriggerLink::next_of(t)) {
        if (!has_count_line(t)) continue;
        written = handle.write_fields(kCountFormat, t->name.text(), recorded_count(*t)) == oz_ok;
    }
    for (ozSubject* s = g_subject.subjects.first(); written && s; s = ozSubjectLink::next_of(s)) {
        if (!has_life_line(s)) continue;
        ozAviateResult result;
        s->get_report(result);
        const float life = s->life() == 0.0f ? result.restored_life : s->life();
        written =
            handle.write_fields(kLifeFormat, s->name.text(), life, result.hits_scored, result.destructions) == oz_ok;
    }
    if (!written) handle.abandon();
    if (handle.close() != oz_ok) report_errorf(kSource, __LINE__, "記録ファイル(%s)に書き込めません", file);
    return oz_ok;
}
