// The effect module: sun, clouds, smoke, explosion bursts, contrails,
// engine flames and target markers of a mission. One global object.
//
// So far the module keeps the mission's cloud records (to write them back)
// and its start argument, and draws nothing; its entry points are the ones
// missions and subjects call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/ozGeom.h"
#include "foundation/ozObjConstans.h"
#include "graphics/ozColor.h"
#include "graphics/ozDraw.h"
#include "graphics/ozFog.h"
#include "graphics/ozTexture.h"

class ozStencilLink;

// Burst kinds of the explosion requests.
constexpr int32_t oz_first_burst = 0;
constexpr int32_t oz_missile_burst = 3;
constexpr int32_t oz_water_burst = 4;
constexpr int32_t oz_sand_burst = 5;

// What a mission hands the effect and gauge modules when it starts: the
// sun, the fog and the radar.
class ozEffectArgument : public virtual ozClass {
public:
    ozEffectArgument() : ozClass(ozk_effect_argument) {}
    ozEffectArgument(const ozEffectArgument&) = delete;
    ozEffectArgument& operator=(const ozEffectArgument&) = delete;

    const ozXyz* sun_location = nullptr;
    uint32_t sun_render_mode = oz_render_default;
    const ozColor* sun_color = nullptr;
    ozTexture* corona = nullptr;
    const ozBox* sun_extent = nullptr;
    ozFog* fog = nullptr;
    ozArea radar_scope_area;
    float radar_range = 100000.0f;
};

// The camera basis every billboard is built on: the view's side, up and
// forward axes, the level axes beside the view, and the roll of the view's
// up axis on the screen.
class ozEffectAngles : public virtual ozClass {
public:
    ozEffectAngles() : ozClass(ozk_effect_angles) { reset(); }
    ozEffectAngles(const ozEffectAngles&) = delete;
    ozEffectAngles& operator=(const ozEffectAngles&) = delete;

    // The world axes, no roll; the level axes keep what they held.
    void reset();
    // The basis from the configuration's eye and gaze points; the roll from
    // the matrix when one is given. 0.
    ozResult update(const ozDrawMatrix* matrix);
    // x side + y up + z forward.
    ozXyz to_world(const ozXyz& local) const;

    ozXyz up;
    ozXyz side;
    ozXyz level_up;
    ozXyz level_side;
    ozXyz forward;
    float roll_sine = 0.0f;
    float roll_cosine = 1.0f;
};

// The number of effect frames prepared since the start (never reset).
extern uint32_t effect_frame_counter;

// The queue of explosion bursts.
class ozBurstArray {
public:
    // Queues a burst of the kind at the point; ignored while bursts are off.
    void request(int32_t kind, const ozXyz& position, float size);
    int32_t requested() const { return requested_; }
    void clear() { requested_ = 0; }

private:
    int32_t requested_ = 0;
};

class ozEffectMaterial : public virtual ozClass {
public:
    ozEffectMaterial();
    ~ozEffectMaterial();
    ozEffectMaterial(const ozEffectMaterial&) = delete;
    ozEffectMaterial& operator=(const ozEffectMaterial&) = delete;

    // The cloud layer: emptied before a mission file is read; each line of
    // the file is offered to it ("cloud_seed:", "cloud_aspect:",
    // "cloud_range:", "cloud_array:" with its rows): 0 when taken, else
    // "@unknown". Its writer puts the records back in their order.
    void clear_clouds();
    ozResult scan_cloud(const char* line);
    ozResult save_clouds(ozHandle& handle);
    // Releases the cloud entries at the mission's destruction.
    void release_clouds();

    // The start of a mission's effects with the argument; leave ends them.
    ozResult setup(ozTextureLink* textures, ozStencilLink* stencils, const ozEffectArgument& argument);
    ozResult leave();
    ozResult prepare();
    ozResult exec();
    void set_radar_range(float range) { radar_range_ = range; }

    // The camera basis from the screen matrix.
    ozResult draw_angles(const ozDrawMatrix* screen);
    ozResult draw_clouds();
    ozResult draw_smoke();
    ozResult draw_bursts();
    ozResult draw_trails();
    ozResult draw_flames();
    ozResult draw_sun();
    ozResult draw_markers(const ozXyz& location, const ozXyz& forward);

    // No live effect and no mission started.
    bool is_initial() const { return !started_; }
    bool is_started() const { return started_; }
    float radar_range() const { return radar_range_; }
    int32_t cloud_lines() const { return int32_t(clouds_.size()); }

    ozEffectAngles angles;
    ozBurstArray bursts;
    // The mission's fog, taken from the argument at setup.
    ozFog* fog = nullptr;

private:
    std::vector<std::string> clouds_;
    int32_t cloud_rows_left_ = 0;
    bool started_ = false;
    float radar_range_ = 100000.0f;
};

extern ozEffectMaterial g_effect;
