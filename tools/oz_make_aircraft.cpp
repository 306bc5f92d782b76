// Builds the textured aircraft of the sample data set: for each, its
// geometry file and its skin.
//
//   oz_make_aircraft <directory>     writes <directory>/aircraft/<name>_geometry.txt
//                                    and <directory>/aircraft/<name>.png
//
// An aircraft is a fuselage lofted through cross-sections of eight points,
// wings and tailplanes as thin plates on both sides, and one or two fins.
// Its faces take one of two planar maps: the view from above for the faces
// that look up or down (the upper half of the skin), the view from the side
// for the others (the lower half). The skin is painted in the same two
// views: a scheme of two colours in patches, panel lines, the canopy, the
// markings on the wings and a band on the fins.
//
// lance    the player's strike jet: a long fuselage, swept wings, one fin;
//          grey over pale blue.
// mantis   the fighter of the other side: a short fuselage, a delta wing,
//          two canted fins; sand and red-brown.
//
// Every run writes the same files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ozSysDevice.h"

namespace {

constexpr int kSkin = 256;

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A cross-section of the fuselage at z (forward is +z): half its width at
// the middle, the heights of its top and bottom.
struct Section {
    double z, half_width, top, bottom;
};

// A plate on both sides of the fuselage (wing, tailplane): its root and tip
// edges, each from the leading to the trailing edge, at a side distance
// and a height.
struct Plate {
    double root_x, root_front, root_back, root_y;
    double tip_x, tip_front, tip_back, tip_y;
};

// A fin standing on the fuselage at side distance x (mirrored when not 0),
// its tip leaning out by `lean`.
struct Fin {
    double x, root_front, root_back, root_y;
    double tip_front, tip_back, tip_y, lean;
};

struct Colour {
    double r, g, b;
};

struct Design {
    const char* name;
    const char* comment;
    std::vector<Section> fuselage;
    double nose_z, tail_z;  // the points that close the fuselage
    std::vector<Plate> plates;
    std::vector<Fin> fins;
    Colour upper, lower, patch, marking, band;
    double canopy_front, canopy_back, canopy_width;
};

struct Mesh {
    std::vector<Vec> points;
    struct Face {
        int a, b, c, map;
    };
    std::vector<Face> faces;
    int add(Vec p) {
        points.push_back(p);
        return int(points.size()) - 1;
    }
    // A triangle whose front faces the way of (b - a) x (c - a).
    void face(int a, int b, int c) {
        const Vec n = cross(points[b] - points[a], points[c] - points[a]);
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const int map = length > 0.0 && std::fabs(n.y) >= 0.5 * length ? 0 : 1;
        faces.push_back({a, b, c, map});
    }
    void both(int a, int b, int c) {
        face(a, b, c);
        face(a, c, b);
    }
};

Mesh build(const Design& d) {
    Mesh m;
    // Eight points a section, clockwise seen from ahead: top, upper right,
    // right, lower right, bottom, lower left, left, upper left.
    std::vector<std::array<int, 8>> rings;
    for (const Section& s : d.fuselage) {
        const double w = s.half_width, t = s.top, b = s.bottom;
        const double shoulder = 0.5 * t, belly = 0.5 * b;
        const Vec ring[8] = {{0, t, s.z},      {0.75 * w, shoulder, s.z}, {w, 0, s.z},      {0.75 * w, belly, s.z},
                             {0, b, s.z},      {-0.75 * w, belly, s.z},   {-w, 0, s.z},     {-0.75 * w, shoulder, s.z}};
        std::array<int, 8> r{};
        for (int k = 0; k < 8; ++k) r[size_t(k)] = m.add(ring[k]);
        rings.push_back(r);
    }
    const Section& first = d.fuselage.front();
    const Section& last = d.fuselage.back();
    const int nose = m.add({0, 0.25 * (first.top + first.bottom), d.nose_z});
    const int tail = m.add({0, 0.25 * (last.top + last.bottom), d.tail_z});
    for (int k = 0; k < 8; ++k) {
        const size_t a = size_t(k), b = size_t((k + 1) % 8);
        m.face(nose, rings.front()[b], rings.front()[a]);
        m.face(tail, rings.back()[a], rings.back()[b]);
        for (size_t i = 0; i + 1 < rings.size(); ++i) {
            const std::array<int, 8>& f = rings[i];
            const std::array<int, 8>& g = rings[i + 1];
            m.face(f[a], f[b], g[a]);
            m.face(f[b], g[b], g[a]);
        }
    }
    for (const Plate& p : d.plates) {
        for (int side = -1; side <= 1; side += 2) {
            const int a = m.add({side * p.root_x, p.root_y, p.root_front});
            const int b = m.add({side * p.tip_x, p.tip_y, p.tip_front});
            const int c = m.add({side * p.tip_x, p.tip_y, p.tip_back});
            const int e = m.add({side * p.root_x, p.root_y, p.root_back});
            m.both(a, b, c);
            m.both(a, c, e);
        }
    }
    for (const Fin& f : d.fins) {
        for (int side = -1; side <= 1; side += 2) {
            if (f.x == 0.0 && side > 0) break;
            const double x = side * f.x, lean = f.x == 0.0 ? 0.0 : side * f.lean;
            const int a = m.add({x, f.root_y, f.root_front});
            const int b = m.add({x + lean, f.tip_y, f.tip_front});
            const int c = m.add({x + lean, f.tip_y, f.tip_back});
            const int e = m.add({x, f.root_y, f.root_back});
            m.both(a, b, c);
            m.both(a, c, e);
        }
    }
    return m;
}

// The box of the whole aircraft.
void bounds(const Mesh& m, Vec* low, Vec* high) {
    *low = *high = m.points.front();
    for (const Vec& p : m.points) {
        low->x = std::min(low->x, p.x), low->y = std::min(low->y, p.y), low->z = std::min(low->z, p.z);
        high->x = std::max(high->x, p.x), high->y = std::max(high->y, p.y), high->z = std::max(high->z, p.z);
    }
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string xyz(Vec p) {
    std::string s = "\t";
    s.append(number(p.x)).append(" ").append(number(p.y)).append(" ").append(number(p.z)).append("\n");
    return s;
}

// The geometry file: the two maps, the points, the faces with their map.
std::string geometry_text(const Design& d, const Mesh& m, Vec low, Vec high) {
    const double span = std::max(-low.x, high.x);
    const double length = high.z - low.z, height = high.y - low.y;
    std::string text = std::string("# ") + d.comment + "\n# Written by oz_make_aircraft (the target sample_aircraft).\n";
    text += "# Map 0, the view from above: across the span, nose to tail over the\n"
            "# upper half of the skin. Map 1, the view from the side: nose to tail,\n"
            "# top to bottom over the lower half.\n";
    text += "map:\n" + xyz({-span, 0, high.z}) + xyz({span, 0, high.z}) + xyz({-span, 0, high.z - 2.0 * length});
    text += "map:\n" + xyz({0, high.y + height, high.z}) + xyz({0, high.y + height, low.z}) + xyz({0, low.y, high.z});
    text += "point_array: " + std::to_string(m.points.size()) + "\n";
    for (const Vec& p : m.points) text += xyz(p);
    text += "surface_array: " + std::to_string(m.faces.size()) + "\n";
    char line[64];
    for (const Mesh::Face& f : m.faces) {
        std::snprintf(line, sizeof line, "\t%x %x %x\t%d\n", unsigned(f.a), unsigned(f.b), unsigned(f.c), f.map);
        text += line;
    }
    return text;
}

// ---- the skin ----

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b9u ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

double lattice(int32_t x, int32_t y, uint32_t seed) { return double(hash(x, y, seed) & 0xffff) / 32767.5 - 1.0; }

double noise(double x, double y, double scale, uint32_t seed) {
    const double fx = x / scale, fy = y / scale, ix = std::floor(fx), iy = std::floor(fy);
    auto fade = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = fade(fx - ix), ty = fade(fy - iy);
    const int32_t x0 = int32_t(ix), y0 = int32_t(iy);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), e = lattice(x0 + 1, y0 + 1, seed);
    return a + (b - a) * tx + ((c + (e - c) * tx) - (a + (b - a) * tx)) * ty;
}

Colour mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

uint32_t pack(Colour c) {
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The camouflage and the panel lines at a point of the airframe.
Colour scheme(const Design& d, Colour base, double a, double b, uint32_t seed) {
    Colour c = base;
    const double n = noise(a, b, 2.2, seed) + 0.5 * noise(a, b, 1.1, seed + 1);
    c = mix(c, d.patch, smooth(0.15, 0.3, n));
    // Panel lines every 1.5 m along the length.
    const double panel = std::fabs(std::remainder(b, 1.5));
    c = mix(c, Colour{c.r * 0.7, c.g * 0.7, c.b * 0.7}, 1.0 - smooth(0.02, 0.06, panel));
    return c;
}

std::vector<uint32_t> skin(const Design& d, Vec low, Vec high) {
    const double span = std::max(-low.x, high.x);
    const double length = high.z - low.z, height = high.y - low.y;
    std::vector<uint32_t> pixels(size_t(kSkin) * kSkin);
    for (int y = 0; y < kSkin; ++y) {
        for (int x = 0; x < kSkin; ++x) {
            const double u = (x + 0.5) / kSkin, v = (y + 0.5) / kSkin;
            Colour c;
            if (v < 0.5) {
                // From above: world x across, z from the nose back.
                const double wx = -span + 2.0 * span * u, wz = high.z - 2.0 * length * v;
                c = scheme(d, d.upper, wx, wz, 5);
                // The canopy along the nose, dark glass with a glint.
                const double cz = (wz - d.canopy_back) / (d.canopy_front - d.canopy_back);
                const double inside = std::hypot(wx / d.canopy_width, 2.0 * cz - 1.0);
                c = mix(c, Colour{0.06, 0.09, 0.14}, 1.0 - smooth(0.9, 1.0, inside));
                c = mix(c, Colour{0.5, 0.6, 0.7}, (1.0 - smooth(0.1, 0.25, std::hypot(wx / d.canopy_width + 0.3, 2.0 * cz - 1.3))) * 0.6);
                // A marking on each wing: a ring about a disc.
                const double mz = d.plates.empty() ? 0.0 : 0.5 * (d.plates[0].root_back + d.plates[0].tip_front);
                const double r = std::hypot(std::fabs(wx) - 0.62 * span, wz - mz) / (0.11 * span);
                c = mix(c, d.marking, 1.0 - smooth(0.95, 1.05, r));
                c = mix(c, Colour{0.95, 0.95, 0.92}, (1.0 - smooth(0.55, 0.62, r)) * smooth(0.3, 0.37, r));
            } else {
                // From the side: z from the nose back, y from the top down.
                const double wz = high.z - length * u, wy = high.y - height * (2.0 * v - 1.0);
                c = scheme(d, mix(d.upper, d.lower, smooth(0.3 * high.y, 0.3 * low.y, wy)), wz, wy, 9);
                // The canopy's side and the band across the fins.
                const double cz = (wz - d.canopy_back) / (d.canopy_front - d.canopy_back);
                if (wy > 0.4) c = mix(c, Colour{0.06, 0.09, 0.14}, 1.0 - smooth(0.42, 0.5, std::fabs(cz - 0.5)));
                const double band = std::fabs(wy - 0.7 * high.y);
                if (wz < low.z + 0.3 * length) c = mix(c, d.band, 1.0 - smooth(0.18, 0.24, band));
            }
            pixels[size_t(y) * kSkin + x] = pack(c);
        }
    }
    return pixels;
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<Design> designs() {
    Design lance;
    lance.name = "lance";
    lance.comment = "LANCE, the player's strike jet: a long fuselage, swept wings and one fin.";
    lance.fuselage = std::vector<Section>{{6.0, 0.55, 0.55, -0.45}, {3.5, 0.9, 1.05, -0.7}, {0.0, 1.05, 0.95, -0.8},
                      {-4.0, 1.0, 0.8, -0.75}, {-7.0, 0.75, 0.6, -0.55}};
    lance.nose_z = 9.5;
    lance.tail_z = -8.0;
    lance.plates = std::vector<Plate>{{1.0, 1.5, -4.0, -0.1, 6.2, -3.2, -5.2, -0.35}, {0.7, -5.2, -7.0, 0.1, 3.0, -6.8, -7.8, 0.1}};
    lance.fins = std::vector<Fin>{{0.0, -3.5, -7.0, 0.8, -6.6, -8.2, 3.6, 0.0}};
    lance.upper = {0.56, 0.6, 0.64};
    lance.lower = {0.72, 0.78, 0.84};
    lance.patch = {0.44, 0.48, 0.54};
    lance.marking = {0.15, 0.3, 0.65};
    lance.band = {0.15, 0.3, 0.65};
    lance.canopy_front = 5.6;
    lance.canopy_back = 2.2;
    lance.canopy_width = 0.55;

    Design mantis;
    mantis.name = "mantis";
    mantis.comment = "MANTIS, the fighter of the other side: a short fuselage, a delta wing and two canted fins.";
    mantis.fuselage = std::vector<Section>{{4.5, 0.5, 0.5, -0.4}, {2.0, 0.85, 0.95, -0.65}, {-1.5, 1.1, 0.85, -0.7},
                       {-5.0, 0.9, 0.65, -0.55}};
    mantis.nose_z = 7.5;
    mantis.tail_z = -6.2;
    mantis.plates = std::vector<Plate>{{0.9, 2.5, -5.0, -0.05, 5.0, -4.2, -5.4, -0.2}};
    mantis.fins = std::vector<Fin>{{0.75, -2.4, -5.4, 0.55, -4.6, -6.0, 3.2, 0.7}};
    mantis.upper = {0.66, 0.56, 0.4};
    mantis.lower = {0.74, 0.68, 0.58};
    mantis.patch = {0.5, 0.28, 0.18};
    mantis.marking = {0.7, 0.12, 0.1};
    mantis.band = {0.12, 0.12, 0.12};
    mantis.canopy_front = 4.2;
    mantis.canopy_back = 1.2;
    mantis.canopy_width = 0.5;
    return {lance, mantis};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oz_make_aircraft <data directory>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "aircraft";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = true;
    for (const Design& d : designs()) {
        const Mesh m = build(d);
        Vec low, high;
        bounds(m, &low, &high);
        ok = write_text(folder / (std::string(d.name) + "_geometry.txt"), geometry_text(d, m, low, high)) && ok;
        const std::vector<uint32_t> pixels = skin(d, low, high);
        const std::string png = (folder / (std::string(d.name) + ".png")).string();
        if (!oz_sys_write_png(png.c_str(), kSkin, kSkin, pixels.data())) {
            std::fprintf(stderr, "cannot write %s\n", png.c_str());
            ok = false;
        }
        std::printf("%s: %zu points, %zu faces, box %.1f %.1f %.1f  %.1f %.1f %.1f\n", d.name, m.points.size(),
                    m.faces.size(), low.x, low.y, low.z, high.x, high.y, high.z);
    }
    return ok ? 0 : 1;
}
