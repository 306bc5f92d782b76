// The look-around view of the player: the view's frame and its twelve input
// cells. The flight functions turn the view keys, the hat and the view axes
// into a hat code each input phase; the player's active body asks the view
// once per frame for the frame, the eye and aim offsets and the up vector
// from which the camera bodies are placed.
//
//   g_controll.hat_code = 3;                         // "right"
//   glance.update(0, &player, frame, eye, aim, up);  // the view turns right
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/ozMath.h"
#include "input/ozAssign.h"

class ozAviate;

// The view's frame: up a and look b.
struct ozGlanceFrame {
    ozXyz up{0.0f, 1.0f, 0.0f};
    ozXyz look{0.0f, 0.0f, 1.0f};
};

class ozActiveGlance : public virtual ozClass {
public:
    ozActiveGlance() : ozClass(ozk_active_glance) { look_ahead(); }
    ozActiveGlance(const ozActiveGlance&) = delete;
    ozActiveGlance& operator=(const ozActiveGlance&) = delete;

    // The pseudo cursor's bounds reset, the request kept, every cell at
    // rest (the hat centred), the hat code 0, and the view ahead.
    void reset(uint32_t request);
    // Straight ahead: up (0, 1, 0), look (0, 0, 1), longitude and latitude 0.
    void look_ahead();
    // The preset of a hat code into the frame and the looking flag.
    static void preset(int32_t hat_code, uint32_t* looking_flag, ozGlanceFrame& frame);
    // The free look of longitude and latitude (each -1 .. 1) into the frame.
    static void free_look(float longitude_value, float latitude_value, ozGlanceFrame& frame);
    // One frame of the view for the body (none: no object), orbiting when
    // asked: the frame of three axes (up, forward, side), the eye offset,
    // the aim offset and the view's up vector. 0.
    ozResult update(int32_t orbit, const ozAviate* body, ozXyz frame[3], ozXyz& eye, ozXyz& aim, ozXyz& up_vector);

    uint32_t reset_request = 0;
    uint32_t looking = 0;
    ozGlanceFrame view;
    float weight = 0.0f;
    float horizontal = 1.0f;
    float drop = 0.0f;
    ozActuator longitude;   // "@view_left/right"
    ozActuator latitude;    // "@view_up/down"
    ozActuator third_axis;
    ozActuator fourth_axis;
    ozActuator view_up;
    ozActuator view_down;
    ozActuator view_left;
    ozActuator view_right;
    ozActuator hat;         // -1: centred; else a fraction of a turn clockwise
    ozActuator view_reset;
    ozActuator view_six;
    ozActuator view_shift;

private:
    void apply_slow(int32_t code);
};

// The look-around view the player's body asks, set by the function-key panel
// that owns it (none while there is no panel).
extern ozActiveGlance* g_player_glance;
