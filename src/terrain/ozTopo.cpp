#include "terrain/ozTopo.h"

namespace {
const char kSource[] = "src\\ozTopo";
}

ozTopographyControll::~ozTopographyControll() {
    if (topography_) report_error(kSource, __LINE__, "ozTopographyの開放不良");
}

ozResult ozTopographyControll::update(const ozPosition* position) {
    (void)position;
    return oz_ok;
}

ozResult ozTopographyControll::setup(ozHandle&, const ozPosition*, ozObjectLink*, ozGeometrys*, ozTextureLink*) {
    return oz_ok;
}

ozResult ozTopographyControll::release() { return oz_ok; }
