// The aircraft block of an object: the initial flight state of the flight
// model. The object file carries its records, and the block also reads and
// writes nine of the object's constant records (stabilize, lift, rate,
// thermodynamic limit, coefficient, strike, trail geometry and the trail and
// smoke texture names) through the constants it is bound to.
//
// This is the block's record side as objects use it; the flight model adds
// its own records and the start of a flight here.
#pragma once
#include "foundation/oz.h"
#include "foundation/ozObjConstans.h"
#include "foundation/oz_File.h"

// The air data a flight starts in (the flight model's).
class ozAirData;

class ozAircraft : public virtual ozClass {
public:
    ozAircraft() : ozClass(ozk_aircraft) {}
    ozAircraft(const ozAircraft&) = delete;
    ozAircraft& operator=(const ozAircraft&) = delete;
    virtual ~ozAircraft() = default;

    void bind_constants(ozAircraftConstans* constants) { constants_ = constants; }
    ozAircraftConstans* constants() const { return constants_; }

    // Offers the handle's current line to the block's records: 0 when one
    // takes it, "@unknown" when none does. Reads no further line itself.
    virtual ozResult load(ozHandle& handle);
    // Writes the block's records (the texture names only when set),
    // stopping at the first write that fails and answering it.
    virtual ozResult save(ozHandle& handle);
    // Derives the starting flight state from the start values; 0 when the
    // block can fly.
    virtual ozResult prepare(const ozAirData* start);

private:
    ozAircraftConstans* constants_ = nullptr;
};

// The initial flight state every object holds.
class ozAircraftInitial : public ozAircraft {
public:
    ozAircraftInitial() : ozClass(ozk_aircraft_initial) {}
};
