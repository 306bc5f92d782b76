// Landform generation: the jittered grid, peaks raised as hexagonal rings or
// heights from a file, fixed locations, clamping into the field and the
// texture coordinates.
#include <cmath>
#include <new>
#include <vector>

#include "maker/ozMakeLand.h"

namespace {

// The steps below are member functions that rework one shared grid in place, so the order in which
// they run decides the result. Coordinates come first, because that step resets every height, flag
// and texture coordinate. Peaks add to the heights already there, whereas a height file and the
// fixed locations overwrite them, so whichever runs later wins. Clamping belongs after the height
// changes, and shading last, since it derives texture coordinates from final positions. The jitter
// and the peaks draw from the grid's single random sequence, so one additional draw changes
// everything generated after it.
const char kSource[] = "src\\ozMake";

// The largest grid the maker builds (4096 x 4096 points, 400 MB): 16 x 16
// parts of the largest part a geometry file can hold fit.
constexpr int64_t kPointLimit = int64_t(1) << 24;

// A generator of at most 8191 states that discards this many draws in a
// row has gone round its cycle: it can never give another.
constexpr int32_t kDiscardLimit = 8192;

// Points per side, or 0 for a grid that must not be built; allocate() turns that 0 into a refusal.
// 16 parts of 255 polygons give 4081, whose square is within the limit, while 16 parts of 256 give
// 4097, whose square is just above it.
int32_t grid_side(int32_t parts, int32_t polygons) {
    if (parts < 0 || polygons < 0) return 0;
    const int64_t side = int64_t(parts) * int64_t(polygons) + 1;
    return side * side > kPointLimit ? 0 : int32_t(side);
}

int32_t clamp_index(int32_t v, int32_t side) { return v < 0 ? 0 : v >= side ? side - 1 : v; }

// The upper bound is tested last, so it wins if the bounds are ever crossed.
float clamp_float(double v, double low, double high) {
    if (v < low) v = low;
    if (v > high) v = high;
    return float(v);
}

}  // namespace

// ---- the grid ----

ozLandformMatrix::ozLandformMatrix(int32_t n, int32_t p, int32_t seed)
    : parts(n),
      polygons(p),
      side(grid_side(n, p)),
      part_side(p + 1),
      count(int64_t(side) * int64_t(side)),
      random_(seed) {}

// Must succeed before any point is touched, as point() does no checking. The non-throwing new
// turns a lack of memory into false instead of an exception.
bool ozLandformMatrix::allocate() {
    if (side < 1) return false;
    points_.reset(new (std::nothrow) ozLandformPoint[size_t(count)]);
    return points_ != nullptr;
}

// The checked access, for indices that may lie outside; callers must handle the null. Loops that
// stay within the side use point() directly.
ozLandformPoint* ozLandformMatrix::at(int32_t i, int32_t j) {
    if (i < 0 || i >= side) {
        report_errorf(kSource, __LINE__, "不正なi(%d,%d)を指定されました", int(i), int(side));
        return nullptr;
    }
    if (j < 0 || j >= side) {
        report_errorf(kSource, __LINE__, "不正なj(%d,%d)を指定されました", int(j), int(side));
        return nullptr;
    }
    return &point(i, j);
}

// Directions run in order round the point: 0 is +z and half a step +x, 1 is +x, 2 is -z and half a
// step +x, and 3 to 5 are their opposites. add_ring() and shade() both depend on this order. From
// (4,2) direction 0 leads to (4,3), and from there to (5,4), so two steps advance x by one.
void ozLandformMatrix::step(int32_t& i, int32_t& j, int d) const {
    // Odd rows lie half a spacing further along x.
    const bool odd = (j & 1) != 0;
    switch (d) {
    case 0:
        if (odd) ++i;
        ++j;
        break;
    case 1: ++i; break;
    case 2:
        if (odd) ++i;
        --j;
        break;
    case 3:
        if (!odd) --i;
        --j;
        break;
    case 4: --i; break;
    default:
        if (!odd) --i;
        ++j;
        break;
    }
    // At an edge the step may slide along it or stay in place: direction 3 from (0,0) ends at
    // (0,0) again. Callers can therefore use point() on the result without a check.
    i = clamp_index(i, side);
    j = clamp_index(j, side);
}

float ozLandformMatrix::spread(float amplitude) {
    return float(double(random_.random_step()) * double(amplitude) / 4096.0);
}

// Uses one draw whatever m is. With m = 100 a draw of 1024 gives 25.
int32_t ozLandformMatrix::range(int32_t m) {
    if (m < 1) {
        report_errorf("inc\\oz_Class", __LINE__, "乱数の範囲が小さすぎます(%d)", int(m));
        m = 1;
    }
    return int32_t(std::trunc(double(random_.random_step()) * double(m) / 4096.0));
}

// ---- the steps of generation ----

void ozLandform::set_coordinates(ozLandformMatrix& m) const {
    const double ox = field.origin_x, oz = field.origin_z, s = field.spacing;
    const int32_t N = m.side;
    const float jitter = float(0.4 * s);
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j < N; ++j) {
            // Every point draws both, so the draws do not depend on where
            // the edges are.
            const double jx = m.spread(jitter);
            const double jz = m.spread(jitter);
            ozLandformPoint& p = m.point(i, j);
            // The last point lies at N spacings from the origin, not N - 1, because inner points
            // are shifted by half a spacing. With origin 0, spacing 10 and N = 5, the columns
            // start from 0, 15, 25, 35 and 50 before jitter. Edge points ignore their jitter,
            // which keeps the border straight.
            p.x = float(i == 0 ? ox : i == N - 1 ? ox + N * s : ox + (i + 0.5) * s + jx);
            p.z = float(j == 0 ? oz : j == N - 1 ? oz + N * s : oz + j * s + jz);
            p.y = field.initial_altitude;
            p.flags = 0;
            p.u = p.v = 1.0f;
        }
    }
}

// Tests x and z only, with the borders themselves allowed, and stops at the first point outside.
// The extent is N spacings, matching where set_coordinates() puts the last row and column.
bool ozLandform::check_grid(const ozLandformMatrix& m) const {
    const double ox = field.origin_x, oz = field.origin_z;
    const double side = double(m.side) * double(field.spacing);
    for (int32_t i = 0; i < m.side; ++i) {
        for (int32_t j = 0; j < m.side; ++j) {
            const ozLandformPoint& p = m.point(i, j);
            if (p.x < ox || p.x > ox + side || p.z < oz || p.z > oz + side) {
                report_errorf(kSource, __LINE__, "ozLandformMatrix:[%d,%d](%8.1f,%8.1f,%8.1f)座標が範囲外です。",
                              int(i), int(j), double(p.x), double(p.y), double(p.z));
                return false;
            }
        }
    }
    return true;
}

// Adds the height to every point at hexagonal distance r from the centre and marks it. A height of
// 0 still sets the flag.
void ozLandform::add_ring(ozLandformMatrix& m, int32_t ci, int32_t cj, int32_t r, double height) const {
    if (r < 0) return;
    if (r == 0) {
        // A centre outside the grid has no point to raise.
        if (ozLandformPoint* p = m.at(ci, cj)) {
            p->y = float(double(p->y) + height);
            p->flags |= 1u;
        }
        return;
    }
    int32_t i = ci, j = cj;
    // Go r steps along -x to a corner of the ring; r steps in each of the six directions then lead
    // once round and back to that corner. Away from the edges that touches 6r different points, 12
    // for r = 2. Near an edge the clamped steps can visit a point more than once, and it is raised
    // each time.
    for (int32_t k = 0; k < r; ++k) m.step(i, j, 4);
    for (int d = 0; d < 6; ++d) {
        for (int32_t k = 0; k < r; ++k) {
            m.step(i, j, d);
            ozLandformPoint& p = m.point(i, j);
            p.y = float(double(p.y) + height);
            p.flags |= 1u;
        }
    }
}

void ozLandform::raise_peaks(ozLandformMatrix& m) {
    const int32_t count = peak.value();
    if (count <= 0) return;
    const float drop = float(double(peak_slant.get()) * double(field.spacing));
    // Heights that fall by nothing per ring would have no rings.
    if (!(drop > 0.0f)) {
        report_errorf(kSource, __LINE__, "ozLandform::exec():傾斜(%f)と頂点の間隔(%f)では頂上を作れません",
                      double(peak_slant.get()), double(field.spacing));
        return;
    }
    const float amplitude = float(double(peak_maximum.get()) - double(peak_minimum.get()));
    const int32_t radius = peak_radius.value();
    int32_t discarded = 0;
    for (int32_t raised = 0; raised < count;) {
        const float h = float(double(peak_minimum.get()) + double(m.spread(amplitude)));
        // The number of whole drops that fit into the height. A height smaller than one drop gives
        // 0 and is drawn again without counting as a peak, which is why the loop advances only at
        // its end.
        const double q = std::fabs(std::trunc(double(h) / double(drop)));
        if (q == 0.0) {
            if (++discarded >= kDiscardLimit) {
                report_errorf(kSource, __LINE__,
                              "ozLandform::exec():頂上の高さ(%f〜%f)が一段の落差(%f)に届かず、%d個目からの頂上を作れません",
                              double(peak_minimum.get()), double(peak_maximum.get()), double(drop), int(raised + 1));
                return;
            }
            continue;
        }
        discarded = 0;
        // Compared as doubles, so the conversion to an integer happens only for a q no larger than
        // the radius.
        const int32_t rings = q > double(radius) ? radius : int32_t(q);
        const int32_t margin = rings + 2;
        // The margin keeps room for the rings and two more points on each side. With side 65 and 3
        // rings the margin is 5 and the range 55, so a draw of 2048 puts the index at 5 + 27 = 32.
        // On a grid too small for this, range() reports and goes on with 1.
        const int32_t ci = margin + m.range(m.side - 2 * margin);
        const int32_t cj = margin + m.range(m.side - 2 * margin);
        // A height of 35 with a drop of 10 and a radius of at least 3 adds 35, 25 and 15 at
        // distances 0, 1 and 2; the ring at distance 3 is only marked. Overlapping peaks add up.
        for (int32_t r = 0; r < rings; ++r) add_ring(m, ci, cj, r, double(h) - double(r) * double(drop));
        add_ring(m, ci, cj, rings, 0.0);
        ++raised;
    }
}

ozResult ozLandform::set_topography(ozLandformMatrix& m) {
    const char* name = topography_filename.text();
    ozFullPath found;
    if (found.resolve(directory.text(), name) != oz_ok) {
        report_errorf(kSource, __LINE__, "set_topography():ファイル(%s)を開けません", oz_text(name));
        return oz_unknown;
    }
    // The file covers only the inner points; the border keeps the heights it has. A side of 5
    // needs 3 x 3 samples, 18 bytes.
    const int32_t inner = m.side - 2;
    if (inner < 1) {
        report_error(kSource, __LINE__, "set_topography():データの読み込みに失敗しました");
        return oz_unknown;
    }
    const size_t samples = size_t(inner) * size_t(inner);
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(samples * 2);
    } catch (const std::bad_alloc&) {
        report_error(kSource, __LINE__, "set_topography():データの読み込みに失敗しました");
        return oz_unknown;
    }
    ozResult read = oz_unknown;
    {
        ozHandle file(found.text(), "rb");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "set_topography():ファイル(%s)を開けません", oz_text(name));
            return oz_unknown;
        }
        read = file.read_blocks(2, samples, bytes.data());
    }
    // A short file changes no height.
    if (read != oz_ok) {
        report_error(kSource, __LINE__, "set_topography():データの読み込みに失敗しました");
        return oz_unknown;
    }
    for (int32_t r = 0; r < inner; ++r) {
        for (int32_t c = 0; c < inner; ++c) {
            const size_t at = (size_t(r) * size_t(inner) + size_t(c)) * 2;
            // Little-endian whatever the host is.
            const int16_t k = int16_t(uint16_t(bytes[at]) | uint16_t(uint16_t(bytes[at + 1]) << 8));
            // The first row of the file goes to the inner row farthest along z, the last to j = 1.
            // Samples from 0 up are raised by 50 and negative ones kept, so 16 becomes 66 and -1
            // stays -1, and no height falls between -1 and 50.
            m.point(c + 1, inner - r).y = k >= 0 ? float(int32_t(k) + 50) : float(k);
        }
    }
    return oz_ok;
}

// Heights are set, not added, and border points are allowed. For a point listed twice the later
// entry holds. The first index outside the grid ends the run: entries before it stay applied,
// those after it are skipped, and the caller gets no result to test.
void ozLandform::set_locations(ozLandformMatrix& m) {
    for (ozLocation* l = locations.first(); l; l = ozLocationLink::next_of(l)) {
        if (!m.is_inside(l->i, l->j)) {
            report_errorf(kSource, __LINE__, "set_location():不正なlocation(%d,%d)です", int(l->i), int(l->j));
            return;
        }
        m.point(l->i, l->j).y = l->height;
    }
}

void ozLandform::clamp(ozLandformMatrix& m) const {
    const double ox = field.origin_x, oz = field.origin_z, s = field.spacing;
    const int32_t N = m.side;
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j < N; ++j) {
            ozLandformPoint& p = m.point(i, j);
            if (i == 0)
                p.x = float(ox);
            else if (i == N - 1)
                p.x = float(ox + N * s);
            else
                p.x = clamp_float(p.x, ox + (i + 0.5) * s, ox + (i + 1.5) * s);
            // This also limits heights taken from a file or a location.
            p.y = clamp_float(p.y, field.minimum_altitude, field.maximum_altitude);
            if (j == 0)
                p.z = float(oz);
            else if (j == N - 1)
                p.z = float(oz + N * s);
            else
                p.z = clamp_float(p.z, oz + j * s, oz + (j + 1) * s);
        }
    }
}

void ozLandform::shade(ozLandformMatrix& m) const {
    // Half of one texture division is kept free at both ends: 64 divisions limit u and v to
    // 0.0078125 through 0.9921875.
    const double half = 0.5 / double(texture_division.division());
    const double lo = half, hi = 1.0 - half;
    const double low = field.minimum_altitude, high = field.maximum_altitude;
    const double base0 = low > 0.0 ? low : 0.0;
    const double water = water_line.get();
    const int32_t N = m.side;
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j < N; ++j) {
            ozLandformPoint& p = m.point(i, j);
            double u = 1.0;
            // Border points lack some of their six neighbours, so they skip the normal and keep u
            // = 1, which the final clamp lowers to hi.
            if (i > 0 && i < N - 1 && j > 0 && j < N - 1) {
                // The normal of the six triangles around the point, seen
                // from above: u tells how far it faces +z.
                double q[6][3];
                for (int d = 0; d < 6; ++d) {
                    int32_t a = i, b = j;
                    m.step(a, b, d);
                    const ozLandformPoint& n = m.point(a, b);
                    q[d][0] = double(n.x) - double(p.x);
                    q[d][1] = double(n.y) - double(p.y);
                    q[d][2] = double(n.z) - double(p.z);
                }
                double sx = 0.0, sz = 0.0;
                for (int k = 0; k < 6; ++k) {
                    const double* a = q[k];
                    const double* b = q[(k + 1) % 6];
                    // Sums the x and z parts of the cross products of successive neighbours. The
                    // order of directions in step() makes these normals point upwards; reversing
                    // it would swap light and dark slopes.
                    sx += a[1] * b[2] - a[2] * b[1];
                    sz += a[0] * b[1] - a[1] * b[0];
                }
                const double length = std::sqrt(sx * sx + sz * sz);
                // Level ground has no horizontal part and gets u = 0.5. A slope falling towards +z
                // approaches 1, one falling towards -z approaches 0.
                const double z = length > 0.0 ? sz / length : 0.0;
                u = (1.0 + z) / 2.0;
            }
            double v;
            const double y = p.y;
            // The water line is a v coordinate, not an altitude: land runs from lo at the highest
            // altitude to it, and heights below 0 run from it to hi at the lowest. With altitudes
            // -100 to 300, water 0.5 and 64 divisions, y = 150 gives about 0.254 and y = -50 about
            // 0.746. The zero tests avoid dividing by an empty span.
            if (y >= 0.0) {
                const double span = high - base0;
                v = lo + (span != 0.0 ? (high - y) * (water - lo) / span : 0.0);
                if (v < lo) v = lo;
                if (v > water) v = water;
            } else {
                v = water + (low != 0.0 ? y / low : 0.0) * (hi - water);
                if (v < water) v = water;
                if (v > hi) v = hi;
            }
            p.u = clamp_float(u, lo, hi);
            p.v = clamp_float(v, lo, hi);
        }
    }
}
