// Where a body is and how it moves: postures (location and axes), dynamics
// (velocity and speed), positions with their "position:" record, offsets of
// parts with their "offset:" record, and the tailpipe rows of an engine.
// Local axes: x side, y up, z forward; y is up in the world.
#pragma once
#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozHandle;

// A location and three unit axes; side = up x forward.
class ozPosture : public virtual ozClass {
public:
    ozPosture() : ozClass(ozk_posture) { reset(); }
    ozPosture(const ozPosture&) = default;
    ozPosture& operator=(const ozPosture&) = default;

    // The identity: at the origin, forward z, up y, side x.
    void reset();
    // side = up x forward; forward and side normalised; up = forward x side.
    void orthonormalize();
    // forward = direction with the reference's up (or, when the two are
    // parallel, built from the reference's side); "@unknown" when no side
    // can be found.
    ozResult set_forward(const ozXyz& direction, const ozPosture& reference);
    // A local vector into world axes.
    void rotate_vector(const ozXyz& v, ozXyz& out) const;
    // A local point into the world.
    void to_world(const ozXyz& v, ozXyz& out) const;

    ozXyz location;
    ozXyz forward;
    ozXyz up;
    ozXyz side;
};

// Velocity with its direction and speed.
class ozDynamics : public virtual ozClass {
public:
    ozDynamics() : ozClass(ozk_dynamics) {}
    ozDynamics(const ozDynamics&) = default;
    ozDynamics& operator=(const ozDynamics&) = default;
    void reset();

    ozXyz velocity;
    ozXyz direction;
    ozXyz third;
    float speed = 0.0f;
};

// A posture with its motion, read from and written to a "position:" line.
class ozPosition : public ozStoreable, public virtual ozClass {
public:
    ozPosition() : ozClass(ozk_position) { reset(); }
    ozPosition(const ozPosition& other) = default;
    ozPosition& operator=(const ozPosition& other) = default;
    ~ozPosition() override { reset(); }

    const char* format(int index) override;
    // Reads location, velocity, forward and up; fields that do not convert
    // keep their values. The axes and the speed are derived again.
    ozResult scan(const char* line) override;
    ozResult load(ozHandle& handle);
    ozResult save(ozHandle& handle);

    void reset();
    // Direction and speed from the velocity.
    void update_speed();
    void predict(float t, ozXyz& out) const;
    void to_world(const ozXyz& v, ozXyz& out) const;
    // The two mirrored points of a local offset (as for a pair of wing tips).
    void to_world_pair(const ozXyz& v, ozXyz& left, ozXyz& right) const;
    // This position becomes the local one placed in the parent's frame.
    ozResult set_in_frame(const ozPosition& parent, const ozPosition& local);

    ozPosture posture;
    float last_height = 0.0f;
    ozDynamics dynamics;
};

// The placement of a part in its object, with a scale per axis.
class ozOffset : public ozStoreable, public virtual ozClass {
public:
    ozOffset() : ozClass(ozk_offset) { reset(); }
    ozOffset(const ozOffset&) = default;
    ozOffset& operator=(const ozOffset&) = default;

    const char* format(int index) override;
    // Exactly 12 numbers, else the format report and "@unknown".
    ozResult scan(const char* line) override;
    ozResult save(ozHandle& handle);

    void reset();
    // side = up x forward (not normalised); "@unknown" when it is zero.
    ozResult update_side();
    void mirror_x();
    bool is_identity() const;

    ozXyz location;
    ozXyz forward;
    ozXyz up;
    ozXyz side;
    ozXyz scale;
};

// One tailpipe of an engine: a point in the body's frame, a width and a
// height (0: round, of diameter width).
class ozTailpipe : public ozStoreable, public virtual ozClass {
public:
    ozTailpipe() : ozClass(ozk_tailpipe) {}
    ozTailpipe(const ozTailpipe&) = default;
    ozTailpipe& operator=(const ozTailpipe&) = default;

    const char* format(int index) override;
    // All five fields, else "@unknown".
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    ozXyz point;
    float width = 0.0f;
    float height = 0.0f;
};

class ozTailpipeArray : public ozArray<ozTailpipe> {
public:
    ozTailpipeArray() : ozClass(ozk_tailpipe_array) {}
    const char* format(int) override { return "tailpipe_array: %d"; }
};
