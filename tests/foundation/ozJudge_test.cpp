// Queries, answers and the triangle and box judges.
#include "foundation/ozJudge.h"

#include <gtest/gtest.h>

#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {
const float kT0[3] = {0, 0, 0};
const float kT1[3] = {4, 2, 2};
const float kT2[3] = {0, 4, 4};

// A flat triangle whose first two corners share z.
const float kF0[3] = {0, 0, 0};
const float kF1[3] = {4, 0, 0};
const float kF2[3] = {0, 0, 4};

ozCrossVector query(uint32_t flag, ozXyz first, ozXyz second) {
    return ozCrossVector(flag, nullptr, &first, &second);
}
}  // namespace

TEST(Query, ConstructionRules) {
    ozTestLog log;
    const float p[3] = {1, 2, 3};
    const float v[3] = {0, -1, 0};
    ozClass self(ozk_subject);

    ozCrossVector unowned(oz_cross_end | oz_cross_exclude_self, nullptr, p, v);
    EXPECT_TRUE(log.has("自己干渉を対象外とする判定(20400000)でNULL"));
    EXPECT_EQ(unowned.flag, 0x20400000u);  // still usable
    EXPECT_EQ(unowned.end.y, 2.0f);
    EXPECT_EQ(unowned.vector.y, -1.0f);

    ozCrossVector owned(oz_cross_end, &self, p, v);
    EXPECT_TRUE(log.has("自己干渉も対象とする判定(20000000)で非NULL"));
    EXPECT_EQ(owned.flag, 0u);
    EXPECT_EQ(owned.end.y, 0.0f);

    const struct {
        uint32_t flag;
        const float* first;
        const float* second;
        const char* report;
    } broken[] = {
        {oz_cross_point, p, v, "異常なフラグ(200000)"},
        {oz_cross_start, nullptr, v, "第2引数がNULL"},
        {oz_cross_start | oz_cross_end, p, nullptr, "フラグ(30000000)に関わらず第3引数がNULL"},
        {oz_cross_end, p, nullptr, "フラグ(20000000)に関わらず第3引数がNULL"},
    };
    for (const auto& b : broken) {
        ozCrossVector q(b.flag, nullptr, b.first, b.second);
        EXPECT_TRUE(log.has(b.report)) << b.report;
    }
    // A point query needs no vector.
    ozTestLog quiet;
    ozCrossVector point(oz_cross_start | oz_cross_point, nullptr, p, nullptr);
    EXPECT_EQ(quiet.lines().size(), 0u);
    EXPECT_TRUE(point.has_point());
}

TEST(Query, SegmentForms) {
    ozTestLog log;
    ozCrossVector q;
    q.start = ozXyz(1, 2, 3);
    q.vector = ozXyz(10, 20, 30);
    q.end = ozXyz(-1, -2, -3);
    const struct {
        uint32_t form;
        ozXyz start, vector, end;
    } forms[] = {
        {0, {0, 0, 0}, {10, 20, 30}, {0, 0, 0}},
        {0x10000000, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
        {0x20000000, {-11, -22, -33}, {10, 20, 30}, {-1, -2, -3}},
        {0x30000000, {1, 2, 3}, {10, 20, 30}, {-1, -2, -3}},
        {0x10200000, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
        {0x20200000, {-1, -2, -3}, {0, 0, 0}, {-1, -2, -3}},
        {0x30200000, {1, 2, 3}, {-2, -4, -6}, {-1, -2, -3}},
        {0x00200000, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},  // no such form: reported
    };
    for (const auto& f : forms) {
        q.flag = f.form | 0x00001000u;  // the hit code's own bits pass through
        ozXyz s, v, e;
        EXPECT_EQ(q.segment(&s, &v, &e), q.flag);
        EXPECT_TRUE(equals(s, f.start) && equals(v, f.vector) && equals(e, f.end)) << std::hex << f.form;
    }
    EXPECT_TRUE(log.has("不正なフラグ(201000)"));
    q.flag = oz_cross_start;
    ozCrossAnswer answer(q, 0.0f);
    EXPECT_EQ(answer.code, oz_holiday);
    EXPECT_EQ(answer.point.x, 1.0f);
    EXPECT_EQ(answer.point.y, 0.0f);
}

TEST(Judge, PointInTriangle) {
    ozTestLog log;
    const float p[3] = {1, 5, 1};
    ozCrossAnswer answer;
    EXPECT_EQ(ozJudge::point_in_triangle(p, kT0, kT1, kT2, answer), oz_hit);
    EXPECT_EQ(answer.u, 0.25f);
    EXPECT_EQ(answer.v, 0.125f);
    EXPECT_EQ(answer.w, 0.625f);
    EXPECT_EQ(answer.point.y, 1.0f);

    // As an end point query: on or above the surface, or below it.
    ozCrossVector above = query(oz_cross_end | oz_cross_point, ozXyz(1, 5, 1), ozXyz());
    ozCrossAnswer a1(above, 0.0f);
    EXPECT_EQ(ozJudge::cross_triangle(above, kT0, kT1, kT2, a1), oz_beyond_y1);
    EXPECT_EQ(a1.point.y, 1.0f);
    ozCrossVector below = query(oz_cross_end | oz_cross_point, ozXyz(1, 0.5f, 1), ozXyz());
    ozCrossAnswer a2(below, 0.0f);
    EXPECT_EQ(ozJudge::cross_triangle(below, kT0, kT1, kT2, a2), oz_hit);
    EXPECT_EQ(a2.point.y, 1.0f);
    EXPECT_EQ(a2.code, oz_holiday);  // the point path leaves the code

    // A first edge along x (its z zero) is judged like any other.
    const struct {
        float x, z;
        ozResult code;
    } flat[] = {{1, 1, oz_hit}, {8, 0, oz_beyond_u0}, {0, 8, oz_beyond_v0}, {-1, -1, oz_beyond_w0}};
    for (const auto& c : flat) {
        const float q[3] = {c.x, 3, c.z};
        ozCrossAnswer out;
        EXPECT_EQ(ozJudge::point_in_triangle(q, kF0, kF1, kF2, out), c.code) << c.x << "," << c.z;
    }
    ozCrossAnswer out;
    const float q[3] = {1, 3, 1};
    ozJudge::point_in_triangle(q, kF0, kF1, kF2, out);
    EXPECT_EQ(out.u, 0.25f);
    EXPECT_EQ(out.v, 0.25f);
}

TEST(Judge, SegmentsThroughTriangles) {
    const struct {
        const char* what;
        ozXyz start, vector;
        float t0[3], t1[3], t2[3];
        ozResult code;
        ozXyz point;
        float t;
    } cases[] = {
        // A vertical probe: its vector has no x.
        {"vertical", {1, 5, 1}, {0, -10, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, oz_hit, {1, 0, 1}, 0.5f},
        // Vertical probes short of a slanted triangle, and behind it.
        {"vertical, short", {1, 3, 1}, {0, -1, 0}, {0, 0, 0}, {4, 4, 0}, {0, 0, 4}, oz_holiday, {1, 1, 1}, 2.0f},
        // Touching: through a corner, ending on the surface.
        {"corner", {0, 5, 0}, {0, -10, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, oz_hit, {0, 0, 0}, 0.5f},
        {"ends on it", {1, 5, 1}, {0, -5, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, oz_hit, {1, 0, 1}, 1.0f},
        {"vertical, behind", {1, 0.5f, 1}, {0, -1, 0}, {0, 0, 0}, {4, 4, 0}, {0, 0, 4}, oz_holiday, {1, 1, 1}, -0.5f},
        // Corners 0 and 2 share x.
        {"along z", {1, 1, -5}, {0, 0, 10}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, oz_hit, {1, 1, 0}, 0.5f},
        // A horizontal segment through a vertical triangle across x and z.
        {"diagonal", {2, 1, 0}, {-2, 0, 2}, {0, 0, 0}, {2, 0, 2}, {0, 4, 0}, oz_hit, {1, 1, 1}, 0.5f},
        {"beside", {5, 5, 5}, {0, -10, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, oz_holiday, {}, 0.0f},
    };
    for (const auto& c : cases) {
        ozCrossVector q = query(oz_cross_start, c.start, c.vector);
        ozCrossAnswer answer(q, 0.0f);
        EXPECT_EQ(ozJudge::cross_triangle(q, c.t0, c.t1, c.t2, answer), c.code) << c.what;
        EXPECT_EQ(answer.code, c.code) << c.what;
        if (c.t != 0.0f) {
            EXPECT_FLOAT_EQ(answer.t, c.t) << c.what;
            EXPECT_NEAR(answer.point.x, c.point.x, 1e-5) << c.what;
            EXPECT_NEAR(answer.point.y, c.point.y, 1e-5) << c.what;
            EXPECT_NEAR(answer.point.z, c.point.z, 1e-5) << c.what;
        }
    }
    // A line in the triangle's plane leaves the answer as it was.
    ozCrossVector q = query(oz_cross_start, ozXyz(-1, 0, 1), ozXyz(5, 0, 0));
    ozCrossAnswer answer(q, 0.0f);
    answer.code = oz_hit;
    EXPECT_EQ(ozJudge::cross_triangle(q, kF0, kF1, kF2, answer), oz_holiday);
    EXPECT_EQ(answer.code, oz_hit);
}

TEST(Judge, SegmentsAgainstBoxes) {
    ozTestLog log;
    const ozArea box(ozXyz(0, 0, 0), ozXyz(2, 2, 2));
    struct Case {
        const char* what;
        uint32_t flag;
        ozXyz first, second;
        ozResult code;
        ozXyz point;
        uint32_t crossings;
    } cases[] = {
        // Start and vector: a ray, met at t = 3.
        {"ray", oz_cross_start, {-6, 1, 1}, {2, 0, 0}, oz_hit, {0, 1, 1}, 1},
        {"segment", oz_cross_start | oz_cross_end, {-6, 1, 1}, {-4, 1, 1}, oz_holiday, {}, 0},
        // Along the top face: its bounds belong to the box.
        {"grazing", oz_cross_start, {-1, 2, 1}, {1, 0, 0}, oz_hit, {0, 2, 1}, 1},
        {"past", oz_cross_start, {-1, 2.5f, 1}, {1, 0, 0}, oz_holiday, {}, 0},
        // The first crossing in face order, or with 0x02000000 the nearest.
        {"first", oz_cross_start | oz_cross_end, {-1, 1, 0.5f}, {1.5f, 1, 3}, oz_hit, {0.5f, 1, 2}, 1},
        {"nearest",
         oz_cross_start | oz_cross_end | oz_cross_all_faces,
         {-1, 1, 0.5f},
         {1.5f, 1, 3},
         oz_hit,
         {0, 1, 1.5f},
         2},
        // Point queries: by the end point inside (the box top), by the start
        // point never (no face is crossed).
        {"end point", oz_cross_end | oz_cross_point, {1, 1, 1}, {}, oz_hit, {1, 2, 1}, 0},
        {"start point", oz_cross_start | oz_cross_point, {1, 1, 1}, {}, oz_holiday, {}, 0},
        // End and vector: where the segment enters the box.
        {"from below", oz_cross_end, {1, 1, 1}, {0, 3, 0}, oz_hit, {1, 0, 1}, 0},
        {"from above", oz_cross_end, {1, 1.5f, 1}, {0, -3, 0}, oz_hit, {1, 2, 1}, 0},
        {"slanted", oz_cross_end, {1, 1, 1}, {2, 4, 0}, oz_hit, {0.5f, 0, 1}, 0},
        {"end outside", oz_cross_end, {3, 1, 1}, {1, 0, 0}, oz_holiday, {}, 0},
    };
    for (const Case& c : cases) {
        ozCrossVector q = query(c.flag, c.first, c.second);
        ozCrossAnswer answer(q, 0.0f);
        EXPECT_EQ(ozJudge::segment_area(q, box, answer), c.code) << c.what;
        if (c.code == oz_hit) {
            EXPECT_NEAR(answer.point.x, c.point.x, 1e-6) << c.what;
            EXPECT_NEAR(answer.point.y, c.point.y, 1e-6) << c.what;
            EXPECT_NEAR(answer.point.z, c.point.z, 1e-6) << c.what;
        }
        EXPECT_EQ(answer.box_crossings, c.crossings) << c.what;
    }
    ozCrossVector q = query(oz_cross_start, ozXyz(-6, 1, 1), ozXyz(2, 0, 0));
    ozCrossAnswer answer(q, 0.0f);
    EXPECT_EQ(ozJudge::segment_area(q, box, answer), oz_hit);
    EXPECT_FLOAT_EQ(answer.t, 3.0f);
    EXPECT_EQ(answer.box_tests, 1u);

    const ozArea flat(ozXyz(0, 1, 0), ozXyz(2, 1, 2));
    EXPECT_EQ(ozJudge::segment_area(q, flat, answer), oz_ng);
    EXPECT_TRUE(log.has("areの値(0.000000,1.000000,0.000000)(2.000000,1.000000,2.000000)の異常"));
}
