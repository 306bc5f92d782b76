// The computer pilot's frame: the judgement that picks a decision from the
// logic's tables, and the execution of the decision's letter through the
// flying body's automatic controls and weapon switches.
#include <cmath>

#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "actors/ozLogic.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"

namespace {
const char kSource[] = "src\\ozLogic";

// n tenths of a second in frames (1 gives 3, 5 gives 16, 10 gives 32).
int32_t frames_of(int32_t tenths) {
    const double frames = std::trunc(double(tenths) * 32.0 * double(0.1f));
    if (frames > 2147483647.0) return INT32_MAX;
    if (frames < -2147483648.0) return INT32_MIN;
    return int32_t(frames);
}

// A vector in the pilot's heading frame: z ahead, x to the side.
ozXyz to_heading(const ozXyz& v, const ozMemo& memo) {
    return ozXyz(float(double(v.x) * memo.heading_z - double(v.z) * memo.heading_x), v.y,
                 float(double(v.z) * memo.heading_z + double(v.x) * memo.heading_x));
}

ozXyz difference(const ozXyz& a, const ozXyz& b) { return ozXyz(a.x - b.x, a.y - b.y, a.z - b.z); }

const ozXyz& location_of(const ozAviate& body) { return body.position.posture.location; }

// The ground's height under a point, 0 where it is not known or below 0.
float ground_height(const ozXyz& point) {
    float height = 0.0f;
    g_hit.height_at_clamped(point, height);
    return height;
}

// Is a missile of the armaments already on its way to the target?
bool is_chased(const ozActive& self, const ozAviate* target) {
    return self.armaments && self.armaments->is_chased(target) != 0;
}

// The index of a quotient: truncated toward zero, and kept within
// [-1, limit] before it becomes an integer, so that a width of 0 (an
// infinite or undefined quotient) falls outside the table.
int32_t index_of(double quotient, int32_t limit) {
    if (std::isnan(quotient)) return -1;
    const double t = std::trunc(quotient);
    if (t < -1.0) return -1;
    if (t > double(limit)) return limit;
    return int32_t(t);
}

// The index brought into 0 .. count - 1: true when it had to be.
bool bring_into(int32_t& index, int32_t count) {
    if (index < 0) {
        index = 0;
        return true;
    }
    if (index >= count) {
        index = count > 0 ? count - 1 : 0;
        return true;
    }
    return false;
}

int32_t within(int32_t index, int32_t count) {
    if (index < 0) return 0;
    if (index >= count) return count > 0 ? count - 1 : 0;
    return index;
}

// sin and cos of the courses 30 k degrees from +z toward +x.
const float kCourseSine[12] = {0.0f, 0.5f, 0.866f, 1.0f, 0.866f, 0.5f, 0.0f, -0.5f, -0.866f, -1.0f, -0.866f, -0.5f};
const float kCourseCosine[12] = {1.0f, 0.866f, 0.5f, 0.0f, -0.5f, -0.866f, -1.0f, -0.866f, -0.5f, 0.0f, 0.5f, 0.866f};

// The roll command that turns the body's course toward course k.
float course_roll(const ozActive& self, int32_t value) {
    // A negative value counts the courses the other way round (-3 is 270
    // degrees), as the courses are 30 k degrees.
    const int32_t k = ((value % 12) + 12) % 12;
    const ozXyz& d = self.position.dynamics.direction;
    const double s = kCourseSine[k];
    const double c = kCourseCosine[k];
    const double p = double(d.z) * c + double(d.x) * s;
    const double q = double(d.x) * c - double(d.z) * s;
    if (p >= 0.0) {
        double r = -q;
        if (r > 0.9) r = 0.9;
        if (r < -0.9) r = -0.9;
        return float(r);
    }
    return q < 0.0 ? 0.9f : -0.9f;
}
}  // namespace

// ---------------------------------------------------------------------------
// The situation of a solid

ozResult ozLogicSolid::situation(const ozMemo& memo, ozXyz& out) const {
    const ozActive* self = memo.self;
    if (!self) return oz_unknown;
    const ozAviate* other = nullptr;
    switch (kind) {
        case oz_solid_s2f:
        case oz_solid_f2s:
        case oz_solid_m2f: other = memo.friend_body; break;
        case oz_solid_s2e:
        case oz_solid_e2s:
        case oz_solid_m2e: other = memo.enemy; break;
        case oz_solid_s2t:
        case oz_solid_t2s:
        case oz_solid_m2t: other = memo.target; break;
        case oz_solid_s2l:
        case oz_solid_l2s:
        case oz_solid_m2l: other = memo.entries[0].body; break;
        case oz_solid_s2c:
        case oz_solid_c2s: other = memo.chaser; break;
        case oz_solid_m2s:
        case oz_solid_g2s: other = self; break;
        default: return oz_unknown;
    }
    if (!other) return oz_unknown;
    const ozXyz& own = location_of(*self);
    const ozXyz& at = location_of(*other);
    switch (kind) {
        case oz_solid_s2e:
            // An enemy down among the ground's buildings is not fought from
            // the air.
            if (at.y < g_controll.field_ceiling) return oz_unknown;
            out = to_heading(difference(at, own), memo);
            return oz_ok;
        case oz_solid_s2f:
        case oz_solid_s2t:
        case oz_solid_s2l:
        case oz_solid_s2c: out = to_heading(difference(at, own), memo); return oz_ok;
        case oz_solid_f2s:
        case oz_solid_e2s:
        case oz_solid_t2s:
        case oz_solid_l2s:
        case oz_solid_c2s: out = to_heading(difference(own, at), memo); return oz_ok;
        case oz_solid_g2s: {
            ozXyz ahead;
            self->position.predict(10.0f, ahead);
            out = own;
            out.y = own.y - ground_height(ahead);
            return oz_ok;
        }
        default: out = at; return oz_ok;
    }
}

ozResult ozLogicSolid::index(const ozXyz& v, ozMemo& memo) const {
    const double tx = double(float(v.x + offset.x));
    const double ty = double(float(v.y + offset.y));
    const double tz = double(float(v.z + offset.z));
    memo.grid_index = grid_count - 1 - index_of(ty / double(grid_width), grid_count);
    memo.array_index = array_count - 1 - index_of(tz / double(array_width), array_count);
    memo.cell_index = index_of(tx / double(cell_width), cell_count);
    bool outside = bring_into(memo.grid_index, grid_count);
    outside = bring_into(memo.array_index, array_count) || outside;
    outside = bring_into(memo.cell_index, cell_count) || outside;
    return outside ? oz_unknown : oz_ok;
}

ozLogicCell* ozLogicSolid::cell_at(const ozMemo& memo) const {
    if (!is_held()) return nullptr;
    const ozLogicGrid& grid = elements()[within(memo.grid_index, count())];
    if (!grid.is_held()) return nullptr;
    const ozLogicArray& row = grid.elements()[within(memo.array_index, grid.count())];
    if (!row.is_held()) return nullptr;
    return const_cast<ozLogicCell*>(&row.elements()[within(memo.cell_index, row.count())]);
}

// ---------------------------------------------------------------------------
// The pilot's frame

ozResult ozLogic::exec(const ozAir& air, ozMemo& memo) {
    // A press lasts one frame: the switches go up before the decision runs.
    if (memo.gun_wait > 0) --memo.gun_wait;
    if (memo.self) memo.self->gun_switch.set(0);
    if (memo.missile_wait > 0) --memo.missile_wait;
    if (memo.self) memo.self->missile_switch.set(0);

    if (!memo.cell || memo.hold <= 0) {
        judge(memo);
        const ozLogicSolid* solid = cluster.at(memo.solid_index);
        memo.hold = solid ? frames_of(solid->hold) : 0;
    }
    const ozResult r = exec_action(air, memo);
    --memo.hold;
    return r;
}

ozResult ozLogic::judge(ozMemo& memo) {
    if (const ozActive* self = memo.self) {
        const ozXyz& f = self->position.posture.forward;
        const float ax = std::fabs(f.x);
        const float az = std::fabs(f.z);
        const float m = (ax > az ? ax : az) + (ax > az ? az : ax) * 0.5f;
        // Straight up or down there is no heading: the last one stays.
        if (m > 0.0f) {
            memo.heading_x = f.x / m;
            memo.heading_z = f.z / m;
        }
        if (!memo.cell) {
            memo.altitude_target = self->position.posture.location.y;
            memo.speed_target = self->position.dynamics.speed;
        }
    }

    const int32_t n = cluster.count();
    int32_t chosen = memo.solid_index;
    ozLogicCell* cell = memo.cell;
    int32_t i = 0;
    while (i < n) {
        chosen = i;
        const ozLogicSolid& solid = cluster.elements()[i];
        ozXyz v;
        ozResult r = solid.situation(memo, v);
        if (r == oz_ok) r = solid.index(v, memo);
        cell = solid.cell_at(memo);
        if (r != oz_ok) {
            ++i;
            continue;
        }
        if (!cell || cell->letter != 'j') break;
        if (cell->value > 0) {
            i += cell->value;
        } else {
            report_errorf(kSource, __LINE__, "ロジックのジャンプに引数な値(%d)が設定されています", int(cell->value));
            ++i;
        }
    }
    memo.solid_index = chosen;
    memo.cell = cell;
    return oz_ok;
}

ozResult ozLogic::exec_action(const ozAir& air, ozMemo& memo) {
    ozActive* self = memo.self;
    if (!self) {
        report_error(kSource, __LINE__, "ozLogic::exec_action():selfが未設設定です");
        return oz_unknown;
    }
    const ozLogicCell* cell = memo.cell;
    // Only a logic without solids has no cell to execute.
    if (!cell) return oz_unknown;
    const int32_t v = cell->value;
    float& height = memo.altitude_target;

    auto press_gun = [&]() {
        if (memo.gun_wait > 0) return false;
        self->gun_switch.set(1);
        memo.gun_wait = frames_of(v);
        return true;
    };
    // The missile, but not at a target that one of ours already chases.
    auto press_missile = [&]() {
        if (memo.missile_wait > 0) return false;
        if (!is_chased(*self, memo.target)) self->missile_switch.set(1);
        memo.missile_wait = frames_of(v);
        return true;
    };
    // The chaser becomes the first of the target list.
    auto aim_at_chaser = [&]() {
        memo.entries[0] = ozMemoEntry{};
        memo.entries[0].body = memo.chaser;
    };
    // Toward the target, given in the body's own frame as the chase takes
    // it (in the heading frame alone, which does not roll with the body,
    // the chase would roll on without end); with no target the controls
    // keep their values.
    auto chase_target = [&]() {
        if (!memo.target) return;
        const ozXyz d = difference(location_of(*memo.target), location_of(*self));
        const ozPosture& body = self->position.posture;
        self->chase(ozXyz(float(dot(d, body.side)), float(dot(d, body.up)), float(dot(d, body.forward))));
    };

    switch (cell->letter) {
        case 'a':
            height = float(double(v) * 100.0);
            self->climb_to(air, height);
            break;
        case 'b':
            press_gun();
            press_missile();
            self->climb_to(air, height);
            break;
        case 'c': self->hold_altitude(air, height, float(double(0.1f) * v)); break;
        case 'd': self->hold_altitude(air, height, float(-double(0.1f) * v)); break;
        case 'e': self->set_roll(air, float(double(0.1f) * v)); break;
        case 'f':
            press_gun();
            if ((self->flag() & oz_body_individual) == 0) chase_target();
            break;
        case 'g':
            press_gun();
            self->climb_to(air, height);
            break;
        case 'h': chase_target(); break;
        case 'i':
            if (press_gun()) aim_at_chaser();
            self->climb_to(air, height);
            break;
        case 'j':
            memo.hold = 0;
            self->climb_to(air, height);
            break;
        case 'l': self->control(air, height, float(-double(0.1f) * v)); break;
        case 'm':
            press_missile();
            self->climb_to(air, height);
            break;
        case 'n':
            if (press_missile()) aim_at_chaser();
            self->climb_to(air, height);
            break;
        case 'p': self->set_elevator(air, float(double(0.1f) * v)); break;
        case 'r': self->control(air, height, float(double(0.1f) * v)); break;
        case 's':
            memo.speed_target = float(double(v) * double(27.777779f));
            self->climb_to(air, height);
            break;
        case 't': self->control(air, height, course_roll(*self, v)); break;
        case 'z': self->climb_to(air, height); break;
        default: {
            // A cell its row did not fill has letter 0: shown as a blank.
            const char letter = cell->letter > ' ' && cell->letter < 127 ? cell->letter : ' ';
            report_errorf(kSource, __LINE__, "ロジック(%s,%d,%d,%d,%d)不正な・セル(%c,%d)です。",
                          oz_text(name.text()), int(memo.cell_index), int(memo.array_index), int(memo.grid_index),
                          int(memo.solid_index), letter, int(v));
            return oz_ng;
        }
    }
    self->hold_speed(air, memo.speed_target);
    return oz_ok;
}
