#include "actors/ozHit.h"

#include "terrain/ozTopo.h"

namespace {
const char kSource[] = "src\\ozHit";
}

// The terrain asks before its setup whether the ground holds an object's
// ground field already: a mission has one or the other.
const bool g_field_check = (ozTopography::ground_field_held = [] { return g_hit.field() != nullptr; }, true);

ozResult ozHit::setup(ozField* field, ozComplexLink* complexes, ozObject* object, ozContactFunction,
                      ozDestroyedFunction) {
    if (field && field_) {
        delete field;
        field = nullptr;
    }
    if (complexes && complexes_) {
        delete complexes;
        complexes = nullptr;
    }
    if (field) {
        field_ = field;
        field_->bind(object);
    }
    if (complexes) complexes_ = complexes;
    return oz_ok;
}

ozResult ozHit::setdown() {
    delete field_;
    field_ = nullptr;
    delete complexes_;
    complexes_ = nullptr;
    return oz_ok;
}

ozResult ozHit::judge(ozCrossVector& query, ozCrossAnswer& answer) {
    if (!query.has_point()) {
        report_errorf(kSource, __LINE__, "judgeのflag(%x)が不正", unsigned(query.flag));
        return oz_ng;
    }
    answer = ozCrossAnswer(query, 0.0f);
    ozXyz at;
    query.point(at);
    // The paged terrain when the mission has one: its misses (above, below
    // or beside it) are no hit, its failures fail. Else the flat ground: a
    // reference point below height 0 is in the ground.
    ozResult ground = at.y < 0.0f ? oz_hit : oz_holiday;
    if (ozTopography* terrain = g_topography.topography()) {
        ground = terrain->judge(query, answer);
        if (!(ground & 2u)) return oz_ng;
        if (ground != oz_hit) ground = oz_holiday;
    }
    const ozResult r = ozJudge::dispatch(query, answer.point, ground);
    if (oz_failed(r)) return oz_ng;
    return r == oz_hit ? oz_hit : oz_holiday;
}
