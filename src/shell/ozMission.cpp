// The mission object: construction and destruction, the mission file and
// its writer.
#include "shell/ozMission.h"

#include <new>

#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "maker/ozMake.h"

namespace {
const char kSource[] = "src\\ozMission";
}

// The clouds live in the global g_effect, not in the mission, so they are cleared here before any
// line of the new mission file can add to them. The destructor releases them again.
ozMission::ozMission() : ozClass(ozk_mission) {
    g_effect.clear_clouds();
    log_located(kSource, __LINE__, "[CONSTRACT MISSION]");
    g_registry.log.open_mission_log();
    // Both counts are taken before anything is loaded, as the base the destructor compares with.
    // If the vertex-buffer count is 12 here, it has to be 12 again after the lists are released;
    // 15 would be reported as 12=>15.
    vertex_buffer_level = g_counters.vertex_buffer.current();
    visible_level = g_counters.visible_data.current();
    failure_before_ = g_failure;
}

// The body empties the lists while every member still exists: geometries, which was handed to each
// object's constructor, is destroyed only after the body has run.
ozMission::~ozMission() {
    log_located(kSource, __LINE__, "[DESTRACT MISSION 0]");
    // Subjects of a mission whose load failed (or whose end failed) are
    // still in the manager: they are this mission's and go with it.
    if (!g_subject.subjects.is_empty()) g_subject.release();
    objects.release_all();
    stencils.release_all();
    textures.release_all();
    logics.release_all();
    triggers.release_all();
    loaded.release_all();
    // The counters are compared only after all the lists are released; earlier, elements still
    // held by the mission would be reported as not released. A difference is reported and the
    // teardown goes on.
    if (g_counters.vertex_buffer.current() != vertex_buffer_level)
        report_errorf(kSource, __LINE__, "ozMission::vertex_bufferの開放不良(%d=>%d)", int(vertex_buffer_level),
                      int(g_counters.vertex_buffer.current()));
    if (g_counters.visible_data.current() != visible_level)
        report_errorf(kSource, __LINE__, "ozMission::visible_dataの開放不良(%d=>%d)", int(visible_level),
                      int(g_counters.visible_data.current()));
    g_effect.release_clouds();
    // A failure of this mission's files is not the next mission's.
    g_failure = failure_before_;
    g_registry.log.open_game_log();
    log_located(kSource, __LINE__, "[DESTRACT MISSION 1]");
}

// ---------------------------------------------------------------------------
// The mission file

// The mission file's own records of the files it loads, one line at a time.
struct ozMissionRecords {
    // One set of records serves the whole load. A record takes its line, gives the name to
    // whatever is built from it, and is then reset for the next line of its kind.
    ozMakeFilename make;
    ozTriggerFilename trigger;
    ozLogicFilename logic;
    ozAirFilename air;
    ozSubjectFilename subject;
    ozObjectFilename object;
    ozTexture texture;
    ozStencilFilename stencil;
};

namespace {

// Appends the element, deleting it when the list refuses it.
template <class L, class T>
ozResult append_owned(L& list, T* element) {
    // The list owns the element only once append succeeds. After a refusal the element is already
    // deleted, so a caller may do no more than pass the result on.
    const ozResult r = list.append(element);
    if (r != oz_ok) delete element;
    return r;
}

}  // namespace

// The end of the file is not a failure: the loop ends with r still at oz_ok. Any other result of
// take_line stops the reading at that line.
ozResult ozMission::load(ozHandle& handle, const char* path) {
    string_copy(file_name_, handle.text(), sizeof file_name_);
    ozMissionRecords records;
    ozResult r = oz_ok;
    while (r == oz_ok && handle.read() == oz_ok) r = take_line(records, path, ozHandle::line_buffer());
    return r;
}

// The records are tried in a fixed order and the first that matches consumes the line. The line
// buffer belongs to ozHandle as a whole, not to one file, so each name is scanned out of it before
// another file is opened, and the line is not looked at again afterwards. A file that cannot be
// opened gives oz_unknown, a failed allocation oz_ng.
ozResult ozMission::take_line(ozMissionRecords& local, const char* path, const char* line) {
    const char* p = oz_text(path);

    if (local.make.match(line) == oz_ok) {
        local.make.scan(line);
        ozResult r = oz_ok;
        // Outside develop mode the line is still consumed and counts as success. In develop mode a
        // failed make_script stops the load.
        if (is_develop_mode()) r = local.make.make_script(p);
        local.make.reset();
        return r;
    }
    if (name.match(line) == oz_ok) {
        name.scan(line);
        return oz_ok;
    }
    if (self_name.match(line) == oz_ok) {
        self_name.scan(line);
        return oz_ok;
    }
    if (local.trigger.match(line) == oz_ok) {
        local.trigger.scan(line);
        ozHandle file(p, local.trigger.text(), "r");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "トリガーのファイル(%s,%s)が開けません", p, oz_text(local.trigger.text()));
            return oz_unknown;
        }
        // The constructor gets the trigger list before this trigger is in it, so it finds there
        // only the triggers of earlier lines.
        ozTrigger* trigger = new (std::nothrow) ozTrigger(file, p, triggers);
        if (!trigger) return oz_ng;
        local.trigger.reset();
        return append_owned(triggers, trigger);
    }
    if (logic_base_point.match(line) == oz_ok) {
        logic_base_point.scan(line);
        return oz_ok;
    }
    if (local.logic.match(line) == oz_ok) {
        local.logic.scan(line);
        ozLogic* logic = new (std::nothrow) ozLogic(p, local.logic.text());
        if (!logic) return oz_ng;
        // A constructor cannot return a result, so the logic is asked after it is built, and joins
        // the list only if the check succeeds.
        const ozResult checked = logic->check_clusters();
        if (checked != oz_ok) {
            report_errorf(kSource, __LINE__, "ロジック(%s)のロードの異常", oz_text(local.logic.text()));
            delete logic;
            return checked;
        }
        local.logic.reset();
        return append_owned(logics, logic);
    }
    if (local.air.match(line) == oz_ok) {
        local.air.scan(line);
        ozHandle file(p, local.air.text(), "r");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "大気データのファイル(%s,%s)が開けません", p, oz_text(local.air.text()));
            return oz_unknown;
        }
        local.air.reset();
        return air.load(file);
    }
    // Any answer but oz_ok passes the line on to the records below.
    if (g_effect.scan_cloud(line) == oz_ok) return oz_ok;
    if (local.subject.match(line) == oz_ok) {
        local.subject.scan(line);
        ozHandle file(p, local.subject.text(), "r");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "subjectのファイル(%s,%s)が開けません", p, oz_text(local.subject.text()));
            return oz_unknown;
        }
        ozSubject* subject = new (std::nothrow) ozSubject(file, p);
        if (!subject) return oz_ng;
        local.subject.reset();
        // Subjects go into the global manager instead of a list of the mission, which is why the
        // destructor looks there for any left over.
        return append_owned(g_subject.subjects, subject);
    }
    if (local.object.match(line) == oz_ok) {
        local.object.scan(line);
        ozHandle file(p, local.object.text(), "r");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "objectのファイル(%s,%s)が開けません", p, oz_text(local.object.text()));
            return oz_unknown;
        }
        ozObject* object = new (std::nothrow) ozObject(file, p, geometries);
        if (!object) return oz_ng;
        // The object's constructor has no result either; its failure is read from the global
        // failure state. The object is deleted before it can reach the list.
        if (is_global_failure()) {
            delete object;
            return oz_ng;
        }
        local.object.reset();
        return append_owned(objects, object);
    }
    if (local.texture.match(line) == oz_ok) {
        // A texture line is itself the data, with no further file to open here. The scanned values
        // are assigned to a new texture for the list, and the local one is cleared for the next
        // line.
        const ozResult scanned = local.texture.scan(line);
        if (scanned != oz_ok) return scanned;
        ozTexture* texture = new (std::nothrow) ozTexture();
        if (!texture) return oz_ng;
        texture->assign(local.texture);
        local.texture.clear();
        return append_owned(textures, texture);
    }
    if (local.stencil.match(line) == oz_ok) {
        local.stencil.scan(line);
        ozHandle file(p, local.stencil.text(), "r");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "stencilのファイル(%s,%s)が開けません", p, oz_text(local.stencil.text()));
            return oz_unknown;
        }
        ozStencil* stencil = new (std::nothrow) ozStencil(file);
        if (!stencil) return oz_ng;
        local.stencil.reset();
        return append_owned(stencils, stencil);
    }
    if (fog.match(line) == oz_ok) {
        fog.scan(line);
        return oz_ok;
    }
    // A line that no record matches also ends here with oz_ok, so unknown lines are skipped
    // without stopping the load.
    if (topography_filename.match(line) == oz_ok) topography_filename.scan(line);
    return oz_ok;
}

// Once ok is false nothing more is written, and the part's own code is replaced by oz_ng; what was
// already written stays in the handle. Clouds and subjects come from the global managers, so this
// has to run while they still hold this mission's. Make lines and the loaded list are not written.
ozResult ozMission::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    bool ok = name.save(handle) == oz_ok && self_name.save(handle) == oz_ok;
    for (ozTrigger* t = triggers.first(); ok && t; t = ozTriggerLink::next_of(t)) ok = t->print(handle) == oz_ok;
    ok = ok && logic_base_point.print_record(handle) == oz_ok;
    for (ozLogic* l = logics.first(); ok && l; l = ozLogicLink::next_of(l)) ok = l->print(handle) == oz_ok;
    ok = ok && air.save(handle) == oz_ok;
    ok = ok && g_effect.save_clouds(handle) == oz_ok;
    for (ozSubject* s = g_subject.subjects.first(); ok && s; s = ozSubjectLink::next_of(s))
        ok = s->print(handle) == oz_ok;
    for (ozObject* o = objects.first(); ok && o; o = ozObjectLink::next_of(o)) ok = o->save(handle) == oz_ok;
    for (ozTexture* t = textures.first(); ok && t; t = ozTextureLink::next_of(t)) ok = t->save(handle) == oz_ok;
    for (ozStencil* s = stencils.first(); ok && s; s = ozStencilLink::next_of(s)) ok = s->save(handle) == oz_ok;
    ok = ok && fog.print_record(handle) == oz_ok;
    ok = ok && topography_filename.save(handle) == oz_ok;
    return ok ? oz_ok : oz_ng;
}
