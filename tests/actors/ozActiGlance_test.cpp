// The look-around view: the presets of the hat codes, the free look, and
// the transitions of the "@hat_switch" options.
#include "actors/ozActiGlance.h"

#include <gtest/gtest.h>

#include "actors/ozAviate.h"
#include "foundation/ozGlobal.h"

namespace {

struct Glance : ::testing::Test {
    ozActiveGlance glance;
    ozXyz frame[3], eye, aim, up;

    void SetUp() override {
        g_controll.hat_code = 0;
        g_controll.longitude = 0.0f;
        g_controll.latitude = 0.0f;
        g_controll.orbit_counter = 0;
    }
    void TearDown() override { g_controll.options.hat_switch = oz_off; }
    // One frame with the hat code under the option, for no body.
    void frame_with(uint32_t option, int32_t code) {
        g_controll.options.hat_switch = option;
        g_controll.hat_code = code;
        ASSERT_EQ(oz_ok, glance.update(0, nullptr, frame, eye, aim, up));
        EXPECT_EQ(0, g_controll.hat_code);  // consumed
    }
};

void expect_xyz(const ozXyz& expected, const ozXyz& got, const char* what, int code) {
    EXPECT_NEAR(expected.x, got.x, 1e-5) << what << " " << code;
    EXPECT_NEAR(expected.y, got.y, 1e-5) << what << " " << code;
    EXPECT_NEAR(expected.z, got.z, 1e-5) << what << " " << code;
}

TEST_F(Glance, EveryHatCodeHasItsPreset) {
    const struct {
        int32_t code;
        ozXyz look, up;
        uint32_t looking;
    } cases[] = {
        {1, {0, 1, 0}, {0, 0, -1}, 1},       {2, {0.71f, 0.71f, 0}, {0, 1, 0}, 1},
        {3, {1, 0, 0}, {0, 1, 0}, 1},        {4, {0.71f, -0.71f, 0}, {0, 1, 0}, 1},
        {5, {0, -1, 0}, {0, 0, 1}, 1},       {6, {-0.71f, -0.71f, 0}, {0, 1, 0}, 1},
        {7, {-1, 0, 0}, {0, 1, 0}, 1},       {8, {-0.71f, 0.71f, 1}, {0, 1, 0}, 1},
        {10, {0, 0, 1}, {0, 1, 0}, 0},       {11, {0, 0, -1}, {0, 1, 0}, 1},
        {0, {0, 0, 1}, {0, 1, 0}, 0},        {9, {0, 0, 1}, {0, 1, 0}, 0},
        {42, {0, 0, 1}, {0, 1, 0}, 0},
    };
    for (const auto& c : cases) {
        ozGlanceFrame f;
        uint32_t looking = 7;
        ozActiveGlance::preset(c.code, &looking, f);
        expect_xyz(c.look, f.look, "look", c.code);
        expect_xyz(c.up, f.up, "up", c.code);
        EXPECT_EQ(c.looking, looking) << c.code;
    }
}

TEST_F(Glance, TheFreeLookTurnsAndTilts) {
    ozGlanceFrame f;
    ozActiveGlance::free_look(0.5f, 0.0f, f);  // 90 degrees to the right
    expect_xyz(ozXyz(1, 0, 0), f.look, "right", 0);
    ozActiveGlance::free_look(0.0f, 1.0f, f);  // 90 degrees of tilt
    expect_xyz(ozXyz(0, -1, 0), f.look, "tilt", 0);
    expect_xyz(ozXyz(0, 0, 1), f.up, "tilt up", 0);
    ozActiveGlance::free_look(1.0f, 0.0f, f);
    expect_xyz(ozXyz(0, 0, -1), f.look, "behind", 0);
}

TEST_F(Glance, QuickJumpsAndSnapsBackAhead) {
    frame_with(oz_quick, 2);
    expect_xyz(ozXyz(0.71f, 0.71f, 0), glance.view.look, "up right", 2);
    EXPECT_EQ(1u, glance.looking);
    frame_with(oz_quick, 0);
    expect_xyz(ozXyz(0, 0, 1), glance.view.look, "ahead", 0);
    EXPECT_EQ(0u, glance.looking);
}

TEST_F(Glance, SmoothConvergesOnTheRequestedView) {
    for (int i = 0; i < 40; ++i) frame_with(oz_smooth, 3);
    // Normalised through the table root: within its precision.
    EXPECT_NEAR(1.0f, glance.view.look.x, 1e-3);
    EXPECT_NEAR(0.0f, glance.view.look.z, 1e-3);
    frame_with(oz_smooth, 0);
    EXPECT_GT(glance.view.look.z, 0.0f);  // on its way back ahead
    EXPECT_LT(glance.view.look.z, 0.99f);
}

TEST_F(Glance, SlowPansAndWrapsRound) {
    // Left lowers the longitude by 0.02 a frame; below -1 it becomes 1.
    frame_with(oz_slow, 7);
    EXPECT_NEAR(-0.02f, g_controll.longitude, 1e-6);
    float before = g_controll.longitude;
    int frames = 1;
    while (g_controll.longitude <= 0.0f && frames < 60) {
        before = g_controll.longitude;
        frame_with(oz_slow, 7);
        ++frames;
    }
    EXPECT_NEAR(-1.0f, before, 0.021f);
    EXPECT_EQ(1.0f, g_controll.longitude);
    frame_with(oz_slow, 7);
    EXPECT_NEAR(0.98f, g_controll.longitude, 1e-5);
    EXPECT_NEAR(0.98f, glance.longitude.value(), 1e-5);
    // No key: the view stays where the pan stopped.
    const ozXyz kept = glance.view.look;
    frame_with(oz_slow, 0);
    expect_xyz(kept, glance.view.look, "kept", 0);
    // Up stops at the top.
    for (int i = 0; i < 80; ++i) frame_with(oz_slow, 1);
    EXPECT_EQ(1.0f, g_controll.latitude);
}

TEST_F(Glance, OffOnlyHonoursTheResetAndTheFreeLook) {
    frame_with(oz_off, 3);
    expect_xyz(ozXyz(0, 0, 1), glance.view.look, "ignored", 3);
    g_controll.longitude = 0.5f;
    frame_with(oz_off, 12);
    expect_xyz(ozXyz(1, 0, 0), glance.view.look, "free", 12);
    frame_with(oz_off, 0);
    expect_xyz(ozXyz(1, 0, 0), glance.view.look, "stays", 0);
    frame_with(oz_off, 10);
    expect_xyz(ozXyz(0, 0, 1), glance.view.look, "reset", 10);
}

TEST_F(Glance, TheEyeSitsAlongTheViewAndOrbitsAWreck) {
    // Without a body the distance is 1 along the view and the aim is at the
    // body itself.
    frame_with(oz_quick, 3);
    expect_xyz(ozXyz(1, 0, 0), eye, "eye", 3);
    expect_xyz(ozXyz(0, 0, 0), aim, "aim", 3);
    // The orbit: the counter grows, the eye climbs.
    ASSERT_EQ(oz_ok, glance.update(1, nullptr, frame, eye, aim, up));
    ASSERT_EQ(oz_ok, glance.update(1, nullptr, frame, eye, aim, up));
    EXPECT_EQ(2, g_controll.orbit_counter);
    EXPECT_NEAR(1.2f, eye.y, 1e-5);  // r = 1 x 0.2 + |d|, d = 1
    expect_xyz(ozXyz(0, 0.1f, 0), up, "orbit up", 0);
}

}  // namespace
