// The terrain against plain loops over the same samples, on the recording
// device: a terrain of 16 x 16 cells of 16 x 16 squares of 100 m over one
// height file of 256 x 256 rough samples.
//
// - Paging: the viewer crosses 100 cell boundaries eastward (16 cells
//   rebuilt into their visibles and vertex buffers at each). Beside it, a
//   plain rebuild of as many cells: the grid's heights read from one array,
//   6 p² vertices written and copied once more, as a vertex buffer upload
//   would.
// - Ground heights: 1,000,000 height questions as the game asks them (the
//   ground model's height under a point, answered by the terrain judge),
//   along a slow walk (as bodies fly) and at points spread over the whole
//   field. Beside them, the same surface worked out plainly at the same
//   points: the vertices of the 4 x 4 grid points around the point (their
//   samples, jitter and stagger) and the triangle under it, without patches,
//   charts or the triangle judge. The largest difference of the two answers
//   is printed.
//
//   build/<config>/bench/oz_topo_bench [--benchmark_repetitions=N]
//
// Goal: height questions within 2 times the plain lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/ozHit.h"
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

// The vertex of grid point (i, j): its sample (the base altitude 0 beyond
// the file), moved by the jitter of its indices and, on odd rows, by half a
// spacing, as the drawn mesh places it.
struct PlainVertex {
    double x, y, z;
};

PlainVertex plain_vertex(int i, int j) {
    auto jitter = [](uint32_t seed) {
        const int32_t r = int32_t(seed * 52037u + 20993u) % 4096;
        return double(r) * double(float(0.3 * kSpacing)) / 4096.0;
    };
    double x = double(i) * kSpacing + double(float(0.1 * kSpacing)) + jitter(uint32_t(j) * 3u);
    if (j & 1) x += double(float(0.5 * kSpacing));
    const double z = double(j) * kSpacing + double(float(0.1 * kSpacing)) + jitter(uint32_t(i) + uint32_t(j) * 2u);
    const int c = i - kFirst, r = j - kFirst;
    const double y = c >= 0 && c < kSide && r >= 0 && r < kSide ? g_samples[size_t(r) * kSide + size_t(c)] : 0.0;
    return {double(float(x)), y, double(float(z))};
}

// The height of triangle (a, b, c) under (x, z); false when it is not under.
bool under(const PlainVertex& a, const PlainVertex& b, const PlainVertex& c, double x, double z, double& h) {
    const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (det == 0) return false;
    const double u = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
    const double w = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
    if (u < 0 || w < 0 || u + w > 1) return false;
    h = a.y + u * (b.y - a.y) + w * (c.y - a.y);
    return true;
}

// The ground under (x, z): the triangle under it among the 3 x 3 squares
// around its grid index, each square split as the drawn mesh splits it
// (even rows along the rising diagonal, odd rows along the other); ground
// below the sea stands at 0.
float plain_height(float x, float z) {
    const int ix = int(std::floor(x / kSpacing)), iz = int(std::floor(z / kSpacing));
    PlainVertex v[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) v[r][c] = plain_vertex(ix - 1 + c, iz - 1 + r);
    double h = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const PlainVertex &a = v[r][c], &b = v[r][c + 1], &up = v[r + 1][c], &d = v[r + 1][c + 1];
            const bool found = ((iz - 1 + r) & 1) != 0 ? under(up, d, a, x, z, h) || under(b, a, d, x, z, h)
                                                        : under(a, up, b, x, z, h) || under(d, b, up, x, z, h);
            if (found) return float(h > 0 ? h : 0);
        }
    return 0.0f;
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

// The height under a point as the game asks it (the computer pilots' and
// the missiles' ground below them): the ground model, which asks the
// terrain judge.
float engine_height(float x, float z) {
    const ozXyz p(x, 2400.0f, z);
    float h = 0.0f;
    g_hit.height_at(p, h);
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
    // Both sides answer the same surface: the largest difference of their
    // answers over every tenth point of the walk and of the spread.
    double largest = 0;
    for (const std::vector<float>* points : {&g_walk, &g_spread})
        for (int k = 0; k < kQueries; k += 10) {
            const float x = (*points)[size_t(2 * k)], z = (*points)[size_t(2 * k + 1)];
            largest = std::max(largest, std::fabs(double(engine_height(x, z)) - double(plain_height(x, z))));
        }
    std::printf("the two answers differ by at most %.4f m over %d points\n", largest, 2 * kQueries / 10);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* const pairs[3][3] = {
        {"paging (100 crossings)", "BM_EnginePaging", "BM_PlainPaging"},
        {"heights, slow walk", "BM_EngineWalkHeights", "BM_PlainWalkHeights"},
        {"heights, spread", "BM_EngineSpreadHeights", "BM_PlainSpreadHeights"},
    };
    for (int k = 0; k < 3; ++k) {
        const double engine = reporter.times[pairs[k][1]];
        const double plain = reporter.times[pairs[k][2]];
        if (!(engine > 0 && plain > 0)) continue;
        std::printf("%-24s engine %.3f ms, plain %.3f ms, ratio %.2f\n", pairs[k][0], engine, plain, engine / plain);
        // The goal is the height questions'; paging is printed for reference.
        if (k > 0) print_verdict(pairs[k][0], engine / plain, 2.0, "times the plain lookup");
    }
    g_engine.reset();
    std::filesystem::remove_all(root);
    return 0;
}
