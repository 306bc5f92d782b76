// The frame passes: the subject manager's exec, judge and draw, and one
// subject's frame.
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozSubj";

// "sbj%d@%d" with the frame counter, while frame logging is on.
void trace(int step) {
    if (!g_registry.log.frame_logging()) return;
    log_located(kSource, __LINE__, format_message("sbj%d@%d", step, int(g_controll.frame_counter)));
}
}  // namespace

ozResult ozSubjectMaterial::exec() {
    trace(0);
    g_total_report.clear();
    trace(1);
    ozResult r = g_active.exec0();
    if (oz_failed(r)) {
        report_error(kSource, __LINE__, "ozSubjectMaterial::exec0に失敗しました");
        return r;
    }
    trace(2);
    r = subjects.exec(int32_t(g_controll.frame_counter));
    if (oz_failed(r)) {
        report_error(kSource, __LINE__, "ozLink<ozSubject>::execに失敗しました");
        return r;
    }
    trace(3);
    r = g_active.exec1(player_ ? player_->enemy : nullptr, player_ ? player_->entries : nullptr);
    if (oz_failed(r)) {
        report_error(kSource, __LINE__, "ozSubjectMaterial::exec1に失敗しました");
        return r;
    }
    trace(4);
    return oz_ok;
}

ozResult ozSubjectMaterial::judge() { return g_active.judge(); }

ozResult ozSubjectMaterial::draw() { return g_active.draw(); }

ozResult ozSubject::exec(int32_t frame) {
    const uint32_t word = flag.get();
    const uint32_t kind = word & oz_category_field;
    if (kind == 0 && (word & oz_subject_static) == oz_subject_static) return oz_ok;
    if (!is_entered()) return oz_ok;

    ozAir air;
    const ozPosition& at = active.position;
    if (const ozAirData* data = g_subject.air()) data->compute(air, at.posture.location.y, at.dynamics.speed);

    if (kind != 0) {
        ozMathematics* maths = g_registry.maths.get();
        if (maths) {
            ozShaftMatrix& attitude = maths->shaft_matrix();
            attitude.set(0, at.posture, nullptr);
            interact(frame, attitude);
        }
        if (logic_) logic_->exec(air, *this);
    }

    const ozResult r = active.exec(air, target, entries, g_subject.is_target(this), g_subject.lock_state(this));
    if (r != oz_ok) leave();
    return r;
}

ozResult ozSubject::interact(int32_t, ozShaftMatrix&) {
    if (!active.object()) return oz_holiday;
    if (hold > 0) return oz_holiday;
    // The sensing of the other subjects comes with the bodies' sensors.
    return oz_ok;
}
