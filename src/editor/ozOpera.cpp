// The editor's mesh operations: walking edges, turning diagonals, dividing
// and merging edges.
#include "editor/ozOpera.h"

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozOpera";
const char kInvalid[] = "不正な形状が生成されている能性があるため、処理を中止しました。";
const char kWouldBreak[] = "不正な形状を生成する可能性があるため、処理を中止しました。";
const char kNoResult[] = "処理後のedgeの取得に失敗しました";

// Where a surface stands: the position of its array in the chain and its
// index there (kept across a growth of the arrays).
struct ozSurfaceSpot {
    // -1 in either field means the surface was not found; surface_at answers null for it.
    int32_t array = -1;
    int32_t index = -1;
};

// Searches the chain array by array, as a surface does not say here where it is stored. The first
// array has position 0.
ozSurfaceSpot spot_of(const ozGeometry& g, const ozSurface* s) {
    int32_t position = 0;
    for (ozSurfaceArray* a = g.surface_arrays.first(); a; a = ozSurfaceArrayLink::next_of(a), ++position) {
        const int32_t index = a->index_of(s);
        if (index >= 0) return {position, index};
    }
    return {};
}

// The way back from spot_of. It has to be given the same chain order, so the spot outlives a
// growth but not the removal of an earlier element.
ozSurface* surface_at(ozGeometry& g, const ozSurfaceSpot& spot) {
    if (spot.array < 0 || spot.index < 0) return nullptr;
    ozSurfaceArray* a = g.surface_arrays.array_at(spot.array);
    return a ? a->at(spot.index) : nullptr;
}

// The surface set again with its map word (a map, no map, or a "@fill"
// geometry's colour) and three points.
ozResult reset_surface(ozGeometry& g, ozSurface* s, uintptr_t word, ozPoint* a, ozPoint* b, ozPoint* c) {
    // One word serves two meanings: in a "@fill" geometry it is a colour, otherwise the address of
    // a map, with 0 for none. The geometry decides which argument carries it, so callers can pass
    // on map_word() unread.
    if (!s) return oz_unknown;
    if (g.is_fill()) return g.add_surface(s, nullptr, word, a, b, c);
    return g.add_surface(s, reinterpret_cast<ozMap*>(word), 0, a, b, c);
}

// The point's own texture coordinate (the corner of no map), if it has one.
const ozUv* own_uv(const ozPoint* p) {
    const ozCorner* c = p ? p->find_corner(nullptr) : nullptr;
    return c ? &c->uv() : nullptr;
}

// Both turns of the diagonal.
ozResult turn(ozGeometry* g, const ozEdge& in, ozEdge& out, bool clockwise) {
    // Set first, so that every refusal below hands back the edge it was given.
    out = in;
    if (!g) return oz_unknown;
    ozOperaDiamond d;
    d.build(*g, in);
    if (!d.ready) {
        report_error(kSource, __LINE__,
                     d.right.surface ? "diamondの左側のsurfaceが取得できません。" : "diamonの右側のsurfaceが取得できません。");
        return oz_unknown;
    }
    // Tested before the change, so that a mesh already broken is not blamed on the turn and is
    // left untouched.
    if (!g->is_valid()) {
        report_error(kSource, __LINE__, kInvalid);
        return oz_unknown;
    }
    // The turned edge will join the two outer points. If they are already joined, it would exist
    // twice; in a tetrahedron this holds for every edge, so no turn is possible there.
    if (!g->lacks_edge(d.left.third, d.right.third)) {
        report_error(kSource, __LINE__, kWouldBreak);
        return oz_unknown;
    }
    // All points and map words are read now, since d refers to corners of the two surfaces that
    // are about to be taken apart.
    ozPoint* p = d.right.start_point();
    ozPoint* q = d.right.end_point();
    ozPoint* o_r = d.right.third_point();
    ozPoint* o_l = d.left.third_point();
    ozSurface* l = d.left.surface;
    ozSurface* r = d.right.surface;
    const uintptr_t map_l = l->map_word(), map_r = r->map_word();
    ozPoint* old_l[3] = {l->point(0), l->point(1), l->point(2)};
    ozPoint* old_r[3] = {r->point(0), r->point(1), r->point(2)};

    g->remove_surface(l);
    g->remove_surface(r);
    ozResult a, b;
    if (clockwise) {
        // Before, the right triangle is p, q, o_r and the left one q, p, o_l. Now l covers the
        // half at q and r the half at p, each with its own map. r runs o_r, p, o_l and back to
        // o_r, so the edge from o_l to o_r follows its winding, as an edge's surface must.
        a = reset_surface(*g, l, map_l, o_l, q, o_r);
        b = reset_surface(*g, r, map_r, o_r, p, o_l);
        out.set(o_l, r, o_r);
    } else {
        // The halves change places: r now lies at q as o_l, q, o_r, and its closing side runs from
        // o_r to o_l, which is the edge handed out.
        a = reset_surface(*g, l, map_l, o_r, p, o_l);
        b = reset_surface(*g, r, map_r, o_l, q, o_r);
        out.set(o_r, r, o_l);
    }
    if (a != oz_ok || b != oz_ok || !g->is_valid()) {
        // The two triangles as they were: a refused turn changes nothing.
        g->remove_surface(l);
        g->remove_surface(r);
        reset_surface(*g, l, map_l, old_l[0], old_l[1], old_l[2]);
        reset_surface(*g, r, map_r, old_r[0], old_r[1], old_r[2]);
        report_error(kSource, __LINE__, kInvalid);
        out = in;
        return oz_unknown;
    }
    return oz_ok;
}
}  // namespace

// ---- truss, diamond, candidate ----

ozResult ozOperaTruss::build(const ozPoint* p, ozSurface* s, const ozPoint* q) {
    // Cleared first, so a failed build leaves no corners of an earlier surface behind.
    start = end = third = nullptr;
    surface = nullptr;
    if (!s || !p || !q) return oz_unknown;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        ozPoint* a = s->point(i);
        ozPoint* b = s->point(j);
        if (!a || !b) continue;
        // The side is accepted in both directions, yet start is the corner at p and end the corner
        // at q. For a surface A, B, C asked for p = B and q = A, i = 0 matches reversed: start is
        // corner 1, end corner 0, third corner 2. A diamond's left triangle depends on this, as it
        // runs against the edge.
        if ((a == p && b == q) || (a == q && b == p)) {
            start = a == p ? s->corner(i) : s->corner(j);
            end = a == p ? s->corner(j) : s->corner(i);
            third = s->corner((i + 2) % 3);
            surface = s;
            return oz_ok;
        }
    }
    return oz_unknown;
}

// Gathers the two triangles on either side of an edge. ready is set last, so it is true only when
// both have all three corners.
ozResult ozOperaDiamond::build(const ozGeometry& geometry, const ozEdge& edge) {
    ready = false;
    if (!edge.is_set()) {
        report_error(kSource, __LINE__, "edgeの設定が不良です");
        return oz_unknown;
    }
    if (right.build(edge.start, edge.surface, edge.end) != oz_ok) {
        report_error(kSource, __LINE__, "右側面の設定に失敗しました");
        return oz_unknown;
    }
    // The left triangle is the one found by walking across the edge. An edge with no surface on
    // its other side has no diamond, and the operations built on one refuse it.
    ozSurface* l = geometry.walk(edge.start, edge.surface, edge.end);
    if (!l) {
        report_error(kSource, __LINE__, "左側面の獲得に失敗しました");
        return oz_unknown;
    }
    if (left.build(edge.start, l, edge.end) != oz_ok || !left.third) {
        report_error(kSource, __LINE__, "左側面の設定に失敗しました");
        return oz_unknown;
    }
    if (!right.third) {
        report_error(kSource, __LINE__, "右側面の設定に失敗しました");
        return oz_unknown;
    }
    ready = true;
    return oz_ok;
}

ozResult ozOperaCandidate::build(const ozGeometry* geometry, ozPoint* point, const ozXyz* direction) {
    found = false;
    edge.clear();
    if (!geometry) {
        report_error(kSource, __LINE__, "geometryのアドレスがNULLです。");
        return oz_unknown;
    }
    if (!point) {
        report_error(kSource, __LINE__, "pntのアドレスがNULLです。");
        return oz_unknown;
    }
    if (!direction) {
        report_error(kSource, __LINE__, "vec0のアドレスがNULLです。");
        return oz_unknown;
    }
    // The comparison is strict, so an edge pointing exactly backwards, with a cosine of -1, is not
    // taken, and between equal ones the first found stays.
    float best = -1.0f;
    for (ozSurfaceArray* a = geometry->surface_arrays.first(); a; a = ozSurfaceArrayLink::next_of(a)) {
        for (int32_t k = 0; k < a->count(); ++k) {
            ozSurface* s = a->at(k);
            if (!s) {
                report_error(kSource, __LINE__, "srfのアドレスがNULLです。");
                return oz_unknown;
            }
            for (int i = 0; i < 3; ++i) {
                // A missing corner or point ends the search with what was
                // found so far.
                const ozCorner* cx = s->corner(i);
                const ozCorner* cy = s->corner((i + 1) % 3);
                if (!cx || !cy || !cx->point() || !cy->point()) return oz_ok;
                // Only sides that leave the point in the surface's own winding count, which puts
                // the surface on the right of the edge found.
                if (cx->point() != point) continue;
                ozXyz along;
                set_difference(along, cy->point()->position, point->position);
                // For direction (1, 0, 0), a side along (1, 1, 0) scores about 0.71 and beats one
                // along (0, 1, 0) with 0.
                const float c = cos_angle(along, *direction);
                if (c > best) {
                    best = c;
                    edge.set(point, s, cy->point());
                    found = true;
                }
            }
        }
    }
    // Success here means the search ran; whether there is an edge is told by found, which callers
    // have to test.
    return oz_ok;
}

// ---- the operations ----

ozOpera::ozOpera(bool logged) : ozClass(ozk_opera), logged_(logged) {
    if (logged_) log_located(kSource, __LINE__, "opera start");
}

ozOpera::~ozOpera() {
    if (logged_) log_located(kSource, __LINE__, "opera end");
}

// Goes on from the end of the edge along the side that bends least from its direction. It searches
// by angle and needs no diamond, so it also works where the edge has no left triangle.
ozResult ozOpera::forward(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    out = in;
    if (!in.is_set()) return oz_unknown;
    ozXyz along;
    set_difference(along, in.end->position, in.start->position);
    ozOperaCandidate candidate;
    if (candidate.build(geometry, in.end, &along) != oz_ok || !candidate.found) return oz_unknown;
    if (!candidate.edge.is_set()) {
        report_error(kSource, __LINE__, kNoResult);
        return oz_ng;
    }
    out = candidate.edge;
    return oz_ok;
}

// The same edge seen from the other side: p to q on the right triangle becomes q to p on the left
// one, which keeps the surface on the edge's right.
ozResult ozOpera::back(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    out = in;
    if (!geometry) return oz_unknown;
    ozOperaDiamond d;
    if (d.build(*geometry, in) != oz_ok) return oz_unknown;
    out.set(in.end, d.left.surface, in.start);
    if (!out.is_set()) {
        report_error(kSource, __LINE__, kNoResult);
        out = in;
        return oz_ng;
    }
    return oz_ok;
}

// Swings the edge round its start to the far side of the left triangle. That triangle runs q, p,
// o_l, so p to o_l already follows its winding and no further walk is needed.
ozResult ozOpera::left(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    out = in;
    if (!geometry) return oz_unknown;
    ozOperaDiamond d;
    if (d.build(*geometry, in) != oz_ok) return oz_unknown;
    out.set(in.start, d.left.surface, d.left.third_point());
    if (!out.is_set()) {
        report_error(kSource, __LINE__, kNoResult);
        out = in;
        return oz_ng;
    }
    return oz_ok;
}

// Swings round the start to the other side. The right triangle runs from o_r to p, so the edge p
// to o_r belongs to the surface beyond that side, which a second walk fetches. When there is none,
// the old edge is handed back with oz_ng.
ozResult ozOpera::right(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    out = in;
    if (!geometry) return oz_unknown;
    ozOperaDiamond d;
    if (d.build(*geometry, in) != oz_ok) return oz_unknown;
    ozPoint* o_r = d.right.third_point();
    ozSurface* next = geometry->walk(o_r, d.right.surface, in.start);
    out.set(in.start, next, o_r);
    if (!out.is_set()) {
        report_error(kSource, __LINE__, kNoResult);
        out = in;
        return oz_ng;
    }
    return oz_ok;
}

// The new edge runs from the left outer point to the right one.
ozResult ozOpera::clockwise(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    return turn(geometry, in, out, true);
}

// The new edge runs from the right outer point to the left one.
ozResult ozOpera::anticlockwise(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    return turn(geometry, in, out, false);
}

// Puts a point in the middle of the edge and splits both its triangles, giving four in place of
// two. The new edge handed out is the first half, from the old start to the new point.
ozResult ozOpera::divide(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    out = in;
    if (!geometry) return oz_unknown;
    ozGeometry& g = *geometry;
    if (!g.is_valid()) {
        report_error(kSource, __LINE__, kInvalid);
        return oz_unknown;
    }
    ozOperaDiamond d;
    if (d.build(g, in) != oz_ok) return oz_unknown;

    // Worked out before the growth, because a and b refer to points that may move with their
    // array. Ends at (0, 0, 0) and (10, 4, 0) give (5, 2, 0).
    ozXyz middle;
    const ozXyz& a = d.right.start_point()->position;
    const ozXyz& b = d.right.end_point()->position;
    middle.x = float((double(a.x) + b.x) * 0.5);
    middle.y = float((double(a.y) + b.y) * 0.5);
    middle.z = float((double(a.z) + b.z) * 0.5);
    // The new point's own texture coordinate, half way too, when both ends
    // carry one.
    const ozUv* uv_p = own_uv(d.right.start_point());
    const ozUv* uv_q = own_uv(d.right.end_point());
    // The coordinates are copied for the same reason. With one end lacking its own, there is
    // nothing to halve and the new point gets none.
    const bool has_uv = uv_p && uv_q;
    const float u = has_uv ? float((double(uv_p->u) + uv_q->u) * 0.5) : 0.0f;
    const float v = has_uv ? float((double(uv_p->v) + uv_q->v) * 0.5) : 0.0f;

    // The growth moves the elements of the first arrays: everything is held
    // by where it stands and found again after it.
    ozPointArray* first = g.point_arrays.first();
    const ozSurfaceSpot spot_l = spot_of(g, d.left.surface);
    const ozSurfaceSpot spot_r = spot_of(g, d.right.surface);
    const uintptr_t map_l = d.left.surface->map_word(), map_r = d.right.surface->map_word();
    ozArrayLinkIndex at_p, at_q, at_ol, at_or;
    at_p.locate(first, d.right.start_point());
    at_q.locate(first, d.right.end_point());
    at_ol.locate(first, d.left.third_point());
    at_or.locate(first, d.right.third_point());

    ozSurface* added = nullptr;
    ozPoint* n = nullptr;
    // Asks for two surfaces and one point. The two surfaces are used as neighbours in memory,
    // added and added + 1.
    const ozResult grown = g.expand(2, 1, &added, &n);
    if (grown != oz_ok) {
        // The growth may have got part of the way, so the old pointers are not handed back;
        // run_operation then chooses an edge by index.
        out.clear();
        return grown;
    }
    // From here on d, in and the old first must not be used. Surfaces come back through their
    // spots and points through their link indices.
    first = g.point_arrays.first();
    ozSurface* l = surface_at(g, spot_l);
    ozSurface* r = surface_at(g, spot_r);
    ozPoint* p = at_p.element(first);
    ozPoint* q = at_q.element(first);
    ozPoint* o_l = at_ol.element(first);
    ozPoint* o_r = at_or.element(first);
    // Names the same edge by its present addresses, so that the failures below do not return stale
    // ones.
    out.set(p, r, q);

    struct Check {
        bool good;
        const char* text;
    } checks[] = {
        {l && l->is_consistent(), "左側のsurfaceが不正です"}, {r && r->is_consistent(), "右側のsurfaceが不正です"},
        {o_l && o_l->check_corners(), "左側のpointが不正です"},  {o_r && o_r->check_corners(), "右側のpointが不正です"},
        {p && p->check_corners(), "視点のpointが不正です"},      {q && q->check_corners(), "終点のpointが不正です"},
        {added && n, "形状の取得に失敗しました。"},
    };
    // All six old elements and the two new ones are tested before the first triangle is rewritten,
    // and the first bad one is reported with its own text.
    for (const Check& c : checks) {
        if (!c.good) {
            report_error(kSource, __LINE__, c.text);
            return oz_ng;
        }
    }

    n->position = middle;
    ozSurface* s1 = added;
    ozSurface* s2 = added + 1;
    // The old surfaces keep the halves at q and the added ones get the halves at p. Each row keeps
    // the winding of the triangle it comes from: the left one, q, p, o_l, becomes n, o_l, q and p,
    // o_l, n. Each half also takes over the map word of its source.
    struct Step {
        ozSurface* s;
        uintptr_t word;
        ozPoint* p0;
        ozPoint* p1;
        ozPoint* p2;
        const char* text;
    } steps[] = {
        {l, map_l, n, o_l, q, "既存左側のpointの入れ替えに失敗しました"},
        {r, map_r, n, q, o_r, "既存右側のpointの入れ替えに失敗しました"},
        {s1, map_l, p, o_l, n, "新規左側の設定(右回り)に失敗しました"},
        {s2, map_r, p, n, o_r, "新規右側の設定(右回り)に失敗しました"},
    };
    for (const Step& step : steps) {
        if (reset_surface(g, step.s, step.word, step.p0, step.p1, step.p2) != oz_ok) {
            report_error(kSource, __LINE__, step.text);
            return oz_ng;
        }
    }
    if (has_uv) {
        // The new point has a corner of no map only if one of the surfaces around it has no map;
        // otherwise the coordinate is dropped.
        if (ozCorner* c = n->find_corner(nullptr)) c->uv().set(u, v);
    }
    if (!g.is_valid()) {
        report_error(kSource, __LINE__, kInvalid);
        return oz_unknown;
    }
    // s2 runs p, n, o_r, so p to n has its surface on the right. Dividing again halves this piece:
    // a length of 16 becomes 8, then 4.
    out.set(p, s2, n);
    return oz_ok;
}

// Draws the end q into the start p. The two triangles on the edge vanish, every other surface at q
// is set again with p, and p does not move.
ozResult ozOpera::merge(ozGeometry* geometry, const ozEdge& in, ozEdge& out) {
    out = in;
    if (!geometry) return oz_unknown;
    ozGeometry& g = *geometry;
    ozOperaDiamond d;
    if (d.build(g, in) != oz_ok) {
        report_error(kSource, __LINE__, "分割する形状の参照に失敗しました");
        return oz_unknown;
    }
    if (!g.is_valid()) {
        report_error(kSource, __LINE__, kInvalid);
        return oz_unknown;
    }
    // Counts the triangles that join the two outer points with p, and those that join them with q.
    // Once q becomes p, the second kind would lie on the same three points as the first.
    const int32_t a = g.count_triangle(d.right.start, d.right.third, d.left.third);
    const int32_t b = g.count_triangle(d.right.end, d.left.third, d.right.third);
    if (a >= 2 || b >= 2) {
        report_error(kSource, __LINE__, "pointの構成が同じsurfaceが複数存在するため、処理を中止しました。");
        return oz_unknown;
    }
    // Both counts are at most 1 here, so this refuses exactly the case of one at each end; one
    // triangle at a single end may stay.
    if ((a == 1 && b != 0) || (b == 1 && a != 0)) {
        report_error(kSource, __LINE__, kWouldBreak);
        return oz_unknown;
    }
    ozPoint* p = d.right.start_point();
    ozPoint* q = d.right.end_point();
    if (!p || !q) return oz_unknown;
    ozSurface* l = d.left.surface;
    ozSurface* r = d.right.surface;
    // Refused before anything changes: a third surface on the edge would
    // end with a point twice, and two surfaces cannot be all the mesh.
    int32_t others = 0;
    bool shared = false;
    for (ozSurfaceArray* array = g.surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            ozSurface* s = array->at(k);
            if (s == l || s == r) continue;
            ++others;
            bool has_p = false, has_q = false;
            for (int i = 0; i < 3; ++i) {
                has_p = has_p || s->point(i) == p;
                has_q = has_q || s->point(i) == q;
            }
            shared = shared || (has_p && has_q);
        }
    }
    if (shared || others == 0) {
        report_error(kSource, __LINE__, kWouldBreak);
        return oz_unknown;
    }
    if (!g.is_valid() || !g.is_valid()) return oz_ng;

    // Noted as places, because take_out works on an array and an index.
    ozSurfaceSpot spot_l = spot_of(g, l);
    ozSurfaceSpot spot_r = spot_of(g, r);
    g.remove_surface(l);
    g.remove_surface(r);
    bool reset_failed = false;
    for (ozSurfaceArray* array = g.surface_arrays.first(); array; array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t k = 0; k < array->count(); ++k) {
            ozSurface* s = array->at(k);
            if (s == l || s == r) continue;
            // The points are copied first, since the surface is rewritten from them in the same
            // step.
            ozPoint* pts[3] = {s->point(0), s->point(1), s->point(2)};
            if (pts[0] != q && pts[1] != q && pts[2] != q) continue;
            for (ozPoint*& x : pts)
                if (x == q) x = p;
            // A failure is remembered and the loop goes on, so the remaining surfaces still leave
            // q and the two dead triangles are still taken out.
            if (reset_surface(g, s, s->map_word(), pts[0], pts[1], pts[2]) != oz_ok) reset_failed = true;
        }
    }
    // The one stored later first: the other keeps its place.
    const bool l_later = spot_l.array > spot_r.array || (spot_l.array == spot_r.array && spot_l.index > spot_r.index);
    // If l stands at index 3 and r at 7 of one array, 7 goes first and 3 still names l. The other
    // way round, r would have moved down to 6.
    const ozSurfaceSpot order[2] = {l_later ? spot_l : spot_r, l_later ? spot_r : spot_l};
    for (const ozSurfaceSpot& spot : order) {
        if (ozSurfaceArray* array = g.surface_arrays.array_at(spot.array)) array->take_out(spot.index);
    }
    // An array left empty could not be read back: it leaves the chain while
    // another array holds surfaces.
    for (ozSurfaceArray* array = g.surface_arrays.first(); array;) {
        // Read before the array may be deleted, as the link lies in the array itself.
        ozSurfaceArray* next = ozSurfaceArrayLink::next_of(array);
        // The count is asked again for each array, so the last one stays even when it is empty.
        if (array->count() == 0 && g.surface_arrays.ozLink<ozSurfaceArray>::count() > 1 && g.surface_arrays.remove_checked(array) == oz_ok)
            delete array;
        array = next;
    }

    ozXyz along;
    // The next edge is looked for from p towards where q stood, so the selection keeps its
    // direction as far as the mesh allows.
    set_difference(along, q->position, p->position);
    ozOperaCandidate candidate;
    candidate.build(&g, p, &along);
    if (!candidate.found || !candidate.edge.is_set()) {
        // The old edge is gone; the caller chooses another.
        out.clear();
        return oz_unknown;
    }
    out = candidate.edge;
    // Answered last, when the arrays are tidy and out already names an edge of the changed mesh.
    if (reset_failed || !g.is_valid()) return oz_ng;
    return oz_ok;
}
