// The exact judge of a query against an obstacle's drawn triangles: the
// segment corrected for the body's motion of the frame, brought into each
// part's frame, tested triangle by triangle with a cache byte per triangle
// that remembers which vertex order, axis pair and projection plane solved
// it last.
#include <cmath>

#include "actors/ozAviate.h"
#include "actors/ozHit.h"
#include "graphics/ozShape.h"

namespace {

// The six vertex orders (V1, V2, V3) of a triangle (A, B, C).
constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
// The axis pairs x-y, y-z, z-x: the two rows kept and the pivot row.
constexpr int kPairs[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};

// The fields of the cache byte: plane bits 0-1, pair bits 2-3, order bits 4-6.
constexpr int kPlaneShift = 0, kPairShift = 2, kOrderShift = 4;
constexpr uint8_t kPlaneMask = 0x03, kPairMask = 0x0c, kOrderMask = 0x70;

int stored(uint8_t cache, uint8_t mask, int shift) { return (cache & mask) >> shift; }
void store(uint8_t& cache, uint8_t mask, int shift, int value) {
    cache = uint8_t((cache & ~mask) | ((value << shift) & mask));
}

// A list of `count` entries searched from the one the cache holds (1-based,
// 0 none) to the end; when nothing works and the cache held one, it is
// cleared and the whole list is tried again. The entry that worked is
// stored. `attempt(i)` answers whether entry i (0-based) worked.
template <class Attempt>
bool search(uint8_t& cache, uint8_t mask, int shift, int count, Attempt attempt) {
    const int held = stored(cache, mask, shift);
    const int from = held >= 1 && held <= count ? held - 1 : 0;
    for (int i = from; i < count; ++i) {
        if (attempt(i)) {
            store(cache, mask, shift, i + 1);
            return true;
        }
    }
    if (held == 0) return false;
    store(cache, mask, shift, 0);
    for (int i = 0; i < count; ++i) {
        if (attempt(i)) {
            store(cache, mask, shift, i + 1);
            return true;
        }
    }
    return false;
}

struct Vec {
    double c[3];
    double operator[](int i) const { return c[i]; }
};
Vec minus(const float* a, const float* b) { return {{double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]}}; }
Vec minus(const float* a, const ozXyz& b) { return {{double(a[0]) - b.x, double(a[1]) - b.y, double(a[2]) - b.z}}; }
}  // namespace

ozResult contact_triangle(const ozXyz& s, const ozXyz& e, const float* a, const float* b, const float* c,
                          uint8_t& cache, float& t_out, ozXyz& point) {
    const float* corner[3] = {a, b, c};
    const Vec d{{double(e.x) - s.x, double(e.y) - s.y, double(e.z) - s.z}};
    double t = 0.0;
    // t from one vertex order over one axis pair: a eliminated with the
    // pivot row, Cramer's rule on the two rows left.
    const auto solve_pair = [&](const Vec& p1, const Vec& p2, const Vec& r, int pair) {
        const int r1 = kPairs[pair][0], r2 = kPairs[pair][1], pv = kPairs[pair][2];
        if (p1[pv] == 0.0) return false;
        const double a1 = d[r1] * p1[pv] - d[pv] * p1[r1], a2 = d[r2] * p1[pv] - d[pv] * p1[r2];
        const double b1 = -(p2[r1] * p1[pv] - p2[pv] * p1[r1]), b2 = -(p2[r2] * p1[pv] - p2[pv] * p1[r2]);
        const double c1 = r[r1] * p1[pv] - r[pv] * p1[r1], c2 = r[r2] * p1[pv] - r[pv] * p1[r2];
        if (b1 == 0.0 && b2 == 0.0) return false;
        const double det = a1 * b2 - a2 * b1;
        if (det == 0.0 || !std::isfinite(det)) return false;
        t = (c1 * b2 - c2 * b1) / det;
        return std::isfinite(t);
    };
    const bool solved = search(cache, kOrderMask, kOrderShift, 6, [&](int order) {
        const float* v1 = corner[kOrders[order][0]];
        const float* v2 = corner[kOrders[order][1]];
        const float* v3 = corner[kOrders[order][2]];
        const Vec p1 = minus(v1, v3), p2 = minus(v2, v3), r = minus(v3, s);
        return search(cache, kPairMask, kPairShift, 3, [&](int pair) { return solve_pair(p1, p2, r, pair); });
    });
    if (!solved) return oz_unknown;
    if (t < 0.0 || t > 1.0) return oz_holiday;
    const ozXyz p(float((1.0 - t) * s.x + t * e.x), float((1.0 - t) * s.y + t * e.y),
                  float((1.0 - t) * s.z + t * e.z));

    // The weights of P in (A, B, C) against C in a projection plane.
    const Vec ac = minus(a, c), bc = minus(b, c);
    const Vec pc{{double(p.x) - c[0], double(p.y) - c[1], double(p.z) - c[2]}};
    double u = 0.0, v = 0.0;
    const bool weighed = search(cache, kPlaneMask, kPlaneShift, 3, [&](int plane) {
        const int i = kPairs[plane][0], j = kPairs[plane][1];
        const double det = ac[i] * bc[j] - ac[j] * bc[i];
        if (det == 0.0 || !std::isfinite(det)) return false;
        u = (pc[i] * bc[j] - pc[j] * bc[i]) / det;
        v = (ac[i] * pc[j] - ac[j] * pc[i]) / det;
        return true;
    });
    if (!weighed) return oz_unknown;
    const double w = 1.0 - u - v;
    if (u >= 0.0 && v >= 0.0 && w >= 0.0) {
        t_out = float(t);
        point = p;
        return oz_hit;
    }
    return oz_holiday;
}

ozResult ground_contact(ozCrossVector& query, ozJudgeVisibles& data, ozCrossAnswer& answer) {
    ozVisibleLink* list = data.list();
    if (!list || data.count() == 0) return oz_hit;
    const auto* body = static_cast<const ozAviate*>(data.owner());
    const auto* shaft = static_cast<const ozShaftMatrix*>(data.shaft());

    ozXyz s, e;
    query.segment(&s, nullptr, &e);
    if (body) {
        const ozXyz& v = body->position.dynamics.velocity;
        e.x = float(double(e.x) - double(v.x) * 0.03125);
        e.y = float(double(e.y) - double(v.y) * 0.03125);
        e.z = float(double(e.z) - double(v.z) * 0.03125);
    }
    if (shaft) {
        ozXyz ls, le;
        shaft->to_local(s, ls);
        shaft->to_local(e, le);
        s = ls;
        e = le;
    }

    ozCrossAnswer working = answer;
    bool hit = false;
    const ozVisible* hit_visible = nullptr;
    int32_t index = 0;
    for (ozVisible* visible = list->first(); visible; visible = ozVisibleLink::next_of(visible), ++index) {
        const ozJudgeVisible* entry = data.entry(index);
        if (!entry) break;
        const ozPolyhedron* mesh = visible->mesh();
        const ozVertexXyzColorUv* vx = mesh ? mesh->vertices() : nullptr;
        if (!vx || !entry->area.contains(e)) continue;
        ozXyz ps, pe;
        entry->transform(s, ps);
        entry->transform(e, pe);
        const int32_t triangles = mesh->count_vertices() / 3;
        for (int32_t k = 0; k < triangles && k < entry->triangles(); ++k) {
            uint8_t* cache = entry->cache(k);
            float t = 0.0f;
            ozXyz point;
            const ozResult r = contact_triangle(ps, pe, &vx[3 * k].x, &vx[3 * k + 1].x, &vx[3 * k + 2].x, *cache, t,
                                                point);
            if (r == oz_holiday) continue;
            if (r != oz_hit) return r;
            if (!hit || t < working.t) {
                working.t = t;
                working.point = point;
                hit_visible = visible;
                hit = true;
            }
        }
    }
    if (!hit) return oz_holiday;
    if (shaft && hit_visible) {
        ozXyz in_body;
        hit_visible->draw_matrix().transform(working.point, in_body);
        shaft->to_world(in_body, working.point);
    }
    working.code = oz_hit;
    answer = working;
    return oz_hit;
}
