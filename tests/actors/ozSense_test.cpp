// The sensing of the subjects: detection by range and stealth, the target
// in sight and ahead, the lock list, the hold that skips a scan, subjects
// without category.
#include <gtest/gtest.h>

#include <string>

#include "actors/ozActorsTest.h"
#include "actors/ozArms.h"
#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// Near box: tangents 0.5 and a range of 600; lock box: tangents 0.3 and a
// range of 400 (no weapons: the jet's own FCS), which is also the radius
// inside which anything is sensed.
const char kJet[] =
    "name: JET\nflag: @air\nbox:\t-4 0 -3\t4 2 6\nradar:\t0.5 0.5 600\nFCS:\t0.3 0.3 400\n"
    "maximum_lock_on:\t2\nlife: 100\n";
const char kStealthy[] = "name: STEALTHY\nflag: @air\nbox:\t-4 0 -3\t4 2 6\nstealth:\t0.5\nlife: 100\n";

struct Sense : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozTestLists lists;
    ozAirData air;
    // The weapons a test's objects are armed with.
    ozObjectLink armaments;

    void SetUp() override {
        g_controll.difficulty = oz_ace;
        g_controll.next_subject = 1;
        dir.write("data/private/.keep", "");
        lists.load(dir);
        for (ozObject* o : {lists.object(dir, kJet, "jet.txt"), lists.object(dir, kStealthy, "stealthy.txt")})
            ASSERT_EQ(oz_ok, o->arm(nullptr, &air));
    }
    void TearDown() override {
        for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s)) s->leave();
        g_subject.subjects.release_all();
        armaments.release_all();
        g_total_report.clear_all();
    }
    // A subject of that category at the place, flying north, in play.
    ozSubject* add(const char* name, const char* flag, float x, float y, float z, const char* object = "JET") {
        const std::string text = std::string("name: ") + name + "\nflag: " + flag + "\nposition:\t" +
                                 std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
                                 "\t\t0 0 100\t\t0 0 1\t\t0 1 0\nobject_name: " + object + "\n";
        dir.write(std::string("data/public/") + name + ".txt", text);
        ozHandle handle("", (std::string(name) + ".txt").c_str(), "r");
        auto* s = new ozSubject(handle, "");
        EXPECT_EQ(oz_ok, g_subject.subjects.append(s));
        EXPECT_EQ(oz_ok, s->setup(nullptr, nullptr, &lists.objects, &lists.textures));
        EXPECT_EQ(oz_ok, s->enter(0));
        return s;
    }
    static ozResult sense(ozSubject& s, int32_t frame = 1) {
        float block[32];
        ozShaftMatrix attitude(4, 8, block);
        attitude.set(0, s.active.position.posture, nullptr);
        return s.interact(frame, attitude);
    }
};

TEST_F(Sense, StealthBringsAFarOpponentWithinTheNearRange) {
    ozSubject* self = add("SELF", "@cobalt", 0, 500, 0);
    ozSubject* far = add("FAR", "@blood", 0, 500, 1000);
    ozSubject* hidden = add("HIDDEN", "@blood", 0, 500, -1000, "STEALTHY");
    ozSubject* mate = add("MATE", "@emerald", 0, 500, 100);
    ASSERT_EQ(oz_ok, sense(*self));
    // 1000 at stealth 0.5 counts as 500: sensed; the other at 1000 is not.
    EXPECT_EQ(&hidden->active, self->enemy);
    EXPECT_EQ(&mate->active, self->friend_body);
    // Behind the nose it is not in sight, so not locked.
    EXPECT_EQ(nullptr, self->entries[0].body);
    (void)far;
}

TEST_F(Sense, TheOpponentAheadIsTargetedAndLocked) {
    ozSubject* self = add("SELF", "@cobalt", 0, 500, 0);
    ozSubject* ahead = add("AHEAD", "@blood", 30, 500, 300);
    ozSubject* aside = add("ASIDE", "@vermilion", 150, 500, 450);
    ASSERT_EQ(oz_ok, sense(*self));
    EXPECT_EQ(&ahead->active, self->entries[0].body);
    EXPECT_NEAR(0.1f, self->entries[0].distance, 1e-3);
    // The one at a third of its distance aside is in sight but not in the
    // lock box.
    EXPECT_EQ(nullptr, self->entries[1].body);
    EXPECT_EQ(&ahead->active, self->target);
    EXPECT_EQ(&ahead->active, self->enemy);
    (void)aside;

    // With the hold raised the scan is skipped and the memo stays.
    self->hold = 3;
    ahead->leave();
    EXPECT_EQ(oz_holiday, sense(*self));
    EXPECT_EQ(&ahead->active, self->target);
    self->hold = 0;
    ASSERT_EQ(oz_ok, sense(*self));
    EXPECT_EQ(&aside->active, self->target);
}

// A jet of one AAM station, whose box rises 9 above it: it locks within a
// tangent of 0.3 of the nose each way, and within the weapons' 3000 (the
// jet's FCS caps the missile's 4000) plus those 9. On the nose the quick
// measure of distance is the true one.
TEST_F(Sense, TheLockTakesItsConeAndItsRangeWithTheBoxHeight) {
    dir.write("data/public/aam.txt",
              "name: AAM\nflag: @air\nbox:\t-0.2 -0.2 -1.5\t0.2 0.2 1.5\nFCS:\t0.5 0.5 4000\nlife: 12\n"
              "throttle: 0 6000 16000\nthrust: 0 0 16000\nweight: 0 100 100\n");
    ozHandle file("", "aam.txt", "r");
    armaments.append(new ozObject(file, "", lists.geometries));
    ozObject* locker = lists.object(dir,
                                    "name: LOCKER\nflag: @air\nbox:\t-4 -1 -3\t4 9 6\nradar:\t0.5 0.4 20000\n"
                                    "FCS:\t0.3 0.3 3000\nmaximum_lock_on:\t2\nlife: 100\n"
                                    "hardpoint_array: 1\n\t@primary\t0 -1 0\tAAM 2\t0 1\t0 0 1\n",
                                    "locker.txt");
    ASSERT_EQ(oz_ok, locker->arm(&armaments, &air));
    ozSubject* self = add("SELF", "@cobalt", 0, 500, 0, "LOCKER");
    ozSubject* other = add("OTHER", "@blood", 0, 500, 1000);
    const struct {
        float x, y, z;
        bool locked;
    } cases[] = {
        // The range.
        {0, 0, 3005, true},
        {0, 0, 3013, false},
        // Aside, above and below.
        {290, 0, 1000, true},
        {310, 0, 1000, false},
        {-290, 0, 1000, true},
        {-310, 0, 1000, false},
        {0, 290, 1000, true},
        {0, 310, 1000, false},
        {0, -290, 1000, true},
        {0, -310, 1000, false},
    };
    for (const auto& c : cases) {
        other->active.position.posture.location = ozXyz(c.x, 500 + c.y, c.z);
        ASSERT_EQ(oz_ok, sense(*self));
        EXPECT_EQ(c.locked ? &other->active : nullptr, self->entries[0].body) << c.x << " " << c.y << " " << c.z;
        // Locked or not, it is the target named.
        EXPECT_EQ(&other->active, self->target) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(Sense, SubjectsWithoutCategoryTakeNoPart) {
    ozSubject* self = add("SELF", "@cobalt", 0, 500, 0);
    ozSubject* plain = add("PLAIN", "@air", 0, 500, 100);
    // "@air" alone is "@emerald": a friend. A subject of no category:
    ozSubject* none = add("NONE", "0", 0, 500, 50);
    ASSERT_EQ(oz_ok, sense(*self));
    EXPECT_EQ(&plain->active, self->friend_body);
    EXPECT_EQ(nullptr, self->enemy);
    (void)none;
}

}  // namespace
