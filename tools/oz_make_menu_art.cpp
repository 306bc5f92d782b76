// Draws the pictures of the sample data set's menu:
//
//   oz_make_menu_art <directory>     writes <directory>/menu/window.png,
//                                    arrow.png and hex.png
//
// window.png  64 x 64: the dialog frame, cut in nine by its middle lines (the
//             corners and edges of the frame around one middle texel of
//             fill); it is added onto the screen by its negative.
// arrow.png   32 x 32: the cursor, its tip at the top-left corner.
// hex.png     128 x 128: four triangles, one per quadrant (closed, open,
//             cleared, focus from the top left, row by row), each a sixth
//             of a hexagon with the centre at the bottom middle and the rim
//             along the top edge.
// canvas.png  1024 x 768: the title picture behind the main menu, drawn
//             across the screen: a jet climbing out of a dusk over ranges
//             of mountains, its contrails behind it, and the game's name in
//             the bottom right; dark on the left, where the menu's texts
//             are added onto it.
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
// texel.
std::vector<uint32_t> arrow_picture() {
    constexpr int kSize = 32;
    const double polygon[][2] = {{1, 1}, {1, 25}, {7.5, 19}, {12, 29}, {16.5, 27}, {12, 17.5}, {20.5, 17.5}};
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

// ---- the title picture ----

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b9u ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h;
}

// Smooth noise along one line, -1 .. 1, with lattice points `scale` apart.
double line_noise(double x, double scale, uint32_t seed) {
    const double f = x / scale, i = std::floor(f), t = f - i;
    auto at = [&](double k) { return double(hash(int32_t(k), 0, seed) & 0xffff) / 32767.5 - 1.0; };
    const double u = t * t * (3.0 - 2.0 * t);
    return at(i) + (at(i + 1) - at(i)) * u;
}

double ridge_line(double x, uint32_t seed) {
    double sum = 0.0, weight = 1.0, scale = 260.0;
    for (int k = 0; k < 5; ++k) {
        sum += weight * line_noise(x, scale, seed + uint32_t(k) * 31u);
        weight *= 0.5;
        scale *= 0.5;
    }
    return sum;
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
    const double t = length > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The letters of the name as strokes on a grid of 5 x 7 points (x 0..4 to
// the right, y 0..6 downwards), as the HUD font draws them.
const char* letter_strokes(char c) {
    switch (c) {
    case 'A': return "0,6 0,2 2,0 4,2 4,6|0,4 4,4";
    case 'B': return "0,0 0,6 3,6 4,5 4,4 3,3 0,3|0,0 3,0 4,1 4,2 3,3";
    case 'E': return "4,0 0,0 0,6 4,6|0,3 3,3";
    case 'L': return "0,0 0,6 4,6";
    case 'N': return "0,6 0,0 4,6 4,0";
    case 'O': return "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0";
    case 'R': return "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6";
    case 'T': return "0,0 4,0|2,0 2,6";
    case 'V': return "0,0 2,6 4,0";
    default: return "";
    }
}

struct Segment {
    double ax, ay, bx, by;
};

// The strokes of a word whose letters are `unit` pixels a grid step, from
// (left, top), a letter every 6 steps.
std::vector<Segment> word_segments(const char* word, double left, double top, double unit) {
    std::vector<Segment> segments;
    for (int k = 0; word[k]; ++k) {
        const char* p = letter_strokes(word[k]);
        double lx = 0, ly = 0;
        bool first = true;
        while (*p) {
            if (*p == '|') {
                first = true;
                ++p;
                continue;
            }
            int x = 0, y = 0, used = 0;
            if (std::sscanf(p, "%d,%d%n", &x, &y, &used) != 2) break;
            p += used;
            while (*p == ' ') ++p;
            const double px = left + (k * 6 + x) * unit, py = top + y * unit;
            if (!first) segments.push_back({lx, ly, px, py});
            lx = px;
            ly = py;
            first = false;
        }
    }
    return segments;
}

std::vector<uint32_t> canvas_picture() {
    constexpr int kWidth = 1024, kHeight = 768;
    const double horizon = 0.78 * kHeight;
    const Colour night{0.015, 0.02, 0.07}, dusk{0.16, 0.09, 0.2}, glow{0.85, 0.42, 0.2}, gold{1.0, 0.78, 0.45};
    const Colour far_range{0.16, 0.1, 0.2}, near_range{0.06, 0.04, 0.09}, ground{0.02, 0.02, 0.04};
    const double sun_x = 0.74 * kWidth, sun_y = horizon - 10.0;
    // The jet: an arrowhead climbing to the upper right, its contrails
    // running back from its wing tips.
    const double jet_x = 0.7 * kWidth, jet_y = 0.3 * kHeight, heading = -0.5, span = 80.0;
    const double hc = std::cos(heading), hs = std::sin(heading);
    auto to_screen = [&](double along, double side, double* x, double* y) {
        *x = jet_x + along * hc - side * hs;
        *y = jet_y + along * hs + side * hc;
    };
    const double outline[][2] = {{1.0, 0.0},    {0.25, 0.08}, {-0.2, 0.5},  {-0.35, 0.5},  {-0.3, 0.14},
                                 {-0.55, 0.2},  {-0.62, 0.18}, {-0.55, 0.0}, {-0.62, -0.18}, {-0.55, -0.2},
                                 {-0.3, -0.14}, {-0.35, -0.5}, {-0.2, -0.5}, {0.25, -0.08}};
    const int corners = int(std::size(outline));
    double jet[std::size(outline)][2];
    for (int i = 0; i < corners; ++i) to_screen(outline[i][0] * span, outline[i][1] * span, &jet[i][0], &jet[i][1]);
    auto in_jet = [&](double x, double y) {
        bool in = false;
        for (int i = 0, j = corners - 1; i < corners; j = i++) {
            if ((jet[i][1] > y) != (jet[j][1] > y) &&
                x < (jet[j][0] - jet[i][0]) * (y - jet[i][1]) / (jet[j][1] - jet[i][1]) + jet[i][0])
                in = !in;
        }
        return in;
    };
    Segment trails[2];
    for (int side = 0; side < 2; ++side) {
        double ax, ay, bx, by;
        to_screen(-0.28 * span, (side ? 0.5 : -0.5) * span, &ax, &ay);
        to_screen(-11.0 * span, (side ? 0.9 : -0.9) * span, &bx, &by);
        trails[side] = {ax, ay, bx, by};
    }
    // The name, 9 pixels a grid step.
    const double unit = 9.0;
    const std::vector<Segment> name = word_segments("BRENVOLTA", kWidth - 60.0 - 53.0 * unit, 0.86 * kHeight, unit);

    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // The sky from night at the top to the glow above the horizon,
            // brighter towards the sun.
            const double up = std::clamp(py / horizon, 0.0, 1.0);
            Colour c = mix(night, dusk, smooth(0.25, 0.8, up));
            const double sun = std::exp(-std::hypot((px - sun_x) / 1.6, py - sun_y) / 150.0);
            c = mix(c, glow, smooth(0.62, 1.0, up) * (0.35 + 0.65 * sun));
            c = mix(c, gold, std::pow(sun, 3.0) * smooth(0.7, 1.0, up));
            // Two ranges of mountains, the nearer one darker and higher.
            const double far_top = horizon - 38.0 - 42.0 * ridge_line(px, 7) - 30.0 * smooth(0.4, 0.9, px / kWidth);
            const double near_top = horizon + 14.0 - 34.0 * (0.7 + ridge_line(px + 4000.0, 11));
            if (py > far_top) c = mix(far_range, c, 0.25 * std::exp(-(py - far_top) / 20.0));
            if (py > near_top) c = mix(near_range, far_range, 0.3 * std::exp(-(py - near_top) / 10.0));
            if (py > horizon + 40.0) c = mix(c, ground, smooth(horizon + 40.0, kHeight, py));
            // The contrails: soft white lines fading behind the jet.
            for (const Segment& t : trails) {
                const double d = segment_distance(px, py, t.ax, t.ay, t.bx, t.by);
                const double along = std::hypot(px - t.ax, py - t.ay) / std::hypot(t.bx - t.ax, t.by - t.ay);
                const double width = 1.5 + 5.0 * along;
                c = mix(c, Colour{0.95, 0.9, 0.88}, 0.75 * (1.0 - along) * (1.0 - smooth(width * 0.4, width, d)));
            }
            // The jet, 3 x 3 samples a pixel near it, lit from below by the
            // glow: steel grey, warmer along its lower edge.
            if (std::hypot(px - jet_x, py - jet_y) < span * 1.2) {
                int hits = 0;
                for (int sy = 0; sy < 3; ++sy)
                    for (int sx = 0; sx < 3; ++sx) hits += in_jet(x + (sx + 0.5) / 3.0, y + (sy + 0.5) / 3.0);
                const double lit = smooth(-0.3 * span, 0.4 * span, py - jet_y);
                c = mix(c, mix(Colour{0.3, 0.32, 0.42}, Colour{0.75, 0.55, 0.45}, lit), hits / 9.0);
            }
            // The name: white strokes with a warm halo.
            double d = 1e9;
            for (const Segment& s : name) d = std::min(d, segment_distance(px, py, s.ax, s.ay, s.bx, s.by));
            c = mix(c, Colour{1.0, 0.6, 0.3}, 0.35 * std::exp(-d / 6.0));
            c = mix(c, Colour{1.0, 0.97, 0.92}, 1.0 - smooth(2.6, 3.6, d));
            pixels[size_t(y) * kWidth + x] = pack(c);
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
    ok = write((folder / "canvas.png").string(), 1024, 768, canvas_picture()) && ok;
    return ok ? 0 : 1;
}
