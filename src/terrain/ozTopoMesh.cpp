// The terrain mesh: the window of cells around the viewer, each cell one
// visible, rebuilt into ring slots as the viewer crosses cell boundaries.
#include <cmath>
#include <new>

#include "graphics/ozTexture.h"
#include "graphics/ozVisi.h"
#include "terrain/ozTopo.h"

namespace {
const char kSource[] = "src\\ozTopo";

// The largest window and cell the mesh builds: 2 n² p² triangles must stay
// a mission's worth of vertices.
constexpr int32_t kPartsLimit = 256;
constexpr int32_t kPolygonsLimit = 256;
// With 2 n² p² held to 2^23, n times p can reach 2048: n = 16 with p = 128 just passes, n = 17
// with p = 128 is refused.
constexpr int64_t kTriangleLimit = int64_t(1) << 23;

// The terrain's visibles stand still in the world.
constexpr uint32_t kVisibleFlags = 0x00770000u;
constexpr uint32_t kDiffuse = 0xffffffffu;

// The geometry list of a setup that was given none (the terrain object's
// parts have no geometry).
ozGeometrys& spare_geometries() {
    // Static, so the reference handed out stays valid after the call; it is one list shared by
    // each setup that brings none.
    static ozGeometrys list;
    return list;
}

// A cell index held so that its grid points stay within 32 bits.
int32_t cell_index(double v, int32_t limit) {
    // NaN and infinity fall back to cell 0. Truncation goes toward zero, so 0.9 and -0.9 both give
    // 0. The clamp must come before the cast, since converting a double outside the 32-bit range
    // is undefined.
    if (!std::isfinite(v)) return 0;
    const double k = std::trunc(v);
    return int32_t(k < -limit ? -limit : k > limit ? limit : k);
}

// C++ gives % the sign of the dividend; this brings it into 0..n-1, so with n = 4 the value -1
// gives 3.
inline int32_t remainder_of(int32_t v, int32_t n) {
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}
}  // namespace

ozTopography::ozTopography() : ozClass(ozk_topography) {}

ozTopography::~ozTopography() {
    release();
}

// Only forgets the pointers and frees nothing, so whatever they own must be freed before the call,
// as release() does.
void ozTopography::clear_mesh() {
    texture_ = nullptr;
    visibles_ = nullptr;
    object_ = nullptr;
    window_first_ = window_last_ = 0;
    cell_size_ = 0.0f;
    range_ = ozCellArea();
    side_ = 0;
    work_count_ = 0;
    work_ = nullptr;
    cell_limit_ = 0;
    boxes_ = nullptr;
}

// Relies on the visibles standing in the list in slot order, because the box is found by counting
// along the list. A box is hidden only when a single side rejects all of its corners, so one lying
// outside past an edge of the view may still be shown.
int32_t ozTopography::cull(const float* m) {
    if (!visibles_ || !boxes_ || !m) return 0;
    int32_t shown = 0, slot = 0;
    for (ozVisible* v = visibles_->first(); v; v = ozVisibleLink::next_of(v), ++slot) {
        const float* b = boxes_ + 6 * slot;
        // Outside when every corner lies beyond one side of the view:
        // x < -w, x > w, y < -w, y > w, z < 0, z > w (row vectors).
        uint32_t all = 0x3f;
        // Each corner clears the bits of the sides it is not beyond; once none is left the box
        // cannot be rejected and the other corners are skipped.
        for (int k = 0; k < 8 && all; ++k) {
            const double x = b[(k & 1) ? 3 : 0], y = b[(k & 2) ? 4 : 1], z = b[(k & 4) ? 5 : 2];
            const double cx = x * m[0] + y * m[4] + z * m[8] + m[12];
            const double cy = x * m[1] + y * m[5] + z * m[9] + m[13];
            const double cz = x * m[2] + y * m[6] + z * m[10] + m[14];
            const double cw = x * m[3] + y * m[7] + z * m[11] + m[15];
            uint32_t out = 0;
            if (cx < -cw) out |= 1;
            if (cx > cw) out |= 2;
            if (cy < -cw) out |= 4;
            if (cy > cw) out |= 8;
            if (cz < 0.0) out |= 16;
            if (cz > cw) out |= 32;
            all &= out;
        }
        if (all) {
            v->hide();
        } else {
            v->show();
            ++shown;
        }
    }
    return shown;
}

// Any n consecutive indices give n different remainders, so the window fills each slot once, and a
// cell coming in takes the slot of the one n cells away. With n = 4, cx = 2 and cx = -2 share
// column 2.
int32_t ozTopography::slot_of(int32_t cx, int32_t cz) const {
    const int32_t n = field.parts_per_side;
    return remainder_of(cx, n) + remainder_of(cz, n) * n;
}

// Needs cell_size_, cell_limit_ and the window offsets, which setup() works out first. The high
// bounds are inclusive, so each side spans n cells.
ozCellArea ozTopography::range_around(float x, float z) const {
    const int32_t ix = cell_index(double(x) / cell_size_, cell_limit_);
    const int32_t iz = cell_index(double(z) / cell_size_, cell_limit_);
    return ozCellArea(ix + window_first_, iz + window_first_, ix + window_last_, iz + window_last_);
}

// n and p are bounded before they are multiplied, so the 64-bit product cannot overflow. Writing
// !(s > 0) also turns away NaN, and a division below 1 is refused because set_cell() divides by
// it.
ozResult ozTopography::check_field() const {
    const int32_t n = field.parts_per_side, p = field.polygons_per_part;
    const float s = field.spacing;
    if (n < 1 || p < 1 || n > kPartsLimit || p > kPolygonsLimit || int64_t(n) * n * p * p * 2 > kTriangleLimit ||
        !(s > 0.0f) || !std::isfinite(s)) {
        report_errorf(kSource, __LINE__, "ozTopography::setup():fieldの分割(%d,%d,%f)が不正です", int(n), int(p),
                      double(s));
        return oz_ng;
    }
    if (texture_division.division() < 1) {
        report_errorf(kSource, __LINE__, "ozTopography::setup():texture_division(%d)が不正です",
                      int(texture_division.division()));
        return oz_ng;
    }
    return oz_ok;
}

// Works out the cell in work_ first and touches the box and the visible only once all the points
// have come out finite, so a failed calculation leaves the slot's old contents in place.
ozResult ozTopography::set_cell(int32_t cx, int32_t cz) {
    const int32_t slot = slot_of(cx, cz);
    log_located(kSource, __LINE__, format_message("tpg_cell[%3d](%+3d,%+3d)", int(slot), int(cx), int(cz)));
    if (!object_ || !object_->parts.at(slot)) {
        report_errorf(kSource, __LINE__, "ozTopography::set_cell():不正なpartの参照(%d)", int(slot));
        return oz_ng;
    }
    ozVisible* visible = visibles_ ? visibles_->at(slot) : nullptr;
    if (!visible) {
        report_errorf(kSource, __LINE__, "ozTopography::set_cell():不正なvisibleの参照(%d)", int(slot));
        return oz_ng;
    }
    const int32_t p = field.polygons_per_part, W = side_;
    // The cell's points with a ring of one more point around them.
    float* entry = work_;
    ozTopographyVertex at;
    // Runs over p + 3 points each way, matching side_: p + 1 for the cell and one beyond each
    // edge, so that slopes at the border have neighbours. With p = 4 that is 7 x 7 points of five
    // floats: x, y, z, u, v.
    for (int32_t j = cz * p - 1; j <= cz * p + p + 1; ++j) {
        for (int32_t i = cx * p - 1; i <= cx * p + p + 1; ++i) {
            vertex(i, j, at);
            entry[0] = at.x;
            entry[1] = at.y;
            entry[2] = at.z;
            entry += 5;
        }
    }
    // Texture coordinates: u by the way the slope faces, v by the height
    // (land from the water line up to the top, the sea floor below it).
    const double half = 0.5 / texture_division.division();
    const double line = water_line.get();
    const double top = field.maximum_altitude, bottom = field.minimum_altitude;
    auto y_of = [&](int32_t k) { return double(work_[5 * k + 1]); };
    for (int32_t r = 0; r <= p; ++r) {
        for (int32_t c = 0; c <= p; ++c) {
            const int32_t a = (r + 1) * W + c + 1;
            const int32_t east = a + 1, west = a - 1;
            // The neighbours in the rows before and after shift by one column with the row's
            // parity, in step with the alternating diagonals of the triangles below.
            const int32_t lower = (r & 1) ? a - W + 1 : a - W;
            const int32_t upper = (r & 1) ? a + W : a + W - 1;
            const double gx = y_of(west) - y_of(east), gz = y_of(upper) - y_of(lower);
            const double ax = std::fabs(gx);
            double t;
            // t runs from 0 to 1 by direction, with east and west slopes alike because gx is taken
            // without its sign. For ax = 1 and gz = 2, t = 1 - 0.125 = 0.875. The order of the
            // tests keeps each divisor from being zero; flat ground gives t = 0.
            if (ax < gz) t = 1.0 - 0.25 * ax / gz;
            else if (-gz < ax) t = 0.5 + 0.25 * gz / ax;
            else if (gz == 0.0) t = 0.0;
            else t = -0.25 * ax / gz;
            const double u = half + (1.0 - t) * (1.0 - 2.0 * half);
            const double y = y_of(a);
            // The two ranges stay apart at the water line: land runs from half at the top to line
            // - half at y = 0, the sea floor from line + half just below zero to 1 - half at the
            // bottom.
            const double v = y >= 0.0 ? half + (1.0 - y / top) * (line - 2.0 * half)
                                      : (1.0 - half) - (1.0 - y / bottom) * (1.0 - line - 2.0 * half);
            // Catches heights that are not finite and also a zero altitude limit: with top = 0, a
            // point at y = 0 gives 0 / 0.
            if (!std::isfinite(u) || !std::isfinite(v)) {
                report_errorf(kSource, __LINE__, "計算失敗(%f)", std::isfinite(u) ? v : u);
                return oz_ng;
            }
            work_[5 * a + 3] = float(u);
            work_[5 * a + 4] = float(v);
        }
    }
    // The box takes in the outer ring as well, so it can be somewhat larger than the drawn cell;
    // for cull() that only errs toward showing it.
    if (boxes_) {
        float* b = boxes_ + 6 * slot;
        b[0] = b[3] = work_[0];
        b[1] = b[4] = work_[1];
        b[2] = b[5] = work_[2];
        for (int32_t k = 1; k < work_count_; ++k)
            for (int c = 0; c < 3; ++c) {
                const float v = work_[5 * k + c];
                if (v < b[c]) b[c] = v;
                if (v > b[c + 3]) b[c + 3] = v;
            }
    }
    // A visible in use is taken out while its vertices change and put back afterwards. During
    // setup() none has been entered yet, so this is skipped there.
    const bool entered = visible->is_entered() != 0;
    if (entered) visible->leave();
    int32_t index = 0;
    auto put = [&](int32_t k) {
        const float* e = work_ + 5 * k;
        visible->set_vertex(index++, ozXyz(e[0], e[1], e[2]), kDiffuse, e[3], e[4]);
    };
    for (int32_t r = 0; r < p; ++r) {
        for (int32_t c = 0; c < p; ++c) {
            // Six vertices a square make 6 p² in all, the 2 p² triangles each visible was created
            // for. Both splits list their corners in the same turning direction, which a change
            // here must keep.
            const int32_t A = (r + 1) * W + c + 1, B = A + 1, C = A + W, D = A + W + 1;
            if (r & 1) {
                // Split along A-D.
                put(A), put(D), put(B), put(D), put(A), put(C);
            } else {
                // Split along B-C.
                put(C), put(B), put(A), put(B), put(C), put(D);
            }
        }
    }
    visible->set_built(1);
    ++cells_rebuilt_;
    if (entered) return visible->enter();
    return oz_ok;
}

// Rebuilds only the cells that come into the window. Without a position or before setup() it does
// nothing and reports success.
ozResult ozTopography::exec(const ozPosition* position) {
    if (!position || !work_) return oz_ok;
    const ozXyz& at = position->posture.location;
    const ozCellArea C = range_around(at.x, at.z);
    const ozCellArea& B = range_;
    // The x pass works on the old rows and must run before the z pass. When n = 4 and the window
    // moves one cell on both axes, from -2..1 to -1..2, this pass builds (2,-2) in slot 10, and
    // the z pass then overwrites that slot with (2,2).
    if (C.low_x != B.low_x) {
        log_located(kSource, __LINE__,
                    format_message("ozTopography::exec():B[%+3d,%+3d,%+3d,%+3d],C[%+3d,%+3d,%+3d,%+3d]",
                                   int(B.low_x), int(B.high_x), int(B.low_z), int(B.high_z), int(C.low_x),
                                   int(C.high_x), int(C.low_z), int(C.high_z)));
        for (int32_t cx = C.low_x; cx <= C.high_x; ++cx) {
            if (cx >= B.low_x && cx <= B.high_x) continue;
            for (int32_t cz = B.low_z; cz <= B.high_z; ++cz) {
                const ozResult r = set_cell(cx, cz);
                if (r != oz_ok) return r;
            }
        }
    }
    if (C.low_z != B.low_z) {
        log_located(kSource, __LINE__,
                    format_message("ozTopography::exec():B[%+3d,%+3d,%+3d,%+3d],C[%+3d,%+3d,%+3d,%+3d]",
                                   int(B.low_x), int(B.high_x), int(B.low_z), int(B.high_z), int(C.low_x),
                                   int(C.high_x), int(C.low_z), int(C.high_z)));
        for (int32_t cz = C.low_z; cz <= C.high_z; ++cz) {
            if (cz >= B.low_z && cz <= B.high_z) continue;
            for (int32_t cx = C.low_x; cx <= C.high_x; ++cx) {
                const ozResult r = set_cell(cx, cz);
                if (r != oz_ok) return r;
            }
        }
    }
    // B refers to range_, so this must wait until both passes are done. After a failure the old
    // range stays, and a later call from the same place tries the same cells again.
    range_ = C;
    return oz_ok;
}

ozResult ozTopography::setup(const ozPosition* viewer, ozObjectLink* objects, ozGeometrys* geometries,
                             ozTextureLink* textures) {
    if (ground_field_held && ground_field_held()) {
        report_error(kSource, __LINE__, "ozTopography::setup():地形の多重定義");
        return oz_ng;
    }
    log_located(kSource, __LINE__, "tpg_start");
    // A setup that fails after this buffer was allocated leaves it in place, so release() has to
    // be called before another attempt.
    if (work_) {
        report_error(kSource, __LINE__, "ozTopography::setup():作業領域の多重確保");
        return oz_ng;
    }
    clear_mesh();
    ozResult r = check_field();
    if (r != oz_ok) return r;
    const int32_t n = field.parts_per_side, p = field.polygons_per_part;
    side_ = p + 3;
    work_count_ = side_ * side_;
    work_ = new (std::nothrow) float[size_t(work_count_) * 5];
    if (!work_) return oz_ng;
    for (int32_t k = 0; k < work_count_ * 5; ++k) work_[k] = 0.0f;
    boxes_ = new (std::nothrow) float[size_t(n) * size_t(n) * 6];
    if (!boxes_) return oz_ng;

    r = heights.setup(center.x, center.z, field.spacing);
    if (r != oz_ok) return r;
    field.bind(nullptr);
    // For n = 4 the window reaches from -2 to 1 around the viewer's cell, for n = 5 from -2 to 2.
    window_first_ = -n / 2;
    window_last_ = window_first_ + n - 1;
    cell_size_ = float(double(p) * field.spacing);
    // Cells far enough in that every grid point of the window fits in 32
    // bits.
    cell_limit_ = int32_t(int64_t(INT32_MAX / 2) / p) - n - 2;
    a0 = float(0.1 * field.spacing);
    a1 = float(0.3 * field.spacing);
    a2 = float(0.5 * field.spacing);
    generator.set_seed(0);
    const ozXyz start = viewer ? viewer->posture.location : ozXyz();
    range_ = range_around(start.x, start.z);

    if (!objects) {
        report_errorf(kSource, __LINE__, "ozTopography::setup():不正な参照(%d)", 0);
        return oz_ng;
    }
    object_ = new (std::nothrow) ozObject("@topography", n * n, 0, 0, geometries ? *geometries : spare_geometries());
    if (!object_) return oz_ng;
    // Until the append succeeds the object belongs to this function and is deleted here;
    // afterwards release() only forgets the pointer.
    if (oz_failed(object_->load_result()) || objects->append(object_) != oz_ok) {
        delete object_;
        object_ = nullptr;
        return oz_ng;
    }
    texture_ = textures && texture_name.is_set() ? textures->find_texture(texture_name.text()) : nullptr;
    if (!texture_) {
        report_errorf(kSource, __LINE__, "ozTopography::setup():テクスチャ(%s)が見つかりません",
                      oz_text(texture_name.text()));
        return oz_unknown;
    }
    visibles_ = new (std::nothrow) ozVisibleLink;
    if (!visibles_) return oz_ng;
    // The list is registered while still empty; if that fails it can be deleted directly, but once
    // registered it has to be removed first, as release() does.
    if (g_visible_material.add_list(visibles_) != oz_ok) {
        delete visibles_;
        visibles_ = nullptr;
        return oz_ng;
    }
    // One visible for each part, in the same order, so that a slot number finds the part, the
    // visible and the box alike.
    for (ozPart* part = object_->parts.first(); part; part = ozPartLink::next_of(part)) {
        auto* visible = new (std::nothrow)
            ozVisible(part->name.text(), false, kVisibleFlags, nullptr, 2 * p * p, oz_render_default, kDiffuse, texture_);
        if (!visible) return oz_ng;
        if (!visible->essence() || visibles_->append(visible) != oz_ok) {
            delete visible;
            return oz_ng;
        }
    }
    log_located(kSource, __LINE__,
                format_message("ozTopography::exec():B[%+3d,%+3d,%+3d,%+3d]", int(range_.low_x), int(range_.high_x),
                               int(range_.low_z), int(range_.high_z)));
    // The window is n by n cells, so this fills each slot exactly once; the visibles are entered
    // only after all have their vertices.
    for (int32_t cz = range_.low_z; cz <= range_.high_z; ++cz) {
        for (int32_t cx = range_.low_x; cx <= range_.high_x; ++cx) {
            r = set_cell(cx, cz);
            if (r != oz_ok) return r;
        }
    }
    for (ozVisible* v = visibles_->first(); v; v = ozVisibleLink::next_of(v)) {
        r = v->enter();
        if (r != oz_ok) return r;
    }
    log_located(kSource, __LINE__, "tpg_end");
    reset_cache();
    return oz_ok;
}

// Can follow a setup that stopped halfway, and can be called twice, since the visibles are tested
// first, delete[] accepts null and clear_mesh() resets the pointers.
ozResult ozTopography::release() {
    if (visibles_) {
        for (ozVisible* v = visibles_->first(); v; v = ozVisibleLink::next_of(v))
            if (v->is_entered()) v->leave();
        g_visible_material.remove_list(visibles_);
        delete visibles_;
    }
    heights.release();
    delete[] work_;
    delete[] boxes_;
    clear_mesh();
    reset_cache();
    return oz_ok;
}
