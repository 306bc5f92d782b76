// The editor's lifecycle and selection on generated objects: which subjects
// open an edit, the movement step, what a subject remembers, the bounds of
// the edge index, and the write-back at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actors/ozSubj.h"
#include "editor/ozEdit.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozObj.h"
#include "support/ozTestSupport.h"

namespace {

class Edit : public ::testing::Test {
protected:
    ~Edit() override {
        g_edit.end(nullptr);
        g_subject.release();
    }
    // A subject of that name read from a file of its own.
    void add_subject(const std::string& name, bool editable) {
        const std::string file = name + ".txt";
        dir_.write("data/public/" + file, "name: " + name + "\n" + (editable ? "flag: @develop\n" : ""));
        ozHandle handle("", file.c_str(), "r");
        g_subject.subjects.append(new ozSubject(handle, ""));
    }
    // An object of the subject's name: parts of 3 x 3 grids (8 surfaces),
    // its box `width` wide.
    ozObject* add_object(const std::string& name, int32_t parts, float width) {
        auto* object = new ozObject(name.c_str(), parts, 3, 3, geometries_);
        object->constants.box.p0.x = -width / 2;
        object->constants.box.p1.x = width / 2;
        objects_.append(object);
        return object;
    }

    ozTestDirectory dir_;
    ozGeometrys geometries_;
    ozObjectLink objects_;
};

TEST_F(Edit, WithoutEditableSubjectsNothingOpens) {
    add_subject("A", false);
    add_object("A", 1, 10);
    ASSERT_EQ(g_edit.begin(nullptr, 5, &g_subject, &objects_), oz_ok);
    EXPECT_TRUE(g_edit.is_initial());
    EXPECT_EQ(g_edit_work.index().subject_count, 0);
    // A second begin while one is open is refused.
    EXPECT_EQ(g_edit.begin(nullptr, 5, &g_subject, &objects_), oz_ng);
    EXPECT_EQ(g_edit.end(nullptr), oz_ok);
    EXPECT_EQ(g_edit.local(), nullptr);
}

TEST_F(Edit, SelectionRemembersPartsAndStepsFollowTheBox) {
    add_subject("A", true);
    add_subject("B", true);
    add_object("A", 3, 80);
    add_object("B", 1, 20000);
    ASSERT_EQ(g_edit.begin(nullptr, 5, &g_subject, &objects_), oz_ok);
    ozEditIndex& idx = g_edit_work.index();
    ASSERT_EQ(idx.subject_count, 2);
    EXPECT_FALSE(g_edit.is_initial());
    EXPECT_FLOAT_EQ(idx.step, 0.1f);

    ASSERT_EQ(idx.select(-1, 2, 5), oz_ok);
    EXPECT_EQ(idx.edge_index(), 5);
    ASSERT_EQ(idx.select(1, -1, -1), oz_ok);
    EXPECT_FLOAT_EQ(idx.step, 10.0f);
    EXPECT_EQ(idx.part_index(), 0);
    // Back in A: its part again, the edge from 0.
    ASSERT_EQ(idx.select(0, -1, -1), oz_ok);
    EXPECT_EQ(idx.part_index(), 2);
    EXPECT_EQ(idx.edge_index(), 0);
    EXPECT_EQ(idx.start, idx.surface->point(0));
    EXPECT_EQ(idx.end, idx.surface->point(1));

    ozTestLog log;
    // 8 surfaces: edges 0 to 23.
    EXPECT_EQ(idx.select(-1, -1, 23), oz_ok);
    EXPECT_EQ(idx.select(-1, -1, 24), oz_ng);
    EXPECT_EQ(idx.select(-1, 3, -1), oz_ng);
    EXPECT_EQ(idx.select(2, -1, -1), oz_ng);
    EXPECT_TRUE(log.has("指定されたedgeのインデックスが異常です"));
    EXPECT_TRUE(log.has("指定されたpartのインデックスが異常です"));
    EXPECT_TRUE(log.has("指定されたsubjectのインデックスが異常です"));
    // A refused choice keeps the last one.
    EXPECT_EQ(idx.edge_index(), 23);

    g_edit.end(nullptr);
    EXPECT_TRUE(g_edit.is_initial());
    EXPECT_TRUE(g_edit_work.is_empty());
    EXPECT_EQ(g_counters.edit_area.current(), 0);
}

TEST_F(Edit, EndWritesEachGeometryUnderThePrivateRootOnly) {
    add_subject("A", true);
    add_object("A", 1, 10);
    dir_.write("data/private/.keep", "");
    // Two more geometries: one named to leave the private root.
    ozGeometry* kept = nullptr;
    ozGeometry* escaping = nullptr;
    ozGeometrys::create(geometries_, "kept.txt", 2, 2, &kept);
    ozGeometrys::create(geometries_, "..\\escaping.txt", 2, 2, &escaping);
    ASSERT_TRUE(kept && escaping);
    ASSERT_EQ(g_edit.begin(nullptr, 5, &g_subject, &objects_), oz_ok);
    EXPECT_EQ(g_edit.end(&geometries_), oz_ok);
    EXPECT_TRUE(std::filesystem::exists("data/private/kept.txt"));
    EXPECT_FALSE(std::filesystem::exists("data/escaping.txt"));
    EXPECT_FALSE(std::filesystem::exists("escaping.txt"));
    EXPECT_EQ(g_edit.local(), nullptr);
}

}  // namespace
