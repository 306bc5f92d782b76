// Active bodies and the active module.
//
// An active body is what a subject puts into the world: its flying body,
// the visibles of its object's parts, its place in the chain of bodies
// attached to another, and what it does each frame: the world judge, the
// flight model, the switches, the bodies attached to it (the camera bodies
// among them), the camera feeds, ground touch and its end when it is
// destroyed. The module holds what the bodies share, publishes the player's
// body, fills the HUD after every subject ran and draws the world's layers
// in their order.
//
//   subject.active.setup("PLAYER", &objects, "JET", &textures, "JET_TEX");
//   subject.active.enter(0, flag, start, colour);   // visibles made
//   subject.active.exec(air, target, entries, 0, oz_holiday);  // a frame
//   subject.active.leave("PLAYER");
#pragma once
#include <cstdint>

#include "actors/ozAviate.h"
#include "foundation/oz.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozColor.h"
#include "graphics/ozTexture.h"
#include "graphics/ozVisi.h"

class ozStencilLink;
class ozEffectArgument;
class ozArmaments;
class ozObstacle;

// A lock entry of a pilot's memo: a flying body, its distance in the sight
// measure and whether a missile that needs the lock flies at it.
struct ozMemoEntry {
    ozAviate* body = nullptr;
    float distance = 0.0f;
    uint32_t locked = 0;
};
constexpr int32_t oz_memo_entries = 8;

// Flag bits of a body that its frame reads.
constexpr uint32_t oz_body_upper = 0x00000200u;
constexpr uint32_t oz_body_eye = 0x00000400u;
constexpr uint32_t oz_body_gaze = 0x00000800u;
constexpr uint32_t oz_body_2d = 0x00001000u;
constexpr uint32_t oz_body_gauge = 0x00002000u;
constexpr uint32_t oz_body_shadow = 0x00004000u;
constexpr uint32_t oz_body_offset = 0x00008000u;
constexpr uint32_t oz_body_individual = 0x00000100u;
constexpr uint32_t oz_body_huge = 0x00000008u;
constexpr uint32_t oz_body_vacuum = 0x00800000u;
constexpr uint32_t oz_body_static_turn = 0x00070000u;

// What the box check gives the sensing: the radar values, the two weapon
// range triples and the last range, each lifted by the box's height.
struct ozBoxCheck {
    ozXyz radar;
    ozXyz radar_second;
    ozXyz first_range;
    ozXyz second_range;
    float last_range = 0.0f;
};

class ozActive : public ozAviate {
public:
    ozActive();
    ~ozActive() override;
    ozActive(const ozActive&) = delete;
    ozActive& operator=(const ozActive&) = delete;

    // The two joints: the head of the chain of attached bodies, and this
    // body's link in the chain it joined.
    void init_chains();
    void release_chains();
    void set_chain_values(void* value);

    // The flying body set up with the object and texture of those names.
    ozResult setup(const char* subject_name, ozObjectLink* objects, const char* object_name, ozTextureLink* textures,
                   const char* texture_name);
    ozResult setdown();
    // Into play at the position with the subject's flag word and colour:
    // the part visibles made and registered. 0, or the failure.
    ozResult enter(int32_t trail_argument, uint32_t flag, const ozPosition& at, const ozColor& colour);
    ozResult leave(const char* name);
    // One frame: 0 go on; "@unknown" not entered; "@empty" burnt out.
    ozResult exec(const ozAir& air, ozAviate* target, ozMemoEntry* targets, int32_t marker1, ozResult marker2);

    // Every part visible filled again from its geometry.
    ozResult setup_visible();
    // The n-th visible that is not a mirrored twin, or none.
    ozVisible* visible_at(int32_t n) const;
    // The visible of that part name, or none.
    ozVisible* find_visible(const char* part_name) const;
    // The sensing's view of the body's box (see ozBoxCheck): "@plus", or
    // "@minus" with the rear values while the player looks behind, 0 without
    // radar, "@unknown" without weapons, "@ng" for a box below 0.
    ozResult aircraft_box_check(ozBoxCheck& out) const;
    // The hit manager's word that an obstacle was destroyed.
    static ozResult obstacle_destroyed(ozRefer* owner);

    ozVisibleLink* visibles() const { return visibles_; }

    ozJoint chain;
    ozJoint joint;
    // The hit manager's entry of this body, none while not registered.
    ozObstacle* obstacle = nullptr;
    // The weapons of the body's object, none without stations.
    ozArmaments* armaments = nullptr;

private:
    ozResult make_visibles();
    ozResult make_part_visible(ozPart& part, bool mirrored);
    ozResult fill_visible(ozVisible& visible, const ozPart& part, bool mirrored);
    void release_visibles();
    void place_attached(const ozXyz frame[3], const ozXyz& eye, const ozXyz& aim, const ozXyz& view_up);
    void fire(bool self, ozAviate* target, ozMemoEntry* targets);
    void ground_touch(bool self, bool contact, float contact_height);
    // The smoke of a body that is down, made in its first frame down.
    void make_smoke(bool self);
    // The marker of this frame by the category: `watched` when this body is
    // the player's target, `lock` its state in the player's lock entries.
    void mark(int32_t watched, ozResult lock);
    // Is the body close enough, for its stealth, to be seen by the player?
    bool seen_by_player() const;

    ozVisibleLink* visibles_ = nullptr;
};

// The four position texts of the HUD: about the target when there is one,
// else the body's own place and the mission time.
struct ozHudTexts {
    char x[80] = {};
    char y[80] = {};
    char z[80] = {};
    char time[80] = {};
    int32_t blink = 0;
    void fill(const ozAviate& body, const ozAviate* target);
};

class ozActiveMaterial : public virtual ozClass {
public:
    ozActiveMaterial();
    ~ozActiveMaterial();
    ozActiveMaterial(const ozActiveMaterial&) = delete;
    ozActiveMaterial& operator=(const ozActiveMaterial&) = delete;

    // Publishes the player's body and starts the visible and effect modules.
    ozResult start(ozActive* player, ozActive* focused, const ozAirData* air, ozTextureLink* textures,
                   ozStencilLink* stencils, const ozEffectArgument& argument);
    ozResult exec0();
    // The player's HUD, after every subject ran.
    ozResult exec1(ozAviate* fallback, ozMemoEntry* targets);
    ozResult judge();
    // The world's layers in their order.
    ozResult draw();
    // The three ends of a mission, in this order.
    ozResult end1();
    ozResult end2();
    void end3();
    // The engine sound of the player's thrust again (a dialog closed).
    void restore_afterburner_sound();

    ozActive* player() const { return player_; }
    ozActive* focused() const { return focused_; }
    ozTextureLink* textures() const { return textures_; }
    // Back in its cleared state.
    bool is_initial() const { return !player_ && !focused_ && !textures_; }

    ozActive* snap_holder = nullptr;
    ozActive* velocity_holder = nullptr;
    float snap_step = 0.0f;
    // The audio kind last played as the player's engine sound (24: none).
    int32_t engine_sound = 24;
    // The last fire result of the gun switch.
    ozResult last_fire = oz_unknown;
    // The rows of the player's weapons on the HUD.
    ozArmamentReport armament_report;

private:
    ozActive* player_ = nullptr;
    ozActive* focused_ = nullptr;
    ozTextureLink* textures_ = nullptr;
};

extern ozActiveMaterial g_active;
