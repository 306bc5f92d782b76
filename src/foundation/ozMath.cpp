// Tables, the table root and cosine, vector operations, the rotation pair
// and the random generator.
#include "foundation/ozMath.h"

#include <cmath>
#include <limits>

#include "foundation/ozGlobal.h"

namespace {
// Approximate maths on single floats: square roots and cosines are looked up in tables that the
// ozApproxData constructor fills, so g_approx_data must be constructed before anything here takes
// either. Arguments that the inline root turns down pass through root_rare, and what is not a
// positive power of 2 goes on to root_stepwise, which reports bad values and answers 0. Vector
// lengths, unit vectors and angle cosines rest on that root or on the cheaper octagonal metric, so
// they come out close, not exact. The vector functions keep no state, while an ozRandom carries
// its state from draw to draw.
const char kSource[] = "src\\ozMath";

// A formula worked out in double, stored as a float.
inline float f(double value) {
    return float(value);
}
// A comparison with NaN is false and answers b, so here and in smaller a NaN survives only as the
// second operand.
inline float larger(float a, float b) {
    return a > b ? a : b;
}
inline float smaller(float a, float b) {
    return a < b ? a : b;
}

// An index of -1 marks an argument turned down before an index was worked out.
void report_root_range(float x, int index) {
    report_errorf(kSource, 212, "root決定失敗(%f:%d)", double(x), index);
}
}  // namespace

// ---- tables ----

ozApproxData::ozApproxData() : ozClass(ozk_approx_data) {
    const float step = 0.008726646f;  // the float nearest to pi / 360
    cosine[0] = 1.0f;
    for (int k = 1; k < cosine_count - 1; ++k) {
        const float angle = f(k * double(step));
        cosine[k] = f(std::cos(double(angle)));
    }
    // Set by hand because the cosine of the rounded angle would be a tiny non-zero number; 90
    // degrees must answer exactly 0.
    cosine[cosine_count - 1] = 0.0f;

    float v = 0.25f;
    for (int i = 0; i < root_count; ++i) {
        roots[i] = f(std::sqrt(double(v)));
        // The sum is rounded to float at each step, and the rounding carries on into later
        // entries. Working v out as 0.25 + i * 0.001 could change table values.
        v = f(double(v) + 0.001);
    }
}

bool is_nan(float x) {
    return std::isnan(x);
}

float approx_cos(float a) {
    // This has to come first: fmod turns an infinity into NaN, and a NaN would pass every
    // comparison below and reach the conversion to int, which is undefined for it.
    if (!std::isfinite(a)) return std::numeric_limits<float>::quiet_NaN();
    // Folding by whole turns is exact, so one remainder stands for the
    // repeated steps of 360 (which could not end for huge angles).
    if (a > 540.0f || a < -540.0f) a = f(std::fmod(double(a), 360.0));
    while (a > 180.0f) a = f(double(a) - 360.0);
    while (a < -180.0f) a = f(double(a) + 360.0);
    if (a < 0.0f) a = -a;
    const float* table = g_approx_data.cosine;
    // The index is cut, not rounded, to the half degree: 60.7 gives entry 121, the cosine of 60.5.
    // Beyond 90 the angle is mirrored: 120.3 gives 59.7, entry 119, and minus the cosine of 59.5.
    if (a <= 90.0f) return table[int(2.0 * double(a))];
    return -table[int(2.0 * (180.0 - double(a)))];
}

float approx_cos_plus_90(float a) {
    return approx_cos(f(double(a) + 90.0));
}

float root_stepwise(float x) {
    if (x == 0.0f) return 0.0f;
    // An infinity must leave here, since the scaling loops would never bring it down. Minus
    // infinity is reported like other negative values.
    if (std::isnan(x) || std::isinf(x)) {
        if (x < 0.0f) {
            report_errorf(kSource, 178, "root決定失敗(%f)", double(x));
        } else {
            report_root_range(x, -1);
        }
        return 0.0f;
    }
    if (x < 0.0f) {
        report_errorf(kSource, 178, "root決定失敗(%f)", double(x));
        return 0.0f;
    }
    // e counts the powers of 4 taken out of x. For 100, x becomes 6.25 and then 1.5625, with e =
    // 3.
    int e = 0;
    if (x < 0.25f) {
        while (x < 1.0f / 65536.0f) x *= 65536.0f, e -= 8;
        while (x < 1.0f / 256.0f) x *= 256.0f, e -= 4;
        while (x < 1.0f / 16.0f) x *= 16.0f, e -= 2;
        while (x < 0.25f) x *= 4.0f, e -= 1;
    } else if (x > 4.0f) {
        while (x > 65536.0f) x *= 1.0f / 65536.0f, e += 8;
        while (x > 256.0f) x *= 1.0f / 256.0f, e += 4;
        while (x > 16.0f) x *= 1.0f / 16.0f, e += 2;
        while (x > 4.0f) x *= 0.25f, e += 1;
    }
    // x is now within 0.25 to 4, so the index runs from 0 to 3746. The factor is 999 while the
    // entries lie 0.001 apart, which keeps the entry at or below x: 1.5625 gives 1311, the root of
    // about 1.561.
    const int i = int((double(x) - 0.25) * 999.0);
    if (i < 0 || i > ozApproxData::root_count - 1) {
        report_root_range(x, i);
        return 0.0f;
    }
    float r = g_approx_data.roots[i];
    // Each power of 4 taken out of x returns as a power of 2 on its root. For 100, e = 3
    // multiplies 1.2494 by 4 and by 2, about 9.995.
    if (e < 0) {
        while (e <= -8) r *= 1.0f / 256.0f, e += 8;
        while (e <= -4) r *= 1.0f / 16.0f, e += 4;
        while (e <= -2) r *= 0.25f, e += 2;
        while (e <= -1) r *= 0.5f, e += 1;
    } else {
        while (e >= 8) r *= 256.0f, e -= 8;
        while (e >= 4) r *= 16.0f, e -= 4;
        while (e >= 2) r *= 4.0f, e -= 2;
        while (e >= 1) r = r + r, e -= 1;
    }
    return r;
}

namespace {
// The stepwise scaling of a power of 2, 2^k, by its biased exponent: the
// table index of the scaled argument (0.25, 0.5, 1, 2 or 4) and the power
// of 2 that scales its root back.
struct ozPowerRoots {
    int16_t index[256] = {};
    float scale[256] = {};
    constexpr ozPowerRoots() {
        for (int biased = 1; biased < 255; ++biased) {
            const int k = biased - 127;
            // Downward scaling stops at 4 rather than 1, as in root_stepwise. For 16, k is 4,
            // above is 1 and j is 2, giving index 3746 and scale 2, so a root of about 3.998.
            const int above = ((k + 1) >> 1) - 1;
            const int below = (k >> 1) + 1;
            const int e = (above > 0 ? above : 0) + (below < 0 ? below : 0);
            const int j = k - 2 * e;  // -2 .. 2
            // trunc((2^j - 0.25) * 999) = floor((2^(j+2) - 1) * 999 / 4)
            index[biased] = int16_t(((1 << (j + 2)) - 1) * 999 / 4);
            // The biased exponent 127 + e over a zero mantissa is the float 2^e.
            scale[biased] = std::bit_cast<float>(uint32_t(127 + e) << 23);
        }
    }
};
constexpr ozPowerRoots kPowerRoots{};
}  // namespace

float root_rare(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t biased = bits >> 23;
    // The unsigned subtraction admits 1 to 254 in one test: 0 wraps round to a huge number, and a
    // negative x has its sign bit in biased, making it at least 256.
    if ((bits & 0x7fffffu) == 0 && biased - 1u < 0xfeu)
        return g_approx_data.roots[kPowerRoots.index[biased]] * kPowerRoots.scale[biased];
    return root_stepwise(x);
}

// ---- vectors ----

float length_squared(const ozXyz& v) {
    // The sum must fit a float: a component beyond about 1.8e19 overflows it, so normalize with a
    // separate output scales its vector first.
    return f(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

float length(const ozXyz& v) {
    return root(length_squared(v));
}

ozResult normalize(const ozXyz& v, ozXyz& out) {
    const float m = larger(larger(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
    if (m == 0.0f) {
        out.zero();
        return oz_unknown;
    }
    // The largest component becomes 1 in size, so the length of w is never 0. For (3, 0, 4), w is
    // (0.75, 0, 1), its length 1.2494 and the result about (0.6003, 0, 0.8004). Since w is a copy,
    // out may be v itself.
    const double inverse = 1.0 / m;
    const ozXyz w(f(v.x * inverse), f(v.y * inverse), f(v.z * inverse));
    const float l = length(w);
    const double scale_by = 1.0 / l;
    out.x = f(w.x * scale_by);
    out.y = f(w.y * scale_by);
    out.z = f(w.z * scale_by);
    return oz_ok;
}

ozResult normalize_in_place(ozXyz& v) {
    return normalize(v, v);
}

namespace {
// Larger plus half the smaller, first for x and z, then for that result and y. The order matters:
// (2, 4, 3) gives 4 + 2 = 6, but (4, 2, 3) gives 5.5 + 1 = 6.5.
float octagonal(float ax, float ay, float az) {
    const float h = f(larger(ax, az) + double(smaller(ax, az)) / 2.0);
    return f(larger(h, ay) + double(smaller(h, ay)) / 2.0);
}
float octagonal_horizontal(float ax, float az) {
    return f(larger(ax, az) + double(smaller(ax, az)) / 2.0);
}
}  // namespace

float approx_length(const ozXyz& v) {
    return octagonal(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

float approx_distance(const ozXyz& a, const ozXyz& b) {
    const float dx = f(double(a.x) - b.x);
    const float dy = f(double(a.y) - b.y);
    const float dz = f(double(a.z) - b.z);
    return octagonal(std::fabs(dx), std::fabs(dy), std::fabs(dz));
}

float approx_horizontal_length(const ozXyz& v) {
    return octagonal_horizontal(std::fabs(v.x), std::fabs(v.z));
}

// The metric is at least the true length, so the result is at most about unit length: (3, 0, 4)
// has metric 5.5 and becomes about (0.545, 0, 0.727).
float approx_normalize(const ozXyz& v, ozXyz& out) {
    const float l = approx_length(v);
    if (l > 0.0f) {
        const float inverse = f(1.0 / l);
        out.x = f(double(v.x) * inverse);
        out.y = f(double(v.y) * inverse);
        out.z = f(double(v.z) * inverse);
    }
    return l;
}

float approx_normalize_in_place(ozXyz& v) {
    return approx_normalize(v, v);
}

// Positive when a is the higher point. The two must differ in x or z, or the divisor is 0.
float approx_slope(const ozXyz& a, const ozXyz& b) {
    ozXyz d;
    set_difference(d, a, b);
    return f((double(a.y) - b.y) / approx_horizontal_length(d));
}

void normalize_pair(float& p, float& q) {
    const float pa = std::fabs(p);
    const float qa = std::fabs(q);
    if (pa == 0.0f && qa == 0.0f) {
        p = 0.0f;
        q = 1.0f;
        return;
    }
    // Dividing by the larger size keeps t within -1 to 1 and the root's argument within 1 to 2,
    // whatever the inputs. (3, 4) gives t = 0.75, r = 1.2494 and the pair (0.6003, 0.8004).
    if (pa < qa) {
        const float t = f(double(p) / qa);
        const float r = root(f(double(t) * t + 1.0));
        const float inverse = f(1.0 / r);
        p = f(double(t) * inverse);
        // The divisor was the size of q, so t carries the sign of p, but the sign of q has to be
        // put back here.
        q = std::signbit(q) ? -inverse : inverse;
    } else {
        const float t = f(double(q) / pa);
        const float r = root(f(double(t) * t + 1.0));
        const float inverse = f(1.0 / r);
        q = f(double(t) * inverse);
        p = std::signbit(p) ? -inverse : inverse;
    }
}

// The callers below pass finished values, so all three components are computed before one is
// overwritten. That is what lets self also be an operand, as in add or scale.
void set(ozXyz& self, float x, float y, float z) {
    self.x = x;
    self.y = y;
    self.z = z;
}

void set_sum(ozXyz& self, const ozXyz& a, const ozXyz& b) {
    set(self, f(double(a.x) + b.x), f(double(a.y) + b.y), f(double(a.z) + b.z));
}

void add(ozXyz& self, const ozXyz& a) {
    set_sum(self, self, a);
}

void set_difference(ozXyz& self, const ozXyz& a, const ozXyz& b) {
    set(self, f(double(a.x) - b.x), f(double(a.y) - b.y), f(double(a.z) - b.z));
}

void subtract(ozXyz& self, const ozXyz& a) {
    set_difference(self, self, a);
}

void set_scaled(ozXyz& self, const ozXyz& a, float s) {
    set(self, f(double(a.x) * s), f(double(a.y) * s), f(double(a.z) * s));
}

void scale(ozXyz& self, float s) {
    set_scaled(self, self, s);
}

void set_negated(ozXyz& self, const ozXyz& a) {
    set(self, -a.x, -a.y, -a.z);
}

void negate(ozXyz& self) {
    set_negated(self, self);
}

void make_absolute(ozXyz& self) {
    set_absolute_of(self, self);
}

void set_absolute_of(ozXyz& self, const ozXyz& a) {
    set(self, a.x < 0.0f ? -a.x : a.x, a.y < 0.0f ? -a.y : a.y, a.z < 0.0f ? -a.z : a.z);
}

float dot(const ozXyz& self, const ozXyz& a) {
    return f(double(self.x) * a.x + double(self.y) * a.y + double(self.z) * a.z);
}

void set_cross(ozXyz& self, const ozXyz& a, const ozXyz& b) {
    set(self, f(double(a.y) * b.z - double(a.z) * b.y), f(double(a.z) * b.x - double(a.x) * b.z),
        f(double(a.x) * b.y - double(a.y) * b.x));
}

void set_combination(ozXyz& self, const ozXyz& a, float s, const ozXyz& b, float t, const ozXyz& c, float u) {
    set(self, f(double(a.x) * s + double(b.x) * t + double(c.x) * u),
        f(double(a.y) * s + double(b.y) * t + double(c.y) * u), f(double(a.z) * s + double(b.z) * t + double(c.z) * u));
}

void add_combination(ozXyz& self, const ozXyz& a, float s, const ozXyz& b, float t) {
    set(self, f(self.x + double(a.x) * s + double(b.x) * t), f(self.y + double(a.y) * s + double(b.y) * t),
        f(self.z + double(a.z) * s + double(b.z) * t));
}

bool is_zero(const ozXyz& self) {
    return self.x == 0.0f && self.y == 0.0f && self.z == 0.0f;
}

bool is_unit_z(const ozXyz& self) {
    return self.x == 0.0f && self.y == 0.0f && self.z == 1.0f;
}

bool equals(const ozXyz& self, const ozXyz& a) {
    return self.x == a.x && self.y == a.y && self.z == a.z;
}

// Unlike the form with a separate output, this squares the components as they are, and a zero
// vector ends as NaN components with an answer of 0.
float normalize(ozXyz& self) {
    const float l = length(self);
    set(self, f(double(self.x) / l), f(double(self.y) / l), f(double(self.z) / l));
    return l;
}

float horizontal_length(const ozXyz& self) {
    return root(f(double(self.x) * self.x + double(self.z) * self.z));
}

// The table lengths are never too long, so the quotient can pass 1: (1, 0, 0) with itself gives
// about 1.001. Clamp it before an arc cosine. A zero vector gives 0 / 0.
float cos_angle(const ozXyz& self, const ozXyz& a) {
    return f(double(dot(self, a)) / (double(length(self)) * length(a)));
}

// a x (self x a) is the part of self at right angles to a, times a.a; the cosine between self and
// that part is the sine wanted. Parallel vectors leave no such part to measure.
float sin_angle(const ozXyz& self, const ozXyz& a) {
    ozXyz inner;
    set_cross(inner, self, a);
    ozXyz outer;
    set_cross(outer, a, inner);
    return cos_angle(self, outer);
}

// (axis x v) x axis removes the part of v along the axis and scales the rest by axis.axis, which
// cancels in the cosine. With axis (0, 1, 0), (1, 5, 0) becomes (1, 0, 0).
float cos_angle_around(const ozXyz& self, const ozXyz& axis, const ozXyz& b) {
    ozXyz t;
    ozXyz p;
    set_cross(t, axis, self);
    set_cross(p, t, axis);
    ozXyz q;
    set_cross(t, axis, b);
    set_cross(q, t, axis);
    return cos_angle(p, q);
}

// Crossing with the axis turns self a quarter turn round it, so the answer is a signed sine that
// tells on which side b lies. With axis (0, 1, 0) and self (0, 0, 1), b is positive toward +x.
float cos_angle_around_cross(const ozXyz& self, const ozXyz& axis, const ozXyz& b) {
    ozXyz crossed;
    set_cross(crossed, axis, self);
    return cos_angle_around(crossed, axis, b);
}

// n need not be a unit vector, because k takes its squared length out. With p = (1, 7, 2), q at
// the origin, n = (0, 2, 0) and k = 4, s is 3.5 and y becomes 0.
void set_projection_on_plane(ozXyz& self, const ozXyz& p, const ozXyz& n, float k, const ozXyz& q) {
    ozXyz d;
    set_difference(d, p, q);
    const float s = f(double(dot(d, n)) / k);
    set(self, f(p.x - double(n.x) * s), f(p.y - double(n.y) * s), f(p.z - double(n.z) * s));
}

// At right angles to (0, a.y, horizontal length of a), the direction of a swung into the y-z
// plane. It is about as long as a, not a unit vector.
void set_pitch_up(ozXyz& self, const ozXyz& a) {
    const float up = root(f(double(a.x) * a.x + double(a.z) * a.z));
    set(self, 0.0f, up, -a.y);
}

// If both components are 0, normalize_pair sets its second argument to 1, so the order of
// arguments picks the fallback axis: z here, x in set_unit_zx and y in set_unit_xy.
void set_unit_yz(ozXyz& self, const ozXyz& a) {
    float y = a.y;
    float z = a.z;
    normalize_pair(y, z);
    set(self, 0.0f, y, z);
}

void set_unit_zx(ozXyz& self, const ozXyz& a) {
    float z = a.z;
    float x = a.x;
    normalize_pair(z, x);
    set(self, x, 0.0f, z);
}

void set_unit_xy(ozXyz& self, const ozXyz& a) {
    float x = a.x;
    float y = a.y;
    normalize_pair(x, y);
    set(self, x, y, 0.0f);
}

// The octagonal lengths are never too short, so the size of the answer errs low: (3, 0, 4) with
// itself gives 25 / 30.25, about 0.83.
float approx_cos_angle(const ozXyz& self, const ozXyz& a) {
    return f(double(dot(self, a)) / (double(approx_length(self)) * approx_length(a)));
}

float set_approx_unit(ozXyz& self, const ozXyz& a) {
    return approx_normalize(a, self);
}

float approx_normalize(ozXyz& self) {
    return approx_normalize(self, self);
}

float approx_slope_to(const ozXyz& self, const ozXyz& a) {
    return approx_slope(a, self);
}

void turn(ozXyz& self, ozXyz& side, float s, ozXyz& up, float t) {
    add_combination(self, side, s, up, t);
    const double inverse = 1.0 / approx_length(self);
    set(self, f(self.x * inverse), f(self.y * inverse), f(self.z * inverse));
    // The order is fixed: side needs the new self, and up needs the new side. Side always lies
    // level, so any bank is dropped, and it shrinks to zero as self nears the vertical.
    set_cross(side, ozXyz(0.0f, 1.0f, 0.0f), self);
    set_cross(up, self, side);
}

// ---- rotation pair ----

ozTrigonometric::ozTrigonometric(float sine, float cosine) : ozClass(ozk_trigonometric), s(sine), c(cosine) {
    normalize_pair(s, c);
}

void ozTrigonometric::rotate_pair(float& p, float& q) const {
    // Both results are worked out before either is stored, since each needs the old p and q.
    const float rp = f(double(p) * c - double(q) * s);
    const float rq = f(double(p) * s + double(q) * c);
    p = rp;
    q = rq;
}

// The sine and cosine of a difference of angles. Both are computed before s and c change, so other
// may be this same object and then gives a sine of 0.
ozTrigonometric ozTrigonometric::add_angle(const ozTrigonometric& other) {
    const float ns = f(double(s) * other.c - double(c) * other.s);
    const float nc = f(double(s) * other.s + double(c) * other.c);
    s = ns;
    c = nc;
    return *this;
}

// ---- random generator ----

int32_t ozRandom::random_step() {
    // Unsigned arithmetic makes the wrap well defined. State 0 gives 20993 and then 513. From a
    // state of 0 to 4095 the product stays below 2^31, so later draws never turn negative; a
    // negative state stays negative until a remainder of 0 comes up.
    state_ = int32_t(uint32_t(state_) * 52037u + 20993u);
    state_ %= 4096;
    return state_;
}

float ozRandom::random_spread(float amplitude) {
    // A draw beyond the amplitude is drawn again; a negative amplitude keeps
    // drawing while the draw is not negative and then answers the negation
    // of one more draw with the positive amplitude. Written as a loop: the
    // negative draws of a generator can run for thousands of steps.
    bool negated = false;
    for (;;) {
        const int32_t r = random_step();
        const float v = f(double(r) * amplitude / 4096.0);
        if (v >= 0.0f) {
            if (v > amplitude) continue;
        } else if (-v > amplitude) {
            // Only a negative amplitude gets here, and only once, as a draw cannot exceed a
            // positive one. With -10, a draw of 2048 gives -5 and flips the amplitude to 10; a
            // next draw of 1024 gives 2.5, answered as -2.5.
            amplitude = -amplitude;
            negated = !negated;
            continue;
        }
        return negated ? -v : v;
    }
}

float ozRandom::magnitude(float amplitude) {
    return std::fabs(random_spread(amplitude));
}
