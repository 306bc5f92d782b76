// Objects: the kinds of things a mission places in the world, read from
// object files. An object holds its parts, its weapon stations
// (hardpoints), an optional ground field, optional collision complexes, its
// constant records and the aircraft block.
//
//   ozHandle file("objects", "jet.txt", "r");
//   ozObject* jet = new ozObject(file, "objects", geometries);
//   if (is_global_failure()) ...              // reported by the reader
//   jet->arm(&armaments, air);                // before the mission starts
//
// The field and the complexes stay the object's until the ground model
// takes them (take_field, take_complexes).
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozAircraft.h"
#include "foundation/ozGeom.h"
#include "foundation/ozJudge.h"
#include "foundation/ozObjConstans.h"
#include "foundation/ozPart.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozObject;
class ozObjectLink;

// Flag bits of an object.
constexpr uint32_t oz_flag_individual = 0x00000100u;  // some station aims by itself
constexpr uint32_t oz_cross_every_hit = 0x02000000u;  // complexes: hand every hit on

// ---------------------------------------------------------------------------
// Hardpoints

// Where a station sits and where it points.
class ozPylon : public virtual ozClass {
public:
    ozPylon() : ozClass(ozk_pylon) {}
    ozPylon(const ozPylon& other) = default;
    ozPylon& operator=(const ozPylon& other) {
        position.assign(other.position);
        first_value = other.first_value;
        cone = other.cone;
        direction.assign(other.direction);
        return *this;
    }
    virtual ~ozPylon() = default;

    ozXyz position;
    float first_value = 0.0f;
    // Not exactly 1.0: the station aims by itself within this cosine.
    float cone = 1.0f;
    ozXyz direction{0.0f, 0.0f, 1.0f};
};

// The most rounds or missiles one station line may give (before the
// difficulty's load factor, at most 10000, multiplies them).
constexpr int32_t oz_station_count_limit = 65535;

// One weapon station: its kind, the weapon's name and how many it holds.
class ozHardpoint : public ozPylon {
public:
    ozHardpoint() : ozClass(ozk_hardpoint) { reset(); }
    ozHardpoint(const ozHardpoint& other) : ozClass(other), ozPylon(other) { *this = other; }
    ozHardpoint& operator=(const ozHardpoint& other);

    // "\t%s\t%f %f %f\t%s %d\t%f %f\t%f %f %f\n"
    const char* format(int index);
    // A station line of 6, 7, 8 or 11 fields; any other count, or a count
    // outside 0 .. oz_station_count_limit, is reported, "@unknown".
    ozResult scan(const char* line);
    // The station line; "@unknown" when it cannot be formed (or could not
    // be read back: no weapon name).
    ozResult print(char* out);
    // Kind 4, no weapon, no armament, the indices -1; the pylon stays.
    void reset();

    // "@g..." 423, "@p..." 424, "@s..." 425, "@t..." 426, else 4.
    static int32_t kind_of(const char* keyword);
    static const char* kind_name(int32_t kind);

    const char* name() const { return weapon_; }
    int32_t kind() const { return kind_; }
    int32_t count() const { return count_; }
    ozObject* armament() const { return armament_; }
    void set_armament(ozObject* armament) { armament_ = armament; }
    bool is_aimed() const { return cone != 1.0f; }
    bool is_gun() const { return kind_ == ozk_gun; }
    bool is_missile() const { return kind_ == ozk_primary || kind_ == ozk_secondary || kind_ == ozk_thirdly; }
    // The armament's trail and smoke texture names, or none.
    const char* trail_texture_name() const;
    const char* smoke_texture_name() const;
    void set_indices(int32_t name_index, int32_t trail_index, int32_t smoke_index) {
        name_index_ = name_index;
        trail_index_ = trail_index;
        smoke_index_ = smoke_index;
    }
    int32_t name_index() const { return name_index_; }
    int32_t trail_index() const { return trail_index_; }
    int32_t smoke_index() const { return smoke_index_; }

private:
    int32_t kind_ = ozk_default;
    char weapon_[64] = {};
    int32_t count_ = 0;
    ozObject* armament_ = nullptr;
    int32_t name_index_ = -1;
    int32_t trail_index_ = -1;
    int32_t smoke_index_ = -1;
};

// The stations of an object; after the check the guns come first, then the
// missile stations.
class ozHardpointArray : public ozArray<ozHardpoint> {
public:
    ozHardpointArray() : ozClass(ozk_hardpoint_array) {}
    const char* format(int) override { return "hardpoint_array: %d\n"; }

    // Orders the stations guns first and gives each its armament from the
    // list: 0, or "@unknown" with a report.
    ozResult check_arsenal(ozObjectLink* armaments);
    bool any_aimed() const;

    int32_t gun_count() const { return gun_count_; }
    int32_t missile_count() const { return missile_count_; }
    ozHardpoint* first_gun() const { return first_gun_; }
    ozHardpoint* first_missile() const { return first_missile_; }

private:
    int32_t gun_count_ = 0;
    ozHardpoint* first_gun_ = nullptr;
    int32_t missile_count_ = 0;
    ozHardpoint* first_missile_ = nullptr;
};

// The station at index i, or none for -1 and outside the array.
inline ozHardpoint* hardpoint_at(ozHardpointArray* array, int32_t i) {
    return array ? array->at(i) : nullptr;
}

// ---------------------------------------------------------------------------
// Ground field

class ozWaterGeometry : public ozXyz, public virtual ozClass {
public:
    ozWaterGeometry() : ozClass(ozk_water_geometry) {}
    ozWaterGeometry(const ozWaterGeometry& other) : ozClass(other), ozXyz(other) {}
    ozWaterGeometry& operator=(const ozWaterGeometry& other) {
        assign(other);
        return *this;
    }
    const char* format(int) override { return "water_geometry: %f %f %f\n"; }
    ozResult save(ozHandle& handle);
};

// The square of ground an object covers, repeating in x and z with its side
// length when bound to an object with "@offset".
class ozField : public ozStoreable, public virtual ozClass {
public:
    ozField() : ozClass(ozk_field) {}
    ozField(const ozField& other) : ozClass(other), ozStoreable(other) { *this = other; }
    ozField& operator=(const ozField& other);

    // "field:\t%f %f %f %f %f\t%d %d %f\n": all eight values, else "@unknown".
    const char* format(int) override { return "field:\t%f %f %f %f %f\t%d %d %f\n"; }
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    void reset();
    bool is_empty() const;
    // The derived values; the object becomes the bound one when its flag has
    // "@offset".
    ozResult bind(const ozObject* object);
    void center(ozXyz& point) const;
    // The offset that brings the point into the square (zero unbound).
    void wrap_offset(const ozXyz& point, ozXyz& offset) const;
    // The offset of whole side lengths that brings the point into the first
    // tile: minus the side lengths (rounded toward minus infinity) between
    // the origin and the point, in x and z; zero unbound.
    void cell_origin(const ozXyz& point, ozXyz& offset) const;
    bool is_valid_cell(int32_t i, int32_t j) const {
        return i >= 0 && i < cells_per_side && j >= 0 && j < cells_per_side;
    }
    ozResult check_point(const ozXyz* point) const;
    // The query against the field's box (heights only when bound).
    ozResult contact(const ozCrossVector& query) const;
    const ozObject* bound_object() const { return bound_; }

    float origin_x = 0.0f;
    float origin_z = 0.0f;
    float minimum_altitude = 0.0f;
    float maximum_altitude = 0.0f;
    float initial_altitude = 0.0f;
    int32_t parts_per_side = 0;
    int32_t polygons_per_part = 0;
    float spacing = 0.0f;
    ozWaterGeometry water;
    int32_t part_count = 0;
    int32_t cells_per_side = 0;
    float side_length = 0.0f;

private:
    const ozObject* bound_ = nullptr;
};

// ---------------------------------------------------------------------------
// Complexes

// One box of a complex and its owner.
class ozObjectRecord : public ozStoreable, public virtual ozClass {
public:
    ozObjectRecord() : ozClass(ozk_object) {}
    ozObjectRecord(const ozObjectRecord& other) : ozClass(other), ozStoreable(other) { *this = other; }
    ozObjectRecord& operator=(const ozObjectRecord& other) {
        box.assign(other.box);
        owner = other.owner;
        return *this;
    }

    // The query against the box: "@holiday" unless the box test meets it,
    // else the area judge, which fills the answer.
    static ozResult judge(const ozObjectRecord& record, const ozCrossVector& query, ozCrossAnswer& answer);

    ozArea box;
    uintptr_t owner = 0;
};

// A group of an object's parts judged box by box ("complex: %d\n", the
// number of parts). The ground model gives it one box per part.
class ozComplex : public ozArray<ozObjectRecord> {
public:
    ozComplex() : ozClass(ozk_object) {}
    ozComplex(const ozComplex&) = delete;
    ozComplex& operator=(const ozComplex& other);

    const char* format(int) override { return "complex: %d\n"; }
    // The part count: one number, else "@unknown". A count that is no
    // number, and text after it, are reported with the file and line.
    ozResult scan(const char* line) override;
    using ozArray<ozObjectRecord>::scan;
    ozResult save(ozHandle& handle);

    // Its boxes in order after the bounding area: the first hit, or with
    // 0x2000000 every hit handed to the dispatch. "@ng" for a judge answer
    // that is neither a hit nor a miss.
    ozResult judge(ozCrossVector& query, ozCrossAnswer& answer) const;

    ozLinkNode link;
    ozArea area;
    int32_t part_count = 0;
};

class ozComplexLink : public ozLink<ozComplex> {
public:
    ozComplexLink() : ozClass(ozk_object), ozLink<ozComplex>(ozk_object) {}

    // The complexes in order after the chain's bounding area, as a complex
    // judges its boxes.
    ozResult judge(ozCrossVector& query, ozCrossAnswer& answer) const;

    ozArea area;
};

// ---------------------------------------------------------------------------
// Objects

class ozObject : public virtual ozClass {
public:
    // Reads the object from the open object file; a failed read sets the
    // global failure word.
    ozObject(ozHandle& handle, const char* directory, ozGeometrys& geometries);
    // A generated object of count parts named "<name>_<i>", each with a grid
    // geometry of rows x columns points.
    ozObject(const char* object_name, int32_t count, int32_t rows, int32_t columns, ozGeometrys& geometries);
    ozObject(const ozObject&) = delete;
    ozObject& operator=(const ozObject&) = delete;
    virtual ~ozObject();

    // Releases the parts, then reset.
    virtual void clear();
    // Binds the aircraft block to the constants; field and complexes none
    // (a field or complexes still held are released first).
    void reset();

    ozResult load(ozHandle& handle, ozGeometrys& geometries);
    // Writes the object file, and every part its own part file: 0, or the
    // first failure.
    ozResult save(ozHandle& handle);

    // 1 for "@default" and "@object"; else the parts' counts summed.
    int32_t count(int32_t kind);
    // The union of the parts' boxes, symmetric in x over "@right" parts.
    ozResult bounds(ozArea& area);
    // Stations checked against the armaments, the aiming flag, the aircraft
    // block prepared: 0, or "@unknown".
    ozResult arm(ozObjectLink* armaments, const ozAirData* start);
    // The part of that name of the object of that name, or none.
    static ozPart* find_part(ozObjectLink* objects, const char* object_name, const char* part_name);

    const char* object_name() const { return constants.name.text(); }
    ozField* field() const { return field_; }
    ozComplexLink* complexes() const { return complexes_; }
    // Hands the field or the complexes over; the object forgets them.
    ozField* take_field();
    ozComplexLink* take_complexes();
    ozResult load_result() const { return load_result_; }
    // The file the object was read from ("" for a generated one), for
    // reports.
    const char* file_name() const { return file_name_; }
    // The records a body that flies, a gun's object or a shooter needs and
    // its file left out are reported, naming the file and the record; the
    // body goes on with their defaults. Each record is reported once per
    // object, however many stations or subjects use it.
    // The aircraft block's records and the box of a body that flies.
    void check_flight() const;
    // A gun's throttle (the bullet speed), life and FCS (its range).
    void check_gun() const;
    // The FCS line (the weapon ranges) of a missile.
    void check_fcs() const;
    // A shooter's FCS, radar (what it can aim a missile at) and maximum
    // lock-on lines.
    void check_shooter() const;
    // The box of a body on the ground that weapons hit.
    void check_body() const;

    ozLinkNode link;
    ozAircraftConstans constants;
    ozAircraftInitial aircraft;
    ozPath path;
    ozFlag flag;
    ozPartLink parts;
    ozHardpointArray hardpoints;

private:
    ozField* field_ = nullptr;
    ozComplexLink* complexes_ = nullptr;
    // The missing records of a check in their report's words.
    void report_missing(uint32_t records, const char* use) const;

    ozResult load_result_ = oz_ok;
    char file_name_[128] = {};
    // The object file's own records read (the FCS line with its three
    // values, the box, radar and maximum lock-on lines), by their bits
    // above the aircraft block's; the records already reported.
    uint32_t read_ = 0;
    mutable uint32_t reported_ = 0;
};

// Objects are found by their name, the constants' name.
template <>
struct ozLinkAccess<ozObject> {
    static ozLinkNode& node(ozObject& element) { return element.link; }
    static const ozName& name(const ozObject& element) { return element.constants.name; }
};

// The mission's objects (and its armament objects).
class ozObjectLink : public ozLink<ozObject> {
public:
    ozObjectLink() : ozClass(ozk_object_link), ozLink<ozObject>(ozk_object_link) {}
};
