// The edit modes: the panel's hook, the keys of each mode with their
// modifier pairs, and the per-frame edit of the camera, the markers, the
// read-outs and the edited value.
#include <cmath>

#include "actors/ozSubj.h"
#include "editor/ozEdit.h"
#include "foundation/ozControll.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozObj.h"
#include "foundation/ozPart.h"
#include "graphics/ozDraw.h"
#include "graphics/ozGauge.h"
#include "input/ozAssign.h"
#include "input/ozInput.h"

namespace {
const char kSource[] = "src\\ozEdit";
const char kFailed[] = "編集に失敗しました。";

// Key codes and the labels over them.
constexpr int32_t kInsert = 73, kDelete = 74, kHome = 75, kEnd = 76, kPageUp = 77, kPageDown = 78;
constexpr int32_t kDown = 79, kUp = 80, kLeft = 81, kRight = 82;
// This order is shared by the label tables, kKeyHandlers and the label slots, which are matched by
// position alone. kUp stands at position 6 before kDown although its code is higher: it gets "FWD"
// or " - ", slot 448 + 6 = 454 and key_handler<kUp>. A change here has to be made in the other
// tables too.
constexpr int32_t kKeyCodes[10] = {kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown, kUp, kDown, kLeft, kRight};
constexpr int32_t kFirstKeyLabel = 448;
constexpr int32_t kGravityText = 435;
// The first of three slots in a row: x, y and z are written to 436, 437 and 438.
constexpr int32_t kXText = 436;
constexpr uint32_t kPartOffset = 0x8000u;

const char kNone[] = " - ";
const char* const kSubjectLabels[10] = {kNone, kNone, "STR", "END", "PRV", "NXT", kNone, kNone, kNone, kNone};
const char* const kEdgeLabels[10] = {"DIV", "MRG", "STR", "END", "CLK", "ACL", "FWD", "BCK", "LFT", "RGT"};
const char* const kMapLabels[10] = {"NEW", "DEL", "STR", "END", "PRV", "NXT", "FWD", "BCK", "LFT", "RGT"};
// Indexed by mode - 6, so mode 8 takes "-EDGE-    ".
const char* const kTitles[6] = {"-SUBJECT- ", "-PART-    ", "-EDGE-    ", "-MAP_O-     ", "-MAP_U-     ", "-MAP_V-     "};

// The read-outs of the edited value (the gauge texts keep no copy).
char g_value_texts[3][32];

// Subject, part, edge, map origin, map u and map v are modes 6 to 11 in that order. The 14 that
// edit_key passes to apply lies outside this range; it stands for keeping the mode.
bool is_edit_mode(int32_t mode) { return mode >= 6 && mode <= 11; }

bool pressed(const ozAssign* assign) { return assign && assign->raw() != 0; }

// Null while no editor is open; the key and frame handlers test it before they touch the
// selection.
ozEditIndex* open_index() { return g_edit.local() ? &g_edit_work.index() : nullptr; }

// The key pairs of the edit assignments: a modifier held makes the arrow
// and page keys feed them; a plain press leaves them to the mode.
bool feed_pairs(int32_t code, ozAssign* assign) {
    ozEditIndex* idx = open_index();
    if (!idx) return false;
    // The axis within a triple of slots: left and right give 0, up and down 1, the page keys 2.
    int32_t group = -1;
    bool increase = false;
    switch (code) {
        case kRight: group = 0, increase = true; break;
        case kLeft: group = 0; break;
        case kUp: group = 1, increase = true; break;
        case kDown: group = 1; break;
        case kPageUp: group = 2, increase = true; break;
        case kPageDown: group = 2; break;
        // Insert, Delete, Home and End have no pair, so they reach the mode whatever modifier is
        // held.
        default: return pressed(assign);
    }
    const auto& m = g_controll.modifiers;
    const bool any = m.shift || m.control || m.alt;
    // The nine slots are three runs of three, so one group number finds all three assignments.
    // Page Up with group 2 gives slots 2, 5 and 8: z, eye distance and gaze distance.
    ozAssign* xyz = idx->assigns[oz_edit_x + group];
    ozAssign* eye = idx->assigns[oz_edit_eye_longitude + group];
    ozAssign* gaze = idx->assigns[oz_edit_gaze_longitude + group];
    auto press = [increase](ozAssign* a) {
        if (!a) return;
        if (increase)
            a->press_increase();
        else
            a->press_decrease();
    };
    // Shift is tested on its own and can feed the edited value together with a camera pair.
    // Control wins over alt, the same precedence by which edit_frame chooses between eye and gaze.
    if (pressed(assign)) {
        if (m.shift) press(xyz);
        if (m.control)
            press(eye);
        else if (m.alt)
            press(gaze);
    } else if (any) {
        // The modifiers may have changed since the press, so the release lets go of all three
        // assignments of the axis, not just the one that matches now.
        for (ozAssign* a : {xyz, eye, gaze})
            if (a) a->release_both();
    }
    // True for a plain press; a release, or a press that went to a pair, ends in the handler.
    return pressed(assign) && !any;
}

// A handler is given the assignment but not the key, so the key code is a template argument and
// each key has its own instance. The pairs are fed first, and edit_key runs when they leave the
// press to the mode.
template <int32_t Code>
ozResult key_handler(ozAssign* assign) {
    ozFuncPanel& panel = ozFuncPanel::current();
    if (!open_index() || !is_edit_mode(panel.current_mode())) return oz_ok;
    if (!feed_pairs(Code, assign)) return oz_ok;
    return edit_key(panel.current_mode(), Code);
}

constexpr ozInputHandler kKeyHandlers[10] = {key_handler<kInsert>, key_handler<kDelete>,   key_handler<kHome>,
                                             key_handler<kEnd>,    key_handler<kPageUp>,   key_handler<kPageDown>,
                                             key_handler<kUp>,     key_handler<kDown>,     key_handler<kLeft>,
                                             key_handler<kRight>};

// The per-frame handlers of the modes.
ozResult subject_frame(ozAssign*) {
    // Bound for both mode 6 and mode 8, so the mode has to be asked of the panel. The other frame
    // handlers serve one mode each and pass it as a constant.
    const int32_t mode = ozFuncPanel::current().current_mode();
    return is_edit_mode(mode) ? edit_frame(mode) : oz_ok;
}
ozResult part_frame(ozAssign*) { return edit_frame(7); }
ozResult map_origin_frame(ozAssign*) { return edit_frame(9); }
ozResult map_u_frame(ozAssign*) { return edit_frame(10); }
ozResult map_v_frame(ozAssign*) { return edit_frame(11); }

// A point of the current part carried into the world.
void part_to_world(const ozEditIndex& idx, const ozXyz& point, ozXyz& out) {
    // The offset counts only while the part's 0x8000 flag is set; edit_frame keeps that flag in
    // step with the offset.
    const bool offset = idx.part && (idx.part->flag.get() & kPartOffset);
    idx.subject->active.to_world(point, out, offset ? &idx.part->offset : nullptr);
}

// Turns the camera towards an end of the edge by moving the gaze; the eye stays where it is.
// Without a subject or a point the gaze is left alone.
ozResult look_at(const ozEditIndex& idx, const ozPoint* point) {
    if (!idx.subject || !point) return oz_unknown;
    ozXyz world;
    part_to_world(idx, point->position, world);
    g_controll.gaze = world;
    return oz_ok;
}

// Runs an operation on the current edge and takes its output edge.
ozResult run_operation(ozEditIndex& idx, int32_t mode,
                       ozResult (*operation)(ozGeometry*, const ozEdge&, ozEdge&)) {
    ozGeometry* g = idx.geometry();
    if (!g || !idx.surface || !idx.start || !idx.end) {
        report_error(kSource, __LINE__, kFailed);
        return oz_unknown;
    }
    const ozEdge in(idx.start, idx.surface, idx.end);
    ozEdge out;
    // Read before the operation, because afterwards the stored surface and points may no longer
    // lead back to an index.
    const int32_t before = idx.edge_index();
    ozResult r = operation(g, in, out);
    // Dividing adds two surfaces and so six edges, and merging takes as many away; the count is
    // brought up to date before an edge is chosen by index.
    idx.recount_edges();
    int32_t e = r == oz_ok ? idx.index_of_edge(out) : -1;
    // A success whose edge can't be found in the geometry is turned into a failure as well, and
    // both fall back to an index.
    if (e < 0) {
        if (r == oz_ok) r = oz_unknown;
        report_error(kSource, __LINE__, kFailed);
        // The edge as it was, or the last there is when the mesh shrank;
        // the surfaces behind the old words may have moved.
        const int32_t count = 3 * g->surface_arrays.count_surfaces();
        e = before < count ? before : count - 1;
    }
    if (e >= 0) idx.select(-1, -1, e);
    idx.refresh();
    idx.write_target_name(mode);
    return r;
}

// Puts a copy of the current map right behind it and gives the copy to the current surface, so the
// two can then be edited apart. A surface without a map has nothing to copy and is refused.
ozResult new_map(ozEditIndex& idx) {
    ozGeometry* g = idx.geometry();
    ozMap* m = idx.current_map();
    if (!g || !m || !idx.surface) return oz_unknown;
    ozMap* copy = ozMap::duplicate(*m);
    if (!copy) return oz_ng;
    if (g->maps.insert_after(m, copy) != oz_ok) {
        // The list did not take the copy, so it is still owned here.
        delete copy;
        return oz_ng;
    }
    const ozResult r = idx.select_map(g->maps.index_of(copy));
    idx.refresh();
    return r;
}

// Gives the surfaces of the current map to a neighbour before the map is deleted. With maps A, B
// and C, deleting B hands its surfaces to A; A has none before it and hands them to the last, C.
ozResult delete_map(ozEditIndex& idx) {
    ozGeometry* g = idx.geometry();
    ozMap* m = idx.current_map();
    if (!g || !m || !idx.surface) return oz_unknown;
    ozMap* r = g->maps.previous_map(m);
    if (!r) r = g->maps.last();
    // The only map stays.
    if (!r || r == m) return oz_holiday;
    // Surfaces hold their map as a plain word, so the address is compared in that form.
    const uintptr_t word = reinterpret_cast<uintptr_t>(m);
    ozResult answer = oz_ok;
    for (ozSurfaceArray* a = g->surface_arrays.first(); a; a = ozSurfaceArrayLink::next_of(a))
        for (int32_t k = 0; k < a->count(); ++k)
            if (a->at(k)->map_word() == word && g->set_surface(a->at(k), r, nullptr, nullptr, nullptr) != oz_ok)
                answer = oz_ng;
    // A map some surface still uses is kept.
    bool used = false;
    // Looked up again rather than trusting the loop above: a surface whose change was refused
    // still holds the address, and deleting the map would leave it dangling.
    for (ozSurfaceArray* a = g->surface_arrays.first(); a; a = ozSurfaceArrayLink::next_of(a))
        for (int32_t k = 0; k < a->count(); ++k) used = used || a->at(k)->map_word() == word;
    // The map leaves the list first and is deleted only if the list let it go.
    if (!used && g->maps.remove_checked(m) == oz_ok) delete m;
    idx.refresh();
    return answer;
}

// Steps through the map indices, where -1 means no map, without wrapping round. With three maps,
// going up runs -1, 0, 1, 2 and stops; going down from 0 takes the map off the surface.
ozResult step_map(ozEditIndex& idx, bool up) {
    ozGeometry* g = idx.geometry();
    if (!g) return oz_unknown;
    const int32_t m = idx.map_index();
    ozResult r = oz_holiday;
    if (up && m < g->maps.count() - 1) r = idx.select_map(m + 1);
    if (!up && m >= 0) r = idx.select_map(m - 1);
    idx.refresh();
    return r;
}

// The markers follow the selection: the mesh on the subject, the edge
// arrow on the current edge, the map's axes at its origin.
void place_markers(ozEditIndex& idx, int32_t mode) {
    ozSubject* s = idx.subject;
    if (!s) return;
    g_gauge.place(ozk_mesh, &s->active.position, nullptr);
    const bool offset = idx.part && (idx.part->flag.get() & kPartOffset);
    ozDrawMatrix part_matrix;
    if (offset) part_matrix.set_offset(idx.part->offset);

    // The map modes show the edge arrow too, since the current edge also names the surface whose
    // map is edited.
    if (mode >= 8 && idx.start && idx.end) {
        ozXyz f, h, side, up;
        set_difference(f, idx.end->position, idx.start->position);
        const float len = length(f);
        // The helper axis must not run along the edge, or the cross product would vanish. It is
        // the y axis until the edge is nearly upright: for f = (0, 5, 0), 5 is not below 4.5 and
        // the x axis is taken.
        if (std::fabs(double(f.y)) < 0.9 * len)
            set(h, 0.0f, 1.0f, 0.0f);
        else
            set(h, 1.0f, 0.0f, 0.0f);
        set_cross(side, h, f);
        normalize(side, side);
        // Both cross axes get the edge's length, so the arrow grows evenly in all directions with
        // the edge.
        scale(side, len);
        set_cross(up, f, side);
        normalize(up, up);
        scale(up, len);
        ozDrawMatrix m;
        m.set_axes(side, up, f, idx.start->position);
        if (offset) m.multiply(part_matrix);
        g_gauge.place(ozk_edge, &s->active.position, &m);
        g_gauge.show(ozk_edge);
    } else {
        g_gauge.hide(ozk_edge);
    }

    const ozMap* map = idx.current_map();
    if (map) {
        ozXyz u, v, third;
        // A map stores u and v as points, so the origin is taken off to get the axes. The third
        // axis is a fixed unit vector, as a map has just two.
        set_difference(u, map->u, map->origin);
        set_difference(v, map->v, map->origin);
        set(third, 0.0f, 0.0f, 1.0f);
        ozDrawMatrix m;
        m.set_axes(u, v, third, map->origin);
        if (offset) m.multiply(part_matrix);
        g_gauge.place(ozk_map, &s->active.position, &m);
        g_gauge.show(ozk_map);
    } else {
        g_gauge.hide(ozk_map);
    }
}

// The camera moves by the six camera assignments along its own axes.
void move_camera(ozEditIndex& idx) {
    // An empty slot counts as no movement.
    auto out = [&idx](int32_t slot) { return idx.assigns[slot] ? double(idx.assigns[slot]->output()) : 0.0; };
    ozXyz f, s, u;
    // The order matters: forward comes from eye and gaze, side from upper and forward, and up from
    // those two. The up found last is square to the view even when g_controll.upper is tilted
    // against it.
    set_difference(f, g_controll.gaze, g_controll.eye);
    normalize(f, f);
    set_cross(s, g_controll.upper, f);
    normalize(s, s);
    set_cross(u, f, s);
    normalize(u, u);
    // A step is a tenth of camera_base per unit of output, so the camera moves faster when it is
    // far away: a base of 50 and an output of 0.5 give 2.5.
    const double k = 0.1 * idx.camera_base;
    const double el = out(oz_edit_eye_longitude), ea = out(oz_edit_eye_latitude), ed = out(oz_edit_eye_distance);
    const double gl = out(oz_edit_gaze_longitude), ga = out(oz_edit_gaze_latitude), gd = out(oz_edit_gaze_distance);
    auto moved = [&](float c, float sc, float uc, float fc, double a, double b, double d) {
        return float(double(c) + k * (double(sc) * a + double(uc) * b + double(fc) * d));
    };
    ozXyz& eye = g_controll.eye;
    ozXyz& gaze = g_controll.gaze;
    // The gaze outputs are added for the eye as well, so they carry the whole camera along, while
    // the eye outputs move the eye alone. The three axes were worked out before, so changing the
    // eye does not bend the gaze's movement.
    eye.x = moved(eye.x, s.x, u.x, f.x, el + gl, ea + ga, ed + gd);
    eye.y = moved(eye.y, s.y, u.y, f.y, el + gl, ea + ga, ed + gd);
    eye.z = moved(eye.z, s.z, u.z, f.z, el + gl, ea + ga, ed + gd);
    gaze.x = moved(gaze.x, s.x, u.x, f.x, gl, ga, gd);
    gaze.y = moved(gaze.y, s.y, u.y, f.y, gl, ga, gd);
    gaze.z = moved(gaze.z, s.z, u.z, f.z, gl, ga, gd);
    idx.camera_base = float(double(idx.camera_base) + k * ed);
}

// One coordinate moved by its axis in whole steps; the rest is carried.
bool move_coordinate(ozEditIndex& idx, int32_t axis, float& c) {
    ozAssign* a = idx.assigns[axis];
    if (!a) return false;
    // Needs the assignments already stepped in this frame, as edit_frame does.
    const double increment = double(a->value()) * idx.step;
    // A step that is not positive is refused here, before it becomes a divisor below.
    if (increment == 0.0 || !(idx.step > 0.0f)) return false;
    // The remainder belongs to one axis; carried over to another it would shift that coordinate by
    // a stray part of a step.
    if (axis != idx.last_axis) {
        idx.last_axis = axis;
        idx.remainder = 0.0f;
    }
    // With step 10, c = 20 and an increment of 4, the total is 2.4 steps: c stays 20 and 4 is
    // carried. The next call reaches 2.8 and carries 8; the third reaches 3.2, sets c to 30 and
    // carries 2.
    const double total = (double(c) + increment + idx.remainder) / idx.step;
    if (!std::isfinite(total)) return false;
    // The grid is the multiples of the step from zero, not from c. A coordinate of 23 moved by 10
    // lands on 30, and the 3 goes into the remainder.
    const double n = std::trunc(total);
    const double snapped = n * idx.step;
    idx.remainder = float(double(c) + increment - snapped + idx.remainder);
    c = float(snapped);
    // True also while the movement is still gathering in the remainder and c looks unchanged.
    return true;
}
}  // namespace

// Called with the address of an ozEditLocal as context; it sets up the keys, labels and frame
// handler for a mode and then applies the mode. A context that is not the open editor's is treated
// like a foreign mode.
ozResult edit_mode_hook(ozInput* input, int32_t mode, uintptr_t context) {
    if (!input) return oz_unknown;
    auto* local = reinterpret_cast<ozEditLocal*>(context);
    if (!is_edit_mode(mode) || !local || g_edit.local() != local) {
        // The editor's keys are let go in the panel's own modes.
        for (int32_t code : kKeyCodes) input->bind(code, nullptr, nullptr);
        return oz_holiday;
    }
    ozFuncPanel& panel = ozFuncPanel::current();
    panel.set_label(oz_label_mode, kTitles[mode - 6]);
    const char* const* labels = mode <= 7 ? kSubjectLabels : mode == 8 ? kEdgeLabels : kMapLabels;
    for (int k = 0; k < 10; ++k) {
        // SUBJECT and PART leave Insert and Delete alone.
        const bool bound = !(mode <= 7 && (kKeyCodes[k] == kInsert || kKeyCodes[k] == kDelete));
        // Binding null for Insert and Delete matters after a change from an edge or map mode,
        // whose handlers would otherwise stay on those keys.
        input->bind(kKeyCodes[k], bound ? kKeyHandlers[k] : nullptr, nullptr);
        panel.set_label(kFirstKeyLabel + k, labels[k]);
    }
    input->bind(oz_fn_escape, panel.flight_escape_handler(), nullptr);
    static const ozInputHandler kFrames[6] = {subject_frame, part_frame,  subject_frame,
                                              map_origin_frame, map_u_frame, map_v_frame};
    input->bind(oz_fn_always, kFrames[mode - 6], nullptr);
    ozEditIndex& idx = g_edit_work.index();
    // Measured anew on each entry, so the camera speed fits the view the mode starts with.
    idx.camera_base = approx_distance(g_controll.eye, g_controll.gaze);
    return idx.apply(mode, -1, -1, -1);
}

// Carries out a plain key press for the mode. oz_holiday means the key has nothing to do there, as
// with the arrows in modes 6 and 7 or a page key at the end of its range.
ozResult edit_key(int32_t mode, int32_t code) {
    ozEditIndex* found = open_index();
    if (!found || !is_edit_mode(mode)) return oz_holiday;
    ozEditIndex& idx = *found;
    const bool edge = mode == 8;
    const bool map = mode >= 9;
    switch (code) {
        case kHome: return look_at(idx, idx.start);
        case kEnd: return look_at(idx, idx.end);
        case kInsert:
        case kDelete: {
            if (edge) return run_operation(idx, mode, code == kInsert ? ozOpera::divide : ozOpera::merge);
            if (!map) return oz_holiday;
            const ozResult r = code == kInsert ? new_map(idx) : delete_map(idx);
            idx.write_target_name(mode);
            return r;
        }
        case kPageUp:
        case kPageDown: {
            const bool up = code == kPageUp;
            if (mode == 6) {
                // No wrapping: with four subjects, Page Up at index 3 does nothing.
                if (up && idx.subject_index < idx.subject_count - 1)
                    return idx.apply(14, idx.subject_index + 1, -1, -1);
                if (!up && idx.subject_index >= 1) return idx.apply(14, idx.subject_index - 1, -1, -1);
                return oz_holiday;
            }
            if (mode == 7) {
                const int32_t p = idx.part_index();
                // Without subject records the count is 0, so Page Up finds no further part.
                const int32_t count = idx.subject_records ? idx.subject_records[idx.subject_index].part_count : 0;
                ozResult r = oz_holiday;
                if (up && p < count - 1) r = idx.apply(14, -1, p + 1, -1);
                if (!up && p > 0) r = idx.apply(14, -1, p - 1, -1);
                // Also done after a failed apply, which keeps the steps it managed and may have
                // changed the selection.
                if (r != oz_holiday) idx.refresh();
                return r;
            }
            // In edge mode the page keys turn the edge within its two triangles instead of
            // stepping through a list.
            if (edge) return run_operation(idx, mode, up ? ozOpera::clockwise : ozOpera::anticlockwise);
            const ozResult r = step_map(idx, up);
            idx.write_target_name(mode);
            return r;
        }
        case kUp:
        case kDown:
        case kLeft:
        case kRight: {
            if (mode <= 7) return oz_holiday;
            auto operation = code == kUp ? ozOpera::forward : code == kDown ? ozOpera::back
                             : code == kLeft ? ozOpera::left : ozOpera::right;
            return run_operation(idx, mode, operation);
        }
        default: return oz_holiday;
    }
}

// One frame of editing: camera, markers, read-outs, then the movement of the chosen value. The
// read-outs come before the movement, so they show the value as it stood at the start of the call.
ozResult edit_frame(int32_t mode) {
    ozEditIndex* found = open_index();
    if (!found) return oz_holiday;
    ozEditIndex& idx = *found;
    // Without a part the part mode edits as the subject mode does.
    if (mode == 7 && !idx.part) mode = 6;

    // Comes before move_camera and move_coordinate, which read the outputs and values of these
    // assignments.
    for (ozAssign* a : idx.assigns)
        if (a) a->step_pair();
    move_camera(idx);
    place_markers(idx, mode);

    const auto& m = g_controll.modifiers;
    ozXyz* value = nullptr;
    const char* field = "unknown";
    ozMap* map = idx.current_map();
    // A held modifier makes the camera the edited value in whatever mode is active; otherwise the
    // mode decides. A value left null shows dashes and can't be moved.
    if (m.control) {
        value = &g_controll.eye;
        field = "eye";
    } else if (m.alt) {
        value = &g_controll.gaze;
        field = "gaze";
    } else {
        switch (mode) {
            case 6: field = "none"; break;
            case 7:
                field = "offset";
                // The part is set here, because mode 7 without one was changed to 6 above.
                value = &idx.part->offset.location;
                break;
            case 8:
                field = "vertex";
                if (idx.visible && idx.end) value = &idx.end->position;
                break;
            case 9:
                field = "origin";
                if (map) value = &map->origin;
                break;
            case 10:
                field = "u_param";
                if (map) value = &map->u;
                break;
            case 11:
                field = "v_param";
                if (map) value = &map->v;
                break;
            default: break;
        }
    }
    g_gauge.set_text(kGravityText, field, 0);
    const float shown[3] = {value ? value->x : 0.0f, value ? value->y : 0.0f, value ? value->z : 0.0f};
    for (int i = 0; i < 3; ++i) {
        // Both forms are seven characters wide, so the read-out keeps its place: 12.5 appears as
        // two blanks and 12.50.
        if (value)
            print_fields(g_value_texts[i], sizeof g_value_texts[i], "%7.2f", double(shown[i]));
        else
            string_copy(g_value_texts[i], "-------", sizeof g_value_texts[i]);
        g_gauge.set_text(kXText + i, g_value_texts[i], 0);
    }

    if (!value) return oz_holiday;
    ozXyz origin_before;
    if (map) origin_before = map->origin;
    bool moved = false;
    // The call stands left of the || so that it runs for all three axes; the other way round, the
    // first movement would skip the rest.
    moved = move_coordinate(idx, oz_edit_x, value->x) || moved;
    moved = move_coordinate(idx, oz_edit_y, value->y) || moved;
    moved = move_coordinate(idx, oz_edit_z, value->z) || moved;

    // In mode 9 the value may be the eye or the gaze under a modifier; the address test leaves the
    // map alone then.
    if (moved && mode == 9 && map && value == &map->origin) {
        // The map's axes keep their directions.
        ozXyz d;
        // u and v are points, so they take the origin's shift: an origin going from 0 to 10 in x
        // takes a u at 100 to 110.
        set_difference(d, map->origin, origin_before);
        add(map->u, d);
        add(map->v, d);
    }
    if (mode == 7 && idx.part) {
        const uint32_t f = idx.part->flag.get();
        // An offset that is back to identity clears the flag, so part_to_world and place_markers
        // stop applying it; the other bits are kept.
        idx.part->flag.set_all(idx.part->offset.is_identity() ? f & ~kPartOffset : f | kPartOffset);
    }
    if (!moved) return oz_holiday;
    idx.refresh();
    return oz_ok;
}
