// The constant records of objects.
#include "foundation/ozObjConstans.h"

// Reads and writes constant records as single text lines, each through the format its own class
// returns, so reading and writing share one layout.
ozResult ozConstantXyz::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(ozHandle::line_buffer());
}

ozResult ozConstantXyz::save(ozHandle& handle) {
    return handle.write_fields(format(0), x, y, z);
}

ozResult ozMaximumLockOn::save(ozHandle& handle) {
    // The cast makes the stored word match the %d of the format.
    return handle.write_fields(format(0), int32_t(value_));
}

ozResult ozBox::scan(const char* line) {
    if (!line) return oz_ng;
    scan_fields(line, format(0), p0.x, p0.y, p0.z, p1.x, p1.y, p1.z);
    return oz_ok;
}

ozResult ozBox::save(ozHandle& handle) {
    return handle.write_fields(format(0), p0.x, p0.y, p0.z, p1.x, p1.y, p1.z);
}
