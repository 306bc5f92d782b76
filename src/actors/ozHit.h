// The hit manager: every collision query of a mission and its ground data.
//
// So far it keeps the ground field and the complexes of the mission's
// ground object between setup and setdown, and answers queries against the
// flat ground at height 0.
#pragma once
#include "foundation/oz.h"
#include "foundation/ozJudge.h"
#include "foundation/ozObj.h"

class ozJudgeVisibles;

// The exact test of a query against an obstacle's shapes.
using ozContactFunction = ozResult (*)(ozCrossVector& query, ozJudgeVisibles& data, ozCrossAnswer& answer);
// Told the owner body of an obstacle a query hit.
using ozDestroyedFunction = ozResult (*)(ozRefer* owner);

class ozHit : public virtual ozClass {
public:
    ozHit() : ozClass(ozk_hit) {}
    ~ozHit() { setdown(); }
    ozHit(const ozHit&) = delete;
    ozHit& operator=(const ozHit&) = delete;

    // Takes the field and the complexes handed over (either may be none)
    // with the callbacks: 0. A second ground is released.
    ozResult setup(ozField* field, ozComplexLink* complexes, ozObject* object, ozContactFunction contact_judge,
                   ozDestroyedFunction destroyed_told);
    // The ground released, the callbacks cleared. 0.
    ozResult setdown();
    // The query against the ground: "@hit" (the query's moving point moved
    // onto the hit), "@holiday", or "@ng" for a query without points. The
    // answer's point is the query's reference point at the ground's height.
    ozResult judge(ozCrossVector& query, ozCrossAnswer& answer);
    // No ground data is held.
    bool is_initial() const { return !field_ && !complexes_; }
    ozField* field() const { return field_; }
    // The field's top height; 0 without a field.
    float field_ceiling() const { return field_ ? field_->maximum_altitude : 0.0f; }

private:
    ozField* field_ = nullptr;
    ozComplexLink* complexes_ = nullptr;
};

extern ozHit g_hit;
