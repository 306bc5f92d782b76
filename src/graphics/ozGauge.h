// HUD gauges: 51 slots, one per gauge id ("@gauge0" 408 up to "@gauge1"
// 459), each bound to the visible of a part whose category and name appear
// in the gauge keyword table. Game code drives gauges by id only: a value
// (mapped into the slot's range), a text, visibility or a placement, without
// knowing which visible, if any, is bound.
//
//   g_gauge.bind_part("@gauge", "@speed_arrow", needle);   // while building visibles
//   g_gauge.set_value(ozk_speed_arrow, 340.0f, 0);          // the needle moves half way
//   g_gauge.unregister(needle);                             // before the visible goes
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozPart.h"
#include "graphics/ozVisi.h"

constexpr int32_t oz_gauge_first = ozk_gauge0;  // 408
constexpr int32_t oz_gauge_end = ozk_gauge1;    // 459
constexpr int32_t oz_gauge_slots = oz_gauge_end - oz_gauge_first;

// One gauge slot: its range and the bound visible (not owned).
class ozGaugeDetabase : public virtual ozClass {
public:
    ozGaugeDetabase() : ozClass(ozk_gauge_detabase) {}
    ozGaugeDetabase(const ozGaugeDetabase&) = delete;
    ozGaugeDetabase& operator=(const ozGaugeDetabase&) = delete;
    float low = 0.0f;
    float high = 65535.0f;
    ozVisible* visible = nullptr;
};

// A row of the gauge keyword table.
struct ozGaugeRow {
    const char* category;
    const char* name;
    int32_t id;
    float low, initial, high;
};
extern const ozGaugeRow g_gauge_table[48];

class ozGauge : public virtual ozClass {
public:
    ozGauge();
    ozGauge(const ozGauge&) = delete;
    ozGauge& operator=(const ozGauge&) = delete;

    // A part of that category and name becomes its gauge's visible.
    ozResult bind_part(const char* category, const char* part, ozVisible* visible);
    ozResult register_visible(int32_t id, float low, float high, float initial, ozVisible* visible);
    // The lowest slot holding the visible is cleared.
    ozResult unregister(const ozVisible* visible);

    ozGaugeDetabase* slot(int32_t id) const;
    ozVisible* object(int32_t id) const;
    bool has(int32_t id) const { return object(id) != nullptr; }

    ozResult show(int32_t id);
    ozResult hide(int32_t id);
    // The value mapped by the slot's range: (v - low) / (high - low), or
    // v x high when the two are equal.
    ozResult set_value(int32_t id, float value, int32_t blink);
    ozResult set_range_value(int32_t id, const ozTripleValue& value, int32_t blink);
    ozResult set_text(int32_t id, const char* text, int32_t blink);
    ozResult place(int32_t id, const ozPosition* posture, const ozDrawMatrix* matrix);
    // The bound visible becomes the wire-frame of the part's geometry, each
    // edge once, placed by the part's offset.
    ozResult build_mesh(int32_t id, const ozPart& part);

    // Every slot's range back to 0 .. 65535 and unbound (once per process
    // from the constructor).
    void reset();
};

extern ozGaugeDetabase g_gauge_detabase[oz_gauge_slots];
extern ozGauge g_gauge;
