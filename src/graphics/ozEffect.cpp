// The effect module's entry points: the cloud records of a mission, its
// start and end. No effect is drawn yet.
#include "graphics/ozEffect.h"

#include <cmath>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"

namespace {
const char kSource[] = "src\\ozEffect";

// Does the line begin with the keyword (up to and including its colon)?
bool begins_with(const char* line, const char* keyword) {
    const size_t n = string_length(keyword);
    for (size_t i = 0; i < n; ++i)
        if (line[i] != keyword[i]) return false;
    return true;
}
}  // namespace

uint32_t effect_frame_counter = 0;

// ---- effect angles ----

void ozEffectAngles::reset() {
    side = ozXyz(1.0f, 0.0f, 0.0f);
    up = ozXyz(0.0f, 1.0f, 0.0f);
    forward = ozXyz(0.0f, 0.0f, 1.0f);
    roll_sine = 0.0f;
    roll_cosine = 1.0f;
}

ozResult ozEffectAngles::update(const ozDrawMatrix* matrix) {
    ozXyz d;
    set_difference(d, g_controll.gaze, g_controll.eye);
    if (is_zero(d)) {
        reset();
        return oz_ok;
    }
    const ozXyz world_up(0.0f, 1.0f, 0.0f);
    ozXyz v;
    set_cross(v, d, world_up);
    normalize(v, level_side);
    set_cross(v, level_side, d);
    normalize(v, level_up);
    set_cross(v, d, up);
    normalize(v, side);
    set_cross(v, side, d);
    normalize(v, up);
    set_cross(forward, side, up);
    if (matrix) {
        ozXyz t;
        matrix->transform(up, t);
        const float a = std::fabs(t.x), b = std::fabs(t.y);
        const float m = a > b ? a + b * 0.5f : b + a * 0.5f;
        // An up axis seen end on has no roll on the screen.
        if (m > 0.0f && std::isfinite(m)) {
            roll_cosine = t.x / m;
            roll_sine = t.y / m;
        }
    }
    return oz_ok;
}

ozXyz ozEffectAngles::to_world(const ozXyz& local) const {
    return ozXyz(float(double(side.x) * local.x + double(up.x) * local.y + double(forward.x) * local.z),
                 float(double(side.y) * local.x + double(up.y) * local.y + double(forward.y) * local.z),
                 float(double(side.z) * local.x + double(up.z) * local.y + double(forward.z) * local.z));
}

// ---- the module ----

void ozBurstArray::request(int32_t kind, const ozXyz& position, float size) {
    (void)kind;
    (void)position;
    (void)size;
    if (g_controll.options.burst != oz_on) return;
    ++requested_;
}

ozEffectMaterial::ozEffectMaterial() : ozClass(ozk_effect_material) {
    log_located(kSource, __LINE__, "effect start");
}

ozEffectMaterial::~ozEffectMaterial() { log_located(kSource, __LINE__, "effect end"); }

void ozEffectMaterial::clear_clouds() {
    clouds_.clear();
    cloud_rows_left_ = 0;
}

void ozEffectMaterial::release_clouds() { clear_clouds(); }

ozResult ozEffectMaterial::scan_cloud(const char* line) {
    if (!line) return oz_unknown;
    if (cloud_rows_left_ > 0) {
        --cloud_rows_left_;
        clouds_.emplace_back(line);
        return oz_ok;
    }
    if (begins_with(line, "cloud_array:")) {
        int32_t rows = 0;
        scan_fields(line, "cloud_array: %d", rows);
        cloud_rows_left_ = rows > 0 ? rows : 0;
        clouds_.emplace_back(line);
        return oz_ok;
    }
    for (const char* keyword : {"cloud_seed:", "cloud_aspect:", "cloud_range:"}) {
        if (begins_with(line, keyword)) {
            clouds_.emplace_back(line);
            return oz_ok;
        }
    }
    return oz_unknown;
}

ozResult ozEffectMaterial::save_clouds(ozHandle& handle) {
    for (const std::string& line : clouds_) {
        std::string text = line;
        if (text.empty() || text.back() != '\n') text += '\n';
        if (handle.write_text(text.c_str()) != oz_ok) return oz_ng;
    }
    return oz_ok;
}

ozResult ozEffectMaterial::setup(ozTextureLink*, ozStencilLink*, const ozEffectArgument& argument) {
    radar_range_ = argument.radar_range;
    bursts.clear();
    started_ = true;
    angles.reset();
    angles.update(nullptr);
    fog = argument.fog;
    if (fog && fog->colour.has_rgb()) {
        const ozResult r = fog->setup();
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozEffectMaterial::leave() {
    if (fog && fog->colour.has_rgb()) fog->setdown();
    fog = nullptr;
    started_ = false;
    bursts.clear();
    return oz_ok;
}

ozResult ozEffectMaterial::prepare() {
    ++effect_frame_counter;
    return oz_ok;
}
ozResult ozEffectMaterial::exec() { return oz_ok; }
ozResult ozEffectMaterial::draw_angles(const ozDrawMatrix* screen) { return angles.update(screen); }
ozResult ozEffectMaterial::draw_clouds() { return oz_ok; }
ozResult ozEffectMaterial::draw_smoke() { return oz_ok; }
ozResult ozEffectMaterial::draw_bursts() { return oz_ok; }
ozResult ozEffectMaterial::draw_trails() { return oz_ok; }
ozResult ozEffectMaterial::draw_flames() { return oz_ok; }
ozResult ozEffectMaterial::draw_sun() { return oz_ok; }
ozResult ozEffectMaterial::draw_markers(const ozXyz&, const ozXyz&) { return oz_ok; }
