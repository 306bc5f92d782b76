// The picture of a small terrain on the real backend, headless: two hills
// and a hollow of sea over a grid of 10 m, drawn with the sample data's
// terrain texture under a haze, seen from above its southern edge, compared
// with its golden picture (a small tolerance allows for rounding in the
// rasteriser). OZ_UPDATE_GOLDEN=1 writes the picture as the new golden.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozFog.h"
#include "graphics/ozVisi.h"
#include "graphics/ozGoldenPicture.h"
#include "support/ozTestSupport.h"
#include "terrain/ozTopo.h"
#include "ozTerrainFiles.h"

namespace {

struct TerrainPicture : ozPictureTest {
    ozObjectLink objects;
    ozGeometrys geometries;

    void TearDown() override {
        g_topography.release();
        g_visible_material.leave();
        objects.release_all();
        textures.release_all();
        close_window();
    }
};

TEST_F(TerrainPicture, HillsAndASeaUnderAHaze) {
    namespace fs = std::filesystem;
    fs::create_directories(directory.path() + "/data/public/terrain");
    fs::copy_file(source_root() + "/data/public/terrain/land.png", directory.path() + "/data/public/terrain/land.png");
    // Grid -16 .. 15 both ways: two hills north, a hollow below sea level
    // in the south-west.
    std::vector<int16_t> samples;
    for (int j = 15; j >= -16; --j) {
        for (int i = -16; i <= 15; ++i) {
            const double h = 75 * std::exp(-((i - 5) * (i - 5) + (j - 6) * (j - 6)) / 30.0) +
                             45 * std::exp(-((i + 8) * (i + 8) + (j - 9) * (j - 9)) / 18.0) -
                             40 * std::exp(-((i + 6) * (i + 6) + (j + 7) * (j + 7)) / 25.0) + 4;
            samples.push_back(int16_t(std::lround(h)));
        }
    }
    directory.write("data/public/terrain/hills_-16_-16_32x32.bin", height_bytes(samples));
    directory.write("data/public/terrain/hills.txt",
                    "field:\t-160 -160 -60 100 -20\t4 8 10\n"
                    "texture_name: LAND\ntexture_division: 256\nwater_line: 0.8\n"
                    "topography_array: 1\n\tterrain\\hills_-16_-16_32x32.bin\n");

    g_controll.texture_limit = 64;
    g_controll.options.vertex_buffer = oz_on;
    g_controll.draw_width = 256;
    g_controll.draw_height = 192;
    g_controll.draw_near = 1.0f;
    g_controll.draw_far = 1000.0f;
    g_controll.draw_angle = 1.0f;
    g_controll.draw_scale = 1.0f;
    g_controll.eye = ozXyz(-10, 170, -260);
    g_controll.gaze = ozXyz(0, 0, 20);
    g_controll.upper = ozXyz(0, 1, 0);
    g_controll.screen_scale = 192;
    g_controll.screen_offset_x = 32;
    g_controll.screen_offset_y = 0;
    open_window();
    ASSERT_NE(nullptr, g_canvas.device()) << log.text();
    ASSERT_EQ(oz_ok, draw->set_projection());
    textures.append(new ozTexture("LAND", 256, "terrain\\land.png"));

    ozHandle file("terrain", "hills.txt", "r");
    ozPosition viewer;
    ASSERT_EQ(oz_ok, g_topography.setup(file, &viewer, &objects, &geometries, &textures)) << log.text();
    ozFog haze;
    ASSERT_EQ(oz_ok, haze.scan("fog: 160 176 192 250 600\n"));
    ASSERT_EQ(oz_ok, haze.setup());

    ASSERT_EQ(oz_ok, draw->pre_update());
    haze.enable();
    ASSERT_EQ(oz_ok, g_visible_material.draw(0));
    haze.disable();
    ASSERT_EQ(oz_ok, draw->post_update());
    for (const auto& box : dialog.boxes) ADD_FAILURE() << box.text;

    const std::vector<uint32_t> pixels =
        expect_golden_picture(std::string(OZ_TEST_DATA) + "/golden", "terrain_hills", directory.path());
    ASSERT_FALSE(pixels.empty());
    // Ground covers most of the picture: most pixels are not the clear
    // colour.
    size_t ground = 0;
    for (uint32_t p : pixels) ground += (p & 0xffffffu) != (pixels[0] & 0xffffffu);
    EXPECT_GT(ground, pixels.size() / 3);
    haze.setdown();
}

}  // namespace
