// Contrails: a ribbon of point pairs behind a flying body, the last 8 one a
// frame and 128 more one every 8 frames, widened and smoothed behind the
// newest pair and drawn through the module's one triangle strip.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"
#include "platform/ozSysDevice.h"

namespace {
const char kSource[] = "src\\ozEffect";

// Pairs widened behind the newest one, each frame and when a ribbon starts
// fully grown.
constexpr int32_t kWidenings = 16;

// Each end of the pair moves out by a tenth of w. A pair of coincident
// points has no direction to move along and stays.
void widen(ozLine& pair, float w) {
    ozXyz d;
    set_difference(d, pair.p1, pair.p0);
    const float length = approx_length(d);
    if (!(length > 0.0f)) return;
    const double s = 0.1 * double(w) / double(length);
    pair.p0 = ozXyz(float(pair.p0.x - d.x * s), float(pair.p0.y - d.y * s), float(pair.p0.z - d.z * s));
    pair.p1 = ozXyz(float(pair.p1.x + d.x * s), float(pair.p1.y + d.y * s), float(pair.p1.z + d.z * s));
}

void shift(ozLine& pair, const ozXyz& step) {
    add(pair.p0, step);
    add(pair.p1, step);
}

ozLine pair_of(const ozPosition& position, const ozXyz& offset) {
    ozLine pair;
    position.to_world_pair(offset, pair.p0, pair.p1);
    return pair;
}

// (3 self + before + after) / 5.
void blend(ozXyz& self, const ozXyz& before, const ozXyz& after) {
    self = ozXyz(float((3.0 * self.x + before.x + after.x) / 5.0), float((3.0 * self.y + before.y + after.y) / 5.0),
                 float((3.0 * self.z + before.z + after.z) / 5.0));
}
// The part of a triangle on one side of a u line (keep: u <= line, or
// u >= line when `above`), as triangles appended to out. The new corners
// lie on the triangle's edges with their attributes taken along them, so
// the part draws as that part of the whole triangle would.
void clip_by_u(const ozVertexXyzUv* triangle, float line, bool above, std::vector<ozVertexXyzUv>& out) {
    ozVertexXyzUv polygon[4];
    int n = 0;
    auto side = [&](const ozVertexXyzUv& p) { return above ? double(p.u) - line : double(line) - p.u; };
    for (int i = 0; i < 3; ++i) {
        const ozVertexXyzUv& a = triangle[i];
        const ozVertexXyzUv& b = triangle[(i + 1) % 3];
        const double fa = side(a), fb = side(b);
        if (fa >= 0.0) polygon[n++] = a;
        if ((fa >= 0.0) != (fb >= 0.0) && n < 4) {
            const double t = fa / (fa - fb);
            auto at = [t](float x, float y) { return float(double(x) + t * (double(y) - x)); };
            polygon[n++] = {at(a.x, b.x), at(a.y, b.y), at(a.z, b.z), at(a.u, b.u), at(a.v, b.v)};
        }
    }
    for (int k = 1; k + 1 < n; ++k) {
        out.push_back(polygon[0]);
        out.push_back(polygon[k]);
        out.push_back(polygon[k + 1]);
    }
}

// A pair left out of the ribbon may stray this far on the screen (in
// pixels) from where the straight edges that replace it put its texture.
constexpr double kStraightEnough = 0.25;
// Pairs one edge may stand for at most.
constexpr int32_t kLongestRun = 32;

// The pairs of the strip (pairs of vertices from `first` on) that the
// ribbon needs in the view. A pair is left out where the part of the ribbon
// from the kept pair before it to the next kept one
// - lies wholly outside one side of the view (it gives no pixel either
//   way: so do the ribbon's pairs behind the eye), or
// - on the screen is as wide all along (a parallelogram: its two triangles
//   lay the texture out as the short ones did) and has edges that pass
//   within kStraightEnough of both the pair's points, carrying the
//   texture's v (even along the strip) there as the pair does.
// The first and the last pairs stay.
void pairs_needed(const ozVertexXyzUv* strip, int32_t pairs, std::vector<int32_t>& kept) {
    kept.clear();
    const ozSysDevice* device = g_canvas.device();
    ozSysMatrix view, projection, m;
    const bool projected = device && device->get_transform(ozSysTransform::view, &view) == oz_dev_ok &&
                           device->get_transform(ozSysTransform::projection, &projection) == oz_dev_ok;
    if (projected) oz_sys_multiply(&m, &view, &projection);
    const double half_w = 0.5 * double(g_controll.draw_width.get()), half_h = 0.5 * double(g_controll.draw_height.get());
    // Clip coordinates of every point, and the sides of the view it is out of.
    static std::vector<std::array<double, 4>> clip;
    static std::vector<uint32_t> outside;
    clip.resize(size_t(2 * pairs));
    outside.resize(size_t(2 * pairs));
    for (int32_t i = 0; projected && i < 2 * pairs; ++i) {
        const ozVertexXyzUv& p = strip[i];
        auto& c = clip[size_t(i)];
        for (int k = 0; k < 4; ++k)
            c[size_t(k)] = double(p.x) * m.m[k] + double(p.y) * m.m[4 + k] + double(p.z) * m.m[8 + k] + double(m.m[12 + k]);
        outside[size_t(i)] = (c[0] < -c[3] ? 1u : 0u) | (c[0] > c[3] ? 2u : 0u) | (c[1] < -c[3] ? 4u : 0u) |
                             (c[1] > c[3] ? 8u : 0u) | (c[2] < 0.0 ? 16u : 0u) | (c[2] > c[3] ? 32u : 0u);
    }
    // Whether a point is within kStraightEnough of another on the screen.
    auto near = [&](const double* c, const std::array<double, 4>& o) {
        const double dx = (c[0] / c[3] - o[0] / o[3]) * half_w, dy = (c[1] / c[3] - o[1] / o[3]) * half_h;
        return dx * dx + dy * dy <= kStraightEnough * kStraightEnough;
    };
    auto fits = [&](int32_t a, int32_t b) {
        uint32_t all = 0x3fu;
        bool ahead = true;
        for (int32_t i = 2 * a; i <= 2 * b + 1; ++i) {
            all &= outside[size_t(i)];
            ahead = ahead && clip[size_t(i)][3] > 1e-3;
        }
        if (all) return true;
        if (!ahead) return false;
        // Each pair as wide as the first: its second point where the first
        // one's width puts it.
        double across[4];
        for (int k = 0; k < 4; ++k) across[k] = clip[size_t(2 * a + 1)][size_t(k)] - clip[size_t(2 * a)][size_t(k)];
        for (int32_t i = a + 1; i <= b; ++i) {
            double c[4];
            for (int k = 0; k < 4; ++k) c[k] = clip[size_t(2 * i)][size_t(k)] + across[k];
            if (!(c[3] > 1e-3) || !near(c, clip[size_t(2 * i + 1)])) return false;
        }
        for (int32_t i = a + 1; i < b; ++i) {
            const double t = double(i - a) / double(b - a);
            for (int end = 0; end < 2; ++end) {
                const auto& p = clip[size_t(2 * a + end)];
                const auto& q = clip[size_t(2 * b + end)];
                double c[4];
                for (int k = 0; k < 4; ++k) c[k] = p[size_t(k)] + t * (q[size_t(k)] - p[size_t(k)]);
                if (!near(c, clip[size_t(2 * i + end)])) return false;
            }
        }
        return true;
    };
    int32_t a = 0;
    kept.push_back(0);
    while (a < pairs - 1) {
        int32_t b = a + 1;
        while (projected && b + 1 < pairs && b + 1 - a <= kLongestRun && fits(a, b + 1)) ++b;
        kept.push_back(b);
        a = b;
    }
}
}  // namespace

bool ozTrail::leave_out_straight_pairs = true;

bool ozTrail::leave_out_dark_band = true;

std::pair<float, float> dark_band(const ozTexture& texture) {
    static std::map<std::string, std::pair<float, float>> known;
    const std::pair<float, float> none(1.0f, 0.0f);
    if (!texture.file.is_set()) return none;
    const std::string key = texture.file.text();
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    std::pair<float, float> band = none;
    ozSysImage image;
    if (read_texture_image(texture, &image)) {
        const uint32_t w = image.width;
        std::vector<bool> black(w, true);
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (image.pixels[size_t(y) * w + x] & 0xffffffu) black[x] = false;
        // The widest run of black columns.
        uint32_t best = 0, best_from = 0;
        for (uint32_t x = 0; x < w;) {
            if (!black[x]) {
                ++x;
                continue;
            }
            uint32_t end = x;
            while (end < w && black[end]) ++end;
            if (end - x > best) best = end - x, best_from = x;
            x = end;
        }
        // A sample at u reads the columns either side of u w - 0.5: both
        // must be black. Narrower runs are not worth the triangles.
        if (best >= 4) {
            const double margin = 0.01 / w;
            band = {float((best_from + 0.5) / w + margin), float((best_from + best - 1 + 0.5) / w - margin)};
        }
    }
    known[key] = band;
    return band;
}

ozTrail::ozTrail(ozTexture* given, const ozPosition& position, const ozXyz& offset, int32_t prefill)
    : ozClass(ozk_trail) {
    g_counters.trail_area.inc(int32_t(sizeof(ozTrail)));
    if (prefill && !is_zero(position.dynamics.velocity)) {
        ozXyz step;
        set_scaled(step, position.dynamics.velocity, -1.0f / 32.0f);
        ozLine pair = pair_of(position, offset);
        const float w = approx_distance(pair.p0, pair.p1);
        int32_t widenings = kWidenings;
        for (int i = 0; i < 8; ++i) {
            if (widenings > 0) {
                widen(pair, w);
                --widenings;
            }
            near_lines.slot((8 - i) % 8) = pair;
            shift(pair, step);
        }
        scale(step, 8.0f);
        for (int j = 0; j < 128; ++j) {
            if (widenings > 0) {
                widen(pair, w);
                --widenings;
            }
            far_lines.slot((128 - j) % 128) = pair;
            shift(pair, step);
        }
        near_lines.set_counter(8);
        far_lines.set_counter(128);
        count = 272;
    }
    texture = given;
    if (texture) texture_entered_ = texture->enter(0) == oz_ok;
    if (g_counters.trail_area.trace())
        log_located(kSource, __LINE__, format_message("msg(%s):%s", g_counters.trail_area.name(), "ok"));
}

ozTrail::~ozTrail() {
    if (texture_entered_) ozEffectMaterial::leave_registed(texture);
    // Out of the module's list when still in it ("@unknown" otherwise).
    g_effect.trails.remove_checked(this);
    g_counters.trail_area.dec(int32_t(sizeof(ozTrail)));
}

ozLine* ozTrail::point(int32_t i) {
    if (i < 0) return nullptr;
    return i <= 7 ? near_lines.at(uint32_t(i)) : far_lines.at(uint32_t(i - 8));
}

ozResult ozTrail::add_point(const ozPosition& position, const ozXyz* offset) {
    if (!offset || offset->x == 0.0f) return oz_unknown;
    add(position, *offset);
    return oz_ok;
}

void ozTrail::add(const ozPosition& position, const ozXyz& offset) {
    const ozLine pair = pair_of(position, offset);
    if (near_lines.is_full()) far_lines.push(*near_lines.at(7));
    near_lines.push(pair);
    count += 2;
    added = 1;
}

ozResult ozTrail::exec() {
    if (added) {
        start = 0;
        added = 0;
    } else {
        start += 2;
    }
    // A ribbon nobody adds to any more goes once nothing of it is left.
    if (abandoned && (count < 272 ? count : 272) - start < 4) return oz_finish;
    if (count == 0) return oz_holiday;
    const int32_t n = (count - start) / 2 - 1;
    const ozLine* newest = point(0);
    if (!newest) return oz_ok;
    const float w = approx_distance(newest->p0, newest->p1);
    for (int32_t i = 1; i < n && i < kWidenings; ++i) {
        ozLine* here = point(i);
        if (!here) break;
        widen(*here, w);
        const ozLine* after = point(i + 1);
        if (!after) break;
        const ozLine* before = point(i - 1);
        blend(here->p0, before->p0, after->p0);
        blend(here->p1, before->p1, after->p1);
    }
    return oz_ok;
}

ozResult ozTrail::draw() {
    drawn = 0;
    pairs_drawn = 0;
    if (!texture || !texture_entered_) {
        g_effect.trail_strip.unset_texture();
        return oz_holiday;
    }
    ozStrip& strip = g_effect.trail_strip;
    int32_t c = 0;
    ozVertexXyzUv* v = strip.area(&c);
    if (!v) return oz_ng;
    int32_t m = c < count ? c : count;
    if (g_effect.strip_vertices() < m) m = g_effect.strip_vertices();
    m -= start;
    if (m < 4) return oz_finish;
    for (int32_t i = 0; i < m / 2; ++i) {
        const ozLine* pair = point(i);
        if (!pair) break;
        ozVertexXyzUv& a = v[start + 2 * i];
        ozVertexXyzUv& b = v[start + 2 * i + 1];
        a.x = pair->p0.x;
        a.y = pair->p0.y;
        a.z = pair->p0.z;
        b.x = pair->p1.x;
        b.y = pair->p1.y;
        b.z = pair->p1.z;
        if (i >= 1) drawn += 2;
    }
    if (drawn == 0) return oz_holiday;
    ozResult r = identity_world.apply_world();
    if (oz_failed(r)) return r;
    r = texture->update();
    if (oz_failed(r)) return r;
    const std::pair<float, float> band = leave_out_dark_band ? dark_band(*texture) : std::pair<float, float>(1, 0);
    ozSysDevice* device = g_canvas.device();
    // The ribbon with the pairs the view needs: where it runs straight on the
    // screen one long edge draws what several short ones did.
    const ozVertexXyzUv* ribbon = v + start;
    int32_t triangles = drawn;
    static std::vector<ozVertexXyzUv> needed;
    if (leave_out_straight_pairs && device) {
        static std::vector<int32_t> kept;
        pairs_needed(v + start, drawn / 2 + 1, kept);
        needed.clear();
        for (int32_t i : kept) {
            needed.push_back(v[start + 2 * i]);
            needed.push_back(v[start + 2 * i + 1]);
        }
        ribbon = needed.data();
        triangles = int32_t(needed.size()) - 2;
    }
    pairs_drawn = triangles / 2 + 1;
    if (band.first < band.second && device) {
        // The strip's triangles without their black middle: the two sides
        // of the band, each a part of the same triangles.
        static std::vector<ozVertexXyzUv> sides;
        sides.clear();
        for (int32_t k = 0; k < triangles; ++k) {
            const ozVertexXyzUv* triangle = ribbon + k;
            clip_by_u(triangle, band.first, false, sides);
            clip_by_u(triangle, band.second, true, sides);
        }
        if (sides.empty()) return oz_ok;
        device->set_vertex_format(ozVertexXyzUv::format);
        const ozSysCode code = device->draw_primitive_from(oz_pt_triangle_list, uint32_t(sides.size() / 3),
                                                           sides.data(), sizeof(ozVertexXyzUv));
        return code == oz_dev_ok ? oz_ok : oz_ng;
    }
    if (ribbon != v + start) {
        device->set_vertex_format(ozVertexXyzUv::format);
        const ozSysCode code =
            device->draw_primitive_from(oz_pt_triangle_strip, uint32_t(triangles), ribbon, sizeof(ozVertexXyzUv));
        return code == oz_dev_ok ? oz_ok : oz_ng;
    }
    r = strip.draw_range(start, drawn);
    return oz_failed(r) ? r : oz_ok;
}

// ---- the link ----

ozResult ozTrailLink::setup() {
    if (!is_empty()) {
        report_error(kSource, __LINE__, "ozTrailLink::setup() 既にリンクが設定されています");
        return oz_ng;
    }
    return oz_ok;
}

ozResult ozTrailLink::leave() {
    release_all();
    return oz_ok;
}

ozResult ozTrailLink::exec_all() {
    ozTrail* trail = first();
    while (trail) {
        ozTrail* next = next_of(trail);
        const ozResult r = trail->exec();
        if (r == oz_finish) {
            const ozResult removed = remove_checked(trail);
            if (removed != oz_ok) {
                report_errorf(kSource, __LINE__, "execでのfinishに失敗しました(%x)", unsigned(removed));
                return removed;
            }
            delete trail;
        } else if (oz_failed(r)) {
            return r;
        }
        trail = next;
    }
    return oz_ok;
}

ozResult ozTrailLink::draw_all() {
    for (ozTrail* trail = first(); trail; trail = next_of(trail)) {
        const ozResult r = trail->draw();
        if (oz_failed(r)) return r;
    }
    return oz_ok;
}
