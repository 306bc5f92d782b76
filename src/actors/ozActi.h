// Active bodies and the active module.
//
// An active body is what a subject puts into the world: its flying body,
// the object that gives its shape and weapons, and its place in the chain
// of bodies attached to another. So far a body takes its object at setup,
// its position when it enters, counts its frames in its report and leaves;
// it is not drawn and does not fly. The module publishes the player's body
// and starts and ends the effect module for a mission.
#pragma once
#include <cstdint>

#include "actors/ozAviate.h"
#include "foundation/oz.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozColor.h"
#include "graphics/ozTexture.h"

class ozStencilLink;
class ozEffectArgument;

// A lock entry of a pilot's memo: a flying body, a word and a lock flag.
struct ozMemoEntry {
    ozAviate* body = nullptr;
    uint32_t word = 0;
    uint32_t locked = 0;
};
constexpr int32_t oz_memo_entries = 8;

class ozActive : public ozAviate {
public:
    ozActive();
    ~ozActive() override;
    ozActive(const ozActive&) = delete;
    ozActive& operator=(const ozActive&) = delete;

    // Takes the object of that name from the list (and the texture of that
    // name, when given): 0, or "@unknown" with a report when the object is
    // missing.
    ozResult setup(const char* subject_name, ozObjectLink* objects, const char* object_name, ozTextureLink* textures,
                   const char* texture_name);
    ozResult setdown();
    // Into play at the position with the subject's flag word and colour.
    ozResult enter(int32_t start, uint32_t flag, const ozPosition& position, const ozColor& color);
    ozResult leave(const char* name);
    // One frame: 0 go on; "@unknown" not entered.
    ozResult exec(const ozAir& air, ozAviate* target, ozMemoEntry* targets, int32_t marker1, ozResult marker2);

    bool is_entered() const { return (flag_ & 1u) != 0; }
    ozObject* object() const { return object_; }
    ozTexture* texture() const { return texture_; }
    uint32_t flag() const { return flag_; }
    // The flying body of this active body.
    ozAviate& aviate() { return *this; }

    // The link of this body in the chain it joined, and the head of the
    // chain of the bodies attached to it.
    ozJoint joint;

private:
    ozObject* object_ = nullptr;
    ozTexture* texture_ = nullptr;
    uint32_t flag_ = 0;
};

class ozActiveMaterial : public virtual ozClass {
public:
    ozActiveMaterial();
    ~ozActiveMaterial();
    ozActiveMaterial(const ozActiveMaterial&) = delete;
    ozActiveMaterial& operator=(const ozActiveMaterial&) = delete;

    // Publishes the player's body and starts the effect module.
    ozResult start(ozActive* player, ozActive* focused, const ozAirData* air, ozTextureLink* textures,
                   ozStencilLink* stencils, const ozEffectArgument& argument);
    ozResult exec0();
    ozResult exec1(ozAviate* fallback, ozMemoEntry* targets);
    ozResult judge();
    ozResult draw();
    // The three ends of a mission, in this order.
    ozResult end1();
    ozResult end2();
    void end3();

    ozActive* player() const { return player_; }
    ozActive* focused() const { return focused_; }
    // The initial-state check of a mission's end: always yes.
    bool is_initial() const { return true; }

private:
    ozActive* player_ = nullptr;
    ozActive* focused_ = nullptr;
    ozTextureLink* textures_ = nullptr;
    int32_t engine_sound_ = 24;
};

extern ozActiveMaterial g_active;
