// The topography controller: the paged terrain of a mission around the
// viewer. One global object; it holds a topography only while a mission
// with terrain runs.
#pragma once
#include "foundation/oz.h"
#include "foundation/ozPosi.h"

class ozTopography;
class ozHandle;
class ozObjectLink;
class ozGeometrys;
class ozTextureLink;

class ozTopographyControll : public virtual ozClass {
public:
    ozTopographyControll() : ozClass(ozk_topography_conrtoll) {}
    // Reports a topography that the mission did not give back.
    ~ozTopographyControll();
    ozTopographyControll(const ozTopographyControll&) = delete;
    ozTopographyControll& operator=(const ozTopographyControll&) = delete;

    // Makes the terrain from the open topography file and builds it around
    // the viewer: 0, or the failure.
    ozResult setup(ozHandle& handle, const ozPosition* viewer, ozObjectLink* objects, ozGeometrys* geometries,
                   ozTextureLink* textures);
    // Releases and destroys the terrain held, if any. 0.
    ozResult release();
    // Pages the terrain around the position (none: nothing to do).
    ozResult update(const ozPosition* position);
    bool is_held() const { return topography_ != nullptr; }

private:
    ozTopography* topography_ = nullptr;
};

extern ozTopographyControll g_topography;
