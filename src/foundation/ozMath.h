// The engine's number toolkit: the cosine and square-root tables, vector
// operations on ozXyz, the fast octagonal metrics, the rotation pair, the
// 12-bit random generator, the maths workspace and the matrices.
//
// Angles are in degrees. Every stored value is a float; a formula is worked
// out in double and stored as a float, and each named intermediate is
// stored before it is used again.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"

class ozHandle;
class ozPosture;
class ozOffset;

// Flag bits that hold parts of a transform still.
constexpr uint32_t oz_static_yaw = 0x00010000u;
constexpr uint32_t oz_static_pitch = 0x00020000u;
constexpr uint32_t oz_static_bank = 0x00040000u;
constexpr uint32_t oz_static_z = 0x00100000u;
constexpr uint32_t oz_static_y = 0x00200000u;
constexpr uint32_t oz_static_x = 0x00400000u;

// ---- tables ----

// The cosine table (0 to 90 degrees in half degrees) and the root table
// (roots of 0.25 to about 4 in steps of 0.001).
class ozApproxData : public virtual ozClass {
public:
    static constexpr int cosine_count = 181;
    static constexpr int root_count = 3747;

    ozApproxData();
    ozApproxData(const ozApproxData&) = delete;
    ozApproxData& operator=(const ozApproxData&) = delete;

    float cosine[cosine_count];
    float roots[root_count];
};

extern ozApproxData g_approx_data;

// Table square root: never above the true root, at most 0.2 % below it.
// Negative, infinite and NaN arguments are reported and answer 0.
inline float root(float x);
// The table root worked out step by step, the way the table is defined;
// `root` answers the same through the float's exponent.
float root_stepwise(float x);
// `root` of the arguments its quick way leaves: powers of 2 (from a table of
// their stepwise roots) and everything that is not a normal positive float.
float root_rare(float x);

namespace oz_math_detail {
// Per sign and biased exponent of the argument (bits >> 23), for the normal
// positive floats: e, the power of 4 that brings the argument into the
// table's range (above 4: into (1, 4]; below 0.25: into [0.25, 1)); the
// factor 999 << (exponent of the scaled argument + 2) and the offset that
// together turn the low 24 bits of the argument into 2^25 times the table
// index, (scaled - 0.25) * 999, exactly; and 2^e, which scales the table
// root back exactly. Zero, subnormal, negative, infinite and NaN arguments
// have an offset that sends the index past the table.
struct ozRootScale {
    uint64_t factor[512];
    uint64_t offset[512];
    float scale[512];
    constexpr ozRootScale() : factor(), offset(), scale() {
        for (int bits = 0; bits < 512; ++bits) {
            factor[bits] = 0;
            offset[bits] = uint64_t(1) << 63;
            scale[bits] = 0.0f;
        }
        for (int biased = 1; biased < 255; ++biased) {
            const int k = biased - 127;
            // For a mantissa that is not zero (a zero one is taken apart).
            const int above = k >> 1;
            const int below = (k >> 1) + 1;
            const int e = (above > 0 ? above : 0) + (below < 0 ? below : 0);
            const uint64_t f = uint64_t(999) << (k - 2 * e + 2);
            factor[biased] = f;
            // The low 24 bits hold the implicit 1 only for an odd biased
            // exponent; for an even one it is added here.
            offset[biased] = (uint64_t(1 - (biased & 1)) << 23) * f - (uint64_t(999) << 23);
            scale[biased] = std::bit_cast<float>(uint32_t(127 + e) << 23);
        }
    }
};
inline constexpr ozRootScale kRootScale{};
}  // namespace oz_math_detail

inline float root(float x) {
    // The argument is scaled by a power of 4 read off its exponent and the
    // table root scaled back by the matching power of 2. Both scalings are
    // exact, and the index trunc((scaled - 0.25) * 999) is worked exactly in
    // integers, so this answers what the stepwise scaling answers. Powers of
    // 2 (a zero mantissa, where the scaling stops at 4 instead of 1) and
    // arguments that are zero, subnormal, negative or not finite take the
    // stepwise way.
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t key = bits >> 23;
    const auto& table = oz_math_detail::kRootScale;
    const uint64_t index = ((bits & 0xffffffu) * table.factor[key] + table.offset[key]) >> 25;
    if ((bits & 0x7fffffu) == 0 || index >= uint64_t(ozApproxData::root_count)) [[unlikely]]
        return root_rare(x);
    return g_approx_data.roots[index] * table.scale[key];
}

// Table cosine of an angle in degrees (NaN for an angle that is not finite).
float approx_cos(float degrees);
// approx_cos(a + 90), minus the sine of a.
float approx_cos_plus_90(float degrees);

bool is_nan(float x);

// ---- vectors ----
// Operations on ozXyz. Those named after a vector's own operation take that
// vector first and change it; operands may be the same vector.

float length(const ozXyz& v);
float length_squared(const ozXyz& v);
// out = the unit vector of v, scaled by its largest component first; a zero
// vector gives zeros and "@unknown".
ozResult normalize(const ozXyz& v, ozXyz& out);
ozResult normalize_in_place(ozXyz& v);

// The fast octagonal metric: never below the true length, at most about 22 %
// above it (12 % for the horizontal length).
float approx_length(const ozXyz& v);
float approx_distance(const ozXyz& a, const ozXyz& b);
float approx_horizontal_length(const ozXyz& v);
// out = v / its fast length (untouched when that is 0); answers the length.
float approx_normalize(const ozXyz& v, ozXyz& out);
float approx_normalize_in_place(ozXyz& v);
// Height difference over the fast horizontal distance.
float approx_slope(const ozXyz& a, const ozXyz& b);
// Makes (p, q) a unit pair without squaring the larger one; (0, 0) becomes
// (0, 1).
void normalize_pair(float& p, float& q);

void set(ozXyz& self, float x, float y, float z);
void set_sum(ozXyz& self, const ozXyz& a, const ozXyz& b);
void add(ozXyz& self, const ozXyz& a);
void set_difference(ozXyz& self, const ozXyz& a, const ozXyz& b);
void subtract(ozXyz& self, const ozXyz& a);
void set_scaled(ozXyz& self, const ozXyz& a, float s);
void scale(ozXyz& self, float s);
void set_negated(ozXyz& self, const ozXyz& a);
void negate(ozXyz& self);
void make_absolute(ozXyz& self);
void set_absolute_of(ozXyz& self, const ozXyz& a);
float dot(const ozXyz& self, const ozXyz& a);
// self = a x b = (ay bz - az by, az bx - ax bz, ax by - ay bx).
void set_cross(ozXyz& self, const ozXyz& a, const ozXyz& b);
void set_combination(ozXyz& self, const ozXyz& a, float s, const ozXyz& b, float t, const ozXyz& c, float u);
void add_combination(ozXyz& self, const ozXyz& a, float s, const ozXyz& b, float t);
bool is_zero(const ozXyz& self);
bool is_unit_z(const ozXyz& self);
bool equals(const ozXyz& self, const ozXyz& a);
// Divides the vector by its length and answers the length (no zero test).
float normalize(ozXyz& self);
float horizontal_length(const ozXyz& self);
float cos_angle(const ozXyz& self, const ozXyz& a);
// The sine of the angle between the two, 0 to 1.
float sin_angle(const ozXyz& self, const ozXyz& a);
// The cosine of the angle between self and b seen along the axis.
float cos_angle_around(const ozXyz& self, const ozXyz& axis, const ozXyz& b);
float cos_angle_around_cross(const ozXyz& self, const ozXyz& axis, const ozXyz& b);
// self = p moved onto the plane through q with normal n (k = n.n).
void set_projection_on_plane(ozXyz& self, const ozXyz& p, const ozXyz& n, float k, const ozXyz& q);
void set_pitch_up(ozXyz& self, const ozXyz& a);
void set_unit_yz(ozXyz& self, const ozXyz& a);
void set_unit_zx(ozXyz& self, const ozXyz& a);
void set_unit_xy(ozXyz& self, const ozXyz& a);
float approx_cos_angle(const ozXyz& self, const ozXyz& a);
float set_approx_unit(ozXyz& self, const ozXyz& a);
float approx_normalize(ozXyz& self);
float approx_slope_to(const ozXyz& self, const ozXyz& a);
// Turns a forward vector by side and up amounts; side and up are rebuilt.
void turn(ozXyz& self, ozXyz& side, float s, ozXyz& up, float t);

// ---- rotation pair ----

// The sine and cosine of an angle, kept at length 1.
class ozTrigonometric : public virtual ozClass {
public:
    ozTrigonometric() : ozClass(ozk_trigonometric) {}
    ozTrigonometric(float sine, float cosine);
    ozTrigonometric(const ozTrigonometric& other) = default;
    ozTrigonometric& operator=(const ozTrigonometric& other) = default;

    // (p, q) turned by the angle.
    void rotate_pair(float& p, float& q) const;
    // This angle minus the other's; answers a copy of the result.
    ozTrigonometric add_angle(const ozTrigonometric& other);

    float s = 0.0f;
    float c = 1.0f;
};

// ---- random generator ----

// The 12-bit generator: state = state * 52037 + 20993 (wrapping), then the
// remainder of 4096 with the sign of the dividend.
class ozRandom {
public:
    explicit ozRandom(int32_t seed = 0) : state_(seed) {}
    void set_seed(int32_t seed) { state_ = seed; }
    int32_t state() const { return state_; }

    // The next value, -4095 .. 4095.
    int32_t random_step();
    // r * amplitude / 4096: a float within +- amplitude. A negative
    // amplitude draws until a positive value comes and answers minus the
    // next draw of the positive amplitude.
    float random_spread(float amplitude);
    // The size of a spread of that amplitude.
    float magnitude(float amplitude);

private:
    int32_t state_;
};

// ---- matrices ----

// The empty base of the approximation classes.
class ozApprox : public virtual ozClass {
public:
    ozApprox() : ozClass(ozk_approx) {}
};

// A rows x columns float matrix, row-major, over a block it does not own.
// Points are row vectors multiplied from the left.
class ozMatrix : public ozApprox {
public:
    ozMatrix() : ozClass(ozk_matrix) {}
    ozMatrix(int32_t rows, int32_t columns, float* data);
    ozMatrix(const ozMatrix&) = delete;
    ozMatrix& operator=(const ozMatrix&) = delete;
    virtual ~ozMatrix() = default;

    // Takes a shape and a block once; reports a zero argument or a second
    // set-up and keeps what it had.
    void setup(int32_t rows, int32_t columns, float* data);
    void clear();

    int32_t rows() const { return rows_; }
    int32_t columns() const { return columns_; }
    bool has_shape(int32_t rows, int32_t columns) const {
        return rows_ == rows && columns_ == columns && data_ != nullptr;
    }
    float* data() { return data_; }
    const float* data() const { return data_; }
    float* element(int32_t i) { return data_ + i; }
    float* element(int32_t r, int32_t c) { return data_ + r * columns_ + c; }
    const float* element(int32_t r, int32_t c) const { return data_ + r * columns_ + c; }
    float value(int32_t i) const { return data_[i]; }
    float value(int32_t r, int32_t c) const { return data_[r * columns_ + c]; }

    void set_identity();
    bool is_identity() const;
    ozResult copy(const ozMatrix* other);
    // Copies a smaller matrix in with its (0, 0) at (r, c); extract fills the
    // smaller one from the block at (r, c).
    ozResult insert(const ozMatrix& small, int32_t r, int32_t c);
    ozResult extract(ozMatrix& small, int32_t r, int32_t c) const;
    void swap_rows(int32_t i, int32_t j);
    // Gauss-Jordan elimination of an augmented matrix: the left square
    // becomes the identity and the right part the solution. "@unknown" for
    // too few columns, "@ng" for a singular system.
    ozResult solve();

    const char* format() const { return "matrix: %d %d\n"; }
    ozResult print(ozHandle& handle) const;
    void log(const char* caption) const;

protected:
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    float* data_ = nullptr;
};

class ozMatrix3x3 : public ozMatrix {
public:
    ozMatrix3x3() : ozClass(ozk_matrix_3x3) {}
    ozMatrix3x3(int32_t rows, int32_t columns, float* data) : ozClass(ozk_matrix), ozMatrix(rows, columns, data) {}

    // out = a . b for three plain 3 x 3 blocks.
    static ozResult multiply(const float* a, const float* b, float* out);
    void transform(const ozXyz& p, ozXyz& out) const;
    // Rotation from three angles: (Rz . Rx) . Ry.
    ozResult set_rotation(float x, float y, float z);
    // The rotation that turns a toward b.
    ozResult set_rotation_between(const ozXyz& a, const ozXyz& b);
};

class ozMatrix4x4 : public ozMatrix {
public:
    ozMatrix4x4() : ozClass(ozk_matrix_4x4) {}
    ozMatrix4x4(int32_t rows, int32_t columns, float* data) : ozClass(ozk_matrix), ozMatrix(rows, columns, data) {}

    ozResult set_translation(uint32_t flags, float x, float y, float z);
    ozResult set_axes(const ozXyz& side, const ozXyz& up, const ozXyz& forward, const ozXyz& location);
    ozResult set_posture(uint32_t flags, const ozPosture& posture);
    ozResult set_offset(const ozOffset* offset);
    ozResult set_from_3x3(const ozMatrix& m);
    ozResult copy(const ozMatrix* other) { return ozMatrix::copy(other); }
    // this = a . b.
    ozResult multiply(const ozMatrix& a, const ozMatrix& b);
    // out = (p, 1) . M.
    void transform(const ozXyz& p, ozXyz& out) const;
};

// A transform M and its inverse side by side: [M | M^-1], 4 x 8.
class ozShaftMatrix : public ozMatrix {
public:
    ozShaftMatrix() : ozClass(ozk_shaft_matrix) {}
    ozShaftMatrix(int32_t rows, int32_t columns, float* data) : ozClass(ozk_matrix), ozMatrix(rows, columns, data) {}

    // The posture's transform, after the offset when one is given.
    ozResult set(uint32_t flags, const ozPosture& posture, const ozOffset* offset);
    // (p, 1) through M, or through its inverse; the directions without the
    // translation.
    void to_world(const ozXyz& p, ozXyz& out) const { through<true>(data_, p, out); }
    void to_local(const ozXyz& p, ozXyz& out) const { through<true>(data_ + 4, p, out); }
    void to_world_direction(const ozXyz& p, ozXyz& out) const { through<false>(data_, p, out); }
    void to_local_direction(const ozXyz& p, ozXyz& out) const { through<false>(data_ + 4, p, out); }

    // Many points at once, each answered as the one-point form answers it:
    // `count` points of three floats read every `in_stride` bytes from `in`
    // and written every `out_stride` bytes to `out` (the same points, or
    // points apart from them), such as vertices inside a larger record.
    void to_world(const float* in, size_t in_stride, float* out, size_t out_stride, size_t count) const {
        through_many<true>(data_, in, in_stride, out, out_stride, count);
    }
    void to_local(const float* in, size_t in_stride, float* out, size_t out_stride, size_t count) const {
        through_many<true>(data_ + 4, in, in_stride, out, out_stride, count);
    }
    void to_world_direction(const float* in, size_t in_stride, float* out, size_t out_stride, size_t count) const {
        through_many<false>(data_, in, in_stride, out, out_stride, count);
    }
    void to_local_direction(const float* in, size_t in_stride, float* out, size_t out_stride, size_t count) const {
        through_many<false>(data_ + 4, in, in_stride, out, out_stride, count);
    }
    // An array of points into another (or the same) array.
    void to_world(const ozXyz* in, ozXyz* out, size_t count) const {
        to_world(&in->x, sizeof(ozXyz), &out->x, sizeof(ozXyz), count);
    }
    void to_local(const ozXyz* in, ozXyz* out, size_t count) const {
        to_local(&in->x, sizeof(ozXyz), &out->x, sizeof(ozXyz), count);
    }

private:
    // Two points at a time, each column worked for both as a pair.
    template <bool translate>
    static void through_many(const float* m, const float* in, size_t in_stride, float* out, size_t out_stride,
                             size_t count);

    // Rows of 8 floats. The x and y columns are worked as a pair; the
    // result cannot overlap the block, so the block stays in registers
    // across a loop of calls.
    template <bool translate>
    static void through(const float* __restrict m, const ozXyz& p, ozXyz& __restrict out) {
        typedef double pair __attribute__((vector_size(16)));
        const double x = p.x, y = p.y, z = p.z;
        pair xy = pair{x, x} * pair{m[0], m[1]} + pair{y, y} * pair{m[8], m[9]} + pair{z, z} * pair{m[16], m[17]};
        double rz = x * m[2] + y * m[10] + z * m[18];
        if constexpr (translate) {
            xy += pair{m[24], m[25]};
            rz += m[26];
        }
        out.x = float(xy[0]);
        out.y = float(xy[1]);
        out.z = float(rz);
    }
};

// A matrix that allocates its own block, counted in "matrix_area"; it starts
// as the identity pattern.
class ozOwnedMatrix : public ozMatrix {
public:
    ozOwnedMatrix(int32_t rows, int32_t columns);
    ~ozOwnedMatrix() override;

private:
    int32_t bytes_ = 0;
};

// A texture coordinate.
class ozUv : public ozApprox {
public:
    ozUv() : ozClass(ozk_uv) {}
    ozResult set(float au, float av) {
        u = au;
        v = av;
        return oz_ok;
    }
    // (u, v) with q - p0 = u (p1 - p0) + v (p2 - p0) + w n; "@ng" and no
    // change for a degenerate triangle.
    ozResult set_in_triangle(const ozXyz& p0, const ozXyz& p1, const ozXyz& p2, const ozXyz& q);

    float u = 0.0f;
    float v = 0.0f;
};

// ---- workspace ----

// The scratch matrices every user borrows: fill one and read it back before
// calling anything else that uses it.
class ozMathematics : public virtual ozClass {
public:
    ozMathematics();
    ~ozMathematics();
    ozMathematics(const ozMathematics&) = delete;
    ozMathematics& operator=(const ozMathematics&) = delete;

    ozMatrix3x3& matrix_3x3() { return matrix_3x3_; }
    ozMatrix& system_matrix() { return matrix_3x4_; }
    ozMatrix4x4& work_matrix() { return matrix_4x4_[0]; }
    ozMatrix4x4& scratch_matrix_a() { return matrix_4x4_[1]; }
    ozMatrix4x4& scratch_matrix_b() { return matrix_4x4_[2]; }
    ozMatrix4x4& identity_matrix() { return matrix_4x4_[3]; }
    ozShaftMatrix& shaft_matrix() { return matrix_4x8_; }

private:
    float block_3x3_[9] = {};
    float block_3x4_[12] = {};
    float block_4x4_[4][16] = {};
    float block_4x8_[32] = {};
    ozMatrix3x3 matrix_3x3_{3, 3, block_3x3_};
    ozMatrix matrix_3x4_{3, 4, block_3x4_};
    ozMatrix4x4 matrix_4x4_[4] = {
        {4, 4, block_4x4_[0]}, {4, 4, block_4x4_[1]}, {4, 4, block_4x4_[2]}, {4, 4, block_4x4_[3]}};
    ozShaftMatrix matrix_4x8_{4, 8, block_4x8_};
};

extern ozMathematics g_mathematics;
