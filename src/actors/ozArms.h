// Weapons: the arsenal of the game, the armament objects of a mission, the
// armaments of one active subject (its gun and missile stations, ranges,
// fire and launch decisions and lock list), gun trajectories with their
// bullets, missiles in flight, and the arms manager that moves, judges and
// draws what is in flight.
//
//   ozArmaments arms;
//   arms.setup(&body, &textures);               // stations from the hardpoints
//   arms.fire(&body, target);                   // a bullet of the gun whose turn it is
//   arms.launch(&body, entry, target);          // a missile at the target
//   g_arms.exec();  g_arms.hit();  g_arms.draw();   // once per frame
//   arms.setdown();
#pragma once
#include <cstdint>

#include "actors/ozActi.h"
#include "actors/ozAviate.h"
#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/ozObj.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozShape.h"

class ozArmaments;

// Tracer colours: the tail and the head of a bullet.
constexpr uint32_t oz_tracer_tail = 0xFF3F1F00u;
constexpr uint32_t oz_tracer_head = 0xFFFFFF00u;
// Bullets one trajectory holds in flight.
constexpr int32_t oz_bullets = 32;

// The armament table of the game: rows of a weapon's name and its object
// file, read from the arsenal file ("arsenal:\t%d\n" and one row a line).
class ozArsenal : public ozArray<ozArsenalData> {
public:
    ozArsenal() : ozClass(ozk_arsenal) {}
    const char* format(int index) override;
    // The first row of that name, or none.
    const ozArsenalData* find(const char* name) const;
};

// The armament objects a mission loaded for the stations of its objects.
class ozLoadedLink : public ozObjectLink {
public:
    ozLoadedLink() : ozClass(ozk_loaded) {}
};

// The armament object of that name into the loaded list, read through the
// arsenal when it is not there yet: 0; "@unknown" (reported) when the
// arsenal has no such row, "@ng" when its file does not open or no object
// could be had.
ozResult load_armament_object(ozObjectLink& loaded, const char* name, const ozArsenal& arsenal,
                              ozGeometrys& geometries);
// The armament objects of every station of the object, in order; the first
// failure is answered.
ozResult load_armament_objects(ozObjectLink& loaded, ozObject& object, const ozArsenal& arsenal,
                               ozGeometrys& geometries);
// Deletes every loaded object: 0.
ozResult release_armament_objects(ozObjectLink& loaded);

// A fire order: who shoots with which armaments at what (copied by value;
// travels with every shot and missile).
struct ozArmamentRefer {
    ozArmaments* armaments = nullptr;
    ozAviate* shooter = nullptr;
    ozAviate* target = nullptr;
};

// A lock list handed over: its capacity (the shooter's maximum lock-on
// count) and its entries (target, distance, lock-guided flag; target none
// marks an empty slot).
struct ozLockArgument {
    int32_t capacity = 0;
    ozMemoEntry* entries = nullptr;
};

// A float within +- spread from the shared generator (a negative spread
// draws until a positive value comes, then answers minus a new draw).
float random_spread(ozRandom& generator, float spread);

// ---------------------------------------------------------------------------
// Guns

// One bullet: its two tracer vertices (tail, head = the bullet), its
// velocity per frame and the frames it has left.
struct ozBullet {
    ozVertexXyzColorUv* vertices = nullptr;
    ozXyz velocity;
    int32_t life = 0;
};

// The bullets of one gun in flight, drawn as tracer lines.
class ozTrajectory : public virtual ozClass {
public:
    ozTrajectory();
    ~ozTrajectory();
    ozTrajectory(const ozTrajectory&) = delete;
    ozTrajectory& operator=(const ozTrajectory&) = delete;

    // Records and order cleared, every record bound to its two vertices:
    // 0, or "@ng" when the tracer does not give 64 vertices.
    ozResult init();
    // A bullet from the muzzle with the velocity per frame: 0, "@unknown"
    // when 32 are in flight, "@ng" (reported) for missing parts.
    ozResult emit(const ozArmamentRefer& order, const ozHardpoint* hardpoint, const ozObject* armament,
                  const ozXyz& muzzle, const ozXyz& velocity);
    // emit, then into the arms manager's list.
    ozResult emit_linked(const ozArmamentRefer& order, const ozHardpoint* hardpoint, const ozObject* armament,
                         const ozXyz& muzzle, const ozXyz& velocity);
    // One frame of motion: 0, "@finish" when no bullet is left.
    ozResult exec(int32_t argument);
    // The bullets against the floor, the world and the target. 0.
    ozResult hit(int32_t argument);
    // The tracers. 0.
    ozResult draw();
    // Diagnostics to the log only.
    void check() const;

    int32_t count() const { return count_; }
    const ozBullet& bullet(int32_t i) const { return bullets_[i]; }
    ozXyz head(int32_t i) const;
    ozXyz tail(int32_t i) const;
    const ozXyz& miss() const { return miss_; }
    const ozArmamentRefer& order() const { return order_; }
    bool is_linked() const { return linked_; }
    void set_linked(bool linked) { linked_ = linked; }

    ozLinkNode link;

private:
    ozArmamentRefer order_;
    int32_t count_ = 0;
    ozBullet bullets_[oz_bullets];
    ozXyz miss_;
    ozStair tracer_{oz_bullets};
    bool linked_ = false;
};

// A gun station: its shots and its trajectory.
class ozGun : public virtual ozClass {
public:
    ozGun() : ozClass(ozk_gun) {}
    ~ozGun();
    ozGun(const ozGun&) = delete;
    ozGun& operator=(const ozGun&) = delete;

    // Shots = the station's count x the weapon load factor.
    void init(const ozHardpoint& hardpoint);
    void empty() { shots = 0; }
    // The muzzle and the bullet velocity per frame for the order: 0, or
    // "@holiday" when an aimed gun cannot point at it now.
    static ozResult aim(const ozArmamentRefer& order, const ozHardpoint& hardpoint, float bullet_speed,
                        const ozXyz& miss, ozXyz& muzzle, ozXyz& velocity);

    int32_t shots = 0;
    ozTrajectory trajectory;
};

// ---------------------------------------------------------------------------
// Missiles

class ozOrbit;
// An aim-point predictor: the own point and the target point to steer by.
using ozPredictor = ozResult (*)(int32_t frame, const ozAviate& own, const ozAviate& target, ozXyz& own_point,
                                 ozXyz& target_point);
ozResult predict_closing(int32_t frame, const ozAviate& own, const ozAviate& target, ozXyz& a, ozXyz& b);
ozResult predict_closing_linear(int32_t frame, const ozAviate& own, const ozAviate& target, ozXyz& a, ozXyz& b);
ozResult predict_closing_linear_alternate(int32_t frame, const ozAviate& own, const ozAviate& target, ozXyz& a,
                                          ozXyz& b);
ozResult predict_ballistic(int32_t frame, const ozAviate& own, const ozAviate& target, ozXyz& a, ozXyz& b);
// "@warning" when the missile is on course (steering sum at most 2) and at
// most 3 seconds from the target, else 0.
ozResult missile_warning(const ozAviate& missile, float steering_sum, const ozAviate& target);

// A missile in flight: a flying body of its own steered by a guidance law.
class ozOrbit : public virtual ozClass {
public:
    ozOrbit();
    ~ozOrbit();
    ozOrbit(const ozOrbit&) = delete;
    ozOrbit& operator=(const ozOrbit&) = delete;

    // Where and how a missile of the station would leave toward the
    // order's target: 0, or "@holiday" when an aimed station cannot.
    static ozResult launch_solution(const ozArmamentRefer& order, const ozHardpoint& hardpoint, ozPosture& launch);
    // Into flight: 0, or "@ng" (reported) for a missing part.
    ozResult setup(const ozArmamentRefer& order, const ozHardpoint& hardpoint, const ozSilhouette& binding,
                   const ozPosture& launch, int32_t guided);
    // One guidance step of frame F: 0, "@finish", or a failure.
    ozResult exec(int32_t frame);
    // Near enough to the target: the kill. 0, "@finish" or "@ng".
    ozResult hit(int32_t argument);
    // Burst, the body out of play and destroyed, back to idle.
    ozResult finish();
    // Back to idle.
    void reset();
    // Out of flight without sound or burst (the mission ends).
    void quiet_end();

    bool in_flight() const { return order_.target != nullptr; }
    const ozArmamentRefer& order() const { return order_; }
    ozAviate& body() { return body_; }
    const ozAviate& body() const { return body_; }
    int32_t guided() const { return guided_; }
    int32_t lock_frame = -1;
    ozPredictor predictor() const { return predictor_; }
    float last_distance() const { return last_distance_; }
    int32_t boost_frames() const { return boost_; }
    bool is_linked() const { return linked_; }
    void set_linked(bool linked) { linked_ = linked; }

    ozLinkNode link;

private:
    // The marker kind of the missile in this frame; a missile at the player
    // that is close and on course sets the arms manager's warning.
    int32_t mark(float steering_sum);

    ozArmamentRefer order_;
    ozAviate body_;
    ozSilhouette binding_;
    ozXyz launch_direction_;
    int32_t boost_ = 0;
    int32_t seeker_frame_ = -1;
    ozXyz remembered_;
    int32_t guided_ = 1;
    float last_distance_ = 0.0f;
    ozPredictor predictor_ = nullptr;
    bool linked_ = false;
};

// A missile station: the missile's object and textures, its one missile in
// flight and the missiles left.
class ozMissile : public virtual ozClass {
public:
    ozMissile() : ozClass(ozk_missile) {}
    ~ozMissile();
    ozMissile(const ozMissile&) = delete;
    ozMissile& operator=(const ozMissile&) = delete;

    // From the station: 0, or "@ng" (reported) without station or list.
    ozResult init(const ozHardpoint* hardpoint, ozTextureLink* textures);
    void empty() { missiles = 0; }
    // One missile toward the order's target: 0, "@empty" while the last one
    // flies, or the setup's failure.
    ozResult launch(const ozArmamentRefer& order, const ozHardpoint& hardpoint, const ozPosture& launch_posture);

    ozSilhouette binding;
    ozOrbit orbit;
    int32_t missiles = 0;
};

// ---------------------------------------------------------------------------
// Armaments

class ozArmaments : public virtual ozClass {
public:
    ozArmaments() : ozClass(ozk_armaments) {}
    ~ozArmaments() { setdown(); }
    ozArmaments(const ozArmaments&) = delete;
    ozArmaments& operator=(const ozArmaments&) = delete;

    // Stations from the hardpoints of the body's object, ranges computed:
    // 0, "@unknown" without body or object, "@ng" when stations cannot be
    // had or a station has no armament object.
    ozResult setup(ozAviate* body, ozTextureLink* textures);
    // Every station emptied and deleted (what flies ends), words cleared. 0.
    ozResult setdown();
    // One bullet at the target: 0, "@unknown" (no gun can aim), "@empty".
    ozResult fire(ozAviate* shooter, ozAviate* target);
    // One missile at the target: 0, "@unknown", "@empty".
    ozResult launch(ozAviate* shooter, ozMemoEntry* entry, ozAviate* target);
    // The seven ranges again from the weapons left: 0, or "@ng".
    ozResult ranges(const ozXyz& shooter_fcs);
    ozResult ranges();
    // Is the order's target within the range of the station of that kind
    // that would be used?
    int32_t in_range(const ozArmamentRefer& order, int32_t kind);
    // The missile station to launch at the order's target: its index (all
    // stations counted) or -1; the missiles of the kinds tried and the
    // launch posture of the one chosen.
    int32_t choose_missile(const ozArmamentRefer& order, int32_t& total, ozPosture& launch);
    int32_t choose_missile_of_kind(const ozArmamentRefer& order, int32_t kind, float distance, int32_t& total,
                                   ozPosture& launch);

    int32_t gun_ammo(int32_t gun) const;
    int32_t missile_count(int32_t missile) const;
    // The largest bullet speed among the guns with shots left; 0 for none.
    float bullet_speed() const;
    int32_t is_locking(const ozAviate* target) const;
    int32_t lock_ready(const ozAviate* target) const;
    int32_t is_chased(const ozAviate* target) const;
    ozResult set_lock(int32_t frame, const ozAviate* target);
    // Offers the target at the distance to the lock list: 0 entered,
    // "@unknown" not.
    ozResult lock_list(int32_t frame, ozAviate* target, float distance, ozLockArgument& argument);

    // The world point of gun 0's muzzle (the HUD's gun marker).
    bool gun_point(ozXyz& out) const;

    ozHardpointArray* hardpoints() const { return hardpoints_; }
    int32_t guns() const { return gun_count_; }
    int32_t missile_stations() const { return missile_count_; }
    ozGun* gun(int32_t i) const { return i >= 0 && i < gun_count_ ? guns_ + i : nullptr; }
    ozMissile* missile(int32_t i) const { return i >= 0 && i < missile_count_ ? missiles_ + i : nullptr; }
    ozAviate* body() const { return body_; }
    bool is_set() const { return hardpoints_ != nullptr; }

    ozXyz air_ranges;
    ozXyz ground_ranges;
    float gun_range = 0.0f;
    int32_t next_gun = 0;

private:
    ozHardpointArray* hardpoints_ = nullptr;
    ozAviate* body_ = nullptr;
    ozGun* guns_ = nullptr;
    int32_t gun_count_ = 0;
    ozMissile* missiles_ = nullptr;
    int32_t missile_count_ = 0;
};

// A kill by a bullet or a missile of the order: counted, heard, seen and
// logged, the target destroyed; nothing for a target already down.
void arms_kill(const ozArmamentRefer& order);

// ---------------------------------------------------------------------------
// The arms manager

class ozTrajectoryLink : public ozLink<ozTrajectory> {
public:
    ozTrajectoryLink() : ozClass(ozk_trajectory_link), ozLink<ozTrajectory>(ozk_trajectory_link) {}
    // The elements live in their stations: nothing is deleted here.
    void release_all() override { detach_all(); }
};

class ozOrbitLink : public ozLink<ozOrbit> {
public:
    ozOrbitLink() : ozClass(ozk_orbit_link), ozLink<ozOrbit>(ozk_orbit_link) {}
    void release_all() override { detach_all(); }
};

class ozArmsMaterial : public virtual ozClass {
public:
    ozArmsMaterial();
    ~ozArmsMaterial();
    ozArmsMaterial(const ozArmsMaterial&) = delete;
    ozArmsMaterial& operator=(const ozArmsMaterial&) = delete;

    ozResult start(ozAviate* player, const ozAirData* air);
    // What still flies ends quietly; player and air data cleared.
    ozResult stop();
    // The motion of every trajectory, then of every orbit: 0, "@warning"
    // when a missile at the player is close and on course, or a failure.
    ozResult exec();
    // The hit tests of every trajectory, then of every orbit.
    ozResult hit();
    ozResult draw();
    // No trajectory and no orbit alive.
    bool is_initial() const { return trajectories.is_empty() && orbits.is_empty(); }
    // The flying body of the first missile in flight at the target.
    ozAviate* find(const ozAviate* target) const;
    ozResult add_trajectory(ozTrajectory* trajectory);
    ozResult add_orbit(ozOrbit* orbit);
    void remove(ozTrajectory* trajectory);
    void remove(ozOrbit* orbit);

    ozAviate* player() const { return player_; }
    const ozAirData* air() const { return air_; }

    ozTrajectoryLink trajectories;
    ozOrbitLink orbits;
    int32_t warning = 0;
    // The player heard the alarm in the last frame (the all-clear is due).
    int32_t warned = 0;

private:
    ozAviate* player_ = nullptr;
    const ozAirData* air_ = nullptr;
};

extern ozArmsMaterial g_arms;
