// The subject manager: the subjects of the current mission and their
// per-frame passes. One global object.
#pragma once
#include "foundation/oz.h"

class ozSubjectMaterial : public virtual ozClass {
public:
    // Logs "subject start"; the destructor logs "subject end".
    ozSubjectMaterial();
    ~ozSubjectMaterial();
    ozSubjectMaterial(const ozSubjectMaterial&) = delete;
    ozSubjectMaterial& operator=(const ozSubjectMaterial&) = delete;

    // The passes of one frame: exec, judge and draw.
    ozResult exec();
    ozResult judge();
    ozResult draw();
    // No subject is left.
    bool is_initial() const { return count_ == 0; }

private:
    int32_t count_ = 0;
};

extern ozSubjectMaterial g_subject;
