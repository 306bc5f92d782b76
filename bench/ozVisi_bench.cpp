// Drawing a frame of 2,000 visibles of one 500-triangle part (one shared
// essence, a texture, each visible at its own position) through the
// engine: the visible manager's world pass on the device with its vertex
// buffer, the frame begun, presented and read back. Beside it, the same
// triangles from one plain OpenGL loop in the same run, on a context and
// frame buffer of the same size. Run headless: SDL_VIDEODRIVER=offscreen.
// Goal: the engine's frame within 1.5 times the plain loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "foundation/ozGlobal.h"
#include "graphics/ozVisi.h"
#include "platform/ozSysBench.h"
#include "ozBenchHome.h"
#include "ozBenchRatio.h"

namespace {

// One ball mesh is handed to two renderers, which are then compared by sampled pixels, by the
// benchmark library's timings, and by frames taken in turns. Engine builds the scene and draws it
// through the visible manager, while the plain loop gets the same vertices, checker pixels and
// positions. main fills the globals before the benchmarks run, because the registered functions
// receive only a State. The camera matrices are read from the engine's device after a first frame,
// so both sides project alike. The verdict rests on the frames in turns, not on the library's
// timings.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kColumns = 50;
constexpr int kRows = 40;
constexpr int kObjects = kColumns * kRows;  // 2000
constexpr int kRings = 10;
constexpr int kSegments = 25;
constexpr int kTriangles = kRings * kSegments * 2;  // 500

// Processor time of every thread of the process (the rasteriser's too).
double process_cpu_ms() {
    // Adds user and system time, seconds scaled up and microseconds scaled down: 1 s and 250,000
    // us give 1250.0 ms. The total counts from the start of the process, so callers subtract two
    // readings.
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

intptr_t procedure(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    return ozSysWindow::default_procedure(window, message, word, param);
}

// A ball of 500 triangles, each wound clockwise seen from outside.
std::vector<ozVertexXyzColorUv> ball() {
    std::vector<ozVertexXyzColorUv> v;
    // The balls stand 1 unit apart, so a radius of 0.45 leaves a gap of 0.1 between neighbours.
    const double pi = 3.14159265358979323846, r = 0.45;
    // Ring 0 is the top pole and ring kRings the bottom one. Segment kSegments falls on the same
    // place as segment 0 but has u = 1, so the texture does not run backwards across the seam.
    // Ring 5, segment 0 gives about (0.45, 0, 0) with u = 0, v = 0.5.
    auto at = [&](int ring, int segment) {
        const double t = pi * ring / kRings, p = 2 * pi * segment / kSegments;
        return ozVertexXyzColorUv{float(r * std::sin(t) * std::cos(p)), float(r * std::cos(t)),
                                  float(r * std::sin(t) * std::sin(p)), 0xffffffffu, float(segment) / kSegments,
                                  float(ring) / kRings};
    };
    auto triangle = [&](ozVertexXyzColorUv a, ozVertexXyzColorUv b, ozVertexXyzColorUv c) {
        const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        // The ball is centred on the origin, so the sum of the corners points outwards. A negative
        // product with the normal e1 x e2 means the triangle faces inwards, and swapping two
        // corners turns it round.
        if (n[0] * (a.x + b.x + c.x) + n[1] * (a.y + b.y + c.y) + n[2] * (a.z + b.z + c.z) < 0) std::swap(b, c);
        v.push_back(a);
        v.push_back(b);
        v.push_back(c);
    };
    // Each corner is written out anew, without indices: 10 x 25 x 2 x 3 = 1500 vertices. At the
    // poles one triangle of each pair collapses to almost no area, but it stays in the list so
    // that the count matches kTriangles.
    for (int ring = 0; ring < kRings; ++ring)
        for (int s = 0; s < kSegments; ++s) {
            triangle(at(ring, s), at(ring + 1, s), at(ring + 1, s + 1));
            triangle(at(ring, s), at(ring + 1, s + 1), at(ring, s + 1));
        }
    return v;
}

// The engine side: the draw object, a texture, the visibles in a list.
struct Engine {
    std::unique_ptr<ozDraw> draw;
    std::unique_ptr<ozTexture> skin;
    ozVisibleLink list;
    // Sized once at the start, because open hands out pointers to the elements and growing the
    // vector would move them.
    std::vector<ozPosition> positions = std::vector<ozPosition>(kObjects);
    std::vector<uint32_t> picture = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    std::vector<uint32_t> checker = std::vector<uint32_t>(16 * 16);

    bool open(const std::vector<ozVertexXyzColorUv>& mesh) {
        g_controll.draw_width = kWidth;
        g_controll.draw_height = kHeight;
        g_controll.draw_near = 1.0f;
        g_controll.draw_far = 1000.0f;
        g_controll.draw_angle = 1.0f;
        g_controll.draw_scale = 1.0f;
        g_controll.eye = ozXyz(0, 0, -60);
        g_controll.gaze = ozXyz(0, 0, 0);
        g_controll.upper = ozXyz(0, 1, 0);
        draw = std::make_unique<ozDraw>(1, 0, procedure);
        if (!g_canvas.device()) return false;
        draw->set_projection();
        // Squares of 4 x 4 pixels: x = 5, y = 2 gives 1 + 0, odd, so white. The other colour is
        // not black either, so textured pixels can count as lit in main's comparison.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                checker[size_t(y) * 16 + x] = ((x / 4 + y / 4) & 1) ? 0xffffffffu : 0xff3060e0u;
        // The texture comes from a file like every texture of the game.
        std::filesystem::create_directories("data/public");
        // The path is relative, so main must have entered the scratch directory before calling
        // open.
        if (!oz_sys_write_png("data/public/bench_skin.png", 16, 16, checker.data())) return false;
        skin = std::make_unique<ozTexture>("@skin", 16, "bench_skin.png");
        for (int i = 0; i < kObjects; ++i) {
            // Row by row, centred on the origin: visible 0 stands at (-24.5, -19.5) and visible 51
            // at (-23.5, -18.5).
            positions[i].posture.location =
                ozXyz(float(i % kColumns) - (kColumns - 1) * 0.5f, float(i / kColumns) - (kRows - 1) * 0.5f, 0.0f);
            auto* v = new ozVisible("@ball", false, 0x00000000u, &positions[i], kTriangles, oz_render_default,
                                    0xffffffffu, skin.get());
            // The visibles share one essence, so the vertices are written only while it is
            // unbuilt. Marking it built spares the later visibles from writing them again.
            if (!v->is_built()) {
                for (size_t k = 0; k < mesh.size(); ++k)
                    v->set_vertex(int32_t(k), ozXyz(mesh[k].x, mesh[k].y, mesh[k].z), mesh[k].colour, mesh[k].u,
                                  mesh[k].v);
                v->set_built(1);
            }
            // Appended before enter, so that close still finds and releases a visible whose enter
            // failed.
            list.append(v);
            if (v->enter() != oz_ok) return false;
        }
        g_visible_material.add_list(&list);
        return true;
    }
    // The read-back is part of the timed frame, so the measured time reaches to the finished
    // pixels and not just to the issued draw calls.
    void frame() {
        draw->pre_update();
        g_visible_material.draw(0);
        draw->post_update();
        g_canvas.device()->read_back_buffer(picture.data(), kWidth, kHeight);
    }
    // Undoes open in reverse: the visibles were given the texture's pointer, so they go before it,
    // and the draw object goes last.
    void close() {
        g_visible_material.remove_list(&list);
        for (ozVisible* v = list.first(); v; v = list.next_of(v)) v->leave();
        list.release_all();
        skin.reset();
        draw.reset();
    }
};

// Borrowed pointers: main owns both objects and clears these before destroying them.
Engine* g_engine = nullptr;
ozSysPlainLoop* g_plain = nullptr;
std::vector<ozSysMatrix> g_models;
ozSysMatrix g_view, g_projection;

void BM_EngineFrame(benchmark::State& state) {
    for (auto _ : state) g_engine->frame();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainFrame(benchmark::State& state) {
    // The model matrices are prepared once in main, so building them is not part of this time.
    for (auto _ : state) g_plain->frame(g_models.data(), kObjects, g_view, g_projection);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The benchmark's data files live in a scratch directory.
    char scratch[] = "/tmp/oz_visi_bench_XXXXXX";
    // mkdtemp writes the final name into the array itself, which is why scratch is not a pointer
    // to a literal.
    if (!mkdtemp(scratch)) return 1;
    oz_bench_own_home(scratch);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    const std::vector<ozVertexXyzColorUv> mesh = ball();
    Engine engine;
    if (!engine.open(mesh)) {
        engine.close();
        std::fprintf(stderr, "no drawing device\n");
        return 1;
    }
    std::unique_ptr<ozSysPlainLoop> plain = ozSysPlainLoop::create(kWidth, kHeight);
    if (!plain) {
        std::fprintf(stderr, "no plain OpenGL context\n");
        return 1;
    }
    plain->set_mesh(mesh.data(), uint32_t(mesh.size()));
    plain->set_texture(engine.checker.data(), 16, 16);
    // The view is set as each frame begins.
    engine.frame();
    g_canvas.device()->get_transform(ozSysTransform::view, &g_view);
    g_canvas.device()->get_transform(ozSysTransform::projection, &g_projection);
    g_models.resize(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        const ozXyz& at = engine.positions[i].posture.location;
        // No turn or scale, only a translation in the last four elements: ball 0 ends in -24.5,
        // -19.5, 0, 1.
        g_models[i] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at.x, at.y, at.z, 1}};
    }
    g_engine = &engine;
    g_plain = plain.get();

    // Both draw the same picture.
    engine.frame();
    plain->frame(g_models.data(), kObjects, g_view, g_projection);
    int differing = 0, lit = 0, plain_lit = 0;
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) {
            // Alpha is masked off, and a pixel counts as differing once, as soon as one channel is
            // more than 8 apart: green 0x60 against 0x6c is 12 apart. The counts are only printed
            // and do not stop the run.
            const uint32_t a = engine.picture[size_t(y) * kWidth + x] & 0xffffff, b = plain->pixel(x, y) & 0xffffff;
            lit += a != 0;
            plain_lit += b != 0;
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 8) {
                    ++differing;
                    break;
                }
        }
    // Every third pixel is sampled: 214 columns by 160 rows, 34,240 in all.
    std::printf("pictures: %d and %d of %d sampled pixels lit, %d differ\n", lit, plain_lit,
                (kWidth / 3 + 1) * (kHeight / 3), differing);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double e = reporter.times["BM_EngineFrame"], p = reporter.times["BM_PlainFrame"];
    if (e > 0 && p > 0)
        std::printf("frame of %d visibles x %d triangles: engine %.2f ms, plain GL loop %.2f ms, ratio %.2f\n",
                    kObjects, kTriangles, e, p, e / p);
    // The rasteriser shares the machine with whatever else runs: frames of
    // the two taken in turns give a ratio that load changes do not skew.
    std::vector<double> engine_ms, plain_ms, ratios, engine_cpu, plain_cpu, cpu_ratios;
    using clock = std::chrono::steady_clock;
    for (int round = 0; round < 21; ++round) {
        double t[2], c[2];
        for (int k = 0; k < 2; ++k) {
            const bool engine_first = (round & 1) == 0;
            // Even rounds start with the engine and odd rounds with the plain loop, so neither
            // gains from its place in the round. In round 1, k = 0 gives true == false, so the
            // plain loop draws first.
            const bool is_engine = (k == 0) == engine_first;
            const double cpu = process_cpu_ms();
            const auto start = clock::now();
            if (is_engine) engine.frame();
            else plain->frame(g_models.data(), kObjects, g_view, g_projection);
            // Slot 0 holds the engine's time and slot 1 the plain loop's, whichever was drawn
            // first.
            t[is_engine ? 0 : 1] = std::chrono::duration<double, std::milli>(clock::now() - start).count();
            c[is_engine ? 0 : 1] = process_cpu_ms() - cpu;
        }
        engine_ms.push_back(t[0]);
        plain_ms.push_back(t[1]);
        // Dividing within a round pairs two frames drawn right after each other. The median of
        // these ratios can differ from the quotient of the two printed medians.
        ratios.push_back(t[0] / t[1]);
        engine_cpu.push_back(c[0]);
        plain_cpu.push_back(c[1]);
        cpu_ratios.push_back(c[0] / c[1]);
    }
    // Takes a copy, so sorting leaves the samples in round order. With 21 values it picks index
    // 10, the true middle; the list must not be empty.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("frames in turns (median of %zu): engine %.2f ms, plain GL loop %.2f ms, ratio %.2f\n",
                ratios.size(), median(engine_ms), median(plain_ms), median(ratios));
    print_verdict("engine's frame against the plain loop's, frames in turns", median(ratios), 1.5, "times");
    std::printf("processor time of all threads a frame: engine %.2f ms, plain GL loop %.2f ms, ratio %.2f\n",
                median(engine_cpu), median(plain_cpu), median(cpu_ratios));
    g_engine = nullptr;
    g_plain = nullptr;
    plain.reset();
    engine.close();
    // Leaves the scratch directory before it is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    return 0;
}
