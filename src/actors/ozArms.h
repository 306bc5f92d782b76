// The arsenal of the game, the armament objects of a mission and the arms
// manager of a mission.
#pragma once
#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/ozObj.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

// The armament table of the game: rows of a weapon's name and its object
// file, read from the arsenal file ("arsenal:\t%d\n" and one row a line).
class ozArsenal : public ozArray<ozArsenalData> {
public:
    ozArsenal() : ozClass(ozk_arsenal) {}
    const char* format(int index) override;
    // The first row of that name, or none.
    const ozArsenalData* find(const char* name) const;
};

// The armament objects a mission loaded for the stations of its objects.
class ozLoadedLink : public ozObjectLink {
public:
    ozLoadedLink() : ozClass(ozk_loaded) {}
};

// The armament object of that name into the loaded list, read through the
// arsenal when it is not there yet: 0; "@unknown" (reported) when the
// arsenal has no such row, "@ng" when its file does not open or no object
// could be had.
ozResult load_armament_object(ozObjectLink& loaded, const char* name, const ozArsenal& arsenal,
                              ozGeometrys& geometries);
// The armament objects of every station of the object, in order; the first
// failure is answered.
ozResult load_armament_objects(ozObjectLink& loaded, ozObject& object, const ozArsenal& arsenal,
                               ozGeometrys& geometries);
// Deletes every loaded object: 0.
ozResult release_armament_objects(ozObjectLink& loaded);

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
