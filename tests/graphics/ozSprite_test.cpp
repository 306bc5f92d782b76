// Sprite layouts: quads, rectangles and outlines from two corners, the fan
// with its rim, and the rotated fan.
#include "graphics/ozSprite.h"
#include "ozGraphicsData.h"

namespace {

using Sprites = DataFixture;

// The reset works in blocks of six vertices: 14 / 6 gives two whole blocks, so vertices 0 to 11
// are rewritten and 12 and 13 keep their old values. It writes colour and texture coordinates and
// leaves positions alone.
TEST_F(Sprites, QuadBlocksAreResetWholeOnly) {
    ozStair stair(7);  // 14 vertices: two whole quads and two left over
    // The colour and the 9, 9 coordinates differ from anything the reset writes, so an untouched
    // vertex can be told from a reset one. The x of i shows that positions survive.
    for (int i = 0; i < 14; ++i) stair.set_vertex(i, ozXyz(float(i), 0, 0), 0x11223344u, 9, 9);
    ASSERT_EQ(oz_ok, reset_quad_vertices(stair));
    // Two triangles make one quad. Entries 1 and 5 are the same corner, as are 2 and 4, because
    // the triangles share that diagonal.
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(0xffffffffu, stair.vertex(i)->colour);
        EXPECT_EQ(uv[i % 6][0], stair.vertex(i)->u);
        EXPECT_EQ(uv[i % 6][1], stair.vertex(i)->v);
        EXPECT_EQ(float(i), stair.vertex(i)->x);
    }
    EXPECT_EQ(0x11223344u, stair.vertex(12)->colour);
    EXPECT_EQ(9.0f, stair.vertex(13)->u);
    ozStair none(0);
    EXPECT_EQ(oz_unknown, reset_quad_vertices(none));
    EXPECT_TRUE(log.has("データが未設定"));
}

TEST_F(Sprites, RectanglesFromTwoCornersInEitherOrder) {
    const ozXyz a(10, 20, 0.5f), b(30, 40, 0.5f);
    ozRectangle first, second;
    // Corner 0 supplies x 10 to vertices 0 and 3 and y 20 to vertices 0 and 1; corner 1 supplies x
    // 30 to vertices 1 and 2 and y 40 to 2 and 3. Neither call may overwrite the other's half, or
    // the order would matter.
    set_quad_rect(first, 0, a, 0xff00ff00u, 0.0f, 0.25f);
    set_quad_rect(first, 1, b, 0xff00ff00u, 1.0f, 0.75f);
    set_quad_rect(second, 1, b, 0xff00ff00u, 1.0f, 0.75f);
    set_quad_rect(second, 0, a, 0xff00ff00u, 0.0f, 0.25f);
    const float expected[4][4] = {{10, 20, 0, 0.25f}, {30, 20, 1, 0.25f}, {30, 40, 1, 0.75f}, {10, 40, 0, 0.75f}};
    for (ozRectangle* r : {&first, &second}) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(expected[i][0], r->vertex(i)->x) << i;
            EXPECT_EQ(expected[i][1], r->vertex(i)->y) << i;
            EXPECT_EQ(expected[i][2], r->vertex(i)->u) << i;
            EXPECT_EQ(expected[i][3], r->vertex(i)->v) << i;
        }
    }
    EXPECT_EQ(oz_unknown, set_quad_rect(first, 2, a, 0, 0, 0));
    EXPECT_TRUE(log.has("index(2)の異常"));

    ozRim rim;
    set_rim_corner(rim, 1, b, 0xffff0000u);
    set_rim_corner(rim, 0, a, 0xffff0000u);
    // The fifth point repeats the first, which closes the line around the rectangle.
    const float outline[5][2] = {{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(outline[i][0], rim.vertex(i)->x) << i;
        EXPECT_EQ(outline[i][1], rim.vertex(i)->y) << i;
        EXPECT_EQ(0xffff0000u, rim.vertex(i)->colour);
    }
    EXPECT_EQ(oz_unknown, set_rim_corner(rim, -1, a, 0));
}

TEST_F(Sprites, AFanAtHalfDrawsHalfItsTrianglesAndTheRestOfTheRimAsALine) {
    make();
    draw->pre_update();
    ozFan fan(10);
    ASSERT_EQ(oz_ok, fan.enter());
    fan.set_fraction(0.5f);
    recorder.clear_log();
    EXPECT_EQ(oz_ok, draw_fan_rim(fan));
    // Ten points make 10 - 2 = 8 triangles. At 0.5 the fan draws 4 of them, and the 4 rim segments
    // left over follow as a line. At 1.0 no rim is left, so the second call disappears.
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(6,4,20)", "draw_primitive_from(3,4,20)"}),
              calls({"draw_primitive_from"}));
    fan.set_fraction(1.0f);
    recorder.clear_log();
    draw_fan_rim(fan);
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(6,8,20)"}), calls({"draw_primitive_from"}));
    fan.leave();
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Sprites, TheRotatedFanNeedsOnePointPerVertex) {
    ozDisc disc(5);
    const ozXyz points[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    ozRotateRecord record;
    record.centre_x = 100;
    record.centre_y = 50;
    record.points = points;
    record.count = 4;  // one short
    record.scale = 10;
    record.sine = 1;  // a quarter turn
    record.cosine = 0;
    record.rim_v = 0.9f;
    record.centre_v = 0.1f;
    record.rim_colour = 0x80ffffffu;
    // The point count is checked before any vertex is written, so a refused record leaves the disc
    // as it was.
    EXPECT_EQ(oz_ng, rotate_vertices_2d(disc, record));
    EXPECT_EQ(0.0f, disc.vertex(0)->x);
    record.count = 5;
    rotate_vertices_2d(disc, record);
    EXPECT_EQ(100.0f, disc.vertex(0)->x);
    EXPECT_EQ(0.5f, disc.vertex(0)->u);
    EXPECT_EQ(0.1f, disc.vertex(0)->v);
    // The turned point (0, 1) is scaled by 10 and moved to the centre (100, 50), which gives (100,
    // 60).
    EXPECT_FLOAT_EQ(100.0f, disc.vertex(1)->x);  // (1, 0) turned to (0, 1)
    EXPECT_FLOAT_EQ(60.0f, disc.vertex(1)->y);
    EXPECT_EQ(0.0f, disc.vertex(1)->u);
    EXPECT_EQ(1.0f, disc.vertex(2)->u);
    EXPECT_EQ(0x80ffffffu, disc.vertex(3)->colour);
}

TEST_F(Sprites, FilledAndRotatedQuads) {
    make();
    draw->pre_update();
    ozRectangle quad;
    quad.enter();
    recorder.clear_log();
    // Setting the corners also draws the quad at once, as two triangles, so it needs the quad
    // entered and belongs inside a frame.
    EXPECT_EQ(oz_ok, set_quad_corners(quad, 1, 2, 3, 4, 0xff0000ffu));
    EXPECT_EQ(3.0f, quad.vertex(2)->x);
    EXPECT_EQ(4.0f, quad.vertex(3)->y);
    EXPECT_EQ(0xff0000ffu, quad.vertex(1)->colour);
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(6,2,28)"}), calls({"draw_primitive_from"}));
    // The size of 2 reaches to each side of the centre (10, 10), so without rotation the corners
    // lie at 8 and 12.
    set_rotated_quad(quad, 10, 10, 0, 2, 0xff00ff00u);
    EXPECT_EQ(8.0f, quad.vertex(0)->x);
    EXPECT_EQ(8.0f, quad.vertex(0)->y);
    EXPECT_EQ(12.0f, quad.vertex(2)->x);
    set_quad_colour(quad, 0xff101010u);
    EXPECT_EQ(0xff101010u, quad.vertex(3)->colour);
    quad.leave();
}

}  // namespace
