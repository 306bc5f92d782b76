// The picture of the device's back buffer against its golden picture:
// every channel within 24 levels, but for one pixel in 200 (rounding in the
// rasteriser, mostly on edges). With OZ_UPDATE_GOLDEN=1 the picture is
// written as the new golden instead. A picture that differs is written
// beside the scratch folder as <name>_actual.png.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "platform/ozSysDevice.h"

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
    size_t off = 0;
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(int((pixels[i] >> shift) & 255) - int((expected.pixels[i] >> shift) & 255)));
        worst = std::max(worst, d);
        if (d > 24) ++off;
    }
    const std::string written = scratch + "/../" + name + "_actual.png";
    if (off > pixels.size() / 200) oz_sys_write_png(written.c_str(), w, h, pixels.data());
    EXPECT_LE(off, pixels.size() / 200) << name << ": worst " << worst << ", picture in " << written;
    return pixels;
}
