// Pictures on the real backend, headless: the fixture the picture tests
// share, and the picture of the device's back buffer against its golden
// picture, with the limits of support/ozPictureCompare.h. With
// OZ_UPDATE_GOLDEN=1 the picture is written as the new golden instead. A
// picture that differs is written beside the scratch folder as
// <name>_actual.png.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "graphics/ozStencil.h"
#include "graphics/ozTexture.h"
#include "platform/ozSysDevice.h"
#include "support/ozPictureCompare.h"
#include "support/ozTestSupport.h"

// SDL's offscreen driver, unless the one running the tests chose another.
inline const int g_offscreen_driver = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return 0;
}();

// A scratch folder, the message boxes and the log recorded, the draw object
// on the offscreen window, and the textures and stencils of the picture.
struct ozPictureTest : ::testing::Test {
    ozTestDirectory directory;
    ozTestDialog dialog;
    ozTestLog log;
    std::unique_ptr<ozDraw> draw;
    ozTextureLink textures;
    ozStencilLink stencils;

    // The folder that holds data/ and tests/.
    static std::string source_root() { return OZ_TEST_DATA "/../.."; }
    static intptr_t procedure(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
        return ozSysWindow::default_procedure(window, message, word, param);
    }
    // The window and its device, opened in development mode.
    void open_window() {
        ozTestDevelop develop;
        draw = std::make_unique<ozDraw>(1, 0, procedure);
    }
    // The window closed; the next picture registers its class again.
    void close_window() {
        draw.reset();
        ozSysWindow::current().unregister_class("Brenvolta");
    }
};

// The pixels read back (opaque), empty when they could not be read.
inline std::vector<uint32_t> expect_golden_picture(const std::string& folder, const std::string& name,
                                                   const std::string& scratch) {
    const uint32_t w = uint32_t(g_controll.draw_width), h = uint32_t(g_controll.draw_height);
    std::vector<uint32_t> pixels(size_t(w) * h);
    if (!g_canvas.device() || !g_canvas.device()->read_back_buffer(pixels.data(), w, h)) {
        ADD_FAILURE() << name << ": the picture could not be read back";
        return {};
    }
    for (uint32_t& p : pixels) p |= 0xff000000u;
    const std::string golden = folder + "/" + name + ".png";
    if (const char* update = std::getenv("OZ_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(oz_sys_write_png(golden.c_str(), w, h, pixels.data())) << golden;
        return pixels;
    }
    ozSysImage expected;
    if (oz_sys_load_image(golden.c_str(), &expected) != oz_dev_ok || expected.width != w || expected.height != h) {
        ADD_FAILURE() << "no golden picture of " << w << "x" << h << " in " << golden;
        return pixels;
    }
    const ozPictureDifference d = compare_pictures(expected.pixels.get(), pixels.data(), w, h);
    const std::string written = scratch + "/../" + name + "_actual.png";
    if (!d.agrees()) oz_sys_write_png(written.c_str(), w, h, pixels.data());
    EXPECT_TRUE(d.agrees()) << name << ": " << d.describe() << ", picture in " << written;
    return pixels;
}
