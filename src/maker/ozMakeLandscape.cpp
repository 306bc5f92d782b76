// Landscapes: rectangles of a landform whose terrain triangles are drawn
// with a texture of their own, in a part and a geometry file of their own.
#include <cstdio>
#include <new>

#include "maker/ozMakeLand.h"

namespace {
const char kSource[] = "src\\ozMake";
}  // namespace

// The texts and corners are copied first, then the tables. If memory runs out there, the copy
// keeps its name and rectangle but has no triangles and counts as not executed, so the tables
// never disagree with each other.
ozLandscape& ozLandscape::operator=(const ozLandscape& other) {
    // Without this test, name.reset() would wipe the very text that is to be copied.
    if (this == &other) return *this;
    name.reset();
    if (other.name.is_set()) name.set(other.name.text());
    texture_name.reset();
    if (other.texture_name.is_set()) texture_name.set(other.texture_name.text());
    x0 = other.x0;
    x1 = other.x1;
    z0 = other.z0;
    z1 = other.z1;
    try {
        triangles_ = other.triangles_;
        table_ = other.table_;
        positions_ = other.positions_;
        executed_ = other.executed_;
    } catch (const std::bad_alloc&) {
        triangles_.clear();
        table_.clear();
        positions_.clear();
        executed_ = false;
    }
    return *this;
}

// The fields go into locals first, so a line without all six leaves the landscape as it was. The
// line gives both x values before both z values.
ozResult ozLandscape::scan(const char* line) {
    char landscape_name[64] = "", texture[64] = "";
    float a = 0, b = 0, c = 0, d = 0;
    if (scan_fields(line, format(0), landscape_name, a, b, c, d, texture) != 6) return oz_unknown;
    x0 = a;
    x1 = b;
    z0 = c;
    z1 = d;
    name.reset();
    texture_name.reset();
    const ozResult named = name.set(landscape_name);
    const ozResult textured = texture_name.set(texture);
    // Both texts are set in any case; when both fail, the result of the name is returned.
    return named != oz_ok ? named : textured;
}

// The numbers are grid points of the whole landform. Triangles must be added before exec(), which
// numbers only the points it finds.
ozResult ozLandscape::add_surface(int32_t a, int32_t b, int32_t c) {
    try {
        triangles_.push_back({a, b, c});
    } catch (const std::bad_alloc&) {
        return oz_ng;
    }
    return oz_ok;
}

// Each point in use gets a number in order of first use, so shared points are written once.
// Triangles (7, 8, 12) and (13, 12, 8) give the table 7, 8, 12, 13.
ozResult ozLandscape::exec() {
    if (executed_) {
        report_error(kSource, __LINE__, "ozLandscape::exec():多重実行");
        return oz_ng;
    }
    try {
        // Starting at -1 makes positions_ empty when there are no triangles.
        int32_t largest = -1;
        for (const auto& t : triangles_)
            for (int32_t r : t)
                if (r > largest) largest = r;
        table_.clear();
        table_.reserve(triangles_.size() * 3);
        // An entry is the point's place in table_ plus one, and zero means not seen yet. In the
        // example above positions_[13] is 4, and index(13) returns 3.
        positions_.assign(size_t(largest + 1), 0);
        for (const auto& t : triangles_) {
            for (int32_t r : t) {
                if (r < 0 || positions_[size_t(r)] != 0) continue;
                table_.push_back(r);
                positions_[size_t(r)] = int32_t(table_.size());
            }
        }
    } catch (const std::bad_alloc&) {
        // executed_ is still false here, so exec() may be called again after a failure.
        table_.clear();
        positions_.clear();
        return oz_ng;
    }
    executed_ = true;
    return oz_ok;
}

// Turns a grid point into its place in table_. A call before exec(), or a point that no triangle
// uses, is reported and gives -1.
int32_t ozLandscape::index(int32_t reference) const {
    if (!executed_) {
        report_error(kSource, __LINE__, "ozLandscape::index():execが未実行です");
        return -1;
    }
    if (reference >= 0 && size_t(reference) < positions_.size() && positions_[size_t(reference)] != 0)
        return positions_[size_t(reference)] - 1;
    report_error(kSource, __LINE__, "ozLandscape::index():インデックスの決定に失敗しました");
    return -1;
}

ozResult ozLandscape::output(const ozLandformMatrix& matrix, ozMakeHandle& object, const char* directory,
                             int32_t number) {
    // An empty landscape writes no files, but the caller still counts it.
    if (triangles_.empty()) return oz_ok;
    char base[128], geometry_name[128], part_name[128];
    // The list number keeps landscapes of the same name in separate files.
    std::snprintf(base, sizeof base, "%s%d", oz_text(name.text()), int(number));
    std::snprintf(geometry_name, sizeof geometry_name, "%s_geo.txt", base);
    std::snprintf(part_name, sizeof part_name, "%s_prt.txt", base);
    object.line("part_filename:\t%s\n", part_name);
    {
        ozMakeHandle part(directory, part_name);
        if (!part.is_open()) return oz_ng;
        part.line("flag:\t@individual\n");
        part.line("name:\t%s(texture=%s)\n", base, oz_text(texture_name.text()));
        part.line("geometry_filename:\t%s\n", geometry_name);
    }
    ozMakeHandle geometry(directory, geometry_name);
    if (!geometry.is_open()) return oz_ng;
    geometry.line("map:\n");
    // The map is three corners of the rectangle at height zero: the first, the one across from it
    // in x, and the one across from it in z.
    geometry.line("\t%f %f %f\n", x0, 0.0f, z1);
    geometry.line("\t%f %f %f\n", x1, 0.0f, z1);
    geometry.line("\t%f %f %f\n", x0, 0.0f, z0);
    geometry.line("surface_array: %d\n", int32_t(triangles_.size()));
    for (const auto& t : triangles_)
        geometry.line("\t%x %x %x 0\n", unsigned(index(t[0])), unsigned(index(t[1])), unsigned(index(t[2])));
    geometry.line("point_array: %d\n", int32_t(table_.size()));
    // The points must go out in table order, because the surfaces above refer to them by their
    // place in it.
    for (int32_t r : table_) {
        // Only the landform's own indices reach the table.
        const ozLandformPoint p = r < matrix.count ? matrix.point(r) : ozLandformPoint{};
        geometry.line("\t%f %f %f\n", p.x, p.y, p.z);
    }
    // Closing here, not in the destructor, lets a failed close reach the result.
    return geometry.close() == oz_ok ? oz_ok : oz_ng;
}

// A landscape that fails does not stop the others, and its result is dropped.
ozResult ozLandscapeLink::exec() {
    for (ozLandscape* l = first(); l; l = next_of(l)) l->exec();
    return oz_ok;
}

ozResult ozLandscapeLink::output(const ozLandformMatrix& matrix, ozMakeHandle& object, const char* directory) {
    int32_t number = 0;
    // number rises for empty landscapes too, which keeps it in step with the count in
    // ozLandform::output_part().
    for (ozLandscape* l = first(); l; l = next_of(l), ++number) l->output(matrix, object, directory, number);
    return oz_ok;
}
