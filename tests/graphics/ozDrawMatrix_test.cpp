// Draw matrices: the projection of the settings, products, projection of
// directions to the screen and the world transform of the flags.
#include <cmath>

#include "ozGraphicsTest.h"

namespace {

using Matrix = DrawFixture;

// Checks ozDrawMatrix first as plain arithmetic, then through the device. The first tests need no
// device and compare single elements of the 16 floats, where 12 to 14 hold the translation. The
// later ones call make() and read back what set_world_transform and the frame have put on the
// device.
TEST_F(Matrix, ProjectionOfTheSettings) {
    ozDrawMatrix m;
    EXPECT_EQ(oz_ok, m.set_projection());
    const float* p = m.data();
    EXPECT_FLOAT_EQ(1.0f, p[0]);
    EXPECT_FLOAT_EQ(4.0f / 3.0f, p[5]);
    // With [11] = 1 the divisor w is z itself, so depth is (1.001 z - 1.001) / z: z = 1 gives 0
    // and z = 1001 gives 1.
    EXPECT_FLOAT_EQ(1.001f, p[10]);
    EXPECT_FLOAT_EQ(1.0f, p[11]);
    EXPECT_FLOAT_EQ(-1.001f, p[14]);
    EXPECT_EQ(0.0f, p[15]);
    g_controll.draw_scale = 2.0f;
    m.set_projection();
    EXPECT_FLOAT_EQ(1.0f, m.data()[0]);  // the scale divides out again
    g_controll.draw_scale = 0.0f;
    m.set_projection();
    // A scale of zero gives a matrix of zeros, not infinities from a division.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0.0f, m.data()[i]) << i;
}

TEST_F(Matrix, NormalizeWAndProducts) {
    ozDrawMatrix m;
    m.set_identity();
    EXPECT_TRUE(m.is_identity());
    // normalize_w divides by element 11. The identity has 0 there, so nothing can be divided; 1
    // needs no division and has its own answer; 4 turns the leading 1 into 0.25.
    EXPECT_EQ(oz_unknown, m.normalize_w());
    m.data()[11] = 1.0f;
    EXPECT_EQ(oz_holiday, m.normalize_w());
    m.data()[11] = 4.0f;
    EXPECT_EQ(oz_ok, m.normalize_w());
    EXPECT_EQ(1.0f, m.data()[11]);
    EXPECT_EQ(0.25f, m.data()[0]);

    ozDrawMatrix a, b;
    a.scale_translate(ozXyz(1, 2, 3), 2, 2, 2);
    b.scale_translate(ozXyz(10, 0, 0), 1, 1, 1);
    a.multiply(b);  // scale, move, then move again
    ozXyz out;
    a.transform(ozXyz(1, 1, 1), out);
    // The matrix multiplied into acts first: x is 1 * 2 + 1 = 3, then + 10 = 13. In the other
    // order it would be (1 + 10) * 2 + 1 = 23.
    EXPECT_EQ(13.0f, out.x);
    EXPECT_EQ(4.0f, out.y);
    EXPECT_EQ(5.0f, out.z);
    float copy[16];
    EXPECT_EQ(oz_ng, a.get(nullptr));
    EXPECT_EQ(oz_ok, a.get(copy));
    EXPECT_EQ(13.0f, copy[12] + 2.0f);
}

TEST_F(Matrix, ProjectingDirectionsToTheScreen) {
    ozDrawMatrix m;
    m.set_identity();
    float x, y;
    m.project(640, 480, ozXyz(0, 0, 1), &x, &y);
    EXPECT_EQ(320.5f, x);
    EXPECT_EQ(239.5f, y);
    // x is 320 + 0.5 * 320 + 0.5 = 480.5 and y is 240 - 0.5 * 240 - 0.5 = 119.5, as the screen's y
    // runs downwards.
    m.project(640, 480, ozXyz(0.5f, 0.5f, 1), &x, &y);
    EXPECT_EQ(480.5f, x);
    EXPECT_EQ(119.5f, y);
    // Behind the viewer: mirrored through the centre.
    m.project(640, 480, ozXyz(-0.5f, -0.5f, -1), &x, &y);
    EXPECT_EQ(480.5f, x);
    EXPECT_EQ(119.5f, y);
    // Across the view: no number, but no undefined conversion either.
    m.project(640, 480, ozXyz(1, 0, 0), &x, &y);
    EXPECT_FALSE(std::isfinite(x));

    ozViewportMapping v;
    v.width = 640;
    v.height = 480;
    v.centre_x = 320;
    v.centre_y = 240;
    v.x = 0.5f;
    v.y = 0.5f;
    v.z = 1.0f;
    // The same direction as above, with the centre passed in, has to land on the same pixel
    // position.
    ozDraw::viewport_mapping(v);
    EXPECT_EQ(480.5f, v.screen_x);
    EXPECT_EQ(119.5f, v.screen_y);
}

TEST_F(Matrix, WorldTransformOfTheFlags) {
    make();
    ozPosition position;
    position.posture.location = ozXyz(5, 6, 7);
    ozSysMatrix world;
    // The log is cleared on each call, so the count covers this call alone. The matrix is read
    // from the device, so a call that sets nothing would show the previous one.
    auto world_of = [&](uint32_t flags, const ozDrawMatrix* inner) {
        recorder.clear_log();
        set_world_transform(flags, &position, inner);
        g_canvas.device()->get_transform(ozSysTransform::world, &world);
        return recorder.count("set_transform");
    };
    // The 2D flag leaves the device's world matrix untouched.
    EXPECT_EQ(0, world_of(oz_world_2d, nullptr));
    // Translation only.
    EXPECT_EQ(1, world_of(oz_static_posture, nullptr));
    EXPECT_EQ(5.0f, world.m[12]);
    EXPECT_EQ(7.0f, world.m[14]);
    // Static posture with a static position ignores the position entirely.
    world_of(oz_static_posture | oz_static_y, nullptr);
    EXPECT_EQ(0.0f, world.m[12]);
    ozDrawMatrix inner;
    inner.scale_translate(ozXyz(1, 1, 1), 2, 2, 2);
    world_of(oz_static_posture | oz_static_y | oz_world_offset, &inner);
    EXPECT_EQ(2.0f, world.m[0]);
    EXPECT_EQ(1.0f, world.m[12]);
    // With the shadow flag the translation is built after all (y kept 0).
    world_of(oz_static_posture | oz_static_y | oz_world_shadow, nullptr);
    EXPECT_EQ(5.0f, world.m[12]);
    EXPECT_EQ(0.0f, world.m[13]);
    // A posture: the inner matrix acts first.
    world_of(oz_world_offset, &inner);
    EXPECT_EQ(2.0f, world.m[0]);
    // The inner translation of 1 is added to the position: 1 + 5 = 6 in x and 1 + 7 = 8 in z.
    EXPECT_EQ(6.0f, world.m[12]);
    EXPECT_EQ(8.0f, world.m[14]);
    set_world_transform(0, nullptr, nullptr);
    g_canvas.device()->get_transform(ozSysTransform::world, &world);
    EXPECT_EQ(0.0f, world.m[12]);
}

TEST_F(Matrix, DeviceTransformsReadBack) {
    ozDrawMatrix m;
    // There is no device before make(), so both reading and applying are refused.
    EXPECT_EQ(oz_ng, m.get_device(4));
    EXPECT_EQ(oz_ng, m.apply_world());
    make();
    ASSERT_EQ(oz_ok, draw->set_projection());
    // The view reaches the device in pre_update, so the frame has to begin before it is read back.
    draw->pre_update();
    ozDrawMatrix three, four, view;
    three.get_device(3);
    four.get_device(4);
    view.get_device(1);
    // Indices 3 and 4 both read back the projection.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(three.data()[i], four.data()[i]);
    EXPECT_EQ(10.0f, view.data()[14]);
    recorder.inject("set_transform", oz_dev_invalid_call);
    EXPECT_EQ(oz_ng, projection_matrix.apply_projection());
    EXPECT_TRUE(log.has("画面設定で不正な呼び出し"));
    draw->post_update();
}

}  // namespace
