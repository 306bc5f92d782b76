// Validity of a geometry, the surface across an edge, and the operations
// that take every corner off a geometry and grow its first arrays.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "foundation/ozGeom.h"

namespace {
const char kSource[] = "src\\ozGeom";

// Arithmetic in this file is done in double and narrowed here once, so a result is rounded to
// float a single time.
inline float f(double value) {
    return float(value);
}

// Widening the first operand makes each subtraction run in double, and only the finished
// difference is rounded.
void difference(ozXyz& out, const ozXyz& a, const ozXyz& b) {
    out.x = f(double(a.x) - b.x);
    out.y = f(double(a.y) - b.y);
    out.z = f(double(a.z) - b.z);
}

// Index i names the edge from point i to point (i + 1) % 3, the same numbering check_surfaces uses
// when it picks a message.
const char* const kOppositeFailure[3] = {
    "point0とpoint1の境界の反対側のsurfaceを決定できませんでした",
    "point1とpoint2の境界の反対側のsurfaceを決定できませんでした",
    "point2とpoint0の境界の反対側のsurfaceを決定できませんでした",
};
const char* const kCornerMissing[3] = {"corner0の取得に失敗しました。", "corner1の取得に失敗しました。",
                                       "corner2の取得に失敗しました。"};
const char* const kPointMissing[3] = {"point0の取得に失敗しました。", "point1の取得に失敗しました。",
                                      "point2の取得に失敗しました。"};

// The search for the surface across an edge; quiet for the editor's walk,
// which reports a failure of its own.
ozSurface* opposite_search(const ozSurfaceArrayLink& chain, const ozPoint* a, const ozSurface* s, const ozPoint* b,
                           bool quiet) {
    if (!s) return nullptr;
    const ozPoint* p[3];
    for (int i = 0; i < 3; ++i) {
        const ozCorner* c = s->corner(i);
        if (!c) {
            if (!quiet) report_error(kSource, __LINE__, kCornerMissing[i]);
            return nullptr;
        }
        p[i] = c->point();
        if (!p[i]) {
            if (!quiet) report_error(kSource, __LINE__, kPointMissing[i]);
            return nullptr;
        }
    }
    // These tests only report. A wrong end point or a reversed edge does not stop the search,
    // which goes on with a and b as given. The edges of a surface run 0 to 1, 1 to 2 and 2 to 0,
    // so 1 to 0, 0 to 2 and 2 to 1 count as reversed.
    if (!quiet) {
        if (a != p[0] && a != p[1] && a != p[2]) report_error(kSource, __LINE__, "始点がsurfaceに含まれていません");
        if (b != p[0] && b != p[1] && b != p[2]) report_error(kSource, __LINE__, "終点がsurfaceに含まれていません");
        if ((a == p[1] && b == p[0]) || (a == p[0] && b == p[2]) || (a == p[2] && b == p[1]))
            report_error(kSource, __LINE__, "始点終点の向きが逆です");
    }
    const ozPoint* third;
    // The third point is the corner of s off the edge: for a = p[0] and b = p[1] it is p[2]. The
    // last branch takes a to be p[2] without testing it.
    if (a == p[0]) {
        third = b == p[1] ? p[2] : p[1];
    } else if (a == p[1]) {
        third = b == p[2] ? p[0] : p[2];
    } else {
        third = b == p[0] ? p[1] : p[0];
    }
    // This must come before the differences, which read the positions of both points.
    if (!a || !b) return nullptr;
    ozXyz e, w;
    difference(e, b->position, a->position);
    difference(w, third->position, a->position);

    // Two best candidates are kept. The smallest key above zero wins; a candidate with any other
    // key, such as one folded flat onto s with key 0, is returned only when no positive one was
    // found.
    ozSurface* positive = nullptr;
    float positive_key = 0.0f;
    ozSurface* other = nullptr;
    float other_key = 0.0f;
    // Each call scans the surfaces of the whole chain, as there is no edge index, so a closed
    // check costs roughly the square of the surface count.
    for (ozSurfaceArray* array = chain.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            ozSurface* candidate = array->at(k);
            for (int i = 0; i < 3; ++i) {
                const ozCorner* next = candidate->corner((i + 1) % 3);
                // The corner is fetched before the edge is compared, so a surface with an empty
                // slot ends the whole search with null even if it does not touch the edge.
                if (!next) {
                    if (!quiet) report_error(kSource, __LINE__, "cornerの取得に失敗しました。");
                    return nullptr;
                }
                // The neighbour holds the edge the other way round. For s = (A, B, C) and the edge
                // A to B, a candidate (B, A, D) matches at i = 0, and its far point is D at index
                // 2.
                if (next->point() != a || candidate->point(i) != b) continue;
                const ozPoint* far = candidate->point((i + 2) % 3);
                if (!far) {
                    if (!quiet) report_error(kSource, __LINE__, "pointの取得に失敗しました。");
                    return nullptr;
                }
                ozXyz w2;
                // w2 starts from the same point a as w, so the two can be compared as directions
                // around e.
                difference(w2, far->position, a->position);
                const float key = edge_turn_key(e, w, w2);
                if (key > 0.0f) {
                    // The comparison is strict, so of several candidates with equal keys the first
                    // in chain order is kept.
                    if (!positive || key < positive_key) {
                        positive = candidate;
                        positive_key = key;
                    }
                } else if (!other || key < other_key) {
                    other = candidate;
                    other_key = key;
                }
            }
        }
    }
    if (positive) return positive;
    if (other) return other;
    if (!quiet) report_error(kSource, __LINE__, "反対側のsurfaceがありません。");
    return nullptr;
}
}  // namespace

// Turns a rotation around e into a number that grows with the angle, without calling an inverse
// cosine. For c and s as cosine and sine, a turn of 0 gives 0, a quarter turn (c = 0, s = 1) gives
// 1, a half turn (c = -1, s = 0) gives 2 and three quarters (c = 0, s = -1) gives 3. The result is
// meant for comparing, not as an angle.
float edge_turn_key(const ozXyz& e, const ozXyz& w, const ozXyz& w2) {
    const float c = cos_angle_around(w, e, w2);
    const float s = cos_angle_around_cross(w, e, w2);
    return s >= 0.0f ? f(1.0 - c) : f(3.0 + c);
}

// Checks the corners of each surface first and its neighbours only in closed mode, stopping at the
// first failure. An empty corner slot is accepted unless the mode has oz_geometry_closed.
bool ozGeometry::check_surfaces(uint32_t mode, const ozSurfaceArray& array) const {
    for (int32_t k = 0; k < array.count(); ++k) {
        const ozSurface& s = *array.at(k);
        const ozCorner* c[3] = {s.corner(0), s.corner(1), s.corner(2)};
        // The null test keeps two empty slots from counting as the same corner.
        if (c[0] && c[0] == c[1]) {
            report_error(kSource, __LINE__, "1番目と2番目のcornerが一致しています");
            return false;
        }
        if (c[1] && c[1] == c[2]) {
            report_error(kSource, __LINE__, "2番目と3番目のcornerが一致しています");
            return false;
        }
        if (c[2] && c[2] == c[0]) {
            report_error(kSource, __LINE__, "3番目と0番目のcornerが一致しています");
            return false;
        }
        for (const ozCorner* corner : c) {
            if (!corner) continue;
            const ozPoint* p = corner->point();
            if (!p) {
                report_error(kSource, __LINE__, "pointの取得に失敗しました");
                return false;
            }
            if (!p->first_corner()) {
                report_error(kSource, __LINE__, "pointにcornerが設定されていません");
                return false;
            }
            // The link must hold both ways: the corner names its point, and the point lists that
            // corner. release_corners relies on this when it takes a corner off its point.
            if (p->corners.index_of(corner) < 0) {
                report_error(kSource, __LINE__, "pointのからのcornerの参照に失敗しました");
                return false;
            }
        }
        if (!(mode & oz_geometry_closed)) continue;
        if (s.is_empty()) {
            report_error(kSource, __LINE__, "未設定のsurfaceが存在します");
            return false;
        }
        const ozPoint* p[3] = {s.point(0), s.point(1), s.point(2)};
        for (int i = 0; i < 3; ++i) {
            // The reporting search is used, so its own message on the cause comes before the one
            // naming the edge.
            if (!opposite_surface(p[i], &s, p[(i + 1) % 3])) {
                report_error(kSource, __LINE__, kOppositeFailure[i]);
                return false;
            }
        }
    }
    return true;
}

// Stops at the first array that fails; a geometry with no surface arrays passes.
bool ozGeometry::check(uint32_t mode) const {
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array))
        if (!check_surfaces(mode, *array)) return false;
    return true;
}

// The points are expected in the order s itself runs through them; walk accepts either order.
ozSurface* ozGeometry::opposite_surface(const ozPoint* a, const ozSurface* s, const ozPoint* b) const {
    return opposite_search(surface_arrays, a, s, b, false);
}

ozSurface* ozGeometry::walk(const ozPoint* a, const ozSurface* s, const ozPoint* b) const {
    // With a and b known to be set, an empty slot of s, whose point is null, cannot match below.
    if (!s || !a || !b || a == b) return nullptr;
    const ozPoint* p[3] = {s->point(0), s->point(1), s->point(2)};
    for (int i = 0; i < 3; ++i) {
        // The edge in either direction: the other surface holds it the
        // other way round.
        if (p[i] == a && p[(i + 1) % 3] == b) return opposite_search(surface_arrays, a, s, b, true);
        if (p[i] == b && p[(i + 1) % 3] == a) return opposite_search(surface_arrays, b, s, a, true);
    }
    return nullptr;
}

// Looks from both sides, the slots of the surfaces and the corner lists of the points, since
// either could still hold a corner after the other has been emptied.
bool ozGeometry::is_bare() const {
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array))
        for (int32_t k = 0; k < array->count(); ++k)
            for (int i = 0; i < 3; ++i)
                if (array->at(k)->corner_ref(i)) return false;
    for (ozPointArray* a = point_arrays.first(); a; a = ozPointArrayLink::next_of(a))
        for (int32_t k = 0; k < a->count(); ++k)
            if (a->at(k)->first_corner()) return false;
    return true;
}

// Several slots may share one corner, so deleting at the first slot would leave the others
// dangling. One pass counts the uses and a second empties the slots.
ozResult ozGeometry::release_corners() {
    // How many slots still hold each corner: a corner goes at its last use.
    std::vector<std::pair<uintptr_t, int32_t>> uses;
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array))
        for (int32_t k = 0; k < array->count(); ++k)
            for (int i = 0; i < 3; ++i)
                if (const uintptr_t c = array->at(k)->corner_ref(i)) uses.emplace_back(c, 0);
    // Sorting brings equal addresses together, so the loop below makes one entry per corner, in
    // the ascending order the binary search needs.
    std::sort(uses.begin(), uses.end());
    std::vector<std::pair<uintptr_t, int32_t>> counted;
    for (const auto& use : uses) {
        if (counted.empty() || counted.back().first != use.first) counted.emplace_back(use.first, 0);
        ++counted.back().second;
    }
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            ozSurface* s = array->at(k);
            for (int i = 0; i < 3; ++i) {
                ozCorner* c = s->corner(i);
                if (c) {
                    // Counts are never negative, so searching for (address, 0) lands on the entry
                    // of that address whatever its remaining count.
                    auto entry = std::lower_bound(counted.begin(), counted.end(),
                                                  std::make_pair(reinterpret_cast<uintptr_t>(c), int32_t(0)));
                    // A corner held by three slots has its count go from 3 to 2 to 1, and the
                    // third visit finds 1 and frees it.
                    if (entry->second == 1) {
                        ozPoint* p = c->point();
                        if (!p) {
                            report_error(kSource, __LINE__, "cornerからpointの参照に失敗しました");
                            return oz_ng;
                        }
                        // The corner is deleted only after its point has dropped it, so that the
                        // point's list does not keep a freed address.
                        if (p->remove_corner(c) == oz_ok) delete c;
                    }
                    --entry->second;
                }
                s->clear_corner(i);
            }
        }
    }
    return oz_ok;
}

// The result of release_corners is not passed on: the loops below empty the slots and lists even
// if it stopped early. Since oz_ok is always returned, expand tests the outcome with is_bare.
ozResult ozGeometry::strip() {
    release_corners();
    for (ozSurfaceArray* array = surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array))
        for (int32_t k = 0; k < array->count(); ++k)
            for (int i = 0; i < 3; ++i) array->at(k)->clear_corner(i);
    for (ozPointArray* a = point_arrays.first(); a; a = ozPointArrayLink::next_of(a))
        for (int32_t k = 0; k < a->count(); ++k) a->at(k)->detach_corners();
    return oz_ok;
}

// Grows only the first surface array and the first point array. Points are remembered by position,
// corners are stripped, the arrays are resized and the old surfaces are then built again through
// add_surface.
ozResult ozGeometry::expand(int32_t extra_surfaces, int32_t extra_points, ozSurface** first_surface,
                            ozPoint** first_point) {
    if (!is_valid()) {
        report_error(kSource, __LINE__, "不正な形状をexpandしようとしました。");
        return oz_ng;
    }
    ozSurfaceArray* surfaces = surface_arrays.first();
    ozPointArray* points = point_arrays.first();
    if (!surfaces || !points || surfaces->count() <= 0 || points->count() <= 0 || extra_surfaces < 0 ||
        extra_points < 0) {
        report_error(kSource, __LINE__, "形状の取得に失敗しました。");
        return oz_unknown;
    }
    // Every surface of every array remembers its points as (depth, index),
    // so that all of them are rebuilt after the growth.
    const int32_t total = surface_arrays.count_surfaces();
    // Three entries per surface in chain order. This is a raw array, so each return after this
    // point has to delete it.
    ozArrayLinkIndex* remembered = new (std::nothrow) ozArrayLinkIndex[size_t(total) * 3];
    if (!remembered) return oz_ng;
    {
        // n advances for a slot without a point too, which keeps entry 3 * surface + i in step
        // with the rebuild loop.
        int32_t n = 0;
        for (ozSurfaceArray* array = surfaces; array; array = ozSurfaceArrayLink::next_of(array))
            for (int32_t k = 0; k < array->count(); ++k)
                for (int i = 0; i < 3; ++i, ++n)
                    if (const ozPoint* p = array->at(k)->point(i)) remembered[n].locate(points, p);
    }
    // The texture coordinates that points carry of their own (the corners
    // of no map, from five-value rows) are not made again by the maps.
    std::vector<std::pair<ozArrayLinkIndex, std::pair<float, float>>> own_uv;
    // This has to run before strip, which removes the corners holding these values.
    for (ozPointArray* a = points; a; a = ozPointArrayLink::next_of(a)) {
        for (int32_t k = 0; k < a->count(); ++k) {
            const ozCorner* c = a->at(k)->find_corner(nullptr);
            if (!c) continue;
            ozArrayLinkIndex where;
            if (where.locate(points, a->at(k)) == oz_ok) own_uv.emplace_back(where, std::make_pair(c->uv().u, c->uv().v));
        }
    }
    strip();
    if (!is_bare()) {
        delete[] remembered;
        report_error(kSource, __LINE__, "expand中の処理でcornerの開放に失敗しました。");
        return oz_ng;
    }
    // The old counts are taken before the resize because they mark where the added elements begin.
    const int32_t old_surfaces = surfaces->count();
    const int32_t old_points = points->count();
    surfaces->resize(old_surfaces + extra_surfaces);
    points->resize(old_points + extra_points);

    const bool fill = is_fill();
    int32_t n = 0;
    for (ozSurfaceArray* array = surfaces; array; array = ozSurfaceArrayLink::next_of(array)) {
        // Added surfaces have no remembered points and must be skipped. With 10 surfaces and 4
        // added, the first array counts 14 but only 10 are rebuilt, so n stands at 30 when the
        // next array starts, as it did when remembering.
        const int32_t existing = array == surfaces ? old_surfaces : array->count();
        for (int32_t k = 0; k < existing; ++k, n += 3) {
            ozSurface* s = array->at(k);
            // The map word as it stands: no map stays no map.
            ozMap* map = fill ? nullptr : reinterpret_cast<ozMap*>(s->map_word());
            // Both the map and the word are read before clear is called on the surface. Exactly
            // one of them is passed on, depending on is_fill.
            const uintptr_t word = fill ? s->map_word() : 0;
            s->clear();
            ozPoint* p[3];
            for (int i = 0; i < 3; ++i) p[i] = remembered[n + i].element(points);
            const ozResult r = add_surface(s, map, word, p[0], p[1], p[2]);
            if (r != oz_ok) {
                delete[] remembered;
                return r;
            }
        }
    }
    delete[] remembered;
    // Runs after the rebuild, because the corners to write to exist again only then. A point that
    // got no corner without a map is passed over.
    for (const auto& [where, uv] : own_uv) {
        const ozPoint* p = where.element(points);
        if (ozCorner* c = p ? p->find_corner(nullptr) : nullptr) c->uv().set(uv.first, uv.second);
    }
    // Taken from elements() after the resize, so the addresses belong to the grown arrays. With
    // nothing added, they point one past the last element.
    if (first_surface) *first_surface = surfaces->elements() + old_surfaces;
    if (first_point) *first_point = points->elements() + old_points;
    // No corners are set on the added surfaces here, and a closed check rejects empty surfaces,
    // hence the open form.
    if (!is_valid_open()) {
        report_error(kSource, __LINE__, "expandにより不正な形状が生成されました。");
        return oz_ng;
    }
    return oz_ok;
}
