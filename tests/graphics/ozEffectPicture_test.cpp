// Pictures of the effects on the real backend, headless, with the sample
// data's effect pictures: a field of clouds under a sky, explosion bursts,
// and markers with the radar scope. Each is compared with its golden
// picture (a small tolerance allows for rounding in the rasteriser);
// OZ_UPDATE_GOLDEN=1 writes the pictures as the new goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "graphics/ozSprite.h"
#include "graphics/ozGoldenPicture.h"
#include "support/ozTestSupport.h"

namespace {

struct EffectPictures : ozPictureTest {
    ozEffectArgument argument;
    ozControllOptions saved_options;

    void SetUp() override {
        // The sample effects as the data set has them, named by their list.
        std::filesystem::create_directories(directory.path() + "/data/public/effect");
        std::filesystem::copy(source_root() + "/data/public/effect", directory.path() + "/data/public/effect",
                              std::filesystem::copy_options::recursive);
        ozHandle list("", "effect\\effect.txt", "r");
        ASSERT_TRUE(list.is_open());
        while (list.read() == oz_ok) {
            const char* line = ozHandle::line_buffer();
            ozTexture record;
            if (record.match(line) == oz_ok && record.scan(line) == oz_ok) {
                auto* texture = new ozTexture();
                texture->assign(record);
                textures.append(texture);
            } else if (string_find(line, "stencil_filename:") == line) {
                char file[64] = {};
                ASSERT_EQ(1, scan_fields(line, "stencil_filename: %s", file));
                ASSERT_EQ(oz_ok, stencils.load_file("", file));
            }
        }
        saved_options = g_controll.options;
        for (uint32_t* option : {&g_controll.options.burst, &g_controll.options.sun, &g_controll.options.cloud,
                                 &g_controll.options.flame, &g_controll.options.smoke, &g_controll.options.trail})
            *option = oz_on;
        g_controll.options.vertex_buffer = oz_on;
        g_controll.texture_limit = 64;
        g_controll.frame_counter = 1;
        g_controll.busy = 1.0f;
        ozSun::judge = nullptr;
    }
    void TearDown() override {
        g_effect.leave();
        g_effect.release_clouds();
        close_window();
        stencils.release_all();
        textures.release_all();
        g_controll.options = saved_options;
        g_controll.frame_counter = 0;
    }
    void open(int width, int height, const ozXyz& eye, const ozXyz& gaze) {
        g_controll.draw_width = width;
        g_controll.draw_height = height;
        g_controll.draw_near = 1.0f;
        g_controll.draw_far = 30000.0f;
        g_controll.draw_angle = 2.0f;
        g_controll.draw_scale = 1.0f;
        g_controll.eye = eye;
        g_controll.gaze = gaze;
        g_controll.upper = ozXyz(0, 1, 0);
        ozTestDevelop develop;
        open_window();
        ASSERT_NE(nullptr, g_canvas.device()) << log.text();
        ASSERT_EQ(oz_ok, draw->set_projection());
    }
    // The frame drawn so far, read back.
    static std::vector<uint32_t> read_back(int width, int height) {
        std::vector<uint32_t> pixels(size_t(width) * height);
        EXPECT_TRUE(g_canvas.device()->read_back_buffer(pixels.data(), uint32_t(width), uint32_t(height)));
        return pixels;
    }
    // Two pictures of one scene, one drawn in part: how many pixels the whole
    // drawing changed from the background, and the largest difference of a
    // channel between the two.
    struct Difference {
        int lit = 0, worst = 0;
    };
    static Difference compare(const std::vector<uint32_t>& part, const std::vector<uint32_t>& whole,
                              uint32_t background) {
        Difference d;
        for (size_t i = 0; i < whole.size() && i < part.size(); ++i) {
            if ((whole[i] & 0xffffffu) != (background & 0xffffffu)) ++d.lit;
            for (int shift = 0; shift < 24; shift += 8)
                d.worst = std::max(d.worst, std::abs(int((part[i] >> shift) & 255) - int((whole[i] >> shift) & 255)));
        }
        return d;
    }
    // A frame begun: the scene, the screen matrix and the camera basis.
    void begin() {
        ASSERT_EQ(oz_ok, draw->pre_update());
        ozDraw::screen_matrix().get_device(4);
        ASSERT_EQ(oz_ok, g_effect.draw_angles(&ozDraw::screen_matrix()));
    }
    // The whole screen in one colour.
    void fill(uint32_t colour) {
        ozRectangle quad;
        quad.enter();
        ozPaint paint;
        paint.set_render_kind(oz_render_no_z_buffer);
        paint.unset_texture();
        set_quad_corners(quad, -0.5f, -0.5f, float(g_controll.draw_width.get()) - 0.5f,
                         float(g_controll.draw_height.get()) - 0.5f, colour);
        quad.leave();
    }
    // A contrail behind `body`, a body at the origin flying away from the
    // eye along -z, entered into the effects with the strip prepared; null
    // (and the test failed) without the contrail's texture.
    ozTrail* start_contrail(ozPosition* body) {
        ozTexture* contrail = textures.find_texture("CONTRAIL");
        EXPECT_NE(nullptr, contrail);
        if (!contrail) return nullptr;
        body->posture.location = ozXyz(0, 0, 0);
        body->dynamics.velocity = ozXyz(0, 0, -300);
        body->update_speed();
        auto* trail = new ozTrail(contrail, *body, ozXyz(6, 0, 0), 1);
        g_effect.trails.append(trail);
        EXPECT_EQ(oz_ok, g_effect.prepare_strip());
        return trail;
    }
    void compare(const std::string& name) {
        ASSERT_EQ(oz_ok, draw->post_update());
        expect_golden_picture(std::string(OZ_TEST_DATA) + "/golden", name, directory.path());
    }
};

TEST_F(EffectPictures, AFieldOfClouds) {
    open(200, 120, ozXyz(0, 0, 0), ozXyz(0, 0.2f, 1));
    for (const char* line :
         {"cloud_seed: 4d2\n", "cloud_aspect: 0.45\n", "cloud_range: 4000 9000 0\n", "cloud_array: 3\n",
          "\t-600 500 2000\t400 60 200\t12\t300 500\n", "\t700 700 3000\t600 80 300\t14\t350 600\n",
          "\t-1500 900 4500\t700 100 400\t12\t400 700\n"})
        ASSERT_EQ(oz_ok, g_effect.scan_cloud(line));
    ASSERT_EQ(oz_ok, g_effect.setup(&textures, &stencils, argument));
    ASSERT_EQ(oz_ok, g_effect.prepare());
    begin();
    fill(0xff7890b0u);
    ASSERT_EQ(oz_ok, g_effect.draw_clouds(ozDraw::screen_matrix()));
    compare("effect_clouds");
    EXPECT_TRUE(dialog.boxes.empty());
}

TEST_F(EffectPictures, ExplosionBursts) {
    open(160, 96, ozXyz(0, 0, -100), ozXyz(0, 0, 0));
    ASSERT_EQ(oz_ok, g_effect.setup(&textures, &stencils, argument));
    // Three bursts, each a few frames further on than the one before.
    const ozXyz places[3] = {ozXyz(-50, 0, 0), ozXyz(0, 0, 0), ozXyz(50, 0, 0)};
    for (int frame = 0; frame < 9; ++frame) {
        if (frame % 3 == 0) {
            ASSERT_EQ(oz_ok, g_effect.bursts.request(oz_air_burst, places[2 - frame / 3], 22));
        }
        begin();
        fill(0xff203040u);
        ASSERT_EQ(oz_ok, g_effect.draw_bursts(ozDraw::screen_matrix()));
        if (frame < 8) draw->post_update();
    }
    EXPECT_EQ(3, g_effect.bursts.count());
    compare("effect_bursts");
}

TEST_F(EffectPictures, MarkersAndTheRadarScope) {
    open(240, 160, ozXyz(0, 10, -20), ozXyz(0, 10, 100));
    argument.radar_scope_area = ozArea(ozXyz(0.85f, 0.55f, 0), ozXyz(1.2f, 0.9f, 0));
    argument.radar_range = 20000.0f;
    ASSERT_EQ(oz_ok, g_effect.setup(&textures, &stencils, argument));
    const ozXyz north(0, 0, 1), east(1, 0, 0), south(0, 0, -1);
    struct Mark {
        ozXyz at;
        const ozXyz* heading;
        int32_t kind;
    };
    const Mark marks[] = {
        {ozXyz(-1500, 200, 6000), &east, oz_marker_enemy},
        {ozXyz(800, 0, 3000), &south, oz_marker_target},
        {ozXyz(300, 0, -4000), &north, oz_marker_friend},
        {ozXyz(-600, 0, 1200), &north, oz_marker_surface_target},
        {ozXyz(9000, 500, 2000), &east, oz_marker_watched_enemy},
        {ozXyz(0, 20, 400), &south, oz_marker_locked},
    };
    ozMarkerRing rings[6];
    for (int i = 0; i < 6; ++i) {
        rings[i].set(&marks[i].at, marks[i].heading);
        ASSERT_EQ(oz_ok, g_effect.markers.attach(marks[i].kind, &rings[i]));
    }
    begin();
    fill(0xff102018u);
    ASSERT_EQ(oz_ok, g_effect.draw_markers(ozXyz(0, 10, 0), north, ozDraw::screen_matrix()));
    compare("effect_markers");
    g_effect.prepare();
}

// The sun's glare drawn only as far as it adds anything a player sees: the
// picture is the one the whole disc gives, within a step.
TEST_F(EffectPictures, TheGlareToItsReachLooksAsTheWholeDisc) {
    constexpr int kWidth = 200, kHeight = 120;
    open(kWidth, kHeight, ozXyz(0, 0, 0), ozXyz(0, 0, 1));
    ozColor white;
    ozXyz at(200, 150, 1000);
    ozArea box(ozXyz(-10, -10, -10), ozXyz(10, 10, 10));
    argument.sun_location = &at;
    argument.sun_color = &white;
    argument.corona = textures.find_texture("@corona");
    argument.sun_extent = &box;
    ASSERT_EQ(oz_ok, g_effect.setup(&textures, &stencils, argument));
    // The sample corona darkens to black well inside the rim.
    const float reach = g_effect.sun.reach;
    EXPECT_GT(reach, 0.3f);
    EXPECT_LT(reach, 0.9f);
    constexpr uint32_t kGround = 0xff405060u;
    auto picture = [&](float share) {
        g_effect.sun.reach = share;
        g_effect.sun.visibility = 27;
        begin();
        fill(kGround);
        EXPECT_EQ(oz_ok, g_effect.draw_sun(ozDraw::screen_matrix()));
        EXPECT_EQ(oz_ok, draw->post_update());
        return read_back(kWidth, kHeight);
    };
    const std::vector<uint32_t> cut = picture(reach), whole = picture(1.0f);
    const Difference d = compare(cut, whole, kGround);
    EXPECT_GT(d.lit, 1000);
    EXPECT_LE(d.worst, 1);
}

// A contrail drawn without the black middle of its texture: the picture is
// the one the whole ribbon gives.
TEST_F(EffectPictures, AContrailWithoutItsDarkBandLooksAsTheWholeRibbon) {
    constexpr int kWidth = 200, kHeight = 120;
    open(kWidth, kHeight, ozXyz(3, 4, 30), ozXyz(0, 0, -200));
    ASSERT_EQ(oz_ok, g_effect.setup(&textures, &stencils, argument));
    ozTexture* contrail = textures.find_texture("CONTRAIL");
    ASSERT_NE(nullptr, contrail);
    const std::pair<float, float> band = dark_band(*contrail);
    ASSERT_LT(band.first, band.second);
    // A body flying away from the eye, banking as it goes.
    ozPosition body;
    ozTrail* trail = start_contrail(&body);
    ASSERT_NE(nullptr, trail);
    for (int i = 1; i < 12; ++i) {
        body.posture.location = ozXyz(float(i * i) * 0.4f, float(i) * 0.5f, -9.4f * float(i));
        trail->add(body, ozXyz(6, 0, 0));
        ASSERT_EQ(oz_ok, trail->exec());
    }
    constexpr uint32_t kSky = 0xff506070u;
    auto picture = [&](bool leave_out) {
        ozTrail::leave_out_dark_band = leave_out;
        begin();
        fill(kSky);
        EXPECT_EQ(oz_ok, g_effect.draw_trails());
        EXPECT_EQ(oz_ok, draw->post_update());
        return read_back(kWidth, kHeight);
    };
    const std::vector<uint32_t> without = picture(true), whole = picture(false);
    ozTrail::leave_out_dark_band = true;
    const Difference d = compare(without, whole, kSky);
    EXPECT_GT(d.lit, 200);
    EXPECT_LE(d.worst, 1);
}

// A contrail of a body flying straight on, from beside it, and from behind
// it with the older part of the ribbon behind the eye: drawn with the pairs
// the view needs it is the picture every pair gives, from far fewer pairs.
TEST_F(EffectPictures, AStraightContrailDrawnWithThePairsItsViewNeedsLooksAsTheWholeRibbon) {
    constexpr int kWidth = 200, kHeight = 120;
    constexpr uint32_t kSky = 0xff506070u;
    struct Case {
        const char* what;
        ozXyz eye, gaze;
        int32_t most_pairs;  // drawn when they may be left out
    } cases[] = {
        {"from beside", ozXyz(-300, 40, 2000), ozXyz(0, 0, 2000), 24},
        {"from behind", ozXyz(0, 8, 60), ozXyz(0, 0, -500), 20},
    };
    for (const Case& c : cases) {
        open(kWidth, kHeight, c.eye, c.gaze);
        ASSERT_EQ(oz_ok, g_effect.setup(&textures, &stencils, argument));
        ozPosition body;
        ozTrail* trail = start_contrail(&body);
        ASSERT_NE(nullptr, trail);
        for (int i = 1; i < 20; ++i) {
            body.posture.location = ozXyz(0, 0, -300.0f / 32.0f * float(i));
            trail->add(body, ozXyz(6, 0, 0));
            ASSERT_EQ(oz_ok, trail->exec());
        }
        int32_t pairs[2] = {};
        auto picture = [&](bool leave_out) {
            ozTrail::leave_out_straight_pairs = leave_out;
            begin();
            fill(kSky);
            EXPECT_EQ(oz_ok, g_effect.draw_trails());
            pairs[leave_out] = trail->pairs_drawn;
            EXPECT_EQ(oz_ok, draw->post_update());
            return read_back(kWidth, kHeight);
        };
        const std::vector<uint32_t> needed = picture(true), whole = picture(false);
        ozTrail::leave_out_straight_pairs = true;
        const Difference d = compare(needed, whole, kSky);
        EXPECT_GT(d.lit, 200) << c.what;
        EXPECT_LE(d.worst, 1) << c.what;
        EXPECT_EQ(136, pairs[0]) << c.what;
        EXPECT_LE(pairs[1], c.most_pairs) << c.what;
        g_effect.leave();
        draw.reset();
        ozSysWindow::current().unregister_class("Brenvolta");
    }
}

}  // namespace
