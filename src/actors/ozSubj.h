// Subjects, the actors of a mission, and the subject manager that owns the
// subjects of the current mission and runs their passes every frame.
//
// A subject is read from a subject file of its own:
//
//   name: TARGET_1
//   flag: @gold                  (several flag lines add up)
//   position:	0 100 500		0 0 0		0 0 1		0 1 0
//   trigger_name: 1
//   	ENTER_TARGETS
//   object_name: TARGET
//   texture_name: TARGET_TEX
//
// and enters play when a trigger's action enters it.
//
//   ozHandle file("mission\\", "target.txt", "r");
//   auto* subject = new ozSubject(file, "mission\\");
//   g_subject.subjects.append(subject);      // the manager owns it now
#pragma once
#include <cstdint>

#include "actors/ozActi.h"
#include "actors/ozLogic.h"
#include "actors/ozReport.h"
#include "actors/ozTrig.h"
#include "foundation/oz.h"
#include "foundation/ozControll.h"
#include "foundation/ozMath.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozColor.h"
#include "graphics/ozTexture.h"

class ozStencilLink;
class ozEffectArgument;

// Bits of a subject's flag word besides its category.
constexpr uint32_t oz_subject_entered = 0x00000001u;
constexpr uint32_t oz_subject_gaze = 0x00000800u;
constexpr uint32_t oz_subject_static = 0x00ff0000u;
constexpr uint32_t oz_subject_develop = 0x80000000u;
constexpr uint32_t oz_subject_air = 0x40000000u;

// Answers of the lock state: the subject is among the player's lock
// entries, and it is there with its lock flag set.
constexpr ozResult oz_lock_listed = 0x2D000000u;
constexpr ozResult oz_lock_locked = 0x2E000000u;

// The name of the player's subject ("self_name: %s\n").
class ozSelfName : public ozNameRecord {
public:
    ozSelfName() : ozClass(ozk_self_name), ozNameRecord(ozk_self_name, "self_name: %s\n") {}
};

// The names a subject gives of its logic, object, texture and relation.
class ozLogicName : public ozNameRecord {
public:
    ozLogicName() : ozClass(ozk_logic_name), ozNameRecord(ozk_logic_name, "logic_name: %s\n") {}
};
class ozObjectName : public ozNameRecord {
public:
    ozObjectName() : ozClass(ozk_object_name), ozNameRecord(ozk_object_name, "object_name: %s\n") {}
};
class ozTextureName : public ozNameRecord {
public:
    ozTextureName() : ozClass(ozk_texture_name), ozNameRecord(ozk_texture_name, "texture_name: %s\n") {}
};
class ozRelationName : public ozNameRecord {
public:
    ozRelationName() : ozClass(ozk_relation_name), ozNameRecord(ozk_relation_name, "relation_name: %s\n") {}
};

// One trigger name of a subject: a row read with " %s" (any blanks before
// it) and written "\t%s\n".
class ozTriggerName : public ozName {
public:
    ozTriggerName() : ozClass(ozk_trigger_name) {}
    ozTriggerName(const ozTriggerName& other) : ozClass(other), ozName(other) {}
    ozTriggerName& operator=(const ozTriggerName& other) {
        if (this != &other) {
            reset();
            if (other.is_set()) set(other.text());
        }
        return *this;
    }
    const char* format(int index) override;
    // One word: 0 (even when setting it was refused); else "@unknown".
    ozResult scan(const char* line) override;
    // "@ng" for an unset name: such a row could not be read back.
    ozResult print(char* out) override;
};

// The trigger names of a subject: "trigger_name: %d\n" and one row each.
class ozTriggerNameArray : public ozArray<ozTriggerName> {
public:
    ozTriggerNameArray() : ozClass(ozk_trigger_name_array) {}
    const char* format(int) override { return "trigger_name: %d\n"; }
};

class ozSubject : public ozMemo {
public:
    // Reads the subject file; a subject read well takes the next serial
    // number. A faulty file leaves the subject as built, without serial.
    ozSubject(ozHandle& handle, const char* path_text);
    ~ozSubject() override;
    ozSubject(const ozSubject&) = delete;
    ozSubject& operator=(const ozSubject&) = delete;

    // Reads the subject file to its end: 0, or "@ng" without a name or with
    // the name of another subject of the manager.
    ozResult scan(ozHandle& handle);
    // Writes the subject's records: 0, or "@ng" at the first failure.
    ozResult print(ozHandle& handle);
    ozResult save(ozHandle& handle) { return print(handle); }

    // Binds the logic, and sets the active body up with the object and
    // texture the subject names.
    ozResult setup(ozTriggerLink* triggers, ozLogicLink* logics, ozObjectLink* objects, ozTextureLink* textures);
    ozResult setdown();
    // Into play at the position, or at its own starting position: 0;
    // "@holiday" when already in play.
    ozResult enter(int32_t start, const ozPosition& at);
    ozResult enter(int32_t start) { return enter(start, start_position); }
    // For the editor: the body's posture and visibles.
    void set_posture(const ozXyz& forward, const ozXyz& up, const ozXyz& side) {
        active.position.posture.forward = forward;
        active.position.posture.up = up;
        active.position.posture.side = side;
    }
    ozResult setup_visible() { return active.setup_visible(); }
    ozVisible* visible_at(int32_t n) const { return active.visible_at(n); }
    // Out of play: 0; "@unknown" when not in play.
    ozResult leave();
    // Joins the relation chain of the subject its relation names.
    ozResult resolve_relation();

    // One frame of the subject (the subject manager's pass).
    ozResult exec(int32_t frame);
    // Senses the other subjects (once per frame while in play).
    ozResult interact(int32_t frame, ozShaftMatrix& attitude);

    // The position in use: the flying body's while in play, else the
    // starting position.
    const ozPosition& position() const;
    const ozXyz& location() const { return position().posture.location; }
    bool is_entered() const { return (flag.get() & oz_subject_entered) != 0; }
    bool is_destroyed() const { return active.is_down(); }
    // Destroyed in the attempt the record carried over, and not brought back.
    bool is_recorded_down() const { return active.report.restored_life < 0.0f; }
    float life() const { return active.current_life(); }
    uint32_t develop_bit() const { return flag.get() & oz_subject_develop; }
    uint32_t category() const { return flag.get() & oz_category_field; }
    void get_report(ozAviateResult& out) const { active.report.get(out); }
    void restore_report(const ozAviateResult& record) { active.report.restore(flag.get(), record); }
    void clear_restored_life() { active.report.clear_restored_life(); }
    // The life its object gives it as it enters play (0 without an object).
    float object_life() const;
    // The trigger whose action brought it into play last (none while no
    // trigger has), and whether it was destroyed since.
    ozTrigger* entering_trigger() const { return entered_by_; }
    bool destroyed_since_entered() const { return active.report.destructions > destructions_when_entered_; }
    // A trigger's action has brought it into play.
    void entered_by(ozTrigger* trigger) {
        entered_by_ = trigger;
        destructions_when_entered_ = active.report.destructions;
    }
    bool is_kind(int32_t kind) const { return kind == ozk_default || kind == ozk_subject; }
    bool is_locking(const ozAviate* body) const;
    int32_t serial() const { return serial_; }
    // The subject file it was read from (empty for a subject built in code).
    const char* file_name() const { return file_name_; }
    ozLogic* bound_logic() const { return logic_; }

    ozLinkNode link;
    ozFlag flag;
    ozPosition start_position;
    ozPath path;
    ozName name;
    ozTriggerNameArray trigger_names;
    ozLogicName logic_name;
    ozObjectName object_name;
    ozTextureName texture_name;
    ozRelationName relation_name;
    ozColor color;
    ozActive active;

private:
    ozLogic* logic_ = nullptr;
    int32_t serial_ = 0;
    ozTrigger* entered_by_ = nullptr;
    int32_t destructions_when_entered_ = 0;
    char file_name_[128] = {};
};

// The subjects of the current mission, in the order of the mission file.
class ozSubjectLink : public ozLink<ozSubject> {
public:
    ozSubjectLink() : ozClass(ozk_subject), ozLink<ozSubject>(ozk_subject) {}
};

class ozSubjectMaterial : public virtual ozClass {
public:
    // Logs "subject start"; the destructor logs "subject end" and deletes
    // the subjects still held.
    ozSubjectMaterial();
    ~ozSubjectMaterial();
    ozSubjectMaterial(const ozSubjectMaterial&) = delete;
    ozSubjectMaterial& operator=(const ozSubjectMaterial&) = delete;

    // The start of a mission: the gaze subject, the player (none without a
    // self name) and the active module.
    ozResult start(const char* self_name, const ozAirData* air, ozTextureLink* textures, ozStencilLink* stencils,
                   const ozEffectArgument& argument);
    // The passes of one frame.
    ozResult exec();
    ozResult judge();
    ozResult draw();
    // The end of a mission: every subject leaves play and is deleted.
    ozResult end();
    // Deletes the subjects held without their leaving play (a mission that
    // was never started, or whose end failed); no player is left.
    void release();

    ozSubject* find(const char* text) const { return subjects.find(text); }
    ozSubject* find_by_flag(uint32_t bits) const;
    // The subject among the player's lock entries: 0x2E000000 locked,
    // 0x2D000000 listed, "@holiday" not there; "@ng" without the subject or
    // the player.
    ozResult lock_state(const ozSubject* subject) const;
    int32_t is_target(const ozSubject* subject) const;
    // The visible of that name of the named subject's body, or none.
    ozVisible* find_visible(const char* subject_name, const char* visible_name) const;
    int32_t is_detected(const ozSubject* subject) const;

    ozSubject* player() const { return player_; }
    const ozAirData* air() const { return air_; }
    // No subject is held.
    bool is_initial() const { return subjects.is_empty() && !player_; }

    ozSubjectLink subjects;
    ozSelfName self_name;

private:
    ozSubject* player_ = nullptr;
    const ozAirData* air_ = nullptr;
};

extern ozSubjectMaterial g_subject;
