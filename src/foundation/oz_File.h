// Text records and data files: the storeable base every record derives
// from, and the plain vector record. Paths, handles, the line reader and the
// value records are declared here as well.
#pragma once
#include <cstddef>

#include "foundation/oz.h"

class ozHandle;

// A text record: it knows its line format, prints itself into a line, reads
// itself back from a line and, spanning several lines, asks for the next.
// One format text serves printing and scanning.
class ozStoreable {
public:
    virtual ~ozStoreable() = default;
    ozStoreable() = default;
    ozStoreable(const ozStoreable&) {}
    ozStoreable& operator=(const ozStoreable&) { return *this; }

    // The format of line `index` of the record.
    virtual const char* format(int index);
    // Reads the record's fields from the line.
    virtual ozResult scan(const char* line);
    // Writes the record as a line into `out` (256 bytes).
    virtual ozResult print(char* out);
    // Reads line `index` of a multi-line record; "@continue" asks for more.
    virtual ozResult scan_line(const char* line, int index);

    // 0 when the line begins with the first format up to its colon.
    ozResult match(const char* line);
    ozResult try_scan(const char* line);
    ozResult print_record(ozHandle& handle);
    ozResult try_scan_lines(ozHandle& handle);
};

// Three floats; a plain member of larger records, with no class kind.
class ozXyz : public ozStoreable {
public:
    ozXyz() = default;
    ozXyz(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    ozXyz(const ozXyz& other) : ozStoreable(), x(other.x), y(other.y), z(other.z) {}
    ozXyz& operator=(const ozXyz& other) {
        assign(other);
        return *this;
    }
    ~ozXyz() override { x = y = z = 0.0f; }

    const char* format(int index) override;
    ozResult scan(const char* line) override;

    void zero() { x = y = z = 0.0f; }
    void assign(const ozXyz& other) {
        x = other.x;
        y = other.y;
        z = other.z;
    }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
