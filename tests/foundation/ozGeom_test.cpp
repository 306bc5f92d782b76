// The mesh model: references, corners, surfaces, the grid, validity, the
// surface across an edge, strip and expand.
#include "foundation/ozGeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

ozPointArray* add_points(ozGeometry& g, std::initializer_list<ozXyz> positions) {
    auto* array = new ozPointArray;
    EXPECT_EQ(array->alloc(int32_t(positions.size())), oz_ok);
    int k = 0;
    for (const ozXyz& p : positions) array->at(k++)->position.assign(p);
    EXPECT_EQ(g.point_arrays.append(array), oz_ok);
    return array;
}

ozSurfaceArray* add_surfaces(ozGeometry& g, int count) {
    auto* array = new ozSurfaceArray;
    EXPECT_EQ(array->alloc(count), oz_ok);
    EXPECT_EQ(g.surface_arrays.append(array), oz_ok);
    return array;
}

ozMap* add_map(ozGeometry& g) {
    auto* map = new ozMap;
    map->u.x = 1.0f;
    map->v.y = 1.0f;
    EXPECT_EQ(g.maps.append(map), oz_ok);
    return map;
}

// The points of a surface, in slot order.
std::vector<const ozPoint*> points_of(const ozSurface& s) {
    return {s.point(0), s.point(1), s.point(2)};
}

// A closed tetrahedron wound outward: A C B, A B D, A D C, B C D.
struct Tetrahedron {
    Tetrahedron() {
        points = add_points(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        surfaces = add_surfaces(g, 4);
        ozPoint* p = points->elements();
        const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(g.add_surface(surfaces->at(k), nullptr, 0, p + faces[k][0], p + faces[k][1], p + faces[k][2]),
                      oz_ok);
        g.flag.set(oz_geometry_closed);
    }
    ozGeometry g;
    ozPointArray* points;
    ozSurfaceArray* surfaces;
};

}  // namespace

TEST(Geometry, PackedReferencesAndFlatIndexes) {
    ozGeometry g;
    ozPointArray* first = add_points(g, {{0, 0, 0}, {1, 0, 0}});
    ozPointArray* second = add_points(g, {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(g.point_arrays.resolve_ref(0x00010002u), second->at(2));
    EXPECT_EQ(g.point_arrays.resolve_ref(0x00000001u), first->at(1));
    EXPECT_EQ(g.point_arrays.resolve_ref(oz_no_point_ref), nullptr);
    EXPECT_EQ(g.point_arrays.resolve_ref(0x00020000u), nullptr);  // no third array
    EXPECT_EQ(g.point_arrays.resolve_ref(0x00000002u), nullptr);  // past the first array
    EXPECT_EQ(g.point_arrays.pack_ref(second->at(1)), 0x00010001u);
    ozPoint stray;
    EXPECT_EQ(g.point_arrays.pack_ref(&stray), oz_no_point_ref);

    int32_t index = -1;
    EXPECT_EQ(g.point_arrays.find(3, &index), second);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(g.point_arrays.find(5, &index), nullptr);
    EXPECT_EQ(g.point_arrays.find(-1, &index), nullptr);
    ASSERT_NE(g.point_at(4), nullptr);
    EXPECT_EQ(g.point_at(4)->x, 4.0f);
    EXPECT_EQ(g.count(ozk_point), 5);

    ozSurfaceArray* s1 = add_surfaces(g, 2);
    ozSurfaceArray* s2 = add_surfaces(g, 3);
    EXPECT_EQ(g.surface_arrays.index_of(s2->at(1)), 3);
    EXPECT_EQ(g.surface_arrays.at(1), s1->at(1));
    EXPECT_EQ(g.surface_arrays.at(5), nullptr);

    ozArrayLinkIndex where;
    EXPECT_EQ(where.locate(first, second->at(2)), oz_ok);
    EXPECT_EQ(where.depth, 1);
    EXPECT_EQ(where.index, 2);
    EXPECT_EQ(where.element(first), second->at(2));
    EXPECT_EQ(where.locate(first, &stray), oz_unknown);
    EXPECT_EQ(where.element(first), nullptr);
}

TEST(Geometry, SurfacesShareCornersPerPointAndMap) {
    ozTestLog log;
    const int32_t corners_before = kind_count(ozk_corner);
    {
        ozGeometry g;
        ozPointArray* pa = add_points(g, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
        ozSurfaceArray* sa = add_surfaces(g, 3);
        ozMap* map = add_map(g);
        ozMap* other = add_map(g);
        ozPoint* p = pa->elements();
        ozSurface* s0 = sa->at(0);
        ozSurface* s1 = sa->at(1);
        ozSurface* s2 = sa->at(2);
        ASSERT_EQ(g.set_surface(s0, map, p, p + 1, p + 2), oz_ok);
        ASSERT_EQ(g.set_surface(s1, map, p + 2, p + 1, p + 3), oz_ok);
        EXPECT_EQ(s0->map(), map);
        // Same point, same map: one corner.
        EXPECT_EQ(s0->corner(1), s1->corner(1));
        EXPECT_EQ(g.use_count(s0->corner(1)), 2);
        // Another map gives the point another corner.
        ASSERT_EQ(g.set_surface(s2, other, p + 1, p + 3, p + 2), oz_ok);
        EXPECT_NE(s2->corner(0), s0->corner(1));
        EXPECT_EQ(p[1].corners.count(), 2);

        EXPECT_EQ(g.count_edge(p + 2, p + 1), 2);
        EXPECT_EQ(g.find_edge_surface(p + 2, p + 1), nullptr);
        EXPECT_EQ(g.find_edge_surface(p, p + 1), s0);
        EXPECT_EQ(g.count_triangle(s0->corner(1), s0->corner(2), s0->corner(0)), 1);
        EXPECT_FALSE(g.lacks_edge_between(p, p + 2));
        EXPECT_TRUE(g.lacks_edge_between(p, p + 3));

        // Releasing one user keeps the shared corner; the last deletes it.
        ozCorner* shared = s0->corner(1);
        EXPECT_EQ(g.remove_surface(s0), oz_ok);
        EXPECT_TRUE(s0->is_empty());
        EXPECT_EQ(g.use_count(shared), 1);
        EXPECT_GE(p[1].corners.index_of(shared), 0);
        EXPECT_EQ(g.remove_surface(s1), oz_ok);
        EXPECT_EQ(p[1].corners.index_of(shared), -1);
        EXPECT_EQ(p[1].corners.count(), 1);
        EXPECT_EQ(p[0].corners.count(), 0);

        // A surface keeps its map when none is given.
        ASSERT_EQ(g.set_surface(s2, nullptr, p, nullptr, nullptr), oz_ok);
        EXPECT_EQ(s2->map(), other);
        EXPECT_EQ(s2->point(0), p);
        EXPECT_EQ(s2->point(1), p + 3);
        EXPECT_FALSE(log.has("cornerがありません"));
    }
    // Every corner went with its geometry.
    EXPECT_EQ(kind_count(ozk_corner), corners_before);
}

TEST(Geometry, FillSurfacesKeepTheirColourAndNullKeyedCorners) {
    ozTestLog log;
    ozGeometry g;
    g.flag.set(oz_geometry_fill);
    ozPointArray* pa = add_points(g, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    ozSurfaceArray* sa = add_surfaces(g, 1);
    ozPoint* p = pa->elements();
    ozSurface* s = sa->at(0);
    ASSERT_EQ(g.add_surface(s, nullptr, 0xff8040c0u, p, p + 1, p + 2), oz_ok);
    EXPECT_EQ(g.fill_color(*s), 0xff8040c0u);
    EXPECT_EQ(g.maps.map_index(*s), -1);
    EXPECT_EQ(s->corner(0)->map(), nullptr);
    // Changing a point keeps the colour; the old corner is found under the
    // null key, so nothing is reported missing.
    ASSERT_EQ(g.set_surface(s, nullptr, nullptr, nullptr, p + 3), oz_ok);
    EXPECT_EQ(g.fill_color(*s), 0xff8040c0u);
    EXPECT_EQ(s->point(2), p + 3);
    EXPECT_TRUE(p[2].has_no_corners());
    EXPECT_EQ(g.remove_surface(s), oz_ok);
    EXPECT_FALSE(log.has("cornerがありません"));
}

TEST(Geometry, GridConstructor) {
    ozGeometry small("grid", 2, 2);
    ASSERT_EQ(small.point_arrays.count(), 1);
    EXPECT_EQ(small.count(ozk_point), 4);
    ozSurfaceArray* s = small.surface_arrays.first();
    ASSERT_EQ(s->count(), 2);
    ozPoint* p = small.point_arrays.first()->elements();
    EXPECT_EQ(points_of(*s->at(0)), (std::vector<const ozPoint*>{p, p + 1, p + 2}));
    EXPECT_EQ(points_of(*s->at(1)), (std::vector<const ozPoint*>{p + 3, p + 2, p + 1}));
    EXPECT_STREQ(small.name.c_str(), "grid");
    EXPECT_EQ(small.flags(), 0u);

    // 3 x 4: the cells of each row, the row ends skipped.
    ozGeometry grid("grid", 3, 4);
    ozSurfaceArray* gs = grid.surface_arrays.first();
    ASSERT_EQ(gs->count(), 12);
    ozPoint* q = grid.point_arrays.first()->elements();
    EXPECT_EQ(points_of(*gs->at(6)), (std::vector<const ozPoint*>{q + 4, q + 5, q + 8}));
    EXPECT_EQ(points_of(*gs->at(11)), (std::vector<const ozPoint*>{q + 11, q + 10, q + 7}));
    EXPECT_TRUE(grid.is_valid());
    EXPECT_EQ(grid.count(ozk_visible), 12);  // no map is still not the no-map word

    ozGeometry none("flat", 1, 5);
    EXPECT_TRUE(none.point_arrays.is_empty());
    EXPECT_TRUE(none.surface_arrays.is_empty());
}

TEST(Geometry, BoundsAndCentre) {
    ozGeometry g;
    ozArea area;
    area.p0.x = 7.0f;
    EXPECT_EQ(g.bounds(area), oz_unknown);
    EXPECT_EQ(area.p0.x, 7.0f);
    add_points(g, {{1, -2, 3}});
    add_points(g, {{-1, 4, 3}, {2, 0, -5}});
    ASSERT_EQ(g.bounds(area), oz_ok);
    EXPECT_EQ(area.minimum().x, -1.0f);
    EXPECT_EQ(area.minimum().y, -2.0f);
    EXPECT_EQ(area.minimum().z, -5.0f);
    EXPECT_EQ(area.maximum().x, 2.0f);
    EXPECT_EQ(area.maximum().y, 4.0f);
    EXPECT_EQ(area.maximum().z, 3.0f);
    ozXyz c;
    ASSERT_EQ(g.center(c), oz_ok);
    EXPECT_EQ(c.x, 0.5f);
    EXPECT_EQ(c.y, 1.0f);
    EXPECT_EQ(c.z, -1.0f);
    EXPECT_TRUE(area.contains(ozXyz(2, 4, 3)));
    EXPECT_FALSE(area.contains(ozXyz(2.5f, 0, 0)));
    EXPECT_FALSE(area.contains(ozXyz(std::nanf(""), 0, 0)));
}

TEST(Validity, RepeatedCornersFailInEveryMode) {
    ozTestLog log;
    ozGeometry g;
    ozPointArray* pa = add_points(g, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    ozSurfaceArray* sa = add_surfaces(g, 1);
    ozPoint* p = pa->elements();
    ASSERT_EQ(g.add_surface(sa->at(0), nullptr, 0, p, p + 1, p + 2), oz_ok);
    EXPECT_TRUE(g.is_valid_open());
    ozCorner* saved = sa->at(0)->corner(1);
    sa->at(0)->set_corner(1, sa->at(0)->corner(0));
    EXPECT_FALSE(g.check(0));
    EXPECT_TRUE(log.has("1番目と2番目のcornerが一致しています"));
    sa->at(0)->set_corner(1, saved);

    // A corner that its point does not list.
    ozCorner loose;
    loose.set_point(p + 2);
    sa->at(0)->set_corner(2, &loose);
    EXPECT_FALSE(g.is_valid());
    EXPECT_TRUE(log.has("pointのからのcornerの参照に失敗しました"));
    sa->at(0)->set_corner(2, p[2].first_corner());
    EXPECT_TRUE(g.is_valid());
}

TEST(Validity, ClosedMeshesNeedEveryOppositeSurface) {
    ozTestLog log;
    Tetrahedron t;
    EXPECT_TRUE(t.g.is_valid());
    EXPECT_TRUE(t.g.check(oz_geometry_closed));
    // Each face's neighbour across its first edge.
    ozPoint* p = t.points->elements();
    EXPECT_EQ(t.g.opposite_surface(p + 0, t.surfaces->at(0), p + 2), t.surfaces->at(2));
    EXPECT_EQ(t.g.walk(p + 2, t.surfaces->at(0), p + 0), t.surfaces->at(2));
    EXPECT_EQ(t.g.walk(p + 0, t.surfaces->at(0), p + 3), nullptr);  // not an edge of the face

    // One face emptied: its empty slots end every search, so the first face
    // already fails on its first edge.
    EXPECT_EQ(t.g.remove_surface(t.surfaces->at(1)), oz_ok);
    EXPECT_TRUE(t.g.is_valid_open());
    EXPECT_FALSE(t.g.is_valid());
    EXPECT_TRUE(log.has("cornerの取得に失敗しました。"));
    EXPECT_TRUE(log.has("point0とpoint1の境界の反対側のsurfaceを決定できませんでした"));
    EXPECT_FALSE(log.has("未設定のsurfaceが存在します"));
}

TEST(Validity, OppositeSurfaceTakesTheSmallestTurn) {
    ozTestLog log;
    ozGeometry g;
    // Edge P -> Q along z; S turns from x, the others hold Q -> P.
    ozPointArray* pa = add_points(g, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 2, 0}});
    ozSurfaceArray* sa = add_surfaces(g, 5);
    ozPoint* p = pa->elements();
    ozPoint *P = p, *Q = p + 1;
    ASSERT_EQ(g.add_surface(sa->at(0), nullptr, 0, P, Q, p + 2), oz_ok);
    ASSERT_EQ(g.add_surface(sa->at(1), nullptr, 0, Q, P, p + 3), oz_ok);  // half turn: key 2
    ASSERT_EQ(g.add_surface(sa->at(2), nullptr, 0, Q, P, p + 4), oz_ok);  // three quarters: key 3
    ASSERT_EQ(g.add_surface(sa->at(3), nullptr, 0, Q, P, p + 5), oz_ok);  // quarter: key 1
    ASSERT_EQ(g.add_surface(sa->at(4), nullptr, 0, P, p + 6, Q), oz_ok);  // Q -> P too, key 1 again
    EXPECT_EQ(g.opposite_surface(P, sa->at(0), Q), sa->at(3));
    // The cosines go through the table root, so the keys are near, not exact.
    EXPECT_NEAR(edge_turn_key(ozXyz(0, 0, 1), ozXyz(1, 0, 0), ozXyz(0, 1, 0)), 1.0f, 0.01f);
    EXPECT_NEAR(edge_turn_key(ozXyz(0, 0, 1), ozXyz(1, 0, 0), ozXyz(-1, 0, 0)), 2.0f, 0.01f);
    EXPECT_NEAR(edge_turn_key(ozXyz(0, 0, 1), ozXyz(1, 0, 0), ozXyz(0, -1, 0)), 3.0f, 0.01f);

    // Against S's winding: reported, and the search goes on (and meets S).
    EXPECT_EQ(g.opposite_surface(Q, sa->at(0), P), sa->at(0));
    EXPECT_TRUE(log.has("始点終点の向きが逆です"));

    // An empty slot anywhere ends every search.
    sa->at(2)->clear_corner(1);
    EXPECT_EQ(g.opposite_surface(P, sa->at(0), Q), nullptr);
    EXPECT_TRUE(log.has("cornerの取得に失敗しました。"));
}

TEST(Growth, StripTakesEveryCornerOff) {
    const int32_t corners_before = kind_count(ozk_corner);
    {
        Tetrahedron t;
        // A corner no surface uses (as a five-value row gives one).
        auto* spare = new ozCorner;
        ASSERT_EQ(t.points->at(0)->attach_corner(spare), oz_ok);
        EXPECT_FALSE(t.g.is_bare());
        EXPECT_EQ(t.g.strip(), oz_ok);
        EXPECT_TRUE(t.g.is_bare());
        // Points and their corner lists only are left.
        EXPECT_EQ(kind_count(ozk_corner), corners_before + 4);
    }
    EXPECT_EQ(kind_count(ozk_corner), corners_before);
}

TEST(Growth, ExpandRebuildsEverySurfaceArray) {
    ozTestLog log;
    ozGeometry g;
    ozPointArray* pa = add_points(g, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    ozPointArray* pb = add_points(g, {{5, 0, 5}});
    ozSurfaceArray* first = add_surfaces(g, 2);
    ozSurfaceArray* second = add_surfaces(g, 1);
    ozMap* map = add_map(g);
    ozPoint* p = pa->elements();
    ASSERT_EQ(g.add_surface(first->at(0), map, 0, p, p + 1, p + 2), oz_ok);
    ASSERT_EQ(g.add_surface(first->at(1), no_map(), 0, p + 3, p + 2, p + 1), oz_ok);
    ASSERT_EQ(g.add_surface(second->at(0), map, 0, p + 3, pb->at(0), p + 1), oz_ok);

    ozSurface* new_surface = nullptr;
    ozPoint* new_point = nullptr;
    ASSERT_EQ(g.expand(0, 0, &new_surface, &new_point), oz_ok);
    // Just past the last surface and the last point of the first arrays.
    EXPECT_EQ(new_surface, first->elements() + 2);
    EXPECT_EQ(new_point, pa->elements() + 4);
    p = pa->elements();
    EXPECT_EQ(points_of(*first->at(0)), (std::vector<const ozPoint*>{p, p + 1, p + 2}));
    EXPECT_EQ(first->at(0)->map(), map);
    // The surface that had no map still has none: it is not drawn, and it
    // is written back as without a map.
    EXPECT_EQ(first->at(1)->map_word(), oz_none_word);
    // The later array is rebuilt too.
    EXPECT_EQ(points_of(*second->at(0)), (std::vector<const ozPoint*>{p + 3, pb->at(0), p + 1}));
    EXPECT_TRUE(g.is_valid());

    ASSERT_EQ(g.expand(2, 3, &new_surface, &new_point), oz_ok);
    EXPECT_EQ(first->count(), 4);
    EXPECT_EQ(pa->count(), 7);
    EXPECT_EQ(new_surface, first->at(2));
    EXPECT_EQ(new_point, pa->at(4));
    EXPECT_TRUE(new_surface->is_empty());
    // The new room takes new triangles.
    p = pa->elements();
    EXPECT_EQ(g.set_surface(new_surface, map, p + 4, p + 5, p + 6), oz_ok);
    EXPECT_EQ(points_of(*first->at(0)), (std::vector<const ozPoint*>{p, p + 1, p + 2}));

    ozGeometry empty;
    EXPECT_EQ(empty.expand(1, 1, &new_surface, &new_point), oz_unknown);
    EXPECT_TRUE(log.has("形状の取得に失敗しました。"));
}

TEST(Growth, TakingASurfaceOutMovesTheRestDown) {
    ozGeometry g;
    ozPointArray* pa = add_points(g, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    ozSurfaceArray* sa = add_surfaces(g, 3);
    ozPoint* p = pa->elements();
    ASSERT_EQ(g.add_surface(sa->at(0), nullptr, 0, p, p + 1, p + 2), oz_ok);
    ASSERT_EQ(g.add_surface(sa->at(1), nullptr, 0, p + 3, p + 2, p + 1), oz_ok);
    ASSERT_EQ(g.add_surface(sa->at(2), nullptr, 0, p + 3, p + 1, p), oz_ok);
    EXPECT_EQ(g.take_out_surface(sa->at(1)), oz_ok);
    ASSERT_EQ(sa->count(), 2);
    EXPECT_EQ(points_of(*sa->at(1)), (std::vector<const ozPoint*>{p + 3, p + 1, p}));
    EXPECT_TRUE(g.is_valid());
    EXPECT_EQ(sa->take_out(2), oz_unknown);
}

TEST(Geometry, MapsOfTheEditor) {
    const int32_t edit_area = g_counters.edit_area.current();
    ozGeometry g;
    ozMap* a = add_map(g);
    ozMap* b = ozMap::duplicate(*a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_counters.edit_area.current(), edit_area + 1);
    EXPECT_EQ(g.maps.insert_after(a, b), oz_ok);
    EXPECT_EQ(g.maps.last(), b);
    EXPECT_EQ(g.maps.previous_map(b), a);
    EXPECT_EQ(g.maps.index_of(b), 1);
    EXPECT_EQ(b->u_axis().x, 1.0f);
    EXPECT_EQ(g.maps.remove_member(b), oz_ok);
    delete b;
    EXPECT_EQ(g_counters.edit_area.current(), edit_area);
    EXPECT_EQ(g.maps.remove_member(b), oz_unknown);
}
