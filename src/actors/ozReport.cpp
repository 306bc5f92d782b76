// The total report, the flying bodies' report records and the weapon rows.
#include "actors/ozReport.h"

#include "actors/ozArms.h"
#include "foundation/ozGlobal.h"

#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"
#include "graphics/ozGauge.h"

// ---------------------------------------------------------------------------
// Total report

int32_t ozTotalReport::slot(uint32_t flag) {
    // The mask drops the top bit and the low 28 bits, so 0xB0000800 is looked up as 0x30000000 and
    // gives slot 0. The cases cover the seven nonzero values of the field, so -1 comes back just
    // for a field of 0.
    switch (flag & oz_category_field) {
    case 0x30000000u:  // "@gold"
    case 0x70000000u:  // "@blood"
        return 0;
    case 0x20000000u:  // "@raven"
    case 0x60000000u:  // "@vermilion"
        return 1;
    case 0x40000000u:  // "@emerald"
        return 2;
    case 0x50000000u:  // "@cobalt"
        return 3;
    case 0x10000000u:  // "@silver"
        return 4;
    default: return -1;
    }
}

void ozTotalReport::add_count(int32_t block, uint32_t flag, int32_t n) {
    const int32_t s = slot(flag);
    // A subject without category is dropped here, so the callers need not test for it. Past this
    // line block and slot both lie in 0 .. 4, which keeps the index below 25.
    if (s < 0 || block < 0 || block > 4 || n <= 0) return;
    // The counters lie block by block: a "@cobalt" subject in block 2 has counter 2 * 5 + 3 = 13.
    int32_t& count = count_[block * 5 + s];
    // Summed in 64 bits, since a count near the 32-bit limit would overflow before the clamp could
    // act.
    count = oz_clamp32(int64_t(count) + n);
}

void ozTotalReport::clear() {
    // Two loops, because counters 5 .. 14 between them hold the hits scored and the destructions,
    // which must outlast the frame.
    for (int32_t i = 0; i < 5; ++i) count_[i] = 0;
    for (int32_t i = 15; i < counters; ++i) count_[i] = 0;
}

void ozTotalReport::clear_all() {
    for (int32_t& c : count_) c = 0;
}

// ---------------------------------------------------------------------------
// Report record

void ozReport::clear_run() {
    // The hits, destructions and restored life are left alone, so they carry over when the body
    // leaves play and enters again.
    in_play = 0;
    maximum_speed = 0.0f;
    maximum_load = 0.0f;
    minimum_distance = 0.0f;
    last_load = 0.0f;
}

void ozReport::clear() {
    restored_life = 0.0f;
    hits_scored = 0;
    destructions = 0;
    clear_run();
}

ozResult ozReport::enter(uint32_t flag) {
    clear_run();
    g_total_report.count_entered(flag);
    // Must follow clear_run(), which puts in_play back to 0.
    in_play = 1;
    return oz_ok;
}

void ozReport::count_second(uint32_t flag) {
    // The body's own count rises even when its flag has no category and the total report ignores
    // it.
    hits_scored = oz_clamp32(int64_t(hits_scored) + 1);
    g_total_report.count_scored(flag);
}

void ozReport::count_third(uint32_t flag) {
    destructions = oz_clamp32(int64_t(destructions) + 1);
    g_total_report.count_destroyed(flag);
}

ozResult ozReport::record_aviate(uint32_t flag, float speed, float load, float squared_distance) {
    g_total_report.count_running(flag);
    // Both maxima start from 0, so a load that stays negative leaves maximum_load at 0, while
    // last_load still shows it.
    if (speed > maximum_speed) maximum_speed = speed;
    if (load > maximum_load) maximum_load = load;
    // A stored 0 stands for no distance taken yet, so the first frame's value is accepted whatever
    // its size. With squared distances 250000, 90000 and 160000 the record ends at 90000, which
    // the debug report prints as 300.
    if (minimum_distance == 0.0f || minimum_distance > squared_distance) minimum_distance = squared_distance;
    last_load = load;
    return oz_ok;
}

ozResult ozReport::aviate_report(uint32_t flag, const char* name, const ozAircraftReportValues& a) {
    g_total_report.count_left(flag);
    in_play = 0;
    // Both reports are longer than a located line: they are logged whole.
    char text[1024];
    // The extremes have to be printed before clear_run() below wipes them. A text that cannot be
    // formatted is not logged, and the body still leaves play with oz_ok.
    if (print_fields(text, sizeof text, "aviate-report[%s]\nmax[mps=%8.3f,gvy=%8.3f]\nmin[dst=%8.3f]\nlast[gvy=%f,fuel=%f]",
                     oz_text(name), maximum_speed, maximum_load, root(minimum_distance), last_load, a.fuel) == oz_ok)
        log_text(text);
    if (print_fields(text, sizeof text,
                     "aircraft-report:\naer(%f,%f,%f)\nc(%f,%f,%f)\nd(%f,%f,%f)\ns(%f,%f,%f)\ns(%f,%f,%f)\na(%f),\n"
                     "f(%f,%f,%f,%f,%f)",
                     a.aileron, a.elevator, a.rudder, a.location.x, a.location.y, a.location.z, a.velocity.x,
                     a.velocity.y, a.velocity.z, a.forward.x, a.forward.y, a.forward.z, a.side.x, a.side.y, a.side.z,
                     a.height, a.throttle, a.thrust, a.speed, a.lift_acceleration, a.side_acceleration) == oz_ok)
        log_text(text);
    clear_run();
    return oz_ok;
}

void ozReport::restore(uint32_t flag, const ozAviateResult& record) {
    // The qualified call copies just the three result words; in_play and the run values of this
    // record stay as they are.
    ozAviateResult::operator=(record);
    // Each call adds to the total again, so a record must be restored once per clear_all().
    g_total_report.add_count(1, flag, record.hits_scored);
    g_total_report.add_count(2, flag, record.destructions);
}

// ---------------------------------------------------------------------------
// Weapon rows

void ozArmamentReport::clear() {
    // A null name afterwards marks a kind that has no station.
    for (Row& row : rows) row = Row{};
}

void ozArmamentReport::format_row(char* out, size_t size, const char* name, int32_t count, int32_t capacity) {
    char head[4] = {};
    string_copy(head, oz_text(name), sizeof head);
    // Name "GUNPOD" with 120 of 500 gives "GUN  120/ 500". On failure the text becomes empty,
    // unless the buffer has no byte to write to.
    if (print_fields(out, size, "%3s %4d/%4d", static_cast<const char*>(head), count, capacity) != oz_ok && size)
        out[0] = 0;
}

ozResult ozArmamentReport::show_row(int32_t gauge, const char* name, int32_t count, int32_t capacity,
                                    int32_t highlight) {
    // Two 11-character numbers, the 3-character name, the blank, the slash and the terminator need
    // 28 bytes, so 32 hold the longest row.
    char text[32];
    format_row(text, sizeof text, name, count, capacity);
    return g_gauge.set_text(gauge, text, highlight);
}

ozResult ozArmamentReport::show_unlimited_row(int32_t gauge, const char* name, int32_t highlight) {
    char head[4] = {};
    string_copy(head, oz_text(name), sizeof head);
    char text[32];
    if (print_fields(text, sizeof text, "%3s 9999/9999", static_cast<const char*>(head)) != oz_ok) text[0] = 0;
    return g_gauge.set_text(gauge, text, highlight);
}

ozResult ozArmamentReport::armament_list(ozArmaments* armaments, ozAviate* shooter, ozAviate* target) {
    clear();
    // The rows are already empty at this return, but the gauges have not been written.
    if (!armaments || !armaments->is_set()) return oz_unknown;
    const ozHardpointArray* stations = armaments->hardpoints();
    for (int32_t i = 0; i < stations->count(); ++i) {
        const ozHardpoint* hp = stations->at(i);
        // The kinds are consecutive from ozk_armament0, so the difference is the row index;
        // stations of other kinds are passed over.
        const int32_t row = hp->kind() - ozk_armament0;
        if (row < 0 || row >= 5) continue;
        Row& r = rows[row];
        r.name = hp->name();
        // Stations list the guns first, while missiles are numbered from 0 again: with 2 guns,
        // station 3 is missile 1. Stations of one kind add up in one row, which shows the name of
        // the last of them.
        const int32_t left = i < armaments->guns() ? armaments->gun_ammo(i) : armaments->missile_count(i - armaments->guns());
        r.count = oz_clamp32(int64_t(r.count) + left);
        r.capacity = oz_clamp32(int64_t(r.capacity) + hp->count());
    }
    constexpr int32_t kinds[4] = {ozk_gun, ozk_primary, ozk_secondary, ozk_thirdly};
    // Without both bodies in_range stays 0 from clear(), so no row is highlighted and the sight is
    // not computed.
    if (shooter && target) {
        const ozArmamentRefer order{armaments, shooter, target};
        for (int32_t kind : kinds) rows[kind - ozk_armament0].in_range = uint32_t(armaments->in_range(order, kind));
        Row& primary = rows[ozk_primary - ozk_armament0];
        Row& secondary = rows[ozk_secondary - ozk_armament0];
        // One missile row at most stays highlighted: thirdly goes before secondary, and secondary
        // before primary. The gun row is independent of them.
        if (secondary.in_range) primary.in_range = 0;
        if (rows[ozk_thirdly - ozk_armament0].in_range) primary.in_range = secondary.in_range = 0;
    }
    // Rounds left already count the load factor; the capacity is the
    // stations' count times it, so a full station shows n/n.
    for (int32_t kind : kinds) {
        const Row& r = rows[kind - ozk_armament0];
        if (!r.name)
            g_gauge.set_text(kind, "", 0);
        else if (g_controll.difficulty == oz_time_attack)
            show_unlimited_row(kind, r.name, int32_t(r.in_range));
        else
            show_row(kind, r.name, r.count, g_controll.weapon_load(r.capacity), int32_t(r.in_range));
    }
    // In gun range the sight marks where the rounds fired now pass the
    // target: the gun cross at the fastest gun that still has rounds.
    if (rows[ozk_gun - ozk_armament0].in_range) {
        // The gun row can be in range just when shooter and target were given, so neither is null
        // here. If the solution fails, the rows are already on their gauges and the marker is not
        // attached.
        const ozResult r = shooter->gun_cross(target, armaments->bullet_speed(), sight_point);
        if (r != oz_ok) return r;
        // The marker is given addresses of a member and of the shooter's posture, not of locals
        // that end with this call.
        sight_.set(&sight_point, &shooter->position.posture.forward);
        return g_effect.markers.attach(oz_marker_sight, &sight_);
    }
    return oz_ok;
}
