// The in-game editor's work object: what is selected (subject, part, edge
// and texture map), the editable subjects with their objects, the edit
// assignments and the camera and movement steps. One global instance, built
// before every other global, so it is counted before the leak check's
// baseline and lives past the check; it holds nothing between edits.
//
// An edge is named by its index e within the part's geometry: surface e / 3
// counted across all its surface arrays, from that surface's corner e % 3
// (the start) to corner (e + 1) % 3 (the end); the surface lies on the
// edge's right.
#pragma once
#include <cstdint>

#include "editor/ozOpera.h"
#include "foundation/oz.h"
#include "foundation/ozGeom.h"

class ozSubject;
class ozObject;
class ozPart;
class ozPartLink;
class ozVisible;
class ozAssign;

// The nine edit assignments by their slot.
enum ozEditAxis : int32_t {
    oz_edit_x = 0,
    oz_edit_y = 1,
    oz_edit_z = 2,
    oz_edit_eye_longitude = 3,
    oz_edit_eye_latitude = 4,
    oz_edit_eye_distance = 5,
    oz_edit_gaze_longitude = 6,
    oz_edit_gaze_latitude = 7,
    oz_edit_gaze_distance = 8,
    oz_edit_axes = 9,
};

// The input function of each slot.
extern const int32_t g_edit_axis_functions[oz_edit_axes];

// The number of parts of a subject and the part last chosen in it.
struct ozEditSubjectRecord {
    int32_t part_count = 0;
    int32_t part_index = 0;
};

// The number of edges of a part (three per surface) and the edge last chosen.
struct ozEditPartRecord {
    int32_t edge_count = 0;
    int32_t edge_index = 0;
};

// The selection and what it works on.
class ozEditIndex : public virtual ozClass {
public:
    ozEditIndex() : ozClass(ozk_edit_index) {}
    ozEditIndex(const ozEditIndex&) = delete;
    ozEditIndex& operator=(const ozEditIndex&) = delete;

    // Subject, part and edge; -1 keeps a choice (a new subject recalls its
    // part, a new part its edge). 0, or the failure with the steps before it
    // kept.
    ozResult select(int32_t s, int32_t p, int32_t e);
    // The mode (14 keeps it), the selection and the drawing of the target.
    ozResult apply(int32_t mode, int32_t s, int32_t p, int32_t e);
    // After a change to the geometry: the subject drawn again, the mesh
    // marker rebuilt, the current visible taken again.
    ozResult refresh();
    // The current surface gets the map of that index (-1 or the map count:
    // none).
    ozResult select_map(int32_t m);

    // Allocations counted in "edit_area"; false when one failed.
    bool allocate_subjects(int32_t count);
    void free_all();

    // Helpers of the selection.
    ozGeometry* geometry() const;
    int32_t part_index() const;
    int32_t edge_index() const;
    // The edge index of an edge of the current geometry, -1 when it is not
    // one.
    int32_t index_of_edge(const ozEdge& edge) const;
    // The current part's edge count again from its geometry.
    void recount_edges();
    // The current surface's map index (-1 without a map) and the map.
    int32_t map_index() const;
    ozMap* current_map() const;
    // The current visible of the part again.
    void take_visible();
    // The target's name text for the mode.
    void write_target_name(int32_t mode);
    // The movement step of the current object's box width.
    void choose_step();

    int32_t subject_count = 0;
    int32_t subject_index = 0;
    ozSubject** subjects = nullptr;
    ozSubject* subject = nullptr;
    ozObject** objects = nullptr;
    ozObject* object = nullptr;
    ozPartLink* parts = nullptr;
    ozEditSubjectRecord* subject_records = nullptr;
    ozPart* part = nullptr;
    ozVisible* visible = nullptr;
    ozSurface* surface = nullptr;
    int32_t part_record_count = 0;
    ozEditPartRecord* part_records = nullptr;
    ozPoint* start = nullptr;
    ozPoint* end = nullptr;
    ozAssign* assigns[oz_edit_axes] = {};
    float camera_base = 0.0f;
    float step = 10.0f;
    // The snapping remainder of the axis moved last.
    int32_t last_axis = -1;
    float remainder = 0.0f;
    // The last of the three once-only edge reports (-1 none).
    int32_t last_edge_report = -1;
    char target_name[32] = {};
};

class ozEditTarget : public ozOpera {
public:
    ozEditTarget() : ozClass(ozk_edit_target), ozOpera(false) {}
    ozEditIndex index;
};

class ozEditWork : public virtual ozClass {
public:
    ozEditWork() : ozClass(ozk_edit_work) {}
    ~ozEditWork() { target.index.free_all(); }
    ozEditWork(const ozEditWork&) = delete;
    ozEditWork& operator=(const ozEditWork&) = delete;

    // Every array freed ("edit_area" lowered) and every field reset.
    void clear();
    // Nothing held.
    bool is_empty() const;
    ozEditIndex& index() { return target.index; }

    ozEditTarget target;
};

extern ozEditWork g_edit_work;
