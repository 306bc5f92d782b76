// The terrain against plain loops over the same samples, on the recording
// device: a terrain of 16 x 16 cells of 16 x 16 squares of 100 m over one
// height file of 256 x 256 rough samples.
//
// - Paging: the viewer crosses 100 cell boundaries eastward (16 cells
//   rebuilt into their visibles and vertex buffers at each). Beside it, a
//   plain rebuild of as many cells: the grid's heights read from one array,
//   6 p² vertices written and copied once more, as a vertex buffer upload
//   would.
// - Ground heights: 1,000,000 height questions of the ground judge, along
//   a slow walk (as bodies fly) and at points spread over the whole field.
//   Beside them, a plain bilinear lookup of the same samples at the same
//   points.
//
//   build/<config>/bench/oz_topo_bench [--benchmark_repetitions=N]
//
// Goal: height questions within 2 times the plain lookup.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozVisi.h"
#include "platform/test/ozSysRecorder.h"
#include "platform/test/ozSysTestWindow.h"
#include "terrain/ozTopo.h"
#include "ozBenchRatio.h"

namespace {

constexpr int kSide = 256;          // samples per side
constexpr int kFirst = -128;        // grid index of the first sample
constexpr float kSpacing = 100.0f;
constexpr int kParts = 16;
constexpr int kPolygons = 16;
constexpr int kCrossings = 100;
constexpr int kQueries = 1000000;

std::vector<int16_t> g_samples;  // row-major, the first row at the smallest z
std::vector<float> g_walk;       // x, z pairs
std::vector<float> g_spread;

unsigned g_seed = 20021216u;
float next_unit() {
    g_seed = g_seed * 1103515245u + 12345u;
    return float((g_seed >> 8) & 0xffffff) / float(0x1000000);
}

intptr_t procedure(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    return ozSysWindow::default_procedure(window, message, word, param);
}

// The engine side: the recording device, a texture and the terrain.
struct Engine {
    std::unique_ptr<ozSysRecorder> recorder = std::make_unique<ozSysRecorder>();
    std::unique_ptr<ozSysTestWindow> windows = std::make_unique<ozSysTestWindow>();
    std::unique_ptr<ozDraw> draw;
    ozTextureLink textures;
    ozObjectLink objects;
    ozGeometrys geometries;
    float x = 0.0f;

    bool start(const std::string& root) {
        namespace fs = std::filesystem;
        fs::create_directories(root + "/data/public/terrain");
        fs::current_path(root);
        std::string bytes;
        for (int r = kSide - 1; r >= 0; --r)
            for (int c = 0; c < kSide; ++c) {
                const uint16_t s = uint16_t(g_samples[size_t(r) * kSide + c]);
                bytes += char(s & 0xff);
                bytes += char(s >> 8);
            }
        std::ofstream("data/public/terrain/rough_-128_-128_256x256.bin", std::ios::binary) << bytes;
        std::ofstream("data/public/terrain/rough.txt")
            << "field:\t-12800 -12800 -300 2500 0\t" << kParts << " " << kPolygons << " " << kSpacing << "\n"
            << "texture_name: LAND\ntopography_array: 1\n\tterrain\\rough_-128_-128_256x256.bin\n";
        const uint32_t white[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
        oz_sys_write_png("data/public/terrain/land.png", 2, 2, white);
        // Log lines go nowhere (without a log they would go to the error
        // stream).
        g_registry.log.open_stream("/dev/null", "w");
        g_controll.texture_limit = 64;
        g_controll.options.vertex_buffer = oz_on;
        draw = std::make_unique<ozDraw>(1, 0, procedure);
        textures.append(new ozTexture("LAND", 2, "terrain\\land.png"));
        ozHandle file("terrain", "rough.txt", "r");
        ozPosition viewer;
        return g_topography.setup(file, &viewer, &objects, &geometries, &textures) == oz_ok;
    }
    ~Engine() {
        g_topography.release();
        g_visible_material.leave();
        objects.release_all();
        textures.release_all();
        draw.reset();
        g_registry.log.close();
    }
};

std::unique_ptr<Engine> g_engine;

void generate() {
    g_samples.resize(size_t(kSide) * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            g_samples[size_t(r) * kSide + c] =
                int16_t(600 + 500 * std::sin(c * 0.07) * std::cos(r * 0.05) + 80 * (next_unit() - 0.5f));
    // A body flying at 250 m/s asking every frame, and points anywhere.
    float x = -9000, z = -9000, heading = 0.7f;
    for (int k = 0; k < kQueries; ++k) {
        heading += 0.02f * (next_unit() - 0.5f);
        x += 7.8f * std::cos(heading);
        z += 7.8f * std::sin(heading);
        if (std::fabs(x) > 11000 || std::fabs(z) > 11000) {
            heading += 3.14159f;
            x = std::fmax(-11000.0f, std::fmin(11000.0f, x));
            z = std::fmax(-11000.0f, std::fmin(11000.0f, z));
        }
        g_walk.push_back(x);
        g_walk.push_back(z);
        g_spread.push_back((next_unit() - 0.5f) * 22000.0f);
        g_spread.push_back((next_unit() - 0.5f) * 22000.0f);
    }
}

// ---- paging ----

void BM_EnginePaging(benchmark::State& state) {
    ozTopography& terrain = *g_topography.topography();
    const float cell = kPolygons * kSpacing;
    for (auto _ : state) {
        const int32_t before = terrain.cells_rebuilt();
        for (int k = 0; k < kCrossings; ++k) {
            g_engine->x += cell;
            ozPosition at;
            at.posture.location = ozXyz(g_engine->x, 500.0f, 0.0f);
            g_topography.update(&at);
        }
        if (terrain.cells_rebuilt() - before != kCrossings * kParts) state.SkipWithError("cells not rebuilt");
        state.PauseTiming();
        g_engine->recorder->clear_log();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCrossings);
}

void BM_PlainPaging(benchmark::State& state) {
    constexpr int p = kPolygons;
    std::vector<ozVertexXyzColorUv> cell(size_t(6) * p * p), upload(cell.size());
    std::vector<float> heights(size_t(p + 1) * (p + 1));
    int column = 0;
    for (auto _ : state) {
        for (int k = 0; k < kCrossings * kParts; ++k) {
            const int cx = (column++ % 14), cz = k % 14;
            for (int r = 0; r <= p; ++r)
                for (int c = 0; c <= p; ++c)
                    heights[size_t(r) * (p + 1) + c] = g_samples[size_t(cz * p + r) * kSide + size_t(cx * p + c)];
            int v = 0;
            for (int r = 0; r < p; ++r)
                for (int c = 0; c < p; ++c) {
                    const int corners[6][2] = {{0, 1}, {1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
                    for (const auto& q : corners) {
                        const float h = heights[size_t(r + q[1]) * (p + 1) + size_t(c + q[0])];
                        cell[size_t(v++)] = {float((cx * p + c + q[0]) * kSpacing), h,
                                             float((cz * p + r + q[1]) * kSpacing), 0xffffffffu, 0.5f, h * 0.001f};
                    }
                }
            std::copy(cell.begin(), cell.end(), upload.begin());
            benchmark::DoNotOptimize(upload.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCrossings);
}

// ---- ground heights ----

float plain_height(float x, float z) {
    const float fx = x / kSpacing - kFirst, fz = z / kSpacing - kFirst;
    const int ix = int(std::floor(fx)), iz = int(std::floor(fz));
    const float tx = fx - float(ix), tz = fz - float(iz);
    const int16_t* row0 = &g_samples[size_t(iz) * kSide];
    const int16_t* row1 = row0 + kSide;
    const float a = row0[ix] + (row0[ix + 1] - row0[ix]) * tx;
    const float b = row1[ix] + (row1[ix + 1] - row1[ix]) * tx;
    return a + (b - a) * tz;
}

template <class Query>
void heights(benchmark::State& state, const std::vector<float>& points, Query query) {
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < kQueries; ++k) sum += query(points[size_t(2 * k)], points[size_t(2 * k + 1)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

float engine_height(float x, float z) {
    static ozTopography& terrain = *g_topography.topography();
    const ozXyz p(x, 2400.0f, z);
    float h = 0.0f;
    terrain.judge_point(&p, &h);
    return h;
}

void BM_EngineWalkHeights(benchmark::State& state) { heights(state, g_walk, engine_height); }
void BM_PlainWalkHeights(benchmark::State& state) { heights(state, g_walk, plain_height); }
void BM_EngineSpreadHeights(benchmark::State& state) { heights(state, g_spread, engine_height); }
void BM_PlainSpreadHeights(benchmark::State& state) { heights(state, g_spread, plain_height); }

BENCHMARK(BM_EnginePaging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPaging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWalkHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWalkHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSpreadHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSpreadHeights)->Unit(benchmark::kMillisecond);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    generate();
    const std::string root = std::filesystem::temp_directory_path().string() + "/oz_topo_bench";
    g_engine = std::make_unique<Engine>();
    if (!g_engine->start(root)) {
        std::fprintf(stderr, "the terrain could not be set up\n");
        return 1;
    }
    // Both sides stand on the same samples: their mean heights over the
    // walk agree but for the mesh's jitter.
    double engine_sum = 0, plain_sum = 0;
    for (int k = 0; k < kQueries; k += 100) {
        engine_sum += engine_height(g_walk[size_t(2 * k)], g_walk[size_t(2 * k + 1)]);
        plain_sum += plain_height(g_walk[size_t(2 * k)], g_walk[size_t(2 * k + 1)]);
    }
    std::printf("mean height over the walk: engine %.1f m, plain %.1f m\n", engine_sum / (kQueries / 100),
                plain_sum / (kQueries / 100));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* const pairs[3][4] = {
        {"paging (100 crossings)", "BM_EnginePaging", "BM_PlainPaging", ""},
        {"heights, slow walk", "BM_EngineWalkHeights", "BM_PlainWalkHeights", " (goal <= 2)"},
        {"heights, spread", "BM_EngineSpreadHeights", "BM_PlainSpreadHeights", " (goal <= 2)"},
    };
    for (const auto& pair : pairs) {
        const double engine = reporter.times[pair[1]];
        const double plain = reporter.times[pair[2]];
        if (engine > 0 && plain > 0)
            std::printf("%-24s engine %.3f ms, plain %.3f ms, ratio %.2f%s\n", pair[0], engine, plain, engine / plain,
                        pair[3]);
    }
    g_engine.reset();
    std::filesystem::remove_all(root);
    return 0;
}
