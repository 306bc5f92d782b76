// The terrain judge: the ground model's questions answered on triangle
// patches built from the mesh's vertex rule, with a cache of 32 patches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "terrain/ozTopo.h"

namespace {
const char kSource[] = "src\\ozTopo";

// The judge asks for the ground under every query, so the query's
// cross-section never ends a judge: bit 24 of a query's flag word asks
// for the mesh even above and below the field's altitudes.
constexpr uint32_t kThroughAltitudes = 0x01000000u;
// The flag word of the point query of a height question.
constexpr uint32_t kHeightQuery = 0x20b00000u;

// Grid indices are held this far inside the 32-bit range, so that the
// rectangles around them never overflow.
constexpr double kIndexLimit = 1.0e9;
// A segment whose rectangle is longer than this many cells is judged piece
// by piece, each piece with a patch of its own.
constexpr int32_t kPieceCells = 32;

// The block tables in their first order.
const int32_t kBlockEven[18][3] = {{1, 0, 4},    {4, 5, 1},    {2, 1, 5},    {5, 6, 2},    {3, 2, 6},
                                   {6, 7, 3},    {4, 8, 9},    {9, 5, 4},    {5, 9, 10},   {10, 6, 5},
                                   {6, 10, 11},  {11, 7, 6},   {9, 8, 12},   {12, 13, 9},  {10, 9, 13},
                                   {13, 14, 10}, {11, 10, 14}, {14, 15, 11}};
const int32_t kBlockOdd[18][3] = {{0, 4, 5},    {5, 1, 0},    {1, 5, 6},    {6, 2, 1},    {2, 6, 7},
                                  {7, 3, 2},    {5, 4, 8},    {8, 9, 5},    {6, 5, 9},    {9, 10, 6},
                                  {7, 6, 10},   {10, 11, 7},  {8, 12, 13},  {13, 9, 8},   {9, 13, 14},
                                  {14, 10, 9},  {10, 14, 15}, {15, 11, 10}};

inline int32_t absolute(int32_t v) { return v < 0 ? -v : v; }
}  // namespace

// ---- the judge ----

bool (*ozTopography::ground_field_held)() = nullptr;

ozTopographyJudge::ozTopographyJudge() : ozClass(ozk_topography_judge) {
    std::memcpy(block_even_, kBlockEven, sizeof block_even_);
    std::memcpy(block_odd_, kBlockOdd, sizeof block_odd_);
    reset_cache();
}

void ozTopographyJudge::reset_cache() {
    for (int32_t s = 0; s < patch_slots; ++s) {
        order_[s] = nullptr;
        keys_[s] = ozPatchKey{};
    }
    ring_ = 0;
}

bool ozTopographyJudge::grid_index(float v, float gap, int32_t& index) {
    const double k = std::floor(double(v) / double(gap));
    if (!std::isfinite(k)) return false;
    index = int32_t(k < -kIndexLimit ? -kIndexLimit : k > kIndexLimit ? kIndexLimit : k);
    return true;
}

ozTopographyPatch* ozTopographyJudge::find_patch(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    // The rectangles of the slots are searched in a block of their own.
    const ozPatchKey key{x0, z0, x1, z1, true};
    int32_t found = -1;
    for (int32_t s = 0; s < patch_slots; ++s) {
        if (keys_[s] == key) {
            found = s;
            break;
        }
    }
    if (found < 0) {
        ozTopographyPatch* record = &patches_[ring_];
        ring_ = (ring_ + 1) % patch_slots;
        // Slots that named this record name another rectangle from now on.
        for (int32_t s = 0; s < patch_slots; ++s)
            if (order_[s] == record) keys_[s] = key;
        order_[patch_slots - 1] = record;
        keys_[patch_slots - 1] = key;
        found = patch_slots - 1;
        const int64_t width = int64_t(absolute(x1 - x0)) + 1, height = int64_t(absolute(z1 - z0)) + 1;
        const int64_t count = width * height;
        if (!record->vertices || record->count != count) {
            delete[] record->vertices;
            record->vertices = nullptr;
            record->count = 0;
            record->vertices = count <= INT32_MAX ? new (std::nothrow) ozTopographyVertex[size_t(count)] : nullptr;
            if (!record->vertices) {
                // A patch that cannot be filled is not kept.
                record->x0 = record->z0 = record->x1 = record->z1 = 0;
                record->width = record->height = 0;
                for (int32_t s = 0; s < patch_slots; ++s)
                    if (order_[s] == record) keys_[s] = ozPatchKey{};
                order_[patch_slots - 1] = nullptr;
                return nullptr;
            }
        }
        record->width = int32_t(width);
        record->height = int32_t(height);
        record->count = int32_t(count);
        record->x0 = x0;
        record->z0 = z0;
        record->x1 = x1;
        record->z1 = z1;
        const int32_t xl = x0 < x1 ? x0 : x1, zl = z0 < z1 ? z0 : z1;
        ozTopographyVertex* out = record->vertices;
        for (int32_t r = 0; r < record->height; ++r)
            for (int32_t c = 0; c < record->width; ++c) vertex(xl + c, zl + r, *out++);
        patch_vertices_ += count;
    }
    if (found > 0) {
        std::swap(order_[found], order_[found - 1]);
        std::swap(keys_[found], keys_[found - 1]);
        return order_[found - 1];
    }
    return order_[found];
}

bool ozTopographyJudge::try_chart(ozTopographyChart& chart, ozCrossVector& query, const ozXyz& reference,
                                  ozCrossAnswer& answer, ozResult& result) {
    const ozTopographyPatch* patch = chart.patch();
    const ozTopographyVertex* v = patch->vertices;
    const int32_t n = chart.triangle_count();
    // A query without a start point is judged as a point over the
    // triangles: one whose extent in x and z lies clearly apart from the
    // point cannot be over it, and is passed by without its exact test.
    const bool over = !(query.flag & oz_cross_start);
    const float margin = 1e-3f * field.spacing;
    const float px = reference.x, pz = reference.z;
    int32_t skipped = -1;
    for (int32_t k = 0; k < n; ++k) {
        int32_t* t = chart.triangle(k);
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= patch->count || t[1] >= patch->count ||
            t[2] >= patch->count) {
            report_errorf(kSource, __LINE__, "不正なインデックス(%d<%d,%d,%d)", int(patch->count), int(t[0]),
                          int(t[1]), int(t[2]));
            result = oz_ng;
            return true;
        }
        const ozTopographyVertex &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
        if (over) {
            const float low_x = std::min(a.x, std::min(b.x, c.x)), high_x = std::max(a.x, std::max(b.x, c.x));
            const float low_z = std::min(a.z, std::min(b.z, c.z)), high_z = std::max(a.z, std::max(b.z, c.z));
            if (px < low_x - margin || px > high_x + margin || pz < low_z - margin || pz > high_z + margin) {
                skipped = k;
                continue;
            }
        }
        skipped = -1;
        const ozResult r = ozJudge::cross_triangle(query, &a.x, &b.x, &c.x, answer);
        if (r == oz_hit || r == oz_beyond_y1) {
            if (k > 0) {
                int32_t* before = chart.triangle(k - 1);
                for (int i = 0; i < 3; ++i) std::swap(before[i], t[i]);
            }
            // The sea's surface stands in for ground below 0.
            if (answer.point.y < 0.0f) answer.point.y = 0.0f;
            result = reference.y < answer.point.y ? oz_hit : oz_holiday;
            return true;
        }
        if (!(r & 2u)) {
            report_errorf(kSource, __LINE__, "不正な戻り値(%x)", unsigned(r));
            result = oz_ng;
            return true;
        }
        result = r;
    }
    // Nothing took the query: the answer is the last triangle's, as if
    // every triangle had been judged.
    if (skipped >= 0) {
        const int32_t* t = chart.triangle(skipped);
        result = ozJudge::cross_triangle(query, &v[t[0]].x, &v[t[1]].x, &v[t[2]].x, answer);
    }
    return false;
}

ozResult ozTopographyJudge::mesh_judge(ozCrossVector& query, float gap, ozCrossAnswer& answer) {
    ozXyz reference;
    if (!query.point(reference)) {
        report_error(kSource, __LINE__, "地形チャートの生成に失敗しました");
        return oz_ng;
    }
    const bool has_start = (query.flag & oz_cross_start) != 0, has_end = (query.flag & oz_cross_end) != 0;
    ozResult result = oz_holiday;
    if (has_start != has_end) {
        // A block around the one point the query has.
        const ozXyz& p = has_start ? query.start : query.end;
        int32_t ix = 0, iz = 0;
        if (!grid_index(p.x, gap, ix) || !grid_index(p.z, gap, iz)) {
            report_error(kSource, __LINE__, "地形チャートの生成に失敗しました");
            return oz_ng;
        }
        ozTopographyChart chart(*this, ix, iz);
        if (!chart.is_ready()) {
            report_error(kSource, __LINE__, "地形チャートの生成に失敗しました");
            return oz_ng;
        }
        try_chart(chart, query, reference, answer, result);
        answer.code = result;
        return result;
    }
    if (!has_start) {
        report_errorf(kSource, __LINE__, "不正なフラグ(%x,%x)", unsigned(query.flag & oz_cross_form_mask),
                      unsigned(query.flag));
        report_error(kSource, __LINE__, "地形チャートの生成に失敗しました");
        return oz_ng;
    }
    // A segment: its rectangle of grid points, from the start side. A long
    // one is cut into pieces along its length, tried from the start.
    int32_t ix0 = 0, iz0 = 0, ix1 = 0, iz1 = 0;
    if (!grid_index(query.start.x, gap, ix0) || !grid_index(query.start.z, gap, iz0) ||
        !grid_index(query.end.x, gap, ix1) || !grid_index(query.end.z, gap, iz1)) {
        report_error(kSource, __LINE__, "地形チャートの生成に失敗しました");
        return oz_ng;
    }
    const int32_t cells = std::max(absolute(ix1 - ix0), absolute(iz1 - iz0));
    const int32_t pieces = cells > kPieceCells ? (cells + kPieceCells - 1) / kPieceCells : 1;
    int32_t px = ix0, pz = iz0;
    for (int32_t k = 1; k <= pieces; ++k) {
        int32_t qx = ix1, qz = iz1;
        if (k < pieces) {
            const double f = double(k) / pieces;
            grid_index(float(query.start.x + (double(query.end.x) - query.start.x) * f), gap, qx);
            grid_index(float(query.start.z + (double(query.end.z) - query.start.z) * f), gap, qz);
        }
        ozTopographyChart chart(*this, px, pz, qx, qz);
        if (!chart.is_ready()) {
            report_error(kSource, __LINE__, "地形チャートの生成に失敗しました");
            return oz_ng;
        }
        if (try_chart(chart, query, reference, answer, result)) break;
        px = qx;
        pz = qz;
    }
    answer.code = result;
    return result;
}

ozResult ozTopographyJudge::judge(ozCrossVector& query, ozCrossAnswer& answer) {
    ozXyz p;
    query.segment(nullptr, nullptr, &p);
    if (field.contact(query) == oz_beyond_y1) return oz_holiday;
    if (!(query.flag & kThroughAltitudes)) {
        if (p.y > field.maximum_altitude || p.y < field.minimum_altitude) {
            answer.point.x = p.x;
            answer.point.y = field.initial_altitude;
            answer.point.z = p.z;
            answer.code = p.y > field.maximum_altitude ? oz_plus : oz_minus;
            return answer.code;
        }
    }
    return mesh_judge(query, field.spacing, answer);
}

ozResult ozTopographyJudge::judge_point(const ozXyz* point, float* height) {
    ozResult checked = field.check_point(point);
    // The field's rectangle is the size of the drawn window laid at the
    // origin, not the whole terrain: the grid cell under a point beside it
    // that a height file holds has ground all the same.
    if (checked == oz_holiday) {
        int32_t ix = 0, iz = 0;
        if (grid_index(point->x, field.spacing, ix) && grid_index(point->z, field.spacing, iz) &&
            heights.covers(ix, iz))
            checked = point->y < field.minimum_altitude ? oz_beyond_y0 : oz_hit;
    }
    if (checked != oz_beyond_y0 && checked != oz_hit) return checked;
    // One query and answer serve every height question (main thread only).
    static ozCrossVector query;
    static ozCrossAnswer answer;
    query.flag = kHeightQuery;
    query.self = nullptr;
    query.start.zero();
    query.vector.zero();
    query.end.assign(*point);
    answer.clear();
    answer.point.assign(*point);
    answer.point.y = 0.0f;
    const ozResult r = judge(query, answer);
    if (height) *height = answer.point.y;
    return r;
}

// ---- charts ----

ozTopographyChart::ozTopographyChart(ozTopographyJudge& judge, int32_t ix, int32_t iz)
    : ozClass(ozk_topography_chart), judge_(&judge) {
    const int32_t x0 = ix - 1, z0 = iz - 1;
    patch_ = judge.find_patch(x0, z0, ix + 2, iz + 2);
    if (!patch_) return;
    count_ = 18;
    triangles_ = (z0 & 1) == 0 ? &judge.block_even_[0][0] : &judge.block_odd_[0][0];
    ready_ = 1;
}

ozTopographyChart::ozTopographyChart(ozTopographyJudge& judge, int32_t ix0, int32_t iz0, int32_t ix1, int32_t iz1)
    : ozClass(ozk_topography_chart), judge_(&judge) {
    // One cell of margin before and two after, the start side kept first.
    const int32_t x0 = ix0 < ix1 ? ix0 - 1 : ix0 + 2, x1 = ix0 < ix1 ? ix1 + 2 : ix1 - 1;
    const int32_t z0 = iz0 < iz1 ? iz0 - 1 : iz0 + 2, z1 = iz0 < iz1 ? iz1 + 2 : iz1 - 1;
    patch_ = judge.find_patch(x0, z0, x1, z1);
    if (!patch_) {
        report_error(kSource, __LINE__, "cacheがNULL");
        return;
    }
    const int32_t w = patch_->width, h = patch_->height;
    const int64_t quads = int64_t(w - 1) * (h - 1);
    triangles_ = new (std::nothrow) int32_t[size_t(quads) * 6];
    if (!triangles_) return;
    owned_ = true;
    const int32_t low_z = z0 < z1 ? z0 : z1;
    int32_t* out = triangles_;
    for (int32_t step = 0; step < h - 1; ++step) {
        const int32_t r = z0 < z1 ? step : h - 2 - step;
        const bool even = ((low_z + r) & 1) == 0;
        for (int32_t across = 0; across < w - 1; ++across) {
            const int32_t c = x0 < x1 ? across : w - 2 - across;
            const int32_t a = r * w + c, b = a + 1, cc = a + w, d = cc + 1;
            if (d >= patch_->count) {
                report_errorf(kSource, __LINE__, "不正なインデックス(%d<%d,%d,%d,%d)", int(patch_->count), int(a),
                              int(b), int(cc), int(d));
                return;
            }
            const int32_t t[6] = {even ? a : cc, even ? cc : d, even ? b : a, even ? d : b, even ? b : a,
                                  even ? cc : d};
            for (int32_t v : t) *out++ = v;
        }
    }
    count_ = int32_t(quads * 2);
    ready_ = 1;
}

ozTopographyChart::~ozTopographyChart() {
    if (owned_) delete[] triangles_;
    triangles_ = nullptr;
}
