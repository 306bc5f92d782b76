// Shape generators: geometry files of rings, discs, annuli and the two
// halves of a sky dome, written straight onto the stream (numbers exactly
// as formatted).
#include <cmath>

#include "maker/ozMake.h"

namespace {

const char kSource[] = "src\\ozMake";
const char kRow[] = "\t%.3f\t%.3f\t%.3f\n";
const char kSkyRow[] = "\t%.2f\t%.2f\t%.2f\n";
const char kSurface[] = "\t%x\t%x\t%x\t%x\n";

// The angle of step i of n: 2 pi as a float, times i, over n, as a float.
double angle(int32_t i, int32_t n) {
    return double(float(double(6.2831855f) * double(i) / double(n)));
}

// The parameters of the first five members.
struct ozShapeLine {
    char keyword[64] = "";
    int32_t n = 0;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    float r = 0.0f;
    float a = 0.0f;  // stair: inner offset; shell: second radius
    float b = 0.0f;  // stair: outer step
    char file[64] = "";
};

// Points are named by 16-bit indices in a geometry file: a shape of more
// could not be read back.
constexpr int64_t kMostPoints = 0x10000;

// A line with every field and a segment count of at least one that gives
// at most kMostPoints points (points per segment, and points besides); the
// others are reported and write nothing.
bool parse(const char* line, const char* format, ozShapeLine& s, int fields, int per_segment, int besides) {
    int got = 0;
    if (fields == 7) {
        got = scan_fields(line, format, s.keyword, s.n, s.cx, s.cy, s.cz, s.r, s.file);
    } else if (fields == 8) {
        got = scan_fields(line, format, s.keyword, s.n, s.cx, s.cy, s.cz, s.r, s.a, s.file);
    } else {
        got = scan_fields(line, format, s.keyword, s.n, s.cx, s.cy, s.cz, s.r, s.a, s.b, s.file);
    }
    if (got != fields || s.n < 1 || int64_t(s.n) * per_segment + besides > kMostPoints) {
        report_make_arguments(kSource, __LINE__, line);
        return false;
    }
    return true;
}

// The flag and the map of the first five members.
void write_head(ozMakeHandle& file, const char* flag) {
    file.straight("flag:\t%s\n", flag);
    file.put("map:\n");
    file.straight(kRow, 0.0, 0.0, 0.0);
    file.straight(kRow, 1.0, 0.0, 0.0);
    file.straight(kRow, 0.0, 0.0, -1.0);
}

// Surfaces (i, -1, -1, 0) for i = 0 .. count - 1.
void write_points_as_surfaces(ozMakeHandle& file, int32_t count) {
    file.straight("surface_array: %d\n", count);
    for (int32_t i = 0; i < count; ++i) file.straight(kSurface, unsigned(i), 0xffffffffu, 0xffffffffu, 0u);
}

}  // namespace

void ozMake::make_cage(const char* line) {
    ozShapeLine s;
    if (!parse(line, "%s %d  %f %f %f  %f %s\n", s, 7, 1, 1)) return;
    ozMakeHandle file("", s.file);
    if (!file.is_open()) return;
    write_head(file, "@cage");
    const double cx = s.cx, cy = s.cy, cz = s.cz, r = s.r;
    file.straight("point_array: %d\n", s.n + 1);
    file.straight(kRow, cx, cy, cz + r);
    for (int32_t i = 1; i < s.n; ++i) {
        const double t = angle(i, s.n);
        file.straight(kRow, cx + r * std::sin(t), cy, cz + r * std::cos(t));
    }
    file.straight(kRow, cx, cy, cz + r);
    write_points_as_surfaces(file, s.n + 1);
}

void ozMake::make_stair(const char* line) {
    ozShapeLine s;
    if (!parse(line, "%s %d  %f %f %f  %f %f %f  %s\n", s, 9, 4, 0)) return;
    ozMakeHandle file("", s.file);
    if (!file.is_open()) return;
    write_head(file, "@stair");
    const double cx = s.cx, cy = s.cy, cz = s.cz, r = s.r, a = s.a, b = s.b;
    file.straight("point_array: %d\n", 4 * s.n);
    for (int32_t i = 0; i < s.n; ++i) {
        const double t = angle(i, s.n);
        const double y = cy + r * std::sin(t), z = cz + r * std::cos(t);
        for (double x : {(cx - a) - b, cx - a, cx + a, (cx + a) + b}) file.straight(kRow, x, y, z);
    }
    file.straight("surface_array: %d\n", 2 * s.n);
    for (int32_t k = 0; k < 2 * s.n; ++k)
        file.straight(kSurface, unsigned(2 * k), unsigned(2 * k + 1), 0xffffffffu, 0u);
}

void ozMake::make_arc(const char* line) {
    ozShapeLine s;
    if (!parse(line, "%s %d  %f %f %f  %f %s\n", s, 7, 1, 1)) return;
    ozMakeHandle file("", s.file);
    if (!file.is_open()) return;
    write_head(file, "@arc");
    const double cx = s.cx, cy = s.cy, cz = s.cz, r = s.r;
    file.straight("point_array: %d\n", s.n + 1);
    for (int32_t i = 0; i <= s.n; ++i) {
        const double t = angle(i, s.n);
        file.straight(kRow, cx + r * std::sin(t), cy - r * std::cos(t), cz);
    }
    write_points_as_surfaces(file, s.n + 1);
}

void ozMake::make_fan(const char* line) {
    ozShapeLine s;
    if (!parse(line, "%s %d  %f %f %f  %f %s\n", s, 7, 1, 2)) return;
    ozMakeHandle file("", s.file);
    if (!file.is_open()) return;
    write_head(file, "@fan");
    const double cx = s.cx, cy = s.cy, cz = s.cz, r = s.r;
    file.straight("point_array: %d\n", s.n + 2);
    file.straight(kRow, cx, cy, cz);
    file.straight(kRow, cx, cy - r, cz);
    for (int32_t i = 1; i < s.n; ++i) {
        const double t = angle(i, s.n);
        file.straight(kRow, cx + r * std::sin(t), cy - r * std::cos(t), cz);
    }
    file.straight(kRow, cx, cy - r, cz);
    write_points_as_surfaces(file, s.n + 2);
}

void ozMake::make_shell(const char* line) {
    ozShapeLine s;
    if (!parse(line, "%s %d  %f %f %f  %f %f  %s\n", s, 8, 2, 0)) return;
    ozMakeHandle file("", s.file);
    if (!file.is_open()) return;
    write_head(file, "@shell");
    // The shell lies in the plane z = 0; the centre's z is not used.
    const double cx = s.cx, cy = s.cy, r1 = s.r, r2 = s.a;
    file.straight("point_array: %d\n", 2 * s.n);
    for (int32_t i = 0; i < s.n; ++i) {
        const double t = angle(i, s.n);
        file.straight(kRow, cx + r1 * std::sin(t), cy - r1 * std::cos(t), 0.0);
        file.straight(kRow, cx + r2 * std::sin(t), cy - r2 * std::cos(t), 0.0);
    }
    file.straight("surface_array: %d\n", s.n + 1);
    const int32_t ring = 2 * s.n;
    for (int32_t i = 0; i <= s.n; ++i)
        file.straight(kSurface, unsigned((2 * i) % ring), unsigned((2 * i + 1) % ring), 0xffffffffu, 0u);
}

void ozMake::make_sky(const char* line) {
    int32_t n = 0, m = 0;
    float a = 0.0f, b = 0.0f, c = 0.0f, h = 0.0f, s = 0.0f;
    char upper_name[64] = "", lower_name[64] = "";
    const int got = scan_fields(line, "@sky %d  %f %f %f  %f %f  %d  %s %s\n", n, a, b, c, h, s, m, upper_name,
                                lower_name);
    // The map spans m - 2 of m steps: m must leave at least one.
    if (got != 9 || n < 1 || m < 3 || int64_t(n) * 2 + 1 > kMostPoints) {
        report_make_arguments(kSource, __LINE__, line);
        return;
    }
    ozMakeHandle upper("", upper_name);
    if (!upper.is_open()) return;
    ozMakeHandle lower("", lower_name);
    if (!lower.is_open()) {
        // Neither half is written when one cannot be.
        upper.abandon();
        return;
    }
    float widest = a;
    if (widest < b) widest = b;
    if (widest < c) widest = c;
    const double steps = double(float(m - 2));
    const double S = double(s) / steps * double(m);
    const double R = double(widest) / steps * double(m);
    const double H = h, top = double(h) + double(s), bottom = double(h) - double(s);
    for (ozMakeHandle* file : {&upper, &lower}) {
        file->put("map:\n");
        file->straight(kSkyRow, -R, H + S, 0.0);
        file->straight(kSkyRow, R, H + S, 0.0);
        file->straight(kSkyRow, -R, H - S, 0.0);
        file->straight("point_array: %d\n", 2 * n + 1);
    }
    for (int32_t i = 0; i < n; ++i) {
        const double t = angle(i, n);
        const double sn = std::sin(t), cs = std::cos(t);
        upper.straight(kSkyRow, double(c) * sn, top, double(c) * cs);
        upper.straight(kSkyRow, double(b) * sn, H, double(b) * cs);
        lower.straight(kSkyRow, double(a) * sn, bottom, double(a) * cs);
        lower.straight(kSkyRow, double(b) * sn, H, double(b) * cs);
    }
    upper.straight(kSkyRow, 0.0, top, 0.0);
    lower.straight(kSkyRow, 0.0, bottom, 0.0);
    const unsigned ring = unsigned(2 * n), apex = unsigned(2 * n);
    upper.straight("surface_array: %d\n", 3 * n);
    lower.straight("surface_array: %d\n", 3 * n);
    for (int32_t i = 0; i < n; ++i) {
        const unsigned k = unsigned(2 * i);
        const unsigned k1 = (k + 1) % ring, k2 = (k + 2) % ring, k3 = (k + 3) % ring;
        upper.straight(kSurface, apex, k2, k, 0u);
        upper.straight(kSurface, k, k2, k3, 0u);
        upper.straight(kSurface, k3, k1, k, 0u);
        lower.straight(kSurface, apex, k, k2, 0u);
        lower.straight(kSurface, k, k1, k3, 0u);
        lower.straight(kSurface, k3, k2, k, 0u);
    }
    // A half that failed leaves both files as they were.
    if (upper.is_broken() || lower.is_broken()) {
        upper.abandon();
        lower.abandon();
        return;
    }
    lower.close();
    upper.close();
}
