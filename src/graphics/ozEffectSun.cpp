// The sun: a glare disc added over the scene at the sun's direction, faded
// by how directly the view looks at it and by how much of it the world
// hides, judged one sample point a frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozEffect.h"
#include "graphics/ozSprite.h"
#include "platform/ozSysDevice.h"

namespace {
const char kSource[] = "src\\ozEffect";

// Less than one and a half of a channel's steps adds at most the one step
// (with room for the colour's own rounding) that a sky's own shading steps
// by: nobody sees the glare end there.
constexpr double kUnseen = 1.5;

// The segment from the eye to a sample point: a start and a vector.
constexpr uint32_t kSunQuery = 0x10111000u;

// The 27 points of the grid {0, 0.5, 1}^3 over the sun's box, in the order
// the frames visit them: neighbouring frames look at points far apart.
const float kSamples[27][3] = {{1, 0, 0},     {0.5, 0, 0},   {0.5, 0, 1},   {0.5, 1, 1}, {0, 0, 1},       {0.5, 0.5, 0},
                               {1, 0, 0.5},   {0, 1, 0.5},   {1, 0, 1},     {1, 1, 0.5}, {0, 0.5, 1},     {1, 0.5, 1},
                               {0, 1, 1},     {1, 0.5, 0},   {0.5, 1, 0.5}, {0, 0.5, 0}, {1, 1, 1},       {0, 0.5, 0.5},
                               {0.5, 1, 0},   {0, 0, 0.5},   {1, 1, 0},     {0, 0, 0},   {0.5, 0.5, 0.5}, {0.5, 0, 0.5},
                               {1, 0.5, 0.5}, {0.5, 0.5, 1}, {0, 1, 0}};

// The disc's outline: the centre, then 33 points on the unit circle every
// 11.25 degrees, the last one repeating the first.
struct Outline {
    ozXyz points[34];
    Outline() {
        static const float quadrant[8][2] = {{1, 0},           {0.981f, 0.195f}, {0.924f, 0.382f}, {0.831f, 0.556f},
                                             {0.707f, 0.707f}, {0.556f, 0.831f}, {0.382f, 0.924f}, {0.195f, 0.981f}};
        for (int i = 0; i <= 32; ++i) {
            const float c = quadrant[i % 8][0], s = quadrant[i % 8][1];
            float x = c, y = s;
            switch ((i / 8) % 4) {
                case 1:
                    x = -s, y = c;
                    break;
                case 2:
                    x = -c, y = -s;
                    break;
                case 3:
                    x = s, y = -c;
                    break;
                default:
                    break;
            }
            points[i + 1] = ozXyz(x, y, 0.0f);
        }
    }
};
const Outline& outline() {
    static const Outline table;
    return table;
}
}  // namespace

float glare_reach(const ozTexture& texture, uint32_t brightest_channel) {
    if (brightest_channel == 0) return 1.0f;
    ozSysImage image;
    if (!read_texture_image(texture, &image)) return 1.0f;
    const int32_t h = int32_t(image.height);
    std::vector<uint32_t> peak(size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = image.pixels.get() + size_t(y) * image.width;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t c = row[x];
            peak[size_t(y)] = std::max({peak[size_t(y)], (c >> 16) & 255u, (c >> 8) & 255u, c & 255u});
        }
    }
    // A row a filtered sample may touch, whether the texture repeats or is
    // held at its edges.
    auto row_peak = [&](int32_t r) {
        return std::max(peak[size_t(((r % h) + h) % h)], peak[size_t(std::clamp(r, 0, h - 1))]);
    };
    const double e = texture.number() > 0 ? 0.5 / texture.number() : 0.0;
    // From the rim inwards, in steps of a quarter row: the outer end of the
    // first step where anything can be added.
    const int32_t steps = 4 * h;
    for (int32_t k = steps - 1; k >= 0; --k) {
        const double t0 = double(k) / steps, t1 = double(k + 1) / steps;
        const double s0 = (e + t0 * (1.0 - 2.0 * e)) * h - 0.5, s1 = (e + t1 * (1.0 - 2.0 * e)) * h - 0.5;
        uint32_t brightest = 0;
        for (int32_t r = int32_t(std::floor(s0)); r <= int32_t(std::ceil(s1)); ++r)
            brightest = std::max(brightest, row_peak(r));
        if (double(brightest) * (1.0 - t0) * double(brightest_channel) / 255.0 > kUnseen) return float(t1);
    }
    return 0.0f;
}

ozEffectJudge ozSun::judge = nullptr;

ozSun::ozSun() : ozClass(ozk_sun) {
    reset();
}

ozSun::~ozSun() {
    leave();
}

void ozSun::reset() {
    position = ozXyz(0.0f, 1000.0f, 577.0f);
    render_kind = oz_render_bright;
    texture = nullptr;
    size = 100.0f;
    visibility = 0;
    reach = 1.0f;
}

ozXyz ozSun::sample(int32_t k) const {
    const float* f = kSamples[((k % 27) + 27) % 27];
    return ozXyz(float(double(position.x) + box_origin.x + double(box_extent.x) * f[0]),
                 float(double(position.y) + box_origin.y + double(box_extent.y) * f[1]),
                 float(double(position.z) + box_origin.z + double(box_extent.z) * f[2]));
}

ozResult ozSun::setup(const ozEffectArgument& argument) {
    reset();
    visibility = 0;
    position = argument.sun_location ? *argument.sun_location : ozXyz();
    render_kind = argument.sun_render_mode;
    // Without a colour the sun stays silent.
    if (!argument.sun_color) return oz_ok;
    colour = *argument.sun_color;
    texture = argument.corona;
    const float angle = g_controll.draw_angle;
    if (angle > 0.0f) size = float(2.0 * double(g_controll.draw_width.get()) / angle);
    const uint32_t word = 0xff000000u | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
    ozResult r = disc.set_vertex(0, ozXyz(0.0f, 0.0f, 0.0f), word, 0.0f, 0.0f);
    if (r == oz_ok)
        r = disc.set_vertex(1, ozXyz(float(g_controll.draw_width.get()), float(g_controll.draw_height.get()), 0.0f),
                            word, 1.0f, 1.0f);
    if (r != oz_ok) return r;
    if (argument.sun_extent) {
        box_origin = argument.sun_extent->minimum();
        set_difference(box_extent, argument.sun_extent->maximum(), argument.sun_extent->minimum());
    } else {
        box_origin.zero();
        box_extent.zero();
    }
    if (texture) {
        r = texture->enter(0);
        if (r != oz_ok) {
            texture = nullptr;
            return r;
        }
        texture_entered_ = true;
        reach = glare_reach(*texture, std::max({uint32_t(colour.red), uint32_t(colour.green), uint32_t(colour.blue)}));
    }
    r = disc.enter();
    if (r != oz_ok) return r;
    disc_entered_ = true;
    return oz_ok;
}

ozResult ozSun::leave() {
    // What setup entered is given back, whatever the colour: a black sun
    // enters its texture and disc too.
    ozResult r = oz_ok;
    if (disc_entered_ || disc.vertices()) r = disc.leave();
    disc_entered_ = false;
    if (texture_entered_ && texture) {
        const ozResult left = ozEffectMaterial::leave_registed(texture);
        if (r == oz_ok) r = left;
    }
    texture_entered_ = false;
    reset();
    return r;
}

ozResult ozSun::draw(const ozDrawMatrix& screen, const ozEffectAngles& angles) {
    if (!texture || !texture_entered_) return oz_ok;
    if (visibility > 0) --visibility;
    ozXyz d;
    set_difference(d, g_controll.gaze, g_controll.eye);
    if (is_zero(d)) return oz_ok;
    const float c = cos_angle(position, d);
    // More than 60 degrees away from the view (or no direction at all).
    if (!(c >= 0.5f)) return oz_ok;

    const ozXyz& eye = g_controll.eye;
    const ozXyz point = sample(g_controll.frame_counter);
    ozXyz vector;
    set_difference(vector, point, eye);
    ozCrossVector query(kSunQuery, nullptr, &eye, &vector);
    ozCrossAnswer answer(query, 0.0f);
    const ozResult judged = judge ? judge(query, answer) : oz_holiday;
    if (judged == oz_holiday) {
        visibility += 2;
    } else if (!(judged & 2u)) {
        report_errorf(kSource, __LINE__, "不正な結果(%x)", unsigned(judged));
        return judged;
    }
    if (visibility > 27) visibility = 27;

    const double f = std::fmin((double(c) - 0.5) / 0.25, 1.0);
    const double g = std::fmin(double(visibility) / 27.0 * 3.0, 1.0);
    const double b = f * g;
    auto channel = [b](uint8_t v) {
        const double t = std::trunc(double(v) * b);
        return t > 0.0 ? uint32_t(t) & 0xffu : 0u;
    };
    const uint32_t word = 0xff000000u | channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
    if (word == 0xff000000u) return oz_ok;

    float x = 0.0f, y = 0.0f;
    screen.project(g_controll.draw_width, g_controll.draw_height, position, &x, &y);
    if (!std::isfinite(x) || !std::isfinite(y)) return oz_ok;
    // Beyond its reach the disc would add nothing: it is drawn that far.
    if (!(reach > 0.0f)) return oz_ok;
    const float r = float(double((g_controll.frame_counter & 1) ? size : float(double(size) * 0.98)) * reach);

    ozResult bound = texture->update();
    if (bound != oz_ok) return bound;
    set_render_kind(oz_render_bright);

    const float e = texture->number() > 0 ? float(0.5 / texture->number()) : 0.0f;
    ozRotateRecord record;
    record.centre_x = x;
    record.centre_y = y;
    record.count = 34;
    record.points = outline().points;
    record.scale = r;
    record.sine = angles.roll_sine;
    record.cosine = angles.roll_cosine;
    // The rim at the reach keeps what the full disc has there: u, v and the
    // colour between the centre's and the black rim's.
    record.centre_v = e;
    record.rim_v = float(double(e) + double(reach) * (1.0 - 2.0 * double(e)));
    record.rim_u_odd = float(0.5 - 0.5 * double(reach));
    record.rim_u_even = float(0.5 + 0.5 * double(reach));
    auto faded = [&](uint32_t shift) {
        return uint32_t(std::lround(double((word >> shift) & 255u) * (1.0 - double(reach)))) << shift;
    };
    record.centre_colour = word;
    record.rim_colour = 0xff000000u | faded(16) | faded(8) | faded(0);
    return rotate_vertices_2d(disc, record);
}
