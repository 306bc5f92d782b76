// Drawing a frame of effects through the engine: 200 clouds of 6 puffs
// (two passes each), 50 contrails grown in full, 4 smoke trails of 25 puffs
// with their fire and 20 bursts, with the sample data's pictures, on the
// offscreen device: the effect prepare, the camera basis and the clouds,
// smoke, burst and contrail layers, the frame begun, presented and read
// back. Beside it, the same triangles (built by the same sprite builder
// from the same camera basis) in one plain OpenGL loop in the same run, on
// a context and frame buffer of the same size, drawn in the engine's order
// in as many draws, each blended with the picture the engine's layer binds
// there (the cloud picture for both passes of every cloud, the smoke and
// the fire picture of every smoke trail, the explosion for the bursts, the
// contrail picture for every contrail). Run headless:
// SDL_VIDEODRIVER=offscreen. Goal: the engine's frame within 1.5 times the
// plain loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "platform/ozSysBench.h"
#include "ozBenchHome.h"
#include "ozBenchRatio.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kClouds = 200;
constexpr int kPuffs = 6;
constexpr int kContrails = 50;
constexpr int kSmokes = 4;
constexpr int kSmokePuffs = 25;
constexpr int kBursts = 20;

intptr_t procedure(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    return ozSysWindow::default_procedure(window, message, word, param);
}

struct Engine {
    std::unique_ptr<ozDraw> draw;
    ozTextureLink textures;
    ozStencilLink stencils;
    ozEffectArgument argument;
    std::vector<ozSmoke*> smokes;
    std::vector<uint32_t> picture = std::vector<uint32_t>(size_t(kWidth) * kHeight);

    bool open() {
        g_controll.draw_width = kWidth;
        g_controll.draw_height = kHeight;
        g_controll.draw_near = 1.0f;
        g_controll.draw_far = 40000.0f;
        g_controll.draw_angle = 2.0f;
        g_controll.draw_scale = 1.0f;
        g_controll.eye = ozXyz(0, 300, -3000);
        g_controll.gaze = ozXyz(0, 500, 0);
        g_controll.upper = ozXyz(0, 1, 0);
        g_controll.texture_limit = 64;
        g_controll.frame_counter = 1;
        for (uint32_t* option : {&g_controll.options.burst, &g_controll.options.cloud, &g_controll.options.smoke,
                                 &g_controll.options.trail})
            *option = oz_on;
        g_controll.options.sun = oz_off;
        g_controll.options.flame = oz_off;
        draw = std::make_unique<ozDraw>(1, 0, procedure);
        if (!g_canvas.device()) return false;
        draw->set_projection();
        // The sample effects as every mission names them.
        ozHandle list("", "effect\\effect.txt", "r");
        if (!list.is_open()) return false;
        while (list.read() == oz_ok) {
            const char* line = ozHandle::line_buffer();
            ozTexture record;
            if (record.match(line) == oz_ok && record.scan(line) == oz_ok) {
                auto* texture = new ozTexture();
                texture->assign(record);
                textures.append(texture);
            } else if (string_find(line, "stencil_filename:") == line) {
                char file[64] = {};
                if (scan_fields(line, "stencil_filename: %s", file) != 1 || stencils.load_file("", file) != oz_ok)
                    return false;
            }
        }
        // The clouds in a field ahead, all nearer than the fade.
        g_effect.clear_clouds();
        for (const char* line : {"cloud_seed: 4d2\n", "cloud_aspect: 0.45\n", "cloud_range: 30000 39000 0\n"})
            g_effect.scan_cloud(line);
        char line[128];
        std::snprintf(line, sizeof line, "cloud_array: %d\n", kClouds);
        g_effect.scan_cloud(line);
        for (int i = 0; i < kClouds; ++i) {
            std::snprintf(line, sizeof line, "\t%d %d %d\t300 60 200\t%d\t200 350\n", (i % 20) * 600 - 5700,
                          800 + (i % 7) * 100, (i / 20) * 1200, kPuffs);
            g_effect.scan_cloud(line);
        }
        if (g_effect.setup(&textures, &stencils, argument) != oz_ok) return false;
        g_effect.prepare_strip();
        // Contrails behind bodies flying north, grown in full.
        for (int i = 0; i < kContrails; ++i) {
            ozPosition body;
            body.posture.location = ozXyz(float((i % 10) * 1000 - 4500), float(200 + (i / 10) * 150), float(6000));
            body.dynamics.velocity = ozXyz(0, 0, 200);
            body.update_speed();
            auto* trail = new ozTrail(textures.find_texture("CONTRAIL"), body, ozXyz(6, 0, -3), 1);
            g_effect.trails.append(trail);
        }
        // Smoke dropped behind bodies flying east.
        for (int i = 0; i < kSmokes; ++i) {
            auto* smoke = new ozSmoke(textures.find_texture("SMOKE"));
            smoke->set_remaining(1000000);
            g_effect.smokes.append(smoke);
            ozPosition body;
            const ozXyz offset(8, 0, 0);
            for (int step = 0; smoke->emitted < uint32_t(kSmokePuffs) && step < 10000; ++step) {
                body.posture.location = ozXyz(float(step * 4 - 2000), float(300 + i * 200), float(1000 + i * 800));
                smoke->add(body, &offset);
            }
            smokes.push_back(smoke);
        }
        return true;
    }
    void keep_bursts() {
        for (int i = g_effect.bursts.count(); i < kBursts; ++i)
            g_effect.bursts.request(oz_air_burst, ozXyz(float((i % 10) * 400 - 1800), float(400 + (i / 10) * 300), 500),
                                    60);
    }
    void frame() {
        keep_bursts();
        draw->pre_update();
        g_effect.prepare();
        ozDrawMatrix& screen = ozDraw::screen_matrix();
        screen.get_device(4);
        g_effect.draw_angles(&screen);
        g_effect.draw_clouds(screen);
        g_effect.draw_smoke(screen);
        g_effect.draw_bursts(screen);
        g_effect.draw_trails();
        draw->post_update();
        g_canvas.device()->read_back_buffer(picture.data(), kWidth, kHeight);
        ++g_controll.frame_counter;
    }
    void close() {
        g_effect.leave();
        g_effect.release_clouds();
        stencils.release_all();
        textures.release_all();
        draw.reset();
    }
};

// Each triangle of the engine's frame, once in each winding: the plain loop
// culls one of the two, as the engine's blended layers cull neither.
void add_triangle(std::vector<ozVertexXyzColorUv>& mesh, const ozVertexXyzColorUv& a, const ozVertexXyzColorUv& b,
                  const ozVertexXyzColorUv& c) {
    mesh.insert(mesh.end(), {a, b, c, a, c, b});
}

void add_six(std::vector<ozVertexXyzColorUv>& mesh, const ozVertexXyzColorUv* six) {
    add_triangle(mesh, six[0], six[1], six[2]);
    add_triangle(mesh, six[3], six[4], six[5]);
}

// The pictures the engine's layers bind, by their numbers in the plain loop.
struct Pictures {
    uint32_t cloud = 0, smoke = 0, fire = 0, explosion = 0, contrail = 0;
};

// The engine's triangles of the frame, from its own state after a frame,
// and the runs in which the engine draws them: one a draw of the engine,
// with the picture it binds for it.
std::vector<ozVertexXyzColorUv> same_triangles(const Pictures& pictures, std::vector<ozSysPlainRun>* runs) {
    std::vector<ozVertexXyzColorUv> mesh;
    auto run = [&](uint32_t texture, auto&& add) {
        const size_t first = mesh.size();
        add();
        if (mesh.size() > first) runs->push_back({uint32_t(first), uint32_t(mesh.size() - first), texture, true});
    };
    float m[16];
    ozDraw::screen_matrix().get(m);
    const ozEffectCanvas clouds(ozk_cloud, g_effect.angles);
    ozVertexXyzColorUv six[6];
    for (int32_t i = 0; i < g_effect.clouds.clouds(); ++i) {
        const ozCloudArray* cloud = g_effect.clouds.cloud_at(i);
        for (int pass = 0; pass < 2; ++pass)
            run(pictures.cloud, [&] {
                for (int32_t j = 0; j < cloud->puff_count; ++j)
                    if (clouds.cloud_quad(pass, j & 1, m, cloud->puffs[j].point, cloud->puffs[j].size,
                                          g_effect.clouds.aspect.get(), 1.0f, six) == oz_ok)
                        add_six(mesh, six);
            });
    }
    const ozEffectCanvas sprites(ozk_smoke, g_effect.angles);
    for (ozSmoke* smoke = g_effect.smokes.first(); smoke; smoke = g_effect.smokes.next_of(smoke)) {
        run(pictures.smoke, [&] {
            for (uint32_t k = 0; k < smoke->emitted && k < 32; ++k) {
                sprites.build_sprite(smoke->puffs[k].smoke_point, smoke->puffs[k].size, six);
                add_six(mesh, six);
            }
        });
        run(pictures.fire, [&] {
            for (uint32_t k = 0; k < smoke->emitted && k < 16; ++k) {
                sprites.build_sprite(smoke->puffs[k].fire_point, smoke->puffs[k].size, six);
                add_six(mesh, six);
            }
        });
    }
    const ozEffectCanvas bursts(ozk_burst, g_effect.angles);
    run(pictures.explosion, [&] {
        for (int32_t i = 0; i < g_effect.bursts.count(); ++i) {
            bursts.build_sprite(g_effect.bursts.at(i).position, g_effect.bursts.at(i).size, six);
            add_six(mesh, six);
        }
    });
    for (ozTrail* trail = g_effect.trails.first(); trail; trail = g_effect.trails.next_of(trail)) {
        run(pictures.contrail, [&] {
            for (int32_t i = 0; i + 1 < 136; ++i) {
                const ozLine* a = trail->point(i);
                const ozLine* b = trail->point(i + 1);
                if (!a || !b) break;
                auto vertex = [](const ozXyz& p, float v) {
                    return ozVertexXyzColorUv{p.x, p.y, p.z, 0xffffffffu, 0.5f, v};
                };
                const float v0 = float(i) / 136.0f, v1 = float(i + 1) / 136.0f;
                add_triangle(mesh, vertex(a->p0, v0), vertex(a->p1, v0), vertex(b->p0, v1));
                add_triangle(mesh, vertex(a->p1, v0), vertex(b->p1, v1), vertex(b->p0, v1));
            }
        });
    }
    return mesh;
}

// A picture of the sample effects in the plain loop: its number, 0 when it
// cannot be read.
uint32_t plain_picture(ozSysPlainLoop& plain, const char* file) {
    ozSysImage image;
    const std::string name = std::string("data/public/effect/") + file;
    if (oz_sys_load_image(name.c_str(), &image) != oz_dev_ok) return 0;
    return plain.add_texture(image.pixels.get(), image.width, image.height);
}

Engine* g_engine = nullptr;
ozSysPlainLoop* g_plain = nullptr;
ozSysMatrix g_identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
ozSysMatrix g_view, g_projection;

void BM_EngineFrame(benchmark::State& state) {
    for (auto _ : state) g_engine->frame();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainFrame(benchmark::State& state) {
    for (auto _ : state) g_plain->frame(&g_identity, 1, g_view, g_projection);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The benchmark's data files live in a scratch directory.
    char scratch[] = "/tmp/oz_effect_bench_XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    oz_bench_own_home(scratch);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(std::filesystem::path(scratch) / "data/public/effect");
    std::filesystem::copy(std::filesystem::path(OZ_SOURCE_DATA) / "public/effect",
                          std::filesystem::path(scratch) / "data/public/effect",
                          std::filesystem::copy_options::recursive);
    std::filesystem::current_path(scratch);
    Engine engine;
    if (!engine.open()) {
        engine.close();
        std::fprintf(stderr, "no drawing device or no effect data\n");
        return 1;
    }
    std::unique_ptr<ozSysPlainLoop> plain = ozSysPlainLoop::create(kWidth, kHeight);
    if (!plain) {
        std::fprintf(stderr, "no plain OpenGL context\n");
        return 1;
    }
    engine.frame();
    g_canvas.device()->get_transform(ozSysTransform::view, &g_view);
    g_canvas.device()->get_transform(ozSysTransform::projection, &g_projection);
    Pictures pictures;
    pictures.cloud = plain_picture(*plain, "cloud.png");
    pictures.smoke = plain_picture(*plain, "smoke.png");
    pictures.fire = plain_picture(*plain, "fire.png");
    pictures.explosion = plain_picture(*plain, "explosion.png");
    pictures.contrail = plain_picture(*plain, "contrail.png");
    std::vector<ozSysPlainRun> runs;
    const std::vector<ozVertexXyzColorUv> mesh = same_triangles(pictures, &runs);
    plain->set_mesh(mesh.data(), uint32_t(mesh.size()));
    plain->set_runs(runs.data(), uint32_t(runs.size()));
    g_engine = &engine;
    g_plain = plain.get();

    engine.frame();
    plain->frame(&g_identity, 1, g_view, g_projection);
    int lit = 0, plain_lit = 0;
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) {
            lit += (engine.picture[size_t(y) * kWidth + x] & 0xffffff) != 0;
            plain_lit += (plain->pixel(x, y) & 0xffffff) != 0;
        }
    std::printf("triangles: %zu of the engine's frame in %zu draws with their pictures; pictures: %d and %d of %d "
                "sampled pixels lit\n",
                mesh.size() / 6, runs.size(), lit, plain_lit, (kWidth / 3 + 1) * (kHeight / 3));

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double e = reporter.times["BM_EngineFrame"], p = reporter.times["BM_PlainFrame"];
    if (e > 0 && p > 0)
        std::printf(
            "frame of %d clouds, %d contrails, %d smoke puffs, %d bursts: engine %.2f ms, plain GL loop "
            "%.2f ms, ratio %.2f\n",
            kClouds, kContrails, kSmokes * kSmokePuffs, kBursts, e, p, e / p);
    // Frames of the two taken in turns give a ratio that load changes on
    // the shared machine do not skew.
    std::vector<double> ratios;
    using clock = std::chrono::steady_clock;
    for (int round = 0; round < 21; ++round) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const bool is_engine = (k == 0) == ((round & 1) == 0);
            const auto start = clock::now();
            if (is_engine)
                engine.frame();
            else
                plain->frame(&g_identity, 1, g_view, g_projection);
            t[is_engine ? 0 : 1] = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        }
        ratios.push_back(t[0] / t[1]);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("frames in turns: median ratio %.2f\n", ratios[ratios.size() / 2]);
    print_verdict("engine's effect frame against the plain loop's, frames in turns", ratios[ratios.size() / 2], 1.5,
                  "times");
    g_engine = nullptr;
    g_plain = nullptr;
    plain.reset();
    engine.close();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    return 0;
}
