// The aircraft block's records: power bands, the engine's and the
// aircraft's copies, and the load and save of the 23 records.
#include "foundation/ozAircraft.h"

namespace {
// A name record of the block: a later line replaces an earlier one.
ozResult scan_name(ozName& name, const char* line) {
    // The new word is read into a local first and the name is reset only after that succeeds, so a
    // line that matches the keyword but holds no word leaves the earlier name in place.
    if (name.match(line) != oz_ok) return oz_unknown;
    char word[64];
    if (scan_fields(line, name.format(0), word) != 1) return oz_unknown;
    name.reset();
    name.set(word);
    return oz_ok;
}

// The keywords of the block's records, by their bits.
const char* const kRecordNames[23] = {
    "position", "aileron", "elevator", "rudder", "stabilize", "lift", "rate", "drag",
    "weight", "life", "thermodynamic_limit", "throttle", "ram", "thrust", "fuel", "military",
    "afterburner", "tailpipe_array", "coefficient", "strike", "trail_geometry", "trail_texture_name",
    "smoke_texture_name",
};
}  // namespace

// ---- power bands ----

ozPowerBand& ozPowerBand::operator=(const ozPowerBand& other) {
    start = other.start;
    rate = other.rate;
    consumption = other.consumption;
    factor = other.factor;
    // The copy is bounded by this band's own buffer, the same bound that scan uses.
    string_copy(name_, other.name_, sizeof name_);
    return *this;
}

// Shared by scan and print, so a saved band reads back with the same field order. The word stands
// fourth, before the factor, and the arguments in both methods must keep to that.
const char* ozPowerBand::format(int) { return "power_band: %f %f %f %s %f\n"; }

// All five fields go into locals first, so a null, foreign or short line answers "unknown" and
// leaves the band as it was.
ozResult ozPowerBand::scan(const char* line) {
    float s = 0.0f, r = 0.0f, c = 0.0f, f = 0.0f;
    char word[64] = {};
    if (!line || scan_fields(line, format(0), s, r, c, word, f) != 5) return oz_unknown;
    start = s;
    rate = r;
    consumption = c;
    factor = f;
    // Undoes what print does for an empty name: the placeholder word in the file becomes an empty
    // name again.
    if (string_compare(word, g_undefine_text) == 0) word[0] = 0;
    string_copy(name_, word, sizeof name_);
    return oz_ok;
}

ozResult ozPowerBand::print(char* out) {
    // An empty word could not be read back: the line would lose a field.
    const char* word = name_[0] ? name_ : g_undefine_text;
    return print_fields(out, oz_line_size, format(0), start, rate, consumption, word, factor);
}

ozResult ozPowerBand::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    return print_record(handle);
}

// Moves x towards the target by at most the rate and stops on it without overshooting. With rate 3
// and target 5, 10 gives 7 (down is 7, still above 5); 7 then gives 5, since down is 4 and up is
// 10. The rate must not be negative, or the step leads away from the target.
float ozPowerBand::approach(float x, float target) const {
    const float down = float(double(x) - double(rate));
    if (down > target) return down;
    const float up = float(double(x) + double(rate));
    if (up < target) return up;
    return target;
}

// Scales in place, so it must run once per loaded band: a rate of 64 becomes 2, and a second call
// would divide it again. A band saved afterwards is written with the divided values. Start and
// factor are not scaled.
void ozPowerBand::to_per_frame() {
    rate = float(double(rate) / 32.0);
    consumption = float(double(consumption) / 32.0);
}

// ---- engine ----

void ozEngine::copy_from(const ozEngine& other) {
    // The tailpipes are freed before they are filled from the other engine, so copying an engine
    // onto itself would lose them.
    if (&other == this) return;
    ram = other.ram;
    military = other.military;
    afterburner = other.afterburner;
    tailpipes.free();
    tailpipes.assign(other.tailpipes);
    fuel = other.fuel;
    throttle = other.throttle;
    thrust = other.thrust;
    output_ = other.output_;
}

// Inside the afterburner's band, the thrust up to the band's start counts at the military factor
// and only the part above it at the afterburner's. With start 80, factors 2 and 5 and thrust 90,
// the output is 80 * 2 + 10 * 5 = 210. At exactly the start both branches give the same value, so
// the output does not jump there.
void ozEngine::compute_output() {
    const double t = thrust.get();
    if (afterburner.in_band(thrust.get())) {
        const double s = afterburner.start;
        output_ = float(s * military.factor + (t - s) * afterburner.factor);
    } else {
        output_ = float(t * military.factor);
    }
}

// ---- aircraft ----

void ozAircraftVariable::clear_derived() {
    attack = sideslip = lift_scale = lift_accel = side_accel = air_lift = frame_per_mass = load_reserve = 0.0f;
}

void ozAircraft::copy_from(const ozAircraft& other) {
    if (&other == this) return;
    elevator = other.elevator;
    aileron = other.aileron;
    rudder = other.rudder;
    first_switch = other.first_switch;
    gun_switch = other.gun_switch;
    missile_switch = other.missile_switch;
    engine.copy_from(other.engine);
    weight = other.weight;
    drag = other.drag;
    life = other.life;
    attack = other.attack;
    sideslip = other.sideslip;
    lift_scale = other.lift_scale;
    lift_accel = other.lift_accel;
    side_accel = other.side_accel;
    air_lift = other.air_lift;
    frame_per_mass = other.frame_per_mass;
    load_reserve = other.load_reserve;
    position = other.position;
    // Only the binding is copied: both aircraft then use the same constants, and a constants
    // record loaded through one shows in the other.
    constants_ = other.constants_;
    drag_hook_ = other.drag_hook_;
    // Goes along with the values, so the copy gives the same answers about missing records as its
    // source.
    read_ = other.read_;
}

void ozAircraft::reset_state() {
    engine.tailpipes.free();
    engine.clear_output();
    clear_derived();
}

// Handles the one record on the current line and answers "unknown" when none takes it.
ozResult ozAircraft::load(ozHandle& handle) {
    const char* line = ozHandle::line_buffer();
    ozAircraftConstans* c = constants_;
    ozEngine& e = engine;
    // The records by their bits; the constants only when bound. A record
    // counts as read only when every field of its line was: a value record
    // takes a line with fields missing as far as it goes (the rest keep
    // their values), which a body that flies cannot do with.
    ozStoreable* const records[23] = {
        &position, &aileron, &elevator, &rudder,
        c ? &c->stabilize : nullptr, c ? &c->lift : nullptr, c ? &c->rate : nullptr,
        &drag, &weight, &life, c ? &c->thermodynamic_limit : nullptr,
        &e.throttle, &e.ram, &e.thrust, &e.fuel, &e.military, &e.afterburner,
        nullptr,  // the tailpipe array, below
        c ? &c->coefficient : nullptr, c ? &c->strike : nullptr, c ? &c->trail_geometry : nullptr,
        nullptr, nullptr,  // the names, below
    };
    // The index is also the record's bit: weight stands at 8 and sets 1 << 8, or 256. The table,
    // the keyword list and the record bits must therefore keep one order.
    for (int i = 0; i < 23; ++i) {
        if (i == 17 && e.tailpipes.match(line) == oz_ok) {
            // A later array replaces an earlier one.
            e.tailpipes.free();
            // The earlier array is already gone here, so a failed read must also clear its bit.
            if (e.tailpipes.scan(handle) == oz_ok) {
                read_ |= oz_record_tailpipe_array;
                return oz_ok;
            }
            // The array failed; the records after it try the current line.
            read_ &= ~uint32_t(oz_record_tailpipe_array);
            line = ozHandle::line_buffer();
            continue;
        }
        ozStoreable* record = records[i];
        if (!record || record->match(line) != oz_ok) continue;
        // The whole scan is tried first because only it may set the bit. A line taken by the
        // partial scan below still answers oz_ok, but sets no bit and clears none.
        if (record->scan_whole(line) == oz_ok) {
            read_ |= 1u << i;
            report_text_after(*record, line);
            return oz_ok;
        }
        if (record->scan(line) == oz_ok) return oz_ok;
    }
    // Both names live in the constants, so without them there is nowhere to put a name line.
    if (!c) return oz_unknown;
    if (scan_name(c->trail_texture_name, line) == oz_ok) {
        read_ |= oz_record_trail_texture_name;
        return oz_ok;
    }
    if (scan_name(c->smoke_texture_name, line) == oz_ok) {
        read_ |= oz_record_smoke_texture_name;
        return oz_ok;
    }
    return oz_unknown;
}

// Takes exactly one bit: 8 gives "rudder", while 0 or a mix such as 3 gives null. A mask of
// missing records has to be split into its bits first.
const char* ozAircraft::record_name(uint32_t record) {
    for (int i = 0; i < 23; ++i)
        if (record == (1u << i)) return kRecordNames[i];
    return nullptr;
}

// Answers the needed records that no complete line has supplied, as a mask; 0 means none is
// missing. Fuel and military count only while the engine's ram is not zero. Lift belongs to the
// constants, so a load without them bound cannot supply it.
uint32_t ozAircraft::missing_for_flight() const {
    uint32_t wanted = oz_record_aileron | oz_record_elevator | oz_record_rudder | oz_record_weight | oz_record_life |
                      oz_record_throttle | oz_record_thrust | oz_record_lift;
    if (engine.ram.get() != 0.0f) wanted |= oz_record_fuel | oz_record_military;
    return wanted & ~read_;
}

uint32_t ozAircraft::missing_for_gun() const { return (oz_record_throttle | oz_record_life) & ~read_; }

// Writes in the order of the record bits and stops at the first failure, leaving the records
// before it written. Without constants their nine records are left out and 14 are written. What
// was read plays no part: records never loaded are saved with their current values.
ozResult ozAircraft::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    ozAircraftConstans* c = constants_;
    ozEngine& e = engine;
    ozResult r = position.save(handle);
    if (r == oz_ok) r = aileron.save(handle);
    if (r == oz_ok) r = elevator.save(handle);
    if (r == oz_ok) r = rudder.save(handle);
    if (c) {
        if (r == oz_ok) r = c->stabilize.save(handle);
        if (r == oz_ok) r = c->lift.save(handle);
        if (r == oz_ok) r = c->rate.save(handle);
    }
    if (r == oz_ok) r = drag.save(handle);
    if (r == oz_ok) r = weight.save(handle);
    if (r == oz_ok) r = life.save(handle);
    if (c && r == oz_ok) r = c->thermodynamic_limit.save(handle);
    if (r == oz_ok) r = e.throttle.save(handle);
    if (r == oz_ok) r = e.ram.save(handle);
    if (r == oz_ok) r = e.thrust.save(handle);
    if (r == oz_ok) r = e.fuel.save(handle);
    if (r == oz_ok) r = e.military.save(handle);
    if (r == oz_ok) r = e.afterburner.save(handle);
    if (r == oz_ok) r = e.tailpipes.save(handle);
    if (c) {
        if (r == oz_ok) r = c->coefficient.save(handle);
        if (r == oz_ok) r = c->strike.save(handle);
        if (r == oz_ok) r = c->trail_geometry.save(handle);
        if (r == oz_ok) r = c->trail_texture_name.save(handle);
        if (r == oz_ok) r = c->smoke_texture_name.save(handle);
    }
    // A result that is neither oz_ok nor counted as a failure by oz_failed becomes oz_ng, so an
    // incomplete save is not taken for a good one.
    return r == oz_ok ? oz_ok : oz_failed(r) ? r : oz_ng;
}
