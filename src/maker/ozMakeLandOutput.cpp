// Landform output: a static subject, its object with the ground field and
// n x n parts, each part's file and geometry file, then the facilities and
// the landscapes.
#include <cmath>
#include <cstdio>

#include "maker/ozMakeLand.h"

namespace {

const char kSource[] = "src\\ozMake";

// A triangle of a part: local point numbers, and where they lie in the
// whole grid.
struct ozGridTriangle {
    int32_t local[3];
    int32_t grid[3];
};

}  // namespace

// The part of output_filename before the last backslash is the directory and the rest the base of
// the file names; a name without a backslash is reported and writes nothing. The order of the
// steps is fixed: output_part() hands triangles to the landscapes, exec() numbers their points,
// and only then can they be written.
void ozLandform::output(const ozLandformMatrix& m) {
    const char* name = output_filename.text();
    const char* last = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == '\\') last = p;
    if (!last) {
        report_errorf(kSource, __LINE__, "ozLandform::output():出力ファイル名(%s)にディレクトリがありません", name);
        return;
    }
    char directory_text[64];
    // The size is the directory's length plus one for the terminator, capped at the buffer:
    // "land\hill" gives 5, which leaves "land".
    string_copy(directory_text, name, size_t(last - name) + 1 < sizeof directory_text ? size_t(last - name) + 1
                                                                                        : sizeof directory_text);
    const char* base = last + 1;
    char file[128];

    std::snprintf(file, sizeof file, "%s_sbj.txt", base);
    {
        ozMakeHandle subject(directory_text, file);
        // A subject that cannot be opened is skipped and the object is still written; without the
        // object, nothing after it is.
        if (subject.is_open()) {
            subject.line("name:\t\t\t%s\n", base);
            subject.line("trigger_name:\t1\n");
            subject.line("\tinitial\n");
            subject.line("object_name:\t%s\n", base);
            subject.line("texture_name:\t%s\n", base);
            subject.line("flag:\t\t\t@static\n");
        }
    }

    std::snprintf(file, sizeof file, "%s_obj.txt", base);
    ozMakeHandle object(directory_text, file);
    if (!object.is_open()) return;
    flag.save(object);
    object.line("name:\t%s\n", base);
    object.line("path:\t%s\n", directory_text);
    const ozField& f = field;
    // With no parts the field line is left out, the loops below do not run, and so no box is
    // written either.
    if (f.parts_per_side != 0)
        object.line("field:\t%8.3f %8.3f  %8.3f %8.3f %8.3f  %d %d %8.3f\n", f.origin_x, f.origin_z,
                    f.minimum_altitude, f.maximum_altitude, f.initial_altitude, f.parts_per_side,
                    f.polygons_per_part, f.spacing);
    if (!(f.water.x == 0.0f && f.water.y == 0.0f && f.water.z == 0.0f))
        object.line("water_geometry:\t%f %f %f\n", f.water.x, f.water.y, f.water.z);
    // One box grows over the points of all parts. box_set tells output_part() whether the next
    // point starts the box or extends it.
    ozArea box;
    bool box_set = false;
    for (int32_t a = 0; a < f.parts_per_side; ++a) {
        for (int32_t b = 0; b < f.parts_per_side; ++b) {
            // output_part() builds this name again for the file itself, so both formats must stay
            // the same. The numbers are hexadecimal: part 10, 11 is "_prt_a_b".
            std::snprintf(file, sizeof file, "%s_prt_%x_%x.txt", base, unsigned(a), unsigned(b));
            object.line("part_filename:\t%s\n", file);
            output_part(m, directory_text, base, a, b, box, box_set);
        }
    }
    facilities.output(object, directory_text);
    // This must follow the last output_part(), since triangles added later would have no point
    // numbers, and precede output(), which looks those numbers up.
    landscapes.exec();
    landscapes.output(m, object, directory_text);
    if (box_set && box.p0.x != box.p1.x)
        object.line("box:\t%8.3f %8.3f %8.3f\t%8.3f %8.3f %8.3f\n", box.p0.x, box.p0.y, box.p0.z, box.p1.x, box.p1.y,
                    box.p1.z);
}

// Neighbouring parts each write the points of their common edge, because c and d run up to and
// including p. A part file that cannot be opened does not hold back the geometry.
void ozLandform::output_part(const ozLandformMatrix& m, const char* directory_text, const char* base, int32_t a,
                             int32_t b, ozArea& box, bool& box_set) {
    // The code counts on part_side being p + 1: the loops write (p + 1) * (p + 1) points under a
    // header of width * width, and k + p + 1 is the point one row below k.
    const int32_t p = m.polygons, N = m.side, width = m.part_side;
    char geometry_name[128];
    std::snprintf(geometry_name, sizeof geometry_name, "%s_geo_%x_%x.txt", base, unsigned(a), unsigned(b));
    {
        char part_name[128];
        std::snprintf(part_name, sizeof part_name, "%s_prt_%x_%x.txt", base, unsigned(a), unsigned(b));
        ozMakeHandle part(directory_text, part_name);
        if (part.is_open()) {
            part.straight("name:\t%s_prt_%x_%x\n", base, unsigned(a), unsigned(b));
            part.straight("geometry_filename:\t%s", geometry_name);
        }
    }
    ozMakeHandle geometry(directory_text, geometry_name);
    if (!geometry.is_open()) return;
    geometry.line("point_array: %d\n", width * width);
    for (int32_t c = 0; c <= p; ++c) {
        for (int32_t d = 0; d <= p; ++d) {
            // With p = 4, part 0 covers rows 0 to 4 and part 1 rows 4 to 8.
            const ozLandformPoint& q = m.point(a * p + c, b * p + d);
            const ozXyz at(q.x, q.y, q.z);
            if (!box_set) {
                box.set_point(at);
                box_set = true;
            } else {
                box.extend(at);
            }
            // Positions are cut toward zero, 12.9 to 12.000 and -12.9 to -12.000, while the box
            // has taken the uncut values; u and v keep their fractions.
            geometry.line("\t%8.3f\t%8.3f\t%8.3f\t%8.3f\t%8.3f\n", std::trunc(q.x), std::trunc(q.y), std::trunc(q.z),
                          q.u, q.v);
        }
    }
    geometry.line("surface_array: %d\n", 2 * p * p);
    // With p = 4, width = 5, N = 9, a = 0 and b = 1, local point 7 is row 1, column 2 of the part,
    // so grid point 1 * 9 + 6 = 15.
    auto grid_of = [&](int32_t local) { return (a * p + local / width) * N + (b * p + local % width); };
    for (int32_t c = 0; c < p; ++c) {
        for (int32_t d = 0; d < p; ++d) {
            const int32_t k = width * c + d;
            ozGridTriangle t[2];
            // The diagonal changes with each column, and all four triangles keep the same winding.
            // With p = 4, square 0 gives (0, 1, 5) and (6, 5, 1), square 1 gives (6, 1, 7) and (2,
            // 7, 1).
            if (d % 2 == 0) {
                t[0] = {{k, k + 1, k + p + 1}, {}};
                t[1] = {{k + p + 2, k + p + 1, k + 1}, {}};
            } else {
                t[0] = {{k + p + 1, k, k + p + 2}, {}};
                t[1] = {{k + 1, k + p + 2, k}, {}};
            }
            for (ozGridTriangle& tri : t) {
                for (int e = 0; e < 3; ++e) tri.grid[e] = grid_of(tri.local[e]);
                // The first landscape that holds all three points strictly
                // takes the triangle; the terrain part leaves it untextured.
                int32_t number = 0;
                const ozLandscape* owner = nullptr;
                // number is the place in the list, counted as ozLandscapeLink::output() counts it;
                // the break keeps it at the owner's place.
                for (ozLandscape* l = landscapes.first(); l; l = ozLandscapeLink::next_of(l), ++number) {
                    bool inside = true;
                    for (int e = 0; e < 3 && inside; ++e) {
                        const ozLandformPoint& q = m.point(tri.grid[e]);
                        inside = l->contains(q.x, q.z);
                    }
                    if (inside) {
                        owner = l;
                        break;
                    }
                }
                // The landscape gets grid numbers, not local ones, because its rectangle may reach
                // over several parts.
                if (owner) add_landscape_surface(tri.grid[0], tri.grid[1], tri.grid[2], number);
                // A triangle taken by a landscape is still written, with ffffffff as its last
                // value, so the count in the header stays right.
                geometry.line("\t%x\t%x\t%x\t%x\n", unsigned(tri.local[0]), unsigned(tri.local[1]),
                              unsigned(tri.local[2]), owner ? 0xffffffffu : 0u);
            }
        }
    }
}
