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
// failed write never costs the record of the last attempt.
#include <cstdint>

#include "foundation/ozGlobal.h"
#include "platform/ozSysFile.h"
#include "shell/ozMenu.h"
#include "shell/ozMission.h"

namespace {
const char kSource[] = "src\\ozMission";

// Is the line's keyword (its text before the first separator) this one?
bool keyword_is(const char* line, const char* keyword) {
    char token[64];
    if (get_token(line, 0, sizeof token, token) != oz_ok) return false;
    return string_compare(token, keyword) == 0;
}

void report_format(const char* file, const char* line) {
    report_errorf(kSource, __LINE__, "%sの書式異常(%s)", oz_text(file), oz_text(line));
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

    // Another difficulty: the record is not this attempt's.
    if (handle.read() != oz_ok) return oz_ok;
    char difficulty[64] = {};
    if (scan_fields(line, "difficulty:\t%s\n", difficulty) != 1) return oz_ok;
    if (result_from_name(difficulty) != g_controll.difficulty) return oz_ok;

    // Another mission: not this attempt's either. A record without a name
    // line is taken as another mission's, so that a nameless mission can be
    // tried again.
    if (handle.read() != oz_ok) return oz_ok;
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
    status.load(handle);
    const float ratio = g_menu.air_superiority(status.get());
    if (!(ratio > 0.0f)) return oz_ok;

    if (handle.read() != oz_ok) return oz_ok;
    int32_t recorded_time = 0;
    if (scan_fields(line, "record:\t%d\n", recorded_time) != 1) {
        report_format(file, line);
        return oz_ok;
    }

    int32_t total = 0;
    while (handle.read() == oz_ok) {
        if (keyword_is(line, "sigma_count")) {
            char trigger_name[64] = {};
            int32_t count = 0;
            if (scan_fields(line, "sigma_count:\t%s\t%d\n", trigger_name, count) != 2) {
                report_format(file, line);
                return oz_unknown;
            }
            ozTrigger* trigger = triggers.find(trigger_name);
            if (!trigger) {
                report_errorf(kSource, __LINE__, "%sに存在しないtrigger名(%s)", file, trigger_name);
                return oz_unknown;
            }
            trigger->set_fired(count);
            continue;
        }
        char subject_name[64] = {};
        ozAviateResult result;
        if (scan_fields(line, "life:\t%s\t%f\t%d\t%d\n", subject_name, result.restored_life, result.hits_scored,
                        result.destructions) != 4) {
            report_format(file, line);
            continue;
        }
        ozSubject* subject = g_subject.find(subject_name);
        if (!subject) {
            report_errorf(kSource, __LINE__, "%sに存在しないsubject(%s)が指定されています", file, subject_name);
            continue;
        }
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
    if (written) written = handle.write_fields("record:\t%d\n", int32_t(g_controll.mission_time())) == oz_ok;
    // Lines that name nothing could not be read back: they are left out.
    for (ozTrigger* t = triggers.first(); written && t; t = ozTriggerLink::next_of(t)) {
        if (t->sigma.get() == 0 || !t->name.is_set()) continue;
        written = handle.write_fields("sigma_count:\t%s\t%d\n", t->name.text(), t->count_pending()) == oz_ok;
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
