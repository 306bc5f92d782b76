// The arsenal, the armament objects of a mission and the arms manager.
#include "actors/ozArms.h"

#include <new>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"

namespace {
const char kSource[] = "src\\ozArms";
}

const char* ozArsenal::format(int) { return "arsenal:\t%d\n"; }

// Walks the rows in order, so of two rows with one name the later is never reached. Rows without a
// name are passed over before their text is compared, and a null name finds nothing.
const ozArsenalData* ozArsenal::find(const char* name) const {
    if (!name) return nullptr;
    for (int32_t i = 0; i < count(); ++i) {
        const ozArsenalData* row = at(i);
        if (row->name.is_set() && string_compare(row->name.text(), name) == 0) return row;
    }
    return nullptr;
}

ozResult load_armament_object(ozObjectLink& loaded, const char* name, const ozArsenal& arsenal,
                              ozGeometrys& geometries) {
    // Stations that carry the same weapon share one object: once the name is in the list, neither
    // the arsenal nor the file is touched again.
    if (loaded.find(name)) return oz_ok;
    const ozArsenalData* row = arsenal.find(name);
    if (!row) {
        report_errorf(kSource, __LINE__, "arsenalには兵装(%s)がありません", oz_text(name));
        return oz_unknown;
    }
    ozHandle file(nullptr, row->file.text(), "r");
    if (!file.is_open()) {
        report_errorf(kSource, __LINE__, "arsenalから兵装(%s)のファイル(%s)を開けませんでした", oz_text(name),
                      row->file.text());
        return oz_ng;
    }
    ozObject* object = new (std::nothrow) ozObject(file, nullptr, geometries);
    // The nothrow form of new answers null when memory runs out, so the shortage is reported here
    // and no exception leaves the function.
    if (!object) {
        report_errorf(kSource, __LINE__, "arsenalで兵装(%s)のobjectの領域を確保できませんでした", oz_text(name));
        return oz_ng;
    }
    const ozResult appended = loaded.append(object);
    if (appended != oz_ok) {
        // Until the list has taken the object it belongs to this function, so a refused one is
        // deleted here. After a successful append the list owns it, and release_armament_objects
        // deletes it.
        delete object;
        return appended;
    }
    return oz_ok;
}

// A failure at one station ends the loop, but the objects loaded for earlier stations stay in the
// list until they are released.
ozResult load_armament_objects(ozObjectLink& loaded, ozObject& object, const ozArsenal& arsenal,
                               ozGeometrys& geometries) {
    for (int32_t i = 0; i < object.hardpoints.count(); ++i) {
        const ozHardpoint* station = object.hardpoints.at(i);
        ozResult r = load_armament_object(loaded, station->name(), arsenal, geometries);
        if (r != oz_ok) return r;
        // A missile flies to its range, a gun gives its bullets their
        // speed, life and range: what their file left out is reported (once
        // per weapon) and taken at its default.
        const ozObject* armament = loaded.find(station->name());
        if (!armament) continue;
        // The kind of the station, not the object, decides which values are checked; a station
        // that is neither missile nor gun gets no check.
        if (station->is_missile()) {
            armament->check_flight();
            armament->check_fcs();
        } else if (station->is_gun()) {
            armament->check_gun();
        }
    }
    return oz_ok;
}

ozResult release_armament_objects(ozObjectLink& loaded) {
    loaded.release_all();
    return oz_ok;
}

// ---------------------------------------------------------------------------
// The arms manager

namespace {
// One pass over a list of weapons in flight: the next element is taken
// before the element runs; "@finish" takes it out of the list, a failure
// ends the pass.
template <class List, class Op>
ozResult pass(List& list, Op operation) {
    using T = std::remove_pointer_t<decltype(list.first())>;
    T* e = list.first();
    while (e) {
        // The following element is already held while this one runs, so the operation must leave
        // that one in the list.
        T* next = List::next_of(e);
        const ozResult r = operation(*e);
        // Finishing is tested ahead of failing because it is a normal end: the element leaves and
        // the pass goes on. A result that is neither is dropped, which is why a missile's warning
        // travels through the manager's field.
        if (r == oz_finish) {
            const ozResult removed = list.remove_checked(e);
            if (removed != oz_ok) {
                report_errorf(kSource, __LINE__, "execでのfinishに失敗しました(%x)", unsigned(removed));
                return removed;
            }
            // The element is not deleted, since it lives in its station. With its mark cleared,
            // add_trajectory or add_orbit can take it in again for the next shot.
            e->set_linked(false);
        } else if (oz_failed(r)) {
            return r;
        }
        e = next;
    }
    return oz_ok;
}

// The render kind of the tracers is set through this.
ozPaint& arms_paint() {
    // Built at the first call, not during the program's static initialisation.
    static ozPaint paint;
    return paint;
}
}  // namespace

ozArmsMaterial::ozArmsMaterial() : ozClass(ozk_arms_material) { log_located(kSource, __LINE__, "arms start"); }

// The stations own the elements and may outlive the manager. Their marks are cleared so that none
// still counts as linked to a list that is gone; the lists are detached last because the walks
// need the links.
ozArmsMaterial::~ozArmsMaterial() {
    for (ozTrajectory* t = trajectories.first(); t; t = ozTrajectoryLink::next_of(t)) t->set_linked(false);
    for (ozOrbit* o = orbits.first(); o; o = ozOrbitLink::next_of(o)) o->set_linked(false);
    trajectories.detach_all();
    orbits.detach_all();
    log_located(kSource, __LINE__, "arms end");
}

ozResult ozArmsMaterial::start(ozAviate* player, const ozAirData* air) {
    player_ = player;
    air_ = air;
    warning = warned = 0;
    return oz_ok;
}

// Unlike the destructor this also puts each element back to idle.
ozResult ozArmsMaterial::stop() {
    for (ozTrajectory* t = trajectories.first(); t; t = ozTrajectoryLink::next_of(t)) {
        // The mark goes first: remove() returns at once for an unmarked element, so a call to it
        // from init, or from quiet_end below, cannot take the element out while the walk stands on
        // it.
        t->set_linked(false);
        t->init();
    }
    for (ozOrbit* o = orbits.first(); o; o = ozOrbitLink::next_of(o)) {
        o->set_linked(false);
        o->quiet_end();
    }
    trajectories.detach_all();
    orbits.detach_all();
    player_ = nullptr;
    air_ = nullptr;
    warning = warned = 0;
    return oz_ok;
}

// The warning starts at zero in each frame and is raised by a missile while the orbits run. A
// failure is answered ahead of it, and a failing trajectory keeps the orbits from moving in that
// frame.
ozResult ozArmsMaterial::exec() {
    warning = 0;
    ozReport::begin_flight_count();
    ozResult r = pass(trajectories, [](ozTrajectory& t) { return t.exec(0); });
    if (oz_failed(r)) return r;
    // Read once, so every missile of the pass steers by the same frame number.
    const int32_t frame = int32_t(g_controll.frame_counter);
    r = pass(orbits, [frame](ozOrbit& o) { return o.exec(frame); });
    if (oz_failed(r)) return r;
    return warning ? oz_warning : oz_ok;
}

// Uses the same pass as exec, so an element that finishes on a hit leaves its list here and the
// next draw no longer meets it.
ozResult ozArmsMaterial::hit() {
    const ozResult r = pass(trajectories, [](ozTrajectory& t) { return t.hit(0); });
    if (oz_failed(r)) return r;
    return pass(orbits, [](ozOrbit& o) { return o.hit(0); });
}

ozResult ozArmsMaterial::draw() {
    // With nothing to draw or no device the render kind stays untouched. Only tracers are drawn
    // here; the orbits are not.
    if (trajectories.is_empty() || !g_canvas.device()) return oz_ok;
    arms_paint().set_render_kind(oz_render_z_buffer_bright);
    for (ozTrajectory* t = trajectories.first(); t; t = ozTrajectoryLink::next_of(t)) {
        const ozResult r = t->draw();
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// Compares pointers, and of several missiles at one target answers the first in the list. The body
// is part of the orbit, so the caller must neither delete it nor keep it longer than the orbit.
ozAviate* ozArmsMaterial::find(const ozAviate* target) const {
    if (!target) return nullptr;
    for (ozOrbit* o = orbits.first(); o; o = ozOrbitLink::next_of(o))
        if (o->in_flight() && o->order().target == target) return &o->body();
    return nullptr;
}

ozResult ozArmsMaterial::add_trajectory(ozTrajectory* trajectory) {
    if (!trajectory) return oz_ng;
    // An element has a single link node and can stand in the list only once. Adding it again is
    // therefore answered as success without a second append, and the mark is set only after the
    // append has worked.
    if (trajectory->is_linked()) return oz_ok;
    if (trajectories.append(trajectory) != oz_ok) return oz_ng;
    trajectory->set_linked(true);
    return oz_ok;
}

ozResult ozArmsMaterial::add_orbit(ozOrbit* orbit) {
    if (!orbit) return oz_ng;
    if (orbit->is_linked()) return oz_ok;
    if (orbits.append(orbit) != oz_ok) return oz_ng;
    orbit->set_linked(true);
    return oz_ok;
}

void ozArmsMaterial::remove(ozTrajectory* trajectory) {
    // An element that never flew, or that a pass has already taken out, is left alone, so callers
    // need not ask first.
    if (!trajectory || !trajectory->is_linked()) return;
    trajectories.remove_checked(trajectory);
    trajectory->set_linked(false);
}

void ozArmsMaterial::remove(ozOrbit* orbit) {
    if (!orbit || !orbit->is_linked()) return;
    orbits.remove_checked(orbit);
    orbit->set_linked(false);
}
