// Tables, the table root and cosine, vectors, the rotation pair and the
// random generator.
#include "foundation/ozMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Stricter than ==: it tells -0 from 0, and it accepts two NaNs with the same bits.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A value as written with seven significant digits.
std::string seven(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(v));
    return text;
}
}  // namespace

TEST(Random, SequencesFromTheSeeds) {
    ozRandom zero(0);
    for (int expected : {513, 1862, 2527, 28, 3469, 2050}) EXPECT_EQ(zero.random_step(), expected);
    ozRandom dated(20021216);
    for (int expected : {-1695, -3034, -3521, -3588, -275, -2334}) EXPECT_EQ(dated.random_step(), expected);
    // The registry's generator starts from the same seed; a new seed restarts.
    ozRandom shared = g_registry.random;
    // shared is a copy, so reseeding it and drawing from it leaves the registry's generator where
    // it was.
    shared.set_seed(20021216);
    EXPECT_EQ(shared.random_step(), -1695);
    // Six numbers have been drawn from dated by now; a new seed forgets them and gives the first
    // value of seed 0 again.
    dated.set_seed(0);
    EXPECT_EQ(dated.random_step(), 513);
}

TEST(Random, Spread) {
    ozRandom r(0);
    EXPECT_EQ(r.random_spread(0.0f), 0.0f);
    // An amplitude of zero still uses up a draw: 513 is the first step of seed 0.
    EXPECT_EQ(r.state(), 513);
    r.set_seed(0);
    // A step is scaled by amplitude / 4096, so an amplitude of 4096 returns the step itself. The
    // next draw, 1862, with amplitude 2 gives about 0.909.
    EXPECT_FLOAT_EQ(r.random_spread(4096.0f), 513.0f);
    EXPECT_FLOAT_EQ(r.random_spread(2.0f), 1862.0f * 2.0f / 4096.0f);
    // A negative amplitude draws until a positive value comes, then answers
    // minus the next draw: a generator stuck in negative values for long
    // runs still ends.
    ozRandom negative(-7);
    const float v = negative.random_spread(-1.0f);
    EXPECT_TRUE(v > -1.0f && v < 1.0f);
    EXPECT_GE(negative.state(), 0);
    ozRandom odd(3);
    // NaN compares false with everything, so a drawing loop that waits on such a comparison must
    // not trap it; NaN simply comes out.
    EXPECT_TRUE(std::isnan(odd.random_spread(kNaN)));
    EXPECT_GE(odd.magnitude(-3.0f), 0.0f);
}

TEST(Tables, Entries) {
    EXPECT_EQ(g_approx_data.cosine[0], 1.0f);
    // The entries are half a degree apart: entry 1 is the cosine of 0.5 degrees, entry 90 of 45
    // and entry 180 of 90.
    EXPECT_EQ(g_approx_data.cosine[1], 0.99996191f);
    EXPECT_EQ(g_approx_data.cosine[90], 0.70710677f);
    EXPECT_EQ(g_approx_data.cosine[180], 0.0f);
    EXPECT_EQ(g_approx_data.roots[0], 0.5f);
    EXPECT_EQ(g_approx_data.roots[749], 0.99949503f);
    EXPECT_EQ(g_approx_data.roots[3746], 1.9989728f);
    // Every root entry is the library's root of its argument, the arguments
    // summed from 0.25 in steps of 0.001 as floats.
    float argument = 0.25f;
    for (int i = 0; i < ozApproxData::root_count; ++i) {
        // Each sum is rounded back to float before the next, and that drift belongs to the table.
        // Computing 0.25 + i * 0.001 directly would end at 3.996 and not at 3.9958923.
        if (i > 0) argument = float(double(argument) + 0.001);
        ASSERT_EQ(g_approx_data.roots[i], float(std::sqrt(double(argument)))) << i;
    }
    EXPECT_EQ(argument, 3.9958923f);
}

TEST(Tables, Cosine) {
    struct Case {
        float degrees;
        float expected;
    };
    const Case cases[] = {{90, 0},
                          {-90, 0},
                          {270, 0},
                          {360, 1},
                          {0, 1},
                          {0.9f, 0.99996191f},
                          {135, -0.70710677f},
                          {180, -1},
                          {-180, -1},
                          {-135, -0.70710677f},
                          {720.9f, 0.99996191f}};
    // Exact values: 0.9 degrees falls back to the entry for 0.5 and is not rounded to 1.0. 135 is
    // answered as minus the entry for 45, and 720.9 folds to 0.9 first.
    for (const Case& c : cases) EXPECT_EQ(approx_cos(c.degrees), c.expected) << c.degrees;
    // The cosine of 90 + 90 degrees, which is minus the sine of the argument.
    EXPECT_EQ(approx_cos_plus_90(90), -1.0f);
    EXPECT_EQ(approx_cos_plus_90(0), 0.0f);
    // Angles that cannot fold: no endless folding, no reading outside.
    EXPECT_TRUE(std::isnan(approx_cos(kNaN)));
    EXPECT_TRUE(std::isnan(approx_cos(kInf)));
    // At 1e30 subtracting 360 changes nothing in a float, so folding by repeated subtraction would
    // never end. Only the range of the answer is checked.
    for (float huge : {1e30f, -3e38f, 16777217.0f * 360.0f}) {
        const float c = approx_cos(huge);
        EXPECT_TRUE(c >= -1.0f && c <= 1.0f) << huge;
    }
}

TEST(Tables, Root) {
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {{0, 0},           {0.25f, 0.5f},   {1.0f / 65536, 1.0f / 256},
                          {1, 0.99949503f}, {4, 1.9989728f}, {16, 3.9979455f},
                          {25, 4.9976258f}};
    // 1 meets the entry just below it, hence 0.99949503. 16 is scaled by 4 to reach the table and
    // its root doubled again: 2 * 1.9989728. 1/65536 times 4^7 is 0.25, whose root 0.5 over 2^7 is
    // 1/256.
    for (const Case& c : cases) EXPECT_EQ(root(c.x), c.expected) << c.x;
}

// The root's error as stated: never above the true root (beyond the
// rounding of a float), never more than 0.2 % below it. Every entry of the
// table is reached, at its arguments scaled by powers of 4 as well, and
// arguments across the whole float range.
static bool within_stated_error(float x) {
    // The bound follows from the table: a step of 0.001 at its low end, 0.25, is 0.4 % of the
    // argument, and so 0.2 % of the root. Taking the entry below keeps the answer from coming out
    // too high.
    const double truth = std::sqrt(double(x)), r = root(x);
    return r <= truth * (1 + 1e-6) && r >= truth * 0.998 * (1 - 1e-6);
}

TEST(Tables, RootStaysWithinItsStatedError) {
    for (int i = 0; i < ozApproxData::root_count; ++i) {
        // Half a step into each interval: entry 0 is tried at about 0.2505.
        const float x = float(0.25 + (i + 0.5) / 999.0);
        for (float scale : {1.0f, 4.0f, 0.25f, 65536.0f, 1.0f / 65536.0f, 1e20f, 1e-20f})
            ASSERT_TRUE(within_stated_error(x * scale)) << x << " x " << scale << ": " << root(x * scale);
    }
    // Besides ordinary sizes, the list has a subnormal, a value near the largest float, and
    // neighbours of 0.25, 1 and 4, where the scaling changes.
    for (float x : {9.99999935e-39f, 3.00000001e-30f, 1e-10f, 1e-5f, 0.001f, 0.0625f, 0.2f, 0.25f, 0.250000089f,
                    0.3f, 0.5f, 0.7f, 1.0f, 1.00000012f, 1.5f, 2.0f, 3.0f, 3.99999976f, 4.0f, 4.00000048f, 5.0f,
                    10.0f, 16.0f, 25.0f, 100.0f, 1000.0f, 12345.6777f, 65536.0f, 1e6f, 3.3e9f, 1e20f, 1e30f, 3e38f})
        EXPECT_TRUE(within_stated_error(x)) << x << ": " << root(x);
}

TEST(Tables, RootOfBadArguments) {
    ozTestLog log;
    EXPECT_EQ(root(-1.0f), 0.0f);
    EXPECT_TRUE(log.has("[ozMath:178]root決定失敗(-1.000000)"));
    EXPECT_EQ(root(kNaN), 0.0f);
    EXPECT_EQ(root(kInf), 0.0f);
    EXPECT_EQ(root(-kInf), 0.0f);
    const auto lines = log.lines();
    // One report for each of the four calls, in call order. The text for NaN is not compared, as
    // its printed form differs between C libraries.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("[ozMath:212]root決定失敗("), std::string::npos);
    EXPECT_NE(lines[2].find("[ozMath:212]root決定失敗(inf"), std::string::npos);
}

TEST(Tables, RootMatchesTheStepwiseScaling) {
    std::vector<float> xs;
    // Around every power of two, where the scaling changes.
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        xs.insert(xs.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, kInf), p * 1.5f});
    }
    ozRandom r(12345);
    for (int i = 0; i < 20000; ++i) {
        // Maps a step of -4096 to 1 and one of 4096 to 2, the span of a mantissa.
        const float mantissa = 1.0f + (r.random_step() + 4096) / 8192.0f;
        // % keeps the sign of the step, so exponents run from -119 to 119.
        xs.push_back(std::ldexp(mantissa, r.random_step() % 120));
        xs.push_back(std::ldexp(mantissa, -(r.random_step() % 120)));
    }
    for (float x : xs) {
        if (!std::isfinite(x)) continue;
        // root_stepwise is the reference: any faster scaling in root has to give the very same
        // float.
        ASSERT_TRUE(same_bits(root(x), root_stepwise(x))) << x;
        ASSERT_TRUE(within_stated_error(x)) << x << ": " << root(x);
    }
}

TEST(Vectors, NormalizeAndFastMetrics) {
    ozXyz out;
    EXPECT_EQ(normalize(ozXyz(0, 0, 3), out), oz_ok);
    EXPECT_EQ(out.x, 0.0f);
    // This is 1 / 0.99949503, the reciprocal of root(1). The table root is a little low, so
    // normalised vectors come out slightly longer than 1.
    EXPECT_EQ(out.z, 1.0005052f);
    out = ozXyz(5, 5, 5);
    // A zero vector overwrites the result with zero, whereas approx_normalize below leaves it
    // alone and answers 0.
    EXPECT_EQ(normalize(ozXyz(0, 0, 0), out), oz_unknown);
    EXPECT_TRUE(is_zero(out));

    // The largest component plus half of the others: 4 + 1.5 = 5.5, where the true length is 5.
    // For (1, 1, 1) it is 1 + 0.5 + 0.5 = 2.
    EXPECT_EQ(approx_length(ozXyz(3, 0, 4)), 5.5f);
    EXPECT_EQ(approx_length(ozXyz(1, 1, 1)), 2.0f);
    // y is left out and the signs are dropped, so (3, 9, -4) gives 5.5 again.
    EXPECT_EQ(approx_horizontal_length(ozXyz(3, 9, -4)), 5.5f);
    EXPECT_EQ(approx_distance(ozXyz(4, 1, 5), ozXyz(1, 1, 1)), 5.5f);
    ozXyz v(5, 5, 5);
    EXPECT_EQ(approx_normalize(ozXyz(0, 0, 0), v), 0.0f);
    EXPECT_TRUE(equals(v, ozXyz(5, 5, 5)));
    EXPECT_EQ(length(ozXyz(3, 0, 4)), 4.9976258f);
    EXPECT_EQ(length_squared(ozXyz(1, 2, 3)), 14.0f);
}

TEST(Vectors, AxesAndTurning) {
    ozXyz side;
    set_cross(side, ozXyz(0, 1, 0), ozXyz(0, 0, 1));
    EXPECT_TRUE(equals(side, ozXyz(1, 0, 0)));
    ozXyz up;
    set_cross(up, ozXyz(0, 0, 1), side);
    EXPECT_TRUE(equals(up, ozXyz(0, 1, 0)));
    // The operand may be the result.
    ozXyz a(1, 2, 3);
    // The products must be taken before a is written. Storing x = 2 first would make y come out as
    // -2 and not -1.
    set_cross(a, a, ozXyz(0, 0, 1));
    EXPECT_TRUE(equals(a, ozXyz(2, -1, 0)));

    EXPECT_NEAR(sin_angle(ozXyz(1, 0, 0), ozXyz(1, 1, 0)), 0.7071f, 2e-3f);
    // The parts along the axis are removed first: (1, 5, 0) and (0, -3, 1) become (1, 0, 0) and
    // (0, 0, 1), which are perpendicular. Left in, they would give a dot product of -15.
    EXPECT_NEAR(cos_angle_around(ozXyz(1, 5, 0), ozXyz(0, 1, 0), ozXyz(0, -3, 1)), 0.0f, 1e-6f);

    ozXyz forward(0, 0, 1);
    ozXyz s(1, 0, 0), u(0, 1, 0);
    // The forward moves by 1 * s to (1, 0, 1) and is divided by its fast length 1 + 0.5, which
    // gives 0.6667 and not 0.7071. s and u are changed as well, to stay perpendicular to it.
    turn(forward, s, 1.0f, u, 0.0f);
    EXPECT_NEAR(forward.x, 0.6667f, 1e-4f);
    EXPECT_NEAR(forward.z, 0.6667f, 1e-4f);
    EXPECT_EQ(dot(s, forward), 0.0f);
    EXPECT_NEAR(dot(u, forward), 0.0f, 1e-7f);
}

TEST(Trigonometric, Pairs) {
    const ozTrigonometric t(3, 4);
    // 3 / 4.9976258 with the table root of 25, so not exactly 0.6; likewise c is 4 / 4.9976258.
    EXPECT_EQ(seven(t.s), "0.6002851");
    EXPECT_EQ(seven(t.c), "0.8003801");
    const ozTrigonometric none(0, 0);
    // A pair without length has no angle and stands for no turn.
    EXPECT_EQ(none.s, 0.0f);
    EXPECT_EQ(none.c, 1.0f);
    float p = 1, q = 0;
    // Sine 1 and cosine 0 make a quarter turn, taking (1, 0) to (0, 1), with q longer by the error
    // of root(1).
    ozTrigonometric(1, 0).rotate_pair(p, q);
    EXPECT_NEAR(p, 0.0f, 1e-6f);
    EXPECT_NEAR(q, 1.0005f, 1e-3f);
    ozTrigonometric a(3, 4);
    // Equal angles cancel here: s = 0.6 * 0.8 - 0.8 * 0.6 = 0 and c = 0.8 * 0.8 + 0.6 * 0.6 = 1,
    // where a sum would give c = 0.28. The call changes a as well as returning the result.
    const ozTrigonometric difference = a.add_angle(ozTrigonometric(3, 4));
    EXPECT_NEAR(difference.s, 0.0f, 1e-6f);
    EXPECT_NEAR(a.c, 1.0f, 2e-3f);
}
