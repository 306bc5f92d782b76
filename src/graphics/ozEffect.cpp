// The effect module's entry points: the cloud records of a mission, its
// start and end. No effect is drawn yet.
#include "graphics/ozEffect.h"

#include "foundation/ozGlobal.h"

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
    return oz_ok;
}

ozResult ozEffectMaterial::leave() {
    started_ = false;
    bursts.clear();
    return oz_ok;
}

ozResult ozEffectMaterial::prepare() { return oz_ok; }
ozResult ozEffectMaterial::exec() { return oz_ok; }
ozResult ozEffectMaterial::draw_angles() { return oz_ok; }
ozResult ozEffectMaterial::draw_clouds() { return oz_ok; }
ozResult ozEffectMaterial::draw_smoke() { return oz_ok; }
ozResult ozEffectMaterial::draw_bursts() { return oz_ok; }
ozResult ozEffectMaterial::draw_trails() { return oz_ok; }
ozResult ozEffectMaterial::draw_flames() { return oz_ok; }
ozResult ozEffectMaterial::draw_sun() { return oz_ok; }
ozResult ozEffectMaterial::draw_markers(const ozXyz&, const ozXyz&) { return oz_ok; }
