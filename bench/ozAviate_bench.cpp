// The flight step of many bodies: 1,000 aircraft of the training mission's
// jet, each with its own attitude and stick, flown for 320 frames (10 s) the
// way the subject pass flies them (the air state at the body's height and
// speed, the flight step, the steering step, the move step); beside them, a
// plain Euler integrator over the same count with thrust, lift, drag,
// gravity and a turn of the nose in the same run. Printed: the cost per
// frame of each and their ratio.
//
//   build/<config>/bench/oz_aviate_bench [--benchmark_repetitions=N]
//
// Goal: at most 2 ms per frame for 1,000 bodies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/ozAviate.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozObj.h"
#include "ozBenchRatio.h"

namespace {

constexpr int kBodies = 1000;
constexpr int kFrames = 320;

// The jet and the air of the training mission, read from the sample data.
struct World {
    ozGeometrys geometries;
    std::unique_ptr<ozObject> jet;
    ozAirData air;
    bool ready = false;

    World() {
        ozHandle air_file("mission\\", "training_air.txt", "r");
        if (air_file.is_open()) air.load(air_file);
        ozHandle file("mission\\", "training_jet.txt", "r");
        if (!file.is_open()) return;
        jet = std::make_unique<ozObject>(file, "mission\\", geometries);
        // The flight alone: the block prepared, the stations left unarmed.
        ready = jet->aircraft.prepare(&air) == oz_ok;
    }
    ~World() {
        jet.reset();
        geometries.release_all();
    }
};

World& world() {
    static World w;
    return w;
}

// The bodies, spread over heights and headings, each with a stick of its
// own.
std::vector<std::unique_ptr<ozAviate>> make_bodies() {
    std::vector<std::unique_ptr<ozAviate>> bodies;
    ozObjectLink objects;
    objects.append(world().jet.get());
    ozRandom r(20021216);
    for (int i = 0; i < kBodies; ++i) {
        auto body = std::make_unique<ozAviate>();
        body->setup("BENCH", &objects, "TRAINING_JET", nullptr, nullptr);
        ozPosition at;
        const float heading = r.random_spread(180.0f);
        at.posture.location = ozXyz(r.random_spread(5000.0f), 1000.0f + r.random_spread(800.0f), r.random_spread(5000.0f));
        at.posture.forward = ozXyz(-approx_cos_plus_90(heading), 0.0f, approx_cos(heading));
        at.posture.up = ozXyz(0, 1, 0);
        at.posture.orthonormalize();
        set_scaled(at.dynamics.velocity, at.posture.forward, 200.0f);
        at.update_speed();
        body->enter(0x50000000u, at, nullptr, 0);
        body->elevator.set_position_middle(r.random_spread(0.3f));
        body->aileron.set_position(r.random_spread(0.2f));
        bodies.push_back(std::move(body));
    }
    objects.detach_all();
    return bodies;
}

void BM_FlightStep(benchmark::State& state) {
    if (!world().ready) {
        state.SkipWithError("the sample data's jet did not load");
        return;
    }
    auto bodies = make_bodies();
    auto start = make_bodies();
    for (auto _ : state) {
        for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->position = start[i]->position;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (auto& body : bodies) {
                ozAir air;
                const ozPosition& p = body->position;
                world().air.compute(air, p.posture.location.y, p.dynamics.speed);
                body->update(air);
                body->steer();
                body->move(body->flag());
            }
        }
        benchmark::DoNotOptimize(bodies.front()->position.posture.location.x);
    }
}

// The plain integrator: one record of floats a body.
struct PlainBody {
    float x, y, z;
    float vx, vy, vz;
    float fx, fy, fz;
    float ux, uy, uz;
    float pitch;
};

void BM_PlainEuler(benchmark::State& state) {
    std::vector<PlainBody> bodies(kBodies), start(kBodies);
    ozRandom r(20021216);
    for (PlainBody& b : start) {
        const float heading = r.random_spread(3.14159f);
        b = {r.random_spread(5000.0f), 1000.0f + r.random_spread(800.0f), r.random_spread(5000.0f),
             std::sin(heading) * 200.0f, 0.0f, std::cos(heading) * 200.0f,
             std::sin(heading), 0.0f, std::cos(heading),
             0.0f, 1.0f, 0.0f, r.random_spread(0.01f)};
    }
    const float dt = 1.0f / 32.0f;
    for (auto _ : state) {
        bodies = start;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (PlainBody& b : bodies) {
                const float speed = std::sqrt(b.vx * b.vx + b.vy * b.vy + b.vz * b.vz);
                const float inv = speed > 0.0f ? 1.0f / speed : 0.0f;
                const float dx = b.vx * inv, dy = b.vy * inv, dz = b.vz * inv;
                const float attack = -(dx * b.ux + dy * b.uy + dz * b.uz);
                const float lift = attack * speed * 0.5f, drag = 0.02f * speed + 0.05f * std::fabs(lift);
                b.vx += (8.0f * b.fx + lift * b.ux - drag * dx) * dt;
                b.vy += (8.0f * b.fy + lift * b.uy - drag * dy - 10.0f) * dt;
                b.vz += (8.0f * b.fz + lift * b.uz - drag * dz) * dt;
                b.fx += b.pitch * b.ux + 0.01f * dx;
                b.fy += b.pitch * b.uy + 0.01f * dy;
                b.fz += b.pitch * b.uz + 0.01f * dz;
                const float f = 1.0f / std::sqrt(b.fx * b.fx + b.fy * b.fy + b.fz * b.fz);
                b.fx *= f;
                b.fy *= f;
                b.fz *= f;
                b.x += b.vx * dt;
                b.y += b.vy * dt;
                b.z += b.vz * dt;
            }
        }
        benchmark::DoNotOptimize(bodies.front().x);
    }
}

BENCHMARK(BM_FlightStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEuler)->Unit(benchmark::kMillisecond);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    // The sample data set is read from the project's data folder.
    if (const char* data = std::getenv("OZ_BENCH_DATA")) {
        if (chdir(data) != 0) std::fprintf(stderr, "cannot enter %s\n", data);
    } else if (chdir(OZ_SOURCE_DATA "/..") != 0) {
        std::fprintf(stderr, "cannot enter the project's folder\n");
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double engine = reporter.times["BM_FlightStep"], plain = reporter.times["BM_PlainEuler"];
    if (engine > 0 && plain > 0)
        std::printf("%d bodies: flight step %.3f ms a frame, plain Euler %.3f ms a frame, ratio %.2f (goal <= 2 ms)\n",
                    kBodies, engine / kFrames, plain / kFrames, engine / plain);
    benchmark::Shutdown();
    return 0;
}
