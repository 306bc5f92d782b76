#include "actors/ozHit.h"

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
