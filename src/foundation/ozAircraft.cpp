// The aircraft block's records.
#include "foundation/ozAircraft.h"

ozResult ozAircraft::load(ozHandle&) {
    if (!constants_) return oz_unknown;
    ozAircraftConstans& c = *constants_;
    return try_scan_first(ozHandle::line_buffer(),
                          {&c.stabilize, &c.lift, &c.rate, &c.thermodynamic_limit, &c.coefficient, &c.strike,
                           &c.trail_geometry, &c.trail_texture_name, &c.smoke_texture_name});
}

ozResult ozAircraft::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    if (!constants_) return oz_ok;
    ozAircraftConstans& c = *constants_;
    ozResult r = c.stabilize.save(handle);
    if (r == oz_ok) r = c.lift.save(handle);
    if (r == oz_ok) r = c.rate.save(handle);
    if (r == oz_ok) r = c.thermodynamic_limit.save(handle);
    if (r == oz_ok) r = c.coefficient.save(handle);
    if (r == oz_ok) r = c.strike.save(handle);
    if (r == oz_ok) r = c.trail_geometry.save(handle);
    if (r == oz_ok) r = c.trail_texture_name.save(handle);
    if (r == oz_ok) r = c.smoke_texture_name.save(handle);
    return r;
}

ozResult ozAircraft::prepare(const ozAirData*) {
    return oz_ok;
}
