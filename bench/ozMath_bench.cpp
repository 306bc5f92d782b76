// The engine's table root and shaft-matrix transforms against plain loops
// in the same run: 1 million roots beside std::sqrt; 1 million points
// through a shaft matrix (world and back) by the batch form, beside a plain
// double-precision loop and a naive float 4 x 4 loop over the same records.
// For reference, also the one-point form, and the batch form and the float
// loop over packed triples of 12 bytes.
//
//   build/<config>/bench/oz_math_bench [--benchmark_repetitions=N]
//
// Goals: the root no slower than std::sqrt (ratio <= 1.0); the batch
// transform no slower than the plain double loop (<= 1.0) and at most twice
// the float loop (<= 2.0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozPosi.h"
#include "ozBenchRatio.h"

namespace {

constexpr int kCount = 1000000;

struct Plain {
    float x, y, z;
};

// Arguments spread over many orders of magnitude, the way lengths squared
// come: 1e-4 .. 1e8.
const std::vector<float>& arguments() {
    static const std::vector<float> values = [] {
        std::vector<float> v(kCount);
        ozRandom r(20021216);
        for (float& x : v) x = std::ldexp(1.0f + (r.random_step() + 4096) / 8192.0f, r.random_step() % 27);
        return v;
    }();
    return values;
}

const std::vector<ozXyz>& points() {
    static const std::vector<ozXyz> values = [] {
        std::vector<ozXyz> v(kCount);
        ozRandom r(7);
        for (ozXyz& p : v) set(p, r.random_spread(1000.0f), r.random_spread(1000.0f), r.random_spread(1000.0f));
        return v;
    }();
    return values;
}

const std::vector<Plain>& plain_points() {
    static const std::vector<Plain> values = [] {
        std::vector<Plain> v;
        v.reserve(kCount);
        for (const ozXyz& p : points()) v.push_back({p.x, p.y, p.z});
        return v;
    }();
    return values;
}

// A turned, placed posture; its matrix and inverse as the shaft holds them.
ozShaftMatrix& placed_shaft() {
    static ozShaftMatrix& shaft = [] {
        ozShaftMatrix& s = g_mathematics.shaft_matrix();
        ozPosture posture;
        posture.location = ozXyz(120, -40, 3000);
        posture.forward = ozXyz(0.3f, 0.2f, 0.9f);
        posture.up = ozXyz(0.1f, 1.0f, -0.2f);
        posture.orthonormalize();
        s.set(0, posture, nullptr);
        return std::ref(s);
    }();
    return shaft;
}

void BM_TableRoot(benchmark::State& state) {
    const std::vector<float>& x = arguments();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float v : x) sum += root(v);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PlainSqrt(benchmark::State& state) {
    const std::vector<float>& x = arguments();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float v : x) sum += std::sqrt(v);
        benchmark::DoNotOptimize(sum);
    }
}

// The one-point form, point by point.
void BM_ShaftPoints(benchmark::State& state) {
    const ozShaftMatrix& shaft = placed_shaft();
    const std::vector<ozXyz>& in = points();
    std::vector<ozXyz> world(kCount), back(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) shaft.to_world(in[i], world[i]);
        for (int i = 0; i < kCount; ++i) shaft.to_local(world[i], back[i]);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

void BM_ShaftBatch(benchmark::State& state) {
    const ozShaftMatrix& shaft = placed_shaft();
    const std::vector<ozXyz>& in = points();
    std::vector<ozXyz> world(kCount), back(kCount);
    for (auto _ : state) {
        shaft.to_world(in.data(), world.data(), kCount);
        shaft.to_local(world.data(), back.data(), kCount);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

void BM_ShaftBatchPacked(benchmark::State& state) {
    const ozShaftMatrix& shaft = placed_shaft();
    const std::vector<Plain>& in = plain_points();
    std::vector<Plain> world(kCount), back(kCount);
    for (auto _ : state) {
        shaft.to_world(&in[0].x, sizeof(Plain), &world[0].x, sizeof(Plain), kCount);
        shaft.to_local(&world[0].x, sizeof(Plain), &back[0].x, sizeof(Plain), kCount);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

// The matrix and its inverse as plain arrays of the given type.
template <class T>
struct PlainMatrices {
    T m[4][4], inverse[4][4];
    PlainMatrices() {
        const ozShaftMatrix& shaft = placed_shaft();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                m[r][c] = T(shaft.value(r, c));
                inverse[r][c] = T(shaft.value(r, c + 4));
            }
    }
};

// A plain row vector times 4 x 4 loop in double, stored as floats.
template <class Point>
void multiply_double(const Point& p, const double (&m)[4][4], Point& out) {
    const double x = p.x, y = p.y, z = p.z;
    out.x = float(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]);
    out.y = float(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]);
    out.z = float(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

// A naive row-vector times 4 x 4 loop in float.
template <class Point>
void multiply_float(const Point& p, const float (&m)[4][4], Point& out) {
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float r[3];
    for (int c = 0; c < 3; ++c) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += v[k] * m[k][c];
        r[c] = s;
    }
    out.x = r[0];
    out.y = r[1];
    out.z = r[2];
}

void BM_PlainDouble(benchmark::State& state) {
    const PlainMatrices<double> matrices;
    const std::vector<ozXyz>& in = points();
    std::vector<ozXyz> world(kCount), back(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) multiply_double(in[i], matrices.m, world[i]);
        for (int i = 0; i < kCount; ++i) multiply_double(world[i], matrices.inverse, back[i]);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

void BM_PlainFloat(benchmark::State& state) {
    const PlainMatrices<float> matrices;
    const std::vector<ozXyz>& in = points();
    std::vector<ozXyz> world(kCount), back(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) multiply_float(in[i], matrices.m, world[i]);
        for (int i = 0; i < kCount; ++i) multiply_float(world[i], matrices.inverse, back[i]);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

void BM_PlainFloatPacked(benchmark::State& state) {
    const PlainMatrices<float> matrices;
    const std::vector<Plain>& in = plain_points();
    std::vector<Plain> world(kCount), back(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) multiply_float(in[i], matrices.m, world[i]);
        for (int i = 0; i < kCount; ++i) multiply_float(world[i], matrices.inverse, back[i]);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_TableRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaftBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaftPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaftBatchPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFloatPacked)->Unit(benchmark::kMillisecond);

using RatioReporter = ozRatioReporter;

// A goal of 0 prints the ratio for reference only.
void print_ratio(RatioReporter& reporter, const char* what, const char* engine, const char* plain, double goal) {
    const double e = reporter.times[engine];
    const double p = reporter.times[plain];
    if (e <= 0 || p <= 0) return;
    std::printf("%s: engine %.2f ms, plain %.2f ms, ratio %.2f\n", what, e, p, e / p);
    if (goal > 0) print_verdict(what, e / p, goal, "times");
}

}  // namespace

int main(int argc, char** argv) {
    // Both transforms agree with each other, and the round trip comes back.
    const ozShaftMatrix& shaft = placed_shaft();
    ozXyz world, back;
    shaft.to_world(points()[0], world);
    shaft.to_local(world, back);
    if (std::fabs(back.x - points()[0].x) > 0.05f) {
        std::fprintf(stderr, "the shaft matrix does not come back\n");
        return 1;
    }
    // The batch form answers what the one-point form answers, bit for bit.
    {
        std::vector<ozXyz> batch(kCount);
        shaft.to_world(points().data(), batch.data(), kCount);
        for (int i = 0; i < kCount; ++i) {
            ozXyz one;
            shaft.to_world(points()[i], one);
            if (std::memcmp(&one.x, &batch[i].x, 3 * sizeof(float)) != 0) {
                std::fprintf(stderr, "the batch transform differs at point %d\n", i);
                return 1;
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("median", false);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratio(reporter, "1M roots (table root / std::sqrt)", "BM_TableRoot", "BM_PlainSqrt", 1.0);
    print_ratio(reporter, "1M points world and back (batch / plain double loop)", "BM_ShaftBatch", "BM_PlainDouble", 1.0);
    print_ratio(reporter, "1M points world and back (batch / naive float loop)", "BM_ShaftBatch", "BM_PlainFloat", 2.0);
    print_ratio(reporter, "for reference: one point at a time / plain double loop", "BM_ShaftPoints", "BM_PlainDouble",
                0.0);
    print_ratio(reporter, "for reference: packed 12-byte triples, batch / naive float loop", "BM_ShaftBatchPacked",
                "BM_PlainFloatPacked", 0.0);
    return 0;
}
