// One frame of a fight over a ground field: K subjects (half on each side)
// that sense each other and fly, with bullets (about ten per subject: a
// third of the subjects hold their guns at an opponent) and missiles (one
// in the air for every fourth subject) moved and judged against the field,
// the obstacles and their targets. Beside it the same work with every
// question asked by brute force: the bodies and the missiles flown by the
// same flight model (copies of their aircraft), every pair of subjects
// sensed by exact distance and angles, every body's path and every bullet
// and missile judged against every subject and the ground by a direct grid
// lookup. What only the engine does on top (markers, reports, firing and
// launching, the weapons' lists) is small beside that. Printed: the cost
// per frame of each for 10, 100, 200 and 1,000 subjects, their ratio, and
// how the cost grows per tenfold subjects.
//
//   build/<config>/bench/oz_combat_bench [--benchmark_repetitions=N]
//
// Goal: 200 subjects with their bullets in at most 4 ms per frame; growth
// no worse than quadratic (at most 100 times per tenfold subjects).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozObj.h"
#include "ozBenchRatio.h"

namespace {

// The field: 8 x 8 parts of 8 x 8 cells of 100 units, gentle hills.
constexpr int kParts = 8, kCells = 8;
constexpr float kSpacing = 100.0f;
constexpr float kSide = kParts * kCells * kSpacing;
constexpr int kWarmFrames = 70;

float ground_height(float x, float z) { return 40.0f + 30.0f * std::sin(x * 0.002f) * std::cos(z * 0.0017f); }

const char kJet[] =
    "name: JET\nflag: @air\nbox:\t-4 0 -3\t4 2 6\nradar:\t0.6 0.5 3000\nFCS:\t0.4 0.4 2500\n"
    "maximum_lock_on:\t4\nlife: 100\nlift:\t3000000\nrate:\t0.05\nstabilize:\t6000\ndrag:\t20000\n"
    "weight: 0 9000 12000\nram: 0\nthrottle: 0 40000 80000\nthrust: 0 40000 80000\n"
    "elevator: -3000 300 3000\nrudder: -1500 0 1500\naileron: -9000 0 9000\n"
    "hardpoint_array: 2\n\t@gun\t0 0 7\tGUN 1000\t0 1\t0 0 1\n\t@primary\t0 -1 0\tAAM 1000\t0 0.5\t0 0 1\n";
const char kGun[] = "name: GUN\nlife: 2\nthrottle: 0 1000 1000\nFCS:\t0 0 1500\n";
const char kAam[] =
    "name: AAM\nflag: @air\nbox:\t-0.2 -0.2 -1.5\t0.2 0.2 1.5\nFCS:\t0.5 0.5 4000\ncoefficient:\t1 1 1\n"
    "lift:\t60000\nrate:\t0.02\nstabilize:\t60\nweight: 0 100 100\ndrag:\t100\nlife: 12\nram: 0\n"
    "elevator: -200 0 200\nrudder: -200 0 200\nthrottle: 0 6000 16000\nthrust: 0 0 16000\n";

void write(const std::string& name, const std::string& text) {
    if (FILE* f = std::fopen(name.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

// A fight of k subjects on the field, built in a scratch folder.
struct Fight {
    ozGeometrys geometries;
    ozObjectLink objects, loaded;
    ozTextureLink textures;
    ozObject* ground = nullptr;
    ozAirData air;
    std::vector<ozSubject*> subjects;
    int32_t frame = 0;
    int k;

    explicit Fight(int count) : k(count) {
        write("data/public/jet.txt", kJet);
        write("data/public/gun.txt", kGun);
        write("data/public/aam.txt", kAam);
        for (const char* name : {"gun.txt", "aam.txt"}) {
            ozHandle h("", name, "r");
            loaded.append(new ozObject(h, "", geometries));
        }
        ozHandle jet_file("", "jet.txt", "r");
        auto* jet = new ozObject(jet_file, "", geometries);
        objects.append(jet);
        jet->arm(&loaded, &air);

        ground = new ozObject("ground", kParts * kParts, kCells + 1, kCells + 1, geometries);
        int32_t p = 0;
        for (ozPart* part = ground->parts.first(); part; part = ozPartLink::next_of(part), ++p) {
            ozPointArray* points = part->geometry()->point_arrays.first();
            const int pj = p / kParts, pi = p % kParts;
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i) {
                    const float x = (pj * kCells + j) * kSpacing, z = (pi * kCells + i) * kSpacing;
                    points->at((kCells + 1) * j + i)->position = ozXyz(x, ground_height(x, z), z);
                }
        }
        auto* field = new ozField();
        field->scan("field:\t0 0 -10 3000 0\t8 8 100\n");
        g_hit.setup(field, nullptr, ground, ground_contact, ozActive::obstacle_destroyed);
        g_arms.start(nullptr, &air);

        g_controll.difficulty = oz_ace;
        g_controll.weapon_load_factor = 10;
        for (int n = 0; n < k; ++n) {
            const bool blue = n % 2 == 0;
            // Two lines facing each other across the middle of the field.
            const float x = 200.0f + float((n / 2) % 40) * (kSide - 400.0f) / 40.0f;
            const float z = kSide * 0.5f + (blue ? -700.0f : 700.0f) + float(n / 80) * 20.0f;
            const float y = 600.0f + float(n % 7) * 60.0f;
            char text[512];
            std::snprintf(text, sizeof text,
                          "name: S%d\nflag: %s\nposition:\t%f %f %f\t\t0 0 %d\t\t0 0 %d\t\t0 1 0\nobject_name: JET\n", n,
                          blue ? "@cobalt" : "@blood", double(x), double(y), double(z), blue ? 150 : -150,
                          blue ? 1 : -1);
            const std::string file = "s" + std::to_string(n) + ".txt";
            write("data/public/" + file, text);
            ozHandle h("", file.c_str(), "r");
            auto* s = new ozSubject(h, "");
            g_subject.subjects.append(s);
            s->setup(nullptr, nullptr, &objects, &textures);
            s->enter(0);
            subjects.push_back(s);
        }
    }
    ~Fight() {
        g_arms.stop();
        for (ozSubject* s : subjects) {
            s->leave();
            s->setdown();
        }
        g_subject.subjects.release_all();
        g_hit.setdown();
        delete ground;
        objects.release_all();
        loaded.release_all();
        geometries.release_all();
    }

    // The opponent across from subject n.
    ozSubject* opponent(int n) const { return subjects[size_t(n % 2 == 0 ? (n + 1) % k : n - 1)]; }

    // One frame: every subject senses and flies, a third of them fire, the
    // missiles are kept in the air, the weapons move and are judged.
    void step() {
        ++frame;
        g_controll.frame_counter = frame;
        for (int n = 0; n < k; ++n) {
            ozSubject* s = subjects[size_t(n)];
            s->exec(frame);
            if (!s->is_entered() || !s->active.armaments) continue;
            ozSubject* o = opponent(n);
            if (n % 3 == 0) s->active.armaments->fire(&s->active, &o->active);
            if (n % 4 == 1 && !s->active.armaments->missile(0)->orbit.in_flight()) {
                ozMemoEntry entry{&o->active, 0.0f, 0};
                s->active.armaments->launch(&s->active, &entry, &o->active);
            }
        }
        g_arms.exec();
        g_arms.hit();
    }

    // Keep everybody flying and armed: the fallen are set back into the
    // air, the guns and missiles filled again.
    void revive() {
        for (ozSubject* s : subjects) {
            if (!s->is_entered() || s->active.is_down()) {
                s->leave();
                s->enter(0);
            }
            if (ozArmaments* a = s->active.armaments) {
                if (a->gun(0)) a->gun(0)->shots = 10000;
                if (a->missile(0)) a->missile(0)->missiles = 10000;
            }
        }
    }

    int bullets() const {
        int n = 0;
        for (ozTrajectory* t = g_arms.trajectories.first(); t; t = ozTrajectoryLink::next_of(t)) n += t->count();
        return n;
    }
    int missiles() const { return g_arms.orbits.count(); }
};

// Where the baseline keeps its own copy of the bodies and the queries.
struct Plain {
    struct Body {
        double p[3], f[3], u[3], s[3];
        int side;
    };
    struct Shot {
        double p[3], v[3];
    };
    std::vector<Body> bodies;
    std::vector<Shot> shots;
    std::vector<float> heights;
    // Copies of the bodies' and the missiles' aircraft, flown as the engine
    // flies them.
    std::vector<std::unique_ptr<ozAircraft>> flyers, missiles;

    explicit Plain(const Fight& fight) {
        for (const ozSubject* s : fight.subjects) {
            flyers.push_back(std::make_unique<ozAircraft>());
            flyers.back()->copy_from(s->active);
            const ozPosture& q = s->active.position.posture;
            bodies.push_back({{q.location.x, q.location.y, q.location.z},
                              {q.forward.x, q.forward.y, q.forward.z},
                              {q.up.x, q.up.y, q.up.z},
                              {q.side.x, q.side.y, q.side.z},
                              int(s->flag.get() & oz_side_bit)});
        }
        for (const ozTrajectory* t = g_arms.trajectories.first(); t;
             t = ozTrajectoryLink::next_of(const_cast<ozTrajectory*>(t))) {
            for (int i = 0; i < t->count(); ++i) {
                const ozXyz h = t->head(i);
                const ozXyz& v = t->bullet(i).velocity;
                shots.push_back({{h.x, h.y, h.z}, {v.x, v.y, v.z}});
            }
        }
        for (const ozOrbit* o = g_arms.orbits.first(); o; o = ozOrbitLink::next_of(const_cast<ozOrbit*>(o))) {
            missiles.push_back(std::make_unique<ozAircraft>());
            missiles.back()->copy_from(o->body());
            const ozPosition& q = o->body().position;
            shots.push_back({{q.posture.location.x, q.posture.location.y, q.posture.location.z},
                             {q.dynamics.velocity.x / 32, q.dynamics.velocity.y / 32, q.dynamics.velocity.z / 32}});
        }
        const int n = kParts * kCells + 1;
        heights.resize(size_t(n * n));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) heights[size_t(j * n + i)] = ground_height(j * kSpacing, i * kSpacing);
    }

    double ground(double x, double z) const {
        const int n = kParts * kCells + 1;
        const double gx = std::fmin(std::fmax(x / kSpacing, 0.0), n - 1.001), gz = std::fmin(std::fmax(z / kSpacing, 0.0), n - 1.001);
        const int j = int(gx), i = int(gz);
        const double a = gx - j, b = gz - i;
        const float* h = &heights[size_t(j * n + i)];
        return (1 - a) * ((1 - b) * h[0] + b * h[1]) + a * ((1 - b) * h[n] + b * h[n + 1]);
    }

    // The same frame with the questions answered the plain way: a sum for
    // the optimiser.
    double frame() {
        double sum = 0.0;
        for (auto& a : flyers) {
            ozAir air;
            const ozPosition& p = a->position;
            if (const ozAirData* data = g_subject.air()) data->compute(air, p.posture.location.y, p.dynamics.speed);
            a->update(air);
            a->steer();
            a->move(0);
            const ozXyz& at = a->position.posture.location;
            if (at.y < ground(at.x, at.z)) sum += 1.0;
        }
        for (auto& m : missiles) {
            ozAir air;
            const ozPosition& p = m->position;
            ozAirData::compute(air, g_arms.air(), p.posture.location.y, p.dynamics.speed);
            m->update_missile(air);
            m->steer();
            m->move(0);
        }
        for (const Body& a : bodies) {
            double best_enemy = 1e30, best_sight = 1e30;
            for (const Body& b : bodies) {
                if (&a == &b) continue;
                const double d[3] = {b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]};
                const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (b.side == a.side) continue;
                const double z = d[0] * a.f[0] + d[1] * a.f[1] + d[2] * a.f[2];
                const double x = d[0] * a.s[0] + d[1] * a.s[1] + d[2] * a.s[2];
                const double y = d[0] * a.u[0] + d[1] * a.u[1] + d[2] * a.u[2];
                if (dist < best_enemy) best_enemy = dist;
                if (z > 0 && std::fabs(x) / z < 0.6 && std::fabs(y) / z < 0.5) {
                    const double m = std::fmax(std::fabs(x) / z, std::fabs(y) / z);
                    if (m < best_sight) best_sight = m;
                }
            }
            sum += best_enemy + best_sight;
        }
        for (const Shot& s : shots) {
            const double e[3] = {s.p[0] + s.v[0], s.p[1] + s.v[1], s.p[2] + s.v[2]};
            if (e[1] < ground(e[0], e[2])) sum += 1.0;
            for (const Body& b : bodies) {
                const double d[3] = {b.p[0] - e[0], b.p[1] - e[1], b.p[2] - e[2]};
                if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 400.0) sum += 1.0;
            }
        }
        return sum;
    }
};

std::map<int, Fight*> g_fights;

// The fight of k subjects; one fight at a time holds the field.
Fight& fight(int k) {
    for (auto& [other, f] : g_fights) {
        if (other != k) {
            delete f;
            f = nullptr;
        }
    }
    Fight*& f = g_fights[k];
    if (!f) {
        f = new Fight(k);
        for (int i = 0; i < kWarmFrames; ++i) {
            f->step();
            f->revive();
        }
    }
    return *f;
}

void BM_CombatFrame(benchmark::State& state) {
    Fight& f = fight(int(state.range(0)));
    for (auto _ : state) {
        f.step();
        state.PauseTiming();
        f.revive();
        state.ResumeTiming();
    }
    state.counters["bullets"] = f.bullets();
    state.counters["missiles"] = f.missiles();
}

void BM_BruteForce(benchmark::State& state) {
    Fight& f = fight(int(state.range(0)));
    Plain plain(f);
    for (auto _ : state) benchmark::DoNotOptimize(plain.frame());
    state.counters["queries"] = double(plain.shots.size());
}

BENCHMARK(BM_CombatFrame)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForce)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    // The fights are built in a scratch folder of their own.
    char folder[] = "/tmp/oz_combat_bench_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    std::system("mkdir -p data/public data/private");
    // The fight has no player, so every subject reports each frame that its
    // lock state has none; the log lines go nowhere (without a log they
    // would go to the error stream).
    g_registry.log.open_stream("/dev/null", "w");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("mean", true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto& [k, f] : g_fights) delete f;
    g_fights.clear();
    double last = 0.0;
    for (int k : {10, 100, 200, 1000}) {
        const double engine = reporter.times["BM_CombatFrame/" + std::to_string(k)];
        const double plain = reporter.times["BM_BruteForce/" + std::to_string(k)];
        if (!(engine > 0 && plain > 0)) continue;
        std::printf("%4d subjects: %.3f ms a frame, brute force %.3f ms a frame, ratio %.2f", k, engine, plain,
                    engine / plain);
        if (k == 100 || k == 1000) std::printf(", %.1f times the cost of a tenth as many", engine / last);
        std::printf("\n");
        if (k == 200) print_verdict("a frame of 200 subjects", engine, 4.0, "ms");
        if ((k == 100 || k == 1000) && last > 0) {
            const std::string what = "growth from " + std::to_string(k / 10) + " to " + std::to_string(k) + " subjects";
            print_verdict(what.c_str(), engine / last, 100.0, "times");
        }
        if (k == 10 || k == 100) last = engine;
    }
    benchmark::Shutdown();
    g_registry.log.close();
    std::string clean = std::string("rm -rf ") + folder;
    std::system(clean.c_str());
    return 0;
}
