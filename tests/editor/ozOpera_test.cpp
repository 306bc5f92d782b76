// The editor's mesh operations on small meshes: walks, diagonal turns,
// dividing and merging, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/ozOpera.h"
#include "foundation/ozGeom.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// A closed octahedron whose faces alternate between two maps.
const char kOctahedron[] =
    "flag: @develop\n"
    "map:\n\t0 0 0\n\t1 0 0\n\t0 1 0\n"
    "map:\n\t0 0 0\n\t0 0 1\n\t0 1 0\n"
    "point_array: 6\n"
    "\t1 0 0\n\t-1 0 0\n\t0 1 0\n\t0 -1 0\n\t0 0 1\n\t0 0 -1\n"
    "surface_array: 8\n"
    "\t0 2 4\t0\n\t2 1 4\t1\n\t1 3 4\t0\n\t3 0 4\t1\n"
    "\t2 0 5\t1\n\t1 2 5\t0\n\t3 1 5\t1\n\t0 3 5\t0\n";

// A closed tetrahedron: every pair of points is joined.
const char kTetrahedron[] =
    "flag: @develop\n"
    "point_array: 4\n"
    "\t0 0 0\n\t1 0 0\n\t0 1 0\n\t0 0 1\n"
    "surface_array: 4\n"
    "\t0 2 1\t0\n\t0 1 3\t0\n\t0 3 2\t0\n\t1 2 3\t0\n";

// An open rhombus: P (0) to Q (1) is the edge of length 2 between R (0 1 2)
// and L (1 0 3); a third triangle hangs at P, so Q is only in L and R.
const char kRhombus[] =
    "point_array: 5\n"
    "\t0 0 0\n\t2 0 0\n\t1 0 -1\n\t1 0 1\n\t-1 0 -1\n"
    "surface_array: 3\n"
    "\t0 1 2\tffffffff\n\t1 0 3\tffffffff\n\t4 0 2\tffffffff\n";

class Opera : public ::testing::Test {
protected:
    ozGeometry* load(const std::string& text) {
        dir_.write("data/public/g.txt", text);
        ozHandle handle("", "g.txt", "r");
        EXPECT_EQ(geometry_.load(handle), oz_ok);
        return &geometry_;
    }
    ozPoint* point(int32_t flat) { return geometry_.point_arrays.point_at(flat); }
    ozSurface* surface(int32_t flat) { return geometry_.surface_arrays.at(flat); }
    // The edge from point a to point b on its right surface.
    ozEdge edge(int32_t a, int32_t b) {
        ozPoint* p = point(a);
        ozPoint* q = point(b);
        return ozEdge(p, geometry_.find_edge_surface(p, q), q);
    }
    int32_t index(const ozPoint* p) {
        for (int32_t k = 0; k < geometry_.point_arrays.count_points(); ++k)
            if (point(k) == p) return k;
        return -1;
    }
    std::pair<int32_t, int32_t> ends(const ozEdge& e) { return {index(e.start), index(e.end)}; }

    // Every triangle as its three positions from the smallest, with its map
    // index, sorted: equal lists are the same mesh whatever the storage.
    std::vector<std::string> triangles() {
        std::vector<std::string> out;
        for (int32_t k = 0; k < geometry_.surface_arrays.count_surfaces(); ++k) {
            const ozSurface* s = surface(k);
            std::string corner[3];
            for (int i = 0; i < 3; ++i) {
                const ozXyz& at = s->point(i)->position;
                char text[64];
                std::snprintf(text, sizeof text, "(%g %g %g)", double(at.x), double(at.y), double(at.z));
                corner[i] = text;
            }
            const int first = int(std::min_element(corner, corner + 3) - corner);
            std::string row;
            for (int i = 0; i < 3; ++i) row += corner[(first + i) % 3];
            row += " m" + std::to_string(geometry_.maps.map_index(*s));
            out.push_back(row);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    ozTestDirectory dir_;
    ozGeometry geometry_;
};

TEST_F(Opera, WalksAroundAClosedMeshComeBack) {
    ozGeometry* g = load(kOctahedron);
    const ozEdge start = edge(0, 2);
    ASSERT_TRUE(start.is_set());
    using Walk = ozResult (*)(ozGeometry*, const ozEdge&, ozEdge&);
    // Back twice, and four turns about a point of four triangles.
    const struct {
        Walk walk;
        int times;
    } cases[] = {{ozOpera::back, 2}, {ozOpera::left, 4}, {ozOpera::right, 4}};
    for (const auto& c : cases) {
        ozEdge at = start, next;
        for (int k = 0; k < c.times; ++k) {
            ASSERT_EQ(c.walk(g, at, next), oz_ok);
            // Back swaps the ends; the turns keep the start.
            EXPECT_EQ(next.start, c.walk == ozOpera::back && k == 0 ? start.end : start.start);
            EXPECT_NE(next.surface, at.surface);
            at = next;
        }
        EXPECT_EQ(ends(at), ends(start));
        EXPECT_EQ(at.surface, start.surface);
    }
    // Left undoes right.
    ozEdge r, l;
    ASSERT_EQ(ozOpera::right(g, start, r), oz_ok);
    ASSERT_EQ(ozOpera::left(g, r, l), oz_ok);
    EXPECT_EQ(ends(l), ends(start));
    EXPECT_EQ(l.surface, start.surface);
}

TEST_F(Opera, ForwardWalksStraightAndTurnsTheLeastAtTheBoundary) {
    ozGeometrys list;
    ozGeometry* g = nullptr;
    ASSERT_EQ(ozGeometrys::create(list, "grid", 4, 4, &g), oz_ok);
    ASSERT_NE(g, nullptr);
    // Point c + 4 r at (c, 0, r).
    for (int32_t k = 0; k < 16; ++k) set(g->point_arrays.point_at(k)->position, float(k % 4), 0.0f, float(k / 4));
    ozPoint* p0 = g->point_arrays.point_at(0);
    ozPoint* p1 = g->point_arrays.point_at(1);
    ozEdge at(p0, g->find_edge_surface(p0, p1), p1), next;
    ASSERT_TRUE(at.is_set());
    ASSERT_EQ(ozOpera::forward(g, at, next), oz_ok);
    EXPECT_EQ(next.end, g->point_arrays.point_at(2));
    at = next;
    ASSERT_EQ(ozOpera::forward(g, at, next), oz_ok);
    EXPECT_EQ(next.end, g->point_arrays.point_at(3));
    at = next;
    // Nothing ahead of the corner: the edge at 90 degrees, not the diagonal
    // at 135.
    ASSERT_EQ(ozOpera::forward(g, at, next), oz_ok);
    EXPECT_EQ(next.start, g->point_arrays.point_at(3));
    EXPECT_EQ(next.end, g->point_arrays.point_at(7));
}

TEST_F(Opera, TurningClockwiseThenBackRestoresTrianglesMapsAndEdge) {
    ozGeometry* g = load(kOctahedron);
    const std::vector<std::string> before = triangles();
    const ozEdge start = edge(0, 2);
    ozEdge turned, back;
    ASSERT_EQ(ozOpera::clockwise(g, start, turned), oz_ok);
    // The new diagonal joins the two opposite points (5 and 4).
    EXPECT_EQ(ends(turned), std::make_pair(5, 4));
    EXPECT_NE(triangles(), before);
    EXPECT_TRUE(g->is_valid());
    ASSERT_EQ(ozOpera::anticlockwise(g, turned, back), oz_ok);
    EXPECT_EQ(triangles(), before);
    EXPECT_EQ(ends(back), ends(start));
}

TEST_F(Opera, DividingThenMergingRestoresTheMesh) {
    for (const char* text : {kRhombus, kOctahedron}) {
        SCOPED_TRACE(text == kRhombus ? "rhombus" : "octahedron");
        ozGeometry* g = load(text);
        const std::vector<std::string> before = triangles();
        const int32_t surfaces = g->surface_arrays.count_surfaces();
        const ozEdge start = text == kRhombus ? edge(0, 1) : edge(0, 2);
        ozXyz mid;
        set_sum(mid, start.start->position, start.end->position);
        scale(mid, 0.5f);
        ozEdge half, merged;
        ASSERT_EQ(ozOpera::divide(g, start, half), oz_ok);
        EXPECT_EQ(g->surface_arrays.count_surfaces(), surfaces + 2);
        // The half from the old start to the new point at the middle.
        ASSERT_TRUE(half.is_set());
        EXPECT_EQ(index(half.start), 0);
        EXPECT_TRUE(equals(half.end->position, mid));
        EXPECT_TRUE(g->is_valid());
        ASSERT_EQ(ozOpera::merge(g, half, merged), oz_ok);
        EXPECT_EQ(triangles(), before);
        EXPECT_TRUE(merged.is_set());
        geometry_.clear();
        geometry_.flag.set_all(0);
    }
}

TEST_F(Opera, DividingAnEdgeOfLengthTwo) {
    ozGeometry* g = load(kRhombus);
    ozEdge half;
    ASSERT_EQ(ozOpera::divide(g, edge(0, 1), half), oz_ok);
    EXPECT_EQ(g->surface_arrays.count_surfaces(), 5);
    ozXyz at = half.end->position;
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    // The new surfaces keep no map like the ones they came from.
    for (int32_t k = 0; k < 5; ++k) EXPECT_FALSE(surface(k)->is_mapped()) << k;
}

TEST_F(Opera, MergingWhereQHasOnlyTheTwoTriangles) {
    ozGeometry* g = load(kRhombus);
    const ozXyz hanging = surface(2)->point(0)->position;
    ozEdge out;
    ASSERT_EQ(ozOpera::merge(g, edge(0, 1), out), oz_ok);
    ASSERT_EQ(g->surface_arrays.count_surfaces(), 1);
    EXPECT_TRUE(equals(surface(0)->point(0)->position, hanging));
    // The edge from P most nearly towards where Q was.
    EXPECT_EQ(index(out.start), 0);
    EXPECT_EQ(index(out.end), 2);
}

TEST_F(Opera, RefusalsLeaveTheMeshAsItWas) {
    ozTestLog log;
    {
        ozGeometry* g = load(kTetrahedron);
        const std::vector<std::string> before = triangles();
        ozEdge out;
        // The opposite points are joined already; both cap triangles exist.
        EXPECT_EQ(ozOpera::clockwise(g, edge(0, 1), out), oz_unknown);
        EXPECT_EQ(ozOpera::merge(g, edge(0, 1), out), oz_unknown);
        EXPECT_EQ(triangles(), before);
        EXPECT_TRUE(log.has("不正な形状を生成する可能性があるため、処理を中止しました。"));
        geometry_.clear();
        geometry_.flag.set_all(0);
    }
    {
        // The boundary edge from P to the hanging point has no left side.
        ozGeometry* g = load(kRhombus);
        const std::vector<std::string> before = triangles();
        const ozEdge boundary = edge(4, 0);
        ASSERT_TRUE(boundary.is_set());
        using Operation = ozResult (*)(ozGeometry*, const ozEdge&, ozEdge&);
        for (Operation op : {ozOpera::back, ozOpera::left, ozOpera::right, ozOpera::clockwise, ozOpera::anticlockwise,
                             ozOpera::divide, ozOpera::merge}) {
            ozEdge out;
            EXPECT_NE(op(g, boundary, out), oz_ok);
            EXPECT_EQ(out.surface, boundary.surface);
        }
        EXPECT_EQ(triangles(), before);
        EXPECT_TRUE(log.has("左側面の獲得に失敗しました"));
    }
}

}  // namespace
