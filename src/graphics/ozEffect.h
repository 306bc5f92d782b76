// The effect module: sun glare, clouds, engine flames, contrails, smoke,
// explosion bursts and target markers with the radar. One global object
// owns every effect of a mission and the drawing resources they share.
//
// A mission's life with the effects:
//
//   g_effect.clear_clouds();                 // the mission object is made
//   g_effect.scan_cloud(line);               // each mission line offered
//   g_effect.setup(&textures, &stencils, argument);   // mission start
//   // every frame:
//   g_effect.prepare();                      // before any subject runs
//   ...                                      // flames and markers attached,
//                                            // contrail points and smoke
//                                            // puffs added by the bodies
//   g_effect.exec();                         // after the subjects ran
//   g_effect.draw_angles(screen);            // then the draw layers
//   g_effect.draw_clouds(screen); ... g_effect.draw_markers(at, forward, screen);
//   g_effect.leave();                        // mission end
//   g_effect.release_clouds();               // the mission object goes
//
// Each effect follows its option word of the configuration ("@on", "@off",
// "@auto"); under "@auto" the adaptive load value thins the clouds and
// shortens the contrails.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/oz.h"
#include "foundation/ozAircraft.h"
#include "foundation/ozGeom.h"
#include "foundation/ozJudge.h"
#include "foundation/ozPosi.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozColor.h"
#include "graphics/ozDraw.h"
#include "graphics/ozFog.h"
#include "graphics/ozShape.h"
#include "graphics/ozStencil.h"
#include "graphics/ozTexture.h"

// Render kinds of the effect layers.
constexpr uint32_t oz_render_z_buffer_black_back = 0x60000000u;
constexpr uint32_t oz_render_z_buffer_cloud_bright = 0x60000002u;
constexpr uint32_t oz_render_z_buffer_cloud_shadow = 0x60000003u;
constexpr uint32_t oz_render_z_buffer_white_back = 0x60000007u;

// Burst kinds of the explosion requests; each kind's keyword names the
// stencil that animates it.
constexpr int32_t oz_first_burst = 0;
constexpr int32_t oz_final_burst = 1;
constexpr int32_t oz_air_burst = 2;
constexpr int32_t oz_missile_burst = 3;
constexpr int32_t oz_water_burst = 4;
constexpr int32_t oz_sand_burst = 5;
constexpr int32_t oz_wood_burst = 6;
constexpr int32_t oz_default_burst = 7;
constexpr int32_t oz_fire_burst = 8;
constexpr int32_t oz_burst_kinds = 9;
extern const ozKeyword g_burst_kind_table[10];

// Marker kinds, 0 .. 16; each kind's keyword names the texture (or
// stencil) of its sprite.
constexpr int32_t oz_marker_surface_importance = 0;
constexpr int32_t oz_marker_surface_enemy = 1;
constexpr int32_t oz_marker_surface_target = 2;
constexpr int32_t oz_marker_friend = 3;
constexpr int32_t oz_marker_enemy = 4;
constexpr int32_t oz_marker_target = 5;
constexpr int32_t oz_marker_watched_surface_enemy = 6;
constexpr int32_t oz_marker_watched_surface_target = 7;
constexpr int32_t oz_marker_watched_enemy = 8;
constexpr int32_t oz_marker_watched_target = 9;
constexpr int32_t oz_marker_friend_missile = 10;
constexpr int32_t oz_marker_enemy_missile = 11;
constexpr int32_t oz_marker_locked_missile = 12;
constexpr int32_t oz_marker_danger_missile = 13;
constexpr int32_t oz_marker_locked = 14;
constexpr int32_t oz_marker_horming = 15;
constexpr int32_t oz_marker_sight = 16;
constexpr int32_t oz_marker_kinds = 17;
extern const ozKeyword g_marker_kind_table[18];

// The hit manager's judge, which the sun asks whether it is hidden. The
// actors fill it in; without one nothing hides the sun.
using ozEffectJudge = ozResult (*)(ozCrossVector& query, ozCrossAnswer& answer);

// What a mission hands the effects when it starts: the sun, the fog and the
// radar.
class ozEffectArgument : public virtual ozClass {
public:
    ozEffectArgument() : ozClass(ozk_effect_argument) {}
    ozEffectArgument(const ozEffectArgument&) = delete;
    ozEffectArgument& operator=(const ozEffectArgument&) = delete;

    const ozXyz* sun_location = nullptr;
    uint32_t sun_render_mode = oz_render_default;
    const ozColor* sun_color = nullptr;
    ozTexture* corona = nullptr;
    // The box of the sun's samples: its lower and upper corner.
    const ozArea* sun_extent = nullptr;
    ozFog* fog = nullptr;
    // The radar scope, two corners in fractions of the screen's square.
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

// The sprite builder of one draw call: camera-facing squares for smoke
// (the view's axes), bursts (the level axes) and cloud puffs.
class ozEffectCanvas : public virtual ozClass {
public:
    ozEffectCanvas(int32_t kind, const ozEffectAngles& angles);
    void reset() {
        effect_kind = 4;
        angles = nullptr;
    }
    // The six positions of a square of half edge `size` about the centre:
    // 0, or "@unknown" (reported, nothing written) for a kind that builds no
    // sprite. Colours and texture coordinates stay.
    ozResult build_sprite(const ozXyz& centre, float size, ozVertexXyzColorUv* six) const;
    // The quad of a cloud puff in its lit pass (pass 0) or underside pass
    // (pass 1): 0 with six vertices written, "@holiday" when the puff shows
    // nothing in this pass. `m` is the screen matrix's 16 floats.
    ozResult cloud_quad(int pass, bool odd, const float* m, ozXyz point, float size, float aspect, float alpha,
                        ozVertexXyzColorUv* six) const;

    int32_t effect_kind = 4;
    const ozEffectAngles* angles = nullptr;
};

// ---------------------------------------------------------------------------
// Sun

class ozSun : public ozPaint {
public:
    ozSun();
    ~ozSun();
    ozSun(const ozSun&) = delete;
    ozSun& operator=(const ozSun&) = delete;

    // Position (0, 1000, 577), "@bright", no texture, radius 100, no
    // visibility; the colour stays.
    void reset();
    ozResult setup(const ozEffectArgument& argument);
    ozResult leave();
    ozResult draw(const ozDrawMatrix& screen, const ozEffectAngles& angles);

    // The sample of the visibility test in frame k (k mod 27).
    ozXyz sample(int32_t k) const;

    ozXyz position;
    uint32_t render_kind = oz_render_bright;
    ozColor colour;
    ozTexture* texture = nullptr;
    float size = 100.0f;
    ozDisc disc{34};
    ozXyz box_origin;
    ozXyz box_extent;
    int32_t visibility = 0;

    // The hit manager's judge (see ozEffectJudge).
    static ozEffectJudge judge;

    // How far out, as a share of the radius, the glare adds anything to
    // the picture (1: all of the disc; see glare_reach).
    float reach = 1.0f;

private:
    // What setup entered, so that leave gives back exactly that.
    bool texture_entered_ = false;
    bool disc_entered_ = false;
};

// The picture of a texture's file, read again for what its pixels say (the
// device keeps only its own copy): false when the file cannot be found or
// read, or holds no pixels.
bool read_texture_image(const ozTexture& texture, ozSysImage* image);

// The share of the disc's radius beyond which a glare of this texture and
// this colour adds nothing a player sees: the glare is the texel times the
// colour, which fades from the centre's to black at the rim, and the
// texture's rows run from the centre (v = e) to the rim (v = 1 - e). Where
// the brightest texel a sample can touch times the faded colour stays under
// one and a half of a channel's 255 steps, the glare adds at most the one
// step a sky's own shading steps by. 1 when the image cannot be read.
float glare_reach(const ozTexture& texture, uint32_t brightest_channel);

// ---------------------------------------------------------------------------
// Clouds and the atmosphere records

// One puff: its centre and half the edge of its quad.
class ozCloud : public virtual ozClass {
public:
    ozCloud() : ozClass(ozk_cloud) {}
    ozXyz point;
    float size = 0.0f;
};

// One cloud: the box its puffs are spread in, their count and sizes
// ("\t%f %f %f\t%f %f %f\t%d\t%f %f\n": centre, extent, puffs, size minimum,
// size maximum). The puffs are made at setup.
class ozCloudArray : public ozStoreable, public virtual ozClass {
public:
    ozCloudArray() : ozClass(ozk_cloud_array) {}
    // A copy takes the record, not the puffs.
    ozCloudArray(const ozCloudArray& other);
    ozCloudArray& operator=(const ozCloudArray& other);
    ~ozCloudArray() override { free_puffs(); }

    const char* format(int index) override;
    // All nine fields and a puff count of 0 .. oz_cloud_puff_limit: 0 (the
    // record taken); otherwise "@unknown" and nothing changed.
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    void free_puffs();

    ozXyz centre;
    ozXyz extent;
    int32_t puff_count = 0;
    ozCloud* puffs = nullptr;
    float size_minimum = 0.0f;
    float size_maximum = 1000.0f;
    // The depth order of the current frame.
    ozCloudArray* next = nullptr;
    float distance = 0.0f;
};

// The most puffs one cloud may have.
constexpr int32_t oz_cloud_puff_limit = 4096;

class ozCloudSeed : public ozValue, public virtual ozClass {
public:
    ozCloudSeed() : ozClass(ozk_cloud_seed) {}
    const char* format(int) override { return "cloud_seed: %x\n"; }
};

class ozCloudAspect : public ozFloatValue, public virtual ozClass {
public:
    ozCloudAspect() : ozClass(ozk_aspect_seed), ozFloatValue(0.4f) {}
    const char* format(int) override { return "cloud_aspect: %f\n"; }
};

class ozCloudRange : public ozXyz, public virtual ozClass {
public:
    ozCloudRange() : ozClass(ozk_cloud_range) {}
    const char* format(int) override { return "cloud_range: %f %f %f\n"; }
    ozResult save(ozHandle& handle) { return handle.write_fields(format(0), x, y, z); }
};

// The clouds of a mission: the four atmosphere records of the mission file
// (seed, aspect, range and the table of clouds), the puffs placed from them
// at setup, and their drawing far to near.
class ozCloudMatrix : public ozArray<ozCloudArray>, public ozPaint {
public:
    ozCloudMatrix();
    ~ozCloudMatrix() override;

    const char* format(int) override { return "cloud_array: %d\n"; }

    // One line of the mission file: 0 when one of the records (or a row of
    // the table being read) took it, else "@unknown". A row that cannot be
    // read is reported and skipped; a line that is no row ends the table
    // (reported when rows are missing); a negative count is refused.
    ozResult take_line(const char* line);
    // The seed, aspect and range lines, then the table; the first failing
    // write ends it with its failure.
    ozResult save(ozHandle& handle);
    // Nothing read: no texture, the quads preset, the table forgotten.
    void clear();
    // The table and its puffs freed, then clear.
    void release();

    ozResult setup(ozTextureLink* textures);
    ozResult leave();
    // The depth order from the eye, farthest first.
    ozResult sort();
    ozResult draw(const ozDrawMatrix& screen, const ozEffectAngles& angles);

    // The table as read so far.
    int32_t clouds();
    ozCloudArray* cloud_at(int32_t i);
    ozCloudArray* farthest() const { return chain_; }

    ozCloudSeed seed;
    ozCloudAspect aspect;
    ozCloudRange range;
    ozTexture* texture = nullptr;
    ozDomino bright{64};
    ozDomino shadow{64};
    // Lines that the reader refused since the last clear.
    int32_t refused = 0;

private:
    // The rows read so far become the table. Rows missing are reported at
    // the line being read (`here`: a line that is no row came) or else at
    // the table's header line (the file has ended).
    void commit(bool here = false);
    bool texture_entered_ = false;
    bool shapes_entered_ = false;
    ozCloudArray* chain_ = nullptr;
    // The table being read: the rows its header announced and those read.
    int32_t rows_wanted_ = 0;
    bool reading_ = false;
    std::vector<ozCloudArray> pending_;
    // Where the header of the table being read stands ("file(line)").
    char header_place_[160] = {};
};

// ---------------------------------------------------------------------------
// Engine flames

// The flame of one engine, drawn at each of its tailpipes. Made and owned
// by the flying body; linked into the flame link every frame it shows.
class ozFlame : public virtual ozClass {
public:
    ozFlame(const ozEngine* engine, ozTexture* plain, ozTexture* afterburner);
    ~ozFlame();
    ozFlame(const ozFlame&) = delete;
    ozFlame& operator=(const ozFlame&) = delete;

    const ozEngine* owner = nullptr;
    ozTexture* plain = nullptr;
    ozTexture* afterburner = nullptr;
    ozLinkNode link;

private:
    bool plain_entered_ = false;
    bool afterburner_entered_ = false;
};

class ozFlameLink : public ozLink<ozFlame> {
public:
    ozFlameLink() : ozClass(ozk_flame_link), ozLink<ozFlame>(ozk_flame_link) {}
    ~ozFlameLink() override;

    // 0; "@unknown" for no flame or an engine without a position.
    ozResult attach(ozFlame* flame);
    // The two unit shapes built and entered.
    ozResult setup();
    ozResult leave();
    // The shapes counted out and deleted, every flame detached.
    void release_all() override;
    ozResult draw();

    ozPolyhedron* cylinder() const { return cylinder_.get(); }
    ozPolyhedron* pillar() const { return pillar_.get(); }

private:
    std::unique_ptr<ozPolyhedron> cylinder_;
    std::unique_ptr<ozPolyhedron> pillar_;
};

// ---------------------------------------------------------------------------
// Contrails

// A ring of the last N pairs of contrail points.
template <int N>
class ozTrailData {
public:
    ozTrailData() { clear(); }
    void clear() { counter_ = 0xffffffffu; }
    void push(const ozLine& pair) {
        ++counter_;
        slots_[counter_ % N] = pair;
    }
    // The pair of that age (0 the newest), or none.
    ozLine* at(uint32_t age) {
        if (counter_ == 0xffffffffu || age >= uint32_t(N) || counter_ < age) return nullptr;
        return &slots_[(counter_ - age) % N];
    }
    bool is_full() const { return counter_ != 0xffffffffu && counter_ % 8 == 7; }
    void set_counter(uint32_t counter) { counter_ = counter; }
    uint32_t counter() const { return counter_; }
    ozLine& slot(int i) { return slots_[i]; }

private:
    ozLine slots_[N];
    uint32_t counter_ = 0xffffffffu;
};

// A ribbon behind a flying body: one pair of points a frame for the last 8
// frames, one pair every 8 frames for 128 more. Owned by the trail link
// once the body made it.
class ozTrail : public virtual ozClass {
public:
    // Counted in "trail_area"; with `prefill` and a moving body, the ribbon
    // starts fully grown behind it.
    ozTrail(ozTexture* texture, const ozPosition& position, const ozXyz& offset, int32_t prefill);
    // The texture given back, out of the trail link, uncounted.
    ~ozTrail();
    ozTrail(const ozTrail&) = delete;
    ozTrail& operator=(const ozTrail&) = delete;

    // This frame's pair from the body's position and trail offset: 0, or
    // "@unknown" for an offset with x = 0.
    ozResult add_point(const ozPosition& position, const ozXyz* offset);
    void add(const ozPosition& position, const ozXyz& offset);
    ozResult exec();
    ozResult draw();
    // The last draw drew something.
    bool is_remaining() const { return drawn > 0; }
    // Point i of the ribbon (0 the newest), or none.
    ozLine* point(int32_t i);

    ozTrailData<8> near_lines;
    ozTrailData<128> far_lines;
    ozTexture* texture = nullptr;
    // Set when its body lets it go: once it has run out its exec answers
    // "@finish" and the link deletes it.
    bool abandoned = false;
    int32_t added = 0;
    int32_t count = 0;
    int32_t start = 0;
    int32_t drawn = 0;
    // The pairs of points the last draw gave the device.
    int32_t pairs_drawn = 0;
    ozLinkNode link;

    // The ribbon leaves out the band across its texture that is black in
    // every row (it adds nothing to the picture); off, the whole ribbon is
    // drawn.
    static bool leave_out_dark_band;
    // The ribbon leaves out the pairs its straight runs on the screen do not
    // need (within a quarter of a pixel); off, every pair is drawn.
    static bool leave_out_straight_pairs;

private:
    bool texture_entered_ = false;
};

// The u range across a ribbon texture whose filtered samples touch only
// texels black in every row, as (low, high); low >= high when there is
// none worth leaving out or the image cannot be read. Read once per file.
std::pair<float, float> dark_band(const ozTexture& texture);

class ozTrailLink : public ozLink<ozTrail> {
public:
    ozTrailLink() : ozClass(ozk_trail), ozLink<ozTrail>(ozk_trail) {}
    ozResult setup();
    ozResult leave();
    ozResult exec_all();
    ozResult draw_all();
};

// ---------------------------------------------------------------------------
// Smoke

class ozSmokeData : public virtual ozClass {
public:
    ozSmokeData() : ozClass(ozk_smoke_data) {}
    ozXyz smoke_point;
    ozXyz fire_point;
    float size = 0.0f;
};

// The smoke of a damaged body: a ring of 32 puffs that rise and grow, for a
// given number of frames. Owned by the smoke link once made.
class ozSmoke : public virtual ozClass {
public:
    explicit ozSmoke(ozTexture* texture);
    ~ozSmoke();
    ozSmoke(const ozSmoke&) = delete;
    ozSmoke& operator=(const ozSmoke&) = delete;

    ozResult set_remaining(int32_t frames) {
        remaining_ = frames;
        return oz_ok;
    }
    int32_t remaining() const { return remaining_; }
    // A puff at the body when it moved far enough: 0; "@unknown" for an
    // offset with x = 0; "@finish" when no frames remain.
    ozResult add(const ozPosition& position, const ozXyz* offset);
    ozResult exec();

    ozSmokeData puffs[32];
    ozTexture* texture = nullptr;
    uint32_t emitted = 0;
    ozLinkNode link;

private:
    int32_t remaining_ = 0;
    bool texture_entered_ = false;
};

class ozSmokeLink : public ozLink<ozSmoke>, public ozPaint {
public:
    ozSmokeLink();
    ~ozSmokeLink() override;

    ozResult setup(ozTextureLink* textures);
    ozResult leave();
    ozResult exec_all();
    ozResult draw(const ozDrawMatrix& screen, const ozEffectAngles& angles);

    ozDomino smoke_shape{64};
    ozDomino fire_shape{32};
    // The shared fire glow ("@fire"), or none.
    ozTexture* fire_texture = nullptr;

private:
    bool fire_entered_ = false;
    bool shapes_entered_ = false;
};

// ---------------------------------------------------------------------------
// Bursts

class ozBurstData : public virtual ozClass {
public:
    ozBurstData() : ozClass(ozk_burst_data) {}
    void reset() {
        kind = oz_default_burst;
        position.zero();
        size = 0.0f;
        frame = 0;
    }
    int32_t kind = oz_default_burst;
    ozXyz position;
    float size = 0.0f;
    int32_t frame = 0;
};

// Up to 32 running bursts, each shown frame by frame from the stencil of
// its kind.
class ozBurstArray : public ozPaint {
public:
    static constexpr int32_t capacity = 32;

    ozBurstArray();
    ozBurstArray(const ozBurstArray&) = delete;
    ozBurstArray& operator=(const ozBurstArray&) = delete;

    // A burst of the kind at the point: 0 (also when bursts are off and the
    // request is dropped), "@unknown" when refused (full, no stencil for the
    // kind nor for "@default_burst", size 0).
    ozResult request(int32_t kind, const ozXyz& position, float size);
    ozResult setup(ozStencilLink* stencils);
    ozResult leave();
    ozResult prepare() { return oz_ok; }
    ozResult draw(const ozDrawMatrix& screen, const ozEffectAngles& angles);
    // Nothing running, no stencil.
    void reset();

    int32_t count() const { return count_; }
    const ozBurstData& at(int32_t i) const { return slots_[i >= 0 && i < capacity ? i : 0]; }
    ozStencil* stencil(int32_t kind) const { return kind >= 0 && kind < oz_burst_kinds ? stencils_[kind] : nullptr; }

    ozDomino sprites{64};

private:
    int32_t count_ = 0;
    ozStencil* stencils_[oz_burst_kinds] = {};
    bool entered_[oz_burst_kinds] = {};
    ozBurstData slots_[capacity];
    bool shape_entered_ = false;
};

// ---------------------------------------------------------------------------
// Markers and radar

// A subject's link into the marker lists: its position and its heading.
class ozMarkerRing : public virtual ozClass {
public:
    ozMarkerRing() : ozClass(ozk_marker_ring) {}
    // Out of the marker lists when still in one.
    ~ozMarkerRing();
    ozMarkerRing(const ozMarkerRing&) = delete;
    ozMarkerRing& operator=(const ozMarkerRing&) = delete;
    // Both stored; a missing one is reported.
    void set(const ozXyz* coordinates, const ozXyz* shaft);

    const ozXyz* coordinates = nullptr;
    const ozXyz* shaft = nullptr;
    ozLinkNode link;
};

// The rings of one marker kind, and the texture (or stencil) it shows.
class ozMarkerList : public ozLink<ozMarkerRing> {
public:
    ozMarkerList() : ozClass(ozk_marker), ozLink<ozMarkerRing>(ozk_marker) {}
    // Rings belong to their subjects: the list only lets go of them.
    void release_all() override { detach_all(); }

    ozTexture* texture = nullptr;
    ozStencil* stencil = nullptr;
};

// The radar's placement and its symbols.
struct ozRadarSymbol {
    int32_t points = 0;
    const float (*table)[2] = nullptr;
    uint32_t colour = 0;
    int32_t lines = 0;
};
struct ozRadarRecord {
    ozXyz centre;
    float scale = 0.0f;
    ozArea scope;
    ozRadarSymbol symbols[oz_marker_kinds];
};

class ozMarkerArray : public ozPaint {
public:
    ozMarkerArray();
    ~ozMarkerArray();
    ozMarkerArray(const ozMarkerArray&) = delete;
    ozMarkerArray& operator=(const ozMarkerArray&) = delete;

    // The chain append's answer, or "@ng" for a code outside 0 .. 16.
    ozResult attach(int32_t code, ozMarkerRing* ring);
    // 0 when taken out of a list, "@unknown" when in none.
    ozResult detach(ozMarkerRing* ring);
    ozResult prepare();
    // Ranges of 0 or less are not taken (they would spread the symbols to
    // infinity).
    ozResult set_radar_range(float range);
    ozResult setup(ozTextureLink* textures, ozStencilLink* stencils, const ozEffectArgument& argument);
    ozResult leave();
    ozResult draw(const ozXyz& player, const ozXyz& forward, const ozDrawMatrix& screen);

    // The grey of a projected ring and its place on the screen.
    struct Projection {
        float screen_x = 0.0f;
        float screen_y = 0.0f;
        float view_z = 0.0f;
        float distance = 0.0f;
        uint32_t grey = 0;
        ozResult answer = oz_ok;
    };
    // The projection of a point for a player at P with the screen matrix's
    // 16 floats (the border moves for points off screen or behind).
    static Projection project(const ozXyz& point, const ozXyz& player, const float* m);
    // The sprite's size factor at a distance from the player.
    static float distance_factor(float distance);
    // A radar point moved onto the scope's border when it lies outside.
    static void clamp_into_scope(const ozArea& scope, float& x, float& y);

    ozMarkerList lists[oz_marker_kinds];
    ozRectangle sprites{64};
    ozFiber radar{128};
    const ozRadarRecord* radar_record() const { return radar_.get(); }
    // The last radar range taken.
    float range() const { return range_; }

private:
    std::unique_ptr<ozRadarRecord> radar_;
    float range_ = 100000.0f;
    bool entered_[oz_marker_kinds] = {};
    bool shapes_entered_ = false;
};

// ---------------------------------------------------------------------------
// The module

class ozEffectMaterial : public ozPaint {
public:
    ozEffectMaterial();
    ~ozEffectMaterial();
    ozEffectMaterial(const ozEffectMaterial&) = delete;
    ozEffectMaterial& operator=(const ozEffectMaterial&) = delete;

    // The atmosphere records: emptied before a mission file is read; each
    // line of the file is offered ("cloud_seed:", "cloud_aspect:",
    // "cloud_range:", "cloud_array:" with its rows): 0 when taken, else
    // "@unknown". The writer puts the records back in their order.
    void clear_clouds() { clouds.clear(); }
    ozResult scan_cloud(const char* line) { return line ? clouds.take_line(line) : oz_unknown; }
    ozResult save_clouds(ozHandle& handle) { return clouds.save(handle); }
    void release_clouds() { clouds.release(); }

    ozResult setup(ozTextureLink* textures, ozStencilLink* stencils, const ozEffectArgument& argument);
    ozResult leave();
    ozResult prepare();
    ozResult exec();
    // The contrail strip's texture coordinates for its current length.
    ozResult prepare_strip();
    ozResult set_radar_range(float range) { return markers.set_radar_range(range); }

    // The draw layers, in the order the mission draws them.
    ozResult draw_angles(const ozDrawMatrix* screen);
    ozResult draw_clouds(const ozDrawMatrix& screen);
    ozResult draw_smoke(const ozDrawMatrix& screen);
    ozResult draw_bursts(const ozDrawMatrix& screen);
    ozResult draw_trails();
    ozResult draw_flames();
    ozResult draw_sun(const ozDrawMatrix& screen);
    ozResult draw_markers(const ozXyz& location, const ozXyz& forward, const ozDrawMatrix& screen);

    // Gives back a texture or stencil an effect entered: the leave's answer;
    // "@ng", reported, for none.
    static ozResult leave_registed(ozTexture* texture);
    static ozResult leave_registed(ozStencil* stencil);

    // No mission's effects set up and no effect left in the lists.
    bool is_initial() const {
        return !started_ && flames.is_empty() && trails.is_empty() && smokes.is_empty() && bursts.count() == 0;
    }
    bool is_started() const { return started_; }
    float radar_range() const { return markers.range(); }
    int32_t strip_vertices() const { return strip_vertices_; }

    ozTextureLink* texture_link = nullptr;
    ozStencilLink* stencil_link = nullptr;
    ozEffectAngles angles;
    ozSun sun;
    // The mission's fog, taken from the argument at setup.
    ozFog* fog = nullptr;
    ozCloudMatrix clouds;
    ozFlameLink flames;
    ozTrailLink trails;
    ozSmokeLink smokes;
    ozBurstArray bursts;
    ozMarkerArray markers;
    ozStrip trail_strip{136};

private:
    void reset();
    int32_t strip_vertices_ = 0;
    bool started_ = false;
    bool strip_entered_ = false;
};

// The number of effect frames prepared since the start (never reset).
extern uint32_t effect_frame_counter;

extern ozEffectMaterial g_effect;
