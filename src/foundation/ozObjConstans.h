// The constant records of an object: its name, box, sensor constants and
// the flight-model constants that the aircraft block reads and writes.
// Each is a small text record with its own keyword and kind.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/oz_File.h"

// One float ("lift:\t%f\n"): read whatever the line holds, written as one line.
class ozConstantFloat : public ozFloatValue, public virtual ozClass {
public:
    ozConstantFloat(int32_t kind, const char* format, float value)
        : ozClass(kind), ozFloatValue(value), format_(format) {}
    ozConstantFloat(const ozConstantFloat&) = delete;
    ozConstantFloat& operator=(const ozConstantFloat&) = delete;
    const char* format(int) override { return format_; }

private:
    const char* format_;
};

// Three floats ("radar:\t%f %f %f\n"): values missing from a line keep
// their previous values; the scan answers 0.
class ozConstantXyz : public ozXyz, public virtual ozClass {
public:
    ozConstantXyz(int32_t kind, const char* format, float ax, float ay, float az)
        : ozClass(kind), ozXyz(ax, ay, az), format_(format) {}
    ozConstantXyz(const ozConstantXyz&) = delete;
    ozConstantXyz& operator=(const ozConstantXyz&) = delete;
    const char* format(int) override { return format_; }
    // The next data line ("@ng" when none), then scan.
    ozResult load(ozHandle& handle);
    ozResult save(ozHandle& handle);

private:
    const char* format_;
};

// A name with a keyword of its own ("trail_texture_name: %s\n").
class ozConstantName : public ozName {
public:
    ozConstantName(int32_t kind, const char* format) : ozClass(kind), format_(format) {}
    ozConstantName(const ozConstantName&) = delete;
    ozConstantName& operator=(const ozConstantName&) = delete;
    const char* format(int) override { return format_; }

private:
    const char* format_;
};

// The maximum lock-on count, a word read and written in decimal.
class ozMaximumLockOn : public ozValue, public virtual ozClass {
public:
    ozMaximumLockOn() : ozClass(ozk_maximum_lock_on), ozValue(1) {}
    ozMaximumLockOn(const ozMaximumLockOn&) = delete;
    ozMaximumLockOn& operator=(const ozMaximumLockOn&) = delete;
    const char* format(int) override { return "maximum_lock_on:\t%d\n"; }
    ozResult save(ozHandle& handle) override;
    int32_t count() const { return int32_t(value_); }
};

// An axis box that is also a record ("box:\t%f %f %f\t%f %f %f\n").
class ozBox : public ozArea, public ozStoreable {
public:
    ozBox() : ozClass(ozk_box) {}
    ozBox(const ozBox&) = delete;
    ozBox& operator=(const ozBox&) = delete;
    const char* format(int) override { return "box:\t%f %f %f\t%f %f %f\n"; }
    // "@ng" for no line; else the six values as far as the line has them, 0.
    ozResult scan(const char* line) override;
    ozResult save(ozHandle& handle);
};

// The constants block of an object. Its name is the object's name.
class ozAircraftConstans : public virtual ozClass {
public:
    ozAircraftConstans() : ozClass(ozk_aircraft_constans) {}
    ozAircraftConstans(const ozAircraftConstans&) = delete;
    ozAircraftConstans& operator=(const ozAircraftConstans&) = delete;
    virtual ~ozAircraftConstans() = default;

    ozName name;
    ozConstantXyz trail_geometry{ozk_trail_geometry, "trail_geometry:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozConstantName trail_texture_name{ozk_trail_texture_name, "trail_texture_name: %s\n"};
    ozConstantName smoke_texture_name{ozk_smoke_texture_name, "smoke_texture_name: %s\n"};
    ozBox box;
    ozConstantFloat lift{ozk_lift, "lift:\t%f\n", 0.0f};
    ozConstantFloat rate{ozk_rate, "rate:\t%f\n", 0.0f};
    ozConstantFloat stabilize{ozk_stabilize, "stabilize:\t%f\n", 0.0f};
    ozConstantXyz thermodynamic_limit{ozk_termodynamic_limit, "thermodynamic_limit:\t%f\t\t%f\t\t%f\n", 700.0f, 750.0f,
                                      0.0f};
    ozConstantFloat stealth{ozk_silhouette_103, "stealth:\t%f\n", 1.0f};
    ozConstantXyz radar{ozk_radar, "radar:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozConstantXyz fcs{ozk_FCS, "FCS:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozConstantXyz rear_radar{ozk_rear_radar, "rear_radar:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozConstantXyz rear_fcs{ozk_rear_FCS, "rear_FCS:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozMaximumLockOn maximum_lock_on;
    ozConstantXyz coefficient{ozk_coeeicient, "coefficient:\t%f %f %f\n", 1.0f, 1.0f, 1.0f};
    ozConstantXyz strike{ozk_stealth, "strike:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
};
