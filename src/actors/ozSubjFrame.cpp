// The frame passes: the subject manager's exec, judge and draw, and one
// subject's frame.
#include <algorithm>
#include <cmath>

#include "actors/ozActiGlance.h"
#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozSubj";

// "sbj%d@%d" with the frame counter, while frame logging is on.
void trace(int step) {
    // Tested before the message is built, so a frame without logging costs just this check.
    if (!g_registry.log.frame_logging()) return;
    log_located(kSource, __LINE__, format_message("sbj%d@%d", step, int(g_controll.frame_counter)));
}
}  // namespace

// A failed pass ends the frame before the next begins. The trace numbers bracket the passes: a log
// that stops at step 2 means subjects.exec did not come through.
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
    // Runs after the subject pass, where interact chooses the player's enemy and lock entries.
    // Without a player both arguments are null.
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
    // The whole oz_subject_static mask has to be set, hence the comparison with the mask and not
    // with zero. A static subject that has a category still gets its frame.
    if (kind == 0 && (word & oz_subject_static) == oz_subject_static) return oz_ok;
    if (!is_entered()) return oz_ok;

    ozAir air;
    const ozPosition& at = active.position;
    if (const ozAirData* data = g_subject.air()) data->compute(air, at.posture.location.y, at.dynamics.speed);

    if (kind != 0) {
        // The obstacle's own matrix when the body has one, else the shared
        // one of the workspace.
        ozMathematics* maths = g_registry.maths.get();
        // The shared matrix is overwritten by each subject that uses it, so it is set from this
        // posture just before interact. With neither matrix no target is chosen, yet the logic
        // still runs.
        ozShaftMatrix* attitude = active.obstacle ? &active.obstacle->matrix() : maths ? &maths->shaft_matrix() : nullptr;
        if (attitude) {
            attitude->set(0, at.posture, nullptr);
            interact(frame, *attitude);
        }
        if (logic_) logic_->exec(air, *this);
        if (active.obstacle) active.obstacle->refresh();
    }

    // A result other than oz_ok takes the subject out of play, even one that is not a failure, and
    // the caller still receives it.
    const ozResult r = active.exec(air, target, entries, g_subject.is_target(this), g_subject.lock_state(this));
    if (r != oz_ok) leave();
    return r;
}

namespace {
// The ratio point of a local view: the side and height offsets over the
// distance ahead (a zero distance gives infinity, or 0 for no offset).
struct ozSight {
    ozXyz local;
    float rx = 0.0f, ry = 0.0f, a = 0.0f;

    ozSight(const ozShaftMatrix& attitude, const ozXyz& point) {
        attitude.to_local(point, local);
        // The sign of the depth stays in local.z for in_angle. A local point (30, -10, 100) gives
        // a = 100, rx = 0.3 and ry = 0.1.
        a = std::fabs(local.z);
        const auto ratio = [this](float v) {
            const float m = std::fabs(v);
            if (a > 0.0f) return float(double(m) / a);
            return m == 0.0f ? 0.0f : INFINITY;
        };
        rx = ratio(local.x);
        ry = ratio(local.y);
    }
    // The angle test of a box with the direction code.
    bool in_angle(const ozXyz& box, ozResult code) const {
        // Code 0 sets no limit on direction. oz_plus wants points ahead and oz_minus points
        // behind; a z of exactly 0 passes both sign tests.
        if (code == 0) return true;
        if (code == oz_plus && local.z < 0.0f) return false;
        if (code == oz_minus && local.z > 0.0f) return false;
        return rx <= box.x && ry <= box.y;
    }
    // box.z bounds the depth along the axis here, while the search in interact compares it with
    // the straight distance.
    bool in_range(const ozXyz& box, ozResult code) const { return !(a > box.z) && in_angle(box, code); }
};

bool usable(ozResult code) { return code == 0 || code == oz_plus || code == oz_minus; }
}  // namespace

ozResult ozSubject::interact(int32_t frame, ozShaftMatrix& attitude) {
    if (!active.object()) return oz_holiday;
    ozBoxCheck box;
    ozResult code = oz_ok;
    bool taken = false;
    ozArmaments* armaments = active.armaments;
    const int32_t capacity = std::min<int32_t>(active.object()->constants.maximum_lock_on.count(), oz_memo_entries);

    // A subject takes its turn once in 32 frames, shifted by its serial: serial 5 runs at frames
    // 27, 59 and 91. The 64-bit sum cannot overflow. Standing before the hold test and clear(),
    // the step still works on the entries of earlier frames.
    if (g_controll.difficulty == oz_simulator && ((int64_t(frame) + serial_) % 32) == 0) {
        code = active.aircraft_box_check(box);
        if (!usable(code)) return code;
        taken = true;
        for (int32_t i = 0; i < capacity && entries[i].body; ++i) {
            ozAviate* t = entries[i].body;
            const ozXyz& far = t->is_air() ? box.first_range : box.second_range;
            if (ozSight(attitude, t->position.posture.location).in_range(far, code) && armaments)
                armaments->set_lock(frame, t);
        }
    }
    // While the hold lasts, neither clear() nor set() is reached, so the earlier choices stand.
    if (hold > 0) return oz_holiday;
    clear();
    if (!taken) {
        code = active.aircraft_box_check(box);
        if (!usable(code)) return code;
    }

    const ozXyz& here = active.position.posture.location;
    const uint32_t side = flag.get() & oz_side_bit;
    const bool glancing = g_player_glance && g_player_glance->looking && g_active.player() == &active;
    ozXyz view;
    if (glancing) approx_normalize(g_player_glance->view.look, view);
    ozAviate* friend_one = nullptr;
    ozAviate* enemy_one = nullptr;
    ozAviate* target_one = nullptr;
    float friend_d = 0.0f, enemy_d = 0.0f, target_m = 0.0f;
    ozLockArgument argument{capacity, entries};

    for (ozSubject* t = g_subject.subjects.first(); t; t = ozSubjectLink::next_of(t)) {
        if (t == this || !t->is_entered() || t->category() == 0 || t->active.is_down()) continue;
        ozAviate* body = &t->active;
        const ozXyz& there = body->position.posture.location;
        const float d = approx_distance(here, there);
        // A subject of the same side can only become the nearest friend; the continue keeps it out
        // of the enemy and lock choices. At equal distances the earlier one in the chain stays.
        if ((t->flag.get() & oz_side_bit) == side) {
            if (!friend_one || d < friend_d) {
                friend_one = body;
                friend_d = d;
            }
            continue;
        }
        const ozObject* object = body->object();
        const float k = object ? object->constants.stealth.get() : 1.0f;
        // Stealth scales the distance: 1000 with a factor of 1.5 counts as 1500 against the radar
        // depth. last_range is compared with the true distance, so the factor cannot hide a body
        // that close.
        const float dk = float(double(d) * k);
        const bool air = (t->flag.get() & oz_subject_air) != 0;
        const ozXyz& near = air ? box.radar : box.radar_second;
        const ozXyz& far = air ? box.first_range : box.second_range;
        if (!(dk <= near.z || d <= box.last_range)) continue;
        if (!enemy_one || dk < enemy_d) {
            enemy_one = body;
            enemy_d = dk;
        }
        const ozSight sight(attitude, there);
        if (!sight.in_angle(near, code)) continue;
        float m;
        // Both measures are smaller for a better aimed body, and one call uses just one of them,
        // so values stay comparable. A glance gives 0 straight along the view and 1 at a right
        // angle; the other is the larger ratio, 0.3 for (30, -10, 100).
        if (glancing) {
            ozXyz unit;
            approx_normalize(sight.local, unit);
            m = float(1.0 - double(dot(view, unit)));
        } else {
            m = std::fmax(sight.rx, sight.ry);
        }
        if (!target_one || m < target_m) {
            target_one = body;
            target_m = m;
        }
        if (!sight.in_angle(far, code)) continue;
        if ((dk <= far.z || d <= box.last_range) && armaments) {
            const ozResult r = armaments->lock_list(frame, body, m, argument);
            if (oz_failed(r)) return r;
        }
    }
    // A locked body outranks the search: entry 0 becomes both enemy and target. Failing that, the
    // best aimed body replaces the nearest enemy. If no body passed the angle test, the nearest
    // enemy stays and the target is null.
    if (entries[0].body) {
        enemy_one = target_one = entries[0].body;
    } else if (target_one) {
        enemy_one = target_one;
    }
    set(&active, friend_one, enemy_one, target_one, g_arms.find(&active));
    return oz_ok;
}
