// Clouds: the atmosphere records of the mission file, the puffs placed from
// the seed, the depth order from the eye and the two blended passes per
// cloud, drawn in batches.
#include <cinttypes>
#include <cmath>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"
#include "graphics/ozSprite.h"

namespace {
// Reads cloud records from mission lines, fills the clouds with randomly placed puffs and draws
// them blended, fading with distance. Rows collect in pending_ until commit() moves them into the
// array, so methods that need the records, such as clouds(), setup() and sort(), call it first.
// setup() enters the texture and creates the puffs, sort() links the clouds into chain_, and
// draw() walks that chain: nothing appears before a sort(), and the order is as old as the last
// one. leave() drops puffs, texture and chain but keeps the records.
const char kSource[] = "src\\ozEffect";

// Quads in one draw call.
constexpr int32_t kBatch = 32;

// The texture every cloud is cut from: a 2 x 2 atlas.
const char kCloudTexture[] = "@cloud";
}  // namespace

// ---- one cloud ----

ozCloudArray::ozCloudArray(const ozCloudArray& other) : ozClass(ozk_cloud_array), ozStoreable(other) {
    *this = other;
}

// Copies the record but not the puffs, which are owned by the cloud that allocated them; sharing
// the pointer would delete them twice. The target loses its own puffs and its place in the chain,
// so a copy stays empty until setup() fills it.
ozCloudArray& ozCloudArray::operator=(const ozCloudArray& other) {
    if (this == &other) return *this;
    centre = other.centre;
    extent = other.extent;
    puff_count = other.puff_count;
    size_minimum = other.size_minimum;
    size_maximum = other.size_maximum;
    free_puffs();
    next = nullptr;
    distance = 0.0f;
    return *this;
}

const char* ozCloudArray::format(int) {
    return "\t%f %f %f\t%f %f %f\t%d\t%f %f\n";
}

// Parses into locals first, so a line with a missing field, or a puff count outside 0 to
// oz_cloud_puff_limit, leaves the record as it was. print() uses the same format string, so a
// change to the fields must be made in both.
ozResult ozCloudArray::scan(const char* line) {
    ozXyz c, e;
    int32_t n = 0;
    float lo = 0.0f, hi = 0.0f;
    if (scan_fields(line, format(0), c.x, c.y, c.z, e.x, e.y, e.z, n, lo, hi) != 9) return oz_unknown;
    if (n < 0 || n > oz_cloud_puff_limit) return oz_unknown;
    centre = c;
    extent = e;
    puff_count = n;
    size_minimum = lo;
    size_maximum = hi;
    return oz_ok;
}

ozResult ozCloudArray::print(char* out) {
    return print_fields(out, oz_line_size, format(0), centre.x, centre.y, centre.z, extent.x, extent.y, extent.z,
                        puff_count, size_minimum, size_maximum);
}

void ozCloudArray::free_puffs() {
    delete[] puffs;
    puffs = nullptr;
}

// ---- the layer ----

ozCloudMatrix::ozCloudMatrix() : ozClass(ozk_cloud_matrix) {
    clear();
}

ozCloudMatrix::~ozCloudMatrix() {
    release();
}

// Forgets the texture without giving it back, so leave() has to run first if the texture was
// entered.
void ozCloudMatrix::clear() {
    texture = nullptr;
    texture_entered_ = false;
    chain_ = nullptr;
    free();
    pending_.clear();
    reading_ = false;
    rows_wanted_ = 0;
    refused = 0;
    // A mission's records do not carry over into the next one.
    seed.clear();
    aspect.set(0.4f);
    range.zero();
}

void ozCloudMatrix::release() {
    // The puffs go first, because the elements that point to them are no longer held after free().
    for (int32_t i = 0; i < count(); ++i) elements()[i].free_puffs();
    free();
    clear();
}

// Ends the table being read and moves its good rows into the array; without an open table it does
// nothing, so callers may call it freely. The array gets the size of the good rows, not the
// announced one: with 5 announced, 3 good and 1 refused, 4 of 5 is reported and 3 clouds are
// stored. With here set the report is not tied to the saved header place, since the current line
// is what ended the table.
void ozCloudMatrix::commit(bool here) {
    if (!reading_) return;
    reading_ = false;
    const int32_t seen = int32_t(pending_.size()) + refused;
    if (seen < rows_wanted_) {
        const ozReportPlace at(here ? nullptr : header_place_);
        report_errorf(kSource, __LINE__, "配列[%d/%d]の書式異常:cloud_array", int(seen), int(rows_wanted_));
    }
    if (alloc(int32_t(pending_.size())) == oz_ok && is_held()) {
        for (int32_t i = 0; i < count(); ++i) elements()[i] = pending_[size_t(i)];
    }
    pending_.clear();
}

int32_t ozCloudMatrix::clouds() {
    commit();
    return count();
}

ozCloudArray* ozCloudMatrix::cloud_at(int32_t i) {
    commit();
    return at(i);
}

ozResult ozCloudMatrix::take_line(const char* line) {
    if (reading_) {
        if (line[0] == '\t' || line[0] == ' ') {
            ozCloudArray row;
            if (row.scan(line) == oz_ok) {
                pending_.push_back(row);
            } else {
                // Refused rows count towards the announced total; otherwise the table would stay
                // open past its real end. The reported index counts from zero over good and
                // refused rows: after two good rows the first bad one gives 2 + 1 - 1 = 2.
                ++refused;
                report_errorf(kSource, __LINE__, "cloud_array[%d]の書式異常:%s", int(pending_.size()) + refused - 1,
                              line);
            }
            if (int32_t(pending_.size()) + refused >= rows_wanted_) commit();
            return oz_ok;
        }
        // A line that is no row: the table has ended early.
        commit(true);
    }
    // A line that has just ended a table early also arrives here and is still tried as a keyword.
    if (seed.match(line) == oz_ok) return seed.scan(line);
    if (aspect.match(line) == oz_ok) return aspect.scan(line);
    if (range.match(line) == oz_ok) return range.scan(line);
    if (match(line) != oz_ok) return oz_unknown;
    // A second table header is refused for as long as the array is held.
    if (is_held()) {
        report_errorf(kSource, __LINE__, "ozArray::領域(%" PRIxPTR ")に多重確保しようとしました",
                      uintptr_t(elements()));
        return oz_ng;
    }
    int32_t rows = 0;
    if (scan_fields(line, format(0), rows) != 1 || rows < 0) {
        report_errorf(kSource, __LINE__, "配列の個数の異常です:%s", line);
        return oz_ng;
    }
    report_array_header_rest(format(0), line);
    // Kept for commit(), which may have to report a short table after reading has moved on from
    // the header.
    if (!reading_place(header_place_, sizeof header_place_)) header_place_[0] = 0;
    rows_wanted_ = rows;
    refused = 0;
    reading_ = true;
    pending_.clear();
    // No row will arrive to close an empty table, so it is closed at once.
    if (rows == 0) commit();
    return oz_ok;
}

ozResult ozCloudMatrix::save(ozHandle& handle) {
    commit();
    ozResult r = seed.save(handle);
    if (r == oz_ok) r = aspect.save(handle);
    if (r == oz_ok) r = range.save(handle);
    if (r == oz_ok) r = print(handle);
    return r == oz_ok ? oz_ok : (oz_failed(r) ? r : oz_ng);
}

ozResult ozCloudMatrix::setup(ozTextureLink* textures) {
    commit();
    // The low 16 bits of the seed start the generator, while bits 28 to 30 choose which centre
    // coordinates are replaced by random ones. The order of the random calls is part of the
    // layout: adding, removing or moving one changes the sky that a given seed produces.
    ozRandom generator(int32_t(seed.get() & 0xffffu));
    // A mission without clouds needs no texture, so this comes before the lookup that would report
    // one missing.
    if (count() == 0) return oz_ok;
    texture = textures ? textures->find_texture(kCloudTexture) : nullptr;
    if (!texture) {
        report_errorf(kSource, __LINE__,
                      "ozCloudMatrix::setup():cloudが設定されていながら、texture(%s)がみつかりません", kCloudTexture);
        return oz_unknown;
    }
    ozResult r = texture->enter(0);
    if (r != oz_ok) {
        texture = nullptr;
        return r;
    }
    texture_entered_ = true;
    // Set before either shape is entered, so that leave() handles both even if one of the two
    // calls fails.
    shapes_entered_ = true;
    r = bright.enter();
    if (r == oz_ok) r = shadow.enter();
    if (r != oz_ok) return r;
    reset_quad_vertices(bright);
    reset_quad_vertices(shadow);

    const uint32_t word = seed.get();
    for (int32_t i = 0; i < count(); ++i) {
        ozCloudArray& cloud = elements()[i];
        cloud.free_puffs();
        cloud.puffs = new (std::nothrow) ozCloud[size_t(cloud.puff_count > 0 ? cloud.puff_count : 0)];
        if (!cloud.puffs) return oz_ng;
        if (word & 0x10000000u) cloud.centre.x = generator.random_spread(float(100000.0 - cloud.extent.x));
        if (word & 0x20000000u) cloud.centre.y = generator.random_spread(float(10000.0 - cloud.extent.y));
        if (word & 0x40000000u) cloud.centre.z = generator.random_spread(float(100000.0 - cloud.extent.z));
        for (int32_t j = 0; j < cloud.puff_count; ++j) {
            ozCloud& puff = cloud.puffs[j];
            const float spread = generator.random_spread(float(double(cloud.size_maximum) - cloud.size_minimum));
            // The stored size is half the drawn value, and the puff is raised by that amount
            // below. With a spread of 200 and a minimum of 400 the size is 300; a y of 50 in a
            // cloud centred at 1000 then gives a height of 1350.
            puff.size = float((double(spread) + cloud.size_minimum) * 0.5);
            const float x = generator.random_spread(cloud.extent.x);
            const float y = generator.random_spread(cloud.extent.y);
            const float z = generator.random_spread(cloud.extent.z);
            puff.point = ozXyz(float(double(x) + cloud.centre.x), float(double(y) + cloud.centre.y + puff.size),
                               float(double(z) + cloud.centre.z));
        }
    }
    return oz_ok;
}

ozResult ozCloudMatrix::leave() {
    for (int32_t i = 0; i < count(); ++i) elements()[i].free_puffs();
    chain_ = nullptr;
    ozResult r = oz_ok;
    if (shapes_entered_) {
        r = shadow.leave();
        const ozResult b = bright.leave();
        if (r == oz_ok) r = b;
    }
    shapes_entered_ = false;
    if (texture_entered_) {
        const ozResult t = ozEffectMaterial::leave_registed(texture);
        if (r == oz_ok) r = t;
    }
    texture_entered_ = false;
    texture = nullptr;
    return r;
}

// Builds chain_ by insertion, farthest cloud first, so that nearer clouds are blended over those
// behind them. Distances 500, 900 and 700 end up as 900, 700, 500. Among equal distances the cloud
// later in the array comes first.
ozResult ozCloudMatrix::sort() {
    commit();
    chain_ = nullptr;
    const int32_t n = count();
    const ozXyz& eye = g_controll.eye;
    for (int32_t i = 0; i < n; ++i) {
        ozCloudArray& cloud = elements()[i];
        cloud.distance = approx_distance(eye, cloud.centre);
        cloud.next = nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        ozCloudArray* entry = &elements()[i];
        ozCloudArray** place = &chain_;
        int32_t steps = 0;
        while (*place && entry->distance < (*place)->distance) {
            place = &(*place)->next;
            // An intact chain holds fewer than n clouds at this point, so n steps can only mean
            // that the links form a loop. The chain is dropped so that draw() does not walk it
            // endlessly.
            if (++steps >= n) {
                report_errorf(kSource, __LINE__, "不正なリンク(%d<=%d)", int(n), int(i));
                chain_ = nullptr;
                return oz_ng;
            }
        }
        entry->next = *place;
        *place = entry;
    }
    return oz_ok;
}

ozResult ozCloudMatrix::draw(const ozDrawMatrix& screen, const ozEffectAngles& angles) {
    const uint32_t option = g_controll.options.cloud;
    double near = range.x, far = range.y;
    if (option == oz_auto) {
        near *= g_controll.busy;
        far *= g_controll.busy;
    }
    if (g_controll.frame_counter <= 0) return oz_ok;
    if (!texture || !texture_entered_ || texture->number() == 0) return oz_ok;
    ozResult r = texture->update();
    if (r != oz_ok) return r;
    identity_world.apply_world();
    float m[16];
    screen.get(m);
    const ozEffectCanvas canvas(ozk_cloud, angles);
    const ozXyz& eye = g_controll.eye;
    const double w = range.z;
    const float puff_aspect = aspect.get();

    for (ozCloudArray* cloud = chain_; cloud; cloud = cloud->next) {
        if (!cloud->puffs) continue;
        // Both passes of one cloud finish before the next cloud starts, and a partly filled batch
        // is flushed at the end of a pass. Carrying quads over to another cloud would break the
        // far-to-near order.
        for (int pass = 0; pass < 2; ++pass) {
            ozDomino& shape = pass == 0 ? bright : shadow;
            set_render_kind(pass == 0 ? oz_render_z_buffer_cloud_bright : oz_render_z_buffer_cloud_shadow);
            int32_t capacity = 0;
            ozVertexXyzColorUv* area = shape.area(&capacity);
            if (!area || capacity < kBatch * 6) return oz_ng;
            int32_t quads = 0;
            for (int32_t j = 0; j < cloud->puff_count; ++j) {
                const ozCloud& puff = cloud->puffs[j];
                ozXyz p = puff.point;
                double dx = double(p.x) - eye.x, dz = double(p.z) - eye.z;
                // Shifts the local copy p by whole tiles until it lies within w of the eye, so a
                // limited set of puffs surrounds the viewer wherever he goes. With w = 1000 and dx
                // = 2500, trunc(3500 / 2000) = 1 tile is taken off and dx becomes 500. Height is
                // not wrapped, and w = 0 turns the tiling off.
                if (w != 0.0) {
                    // Tiles of 2w around the viewer, for x and then for z.
                    const double tile = 2.0 * w;
                    if (dx > w)
                        p.x = float(double(p.x) - std::trunc((dx + w) / tile) * tile);
                    else if (dx < -w)
                        p.x = float(double(p.x) - std::trunc((dx - w) / tile) * tile);
                    if (dz > w)
                        p.z = float(double(p.z) - std::trunc((dz + w) / tile) * tile);
                    else if (dz < -w)
                        p.z = float(double(p.z) - std::trunc((dz - w) / tile) * tile);
                }
                ozXyz d;
                set_difference(d, p, eye);
                const double dist = approx_length(d);
                double alpha = 1.0;
                // Full strength below near, nothing from far on, and linear between: near 1000,
                // far 5000 and a distance of 2000 give 3000 / 4000 = 0.75. If far is not greater
                // than near, one of the two tests always applies first, so the division never
                // meets a zero.
                if (!(dist < near)) {
                    if (dist >= far) continue;
                    alpha = (far - dist) / (far - near);
                }
                const ozResult q =
                    canvas.cloud_quad(pass, (j & 1) != 0, m, p, puff.size, puff_aspect, float(alpha), area + 6 * quads);
                // The puff is left out; quads does not advance, so the next puff reuses its
                // vertices.
                if (q == oz_holiday) continue;
                if (q != oz_ok) return q;
                if (++quads == kBatch) {
                    r = shape.draw_range(0, 2 * kBatch);
                    if (r != oz_ok) return r;
                    quads = 0;
                }
            }
            if (quads > 0) {
                r = shape.draw_range(0, 2 * quads);
                if (r != oz_ok) return r;
            }
        }
    }
    return oz_ok;
}
