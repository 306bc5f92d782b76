// Flying bodies and the air they fly in.
//
// So far: the air data of a mission read from its air file without tables
// (every line is read, none is kept), the air state of a frame, and the
// flying body as the subjects see it (its position, report, life and
// whether it is down). The flight model fills these in.
#pragma once
#include <cstdint>

#include "actors/ozReport.h"
#include "foundation/oz.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"

// The air state of one body in one frame.
class ozAir : public virtual ozClass {
public:
    ozAir() : ozClass(ozk_air) {}
    float mach = 0.0f;
    float lift_factor = 0.0f;
    float drag_factor = 0.0f;
    float engine_air = 0.0f;
};

// The air and mach factor tables of a mission.
class ozAirData : public virtual ozClass {
public:
    ozAirData() : ozClass(ozk_air_data) {}
    ozAirData(const ozAirData&) = delete;
    ozAirData& operator=(const ozAirData&) = delete;
    virtual ~ozAirData() = default;

    // Reads the air file to its end; 0.
    ozResult load(ozHandle& handle);
    // Writes the tables; 0, or "@ng" when a write failed.
    ozResult save(ozHandle& handle);
    // The air state at a height and speed: 0, or "@unknown" without tables
    // (the state is left as it was).
    ozResult compute(ozAir& air, float altitude, float speed) const;
};

// A flying body: the flight state of an aircraft, ground unit or missile.
class ozAviate : public ozRefer {
public:
    ozAviate() : ozClass(ozk_aviate) {}
    ozAviate(const ozAviate&) = delete;
    ozAviate& operator=(const ozAviate&) = delete;
    virtual ~ozAviate() = default;

    const ozPosition& position() const { return position_; }
    ozPosition& position() { return position_; }
    // Is the body down (destroyed)?
    bool is_down() const { return down_; }
    void set_down(bool down) { down_ = down; }
    float life() const { return life_; }
    void set_life(float life) { life_ = life; }
    // The size of its explosion bursts.
    float burst_size() const { return burst_size_; }

    ozReport report;

private:
    ozPosition position_;
    float life_ = 0.0f;
    float burst_size_ = 1.0f;
    bool down_ = false;
};
