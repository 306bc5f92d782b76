// Active bodies as far as the subjects need them, and the active module's
// start, passes and ends.
#include "actors/ozActi.h"

#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"

namespace {
const char kSource[] = "src\\ozActi";
}

ozActive::ozActive() : ozClass(ozk_active) { joint.value = this; }

ozActive::~ozActive() {
    joint.unlink();
    object_ = nullptr;
    texture_ = nullptr;
}

ozResult ozActive::setup(const char*, ozObjectLink* objects, const char* object_name, ozTextureLink* textures,
                         const char* texture_name) {
    object_ = objects ? objects->find(object_name) : nullptr;
    if (!object_) {
        report_errorf(kSource, __LINE__, "object(%s)がみつかりませんでした", oz_text(object_name));
        return oz_unknown;
    }
    texture_ = nullptr;
    if (texture_name) {
        texture_ = textures ? textures->find_texture(texture_name) : nullptr;
        if (!texture_) {
            report_errorf(kSource, __LINE__, "texture(%s)がみつかりませんでした", texture_name);
            return oz_unknown;
        }
    }
    return oz_ok;
}

ozResult ozActive::setdown() {
    object_ = nullptr;
    texture_ = nullptr;
    return oz_ok;
}

ozResult ozActive::enter(int32_t, uint32_t flag, const ozPosition& start, const ozColor&) {
    position() = start;
    set_down(false);
    flag_ = flag | 1u;
    report.enter(flag_);
    return oz_ok;
}

ozResult ozActive::leave(const char* name) {
    if (is_entered()) {
        ozAircraftReportValues values;
        values.location.assign(position().posture.location);
        values.velocity.assign(position().dynamics.velocity);
        values.forward.assign(position().posture.forward);
        values.side.assign(position().posture.side);
        values.height = position().last_height;
        values.speed = position().dynamics.speed;
        report.aviate_report(flag_, name, values);
    }
    flag_ &= ~1u;
    return oz_ok;
}

ozResult ozActive::exec(const ozAir&, ozAviate*, ozMemoEntry*, int32_t, ozResult) {
    if (!is_entered()) {
        report.in_play = 0;
        return oz_unknown;
    }
    report.record_aviate(flag_, position().dynamics.speed, 1.0f, 0.0f);
    return oz_ok;
}

// ---------------------------------------------------------------------------

ozActiveMaterial::ozActiveMaterial() : ozClass(ozk_active_material) {
    log_located(kSource, __LINE__, "active start");
}

ozActiveMaterial::~ozActiveMaterial() {
    end3();
    log_located(kSource, __LINE__, "active end");
}

ozResult ozActiveMaterial::start(ozActive* player, ozActive* focused, const ozAirData*, ozTextureLink* textures,
                                 ozStencilLink* stencils, const ozEffectArgument& argument) {
    player_ = player;
    focused_ = focused;
    textures_ = textures;
    g_registry.player.set(player);
    engine_sound_ = 24;
    return g_effect.setup(textures, stencils, argument);
}

ozResult ozActiveMaterial::exec0() { return g_effect.prepare(); }

ozResult ozActiveMaterial::exec1(ozAviate*, ozMemoEntry*) { return g_effect.exec(); }

ozResult ozActiveMaterial::judge() { return oz_ok; }

ozResult ozActiveMaterial::draw() { return oz_ok; }

ozResult ozActiveMaterial::end1() {
    g_registry.player.clear();
    return oz_ok;
}

ozResult ozActiveMaterial::end2() { return g_effect.leave(); }

void ozActiveMaterial::end3() {
    player_ = nullptr;
    focused_ = nullptr;
    textures_ = nullptr;
    engine_sound_ = 24;
}
