// Flying bodies.
//
// So far: the flying body as the subjects see it (its position, report,
// life and whether it is down). The flight model fills these in.
#pragma once
#include <cstdint>

#include "actors/ozReport.h"
#include "foundation/oz.h"
#include "foundation/ozAircraft.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"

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
