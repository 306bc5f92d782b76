// Parts: one shape of an object, a shared geometry placed by an offset
// frame, with a name, a flag word, a render mode and two further frames
// (minimum and maximum). Parts come from part files, one part per file, or
// are generated with a grid geometry.
//
//   ozHandle file(path, "wing.txt", "r");
//   ozPart* part = new ozPart(file, path, "wing.txt", &object_name, geometries);
//   if (is_global_failure()) ...            // the read failed and was reported
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

// Flag bits of a part.
constexpr uint32_t oz_part_marked = 0x00000001u;  // the geometry was ready when taken
constexpr uint32_t oz_part_right = 0x00000020u;   // "@right" in the name: a mirrored twin
constexpr uint32_t oz_part_mirror = 0x00000040u;  // the object's box is symmetric over it
constexpr uint32_t oz_part_state_bits = 0x00000007u;
constexpr uint32_t oz_flag_offset = 0x00008000u;  // "@offset": bounds through the offset frame

// The render-mode keywords of data files: the drawing layer's table and its
// lookup, reached through the process's globals (the drawing layer lies
// above this one).
struct ozRenderModeTable {
    const ozKeyword* rows;
    int count;
    // The word of a keyword; 0, with a report, for an unknown one.
    uint32_t (*lookup)(const char* keyword);
};
extern const ozRenderModeTable g_render_modes;

// The frames of a part beside its offset, with the offset's twelve fields.
class ozMaximum : public ozOffset {
public:
    ozMaximum() : ozClass(ozk_maximum) {}
    const char* format(int) override { return "maximum:\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n"; }
};

class ozMinimum : public ozOffset {
public:
    ozMinimum() : ozClass(ozk_minimum) {}
    const char* format(int) override { return "minimum:\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n"; }
};

class ozRangedOffset : public virtual ozClass {
public:
    ozRangedOffset() : ozClass(ozk_ranged_offset) {}
    virtual ~ozRangedOffset() = default;

    ozMaximum maximum;
    ozOffset offset;
    ozMinimum minimum;
};

class ozPartFilename : public ozName {
public:
    ozPartFilename() : ozClass(ozk_part_filename) {}
    const char* format(int) override { return "part_filename: %s\n"; }
};

class ozGeometryFilename : public ozName {
public:
    ozGeometryFilename() : ozClass(ozk_geometry_filename) {}
    const char* format(int) override { return "geometry_filename: %s\n"; }
};

// A name record that keeps only the render-mode word of its keyword, so
// that it can be read any number of times ("name: %s\n").
class ozKindName : public ozName {
public:
    ozKindName() : ozClass(ozk_kind_name) {}
    // One keyword: its word (0, reported, for an unknown one), 0. Without a
    // keyword the empty one is looked up and the answer is "@unknown".
    ozResult scan(const char* line) override;
    // The keyword of the word's row.
    ozResult save(ozHandle& handle);

    uint32_t word() const { return word_; }
    void set_word(uint32_t word) { word_ = word; }

protected:
    uint32_t word_ = 0;
};

// The render mode of a part ("render:\t%s\n"), "@default" at first.
class ozRender : public ozKindName {
public:
    ozRender() : ozClass(ozk_render) { reset(); }
    ~ozRender() override { reset(); }
    const char* format(int) override { return "render:\t%s\n"; }
    void reset() { word_ = 0x30000000u; }
};

class ozPart : public ozRangedOffset {
public:
    // Reads the part from the open part file; a failed read sets the global
    // failure word. The object's name is accepted for the reader's sake.
    ozPart(ozHandle& handle, const char* directory, const char* part_file, const ozName* object_name,
           ozGeometrys& geometries);
    // A generated part with a grid geometry of rows x columns points named
    // after it (none for a zero count).
    ozPart(const char* part_name, int32_t rows, int32_t columns, ozGeometrys& geometries);
    ozPart(const ozPart&) = delete;
    ozPart& operator=(const ozPart&) = delete;
    ~ozPart() override;

    // Forgets the geometry (the list keeps it).
    virtual void clear() { geometry_ = nullptr; }

    // Reads the rest of the open part file: 0, or "@ng" with a report (also
    // for a file that gives neither a name nor a geometry).
    ozResult load(ozHandle& handle, const char* directory, const char* part_file, const ozName* object_name,
                  ozGeometrys& geometries);
    // Writes the part file through the handle, or through a save handle on
    // the private root with the part's path and file name when none is
    // given: 0, or "@ng" when it could not be opened or written. A part
    // whose file did not read whole is not written to a file of its own
    // (logged, 0).
    ozResult save(ozHandle* handle);
    // Its file was read to the end with every line.
    bool is_whole() const { return whole_; }

    // 1 for "@default" and "@part"; else the geometry's count (0 without).
    int32_t count(int32_t kind);
    // The box of the geometry, through the offset frame with "@offset" (the
    // box of all eight turned corners); "@ng" and a cleared area without a
    // geometry.
    ozResult bounds(ozArea& area);
    ozResult center(ozXyz& point);
    bool is_marked() const { return (flag.get() & oz_part_marked) != 0; }
    ozXyz* point_at(int32_t flat) const { return geometry_ ? geometry_->point_at(flat) : nullptr; }
    ozGeometry* geometry() const { return geometry_; }
    // The answer of the constructor's read.
    ozResult load_result() const { return load_result_; }

    ozLinkNode link;
    ozPath path;
    ozPartFilename part_filename;
    ozFlag flag;
    ozName name;
    ozRender render;
    ozGeometryFilename geometry_filename;

private:
    ozResult take_geometry(ozHandle& file, ozGeometrys& geometries);

    ozGeometry* geometry_ = nullptr;
    ozResult load_result_ = oz_ok;
    bool whole_ = true;
};

// The parts of an object in file order.
class ozPartLink : public ozLink<ozPart> {
public:
    ozPartLink() : ozClass(ozk_part_link), ozLink<ozPart>(ozk_part_link) {}
};
