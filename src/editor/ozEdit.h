// The in-game editor: a mission whose object list holds an object named
// "@edit" opens it on its editable subjects (those flagged "@develop"),
// and the function-key panel hands the edit modes 6 to 11 to it:
//
//   6 SUBJECT  choose the subject          9  MAP_O  move a map's origin
//   7 PART     choose the part, move it    10 MAP_U  move a map's u point
//   8 EDGE     walk, turn, divide, merge   11 MAP_V  move a map's v point
//
// The edits change the mission's geometries in memory and are drawn at
// once; when the mission ends every geometry of the mission is written
// back under the private data root, each file whole or not at all.
//
//   g_edit.begin(input->edit_assigns(), 5, &g_subject, &objects);  // setup
//   g_edit.end(&geometries);                                       // set-down
#pragma once
#include <cstdint>

#include "editor/ozEditWork.h"
#include "editor/ozOpera.h"
#include "foundation/oz.h"
#include "input/ozFuncPanel.h"

class ozEditAssignArray;
class ozSubjectMaterial;
class ozObjectLink;
class ozGeometrys;
class ozInput;

// The handler sets of the edit modes; they name the modes and hold nothing.
class ozEditOperator : public virtual ozClass {
public:
    ozEditOperator() : ozClass(ozk_edit_operator) {}
};
class ozEditStandard : public ozFunctionStandard {
public:
    ozEditStandard() : ozClass(ozk_edit_standard) {}
};
class ozEditSubject : public virtual ozClass {
public:
    ozEditSubject() : ozClass(ozk_edit_subject) {}
};
class ozEditPart : public virtual ozClass {
public:
    ozEditPart() : ozClass(ozk_edit_part) {}
};
class ozEditEdge : public ozOpera {
public:
    ozEditEdge() : ozClass(ozk_edit_edge) {}
};
class ozEditMap : public virtual ozClass {
public:
    ozEditMap() : ozClass(ozk_edit_map) {}
};
class ozEditMapOrigin : public ozEditMap {
public:
    ozEditMapOrigin() : ozClass(ozk_edit_map_origin) {}
};
class ozEditMapU : public ozEditMap {
public:
    ozEditMapU() : ozClass(ozk_edit_map_u) {}
};
class ozEditMapV : public ozEditMap {
public:
    ozEditMapV() : ozClass(ozk_edit_map_v) {}
};

// One open edit.
class ozEditLocal : public virtual ozClass {
public:
    ozEditLocal();
    ~ozEditLocal();
    ozEditLocal(const ozEditLocal&) = delete;
    ozEditLocal& operator=(const ozEditLocal&) = delete;

    // Finds the editable subjects and their objects, selects subject 0,
    // part 0, edge 0 and installs the mode hook: 0 (also when no subject is
    // editable: then nothing else happens), or the failure.
    ozResult enter(ozEditAssignArray* assigns, int32_t mode, ozSubjectMaterial* subjects, ozObjectLink* objects);
    // The work cleared and the hook and the editor's keys let go.
    void leave();

    ozEditOperator operator_set;
    ozEditStandard standard;
    ozEditSubject subject_set;
    ozEditPart part_set;
    ozEditEdge edge_set;
    ozEditMapOrigin map_origin_set;
    ozEditMapU map_u_set;
    ozEditMapV map_v_set;
};

class ozEditMaterial : public virtual ozClass {
public:
    ozEditMaterial() : ozClass(ozk_edit_material) {}
    ~ozEditMaterial();
    ozEditMaterial(const ozEditMaterial&) = delete;
    ozEditMaterial& operator=(const ozEditMaterial&) = delete;

    // Opens an edit: 0; "@ng" when one is open already or none can be made;
    // else what entering it answers.
    ozResult begin(ozEditAssignArray* assigns, int32_t mode, ozSubjectMaterial* subjects, ozObjectLink* objects);
    // Closes the open edit, first writing every geometry of the list (when
    // given) under the private root: 0.
    ozResult end(ozGeometrys* geometries);
    bool is_initial() const;
    ozEditLocal* local() const { return local_; }

private:
    ozEditLocal* local_ = nullptr;
};

// The function-key panel's hook for the edit modes: binds the mode's keys,
// labels and per-frame handler; "@holiday" for every other mode.
ozResult edit_mode_hook(ozInput* input, int32_t mode, uintptr_t context);

// The per-frame edit of a mode (what its per-frame handler runs): the
// camera, the markers, the read-outs and the edited value. 0 when a value
// moved, else "@holiday".
ozResult edit_frame(int32_t mode);

// The key actions, also reachable without a key (tests, scripts): each runs
// what a plain press of its key does in the current mode.
ozResult edit_key(int32_t mode, int32_t code);

extern ozEditMaterial g_edit;
