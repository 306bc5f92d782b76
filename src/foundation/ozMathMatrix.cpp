// Matrices over borrowed blocks, the shaft matrix with its inverse half,
// texture coordinates in a triangle and the maths workspace.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozPosi.h"

namespace {
// Does float arithmetic on row-major blocks that a matrix points at without owning, except for the
// kind that allocates its own. Points are row vectors, so in a product a * b the left matrix acts
// first, and a translation sits in the fourth row. One elimination routine yields both the inverse
// half of the 4 x 8 shaft matrix and the coordinates of a point in a triangle. Both borrow
// matrices from the registered workspace, so it must be constructed before them, and what they
// leave there lasts until the next such call.
const char kSource[] = "src\\ozMath";
const char kHeader[] = "inc\\ozMath";

// Sums are formed in double and narrowed here, so an element is rounded to float once instead of
// after each term.
inline float f(double value) {
    return float(value);
}

// The maths workspace, or none (with the null-reference box) before it is
// built.
ozMathematics* workspace() {
    return g_registry.maths.checked_get(kSource, __LINE__);
}
}  // namespace

// ---- general matrix ----

ozMatrix::ozMatrix(int32_t rows, int32_t columns, float* data) : ozClass(ozk_matrix) {
    setup(rows, columns, data);
}

// Borrows the block without copying it, so the block must outlive its use here. A matrix that
// already has a shape refuses a second one and keeps the first; clear() has to come before reuse.
// After refused arguments an empty matrix stays empty.
void ozMatrix::setup(int32_t rows, int32_t columns, float* data) {
    if (rows_ != 0 || columns_ != 0 || data_ != nullptr) {
        report_errorf(kHeader, 229, "不正な初期化(%d,%d,%" PRIxPTR ")", int(rows_), int(columns_), uintptr_t(data_));
        return;
    }
    if (rows == 0 || columns == 0 || data == nullptr) {
        report_errorf(kHeader, 235, "不正な引数(%d,%d,%" PRIxPTR ")", int(rows), int(columns), uintptr_t(data));
        return;
    }
    // A negative shape would address outside any block.
    if (rows < 0 || columns < 0) {
        report_errorf(kHeader, 235, "不正な引数(%d,%d,%" PRIxPTR ")", int(rows), int(columns), uintptr_t(data));
        return;
    }
    rows_ = rows;
    columns_ = columns;
    data_ = data;
}

// Forgets the block without freeing it, since it may be borrowed; an owner has to delete its block
// first.
void ozMatrix::clear() {
    rows_ = 0;
    columns_ = 0;
    data_ = nullptr;
}

void ozMatrix::set_identity() {
    for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = 0; c < columns_; ++c) *element(r, c) = r == c ? 1.0f : 0.0f;
}

bool ozMatrix::is_identity() const {
    for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = 0; c < columns_; ++c)
            if (value(r, c) != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

ozResult ozMatrix::copy(const ozMatrix* other) {
    if (!other) return oz_unknown;
    if (other->rows_ != rows_ || other->columns_ != columns_) return oz_ng;
    if (other == this || !data_) return oz_ok;
    std::memmove(data_, other->data_, sizeof(float) * size_t(rows_) * size_t(columns_));
    return oz_ok;
}

namespace {
// Both the small block and the window of the large one must lie inside.
bool window_fits(const ozMatrix& large, const ozMatrix& small, int32_t r, int32_t c) {
    // Widened to 64 bits so that a large r or c cannot overflow before it is compared. A 4 x 4
    // placed at column 5 of a 4 x 8 would end at column 8, one past the last, and is refused.
    const int64_t last_row = int64_t(r) + small.rows() - 1;
    const int64_t last_column = int64_t(c) + small.columns() - 1;
    return small.data() != nullptr && large.data() != nullptr && r >= 0 && c >= 0 && r < large.rows() &&
           c < large.columns() && last_row >= 0 && last_row < large.rows() && last_column >= 0 &&
           last_column < large.columns();
}

// Copies between the window of the large block and the small block, testing
// before each element that neither position has passed its block's end.
ozResult copy_window(const ozMatrix& large, const ozMatrix& small, int32_t r, int32_t c, bool into_large, int line) {
    const int32_t large_last = large.rows() * large.columns() - 1;
    const int32_t small_last = small.rows() * small.columns() - 1;
    // Constness is dropped for both, but into_large decides which one is written: insert() passes
    // a const small block, extract() a const large one, and those are just read.
    float* large_data = const_cast<float*>(large.data());
    float* small_data = const_cast<float*>(small.data());
    for (int32_t i = 0; i < small.rows(); ++i) {
        for (int32_t j = 0; j < small.columns(); ++j) {
            const int32_t at_large = (r + i) * large.columns() + c + j;
            const int32_t at_small = i * small.columns() + j;
            if (at_large > large_last || at_small > small_last) {
                report_errorf(kSource, line, "不正な参照(%d<=%d, %d<=%d)", int(large_last), int(at_large),
                              int(small_last), int(at_small));
                return oz_ng;
            }
            if (into_large) {
                large_data[at_large] = small_data[at_small];
            } else {
                small_data[at_small] = large_data[at_large];
            }
        }
    }
    return oz_ok;
}
}  // namespace

ozResult ozMatrix::insert(const ozMatrix& small, int32_t r, int32_t c) {
    if (!window_fits(*this, small, r, c)) return oz_ng;
    return copy_window(*this, small, r, c, true, 991);
}

ozResult ozMatrix::extract(ozMatrix& small, int32_t r, int32_t c) const {
    if (!window_fits(*this, small, r, c)) return oz_ng;
    return copy_window(*this, small, r, c, false, 1034);
}

void ozMatrix::swap_rows(int32_t i, int32_t j) {
    if (i == j || i < 0 || j < 0 || i >= rows_ || j >= rows_) return;
    for (int32_t c = 0; c < columns_; ++c) {
        const float t = value(i, c);
        *element(i, c) = value(j, c);
        *element(j, c) = t;
    }
}

// Gauss-Jordan elimination in place: the first n columns become the identity and the columns after
// them the solutions. For rows (0 1 | 3) and (2 0 | 4) the zero at the top swaps the rows, halving
// gives (1 0 | 2), and the last column ends as 2 and 3. Without a column beyond the square there
// is nothing to solve, hence oz_unknown. After oz_ng the block may be left partly reduced.
ozResult ozMatrix::solve() {
    const int32_t n = rows_;
    const int32_t m = columns_;
    if (m <= n) return oz_unknown;
    for (int32_t k = 0; k < n; ++k) {
        int32_t p = k;
        while (p < n && value(p, k) == 0.0f) ++p;
        // A column without a pivot: the system has no single solution.
        if (p == n) return oz_ng;
        if (p != k) swap_rows(p, k);
        const float inverse = f(1.0 / value(k, k));
        // A pivot can be nonzero and still too small: 1 / 1e-40 is beyond the float range and
        // turns infinite. A NaN pivot passes the zero test above and is stopped here.
        if (!std::isfinite(inverse)) return oz_ng;
        for (int32_t j = 0; j < m; ++j)
            if (j != k) *element(k, j) = f(value(k, j) * double(inverse));
        *element(k, k) = 1.0f;
        // Column k must keep its values during this loop, because value(i, k) is the factor for
        // the whole of row i; it is cleared afterwards. Starting at k + 1 is enough, as row k
        // holds zeros left of the pivot.
        for (int32_t j = k + 1; j < m; ++j)
            for (int32_t i = 0; i < n; ++i)
                if (i != k) *element(i, j) = f(value(i, j) - double(value(k, j)) * value(i, k));
        for (int32_t i = 0; i < n; ++i)
            if (i != k) *element(i, k) = 0.0f;
    }
    return oz_ok;
}

ozResult ozMatrix::print(ozHandle& handle) const {
    if (handle.write_fields(format(), rows_, columns_) != oz_ok) return oz_ng;
    // Each value is written as a piece of its own, so it keeps its decimals.
    char number[64];
    for (int32_t r = 0; r < rows_; ++r) {
        if (handle.write_text("\t") != oz_ok) return oz_ng;
        for (int32_t c = 0; c < columns_; ++c) {
            if (c > 0 && handle.write_text("\t") != oz_ok) return oz_ng;
            if (print_fields(number, sizeof number, "%f", value(r, c)) != oz_ok) return oz_ng;
            if (handle.write_text(number) != oz_ok) return oz_ng;
        }
        if (handle.write_text("\n") != oz_ok) return oz_ng;
    }
    return oz_ok;
}

void ozMatrix::log(const char* caption) const {
    log_located(kSource, __LINE__, caption);
    char* line = message_buffer();
    for (int32_t r = 0; r < rows_; ++r) {
        size_t used = 0;
        line[0] = 0;
        auto put = [&](const char* text) {
            const size_t length = std::strlen(text);
            // One byte is kept for the terminating zero, so used stays below oz_buffer_size and
            // the subtraction cannot wrap. A row that is too long loses its end, closing bracket
            // included.
            const size_t room = oz_buffer_size - 1 - used;
            const size_t n = length < room ? length : room;
            std::memcpy(line + used, text, n);
            used += n;
            line[used] = 0;
        };
        put("[");
        for (int32_t c = 0; c < columns_; ++c) {
            char number[64];
            std::snprintf(number, sizeof number, c + 1 < columns_ ? "%f," : "%f]", double(value(r, c)));
            put(number);
        }
        log_text(line);
    }
}

// ---- 3 x 3 ----

ozResult ozMatrix3x3::multiply(const float* a, const float* b, float* out) {
    float result[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result[r * 3 + c] =
                f(double(a[r * 3]) * b[c] + double(a[r * 3 + 1]) * b[3 + c] + double(a[r * 3 + 2]) * b[6 + c]);
    std::memcpy(out, result, sizeof result);
    return oz_ok;
}

void ozMatrix3x3::transform(const ozXyz& p, ozXyz& out) const {
    const float x = f(double(p.x) * value(0, 0) + double(p.y) * value(1, 0) + double(p.z) * value(2, 0));
    const float y = f(double(p.x) * value(0, 1) + double(p.y) * value(1, 1) + double(p.z) * value(2, 1));
    const float z = f(double(p.x) * value(0, 2) + double(p.y) * value(1, 2) + double(p.z) * value(2, 2));
    ::set(out, x, y, z);
}

// Builds Rz * Rx * Ry, so a row vector is turned about z first, then x, then y. Reordering the
// factors would give a different rotation for the same angles.
ozResult ozMatrix3x3::set_rotation(float x, float y, float z) {
    if (!has_shape(3, 3)) return oz_unknown;
    const float cx = approx_cos(x), sx = -approx_cos_plus_90(x);
    const float cy = approx_cos(y), sy = -approx_cos_plus_90(y);
    const float cz = approx_cos(z), sz = -approx_cos_plus_90(z);
    const float rz[9] = {cz, -sz, 0.0f, sz, cz, 0.0f, 0.0f, 0.0f, 1.0f};
    const float rx[9] = {1.0f, 0.0f, 0.0f, 0.0f, cx, -sx, 0.0f, sx, cx};
    const float ry[9] = {cy, 0.0f, sy, 0.0f, 1.0f, 0.0f, -sy, 0.0f, cy};
    float zx[9];
    multiply(rz, rx, zx);
    return multiply(zx, ry, data_);
}

// Makes the rotation that carries the direction of a onto that of b. For a = (1,0,0) and b =
// (0,1,0) the axis is (0,0,-1) with c = 0 and s = 1, so the first row comes out as (0,1,0), which
// is b. In a larger matrix just the upper left 3 x 3 is written.
ozResult ozMatrix3x3::set_rotation_between(const ozXyz& a, const ozXyz& b) {
    if (rows_ < 3 || columns_ < 3 || !data_) return oz_ng;
    ozXyz axis;
    // Taken as b x a because the rows below hold the column-vector form of the rotation while
    // transform() uses row vectors; swapping the arguments would turn the other way.
    set_cross(axis, b, a);
    const float c = cos_angle(b, a);
    float s = 0.0f;
    if (is_zero(axis)) {
        // Parallel vectors: no turn for the same direction (or a zero
        // vector); half a turn about a perpendicular for opposite ones.
        if (!(c < 0.0f)) {
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) *element(r, k) = r == k ? 1.0f : 0.0f;
            return oz_ok;
        }
        // s stays 0 for the half turn. A vector along x has no cross product with x, so y is tried
        // instead: a = (1,0,0) gives the axis (0,0,1) and, with c = -1, the diagonal -1, -1, 1.
        set_cross(axis, a, ozXyz(1.0f, 0.0f, 0.0f));
        if (is_zero(axis)) set_cross(axis, a, ozXyz(0.0f, 1.0f, 0.0f));
        normalize(axis);
    } else {
        normalize(axis);
        s = sin_angle(b, a);
    }
    const double t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    const float rows[9] = {f(t * x * x + c),     f(t * x * y - z * s), f(t * x * z + y * s),
                           f(t * x * y + z * s), f(t * y * y + c),     f(t * y * z - x * s),
                           f(t * x * z - y * s), f(t * y * z + x * s), f(t * z * z + c)};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) *element(r, k) = rows[r * 3 + k];
    return oz_ok;
}

// ---- 4 x 4 ----

ozResult ozMatrix4x4::set_translation(uint32_t flags, float x, float y, float z) {
    if (!has_shape(4, 4)) return oz_ng;
    set_identity();
    data_[12] = (flags & oz_static_x) ? 0.0f : x;
    data_[13] = (flags & oz_static_y) ? 0.0f : y;
    data_[14] = (flags & oz_static_z) ? 0.0f : z;
    return oz_ok;
}

ozResult ozMatrix4x4::set_axes(const ozXyz& side, const ozXyz& up, const ozXyz& forward, const ozXyz& location) {
    if (!has_shape(4, 4)) return oz_ng;
    const float rows[16] = {side.x,    side.y,    side.z,    0.0f, up.x,       up.y,       up.z,       0.0f,
                            forward.x, forward.y, forward.z, 0.0f, location.x, location.y, location.z, 1.0f};
    std::memcpy(data_, rows, sizeof rows);
    return oz_ok;
}

ozResult ozMatrix4x4::set_posture(uint32_t flags, const ozPosture& posture) {
    if (!has_shape(4, 4)) return oz_ng;
    float* m = data_;
    // Exactly two of these three bits leave one turn free, and the rotation is rebuilt from
    // forward alone. With none, one or all three set, the posture's own axes are copied.
    switch (flags & 0x70000u) {
        case 0x30000u: {  // only the bank free
            const ozXyz& forward = posture.forward;
            ozXyz pair;
            if (forward.x == 0.0f && forward.y == 0.0f) {
                // A forward without x and y has no bank to read: none.
                pair = ozXyz(1.0f, 0.0f, 0.0f);
            } else {
                set_unit_xy(pair, forward);
            }
            const float a = pair.x, b = pair.y;
            const float rows[12] = {a, b, 0.0f, 0.0f, -b, a, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
            std::memcpy(m, rows, sizeof rows);
            break;
        }
        case 0x50000u: {  // only the pitch free
            ozXyz pair;
            set_unit_yz(pair, posture.forward);
            const float b = pair.y, a = pair.z;
            const float rows[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, a, b, 0.0f, 0.0f, -b, a, 0.0f};
            std::memcpy(m, rows, sizeof rows);
            break;
        }
        case 0x60000u: {  // only the yaw free
            ozXyz pair;
            set_unit_zx(pair, posture.forward);
            // A pair with z = 0.8 and x = 0.6 gives the forward row (0.6, 0, 0.8) and the side row
            // (0.8, 0, -0.6), while y passes unchanged.
            const float a = pair.z, b = pair.x;
            const float rows[12] = {a, 0.0f, -b, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, b, 0.0f, a, 0.0f};
            std::memcpy(m, rows, sizeof rows);
            break;
        }
        default: {
            const ozXyz& s = posture.side;
            const ozXyz& u = posture.up;
            const ozXyz& w = posture.forward;
            const float rows[12] = {s.x, s.y, s.z, 0.0f, u.x, u.y, u.z, 0.0f, w.x, w.y, w.z, 0.0f};
            std::memcpy(m, rows, sizeof rows);
            break;
        }
    }
    m[12] = (flags & oz_static_x) ? 0.0f : posture.location.x;
    m[13] = (flags & oz_static_y) ? 0.0f : posture.location.y;
    m[14] = (flags & oz_static_z) ? 0.0f : posture.location.z;
    m[15] = 1.0f;
    return oz_ok;
}

// Without an offset the matrix is left untouched and oz_ok comes back, before its shape is even
// looked at.
ozResult ozMatrix4x4::set_offset(const ozOffset* offset) {
    if (!offset) return oz_ok;
    if (!has_shape(4, 4)) return oz_ng;
    const ozXyz& s = offset->side;
    const ozXyz& u = offset->up;
    const ozXyz& w = offset->forward;
    const ozXyz& l = offset->location;
    const ozXyz& k = offset->scale;
    const float rows[16] = {f(double(s.x) * k.x),
                            s.y,
                            s.z,
                            0.0f,
                            u.x,
                            f(double(u.y) * k.y),
                            u.z,
                            0.0f,
                            w.x,
                            w.y,
                            f(double(w.z) * k.z),
                            0.0f,
                            l.x,
                            l.y,
                            l.z,
                            1.0f};
    std::memcpy(data_, rows, sizeof rows);
    return oz_ok;
}

ozResult ozMatrix4x4::set_from_3x3(const ozMatrix& m) {
    if (!has_shape(4, 4) || !m.has_shape(3, 3)) return oz_ng;
    float rows[16];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rows[r * 4 + c] = m.value(r, c);
        rows[r * 4 + 3] = 0.0f;
    }
    rows[12] = rows[13] = rows[14] = 0.0f;
    rows[15] = 1.0f;
    std::memcpy(data_, rows, sizeof rows);
    return oz_ok;
}

// On a row vector a acts before b: with a translation in a and a rotation in b, the point is moved
// first and then turned.
ozResult ozMatrix4x4::multiply(const ozMatrix& a, const ozMatrix& b) {
    if (!has_shape(4, 4) || !a.has_shape(4, 4) || !b.has_shape(4, 4)) return oz_ng;
    // Worked into a local block, so this may also be a or b.
    const float* x = a.data();
    const float* y = b.data();
    float result[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result[r * 4 + c] = f(double(x[r * 4]) * y[c] + double(x[r * 4 + 1]) * y[4 + c] +
                                  double(x[r * 4 + 2]) * y[8 + c] + double(x[r * 4 + 3]) * y[12 + c]);
    std::memcpy(data_, result, sizeof result);
    return oz_ok;
}

// Treats p as (x, y, z, 1), so elements 12 to 14 are added whole. The fourth column is left out
// and nothing is divided by it; the shape is not checked.
void ozMatrix4x4::transform(const ozXyz& p, ozXyz& out) const {
    const float* m = data_;
    const double x = p.x, y = p.y, z = p.z;
    ::set(out, f(x * m[0] + y * m[4] + z * m[8] + m[12]), f(x * m[1] + y * m[5] + z * m[9] + m[13]),
          f(x * m[2] + y * m[6] + z * m[10] + m[14]));
}

// ---- shaft matrix ----

ozResult ozShaftMatrix::set(uint32_t flags, const ozPosture& posture, const ozOffset* offset) {
    if (!has_shape(4, 8)) return oz_ng;
    ozMathematics* maths = workspace();
    if (!maths) return oz_ng;
    ozMatrix4x4* chosen = &maths->work_matrix();
    chosen->set_posture(flags, posture);
    if (offset) {
        ozMatrix4x4& a = maths->scratch_matrix_a();
        ozMatrix4x4& b = maths->scratch_matrix_b();
        a.set_offset(offset);
        // The offset is the left factor, so a point passes through it first and through the
        // posture second.
        b.multiply(a, *chosen);
        chosen = &b;
    }
    insert(*chosen, 0, 0);
    // With the identity on the right, solving turns [M | I] into [I | inverse of M]. A pure
    // translation by 5 along x leaves -5 at column 4 of the last row.
    for (int r = 0; r < 4; ++r)
        for (int c = 4; c < 8; ++c) *element(r, c) = r == c - 4 ? 1.0f : 0.0f;
    const ozResult solved = solve();
    // Solving has reduced the left half, so the transform is written there again, even when no
    // inverse was found.
    const ozResult inserted = insert(*chosen, 0, 0);
    if (oz_failed(solved)) {
        // A transform without an inverse: the inverse half is left empty
        // rather than half worked.
        for (int r = 0; r < 4; ++r)
            for (int c = 4; c < 8; ++c) *element(r, c) = 0.0f;
        return solved;
    }
    return inserted;
}

// Sends count points through one half of a 4 x 8 block. Its rows lie 8 floats apart, so m at the
// start of the block reads the transform, and m moved on by 4 reads the inverse with the same
// indexes. With translate false the fourth row is left out, as suits directions.
template <bool translate>
void ozShaftMatrix::through_many(const float* m, const float* in, size_t in_stride, float* out, size_t out_stride,
                                 size_t count) {
    typedef double pair __attribute__((vector_size(16)));
    // The matrix as pairs of one element each, kept in registers across
    // the loop (the points may not overlap the block).
    const pair a0 = {m[0], m[0]}, a1 = {m[1], m[1]}, a2 = {m[2], m[2]};
    const pair b0 = {m[8], m[8]}, b1 = {m[9], m[9]}, b2 = {m[10], m[10]};
    const pair c0 = {m[16], m[16]}, c1 = {m[17], m[17]}, c2 = {m[18], m[18]};
    const pair t0 = {m[24], m[24]}, t1 = {m[25], m[25]}, t2 = {m[26], m[26]};
    // Strides are in bytes; the coordinates are read and written as the
    // floats they are.
    auto at = [](const float* base, size_t bytes) {
        return reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(base) + bytes);
    };
    auto at_out = [](float* base, size_t bytes) {
        return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(base) + bytes);
    };
    // Both points are read before either is written, so a point may be
    // written over itself.
    // The points some way ahead are asked for early: streaming through
    // large arrays otherwise waits on memory.
    const size_t ahead_in = 64 * in_stride, ahead_out = 64 * out_stride;
    // Five points take two passes and leave one for the tail. The output may lie exactly over the
    // input but not shifted: with out one point ahead of in, the first pass would overwrite a
    // point the second has yet to read.
    for (; count >= 2; count -= 2, in = at(in, 2 * in_stride), out = at_out(out, 2 * out_stride)) {
        // A prefetch beyond the end of an array does not fault, so the last passes need no test.
        // With points 12 bytes apart it reaches 768 bytes ahead.
        __builtin_prefetch(reinterpret_cast<const unsigned char*>(in) + ahead_in);
        __builtin_prefetch(reinterpret_cast<unsigned char*>(out) + ahead_out, 1);
        const float* p = in;
        const float* q = at(in, in_stride);
        const pair x = {p[0], q[0]}, y = {p[1], q[1]}, z = {p[2], q[2]};
        pair rx = x * a0 + y * b0 + z * c0;
        pair ry = x * a1 + y * b1 + z * c1;
        pair rz = x * a2 + y * b2 + z * c2;
        if constexpr (translate) {
            rx += t0;
            ry += t1;
            rz += t2;
        }
        float* first = out;
        float* second = at_out(out, out_stride);
        first[0] = float(rx[0]);
        first[1] = float(ry[0]);
        first[2] = float(rz[0]);
        second[0] = float(rx[1]);
        second[1] = float(ry[1]);
        second[2] = float(rz[1]);
    }
    if (count) {
        const double x = in[0], y = in[1], z = in[2];
        double r[3] = {x * m[0] + y * m[8] + z * m[16], x * m[1] + y * m[9] + z * m[17],
                       x * m[2] + y * m[10] + z * m[18]};
        if constexpr (translate) {
            r[0] += m[24];
            r[1] += m[25];
            r[2] += m[26];
        }
        out[0] = float(r[0]);
        out[1] = float(r[1]);
        out[2] = float(r[2]);
    }
}

// The template body is in a source file, so other files can link to just the two forms
// instantiated here.
template void ozShaftMatrix::through_many<true>(const float*, const float*, size_t, float*, size_t, size_t);
template void ozShaftMatrix::through_many<false>(const float*, const float*, size_t, float*, size_t, size_t);

// ---- matrix with a block of its own ----

ozOwnedMatrix::ozOwnedMatrix(int32_t rows, int32_t columns) : ozClass(ozk_matrix) {
    if (rows <= 0 || columns <= 0) return;
    // Keeps the byte count within int32_t: at four bytes a float, 30000 x 20000 would need 2.4
    // billion and is refused, which leaves the matrix empty. The product is taken in 64 bits so
    // the test itself cannot overflow.
    if (int64_t(rows) * columns > INT32_MAX / int64_t(sizeof(float))) return;
    float* block = new (std::nothrow) float[size_t(rows) * size_t(columns)];
    if (!block) return;
    bytes_ = rows * columns * int32_t(sizeof(float));
    g_counters.matrix_area.inc(bytes_);
    rows_ = rows;
    columns_ = columns;
    data_ = block;
    // The new floats are unset until now, and filling them needs the shape and data_ assigned
    // above.
    set_identity();
}

ozOwnedMatrix::~ozOwnedMatrix() {
    if (!data_) return;
    g_counters.matrix_area.dec(bytes_);
    delete[] data_;
    clear();
}

// ---- texture coordinates ----

ozResult ozUv::set_in_triangle(const ozXyz& p0, const ozXyz& p1, const ozXyz& p2, const ozXyz& q) {
    ozXyz e1, e2, n, d;
    set_difference(e1, p1, p0);
    set_difference(e2, p2, p0);
    // The normal takes up the distance of q from the plane and makes the system square. A triangle
    // without area has a zero normal, so solve() fails and u and v keep their old values.
    set_cross(n, e1, e2);
    set_difference(d, q, p0);
    ozMathematics* maths = workspace();
    if (!maths) return oz_ng;
    ozMatrix& system = maths->system_matrix();
    const float rows[12] = {e1.x, e2.x, n.x, d.x, e1.y, e2.y, n.y, d.y, e1.z, e2.z, n.z, d.z};
    std::memcpy(system.data(), rows, sizeof rows);
    const ozResult solved = system.solve();
    if (oz_failed(solved)) return solved;
    u = system.value(0, 3);
    v = system.value(1, 3);
    return oz_ok;
}

// ---- workspace ----

ozMathematics::ozMathematics() : ozClass(ozk_mathematics) {
    // The identity is filled before the object is registered, because workspace() can hand it out
    // from then on.
    identity_matrix().set_identity();
    g_registry.maths.set(this);
}

ozMathematics::~ozMathematics() {
    // Another workspace may have been registered since; its entry has to stay.
    if (g_registry.maths.get() == this) g_registry.maths.clear();
}
