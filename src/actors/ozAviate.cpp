#include "actors/ozAviate.h"

ozResult ozAirData::load(ozHandle& handle) {
    while (handle.read() == oz_ok) {
    }
    return oz_ok;
}

ozResult ozAirData::save(ozHandle& handle) { return handle.is_open() ? oz_ok : oz_ng; }

ozResult ozAirData::compute(ozAir&, float, float) const { return oz_unknown; }
