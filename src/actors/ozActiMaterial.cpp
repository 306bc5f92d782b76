// The active module: the mission's start and ends of the modules the bodies
// share, the player's HUD every frame and the world's layers in their order.
#include <cmath>

#include "actors/ozActi.h"
#include "actors/ozArms.h"
#include "actors/ozReport.h"
#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozDraw.h"
#include "graphics/ozEffect.h"
#include "graphics/ozGauge.h"
#include "input/ozInput.h"
#include "terrain/ozTopo.h"

namespace {
const char kSource[] = "src\\ozActi";

// The second argument of g_audio.play: restore_afterburner_sound picks one of the first pair,
// exec1 one of the second.
constexpr int32_t kAfterburnerOn = 3;
constexpr int32_t kAfterburnerOff = 4;
constexpr int32_t kMissileAlarm = 11;
constexpr int32_t kMissileClear = 12;

// The both bits of "@gold" and "@blood": the target's texts blink.
constexpr uint32_t kBlinkingTarget = 0x30000000u;

// The keyboard codes that hide a layer in development mode.
constexpr int32_t kSkipMarkers = 51;
constexpr int32_t kSkipWorld = 52;
constexpr int32_t kSkipClouds = 53;
constexpr int32_t kSkipArms = 54;
constexpr int32_t kSkipSmoke = 55;
constexpr int32_t kSkipBursts = 56;
constexpr int32_t kSkipTrails = 57;
constexpr int32_t kSkipFlames = 58;
constexpr int32_t kSkipSun = 59;
constexpr int32_t kSkipOverlay = 60;

// Whole numbers for the texts, toward zero; a value that is not a finite
// int prints as 0.
int whole(double value) {
    // The test stands before the cast because converting a double outside the range of int is
    // undefined. The limits themselves count as outside: 2147483647.0 gives 0, while 2147483646.9
    // gives 2147483646 and -3.7 gives -3.
    if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483648.0) return 0;
    return int(std::trunc(value));
}

// Is the layer's key held in development mode?
bool skipped(int32_t code) {
    // Outside development mode, or without an input object, the answer is false and the layer is
    // drawn.
    if (!is_develop_mode()) return false;
    ozInput* input = g_registry.input.get();
    return input && input->keyboard_value(code) != 0;
}
}  // namespace

ozActiveMaterial::ozActiveMaterial() : ozClass(ozk_active_material) {
    log_located(kSource, __LINE__, "active start");
    end3();
}

ozActiveMaterial::~ozActiveMaterial() {
    end3();
    log_located(kSource, __LINE__, "active end");
}

// The player is stored and registered before the setups run. The first result other than oz_ok is
// answered at once and the modules after it stay unstarted; end1 then clears the registry and end3
// the members.
ozResult ozActiveMaterial::start(ozActive* player, ozActive* focused, const ozAirData* air, ozTextureLink* textures,
                                 ozStencilLink* stencils, const ozEffectArgument& argument) {
    player_ = player;
    focused_ = focused;
    textures_ = textures;
    g_registry.player.set(player);
    engine_sound = 24;
    ozResult r = g_visible_material.setup(textures, stencils);
    if (r != oz_ok) return r;
    r = g_effect.setup(textures, stencils, argument);
    if (r != oz_ok) return r;
    return g_arms.start(player, air);
}

ozResult ozActiveMaterial::exec0() { return g_effect.prepare(); }

// Effects and weapons move first, so the gauges show this frame's state. A failure of the effects
// leaves before the weapons have moved.
ozResult ozActiveMaterial::exec1(ozAviate* fallback, ozMemoEntry* targets) {
    ozResult r = g_effect.exec();
    if (oz_failed(r)) return r;
    // The alarm while a missile at the player is close and on course; the
    // all-clear once, in the first frame without it.
    if (g_arms.exec() == oz_warning) {
        if (g_controll.options.alarm == oz_on) g_audio.play(1, kMissileAlarm);
        // Set again in each warning frame, and cleared by the first frame without one. With
        // warning, warning, none, none the all-clear plays in the third frame only.
        g_arms.warned = 1;
    } else if (g_arms.warned) {
        g_audio.play(1, kMissileClear);
        g_arms.warned = 0;
    }

    ozArmamentReport::show_row(ozk_target, "tgt", g_total_report.counter(10), int32_t(g_controll.target_word), 0);
    g_gauge.set_value(ozk_radar_scoope_range, g_controll.radar_range, 0);

    ozActive* body = g_registry.player.get();
    // Without a registered body the gauges below keep their last values; the target row and the
    // radar range above are already set.
    if (!body) return oz_ok;
    const ozPosition& p = body->position;
    const float height = p.posture.location.y;
    g_gauge.set_value(ozk_altitude_value, p.last_height, 0);
    g_gauge.set_value(ozk_altitude_arrow, height, 0);
    g_gauge.set_value(ozk_ground_arrow, float(double(height) - double(p.last_height)), 0);
    g_gauge.set_value(ozk_speed_value, p.dynamics.speed, 0);
    g_gauge.set_value(ozk_speed_arrow, p.dynamics.speed, 0);
    g_gauge.set_value(ozk_throttle_412, body->engine.throttle.fraction(), 0);
    g_gauge.set_value(ozk_thrust_413, body->engine.thrust.fraction(), 0);
    g_gauge.set_value(ozk_fuel_414, body->engine.fuel.fraction(), 0);
    g_gauge.set_value(ozk_process, float(g_controll.process_ms()), 0);
    char text[32];
    const float load = body->forward_load();
    // A load that is not finite prints as zero. The field is six wide, so 1.5 gives "G: 1.500" and
    // -1.5 gives "G:-1.500", and the digits do not shift with the sign.
    print_fields(text, sizeof text, "G:%6.3f", std::isfinite(load) ? load : 0.0f);
    g_gauge.set_text(ozk_gravity, text, 0);

    // The gauges above follow the registry's body, the texts below need the player given to start.
    // Without one the four texts are emptied, so that nothing old stays on the screen.
    if (!player_) {
        for (int32_t id : {ozk_x_position, ozk_y_position, ozk_z_position, ozk_time}) g_gauge.set_text(id, "", 0);
        return oz_ok;
    }
    // The first lock entry wins; a missing list or an empty first slot gives way to the fallback.
    // The armament list below gets the first entry alone, never the fallback.
    const ozAviate* target = targets && targets[0].body ? targets[0].body : fallback;
    ozHudTexts texts;
    texts.fill(*body, target);
    g_gauge.set_text(ozk_x_position, texts.x, texts.blink);
    g_gauge.set_text(ozk_y_position, texts.y, texts.blink);
    g_gauge.set_text(ozk_z_position, texts.z, texts.blink);
    g_gauge.set_text(ozk_time, texts.time, texts.blink);
    r = armament_report.armament_list(player_->armaments, player_, targets ? targets[0].body : nullptr);
    // An oz_unknown from the armament list counts as a normal frame; other results go to the
    // caller as they are.
    return r == oz_unknown ? oz_ok : r;
}

// The same four fields serve two displays. With a target they hold its object name, subject name,
// distance and height; without one, the body's own coordinates and the mission time.
void ozHudTexts::fill(const ozAviate& body, const ozAviate* target) {
    const ozXyz& at = body.position.posture.location;
    if (target) {
        // Both bits must be set, so the masked flag is compared with the whole mask. A flag of
        // 0x10000000 alone leaves 0x10000000, which is not 0x30000000, and the texts stay steady.
        blink = (target->flag() & kBlinkingTarget) == kBlinkingTarget ? 1 : 0;
        const ozXyz& there = target->position.posture.location;
        const ozObject* object = target->object();
        // A target without an object, or whose object has no name, still gets a text; the field's
        // size bounds the copy.
        string_copy(x, object && object->object_name() ? object->object_name() : "BOGGY", sizeof x);
        string_copy(y, target->subject_name() ? target->subject_name() : "JOHN DOE", sizeof y);
        ozXyz d;
        set_difference(d, there, at);
        // The straight distance in all three axes: differences of 300, 0 and 400 give a root of
        // 500 and "DST:500".
        print_fields(z, sizeof z, "DST:%d", whole(root(length_squared(d))));
        // The target's own height, not its height above or below the body.
        print_fields(time, sizeof time, "ALT:%d", whole(there.y));
        return;
    }
    blink = 0;
    print_fields(x, sizeof x, "X:%d", whole(at.x));
    print_fields(y, sizeof y, "Y:%d", whole(at.y));
    print_fields(z, sizeof z, "Z:%d", whole(at.z));
    // Milliseconds become seconds with three decimals: 12345 prints as "T:12.345".
    print_fields(time, sizeof time, "T:%.3f", double(g_controll.elapsed_ms()) / 1000.0);
}

ozResult ozActiveMaterial::judge() { return g_arms.hit(); }

// Draws the layers one after another and stops at the first result other than oz_ok, so the layers
// behind a failing one are missing from that frame.
ozResult ozActiveMaterial::draw() {
    ozDrawMatrix& screen = ozDraw::screen_matrix();
    // The matrix is fetched before anything else because the culling and the effect layers below
    // work with it.
    screen.get_device(4);
    // Terrain cells outside the view cost their vertices and give no pixel.
    g_topography.cull(screen.data());
    if (player_) {
        if (ozMathematics* maths = g_registry.maths.get()) maths->shaft_matrix().set(0, player_->position.posture, nullptr);
    }
    ozResult r = g_effect.draw_angles(&screen);
    if (r != oz_ok) return r;

    ozFog* fog = g_effect.fog;
    if (fog) fog->enable();
    if (!skipped(kSkipWorld)) r = g_visible_material.draw(0);
    // The fog covers the world layer only. It is switched off before the result is tested, so a
    // failed draw does not leave it on for what follows; with the world skipped, r is still oz_ok
    // from above.
    if (fog) fog->disable();
    if (r != oz_ok) return r;

    // The order of the rows is the order of drawing, so moving a row changes what is drawn over
    // what. The lambdas capture nothing, as they must to become plain function pointers, and
    // therefore ask for the screen matrix again.
    const struct {
        int32_t key;
        ozResult (*layer)();
    } layers[] = {
        {kSkipClouds, [] { return g_effect.draw_clouds(ozDraw::screen_matrix()); }},
        {kSkipArms, [] { return g_arms.draw(); }},
        {kSkipSmoke, [] { return g_effect.draw_smoke(ozDraw::screen_matrix()); }},
        {kSkipBursts, [] { return g_effect.draw_bursts(ozDraw::screen_matrix()); }},
        {kSkipTrails, [] { return g_effect.draw_trails(); }},
        {kSkipFlames, [] { return g_effect.draw_flames(); }},
        {kSkipSun, [] { return g_effect.draw_sun(ozDraw::screen_matrix()); }},
        {kSkipOverlay, [] { return g_visible_material.draw(1); }},
    };
    for (const auto& layer : layers) {
        if (skipped(layer.key)) continue;
        r = layer.layer();
        if (r != oz_ok) return r;
    }
    // The markers come after all the layers of the table and need the player's place and heading,
    // so they are left out without a player.
    if (!skipped(kSkipMarkers) && player_) {
        r = g_effect.draw_markers(player_->position.posture.location, player_->position.posture.forward, screen);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// After this exec1 finds no body in the registry and returns before the player's gauges. The
// member player_ stays set until end3.
ozResult ozActiveMaterial::end1() {
    g_visible_material.leave();
    g_registry.player.clear();
    return oz_ok;
}

// The weapons end first, while the effects are still set up.
ozResult ozActiveMaterial::end2() {
    g_arms.stop();
    g_effect.leave();
    return oz_ok;
}

// Only drops pointers and restores starting values; nothing is deleted. The constructor and the
// destructor both use it, and a second call changes nothing.
void ozActiveMaterial::end3() {
    player_ = nullptr;
    focused_ = nullptr;
    textures_ = nullptr;
    snap_holder = nullptr;
    velocity_holder = nullptr;
    snap_step = 0.0f;
    engine_sound = 24;
}

// Plays the sound that fits the engine's present state, whatever was heard before; without a
// player there is no engine to ask and nothing plays.
void ozActiveMaterial::restore_afterburner_sound() {
    if (!player_) return;
    g_audio.play(1, player_->engine.is_afterburner() != 0.0f ? kAfterburnerOn : kAfterburnerOff);
}
