// Judge entries of visible lists: boxes carried by each visible's matrix,
// the inverse matrix, kinds other than polyhedra, and the set's release.
#include "graphics/ozJudgeVisible.h"
#include "ozGraphicsData.h"

namespace {

using JudgeVisibles = DataFixture;

// Checks that a judge set built from a visible list holds an entry per visible, with its bounding
// box moved by the visible's matrix and an inverse matrix leading back into the mesh. The helper
// builds two triangles spanning -1,-2,-3 to 1,2,3 and shifts them along x. A set is filled by
// alloc() and must be given back by release(), otherwise its destructor writes to the log.
ozVisible* cube(const char* name, uint32_t flags, float shift) {
    auto* v = new ozVisible(name, false, flags, nullptr, 2, oz_render_default, 0xffffffffu, nullptr);
    const ozXyz corners[6] = {{-1, -2, -3}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0.5f, 0, 0}, {0, 0.5f, 0}};
    for (int i = 0; i < 6; ++i) v->set_vertex(i, corners[i], 0xffffffffu, 0, 0);
    ozDrawMatrix place;
    place.set_translation(0, shift, 0, 0);
    v->set_matrix(place);
    return v;
}

TEST_F(JudgeVisibles, OneEntryPerVisibleWithItsBoxInPlace) {
    ozVisibleLink list;
    for (int i = 0; i < 3; ++i) list.append(cube(("@c" + std::to_string(i)).c_str(), 0, 10.0f * i));
    {
        // The inner scope destroys the set before the log is searched for a missing release.
        ozJudgeVisibles set(&list, nullptr);
        ASSERT_EQ(oz_ok, set.alloc(&list));
        ASSERT_TRUE(set.is_allocated());
        ASSERT_EQ(3, set.count());
        for (int i = 0; i < 3; ++i) {
            const ozJudgeVisible* e = set.entry(i);
            EXPECT_TRUE(e->is_entered());
            EXPECT_EQ(2, e->triangles());
            EXPECT_FLOAT_EQ(-1.0f + 10.0f * i, e->area.minimum().x);
            EXPECT_FLOAT_EQ(-3.0f, e->area.minimum().z);
            EXPECT_FLOAT_EQ(1.0f + 10.0f * i, e->area.maximum().x);
            EXPECT_FLOAT_EQ(2.0f, e->area.maximum().y);
            // The inverse carries the world back into the mesh.
            ozXyz local;
            // For the second cube, shifted by 10, the world point 11 comes back as 1 in the mesh.
            e->transform(ozXyz(10.0f * i + 1, 0, 0), local);
            EXPECT_FLOAT_EQ(1.0f, local.x);
        }
        EXPECT_EQ(oz_ok, set.release());
        EXPECT_FALSE(set.is_allocated());
    }
    EXPECT_FALSE(log.has("未開放"));
}

TEST_F(JudgeVisibles, OtherKindsEmptyListsAndMisuse) {
    ozVisibleLink list;
    list.append(cube("@box", 0, 0));
    list.append(new ozVisible("@line", false, 0x0a000000u, nullptr, 2, oz_render_default, 0xffffffffu, nullptr));
    ozJudgeVisibles set(nullptr, nullptr);
    ASSERT_EQ(oz_ok, set.alloc(&list));
    const ozJudgeVisible* line = set.entry(1);
    // A kind without triangles still gets an entered entry, so the indices match the list; it has
    // no triangles, its box stays untouched and the log names it.
    EXPECT_TRUE(line->is_entered());
    EXPECT_EQ(0, line->triangles());
    EXPECT_EQ(0.0f, line->area.maximum().x);  // unchanged
    EXPECT_TRUE(log.has("visible(@line)のessenceの異常"));
    // Allocated again without a release: the first set is given back.
    ASSERT_EQ(oz_ok, set.alloc(&list));
    ozJudgeVisible alone;
    ASSERT_EQ(oz_ok, alone.enter(*list.first()));
    EXPECT_EQ(oz_ng, alone.enter(*list.first()));
    EXPECT_TRUE(log.has("多重enter"));
    set.release();

    ozVisibleLink empty;
    // An empty list is an error, while a null list is accepted and leaves the set unallocated.
    EXPECT_EQ(oz_ng, set.alloc(&empty));
    EXPECT_TRUE(log.has("指定されたozVisibleLinkのカウントが零です"));
    EXPECT_EQ(oz_ok, set.alloc(nullptr));
    EXPECT_FALSE(set.is_allocated());
    {
        // Never released, so leaving the scope logs both the entries and their array.
        ozJudgeVisibles forgotten(nullptr, nullptr);
        forgotten.alloc(&list);
    }
    EXPECT_TRUE(log.has("visiblesが未開放"));
    EXPECT_TRUE(log.has("arrayが未開放"));
}

}  // namespace
