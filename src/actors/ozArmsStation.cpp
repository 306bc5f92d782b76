// Armaments: the stations of one subject, its weapon ranges, the gun's
// fire and the missile's launch, and the lock list the sensing keeps.
#include <cmath>
#include <new>

#include "actors/ozArms.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"

namespace {
// setup builds one station per hardpoint, guns first, so that hardpoint i is gun i or missile i -
// gun_count_ throughout. fire and launch pick a station, use up a round and then have ranges work
// out again how far the loaded weapons reach. A missile's orbit reports back through the same
// ranges when it ends. The lock functions connect the sensing with missiles in flight: they
// refresh lock_frame, without which a lock-guided missile stops steering, and keep its target in
// the list.
constexpr uint32_t kAir = 0x40000000u;

float bullet_speed_of(const ozHardpoint* hardpoint) {
    // The top of the armament's throttle range serves as the muzzle speed; without an armament it
    // is 0.
    const ozObject* armament = hardpoint ? hardpoint->armament() : nullptr;
    return armament ? armament->aircraft.engine.throttle.high() : 0.0f;
}

bool simulator() { return g_controll.difficulty == oz_simulator; }
}  // namespace

// Drops the old stations first, so it can be called again for another body. After a failure the
// stations built so far remain until setdown.
ozResult ozArmaments::setup(ozAviate* body, ozTextureLink* textures) {
    setdown();
    ozObject* object = body ? body->object() : nullptr;
    if (!object) return oz_unknown;
    body_ = body;
    hardpoints_ = &object->hardpoints;
    const int32_t guns = hardpoints_->gun_count();
    const int32_t missiles = hardpoints_->missile_count();
    if (guns > 0) {
        guns_ = new (std::nothrow) ozGun[size_t(guns)];
        if (!guns_) return oz_ng;
        // Set only once the array exists, because setdown loops up to this count.
        gun_count_ = guns;
        for (int32_t i = 0; i < guns; ++i) guns_[i].init(*hardpoints_->at(i));
    }
    if (missiles > 0) {
        missiles_ = new (std::nothrow) ozMissile[size_t(missiles)];
        if (!missiles_) return oz_ng;
        missile_count_ = missiles;
        for (int32_t i = 0; i < missiles; ++i) {
            // With 2 guns and 3 missile stations, the missiles take hardpoints 2, 3 and 4.
            const ozResult r = missiles_[i].init(hardpoints_->at(guns + i), textures);
            if (r != oz_ok) return r;
        }
    }
    return ranges();
}

// Deleting the stations runs their destructors, which take trajectories and orbits off the list in
// g_arms; bullets and missiles in flight disappear with them. Pointers and counts are cleared, so
// a second call does nothing more.
ozResult ozArmaments::setdown() {
    for (int32_t i = 0; i < gun_count_; ++i) guns_[i].empty();
    for (int32_t i = 0; i < missile_count_; ++i) missiles_[i].empty();
    delete[] guns_;
    delete[] missiles_;
    guns_ = nullptr;
    missiles_ = nullptr;
    gun_count_ = missile_count_ = 0;
    hardpoints_ = nullptr;
    body_ = nullptr;
    air_ranges.zero();
    ground_ranges.zero();
    gun_range = 0.0f;
    next_gun = 0;
    return oz_ok;
}

// The body's own fcs values are the ceiling for what its weapons can use.
ozResult ozArmaments::ranges() {
    const ozObject* own = body_ ? body_->object() : nullptr;
    const ozXyz none;
    return ranges(own ? static_cast<const ozXyz&>(own->constants.fcs) : none);
}

// Takes the largest value of each component over the loaded stations, separately for air and
// ground targets, and limits it to s. With a gun reaching 800, an air missile reaching 3000 and
// s.z = 2500, the air range is 2500 and the ground and gun ranges are 800. A hardpoint without
// armament gives oz_ng and leaves the earlier ranges in place.
ozResult ozArmaments::ranges(const ozXyz& s) {
    float air[3] = {0, 0, 0}, ground[3] = {0, 0, 0};
    float gun = 0.0f;
    const int32_t n = hardpoints_ ? hardpoints_->count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const ozHardpoint* hp = hardpoints_->at(i);
        const ozObject* armament = hp->armament();
        if (!armament) return oz_ng;
        bool takes_air = false, takes_ground = false, is_gun = false;
        if (i < gun_count_) {
            if (guns_[i].shots <= 0) continue;
            takes_air = takes_ground = is_gun = true;
        } else {
            const ozMissile* m = missile(i - gun_count_);
            if (!m) continue;
            // In simulator difficulty an emptied station still counts while its missile flies,
            // since that missile may depend on the launcher's lock.
            if (m->missiles <= 0 && !(simulator() && m->orbit.in_flight())) continue;
            if (armament->flag.get() & kAir)
                takes_air = true;
            else
                takes_ground = true;
        }
        const ozXyz& w = armament->constants.fcs;
        const float wk[3] = {w.x, w.y, w.z};
        for (int k = 0; k < 3; ++k) {
            if (wk[k] == 0.0f) continue;
            if (takes_air && wk[k] > air[k]) air[k] = wk[k];
            if (takes_ground && wk[k] > ground[k]) ground[k] = wk[k];
        }
        if (is_gun && w.z > gun) gun = w.z;
    }
    const float sk[3] = {s.x, s.y, s.z};
    bool all_zero = gun == 0.0f;
    for (int k = 0; k < 3; ++k) all_zero = all_zero && air[k] == 0.0f && ground[k] == 0.0f;
    // With nothing loaded the body's own values stand in for all ranges.
    if (all_zero) {
        for (int k = 0; k < 3; ++k) air[k] = ground[k] = sk[k];
        gun = sk[2];
    } else {
        for (int k = 0; k < 2; ++k) {
            // The first two components fall back on the body's value when no weapon gives one. The
            // third, the reach, does not: 0 there means that no loaded weapon can take such a
            // target.
            if (air[k] == 0.0f || air[k] > sk[k]) air[k] = sk[k];
            if (ground[k] == 0.0f || ground[k] > sk[k]) ground[k] = sk[k];
        }
        if (air[2] > sk[2]) air[2] = sk[2];
        if (ground[2] > sk[2]) ground[2] = sk[2];
        if (gun > sk[2]) gun = sk[2];
    }
    air_ranges = ozXyz(air[0], air[1], air[2]);
    ground_ranges = ozXyz(ground[0], ground[1], ground[2]);
    gun_range = gun;
    return oz_ok;
}

// Fires one round from the gun whose turn it is. If no gun can point at the target, the result is
// oz_unknown and the turn stays; otherwise it passes on, even when that gun is empty, so the next
// call tries another.
ozResult ozArmaments::fire(ozAviate* shooter, ozAviate* target) {
    if (gun_count_ == 0 || !shooter) return oz_empty;
    if (next_gun < 0 || next_gun >= gun_count_) next_gun = 0;
    const ozArmamentRefer order{this, shooter, target};
    // The first gun from the one whose turn it is that can point at the
    // target gives the muzzle and the velocity.
    ozXyz muzzle, velocity;
    bool aimed = false;
    for (int32_t k = 0; k < gun_count_ && !aimed; ++k) {
        const int32_t g = (next_gun + k) % gun_count_;
        const ozHardpoint* hp = hardpoints_->at(g);
        aimed = ozGun::aim(order, *hp, bullet_speed_of(hp), guns_[g].trajectory.miss(), muzzle, velocity) == oz_ok;
    }
    if (!aimed) return oz_unknown;
    ozGun& gun = guns_[next_gun];
    const ozHardpoint* hp = hardpoints_->at(next_gun);
    ozResult r = oz_empty;
    if (gun.shots >= 1) {
        // The round is taken off only if the trajectory accepted the bullet; a full one costs
        // nothing.
        if (gun.trajectory.emit_linked(order, hp, hp->armament(), muzzle, velocity) == oz_ok) --gun.shots;
        r = ranges();
    }
    next_gun = (next_gun + 1) % gun_count_;
    return r;
}

// Launches the best station for the target. oz_empty says that no missiles are left or the launch
// was refused, oz_unknown that some are left but none can be used now.
ozResult ozArmaments::launch(ozAviate* shooter, ozMemoEntry* entry, ozAviate* target) {
    if (!shooter || !target) return oz_unknown;
    if (missile_count_ == 0) return oz_empty;
    const ozArmamentRefer order{this, shooter, target};
    int32_t total = 0;
    ozPosture posture;
    const int32_t index = choose_missile(order, total, posture);
    if (index < 0) return total == 0 ? oz_empty : oz_unknown;
    ozMissile& station = missiles_[index - gun_count_];
    if (station.missiles <= 0) return oz_empty;
    if (station.launch(order, *hardpoints_->at(index), posture) != oz_ok) return oz_empty;
    --station.missiles;
    // Marks the target's entry as needed by a lock-guided missile, so lock_list does not give its
    // place to another. The entry may be null.
    if (station.orbit.guided() == 0 && entry) entry->locked = 1;
    return ranges();
}

// Tries the kinds in a fixed order, and the first with a usable station wins even if a later kind
// has more missiles. total covers only the kinds tried, so it is complete only when nothing was
// found.
int32_t ozArmaments::choose_missile(const ozArmamentRefer& order, int32_t& total, ozPosture& launch) {
    total = 0;
    if (!order.shooter || !order.target) return -1;
    const float distance =
        approx_distance(order.shooter->position.posture.location, order.target->position.posture.location);
    for (int32_t kind : {int32_t(ozk_thirdly), int32_t(ozk_secondary), int32_t(ozk_primary)}) {
        const int32_t index = choose_missile_of_kind(order, kind, distance, total, launch);
        if (index >= 0) return index;
    }
    return -1;
}

// Among the usable stations the one with the most missiles wins, and the first of equals: counts
// of 2, 4 and 4 give the second. An empty station is never chosen, as best_missiles starts at 0.
// total is added to, not set, so the caller clears it.
int32_t ozArmaments::choose_missile_of_kind(const ozArmamentRefer& order, int32_t kind, float distance,
                                            int32_t& total, ozPosture& launch) {
    int32_t best = -1, best_missiles = 0;
    const bool target_air = (order.target->flag() & kAir) != 0;
    for (int32_t k = 0; k < missile_count_; ++k) {
        const int32_t index = gun_count_ + k;
        const ozHardpoint* hp = hardpoints_->at(index);
        const ozObject* armament = hp ? hp->armament() : nullptr;
        if (!armament || hp->kind() != kind) continue;
        const ozMissile& station = missiles_[k];
        // Counted before the tests below, so missiles that merely cannot be used now still keep
        // launch from answering oz_empty.
        total += station.missiles;
        if (station.orbit.in_flight()) continue;
        const bool missile_air = (armament->flag.get() & kAir) != 0;
        if (missile_air != target_air) continue;
        ozPosture posture;
        // Also applies the cone test; launch is written only for a station that becomes the best.
        if (ozOrbit::launch_solution(order, *hp, posture) != oz_ok) continue;
        if (armament->constants.fcs.z >= distance && station.missiles > best_missiles) {
            best = index;
            best_missiles = station.missiles;
            launch = posture;
        }
    }
    return best;
}

// For guns only the reach of the next gun is compared, without regard to its rounds or its cone.
// For missiles a station must be fully ready, as for a launch.
int32_t ozArmaments::in_range(const ozArmamentRefer& order, int32_t kind) {
    if (!order.shooter || !order.target || !hardpoints_) return 0;
    const float distance =
        approx_distance(order.shooter->position.posture.location, order.target->position.posture.location);
    if (kind == ozk_gun) {
        const ozHardpoint* hp = gun_count_ > 0 ? hardpoints_->at(next_gun % gun_count_) : nullptr;
        const ozObject* armament = hp ? hp->armament() : nullptr;
        return armament && distance <= armament->constants.fcs.z ? 1 : 0;
    }
    int32_t total = 0;
    ozPosture posture;
    const int32_t index = choose_missile_of_kind(order, kind, distance, total, posture);
    const ozHardpoint* hp = index >= 0 ? hardpoints_->at(index) : nullptr;
    return hp && hp->armament() && distance <= hp->armament()->constants.fcs.z ? 1 : 0;
}

// An index outside the stations counts as empty, as in missile_count below.
int32_t ozArmaments::gun_ammo(int32_t i) const { return i >= 0 && i < gun_count_ ? guns_[i].shots : 0; }

int32_t ozArmaments::missile_count(int32_t i) const {
    return i >= 0 && i < missile_count_ ? missiles_[i].missiles : 0;
}

// The fastest among the guns that still have rounds, or 0 when all are empty.
float ozArmaments::bullet_speed() const {
    float best = 0.0f;
    for (int32_t i = 0; i < gun_count_; ++i) {
        if (guns_[i].shots <= 0) continue;
        const float s = bullet_speed_of(hardpoints_->at(i));
        if (s > best) best = s;
    }
    return best;
}

// Counts self-guided and lock-guided missiles alike; lock_ready takes only the second kind.
int32_t ozArmaments::is_locking(const ozAviate* target) const {
    for (int32_t i = 0; i < missile_count_; ++i)
        if (missiles_[i].orbit.in_flight() && missiles_[i].orbit.order().target == target) return 1;
    return 0;
}

int32_t ozArmaments::lock_ready(const ozAviate* target) const {
    if (!simulator()) return 0;
    for (int32_t i = 0; i < missile_count_; ++i) {
        const ozOrbit& o = missiles_[i].orbit;
        if (o.in_flight() && o.guided() == 0 && o.order().target == target) return 1;
    }
    return 0;
}

int32_t ozArmaments::is_chased(const ozAviate* target) const { return simulator() ? is_locking(target) : 0; }

// Refreshes every missile flying at this target, though exec looks at the value only for
// lock-guided ones.
ozResult ozArmaments::set_lock(int32_t frame, const ozAviate* target) {
    for (int32_t i = 0; i < missile_count_; ++i) {
        ozOrbit& o = missiles_[i].orbit;
        if (o.in_flight() && o.order().target == target) o.lock_frame = frame;
    }
    return oz_ok;
}

// Enters a target in a list sorted nearest first and closed by the first empty slot. Into a full
// list of 100, 300 and 500, a distance of 200 gives 100, 200 and 300, and the 500 is lost. An
// equal distance goes behind the entry already there. oz_unknown means that the target found no
// place.
ozResult ozArmaments::lock_list(int32_t frame, ozAviate* target, float distance, ozLockArgument& argument) {
    ozMemoEntry* e = argument.entries;
    const int32_t n = e ? (argument.capacity < oz_memo_entries ? argument.capacity : oz_memo_entries) : 0;
    ozMemoEntry carried{target, distance, uint32_t(lock_ready(target))};
    bool entered = false;
    for (int32_t i = 0; i < n && !entered; ++i) {
        if (!e[i].body) {
            e[i] = carried;
            entered = true;
        } else if (e[i].distance > distance) {
            // Inserted here: the following entries move back by one, up to
            // the first empty slot; the last falls off a full list.
            for (int32_t k = i; k < n; ++k) {
                const ozMemoEntry displaced = e[k];
                e[k] = carried;
                if (!displaced.body) break;
                carried = displaced;
            }
            entered = true;
        }
    }
    if (!simulator()) return entered ? oz_ok : oz_unknown;

    bool guided_there = false;
    for (int32_t i = 0; i < missile_count_; ++i) {
        ozOrbit& o = missiles_[i].orbit;
        if (o.in_flight() && o.guided() == 0 && o.order().target == target) {
            // The refresh happens whether or not the target found a place, so a distant target
            // does not cost the missile its lock.
            o.lock_frame = frame;
            guided_there = true;
        }
    }
    if (guided_there && !entered) {
        // Forced in from the back over the first entry that no lock-guided
        // missile needs; nearer lock-guided entries are carried forward.
        ozMemoEntry forced{target, distance, 1};
        for (int32_t i = n - 1; i >= 0; --i) {
            if (!e[i].locked) {
                e[i] = forced;
                entered = true;
                break;
            }
            // With 100 free, 200 and 300 locked, and a locked 400 to enter, 400 takes the last
            // slot, 300 and 200 each move forward by one, and the unlocked 100 is overwritten. The
            // list stays sorted.
            if (e[i].distance < forced.distance) {
                const ozMemoEntry displaced = e[i];
                e[i] = forced;
                forced = displaced;
            }
        }
    }
    return entered ? oz_ok : oz_unknown;
}

// Gives the world position of the first gun; without a body or guns, out is left untouched.
bool ozArmaments::gun_point(ozXyz& out) const {
    if (!body_ || gun_count_ == 0) return false;
    body_->position.posture.to_world(hardpoints_->at(0)->position, out);
    return true;
}
