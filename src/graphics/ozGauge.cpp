// HUD gauges driven by id.
#include "graphics/ozGauge.h"

#include <set>
#include <utility>
#include <vector>

#include "foundation/ozGlobal.h"
#include "platform/ozSysTrace.h"

namespace {
// Binds visibles to numbered slots and drives them by id. Binding looks a category and name up in
// the keyword table, which supplies the id, the range and the first value; the later calls go
// through slot or object and answer oz_unknown when the id is out of range or nothing is bound.
// The slots are one global array shared by all ozGauge objects and hold bare pointers, so a
// visible must be unregistered before it is destroyed. A mesh gauge is rebuilt from a part's
// geometry as line elements.
const char kSource[] = "src\\ozGauge";
bool g_slots_pending = true;

// With the run's trace on, what a text gauge shows after a change, read
// back from its glyphs: "gauge <id> <text>".
void trace_shown(int32_t id, const ozVisible* visible) {
    // Checked first, so that without the trace a value change costs no reading back of glyphs. A
    // visible whose essence has no text shape, such as a needle, prints nothing.
    if (!oz_sys_trace_enabled() || !visible->essence()) return;
    const ozText* text = visible->essence()->text_shape();
    if (!text) return;
    char shown[96];
    text->shown(shown, sizeof shown);
    oz_sys_trace("gauge %d %s", int(id), shown);
}
}  // namespace

// After the id come low, initial and high, in that order. Rows are found by category and name, so
// their order does not matter, but each id must lie within 408 to 458 or no slot takes it. Equal
// low and high make set_value multiply instead of map: "@speed" turns 100 into 360, the rows with
// 1 and 1 pass the value through, and the "@edit" rows with 0 and 0 give 0.
const ozGaugeRow g_gauge_table[48] = {
    {"@gauge", "@speed_arrow", 409, 0, 0, 680},
    {"@gauge", "@altitude_arrow", 410, 0, 0, 20000},
    {"@gauge", "@ground_arrow", 411, 0, 0, 20000},
    {"@gauge", "@throttle", 412, 0, 0, 1},
    {"@gauge", "@thrust", 413, 0, 0, 1},
    {"@gauge", "@fuel", 414, 0, 0, 1},
    {"@gauge", "@process", 415, 0, 0, 64},
    {"@gauge", "@radar_scoope", 440, 0, 1, 1},
    {"@text", "@altitude", 418, 1, 0, 1},
    {"@text", "@speed", 417, 3.6f, 0, 3.6f},
    {"@text", "@gravity", 435, 1, 0, 1},
    {"@text", "@x_position", 436, 1, 0, 1},
    {"@text", "@y_position", 437, 1, 0, 1},
    {"@text", "@z_position", 438, 1, 0, 1},
    {"@text", "@mission_time", 439, 1, 0, 1},
    {"@text", "@pri_XXXX/XXXX", 424, 1, 0, 1},
    {"@text", "@sec_XXXX/XXXX", 425, 1, 0, 1},
    {"@text", "@thr_XXXX/XXXX", 426, 1, 0, 1},
    {"@text", "@gun_XXXX/XXXX", 423, 1, 0, 1},
    {"@text", "@tgt_XXXX/XXXX", 430, 1, 0, 1},
    {"@text", "@radar_scoope_range", 441, 1, 0, 1},
    {"@edit", "@F1_", 471, 0, 0, 0},
    {"@edit", "@F2_", 472, 0, 0, 0},
    {"@edit", "@F3_", 473, 0, 0, 0},
    {"@edit", "@F4_", 474, 0, 0, 0},
    {"@edit", "@F5_", 475, 0, 0, 0},
    {"@edit", "@F6_", 476, 0, 0, 0},
    {"@edit", "@F7_", 477, 0, 0, 0},
    {"@edit", "@F8_", 478, 0, 0, 0},
    {"@edit", "@F9_", 479, 0, 0, 0},
    {"@edit", "@F10", 480, 0, 0, 0},
    {"@edit", "@F11", 481, 0, 0, 0},
    {"@edit", "@F12", 482, 0, 0, 0},
    {"@edit", "@editormode", 443, 0, 0, 0},
    {"@edit", "@ins", 448, 0, 0, 0},
    {"@edit", "@del", 449, 0, 0, 0},
    {"@edit", "@hom", 450, 0, 0, 0},
    {"@edit", "@end", 451, 0, 0, 0},
    {"@edit", "@pgu", 452, 0, 0, 0},
    {"@edit", "@pgd", 453, 0, 0, 0},
    {"@edit", "@upw", 454, 0, 0, 0},
    {"@edit", "@dwn", 455, 0, 0, 0},
    {"@edit", "@lft", 456, 0, 0, 0},
    {"@edit", "@rgt", 457, 0, 0, 0},
    {"@edit", "@targetname", 444, 0, 0, 0},
    {"@edge", "@edge", 432, 0, 0, 0},
    {"@map", "@map", 433, 0, 0, 0},
    {"@mesh", "@mesh", 434, 0, 0, 0},
};

ozGauge::ozGauge() : ozClass(ozk_gauge) {
    log_located(kSource, __LINE__, "gauge start");
    // Only the first gauge object clears the slots; a later one must not wipe bindings already
    // made in the shared array.
    if (g_slots_pending) {
        reset();
        g_slots_pending = false;
    }
}

void ozGauge::reset() {
    for (ozGaugeDetabase& s : g_gauge_detabase) {
        s.low = 0.0f;
        s.high = 65535.0f;
        s.visible = nullptr;
    }
}

ozGaugeDetabase* ozGauge::slot(int32_t id) const {
    // The end is exclusive: 408 is index 0, 458 is index 50, and 459 has no slot.
    if (id < oz_gauge_first || id >= oz_gauge_end) return nullptr;
    return &g_gauge_detabase[id - oz_gauge_first];
}

ozVisible* ozGauge::object(int32_t id) const {
    const ozGaugeDetabase* s = slot(id);
    return s ? s->visible : nullptr;
}

ozResult ozGauge::bind_part(const char* category, const char* part, ozVisible* visible) {
    if (!category || !part || category[0] != '@' || part[0] != '@') return oz_unknown;
    for (const ozGaugeRow& row : g_gauge_table) {
        if (string_compare(row.category, category) != 0 || string_compare(row.name, part) != 0) continue;
        register_visible(row.id, row.low, row.high, row.initial, visible);
        return oz_ok;
    }
    report_errorf(kSource, __LINE__, "オブジェクト(%s)のパーツ(%s)をゲージとして設定できませんでした", category, part);
    return oz_unknown;
}

// A slot already bound is simply overwritten, and the earlier visible is not told. The initial
// value goes to advance as it is, without the mapping of set_value, so it must already be in shown
// units: the 1 of "@radar_scoope" is the full range.
ozResult ozGauge::register_visible(int32_t id, float low, float high, float initial, ozVisible* visible) {
    ozGaugeDetabase* s = slot(id);
    if (!s || !visible) return oz_unknown;
    s->low = low;
    s->high = high;
    s->visible = visible;
    visible->advance(initial, 0);
    return oz_ok;
}

ozResult ozGauge::unregister(const ozVisible* visible) {
    if (!visible) return oz_unknown;
    // The search stops at the first match, so a visible bound to several ids needs one call for
    // each.
    for (ozGaugeDetabase& s : g_gauge_detabase) {
        if (s.visible != visible) continue;
        s.low = 0.0f;
        s.high = 0.0f;
        s.visible = nullptr;
        return oz_ok;
    }
    return oz_unknown;
}

ozResult ozGauge::show(int32_t id) {
    ozVisible* v = object(id);
    if (!v) return oz_unknown;
    v->show();
    return oz_ok;
}

ozResult ozGauge::hide(int32_t id) {
    ozVisible* v = object(id);
    if (!v) return oz_unknown;
    v->hide();
    return oz_ok;
}

ozResult ozGauge::set_value(int32_t id, float value, int32_t blink) {
    ozGaugeDetabase* s = slot(id);
    if (!s || !s->visible) return oz_unknown;
    // Nothing is clamped. With the range 0 to 680, 340 gives 0.5 and 1360 gives 2. The equality
    // test also keeps the division from a zero span.
    const double shown = s->low != s->high ? (double(value) - s->low) / (double(s->high) - s->low)
                                           : double(value) * s->high;
    s->visible->advance(float(shown), blink);
    trace_shown(id, s->visible);
    return oz_ok;
}

ozResult ozGauge::set_range_value(int32_t id, const ozTripleValue& value, int32_t blink) {
    ozVisible* v = object(id);
    if (!v) return oz_unknown;
    // The range comes from the value itself, not from the slot. Low 0, high 200 and value 50 give
    // 0.25; an empty span gives 0 instead of dividing by zero.
    const double span = double(value.high()) - value.low();
    v->advance(span != 0.0 ? float((double(value.get()) - value.low()) / span) : 0.0f, blink);
    return oz_ok;
}

ozResult ozGauge::set_text(int32_t id, const char* text, int32_t blink) {
    ozVisible* v = object(id);
    if (!v) return oz_unknown;
    v->set_text(text, blink);
    trace_shown(id, v);
    return oz_ok;
}

ozResult ozGauge::place(int32_t id, const ozPosition* posture, const ozDrawMatrix* matrix) {
    ozVisible* v = object(id);
    if (!v) return oz_unknown;
    v->set_posture(posture);
    // Without a matrix the visible keeps the one it has, while the posture is handed on even when
    // it is null.
    if (matrix) v->set_matrix(*matrix);
    return oz_ok;
}

namespace {

// One edge of the wire-frame: its two points.
struct MeshEdge {
    const ozPoint* a;
    const ozPoint* b;
};

// The edges of every surface, each undirected edge once, in surface order;
// false when a surface lacks a corner or a point.
bool mesh_edges(const ozGeometry& geometry, std::vector<MeshEdge>* edges) {
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (ozSurfaceArray* array = geometry.surface_arrays.first(); array;
         array = geometry.surface_arrays.next_of(array)) {
        for (int32_t s = 0; s < array->count(); ++s) {
            const ozSurface& surface = *array->at(s);
            for (int k = 0; k < 3; ++k) {
                const ozPoint* a = surface.corner(k) ? surface.point(k) : nullptr;
                const ozPoint* b = surface.corner((k + 1) % 3) ? surface.point((k + 1) % 3) : nullptr;
                if (!a || !b) return false;
                // Points are told apart by where they stand in the geometry,
                // so the same file gives the same picture every time.
                const uint32_t ra = geometry.point_arrays.pack_ref(a), rb = geometry.point_arrays.pack_ref(b);
                // The smaller reference goes first, so that a to b and b to a make the same key.
                // Two triangles sharing a side give five edges, not six.
                if (!seen.insert({std::min(ra, rb), std::max(ra, rb)}).second) continue;
                edges->push_back({a, b});
            }
        }
    }
    return true;
}

}  // namespace

ozResult ozGauge::build_mesh(int32_t id, const ozPart& part) {
    ozVisible* v = object(id);
    if (!v) return oz_unknown;
    // The visible is taken out before its size and vertices change and entered again only at the
    // end, when vertices, flags and offset are all in place.
    ozResult r = v->leave();
    if (oz_failed(r)) return r;
    const ozGeometry* geometry = part.geometry();
    if (!geometry) return oz_unknown;
    std::vector<MeshEdge> edges;
    if (!mesh_edges(*geometry, &edges)) {
        v->release_essence();
        report_error(kSource, __LINE__, "メッシュの生成に失敗しました");
        return oz_unknown;
    }
    // As many line elements as there are edges.
    r = v->resize(int32_t(edges.size()));
    if (oz_failed(r)) return r;
    int32_t vertex = 0;
    for (const MeshEdge& e : edges) {
        // Two vertices for each edge, without sharing: edge i fills vertices 2i and 2i + 1.
        v->set_vertex(vertex++, e.a->get_position(), v->colour(), 0.0f, 0.0f);
        v->set_vertex(vertex++, e.b->get_position(), v->colour(), 0.0f, 0.0f);
    }
    // Only the offset bit is taken from the part; the visible's other flags stay.
    v->set_flags((v->flags() & ~oz_visible_offset) | (part.flag.get() & oz_visible_offset));
    v->draw_matrix().set_offset(part.offset);
    return v->enter();
}
