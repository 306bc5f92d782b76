// The hit manager: the ground model's setup, the field's cells, the main
// judge over ground, buildings and obstacles, and the obstacles.
#include "actors/ozHit.h"

#include <cmath>
#include <new>

#include "actors/ozAviate.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozPosi.h"
#include "terrain/ozTopo.h"

namespace {
// Answers whether a point or a segment meets the world, and where. ozHit::judge() asks the ground
// first, which is the object's field, else the terrain, else a plane at height 0, then the
// buildings and last the obstacles, and hands each later hit point back to the query.
// ozGround::setup() takes over the field and the complexes and sets ready_ only at its end; the
// field's cells and the buildings are not judged before that. Obstacles come and go through
// enter() and leave(). The point search reorders one shared table as it runs, so two searches must
// not run at the same time.
const char kSource[] = "src\\ozHit";

// A building's bytes in the array counter.
constexpr int32_t kBuildingBytes = 56;
// A height query at one point: end point, height form, no obstacles, no
// destruction.
constexpr uint32_t kHeightQuery = 0x20b00000u;

inline float f(double value) { return float(value); }

// The point search: 7 x 7 neighbour cells, two halves each, rows that hit
// moving forward. Shared by every search, kept for the whole process.
ozGround::SearchRow g_search[ozGround::search_rows];

// Writes 98 rows from cell (3, 3) down to (-3, -3) with their hit counts at 0. The cell under the
// point itself, (0, 0), starts at rows 48 and 49 and moves forward as it scores hits.
bool fill_search_table() {
    int32_t k = 0;
    for (int row = 3; row >= -3; --row)
        for (int column = 3; column >= -3; --column)
            for (int half = 0; half < 2; ++half) g_search[k++] = {int8_t(column), int8_t(row), int8_t(half), 0};
    return true;
}
const bool g_search_filled = fill_search_table();
}  // namespace

// The terrain asks before its setup whether the ground holds an object's
// ground field already: a mission has one or the other.
const bool g_field_check = (ozTopography::ground_field_held = [] { return g_hit.field() != nullptr; }, true);

// Hands out the live table, whose order changes with each search that moves a row.
const ozGround::SearchRow* ozGround::search_table() { return g_search; }

// Puts back the starting order and zero counts, so that earlier queries no longer influence the
// order of the search.
void ozGround::reset_search_table() { fill_search_table(); }

// ---------------------------------------------------------------------------
// Ground setup

ozResult ozGround::setup(ozField* field, ozComplexLink* complexes, ozObject* object) {
    // What is handed over belongs to the ground from here on; what it does
    // not take is deleted.
    struct Handed {
        ozField* field;
        ozComplexLink* complexes;
        // Runs on every return path. setup() nulls a pointer here once it has stored it in the
        // ground, and deleting null does nothing.
        ~Handed() {
            delete field;
            delete complexes;
        }
    } handed{field, complexes};
    // Nothing handed over is no error: the ground stays as it was.
    if (!field && !complexes) return oz_ok;
    if (field && g_topography.topography()) {
        report_error(kSource, __LINE__, "ozGround::setup():地形の多重定義");
        return oz_ng;
    }
    if (ready_) {
        report_error(kSource, __LINE__, "ozGround::setup():既に設定されています");
        return oz_unknown;
    }
    if (!object) {
        report_error(kSource, __LINE__, "ozGround::setup():objectが未設定です");
        return oz_unknown;
    }
    // A setup that failed half way can leave field_ taken with ready_ still 0. This catches a
    // second attempt made before release().
    if (field && field_) {
        report_error(kSource, __LINE__, "fieldが既に設定されています。");
        delete[] parts_;
        parts_ = nullptr;
        return oz_unknown;
    }
    if (complexes && complexes_) {
        report_error(kSource, __LINE__, "complexが既に設定されています。");
        delete[] parts_;
        parts_ = nullptr;
        return oz_unknown;
    }
    if (parts_) {
        report_error(kSource, __LINE__, "地表の当たり判定で２重取得しようとしています。");
        delete[] parts_;
        parts_ = nullptr;
    }
    part_count_ = object->parts.count();
    if (part_count_ > 0) {
        // The array borrows its parts: the object owns them and must outlive the ground's use of
        // them. release() deletes the array alone.
        parts_ = new (std::nothrow) ozPart*[size_t(part_count_)];
        if (!parts_) {
            part_count_ = 0;
            return oz_ng;
        }
        int32_t k = 0;
        // The list order gives each part its number. The field's parts come first and the
        // buildings follow in the order of their complexes, so reordering the object's parts
        // changes which part a cell or a building gets.
        for (ozPart* p = object->parts.first(); p && k < part_count_; p = ozPartLink::next_of(p)) parts_[k++] = p;
    } else if (!field) {
        return oz_ng;
    }

    // A field is taken (its box, outer height and top answer) even when
    // its object has too few parts for its cells.
    int32_t n = 0;
    if (field) {
        field_ = field;
        handed.field = nullptr;
        field_->bind(object);
        g_controll.field_ceiling = field_->maximum_altitude;
        // A grid of no cells, or of cells without size, has no ground to
        // judge (and its cell numbers could not be worked out).
        if (!(field_->spacing > 0.0f) || !std::isfinite(field_->spacing) || field_->parts_per_side <= 0 ||
            field_->polygons_per_part <= 0 || field_->parts_per_side > 4096 || field_->polygons_per_part > 4096) {
            report_errorf(kSource, __LINE__, "fieldの値(%d,%d,%f)が不正です", int(field_->parts_per_side),
                          int(field_->polygons_per_part), double(field_->spacing));
            return oz_ng;
        }
        if (part_count_ < field_->part_count) {
            report_errorf(kSource, __LINE__, "part数(%d)が地表判定の必要データ数(%d)に不足しています", int(part_count_),
                          int(field_->part_count));
            return oz_ng;
        }
        // The buildings start behind the field's parts: with a field of 16 parts the first
        // building takes parts_[16]. Without a field they start at 0.
        n = field_->part_count;
    }
    if (complexes) {
        complexes_ = complexes;
        handed.complexes = nullptr;
        bool first_complex = true;
        for (ozComplex* c = complexes_->first(); c; c = ozComplexLink::next_of(c)) {
            // The complexes must arrive without buildings, because their records are allocated and
            // filled here.
            if (c->count() > 0) {
                report_error(kSource, __LINE__, "buildingが既に確保されています");
                return oz_ng;
            }
            if (c->part_count < 0 || (c->part_count > 0 && c->alloc(c->part_count) != oz_ok)) {
                report_error(kSource, __LINE__, "buildingの領域確保に失敗しました");
                return oz_ng;
            }
            for (int32_t b = 0; b < c->count(); ++b) {
                // Tested for each building, so parts_ is not read past its end when the complexes
                // ask for more parts than the object has.
                if (n >= part_count_) {
                    report_errorf(kSource, __LINE__, "fieldとcomplexの総数がpart数(%d)を超えています", int(part_count_));
                    return oz_ng;
                }
                ozObjectRecord* building = c->at(b);
                parts_[n]->bounds(building->box);
                // The building remembers its part's address as an integer, so the part must stay
                // where it is while the building exists.
                building->owner = reinterpret_cast<uintptr_t>(parts_[n]);
                // The first building starts the area afresh and the others widen it. Extending
                // from the start would keep whatever the area held before.
                if (b == 0)
                    c->area.assign(building->box);
                else {
                    c->area.extend(building->box.minimum());
                    c->area.extend(building->box.maximum());
                }
                ++n;
            }
            // A complex without buildings has no area of its own and must not widen the common
            // one.
            if (c->count() == 0) continue;
            if (first_complex) {
                complexes_->area.assign(c->area);
                first_complex = false;
            } else {
                complexes_->area.extend(c->area.minimum());
                complexes_->area.extend(c->area.maximum());
            }
        }
    }
    // Reached only when every step succeeded. After a failure the field or the complexes may
    // already be held, and release() clears them.
    ready_ = 1;
    return oz_ok;
}

// Leaves null pointers and zero counts behind, so it can be called again, or after a setup that
// failed half way.
ozResult ozGround::release() {
    delete[] parts_;
    parts_ = nullptr;
    part_count_ = 0;
    if (complexes_) {
        // Every complex's buildings go with it (the array counts them out).
        delete complexes_;
        complexes_ = nullptr;
    }
    delete field_;
    field_ = nullptr;
    ready_ = 0;
    return oz_ok;
}

// ---------------------------------------------------------------------------
// The field's cells

bool ozGround::cell_of(const ozXyz& p, int32_t& column, int32_t& row) const {
    const ozField& fd = *field_;
    // Rows run along z and columns along x, with odd rows shifted by half a cell. With origin 0
    // and spacing 100, the point x = 120, z = 50 is in row 0, column 1. At z = 150 it is in row 1,
    // where 120 - 50 = 70 gives column 0.
    const double r = std::trunc((double(p.z) - fd.origin_z) / fd.spacing);
    // Written as a negated range test so that NaN fails too: converting a value outside the
    // int32_t range would be undefined.
    if (!(r > -2147483648.0 && r < 2147483647.0)) return false;
    row = int32_t(r);
    const double s = (row & 1) ? double(fd.spacing) * 0.5 : 0.0;
    const double c = std::trunc((double(p.x) - fd.origin_x - s) / fd.spacing);
    if (!(c > -2147483648.0 && c < 2147483647.0)) return false;
    column = int32_t(c);
    return true;
}

// Judges one of the two triangles of cell (j, i), where j is the column and i the row. A cell
// outside the field is a plain miss, while a missing part or point gives oz_unknown; both searches
// pass over either answer.
ozResult ozGround::judge_cell(const ozCrossVector& query, int32_t j, int32_t i, int32_t half,
                              ozCrossAnswer& answer) const {
    if (!field_ || !field_->is_valid_cell(j, i)) return oz_holiday;
    const int32_t m = field_->polygons_per_part;
    // With 8 polygons per part and 4 parts per side, cell j = 10, i = 3 lies in part 1 * 4 + 0 =
    // 4. Its first point is 9 * 2 + 3 = 21, and the other corners are 22, 30 and 31.
    const int32_t part = (j / m) * field_->parts_per_side + (i / m);
    if (part < 0 || part >= part_count_) return oz_unknown;
    const ozGeometry* geometry = parts_[part]->geometry();
    const ozPointArray* points = geometry ? geometry->point_arrays.first() : nullptr;
    if (!points) return oz_unknown;
    const int32_t p00 = (m + 1) * (j % m) + (i % m);
    const ozPoint* c00 = points->at(p00);
    const ozPoint* c01 = points->at(p00 + 1);
    const ozPoint* c10 = points->at(p00 + m + 1);
    const ozPoint* c11 = points->at(p00 + m + 2);
    if (!c00 || !c01 || !c10 || !c11) return oz_unknown;
    const ozXyz* corner[3];
    // Even rows are split along the diagonal c01 to c10, odd rows along c00 to c11, to go with the
    // half-cell shift. All four corner triples turn the same way round, which any change here has
    // to keep.
    if ((i & 1) == 0) {
        if (half == 0) {
            corner[0] = &c00->position, corner[1] = &c01->position, corner[2] = &c10->position;
        } else {
            corner[0] = &c11->position, corner[1] = &c10->position, corner[2] = &c01->position;
        }
    } else if (half == 0) {
        corner[0] = &c10->position, corner[1] = &c00->position, corner[2] = &c11->position;
    } else {
        corner[0] = &c01->position, corner[1] = &c11->position, corner[2] = &c00->position;
    }
    return ozJudge::cross_triangle(query, &corner[0]->x, &corner[1]->x, &corner[2]->x, answer);
}

// Tries the cells around the estimated one in table order and stops at the first triangle that
// lies over or under the point.
ozResult ozGround::point_search(const ozCrossVector& query, int32_t j, int32_t i, ozCrossAnswer& answer) {
    for (int32_t k = 0; k < search_rows; ++k) {
        SearchRow& row = g_search[k];
        ozResult r = judge_cell(query, j + row.column, i + row.row, row.half, answer);
        if (r == oz_unknown) continue;
        if (r == oz_hit || r == oz_beyond_y1) {
            // The cell under the point: below its ground, or above it.
            if (r == oz_beyond_y1) r = oz_holiday;
            ++row.hits;
            // A row moves up one place once it has strictly more hits than the row before it, so
            // frequent answers drift to the front. With 5 hits each, the next hit on the later row
            // makes 6 and swaps the two.
            if (k > 0 && row.hits > g_search[k - 1].hits) {
                const SearchRow moved = row;
                row = g_search[k - 1];
                g_search[k - 1] = moved;
            }
            return r;
        }
        // An answer without bit 1 set is an error and ends the search; the other misses go on to
        // the next row.
        if (!(r & 2u)) {
            report_errorf(kSource, __LINE__, "不正な判定結果(%x)", unsigned(r));
            return r;
        }
    }
    // No neighbour cell holds the point: the answer takes the field's outer height, and oz_unknown
    // tells the caller that it was not judged.
    ozXyz p;
    query.point(p);
    answer.point.assign(p);
    answer.point.y = field_->initial_altitude;
    return oz_unknown;
}

// Tests both halves of every cell in the rectangle between the two end cells, widened by one cell
// on each side, and returns the first hit in walking order from the start. Columns 2 to 5 in row 4
// make 6 by 3 cells, 36 triangles.
ozResult ozGround::segment_walk(const ozCrossVector& query, int32_t j0, int32_t i0, int32_t j1, int32_t i1,
                                ozCrossAnswer& answer) {
    const int32_t dj = j0 < j1 ? 1 : -1;
    const int32_t di = i0 < i1 ? 1 : -1;
    // Only the cells of the field can answer: the walk is cut to them.
    const int32_t last = field_->cells_per_side - 1;
    // Allows one cell beyond each edge of the field. The sums are made in 64 bits because a cell
    // number at the int32_t limit would overflow when widened.
    auto clamp = [last](int64_t v) { return int32_t(v < -1 ? -1 : v > last + 1 ? last + 1 : v); };
    const int32_t jb = clamp(int64_t(j0) - dj), je = clamp(int64_t(j1) + dj);
    const int32_t ib = clamp(int64_t(i0) - di), ie = clamp(int64_t(i1) + di);
    for (int32_t j = jb;; j += dj) {
        for (int32_t i = ib;; i += di) {
            for (int32_t half = 0; half < 2; ++half) {
                const ozResult r = judge_cell(query, j, i, half, answer);
                if (r == oz_hit) return r;
                if (!(r & 2u) && r != oz_unknown) {
                    report_errorf(kSource, __LINE__, "不正な判定結果(%x:%d,%d,%d)", unsigned(r), int(j), int(i),
                                  int(half));
                    return r;
                }
            }
            // The end is tested for equality after the cell was judged, since the step may be 1 or
            // -1. Clamping keeps the order of start and end, so the walk does reach its end.
            if (i == ie) break;
        }
        if (j == je) break;
    }
    ozXyz p;
    query.point(p);
    answer.point.assign(p);
    answer.point.y = field_->initial_altitude;
    return oz_holiday;
}

// A query with a start point walks the cells along its segment; one without searches around its
// single point. Callers shift the position into the field's frame first.
ozResult ozGround::ground_judge_cells(ozCrossVector& query, ozCrossAnswer& answer) {
    if (!ready_ || !field_) return oz_unknown;
    ozXyz s, e;
    query.segment(&s, nullptr, &e);
    int32_t j0 = 0, i0 = 0;
    ozResult r;
    if (query.flag & oz_cross_start) {
        int32_t j1 = 0, i1 = 0;
        if (!cell_of(s, j0, i0) || !cell_of(e, j1, i1)) return oz_unknown;
        r = segment_walk(query, j0, i0, j1, i1, answer);
    } else {
        ozXyz p;
        query.point(p);
        if (!cell_of(p, j0, i0)) return oz_unknown;
        r = point_search(query, j0, i0, answer);
    }
    // Failures leave before the water rule, which would otherwise turn them into a hit or a miss.
    if (oz_failed(r)) return r;
    // Ground below 0 lies under water, so the surface decides instead. Over a bed at -20, an end
    // point at -5 is a hit with the answer at height 0, and one at 3 is a miss.
    if (answer.point.y < 0.0f) {
        // Water at height 0.
        r = e.y < 0.0f ? oz_hit : oz_holiday;
        answer.point.y = 0.0f;
    }
    return r;
}

// Needs a field: field_ is used without a test, and ozHit::judge() calls this only when there is
// one.
ozResult ozGround::judge(ozCrossVector& query, ozCrossAnswer& answer) {
    ozXyz p;
    query.point(p);
    ozXyz offset;
    field_->cell_origin(p, offset);
    query.shift(offset);
    const ozResult box = field_->contact(query);
    // The box is a cheap first test that spares the cell search. A query over the top goes on to
    // the cells only when its flag asks for that.
    if (box == oz_beyond_y0 || box == oz_hit || (box == oz_beyond_y1 && (query.flag & oz_hit_above_top))) {
        const ozResult r = ground_judge_cells(query, answer);
        // The cells answered in the shifted frame, so the offset comes off x and z again.
        answer.point.x = f(double(answer.point.x) - offset.x);
        answer.point.z = f(double(answer.point.z) - offset.z);
        return r;
    }
    if (!(box & 2u)) {
        report_errorf(kSource, __LINE__, "ozGround::judge():予期できない結果(%x)", unsigned(box));
        return box;
    }
    // Here the ground is a level plane at the outer height, but never below 0. With an outer
    // height of 50 a point at 30 is a hit at 50; an outer height of -10 counts as 0.
    answer.point.assign(p);
    const float outer = field_->initial_altitude;
    answer.point.y = outer > 0.0f ? outer : 0.0f;
    return p.y < answer.point.y ? oz_hit : oz_holiday;
}

// Asks the field, else the terrain. With a field the height is written whatever the judge answers,
// so the result has to be looked at before the height is used.
ozResult ozGround::height_at(const ozXyz& point, float& height) {
    if (field_) {
        if (!ready_) return oz_unknown;
        ozXyz offset;
        field_->cell_origin(point, offset);
        ozXyz at;
        set_sum(at, point, offset);
        ozCrossVector query(kHeightQuery, nullptr, &at, nullptr);
        ozCrossAnswer answer(query, 0.0f);
        const ozResult r = ground_judge_cells(query, answer);
        height = answer.point.y;
        return r;
    }
    // The terrain's point judge leaves the height unwritten where it has
    // none: above the terrain's highest altitude or outside its field.
    if (ozTopography* terrain = g_topography.topography()) return terrain->judge_point(&point, &height);
    height = 0.0f;
    return oz_unknown;
}

ozResult ozGround::height_at_clamped(const ozXyz& point, float& height) {
    const ozResult r = height_at(point, height);
    // oz_unknown is tested first because the height may then be unwritten, and the negated
    // comparison sends NaN to 0 as well. The result itself is passed on unchanged.
    if (r == oz_unknown || !(height >= 0.0f)) height = 0.0f;
    return r;
}

// ---------------------------------------------------------------------------
// Obstacles

ozObstacle::ozObstacle(uint32_t word, ozAviate* owner, const ozObject* object, const ozPosture& posture)
    : ozClass(ozk_hit), judge_data(owner, &shaft_), flag(word), owner_(owner), object_(object) {
    bounding.owner = reinterpret_cast<uintptr_t>(owner);
    // The shaft has to be set before refresh(), which carries the box corners through it.
    shaft_.set(0, posture, nullptr);
    refresh();
}

ozObstacle::~ozObstacle() {
    // leave() releases the judge data before it deletes an obstacle. Data still held here means
    // that step was passed over, so it is logged and then released.
    if (judge_data.is_allocated()) {
        log_located(kSource, __LINE__, "退場未実行");
        judge_data.release();
    }
}

// Rebuilds the world box from the eight corners of the object's box. It lies along the world axes,
// so for a turned object it is larger than the object's own box.
ozResult ozObstacle::refresh() {
    if (!object_) return oz_ok;
    const ozArea& box = object_->constants.box;
    const ozXyz& lo = box.minimum();
    const ozXyz& hi = box.maximum();
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the sides: k = 5 has bits 0 and 2 set and gives high x, low y, high
        // z.
        const ozXyz corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
        ozXyz world;
        shaft_.to_world(corner, world);
        if (k == 0)
            bounding.box.set_point(world);
        else
            bounding.box.extend(world);
    }
    return oz_ok;
}

ozHit::ozHit() : ozClass(ozk_hit) { log_located(kSource, __LINE__, "hit start"); }

ozHit::~ozHit() {
    // Obstacles still registered at exit go with the manager.
    obstacles.release_all();
    release();
    log_located(kSource, __LINE__, "hit end");
}

ozResult ozHit::setup(ozField* field, ozComplexLink* complexes, ozObject* object, ozContactFunction contact_judge,
                      ozDestroyedFunction destroyed_told) {
    // Either function may be null; judge_obstacles() tests both before calling them.
    contact_ = contact_judge;
    destroyed_ = destroyed_told;
    ozGround::setup(field, complexes, object);
    return oz_ok;
}

// Lets go of the ground and the two functions. Registered obstacles stay until leave() or the
// destructor takes them out.
ozResult ozHit::setdown() {
    release();
    contact_ = nullptr;
    destroyed_ = nullptr;
    return oz_ok;
}

// Registers an obstacle only for a huge object, or for one of a nonzero kind without the air bit
// and without hardpoints. Others get oz_ok with a null slot, so the caller learns from the slot
// whether there is an obstacle.
ozResult ozHit::enter(uint32_t word, ozAviate* owner, ozVisibleLink* visibles, const ozObject* object,
                      const ozPosture& posture, ozObstacle*& slot) {
    slot = nullptr;
    if (!object) return oz_ok;
    const bool huge = (object->flag.get() & 0x8u) != 0;
    const uint32_t kind = word & 0x70000000u;
    if (!huge && !(kind != 0 && !(kind & 0x40000000u) && object->hardpoints.count() == 0)) return oz_ok;
    auto* obstacle = new (std::nothrow) ozObstacle(word, owner, object, posture);
    // A constructor returns no result, so a failure inside it is looked for in the global state.
    if (!obstacle || is_global_failure()) {
        delete obstacle;
        return oz_ng;
    }
    if (huge && visibles && visibles->count() > 0 && obstacle->judge_data.alloc(visibles) != oz_ok) {
        // The data is released before the delete, or the destructor would log an obstacle that
        // never left.
        obstacle->judge_data.release();
        delete obstacle;
        return oz_ng;
    }
    if (obstacles.append(obstacle) != oz_ok) {
        obstacle->judge_data.release();
        delete obstacle;
        return oz_ng;
    }
    // Filled in last, so a failed enter leaves the slot null.
    slot = obstacle;
    return oz_ok;
}

ozResult ozHit::leave(ozObstacle*& slot) {
    if (!slot) return oz_ok;
    // The obstacle leaves the list before it is deleted. If that fails it is kept and the slot
    // still points to it.
    const ozResult r = obstacles.remove_checked(slot);
    if (r != oz_ok) {
        report_errorf(kSource, __LINE__, "obstacleのリンク解消の失敗(%x)", unsigned(r));
        return r;
    }
    slot->judge_data.release();
    delete slot;
    // With the slot emptied, a second leave() does nothing.
    slot = nullptr;
    return oz_ok;
}

// Goes from cheap to exact: the box test, then the segment against the box, then the contact
// function if one is set. The first hit in list order ends the search, even if another obstacle is
// nearer.
ozResult ozHit::judge_obstacles(ozCrossVector& query, ozCrossAnswer& answer) {
    for (ozObstacle* o = obstacles.first(); o; o = ozObstacleLink::next_of(o)) {
        // A body must not hit its own obstacle.
        if (query.is_self(o->owner())) continue;
        // The tests may write to the answer before they turn out a miss, so the earlier stages'
        // point is kept and put back.
        const ozXyz saved = answer.point;
        const ozArea& area = o->bounding.box;
        ozResult r = judge_box(query, area.minimum(), area.maximum(), 1);
        if (r == oz_hit) r = ozJudge::segment_area(query, area, answer);
        if (r == oz_hit && contact_) r = contact_(query, o->judge_data, answer);
        if (r == oz_hit) {
            // The owner is told only when the query permits destruction, which lets a mere probe
            // leave the world unchanged.
            if (!(query.flag & oz_hit_no_destroy) && destroyed_) destroyed_(o->owner());
            return oz_hit;
        }
        answer.point = saved;
        if (oz_failed(r)) return r;
    }
    return oz_holiday;
}

// Runs the stages in a fixed order over one query and one answer. A hit does not end the judging,
// because a later stage may still hit, but an error does.
ozResult ozHit::judge(ozCrossVector& query, ozCrossAnswer& answer) {
    if (!query.has_point()) {
        report_errorf(kSource, __LINE__, "judgeのflag(%x)が不正", unsigned(query.flag));
        return oz_ng;
    }
    answer = ozCrossAnswer(query, 0.0f);
    ozResult result = oz_holiday;
    // One stage's answer folded in: an error is reported and fails.
    auto stage = [&](ozResult r) -> bool {
        if (!(r & 2u)) {
            report_errorf(kSource, __LINE__, "不正な判定結果(%x)", unsigned(r));
            result = oz_ng;
            return false;
        }
        // Only a hit is written: a later miss does not undo an earlier hit.
        if (r == oz_hit) result = oz_hit;
        return true;
    };

    // The ground: the field, else the paged terrain (its misses above,
    // below or beside it are no hit), else the flat plane at 0.
    ozResult ground;
    if (field_) {
        ground = ozGround::judge(query, answer);
        if (oz_failed(ground)) {
            report_errorf(kSource, __LINE__, "不正な判定結果(%x)", unsigned(ground));
            return oz_ng;
        }
    } else if (ozTopography* terrain = g_topography.topography()) {
        ground = terrain->judge(query, answer);
        if (!(ground & 2u)) return oz_ng;
        // Any answer of the terrain that is neither an error nor a hit becomes a plain miss, so
        // the dispatch below sees only those two.
        if (ground != oz_hit) ground = oz_holiday;
    } else {
        ozXyz at;
        query.point(at);
        ground = at.y < 0.0f ? oz_hit : oz_holiday;
        answer.point.assign(at);
        answer.point.y = 0.0f;
    }
    if (!stage(ozJudge::dispatch(query, answer.point, ground))) return result;

    if (complexes_ && ready_) {
        const ozResult r = complexes_->judge(query, answer);
        // The query takes over the hit point before the next stage, so the obstacles are judged
        // with this hit already counted in.
        if (r == oz_hit) query.take_answer(answer.point);
        if (!stage(r)) return result;
    }
    if (!(query.flag & oz_hit_no_obstacle) && !obstacles.is_empty()) {
        const ozResult r = judge_obstacles(query, answer);
        if (r == oz_hit) query.take_answer(answer.point);
        if (!stage(r)) return result;
    }
    return result;
}
