// The mesh model: value classes, maps, corners, points, surfaces, their
// arrays and chains, the surface operations, set-up and the grid.
#include "foundation/ozGeom.h"

#include <new>
#include <utility>

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozGeom";

inline float f(double value) {
    return float(value);
}

// Works on integer addresses, so a pointer that belongs to some other block can be tested as well.
// It succeeds only for an address inside the block and on an element boundary: with elements of 24
// bytes, begin + 48 gives index 2 while begin + 50 fails. On failure the index is left as it was.
bool address_in(const void* element, const void* block, int32_t count, size_t size, int32_t* index) {
    if (!block || count <= 0) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(element);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + uintptr_t(count) * size;
    if (a < begin || a >= end || (a - begin) % size != 0) return false;
    *index = int32_t((a - begin) / size);
    return true;
}

// New storage for an array, its old elements moved to the front.
template <class A, class T>
ozResult resize_block(A& array, int32_t count) {
    // A negative count must be refused before the cast, which would turn it into a huge size.
    // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
    if (count < 0 || size_t(count) > size_t(INT32_MAX) / sizeof(T)) return oz_ng;
    T* block = new (std::nothrow) T[size_t(count)];
    if (!block) return oz_ng;
    const int32_t keep = count < array.count() ? count : array.count();
    T* old = array.elements();
    // The elements move before the old storage is given up. For points this runs the move
    // assignment, which re-aims the corners; surfaces are copied word for word. When the array
    // shrinks, elements past the new count are not carried over. Element addresses kept elsewhere
    // do not follow the move.
    for (int32_t k = 0; k < keep; ++k) block[k] = std::move(old[k]);
    array.free();
    array.attach(count, block);
    return oz_ok;
}
}  // namespace

int shape_kind_group(int32_t kind) {
    switch (kind) {
        case ozk_fiber:
        case ozk_cage:
        case ozk_fan:
            return 1;
        case ozk_stair:
        case ozk_rim:
        case ozk_rectangle:
            return 2;
        case ozk_polyhedron:
        case ozk_triangle:
        case ozk_text:
            return 3;
        default:
            return 0;
    }
}

// ---- areas ----

void ozArea::extend(const ozXyz& point) {
    // The tests are independent, with no else, so one point may move both corners on an axis. A
    // NaN coordinate fails every comparison and leaves the box as it is.
    if (point.x < p0.x) p0.x = point.x;
    if (point.y < p0.y) p0.y = point.y;
    if (point.z < p0.z) p0.z = point.z;
    if (point.x > p1.x) p1.x = point.x;
    if (point.y > p1.y) p1.y = point.y;
    if (point.z > p1.z) p1.z = point.z;
}

bool ozArea::contains(const ozXyz& point) const {
    return p0.x <= point.x && point.x <= p1.x && p0.y <= point.y && point.y <= p1.y && p0.z <= point.z &&
           point.z <= p1.z;
}

// ---- maps ----

ozMap::~ozMap() {
    // Only maps made by duplicate() were added to the counter, so only those are taken off again,
    // by the same size.
    if (counted_) g_counters.edit_area.dec(int32_t(sizeof(ozMap)));
}

ozMap* ozMap::duplicate(const ozMap& other) {
    ozMap* map = new (std::nothrow) ozMap;
    if (!map) return nullptr;
    map->copy(other);
    map->counted_ = true;
    g_counters.edit_area.inc(int32_t(sizeof(ozMap)));
    return map;
}

ozMap* ozMapLink::map_at(const ozSurface& surface) {
    const uintptr_t word = surface.map_word();
    // This reading holds only before set-up, while the word is still a file index. The none word
    // is itself above INT32_MAX, so it has to be tested first; otherwise "no map" would come back
    // as null, which means an index past the maps.
    if (word == oz_none_word) return no_map();
    if (word > uintptr_t(INT32_MAX)) return nullptr;
    return at(int32_t(word));
}

int32_t ozMapLink::map_index(const ozSurface& surface) const {
    const uintptr_t word = surface.map_word();
    // This is the reading for after set-up, when the word is a map's address. The word is only
    // compared as a number and never followed, because in a "@fill" geometry it is a colour.
    if (word == oz_none_word || word == 0) return -1;
    int32_t index = 0;
    for (ozMap* m = first(); m; m = next_of(m), ++index)
        if (reinterpret_cast<uintptr_t>(m) == word) return index;
    return -1;
}

ozMap* ozMapLink::previous_map(ozMap* map) const {
    if (!map || index_of(map) < 0) return nullptr;
    return previous_of(map);
}

// ---- points ----

ozPoint& ozPoint::operator=(ozPoint&& other) noexcept {
    if (this == &other) return *this;
    position.assign(other.position);
    corners = std::move(other.corners);
    // Each corner points back to its point. Without this loop the corners would keep the address
    // of the old element, whose storage resize_block gives up right after the move.
    for (ozCorner* c = corners.first(); c; c = ozCornerLink::next_of(c)) c->set_point(this);
    return *this;
}

// Keys are compared by pointer value and not followed, so null and no_map() are keys in their own
// right. Corners of a "@fill" geometry, for example, are found under null.
ozCorner* ozPoint::find_corner(const ozMap* map) const {
    for (ozCorner* c = corners.first(); c; c = ozCornerLink::next_of(c))
        if (c->map() == map) return c;
    return nullptr;
}

ozResult ozPoint::attach_corner(ozCorner* corner) {
    if (!corner) {
        report_error(kSource, __LINE__, "cornerがNULLです");
        return oz_ng;
    }
    ozPoint* old = corner->point();
    // Both lists are checked before either is changed, so a failure in these first checks leaves
    // the corner where it was. They are checked again after the move.
    if (old && !old->check_corners()) {
        report_error(kSource, __LINE__, "旧pointが不正です");
        return oz_ng;
    }
    if (!corners.is_empty() && !corners.check()) {
        report_error(kSource, __LINE__, "新pointが不正です");
        return oz_ng;
    }
    if (old == this && corners.index_of(corner) >= 0) return oz_ok;
    // A corner is in one list only: it leaves its old point first.
    if (old) old->corners.remove_checked(corner);
    if (corners.append(corner) != oz_ok) {
        report_error(kSource, __LINE__, "新pointが不正です");
        return oz_ng;
    }
    corner->set_point(this);
    if (old && !old->check_corners()) {
        report_error(kSource, __LINE__, "旧pointが不正です");
        return oz_ng;
    }
    if (!corners.check()) {
        report_error(kSource, __LINE__, "新pointが不正です");
        return oz_ng;
    }
    return oz_ok;
}

// Only unlinks the corner. It is not deleted, so the caller has to dispose of it or attach it
// elsewhere.
ozResult ozPoint::remove_corner(ozCorner* corner) {
    if (!corner) return oz_unknown;
    corner->set_point(nullptr);
    return corners.remove_checked(corner);
}

void ozPoint::detach_corners() {
    for (ozCorner* c = corners.first(); c; c = ozCornerLink::next_of(c))
        if (c->point() == this) c->set_point(nullptr);
    // The list owns its corners: those no surface used go with it.
    corners.release_all();
}

ozResult ozPoint::difference(const ozPoint* other, ozXyz& out) const {
    if (!other) {
        out.zero();
        return oz_unknown;
    }
    // The subtraction is done in double and rounded to float once, at the end.
    out.x = f(double(position.x) - other->position.x);
    out.y = f(double(position.y) - other->position.y);
    out.z = f(double(position.z) - other->position.z);
    return oz_ok;
}

// Sums over all matching corners instead of stopping at the first, since nothing in the list
// itself forbids two corners with the same map. Uses are counted per slot, not per surface.
int32_t ozPoint::map_use_count(const ozSurfaceArray& array, const ozMap* map) const {
    if (!map) return 0;
    int32_t total = 0;
    for (ozCorner* c = corners.first(); c; c = ozCornerLink::next_of(c))
        if (c->map() == map) total += array.use_count(c);
    return total;
}

int32_t ozPoint::map_use_count_in_chain(const ozSurfaceArrayLink* chain, const ozMap* map) const {
    if (!chain || !map) return 0;
    int32_t total = 0;
    for (ozCorner* c = corners.first(); c; c = ozCornerLink::next_of(c))
        if (c->map() == map) total += chain->use_count(c);
    return total;
}

int32_t ozPointArray::index_of(const ozPoint* point) const {
    int32_t index = -1;
    return address_in(point, elements_, count_, sizeof(ozPoint), &index) ? index : -1;
}

ozResult ozPointArray::resize(int32_t count) {
    return resize_block<ozPointArray, ozPoint>(*this, count);
}

// The array number counts from the starting array, beginning at 0: index 5 in the third array
// gives 0x00020005. The index has to fit in the low 16 bits. A reference must be resolved from the
// same starting array it was packed from.
uint32_t ozPointArrayLink::pack_ref(const ozPoint* point, ozPointArray* from) const {
    uint32_t number = 0;
    for (ozPointArray* a = from ? from : first(); a; a = next_of(a), ++number) {
        const int32_t index = a->index_of(point);
        if (index >= 0) return pack_point_ref(number, uint32_t(index));
    }
    return oz_no_point_ref;
}

ozPoint* ozPointArrayLink::resolve_ref(uint32_t ref, ozPointArray* from) const {
    if (ref == oz_no_point_ref) return nullptr;
    ozPointArray* a = from ? from : first();
    // For 0x00020005 this steps over two arrays and then takes element 5. If the chain ends first,
    // the result is null.
    for (uint32_t n = packed_array_number(ref); a && n > 0; --n) a = next_of(a);
    return a ? a->at(int32_t(packed_index(ref))) : nullptr;
}

// Takes the size of each array passed off the flat index. With arrays of 10 and 4 points, flat 12
// is not below 10, becomes 2, and lands at index 2 of the second array. When nothing is found, the
// caller's index is not written.
ozPointArray* ozPointArrayLink::find(int32_t flat, int32_t* index) const {
    if (flat < 0) return nullptr;
    for (ozPointArray* a = first(); a; a = next_of(a)) {
        if (flat < a->count()) {
            if (index) *index = flat;
            return a;
        }
        flat -= a->count();
    }
    return nullptr;
}

ozPoint* ozPointArrayLink::point_at(int32_t flat) const {
    int32_t index = -1;
    ozPointArray* a = find(flat, &index);
    return a ? a->at(index) : nullptr;
}

int32_t ozPointArrayLink::count_points() const {
    int32_t total = 0;
    for (ozPointArray* a = first(); a; a = next_of(a)) total += a->count();
    return total;
}

// ---- surfaces ----

ozCorner* ozSurface::corner(int i) const {
    if (i < 0 || i > 2) {
        report_error(kSource, __LINE__, "surfaceのcornerの参照に不正なインデックスが指定されました。");
        return nullptr;
    }
    // The slot is a corner pointer only after set-up. Before that it holds a packed reference, so
    // corner(), and point() which follows the pointer, must not be used on a surface fresh from
    // its file; corner_ref() reads the raw word.
    return reinterpret_cast<ozCorner*>(slots_[i]);
}

ozPoint* ozSurface::point(int i) const {
    const ozCorner* c = corner(i);
    return c ? c->point() : nullptr;
}

// Compares corners, not points. Since add_surface() obtains all three corners under one key, a
// point given twice yields the same corner twice and is caught here.
bool ozSurface::is_consistent() const {
    if (is_empty()) return true;
    const uintptr_t c0 = slots_[0], c1 = slots_[1], c2 = slots_[2];
    if (!c0) return false;
    if (!c1) return true;
    if (c1 == c0) return false;
    if (c2 && (c2 == c0 || c2 == c1)) return false;
    return true;
}

ozResult ozSurface::drop_corner(const ozCorner* corner) {
    const uintptr_t word = reinterpret_cast<uintptr_t>(corner);
    int held = 0;
    // The loop goes on after a hit so that a corner held twice is cleared from both slots and
    // reported as such. A null corner matches the empty slots.
    for (uintptr_t& slot : slots_) {
        if (slot == word) {
            slot = 0;
            ++held;
        }
    }
    return held == 1 ? oz_ok : held == 0 ? oz_unknown : oz_ng;
}

// The length of the result is twice the triangle's area and its direction follows the winding:
// (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last two points gives (0,0,-1).
void ozSurface::normal(ozXyz& out) const {
    const ozPoint* p0 = point(0);
    const ozPoint* p1 = point(1);
    const ozPoint* p2 = point(2);
    if (!p0 || !p1 || !p2) {
        out.zero();
        return;
    }
    ozXyz a, b;
    set_difference(a, p1->position, p0->position);
    set_difference(b, p2->position, p0->position);
    set_cross(out, a, b);
}

int32_t ozSurfaceArray::index_of(const ozSurface* surface) const {
    int32_t index = -1;
    return address_in(surface, elements_, count_, sizeof(ozSurface), &index) ? index : -1;
}

// A null corner has the word 0 and so counts the empty slots. obtain_corner_for() relies on this
// to learn whether a new corner has anywhere to go.
int32_t ozSurfaceArray::use_count(const ozCorner* corner) const {
    const uintptr_t word = reinterpret_cast<uintptr_t>(corner);
    int32_t total = 0;
    for (int32_t k = 0; k < count_; ++k)
        for (int i = 0; i < 3; ++i)
            if (elements_[k].corner_ref(i) == word) ++total;
    return total;
}

int32_t ozSurfaceArray::count(int32_t kind) const {
    switch (kind) {
        case ozk_default:
        case ozk_surface:
        case ozk_fiber:
        case ozk_stair:
        case ozk_cage:
        case ozk_polyhedron:
        case ozk_rim:
        case ozk_triangle:
        case ozk_rectangle:
        case ozk_fan:
        case ozk_text:
            return count_;
        case ozk_visible: {
            int32_t mapped = 0;
            // Mapped means any word other than the none word, so a surface whose word is 0 or a
            // colour is counted too.
            for (int32_t k = 0; k < count_; ++k)
                if (elements_[k].is_mapped()) ++mapped;
            return mapped;
        }
        default:
            return 0;
    }
}

// Surfaces need no re-aiming when they move, because corners point to points and never back to
// surfaces. Added elements start empty and therefore offer free slots.
ozResult ozSurfaceArray::resize(int32_t count) {
    return resize_block<ozSurfaceArray, ozSurface>(*this, count);
}

// The remaining surfaces are copied to a block one shorter, so surface pointers into this array,
// including those to other surfaces, are no longer good afterwards. If the block cannot be had,
// the array is unchanged.
ozResult ozSurfaceArray::take_out(int32_t index) {
    if (index < 0 || index >= count_) return oz_unknown;
    ozSurface* block = new (std::nothrow) ozSurface[size_t(count_ - 1)];
    if (!block) return oz_ng;
    for (int32_t k = 0, n = 0; k < count_; ++k)
        if (k != index) block[n++] = elements_[k];
    const int32_t count = count_ - 1;
    free();
    attach(count, block);
    return oz_ok;
}

int32_t ozSurfaceArrayLink::index_of(const ozSurface* surface) const {
    int32_t base = 0;
    for (ozSurfaceArray* a = first(); a; a = next_of(a)) {
        const int32_t index = a->index_of(surface);
        if (index >= 0) return base + index;
        base += a->count();
    }
    return -1;
}

// The inverse of index_of(): with arrays of 10 and 4 surfaces, flat 12 is element 2 of the second
// array, for which index_of() gives 10 + 2.
ozSurface* ozSurfaceArrayLink::at(int32_t flat) const {
    if (flat < 0) return nullptr;
    for (ozSurfaceArray* a = first(); a; a = next_of(a)) {
        if (flat < a->count()) return a->at(flat);
        flat -= a->count();
    }
    return nullptr;
}

int32_t ozSurfaceArrayLink::use_count(const ozCorner* corner) const {
    int32_t total = 0;
    for (ozSurfaceArray* a = first(); a; a = next_of(a)) total += a->use_count(corner);
    return total;
}

int32_t ozSurfaceArrayLink::count(int32_t kind) const {
    int32_t total = 0;
    for (ozSurfaceArray* a = first(); a; a = next_of(a)) total += a->count(kind);
    return total;
}

int32_t ozSurfaceArrayLink::count_surfaces() const {
    return count(ozk_default);
}

// ---- array link indexes ----

ozResult ozArrayLinkIndex::locate(ozPointArray* first, const ozPoint* point) {
    int32_t depth_found = 0;
    for (ozPointArray* a = first; a; a = ozPointArrayLink::next_of(a), ++depth_found) {
        const int32_t i = a->index_of(point);
        if (i >= 0) {
            depth = depth_found;
            index = i;
            return oz_ok;
        }
    }
    clear();
    return oz_unknown;
}

ozPoint* ozArrayLinkIndex::element(ozPointArray* first) const {
    if (depth < 0 || index < 0) return nullptr;
    ozPointArray* a = first;
    for (int32_t d = depth; a && d > 0; --d) a = ozPointArrayLink::next_of(a);
    return a ? a->at(index) : nullptr;
}

// ---- geometries ----

ozGeometry::ozGeometry(const char* grid_name, int32_t rows, int32_t columns) : ozClass(ozk_geometry) {
    if (grid_name && grid_name[0]) name.set(grid_name);
    // One row or one column encloses no cell. A constructor returns no status, so this and the
    // later early returns show only in the element counts.
    if (rows < 2 || columns < 2) return;
    // The products are formed in 64 bits so that they can be compared with the 32-bit limit before
    // the narrowing casts below.
    const int64_t cells = int64_t(rows - 1) * (columns - 1);
    const int64_t points = int64_t(rows) * columns;
    if (2 * cells > INT32_MAX || points > INT32_MAX) return;

    ozSurfaceArray* surfaces = new (std::nothrow) ozSurfaceArray;
    if (!surfaces) return;
    // The array is deleted here only while the chain has not taken it. Once appended it belongs to
    // the geometry, which is why the later returns leave it alone and clear() releases it.
    if (oz_failed(surfaces->alloc(int32_t(2 * cells))) || surface_arrays.append(surfaces) != oz_ok) {
        delete surfaces;
        return;
    }
    ozPointArray* grid = new (std::nothrow) ozPointArray;
    if (!grid) return;
    if (oz_failed(grid->alloc(int32_t(points))) || point_arrays.append(grid) != oz_ok) {
        delete grid;
        return;
    }
    // Every cell's two triangles are consistent by construction, so the
    // whole-geometry checks of set_surface could only ever pass here.
    int32_t i = 0;
    // Here i is the cell's first point. With 3 rows and 4 columns, cells 0 to 2 use points 0 to 2;
    // after cell 2 the extra step takes i from 3 to 4, because point 3 ends its row and starts no
    // cell.
    for (int32_t c = 0; c < int32_t(cells); ++c) {
        ozPoint* p = grid->elements();
        // With 4 columns, cell 0 gives the triangles 0, 1, 4 and 5, 4, 1. They run along the
        // shared diagonal in opposite directions, so both have the same winding. The null map and
        // zero word leave the map word at 0, and the corners are keyed by null.
        if (add_surface(surfaces->at(2 * c), nullptr, 0, p + i, p + i + 1, p + i + columns) != oz_ok) return;
        if (add_surface(surfaces->at(2 * c + 1), nullptr, 0, p + i + columns + 1, p + i + columns, p + i + 1) != oz_ok)
            return;
        ++i;
        if (c % (columns - 1) == columns - 2) ++i;
    }
}

ozGeometry::~ozGeometry() {
    clear();
}

void ozGeometry::clear() {
    // Surfaces go first and maps last, following the references: surfaces name corners, which the
    // points own, and corners name maps.
    surface_arrays.release_all();
    point_arrays.release_all();
    maps.release_all();
}

int32_t ozGeometry::count(int32_t kind) {
    switch (kind) {
        case ozk_default:
        case ozk_geometry:
            return 1;
        case ozk_point:
            return point_arrays.count_points();
        case ozk_surface:
        case ozk_visible:
            return surface_arrays.count(kind);
        case ozk_map:
            return maps.count();
        default:
            return 0;
    }
}

ozXyz* ozGeometry::point_at(int32_t flat) const {
    ozPoint* p = point_arrays.point_at(flat);
    return p ? &p->position : nullptr;
}

ozResult ozGeometry::bounds(ozArea& out) const {
    bool any = false;
    ozArea box;
    for (ozPointArray* a = point_arrays.first(); a; a = ozPointArrayLink::next_of(a)) {
        for (int32_t k = 0; k < a->count(); ++k) {
            const ozXyz& p = a->at(k)->position;
            if (any) {
                box.extend(p);
            } else {
                // The box starts at the first point and not at zero; otherwise a model lying
                // wholly around (5, 5, 5) would get a box stretched to the origin.
                box.set_point(p);
                any = true;
            }
        }
    }
    if (!any) return oz_unknown;
    out.assign(box);
    return oz_ok;
}

ozResult ozGeometry::center(ozXyz& out) const {
    ozArea box;
    const ozResult r = bounds(box);
    if (r != oz_ok) return r;
    // The middle of the box, not the mean of the points. Adding in double keeps two large float
    // coordinates from overflowing.
    out.x = f((double(box.p0.x) + box.p1.x) * 0.5);
    out.y = f((double(box.p0.y) + box.p1.y) * 0.5);
    out.z = f((double(box.p0.z) + box.p1.z) * 0.5);
    return oz_ok;
}

uint32_t ozGeometry::fill_color(const ozSurface& surface) const {
    return is_fill() ? uint32_t(surface.map_word()) : 0u;
}

int32_t ozGeometry::use_count(const ozCorner* corner) const {
    return surface_arrays.use_count(corner);
}

ozCorner* ozGeometry::obtain_corner(ozPoint* point, ozMap* map) {
    return obtain_corner_for(point, map, nullptr);
}

// Gives the point's existing corner for this key, which is how surfaces come to share corners, or
// makes a new one. The corner is not stored in any surface here; the caller must put it in a slot,
// or it stays in the point's list with no use.
ozCorner* ozGeometry::obtain_corner_for(ozPoint* point, ozMap* map, const ozSurface* known) {
    if (!point) return nullptr;
    if (!point->find_corner(map)) {
        // A new corner must have a slot to go to. The surface being set is
        // usually that slot, which spares the walk over every surface.
        bool free_slot = known && (!known->corner_ref(0) || !known->corner_ref(1) || !known->corner_ref(2));
        if (!free_slot) free_slot = use_count(nullptr) > 0;
        if (!free_slot) {
            report_errorf(kSource, __LINE__, "どのsurfaceから参照されていないcorner(%x)があります", 0u);
            return nullptr;
        }
        ozCorner* corner = new (std::nothrow) ozCorner;
        if (!corner) {
            report_error(kSource, __LINE__, "新規のcornerの作成に失敗しました");
            return nullptr;
        }
        corner->set_point(point);
        corner->set_map(map);
        // From here the point's list owns the corner. Only when the append fails does it have to
        // be deleted here.
        if (point->corners.append(corner) != oz_ok) {
            corner->set_point(nullptr);
            delete corner;
            report_error(kSource, __LINE__, "新規のcornerの作成に失敗しました");
            return nullptr;
        }
    }
    return point->find_corner(map);
}

// Empties one slot and deletes the corner if this was its last use. The surface must still carry
// the map word its corners were made under, and must lie in one of this geometry's arrays, since
// uses are counted only there.
ozResult ozGeometry::release_corner(ozSurface* surface, int i) {
    if (!surface) return oz_unknown;
    ozPoint* point = surface->point(i);
    if (!point) return oz_ok;
    // Corners of a "@fill" geometry are all keyed by the null map (its map
    // words hold colours).
    const ozMap* key = is_fill() ? nullptr : reinterpret_cast<const ozMap*>(surface->map_word());
    ozCorner* corner = point->find_corner(key);
    // Only the slot's own corner may be let go of: another corner of the
    // point belongs to other surfaces.
    if (!corner || corner != surface->corner(i)) {
        report_error(kSource, __LINE__, "既存のpointにmapを設定されたcornerがありません");
        return oz_ng;
    }
    // The slot is still filled at this point, so a count of 1 means that this slot is the only
    // user. Clearing the slot first would make the last use count as 0 and the corner would never
    // be deleted.
    if (use_count(corner) == 1) {
        if (point->corners.remove_checked(corner) != oz_ok) {
            report_errorf(kSource, __LINE__, "pointのcornersからのcorner(%" PRIxPTR ")の削除に失敗しました",
                          reinterpret_cast<uintptr_t>(corner));
            return oz_ng;
        }
        corner->set_point(nullptr);
        delete corner;
    }
    surface->clear_corner(i);
    return oz_ok;
}

// Sets or changes a triangle: notes the old points, works out the key and the new map word,
// releases the old corners, obtains the new ones and stores them. The surface must already be in
// one of the geometry's arrays, and its slots must be empty or hold corner pointers.
ozResult ozGeometry::add_surface(ozSurface* surface, ozMap* map, uintptr_t word, ozPoint* p0, ozPoint* p1,
                                 ozPoint* p2) {
    if (!surface) return oz_unknown;
    if (!surface->is_consistent()) return oz_ng;
    ozPoint* given[3] = {p0, p1, p2};
    ozPoint* old[3];
    // The old points are read now because releasing empties the slots. A null among the given
    // points means that this corner keeps its old point.
    for (int i = 0; i < 3; ++i) old[i] = surface->point(i);

    ozMap* key = map;
    uintptr_t new_word;
    if (is_fill()) {
        // The word is the colour (kept when none is given); the corners are
        // keyed by the null map.
        new_word = word ? word : map ? reinterpret_cast<uintptr_t>(map) : surface->map_word();
        key = nullptr;
    } else {
        // A surface keeps its map when none is given.
        if (!key && surface->map_word() != oz_none_word) key = reinterpret_cast<ozMap*>(surface->map_word());
        new_word = word ? word : reinterpret_cast<uintptr_t>(key);
    }

    // Releasing comes before set_map_word() because release_corner() finds the corners by the old
    // word. It also frees the slots that obtain_corner_for() looks for. A corner deleted here and
    // obtained again is a new object and does not carry over its texture coordinate.
    for (int i = 0; i < 3; ++i) release_corner(surface, i);
    ozCorner* corners[3];
    for (int i = 0; i < 3; ++i) corners[i] = obtain_corner_for(given[i] ? given[i] : old[i], key, surface);
    surface->set_map_word(new_word);
    for (int i = 0; i < 3; ++i) surface->set_corner(i, corners[i]);
    return surface->is_consistent() ? oz_ok : oz_ng;
}

ozResult ozGeometry::set_surface(ozSurface* surface, ozMap* map, ozPoint* p0, ozPoint* p1, ozPoint* p2) {
    // Checking first means that a geometry already invalid is left untouched. The second check
    // covers the effect on the whole geometry, which add_surface() does not look at.
    if (!is_valid()) return oz_ng;
    const ozResult r = add_surface(surface, map, 0, p0, p1, p2);
    if (!is_valid()) return oz_ng;
    return r;
}

// Tries all three slots even after a failure and returns the first failure. The surface stays in
// its array as an empty one whose slots can be used again.
ozResult ozGeometry::remove_surface(ozSurface* surface) {
    if (!surface) return oz_unknown;
    ozResult first_failure = oz_ok;
    for (int i = 0; i < 3; ++i) {
        const ozResult r = release_corner(surface, i);
        if (r != oz_ok && first_failure == oz_ok) first_failure = r;
    }
    surface->clear();
    return first_failure;
}

ozResult ozGeometry::take_out_surface(ozSurface* surface) {
    if (!surface) return oz_unknown;
    for (ozSurfaceArray* a = surface_arrays.first(); a; a = ozSurfaceArrayLink::next_of(a)) {
        const int32_t index = a->index_of(surface);
        if (index < 0) continue;
        // The corners must be released while the surface pointer is still good, because take_out()
        // replaces the array's storage. The surface is taken out even when a release failed, and
        // that failure is then the one returned.
        const ozResult removed = remove_surface(surface);
        const ozResult taken = a->take_out(index);
        return removed != oz_ok ? removed : taken;
    }
    return oz_unknown;
}

// Compares points, so triangles that meet the same points under different maps match too. The
// three rotations count as the same triangle: a, b, c matches b, c, a but not a, c, b, which is
// wound the other way.
int32_t ozGeometry::count_triangle(const ozCorner* c0, const ozCorner* c1, const ozCorner* c2) const {
    if (!c0 || !c1 || !c2) return 0;
    const ozPoint* a = c0->point();
    const ozPoint* b = c1->point();
    const ozPoint* c = c2->point();
    int32_t found = 0;
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            const ozSurface& s = *array->at(k);
            const ozPoint* s0 = s.point(0);
            const ozPoint* s1 = s.point(1);
            const ozPoint* s2 = s.point(2);
            if ((s0 == a && s1 == b && s2 == c) || (s0 == b && s1 == c && s2 == a) || (s0 == c && s1 == a && s2 == b))
                ++found;
        }
    }
    return found;
}

// The edge is directed, and the modulo closes the triangle from corner 2 to corner 0. Two
// neighbours with the same winding run along their common edge in opposite directions, so each is
// counted under a different order of p1 and p2.
int32_t ozGeometry::count_edge(const ozPoint* p1, const ozPoint* p2) const {
    int32_t found = 0;
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array))
        for (int32_t k = 0; k < array->count(); ++k)
            for (int i = 0; i < 3; ++i)
                if (array->at(k)->point(i) == p1 && array->at(k)->point((i + 1) % 3) == p2) ++found;
    return found;
}

ozSurface* ozGeometry::find_edge_surface(const ozPoint* p1, const ozPoint* p2) const {
    ozSurface* found = nullptr;
    int32_t times = 0;
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            for (int i = 0; i < 3; ++i) {
                if (array->at(k)->point(i) == p1 && array->at(k)->point((i + 1) % 3) == p2) {
                    found = array->at(k);
                    ++times;
                }
            }
        }
    }
    // An edge held more than once in this direction is ambiguous and gives null, just as a missing
    // edge does. count_edge() tells the two apart.
    return times == 1 ? found : nullptr;
}

bool ozGeometry::lacks_edge(const ozCorner* c1, const ozCorner* c2) const {
    return lacks_edge_between(c1 ? c1->point() : nullptr, c2 ? c2->point() : nullptr);
}

// Direction does not matter here, unlike in count_edge(). Empty slots are skipped, so a null p or
// q is never found and the result is true.
bool ozGeometry::lacks_edge_between(const ozPoint* p, const ozPoint* q) const {
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            const ozSurface& s = *array->at(k);
            bool has_p = false;
            bool has_q = false;
            for (int i = 0; i < 3; ++i) {
                const ozPoint* x = s.point(i);
                if (!x) continue;
                if (x == p) has_p = true;
                if (x == q) has_q = true;
            }
            if (has_p && has_q) return false;
        }
    }
    return true;
}

// ---- set-up ----

void ozGeometry::forget_unresolved(const ozSurfaceArray* from_array, int32_t from_index) {
    broken_ = true;
    bool reached = from_array == nullptr;
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            if (array == from_array && k == from_index) reached = true;
            if (reached) array->at(k)->clear();
        }
        // Needed when the start index lies past the end of its array. If the last of 10 surfaces
        // failed, from_index is 10 and no k equals it, yet all the following arrays still have to
        // be emptied.
        if (array == from_array) reached = true;
    }
}

ozResult ozGeometry::setup() {
    // Set-up must not run twice: a second pass would read corner and map pointers as packed
    // references and file indexes.
    if (flag.get() & oz_geometry_addresses) {
        report_error(kSource, __LINE__, "addressが設定済みです。");
        return oz_unknown;
    }
    if (flag.get() & oz_geometry_corners) {
        report_error(kSource, __LINE__, "cornerが設定済みです。");
        return oz_unknown;
    }
    const bool fill = is_fill();
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            ozSurface* s = array->at(k);
            ozMap* map = nullptr;
            uintptr_t word = 0;
            if (fill) {
                word = s->map_word();
            } else {
                map = maps.map_at(*s);
            }
            ozPoint* p[3];
            for (int i = 0; i < 3; ++i) {
                const uintptr_t ref = s->corner_ref(i);
                // All three references, and the map word above, are read before clear() wipes
                // them. The clear is needed because add_surface() would otherwise follow the file
                // numbers as corner pointers.
                p[i] = ref == oz_none_word ? nullptr : point_arrays.resolve_ref(uint32_t(ref));
            }
            s->clear();
            const ozResult r = add_surface(s, map, word, p[0], p[1], p[2]);
            if (r != oz_ok) {
                report_error(kSource, __LINE__, "cornerの設定に失敗しました");
                // The surfaces after this one still hold file numbers.
                forget_unresolved(array, k + 1);
                return r;
            }
        }
    }
    if (!is_valid()) {
        report_error(kSource, __LINE__, "不正な形状が生成されました");
        broken_ = true;
        return oz_ng;
    }
    // apply_maps() refuses to run without these two bits, so they are set before the call. The
    // ready bit follows only after it succeeds, so a geometry that failed here is never reported
    // as ready.
    flag.set(oz_geometry_addresses | oz_geometry_corners);
    const ozResult mapped = apply_maps();
    if (mapped != oz_ok) {
        report_error(kSource, __LINE__, "パラメータの設定に失敗しました");
        broken_ = true;
        return mapped;
    }
    flag.set(oz_geometry_ready);
    return oz_ok;
}

ozResult ozGeometry::apply_maps() {
    if (!(flag.get() & oz_geometry_corners)) {
        report_error(kSource, __LINE__, "コーナーが設定されていません。");
        return oz_ng;
    }
    if (!(flag.get() & oz_geometry_addresses)) {
        report_error(kSource, __LINE__, "アドレスが設定されていません。");
        return oz_ng;
    }
    if (is_fill() || maps.is_empty()) return oz_ok;
    bool degenerate = false;
    for (ozPointArray* a = point_arrays.first(); a; a = ozPointArrayLink::next_of(a)) {
        for (int32_t k = 0; k < a->count(); ++k) {
            ozPoint* p = a->at(k);
            for (ozCorner* c = p->corners.first(); c; c = ozCornerLink::next_of(c)) {
                const ozMap* m = c->map();
                // no_map() is a marker and not an object, so it must be ruled out before the map's
                // points are read. Skipping null maps also preserves the texture coordinates that
                // five-value point rows bring from the file.
                if (!m || m == no_map()) continue;
                // A map whose three points span no plane leaves the
                // coordinate as it was.
                if (c->uv().set_in_triangle(m->origin, m->u, m->v, p->position) != oz_ok) degenerate = true;
            }
        }
    }
    // Reported once, however many corners are affected, and not treated as a failure: set-up goes
    // on and the geometry becomes ready.
    if (degenerate) report_error(kSource, __LINE__, "パラメータの設定に失敗しました");
    return oz_ok;
}
