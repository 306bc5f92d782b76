// The draw object on the real backend, headless: window, device, frames
// and a picture read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "graphics/ozGoldenPicture.h"
#include "support/ozTestSupport.h"

namespace {

// An 8 x 8 quad of one colour at the top left of the screen.
void draw_quad(ozSysDevice* device, uint32_t colour) {
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    } quad[6] = {{0, 0, 0, 1, colour}, {8, 0, 0, 1, colour}, {0, 8, 0, 1, colour},
                 {8, 0, 0, 1, colour}, {8, 8, 0, 1, colour}, {0, 8, 0, 1, colour}};
    device->set_vertex_format(oz_vf_xyzrhw | oz_vf_diffuse);
    device->draw_primitive_from(oz_pt_triangle_list, 2, quad, sizeof(Vertex));
}

TEST(DrawGl, FramesOnTheOffscreenWindow) {
    ozTestDialog dialog;
    ozTestDevelop develop;
    g_controll.draw_width = 64;
    g_controll.draw_height = 48;
    g_controll.eye = ozXyz(0, 0, -10);
    g_controll.gaze = ozXyz(0, 0, 0);
    g_controll.upper = ozXyz(0, 1, 0);
    {
        ozDraw draw(1, 0, ozPictureTest::procedure);
        ASSERT_FALSE(is_global_failure());
        ASSERT_NE(nullptr, g_canvas.device());
        ASSERT_EQ(oz_ok, draw.set_projection());
        ASSERT_EQ(oz_ok, draw.pre_update());
        // A bright quad over a cleared frame.
        ozPaint paint;
        paint.set_render_kind(oz_render_bright);
        ozSysDevice* device = g_canvas.device();
        draw_quad(device, 0xff404040);
        draw_quad(device, 0xff404040);
        ASSERT_EQ(oz_ok, draw.post_update());
        std::vector<uint32_t> pixels(64 * 48);
        ASSERT_TRUE(device->read_back_buffer(pixels.data(), 64, 48));
        EXPECT_EQ(0xff808080u, pixels[4 * 64 + 4] | 0xff000000u);
        EXPECT_EQ(0xff000000u, pixels[20 * 64 + 20] | 0xff000000u);
        // The tint with its glow, in one pass: what lies behind times the
        // colour, plus the colour times its alpha (64 of 255).
        ASSERT_EQ(oz_ok, draw.pre_update());
        paint.set_render_kind(oz_render_no_z_buffer);
        draw_quad(device, 0xff806040);
        paint.set_render_kind(lookup_render_mode("@white_back_bright"));
        draw_quad(device, 0x40c0a080);
        ASSERT_EQ(oz_ok, draw.post_update());
        ASSERT_TRUE(device->read_back_buffer(pixels.data(), 64, 48));
        const uint32_t tinted = pixels[4 * 64 + 4];
        const int expected[3] = {128 * 192 / 255 + 192 * 64 / 255, 96 * 160 / 255 + 160 * 64 / 255,
                                 64 * 128 / 255 + 128 * 64 / 255};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[c], int((tinted >> (16 - 8 * c)) & 255), 2) << c;
    }
    EXPECT_EQ(nullptr, g_canvas.device());
    EXPECT_EQ(0u, g_controll.window_handle.load());
    EXPECT_TRUE(dialog.boxes.empty());
    ozSysWindow::current().unregister_class("Brenvolta");
}

}  // namespace
