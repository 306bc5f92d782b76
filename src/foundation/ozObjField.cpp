// The ground field of terrain objects and the collision complexes.
#include <cmath>

#include "foundation/ozObj.h"

namespace {
// Holds the ground square of a terrain object and judges queries against it and against groups of
// boxes. scan takes the eight values of the field line; bind then derives the part count, cells
// per side and side length, which the point, wrap and box tests use, so it has to run after the
// values change. A field bound to an object with the offset flag repeats in x and z. Complexes are
// judged from the chain down to the single box, with a bounding test at each level and one shared
// walk that decides when to stop.
const char kSource[] = "src\\ozObj";

inline float f(double value) {
    return float(value);
}

// The offset on one axis that brings d (the distance from the origin) into
// 0 .. side; none for a side that is not positive or a distance that is not
// a number.
float wrap(float d, float side) {
    // The negated comparison refuses a NaN side as well as zero, which would divide by zero below.
    if (!(side > 0.0f) || !std::isfinite(d)) return 0.0f;
    // trunc rounds toward zero, so a negative distance is first moved one side down. With side
    // 100, -30 becomes -130, k is -1 and the offset 100 brings it to 70; 250 gives k 2 and offset
    // -200.
    if (d < 0.0f) d = f(double(d) - side);
    const double k = std::trunc(double(d) / side);
    return f(-(k * side));
}

// A complex judge's walk over its members: "@holiday" goes on, "@hit" ends
// it (or, with every hit wanted, is handed on and the walk goes on); any
// other answer is reported, "@ng".
template <class Each>
ozResult walk_hits(ozCrossVector& query, ozCrossAnswer& answer, Each each) {
    ozResult result = oz_holiday;
    // The caller's loop passes in each member's answer and stops on false. A miss leaves result
    // alone, so an earlier hit survives later misses, while an unexpected answer replaces it.
    each([&](ozResult r) -> bool {
        if (r == oz_holiday) return true;
        if (r == oz_hit) {
            result = oz_hit;
            if (!(query.flag & oz_cross_every_hit)) return false;
            // The members share one answer, so the point is handed on before the next judgement
            // can overwrite it.
            ozJudge::dispatch(query, answer.point, r);
            return true;
        }
        report_errorf(kSource, __LINE__, "不正な結果(%x)", unsigned(r));
        result = oz_ng;
        return false;
    });
    return result;
}
}  // namespace

ozResult ozWaterGeometry::save(ozHandle& handle) {
    return handle.write_fields(format(0), x, y, z);
}

// ---- the field ----

ozField& ozField::operator=(const ozField& other) {
    if (this == &other) return *this;
    origin_x = other.origin_x;
    origin_z = other.origin_z;
    minimum_altitude = other.minimum_altitude;
    maximum_altitude = other.maximum_altitude;
    initial_altitude = other.initial_altitude;
    parts_per_side = other.parts_per_side;
    polygons_per_part = other.polygons_per_part;
    spacing = other.spacing;
    water = other.water;
    part_count = other.part_count;
    cells_per_side = other.cells_per_side;
    side_length = other.side_length;
    // bound_ is not copied: a copy-constructed field starts unbound, and an assigned one keeps its
    // own binding.
    return *this;
}

ozResult ozField::scan(const char* line) {
    // Read into locals first, so a refused line leaves the field as it was.
    float ox = 0, oz = 0, low = 0, high = 0, initial = 0, step = 0;
    int32_t parts = 0, polygons = 0;
    if (scan_fields(line, format(0), ox, oz, low, high, initial, parts, polygons, step) != 8) return oz_unknown;
    origin_x = ox;
    origin_z = oz;
    minimum_altitude = low;
    maximum_altitude = high;
    initial_altitude = initial;
    parts_per_side = parts;
    polygons_per_part = polygons;
    spacing = step;
    return oz_ok;
}

ozResult ozField::print(char* out) {
    const ozResult printed =
        print_fields(out, oz_line_size, format(0), origin_x, origin_z, minimum_altitude, maximum_altitude,
                     initial_altitude, parts_per_side, polygons_per_part, spacing);
    return printed == oz_ok ? oz_ok : oz_unknown;
}

void ozField::reset() {
    origin_x = origin_z = minimum_altitude = maximum_altitude = initial_altitude = spacing = 0.0f;
    parts_per_side = polygons_per_part = 0;
    water.zero();
    part_count = cells_per_side = 0;
    side_length = 0.0f;
    bound_ = nullptr;
}

// Looks at the eight values of the field line only; water and the derived values do not count.
bool ozField::is_empty() const {
    return origin_x == 0.0f && origin_z == 0.0f && minimum_altitude == 0.0f && maximum_altitude == 0.0f &&
           initial_altitude == 0.0f && parts_per_side == 0 && polygons_per_part == 0 && spacing == 0.0f;
}

ozResult ozField::bind(const ozObject* object) {
    // With 4 parts per side, 8 polygons per part and spacing 50 this gives 16 parts, 32 cells per
    // side and a side length of 1600.
    part_count = parts_per_side * parts_per_side;
    cells_per_side = parts_per_side * polygons_per_part;
    side_length = f(double(cells_per_side) * spacing);
    // Without the flag an earlier binding stays in place; reset is what clears it.
    if (object && (object->flag.get() & oz_flag_offset)) bound_ = object;
    return oz_ok;
}

void ozField::center(ozXyz& point) const {
    // Half the side, taken from the scanned values, so it does not need bind. The height of the
    // point is the top of the field, not its middle.
    const float h = f(double(parts_per_side) * spacing * polygons_per_part * 0.5);
    point.x = f(double(origin_x) + h);
    point.y = maximum_altitude;
    point.z = f(double(origin_z) + h);
}

void ozField::wrap_offset(const ozXyz& point, ozXyz& offset) const {
    offset.zero();
    if (!bound_) return;
    // The offset is meant to be added to the point: with origin 0 and side 1600, x 3500 gives
    // -3200 and lands on 300.
    offset.x = wrap(f(double(point.x) - origin_x), side_length);
    offset.z = wrap(f(double(point.z) - origin_z), side_length);
}

void ozField::cell_origin(const ozXyz& point, ozXyz& offset) const {
    offset.zero();
    if (!bound_ || !(side_length > 0.0f)) return;
    const auto tile = [&](float p, float origin) {
        // floor assigns a point on a border to the tile that starts there: with side 1600, -1600
        // gives offset 1600 and lands on 0, where wrap would land on the far edge.
        const double k = std::floor((double(p) - origin) / side_length);
        return std::isfinite(k) ? f(-(k * side_length)) : 0.0f;
    };
    offset.x = tile(point.x, origin_x);
    offset.z = tile(point.z, origin_z);
}

ozResult ozField::check_point(const ozXyz* point) const {
    if (!point) return oz_ng;
    // The order decides the answer: a point above the top says so even outside the square, while
    // one below the bottom and outside an unbound square is a miss.
    if (maximum_altitude < point->y) return oz_beyond_y1;
    // A bound field repeats without end in x and z, so only the heights can exclude a point.
    if (!bound_) {
        if (point->x < origin_x || point->z < origin_z || f(double(origin_x) + side_length) < point->x ||
            f(double(origin_z) + side_length) < point->z)
            return oz_holiday;
    }
    if (point->y < minimum_altitude) return oz_beyond_y0;
    return oz_hit;
}

ozResult ozField::contact(const ozCrossVector& query) const {
    const ozXyz lower(origin_x, minimum_altitude, origin_z);
    const ozXyz upper(f(double(origin_x) + side_length), maximum_altitude, f(double(origin_z) + side_length));
    return judge_box(query, lower, upper, bound_ ? 1 : 0);
}

// ---- complexes ----

ozResult ozObjectRecord::judge(const ozObjectRecord& record, const ozCrossVector& query, ozCrossAnswer& answer) {
    // Any box answer but a hit becomes a miss, so only segment_area can hand the walk an
    // unexpected value.
    if (judge_box(query, record.box.minimum(), record.box.maximum(), 1) != oz_hit) return oz_holiday;
    return ozJudge::segment_area(query, record.box, answer);
}

ozComplex& ozComplex::operator=(const ozComplex& other) {
    if (this == &other) return *this;
    assign(other);
    area.assign(other.area);
    part_count = other.part_count;
    // link is left alone, so assignment does not move the complex to another chain.
    return *this;
}

ozResult ozComplex::scan(const char* line) {
    int32_t parts = 0;
    // Said as the counts of the other tables are: a count that is no
    // number (unless the scan said so itself), and text after it.
    const int reports = report_count();
    if (scan_fields(line, format(0), parts) != 1) {
        if (report_count() == reports) report_bad_array_header(line);
        return oz_unknown;
    }
    report_array_header_rest(format(0), line);
    part_count = parts;
    return oz_ok;
}

ozResult ozComplex::save(ozHandle& handle) {
    return handle.write_fields(format(0), part_count);
}

ozResult ozComplex::judge(ozCrossVector& query, ozCrossAnswer& answer) const {
    // The area has to enclose all the boxes, since a box outside it could be missed.
    if (judge_box(query, area.minimum(), area.maximum(), 1) != oz_hit) return oz_holiday;
    return walk_hits(query, answer, [&](auto&& go_on) {
        // Walks the boxes held, not part_count from the file; a complex without boxes is a miss.
        for (int32_t k = 0; k < count_; ++k)
            if (!go_on(ozObjectRecord::judge(elements_[k], query, answer))) return false;
        return true;
    });
}

ozResult ozComplexLink::judge(ozCrossVector& query, ozCrossAnswer& answer) const {
    if (judge_box(query, area.minimum(), area.maximum(), 1) != oz_hit) return oz_holiday;
    return walk_hits(query, answer, [&](auto&& go_on) {
        // An "@ng" from one complex ends the whole chain walk, because the walk goes on only after
        // misses and wanted hits.
        for (ozComplex* c = first(); c; c = next_of(c))
            if (!go_on(c->judge(query, answer))) return false;
        return true;
    });
}
