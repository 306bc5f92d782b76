// The two aircraft of the sample data, LANCE and MANTIS, read from the data
// folder and flown by the flight model on the training mission's air: both
// load as one textured part with their stations and every line of their
// files taken; both hold their height on the trim, in the computer pilot's
// banked turns and in its climbs; and they keep the handling that sets them
// apart (MANTIS faster and climbing better, LANCE turning tighter).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/ozAviate.h"
#include "foundation/ozGeom.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozObj.h"
#include "support/ozTestSupport.h"

namespace {

std::string sample(const std::string& name) {
    std::ifstream in(std::string(OZ_TEST_DATA) + "/../../data/public/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kFiles[] = {"lance.txt",  "lance_body.txt",  "lance_geometry.txt",
                              "mantis.txt", "mantis_body.txt", "mantis_geometry.txt"};

// The aircraft's files and the training air copied into a scratch data set,
// both objects read from it and prepared for flight (or left as read).
struct Hangar {
    ozTestDirectory dir;
    ozTestLog log;
    ozGeometrys geometries;
    ozObjectLink objects;
    ozAirData air;

    explicit Hangar(bool prepared = true) {
        for (const char* name : kFiles)
            dir.write(std::string("data/public/aircraft/") + name, sample(std::string("aircraft/") + name));
        dir.write("data/public/mission/training_air.txt", sample("mission/training_air.txt"));
        ozHandle air_file("mission\\", "training_air.txt", "r");
        air.load(air_file);
        for (const char* name : {"lance.txt", "mantis.txt"}) {
            ozHandle file("aircraft\\", name, "r");
            auto* o = new ozObject(file, "", geometries);
            objects.append(o);
            if (prepared) o->aircraft.prepare(&air);
        }
    }
    ~Hangar() {
        objects.release_all();
        geometries.release_all();
    }
};

// One body of the object, level at the speed and height, flown frame by
// frame as the subject pass flies it.
struct Flight {
    ozAviate body;
    const ozAirData& air;

    Flight(Hangar& h, const char* object, float speed, float height) : air(h.air) {
        body.setup("TEST", &h.objects, object, nullptr, nullptr);
        ozPosition at;
        at.posture.location = ozXyz(0.0f, height, 0.0f);
        at.posture.forward = ozXyz(0, 0, 1);
        at.posture.up = ozXyz(0, 1, 0);
        at.posture.orthonormalize();
        set_scaled(at.dynamics.velocity, at.posture.forward, speed);
        at.update_speed();
        // Of the other side ("@blood"): no difficulty eases its drag.
        body.enter(0x70000000u, at, nullptr, 0);
    }
    ~Flight() { body.setdown(); }

    float height() const { return body.position.posture.location.y; }
    float speed() const { return body.position.dynamics.speed; }
    // The heading of the flight path in degrees, clockwise from +z.
    float heading() const {
        const ozXyz& d = body.position.dynamics.direction;
        return std::atan2(d.x, d.z) * 57.29578f;
    }
    ozAir air_state() const {
        ozAir a;
        air.compute(a, height(), speed());
        return a;
    }
    // Frames with the controls that `steer` sets before each.
    template <class Steer>
    void fly(int frames, Steer steer) {
        for (int i = 0; i < frames; ++i) {
            const ozAir a = air_state();
            steer(a);
            body.update(a);
            body.steer();
            body.move(body.flag());
        }
    }
};

struct Expected {
    const char* object;
    const char* file;
    int32_t kinds[3];
    const char* weapons[3];
};
const Expected kAircraft[] = {
    {"LANCE", "lance.txt", {ozk_gun, ozk_primary, ozk_secondary}, {"GUN", "AAM", "AGM"}},
    {"MANTIS", "mantis.txt", {ozk_gun, ozk_primary, ozk_primary}, {"GUN", "AAM", "AAM"}},
};

TEST(SampleAircraft, EachLoadsAsATexturedPartWithItsStations) {
    Hangar h;
    EXPECT_FALSE(is_global_failure());
    for (const Expected& e : kAircraft) {
        SCOPED_TRACE(e.object);
        ozObject* o = h.objects.find(e.object);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->parts.count(), 1);
        const ozPart* body = o->parts.first();
        ASSERT_TRUE(body->is_marked());
        ozGeometry* g = body->geometry();
        ASSERT_NE(g, nullptr);
        // Mapped, not filled: every surface takes the skin through a map.
        EXPECT_NE(g->flag.get() & oz_geometry_shape_mask, oz_geometry_fill);
        EXPECT_EQ(g->count(ozk_map), 2);
        EXPECT_EQ(g->count(ozk_visible), g->count(ozk_surface));
        // The box the camera and the hits use holds the whole airframe.
        ozArea shape;
        ASSERT_EQ(o->bounds(shape), oz_ok);
        const ozArea& box = o->constants.box;
        EXPECT_TRUE(box.contains(shape.p0) && box.contains(shape.p1));

        ASSERT_EQ(o->hardpoints.count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(o->hardpoints.at(i)->kind(), e.kinds[i]) << i;
            EXPECT_STREQ(o->hardpoints.at(i)->name(), e.weapons[i]) << i;
        }
    }
    // Nothing was reported while they were read.
    EXPECT_EQ(h.log.lines().size(), 0u) << h.log.text();
}

// A misspelt record is skipped without a word by the object reader: every
// record line of the files must come back when the object is written.
TEST(SampleAircraft, EveryLineOfTheirFilesIsTaken) {
    Hangar h(false);
    for (const Expected& e : kAircraft) {
        SCOPED_TRACE(e.object);
        ozObject* o = h.objects.find(e.object);
        ASSERT_NE(o, nullptr);
        std::filesystem::create_directories("data/private/aircraft");
        {
            ozSaveHandle handle("aircraft", "written.txt");
            ASSERT_EQ(o->save(handle), oz_ok);
            ASSERT_EQ(handle.close(), oz_ok);
        }
        const std::string written = h.dir.read("data/private/aircraft/written.txt");
        std::istringstream source(sample(std::string("aircraft/") + e.file));
        std::string line;
        while (std::getline(source, line)) {
            if (line.empty() || line[0] == '#' || line.rfind("path:", 0) == 0 || line.rfind("part_filename:", 0) == 0)
                continue;
            EXPECT_NE(written.find(line + "\n"), std::string::npos) << "not taken: " << line << "\n" << written;
        }
    }
}

TEST(SampleAircraft, BothHoldTheirHeightOnTheTrimAndUnderTheComputerPilot) {
    Hangar h;
    for (const Expected& e : kAircraft) {
        SCOPED_TRACE(e.object);
        // The stick and the throttle centred, 20 s at 200 m/s.
        {
            Flight f(h, e.object, 200.0f, 1000.0f);
            f.fly(32 * 20, [&](const ozAir&) {
                f.body.elevator.set_position_middle(0.0f);
                f.body.engine.set_throttle(0.0f);
            });
            EXPECT_NEAR(f.height(), 1000.0f, 150.0f);
            EXPECT_GT(f.speed(), 180.0f);
        }
        // The computer pilot's banked turns both ways at the height held,
        // at the speed it keeps: a good part of a circle, no dive.
        for (float roll : {0.9f, -0.9f}) {
            Flight f(h, e.object, 220.0f, 1500.0f);
            float lowest = 1500.0f, turned = 0.0f, last = f.heading();
            f.fly(32 * 20, [&](const ozAir& a) {
                f.body.control(a, 1500.0f, roll);
                f.body.hold_speed(a, 340.0f);
                turned += std::remainder(f.heading() - last, 360.0f);
                last = f.heading();
                lowest = std::fmin(lowest, f.height());
            });
            EXPECT_GT(turned * roll, 120.0f) << roll;
            EXPECT_GT(lowest, 1250.0f) << roll;
        }
        // Its climbs and descents end near the height asked for.
        for (float target : {3000.0f, 500.0f}) {
            Flight f(h, e.object, 220.0f, 1500.0f);
            float lowest = 1500.0f;
            f.fly(32 * 40, [&](const ozAir& a) {
                f.body.climb_to(a, target);
                f.body.hold_speed(a, 340.0f);
                lowest = std::fmin(lowest, f.height());
            });
            EXPECT_NEAR(f.height(), target, 200.0f) << target;
            EXPECT_GT(lowest, std::fmin(target, 1500.0f) - 200.0f) << target;
        }
    }
}

TEST(SampleAircraft, MantisIsFasterAndClimbsBetterLanceTurnsTighter) {
    Hangar h;
    struct Handling {
        float energy, climbed, turned;
    };
    std::vector<Handling> handling;
    for (const Expected& e : kAircraft) {
        Handling m{};
        // Half a minute at full throttle, the stick centred: the height
        // and speed gained, as the height they are worth.
        {
            Flight f(h, e.object, 200.0f, 1000.0f);
            f.fly(32 * 30, [&](const ozAir&) {
                f.body.elevator.set_position_middle(0.0f);
                f.body.engine.set_throttle(1.0f);
            });
            m.energy = f.height() + f.speed() * f.speed() / 20.0f - (1000.0f + 2000.0f);
        }
        // 40 s of climb at full throttle.
        {
            Flight f(h, e.object, 220.0f, 1000.0f);
            f.fly(32 * 40, [&](const ozAir& a) {
                f.body.climb_to(a, 9000.0f);
                f.body.engine.set_throttle(1.0f);
            });
            m.climbed = f.height() - 1000.0f;
        }
        // 5 s of full stick on its side from 130 m/s.
        {
            Flight f(h, e.object, 130.0f, 2000.0f);
            f.body.position.posture.up = ozXyz(1, 0, 0);
            f.body.position.posture.orthonormalize();
            f.fly(32 * 5, [&](const ozAir&) {
                f.body.elevator.set_position_middle(1.0f);
                f.body.engine.set_throttle(1.0f);
            });
            m.turned = f.heading();
        }
        handling.push_back(m);
    }
    const Handling& lance = handling[0];
    const Handling& mantis = handling[1];
    EXPECT_GT(mantis.energy, lance.energy + 1000.0f);
    EXPECT_GT(mantis.climbed, lance.climbed + 500.0f);
    EXPECT_GT(lance.turned, mantis.turned + 8.0f);
    // Both still fly well: fast, climbing and turning.
    EXPECT_GT(lance.energy, 1000.0f);
    EXPECT_GT(lance.climbed, 2000.0f);
    EXPECT_GT(mantis.turned, 50.0f);
}

}  // namespace
