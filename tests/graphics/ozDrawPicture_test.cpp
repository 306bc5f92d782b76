// Pictures on the real backend, headless: a text line in the sample font, a
// gauge and a textured part, each compared with its golden picture (a small
// tolerance allows for rounding in the rasteriser). OZ_UPDATE_GOLDEN=1
// writes the pictures as the new goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozGauge.h"
#include "graphics/ozVisi.h"
#include "graphics/ozGoldenPicture.h"
#include "support/ozTestSupport.h"

namespace {

struct Pictures : ozPictureTest {

    void SetUp() override {
        // The sample font as the data set has it.
        std::filesystem::create_directories(directory.path() + "/data/public/stencil");
        for (const char* file : {"text.png", "text.txt"})
            std::filesystem::copy_file(source_root() + "/data/public/stencil/" + file,
                                       directory.path() + "/data/public/stencil/" + file);
        ASSERT_EQ(oz_ok, stencils.load_file("stencil", "text.txt"));
        g_controll.texture_limit = 64;
        g_controll.options.vertex_buffer = oz_on;
        g_controll.blink = 0;
    }
    void TearDown() override {
        g_visible_material.leave();
        g_gauge.reset();
        close_window();
    }
    void open(int width, int height) {
        g_controll.draw_width = width;
        g_controll.draw_height = height;
        g_controll.draw_near = 1.0f;
        g_controll.draw_far = 1000.0f;
        g_controll.draw_angle = 1.0f;
        g_controll.draw_scale = 1.0f;
        g_controll.eye = ozXyz(0, 0, -6);
        g_controll.gaze = ozXyz(0, 0, 0);
        g_controll.upper = ozXyz(0, 1, 0);
        const float side = float(std::min(width, height));
        g_controll.screen_scale = side;
        g_controll.screen_offset_x = (width - side) * 0.5f;
        g_controll.screen_offset_y = (height - side) * 0.5f;
        ozTestDevelop develop;
        open_window();
        for (const auto& box : dialog.boxes) ADD_FAILURE() << box.text;
        ASSERT_NE(nullptr, g_canvas.device()) << log.text();
        ASSERT_EQ(oz_ok, draw->set_projection());
        ASSERT_EQ(oz_ok, g_visible_material.setup(&textures, &stencils));
    }
    // Ends the frame and compares it with the golden picture.
    void compare(const std::string& name) {
        ASSERT_EQ(oz_ok, draw->post_update());
        const std::vector<uint32_t> pixels =
            expect_golden_picture(std::string(OZ_TEST_DATA) + "/golden", name, directory.path());
        // Something was drawn at all.
        size_t lit = 0;
        for (uint32_t p : pixels) lit += (p & 0xffffffu) != 0;
        EXPECT_GT(lit, pixels.size() / 100) << name;
    }
};

TEST_F(Pictures, ATextLineInTheSampleFont) {
    open(352, 48);
    ozStencil* font = stencils.first();
    ozText line(font, "HUD TEXT 0123456789?!", 0);
    line.set_corner(0, ozXyz(4, 4, 0), 0xff40ff40u, 0, 0);
    ozText speed(font, "@speed", 340.0f);
    speed.set_corner(0, ozXyz(4, 26, 0), 0xffffff40u, 0, 0);
    ASSERT_EQ(oz_ok, line.enter(1.0f));
    ASSERT_EQ(oz_ok, speed.enter(1.0f));
    ASSERT_EQ(oz_ok, draw->pre_update());
    ASSERT_EQ(oz_ok, font->select());
    ASSERT_EQ(oz_ok, line.draw_all());
    ASSERT_EQ(oz_ok, speed.draw_all());
    compare("text_line");
    line.leave();
    speed.leave();
}

TEST_F(Pictures, AGaugeWithItsReadOut) {
    open(192, 128);
    // A throttle arc: a fan about the centre of the unit square, shown to
    // six tenths with the rest of its rim as a line.
    auto arc = std::make_unique<ozVisible>("@throttle", false, 0x03000000u | oz_visible_gauge, nullptr, 18,
                                           oz_render_default, 0xffffffffu, nullptr);
    arc->set_vertex(0, ozXyz(0.5f, 0.6f, 0), 0xff2060ffu, 0, 0);
    for (int i = 1; i < 18; ++i) {
        const double a = 3.14159265358979 * (1.0 - (i - 1) / 16.0);
        arc->set_vertex(i, ozXyz(float(0.5 + 0.4 * std::cos(a)), float(0.6 - 0.4 * std::sin(a)), 0), 0xff80c0ffu,
                        0, 0);
    }
    auto readout = std::make_unique<ozVisible>("@altitude", false, 0x01000000u | oz_visible_gauge, nullptr, 1,
                                               oz_render_bright, 0xffffffffu, stencils.first());
    readout->set_vertex(0, ozXyz(-0.2f, 0.75f, 0), 0xffffc040u, 0, 0);
    ozVisibleLink hud;
    hud.append(arc.release());
    hud.append(readout.release());
    for (ozVisible* v = hud.first(); v; v = hud.next_of(v)) ASSERT_EQ(oz_ok, v->enter());
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@gauge", "@throttle", hud.first()));
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@text", "@altitude", hud.last()));
    g_gauge.set_value(ozk_throttle_412, 0.6f, 0);
    g_gauge.set_value(ozk_altitude_value, 12345.0f, 0);
    g_visible_material.add_list(&hud);
    ASSERT_EQ(oz_ok, draw->pre_update());
    ASSERT_EQ(oz_ok, g_visible_material.draw(0));  // nothing of the HUD in the world pass
    ASSERT_EQ(oz_ok, g_visible_material.draw(1));
    compare("gauge");
    g_visible_material.remove_list(&hud);
    for (ozVisible* v = hud.first(); v; v = hud.next_of(v)) {
        g_gauge.unregister(v);
        v->leave();
    }
}

TEST_F(Pictures, AHudReadOutKeepsItsColourOverTheSunsGlare) {
    // A read-out of the HUD drawn additively, as the sample HUD draws its
    // texts, over a background that the sun's glare has made white.
    open(192, 48);
    auto readout = std::make_unique<ozVisible>("@altitude", false, 0x01000000u | oz_visible_gauge, nullptr, 1,
                                               oz_render_bright, 0xffffffffu, stencils.first());
    readout->set_vertex(0, ozXyz(-0.2f, 0.2f, 0), 0xff40ff40u, 0, 0);
    ozVisibleLink hud;
    hud.append(readout.release());
    ASSERT_EQ(oz_ok, hud.first()->enter());
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@text", "@altitude", hud.first()));
    g_gauge.set_value(ozk_altitude_value, 8888.0f, 0);
    g_visible_material.add_list(&hud);
    ASSERT_EQ(oz_ok, draw->pre_update());
    ASSERT_EQ(oz_dev_ok, g_canvas.device()->clear(oz_clear_target, 0xffffffffu, 1.0f, 0));
    ASSERT_EQ(oz_ok, g_visible_material.draw(1));
    ASSERT_EQ(oz_ok, draw->post_update());
    std::vector<uint32_t> pixels(192 * 48);
    ASSERT_TRUE(g_canvas.device()->read_back_buffer(pixels.data(), 192, 48));
    // The letters show green on the white; none of them is washed out.
    size_t green = 0;
    for (uint32_t p : pixels) {
        const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        green += g > 200 && r < 120 && b < 120;
    }
    EXPECT_GT(green, 40u);
    g_visible_material.remove_list(&hud);
    g_gauge.unregister(hud.first());
    hud.first()->leave();
}

TEST_F(Pictures, ATexturedPart) {
    // A checker of red and white squares.
    std::vector<uint32_t> checker(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) checker[size_t(y) * 16 + x] = ((x / 4 + y / 4) & 1) ? 0xffffffffu : 0xffe02020u;
    const std::string image = directory.path() + "/data/public/checker.png";
    ASSERT_TRUE(oz_sys_write_png(image.c_str(), 16, 16, checker.data()));
    open(128, 128);
    ozTexture skin("@checker", 16, "checker.png");
    // A unit cube of twelve triangles, each wound clockwise seen from
    // outside, every face mapped onto the whole texture.
    ozPosition at;
    at.posture.forward = ozXyz(0.5f, 0.45f, 0.74f);
    at.posture.up = ozXyz(0, 1, 0);
    at.posture.orthonormalize();
    ozVisible cube("@cube", false, 0x00000000u, &at, 12, oz_render_default, 0xffffffffu, &skin);
    int vertex = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (float s : {-1.0f, 1.0f}) {
            ozXyz corner[4];
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                float p[3];
                p[axis] = s;
                p[(axis + 1) % 3] = (k == 1 || k == 2) ? 1.0f : -1.0f;
                p[(axis + 2) % 3] = (k >= 2) ? 1.0f : -1.0f;
                corner[k] = ozXyz(p[0], p[1], p[2]);
            }
            const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : triangles) {
                int a = t[0], b = t[1], c = t[2];
                ozXyz e1, e2, n;
                set_difference(e1, corner[b], corner[a]);
                set_difference(e2, corner[c], corner[a]);
                set_cross(n, e1, e2);
                const float outward[3] = {axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f};
                if (n.x * outward[0] + n.y * outward[1] + n.z * outward[2] < 0) std::swap(b, c);
                for (int k : {a, b, c}) cube.set_vertex(vertex++, corner[k], 0xffffffffu, uv[k][0], uv[k][1]);
            }
        }
    }
    ASSERT_EQ(36, vertex);
    cube.set_built(1);
    ASSERT_EQ(oz_ok, cube.enter());
    ASSERT_EQ(oz_ok, draw->pre_update());
    ASSERT_EQ(oz_ok, cube.draw(0));
    compare("textured_part");
    cube.leave();
    EXPECT_EQ(0, skin.access_count());
}

}  // namespace
