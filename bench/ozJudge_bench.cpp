// The triangle and box judges against plain loops over the same data:
// 100,000 triangles and 100,000 boxes in a cube, probed by rays (start and
// vector) and segments (start and end). The triangle baseline is a plain
// Moller-Trumbore loop, the box baseline a plain slab test.
//
//   build/<config>/bench/oz_judge_bench [--benchmark_repetitions=N]
//
// Goal: each judge within 1.5 times its plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "foundation/ozJudge.h"
#include "ozBenchRatio.h"

namespace {

constexpr int kShapes = 100000;
constexpr int kProbes = 8;

struct Probe {
    float start[3];
    float vector[3];
};

std::vector<float> g_triangles;  // nine floats each
std::vector<ozArea> g_boxes;
std::vector<Probe> g_rays;
std::vector<Probe> g_segments;

unsigned g_seed = 20021216u;
float next_unit() {
    g_seed = g_seed * 1103515245u + 12345u;
    return float((g_seed >> 8) & 0xffffff) / float(0x1000000);
}

void generate() {
    g_triangles.resize(size_t(kShapes) * 9);
    for (int k = 0; k < kShapes; ++k) {
        float* t = &g_triangles[size_t(k) * 9];
        const float c[3] = {next_unit() * 100, next_unit() * 100, next_unit() * 100};
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) t[v * 3 + a] = c[a] + (next_unit() - 0.5f) * 6;
    }
    g_boxes.reserve(kShapes);
    for (int k = 0; k < kShapes; ++k) {
        ozXyz lo(next_unit() * 100, next_unit() * 100, next_unit() * 100);
        ozXyz hi(lo.x + 0.5f + next_unit() * 3, lo.y + 0.5f + next_unit() * 3, lo.z + 0.5f + next_unit() * 3);
        g_boxes.emplace_back(lo, hi);
    }
    for (int k = 0; k < kProbes; ++k) {
        Probe p;
        for (int a = 0; a < 3; ++a) {
            p.start[a] = next_unit() * 100;
            p.vector[a] = (next_unit() - 0.5f) * 60;
        }
        g_segments.push_back(p);
        for (float& x : p.vector) x *= 0.5f;
        g_rays.push_back(p);
    }
}

// ---- the engine ----

int judge_triangles(uint32_t form, const Probe& probe) {
    float second[3];
    if (form & oz_cross_end) {
        for (int a = 0; a < 3; ++a) second[a] = probe.start[a] + probe.vector[a];
    } else {
        for (int a = 0; a < 3; ++a) second[a] = probe.vector[a];
    }
    ozCrossVector query(form, nullptr, probe.start, second);
    ozCrossAnswer answer(query, 0.0f);
    int hits = 0;
    const float* t = g_triangles.data();
    for (int k = 0; k < kShapes; ++k, t += 9)
        if (ozJudge::cross_triangle(query, t, t + 3, t + 6, answer) == oz_hit) ++hits;
    return hits;
}

int judge_boxes(uint32_t form, const Probe& probe) {
    float second[3];
    if (form & oz_cross_end) {
        for (int a = 0; a < 3; ++a) second[a] = probe.start[a] + probe.vector[a];
    } else {
        for (int a = 0; a < 3; ++a) second[a] = probe.vector[a];
    }
    ozCrossVector query(form, nullptr, probe.start, second);
    ozCrossAnswer answer(query, 0.0f);
    int hits = 0;
    for (const ozArea& box : g_boxes) {
        answer.code = oz_holiday;
        if (ozJudge::segment_area(query, box, answer) == oz_hit) ++hits;
    }
    return hits;
}

// ---- the plain loops ----

// Moller-Trumbore over the segment start + t vector, 0 <= t <= 1.
int plain_triangles(const Probe& probe) {
    const float* o = probe.start;
    const float* d = probe.vector;
    int hits = 0;
    const float* t = g_triangles.data();
    for (int k = 0; k < kShapes; ++k, t += 9) {
        const float e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
        const float e2[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
        const float p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (det == 0.0f) continue;
        const float inv = 1.0f / det;
        const float s[3] = {o[0] - t[0], o[1] - t[1], o[2] - t[2]};
        const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
        if (u < 0.0f || u > 1.0f) continue;
        const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float h = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
        if (h >= 0.0f && h <= 1.0f) ++hits;
    }
    return hits;
}

// The slab test of start + t vector, t >= 0 (and t <= 1 for a segment).
int plain_boxes(const Probe& probe, bool segment) {
    int hits = 0;
    for (const ozArea& box : g_boxes) {
        float near = 0.0f, far = segment ? 1.0f : INFINITY;
        const float lo[3] = {box.p0.x, box.p0.y, box.p0.z};
        const float hi[3] = {box.p1.x, box.p1.y, box.p1.z};
        bool inside = true;
        for (int a = 0; a < 3 && inside; ++a) {
            const float o = probe.start[a], d = probe.vector[a];
            if (d == 0.0f) {
                inside = o >= lo[a] && o <= hi[a];
                continue;
            }
            float t0 = (lo[a] - o) / d, t1 = (hi[a] - o) / d;
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > near) near = t0;
            if (t1 < far) far = t1;
            inside = near <= far;
        }
        // A crossing of a face: a start inside the box meets no face
        // before it leaves.
        if (inside) ++hits;
    }
    return hits;
}

template <class Judge>
void run(benchmark::State& state, Judge judge) {
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int k = 0; k < kProbes; ++k) hits += judge(k);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShapes * kProbes);
    state.counters["hits"] = double(hits);
}

void BM_EngineRayTriangles(benchmark::State& state) {
    run(state, [](int k) { return judge_triangles(oz_cross_start, g_rays[size_t(k)]); });
}
void BM_PlainRayTriangles(benchmark::State& state) {
    run(state, [](int k) { return plain_triangles(g_rays[size_t(k)]); });
}
void BM_EngineSegmentTriangles(benchmark::State& state) {
    run(state,
        [](int k) { return judge_triangles(oz_cross_start | oz_cross_end | oz_cross_point, g_segments[size_t(k)]); });
}
void BM_PlainSegmentTriangles(benchmark::State& state) {
    run(state, [](int k) { return plain_triangles(g_segments[size_t(k)]); });
}
void BM_EngineRayBoxes(benchmark::State& state) {
    run(state, [](int k) { return judge_boxes(oz_cross_start, g_rays[size_t(k)]); });
}
void BM_PlainRayBoxes(benchmark::State& state) {
    run(state, [](int k) { return plain_boxes(g_rays[size_t(k)], false); });
}
void BM_EngineSegmentBoxes(benchmark::State& state) {
    run(state, [](int k) { return judge_boxes(oz_cross_start | oz_cross_end, g_segments[size_t(k)]); });
}
void BM_PlainSegmentBoxes(benchmark::State& state) {
    run(state, [](int k) { return plain_boxes(g_segments[size_t(k)], true); });
}

BENCHMARK(BM_EngineRayTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRayTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSegmentTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSegmentTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRayBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRayBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSegmentBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSegmentBoxes)->Unit(benchmark::kMillisecond);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    generate();
    // Both sides count the same crossings (up to rounding at the edges).
    for (int k = 0; k < kProbes; ++k)
        std::printf("probe %d: triangles %d / %d, boxes %d / %d (engine / plain)\n", k,
                    judge_triangles(oz_cross_start | oz_cross_end | oz_cross_point, g_segments[size_t(k)]),
                    plain_triangles(g_segments[size_t(k)]),
                    judge_boxes(oz_cross_start | oz_cross_end, g_segments[size_t(k)]),
                    plain_boxes(g_segments[size_t(k)], true));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("median", false);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* const pairs[4][3] = {
        {"ray x triangle", "BM_EngineRayTriangles", "BM_PlainRayTriangles"},
        {"segment x triangle", "BM_EngineSegmentTriangles", "BM_PlainSegmentTriangles"},
        {"ray x box", "BM_EngineRayBoxes", "BM_PlainRayBoxes"},
        {"segment x box", "BM_EngineSegmentBoxes", "BM_PlainSegmentBoxes"},
    };
    for (const auto& pair : pairs) {
        const double engine = reporter.times[pair[1]];
        const double plain = reporter.times[pair[2]];
        if (!(engine > 0 && plain > 0)) continue;
        std::printf("%-20s engine %.3f ms (%.1f M/s), plain %.3f ms, ratio %.2f\n", pair[0], engine,
                    kShapes * kProbes / engine / 1000.0, plain, engine / plain);
        print_verdict(pair[0], engine / plain, 1.5, "times the plain loop");
    }
    return 0;
}
