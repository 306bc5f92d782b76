// The hit manager: the flat ground, a ground field of staggered cells (its
// repeat, its outer height, water, the self-ordering point search), the
// obstacles and their callbacks, and the triangle test of the mesh judge.
#include "actors/ozHit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/ozActorsTest.h"
#include "actors/ozAviate.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"
#include "terrain/ozTerrainTest.h"

namespace {

constexpr uint32_t kPoint = 0x20200000u;    // end point only
constexpr uint32_t kDown = 0x20000000u;     // end point and vector
constexpr uint32_t kSegment = 0x10000000u;  // start point and vector

ozResult judge_point(float x, float y, float z, ozXyz& at, uint32_t extra = 0) {
    const ozXyz p(x, y, z);
    ozCrossVector query(kPoint | extra, nullptr, &p, nullptr);
    ozCrossAnswer answer(query, 0.0f);
    const ozResult r = g_hit.judge(query, answer);
    at = answer.point;
    return r;
}

// A field of one part of 4 x 4 cells, spacing 10, from (0, 0): a slope
// rising 1 a unit of x on top of height h.
struct Field : ::testing::Test {
    ozGeometrys geometries;
    ozObject* object = nullptr;
    ozTestDialog dialog;
    ozTestLog log;

    void build(float h, bool offset, float outer = 0.0f, float water = 0.0f) {
        object = new ozObject("ground", 1, 5, 5, geometries);
        if (offset) object->flag.set_all(object->flag.get() | oz_flag_offset);
        ozPointArray* points = object->parts.first()->geometry()->point_arrays.first();
        ASSERT_NE(nullptr, points);
        for (int j = 0; j <= 4; ++j)
            for (int i = 0; i <= 4; ++i) points->at(5 * j + i)->position = ozXyz(10.0f * j, h + 10.0f * j, 10.0f * i);
        auto* field = new ozField();
        ASSERT_EQ(oz_ok, field->scan("field:\t0 0 -10 100 0\t1 4 10\n"));
        field->initial_altitude = outer;
        field->water.y = water;
        g_hit.setup(field, nullptr, object, nullptr, nullptr);
        ASSERT_TRUE(g_hit.is_ready());
    }
    void TearDown() override {
        g_hit.setdown();
        delete object;
        geometries.release_all();
        g_controll.field_ceiling = 0.0f;
    }
};

TEST(Hit, FlatGroundWithoutFieldOrTerrain) {
    ozXyz at;
    EXPECT_EQ(oz_hit, judge_point(3, -1, 4, at));
    EXPECT_FLOAT_EQ(0.0f, at.y);
    EXPECT_EQ(oz_holiday, judge_point(3, 0, 4, at));
    ozCrossVector none;
    ozCrossAnswer answer;
    ozTestDialog dialog;
    EXPECT_EQ(oz_ng, g_hit.judge(none, answer));
    EXPECT_TRUE(g_hit.is_initial());
}

TEST_F(Field, PointsAndSegmentsMeetTheCells) {
    build(5.0f, false);
    ozXyz at;
    // Under and over the slope at x = 12 (height 17 there).
    EXPECT_EQ(oz_hit, judge_point(12, 16, 13, at));
    EXPECT_NEAR(17.0f, at.y, 1e-4);
    EXPECT_EQ(oz_holiday, judge_point(12, 18, 13, at));
    // A segment from above down through the ground stops on it.
    const ozXyz from(22, 60, 27), down(0, -80, 0);
    ozCrossVector query(kSegment, nullptr, &from, &down);
    ozCrossAnswer answer(query, 0.0f);
    ASSERT_EQ(oz_hit, g_hit.judge(query, answer));
    EXPECT_NEAR(27.0f, answer.point.y, 1e-3);
    EXPECT_NEAR(27.0f, query.start.y, 1e-3);
    // Above the field's top only the player's word judges the cells.
    EXPECT_EQ(oz_holiday, judge_point(12, 150, 13, at));
    float height = -1.0f;
    EXPECT_EQ(oz_hit, g_hit.height_at(ozXyz(31, 0, 5), height));
    EXPECT_NEAR(36.0f, height, 1e-4);
    EXPECT_EQ(100.0f, g_controll.field_ceiling);
}

TEST_F(Field, OutsideAnUnboundFieldTheOuterHeightHolds) {
    build(5.0f, false, 3.0f);
    ozXyz at;
    EXPECT_EQ(oz_hit, judge_point(-50, 2, 20, at));
    EXPECT_FLOAT_EQ(3.0f, at.y);
    EXPECT_EQ(oz_holiday, judge_point(-50, 3, 20, at));
}

TEST_F(Field, NegativeOuterHeightCountsAsZero) {
    build(5.0f, false, -8.0f);
    ozXyz at;
    EXPECT_EQ(oz_hit, judge_point(-50, -1, 20, at));
    EXPECT_FLOAT_EQ(0.0f, at.y);
}

TEST_F(Field, BoundFieldRepeatsWithItsSide) {
    build(5.0f, true);
    ozXyz here, east, west;
    ASSERT_EQ(oz_hit, judge_point(12, 16, 13, here));
    ASSERT_EQ(oz_hit, judge_point(12 + 40, 16, 13, east));
    ASSERT_EQ(oz_hit, judge_point(12 - 80, 16, 13 + 40, west));
    EXPECT_NEAR(here.y, east.y, 1e-4);
    EXPECT_NEAR(52.0f, east.x, 1e-4);
    EXPECT_NEAR(here.y, west.y, 1e-4);
    EXPECT_NEAR(-68.0f, west.x, 1e-4);
    // The tile offset floors toward minus infinity.
    ozXyz offset;
    g_hit.field()->cell_origin(ozXyz(-40, 0, 39.5f), offset);
    EXPECT_FLOAT_EQ(40.0f, offset.x);
    EXPECT_FLOAT_EQ(0.0f, offset.z);
}

TEST_F(Field, GroundBelowTheSeaIsWater) {
    build(-30.0f, false);
    ozXyz at;
    // Ground at -28 under x = 2: a point at -5 is in the water.
    EXPECT_EQ(oz_hit, judge_point(2, -5, 3, at));
    EXPECT_FLOAT_EQ(0.0f, at.y);
    EXPECT_EQ(oz_holiday, judge_point(2, 1, 3, at));
}

TEST_F(Field, PointSearchMovesItsHittingRowForward) {
    build(5.0f, false);
    ozGround::reset_search_table();
    const auto index_of = [](int column, int row, int half) {
        const ozGround::SearchRow* t = ozGround::search_table();
        for (int k = 0; k < ozGround::search_rows; ++k)
            if (t[k].column == column && t[k].row == row && t[k].half == half) return k;
        return -1;
    };
    // Every query in cell (1, 1), first half: the own cell's row starts at 48.
    EXPECT_EQ(48, index_of(0, 0, 0));
    ozXyz at;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(oz_hit, judge_point(11, 6, 5, at));
        EXPECT_EQ(48 - n, index_of(0, 0, 0)) << n;
    }
    ozGround::reset_search_table();
}

TEST_F(Field, BrokenFieldValuesAreRefused) {
    object = new ozObject("ground", 1, 5, 5, geometries);
    auto* field = new ozField();
    ASSERT_EQ(oz_ok, field->scan("field:\t0 0 -10 100 0\t1 0 10\n"));
    g_hit.setup(field, nullptr, object, nullptr, nullptr);
    EXPECT_FALSE(g_hit.is_ready());
    ozXyz at;
    // The box still answers; the cells do not (and nothing divides by 0).
    EXPECT_EQ(oz_holiday, judge_point(5, 6, 5, at));
    float height = 0.0f;
    EXPECT_EQ(oz_unknown, g_hit.height_at(ozXyz(5, 0, 5), height));
}

// ---------------------------------------------------------------------------
// Ground over a terrain

// A flat terrain at 200, its field over 0 .. 400 in x and z and its height
// file over -500 .. 2400, altitudes -300 to 1000.
struct OverTerrain : TerrainFixture {
    void SetUp() override {
        TerrainFixture::SetUp();
        write_flat("flat_-5_-5_30x30.bin", 30, 30, 200);
        write_topography("flat.txt", "0 0 -300 1000 -50\t4 1 100", {"flat_-5_-5_30x30.bin"});
        ASSERT_EQ(oz_ok, setup("flat.txt"));
    }
};

TEST_F(OverTerrain, HeightsComeFromTheTerrainsPointJudge) {
    const struct {
        ozXyz point;
        ozResult answer;
        float height;  // 12345: left as it was
    } cases[] = {
        {ozXyz(150, 100, 250), oz_hit, 200.0f},
        {ozXyz(150, 500, 250), oz_holiday, 200.0f},
        {ozXyz(150, 2000, 250), oz_beyond_y1, 12345.0f},  // above the highest altitude
        {ozXyz(-700, 100, 250), oz_holiday, 12345.0f},    // outside the field and the file
        {ozXyz(150, -500, 250), oz_minus, -50.0f},        // below the lowest: the base altitude
    };
    for (const auto& c : cases) {
        float height = 12345.0f;
        EXPECT_EQ(c.answer, g_hit.height_at(c.point, height)) << c.point.x << " " << c.point.y;
        EXPECT_FLOAT_EQ(c.height, height) << c.point.x << " " << c.point.y;
    }
    float height = 12345.0f;
    EXPECT_EQ(oz_ng, terrain().judge_point(nullptr, &height));
    EXPECT_EQ(12345.0f, height);
    // The logic's question: unknown places are at 0.
    height = 7.0f;
    g_hit.height_at_clamped(ozXyz(150, 2000, 250), height);
    EXPECT_EQ(7.0f, height);
}

TEST_F(OverTerrain, AFieldAndATerrainRefuseEachOther) {
    ozGeometrys ground_geometries;
    ozObject object("ground", 1, 5, 5, ground_geometries);
    auto* field = new ozField();
    ASSERT_EQ(oz_ok, field->scan("field:\t0 0 -10 100 0\t1 4 10\n"));
    EXPECT_EQ(oz_ng, g_hit.ozGround::setup(field, nullptr, &object));
    EXPECT_TRUE(log.has("ozGround::setup():地形の多重定義"));
    EXPECT_EQ(nullptr, g_hit.field());
    g_topography.release();

    field = new ozField();
    ASSERT_EQ(oz_ok, field->scan("field:\t0 0 -10 100 0\t1 4 10\n"));
    ASSERT_EQ(oz_ok, g_hit.ozGround::setup(field, nullptr, &object));
    EXPECT_EQ(oz_ng, setup("flat.txt"));
    EXPECT_TRUE(log.has("ozTopography::setup():地形の多重定義"));
    EXPECT_NE(nullptr, g_hit.field());
    g_hit.setdown();
    ground_geometries.release_all();
}

// ---------------------------------------------------------------------------
// Obstacles

int g_destroyed = 0;
ozResult count_destroyed(ozRefer*) {
    ++g_destroyed;
    return oz_ok;
}

struct Obstacles : ::testing::Test {
    ozTestDirectory dir;
    ozTestLists lists;
    ozTestDialog dialog;
    ozAviate bunker_body, jet_body;
    ozObstacle* bunker = nullptr;
    ozObject* box = nullptr;

    void SetUp() override {
        dir.write("data/private/.keep", "");
        box = lists.object(dir, "name: BOX\nbox:\t-10 0 -10\t10 20 10\n", "box.txt");
        g_hit.setup(nullptr, nullptr, nullptr, ground_contact, count_destroyed);
        g_destroyed = 0;
        ozPosture p;
        p.location = ozXyz(100, 0, 100);
        ASSERT_EQ(oz_ok, g_hit.enter(0x30000001u, &bunker_body, nullptr, box, p, bunker));
        ASSERT_NE(nullptr, bunker);
    }
    void TearDown() override {
        EXPECT_EQ(oz_ok, g_hit.leave(bunker));
        EXPECT_EQ(nullptr, bunker);
        g_hit.setdown();
    }
    ozResult shoot(const ozXyz& end, const ozXyz& vector, uint32_t extra, ozXyz& at, const ozClass* self = nullptr) {
        ozCrossVector query(kDown | extra | (self ? oz_cross_exclude_self : 0u), self, &end, &vector);
        ozCrossAnswer answer(query, 0.0f);
        const ozResult r = g_hit.judge(query, answer);
        at = answer.point;
        return r;
    }
};

TEST_F(Obstacles, WhoStandsOnTheGround) {
    ozObject* armed = lists.object(dir, "name: GUNNER\nhardpoint_array: 1\n\t@gun\t0 0 0\tm61 1\n", "gunner.txt");
    ozObject* huge = lists.object(dir, "name: HANGAR\nflag: @huge\nhardpoint_array: 1\n\t@gun\t0 0 0\tm61 1\n",
                                  "hangar.txt");
    const struct {
        uint32_t flag;
        ozObject* object;
        bool obstacle;
    } cases[] = {
        {0x10000001u, box, true},    // "@silver" without stations
        {0x50000001u, box, false},   // "@cobalt" flies
        {0x00000001u, box, false},   // no category
        {0x20000001u, armed, false}, // a ground unit that shoots
        {0x20000001u, huge, true},   // unless its object is "@huge"
    };
    for (const auto& c : cases) {
        ozObstacle* slot = nullptr;
        EXPECT_EQ(oz_ok, g_hit.enter(c.flag, &jet_body, nullptr, c.object, ozPosture(), slot));
        EXPECT_EQ(c.obstacle, slot != nullptr) << std::hex << c.flag;
        EXPECT_EQ(oz_ok, g_hit.leave(slot));
    }
}

TEST_F(Obstacles, BulletsMeetTheBoxAndTellItsOwner) {
    ozXyz at;
    // A bullet of one frame passing through the box from the west.
    EXPECT_EQ(oz_hit, shoot(ozXyz(95, 10, 100), ozXyz(10, 0, 0), 0, at));
    EXPECT_NEAR(90.0f, at.x, 1e-4);
    EXPECT_EQ(1, g_destroyed);
    // With the no-destruction bit the hit is still there, nobody is told.
    EXPECT_EQ(oz_hit, shoot(ozXyz(95, 10, 100), ozXyz(10, 0, 0), oz_hit_no_destroy, at));
    EXPECT_EQ(1, g_destroyed);
    // The owner's own queries pass through it, and so does one beside it.
    EXPECT_EQ(oz_holiday, shoot(ozXyz(95, 10, 100), ozXyz(10, 0, 0), 0, at, &bunker_body));
    EXPECT_EQ(oz_holiday, shoot(ozXyz(95, 10, 130), ozXyz(10, 0, 0), 0, at));
    EXPECT_EQ(oz_holiday, shoot(ozXyz(95, 10, 100), ozXyz(10, 0, 0), oz_hit_no_obstacle, at));
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(Obstacles, ASegmentFromAboveStopsOnTheTop) {
    // Down from above the box, judged as a segment in the box tests.
    const ozXyz from(100, 40, 100), down(0, -60, 0);
    ozCrossVector query(kSegment | oz_cross_box_segment, nullptr, &from, &down);
    ozCrossAnswer answer(query, 0.0f);
    ASSERT_EQ(oz_hit, g_hit.judge(query, answer));
    EXPECT_NEAR(20.0f, answer.point.y, 1e-4);
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(Obstacles, TheBoxFollowsThePosture) {
    bunker->matrix().set(0, [] {
        ozPosture p;
        p.location = ozXyz(-300, 0, 0);
        return p;
    }(), nullptr);
    bunker->refresh();
    EXPECT_FLOAT_EQ(-310.0f, bunker->bounding.box.minimum().x);
    ozXyz at;
    EXPECT_EQ(oz_hit, shoot(ozXyz(-300, 10, 5), ozXyz(0, 0, 10), 0, at));
    EXPECT_EQ(oz_holiday, shoot(ozXyz(95, 10, 100), ozXyz(10, 0, 0), 0, at));
}

// ---------------------------------------------------------------------------
// The triangle test of the mesh judge

TEST(Contact, SegmentsAgainstOneTriangle) {
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    const struct {
        ozXyz s, e;
        ozResult result;
    } cases[] = {
        {{2, 2, -5}, {2, 2, 5}, oz_hit},        // through the inside
        {{5, 5, -5}, {5, 5, 5}, oz_hit},        // on the edge b-c: a weight of 0
        {{6, 6, -5}, {6, 6, 5}, oz_holiday},    // beside it
        {{2, 2, 1}, {2, 2, 5}, oz_holiday},     // stops short of it
        {{1, 1, 0}, {4, 4, 0}, oz_unknown},     // in its plane of constant z
    };
    for (const auto& k : cases) {
        uint8_t cache = 0;
        float t = -1.0f;
        ozXyz p;
        EXPECT_EQ(k.result, contact_triangle(k.s, k.e, a, b, c, cache, t, p)) << k.s.x << "," << k.s.z;
        if (k.result == oz_hit) {
            EXPECT_NEAR(0.5f, t, 1e-6);
            EXPECT_NEAR(0.0f, p.z, 1e-6);
            // The order, the pair and the plane that worked are kept.
            EXPECT_NE(0, cache & 0x70);
            EXPECT_NE(0, cache & 0x0c);
            EXPECT_NE(0, cache & 0x03);
        }
    }
}

TEST(Contact, TheCacheIsTriedFirstAndMendedWhenItFails) {
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    uint8_t cache = 0;
    float t = 0;
    ozXyz p;
    ASSERT_EQ(oz_hit, contact_triangle({2, 2, -5}, {2, 2, 5}, a, b, c, cache, t, p));
    const uint8_t first = cache;
    // The same answer from a stored plane that cannot solve this triangle
    // (y-z sees it edge on): the plane is found again.
    // The top bit is not the judge's and stays.
    uint8_t stale = uint8_t((first & ~0x03) | 0x02 | 0x80);
    ASSERT_EQ(oz_hit, contact_triangle({2, 2, -5}, {2, 2, 5}, a, b, c, stale, t, p));
    EXPECT_EQ(first & 0x03, stale & 0x03);
    EXPECT_EQ(0x80, stale & 0x80);
}

}  // namespace
