// The mesh model shared by drawing, editing and collision: points in chained
// arrays, triangles (surfaces) of three corners in chained arrays, planar
// texture maps, and corners that join a point to a map and carry the point's
// texture coordinate under that map. Also the small geometric value classes
// (lines, boxes, fingers) and the mission's list of geometries shared by name.
//
// A geometry is read from its file (point and surface rows hold indexes),
// then set up once: every surface's packed point references become corners,
// and the corners of real maps get their texture coordinates.
//
//   ozGeometrys list;
//   ozGeometry* geometry = nullptr;
//   ozResult r = ozGeometry::open(list, "models", "jet.txt", &geometry);
//   if (r == oz_empty) {                          // new to the list: read it
//       ozHandle handle("models", "jet.txt", "r");
//       r = handle.is_open() ? geometry->load(handle) : oz_ng;
//   }
//   if (oz_failed(r) || !geometry->is_ready()) ...
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozMath.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozMap;
class ozPoint;
class ozCorner;
class ozSurface;
class ozPointArray;
class ozSurfaceArray;
class ozGeometry;

// Flag bits of a geometry.
constexpr uint32_t oz_geometry_ready = 0x00000001u;
constexpr uint32_t oz_geometry_addresses = 0x00000002u;
constexpr uint32_t oz_geometry_corners = 0x00000004u;
constexpr uint32_t oz_geometry_state_bits = 0x00000007u;
constexpr uint32_t oz_geometry_static = 0x00ff0000u;
constexpr uint32_t oz_geometry_shape_mask = 0x0f000000u;
constexpr uint32_t oz_geometry_fill = 0x0d000000u;
constexpr uint32_t oz_geometry_closed = 0x80000000u;

// The "none" word: no map in a map word or a corner, no point in a packed
// reference or a corner slot. Files write it as "ffffffff".
constexpr uintptr_t oz_none_word = ~uintptr_t(0);
// The no-map value of corners and map words, as a map pointer.
inline ozMap* no_map() {
    return reinterpret_cast<ozMap*>(oz_none_word);
}

// Packed point references: the position of a point array in its chain in
// the high 16 bits, the index in that array in the low 16 bits.
constexpr uint32_t oz_no_point_ref = 0xffffffffu;
inline uint32_t pack_point_ref(uint32_t array_number, uint32_t index) {
    return (array_number << 16) | (index & 0xffffu);
}
inline uint32_t packed_array_number(uint32_t ref) {
    return ref >> 16;
}
inline uint32_t packed_index(uint32_t ref) {
    return ref & 0xffffu;
}

// 1 for "@fiber", "@cage", "@fan"; 2 for "@stair", "@rim", "@rectangle"; 3 for
// "@polyhedron", "@triangle", "@text"; 0 otherwise.
int shape_kind_group(int32_t kind);

// ---------------------------------------------------------------------------
// Small value classes

// The base of geometries, maps, points, corners, surfaces and editor classes.
class ozConnector : public ozRefer {
public:
    ozConnector() : ozClass(ozk_connector) {}
    virtual ~ozConnector() = default;
};

// Two points, zero after construction.
class ozLine : public virtual ozClass {
public:
    ozLine() : ozClass(ozk_line) {}
    ozLine(const ozLine& other) : ozClass(other), p0(other.p0), p1(other.p1) {}
    ozLine& operator=(const ozLine& other) {
        assign(other);
        return *this;
    }
    virtual ~ozLine() = default;

    void clear() {
        p0.zero();
        p1.zero();
    }
    void assign(const ozLine& other) {
        p0.assign(other.p0);
        p1.assign(other.p1);
    }

    ozXyz p0;
    ozXyz p1;
};

// An axis-aligned box: the line's first point is the minimum corner, the
// second the maximum corner.
class ozArea : public ozLine {
public:
    ozArea() : ozClass(ozk_area) {}
    ozArea(const ozXyz& minimum, const ozXyz& maximum) : ozClass(ozk_area) {
        p0.assign(minimum);
        p1.assign(maximum);
    }
    ozArea(const ozArea& other) : ozClass(other), ozLine(other) {}
    ozArea& operator=(const ozArea& other) {
        assign(other);
        return *this;
    }

    ozXyz& minimum() { return p0; }
    ozXyz& maximum() { return p1; }
    const ozXyz& minimum() const { return p0; }
    const ozXyz& maximum() const { return p1; }

    // Both corners at the point.
    void set_point(const ozXyz& point) {
        p0.assign(point);
        p1.assign(point);
    }
    // Moves a corner coordinate only where the point lies strictly outside.
    void extend(const ozXyz& point);
    // minimum <= point <= maximum on every axis, bounds included; a NaN
    // coordinate is never inside.
    bool contains(const ozXyz& point) const;
};

class ozTwoFinger : public virtual ozClass {
public:
    ozTwoFinger() : ozClass(ozk_two_finger) {}
    ozTwoFinger(const ozTwoFinger& other) = default;
    ozTwoFinger& operator=(const ozTwoFinger& other) = default;
    virtual ~ozTwoFinger() = default;

    ozXyz first;
    ozXyz second;
};

class ozThreeFinger : public ozTwoFinger {
public:
    ozThreeFinger() : ozClass(ozk_three_finger) {}
    ozThreeFinger(const ozThreeFinger& other) = default;
    ozThreeFinger& operator=(const ozThreeFinger& other) = default;

    ozXyz third;
};

// An edge of a surface as the editor walks it: the start point, the surface
// on its right (the one whose corner order runs from start to end) and the
// end point, always set together.
class ozEdge : public virtual ozClass {
public:
    ozEdge() : ozClass(ozk_edge) {}
    ozEdge(ozPoint* s, ozSurface* f, ozPoint* e) : ozClass(ozk_edge), start(s), surface(f), end(e) {}
    ozEdge(const ozEdge& other) : ozClass(other), start(other.start), surface(other.surface), end(other.end) {}
    ozEdge& operator=(const ozEdge& other) {
        set(other.start, other.surface, other.end);
        return *this;
    }

    void set(ozPoint* s, ozSurface* f, ozPoint* e) {
        start = s;
        surface = f;
        end = e;
    }
    void clear() { set(nullptr, nullptr, nullptr); }
    // All three words are there.
    bool is_set() const { return start && surface && end; }

    ozPoint* start = nullptr;
    ozSurface* surface = nullptr;
    ozPoint* end = nullptr;
};

// ---------------------------------------------------------------------------
// Maps

// A planar texture map given by three points in space: origin has the
// texture coordinate (0, 0), u (1, 0) and v (0, 1).
class ozMap : public ozConnector {
public:
    ozMap() : ozClass(ozk_map) {}
    ozMap(const ozMap& other) : ozClass(other), ozConnector(other), origin(other.origin), u(other.u), v(other.v) {}
    ozMap& operator=(const ozMap& other) {
        copy(other);
        return *this;
    }
    ~ozMap() override;

    // A new map with the other's three points, counted in "edit_area" while
    // it lives (the editor's maps).
    static ozMap* duplicate(const ozMap& other);
    // The three points of the other map.
    void copy(const ozMap& other) {
        origin.assign(other.origin);
        u.assign(other.u);
        v.assign(other.v);
    }

    const ozXyz& origin_point() const { return origin; }
    const ozXyz& u_axis() const { return u; }
    const ozXyz& v_axis() const { return v; }
    int32_t count(int32_t kind) const { return kind == ozk_default || kind == ozk_map ? 1 : 0; }

    // The block from the handle's current "map:" line on: three lines read
    // as origin, u and v (a missing line leaves the rest zero); 0.
    ozResult load(ozHandle& handle);
    // "map:" and the three point lines; "@ng" when a line cannot be written.
    ozResult save(ozHandle& handle);

    ozLinkNode link;
    ozXyz origin;
    ozXyz u;
    ozXyz v;

private:
    bool counted_ = false;
};

// The geometry's maps in file order.
class ozMapLink : public ozLink<ozMap> {
public:
    ozMapLink() : ozClass(ozk_map), ozLink<ozMap>(ozk_map) {}

    // The map named by the surface's map word as an index: no_map() for -1,
    // null past the end of the chain.
    ozMap* map_at(const ozSurface& surface);
    // The position of the surface's map in the chain; -1 when it has none or
    // its word is not a map of the chain (a colour in a "@fill" geometry).
    int32_t map_index(const ozSurface& surface) const;
    // The map before the given one (null for the first, a null map or one
    // that is not a member).
    ozMap* previous_map(ozMap* map) const;
};

// ---------------------------------------------------------------------------
// Corners and points

// The pair (point, map) with the point's texture coordinate under the map.
// Surfaces that meet at a point and share a map share its corner.
class ozCorner : public ozConnector {
public:
    ozCorner() : ozClass(ozk_corner) {}
    ozCorner(const ozCorner&) = delete;
    ozCorner& operator=(const ozCorner&) = delete;

    // The map pointer, null, or no_map().
    ozMap* map() const { return map_; }
    ozPoint* point() const { return point_; }
    ozUv& uv() { return uv_; }
    const ozUv& uv() const { return uv_; }
    void set_map(ozMap* map) { map_ = map; }
    void set_point(ozPoint* point) { point_ = point; }

    ozLinkNode link;

private:
    ozMap* map_ = nullptr;
    ozPoint* point_ = nullptr;
    ozUv uv_;
};

// The corners that use a point.
class ozCornerLink : public ozLink<ozCorner> {
public:
    ozCornerLink() : ozClass(ozk_corner), ozLink<ozCorner>(ozk_corner) {}
};

// A point of a geometry: its position and its corners (at most one per map
// in normal use).
class ozPoint : public ozConnector {
public:
    ozPoint() : ozClass(ozk_point) {}
    // A copy is at the same position and has no corners of its own.
    ozPoint(const ozPoint& other) : ozClass(other), ozConnector(other), position(other.position) {}
    ozPoint& operator=(const ozPoint& other) {
        position.assign(other.position);
        return *this;
    }
    // Moving hands the corners over to this point.
    ozPoint& operator=(ozPoint&& other) noexcept;

    // Reads "\t%f %f %f %f %f\n": three values set the position; five also
    // give the point a corner of the null map carrying (u, v). Any other
    // count is reported, "@unknown".
    ozResult scan(const char* line);
    // The point's row: with its first corner's texture coordinate when the
    // geometry being saved is "@static" or has no map (and the point has a
    // corner), else the position alone.
    ozResult print(char* out);

    const ozXyz& get_position() const { return position; }
    ozCorner* first_corner() const { return corners.first(); }
    bool has_no_corners() const { return corners.is_empty(); }
    bool check_corners() const { return corners.check(); }
    // The first corner whose map equals the map word, or null.
    ozCorner* find_corner(const ozMap* map) const;
    // Joins a corner to this point (see the geometry file's five-value rows).
    ozResult attach_corner(ozCorner* corner);
    // Clears the corner's point and takes it out of this point's list.
    ozResult remove_corner(ozCorner* corner);
    // Deletes every corner of the list (their point cleared first).
    void detach_corners();
    // This position minus the other's; a null other gives zero, "@unknown".
    ozResult difference(const ozPoint* other, ozXyz& out) const;
    // Over this point's corners of the map, their uses in the array/chain.
    int32_t map_use_count(const ozSurfaceArray& array, const ozMap* map) const;
    int32_t map_use_count_in_chain(const class ozSurfaceArrayLink* chain, const ozMap* map) const;
    int32_t count(int32_t kind) const { return kind == ozk_default || kind == ozk_point ? 1 : 0; }

    ozXyz position;
    ozCornerLink corners;
};

class ozPointArray : public ozArray<ozPoint> {
public:
    ozPointArray() : ozClass(ozk_point_array) {}
    const char* format(int) override { return "point_array: %d\n"; }

    // The point's index when it lies in this array, else -1.
    int32_t index_of(const ozPoint* point) const;
    int32_t count(int32_t kind) const { return kind == ozk_default || kind == ozk_point ? count_ : 0; }
    using ozArray<ozPoint>::count;
    // New storage of the given size, the old points moved to its front;
    // "@ng" and the old storage kept when none can be had.
    ozResult resize(int32_t count);

    ozLinkNode link;
};

// The point arrays of a geometry in file order.
class ozPointArrayLink : public ozLink<ozPointArray> {
public:
    ozPointArrayLink() : ozClass(ozk_point_array_link), ozLink<ozPointArray>(ozk_point_array_link) {}

    // The packed reference of the point counted from the first array (the
    // chain's first when none is given): -1 when no array holds it.
    uint32_t pack_ref(const ozPoint* point, ozPointArray* first = nullptr) const;
    // The point of a packed reference, or null.
    ozPoint* resolve_ref(uint32_t ref, ozPointArray* first = nullptr) const;
    // The array and index of a flat index counted over the whole chain.
    ozPointArray* find(int32_t flat, int32_t* index) const;
    ozPoint* point_at(int32_t flat) const;
    int32_t count_points() const;
};

// ---------------------------------------------------------------------------
// Surfaces

// One triangle: a map word and three corner slots, in winding order. Before
// set-up the slots hold packed point references and the map word the file's
// fourth value; after it corner pointers and a map pointer (no_map() for no
// map, null for an index past the maps) or, in a "@fill" geometry, a colour.
class ozSurface : public ozConnector {
public:
    ozSurface() : ozClass(ozk_surface) {}
    ozSurface(const ozSurface& other) : ozClass(other), ozConnector(other) { assign(other); }
    ozSurface& operator=(const ozSurface& other) {
        assign(other);
        return *this;
    }
    void assign(const ozSurface& other) {
        map_word_ = other.map_word_;
        for (int i = 0; i < 3; ++i) slots_[i] = other.slots_[i];
    }

    // "\t%x %x %x\t%x\n": three packed references and the fourth value;
    // fewer than four values are reported, "@unknown".
    ozResult scan(const char* line);
    // The row of the geometry being saved; "@ng" for a point no packed
    // reference can name.
    ozResult print(char* out);

    // Slot 0..2; any other index is reported and gives null.
    ozCorner* corner(int i) const;
    // The point of corner i, null for an empty slot.
    ozPoint* point(int i) const;
    // The map word as a map, null for -1.
    ozMap* map() const { return map_word_ == oz_none_word ? nullptr : reinterpret_cast<ozMap*>(map_word_); }
    uintptr_t map_word() const { return map_word_; }
    bool is_mapped() const { return map_word_ != oz_none_word; }
    bool has_map() const { return is_mapped(); }
    bool is_empty() const { return map_word_ == 0 && slots_[0] == 0 && slots_[1] == 0 && slots_[2] == 0; }
    uintptr_t corner_ref(int i) const { return i >= 0 && i < 3 ? slots_[i] : 0; }
    void clear() {
        map_word_ = 0;
        slots_[0] = slots_[1] = slots_[2] = 0;
    }
    void clear_corner(int i) {
        if (i >= 0 && i < 3) slots_[i] = 0;
    }
    void set_corner(int i, ozCorner* corner) {
        if (i >= 0 && i < 3) slots_[i] = reinterpret_cast<uintptr_t>(corner);
    }
    void set_map_word(uintptr_t word) { map_word_ = word; }
    void set_ref(int i, uintptr_t ref) {
        if (i >= 0 && i < 3) slots_[i] = ref;
    }
    // An empty surface, or corner 0 set and the set corners distinct (an
    // empty corner 1 ends the test).
    bool is_consistent() const;
    // Clears every slot holding the corner: 0 for exactly one, "@unknown"
    // for none, "@ng" for more than one.
    ozResult drop_corner(const ozCorner* corner);
    // (p1 - p0) x (p2 - p0), not normalised; zero with an empty slot.
    void normal(ozXyz& out) const;

private:
    uintptr_t map_word_ = 0;
    uintptr_t slots_[3] = {0, 0, 0};
};

class ozSurfaceArray : public ozArray<ozSurface> {
public:
    ozSurfaceArray() : ozClass(ozk_surface_array) {}
    const char* format(int) override { return "surface_array: %d\n"; }

    int32_t index_of(const ozSurface* surface) const;
    // The slots of the array holding the corner.
    int32_t use_count(const ozCorner* corner) const;
    // Surfaces for the shape kinds and "@default"; the mapped ones for
    // "@visible"; else 0.
    int32_t count(int32_t kind) const;
    using ozArray<ozSurface>::count;
    ozResult resize(int32_t count);
    // Takes the surface at the index out, the later ones moving down; the
    // surface's corners must have been released. "@unknown" outside.
    ozResult take_out(int32_t index);

    ozLinkNode link;
};

// The surface arrays of a geometry in file order.
class ozSurfaceArrayLink : public ozLink<ozSurfaceArray> {
public:
    ozSurfaceArrayLink() : ozClass(ozk_surface), ozLink<ozSurfaceArray>(ozk_surface) {}

    using ozLink<ozSurfaceArray>::index_of;
    // The surface's index counted over the whole chain, -1 when no array
    // holds it.
    int32_t index_of(const ozSurface* surface) const;
    // The surface at a flat index, null past the end.
    ozSurface* at(int32_t flat) const;
    // The array at a position of the chain.
    ozSurfaceArray* array_at(int32_t position) { return ozLink<ozSurfaceArray>::at(position); }
    int32_t use_count(const ozCorner* corner) const;
    int32_t count(int32_t kind) const;
    int32_t count_surfaces() const;
};

// An element of a chain of arrays remembered as (depth, index) across a
// reallocation of its array; both -1 when unset.
class ozArrayLinkIndex : public virtual ozClass {
public:
    ozArrayLinkIndex() : ozClass(ozk_array_link_index) {}
    ozArrayLinkIndex(const ozArrayLinkIndex&) = default;
    ozArrayLinkIndex& operator=(const ozArrayLinkIndex&) = default;

    // Stores where the point is counted from the first array: 0, or
    // "@unknown" (unset) when no array holds it.
    ozResult locate(ozPointArray* first, const ozPoint* point);
    ozResult find(ozPointArray* first, const ozPoint* point) { return locate(first, point); }
    // The point at (depth, index) counted from the first array, or null.
    ozPoint* element(ozPointArray* first) const;
    void clear() { depth = index = -1; }

    int32_t depth = -1;
    int32_t index = -1;
};

// ---------------------------------------------------------------------------
// Geometries

class ozGeometrys;

class ozGeometry : public ozConnector {
public:
    ozGeometry() : ozClass(ozk_geometry) {}
    // The grid of rows x columns points (positions zero, row-major) with two
    // triangles per cell and no map; empty for fewer than 2 rows or columns.
    ozGeometry(const char* grid_name, int32_t rows, int32_t columns);
    ozGeometry(const ozGeometry&) = delete;
    ozGeometry& operator=(const ozGeometry&) = delete;
    ~ozGeometry() override;

    // Releases every map, point array (with its points and corners) and
    // surface array.
    virtual void clear();

    // ---- state ----
    uint32_t flags() const { return flag.get(); }
    bool is_ready() const { return (flag.get() & oz_geometry_ready) != 0; }
    bool is_fill() const { return (flag.get() & oz_geometry_shape_mask) == oz_geometry_fill; }
    // Elements of a kind: 1 for "@default" and "@geometry", the points, the
    // surfaces ("@surface", "@visible"), the maps.
    int32_t count(int32_t kind);
    // The position of the point at a flat index, or null.
    ozXyz* point_at(int32_t flat) const;
    // The box of all points: 0, or "@unknown" (area unchanged) without points.
    ozResult bounds(ozArea& area) const;
    ozResult center(ozXyz& out) const;
    // The surface's colour in a "@fill" geometry, else 0.
    uint32_t fill_color(const ozSurface& surface) const;

    // ---- surfaces and corners ----
    ozResult add_surface(ozSurface* surface, ozMap* map, uintptr_t word, ozPoint* p0, ozPoint* p1, ozPoint* p2);
    // add_surface between two whole-geometry validity checks.
    ozResult set_surface(ozSurface* surface, ozMap* map, ozPoint* p0, ozPoint* p1, ozPoint* p2);
    ozResult remove_surface(ozSurface* surface);
    // remove_surface, then the surface taken out of its array.
    ozResult take_out_surface(ozSurface* surface);
    int32_t use_count(const ozCorner* corner) const;
    int32_t count_triangle(const ozCorner* c0, const ozCorner* c1, const ozCorner* c2) const;
    int32_t count_edge(const ozPoint* p1, const ozPoint* p2) const;
    ozSurface* find_edge_surface(const ozPoint* p1, const ozPoint* p2) const;
    bool lacks_edge(const ozCorner* c1, const ozCorner* c2) const;
    bool lacks_edge_between(const ozPoint* p, const ozPoint* q) const;
    // The point's corner of the map, created when it has none.
    ozCorner* obtain_corner(ozPoint* point, ozMap* map);
    ozResult release_corner(ozSurface* surface, int i);

    // ---- set-up ----
    ozResult setup();
    ozResult apply_maps();

    // ---- validity ----
    bool check_surfaces(uint32_t mode, const ozSurfaceArray& array) const;
    bool check(uint32_t mode) const;
    bool is_valid() const { return check(flag.get()); }
    bool is_valid_open() const { return check(0); }
    // The surface across the edge from a to b of s, or null.
    ozSurface* opposite_surface(const ozPoint* a, const ozSurface* s, const ozPoint* b) const;
    // For two points of one edge of s: the other surface that holds the
    // edge, or null. (Walks along longer lines are not offered.)
    ozSurface* walk(const ozPoint* a, const ozSurface* s, const ozPoint* b) const;
    bool is_bare() const;
    ozResult release_corners();
    ozResult strip();
    ozResult expand(int32_t extra_surfaces, int32_t extra_points, ozSurface** first_surface, ozPoint** first_point);

    // ---- file ----
    // Reads the rest of the open file and sets the geometry up: 0, or
    // "@unknown"/"@ng" with a report (maps and arrays read stay).
    ozResult load(ozHandle& handle);
    // Loaded (or built) well, with something to write, valid, and every
    // point nameable by a packed reference; reported when not. Savers check
    // it before opening a file, so that a refused geometry leaves its file.
    bool is_saveable() const;
    // Writes the geometry: 0, "@unknown" when it is not saveable, "@ng"
    // when a line cannot be written.
    ozResult save(ozHandle& handle);
    // The geometry of path + file in the list: 0 when it is there, "@empty"
    // for a new empty one appended under that name (the caller loads it),
    // "@ng" when none can be made.
    static ozResult open(ozGeometrys& list, const char* path, const char* file, ozGeometry** out);
    // The geometry being loaded or saved, whose flag, maps and points the
    // row readers and writers use.
    static ozGeometry* current();

    ozLinkNode link;
    ozName name;
    ozFlag flag;
    ozMapLink maps;
    ozPointArrayLink point_arrays;
    ozSurfaceArrayLink surface_arrays;
    ozArea area;

private:
    ozCorner* obtain_corner_for(ozPoint* point, ozMap* map, const ozSurface* known_empty);
    // After a failed load: the surfaces from the given one on (all without
    // an array) still hold file numbers and are emptied; the geometry is
    // never saved over its file.
    void forget_unresolved(const ozSurfaceArray* from_array, int32_t from_index);
    bool broken_ = false;
};

// The edge turn key of w' about the edge e from w: 1 - c for s >= 0, 3 + c
// for s < 0 (c the cosine of the turn, s its sine side).
float edge_turn_key(const ozXyz& e, const ozXyz& w, const ozXyz& w2);

// The mission's geometries, shared by name.
class ozGeometrys : public ozLink<ozGeometry> {
public:
    ozGeometrys() : ozClass(ozk_geometrys), ozLink<ozGeometry>(ozk_geometrys) {}

    // A grid geometry of that name appended to the list (out null when it
    // could not be made, or without rows or columns); 0.
    static ozResult create(ozGeometrys& list, const char* name, int32_t rows, int32_t columns, ozGeometry** out);
    // Every geometry written under the private root by its name: 0, or
    // "@ng" when any could not be written (the others are still written).
    static ozResult save_all(ozGeometrys& list);
};
