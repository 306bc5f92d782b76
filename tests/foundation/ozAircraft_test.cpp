// The aircraft block's records, the air and mach tables and the flight
// model, checked against numbers worked out by hand from the formulas.
#include "foundation/ozAircraft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "support/ozTestSupport.h"

namespace {

// An aircraft block with its constants, read from a text and written back.
struct Block {
    Block() { aircraft.bind_constants(&constants); }

    // Every line offered to the block as the object reader does; the lines
    // nobody takes are counted.
    int read(ozTestDirectory& dir, const std::string& text) {
        dir.write("data/public/a.txt", text);
        ozHandle handle("", "a.txt", "r");
        int refused = 0;
        while (handle.read() == oz_ok) {
            if (aircraft.load(handle) != oz_ok) ++refused;
        }
        return refused;
    }
    std::string write(ozTestDirectory& dir) {
        {
            ozSaveHandle handle("", "a.txt");
            EXPECT_EQ(aircraft.save(handle), oz_ok);
            EXPECT_EQ(handle.close(), oz_ok);
        }
        return dir.read("data/private/a.txt");
    }

    ozAircraftConstans constants;
    ozAircraftInitial aircraft;
};

// Every record away from its default, as the writer writes it.
const char kFullBlock[] =
    "position:\t10 20 30\t\t0 0 100\t\t0 0 1.000505\t\t0 1.001011 0\n"
    "aileron: -2 0.5 2\n"
    "elevator: -3 0.25 4\n"
    "rudder: -1 0 1\n"
    "stabilize:\t0.5\n"
    "lift:\t3.2\n"
    "rate:\t0.125\n"
    "drag:\t0.75\n"
    "weight: 0 12 100\n"
    "life: 5\n"
    "thermodynamic_limit:\t650\t\t800\t\t7\n"
    "throttle: 0 0.5 1\n"
    "ram: 40\n"
    "thrust: 0 8 60\n"
    "fuel: 0 900 1000\n"
    "military: 1 32 0.5 mil.png 2\n"
    "afterburner: 30 64 1.5 ab.png 3\n"
    "tailpipe_array: 2\n"
    "\t-1 0 -5\t0.5 0\n"
    "\t1 0 -5\t0.5 0\n"
    "coefficient:\t2 3 4\n"
    "strike:\t6 0 0\n"
    "trail_geometry:\t0 1 2\n"
    "trail_texture_name: trail.png\n"
    "smoke_texture_name: smoke.png\n";

std::string file_text(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

TEST(AircraftRecords, DefaultsOfABlockWithoutLines) {
    Block b;
    const ozAircraft& a = b.aircraft;
    EXPECT_TRUE(equals(a.position.posture.forward, ozXyz(0, 0, 1)));
    EXPECT_TRUE(is_zero(a.position.dynamics.velocity));
    const ozTripleValue* ranged[] = {&a.aileron,         &a.elevator,      &a.rudder,     &a.weight,
                                     &a.engine.throttle, &a.engine.thrust, &a.engine.fuel};
    for (const ozTripleValue* v : ranged) {
        EXPECT_EQ(v->get(), 0.0f);
        EXPECT_EQ(v->low(), 0.0f);
        EXPECT_EQ(v->high(), 65535.0f);
    }
    EXPECT_EQ(a.engine.military.start, 0.0f);
    EXPECT_FALSE(a.engine.afterburner.has_name());
    EXPECT_EQ(a.engine.tailpipes.count(), 0);
    EXPECT_TRUE(equals(b.constants.thermodynamic_limit, ozXyz(700, 750, 0)));
    EXPECT_TRUE(equals(b.constants.coefficient, ozXyz(1, 1, 1)));
    // The default block reads back as itself, but for its axes: reading a
    // position normalises them by the table root, which makes them a little
    // longer than 1 once; from then on they stay.
    ozTestDirectory dir;
    dir.write("data/private/.keep", "");
    std::string text = b.write(dir);
    Block again;
    EXPECT_EQ(again.read(dir, text), 0);
    text = again.write(dir);
    EXPECT_NE(text.find("position:\t0 0 0\t\t0 0 0\t\t0 0 1.000505\t\t0 1.001011 0\n"), std::string::npos);
    Block third;
    EXPECT_EQ(third.read(dir, text), 0);
    EXPECT_EQ(third.write(dir), text);
}

TEST(AircraftRecords, EveryRecordReadsAndWritesBackTheSame) {
    ozTestDirectory dir;
    dir.write("data/private/.keep", "");
    ozTestLog log;
    Block b;
    EXPECT_EQ(b.read(dir, kFullBlock), 0);
    const ozAircraft& a = b.aircraft;
    EXPECT_FLOAT_EQ(a.position.posture.location.z, 30.0f);
    EXPECT_FLOAT_EQ(a.aileron.get(), 0.5f);
    // An elevator and a throttle keep low, middle and high, not a value.
    EXPECT_FLOAT_EQ(a.elevator.middle(), 0.25f);
    EXPECT_EQ(a.elevator.get(), 0.0f);
    EXPECT_FLOAT_EQ(a.engine.throttle.middle(), 0.5f);
    EXPECT_FLOAT_EQ(b.constants.stabilize.get(), 0.5f);
    EXPECT_FLOAT_EQ(a.weight.get(), 12.0f);
    EXPECT_FLOAT_EQ(b.constants.thermodynamic_limit.z, 7.0f);
    EXPECT_FLOAT_EQ(a.engine.ram.get(), 40.0f);
    EXPECT_STREQ(a.engine.military.name(), "mil.png");
    EXPECT_FLOAT_EQ(a.engine.afterburner.factor, 3.0f);
    ASSERT_EQ(a.engine.tailpipes.count(), 2);
    EXPECT_FLOAT_EQ(a.engine.tailpipes.at(1)->point.x, 1.0f);
    EXPECT_STREQ(b.constants.smoke_texture_name.text(), "smoke.png");
    EXPECT_EQ(b.write(dir), kFullBlock);
    EXPECT_EQ(log.lines().size(), 0u) << log.text();
}

TEST(AircraftRecords, LinesTheBlockRefusesOrReplaces) {
    ozTestDirectory dir;
    Block b;
    // A band line needs all five fields; a band named by the placeholder has
    // no texture; later lines of a record win, names included.
    EXPECT_EQ(b.read(dir,
                     "military: 1 2 3 only\n"
                     "afterburner: 9 1 1 @undefine 1\n"
                     "life: 3\nlife: 4\n"
                     "trail_texture_name: a.png\ntrail_texture_name: b.png\n"
                     "tailpipe_array: 1\n\t0 0 0\t1 1\ntailpipe_array: 2\n\t0 0 1\t1 1\n\t0 0 2\t1 1\n"
                     "engine: 1 2 3\n"),
              2);
    EXPECT_EQ(b.aircraft.engine.military.start, 0.0f);
    EXPECT_FALSE(b.aircraft.engine.afterburner.has_name());
    EXPECT_FLOAT_EQ(b.aircraft.engine.afterburner.start, 9.0f);
    EXPECT_FLOAT_EQ(b.aircraft.life.get(), 4.0f);
    EXPECT_STREQ(b.constants.trail_texture_name.text(), "b.png");
    ASSERT_EQ(b.aircraft.engine.tailpipes.count(), 2);
    EXPECT_FLOAT_EQ(b.aircraft.engine.tailpipes.at(1)->point.z, 2.0f);
}

TEST(AircraftRecords, TheRecordsABodyLacksToFlyOrShoot) {
    ozTestDirectory dir;
    ozTestLog log;
    const std::string controls =
        "aileron: -1 0 1\nelevator: -1 0 1\nrudder: -1 0 1\nweight: 0 1 2\nlift:\t1\nlife: 1\n";
    // A record counts as read only with every field of its line read: a
    // line with a missing or unreadable field is taken as far as it goes,
    // and the rest keep their defaults.
    Block cut;
    EXPECT_EQ(cut.read(dir, controls + "throttle: 0 1\nthrust: 0 inf 2\n"), 0);
    EXPECT_EQ(cut.aircraft.engine.thrust.high(), 65535.0f);
    EXPECT_EQ(cut.aircraft.engine.throttle.middle(), 1.0f);
    EXPECT_EQ(cut.aircraft.engine.throttle.high(), 65535.0f);
    EXPECT_EQ(cut.aircraft.missing_for_flight(), uint32_t(oz_record_throttle | oz_record_thrust));
    EXPECT_TRUE(log.has("数値(inf)は有限の値ではないため読めません"));

    // An engine that breathes air needs its fuel and its military band too.
    const struct {
        std::string text;
        uint32_t missing;
    } cases[] = {
        {"", oz_record_aileron | oz_record_elevator | oz_record_rudder | oz_record_weight | oz_record_life |
                 oz_record_throttle | oz_record_thrust | oz_record_lift},
        {controls, oz_record_throttle | oz_record_thrust},
        {controls + "throttle: 0 1 2\nthrust: 0 1 2\n", 0},
        {controls + "throttle: 0 1 2\nthrust: 0 1 2\nram: 1\n", oz_record_fuel | oz_record_military},
        {controls + "throttle: 0 1 2\nthrust: 0 1 2\nram: 1\nfuel: 0 1 1\nmilitary: 1 1 1 F 1\n", 0},
    };
    for (const auto& c : cases) {
        Block b;
        EXPECT_EQ(b.read(dir, c.text), 0) << c.text;
        EXPECT_EQ(b.aircraft.missing_for_flight(), c.missing) << c.text;
    }
    // A gun's object: the bullets' speed and life.
    Block gun;
    EXPECT_EQ(gun.read(dir, "throttle: 0 1000 1000\n"), 0);
    EXPECT_EQ(gun.aircraft.missing_for_gun(), uint32_t(oz_record_life));
    EXPECT_STREQ(ozAircraft::record_name(oz_record_life), "life");
    EXPECT_STREQ(ozAircraft::record_name(oz_record_smoke_texture_name), "smoke_texture_name");
}

TEST(AircraftRecords, ATailpipeArrayThatRunsPastTheEndFails) {
    ozTestDirectory dir;
    ozTestLog log;
    Block b;
    EXPECT_EQ(b.read(dir, "tailpipe_array: 3\n\t0 0 0\t1 1\n"), 1);
    EXPECT_TRUE(log.has("配列[1/3]の書式異常"));
}

TEST(AircraftRecords, SaveStopsAtTheFirstFailure) {
    Block b;
    b.aircraft.drag.set(std::nanf(""));
    ozTestDirectory dir;
    dir.write("data/private/.keep", "");
    ozTestLog log;
    ozSaveHandle handle("", "a.txt");
    EXPECT_TRUE(oz_failed(b.aircraft.save(handle)));
    handle.close();
    // Nothing after the failing line was written.
    EXPECT_EQ(file_text("data/private/a.txt").find("drag"), std::string::npos);
    EXPECT_NE(file_text("data/private/a.txt").find("rate:\t0\n"), std::string::npos);
}

TEST(AircraftRecords, ACopyHasTailpipesOfItsOwn) {
    ozTestDirectory dir;
    Block b;
    b.read(dir, kFullBlock);
    ozAircraft body;
    ozPosition place;
    body.engine.set_position(&place);
    body.copy_from(b.aircraft);
    ASSERT_EQ(body.engine.tailpipes.count(), 2);
    EXPECT_NE(body.engine.tailpipes.elements(), b.aircraft.engine.tailpipes.elements());
    EXPECT_EQ(body.constants(), &b.constants);
    EXPECT_EQ(body.engine.position(), &place);
    // A second copy replaces the block; a source without tailpipes empties it.
    body.copy_from(b.aircraft);
    EXPECT_EQ(body.engine.tailpipes.count(), 2);
    Block empty;
    body.copy_from(empty.aircraft);
    EXPECT_EQ(body.engine.tailpipes.count(), 0);
    body.reset_state();
    EXPECT_EQ(body.engine.output(), 0.0f);
}

// ---------------------------------------------------------------------------
// Air and mach tables

namespace {
struct Air {
    explicit Air(const std::string& text) {
        dir.write("data/public/air.txt", text);
        ozHandle handle("", "air.txt", "r");
        EXPECT_EQ(data.load(handle), oz_ok);
    }
    ozAir at(float h, float v) {
        ozAir air;
        EXPECT_EQ(data.compute(air, h, v), oz_ok);
        return air;
    }
    ozTestDirectory dir;
    ozAirData data;
};
}  // namespace

TEST(AirTables, AnEmptyFileGivesTheDefaultRows) {
    // Read, each missing table reported with the file: the bodies fly on
    // the default rows.
    ozTestLog log;
    Air air("");
    EXPECT_TRUE(log.has("大気データのファイル(data\\public\\air.txt)のair_factor_array:の表がないか欠けています"))
        << log.text();
    EXPECT_TRUE(log.has("大気データのファイル(data\\public\\air.txt)のmach_factor_array:の表がないか欠けています"));
    EXPECT_EQ(log.lines().size(), 2u) << log.text();
    const ozAir a = air.at(5000.0f, 340.0f);
    EXPECT_FLOAT_EQ(a.mach, float(340.0 * 0.0029411765));
    EXPECT_FLOAT_EQ(a.lift_factor, a.mach);
    EXPECT_FLOAT_EQ(a.drag_factor, a.mach);
    EXPECT_FLOAT_EQ(a.engine_air, float(1.0 + a.mach));
    ozAir untouched;
    untouched.mach = 7.0f;
    EXPECT_EQ(ozAirData::compute(untouched, nullptr, 0.0f, 100.0f), oz_unknown);
    EXPECT_EQ(untouched.mach, 7.0f);
}

TEST(AirTables, LookupOnRowsBetweenAndBeyond) {
    // The mach table first: the tables may stand in either order.
    Air air(
        "mach_factor_array:\t2 0 1\n\t1 1\n\t3 5\n"
        "# a note\nother: 1\n"
        "air_factor_array:\t3 0 1000\n\t1 1 0.4\n\t0.5 1 0.4\n\t0.001 2 0.4\n");
    ozAirFactor r;
    air.data.air_factors.lookup(0.0f, r);
    EXPECT_FLOAT_EQ(r.a2, 1.0f);
    air.data.air_factors.lookup(500.0f, r);  // halfway: the mean of the stored values
    EXPECT_FLOAT_EQ(r.a2, 0.625f);
    EXPECT_FLOAT_EQ(r.inverse_sound, float((0.0029411765 + 0.0029411765 / 0.5) / 2));
    air.data.air_factors.lookup(-1000.0f, r);  // below the first key: the line goes on
    EXPECT_FLOAT_EQ(r.a2, 1.75f);
    air.data.air_factors.lookup(1e9f, r);  // past the last row: the last row
    EXPECT_FLOAT_EQ(r.a2, 0.0001f);
    EXPECT_FLOAT_EQ(r.b2, 4.0f);
    ozMachFactor q;
    air.data.mach_factors.lookup(0.25f, q);
    EXPECT_FLOAT_EQ(q.m1, 1.5f);
    EXPECT_FLOAT_EQ(q.m2, 2.0f);

    // At 1000 (row 1: a = 0.5, b = 1) and 340 units per second.
    const ozAir a = air.at(1000.0f, 340.0f);
    const float mach = float(340.0 * double(float(0.0029411765 / 0.5)));
    EXPECT_FLOAT_EQ(a.mach, mach);
    ozMachFactor m;
    air.data.mach_factors.lookup(mach, m);
    EXPECT_FLOAT_EQ(a.lift_factor, float(0.25 * mach * m.m1));
    EXPECT_FLOAT_EQ(a.drag_factor, float(0.25 * mach * m.m2));
    EXPECT_FLOAT_EQ(a.engine_air, float(0.25 + a.lift_factor));

    // a below 0.01 is taken as 0.01 and written back as 0.01.
    air.dir.write("data/private/.keep", "");
    {
        ozSaveHandle handle("", "air.txt");
        EXPECT_EQ(air.data.save(handle), oz_ok);
        EXPECT_EQ(handle.close(), oz_ok);
    }
    EXPECT_EQ(air.dir.read("data/private/air.txt"),
              "air_factor_array:\t3 0 1000\n\t1 1 0.4\n\t0.5 1 0.4\n\t0.01 2 0.4\n"
              "mach_factor_array:\t2 0 1\n\t1 1\n\t3 5\n");
}

TEST(AirTables, OneRowShortRowsAndBadHeaders) {
    ozTestLog log;
    Air air(
        "air_factor_array:\t1 0 0\n\t2\n"              // one row, a only: b and c keep their defaults
        "mach_factor_array:\t2 0 0\n\t9 9\n\t9 9\n");  // step 0 between two rows: refused
    for (float h : {-1e6f, 0.0f, 12345.0f}) {
        ozAirFactor r;
        air.data.air_factors.lookup(h, r);
        EXPECT_FLOAT_EQ(r.a2, 4.0f);
        EXPECT_FLOAT_EQ(r.b2, 1.0f);
        EXPECT_FLOAT_EQ(r.c, 0.4f);
    }
    EXPECT_TRUE(log.has("factorの書式異常"));
    EXPECT_EQ(air.data.mach_factors.count(), 0);
    ozMachFactor q;
    air.data.mach_factors.lookup(0.5f, q);
    EXPECT_EQ(q.m1, 1.0f);

    EXPECT_TRUE(log.has("のmach_factor_array:の表がないか欠けています"));
}

TEST(AirTables, ATableCutShortAnswersDefaultRowsWhereItHasNone) {
    // The rows read, and the default rows in the rest of its header's
    // rows; reported with the file.
    ozTestLog log;
    Air cut("mach_factor_array:\t1 0 1\n\t1 1\nair_factor_array:\t3 0 100\n\t2 2 2\n");
    EXPECT_TRUE(log.has("配列[1/3]の書式異常"));
    EXPECT_TRUE(log.has("大気データのファイル(data\\public\\air.txt)のair_factor_array:の表がないか欠けています"));
    EXPECT_FALSE(log.has("mach_factor_array:の表"));
    const struct {
        float altitude, a2;
    } rows[] = {{0.0f, 4.0f}, {50.0f, 2.5f}, {100.0f, 1.0f}, {150.0f, 1.0f}, {1e6f, 1.0f}};
    for (const auto& r : rows) {
        ozAirFactor f;
        cut.data.air_factors.lookup(r.altitude, f);
        EXPECT_FLOAT_EQ(f.a2, r.a2) << r.altitude;
    }
    // Both tables whole: nothing more to report.
    const size_t reports = log.lines().size();
    Air whole("air_factor_array:\t1 0 100\n\t2 2 2\nmach_factor_array:\t1 0 1\n\t1 1\n");
    EXPECT_EQ(log.lines().size(), reports) << log.text();
}

// ---------------------------------------------------------------------------
// Flight model

namespace {
// A body of weight 1 (1/32 per unit of force each frame) with the ranges
// the tests need.
struct Body {
    Body() {
        a.bind_constants(&c);
        a.weight.scan("weight: 0 1 100\n");
        a.engine.throttle.scan("throttle: 0 0 1\n");
        a.engine.thrust.scan("thrust: 0 0 100\n");
        a.engine.fuel.scan("fuel: 0 100 100\n");
        a.elevator.scan("elevator: -1 0 1\n");
        a.aileron.scan("aileron: -1 0 1\n");
        a.rudder.scan("rudder: -1 0 1\n");
        a.prepare(nullptr);
    }
    ozAircraftConstans c;
    ozAircraft a;
    ozAir air;
};
}  // namespace

TEST(FlightModel, EngineBandsRatesAndFuel) {
    Body b;
    ozEngine& e = b.a.engine;
    // Without a ram limit the thrust is the throttle at once, burning nothing.
    e.set_throttle(1.0f);
    e.update(b.air);
    EXPECT_EQ(e.thrust.get(), 1.0f);
    EXPECT_EQ(e.fuel.get(), 100.0f);

    // Military band from 1 at 1 a frame burning 1 a unit, afterburner from 5
    // at 2 a frame burning 2 a unit; the limit is min(ram 10, air 20) x 1.
    e.ram.set(10.0f);
    e.military.scan("military: 1 32 32 m 2\n");
    e.afterburner.scan("afterburner: 5 64 64 a 3\n");
    e.military.to_per_frame();
    e.afterburner.to_per_frame();
    e.thrust.set(4.0f);
    b.air.engine_air = 20.0f;
    const struct {
        float thrust, fuel, output, afterburner;
    } frames[] = {
        {5.0f, 100.0f - 5 * 0.03125f, 10.0f, 1.0f},            // the military rate reaches the band
        {7.0f, 100.0f - (5 + 9) * 0.03125f, 16.0f, 1.0f},      // the afterburner rate from then on
        {9.0f, 100.0f - (5 + 9 + 13) * 0.03125f, 22.0f, 1.0f},  //
        {10.0f, 100.0f - (5 + 9 + 13 + 15) * 0.03125f, 25.0f, 1.0f},  // not past the limit
    };
    for (const auto& f : frames) {
        e.update(b.air);
        EXPECT_FLOAT_EQ(e.thrust.get(), f.thrust);
        EXPECT_FLOAT_EQ(e.fuel.get(), f.fuel);
        EXPECT_FLOAT_EQ(e.output(), f.output);
        EXPECT_EQ(e.is_afterburner(), f.afterburner);
    }
    // Throttle back: the thrust falls at the band's rate.
    e.set_throttle(-1.0f);
    e.update(b.air);
    EXPECT_FLOAT_EQ(e.thrust.get(), 8.0f);

    // Empty fuel cuts the thrust in that frame; a negative fuel becomes 0.
    e.fuel.set_range(-5.0f, 100.0f);
    e.fuel.set(-1.0f);
    e.update(b.air);
    EXPECT_EQ(e.thrust.get(), 0.0f);
    EXPECT_EQ(e.fuel.get(), 0.0f);
    EXPECT_EQ(e.output(), 0.0f);
}

TEST(FlightModel, PrepareDividesTheBandsEveryTime) {
    Body b;
    b.a.engine.military.scan("military: 1 32 64 m 1\n");
    b.a.prepare(nullptr);
    EXPECT_EQ(b.a.engine.military.rate, 1.0f);
    EXPECT_EQ(b.a.engine.military.consumption, 2.0f);
    b.a.prepare(nullptr);
    EXPECT_EQ(b.a.engine.military.rate, 0.03125f);
    // Weight 0 or below flies as weight 1.
    b.a.weight.set_range(-5.0f, 5.0f);
    b.a.weight.set(-1.0f);
    b.a.prepare(nullptr);
    EXPECT_EQ(b.a.frame_per_mass, 0.03125f);
    b.a.weight.set(4.0f);
    b.a.prepare(nullptr);
    EXPECT_EQ(b.a.frame_per_mass, 0.0078125f);
}

TEST(FlightModel, GravityDragLiftAndThrustOfOneFrame) {
    // At rest without forces: gravity alone, exactly.
    Body rest;
    for (int k = 1; k <= 3; ++k) {
        rest.a.update(rest.air);
        rest.a.move(0);
        EXPECT_EQ(rest.a.position.dynamics.velocity.y, -0.3125f * k);
    }
    EXPECT_EQ(rest.a.position.posture.location.y, -0.3125f * 0.03125f * 6);
    EXPECT_EQ(rest.a.position.dynamics.third.y, -0.3125f);

    // Level at 100 with zero attack and no thrust: gravity plus the drag.
    Body level;
    level.a.position.dynamics.velocity = ozXyz(0, 0, 100);
    level.a.position.update_speed();
    level.a.drag.set(0.5f);
    level.air.drag_factor = 2.0f;
    const float dz = level.a.position.dynamics.direction.z;
    level.a.update(level.air);
    EXPECT_EQ(level.a.position.dynamics.velocity.y, -0.3125f);
    EXPECT_FLOAT_EQ(level.a.position.dynamics.velocity.z, float(100.0 - 0.5 * 2.0 * 0.03125 * dz));

    // Sinking at 10 in 100 with the nose level, worked by hand. The axes
    // were squared up with the table root: forward and side come out
    // 1.0005052 long (one over root(1), 0.99949503), so up = forward x side
    // is (0, 1.0010107, 0). The direction is (0, -0.1, 1) over the table
    // root of 1.01 (entry 759, the root of 1.00899, 1.0044854):
    // (0, -0.0995535, 0.9955347). So the attack is 0.0995535 x 1.0010107 =
    // 0.0996541. The lift is 3.2 x 0.5 / 32 = 0.05 a unit of attack:
    // 0.00498270; the induced drag 0.5 x that, -0.00249135, along the
    // direction; the thrust 1/32 along the nose; gravity 0.3125.
    // v.y = -10 + 0.00498270 x 1.0010107 + 0.00024802 - 0.3125 = -10.307264;
    // v.z = 100 + 0.03125 x 1.0005052 - 0.00248023 = 100.028786; the load
    // factor is the lift x 3.2, 0.0159447. Climbing as steeply, the attack
    // and the lift are as large the other way, and the induced drag holds
    // the body back all the same: v.y = 10 - 0.00498774 - 0.00024802 -
    // 0.3125 = 9.682264, v.z as before.
    const struct {
        float climb, attack, lift, vy, load;
    } attacks[] = {
        {-10.0f, 0.0996541f, 0.00498270f, -10.307264f, 0.0159447f},
        {10.0f, -0.0996541f, -0.00498270f, 9.682264f, -0.0159447f},
    };
    for (const auto& k : attacks) {
        SCOPED_TRACE(k.climb);
        Body lift;
        lift.c.lift.set(3.2f);
        lift.c.rate.set(0.5f);
        lift.air.lift_factor = 0.5f;
        lift.a.engine.thrust.set(1.0f);
        lift.a.engine.set_throttle(1.0f);  // ram 0: the thrust is the throttle, 1
        lift.a.position.dynamics.velocity = ozXyz(0, k.climb, 100);
        lift.a.position.update_speed();
        lift.a.update(lift.air);
        EXPECT_NEAR(lift.a.attack, k.attack, 1e-7);
        EXPECT_NEAR(lift.a.lift_accel, k.lift, 1e-8);
        const ozXyz& v = lift.a.position.dynamics.velocity;
        EXPECT_NEAR(v.y, k.vy, 2e-6);
        EXPECT_NEAR(v.z, 100.028786, 1e-5);
        EXPECT_NEAR(lift.a.load_factor(), k.load, 1e-7);
    }

    // The drag hook of the player's side in "@rookie" adds 0.8 x L x attack:
    // without induced drag or thrust, v.z = 100 + 0.8 x 0.00498270 x
    // 0.0996541 x 0.9955347 = 100.000395.
    Body hooked;
    hooked.c.lift.set(3.2f);
    hooked.air.lift_factor = 0.5f;
    hooked.a.position.dynamics.velocity = ozXyz(0, -10, 100);
    hooked.a.position.update_speed();
    hooked.a.choose_drag_hook(0x50000000u, oz_rookie);
    ASSERT_EQ(hooked.a.drag_hook(), rookie_drag_relief);
    hooked.a.update(hooked.air);
    EXPECT_NEAR(hooked.a.position.dynamics.velocity.z, 100.000395, 8e-6);
    const struct {
        uint32_t flag, difficulty;
        ozDragHook hook;
    } hooks[] = {{0x50000000u, oz_veteran, veteran_drag_relief},
                 {0x50000000u, oz_ace, nullptr},
                 {0x70000000u, oz_rookie, nullptr},
                 {0x40000000u, oz_rookie, nullptr}};
    for (const auto& h : hooks) {
        hooked.a.choose_drag_hook(h.flag, h.difficulty);
        EXPECT_EQ(hooked.a.drag_hook(), h.hook);
    }
}

TEST(FlightModel, ThermodynamicLimitSetsTheThrustBySpeed) {
    Body b;
    b.a.engine.ram.set(100.0f);
    b.a.engine.set_throttle(1.0f);
    b.air.engine_air = 100.0f;
    b.c.thermodynamic_limit.x = 700.0f;
    b.c.thermodynamic_limit.y = 750.0f;
    const struct {
        float speed, thrust;
    } cases[] = {{690.0f, 0.0f}, {725.0f, 75.0f}, {760.0f, 40.0f}, {900.0f, 0.0f}};
    for (const auto& c : cases) {
        b.a.engine.thrust.set(0.0f);
        b.a.position.dynamics.velocity = ozXyz(0, 0.3125f, c.speed);
        b.a.position.update_speed();
        b.a.update(b.air);
        const float s = b.a.position.dynamics.speed;
        const float expected = s > 700.0f ? float((0.5 + 0.5 * ((750.0 - s) / 50.0)) * 100.0) : 0.0f;
        EXPECT_NEAR(b.a.engine.thrust.get(), expected < 0 ? 0.0f : expected, 1e-3) << c.speed;
        EXPECT_NEAR(b.a.engine.thrust.get(), c.thrust, 1.0f) << c.speed;
    }
    // Equal limits: the middle of the range above them.
    b.c.thermodynamic_limit.y = 700.0f;
    b.a.update(b.air);
    EXPECT_EQ(b.a.engine.thrust.get(), 50.0f);
}

TEST(FlightModel, SteeringMoveAndLocks) {
    Body b;
    b.a.elevator.set_position_middle(1.0f);  // 1/32 of up into forward
    b.a.steer();
    const ozPosture& p = b.a.position.posture;
    EXPECT_NEAR(p.forward.y / p.forward.z, 0.03125f, 1e-4);
    EXPECT_NEAR(dot(p.forward, p.up), 0.0f, 1e-6);
    // The aileron turns up into side.
    b.a.elevator.set_position_middle(0.0f);
    b.a.aileron.set_position(1.0f);
    const float before = p.side.y;
    b.a.steer();
    EXPECT_LT(p.side.y, before);

    Body m;
    m.a.position.dynamics.velocity = ozXyz(32, 64, -96);
    m.a.move(oz_static_y);
    EXPECT_TRUE(equals(m.a.position.posture.location, ozXyz(1, 0, -3)));
    m.a.move(oz_static_x | oz_static_z);
    EXPECT_TRUE(equals(m.a.position.posture.location, ozXyz(1, 2, -3)));
}

TEST(FlightModel, DestructionCrashAndBurstSize) {
    Body b;
    b.a.engine.set_throttle(1.0f);
    b.a.drag.set(0.5f);
    b.a.position.dynamics.velocity = ozXyz(0, -5, 50);
    b.a.position.update_speed();
    b.a.on_destroyed();
    EXPECT_EQ(b.a.engine.throttle.get(), 0.0f);
    EXPECT_EQ(b.a.drag.get(), 10.5f);
    EXPECT_EQ(b.a.life.get(), -1.0f);
    b.a.crash_at(12.0f);
    EXPECT_EQ(b.a.position.posture.location.y, 12.0f);
    EXPECT_TRUE(is_zero(b.a.position.dynamics.velocity));
    EXPECT_EQ(b.a.position.dynamics.speed, 0.0f);
    EXPECT_TRUE(equals(b.a.position.dynamics.direction, b.a.position.posture.forward));

    EXPECT_EQ(b.a.burst_size(), 10.0f);
    b.c.strike.x = 4.0f;
    EXPECT_EQ(b.a.burst_size(), 4.0f);
    b.c.trail_geometry.x = 6.0f;
    EXPECT_EQ(b.a.burst_size(), 6.0f);
}

TEST(FlightModel, AutomaticControls) {
    const struct {
        float x, sine;
    } sines[] = {{0.0f, 0.0f}, {0.5f, 0.7071f}, {-0.3f, -0.3162f}, {0.6f, 0.701f}, {-2.0f, 0.701f}};
    for (const auto& s : sines) EXPECT_NEAR(ozAircraft::sine_from_product(s.x), s.sine, 2e-3) << s.x;

    Body b;
    const struct {
        ozXyz target;
        float aileron, elevator;
    } chases[] = {
        {{1, 1, 10}, 1, 1},    {{-1, 0, 10}, -1, -1}, {{0, -11, 10}, 1, 0},
        {{0, 5, -4}, 1, 1},    {{-2, 3, -4}, -1, 0},
    };
    for (const auto& c : chases) {
        b.a.chase(c.target);
        EXPECT_EQ(b.a.aileron.get(), c.aileron);
        EXPECT_EQ(b.a.elevator.get(), c.elevator);
    }

    // The climb command: (H - y) / (0.2 v), less the throttle above 0.9,
    // within +-0.3; nothing at rest.
    EXPECT_EQ(b.a.climb_command(1000.0f), 0.0f);
    b.a.position.dynamics.velocity = ozXyz(0, 0, 100);
    b.a.position.update_speed();
    const float v = b.a.position.dynamics.speed;
    EXPECT_FLOAT_EQ(b.a.climb_command(4.0f), float(4.0 / double(float(0.2 * v))));
    EXPECT_EQ(b.a.climb_command(1000.0f), 0.3f);
    b.a.engine.set_throttle(1.0f);
    EXPECT_NEAR(b.a.climb_command(4.0f), 4.0 / (0.2 * v) - 0.1, 1e-6);

    // The speed hold moves the throttle only with a ram limit.
    b.a.engine.set_throttle(0.0f);
    b.a.hold_speed(b.air, 150.0f);
    EXPECT_EQ(b.a.engine.throttle.get(), 0.0f);
    b.a.engine.ram.set(5.0f);
    b.a.hold_speed(b.air, 150.0f);
    EXPECT_FLOAT_EQ(b.a.engine.throttle.get(), float((150.0 - v) * 0.01));

    // Bank measures: upright level 0, inverted -2, rolled right a quarter.
    EXPECT_EQ(ozAircraft::bank_of(ozXyz(0, 1, 0), ozXyz(1, 0, 0)), 0.0f);
    EXPECT_EQ(ozAircraft::bank_of(ozXyz(0, -1, 0), ozXyz(-1, 0, 0)), -2.0f);
    EXPECT_EQ(ozAircraft::bank_of(ozXyz(0, -1, 0), ozXyz(0, -0.5f, 0)), 1.5f);
    EXPECT_EQ(b.a.bank(), 0.0f);
    b.a.position.posture.up = ozXyz(0.7071f, 0.7071f, 0);
    b.a.position.posture.side = ozXyz(0.7071f, -0.7071f, 0);
    EXPECT_NEAR(b.a.bank(), 2.0f / 3.0f, 1e-6);
}

TEST(FlightModel, TheLoadDemandLeavesTheSurfacesWhenItCannotBeSolved) {
    Body b;
    b.c.lift.set(3.2f);
    b.a.position.dynamics.velocity = ozXyz(0, 0, 200);
    b.a.prepare(nullptr);
    b.a.elevator.set_position_middle(0.5f);
    b.a.aileron.set_position(-0.25f);
    // No stabilizer and no air lift: nothing to divide by.
    b.a.control(b.air, 0.0f, 2.0f);
    EXPECT_EQ(b.a.elevator.get(), 0.5f);
    EXPECT_EQ(b.a.aileron.get(), -0.25f);

    // With both the demand gives finite surfaces.
    b.c.stabilize.set(0.5f);
    ozAirData air;
    b.a.prepare(&air);
    b.a.control(b.air, 0.0f, 2.0f);
    EXPECT_TRUE(std::isfinite(b.a.elevator.get()));
    EXPECT_NE(b.a.elevator.get(), 0.5f);
}

TEST(FlightModel, ABlockWithoutLinesFliesOnItsDefaults) {
    // Weight 0, no lift, an engine without bands, at rest on empty air
    // tables, with a computer pilot asking for a load: it falls under
    // gravity alone and every value stays a number.
    Block b;
    ozAircraft& a = b.aircraft;
    ozAirData air_data;
    a.prepare(&air_data);
    EXPECT_EQ(a.frame_per_mass, 0.03125f);
    for (int k = 1; k <= 64; ++k) {
        ozAir air;
        air_data.compute(air, a.position.posture.location.y, a.position.dynamics.speed);
        a.control(air, 1000.0f, 2.0f);
        a.hold_speed(air, 300.0f);
        a.update(air);
        a.steer();
        a.move(0);
    }
    const ozXyz* vectors[] = {&a.position.posture.location, &a.position.dynamics.velocity,
                              &a.position.posture.forward, &a.position.posture.up, &a.position.posture.side};
    for (const ozXyz* v : vectors)
        EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) << v->x << v->y << v->z;
    for (float value : {a.elevator.get(), a.aileron.get(), a.engine.thrust.get(), a.attack, a.lift_accel})
        EXPECT_TRUE(std::isfinite(value)) << value;
    EXPECT_FLOAT_EQ(a.position.dynamics.velocity.y, -0.3125f * 64);
    EXPECT_EQ(a.position.dynamics.velocity.x, 0.0f);
    EXPECT_EQ(a.position.dynamics.velocity.z, 0.0f);
}

// ---------------------------------------------------------------------------
// Sequences

namespace {
// A trainer as the sample data fly it: weight 0.05 (0.625 a unit of force
// each frame), thrust up to about the air limit 1.6, lift 17 a unit of
// attack at Mach 1, a stabilizer that turns the nose into the flight path.
struct Trainer {
    Trainer() {
        a.bind_constants(&c);
        c.lift.set(17.0f);
        c.rate.set(0.02f);
        c.stabilize.set(0.1f);
        a.weight.scan("weight: 0 0.05 0.1\n");
        a.drag.set(1.3f);
        a.engine.ram.set(3.0f);
        a.engine.throttle.scan("throttle: 0 0.5 1\n");
        a.engine.thrust.scan("thrust: 0 0.5 3\n");
        a.engine.fuel.scan("fuel: 0 1 1\n");
        a.engine.military.scan("military: 0.01 2 0.1 m 1\n");
        a.elevator.scan("elevator: -0.032 0 0.032\n");
        a.aileron.scan("aileron: -0.032 0 0.032\n");
        a.position.posture.location = ozXyz(0, 3000, 0);
        a.position.dynamics.velocity = ozXyz(0, 0, 200);
        a.prepare(&air_data);
        a.engine.set_throttle(0.5f);
    }
    // One frame as a computer pilot flies it: hold the height and speed,
    // then the flight, steering and move steps.
    void frame(float height, float speed) {
        ozAir air;
        air_data.compute(air, a.position.posture.location.y, a.position.dynamics.speed);
        a.climb_to(air, height);
        a.hold_speed(air, speed);
        a.update(air);
        a.steer();
        a.move(0);
    }
    ozAirData air_data;
    ozAircraftConstans c;
    ozAircraft a;
};
}  // namespace

TEST(FlightSequence, LevelFlightHoldsHeightAndSpeed) {
    Trainer t;
    float low = 3000.0f, high = 3000.0f;
    for (int k = 0; k < 32 * 120; ++k) {
        t.frame(3000.0f, 200.0f);
        low = std::min(low, t.a.position.posture.location.y);
        high = std::max(high, t.a.position.posture.location.y);
        EXPECT_NEAR(t.a.position.dynamics.speed, 200.0f, 10.0f) << k;
    }
    // A slow swing of a few tens of units about the height, never a dive.
    EXPECT_GT(low, 2950.0f);
    EXPECT_LT(high, 3050.0f);
    EXPECT_GT(t.a.position.posture.location.z, 200.0f * 110);
    EXPECT_NEAR(t.a.position.posture.location.x, 0.0f, 1e-3);
    EXPECT_LT(t.a.engine.fuel.get(), 0.9f);
    EXPECT_GT(t.a.engine.fuel.get(), 0.5f);
}

TEST(FlightSequence, AClimbReachesItsHeightTheSameWayEachRun) {
    ozXyz end[2];
    for (ozXyz& e : end) {
        Trainer t;
        float last = 3000.0f;
        for (int k = 0; k < 32 * 120; ++k) {
            t.frame(5000.0f, 220.0f);
            const float y = t.a.position.posture.location.y;
            // Climbing all the way for the first minute.
            if (k >= 32 * 8 && k < 32 * 60) {
                EXPECT_GT(y, last) << k;
            }
            last = y;
        }
        EXPECT_NEAR(last, 5000.0f, 100.0f);
        e = t.a.position.posture.location;
    }
    // No state outside the body: two runs end on the same bits.
    EXPECT_EQ(end[0].x, end[1].x);
    EXPECT_EQ(end[0].y, end[1].y);
    EXPECT_EQ(end[0].z, end[1].z);
}
