// The aircraft state: the flight state of every body that moves (aircraft,
// ground unit, missile) and the flight model that steps it by 1/32 s.
//
// - The records of the aircraft block of object files: control surfaces,
//   engine (ram, power bands, tailpipes, fuel, throttle, thrust), weight,
//   drag, life and the position, plus nine constant records that live in
//   the object's constant block and are reached through the state's pointer.
// - The air data of a mission (air and mach factor tables) and the air state
//   of one body in one frame.
// - The flight model: prepare, the engine step, the flight, missile,
//   steering and move steps, and the automatic controls the computer pilots
//   use.
//
//   ozObject jet(...);                        // reads the block
//   jet.arm(&armaments, &air_data);           // prepares the initial state
//   aircraft.copy_from(jet.aircraft);         // a body entering play
//   air_data.compute(air, y, speed);          // every frame
//   aircraft.update(air);                     // thrust, lift, drag, gravity
//   aircraft.steer();                         // surfaces turn the axes
//   aircraft.move(flag);                      // location += v / 32
//
// Velocities are in units per second; one frame is 1/32 s. Every formula is
// worked in double and stored as a float, named intermediates included.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozAircraftSwitch.h"
#include "foundation/ozObjConstans.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozAircraft;

// One frame of simulation, in seconds.
constexpr float oz_frame_time = 0.03125f;
// The vertical speed gravity takes every frame (10 units per second squared).
constexpr float oz_gravity_step = 0.3125f;
// Frames per second.
constexpr float oz_frames_per_second = 32.0f;

// ===========================================================================
// Air data
// ===========================================================================

// The air state of one body in one frame.
class ozAir : public virtual ozClass {
public:
    ozAir() : ozClass(ozk_air) {}
    ozAir(const ozAir& other) = default;
    ozAir& operator=(const ozAir& other) = default;

    float mach = 0.0f;
    float lift_factor = 0.0f;
    float drag_factor = 0.0f;
    float engine_air = 0.0f;
};

// A row of the air factor table: read as a, b, c; kept with the squares,
// the drag ratio and the reciprocal of the speed of sound 340 a b.
class ozAirFactor : public ozStoreable, public virtual ozClass {
public:
    ozAirFactor() : ozClass(ozk_air_factor) { derive(); }
    ozAirFactor(const ozAirFactor& other) = default;
    ozAirFactor& operator=(const ozAirFactor& other) = default;

    // "\t%f %f %f\n"
    const char* format(int index) override;
    // The numbers the line has (the others keep their values); a and b are
    // raised to 0.01 when below it. 0.
    ozResult scan(const char* line) override;
    // a, b, c as read (after the floor).
    ozResult print(char* out) override;
    // The stored values from a, b, c.
    void derive();

    float a = 1.0f;
    float b = 1.0f;
    float c = 0.4f;
    // Stored values, interpolated by the lookup.
    float a2 = 1.0f;
    float b2 = 1.0f;
    float ratio = 1.0f;         // a2 / b2
    float inverse_sound = 0.0f;  // 1 / (340 a b)
};

// A row of the mach factor table: lift and drag against Mach.
class ozMachFactor : public ozStoreable, public virtual ozClass {
public:
    ozMachFactor() : ozClass(ozk_mach_factor) {}
    ozMachFactor(const ozMachFactor& other) = default;
    ozMachFactor& operator=(const ozMachFactor& other) = default;

    // "\t%f %f\n"
    const char* format(int index) override;
    // The numbers the line has; 0.
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    float m1 = 1.0f;
    float m2 = 1.0f;
};

// A table of rows indexed by a key: row i stands for first + i x step. Its
// header holds the count, the first key and the step.
template <class Row>
class ozFactorArray : public ozArray<Row> {
public:
    ozFactorArray() : ozClass(ozk_factor_array) {}

    const char* format(int) override { return "factor:\t%d %f %f\n"; }
    // Count, first key and step; "@unknown" when the three are not there.
    // A negative count, or a step of 0 for two rows or more, is reported
    // and refused ("@unknown"): such a table cannot be looked up.
    ozResult scan_header(const char* line) override;
    ozResult print_header(char* buffer) override;

    // The row interpolated at the key over the rows of the header (the
    // default row for an empty table, the one row for a table of one); the
    // rows a table cut short did not read are default rows.
    void lookup(float key, Row& out) const;

    // The rows the header gives (the rows read can be fewer).
    int32_t rows = 0;
    float first = 0.0f;
    float step = 0.0f;
    float reciprocal = 0.0f;

private:
    // Row i as read, or the default row.
    const Row& row(int32_t i) const;
};

class ozAirFactorArray : public ozFactorArray<ozAirFactor> {
public:
    ozAirFactorArray() : ozClass(ozk_air_factor_array) {}
    const char* format(int) override { return "air_factor_array:\t%d %f %f\n"; }
};

class ozMachFactorArray : public ozFactorArray<ozMachFactor> {
public:
    ozMachFactorArray() : ozClass(ozk_mach_factor_array) {}
    const char* format(int) override { return "mach_factor_array:\t%d %f %f\n"; }
};

// The air file of a mission: the air factor table by altitude and the mach
// factor table by Mach number.
class ozAirData : public virtual ozClass {
public:
    ozAirData() : ozClass(ozk_air_data) {}
    ozAirData(const ozAirData&) = delete;
    ozAirData& operator=(const ozAirData&) = delete;
    virtual ~ozAirData() = default;

    // Reads the file from the next line to its end; the tables may stand in
    // either order and other lines are skipped. Always 0; a table that is
    // missing or cut short is reported with the file's name and answers its
    // default rows where it has none.
    ozResult load(ozHandle& handle);
    // The air table, then the mach table; "@ng" when a write failed.
    ozResult save(ozHandle& handle);
    // The air state at the altitude and speed. 0.
    ozResult compute(ozAir& air, float altitude, float speed) const;
    // The same for optional tables: "@unknown" without tables (the air
    // state is left as it was).
    static ozResult compute(ozAir& air, const ozAirData* tables, float altitude, float speed);

    ozAirFactorArray air_factors;
    ozMachFactorArray mach_factors;
};

// ===========================================================================
// The records of the aircraft block
// ===========================================================================

// A ranged value with a keyword of its own, written low, value, high.
class ozRangedRecord : public ozTripleValue, public virtual ozClass {
public:
    ozRangedRecord(int32_t kind, const char* format) : ozClass(kind), format_(format) {}
    ozRangedRecord(const ozRangedRecord& other) = default;
    ozRangedRecord& operator=(const ozRangedRecord& other) {
        value_ = other.value_;
        low_ = other.low_;
        high_ = other.high_;
        return *this;
    }
    const char* format(int) override { return format_; }

private:
    const char* format_;
};

// A ranged value with a middle, written low, middle, high.
class ozMiddleRecord : public ozMiddleTripleValue, public virtual ozClass {
public:
    ozMiddleRecord(int32_t kind, const char* format) : ozClass(kind), format_(format) {}
    ozMiddleRecord(const ozMiddleRecord& other) = default;
    ozMiddleRecord& operator=(const ozMiddleRecord& other) {
        value_ = other.value_;
        low_ = other.low_;
        high_ = other.high_;
        middle_ = other.middle_;
        return *this;
    }
    const char* format(int) override { return format_; }

private:
    const char* format_;
};

// One float with a keyword of its own.
class ozFloatRecordValue : public ozFloatValue, public virtual ozClass {
public:
    ozFloatRecordValue(int32_t kind, const char* format) : ozClass(kind), format_(format) {}
    ozFloatRecordValue(const ozFloatRecordValue& other) = default;
    ozFloatRecordValue& operator=(const ozFloatRecordValue& other) {
        value_ = other.value_;
        return *this;
    }
    const char* format(int) override { return format_; }

private:
    const char* format_;
};

class ozElevator : public ozMiddleRecord {
public:
    ozElevator() : ozClass(ozk_elevator), ozMiddleRecord(ozk_elevator, "elevator: %f %f %f\n") {}
};
class ozAileron : public ozRangedRecord {
public:
    ozAileron() : ozClass(ozk_aileron), ozRangedRecord(ozk_aileron, "aileron: %f %f %f\n") {}
};
class ozRudder : public ozRangedRecord {
public:
    ozRudder() : ozClass(ozk_rudder), ozRangedRecord(ozk_rudder, "rudder: %f %f %f\n") {}
};
class ozWeight : public ozRangedRecord {
public:
    ozWeight() : ozClass(ozk_weight), ozRangedRecord(ozk_weight, "weight: %f %f %f\n") {}
};
class ozThrottle : public ozMiddleRecord {
public:
    ozThrottle() : ozClass(ozk_throttle), ozMiddleRecord(ozk_throttle, "throttle: %f %f %f\n") {}
};
class ozThrust : public ozRangedRecord {
public:
    ozThrust() : ozClass(ozk_thrust), ozRangedRecord(ozk_thrust, "thrust: %f %f %f\n") {}
};
class ozFuel : public ozRangedRecord {
public:
    ozFuel() : ozClass(ozk_fuel), ozRangedRecord(ozk_fuel, "fuel: %f %f %f\n") {}
};
class ozRam : public ozFloatRecordValue {
public:
    ozRam() : ozClass(ozk_ram), ozFloatRecordValue(ozk_ram, "ram: %f\n") {}
};
class ozDrag : public ozFloatRecordValue {
public:
    ozDrag() : ozClass(ozk_drag), ozFloatRecordValue(ozk_drag, "drag:\t%f\n") {}
};
class ozLife : public ozFloatRecordValue {
public:
    ozLife() : ozClass(ozk_life), ozFloatRecordValue(ozk_life, "life: %f\n") {}
};

// A power band of the engine: where it starts (0: the band does not exist),
// how fast the thrust moves in it, the fuel it burns per unit of thrust, the
// flame texture drawn while the thrust lies in it and the output per unit
// of thrust.
class ozPowerBand : public ozStoreable, public virtual ozClass {
public:
    ozPowerBand() : ozClass(ozk_power_band) {}
    ozPowerBand(const ozPowerBand& other) : ozClass(other), ozStoreable(other) { *this = other; }
    ozPowerBand& operator=(const ozPowerBand& other);

    // "power_band: %f %f %f %s %f\n"; the two bands give their own keyword.
    const char* format(int index) override;
    // All five fields, else "@unknown" and the band unchanged. A name of
    // more than 63 bytes is refused the same way.
    ozResult scan(const char* line) override;
    // The line; a band without a texture name writes "@undefine" in its
    // place, which reads back as no name.
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle);

    // The band exists and x lies in it.
    bool in_band(float x) const { return start != 0.0f && start <= x; }
    // x moved by the rate toward the target, never past it.
    float approach(float x, float target) const;
    // Rate and consumption from per second to per frame.
    void to_per_frame();
    const char* name() const { return name_; }
    bool has_name() const { return name_[0] != 0; }

    float start = 0.0f;
    float rate = 0.0f;
    float consumption = 0.0f;
    float factor = 0.0f;

protected:
    explicit ozPowerBand(int32_t kind) : ozClass(kind) {}

private:
    char name_[64] = {};
};

class ozMilitaryBand : public ozPowerBand {
public:
    ozMilitaryBand() : ozClass(ozk_military_band), ozPowerBand(ozk_military_band) {}
    const char* format(int) override { return "military: %f %f %f %s %f\n"; }
};

class ozAfterburnerBand : public ozPowerBand {
public:
    ozAfterburnerBand() : ozClass(ozk_afterburner_band), ozPowerBand(ozk_afterburner_band) {}
    const char* format(int) override { return "afterburner: %f %f %f %s %f\n"; }
};

// The engine: the thrust follows the throttle through the power bands and
// burns fuel. The flame effect reads its output, its afterburner state, its
// tailpipes and the position of the body it belongs to.
class ozEngine : public virtual ozClass {
public:
    ozEngine() : ozClass(ozk_engine) {}
    ozEngine(const ozEngine&) = delete;
    ozEngine& operator=(const ozEngine&) = delete;

    // One frame of the engine in the air state. 0.
    ozResult update(const ozAir& air);
    // The throttle by a position -1 .. 1 around its middle.
    void set_throttle(float position) { throttle.set_position_middle(position); }
    // The output of the current thrust, and 1.0 while the thrust lies in the
    // afterburner band (else 0.0).
    float output() const { return output_; }
    float is_afterburner() const { return afterburner.in_band(thrust.get()) ? 1.0f : 0.0f; }
    // The output again from the thrust.
    void compute_output();
    void clear_output() { output_ = 0.0f; }

    // The position of the body in play (set when it enters), or none.
    const ozPosition* position() const { return position_; }
    void set_position(const ozPosition* position) { position_ = position; }

    // Every record of the other engine; the tailpipes copied row by row into
    // a block of this engine's own (emptied when the other has none). The
    // body's position stays.
    void copy_from(const ozEngine& other);

    ozRam ram;
    ozMilitaryBand military;
    ozAfterburnerBand afterburner;
    ozTailpipeArray tailpipes;
    ozFuel fuel;
    ozThrottle throttle;
    ozThrust thrust;

private:
    const ozPosition* position_ = nullptr;
    float output_ = 0.0f;
};

// The part of the aircraft state that changes in flight.
class ozAircraftVariable : public virtual ozClass {
public:
    ozAircraftVariable() : ozClass(ozk_aircraft_variable) {}
    ozAircraftVariable(const ozAircraftVariable&) = delete;
    ozAircraftVariable& operator=(const ozAircraftVariable&) = delete;
    virtual ~ozAircraftVariable() = default;

    ozElevator elevator;
    ozAileron aileron;
    ozRudder rudder;
    // The afterburner sound switch, the gun switch, the missile switch.
    ozSwitch first_switch;
    ozSwitch gun_switch;
    ozSwitch missile_switch;
    ozEngine engine;
    ozWeight weight;
    ozDrag drag;
    ozLife life;

    // Derived values of the flight model; zero until prepared.
    float attack = 0.0f;          // -(direction . up)
    float sideslip = 0.0f;        // -(direction . side)
    float lift_scale = 0.0f;      // air_lift x frame_per_mass
    float lift_accel = 0.0f;      // attack x lift_scale
    float side_accel = 0.0f;      // sideslip x lift_scale
    float air_lift = 0.0f;        // lift x the air's lift factor
    float frame_per_mass = 0.0f;  // 1/32 / weight (1/32 for no weight)
    float load_reserve = 0.0f;    // kept zero

    void clear_derived();
};

// The drag hook: the drag change of the frame lowered for the lift L.
using ozDragHook = float (*)(const ozAircraft& aircraft, float lift, float drag);

// The 23 records of the aircraft block in their order, as bits of the mask
// of the records a block has read.
enum ozAircraftRecord : uint32_t {
    oz_record_position = 1u << 0,
    oz_record_aileron = 1u << 1,
    oz_record_elevator = 1u << 2,
    oz_record_rudder = 1u << 3,
    oz_record_stabilize = 1u << 4,
    oz_record_lift = 1u << 5,
    oz_record_rate = 1u << 6,
    oz_record_drag = 1u << 7,
    oz_record_weight = 1u << 8,
    oz_record_life = 1u << 9,
    oz_record_thermodynamic_limit = 1u << 10,
    oz_record_throttle = 1u << 11,
    oz_record_ram = 1u << 12,
    oz_record_thrust = 1u << 13,
    oz_record_fuel = 1u << 14,
    oz_record_military = 1u << 15,
    oz_record_afterburner = 1u << 16,
    oz_record_tailpipe_array = 1u << 17,
    oz_record_coefficient = 1u << 18,
    oz_record_strike = 1u << 19,
    oz_record_trail_geometry = 1u << 20,
    oz_record_trail_texture_name = 1u << 21,
    oz_record_smoke_texture_name = 1u << 22,
};

// The aircraft state: the variable part, the position, the constants of the
// object and the drag hook.
class ozAircraft : public ozAircraftVariable {
public:
    ozAircraft() : ozClass(ozk_aircraft) {}
    ozAircraft(const ozAircraft&) = delete;
    ozAircraft& operator=(const ozAircraft&) = delete;

    void bind_constants(ozAircraftConstans* constants) { constants_ = constants; }
    ozAircraftConstans* constants() const { return constants_; }

    // ---- the block's records ----

    // Offers the handle's current line to the 23 records in their order:
    // 0 when one takes it, "@unknown" when none does. A record counts as
    // read only when all the fields of its line were. The tailpipe array
    // reads its rows from the lines after its header.
    virtual ozResult load(ozHandle& handle);
    // The records the block has read whole (ozAircraftRecord bits).
    uint32_t records_read() const { return read_; }
    // The records a body that flies needs and the block did not read whole
    // (ozAircraftRecord bits): the control ranges, the weight, the life,
    // the throttle and thrust and the lift, and for an engine that breathes
    // air (ram not 0) its fuel and military band. The body still flies on
    // their defaults; the bits say what to report.
    uint32_t missing_for_flight() const;
    // The same for a gun's object: its throttle (the bullet speed) and life.
    uint32_t missing_for_gun() const;
    // The keyword of one record bit, or null.
    static const char* record_name(uint32_t record);
    // Writes the 23 records in their order (a texture name only when set),
    // stopping at the first write that fails and answering it.
    virtual ozResult save(ozHandle& handle);

    // Every record and state of the other aircraft (constants, hook and
    // switches included); the tailpipes get a block of their own. The
    // engine keeps the body's position it knows.
    void copy_from(const ozAircraft& other);
    // Out of play: tailpipes freed, output and derived values cleared.
    void reset_state();

    // ---- the flight model ----

    // Axes orthonormalised, direction and speed from the velocity, the air
    // state at the body's altitude and speed, the derived values, and the
    // bands' rates and consumptions divided by 32 (every time it runs). 0.
    virtual ozResult prepare(const ozAirData* start);
    // One frame of flight: engine, lift, drag, thrust, gravity, the
    // thermodynamic limit. 0.
    ozResult update(const ozAir& air);
    // One frame of a missile: as update with a side force, no drag hook and
    // no thermodynamic limit. 0.
    ozResult update_missile(const ozAir& air);
    // The surfaces and the stabilizer turn the axes. 0.
    ozResult steer();
    // location += velocity / 32 on the axes the flag does not hold still. 0.
    ozResult move(uint32_t flag);

    // The lift in units of gravity, and that along the flight path.
    float load_factor() const;
    float forward_load() const;
    // The size of this body's explosion bursts.
    float burst_size() const;
    // Throttle to its low end, drag raised by 10 x weight, life -1.
    void on_destroyed();
    // On the ground at height h, at rest, the height above ground 0.
    void crash_at(float height);

    // The drag hook for a body of the category in the difficulty.
    void choose_drag_hook(uint32_t flag, uint32_t difficulty);
    ozDragHook drag_hook() const { return drag_hook_; }
    void set_drag_hook(ozDragHook hook) { drag_hook_ = hook; }

    // ---- automatic controls ----
    // Each writes the control surfaces (aileron by position, elevator by
    // position around its middle, throttle through the engine); 0.

    ozResult hold_speed(const ozAir& air, float speed);
    // The climb command toward the height, within +-0.3.
    float climb_command(float height) const;
    ozResult hold_altitude(const ozAir& air, float height, float climb);
    ozResult climb_to(const ozAir& air, float height);
    ozResult set_elevator(const ozAir& air, float e);
    ozResult set_roll(const ozAir& air, float a);
    // Toward a target given in the body's frame.
    ozResult chase(const ozXyz& target);
    // The manoeuvre toward the height with the roll command (|R| >= 1: a
    // signed load demand).
    ozResult control(const ozAir& air, float height, float roll);

    // The quick bank measure of the posture.
    float bank() const;
    // The attack the elevator value e would reach, and the bank the aileron
    // value a would reach.
    float attack_at(float e) const;
    float bank_at(float a) const;
    // sin a from the product sin a cos a = x (0.701 beyond 0.5).
    static float sine_from_product(float x);
    // The bank sine that holds the load g with the attack sine P.
    float bank_for_load(float g, float p) const;
    // The bank measure of a pair of axes.
    static float bank_of(const ozXyz& up, const ozXyz& side);

    ozPosition position;

protected:
    // The surfaces from the manoeuvre's load demand; false (nothing written)
    // when a divisor is 0 or a value is not finite.
    bool load_demand(float height, float roll, float climb, float& elevator_out, float& aileron_out) const;

private:
    ozAircraftConstans* constants_ = nullptr;
    ozDragHook drag_hook_ = nullptr;
    uint32_t read_ = 0;
};

// The drag hooks of the player's side in the two easier difficulties.
float rookie_drag_relief(const ozAircraft& aircraft, float lift, float drag);
float veteran_drag_relief(const ozAircraft& aircraft, float lift, float drag);

// The initial flight state every object holds.
class ozAircraftInitial : public ozAircraft {
public:
    ozAircraftInitial() : ozClass(ozk_aircraft_initial) {}
};
