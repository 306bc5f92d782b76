// The editor's manager, the open edit, the work object and the selection.
#include "editor/ozEdit.h"

#include <new>

#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozObj.h"
#include "foundation/ozPart.h"
#include "graphics/ozGauge.h"
#include "input/ozAssign.h"
#include "input/ozInput.h"

namespace {
const char kSource[] = "src\\ozEdit";

// The keys the editor binds in its modes ("@insert" to "@right").
constexpr int32_t kFirstKey = 73;
// Both ends are included: leave() unbinds ten codes, 73 to 82.
constexpr int32_t kLastKey = 82;

// Null means either a count of 0 or less or a failed allocation, and callers can't tell which.
// Only a successful allocation is counted, in bytes, in edit_area. Pointer elements come back
// uninitialised, so the caller must fill them before anything reads them.
template <class T>
T* counted_array(int32_t count) {
    if (count <= 0) return nullptr;
    T* block = new (std::nothrow) T[size_t(count)];
    if (block) g_counters.edit_area.inc(int32_t(sizeof(T) * size_t(count)));
    return block;
}

// The count must be the one the block was allocated with, since the bytes taken off edit_area are
// worked out from it. The pointer is taken by reference and nulled, so a second call does nothing.
template <class T>
void free_counted(T*& block, int32_t count) {
    if (!block) return;
    delete[] block;
    block = nullptr;
    g_counters.edit_area.dec(int32_t(sizeof(T) * size_t(count > 0 ? count : 0)));
}

// A null part, or a part without a geometry, counts as having no surfaces.
int32_t surface_count(const ozPart* part) {
    const ozGeometry* g = part ? part->geometry() : nullptr;
    return g ? g->surface_arrays.count_surfaces() : 0;
}
}  // namespace

// The position in this table is the slot in ozEditIndex::assigns: an assign whose function() is 48
// lands in slot 0, one with 42 in slot 3. Reordering the row moves the axes to other slots.
const int32_t g_edit_axis_functions[oz_edit_axes] = {48, 49, 50, 42, 43, 44, 45, 46, 47};

// ---- work ----

void ozEditIndex::free_all() {
    // The four arrays go first because their sizes are read from subject_count and
    // part_record_count, which are zeroed below.
    free_counted(subjects, subject_count);
    free_counted(objects, subject_count);
    free_counted(subject_records, subject_count);
    free_counted(part_records, part_record_count);
    subject_count = 0;
    subject_index = 0;
    subject = nullptr;
    object = nullptr;
    parts = nullptr;
    part = nullptr;
    visible = nullptr;
    surface = nullptr;
    part_record_count = 0;
    start = end = nullptr;
    for (ozAssign*& a : assigns) a = nullptr;
    camera_base = 0.0f;
    step = 10.0f;
    last_axis = -1;
    remainder = 0.0f;
    last_edge_report = -1;
    target_name[0] = '\0';
}

bool ozEditIndex::allocate_subjects(int32_t count) {
    subjects = counted_array<ozSubject*>(count);
    objects = counted_array<ozObject*>(count);
    if (!subjects || !objects) return false;
    subject_count = count;
    // enter() can return part way through filling the arrays, when an object is not found. Null
    // slots are what select() and apply() test to refuse such an entry.
    for (int32_t i = 0; i < count; ++i) {
        subjects[i] = nullptr;
        objects[i] = nullptr;
    }
    return true;
}

void ozEditWork::clear() { target.index.free_all(); }

// One remaining array is enough to make the work non-empty. An edit entered with no editable
// subject allocates none and so stays empty.
bool ozEditWork::is_empty() const {
    const ozEditIndex& i = target.index;
    return !i.subjects && !i.objects && !i.subject_records && !i.part_records;
}

// ---- the selection ----

ozGeometry* ozEditIndex::geometry() const { return part ? part->geometry() : nullptr; }

// Each subject remembers its own part, so going back to a subject finds the part last chosen
// there. -1 when the records are not made yet or the subject index is out of range.
int32_t ozEditIndex::part_index() const {
    if (!subject_records || subject_index < 0 || subject_index >= subject_count) return -1;
    return subject_records[subject_index].part_index;
}

// Edge records exist only for the parts of the current subject; select() rebuilds them whenever a
// subject is given.
int32_t ozEditIndex::edge_index() const {
    const int32_t p = part_index();
    if (!part_records || p < 0 || p >= part_record_count) return -1;
    return part_records[p].edge_index;
}

// Edges are numbered three to a surface, by the corner they start from: surface 4, corner 2 gives
// 3 * 4 + 2 = 14. select() undoes this with e / 3 and e % 3, so the two must change together.
int32_t ozEditIndex::index_of_edge(const ozEdge& edge) const {
    const ozGeometry* g = geometry();
    if (!g || !edge.is_set()) return -1;
    const int32_t s = g->surface_arrays.index_of(edge.surface);
    if (s < 0) return -1;
    for (int i = 0; i < 3; ++i)
        if (edge.surface->point(i) == edge.start) return 3 * s + i;
    return -1;
}

// select() checks an edge against the stored edge_count, so the count must follow every edit that
// adds or removes surfaces. The remembered edge_index is not touched.
void ozEditIndex::recount_edges() {
    const int32_t p = part_index();
    if (!part_records || p < 0 || p >= part_record_count) return;
    part_records[p].edge_count = 3 * surface_count(part);
}

int32_t ozEditIndex::map_index() const {
    const ozGeometry* g = geometry();
    if (!g || !surface) return -1;
    return g->maps.map_index(*surface);
}

ozMap* ozEditIndex::current_map() const {
    const ozGeometry* g = geometry();
    const int32_t m = map_index();
    if (!g || m < 0) return nullptr;
    return const_cast<ozMapLink&>(g->maps).at(m);
}

// The step follows the object's extent along x alone. A width of 300 passes the rows for 50 and
// 100 and stops at 500, giving 0.5; anything wider than 10000 keeps the default of 10.
void ozEditIndex::choose_step() {
    step = 10.0f;
    if (!object) return;
    const ozArea& box = object->constants.box;
    const double width = double(box.maximum().x) - box.minimum().x;
    static const struct {
        double width;
        float step;
    } kSteps[] = {{50, 0.05f}, {100, 0.1f}, {500, 0.5f}, {1000, 1.0f}, {5000, 5.0f}, {10000, 10.0f}};
    // The first row wide enough wins, so the rows must stay in ascending order of width.
    for (const auto& row : kSteps) {
        if (width <= row.width) {
            step = row.step;
            return;
        }
    }
}

void ozEditIndex::take_visible() {
    visible = nullptr;
    if (!subject) return;
    const int32_t p = part_index();
    // The n-th visible draws the n-th part as long as every part is drawn;
    // the part's name tells when one is not.
    ozVisible* v = subject->visible_at(p);
    // The name is compared only when both the part and the visible's essence have one; otherwise
    // the visible found by index stands. With no visible at that index, the name is not searched
    // for and the result is null.
    const char* name = part && part->name.is_set() ? part->name.text() : nullptr;
    if (v && name && v->essence() && v->essence()->name.is_set() &&
        string_compare(v->essence()->name.text(), name) != 0)
        v = subject->active.find_visible(name);
    visible = v;
}

// Selects from the outside in: subject, part, edge. An index of -1 leaves that level alone, but
// choosing a subject brings back its remembered part, and choosing a part its remembered edge.
// Nothing is rolled back: when the edge is refused, the new subject and part are already in place.
ozResult ozEditIndex::select(int32_t s, int32_t p, int32_t e) {
    if (!subjects || !objects) return oz_unknown;
    if (s != -1) {
        if (s < 0 || s >= subject_count) {
            report_error(kSource, __LINE__, "指定されたsubjectのインデックスが異常です");
            return oz_ng;
        }
        if (!subjects[s]) {
            report_error(kSource, __LINE__, "指定されたsubjectのインデックスがNULLを示しています");
            return oz_ng;
        }
        if (!objects[s]) {
            report_error(kSource, __LINE__, "指定されたsubjectのインデックスが異常です");
            return oz_ng;
        }
        subject_index = s;
        subject = subjects[s];
        object = objects[s];
        choose_step();
        parts = &object->parts;
        // The records describe the parts of one subject, so they are remade even when the same
        // subject is chosen again, and every remembered edge returns to 0.
        free_counted(part_records, part_record_count);
        part_record_count = 0;
        const int32_t count = parts->count();
        part_records = counted_array<ozEditPartRecord>(count);
        if (part_records) {
            part_record_count = count;
            int32_t k = 0;
            for (ozPart* q = parts->first(); q && k < count; q = ozPartLink::next_of(q), ++k) {
                part_records[k].edge_count = 3 * surface_count(q);
                part_records[k].edge_index = 0;
            }
        }
        if (p == -1 && subject_records) p = subject_records[s].part_index;
    }
    if (p != -1) {
        if (!object) {
            report_error(kSource, __LINE__, "objectが未設定です");
            return oz_ng;
        }
        if (!subject_records || p < 0 || p >= subject_records[subject_index].part_count) {
            report_error(kSource, __LINE__, "指定されたpartのインデックスが異常です");
            return oz_ng;
        }
        if (!parts) {
            report_error(kSource, __LINE__, "指定されたpartsがNULLです");
            return oz_unknown;
        }
        // Stored before the edge is looked at, because part_index() below reads it back to find
        // the edge record.
        subject_records[subject_index].part_index = p;
        part = parts->at(p);
        if (!part) return oz_unknown;
        if (e == -1 && part_records && p < part_record_count) e = part_records[p].edge_index;
    }
    if (e != -1) {
        const int32_t pi = part_index();
        // A part without surfaces has an edge_count of 0, so even edge 0 is refused here.
        if (!part_records || pi < 0 || pi >= part_record_count || e < 0 || e >= part_records[pi].edge_count) {
            report_error(kSource, __LINE__, "指定されたedgeのインデックスが異常です");
            return oz_ng;
        }
        ozGeometry* g = geometry();
        if (!g) return oz_ng;
        static const char* const kEdgeReports[3] = {"targetの右surfaceが未設定です", "targetの始点側cornerが未設定です",
                                                    "targetの終点側cornerが未設定です"};
        // An edge runs from its corner to the next one, wrapping round the triangle: edge 14 lies
        // on surface 4 and goes from corner 2 to corner 0.
        ozSurface* s3 = g->surface_arrays.at(e / 3);
        ozCorner* c0 = s3 ? s3->corner(e % 3) : nullptr;
        ozCorner* c1 = s3 ? s3->corner((e + 1) % 3) : nullptr;
        // The first missing piece picks the report: 0 the surface, 1 the start, 2 the end; -1 when
        // all are there.
        const int which = !s3 ? 0 : !c0 || !c0->point() ? 1 : !c1 || !c1->point() ? 2 : -1;
        if (which >= 0) {
            // Each is told once until another report or a success comes.
            if (last_edge_report != which) report_error(kSource, __LINE__, kEdgeReports[which]);
            last_edge_report = which;
            return oz_unknown;
        }
        last_edge_report = -1;
        // Set together, only after every piece is known to exist, so a refused edge never leaves a
        // surface paired with another edge's points.
        surface = s3;
        start = c0->point();
        end = c1->point();
        part_records[pi].edge_index = e;
    }
    // Checked last, so the selection has already moved when this answers "@unknown". enter() lists
    // only subjects with the flag set, so a listed subject fails here only if its flag was cleared
    // later.
    if (!subject || !subject->develop_bit()) {
        report_errorf(kSource, __LINE__, "指定されたsubject(%s)を編集することはできません",
                      subject ? oz_text(subject->name.text()) : "");
        return oz_unknown;
    }
    return oz_ok;
}

void ozEditIndex::write_target_name(int32_t mode) {
    if (!subjects || !objects || !parts) return;
    switch (mode) {
        case 6: string_copy(target_name, object ? oz_text(object->object_name()) : " - ", sizeof target_name); break;
        case 7:
            string_copy(target_name, part && part->name.is_set() ? part->name.text() : " - ", sizeof target_name);
            break;
        // With no edge chosen this reads "E.-1"; the map modes likewise show "M.-1".
        case 8: print_fields(target_name, sizeof target_name, "E.%d", int(edge_index())); break;
        case 9:
        case 10:
        case 11: print_fields(target_name, sizeof target_name, "M.%d", int(map_index())); break;
        default: string_copy(target_name, " - ", sizeof target_name); break;
    }
    ozFuncPanel::current().set_label(ozk_name, target_name);
}

ozResult ozEditIndex::apply(int32_t mode, int32_t s, int32_t p, int32_t e) {
    // Mode 14 stands for whatever mode the panel is in now.
    const int32_t m = mode == 14 ? ozFuncPanel::current().current_mode() : mode;
    if (m == 6) {
        if (!subjects || !objects || subject_index < 0 || subject_index >= subject_count || !subjects[subject_index] ||
            !objects[subject_index])
            return oz_unknown;
        subject = subjects[subject_index];
        object = objects[subject_index];
    } else if (m == 7) {
        const int32_t pi = part_index();
        ozPart* q = parts && pi >= 0 ? parts->at(pi) : nullptr;
        if (!q) return oz_unknown;
        part = q;
    }
    // Runs before select(), so the mesh is built from the part selected so far, not from the one
    // that s and p ask for.
    if (part && part->geometry()) g_gauge.build_mesh(ozk_mesh, *part);
    const ozResult r = select(s, p, e);
    if (!subject) {
        report_error(kSource, __LINE__, "subjectが未設定です");
        return oz_ng;
    }
    // Done even when select() failed, so the visible and the label match whatever selection is now
    // in place; r still carries the failure to the caller.
    take_visible();
    write_target_name(m);
    return r;
}

ozResult ozEditIndex::refresh() {
    if (!subject || !part) return oz_ng;
    if (ozGeometry* g = geometry()) {
        // Moved points and new corners take their map coordinates again.
        if (!g->is_fill()) g->apply_maps();
    }
    recount_edges();
    const ozResult drawn = subject->setup_visible();
    g_gauge.build_mesh(ozk_mesh, *part);
    // Looked up again after setup_visible(), so that no pointer from before the redraw is kept.
    take_visible();
    return drawn;
}

ozResult ozEditIndex::select_map(int32_t m) {
    if (!part) {
        report_error(kSource, __LINE__, "partが未設定です");
        return oz_ng;
    }
    if (!surface) {
        report_error(kSource, __LINE__, "rightが未設定です");
        return oz_ng;
    }
    ozGeometry* g = geometry();
    const int32_t count = g ? g->maps.count() : 0;
    // A "@fill" geometry's surfaces carry colours, not maps.
    if (!g || g->is_fill() || m < -1 || m > count) {
        report_error(kSource, __LINE__, "指定されたmapのインデックスが異常です");
        return oz_ng;
    }
    // Both -1 and count mean no map. With 3 maps, 0 to 2 choose one, 3 and -1 take the map off,
    // and 4 has been refused above.
    ozMap* map = m == -1 || m == count ? no_map() : g->maps.at(m);
    if (!map) return oz_ng;
    const ozResult r = g->set_surface(surface, map, nullptr, nullptr, nullptr);
    if (r != oz_ok) return r;
    if (!subject || !subject->develop_bit()) {
        report_errorf(kSource, __LINE__, "指定されたsubject(%s)を編集することはできません",
                      subject ? oz_text(subject->name.text()) : "");
        return oz_unknown;
    }
    return oz_ok;
}

// ---- the open edit ----

ozEditLocal::ozEditLocal() : ozClass(ozk_edit_local) {
    log_located(kSource, __LINE__, "edit start0");
    // The work is global and outlives any one edit, so each edit starts by emptying it.
    g_edit_work.clear();
    log_located(kSource, __LINE__, "edit start1");
}

ozEditLocal::~ozEditLocal() {
    log_located(kSource, __LINE__, "edit end1");
    // The panel's hook holds this object's address as its context, so it must be let go before the
    // object is gone.
    leave();
    log_located(kSource, __LINE__, "edit end0");
}

ozResult ozEditLocal::enter(ozEditAssignArray* assigns, int32_t mode, ozSubjectMaterial* subjects,
                            ozObjectLink* objects) {
    (void)mode;
    g_edit_work.clear();
    ozEditIndex& idx = g_edit_work.index();
    // Counted in a first walk because the arrays are allocated at full size; the second walk
    // applies the same test, so n ends at this count.
    int32_t editable = 0;
    if (subjects)
        for (ozSubject* s = subjects->subjects.first(); s; s = ozSubjectLink::next_of(s))
            if (s->develop_bit()) ++editable;
    if (editable == 0) return oz_ok;

    if (assigns) {
        for (int32_t k = 0; k < assigns->count(); ++k) {
            ozAssign* a = assigns->at(k);
            // When two assigns carry the same function, the later one takes the slot.
            for (int32_t slot = 0; slot < oz_edit_axes; ++slot)
                if (a && a->function() == g_edit_axis_functions[slot]) idx.assigns[slot] = a;
        }
    }
    if (!subjects || !objects) return oz_unknown;
    if (!idx.allocate_subjects(editable)) return oz_ng;
    int32_t n = 0;
    for (ozSubject* s = subjects->subjects.first(); s; s = ozSubjectLink::next_of(s)) {
        if (!s->develop_bit()) continue;
        // The object the subject's body draws; else the object of its name.
        ozObject* object = s->active.object();
        if (!object && s->name.is_set()) object = objects->find(s->name.text());
        if (!object) {
            report_errorf(kSource, __LINE__, "編集対象のobject(%s)がみつかりません", oz_text(s->name.text()));
            return oz_ng;
        }
        idx.subjects[n] = s;
        idx.objects[n] = object;
        ++n;
    }
    idx.subject_records = counted_array<ozEditSubjectRecord>(editable);
    if (!idx.subject_records) return oz_unknown;
    for (int32_t k = 0; k < editable; ++k) {
        idx.subject_records[k].part_count = idx.objects[k]->parts.count();
        idx.subject_records[k].part_index = 0;
    }
    // The answer is not used: the hook is installed even if subject 0 has no part or edge to
    // select.
    idx.select(0, 0, 0);
    ozFuncPanel::current().set_hook(edit_mode_hook, reinterpret_cast<uintptr_t>(this));
    return oz_ok;
}

void ozEditLocal::leave() {
    g_edit_work.clear();
    ozFuncPanel::current().set_hook(nullptr, 0);
    // The editor's keys do nothing once it is closed.
    if (ozInput* input = g_registry.input.get())
        for (int32_t code = kFirstKey; code <= kLastKey; ++code) input->bind(code, nullptr, nullptr);
}

// ---- the manager ----

ozEditMaterial::~ozEditMaterial() {
    if (local_) {
        report_error(kSource, __LINE__, "localが未開放");
        // Without a geometry list, end() writes nothing, so edits still open at this point are not
        // saved.
        end(nullptr);
    }
}

ozResult ozEditMaterial::begin(ozEditAssignArray* assigns, int32_t mode, ozSubjectMaterial* subjects,
                               ozObjectLink* objects) {
    if (local_) {
        report_error(kSource, __LINE__, "既にローカルが確保されています");
        return oz_ng;
    }
    local_ = new (std::nothrow) ozEditLocal;
    if (!local_) return oz_ng;
    // local_ stays set even when entering fails, so end() must be called before another begin()
    // can succeed.
    return local_->enter(assigns, mode, subjects, objects);
}

ozResult ozEditMaterial::end(ozGeometrys* geometries) {
    if (!local_) return oz_ok;
    // Each file is written through a temporary and put in place whole; a
    // geometry that is not sound, or a file that cannot be opened, is
    // reported and skipped, and the others are still written.
    if (geometries) ozGeometrys::save_all(*geometries);
    delete local_;
    local_ = nullptr;
    return oz_ok;
}

// Also true while an edit is open that found no editable subject.
bool ozEditMaterial::is_initial() const { return !local_ || g_edit_work.is_empty(); }
