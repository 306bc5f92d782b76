// The flight step of many bodies: 1,000 aircraft of the training mission's
// jet, each with its own attitude and stick, flown for 320 frames (10 s) the
// way the subject pass flies them (the air state at the body's height and
// speed, the flight step, the steering step, the move step). Beside them the
// same work written plainly over records of floats: the same air tables
// looked up, the same engine band and fuel, lift, drag (with the same drag
// relief), thrust, gravity and thrust limit, the same turn of the axes and
// the same move, with the library's square root in place of the table root.
// Printed: the cost per frame of each, their ratio, and how far the two
// fleets lie apart after the run (the roots' difference alone).
//
//   build/<config>/bench/oz_aviate_bench [--benchmark_repetitions=N]
//
// Goal: at most 2 ms per frame for 1,000 bodies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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

// One frame of the bodies as the subject pass flies them.
void fly_frame(std::vector<std::unique_ptr<ozAviate>>& bodies) {
    for (auto& body : bodies) {
        ozAir air;
        const ozPosition& p = body->position;
        world().air.compute(air, p.posture.location.y, p.dynamics.speed);
        body->update(air);
        body->steer();
        body->move(body->flag());
    }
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
        for (int frame = 0; frame < kFrames; ++frame) fly_frame(bodies);
        benchmark::DoNotOptimize(bodies.front()->position.posture.location.x);
    }
}

// ---- the same work, plain ----

// What all bodies share: the jet's constants and the air tables.
struct PlainJet {
    float lift, rate, stabilize, drag, per_mass, relief;
    float s0, s1, thrust_low, thrust_high, ram, throttle, fuel_low;
    struct Band {
        float start, rate, consumption;
    } military, afterburner;
    // Air rows: a², a²/b², 1/(340 a b); mach rows: m1, m2.
    std::vector<float> air, mach;
    float air_first, air_reciprocal, mach_first, mach_reciprocal;
};

struct PlainBody {
    float x, y, z, vx, vy, vz, dx, dy, dz, speed;
    float fx, fy, fz, ux, uy, uz, sx, sy, sz;
    float thrust, fuel, elevator, aileron, rudder;
};

PlainJet g_jet;

// Row i and i + 1 of a table of `width` floats a row, mixed at the key.
const float* plain_lookup(const std::vector<float>& table, int width, float first, float reciprocal, float key,
                          float* out) {
    const int n = int(table.size()) / width;
    if (n == 0) {
        // No rows: the default row (air 1, 1, 1/340; mach 1, 1).
        for (int k = 0; k < width; ++k) out[k] = width == 3 && k == 2 ? 1.0f / 340.0f : 1.0f;
        return out;
    }
    const float t = (key - first) * reciprocal;
    int i = t >= float(n) ? n - 1 : t > 0.0f ? int(t) : 0;
    const int j = i + 1 < n ? i + 1 : n - 1;
    const float w = i == j ? 0.0f : t - float(i);
    for (int k = 0; k < width; ++k)
        out[k] = (1.0f - w) * table[size_t(i * width + k)] + w * table[size_t(j * width + k)];
    return out;
}

float band_approach(const PlainJet::Band& band, float x, float target) {
    if (x - band.rate > target) return x - band.rate;
    if (x + band.rate < target) return x + band.rate;
    return target;
}

void plain_frame(PlainBody& b) {
    const PlainJet& j = g_jet;
    // The air state at the body's height and speed.
    float air[3], mach_row[2];
    plain_lookup(j.air, 3, j.air_first, j.air_reciprocal, b.y, air);
    const float mach = b.speed * air[2];
    plain_lookup(j.mach, 2, j.mach_first, j.mach_reciprocal, mach, mach_row);
    const float lift_factor = air[0] * mach * mach_row[0];
    const float drag_factor = air[1] * mach * mach_row[1];
    const float engine_air = air[0] + lift_factor;
    // The engine follows the throttle through its band and burns fuel.
    if (j.ram == 0.0f) {
        b.thrust = std::clamp(j.throttle, j.thrust_low, j.thrust_high);
    } else if (b.fuel <= 0.0f) {
        b.fuel = 0.0f;
        b.thrust = 0.0f;
    } else {
        const float limit = j.throttle * std::min(j.ram, engine_air);
        float burn;
        if (!(j.afterburner.start != 0.0f && j.afterburner.start <= b.thrust)) {
            b.thrust = std::clamp(band_approach(j.military, b.thrust, limit), j.thrust_low, j.thrust_high);
            burn = b.thrust * j.military.consumption;
        } else {
            b.thrust = std::clamp(band_approach(j.afterburner, b.thrust, limit), j.thrust_low, j.thrust_high);
            burn = j.afterburner.start * j.military.consumption +
                   (b.thrust - j.afterburner.start) * j.afterburner.consumption;
        }
        b.fuel = std::max(j.fuel_low, b.fuel - burn * 0.03125f);
    }
    // Thrust, lift, drag and gravity; then the speed and its limit.
    const float attack = -(b.dx * b.ux + b.dy * b.uy + b.dz * b.uz);
    const float l = attack * j.lift * lift_factor * j.per_mass;
    const float t = b.thrust * j.per_mass;
    const float d = -(j.drag * drag_factor * j.per_mass) - j.rate * std::fabs(l) + j.relief * l * attack;
    b.vx += t * b.fx + l * b.ux + d * b.dx;
    b.vy += t * b.fy + l * b.uy + d * b.dy - 0.3125f;
    b.vz += t * b.fz + l * b.uz + d * b.dz;
    b.speed = std::sqrt(b.vx * b.vx + b.vy * b.vy + b.vz * b.vz);
    const float inverse = b.speed > 0.0f ? 1.0f / b.speed : 0.0f;
    b.dx = b.vx * inverse, b.dy = b.vy * inverse, b.dz = b.vz * inverse;
    if (b.speed > j.s0) {
        const float q = j.s1 == j.s0 ? 0.0f : (j.s1 - b.speed) / (j.s1 - j.s0);
        const float h = 0.5f * std::clamp(q, -1.0f, 1.0f);
        b.thrust = (0.5f - h) * j.thrust_low + (0.5f + h) * j.thrust_high;
    }
    // The surfaces turn the axes, which are made square again.
    const float e = b.elevator * j.per_mass, r = b.rudder * j.per_mass, a = b.aileron * j.per_mass;
    const float s = j.stabilize * j.per_mass;
    b.fx += s * b.dx + e * b.ux + r * b.sx;
    b.fy += s * b.dy + e * b.uy + r * b.sy;
    b.fz += s * b.dz + e * b.uz + r * b.sz;
    b.ux += a * b.sx, b.uy += a * b.sy, b.uz += a * b.sz;
    b.sx = b.uy * b.fz - b.uz * b.fy, b.sy = b.uz * b.fx - b.ux * b.fz, b.sz = b.ux * b.fy - b.uy * b.fx;
    const float nf = 1.0f / std::sqrt(b.fx * b.fx + b.fy * b.fy + b.fz * b.fz);
    b.fx *= nf, b.fy *= nf, b.fz *= nf;
    const float ns = 1.0f / std::sqrt(b.sx * b.sx + b.sy * b.sy + b.sz * b.sz);
    b.sx *= ns, b.sy *= ns, b.sz *= ns;
    b.ux = b.fy * b.sz - b.fz * b.sy, b.uy = b.fz * b.sx - b.fx * b.sz, b.uz = b.fx * b.sy - b.fy * b.sx;
    // The move.
    b.x += b.vx * 0.03125f, b.y += b.vy * 0.03125f, b.z += b.vz * 0.03125f;
}

// The plain fleet as the engine's bodies start, and the shared constants.
std::vector<PlainBody> plain_bodies(const std::vector<std::unique_ptr<ozAviate>>& engine) {
    const ozAviate& first = *engine.front();
    const ozAircraftConstans* c = first.constants();
    const ozEngine& motor = first.engine;
    g_jet = PlainJet{};
    g_jet.lift = c ? c->lift.get() : 0.0f;
    g_jet.rate = c ? c->rate.get() : 0.0f;
    g_jet.stabilize = c ? c->stabilize.get() : 0.0f;
    g_jet.s0 = c ? c->thermodynamic_limit.x : 0.0f;
    g_jet.s1 = c ? c->thermodynamic_limit.y : 0.0f;
    g_jet.drag = first.drag.get();
    g_jet.per_mass = first.frame_per_mass;
    g_jet.relief = first.drag_hook() == rookie_drag_relief    ? 0.8f
                   : first.drag_hook() == veteran_drag_relief ? 0.4f
                                                              : 0.0f;
    g_jet.thrust_low = motor.thrust.low();
    g_jet.thrust_high = motor.thrust.high();
    g_jet.ram = motor.ram.get();
    g_jet.throttle = motor.throttle.get();
    g_jet.fuel_low = motor.fuel.low();
    g_jet.military = {motor.military.start, motor.military.rate, motor.military.consumption};
    g_jet.afterburner = {motor.afterburner.start, motor.afterburner.rate, motor.afterburner.consumption};
    const ozAirData& air = world().air;
    for (int i = 0; i < air.air_factors.count(); ++i) {
        const ozAirFactor* row = air.air_factors.at(i);
        g_jet.air.insert(g_jet.air.end(), {row->a2, row->ratio, row->inverse_sound});
    }
    for (int i = 0; i < air.mach_factors.count(); ++i)
        g_jet.mach.insert(g_jet.mach.end(), {air.mach_factors.at(i)->m1, air.mach_factors.at(i)->m2});
    g_jet.air_first = air.air_factors.first, g_jet.air_reciprocal = air.air_factors.reciprocal;
    g_jet.mach_first = air.mach_factors.first, g_jet.mach_reciprocal = air.mach_factors.reciprocal;
    std::vector<PlainBody> bodies;
    for (const auto& e : engine) {
        const ozPosition& p = e->position;
        const ozPosture& q = p.posture;
        const ozXyz& v = p.dynamics.velocity;
        const ozXyz& d = p.dynamics.direction;
        bodies.push_back({q.location.x, q.location.y, q.location.z, v.x, v.y, v.z, d.x, d.y, d.z,
                          p.dynamics.speed, q.forward.x, q.forward.y, q.forward.z, q.up.x, q.up.y, q.up.z,
                          q.side.x, q.side.y, q.side.z, e->engine.thrust.get(), e->engine.fuel.get(),
                          e->elevator.get(), e->aileron.get(), e->rudder.get()});
    }
    return bodies;
}

void BM_PlainFlightStep(benchmark::State& state) {
    if (!world().ready) {
        state.SkipWithError("the sample data's jet did not load");
        return;
    }
    const std::vector<PlainBody> start = plain_bodies(make_bodies());
    std::vector<PlainBody> bodies;
    for (auto _ : state) {
        bodies = start;
        for (int frame = 0; frame < kFrames; ++frame)
            for (PlainBody& b : bodies) plain_frame(b);
        benchmark::DoNotOptimize(bodies.front().x);
    }
}

// Both fleets flown the whole run from the same start: the largest distance
// between a body and its plain twin, and the longest way flown.
void compare_fleets(double* apart, double* flown) {
    auto engine = make_bodies();
    std::vector<PlainBody> plain = plain_bodies(engine);
    std::vector<ozXyz> start;
    for (const auto& body : engine) start.push_back(body->position.posture.location);
    for (int frame = 0; frame < kFrames; ++frame) {
        fly_frame(engine);
        for (PlainBody& b : plain) plain_frame(b);
    }
    *apart = *flown = 0;
    for (size_t i = 0; i < engine.size(); ++i) {
        const ozXyz& at = engine[i]->position.posture.location;
        *apart = std::max(*apart, std::hypot(double(at.x) - plain[i].x, double(at.y) - plain[i].y,
                                             double(at.z) - plain[i].z));
        *flown = std::max(*flown, std::hypot(double(at.x) - start[i].x, double(at.y) - start[i].y,
                                             double(at.z) - start[i].z));
    }
}

BENCHMARK(BM_FlightStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFlightStep)->Unit(benchmark::kMillisecond);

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
    const double engine = reporter.times["BM_FlightStep"], plain = reporter.times["BM_PlainFlightStep"];
    if (world().ready) {
        double apart = 0, flown = 0;
        compare_fleets(&apart, &flown);
        std::printf("after %d frames the fleets lie at most %.2f m apart, over up to %.0f m flown\n", kFrames,
                    apart, flown);
    }
    if (engine > 0 && plain > 0) {
        std::printf("%d bodies: flight step %.3f ms a frame, the same work plain %.3f ms a frame, ratio %.2f\n",
                    kBodies, engine / kFrames, plain / kFrames, engine / plain);
        print_verdict("flight step of 1,000 bodies", engine / kFrames, 2.0, "ms a frame");
    }
    benchmark::Shutdown();
    return 0;
}
