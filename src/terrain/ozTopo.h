// The paged terrain of a mission.
//
// - Height files: raw rectangles of signed 16-bit little-endian samples, one
//   per grid point, placed in the grid by their names
//   ("hill_-4_2_3x2.bin": column -4, row 2, 3 wide, 2 high).
// - The topography file: the field (grid, altitudes, window), the texture,
//   the two values that map heights onto texture coordinates, the centre
//   the height files are placed against and the list of height files.
// - The mesh: an n x n window of cells around the viewer, each cell p x p
//   grid squares drawn as one visible; cells that enter the window when the
//   viewer crosses a cell boundary are rebuilt into the ring slots of the
//   cells that left it.
// - The judge: the ground model's point and segment questions, answered on
//   small triangle patches built from the same vertex rule as the mesh, so
//   that what is hit is what is drawn.
//
// One global controller holds the terrain of the current mission:
//
//   g_topography.setup(file, &start, &objects, &geometries, &textures);
//   ...every frame: g_topography.update(&player_position);
//   ...ground model: if (ozTopography* t = g_topography.topography()) t->judge_point(&p, &height);
//   g_topography.release();
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozControll.h"
#include "foundation/ozJudge.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozTopography;
class ozTopographyChart;
class ozGeometrys;
class ozTexture;
class ozTextureLink;
class ozVisibleLink;

// ---------------------------------------------------------------------------
// Height files

// One height file in memory. Grid coordinates are kept within the 16-bit
// range: a file must lie within -32768 .. 32767 in both directions.
class ozBinaryTopography : public virtual ozClass {
public:
    ozBinaryTopography() : ozClass(ozk_binary_topography) {}
    // A copy holds its own samples.
    ozBinaryTopography(const ozBinaryTopography& other);
    ozBinaryTopography& operator=(const ozBinaryTopography& other);
    ~ozBinaryTopography();

    // "\t%s": the element line of the topography file's array.
    const char* format(int index);
    // One word, the file name: 0; anything else "@unknown".
    ozResult scan(const char* line);
    ozResult print(char* out);

    // Places the file against the centre and loads its samples: 0; an
    // unset name loads nothing (0); a name outside the grammar, a missing,
    // short or misplaced file "@unknown" (reported); no memory "@ng".
    ozResult setup(float center_x, float center_z, float spacing);
    // Inside the loaded rectangle (an unloaded file contains nothing).
    bool contains(int32_t x, int32_t z) const {
        return samples_ && x0_ <= x && x <= x1_ && z0_ <= z && z <= z1_;
    }
    // The sample at the grid point; 0 with a report when there is none.
    int16_t altitude(int32_t x, int32_t z) const;
    // The sample without checks (contains must hold).
    int16_t sample(int32_t x, int32_t z) const { return samples_[(z1_ - z) * width_ + (x - x0_)]; }
    // Frees the samples; 0.
    ozResult release();

    int16_t x0() const { return x0_; }
    int16_t z0() const { return z0_; }
    int16_t x1() const { return x1_; }
    int16_t z1() const { return z1_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t count() const { return count_; }
    bool is_loaded() const { return samples_ != nullptr; }

    ozName name;

private:
    void clear_rectangle();

    int16_t x0_ = 0;
    int16_t z0_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int16_t x1_ = 0;
    int16_t z1_ = 0;
    int32_t count_ = 0;
    int16_t* samples_ = nullptr;
};

// The height files of a topography ("topography_array: %d\n" and one line
// per file). The list order is the search order: the first file that
// covers a grid point answers for it.
class ozBinaryTopographyArray : public ozArray<ozBinaryTopography> {
public:
    ozBinaryTopographyArray() : ozClass(ozk_binary_topography_array) {}
    const char* format(int) override { return "topography_array: %d\n"; }

    // Every file's setup in order; the first failure is answered at once.
    ozResult setup(float center_x, float center_z, float spacing);
    // The height of the grid point, or the default where no file covers it
    // (also outside the 16-bit grid).
    float altitude(int32_t x, int32_t z, float fallback) const {
        const ozBinaryTopography* file = covering(x, z);
        return file ? float(file->sample(x, z)) : fallback;
    }
    // A loaded file holds the grid point.
    bool covers(int32_t x, int32_t z) const { return covering(x, z) != nullptr; }
    // Every file's release; 0.
    ozResult release();

private:
    // The first file that covers the grid point, or none.
    const ozBinaryTopography* covering(int32_t x, int32_t z) const {
        for (int32_t k = 0; k < count_; ++k)
            if (elements_[k].contains(x, z)) return &elements_[k];
        return nullptr;
    }
};

// ---------------------------------------------------------------------------
// Records of the topography file

// "texture_division: %d\n": texels per side of the terrain texture.
class ozTextureDivision : public ozValue, public virtual ozClass {
public:
    ozTextureDivision() : ozClass(ozk_texture_division), ozValue(128) {}
    const char* format(int) override { return "texture_division: %d\n"; }
    int32_t division() const { return int32_t(value_); }
};

// "water_line: %f\n": the texture row where the land ends and the sea
// begins.
class ozWaterLine : public ozFloatValue, public virtual ozClass {
public:
    ozWaterLine() : ozClass(ozk_water_link), ozFloatValue(1.0f) {}
    const char* format(int) override { return "water_line: %f\n"; }
};

// "topography_center:\t%f %f %f\n": the point the height files are placed
// against (x and z are used).
class ozTopographyCenter : public ozXyz, public virtual ozClass {
public:
    ozTopographyCenter() : ozClass(ozk_topography) {}
    const char* format(int) override { return "topography_center:\t%f %f %f\n"; }
};

// ---------------------------------------------------------------------------
// The judge

// A vertex of a patch.
struct ozTopographyVertex {
    float x, y, z;
};

// A rectangle of grid points with their vertices. x0, z0 are the corner on
// the start side of a segment and may be larger than x1, z1; the vertices
// are stored by rising z (outer) and rising x (inner).
class ozTopographyPatch {
public:
    ozTopographyPatch() = default;
    ozTopographyPatch(const ozTopographyPatch&) = delete;
    ozTopographyPatch& operator=(const ozTopographyPatch&) = delete;
    ~ozTopographyPatch() { delete[] vertices; }

    bool is(int32_t ax0, int32_t az0, int32_t ax1, int32_t az1) const {
        return x0 == ax0 && z0 == az0 && x1 == ax1 && z1 == az1;
    }

    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t x1 = 0;
    int32_t z1 = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;
    ozTopographyVertex* vertices = nullptr;
};

// The rectangle a search slot of the patch cache names.
struct ozPatchKey {
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    bool set = false;
    bool operator==(const ozPatchKey&) const = default;
};

// The base of the terrain: the field, the height files, the vertex rule and
// the ground questions with their cache of 32 patches.
class ozTopographyJudge : public ozJudge {
public:
    static constexpr int32_t patch_slots = 32;

    ozTopographyJudge();
    ozTopographyJudge(const ozTopographyJudge&) = delete;
    ozTopographyJudge& operator=(const ozTopographyJudge&) = delete;

    // A segment or point query against the ground: "@hit" (the answer's
    // point on the ground, at 0 over the sea), "@holiday", "@plus" above
    // and "@minus" below the field's altitudes (the answer at the base
    // altitude), another code with bit 1 when no triangle lies under the
    // query, "@ng" for a failure.
    ozResult judge(ozCrossVector& query, ozCrossAnswer& answer);
    // The ground height under the point: the field's point test first
    // ("@beyond_y1" above it, "@holiday" outside both its rectangle and
    // the height files, the height untouched), else the judge of a point
    // query, the height written.
    ozResult judge_point(const ozXyz* point, float* height);
    // The patch of the rectangle from the cache, made on a miss; none when
    // it could not be made.
    ozTopographyPatch* find_patch(int32_t x0, int32_t z0, int32_t x1, int32_t z1);
    // Every search slot empty, the ring index 0.
    void reset_cache();

    // The vertex of grid point (i, j): x and z jittered by the grid indices
    // (odd rows shifted by half a spacing), y from the height files with
    // the base altitude as default.
    void vertex(int32_t i, int32_t j, ozTopographyVertex& out) const {
        const double s = field.spacing;
        double x = double(i) * s + a0 + jitter(uint32_t(j) * 3u);
        if (j & 1) x += a2;
        const double z = double(j) * s + a0 + jitter(uint32_t(i) + uint32_t(j) * 2u);
        out.x = float(x);
        out.y = heights.altitude(i, j, field.initial_altitude);
        out.z = float(z);
    }
    // One draw of the jitter generator seeded with the seed, of amplitude a1.
    float jitter(uint32_t seed) const {
        const int32_t r = int32_t(seed * 52037u + 20993u) % 4096;
        return float(double(r) * a1 / 4096.0);
    }
    // The grid index of a coordinate, rounded toward minus infinity (false,
    // index untouched, for a value that is not a number or infinite; far
    // values are held within the 32-bit range).
    static bool grid_index(float v, float gap, int32_t& index);

    // Vertices computed for patches so far (a cache miss computes them).
    int64_t patch_vertices() const { return patch_vertices_; }

    ozField field;
    ozBinaryTopographyArray heights;
    ozRandom generator{0};
    float a0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

protected:
    // The block tables: 18 triangles over 4 x 4 vertices, for blocks
    // starting on an even and on an odd grid row. Triangles that are hit
    // move toward the front for later queries.
    int32_t block_even_[18][3];
    int32_t block_odd_[18][3];

private:
    friend class ozTopographyChart;
    ozResult mesh_judge(ozCrossVector& query, float gap, ozCrossAnswer& answer);
    // The triangles of one chart tried against the query: true when one
    // took it (result set), false to go on (result the last answer).
    bool try_chart(ozTopographyChart& chart, ozCrossVector& query, const ozXyz& reference, ozCrossAnswer& answer,
                   ozResult& result);

    ozTopographyPatch patches_[patch_slots];
    ozTopographyPatch* order_[patch_slots] = {};
    ozPatchKey keys_[patch_slots];
    int32_t ring_ = 0;
    int64_t patch_vertices_ = 0;
};

// The triangles of one query: a block of 4 x 4 vertices around a point with
// a shared block table, or a rectangle along a segment with its own list.
class ozTopographyChart : public virtual ozClass {
public:
    // A block around the grid point (ix, iz).
    ozTopographyChart(ozTopographyJudge& judge, int32_t ix, int32_t iz);
    // The rectangle from grid point (ix0, iz0) on the start side to
    // (ix1, iz1).
    ozTopographyChart(ozTopographyJudge& judge, int32_t ix0, int32_t iz0, int32_t ix1, int32_t iz1);
    ~ozTopographyChart();
    ozTopographyChart(const ozTopographyChart&) = delete;
    ozTopographyChart& operator=(const ozTopographyChart&) = delete;

    bool is_ready() const { return ready_ != 0; }
    ozTopographyPatch* patch() const { return patch_; }
    int32_t triangle_count() const { return count_; }
    int32_t* triangle(int32_t k) const { return triangles_ + 3 * k; }

private:
    int32_t ready_ = 0;
    ozTopographyJudge* judge_;
    ozTopographyPatch* patch_ = nullptr;
    int32_t count_ = 0;
    int32_t* triangles_ = nullptr;
    bool owned_ = false;
};

// ---------------------------------------------------------------------------
// The terrain

// A range of cells: low x, low z, high x, high z.
class ozCellArea : public virtual ozClass {
public:
    ozCellArea() : ozClass(ozk_area) {}
    ozCellArea(int32_t lx, int32_t lz, int32_t hx, int32_t hz)
        : ozClass(ozk_area), low_x(lx), low_z(lz), high_x(hx), high_z(hz) {}
    ozCellArea(const ozCellArea& other)
        : ozClass(ozk_area), low_x(other.low_x), low_z(other.low_z), high_x(other.high_x), high_z(other.high_z) {}
    ozCellArea& operator=(const ozCellArea& other) {
        low_x = other.low_x;
        low_z = other.low_z;
        high_x = other.high_x;
        high_z = other.high_z;
        return *this;
    }
    bool operator==(const ozCellArea& other) const {
        return low_x == other.low_x && low_z == other.low_z && high_x == other.high_x && high_z == other.high_z;
    }

    int32_t low_x = 0;
    int32_t low_z = 0;
    int32_t high_x = 0;
    int32_t high_z = 0;
};

class ozTopography : public ozTopographyJudge {
public:
    ozTopography();
    ~ozTopography();
    ozTopography(const ozTopography&) = delete;
    ozTopography& operator=(const ozTopography&) = delete;

    // Reads the topography file: every line offered to the field, the water
    // line, the texture division, the texture name, the centre and the
    // height-file array in that order; other lines are skipped. Always 0;
    // a missing field or height-file array (or one cut short) is reported
    // with the file's name and keeps its default.
    ozResult scan(ozHandle& handle);
    // Builds the mesh around the viewer: the height files, the terrain
    // object "@topography" (appended to the objects), the visibles drawn
    // with the named texture, every cell of the window. 0 or the failure.
    ozResult setup(const ozPosition* viewer, ozObjectLink* objects, ozGeometrys* geometries, ozTextureLink* textures);
    // Pages the window around the position: the cells that entered it are
    // rebuilt. A failed rebuild is answered and tried again next time.
    ozResult exec(const ozPosition* position);
    // Visibles left and deleted, height files unloaded, work area freed; 0.
    // The terrain object stays with the mission's objects.
    ozResult release();
    // Rebuilds cell (cx, cz) into its ring slot.
    ozResult set_cell(int32_t cx, int32_t cz);
    // Hides the cells whose box lies wholly outside the view of the view
    // x projection matrix, shows the others; answers how many are shown.
    // A hidden cell would give no pixel, so the picture stays the same.
    int32_t cull(const float* view_projection);

    // The ring slot of a cell: (cx mod n) + (cz mod n) n, remainders >= 0.
    int32_t slot_of(int32_t cx, int32_t cz) const;
    // The window around a position (cells by truncation toward zero).
    ozCellArea range_around(float x, float z) const;
    const ozCellArea& current_range() const { return range_; }
    ozVisibleLink* visibles() const { return visibles_; }
    ozObject* terrain_object() const { return object_; }
    ozTexture* texture() const { return texture_; }
    int32_t cells_rebuilt() const { return cells_rebuilt_; }

    // Asked before a setup: does the ground model hold an object's ground
    // field already? (Set by the ground model; none: it holds none.)
    static bool (*ground_field_held)();

    ozNameRecord texture_name{ozk_texture_name, "texture_name: %s\n"};
    ozTextureDivision texture_division;
    ozWaterLine water_line;
    ozTopographyCenter center;

private:
    ozResult check_field() const;
    void clear_mesh();

    ozTexture* texture_ = nullptr;
    ozVisibleLink* visibles_ = nullptr;
    ozObject* object_ = nullptr;
    int32_t window_first_ = 0;
    int32_t window_last_ = 0;
    float cell_size_ = 0.0f;
    ozCellArea range_;
    int32_t side_ = 0;
    int32_t work_count_ = 0;
    // Per entry: x, y, z, u, v.
    float* work_ = nullptr;
    int32_t cell_limit_ = 0;
    int32_t cells_rebuilt_ = 0;
    // Per ring slot: the box of the cell's points (low x, y, z, high x, y, z).
    float* boxes_ = nullptr;
};

// ---------------------------------------------------------------------------
// The controller

class ozTopographyControll : public virtual ozClass {
public:
    ozTopographyControll() : ozClass(ozk_topography_conrtoll) {}
    // Reports a topography that the mission did not give back.
    ~ozTopographyControll();
    ozTopographyControll(const ozTopographyControll&) = delete;
    ozTopographyControll& operator=(const ozTopographyControll&) = delete;

    // Makes the terrain from the open topography file and builds it around
    // the viewer: 0, or the failure (the terrain then stays held until the
    // release). A second setup is refused.
    ozResult setup(ozHandle& handle, const ozPosition* viewer, ozObjectLink* objects, ozGeometrys* geometries,
                   ozTextureLink* textures);
    // Releases and destroys the terrain held, if any. 0.
    ozResult release();
    // Pages the terrain around the position; 0 without a terrain.
    ozResult update(const ozPosition* position);
    // The terrain's cells outside the view hidden (see ozTopography::cull).
    void cull(const float* view_projection) {
        if (topography_) topography_->cull(view_projection);
    }
    bool is_held() const { return topography_ != nullptr; }
    // The terrain the ground model judges against, or none.
    ozTopography* topography() const { return topography_; }

private:
    ozTopography* topography_ = nullptr;
};

extern ozTopographyControll g_topography;
