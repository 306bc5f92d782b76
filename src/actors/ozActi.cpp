// Active bodies: setup, enter and leave with the part visibles, one frame
// of a body, and the box check the sensing asks.
#include "actors/ozActi.h"

#include <cmath>
#include <new>

#include "actors/ozActiGlance.h"
#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozJudge.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"
#include "graphics/ozGauge.h"

namespace {
// Carries a body through its life: setup loads it and its arms, enter builds a visible for each
// drawable part and registers the obstacle, exec runs one frame, and leave undoes enter. A frame
// judges the world first, then flies, fires, places the attached bodies, feeds the camera and the
// effects, and at last writes the status that the next frame reads back. g_active holds what
// bodies share, such as the player, the snap and velocity holders and the last sounds. The hit
// manager comes back through obstacle_destroyed, and the sensing asks aircraft_box_check for the
// ranges.
const char kSource[] = "src\\ozActi";

// The world judge of an "@air" body: the segment ending at its location
// along its velocity of one frame, itself excluded; the player's query also
// judges cells above the ground's top.
constexpr uint32_t kWorldJudge = 0x20400000u;
constexpr uint32_t kPlayerJudge = 0x01000000u;

// Audio kinds of the frame.
constexpr int32_t kAfterburnerOn = 3;
constexpr int32_t kAfterburnerOff = 4;
constexpr int32_t kBurstLong = 2;
constexpr int32_t kFireOpen = 5;
constexpr int32_t kFireClose = 6;
constexpr int32_t kFireEmpty = 7;
constexpr int32_t kMissileUnlock = 8;
constexpr int32_t kMissileEmpty = 9;
constexpr int32_t kMissileAway = 10;

// Burst kind of a body that burnt out.
constexpr int32_t kExplosionBurst = 1;

// How long a body that is down smokes, in frames.
constexpr int32_t kSmokeFrames = 960;
// At 32 frames a second these are the times told in make_smoke: 960 / 32 = 30 s, 320 / 32 = 10 s
// and 96 / 32 = 3 s.
constexpr int32_t kPlayerSmokeFrames = 320;
constexpr int32_t kGroundSmokeFrames = 96;

// The categories that get a marker, and the lock states of the player's
// entries.
constexpr uint32_t kSilver = 0x10000000u;
constexpr uint32_t kRaven = 0x20000000u;
constexpr uint32_t kGold = 0x30000000u;
constexpr uint32_t kEmerald = 0x40000000u;
constexpr uint32_t kVermilion = 0x60000000u;
constexpr uint32_t kBlood = 0x70000000u;
// A result and not a category, although its number lies in the same range; mark compares it with
// its lock argument alone.
constexpr ozResult kLockListed = 0x2d000000u;
constexpr ozResult kLockLocked = 0x2e000000u;
// Any body closer than this (times its stealth) is seen.
constexpr double kPlainSight = 100000.0;

// The visible kinds of a part: the part itself, and its mirrored twin.
constexpr bool kPlain = false;
constexpr bool kMirrored = true;

// Works in double and rounds to float once for a coordinate, so that the product is not rounded
// before the sum.
void add_scaled(ozXyz& self, const ozXyz& a, float s) {
    self.x = float(double(self.x) + double(a.x) * s);
    self.y = float(double(self.y) + double(a.y) * s);
    self.z = float(double(self.z) + double(a.z) * s);
}

// Toward zero, to a whole multiple of the step.
float snapped(float value, float step) {
    // Written as a negated test so that a NaN step is caught too. Without a usable step, or with
    // an infinite or NaN value, the value comes back as it is.
    if (!(step > 0.0f) || !std::isfinite(value)) return value;
    // With a step of 2.5, 7.9 gives 3.16, cut to 3, so 7.5; -7.9 gives -7.5. Around zero the cell
    // is therefore two steps wide.
    return float(std::trunc(double(value) / double(step)) * double(step));
}
}  // namespace

ozActive::ozActive() : ozClass(ozk_active) {
    init_chains();
    set_chain_values(this);
}

// The obstacle goes first, because it was entered with this body and its list of visibles, which
// are freed further down.
ozActive::~ozActive() {
    g_hit.leave(obstacle);
    delete armaments;
    armaments = nullptr;
    release_visibles();
    release_chains();
}

// Clears without unlinking, so it suits a body that is in no chain yet, as in the constructor.
// release_chains unlinks first and clears after.
void ozActive::init_chains() {
    chain.clear();
    joint.clear();
}

void ozActive::release_chains() {
    joint.unlink();
    chain.unlink_all();
    joint.clear();
    chain.clear();
}

// The value must be the ozActive pointer itself: place_attached casts it back to ozActive, and a
// pointer to a base, passed through void*, could carry another address.
void ozActive::set_chain_values(void* value) {
    chain.value = value;
    joint.value = value;
}

// Can be called again: the old armaments go before the base is set up anew. If the base fails,
// armaments stays null, which is why the other methods test it before use.
ozResult ozActive::setup(const char* subject_name, ozObjectLink* objects, const char* object_name,
                         ozTextureLink* textures, const char* texture_name) {
    delete armaments;
    armaments = nullptr;
    const ozResult r = ozAviate::setup(subject_name, objects, object_name, textures, texture_name);
    if (r != oz_ok) return r;
    armaments = new (std::nothrow) ozArmaments();
    if (!armaments) return oz_ng;
    return armaments->setup(this, textures);
}

// The armaments are set down and freed while the base is still set up; the base follows last.
ozResult ozActive::setdown() {
    if (armaments) armaments->setdown();
    delete armaments;
    armaments = nullptr;
    return ozAviate::setdown();
}

// ---------------------------------------------------------------------------
// Enter and leave

ozResult ozActive::enter(int32_t trail_argument, uint32_t flag, const ozPosition& at, const ozColor& colour) {
    // Bit 0 of the flag marks a body in play; leave and a failed enter clear it again. An answer
    // of oz_finish counts as success, but no visibles are made and no obstacle is registered here.
    const ozResult entered = ozAviate::enter(flag | 1u, at, &colour, trail_argument);
    if (entered == oz_finish) return oz_ok;
    ozObject* object = silhouette.object;
    if (!object) return oz_ng;
    // Has to come before the obstacle, since g_hit.enter is given the finished list of visibles.
    ozResult r = make_visibles();
    if (r == oz_ok) {
        // An obstacle from an earlier enter is taken out first, so that entering twice does not
        // register the body twice.
        g_hit.leave(obstacle);
        r = g_hit.enter(flag_, this, visibles_, object, position.posture, obstacle);
        if (r != oz_ok) report_error(kSource, __LINE__, "ozActive::enter():障害物登録に失敗しました()");
    }
    if (r != oz_ok) {
        // Nothing half made stays registered or in play.
        release_visibles();
        flag_ &= ~1u;
        return r;
    }
    return oz_ok;
}

// Takes the obstacle out before the visibles it was entered with. If that fails, nothing else is
// touched: the visibles and bit 0 stay, and the caller gets the error.
ozResult ozActive::leave(const char* name) {
    const ozResult left = g_hit.leave(obstacle);
    if (left != oz_ok) {
        report_errorf(kSource, __LINE__, "obstacleの退場の失敗(%x)", unsigned(left));
        return left;
    }
    if (silhouette.object) {
        release_visibles();
        flag_ &= ~1u;
        return ozAviate::leave(name);
    }
    flag_ &= ~1u;
    return oz_ok;
}

ozResult ozActive::make_visibles() {
    ozObject* object = silhouette.object;
    release_visibles();
    visibles_ = new (std::nothrow) ozVisibleLink();
    if (!visibles_) return oz_ng;
    // Until add_list succeeds the list is known here alone, so a failure deletes it directly;
    // afterwards it has to go through release_visibles, which takes it off the manager first.
    ozResult r = g_visible_material.add_list(visibles_);
    if (r != oz_ok) {
        delete visibles_;
        visibles_ = nullptr;
        return r;
    }
    for (ozPart* part = object->parts.first(); part; part = ozPartLink::next_of(part)) {
        if (!part->geometry()) continue;
        r = make_part_visible(*part, kPlain);
        // The twin follows its plain visible directly in the list. setup_visible, visible_at and
        // find_visible build on that order, so keep it.
        if (r == oz_ok && (part->flag.get() & oz_part_right)) r = make_part_visible(*part, kMirrored);
        // An oz_unknown part is left out and the loop goes on; a real failure returns with the
        // list half filled, and enter clears it up.
        if (oz_failed(r)) return r;
    }
    return oz_ok;
}

// Makes the visible of one part or of its mirrored twin: picks the texture, fills the shape if
// needed, enters it and then ties it to the gauge, the offset or the holders in g_active.
// oz_unknown leaves the part out of the picture, oz_ng fails the whole body.
ozResult ozActive::make_part_visible(ozPart& part, bool mirrored) {
    ozGeometry* geometry = part.geometry();
    if (!geometry->is_ready()) {
        report_error(kSource, __LINE__, "ozGeometryの準備ができていません。");
        // The body is drawn without the part.
        return oz_unknown;
    }
    const char* part_name = oz_text(part.name.text());
    ozTexture* texture = silhouette.body;
    if (part.flag.get() & oz_body_individual) {
        char name[64];
        // The texture's name is an argument written in the part's own name. If it is missing or
        // empty, the part is left out instead of being drawn with the body's texture.
        if (get_argument(part_name, "texture", sizeof name, name) != oz_ok || !name[0]) {
            report_errorf(kSource, __LINE__, "part(%s):texureの個別指定がありません", part_name);
            return oz_unknown;
        }
        ozTextureLink* textures = g_active.textures();
        texture = textures ? textures->find_texture(name) : nullptr;
        if (!texture) {
            report_errorf(kSource, __LINE__, "part(%s):個別指定のtexture(%s)がありません", part_name, name);
            return oz_unknown;
        }
    }
    // A part whose surfaces all lack a map shows nothing (it only collides).
    if (geometry->count(ozk_visible) == 0) return oz_ok;
    // The bits of the part, the body and the geometry are joined, so a later test on the visible's
    // flags, such as the one for gauges, answers for all three.
    const uint32_t flags = part.flag.get() | flag_ | geometry->flags();
    auto* visible = new (std::nothrow) ozVisible(part_name, mirrored, flags, &position, geometry->count(ozk_visible),
                                                 part.render.word(), colour().argb(), texture);
    if (!visible || !visible->essence()) {
        report_error(kSource, __LINE__, "ozVisibleの生成に失敗しました。");
        // The visible is not in the list yet, so it is deleted here. After the append below, error
        // returns leave it to release_visibles.
        delete visible;
        return oz_ng;
    }
    visibles_->append(visible);
    visible->bind_frame(part);
    // A shape that already counts as built keeps its vertices; fill_visible sets that mark when it
    // has written the last one.
    if (!visible->is_built()) {
        const ozResult r = fill_visible(*visible, part, mirrored);
        if (r != oz_ok) return r;
    }
    const ozResult entered = visible->enter();
    if (entered != oz_ok) {
        report_errorf(kSource, __LINE__, "既存のozVisible(%s)のenterに失敗(%x)しました", part_name, unsigned(entered));
        return entered;
    }
    if (visible->flags() & oz_visible_gauge) g_gauge.bind_part(name(), part_name, visible);
    // The parts of an "@offset" object repeat around the player in steps of
    // the object's box.
    const ozObject* object = silhouette.object;
    // Without a player there is nothing to repeat around, and the part stays where its body puts
    // it.
    ozActive* player = g_active.player();
    if ((object->flag.get() & oz_body_offset) && player) {
        const ozArea& box = object->constants.box;
        // Gets the address of the player's location, not a copy. The steps are the box's width and
        // depth: x from -500 to 500 makes a step of 1000.
        visible->set_relative(part.offset.location, &player->position.posture.location,
                              box.maximum().x - box.minimum().x, box.maximum().z - box.minimum().z);
    }
    char snap[64];
    if (get_argument(part_name, "snap", sizeof snap, snap) == oz_ok && snap[0]) {
        float step = 0.0f;
        // A step that cannot be read or is not above zero is passed over. There is one holder in
        // g_active, so the last body to enter with such a part takes the place.
        if (scan_fields(snap, "%f", step) == 1 && step > 0.0f) {
            g_active.snap_holder = this;
            g_active.snap_step = step;
        }
    } else if (string_compare(part_name, "@velocity") == 0) {
        g_active.velocity_holder = this;
    }
    return oz_ok;
}

// Writes the corners of the mapped surfaces, one vertex after another, into the visible's shape.
// The shape is open between suspend and resume, so each way out after suspend has to hand the
// saved state back to resume.
ozResult ozActive::fill_visible(ozVisible& visible, const ozPart& part, bool mirrored) {
    ozGeometry* geometry = part.geometry();
    const int32_t per = visible.vertices_per_element();
    const int32_t surfaces = geometry->count(ozk_visible);
    int32_t saved = 0;
    visible.suspend(&saved);
    // A geometry the editor changed may draw more or fewer surfaces than
    // the shape was made for.
    if (surfaces > 0 && visible.query(ozk_surface) != surfaces && visible.query(ozk_surface) > 0)
        visible.resize(surfaces);
    const int32_t capacity = visible.query(ozk_brush);
    // Multiplied in 64 bits so that a large count cannot overflow and pass the test. At 3 vertices
    // an element, 200 surfaces need a capacity of 600. The loop below has no check of its own and
    // relies on ozk_visible counting the mapped surfaces.
    if (per <= 0 || int64_t(per) * surfaces > int64_t(capacity)) {
        visible.resume(saved);
        report_error(kSource, __LINE__, "visibleに過大なデータ量を設定しようとしました。");
        return oz_ng;
    }
    const bool fill = geometry->is_fill();
    int32_t vertex = 0;
    for (ozSurfaceArray* array = geometry->surface_arrays.first(); array;
         array = ozSurfaceArrayLink::next_of(array)) {
        for (int32_t s = 0; s < array->count(ozk_default) && s < array->count(ozk_surface); ++s) {
            const ozSurface* surface = array->at(s);
            // Surfaces without a map are not drawn (they still collide).
            if (!surface || !surface->is_mapped()) continue;
            const uint32_t colour = fill ? geometry->fill_color(*surface) : visible.colour();
            // Negating x turns a triangle's winding round, and the backward walk turns it back, so
            // the twin faces outward like the plain part. With per = 3 the corners are 0, 1, 2,
            // and mirrored 2, 1, 0; with per = 6 the same three come twice.
            for (int32_t k = 0; k < per; ++k) {
                // Mirrored twins walk their corners backwards.
                const int32_t which = mirrored ? (per - 1 - k) % 3 : k % 3;
                const ozCorner* corner = surface->corner(which);
                if (!corner) {
                    report_error(kSource, __LINE__, "cornerの取得に失敗しました。");
                    visible.resume(saved);
                    return oz_ng;
                }
                const ozPoint* point = corner->point();
                if (!point) {
                    report_error(kSource, __LINE__, "pointの取得に失敗しました。");
                    visible.resume(saved);
                    return oz_ng;
                }
                ozXyz at = point->position;
                if (mirrored) at.x = -at.x;
                visible.set_vertex(vertex++, at, colour, corner->uv().u, corner->uv().v);
            }
        }
    }
    // Set after the last corner; the error returns above skip it, so a first fill that broke off
    // is not taken for a finished shape.
    visible.set_built(1);
    return visible.resume(saved);
}

// Does nothing without a list, so enter, leave and the destructor can call it in any state. The
// list leaves the manager before its visibles are taken apart, and the pointer is nulled at the
// end.
void ozActive::release_visibles() {
    if (!visibles_) return;
    g_visible_material.remove_list(visibles_);
    for (ozVisible* v = visibles_->first(); v; v = ozVisibleLink::next_of(v)) {
        if (v->flags() & oz_visible_gauge) g_gauge.unregister(v);
        // A visible whose making broke off is in the list but was not entered.
        if (v->is_entered()) v->leave();
    }
    // Another body may have taken the place since, so the holder is cleared only if it is still
    // this one.
    if (g_active.snap_holder == this) g_active.snap_holder = nullptr;
    if (g_active.velocity_holder == this) g_active.velocity_holder = nullptr;
    delete visibles_;
    visibles_ = nullptr;
}

// Fills the existing visibles again from the geometry, without making or entering new ones. Parts
// and visibles are walked side by side, which works because make_visibles appended them in the
// order of the parts.
ozResult ozActive::setup_visible() {
    if (!visibles_ || !silhouette.object) return oz_ok;
    ozVisible* v = visibles_->first();
    for (ozPart* part = silhouette.object->parts.first(); part && v; part = ozPartLink::next_of(part)) {
        if (!part->geometry() || !part->geometry()->is_ready()) continue;
        // A part that drew nothing when the body entered has no visible.
        const ozVisibleEssence* e = v->essence();
        // The part moves on and the visible waits. With parts A, B and C, where B drew nothing,
        // the list holds A and C: at B the names differ, B is passed over, and C then meets its
        // own visible.
        if (e && e->name.is_set() && part->name.is_set() && string_compare(e->name.text(), part->name.text()) != 0)
            continue;
        // A part with oz_part_right takes two visibles from the list, the plain one and then the
        // mirrored one.
        for (int twin = 0; twin < ((part->flag.get() & oz_part_right) ? 2 : 1) && v; ++twin) {
            if (fill_visible(*v, *part, twin == 1) != oz_ok) {
                report_error(kSource, __LINE__, "visibleの変換に失敗しました");
                return oz_ng;
            }
            v = ozVisibleLink::next_of(v);
        }
    }
    return oz_ok;
}

// Counts plain visibles from zero and passes over the twins, so n is the place among the drawn
// parts and not in the list. Past the end the answer is null.
ozVisible* ozActive::visible_at(int32_t n) const {
    if (!visibles_) return nullptr;
    for (ozVisible* v = visibles_->first(); v; v = ozVisibleLink::next_of(v)) {
        if (v->flags() & oz_visible_mirror) continue;
        if (n-- == 0) return v;
    }
    return nullptr;
}

// Twins are made with the same part name; the plain one stands first in the list and is therefore
// the one found.
ozVisible* ozActive::find_visible(const char* part_name) const {
    if (!visibles_ || !part_name) return nullptr;
    for (ozVisible* v = visibles_->first(); v; v = ozVisibleLink::next_of(v)) {
        const ozVisibleEssence* e = v->essence();
        if (e && e->name.is_set() && string_compare(e->name.text(), part_name) == 0) return v;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// One frame

ozResult ozActive::exec(const ozAir& air, ozAviate* target, ozMemoEntry* targets, int32_t marker1,
                        ozResult marker2) {
    if (!is_entered()) {
        report.in_play = 0;
        return oz_unknown;
    }
    const bool self = g_active.player() == this;
    // Read once, so the whole frame goes by the state at its start. A body that ground_touch
    // destroys further down still reports bit 0 in this frame, and by that bit make_smoke knows
    // the first frame down.
    const bool down = is_down();
    const uint32_t f = flag_;
    const uint32_t kind = f & oz_category_field;
    ozXyz& at = position.posture.location;

    // World judge.
    bool contact = false;
    // The body's own height until the judge answers; bodies that are not judged keep it.
    float ground = at.y;
    if (kind != 0 && !(f & (oz_body_shadow | oz_body_gauge | oz_body_2d))) {
        if (!is_air()) {
            contact = true;
        } else {
            ozXyz step;
            set_scaled(step, position.dynamics.velocity, oz_frame_time);
            ozCrossVector query(kWorldJudge | (self ? kPlayerJudge : 0u), this, &at, &step);
            ozCrossAnswer answer(query, 0.0f);
            const ozResult judged = g_hit.judge(query, answer);
            contact = judged == oz_hit;
            ground = answer.point.y;
        }
    }

    // Flight.
    if (kind != 0) {
        if (!is_air()) {
            if (!down) steer_ground();
        } else if (!down || !contact) {
            // A wreck in the air goes on falling through here until it touches something, then
            // lies still. Vacuum bodies skip the air forces but still move.
            if (!(f & (oz_body_shadow | oz_body_2d | oz_body_eye))) {
                if (!(f & oz_body_vacuum)) update(air);
                move(f);
            }
            // Compared with the whole mask: a body that has just some of its bits still steers.
            if ((f & oz_body_static_turn) != oz_body_static_turn && !down) steer();
        }
    }

    // After the flight, so that shots start from this frame's place.
    if (!down) fire(self, target, targets);

    // The bodies attached to this one, the camera bodies among them.
    ozXyz frame[3] = {position.posture.up, position.posture.forward, position.posture.side};
    ozXyz eye, aim, view_up;
    if (self && g_player_glance) g_player_glance->update(down ? 1 : 0, this, frame, eye, aim, view_up);
    place_attached(frame, eye, aim, view_up);

    // Camera feeds.
    if (f & oz_body_eye) g_controll.eye = at;
    if (f & oz_body_gaze) g_controll.gaze = at;
    if (f & oz_body_upper) g_controll.upper = position.posture.up;

    // The flame, the contrail's point of this frame, or the smoke of a body
    // that is down; then the HUD marker.
    if (!down) {
        if (flame) g_effect.flames.attach(flame);
        if (trail) trail->add_point(position, trail_offset());
    } else {
        make_smoke(self);
    }
    if (!down && !self) mark(marker1, marker2);

    if (is_air()) ground_touch(self, contact, ground);
    position.last_height = float(double(at.y) - double(ground));

    // Bit 0 in play, bit 1 contrail left, bit 2 smoke left, bit 3 hit. A wreck that still smokes
    // and was hit again reports 4 + 8 = 12. hit_flag is cleared once read, so a hit shows in one
    // report.
    uint32_t status = 0;
    if (!down) status |= 1u;
    if (trail && trail->is_remaining()) status |= 2u;
    if (smoke && smoke->remaining() > 0) status |= 4u;
    if (hit_flag) status |= 8u;
    hit_flag = 0;
    report.in_play = status;
    record_report(0.0f);

    // The body is over when it is down and has no smoke left; a remaining contrail does not hold
    // it. Without smoke, as when the option is off, this comes in the first frame down. oz_empty
    // tells the caller.
    if (!(status & 1u) && !(status & 4u)) {
        g_effect.bursts.request(kExplosionBurst, at, 2.0f * burst_size());
        return oz_empty;
    }
    if (self && !down) {
        const int32_t sound = engine.is_afterburner() != 0.0f ? kAfterburnerOn : kAfterburnerOff;
        // The sound starts on a change alone, or it would start anew in each frame.
        if (sound != g_active.engine_sound) {
            g_audio.play(1, sound);
            g_active.engine_sound = sound;
        }
    }
    return oz_ok;
}

// Works off the three switches in turn: afterburner sounds, gun, missiles. A switch is settled
// after its state was read, since the press and the release are looked for here.
void ozActive::fire(bool self, ozAviate* target, ozMemoEntry* targets) {
    if (first_switch.state() == oz_push && self) g_audio.play(1, kAfterburnerOn);
    if (first_switch.state() == oz_pull && self) g_audio.play(1, kAfterburnerOff);
    first_switch.settle();

    // The gun: a press fires at the first lock entry, holding it at the
    // current target (heard only when the answer changes), the release once
    // more.
    const uint32_t gun = gun_switch.state();
    if (armaments && (gun == oz_push || gun == oz_on)) {
        ozAviate* aim = gun == oz_push ? (targets ? targets[0].body : nullptr) : target;
        const ozResult r = armaments->fire(this, aim);
        // A held trigger is heard when its answer changes: ok, ok, empty, empty plays the opening
        // once and the empty sound once. Failures are logged under the same test, so they do not
        // fill the log frame after frame.
        if (gun == oz_push || r != g_active.last_fire) {
            g_active.last_fire = r;
            if (r == oz_ok) {
                if (self) g_audio.play(1, kFireOpen);
            } else if (r == oz_empty) {
                if (self) g_audio.play(1, kFireEmpty);
            } else if (r == oz_unknown) {
                if (self) g_audio.play(1, kMissileUnlock);
            } else {
                log_located(kSource, __LINE__, format_message("射撃に失敗しました(%x)", unsigned(r)));
            }
        }
    } else if (armaments && gun == oz_pull) {
        const ozResult r = armaments->fire(this, target);
        // The fire's loop ends with the trigger, whatever the last round
        // did: a tap let go while the fire's first burst still sounds, or a
        // release with the target out of the guns' reach, plays no tail, and
        // the loop would otherwise go on until the mission ends.
        if (self) g_audio.stop_sounds(kFireOpen);
        if (self && (r == oz_ok || r == oz_empty)) g_audio.play(1, kFireClose);
        g_active.last_fire = oz_unknown;
    }
    gun_switch.settle();

    if (armaments && missile_switch.state() == oz_push) {
        // One sound stands for the whole salvo, and the best answer wins: ok before empty before
        // unknown. The answers unknown, empty, ok, empty give ok. With no targets it stays
        // unknown, and the unlock sound is played.
        ozResult summary = oz_unknown;
        // The entries end at the first one without a body.
        for (int32_t i = 0; targets && i < oz_memo_entries && targets[i].body; ++i) {
            const ozResult r = armaments->launch(this, &targets[i], targets[i].body);
            if (r == oz_ok) {
                summary = oz_ok;
            } else if (r == oz_empty) {
                if (summary != oz_ok) summary = oz_empty;
            } else if (r == oz_unknown) {
                if (summary != oz_ok && summary != oz_empty) summary = oz_unknown;
            } else {
                log_located(kSource, __LINE__, format_message("発射に失敗しました(%x)", unsigned(r)));
            }
        }
        if (self) {
            g_audio.play(1, summary == oz_ok       ? kMissileAway
                            : summary == oz_empty ? kMissileEmpty
                                                  : kMissileUnlock);
        }
    }
    missile_switch.settle();
}

// Places the bodies of the chain by their flags. The order counts: the shadow copies this body's
// place, the snap rounds that copy, the velocity holder is moved from it, and gaze and eye then
// overwrite the location. With both of those flags set, the eye's place stays.
void ozActive::place_attached(const ozXyz frame[3], const ozXyz& eye, const ozXyz& aim, const ozXyz& view_up) {
    const ozXyz& at = position.posture.location;
    for (ozJoint* j = chain.next; j; j = j->next) {
        auto* body = static_cast<ozActive*>(j->value);
        if (!body || body == this) continue;
        ozPosture& p = body->position.posture;
        const uint32_t bf = body->flag();
        if (bf & oz_body_shadow) {
            p.location = at;
            p.up = frame[0];
            p.forward = frame[1];
            p.side = frame[2];
        }
        if (body == g_active.snap_holder) {
            // Rounded after the shadow's copy, so the body moves in whole steps: with a step of
            // 100 it stays at 1200 while this body flies from 1200 to 1299.
            p.location.x = snapped(p.location.x, g_active.snap_step);
            p.location.y = snapped(p.location.y, g_active.snap_step);
            p.location.z = snapped(p.location.z, g_active.snap_step);
        }
        if (body == g_active.velocity_holder) {
            add_scaled(p.location, eye, 1.0f);
            p.forward = position.dynamics.direction;
        }
        if (bf & oz_body_gaze) set_sum(p.location, at, aim);
        if (bf & oz_body_eye) {
            set_sum(p.location, at, eye);
            p.up = view_up;
        }
        if (bf & oz_body_upper) add(p.up, view_up);
    }
}

void ozActive::make_smoke(bool self) {
    // The first frame down (the last frame's status still says in play): the
    // smoke's time, 10 s for the player, 30 s for aircraft, 3 s for a ground
    // unit that is an obstacle.
    if (report.in_play & 1u) {
        // The player is tested first, so its time holds whatever its category. A ground unit
        // without an obstacle keeps the long time.
        int32_t frames = kSmokeFrames;
        if (self)
            frames = kPlayerSmokeFrames;
        else if (category() != 0 && !is_air() && obstacle)
            frames = kGroundSmokeFrames;
        if (g_controll.options.smoke == oz_on && silhouette.smoke && !smoke) {
            smoke = new (std::nothrow) ozSmoke(silhouette.smoke);
            // If the effect list does not take the smoke, it is deleted and the body goes on
            // without; exec then ends it in this same frame.
            if (smoke && g_effect.smokes.append(smoke) != oz_ok) {
                delete smoke;
                smoke = nullptr;
            }
        }
        // A smoke that was there already is used again with its time set anew.
        if (smoke) smoke->set_remaining(frames);
    }
    if (smoke) smoke->add(position, trail_offset());
}

// Picks the HUD marker from the category and, for the four enemy kinds, from lock, watch and sight
// in that order. Lock and watch come before the stealth test, so such a body is marked even if it
// would not be seen. If nothing fits, code stays -1 and no marker is attached.
void ozActive::mark(int32_t watched, ozResult lock) {
    int32_t code = -1;
    switch (category()) {
    case kSilver: code = oz_marker_surface_importance; break;
    case kEmerald: code = oz_marker_friend; break;
    case kRaven:
    case kGold:
    case kVermilion:
    case kBlood: {
        // Surface enemy, surface target, air enemy, air target.
        const int index = category() == kRaven ? 0 : category() == kGold ? 1 : category() == kVermilion ? 2 : 3;
        // Both tables follow index: kRaven, kGold, kVermilion, kBlood. Keep the three in step.
        static const int32_t watched_codes[4] = {oz_marker_watched_surface_enemy, oz_marker_watched_surface_target,
                                                 oz_marker_watched_enemy, oz_marker_watched_target};
        static const int32_t plain_codes[4] = {oz_marker_surface_enemy, oz_marker_surface_target, oz_marker_enemy,
                                               oz_marker_target};
        if (lock == kLockListed)
            code = oz_marker_locked;
        else if (lock == kLockLocked)
            code = oz_marker_horming;
        else if (watched)
            code = watched_codes[index];
        else if (seen_by_player())
            code = plain_codes[index];
        break;
    }
    default: break;
    }
    if (code >= 0) g_effect.markers.attach(code, &marker);
}

bool ozActive::seen_by_player() const {
    const ozObject* object = silhouette.object;
    const float stealth = object ? object->constants.stealth.get() : 1.0f;
    // Without stealth the distance does not matter.
    if (stealth <= 1.0f) return true;
    const ozActive* player = g_active.player();
    if (!player) return false;
    // Stealth makes a body count as farther off. With a stealth of 2, 40000 away counts as 80000
    // and is in plain sight; 60000 counts as 120000 and needs a player's radar that reaches that
    // far.
    const double seen = double(approx_distance(position.posture.location, player->position.posture.location)) * stealth;
    const ozObject* own = player->object();
    return seen <= kPlainSight || (own && seen <= double(own->constants.radar.z));
}

// The first touch counts the loss and destroys the body; crash_at runs on this and on later
// touches. is_down is asked afresh here, so a body is not counted twice.
void ozActive::ground_touch(bool self, bool contact, float contact_height) {
    if (!contact) return;
    if (!is_down()) {
        report.count_third(flag_);
        log_located(kSource, __LINE__, format_message("aviate(%s)が破壊されました", oz_text(subject_name())));
        destroy_at(contact_height);
        if (self) {
            // The loops are silenced before the burst starts, so that the engine and the gun do
            // not sound on after the crash.
            g_audio.stop_loops();
            g_audio.play(1, kBurstLong);
        }
    }
    crash_at(contact_height);
}

// ---------------------------------------------------------------------------
// Sensing and the hit manager's callback

ozResult ozActive::aircraft_box_check(ozBoxCheck& out) const {
    const ozObject* object = silhouette.object;
    if (!object) return oz_ng;
    const ozAircraftConstans& c = object->constants;
    // The top of the body's box, added to the weapon ranges below: a gun range of 3000 and a top
    // of 5 give 3005. A negative top would shorten them and is refused.
    const float h = c.box.maximum().y;
    if (h < 0.0f) {
        report_errorf(kSource, __LINE__, "機体(%s)のbox(%f)の異常", name(), double(h));
        return oz_ng;
    }
    out.radar = c.radar;
    out.radar_second = c.radar;
    // An unarmed body still gets its radar filled in; its ranges are zero and the answer is
    // oz_unknown.
    if (!armaments) {
        out.first_range.zero();
        out.second_range.zero();
        out.last_range = 0.0f;
        return oz_unknown;
    }
    out.first_range = armaments->air_ranges;
    out.second_range = armaments->ground_ranges;
    out.first_range.z = float(double(out.first_range.z) + h);
    out.second_range.z = float(double(out.second_range.z) + h);
    out.last_range = float(double(armaments->gun_range) + h);
    // Looking back matters for the player alone; other bodies keep their forward values.
    const bool behind = g_player_glance && g_player_glance->looking && g_player_glance->view.look.z < 0.0f &&
                        g_active.player() == this;
    if (behind) {
        // Takes the smaller value on each axis, so the rear set can narrow a range but not widen
        // it.
        const auto lower = [](ozXyz& v, const ozXyz& rear) {
            v.x = std::fmin(v.x, rear.x);
            v.y = std::fmin(v.y, rear.y);
            v.z = std::fmin(v.z, rear.z);
        };
        // An x of zero means that the aircraft has no rear set, and the forward values stay.
        // Without this test the minimum would bring them down to zero.
        if (c.rear_radar.x != 0.0f) {
            lower(out.radar, c.rear_radar);
            lower(out.radar_second, c.rear_radar);
        }
        if (c.rear_fcs.x != 0.0f) {
            lower(out.first_range, c.rear_fcs);
            lower(out.second_range, c.rear_fcs);
        }
    }
    // The sign tells the caller which way the ranges point, oz_minus behind and oz_plus ahead; a
    // radar with no x gives plain oz_ok.
    if (c.radar.x == 0.0f) return oz_ok;
    return behind ? oz_minus : oz_plus;
}

// Called when an obstacle is destroyed, with the owner that enter registered. The cast is
// unchecked, so whoever registers an obstacle has to be an ozAviate.
ozResult ozActive::obstacle_destroyed(ozRefer* owner) {
    // Obstacles are owned by flying bodies.
    auto* body = static_cast<ozAviate*>(owner);
    if (!body) return oz_unknown;
    const ozObject* object = body->object();
    // Huge bodies are not destroyed this way, and a body already down is not counted again; both
    // are answered as handled.
    if ((object && (object->flag.get() & oz_body_huge)) || body->is_down()) return oz_ok;
    log_located(kSource, __LINE__, format_message("obstacle(%s)が破壊されました", oz_text(body->subject_name())));
    body->report.count_third(body->flag());
    body->destroy();
    return oz_ok;
}
