// The look-around view: presets of the hat codes, the free look, and the
// frame, eye and aim offsets of the player's view every frame.
#include "actors/ozActiGlance.h"

#include <cmath>

#include "actors/ozAviate.h"
#include "foundation/ozGlobal.h"
#include "input/ozInput.h"

// Turns the frame's hat code into a look direction and from it places the camera around the
// player's body. Other code leaves a code in g_controll.hat_code. update() then takes it through
// the chosen hat option into view.look, and expresses that look in axes built on the flight
// direction to give the eye, aim and up offsets. Longitude and latitude live in g_controll and are
// shared by the free look and the slow mode, so they carry over between frames. While orbiting,
// update() ignores the hat and circles the body instead.
ozActiveGlance* g_player_glance = nullptr;

namespace {
const char kSource[] = "src\\ozFunc";

// Hat codes with a meaning of their own.
constexpr int32_t kAhead = 10;
constexpr int32_t kBehind = 11;
// This code and the next have no row in the table: both take their view from the current longitude
// and latitude.
constexpr int32_t kShiftLook = 12;
constexpr int32_t kFreeLook = 13;

// Vectors are in the view's own axes: x to the right, y up, z forward along the flight.
struct ozPresetRow {
    int32_t code;
    float look[3];
    float up[3];
    uint32_t looking;
};

// The view of each hat code: 1 up, then clockwise to 8 up-left; 10 ahead,
// 11 behind. The up-left diagonal keeps a forward component of 1.
const ozPresetRow kPresets[] = {
    {1, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1},
    {2, {0.71f, 0.71f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {3, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {4, {0.71f, -0.71f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {5, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1},
    {6, {-0.71f, -0.71f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {7, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {8, {-0.71f, 0.71f, 1.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {kAhead, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0},
    {kBehind, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 1},
};

// cos(x + 90) equals -sin(x), so the negated table value is the sine.
float sine_of(float degrees) { return -approx_cos_plus_90(degrees); }

ozXyz combination(const ozXyz& a, float s, const ozXyz& b, float t, const ozXyz& c, float u) {
    return ozXyz(float(double(a.x) * s + double(b.x) * t + double(c.x) * u),
                 float(double(a.y) * s + double(b.y) * t + double(c.y) * u),
                 float(double(a.z) * s + double(b.z) * t + double(c.z) * u));
}
}  // namespace

// Zeroes the g_controll angles along with the cells, because slow mode adds to those angles and
// would otherwise resume from the old view. The constructor runs this too, so building a view also
// clears the shared angles.
void ozActiveGlance::look_ahead() {
    looking = 0;
    view.up = ozXyz(0.0f, 1.0f, 0.0f);
    view.look = ozXyz(0.0f, 0.0f, 1.0f);
    longitude.reset();
    latitude.reset();
    g_controll.longitude = 0.0f;
    g_controll.latitude = 0.0f;
}

void ozActiveGlance::reset(uint32_t request) {
    if (ozInput* input = g_registry.input.get()) input->reset_pseudo();
    reset_request = request;
    for (ozActuator* cell : {&third_axis, &fourth_axis, &view_up, &view_down, &view_left, &view_right, &view_reset,
                             &view_six, &view_shift})
        cell->reset();
    // Must follow the loop's neighbours with its own value: the hat rests at -1, as 0 would
    // already be a direction.
    hat.set_value(-1.0f);
    g_controll.hat_code = 0;
    look_ahead();
}

void ozActiveGlance::preset(int32_t hat_code, uint32_t* looking_flag, ozGlanceFrame& frame) {
    const ozPresetRow* row = nullptr;
    for (const ozPresetRow& r : kPresets)
        if (r.code == hat_code) row = &r;
    if (hat_code == kShiftLook || hat_code == kFreeLook) {
        free_look(g_controll.longitude, g_controll.latitude, frame);
        if (looking_flag) *looking_flag = 1;
        return;
    }
    // Index 8 relies on the table order. A code without a row, such as 0 for a released hat,
    // therefore gives the view ahead with looking 0.
    if (!row) row = &kPresets[8];  // ahead
    frame.look = ozXyz(row->look[0], row->look[1], row->look[2]);
    frame.up = ozXyz(row->up[0], row->up[1], row->up[2]);
    if (looking_flag) *looking_flag = row->looking;
}

// A longitude of 1 is a half turn and a latitude of 1 a quarter tilt. Longitude 0.5 with latitude
// 0 turns 90 degrees and looks along (1, 0, 0); latitude 1 looks along (0, -1, 0) with up (0, 0,
// 1).
void ozActiveGlance::free_look(float longitude_value, float latitude_value, ozGlanceFrame& frame) {
    const float turn = float(double(longitude_value) * 180.0);
    const float tilt = float(double(latitude_value) * 90.0);
    const double st = sine_of(turn), ct = approx_cos(turn);
    const double sp = sine_of(tilt), cp = approx_cos(tilt);
    frame.look = ozXyz(float(st * cp), float(-sp), float(ct * cp));
    frame.up = ozXyz(0.0f, float(cp), float(sp));
}

void ozActiveGlance::apply_slow(int32_t code) {
    ozControll& c = g_controll;
    if (code == 0) return;
    if (code >= 1 && code <= 8) {
        ozGlanceFrame step;
        preset(code, nullptr, step);
        // Each frame adds at most 0.02 per axis for codes 1 to 7: 3.6 degrees of turn, 1.8 of
        // tilt. Code 0 returned earlier, so a released hat holds the view.
        scale(step.look, 0.02f);
        c.longitude = float(double(c.longitude) + step.look.x);
        c.latitude = float(double(c.latitude) + step.look.y);
        // The turn wraps round; the tilt stops at straight up and down.
        if (c.longitude < -1.0f)
            c.longitude = 1.0f;
        else if (c.longitude > 1.0f)
            c.longitude = -1.0f;
        if (c.latitude < -1.0f) c.latitude = -1.0f;
        if (c.latitude > 1.0f) c.latitude = 1.0f;
        free_look(c.longitude, c.latitude, view);
        longitude.set_value(c.longitude);
        latitude.set_value(c.latitude);
        looking = 1;
        return;
    }
    if (code == kBehind) {
        // Longitude 1 is the half turn to the rear, so later slow steps continue from behind.
        c.longitude = 1.0f;
        c.latitude = 0.0f;
        looking = 1;
        view.look = ozXyz(0.0f, 0.0f, -1.0f);
        view.up = ozXyz(0.0f, 1.0f, 0.0f);
        return;
    }
    if (code == kShiftLook || code == kFreeLook) {
        preset(code, &looking, view);
        return;
    }
    if (code == 9) report_errorf(kSource, __LINE__, "不正な種別(%d)", int(code));
}

ozResult ozActiveGlance::update(int32_t orbit, const ozAviate* body, ozXyz frame[3], ozXyz& eye, ozXyz& aim,
                                ozXyz& up_vector) {
    ozControll& c = g_controll;
    // The camera's height above the body and its distance along the view.
    double h = 0.0, d = 1.0;
    const ozObject* object = body ? body->object() : nullptr;
    if (object) {
        const ozBox& box = object->constants.box;
        const ozXyz& focus = c.focus_factor;
        h = double(box.maximum().y) * 0.5;
        // With a box minimum z of -10 and focus (2, 0, 0), d is -20: a negative distance puts the
        // eye opposite the look, behind the body. Without an object h stays 0 and d 1.
        d = double(focus.x) * double(box.minimum().z) - double(body->engine.output()) * double(focus.y) -
            double(c.draw_near.get()) * double(focus.z);
    }
    const int32_t code = c.hat_code;

    // The counter serves as the angle in degrees and also widens the circle. With d = -20, at
    // count 90 the radius is 90 * 0.2 + 20 = 38 and the eye is 38 + h high. The early return
    // leaves the hat code unconsumed.
    if (orbit != 0) {
        // The wreck is watched from a camera that circles it and climbs.
        const float alpha = float(c.orbit_counter);
        ++c.orbit_counter;
        const double co = approx_cos(alpha), si = -sine_of(alpha);
        const double r = double(alpha) * 0.2 + std::fabs(d);
        aim = ozXyz(0.0f, 0.0f, 0.0f);
        eye = ozXyz(float(r * si), float(r + h), float(-r * co));
        frame[0] = ozXyz(0.0f, 0.1f, 0.0f);
        frame[1] = ozXyz(float(-co), 0.0f, float(-si));
        frame[2] = ozXyz(float(-si), 0.0f, float(co));
        up_vector = ozXyz(0.0f, 0.1f, 0.0f);
        return oz_ok;
    }

    // The path frame: second along the flight, first about up, third about
    // the side.
    ozXyz first, second, third;
    if (body) {
        // The eye is placed in axes following the flight direction, while the returned frame
        // follows the posture, so the two differ when the nose points off the path.
        second = body->position.dynamics.direction;
        set_cross(first, second, body->position.posture.side);
        set_cross(third, first, second);
        frame[0] = body->position.posture.up;
        frame[1] = body->position.posture.forward;
        frame[2] = body->position.posture.side;
    } else {
        first = ozXyz(0.0f, 1.0f, 0.0f);
        second = ozXyz(0.0f, 0.0f, 1.0f);
        third = ozXyz(1.0f, 0.0f, 0.0f);
        frame[0] = first;
        frame[1] = second;
        frame[2] = third;
    }

    // Handled before the option switch, so it recentres the view even with the hat option off.
    if (code == kAhead) {
        look_ahead();
    } else {
        switch (c.options.hat_switch) {
            case oz_off:
                if (code == kShiftLook || code == kFreeLook) preset(code, &looking, view);
                break;
            case oz_quick: preset(code, &looking, view); break;
            case oz_smooth: {
                ozGlanceFrame target;
                preset(code, &looking, target);
                if (code == kBehind) {
                    view = target;
                } else {
                    // Going from ahead to right gives (0.6, 0, 0.4) in the first frame, about 56
                    // degrees round; normalizing restores unit length. Code 0 targets ahead, so a
                    // released hat eases back.
                    view.look = ozXyz(float(0.6 * target.look.x + 0.4 * view.look.x),
                                      float(0.6 * target.look.y + 0.4 * view.look.y),
                                      float(0.6 * target.look.z + 0.4 * view.look.z));
                    normalize_in_place(view.look);
                }
                break;
            }
            case oz_slow: apply_slow(code); break;
            default: break;
        }
    }
    // Consumed each frame: a held direction has to be written again before the next update, or
    // quick and smooth return to ahead.
    c.hat_code = 0;

    const ozXyz& b = view.look;
    weight = 0.0f;
    horizontal = float(std::sqrt(double(b.x) * b.x + double(b.z) * b.z));
    drop = -b.y;
    // Built from the look alone: level ahead gives first, while straight up has horizontal 0 and
    // drop -1 and gives minus second, so up never collapses onto the look there.
    up_vector = combination(third, 0.0f, first, horizontal, second, drop);
    set_scaled(aim, first, float(h));
    const ozXyz offset = combination(third, b.x, first, b.y, second, b.z);
    eye = ozXyz(float(double(offset.x) * d + aim.x), float(double(offset.y) * d + aim.y),
                float(double(offset.z) * d + aim.z));
    return oz_ok;
}
