// The hit manager: every collision query of a mission and its ground data.
#pragma once
#include "foundation/oz.h"

class ozHit : public virtual ozClass {
public:
    ozHit() : ozClass(ozk_hit) {}
    ozHit(const ozHit&) = delete;
    ozHit& operator=(const ozHit&) = delete;
    // No ground data is held.
    bool is_initial() const { return true; }
};

extern ozHit g_hit;
