// Makes the terrains of the sample data set from their seeds:
//
//   oz_make_terrain <directory>      writes into <directory>/terrain/
//
// Every terrain is 256 x 256 grid points 200 m apart around the origin
// (51.2 km a side) in four height files, and its topography file. Their
// shapes are laid out in units of 100 m (the "hectometres" below).
// island_<x>_<z>_128x128.bin and island.txt: an island of 24 km across:
//         a plain at sea level about (0, 2000), hills to the south, two
//         ridges to the north with a river valley winding between them,
//         and the sea all round (seed 1).
// ridge_<x>_<z>_128x128.bin and ridge.txt: a long valley running north
//         between two mountain ranges, with a lake in its middle and side
//         valleys (seed 2).
// mesa_<x>_<z>_128x128.bin and mesa.txt: a high desert of flat-topped
//         mesas with a canyon winding east-west north of a wide flat
//         ground at the origin (seed 3).
// land.png 256 x 256: the texture of the island and the valley. Its rows
//         are heights (snow at the top, then rock, forest and grass down to
//         the water line at row 0.8, then the sea from shallow to deep);
//         its columns the way a slope faces (flat ground and slopes facing
//         north on the right, bright; slopes facing south on the left,
//         dark), with darker bands every 4 rows (about 50 m of height) like
//         contour lines.
// desert.png 256 x 256: the desert's texture, laid out the same way
//         (pale rock on the heights, red-brown cliffs, ochre and sand), its
//         bands every 8 rows (about 40 m of the mesas' height).
//
// Height files are rows of signed 16-bit little-endian samples, the row of
// the largest grid z first, each row from the smallest grid x. Every run
// writes the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ozSysDevice.h"

namespace {

constexpr int kSide = 256;       // grid points per side of a terrain
constexpr int kFirst = -128;     // the grid index of its first column and row
constexpr int kFile = 128;       // grid points per side of one height file
constexpr double kStep = 2.0;    // hectometres between grid points
constexpr int kTexture = 256;    // texels per side of the texture
constexpr double kWaterLine = 0.8;
constexpr double kPi = 3.14159265358979323846;

// ---- noise ----

uint32_t hash(int32_t x, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b9u ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(z) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// A value in -1 .. 1 at every lattice point.
double lattice(int32_t x, int32_t z, uint32_t seed) {
    return double(hash(x, z, seed) & 0xffffff) / double(0x7fffff) - 1.0;
}

double fade(double t) { return t * t * (3.0 - 2.0 * t); }

// Smooth value noise with lattice points `scale` grid points apart.
double noise(double x, double z, double scale, uint32_t seed) {
    const double fx = x / scale, fz = z / scale;
    const double ix = std::floor(fx), iz = std::floor(fz);
    const double tx = fade(fx - ix), tz = fade(fz - iz);
    const int32_t x0 = int32_t(ix), z0 = int32_t(iz);
    const double a = lattice(x0, z0, seed), b = lattice(x0 + 1, z0, seed);
    const double c = lattice(x0, z0 + 1, seed), d = lattice(x0 + 1, z0 + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

// Octaves of noise, each half the size and half the strength: -1 .. 1.
double fractal(double x, double z, double scale, int octaves, uint32_t seed) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int k = 0; k < octaves; ++k) {
        sum += weight * noise(x, z, scale, seed + uint32_t(k) * 1013u);
        total += weight;
        weight *= 0.5;
        scale *= 0.5;
    }
    return sum / total;
}

// Sharp crests where the noise crosses zero: 0 .. 1.
double ridged(double x, double z, double scale, int octaves, uint32_t seed) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int k = 0; k < octaves; ++k) {
        const double n = 1.0 - std::fabs(noise(x, z, scale, seed + uint32_t(k) * 7919u));
        sum += weight * n * n;
        total += weight;
        weight *= 0.5;
        scale *= 0.5;
    }
    return sum / total;
}

double smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// ---- the terrains, in metres at (i, j) hectometres ----

double island(double i, double j) {
    constexpr uint32_t kSeed = 1;
    // The coast: the island fills the square but for a ragged rim of sea.
    const double r = std::hypot(double(i), double(j - 10)) + 12.0 * fractal(i, j, 40.0, 3, kSeed + 50);
    const double land = smooth(122.0, 96.0, r);
    // Rolling hills everywhere, ridges in the north.
    double h = 120.0 + 380.0 * (0.5 + 0.5 * fractal(i, j, 48.0, 5, kSeed));
    const double north = smooth(45.0, 80.0, double(j));
    h += north * 2100.0 * ridged(i, j, 70.0, 4, kSeed + 100);
    // A river valley winding north out of the plain between the ridges.
    const double river = 14.0 * std::sin(j / 17.0) + 6.0 * fractal(0, j, 30.0, 2, kSeed + 200);
    const double valley = smooth(4.0, 22.0, std::fabs(i - river));
    if (j > 20) h = 15.0 + (h - 15.0) * (0.15 + 0.85 * valley);
    // The plain at sea level about (0, 2000).
    const double plain = smooth(32.0, 50.0, std::hypot(double(i), double(j - 20)));
    h *= plain;
    // Down to the sea floor off the coast.
    return h * land + (1.0 - land) * (-150.0 - 40.0 * (0.5 + 0.5 * fractal(i, j, 20.0, 2, kSeed + 300)));
}

double ridge(double i, double j) {
    constexpr uint32_t kSeed = 2;
    // The valley floor winds gently north; the ranges rise either side.
    const double axis = 10.0 * std::sin(j / 37.0) + 5.0 * fractal(0, j, 25.0, 2, kSeed + 10);
    const double across = std::fabs(i - axis);
    const double walls = smooth(8.0, 45.0, across);
    double h = 80.0 + 60.0 * fractal(i, j, 20.0, 3, kSeed);
    h += walls * (900.0 + 1500.0 * ridged(i, j, 55.0, 4, kSeed + 20));
    // Side valleys cut into the ranges every few kilometres.
    const double side = std::fabs(std::sin((j + 7.0 * fractal(i, j, 30.0, 2, kSeed + 30)) / 14.0));
    h -= walls * 700.0 * smooth(0.35, 0.0, side) * smooth(90.0, 30.0, across);
    // A lake in the middle of the valley.
    const double lake = smooth(14.0, 6.0, std::hypot(across, (j - 30) * 0.45));
    h = h * (1.0 - lake) - 40.0 * lake;
    return std::max(h, -120.0);
}

double mesa(double i, double j) {
    constexpr uint32_t kSeed = 3;
    // The desert floor, gently rolling about 250 m.
    double h = 230.0 + 70.0 * (0.5 + 0.5 * fractal(i, j, 60.0, 4, kSeed));
    // Flat-topped mesas with steep sides where a slow noise passes its
    // threshold, some of them higher still.
    const double m = fractal(i, j, 55.0, 4, kSeed + 10);
    h += smooth(0.08, 0.16, m) * (380.0 + 60.0 * fractal(i, j, 25.0, 2, kSeed + 20));
    h += smooth(0.38, 0.44, m) * 260.0;
    // A canyon winding east-west 6 km north of the flat ground.
    const double axis = 60.0 + 14.0 * std::sin(i / 23.0) + 6.0 * fractal(i, 0, 30.0, 2, kSeed + 30);
    const double walls = smooth(2.5, 8.0, std::fabs(j - axis));
    h = 120.0 + (h - 120.0) * walls;
    // The wide flat ground of the base at 260 m about the origin.
    const double ground = smooth(26.0, 42.0, std::hypot(i, j));
    return 260.0 + (h - 260.0) * ground;
}

int16_t sample(double metres) { return int16_t(std::clamp(std::lround(metres), -32768L, 32767L)); }

bool write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The four height files of a terrain and its topography file.
bool write_terrain(const std::string& folder, const char* stem, double (*height)(double, double),
                   const char* field, const char* comment) {
    std::string list;
    for (int fz = kFirst; fz < kFirst + kSide; fz += kFile) {
        for (int fx = kFirst; fx < kFirst + kSide; fx += kFile) {
            std::string bytes;
            for (int j = fz + kFile - 1; j >= fz; --j) {
                for (int i = fx; i < fx + kFile; ++i) {
                    const uint16_t s = uint16_t(sample(height(i * kStep, j * kStep)));
                    bytes += char(s & 0xff);
                    bytes += char(s >> 8);
                }
            }
            const std::string name = std::string(stem) + "_" + std::to_string(fx) + "_" + std::to_string(fz) + "_" +
                                     std::to_string(kFile) + "x" + std::to_string(kFile) + ".bin";
            if (!write_file(folder + "/" + name, bytes)) return false;
            list += "\tterrain\\" + name + "\n";
        }
    }
    std::string text = std::string("# ") + comment +
                       "\n# Written by oz_make_terrain (the target sample_terrain).\n"
                       "field:\t" + field + "\n"
                       "texture_name: LAND\n"
                       "texture_division: 256\n"
                       "water_line: 0.8\n"
                       "topography_center:\t0 0 0\n"
                       "topography_array: 4\n" + list;
    return write_file(folder + "/" + stem + ".txt", text);
}

struct Colour {
    double r, g, b;
};
Colour mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The colour of a texture row above the water line, by how far down it
// lies from the top altitude (0) to sea level (1).
using Palette = Colour (*)(double down);

Colour green_land(double down) {
    const Colour snow{0.93, 0.94, 0.97}, rock{0.52, 0.47, 0.42}, forest{0.20, 0.34, 0.17}, grass{0.38, 0.55, 0.24};
    if (down < 0.14) return mix(snow, rock, smooth(0.10, 0.14, down));
    if (down < 0.45) return mix(rock, forest, smooth(0.30, 0.45, down));
    return mix(forest, grass, smooth(0.55, 0.95, down));
}

Colour desert(double down) {
    const Colour pale{0.78, 0.70, 0.60}, cliff{0.62, 0.33, 0.20}, ochre{0.78, 0.55, 0.30}, sand{0.86, 0.74, 0.52};
    const Colour floor{0.66, 0.52, 0.36};
    if (down < 0.2) return mix(pale, cliff, smooth(0.08, 0.2, down));
    if (down < 0.55) return mix(cliff, ochre, smooth(0.35, 0.55, down));
    if (down < 0.85) return mix(ochre, sand, smooth(0.6, 0.8, down));
    return mix(sand, floor, smooth(0.85, 0.95, down));
}

// A texture: rows by height, columns by the way the slope faces. Above the
// water line soft darker bands every `band` rows mark the heights like
// contour lines, so that rising ground shows its slope (flat ground stays
// even).
bool write_texture(const std::string& path, Palette land, int band) {
    const Colour shallow{0.22, 0.55, 0.62}, deep{0.05, 0.16, 0.38};
    std::vector<uint32_t> pixels(size_t(kTexture) * kTexture);
    for (int y = 0; y < kTexture; ++y) {
        const double v = (y + 0.5) / kTexture;
        const Colour c = v < kWaterLine ? land(v / kWaterLine)
                                        : mix(shallow, deep, (v - kWaterLine) / (1.0 - kWaterLine));
        for (int x = 0; x < kTexture; ++x) {
            const double u = (x + 0.5) / kTexture;
            const double t = 1.0 - u;  // 0 flat or facing north, 1 facing south
            double light = v < kWaterLine ? 1.0 - 0.5 * t : 1.0 - 0.15 * t;
            if (v < kWaterLine) light *= 1.0 - 0.14 * std::pow(0.5 + 0.5 * std::cos(2.0 * kPi * (y + 0.5) / band), 6.0);
            const double grain = 1.0 + 0.05 * lattice(x, y, 77);
            auto byte = [&](double k) { return uint32_t(std::clamp(std::lround(k * light * grain * 255.0), 0L, 255L)); };
            pixels[size_t(y) * kTexture + x] = 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }
    }
    if (!oz_sys_write_png(path.c_str(), kTexture, kTexture, pixels.data())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oz_make_terrain <data directory>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/terrain";
    std::filesystem::create_directories(folder);
    // Every field: 12 x 12 cells of 8 x 8 squares of 200 m drawn around the
    // viewer (19.2 km a side, at least 8 km on every side of it: the
    // missions' fog ends there); the ground judged over the square of the
    // height files.
    const bool ok =
        write_terrain(folder, "island", island, "-25600 -25600 -300 2500 -150\t12 8 200",
                      "An island: a plain at sea level, hills, two ridges with a river valley between, the sea.") &&
        write_terrain(folder, "ridge", ridge, "-25600 -25600 -300 2600 -120\t12 8 200",
                      "A valley running north between two mountain ranges, with a lake and side valleys.") &&
        write_terrain(folder, "mesa", mesa, "-25600 -25600 -300 1100 120\t12 8 200",
                      "A high desert of mesas, a canyon to the north, the flat ground of a base at the middle.") &&
        write_texture(folder + "/land.png", green_land, 4) && write_texture(folder + "/desert.png", desert, 8);
    return ok ? 0 : 1;
}
