// Draws the sample data set's effect pictures and writes the records that
// name them:
//
//   oz_make_effects <directory>    writes into <directory>/effect/
//
// effect.txt        the textures and burst stencils every mission includes
// cloud.png         256 x 256, a 2 x 2 atlas: two lit puffs above, their
//                   undersides below (the lit pass keeps the brighter of
//                   puff and sky, the underside darkens by its grey)
// smoke.png         64 x 64, a grey puff on white (the scene is multiplied
//                   by it)
// fire.png          64 x 64, the glow of burning smoke (added)
// contrail.png      32 x 128, the ribbon across, its length downwards (added
//                   by its brightness)
// missile_trail.png 32 x 128, a missile's smoke: a soft band across, short
//                   and fading along its length (added by its brightness)
// corona.png        128 x 128, the sun's glare: the top row at the centre,
//                   the bottom row at the rim
// flame.png, flame_ab.png
//                   32 x 32, an engine flame at military power and with the
//                   afterburner: the end cap in the upper half, the sides
//                   from the nozzle (middle row) to the tip (bottom row)
// sky_zenith.png, sky_glow.png
//                   64 x 256, the sky dome's two layers by height (rows) as
//                   the dome of mission\sky_make.txt maps them: the scene
//                   behind the dome multiplied by the zenith's blue, deeper
//                   upwards, and the glow of the horizon added to it
// marker_*.png      32 x 32, one per marker kind
// explosion.png, fireburst.png, splash.png
//                   256 x 256, 16 frames of 64 x 64 (added)
// dust.png          256 x 256, 16 frames on white (multiplied)
// spark.png         256 x 256, 8 frames of 64 x 128 (added)
// burst_*.txt       the stencil of each burst kind
//
// Every run writes the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ozSysDevice.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

Colour operator*(Colour c, double s) {
    return {c.r * s, c.g * s, c.b * s};
}
Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

uint32_t pack(Colour c) {
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on an integer lattice, smoothly interpolated; the same seed
// always gives the same field.
double lattice(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xffffffu) / double(0xffffff);
}

double noise(double x, double y, uint32_t seed) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Four octaves, 0 .. 1.
double fbm(double x, double y, uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int o = 0; o < 4; ++o) {
        sum += noise(x, y, seed + uint32_t(o) * 101u) * amplitude;
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    Picture(int w, int h, Colour fill = {0, 0, 0}) : width(w), height(h), pixels(size_t(w) * h, pack(fill)) {}
    // Each pixel from its centre in [0, 1) x [0, 1) of the rectangle.
    void paint(int x0, int y0, int w, int h, const std::function<Colour(double, double)>& shade) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y0 + y) * width + (x0 + x)] = pack(shade((x + 0.5) / w, (y + 0.5) / h));
    }
    bool write(const std::filesystem::path& path) const {
        if (!oz_sys_write_png(path.string().c_str(), uint32_t(width), uint32_t(height), pixels.data())) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return false;
        }
        return true;
    }
};

// The distance from the centre of a cell, -1 .. 1 on both axes.
double radius(double u, double v) {
    return std::hypot(u * 2 - 1, v * 2 - 1);
}

// ---- the atmosphere ----

Picture cloud_picture() {
    Picture p(256, 256);
    for (int variant = 0; variant < 2; ++variant) {
        const uint32_t seed = 11u + uint32_t(variant) * 7u;
        // A lumpy round puff, brighter on top and faintly blue below.
        p.paint(variant * 128, 0, 128, 128, [&](double u, double v) {
            const double lump = fbm(u * 4.0, v * 4.0, seed) - 0.5;
            const double edge = 1.0 - smooth(0.45, 0.98, radius(u, v) + 0.45 * lump);
            const double light = 0.82 + 0.18 * (1.0 - v);
            return mix(Colour{0.80, 0.84, 0.92}, Colour{1, 1, 1}, 1.0 - v * 0.6) * (edge * light);
        });
        // Its underside: a soft grey that darkens what is behind it.
        p.paint(variant * 128, 128, 128, 128, [&](double u, double v) {
            const double lump = fbm(u * 3.0, v * 3.0, seed + 3u) - 0.5;
            const double edge = 1.0 - smooth(0.3, 0.95, radius(u, v) + 0.35 * lump);
            return Colour{0.16, 0.16, 0.155} * edge;
        });
    }
    return p;
}

Picture smoke_picture() {
    Picture p(64, 64);
    p.paint(0, 0, 64, 64, [](double u, double v) {
        const double lump = fbm(u * 5.0, v * 5.0, 29u) - 0.5;
        const double edge = 1.0 - smooth(0.25, 0.95, radius(u, v) + 0.4 * lump);
        const double dark = 0.62 * edge;
        return Colour{1.0 - dark, 1.0 - dark * 1.02, 1.0 - dark * 1.05};
    });
    return p;
}

Picture fire_picture() {
    Picture p(64, 64);
    p.paint(0, 0, 64, 64, [](double u, double v) {
        const double r = radius(u, v);
        const double glow = std::exp(-r * r * 5.0) * (1.0 - smooth(0.8, 1.0, r));
        const double core = std::exp(-r * r * 18.0);
        return Colour{1.0, 0.48, 0.12} * glow + Colour{0.6, 0.5, 0.3} * core;
    });
    return p;
}

Picture contrail_picture() {
    // One ribbon spans the two lines behind the wing tips: a line along each
    // edge, clear between them.
    Picture p(32, 128);
    p.paint(0, 0, 32, 128, [](double u, double v) {
        const double edge = std::min(u, 1.0 - u);
        const double across = std::exp(-std::pow((edge - 0.1) / 0.05, 2.0));
        const double grow = smooth(0.0, 0.004, v);
        const double fade = 1.0 - smooth(0.3, 1.0, v);
        const double grain = 0.9 + 0.1 * noise(u * 6.0, v * 40.0, 41u);
        const double b = 0.6 * across * grow * fade * grain;
        return Colour{b, b, b * 1.02};
    });
    return p;
}

Picture missile_trail_picture() {
    // The smoke runs down the middle of the ribbon (which is as wide as the
    // missile's burst and widens behind it) and thins out within a few
    // seconds of flight behind the missile.
    Picture p(32, 128);
    p.paint(0, 0, 32, 128, [](double u, double v) {
        const double across = std::exp(-std::pow((u - 0.5) / 0.13, 2.0));
        const double grow = smooth(0.0, 0.01, v);
        const double fade = 1.0 - smooth(0.04, 0.3, v);
        const double grain = 0.85 + 0.15 * noise(u * 5.0, v * 60.0, 43u);
        const double b = 0.8 * across * grow * fade * grain;
        return Colour{b, b * 0.98, b * 0.95};
    });
    return p;
}

Picture corona_picture() {
    Picture p(128, 128);
    p.paint(0, 0, 128, 128, [](double u, double v) {
        const double core = v < 0.012 ? 1.0 : std::exp(-(v - 0.012) * 60.0);
        const double halo = 0.14 * std::exp(-v * 6.0);
        // Faint rays: each sector of the disc sweeps u once.
        const double rays = 0.06 * (0.5 + 0.5 * std::cos(u * 2.0 * kPi)) * std::exp(-v * 10.0);
        const double b = std::min(1.0, core + halo + rays) * (1.0 - smooth(0.85, 1.0, v));
        return Colour{b, b, b * 0.96};
    });
    return p;
}

// The sky dome (mission\sky_make.txt): 1200 m round at the horizon, which
// lies at the height of the player, rising to a cap 150 m round 1100 m
// above, its texture (of division 64) mapped down its height with the
// horizon at the middle row. The elevation above the horizon of the dome
// at a texture row v (0 at the top, 1 at the bottom), in degrees; 0 for
// the rows of the lower half.
double sky_elevation(double v) {
    const double b = 1200.0, c = 150.0, s = 1100.0, m = 64.0;
    const double half = s / (m - 2.0) * m;
    const double y = std::min(s, half - v * 2.0 * half);
    if (y <= 0.0) return 0.0;
    return std::atan2(y, b - (b - c) * y / s) * 180.0 / kPi;
}

// What the scene behind the dome is multiplied by: nothing at the horizon,
// a deeper blue upwards.
Picture sky_zenith_picture() {
    Picture p(64, 256);
    const Colour deep{0.46, 0.62, 0.94};
    p.paint(0, 0, 64, 256, [&](double, double v) {
        const double t = std::pow(smooth(0.0, 70.0, sky_elevation(v)), 0.7);
        return mix(Colour{1.0, 1.0, 1.0}, deep, t);
    });
    return p;
}

// What is added to it: a bright band along the horizon, rising from
// nothing at the horizon itself (the ground below keeps the haze) to its
// brightest two degrees up and gone some twenty degrees up.
Picture sky_glow_picture() {
    Picture p(64, 256);
    p.paint(0, 0, 64, 256, [&](double, double v) {
        const double t = sky_elevation(v) / 2.0;
        return Colour{0.26, 0.26, 0.23} * (t * std::exp(1.0 - t) * 0.6 + 0.4 * (1.0 - std::exp(-t)) * std::exp(-t / 4.0));
    });
    return p;
}

Picture flame_picture(bool afterburner) {
    Picture p(32, 32);
    const Colour orange{1.0, 0.5, 0.15};
    const Colour hot = afterburner ? Colour{0.75, 0.85, 1.0} : Colour{1.0, 0.8, 0.45};
    const double strength = afterburner ? 0.9 : 0.35;
    // The end cap seen from behind: hot in the middle of the nozzle. Its
    // first row stays dim, for the tip samples it when the texture wraps.
    p.paint(0, 0, 32, 16, [&](double, double v) {
        const double t = v;  // 0 at the centre, 1 at the rim
        const double first = smooth(0.0, 0.12, v);
        return mix(hot, orange, t) * (strength * (1.0 - 0.5 * t) * first);
    });
    // The sides from the nozzle back to the tip (black at the tip), with
    // shock diamonds when the afterburner is lit.
    p.paint(0, 16, 32, 16, [&](double u, double v) {
        const double s = v;
        double b = std::pow(std::max(0.0, 1.0 - s * 1.08), afterburner ? 1.2 : 1.8);
        if (afterburner) b *= 0.8 + 0.2 * std::cos(s * 5.0 * kPi);
        b *= 0.85 + 0.15 * std::cos((u - 0.5) * 2.0 * kPi);
        return mix(hot, orange, std::min(1.0, s * 1.6)) * (b * strength);
    });
    return p;
}

// ---- markers ----

// A marker: the outline of `inside` (true inside the shape's stroke) drawn
// at 4 x 4 samples a texel in the colour.
Picture marker_picture(Colour colour, const std::function<bool(double, double)>& stroke) {
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // -1 .. 1 over the picture.
                    const double px = (x + (sx + 0.5) / 4.0) / 16.0 - 1.0;
                    const double py = (y + (sy + 0.5) / 4.0) / 16.0 - 1.0;
                    if (stroke(px, py)) ++hits;
                }
            p.pixels[size_t(y) * 32 + x] = pack(colour * (hits / 16.0));
        }
    }
    return p;
}

constexpr double kLine = 0.09;  // half the stroke width

bool near_value(double value, double target) {
    return std::abs(value - target) <= kLine;
}

// Corner brackets of a square of half edge 0.8.
bool brackets(double x, double y) {
    const double ax = std::abs(x), ay = std::abs(y);
    const bool arm_x = ax >= 0.4 && ax <= 0.8 + kLine;
    const bool arm_y = ay >= 0.4 && ay <= 0.8 + kLine;
    return (near_value(ay, 0.8) && arm_x) || (near_value(ax, 0.8) && arm_y);
}
bool diamond(double x, double y, double size) {
    return near_value(std::abs(x) + std::abs(y), size);
}
bool circle(double x, double y, double size) {
    return near_value(std::hypot(x, y), size);
}
bool dot(double x, double y) {
    return std::hypot(x, y) <= 0.14;
}
bool triangle(double x, double y, bool filled) {
    // Apex up at (0, -0.7), base at y = 0.5.
    const double edge = std::abs(x) * 1.2 / 0.7 - 0.7;
    const bool inside = y <= 0.5 && y >= edge;
    if (filled) return inside;
    return inside && !(y <= 0.5 - 2 * kLine && y >= edge + 2.4 * kLine);
}
bool ticks(double x, double y) {
    const double ax = std::abs(x), ay = std::abs(y);
    return (ax <= kLine && ay >= 0.55 && ay <= 0.95) || (ay <= kLine && ax >= 0.55 && ax <= 0.95);
}

struct Marker {
    const char* keyword;
    const char* file;
    int number;
    Colour colour;
    std::function<bool(double, double)> stroke;
};

std::vector<Marker> markers() {
    const Colour green{0.3, 1.0, 0.4}, yellow{1.0, 0.95, 0.3}, red{1.0, 0.3, 0.25};
    return {
        {"@surface_importance", "marker_surface_importance", 16, green, brackets},
        {"@surface_enemy", "marker_surface_enemy", 16, yellow, brackets},
        {"@surface_target", "marker_surface_target", 16, red, brackets},
        {"@friend", "marker_friend", 16, green, [](double x, double y) { return diamond(x, y, 0.8); }},
        {"@enemy", "marker_enemy", 16, yellow, [](double x, double y) { return diamond(x, y, 0.8); }},
        {"@target", "marker_target", 16, red, [](double x, double y) { return diamond(x, y, 0.8); }},
        {"@watched_surface_enemy", "marker_watched_surface_enemy", 16, yellow,
         [](double x, double y) { return brackets(x, y) || dot(x, y); }},
        {"@watched_surface_target", "marker_watched_surface_target", 16, red,
         [](double x, double y) { return brackets(x, y) || dot(x, y); }},
        {"@watched_enemy", "marker_watched_enemy", 16, yellow,
         [](double x, double y) { return diamond(x, y, 0.8) || diamond(x, y, 0.45); }},
        {"@watched_target", "marker_watched_target", 16, red,
         [](double x, double y) { return diamond(x, y, 0.8) || diamond(x, y, 0.45); }},
        {"@friend_missile", "marker_friend_missile", 8, green,
         [](double x, double y) { return triangle(x, y, false); }},
        {"@enemy_missile", "marker_enemy_missile", 8, yellow, [](double x, double y) { return triangle(x, y, false); }},
        {"@locked_missile", "marker_locked_missile", 10, red, [](double x, double y) { return triangle(x, y, true); }},
        {"@danger_missile", "marker_danger_missile", 10, red,
         [](double x, double y) { return triangle(x, y, true) || circle(x, y, 0.85); }},
        {"@locked", "marker_locked", 20, red,
         [](double x, double y) { return (near_value(std::max(std::abs(x), std::abs(y)), 0.7)) || ticks(x, y); }},
        {"@horming", "marker_horming", 20, red, [](double x, double y) { return circle(x, y, 0.75) || ticks(x, y); }},
        {"@sight", "marker_sight", 20, red,
         [](double x, double y) { return circle(x, y, 0.6) || dot(x, y) || ticks(x, y); }},
    };
}

// ---- bursts ----

// A sheet of frames of w x h in a 256 x 256 picture, row by row; each
// frame's edge texels stay empty so that neighbours never bleed in.
Picture frames(int w, int h, int count, Colour fill, const std::function<Colour(double, double, double)>& shade) {
    Picture p(256, 256, fill);
    const int columns = 256 / w;
    for (int f = 0; f < count; ++f) {
        const double t = count > 1 ? double(f) / (count - 1) : 0.0;
        const int x0 = (f % columns) * w, y0 = (f / columns) * h;
        p.paint(x0 + 1, y0 + 1, w - 2, h - 2, [&](double u, double v) { return shade(t, u, v); });
    }
    return p;
}

Picture explosion_picture() {
    return frames(64, 64, 16, {0, 0, 0}, [](double t, double u, double v) {
        // A fireball that swells, cools from white through orange to red and
        // fades.
        const double grow = 0.5 + 0.5 * (1.0 - (1.0 - t) * (1.0 - t));
        const double lump = fbm(u * 5.0 + t * 2.0, v * 5.0, 53u) - 0.5;
        const double r = radius(u, v) / grow + 0.55 * lump;
        const double body = 1.0 - smooth(0.5, 0.95, r);
        const double heat = std::pow(1.0 - t, 1.5) * (1.0 - smooth(0.0, 0.8, r));
        const Colour c = mix(Colour{0.95, 0.3, 0.06}, Colour{1.0, 0.9, 0.55}, std::min(1.0, heat * 1.6));
        return c * (body * std::pow(1.0 - t, 0.8) * 1.2) + Colour{1, 1, 0.9} * (heat * heat * 0.5);
    });
}

Picture fireburst_picture() {
    return frames(64, 64, 16, {0, 0, 0}, [](double t, double u, double v) {
        // Tongues of flame licking up from the bottom middle, dying down.
        const double rise = 1.0 - v;
        const double sway = fbm(rise * 3.0 - t * 5.0, t * 3.0, 61u) - 0.5;
        const double x = (u - 0.5) * 2.0 + 0.5 * sway * rise;
        const double width = 0.6 * std::pow(1.0 - rise, 0.7) + 0.04;
        const double tongues = fbm(u * 7.0, rise * 3.0 - t * 8.0, 67u);
        const double shape = std::exp(-(x * x) / (width * width) * 2.0) * smooth(0.0, 0.1, rise) *
                             (1.0 - smooth(0.35, 0.9, rise + 0.45 * (tongues - 0.5)));
        const Colour c = mix(Colour{1.0, 0.3, 0.04}, Colour{1.0, 0.85, 0.4}, std::pow(1.0 - rise, 1.5));
        return c * (shape * 1.3 * (1.0 - t * 0.8));
    });
}

Picture splash_picture() {
    return frames(64, 64, 16, {0, 0, 0}, [](double t, double u, double v) {
        // A fan of spray thrown up from the water, widening as it falls back.
        const double x = (u - 0.5) * 2.0;
        const double height = 1.0 - v;  // 0 at the water
        const double top = 0.25 + 0.7 * std::sin(std::min(1.0, t * 1.6) * kPi * 0.5) * (1.0 - 0.35 * t);
        const double width = 0.12 + 0.25 * t + 0.45 * (height / top) * (0.3 + t);
        const double column =
            std::exp(-(x * x) / (width * width)) * (1.0 - smooth(top * 0.55, top, height)) * smooth(0.0, 0.05, height);
        const double drops = fbm(x * 6.0 + 10.0, height * 7.0 - t * 4.0, 71u);
        const double b = column * (0.35 + 0.65 * smooth(0.4, 0.7, drops)) * std::pow(1.0 - t, 0.9) * 1.2;
        return Colour{0.85, 0.93, 1.0} * b;
    });
}

Picture dust_picture() {
    return frames(64, 64, 16, {1, 1, 1}, [](double t, double u, double v) {
        const double grow = 0.35 + 0.65 * t;
        const double lump = fbm(u * 4.0, v * 4.0 + t, 83u) - 0.5;
        const double r = std::hypot((u - 0.5) * 2.0, (v - 0.65) * 2.4) / grow + 0.45 * lump;
        const double dark = 0.6 * (1.0 - smooth(0.5, 1.0, r)) * (1.0 - t * 0.85);
        return Colour{1.0 - dark * 0.75, 1.0 - dark * 0.85, 1.0 - dark};
    });
}

Picture spark_picture() {
    return frames(64, 128, 8, {0, 0, 0}, [](double t, double u, double v) {
        // A flash with four rays, over in a quarter of a second.
        const double x = (u - 0.5) * 2.0, y = (v - 0.5) * 4.0;
        const double r = std::hypot(x, y * 0.5);
        const double size = 0.5 + 0.5 * t;
        const double core = std::exp(-r * r / (size * size * 0.15));
        const double rays = std::exp(-std::abs(x) * 10.0) * std::exp(-std::abs(y) * 0.9 / size) +
                            std::exp(-std::abs(y) * 6.0) * std::exp(-std::abs(x) * 1.8 / size);
        const double b = (core + 0.9 * rays) * (1.0 - t) * (1.0 - t) * 1.3;
        return Colour{1.0, 0.9, 0.6} * b;
    });
}

struct Burst {
    const char* keyword;
    const char* file;
    const char* picture;
    int width, height;
    const char* mode;
};

const Burst kBursts[] = {
    {"@first_burst", "burst_first", "spark", 64, 128, "@z_buffer_bright"},
    {"@final_burst", "burst_final", "explosion", 64, 64, "@z_buffer_bright"},
    {"@air_burst", "burst_air", "explosion", 64, 64, "@z_buffer_bright"},
    {"@missile_burst", "burst_missile", "explosion", 64, 64, "@z_buffer_bright"},
    {"@fire_burst", "burst_fire", "fireburst", 64, 64, "@z_buffer_bright"},
    {"@water_burst", "burst_water", "splash", 64, 64, "@z_buffer_bright"},
    {"@sand_burst", "burst_sand", "dust", 64, 64, "@z_buffer_white_back"},
    {"@wood_burst", "burst_wood", "dust", 64, 64, "@z_buffer_white_back"},
    {"@default_burst", "burst_default", "explosion", 64, 64, "@z_buffer_bright"},
};

bool write_text(const std::filesystem::path& path, const std::string& text) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oz_make_effects <directory>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "effect";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s\n", folder.string().c_str());
        return 1;
    }
    bool ok = cloud_picture().write(folder / "cloud.png");
    ok = smoke_picture().write(folder / "smoke.png") && ok;
    ok = fire_picture().write(folder / "fire.png") && ok;
    ok = contrail_picture().write(folder / "contrail.png") && ok;
    ok = missile_trail_picture().write(folder / "missile_trail.png") && ok;
    ok = corona_picture().write(folder / "corona.png") && ok;
    ok = sky_zenith_picture().write(folder / "sky_zenith.png") && ok;
    ok = sky_glow_picture().write(folder / "sky_glow.png") && ok;
    ok = flame_picture(false).write(folder / "flame.png") && ok;
    ok = flame_picture(true).write(folder / "flame_ab.png") && ok;
    ok = explosion_picture().write(folder / "explosion.png") && ok;
    ok = fireburst_picture().write(folder / "fireburst.png") && ok;
    ok = splash_picture().write(folder / "splash.png") && ok;
    ok = dust_picture().write(folder / "dust.png") && ok;
    ok = spark_picture().write(folder / "spark.png") && ok;

    std::string list =
        "# The effects of the sample data set, included by every mission: the\n"
        "# sun's glare, the sky dome's layers, the clouds, smoke and its fire,\n"
        "# contrails, engine flames, the markers of every kind and the stencils\n"
        "# of the bursts. Written by oz_make_effects.\n"
        "texture:\t@corona\t128\teffect\\corona.png\n"
        "texture:\tSKY_ZENITH\t64\teffect\\sky_zenith.png\n"
        "texture:\tSKY_GLOW\t64\teffect\\sky_glow.png\n"
        "texture:\t@cloud\t256\teffect\\cloud.png\n"
        "texture:\t@fire\t64\teffect\\fire.png\n"
        "texture:\tSMOKE\t64\teffect\\smoke.png\n"
        "texture:\tCONTRAIL\t32\teffect\\contrail.png\n"
        "texture:\tMISSILE_TRAIL\t32\teffect\\missile_trail.png\n"
        "texture:\tJET_FLAME\t32\teffect\\flame.png\n"
        "texture:\tJET_AB_FLAME\t32\teffect\\flame_ab.png\n";
    for (const Marker& m : markers()) {
        ok = marker_picture(m.colour, m.stroke).write(folder / (std::string(m.file) + ".png")) && ok;
        list +=
            "texture:\t" + std::string(m.keyword) + "\t" + std::to_string(m.number) + "\teffect\\" + m.file + ".png\n";
    }
    for (const Burst& b : kBursts) {
        const std::string record = "# The stencil of a burst kind, written by oz_make_effects.\nstencil:\t" +
                                   std::string(b.keyword) + " 256\t" + std::to_string(b.width) + " " +
                                   std::to_string(b.height) + " \t0\t" + b.mode + " effect\\" + b.picture + ".png\n";
        ok = write_text(folder / (std::string(b.file) + ".txt"), record) && ok;
        list += "stencil_filename: effect\\" + std::string(b.file) + ".txt\n";
    }
    ok = write_text(folder / "effect.txt", list) && ok;
    return ok ? 0 : 1;
}
