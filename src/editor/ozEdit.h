// The in-game editor's manager: one global object; an edit is open only
// while a mission that asks for the editor runs.
//
// So far no edit opens: begin answers that the editor is not there, and
// end has nothing to write back.
#pragma once
#include "foundation/oz.h"

class ozEditAssignArray;
class ozSubjectMaterial;
class ozObjectLink;
class ozGeometrys;

class ozEditMaterial : public virtual ozClass {
public:
    ozEditMaterial() : ozClass(ozk_edit_material) {}
    ozEditMaterial(const ozEditMaterial&) = delete;
    ozEditMaterial& operator=(const ozEditMaterial&) = delete;

    // Opens the editor on the mission's editable subjects: 0, or a failure.
    ozResult begin(ozEditAssignArray*, ozSubjectMaterial*, ozObjectLink*) { return oz_unknown; }
    // Closes it, writing the mission's geometries back: 0.
    ozResult end(ozGeometrys*) { return oz_ok; }
    bool is_initial() const { return true; }
};

extern ozEditMaterial g_edit;
