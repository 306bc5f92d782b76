// Flying bodies: the moving, drawable part of every active body and of
// every missile in flight. A flying body is its aircraft state, bound at
// setup to an object and its textures by name, copied from the object's
// prepared initial state when it enters play, and stepped by the flight
// model every frame. It keeps the report of its flight, answers whether it
// is down, and forwards the automatic controls to the computer pilots, with
// ground-vehicle variants for bodies that do not fly.
//
//   ozAviate body;
//   body.setup("PLAYER", &objects, "JET", &textures, "JET_TEX");
//   body.enter(flag, start, &colour, 0);      // the object's initial state
//   ...                                        // flown by its active body
//   body.leave("PLAYER");                      // the report to the log
//   body.setdown();
#pragma once
#include <cstdint>

#include "actors/ozReport.h"
#include "foundation/oz.h"
#include "foundation/ozAircraft.h"
#include "foundation/ozObj.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"
#include "graphics/ozColor.h"
#include "graphics/ozEffect.h"
#include "graphics/ozTexture.h"

// What a flying body is drawn with: its object and its textures.
class ozSilhouette : public virtual ozClass {
public:
    ozSilhouette() : ozClass(ozk_silhouette) {}
    ozSilhouette(const ozSilhouette&) = delete;
    ozSilhouette& operator=(const ozSilhouette&) = delete;
    virtual ~ozSilhouette() = default;
    void clear();

    ozObject* object = nullptr;
    ozTexture* body = nullptr;
    ozTexture* trail = nullptr;
    ozTexture* smoke = nullptr;
    ozTexture* military_flame = nullptr;
    ozTexture* afterburner_flame = nullptr;
};

class ozAviate : public ozRefer, public ozAircraft {
public:
    ozAviate();
    ~ozAviate() override;
    ozAviate(const ozAviate&) = delete;
    ozAviate& operator=(const ozAviate&) = delete;

    // Clears the body, keeps the subject's name and binds the object and
    // the textures by name: 0, or "@unknown" with a report when the object,
    // or a texture that is named, is missing.
    ozResult setup(const char* subject_name, ozObjectLink* objects, const char* object_name, ozTextureLink* textures,
                   const char* texture_name);
    // The silhouette cleared and the body released.
    ozResult setdown();
    // Into play at the position with the flag word (bit 0 added) and the
    // colour when given: the object's initial state copied in. 0; "@finish"
    // without an object (the body only takes the position).
    ozResult enter(uint32_t flag, const ozPosition& at, const ozColor* colour, int32_t trail_argument);
    // Out of play: the report logged, the aircraft state reset.
    ozResult leave(const char* name);

    // Is the body down (the recorded life or the aircraft's life below 0)?
    bool is_down() const;
    // The object's name, or the texts for no object and no name.
    const char* name() const;
    // The object's FCS record, or none.
    const ozXyz* fcs() const;
    // A point of the body's frame in world coordinates.
    void to_world(const ozXyz& point, ozXyz& out, const ozOffset* offset = nullptr) const;
    // The report keeps its extremes of this frame.
    ozResult record_report(float squared_distance);
    // Where to aim the gun at the target with the muzzle speed: 0 and the
    // point, or "@unknown" when no such point exists.
    ozResult gun_cross(const ozAviate* target, float muzzle_speed, ozXyz& out) const;
    // Destroyed; destroy_at also puts it on the ground at the height.
    void destroy();
    void destroy_at(float height);

    // ---- controls for the computer pilots; each answers 0 ----
    ozResult hold_speed(const ozAir& air, float speed);
    ozResult control(const ozAir& air, float height, float roll);
    ozResult climb_to(const ozAir& air, float height);
    ozResult hold_altitude(const ozAir& air, float height, float climb);
    ozResult set_elevator(const ozAir& air, float e);
    ozResult set_roll(const ozAir& air, float a);
    // The ground vehicle's step: the rudder and the elevator turn its axes
    // (the location is not moved). 0.
    ozResult steer_ground();

    uint32_t flag() const { return flag_; }
    bool is_entered() const { return (flag_ & 1u) != 0; }
    bool is_air() const { return (flag_ & 0x40000000u) != 0; }
    uint32_t category() const { return flag_ & oz_category_field; }
    const ozColor& colour() const { return colour_; }
    ozObject* object() const { return silhouette.object; }
    ozTexture* texture() const { return silhouette.body; }
    const char* subject_name() const { return subject_name_; }
    // The life the body flies with.
    float current_life() const { return life.get(); }
    // The local point half way between the two contrail lines (x = 0: no
    // contrail and no smoke puffs).
    const ozXyz* trail_offset() const;

    ozSilhouette silhouette;
    // The flame is the body's own; the contrail and the smoke belong to the
    // effect module once made (the body only points at them while in play).
    ozFlame* flame = nullptr;
    ozTrail* trail = nullptr;
    ozSmoke* smoke = nullptr;
    // The body's link into the marker lists: its location and flight
    // direction.
    ozMarkerRing marker;
    // Set by the hits of the frame, read and cleared by the active body.
    uint32_t hit_flag = 0;
    ozReport report;

protected:
    void clear();
    uint32_t flag_ = 0;

private:
    void release();

    ozColor colour_;
    const char* subject_name_ = nullptr;
};
