// The drawing fixture with a scratch data directory, image files written on
// demand, and the usage counters the graphics side keeps.
#pragma once
#include <string>
#include <vector>

#include "ozGraphicsTest.h"
#include "platform/ozSysDevice.h"

// The four counters of the drawing side: items in use and their sums.
struct ozDrawCounts {
    int32_t shape = 0, shape_sum = 0;
    int32_t buffer = 0, buffer_sum = 0;
    int32_t visible = 0, visible_sum = 0;
    int32_t texture = 0, texture_sum = 0;
    static ozDrawCounts now() {
        ozDrawCounts c;
        c.shape = g_counters.shape_data.current();
        c.shape_sum = g_counters.shape_data.bytes();
        c.buffer = g_counters.vertex_buffer.current();
        c.buffer_sum = g_counters.vertex_buffer.bytes();
        c.visible = g_counters.visible_data.current();
        c.visible_sum = g_counters.visible_data.bytes();
        c.texture = g_counters.texture_area.current();
        c.texture_sum = g_counters.texture_area.bytes();
        return c;
    }
    bool operator==(const ozDrawCounts&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ozDrawCounts& c) {
    return out << "shape " << c.shape << "/" << c.shape_sum << " buffer " << c.buffer << "/" << c.buffer_sum
               << " visible " << c.visible << "/" << c.visible_sum << " texture " << c.texture << "/"
               << c.texture_sum;
}

struct DataFixture : DrawFixture {
    ozTestDirectory directory;
    ozDrawCounts start;

    void SetUp() override {
        DrawFixture::SetUp();
        g_controll.texture_limit = 64;
        g_controll.options.vertex_buffer = oz_on;
        g_controll.screen_scale = 1.0f;
        g_controll.screen_offset_x = 0.0f;
        g_controll.screen_offset_y = 0.0f;
        g_controll.blink = 0;
        start = ozDrawCounts::now();
    }

    // A PNG of one colour under data/public/.
    void write_image(const std::string& name, uint32_t width, uint32_t height, uint32_t colour = 0xffffffffu) {
        directory.write("data/public/" + name, "");
        std::vector<uint32_t> pixels(size_t(width) * height, colour);
        const std::string path = directory.path() + "/data/public/" + name;
        ASSERT_TRUE(oz_sys_write_png(path.c_str(), width, height, pixels.data()));
    }
    // The recorded calls of these names.
    std::vector<std::string> calls(const std::vector<std::string>& names) const { return recorder.trace(names); }
};
