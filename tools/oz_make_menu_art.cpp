// Draws the pictures of the sample data set's menu:
//
//   oz_make_menu_art <directory>     writes <directory>/menu/window.png,
//                                    arrow.png and hex.png
//
// window.png  64 x 64: the dialog frame, cut in nine by its middle lines (the
//             corners and edges of the frame around one middle texel of
//             fill); it is added onto the screen by its negative.
// arrow.png   32 x 32: the cursor, its tip the top-left texel.
// hex.png     128 x 128: four triangles, one per quadrant (closed, open,
//             cleared, focus from the top left, row by row), each a sixth
//             of a hexagon with the centre at the bottom middle and the rim
//             along the top edge.
// Every run writes the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ozSysDevice.h"

namespace {

struct Colour {
    double r, g, b;
};

uint32_t pack(Colour c, double alpha = 1.0) {
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return byte(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

bool write(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    if (!oz_sys_write_png(path.c_str(), uint32_t(width), uint32_t(height), pixels.data())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The frame: a dark blue fill inside a light rounded rim.
std::vector<uint32_t> window_picture() {
    constexpr int kSize = 64;
    const Colour fill{0.07, 0.11, 0.24};
    const Colour rim{0.45, 0.65, 0.95};
    const Colour black{0, 0, 0};
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance inside the rounded square (radius 12) that leaves a
            // margin of 2 texels.
            const double px = x + 0.5, py = y + 0.5;
            const double half = kSize / 2.0 - 2.0, radius = 12.0;
            const double qx = std::abs(px - kSize / 2.0) - (half - radius);
            const double qy = std::abs(py - kSize / 2.0) - (half - radius);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
            const double depth = radius - outside;  // > 0 inside, texels from the edge
            Colour c = black;
            if (depth > 0.0) {
                c = fill;
                // The rim: a line from 1.5 to 4.5 texels inside the edge.
                const double line = smooth(1.0, 2.0, depth) * (1.0 - smooth(4.0, 5.0, depth));
                c = mix(c, rim, line);
                c = mix(black, c, smooth(0.0, 1.0, depth));
            }
            pixels[y * kSize + x] = pack(c);
        }
    }
    return pixels;
}

// The arrow: a white pointer with a blue edge, drawn at 4 x 4 samples a
// texel. Its point is the top-left corner of the picture, which the menu
// draws at the cursor, the point a click lands on.
std::vector<uint32_t> arrow_picture() {
    constexpr int kSize = 32;
    const double polygon[][2] = {{0, 0}, {0, 24}, {6.5, 18}, {11, 28}, {15.5, 26}, {11, 16.5}, {19.5, 16.5}};
    const int n = int(std::size(polygon));
    auto inside = [&](double x, double y) {
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const double xi = polygon[i][0], yi = polygon[i][1], xj = polygon[j][0], yj = polygon[j][1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    // The distance of a point to the outline, for the edge colour.
    auto edge_distance = [&](double x, double y) {
        double best = 1e9;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const double ax = polygon[j][0], ay = polygon[j][1], bx = polygon[i][0], by = polygon[i][1];
            const double dx = bx - ax, dy = by - ay;
            const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
        }
        return best;
    };
    const Colour white{1, 1, 1};
    const Colour edge{0.35, 0.6, 1.0};
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double r = 0, g = 0, b = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4.0, py = y + (sy + 0.5) / 4.0;
                    if (!inside(px, py)) continue;
                    const Colour c = mix(edge, white, smooth(0.8, 1.8, edge_distance(px, py)));
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            }
            pixels[y * kSize + x] = pack({r / 16.0, g / 16.0, b / 16.0});
        }
    }
    return pixels;
}

// The hexagon sixths: rings from the centre (bottom) to the rim (top).
std::vector<uint32_t> hex_picture() {
    constexpr int kSize = 128, kQuarter = kSize / 2;
    const struct {
        Colour body, rim;
    } states[4] = {
        {{0.16, 0.16, 0.2}, {0.38, 0.38, 0.45}},  // closed
        {{0.1, 0.26, 0.55}, {0.4, 0.7, 1.0}},     // open
        {{0.08, 0.4, 0.2}, {0.5, 1.0, 0.6}},      // cleared
        {{0.55, 0.25, 0.05}, {1.0, 0.7, 0.3}},    // focus
    };
    const Colour black{0, 0, 0};
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const int left = (quadrant % 2) * kQuarter, top = (quadrant / 2) * kQuarter;
        for (int y = 0; y < kQuarter; ++y) {
            // 0 at the centre of the hexagon, 1 at its rim.
            const double t = (kQuarter - (y + 0.5)) / kQuarter;
            Colour c = mix(black, states[quadrant].body, 0.45 + 0.55 * t);
            c = mix(c, black, smooth(0.78, 0.8, t) * (1.0 - smooth(0.84, 0.86, t)));
            c = mix(c, states[quadrant].rim, smooth(0.85, 0.88, t) * (1.0 - smooth(0.95, 0.99, t)));
            for (int x = 0; x < kQuarter; ++x) pixels[(top + y) * kSize + left + x] = pack(c);
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oz_make_menu_art <directory>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "menu";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s\n", folder.string().c_str());
        return 1;
    }
    bool ok = write((folder / "window.png").string(), 64, 64, window_picture());
    ok = write((folder / "arrow.png").string(), 32, 32, arrow_picture()) && ok;
    ok = write((folder / "hex.png").string(), 128, 128, hex_picture()) && ok;
    return ok ? 0 : 1;
}
