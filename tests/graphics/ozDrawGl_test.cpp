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

// Draws one frame on the real backend, reads it back and then checks what is left once the draw
// object is gone. The settings go into g_controll first, then come construction, set_projection,
// pre_update, the drawing and post_update. The inner block ends the life of the ozDraw, so the
// last checks see the canvas and the window handle after it.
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
        struct Vertex {
            float x, y, z, rhw;
            uint32_t colour;
        } quad[6] = {{0, 0, 0, 1, 0xff404040}, {8, 0, 0, 1, 0xff404040}, {0, 8, 0, 1, 0xff404040},
                     {8, 0, 0, 1, 0xff404040}, {8, 8, 0, 1, 0xff404040}, {0, 8, 0, 1, 0xff404040}};
        ozSysDevice* device = g_canvas.device();
        device->set_vertex_format(oz_vf_xyzrhw | oz_vf_diffuse);
        device->draw_primitive_from(oz_pt_triangle_list, 2, quad, sizeof(Vertex));
        // The same quad again: the bright kind adds, so 0x40 + 0x40 gives the 0x80 expected in
        // each channel. A draw that overwrites would leave 0x40.
        device->draw_primitive_from(oz_pt_triangle_list, 2, quad, sizeof(Vertex));
        ASSERT_EQ(oz_ok, draw.post_update());
        std::vector<uint32_t> pixels(64 * 48);
        ASSERT_TRUE(device->read_back_buffer(pixels.data(), 64, 48));
        // Rows are 64 pixels wide, so this is pixel (4, 4), inside the 8 by 8 quad. The OR fills
        // in the alpha bits, so only the colour is compared.
        EXPECT_EQ(0xff808080u, pixels[4 * 64 + 4] | 0xff000000u);
        EXPECT_EQ(0xff000000u, pixels[20 * 64 + 20] | 0xff000000u);
    }
    EXPECT_EQ(nullptr, g_canvas.device());
    EXPECT_EQ(0u, g_controll.window_handle.load());
    EXPECT_TRUE(dialog.boxes.empty());
    // The window class outlives the draw object, and a class still registered makes the next
    // registration fail.
    ozSysWindow::current().unregister_class("Brenvolta");
}

}  // namespace
