// Reports of a mission: the total report counting by category what enters
// play, scores, is destroyed, runs and leaves; the report record every
// flying body keeps, with its debug report when it leaves play; and the
// rows of the player's weapons on the HUD.
//
//   g_total_report.clear();                     // start of every subject pass
//   body.report.enter(flag);                    // entered: block 0
//   shooter.report.count_second(shooter_flag);  // a hit: block 1
//   victim.report.count_third(victim_flag);     // destroyed: block 2
//   g_total_report.counter(10);                 // "@gold"/"@blood" destroyed
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "graphics/ozEffect.h"

// The category field of a subject's flag word, and the side bit in it.
constexpr uint32_t oz_category_field = 0x70000000u;
constexpr uint32_t oz_side_bit = 0x20000000u;

// 25 counters: five blocks (entered, hits scored, destructions, running,
// left) of five category slots.
class ozTotalReport : public virtual ozClass {
public:
    static constexpr int32_t counters = 25;

    ozTotalReport() : ozClass(ozk_total_report) {}
    ozTotalReport(const ozTotalReport&) = delete;
    ozTotalReport& operator=(const ozTotalReport&) = delete;

    // Blocks 0, 3 and 4 to 0 (every frame); blocks 1 and 2 stay.
    void clear();
    // All 25 to 0.
    void clear_all();
    // Counter i; 0 outside 0 .. 24.
    int32_t counter(int32_t i) const { return i >= 0 && i < counters ? count_[i] : 0; }

    void count_entered(uint32_t flag) { add(0, flag); }
    void count_scored(uint32_t flag) { add(1, flag); }
    void count_destroyed(uint32_t flag) { add(2, flag); }
    void count_running(uint32_t flag) { add(3, flag); }
    void count_left(uint32_t flag) { add(4, flag); }

    // Adds n (not below 0) to the slot of the category in a block, kept
    // within the 32-bit range as every count is.
    void add_count(int32_t block, uint32_t flag, int32_t n);

    // The slot of a flag word's category; -1 without category.
    static int32_t slot(uint32_t flag);

private:
    void add(int32_t block, uint32_t flag) { add_count(block, flag, 1); }
    int32_t count_[counters] = {};
};

extern ozTotalReport g_total_report;

// What a flying body carries from one attempt to the next: its restored
// life (0: none), its hits scored and its destructions.
class ozAviateResult : public virtual ozClass {
public:
    ozAviateResult() : ozClass(ozk_aviate_result) {}
    ozAviateResult(const ozAviateResult& other) = default;
    ozAviateResult& operator=(const ozAviateResult& other) {
        restored_life = other.restored_life;
        hits_scored = other.hits_scored;
        destructions = other.destructions;
        return *this;
    }
    virtual ~ozAviateResult() = default;

    float restored_life = 0.0f;
    int32_t hits_scored = 0;
    int32_t destructions = 0;
};

// The flight state the debug report logs of a body when it leaves play.
struct ozAircraftReportValues {
    float aileron = 0.0f;
    float elevator = 0.0f;
    float rudder = 0.0f;
    ozXyz location;
    ozXyz velocity;
    ozXyz forward;
    ozXyz side;
    float height = 0.0f;
    float throttle = 0.0f;
    float thrust = 0.0f;
    float speed = 0.0f;
    float lift_acceleration = 0.0f;
    float side_acceleration = 0.0f;
    float fuel = 0.0f;
};

// The report record of one flying body: its result words, whether it is in
// play, and the extremes of its run for the debug report.
class ozAviateReport : public ozAviateResult {
public:
    ozAviateReport() : ozClass(ozk_aviate_report) {}

    uint32_t in_play = 0;
    float maximum_speed = 0.0f;
    float maximum_load = 0.0f;
    float minimum_distance = 0.0f;
    float last_load = 0.0f;
};

// The operations on a body's report record.
class ozReport : public ozAviateReport {
public:
    ozReport() : ozClass(ozk_aviate_report) {}

    // The result words and the run values to 0.
    void clear();
    // Entered play: the run values cleared, counted, in play.
    ozResult enter(uint32_t flag);
    // A hit scored by this body (the shooter's flag).
    void count_second(uint32_t flag);
    // This body destroyed.
    void count_third(uint32_t flag);
    // One frame of running: counted, the extremes kept.
    ozResult record_aviate(uint32_t flag, float speed, float load, float squared_distance);
    // Left play: counted, the two debug reports logged, the run values
    // cleared.
    ozResult aviate_report(uint32_t flag, const char* name, const ozAircraftReportValues& aircraft);
    void get(ozAviateResult& out) const { out = *this; }
    // The result words copied in, and their counts added to the total
    // report with the subject's flag.
    void restore(uint32_t flag, const ozAviateResult& record);
    void clear_restored_life() { restored_life = 0.0f; }

    // The arms manager's motion pass begins: every body's count of weapons
    // in flight starts again from 0.
    static void begin_flight_count() { ++flight_pass_; }
    // A gun's bullets or a missile of this body moved in this pass.
    void count_in_flight() {
        if (in_flight_pass_ != flight_pass_) {
            in_flight_pass_ = flight_pass_;
            in_flight_ = 0;
        }
        ++in_flight_;
    }
    // The body's guns with bullets in flight and its missiles in flight in
    // the latest motion pass.
    int32_t weapons_in_flight() const { return in_flight_pass_ == flight_pass_ ? in_flight_ : 0; }

private:
    void clear_run();

    static inline uint32_t flight_pass_ = 0;
    uint32_t in_flight_pass_ = 0;
    int32_t in_flight_ = 0;
};

class ozArmaments;
class ozAviate;

// The HUD rows of the player's weapons, one per station kind.
class ozArmamentReport : public virtual ozClass {
public:
    struct Row {
        const char* name = nullptr;
        int32_t count = 0;
        int32_t capacity = 0;
        uint32_t in_range = 0;
    };

    ozArmamentReport() : ozClass(ozk_armament_report) {}
    void clear();
    // "%3s %4d/%4d" with the name's first three characters, to the gauge.
    static ozResult show_row(int32_t gauge, const char* name, int32_t count, int32_t capacity, int32_t highlight);
    // "%3s 9999/9999" likewise.
    static ozResult show_unlimited_row(int32_t gauge, const char* name, int32_t highlight);
    // The text a row shows (buffer of at least 32 bytes).
    static void format_row(char* out, size_t size, const char* name, int32_t count, int32_t capacity);
    // The rows of the armaments, in range of the target when the shooter
    // and the target are given, shown on their gauges: 0; "@unknown"
    // without armaments (or without a gun solution at the target).
    ozResult armament_list(ozArmaments* armaments, ozAviate* shooter, ozAviate* target);

    // Rows of "@armament0", "@gun", "@primary", "@secondary", "@thirdly".
    Row rows[5];
    // Where the rounds fired now pass the target, while the gun row is in
    // range.
    ozXyz sight_point;
    // The sight's marker ring, attached to the "@sight" list in gun range.
    const ozMarkerRing& sight() const { return sight_; }

private:
    ozMarkerRing sight_;
};
