// The topography controller: the paged terrain of a mission around the
// viewer. One global object; it holds a topography only while a mission
// with terrain runs.
#pragma once
#include "foundation/oz.h"
#include "foundation/ozPosi.h"

class ozTopography;

class ozTopographyControll : public virtual ozClass {
public:
    ozTopographyControll() : ozClass(ozk_topography_conrtoll) {}
    // Reports a topography that the mission did not give back.
    ~ozTopographyControll();
    ozTopographyControll(const ozTopographyControll&) = delete;
    ozTopographyControll& operator=(const ozTopographyControll&) = delete;

    // Pages the terrain around the position (none: nothing to do).
    ozResult update(const ozPosition* position);
    bool is_held() const { return topography_ != nullptr; }

private:
    ozTopography* topography_ = nullptr;
};

extern ozTopographyControll g_topography;
