// The hit manager: every collision query of a mission and its ground data.
//
// A query (a cross vector) is judged, in this order, against the ground,
// the buildings of the mission's ground object and the obstacles (the
// active subjects that stand on the ground). Each stage that hits moves the
// query's moving point onto the hit, so later stages judge only what is
// left of it and the answer is the hit nearest the query's fixed end. The
// ground is the ground field of the mission's ground object (a staggered
// grid of triangles cut from the object's parts), else the paged terrain,
// else the flat plane at height 0.
//
//   g_hit.setup(object->take_field(), object->take_complexes(), object, ground_contact, destroyed);
//   ozCrossVector query(0x20400000, self, &end, &vector);
//   ozCrossAnswer answer(query, 0.0f);
//   if (g_hit.judge(query, answer) == oz_hit) ... answer.point
//   g_hit.setdown();
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozJudge.h"
#include "foundation/ozMath.h"
#include "foundation/ozObj.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozJudgeVisible.h"
#include "graphics/ozVisi.h"

class ozAviate;
class ozPosture;

// Bits of a query's word the hit manager reads.
constexpr uint32_t oz_hit_no_destroy = 0x00100000u;   // an obstacle hit destroys nothing
constexpr uint32_t oz_hit_no_obstacle = 0x00800000u;  // obstacles are not judged
constexpr uint32_t oz_hit_above_top = 0x01000000u;    // cells are judged above the field's top

// The exact test of a query against an obstacle's shapes.
using ozContactFunction = ozResult (*)(ozCrossVector& query, ozJudgeVisibles& data, ozCrossAnswer& answer);
// Told the owner body of an obstacle a query hit.
using ozDestroyedFunction = ozResult (*)(ozRefer* owner);

// One active subject standing on the ground: its world box, its shapes for
// the exact test and its posture's matrix.
class ozObstacle : public virtual ozClass {
public:
    ozObstacle(uint32_t flag, ozAviate* owner, const ozObject* object, const ozPosture& posture);
    ~ozObstacle();
    ozObstacle(const ozObstacle&) = delete;
    ozObstacle& operator=(const ozObstacle&) = delete;

    // The matrix of the subject's posture (the subject pass sets it).
    ozShaftMatrix& matrix() { return shaft_; }
    // The world box again from the object's box through the matrix: 0.
    ozResult refresh();
    ozAviate* owner() const { return owner_; }

    ozObjectRecord bounding;
    ozLinkNode link;
    ozJudgeVisibles judge_data;
    uint32_t flag = 0;

private:
    ozAviate* owner_;
    const ozObject* object_;
    float block_[32] = {};
    ozShaftMatrix shaft_{4, 8, block_};
};

class ozObstacleLink : public ozLink<ozObstacle> {
public:
    ozObstacleLink() : ozClass(ozk_hit), ozLink<ozObstacle>(ozk_hit) {}
};

// The ground model: the field's cells, the complexes and the obstacles.
class ozGround : public ozJudge {
public:
    // One row of the point search: a neighbour cell half and its hits.
    struct SearchRow {
        int8_t column;
        int8_t row;
        int8_t half;
        int32_t hits;
    };
    static constexpr int32_t search_rows = 98;

    ozGround() : ozClass(ozk_ground) {}
    ~ozGround() { release(); }
    ozGround(const ozGround&) = delete;
    ozGround& operator=(const ozGround&) = delete;

    // Takes the field and the complexes handed over (either may be none)
    // from the ground object: 0, or the failure with its report. What is
    // handed over and not taken is deleted.
    ozResult setup(ozField* field, ozComplexLink* complexes, ozObject* object);
    // The part table, the complexes and the field freed; not ready. 0.
    ozResult release();
    bool is_ready() const { return ready_ != 0; }

    // The field judge (the query shifted into the field's first tile).
    ozResult judge(ozCrossVector& query, ozCrossAnswer& answer);
    // The cells under the query: the segment walk, or the point search.
    ozResult ground_judge_cells(ozCrossVector& query, ozCrossAnswer& answer);
    // The triangle judge of one cell half.
    ozResult judge_cell(const ozCrossVector& query, int32_t column, int32_t row, int32_t half,
                        ozCrossAnswer& answer) const;

    // The field's water height; 0 without a field.
    float floor_height() const { return field_ ? field_->water.y : 0.0f; }
    // The ground height under the point: from the field's cells, else from
    // the terrain's point judge (which leaves the height as it was and
    // answers "@beyond_y1" above the terrain, "@holiday" outside it), else
    // 0 and "@unknown".
    ozResult height_at(const ozXyz& point, float& height);
    // As height_at, the height 0 when unknown or below 0.
    ozResult height_at_clamped(const ozXyz& point, float& height);

    ozField* field() const { return field_; }
    ozComplexLink* complexes() const { return complexes_; }
    int32_t part_count() const { return part_count_; }
    // The point search's order, shared by every search of the process.
    static const SearchRow* search_table();
    static void reset_search_table();

    ozObstacleLink obstacles;

protected:
    // The cell (column, row) of a point: false outside the int range.
    bool cell_of(const ozXyz& p, int32_t& column, int32_t& row) const;
    ozResult point_search(const ozCrossVector& query, int32_t column, int32_t row, ozCrossAnswer& answer);
    ozResult segment_walk(const ozCrossVector& query, int32_t j0, int32_t i0, int32_t j1, int32_t i1,
                          ozCrossAnswer& answer);

    uint32_t ready_ = 0;
    ozComplexLink* complexes_ = nullptr;
    ozField* field_ = nullptr;
    int32_t part_count_ = 0;
    ozPart** parts_ = nullptr;
};

class ozHit : public ozGround {
public:
    ozHit();
    ~ozHit();
    ozHit(const ozHit&) = delete;
    ozHit& operator=(const ozHit&) = delete;

    // Stores the callbacks and sets the ground up (its failures are only
    // reported): 0.
    ozResult setup(ozField* field, ozComplexLink* complexes, ozObject* object, ozContactFunction contact_judge,
                   ozDestroyedFunction destroyed_told);
    // The ground released, the callbacks cleared. 0.
    ozResult setdown();
    // The query against ground, buildings and obstacles: "@hit" (the
    // query's moving point moved onto the nearest hit, the answer there),
    // "@holiday", or "@ng".
    ozResult judge(ozCrossVector& query, ozCrossAnswer& answer);
    // An obstacle for the subject when it stands on the ground: 0 (the slot
    // set or left none), or "@ng".
    ozResult enter(uint32_t flag, ozAviate* owner, ozVisibleLink* visibles, const ozObject* object,
                   const ozPosture& posture, ozObstacle*& slot);
    // The obstacle out of the chain and deleted, the slot cleared: 0, or
    // the chain's failure.
    ozResult leave(ozObstacle*& slot);

    // No ground data is held.
    bool is_initial() const { return !parts_ && !field_ && !complexes_; }
    // The field's top height; 0 without a field.
    float field_ceiling() const { return field_ ? field_->maximum_altitude : 0.0f; }
    ozContactFunction contact_function() const { return contact_; }
    ozDestroyedFunction destroyed_function() const { return destroyed_; }

private:
    ozResult judge_obstacles(ozCrossVector& query, ozCrossAnswer& answer);

    ozContactFunction contact_ = nullptr;
    ozDestroyedFunction destroyed_ = nullptr;
};

extern ozHit g_hit;

// The exact test of a query against an obstacle's part shapes, corrected
// for the body's motion in this frame (the hit manager's contact callback):
// "@hit" with the nearest hit in the answer, "@holiday", or "@unknown" when
// a triangle cannot be solved.
ozResult ground_contact(ozCrossVector& query, ozJudgeVisibles& data, ozCrossAnswer& answer);
// The segment s..e against the triangle a, b, c with its cache byte (see
// ground_contact): "@hit" and the point, "@holiday", or "@unknown".
ozResult contact_triangle(const ozXyz& s, const ozXyz& e, const float* a, const float* b, const float* c,
                          uint8_t& cache, float& t, ozXyz& point);
