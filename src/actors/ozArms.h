// The arsenal of the game and the arms manager of a mission.
#pragma once
#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

// The armament table of the game: rows of a weapon's name and its object
// file, read from the arsenal file ("arsenal:\t%d\n" and one row a line).
class ozArsenal : public ozArray<ozArsenalData> {
public:
    ozArsenal() : ozClass(ozk_arsenal) {}
    const char* format(int index) override;
};

// The arms manager: the trajectories and the missiles in flight.
class ozArmsMaterial : public virtual ozClass {
public:
    ozArmsMaterial() : ozClass(ozk_arms_material) {}
    ozArmsMaterial(const ozArmsMaterial&) = delete;
    ozArmsMaterial& operator=(const ozArmsMaterial&) = delete;
    // No trajectory and no orbit alive.
    bool is_initial() const { return true; }
};

extern ozArmsMaterial g_arms;
