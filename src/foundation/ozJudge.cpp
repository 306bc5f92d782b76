// Queries, answers and the leaf judges: a point over a triangle, a query
// against a triangle in space, a query against an axis-aligned box.
#include "foundation/ozJudge.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const char kSource[] = "src\\ozJudge";
const char kHeader[] = "inc\\ozJudge";

inline float f(double value) {
    return float(value);
}

inline void load(ozXyz& out, const float* p) {
    out.x = p[0];
    out.y = p[1];
    out.z = p[2];
}
inline void difference(ozXyz& out, const ozXyz& a, const ozXyz& b) {
    out.x = f(double(a.x) - b.x);
    out.y = f(double(a.y) - b.y);
    out.z = f(double(a.z) - b.z);
}
inline double dot_of(const ozXyz& a, const ozXyz& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}
inline void cross_of(ozXyz& out, const ozXyz& a, const ozXyz& b) {
    out.x = f(double(a.y) * b.z - double(a.z) * b.y);
    out.y = f(double(a.z) * b.x - double(a.x) * b.z);
    out.z = f(double(a.x) * b.y - double(a.y) * b.x);
}
inline float axis(const ozXyz& p, int i) {
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}
inline float& axis(ozXyz& p, int i) {
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}

// The weights of x in the triangle p0, p1, p2 projected on the axes (i, j),
// relative to p2; false when the projection has no area.
inline bool weights_on(const ozXyz& p0, const ozXyz& p1, const ozXyz& p2, const ozXyz& x, int i, int j, float& a,
                       float& b) {
    const float c0[2] = {f(double(axis(p0, i)) - axis(p2, i)), f(double(axis(p0, j)) - axis(p2, j))};
    const float c1[2] = {f(double(axis(p1, i)) - axis(p2, i)), f(double(axis(p1, j)) - axis(p2, j))};
    const float target[2] = {f(double(axis(x, i)) - axis(p2, i)), f(double(axis(x, j)) - axis(p2, j))};
    if (f(double(c0[0]) * c1[1] - double(c0[1]) * c1[0]) == 0.0f) return false;
    const float origin[2] = {0.0f, 0.0f};
    ozCrossTriangle::barycentric(c0, c1, origin, target, a, b);
    return true;
}

inline ozResult line_plane(const ozXyz& s, const ozXyz& v, const ozXyz& a, const ozXyz& b, const ozXyz& c, ozXyz& x) {
    ozXyz ea, eb, n, cs;
    difference(ea, a, c);
    difference(eb, b, c);
    cross_of(n, ea, eb);
    const float d = f(dot_of(v, n));
    if (d == 0.0f) return oz_holiday;
    difference(cs, c, s);
    const float k = f(dot_of(cs, n) / d);
    x.x = f(s.x + double(k) * v.x);
    x.y = f(s.y + double(k) * v.y);
    x.z = f(s.z + double(k) * v.z);
    return oz_ok;
}

inline void weights(const ozXyz& p0, const ozXyz& p1, const ozXyz& p2, const ozXyz& x, float& a, float& b) {
    int i, j;
    if (p0.z == p1.z && p1.z == p2.z) {
        i = 0, j = 1;
    } else if (p0.x == p1.x && p1.x == p2.x) {
        i = 1, j = 2;
    } else {
        i = 2, j = 0;
    }
    if (weights_on(p0, p1, p2, x, i, j, a, b)) return;
    // The chosen projection has no area: look along the axis the
    // triangle's normal leans on most.
    ozXyz e0, e1, n;
    difference(e0, p0, p2);
    difference(e1, p1, p2);
    cross_of(n, e0, e1);
    const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
    if (nz >= nx && nz >= ny) {
        i = 0, j = 1;
    } else if (nx >= ny) {
        i = 1, j = 2;
    } else {
        i = 2, j = 0;
    }
    if (weights_on(p0, p1, p2, x, i, j, a, b)) return;
    // No projection has an area: the triangle is degenerate.
    a = b = std::nanf("");
}

// Can the segment from s to e not meet the triangle? Its box and the
// triangle's are apart on an axis by more than the judge's own rounding
// could bridge (a thousandth of the triangle's extent there): whatever met
// the triangle lies in both boxes.
inline bool apart(float s, float e, float a, float b, float c) {
    const float low = s < e ? s : e, high = s < e ? e : s;
    const float t_low = a < b ? (a < c ? a : c) : (b < c ? b : c);
    const float t_high = a > b ? (a > c ? a : c) : (b > c ? b : c);
    const float margin = (t_high - t_low) * 1e-3f + (std::fabs(t_low) + std::fabs(t_high)) * 1e-6f;
    return (t_high + margin < low) | (t_low - margin > high);
}

// Three coordinates without the record around them, for the box test's
// inner steps.
struct ozPlainXyz {
    float x, y, z;
};

// Does the line through s and e pass the box by more than rounding could
// bridge? A separating axis across the line (v x an axis) decides it
// without a division; only boxes the line may cross are judged face by face.
inline bool passes_by(const ozPlainXyz& s, const ozPlainXyz& e, const ozPlainXyz& lo, const ozPlainXyz& hi) {
    const double vx = double(e.x) - s.x, vy = double(e.y) - s.y, vz = double(e.z) - s.z;
    const double cx = (double(lo.x) + hi.x) * 0.5, cy = (double(lo.y) + hi.y) * 0.5, cz = (double(lo.z) + hi.z) * 0.5;
    const double rx = (double(hi.x) - lo.x) * 0.5, ry = (double(hi.y) - lo.y) * 0.5, rz = (double(hi.z) - lo.z) * 0.5;
    const double dx = s.x - cx, dy = s.y - cy, dz = s.z - cz;
    const double ax = std::fabs(vx), ay = std::fabs(vy), az = std::fabs(vz);
    const double size =
        std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z) + std::fabs(cx) + std::fabs(cy) + std::fabs(cz) + rx + ry + rz;
    const double slack = 1e-5 * size;
    const bool x = std::fabs(dy * vz - dz * vy) > (ry * az + rz * ay) * (1.0 + 1e-4) + slack * (ay + az);
    const bool y = std::fabs(dz * vx - dx * vz) > (rx * az + rz * ax) * (1.0 + 1e-4) + slack * (ax + az);
    const bool z = std::fabs(dx * vy - dy * vx) > (rx * ay + ry * ax) * (1.0 + 1e-4) + slack * (ax + ay);
    return x | y | z;
}

}  // namespace

// ---- queries ----

ozCrossVector::ozCrossVector(uint32_t word, const ozClass* owner, const float* first, const float* second)
    : ozClass(ozk_cross_vector) {
    ozXyz a, b;
    if (first) load(a, first);
    if (second) load(b, second);
    build(word, owner, first ? &a : nullptr, second ? &b : nullptr);
}

ozCrossVector::ozCrossVector(uint32_t word, const ozClass* owner, const ozXyz* first, const ozXyz* second)
    : ozClass(ozk_cross_vector) {
    build(word, owner, first, second);
}

void ozCrossVector::build(uint32_t word, const ozClass* owner, const ozXyz* first, const ozXyz* second) {
    if (!(word & oz_cross_exclude_self) && owner) {
        report_errorf(kHeader, __LINE__, "自己干渉も対象とする判定(%x)で非NULL", unsigned(word));
        return;
    }
    if ((word & oz_cross_exclude_self) && !owner)
        report_errorf(kHeader, __LINE__, "自己干渉を対象外とする判定(%x)でNULL", unsigned(word));
    self = owner;
    flag = word;
    const bool has_start = (word & oz_cross_start) != 0;
    const bool has_end = (word & oz_cross_end) != 0;
    if (!has_start && !has_end) {
        report_errorf(kHeader, __LINE__, "異常なフラグ(%x)", unsigned(word));
        return;
    }
    if (!first) {
        report_error(kHeader, __LINE__, "第2引数がNULL");
        return;
    }
    if (has_start && has_end) {
        start.assign(*first);
        if (second) {
            end.assign(*second);
        } else {
            report_errorf(kHeader, __LINE__, "フラグ(%x)に関わらず第3引数がNULL", unsigned(word));
        }
        return;
    }
    (has_end ? end : start).assign(*first);
    if (second) {
        vector.assign(*second);
    } else if (!(word & oz_cross_point)) {
        report_errorf(kHeader, __LINE__, "フラグ(%x)に関わらず第3引数がNULL", unsigned(word));
    }
}

void ozCrossVector::clear() {
    flag = 0;
    start.zero();
    vector.zero();
    end.zero();
    self = nullptr;
}

uint32_t ozCrossVector::segment(ozXyz* out_start, ozXyz* out_vector, ozXyz* out_end) const {
    ozXyz s, v, e;
    switch (form()) {
        case 0:
            v.assign(vector);
            break;
        case oz_cross_start:
            s.assign(start);
            v.assign(vector);
            e.x = f(double(start.x) + vector.x);
            e.y = f(double(start.y) + vector.y);
            e.z = f(double(start.z) + vector.z);
            break;
        case oz_cross_end:
            s.x = f(double(end.x) - vector.x);
            s.y = f(double(end.y) - vector.y);
            s.z = f(double(end.z) - vector.z);
            v.assign(vector);
            e.assign(end);
            break;
        case oz_cross_start | oz_cross_end:
            s.assign(start);
            v.assign(vector);
            e.assign(end);
            break;
        case oz_cross_start | oz_cross_point:
            s.assign(start);
            e.assign(start);
            break;
        case oz_cross_end | oz_cross_point:
            s.assign(end);
            e.assign(end);
            break;
        case oz_cross_start | oz_cross_end | oz_cross_point:
            s.assign(start);
            difference(v, end, start);
            e.assign(end);
            break;
        default:
            report_errorf(kSource, __LINE__, "不正なフラグ(%x)", unsigned(flag));
            break;
    }
    if (out_start) out_start->assign(s);
    if (out_vector) out_vector->assign(v);
    if (out_end) out_end->assign(e);
    return flag;
}

bool ozCrossVector::point(ozXyz& out) const {
    if (flag & oz_cross_end) {
        out.assign(end);
    } else if (flag & oz_cross_start) {
        out.assign(start);
    } else {
        report_errorf(kSource, __LINE__, "不正なフラグ(%x)", unsigned(flag));
        return false;
    }
    return true;
}

// ---- answers ----

ozCrossAnswer::ozCrossAnswer(const ozCrossVector& query, float height) : ozClass(ozk_cross_answer) {
    clear();
    query.point(point);
    point.y = height;
}

void ozCrossAnswer::clear() {
    code = oz_holiday;
    u = v = w = t = 0.0f;
    point.zero();
    box_tests = 0;
    box_crossings = 0;
}

void ozCrossAnswer::set_weights(float a, float b) {
    u = a;
    v = b;
    w = f(1.0 - a - b);
}

ozResult ozCrossAnswer::check_weights() const {
    if (!(u >= 0.0f)) return oz_beyond_u0;
    if (!(v >= 0.0f)) return oz_beyond_v0;
    if (!(w >= 0.0f)) return oz_beyond_w0;
    return oz_hit;
}

ozResult ozCrossAnswer::check_t() const {
    if (!(t >= 0.0f)) return oz_beyond_t0;
    if (!(t <= 1.0f)) return oz_beyond_t1;
    return oz_hit;
}

// ---- the projected triangle ----

void ozCrossTriangle::barycentric(const float* c0, const float* c1, const float* c2, const float* x, float& a,
                                  float& b) {
    const double x0 = double(x[0]) - c2[0], x1 = double(x[1]) - c2[1];
    const double p00 = double(c0[0]) - c2[0], p01 = double(c0[1]) - c2[1];
    const double p10 = double(c1[0]) - c2[0], p11 = double(c1[1]) - c2[1];
    a = f((x0 * p11 - x1 * p10) / (p00 * p11 - p01 * p10));
    b = f((x1 * p00 - x0 * p01) / (p11 * p00 - p10 * p01));
}

void ozCrossTriangle::barycentric(float& a, float& b) const {
    barycentric(corner0, corner1, corner2, target, a, b);
}

// ---- judges ----

ozResult ozJudge::point_in_triangle(const float* p, const float* t0, const float* t1, const float* t2,
                                    ozCrossAnswer& answer) {
    const float dx = f(double(p[0]) - t0[0]), dz = f(double(p[2]) - t0[2]);
    const float e1x = f(double(t1[0]) - t0[0]), e1y = f(double(t1[1]) - t0[1]), e1z = f(double(t1[2]) - t0[2]);
    const float e2x = f(double(t2[0]) - t0[0]), e2y = f(double(t2[1]) - t0[1]), e2z = f(double(t2[2]) - t0[2]);
    const float v = f((double(dz) * e1x - double(dx) * e1z) / (double(e2z) * e1x - double(e2x) * e1z));
    // u from the z equation, or from the x equation when the first edge
    // runs along x (its z is zero).
    const float u = e1z != 0.0f ? f((dz - double(e2z) * v) / e1z) : f((dx - double(e2x) * v) / e1x);
    const float w = f(1.0 - u - v);
    answer.u = u;
    answer.v = v;
    answer.w = w;
    if (u >= 0.0f && v >= 0.0f && w >= 0.0f) {
        answer.point.x = p[0];
        answer.point.y = f(t0[1] + double(u) * e1y + double(v) * e2y);
        answer.point.z = p[2];
        return oz_hit;
    }
    if (u < v) return v >= w ? oz_beyond_v0 : oz_beyond_w0;
    return u >= w ? oz_beyond_u0 : oz_beyond_w0;
}

ozResult ozJudge::cross_triangle(const ozCrossVector& query, const float* t0, const float* t1, const float* t2,
                                 ozCrossAnswer& answer) {
    if (query.flag & oz_cross_start) {
        // The start and the vector of the forms with a start point.
        switch (query.form()) {
            case oz_cross_start:
            case oz_cross_start | oz_cross_end:
                return segment_triangle(query.start, query.vector, t0, t1, t2, answer);
            case oz_cross_start | oz_cross_point:
                return segment_triangle(query.start, ozXyz(), t0, t1, t2, answer);
            case oz_cross_start | oz_cross_end | oz_cross_point: {
                ozXyz v;
                difference(v, query.end, query.start);
                return segment_triangle(query.start, v, t0, t1, t2, answer);
            }
            default: {
                ozXyz s, v;
                query.segment(&s, &v, nullptr);
                return segment_triangle(s, v, t0, t1, t2, answer);
            }
        }
    }
    ozXyz r;
    query.point(r);
    answer.point.assign(r);
    const float here[3] = {r.x, r.y, r.z};
    ozResult result = point_in_triangle(here, t0, t1, t2, answer);
    // "@hit" means the point lies below the surface.
    if (result == oz_hit && !(answer.point.y > r.y)) result = oz_beyond_y1;
    return result;
}

ozResult ozJudge::line_plane_intersection(const ozXyz& s, const ozXyz& v, const ozXyz& a, const ozXyz& b,
                                          const ozXyz& c, ozXyz& x) {
    return line_plane(s, v, a, b, c, x);
}

void ozJudge::plane_weights(const ozXyz& p0, const ozXyz& p1, const ozXyz& p2, const ozXyz& x, float& a, float& b) {
    weights(p0, p1, p2, x, a, b);
}

ozResult ozJudge::segment_triangle(const ozXyz& s, const ozXyz& v, const float* t0, const float* t1, const float* t2,
                                   ozCrossAnswer& answer) {
    const float ex = f(double(s.x) + v.x), ey = f(double(s.y) + v.y), ez = f(double(s.z) + v.z);
    if (apart(s.x, ex, t0[0], t1[0], t2[0]) || apart(s.z, ez, t0[2], t1[2], t2[2]) ||
        apart(s.y, ey, t0[1], t1[1], t2[1])) {
        answer.code = oz_holiday;
        return answer.code;
    }
    const float l = approx_length(v);
    // The corners moved along v onto one plane through s: the weights of
    // where the line meets the triangle do not change.
    ozXyz p[3];
    const float* corners[3] = {t0, t1, t2};
    for (int k = 0; k < 3; ++k) {
        ozXyz ts;
        ts.x = f(double(corners[k][0]) - s.x);
        ts.y = f(double(corners[k][1]) - s.y);
        ts.z = f(double(corners[k][2]) - s.z);
        const float m = f(dot_of(ts, v) / l);
        p[k].x = f(corners[k][0] - double(v.x) * m);
        p[k].y = f(corners[k][1] - double(v.y) * m);
        p[k].z = f(corners[k][2] - double(v.z) * m);
    }
    ozXyz x;
    if (line_plane(s, v, p[0], p[1], p[2], x) != oz_ok) return oz_holiday;
    float a, b;
    weights(p[0], p[1], p[2], x, a, b);
    answer.set_weights(a, b);
    if (answer.check_weights() != oz_hit) {
        answer.code = oz_holiday;
        return answer.code;
    }
    const double u = answer.u, w2 = answer.v, w = answer.w;
    answer.point.x = f(u * t0[0] + w2 * t1[0] + w * t2[0]);
    answer.point.y = f(u * t0[1] + w2 * t1[1] + w * t2[1]);
    answer.point.z = f(u * t0[2] + w2 * t1[2] + w * t2[2]);
    // The parameter over the whole vector, whatever its axis.
    ozXyz ps;
    difference(ps, answer.point, s);
    answer.t = f(dot_of(ps, v) / dot_of(v, v));
    answer.code = answer.check_t() == oz_hit ? oz_hit : oz_holiday;
    return answer.code;
}

namespace {
// The faces the segment crosses, once the quick tests have not ruled the
// box out; kept apart so that the quick tests, which decide most boxes,
// run without this part's frame.
__attribute__((noinline)) ozResult cross_faces(uint32_t flag, const ozPlainXyz& s, const ozPlainXyz& e,
                                               const ozPlainXyz& lo, const ozPlainXyz& hi, ozCrossAnswer& answer) {
    if (passes_by(s, e, lo, hi)) return answer.code;
    const bool segment = (flag & oz_cross_end) != 0;
    // Faces: the axis, the face coordinate, and the two other axes.
    struct Face {
        int axis;
        bool maximum;
        int first;
        int second;
    };
    static const Face faces[6] = {{2, false, 0, 1}, {2, true, 0, 1}, {0, false, 1, 2},
                                  {0, true, 1, 2},  {1, true, 2, 0}, {1, false, 2, 0}};
    const float sp[3] = {s.x, s.y, s.z};
    const float ep[3] = {e.x, e.y, e.z};
    const float low[3] = {lo.x, lo.y, lo.z};
    const float high[3] = {hi.x, hi.y, hi.z};
    for (const Face& face : faces) {
        const int a = face.axis;
        const float sv = sp[a], ev = ep[a];
        if (ev == sv) continue;
        const float fv = face.maximum ? high[a] : low[a];
        const double run = double(fv) - sv, rise = double(ev) - sv;
        // Opposite signs: the face lies behind the start (t < 0).
        if ((run > 0.0 && rise < 0.0) || (run < 0.0 && rise > 0.0)) continue;
        const float t = f(run / rise);
        if (t < 0.0f) continue;
        if (segment && t > 1.0f) continue;
        // X = t E + (1 - t) S, within the face on the two other axes.
        const int i = face.first, j = face.second;
        const float xi = f(double(t) * ep[i] + (1.0 - t) * sp[i]);
        if (!(low[i] <= xi && xi <= high[i])) continue;
        const float xj = f(double(t) * ep[j] + (1.0 - t) * sp[j]);
        if (!(low[j] <= xj && xj <= high[j])) continue;
        ++answer.box_crossings;
        if (answer.code == oz_holiday || t < answer.t) {
            float x[3];
            x[a] = f(double(t) * ep[a] + (1.0 - t) * sp[a]);
            x[i] = xi;
            x[j] = xj;
            answer.t = t;
            answer.point.x = x[0];
            answer.point.y = x[1];
            answer.point.z = x[2];
            answer.code = oz_hit;
        }
        if (!(flag & oz_cross_all_faces)) break;
    }
    return answer.code;
}

// Four float lanes (x, y, z and an unused fourth) and the masks their
// comparisons give, so that the quick tests of the three axes run side by
// side.
typedef float ozLanes __attribute__((vector_size(16)));
typedef int32_t ozLaneMask __attribute__((vector_size(16)));

inline ozLanes lanes(const ozXyz& p) {
#if defined(__SSE2__)
    // Two loads and one move: built lane by lane, the vector would go
    // through memory.
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&p.x));
    return ozLanes(_mm_movelh_ps(xy, _mm_load_ss(&p.z)));
#else
    return ozLanes{p.x, p.y, p.z, 0.0f};
#endif
}
inline ozPlainXyz plain(ozLanes v) {
    return {v[0], v[1], v[2]};
}
// One bit per axis whose lane is set.
inline int axis_bits(ozLaneMask m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(__m128(m)) & 7;
#else
    return (m[0] & 1) | (m[1] & 2) | (m[2] & 4);
#endif
}

// The box test up to the quick rejections, inline in both callers; a ray
// (no end bound) or a segment. A box is ruled out when, on some axis, both
// ends of a segment lie strictly beyond one face, or the start of a ray lies
// beyond a face and the ray runs away from it: no face can be crossed then.
// The three axes are tested side by side, with one branch.
template <bool segment>
inline ozResult box_test(uint32_t flag, ozLanes s, ozLanes e, const ozArea& area, ozCrossAnswer& answer) {
    const ozLanes lo = lanes(area.minimum()), hi = lanes(area.maximum());
    if (axis_bits(hi > lo) != 7) [[unlikely]] {
        report_errorf(kSource, __LINE__, "areの値(%f,%f,%f)(%f,%f,%f)の異常", double(lo[0]), double(lo[1]), double(lo[2]),
                      double(hi[0]), double(hi[1]), double(hi[2]));
        return oz_ng;
    }
    ++answer.box_tests;
    ozLaneMask out;
    if constexpr (segment) {
        out = ((s < lo) & (e < lo)) | ((s > hi) & (e > hi));
    } else {
        out = ((s < lo) & (e <= s)) | ((s > hi) & (e >= s));
    }
    if (axis_bits(out)) return answer.code;
    return cross_faces(flag, plain(s), plain(e), plain(lo), plain(hi), answer);
}

inline ozResult box_test(uint32_t flag, const ozXyz& s, const ozXyz& e, const ozArea& area, ozCrossAnswer& answer) {
    return (flag & oz_cross_end) ? box_test<true>(flag, lanes(s), lanes(e), area, answer)
                                 : box_test<false>(flag, lanes(s), lanes(e), area, answer);
}

// The forms without a start point: a segment ending at the point, or the
// point itself.
__attribute__((noinline)) ozResult end_forms(const ozCrossVector& query, const ozArea& area, ozCrossAnswer& answer) {
    ozXyz s, v, e;
    const uint32_t flag = query.segment(&s, &v, &e);
    if (flag & oz_cross_start) return box_test(flag, s, e, area, answer);
    if (!area.contains(e)) return oz_holiday;
    if (flag & oz_cross_point) {
        answer.point.assign(e);
        answer.point.y = area.maximum().y;
        return oz_hit;
    }
    // Where the segment ending at e enters the box.
    ozXyz q, d;
    difference(q, e, v);
    d.assign(v);
    for (int i = 0; i < 3; ++i) {
        const float component = axis(d, i);
        if (component == 0.0f) continue;
        const float face = component > 0.0f ? axis(area.minimum(), i) : axis(area.maximum(), i);
        const float qi = axis(q, i), pi = axis(e, i);
        const bool between = (qi < face && face < pi) || (pi < face && face < qi);
        if (!between) continue;
        const double scale = (double(pi) - face) / component;
        d.x = f(d.x * scale);
        d.y = f(d.y * scale);
        d.z = f(d.z * scale);
        difference(q, e, d);
        axis(q, i) = face;
    }
    answer.point.assign(q);
    return oz_hit;
}

}  // namespace

ozResult ozJudge::segment_area(const ozCrossVector& query, const ozArea& area, ozCrossAnswer& answer) {
    // The start and end of the forms with a start point, as the segment
    // forms give them.
    switch (query.form()) {
        case oz_cross_start: {
            // The end is start + vector; the sum of two floats rounded once
            // to a float is the float sum.
            const ozLanes start = lanes(query.start);
            return box_test<false>(query.flag, start, start + lanes(query.vector), area, answer);
        }
        case oz_cross_start | oz_cross_end:
        case oz_cross_start | oz_cross_end | oz_cross_point:
            return box_test(query.flag, query.start, query.end, area, answer);
        case oz_cross_start | oz_cross_point:
            return box_test(query.flag, query.start, query.start, area, answer);
        default:
            return end_forms(query, area, answer);
    }
}

ozResult ozJudge::segment_box(uint32_t flag, const ozXyz& s, const ozXyz& e, const ozArea& area,
                              ozCrossAnswer& answer) {
    return box_test(flag, s, e, area, answer);
}

// ---- box tests and the dispatch ----

ozResult ozCrossVector::take_answer(const ozXyz& at) {
    if (flag & oz_cross_start) {
        start.assign(at);
    } else if (flag & oz_cross_end) {
        end.assign(at);
    } else {
        return oz_ng;
    }
    return oz_hit;
}

void ozCrossVector::shift(const ozXyz& offset) {
    if (flag & oz_cross_start) {
        start.x = f(double(start.x) + offset.x);
        start.y = f(double(start.y) + offset.y);
        start.z = f(double(start.z) + offset.z);
    }
    if (flag & oz_cross_end) {
        end.x = f(double(end.x) + offset.x);
        end.y = f(double(end.y) + offset.y);
        end.z = f(double(end.z) + offset.z);
    }
}

ozResult judge_range(const ozXyz& lower, const ozXyz& point, const ozXyz& upper) {
    if (point.x < lower.x) return oz_beyond_x0;
    if (upper.x < point.x) return oz_beyond_x1;
    if (point.z < lower.z) return oz_beyond_z0;
    if (upper.z < point.z) return oz_beyond_z1;
    if (point.y < lower.y) return oz_beyond_y0;
    if (upper.y < point.y) return oz_beyond_y1;
    return oz_hit;
}

uint32_t box_form(const ozCrossVector& query) {
    const bool segments = (query.flag & oz_cross_box_segment) != 0;
    switch (query.form()) {
        case oz_cross_start:
            return segments ? oz_cross_start | oz_cross_end : oz_cross_start | oz_cross_point;
        case oz_cross_end:
        case oz_cross_start | oz_cross_end:
        case oz_cross_start | oz_cross_end | oz_cross_point:
            return segments ? oz_cross_start | oz_cross_end : oz_cross_end | oz_cross_point;
        default:
            return query.form();
    }
}

ozResult judge_box(const ozCrossVector& query, const ozXyz& lower, const ozXyz& upper, int heights_only) {
    ozXyz s, e;
    query.segment(&s, nullptr, &e);
    const uint32_t form = box_form(query);
    if ((form & (oz_cross_start | oz_cross_end)) == (oz_cross_start | oz_cross_end)) {
        if (s.y > upper.y && e.y > upper.y) return oz_beyond_y1;
        if (!heights_only) {
            if (s.x < lower.x && e.x < lower.x) return oz_beyond_x0;
            if (s.z < lower.z && e.z < lower.z) return oz_beyond_z0;
            if (s.x > upper.x && e.x > upper.x) return oz_beyond_x1;
            if (s.z > upper.z && e.z > upper.z) return oz_beyond_z1;
        }
        if (s.y < lower.y && e.y < lower.y) return oz_beyond_y0;
        return oz_hit;
    }
    const ozXyz& p = form & oz_cross_start ? s : e;
    if (heights_only) {
        if (p.y < lower.y) return oz_beyond_y0;
        if (upper.y < p.y) return oz_beyond_y1;
        return oz_hit;
    }
    return judge_range(lower, p, upper);
}

ozResult ozJudge::dispatch(ozCrossVector& query, const ozXyz& point, ozResult result) {
    if (!(result & 0x2u)) {
        report_errorf(kHeader, __LINE__, "不正な判定結果(%x)", unsigned(result));
        return oz_ng;
    }
    if (query.flag & oz_cross_point) {
        if (query.flag & oz_cross_start) {
            if (!(query.start.y < point.y)) return oz_holiday;
            query.start.assign(point);
            return oz_hit;
        }
        if (query.flag & oz_cross_end) {
            if (!(query.end.y < point.y)) return oz_holiday;
            query.end.assign(point);
            return oz_hit;
        }
        return oz_holiday;
    }
    if (result != oz_hit) return oz_holiday;
    return query.take_answer(point);
}
