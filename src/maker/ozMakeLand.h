// Landforms of the world maker: the parameters read from a landform file or
// an "@map" line, the generated grid of points, and what is placed on it -
// facilities (box buildings, single or in matrices) and landscapes
// (rectangles of the terrain drawn with a texture of their own).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "foundation/ozControll.h"
#include "foundation/ozGeom.h"
#include "foundation/ozMath.h"
#include "foundation/ozObj.h"
#include "maker/ozMake.h"
#include "terrain/ozTopo.h"

// ---------------------------------------------------------------------------
// One-value records of the landform file

// A word with a format and a kind of its own ("seed: %d\n").
class ozMakeWord : public ozValue, public virtual ozClass {
public:
    ozMakeWord(int32_t kind, const char* format, int32_t initial)
        : ozClass(kind), ozValue(uint32_t(initial)), format_(format) {}
    const char* format(int) override { return format_; }
    int32_t value() const { return int32_t(get()); }

private:
    const char* format_;
};

// A float with a format and a kind of its own ("peak_slant: %f\n").
class ozMakeFloat : public ozFloatValue, public virtual ozClass {
public:
    ozMakeFloat(int32_t kind, const char* format, float initial)
        : ozClass(kind), ozFloatValue(initial), format_(format) {}
    const char* format(int) override { return format_; }

private:
    const char* format_;
};

class ozSeed : public ozMakeWord {
public:
    ozSeed() : ozClass(ozk_seed), ozMakeWord(ozk_seed, "seed: %d\n", 0) {}
};
class ozPeak : public ozMakeWord {
public:
    ozPeak() : ozClass(ozk_peak), ozMakeWord(ozk_peak, "peak: %d\n", 0) {}
};
class ozPeakRadius : public ozMakeWord {
public:
    ozPeakRadius() : ozClass(ozk_peak_radius), ozMakeWord(ozk_peak_radius, "peak_radius: %d\n", 10) {}
};
class ozPeakMinimum : public ozMakeFloat {
public:
    ozPeakMinimum() : ozClass(ozk_peak_minimum), ozMakeFloat(ozk_peak_minimum, "peak_minimum: %f\n", 0.0f) {}
};
class ozPeakMaximum : public ozMakeFloat {
public:
    ozPeakMaximum() : ozClass(ozk_peak_maximum), ozMakeFloat(ozk_peak_maximum, "peak_maximum: %f\n", 0.0f) {}
};
class ozPeakSlant : public ozMakeFloat {
public:
    ozPeakSlant() : ozClass(ozk_peak_slant), ozMakeFloat(ozk_peak_slant, "peak_slant: %f\n", 0.0f) {}
};
class ozOutputFilename : public ozNameRecord {
public:
    ozOutputFilename()
        : ozClass(ozk_output_filename), ozNameRecord(ozk_output_filename, "output_filename:\t%s\n") {}
};

// ---------------------------------------------------------------------------
// Locations: grid points whose height is given

class ozLocation : public ozStoreable, public virtual ozClass {
public:
    ozLocation() : ozClass(ozk_location) {}
    ozLocation(const ozLocation& other) : ozClass(other), ozStoreable(other) { *this = other; }
    ozLocation& operator=(const ozLocation& other) {
        i = other.i;
        j = other.j;
        height = other.height;
        return *this;
    }
    const char* format(int) override { return "location: %d %d %f\n"; }
    // All three items, else "@unknown".
    ozResult scan(const char* line) override;

    ozLinkNode link;
    int32_t i = 0;
    int32_t j = 0;
    float height = 0.0f;
};

class ozLocationLink : public ozLink<ozLocation> {
public:
    ozLocationLink() : ozClass(ozk_location_link), ozLink<ozLocation>(ozk_location_link) {}
};

// ---------------------------------------------------------------------------
// The grid of one generation

struct ozLandformPoint {
    uint32_t flags = 0;  // bit 0: a peak ring touched the point
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 1.0f;
    float v = 1.0f;
};

// N x N points (N = parts per side x polygons per part + 1); point (i, j)
// is element i x N + j, i along x and j along z. Odd j rows are taken as
// lying half a spacing further along x (the hexagonal steps).
class ozLandformMatrix {
public:
    ozLandformMatrix(int32_t parts, int32_t polygons, int32_t seed);
    ozLandformMatrix(const ozLandformMatrix&) = delete;
    ozLandformMatrix& operator=(const ozLandformMatrix&) = delete;

    // Allocates the points: false (nothing held) when the grid is too large.
    bool allocate();
    bool is_inside(int32_t i, int32_t j) const { return i >= 0 && i < side && j >= 0 && j < side; }
    // Point (i, j); none with a report for an index outside the grid.
    ozLandformPoint* at(int32_t i, int32_t j);
    ozLandformPoint& point(int32_t i, int32_t j) { return points_[size_t(i) * size_t(side) + size_t(j)]; }
    const ozLandformPoint& point(int32_t i, int32_t j) const {
        return points_[size_t(i) * size_t(side) + size_t(j)];
    }
    const ozLandformPoint& point(int32_t index) const { return points_[size_t(index)]; }

    // One hexagonal step in direction d (0 .. 5), clamped into the grid.
    void step(int32_t& i, int32_t& j, int d) const;
    // The next draw times a / 4096.
    float spread(float amplitude);
    // trunc(draw x m / 4096); m below 1 is reported and taken as 1.
    int32_t range(int32_t m);

    const int32_t parts;       // n
    const int32_t polygons;    // p
    const int32_t side;        // N
    const int32_t part_side;   // p + 1
    const int64_t count;       // N x N

private:
    std::unique_ptr<ozLandformPoint[]> points_;
    ozRandom random_;
};

// ---------------------------------------------------------------------------
// Landscapes

class ozLandscape : public ozStoreable, public virtual ozClass {
public:
    ozLandscape() : ozClass(ozk_landscape) {}
    ozLandscape(const ozLandscape& other) : ozClass(other), ozStoreable(other) { *this = other; }
    // Copies the record, the triangles and the point table.
    ozLandscape& operator=(const ozLandscape& other);

    const char* format(int) override { return "landscape: %s  %f %f %f %f  %s\n"; }
    // All six fields: the name, then the texture name set; "@unknown" for
    // fewer, else the answer of the first setting that fails.
    ozResult scan(const char* line) override;

    // Strictly inside the rectangle.
    bool contains(float x, float z) const { return x0 < x && x < x1 && z0 < z && z < z1; }
    // Appends a triangle of three grid indices: 0, or "@ng" without memory.
    ozResult add_surface(int32_t a, int32_t b, int32_t c);
    // Builds the point table (the distinct indices in order of first use):
    // 0, or "@ng" (a second run is reported).
    ozResult exec();
    // The position of the grid index in the table, or -1 with a report.
    int32_t index(int32_t reference) const;
    // The landscape's part and geometry files, named "<name><number>", and
    // its line in the object file: 0, or "@ng" when a file did not open.
    ozResult output(const ozLandformMatrix& matrix, ozMakeHandle& object, const char* directory, int32_t number);

    int32_t triangle_count() const { return int32_t(triangles_.size()); }
    int32_t point_count() const { return int32_t(table_.size()); }

    ozLinkNode link;
    ozName name;
    float x0 = 0.0f;
    float x1 = 0.0f;
    float z0 = 0.0f;
    float z1 = 0.0f;
    ozName texture_name;

private:
    std::vector<std::array<int32_t, 3>> triangles_;
    std::vector<int32_t> table_;
    // Grid index -> position in the table + 1 (0: not in the table).
    std::vector<int32_t> positions_;
    bool executed_ = false;
};

class ozLandscapeLink : public ozLink<ozLandscape> {
public:
    ozLandscapeLink() : ozClass(ozk_landscape_link), ozLink<ozLandscape>(ozk_landscape_link) {}
    // Every landscape's exec, then every landscape's output with its list
    // position; both answer 0.
    ozResult exec();
    ozResult output(const ozLandformMatrix& matrix, ozMakeHandle& object, const char* directory);
};

// ---------------------------------------------------------------------------
// Facility files: the unit cubes the facilities are drawn from

extern const ozKeyword facility_type_table[4];
enum ozFacilityType : int32_t {
    oz_facility_undefine = 0,
    oz_facility_diagonal = 1,
    oz_facility_fill = 2,
    oz_facility_plank = 3,
};

class ozFacilityFile : public virtual ozClass {
public:
    ozFacilityFile() : ozClass(ozk_facility_file) {}

    // The type, then its parameters from the parameter text: "brick:64"
    // (texture, division) for diagonal and plank, "80:80:80" (red, green,
    // blue in hexadecimal) for fill. 0, or "@unknown" after a report.
    ozResult set(int32_t type, const char* text);
    // The same type and the parameters that type uses.
    bool same(const ozFacilityFile& other) const;
    // The geometry file's name, in the folder facility beside the
    // landform's ("..\facility\fill_808080_geo.txt"): 0, or "@unknown"
    // (nothing written) for a type of no file or parameters that were
    // refused.
    ozResult file_name(char* out, size_t size) const;
    // Writes the cube's geometry file into the directory: 0, or "@unknown".
    ozResult output(const char* directory) const;

    ozLinkNode link;
    int32_t type = 0;
    int32_t parameter[3] = {0, 0, 0};

private:
    bool valid_ = false;
};

// The geometry file's name of a facility of that type and parameter text.
ozResult facility_file_name(int32_t type, const char* text, char* out, size_t size);

// The distinct facility files of a landform, in the order first met.
class ozFacilityFileLink : public ozLink<ozFacilityFile> {
public:
    ozFacilityFileLink() : ozClass(ozk_facility_file_link), ozLink<ozFacilityFile>(ozk_facility_file_link) {}
    // Registers the file unless an equal one is: 0, "@ng" without memory.
    ozResult enter(int32_t type, const char* text);
    // Writes every file in order; the first failure ends it and is answered.
    ozResult output(const char* directory);
};

// ---------------------------------------------------------------------------
// Facilities

// One box building: "\t%s\t%f %f\t%f %f\t%f %f\t%s %s\n" (name, x0 x1, y0
// y1, z0 z1, type keyword, parameter text).
class ozFacility : public ozStoreable, public virtual ozClass {
public:
    ozFacility() : ozClass(ozk_facility) {}
    ozFacility(const ozFacility& other) : ozClass(other), ozStoreable(other) { *this = other; }
    ozFacility& operator=(const ozFacility& other);

    const char* format(int) override { return "\t%s\t%f %f\t%f %f\t%f %f\t%s %s\n"; }
    // All nine fields with a known type and parameters its type accepts:
    // 0; fewer fields "@unknown"; a type or parameters refused are reported
    // and answer "@unknown".
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    bool is_solid() const { return box.p0.y < box.p1.y; }
    // Its part file and its line in the object file (nothing when not
    // solid); the facility file is registered.
    void output(ozMakeHandle& object, const char* directory, ozFacilityFileLink& registry);

    ozName name;
    ozArea box;
    int32_t type = 0;
    ozName parameter;
};

// A list of facilities ("facilities:\t%d\n" and one line each).
class ozFacilityArray : public ozArray<ozFacility> {
public:
    ozFacilityArray() : ozClass(ozk_facility_array) {}
    ozFacilityArray& operator=(ozFacilityArray&& other) noexcept {
        ozArray<ozFacility>::operator=(std::move(other));
        return *this;
    }

    const char* format(int) override { return "facilities:\t%d\n"; }
    // Exactly one number, not negative: 0; else "@unknown".
    ozResult scan_header(const char* line) override;
    // "complex: %d\n" with the number of solid facilities, then each
    // facility's part; answers that number.
    int32_t output(ozMakeHandle& object, const char* directory, ozFacilityFileLink& registry);

    ozLinkNode link;
};

class ozFacilityArrayLink : public ozLink<ozFacilityArray> {
public:
    ozFacilityArrayLink() : ozClass(ozk_facility_array_link), ozLink<ozFacilityArray>(ozk_facility_array_link) {}
    // Every array's output, then the registered facility files into the
    // same directory; answers the sum of the arrays' counts.
    int32_t output(ozMakeHandle& object, const char* directory);

    ozFacilityFileLink files;
};

// A grid of boxes over a block of cells with one height per cell: line 0
// "facility_matrix:\t%s  %f %f %f  %d %d  %f %f  %f %f %f  %s %s\n" (name,
// origin, columns, rows, cell widths x and z, footprint low and high,
// height fraction, type, parameter text), then one line of "\t%f" values
// per row, the first line for the row farthest along z.
class ozFacilityMatrix : public ozStoreable, public virtual ozClass {
public:
    ozFacilityMatrix() : ozClass(ozk_facility_matrix) {}
    ozFacilityMatrix(const ozFacilityMatrix& other) : ozClass(other), ozStoreable(other) { *this = other; }
    ozFacilityMatrix& operator=(const ozFacilityMatrix& other);
    ~ozFacilityMatrix() override;

    const char* format(int index) override;
    ozResult scan_line(const char* line, int index) override;
    ozResult scan(const char* line) override { return scan_line(line, 0); }
    // Line `index` of the record into out (256 bytes).
    ozResult print_line(char* out, int index);
    // A new facility array with one jittered box per cell, or none.
    ozFacilityArray* spread() const;

    float height_at(int32_t row, int32_t column) const {
        return heights_[size_t(row) * size_t(columns) + size_t(column)];
    }

    ozLinkNode link;
    ozName name;
    int32_t type = 0;
    ozName parameter;
    ozXyz origin;
    int32_t columns = 0;
    int32_t rows = 0;
    float width_x = 0.0f;
    float width_z = 0.0f;
    float footprint_low = 0.4f;
    float footprint_high = 0.8f;
    float height_fraction = 1.0f;

private:
    float* heights_ = nullptr;
};

class ozCity : public ozLink<ozFacilityMatrix> {
public:
    ozCity() : ozClass(ozk_city), ozLink<ozFacilityMatrix>(ozk_city) {}
    // Every matrix spread and its array appended to the list: 0, or "@ng"
    // (no list, or a matrix that could not be spread; the rest is not).
    ozResult spread(ozFacilityArrayLink* arrays);
};

// ---------------------------------------------------------------------------
// The landform

class ozLandform : public virtual ozClass {
public:
    // Reads the landform file in the directory (through the data roots)
    // and, when its parameters pass the check, generates it.
    ozLandform(const char* directory, const ozLandformFilename& file);
    // Reads the "@map" line's fields and, when they pass, generates.
    explicit ozLandform(const char* command_line);
    // Logs "landform end".
    ~ozLandform();
    ozLandform(const ozLandform&) = delete;
    ozLandform& operator=(const ozLandform&) = delete;

    // The parameter check: 0, or "@unknown" after the report of the first
    // test that fails.
    ozResult check();
    // The generation and the output files.
    ozResult exec();
    // Hands a terrain triangle to the landscape of that number: 0, or "@ng"
    // when there is none.
    ozResult add_landscape_surface(int32_t a, int32_t b, int32_t c, int32_t number);

    // What construction came to: 0 after a generation, else the failure.
    ozResult result() const { return result_; }

    ozNonStoreablePath directory;
    ozLandformFilename landform_filename;
    ozNameRecord topography_filename{ozk_topography_filename, "topography_filename:\t%s\n"};
    ozField field;
    ozTextureDivision texture_division;
    ozWaterLine water_line;
    ozFlag flag;
    ozSeed seed;
    ozPeak peak;
    ozPeakMinimum peak_minimum;
    ozPeakMaximum peak_maximum;
    ozPeakSlant peak_slant;
    ozPeakRadius peak_radius;
    ozLocationLink locations;
    ozLandscapeLink landscapes;
    ozFacilityArrayLink facilities;
    ozCity city;
    ozOutputFilename output_filename;

private:
    ozResult load(ozHandle& handle);
    void set_coordinates(ozLandformMatrix& m) const;
    bool check_grid(const ozLandformMatrix& m) const;
    void raise_peaks(ozLandformMatrix& m);
    void add_ring(ozLandformMatrix& m, int32_t ci, int32_t cj, int32_t r, double height) const;
    ozResult set_topography(ozLandformMatrix& m);
    void set_locations(ozLandformMatrix& m);
    void clamp(ozLandformMatrix& m) const;
    void shade(ozLandformMatrix& m) const;
    void output(const ozLandformMatrix& m);
    void output_part(const ozLandformMatrix& m, const char* directory, const char* base, int32_t a, int32_t b,
                     ozArea& box, bool& box_set);

    ozResult result_ = oz_ng;
};
