#include "actors/ozSubj.h"

namespace {
const char kSource[] = "src\\ozSubj";
}

ozSubjectMaterial::ozSubjectMaterial() : ozClass(ozk_subject_material) {
    log_located(kSource, __LINE__, "subject start");
}

ozSubjectMaterial::~ozSubjectMaterial() { log_located(kSource, __LINE__, "subject end"); }

ozResult ozSubjectMaterial::exec() { return oz_ok; }

ozResult ozSubjectMaterial::judge() { return oz_ok; }

ozResult ozSubjectMaterial::draw() { return oz_ok; }
