// The engine's table root and shaft-matrix transforms against plain float
// loops in the same run: 1 million roots beside std::sqrt, 1 million points
// through a shaft matrix (world and back) beside a naive 4 x 4 multiply.
//
//   build/<config>/bench/oz_math_bench [--benchmark_repetitions=N]
//
// Goal: the engine's root and transforms no slower than the plain loops
// (ratio <= 1.0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozPosi.h"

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

void BM_ShaftTransform(benchmark::State& state) {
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

// A naive row-vector times 4 x 4 loop in float, twice (the matrix and its
// inverse).
void multiply(const Plain& p, const float (&m)[4][4], Plain& out) {
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float r[3];
    for (int c = 0; c < 3; ++c) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += v[k] * m[k][c];
        r[c] = s;
    }
    out = {r[0], r[1], r[2]};
}

void BM_PlainMultiply(benchmark::State& state) {
    const ozShaftMatrix& shaft = placed_shaft();
    float m[4][4], inverse[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            m[r][c] = shaft.value(r, c);
            inverse[r][c] = shaft.value(r, c + 4);
        }
    const std::vector<Plain>& in = plain_points();
    std::vector<Plain> world(kCount), back(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) multiply(in[i], m, world[i]);
        for (int i = 0; i < kCount; ++i) multiply(world[i], inverse, back[i]);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_TableRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaftTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMultiply)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void print_ratio(RatioReporter& reporter, const char* what, const char* engine, const char* plain) {
    const double e = reporter.times[engine];
    const double p = reporter.times[plain];
    if (e > 0 && p > 0) std::printf("%s: engine %.2f ms, plain %.2f ms, ratio %.2f (goal <= 1.0)\n", what, e, p, e / p);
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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratio(reporter, "1M roots (table root / std::sqrt)", "BM_TableRoot", "BM_PlainSqrt");
    print_ratio(reporter, "1M points world and back (shaft / naive 4x4)", "BM_ShaftTransform", "BM_PlainMultiply");
    return 0;
}
