// A mission's setup from the menu's choices, its passes every frame and
// its setdown.
#include <cmath>
#include <new>

#include "actors/ozHit.h"
#include "editor/ozEdit.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "input/ozInput.h"
#include "shell/ozFunc.h"
#include "shell/ozMenu.h"
#include "shell/ozMission.h"
#include "terrain/ozTopo.h"

namespace {
// Builds a playable mission on the mission's own lists of objects, textures, logics and triggers
// and on globals such as g_subject, g_hit and g_topography. setup first settles which object and
// texture the player uses, then brings in terrain, armaments, effects and subjects, and last the
// record and the triggers; a failing step mostly ends it with that step's result. The order
// matters because later steps look up by name, or receive, the lists that earlier ones extend.
// exec and trigger then drive the subjects and the triggers separately, and setdown stores the
// attempt before release ends the globals.
const char kSource[] = "src\\ozMission";

// A value of name=value in the argument text; false (out empty) when absent.
bool argument_of(const char* argument, const char* key, char* out, size_t size) {
    // A key that is present with an empty value counts as absent, so callers fall back to their
    // defaults in both cases.
    return get_argument(oz_text(argument), key, size, out) == oz_ok && out[0] != 0;
}

// A "siz" value read as a whole number.
bool number_of(const char* argument, const char* key, int32_t& out) {
    // out is written only after a successful scan. fit_player relies on this: it puts the
    // texture's own number in first and keeps it when "siz" is missing or is no number.
    char text[oz_buffer_size];
    if (!argument_of(argument, key, text, sizeof text)) return false;
    int32_t n = 0;
    if (scan_fields(text, "%d", n) != 1) return false;
    out = n;
    return true;
}

// A null title or argument is logged as "NULL", and a line that print_fields cannot format into
// the buffer is dropped without a report.
void log_choice(const char* format, const char* title, const char* argument) {
    char line[oz_line_size * 2];
    if (print_fields(line, sizeof line, format, title ? title : "NULL", argument ? argument : "NULL") == oz_ok)
        log_text(line);
}

// A texture of the name, number and file, appended: 0 or "@ng".
ozResult add_texture(ozTextureLink& textures, const char* name, int32_t number, const char* file) {
    // The list owns the texture once append succeeds; until then it belongs to this function,
    // which deletes it on failure.
    ozTexture* texture = new (std::nothrow) ozTexture(name, number, file);
    if (!texture) return oz_ng;
    const ozResult r = textures.append(texture);
    if (r != oz_ok) delete texture;
    return r;
}
}  // namespace

// Points the player's subject at the chosen object and texture by rewriting its two names, adding
// either to the mission's lists when needed. It must run before the subjects are set up, since
// they are handed those lists afterwards. The mission's own aircraft must resolve first, even when
// another is chosen, because its texture supplies the default file and number.
ozResult ozMission::fit_player(const char* aircraft_title, const char* aircraft_argument,
                               const char* detail_argument) {
    if (!self_name.is_set()) {
        report_error(kSource, __LINE__, "自機の名前が未設定です");
        return oz_unknown;
    }
    ozSubject* player = g_subject.find(self_name.text());
    if (!player) {
        report_errorf(kSource, __LINE__, "自機(%s)のsubjectが存在しません。", self_name.text());
        return oz_unknown;
    }
    ozObject* object = objects.find(player->object_name.text());
    if (!object) {
        report_errorf(kSource, __LINE__, "自機(%s)のobjectが存在しません。", oz_text(player->object_name.text()));
        return oz_unknown;
    }
    ozTexture* texture = textures.find_texture(player->texture_name.text());
    if (!texture) {
        report_errorf(kSource, __LINE__, "自機(%s)のtextureが存在しません。", oz_text(player->texture_name.text()));
        return oz_unknown;
    }

    // The menu's arguments.
    char obj[oz_buffer_size] = {};
    char tex[oz_buffer_size] = {};
    char pth[oz_buffer_size] = {};
    const bool has_obj = argument_of(aircraft_argument, "obj", obj, sizeof obj);
    // Without a "tex" value the chosen aircraft uses the file of the mission's own texture.
    if (!argument_of(aircraft_argument, "tex", tex, sizeof tex)) string_copy(tex, oz_text(texture->file.text()), sizeof tex);
    argument_of(detail_argument, "pth", pth, sizeof pth);
    // A directory keeps at most 63 bytes.
    cut_utf8(pth, 64);
    int32_t aircraft_size = texture->number();
    const bool has_aircraft_size = number_of(aircraft_argument, "siz", aircraft_size);
    int32_t detail_size = texture->number();
    const bool has_detail_size = number_of(detail_argument, "siz", detail_size);
    // n is the size wanted for the player and m the aircraft's own; the detail's "siz" wins over
    // the aircraft's, which wins over the texture's number. With a texture of 256, an aircraft
    // "siz=128" and a detail "siz=512", n is 512 and m is 128. Without the detail's value both are
    // 128.
    const int32_t n = has_detail_size ? detail_size : has_aircraft_size ? aircraft_size : texture->number();
    const int32_t m = aircraft_size;

    // An aircraft argument that starts with '@' keeps the mission's own object and texture names;
    // otherwise the menu's title serves as the name of both.
    const bool own = oz_text(aircraft_argument)[0] == '@';
    char object_name[oz_buffer_size];
    char texture_name[oz_buffer_size];
    string_copy(object_name, own ? object->object_name() : oz_text(aircraft_title), sizeof object_name);
    string_copy(texture_name, own ? texture->name_text() : oz_text(aircraft_title), sizeof texture_name);
    // The suffix keeps a texture in the player's special size apart from one of the same name in
    // the plain size, so a lookup by name does not mix them up.
    if (n != m) string_append(texture_name, "@self", sizeof texture_name);

    if (!own) {
        // An object already listed under the title is reused, so the file is read only for a new
        // name.
        if (!objects.find(object_name) && has_obj) {
            ozHandle file(nullptr, obj, "r");
            if (!file.is_open()) {
                report_errorf(kSource, __LINE__, "メニューの引数のobj(%s)に指定されたファイルを開けません", obj);
                return oz_unknown;
            }
            ozObject* chosen = new (std::nothrow) ozObject(file, nullptr, geometries);
            if (!chosen) return oz_ng;
            const ozResult r = objects.append(chosen);
            if (r != oz_ok) {
                delete chosen;
                return r;
            }
        }
        player->object_name.reset();
        player->object_name.set(object_name);

        // A listed texture serves only if its number matches too; one of the right name but
        // another size leads to a new entry.
        const ozTexture* chosen = textures.find_texture(texture_name);
        if (!chosen || chosen->number() != n) {
            ozFullPath detail;
            ozFullPath plain;
            ozResult r;
            // The detail's directory is tried first, with size n. If the file is not found there,
            // the plain path is used with the aircraft's size m, still under the name chosen
            // above.
            if (detail.resolve(pth, tex) == oz_ok) {
                r = add_texture(textures, texture_name, n, detail.relative());
            } else if (plain.resolve(nullptr, tex) == oz_ok) {
                r = add_texture(textures, texture_name, m, plain.relative());
            } else {
                report_errorf(kSource, __LINE__, "メニューの引数のtex(%s)に指定されたファイルを開けません", tex);
                return oz_unknown;
            }
            if (r != oz_ok) return r;
        }
        player->texture_name.reset();
        player->texture_name.set(texture_name);
        return oz_ok;
    }

    // The mission's own aircraft, in another size only when the detail asks.
    if (texture->number() != detail_size) {
        ozFullPath detail;
        if (detail.resolve(pth, texture->file.text()) == oz_ok) {
            const ozResult r = add_texture(textures, texture_name, detail_size, detail.relative());
            if (r != oz_ok) return r;
            player->texture_name.reset();
            player->texture_name.set(texture_name);
        }
    }
    return oz_ok;
}

// Arms each object and registers it with g_hit. The armament objects are loaded before arm, which
// is handed the list they go into.
ozResult ozMission::prepare_objects(ozArsenal& arsenal) {
    for (ozObject* object = objects.first(); object; object = ozObjectLink::next_of(object)) {
        // The stations and their armaments are named by the object file.
        const ozReportPlace place(object->file_name());
        ozResult r = load_armament_objects(loaded, *object, arsenal, geometries);
        if (r != oz_ok) return r;
        r = object->arm(&loaded, &air);
        if (r != oz_ok) return r;
        for (int32_t i = 0; i < object->hardpoints.count(); ++i) {
            ozHardpoint* station = object->hardpoints.at(i);
            // The station gets texture indices found by name here, so the textures it names must
            // already be listed; setup therefore calls this after fit_player and the terrain,
            // which both receive or extend the texture list.
            station->set_indices(textures.find_index(station->name()),
                                 textures.find_index(station->trail_texture_name()),
                                 textures.find_index(station->smoke_texture_name()));
        }
        g_hit.setup(object->take_field(), object->take_complexes(), object, ground_contact,
                    ozActive::obstacle_destroyed);
    }
    return oz_ok;
}

ozResult ozMission::setup(const char* path, const char* aircraft_title, const char* aircraft_argument,
                          const char* detail_title, const char* detail_argument, ozArsenal& arsenal,
                          const char* result_name) {
    // What the set-up finds missing was named by the mission file (or, more
    // closely, by a subject or object file, which then says so).
    const ozReportPlace place(file_name_);
    ozInput* input = g_registry.input.get();
    if (!input) {
        report_error(kSource, __LINE__, "inputがNULL");
        return oz_ng;
    }
    log_choice("ozMission:acf_ttl=%s,acf_arg=%s", aircraft_title, aircraft_argument);
    log_choice("ozMission:dtl_ttl=%s,dtl_arg=%s", detail_title, detail_argument);

    ozResult r = fit_player(aircraft_title, aircraft_argument, detail_argument);
    if (r != oz_ok) return r;
    // No null check is needed: fit_player returns oz_ok only after this same lookup has succeeded.
    ozSubject* player = g_subject.find(self_name.text());

    // Terrain is optional; a mission without a file name for it goes straight on to the objects.
    if (topography_filename.is_set()) {
        ozHandle file(oz_text(path), topography_filename.text(), "r");
        if (!file.is_open()) {
            report_errorf(kSource, __LINE__, "地形データのファイル(%s,%s)が開けません", oz_text(path),
                          topography_filename.text());
            return oz_unknown;
        }
        r = g_topography.setup(file, &player->start_position, &objects, &geometries, &textures);
        if (r != oz_ok) {
            report_error(kSource, __LINE__, "地形データをsetupできません");
            return r;
        }
    }

    r = prepare_objects(arsenal);
    if (r != oz_ok) return r;
    for (ozLogic* logic = logics.first(); logic; logic = ozLogicLink::next_of(logic))
        logic->shift_origin(logic_base_point);

    {
        // The argument mostly holds pointers into the mission's own parts, subjects and fog rather
        // than copies, and the sun's entries are filled only if the matching "@sun" item exists.
        ozEffectArgument argument;
        if (ozPart* sun = ozObject::find_part(&objects, "@sun", "@sun")) {
            argument.sun_location = &sun->offset.location;
            argument.sun_render_mode = sun->render.word();
        } else {
            argument.sun_render_mode = oz_render_bright;
        }
        if (ozSubject* sun = g_subject.find("@sun")) argument.sun_color = &sun->color;
        argument.corona = textures.find_texture("@corona");
        if (ozObject* sun = objects.find("@sun")) argument.sun_extent = &sun->constants.box;
        argument.fog = &fog;
        argument.radar_scope_area.clear();
        ozPart* scope = ozObject::find_part(&objects, "@gauge", "@radar_scoope");
        // A missing part, missing geometry or failed bounds all end in a cleared area; clearing
        // again discards anything a failed bounds call may have written.
        if (!scope || !scope->geometry() || scope->geometry()->bounds(argument.radar_scope_area) != oz_ok)
            argument.radar_scope_area.clear();
        argument.radar_range = g_controll.radar_range;

        // The subjects as a whole are started before each one is set up in the loop below.
        r = g_subject.start(self_name.text(), &air, &textures, &stencils, argument);
        if (r != oz_ok) return r;
        for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) {
            r = s->setup(&triggers, &logics, &objects, &textures);
            if (r != oz_ok) return r;
            // A body that flies or shoots on values its file left out is
            // reported: the player or the data's author reads why the jet
            // falls or never fires.
            const ozObject* object = s->active.silhouette.object;
            // A subject without an object has nothing to check. Otherwise flying subjects get the
            // flight check, others the body check if their category is not 0, and either kind the
            // shooter check if it has hardpoints.
            if (!object) continue;
            if (s->flag.get() & oz_subject_air)
                object->check_flight();
            else if (s->category() != 0)
                object->check_body();
            if (object->hardpoints.count() > 0) object->check_shooter();
        }
    }

    // The editor starts only when the mission has an "@edit" object, and its failure is reported
    // without stopping the setup.
    if (objects.find("@edit")) {
        if (g_edit.begin(input->edit_assigns(), 5, &g_subject, &objects) != oz_ok)
            report_error(kSource, __LINE__, "エディタの設定に失敗しました。");
    }
    g_func.mode(input, 5, false);
    // Besides the results returned above, a failure flagged globally also ends the setup, before
    // the record is restored and the triggers are set up.
    if (is_global_failure()) return oz_ng;

    r = restore_record(result_name);
    if (r != oz_ok) return r;
    r = triggers.setup(0);
    if (r != oz_ok) return r;

    log_located(kSource, __LINE__, "BEGIN_FRAME------->");
    // BEGIN_FRAME is written before the switch to the frame log and frame_begin after it; release
    // mirrors this order when it switches back.
    g_registry.log.open_frame_log();
    if (g_registry.log.frame_logging())
        log_located(kSource, __LINE__, format_message("frame_begin(%d)------->", int(g_controll.frame_counter)));

    // The lower of the mission's ceiling and g_hit's applies: 3000 against 5000 gives 3000, and
    // 8000 against 5000 gives 5000. If either is NaN, g_hit's value is taken as it is. It is read
    // here because prepare_objects has by now registered the objects.
    const float field = g_hit.field_ceiling();
    if (std::isnan(ceiling) || std::isnan(field) || ceiling == field) {
        g_controll.field_ceiling = field;
    } else {
        g_controll.field_ceiling = ceiling < field ? ceiling : field;
    }
    return oz_ok;
}

ozResult ozMission::exec() {
    if (ozSubject* player = g_subject.player()) {
        // A rebuild that fails is tried again next frame; the frame goes on.
        g_topography.update(&player->active.position);
    }
    if (g_registry.log.frame_logging())
        log_located(kSource, __LINE__, format_message("ozMission::exec0(%d)", int(g_controll.frame_counter)));
    const ozResult r = g_subject.exec();
    // Only results that oz_failed counts as failures are passed on; any other becomes oz_ok.
    if (oz_failed(r)) return r;
    if (g_registry.log.frame_logging())
        log_located(kSource, __LINE__, format_message("ozMission::exec1(%d)", int(g_controll.frame_counter)));
    return oz_ok;
}

ozResult ozMission::trigger() {
    const ozResult r = triggers.exec(0);
    if (oz_failed(r)) {
        report_errorf(kSource, __LINE__, "トリガー処理で失敗(%x)しました", unsigned(r));
        return r;
    }
    return oz_ok;
}

ozResult ozMission::setdown(const char* result_name) {
    // The attempt is stored first, so it is kept even when release returns a failure.
    record_attempt(result_name, g_over().get());
    return release();
}

void ozMission::record_attempt(const char* result_name, ozResult end) {
    // Widening to 64 bits before clamping keeps a large time from wrapping: 3000000000 becomes
    // 2147483647.
    g_menu.difficulty(oz_clamp32(int64_t(completion_time)));
    store_record(completion_time, result_name, end);
}

ozResult ozMission::release() {
    if (g_registry.log.frame_logging())
        log_located(kSource, __LINE__, format_message("------->frame_end(%d)", int(g_controll.frame_counter)));
    g_registry.log.open_mission_log(true);
    log_located(kSource, __LINE__, "------->END_FRAME");
    g_edit.end(&geometries);
    release_armament_objects(loaded);
    g_subject.end();
    for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) {
        // A subject that fails ends the release at once, so the hit data, logics and terrain below
        // are released only after every subject has set down.
        const ozResult r = s->setdown();
        if (r != oz_ok) {
            report_errorf(kSource, __LINE__, "subject(%s)のsetdown失敗(%x)", oz_text(s->name.text()), unsigned(r));
            return r;
        }
    }
    g_hit.setdown();
    for (ozLogic* logic = logics.first(); logic; logic = ozLogicLink::next_of(logic)) logic->setdown();
    g_topography.release();
    return oz_ok;
}
