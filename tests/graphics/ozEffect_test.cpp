// The effect module on the recording device: its start and end with every
// resource given back, the options, the contrail strip, and each effect's
// own rules (clouds and their records, flames, contrails, smoke, bursts,
// markers and the radar, the sun).
#include "graphics/ozEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ozGraphicsData.h"

namespace {

const char* const kMarkerKinds[17] = {"@locked",
                                      "@horming",
                                      "@sight",
                                      "@target",
                                      "@enemy",
                                      "@friend",
                                      "@watched_target",
                                      "@watched_enemy",
                                      "@watched_surface_target",
                                      "@watched_surface_enemy",
                                      "@surface_target",
                                      "@surface_enemy",
                                      "@surface_importance",
                                      "@friend_missile",
                                      "@enemy_missile",
                                      "@locked_missile",
                                      "@danger_missile"};

// One cloud of 40 puffs 2 km ahead and 500 above the eye.
const char* const kCloudLines[] = {"cloud_seed: 4d2\n", "cloud_aspect: 0.5\n", "cloud_range: 3000 8000 0\n",
                                   "cloud_array: 1\n", "\t0 500 2000\t300 50 300\t40\t100 150\n"};

struct Effects : DataFixture {
    ozTextureLink textures;
    ozStencilLink stencils;
    ozEffectArgument argument;
    ozColor sun_colour;
    ozXyz sun_at{0.0f, 0.0f, 1000.0f};
    ozArea sun_box{ozXyz(-10, -10, -10), ozXyz(10, 10, 10)};
    ozControllOptions saved_options;
    float saved_busy = 1.0f;

    void SetUp() override {
        DataFixture::SetUp();
        saved_options = g_controll.options;
        saved_busy = g_controll.busy;
        for (uint32_t* option : {&g_controll.options.burst, &g_controll.options.sun, &g_controll.options.cloud,
                                 &g_controll.options.flame, &g_controll.options.smoke, &g_controll.options.trail})
            *option = oz_on;
        g_controll.busy = 1.0f;
        g_controll.frame_counter = 1;
        make();
        ASSERT_EQ(oz_ok, draw->set_projection());
        write_image("fx.png", 8, 8);
        for (const char* name : {"@cloud", "@fire", "@corona", "SMOKE", "CONTRAIL", "FLAME", "AB_FLAME"})
            textures.append(new ozTexture(name, 32, "fx.png"));
        for (const char* name : kMarkerKinds) textures.append(new ozTexture(name, 16, "fx.png"));
        // The default burst in 16 frames of 16 x 16, the water burst in 4.
        directory.write("data/public/bursts.txt",
                        "stencil:\t@default_burst 64\t16 16 \t0\t@z_buffer_bright fx.png\n"
                        "stencil:\t@water_burst 64\t32 32 \t0\t@bright fx.png\n");
        ozHandle handle("", "bursts.txt", "r");
        for (int i = 0; i < 2; ++i) stencils.append(new ozStencil(handle));
        argument.sun_location = &sun_at;
        argument.sun_color = &sun_colour;
        argument.corona = texture("@corona");
        argument.sun_extent = &sun_box;
        argument.radar_scope_area = ozArea(ozXyz(0.6f, 0.6f, 0), ozXyz(0.9f, 0.9f, 0));
        ozSun::judge = nullptr;
    }
    void TearDown() override {
        g_effect.leave();
        g_effect.release_clouds();
        stencils.release_all();
        textures.release_all();
        g_controll.options = saved_options;
        g_controll.busy = saved_busy;
        g_controll.frame_counter = 0;
        DataFixture::TearDown();
    }

    ozTexture* texture(const char* name) { return textures.find_texture(name); }
    ozResult set_up() { return g_effect.setup(&textures, &stencils, argument); }
    // A texture taken out of the list and deleted.
    void drop(const char* name) {
        ozTexture* t = texture(name);
        ASSERT_EQ(oz_ok, textures.remove_checked(t));
        delete t;
    }
    void offer_clouds() {
        for (const char* line : kCloudLines) ASSERT_EQ(oz_ok, g_effect.scan_cloud(line)) << line;
    }
    // A frame's drawing begins: the scene, the screen matrix, the camera basis.
    void begin() {
        ASSERT_EQ(oz_ok, draw->pre_update());
        ozDraw::screen_matrix().get_device(4);
        g_effect.draw_angles(&ozDraw::screen_matrix());
    }
    void end() {
        draw->post_update();
        ++g_controll.frame_counter;
    }
    // Every layer in the mission's order; each must answer 0.
    void draw_layers(const ozXyz& player, const ozXyz& forward) {
        const ozDrawMatrix& s = ozDraw::screen_matrix();
        EXPECT_EQ(oz_ok, g_effect.draw_clouds(s));
        EXPECT_EQ(oz_ok, g_effect.draw_smoke(s));
        EXPECT_EQ(oz_ok, g_effect.draw_bursts(s));
        EXPECT_EQ(oz_ok, g_effect.draw_trails());
        EXPECT_EQ(oz_ok, g_effect.draw_flames());
        EXPECT_EQ(oz_ok, g_effect.draw_sun(s));
        EXPECT_EQ(oz_ok, g_effect.draw_markers(player, forward, s));
    }
    static ozPosition moving(float x, float y, float z, float vz) {
        ozPosition p;
        p.posture.location = ozXyz(x, y, z);
        p.dynamics.velocity = ozXyz(0, 0, vz);
        p.update_speed();
        return p;
    }
    // An engine at the origin with round and rectangular tailpipes.
    static void make_engine(ozEngine& engine, const ozPosition* at, int pipes) {
        ASSERT_EQ(oz_ok, engine.tailpipes.alloc(pipes));
        for (int i = 0; i < pipes; ++i) {
            ozTailpipe* t = engine.tailpipes.at(i);
            t->point = ozXyz(float(i), 0.2f, -5.0f);
            t->width = 2.0f;
            t->height = i == 0 ? 0.0f : 1.0f;
        }
        engine.thrust.set_range(0.0f, 100.0f);
        engine.afterburner.start = 80.0f;
        engine.military.factor = 0.1f;
        engine.afterburner.factor = 0.1f;
        engine.thrust.set(100.0f);
        engine.compute_output();
        engine.set_position(at);
    }
};

// ---- the module ----

TEST_F(Effects, EveryResourceIsBackAfterSetupTenFramesAndLeave) {
    const int32_t flame_area = g_counters.flame_area.current();
    const int32_t trail_area = g_counters.trail_area.current();
    offer_clouds();
    sun_colour = ozColor();
    ASSERT_EQ(oz_ok, set_up());
    EXPECT_GT(g_counters.flame_area.current(), flame_area);

    ozPosition body = moving(0, 0, 100, 200);
    const ozXyz offset(5, 0, -3);
    ozEngine engine;
    make_engine(engine, &body, 2);
    auto* flame = new ozFlame(&engine, texture("FLAME"), texture("AB_FLAME"));
    auto* trail = new ozTrail(texture("CONTRAIL"), body, offset, 1);
    ASSERT_EQ(oz_ok, g_effect.trails.append(trail));
    auto* smoke = new ozSmoke(texture("SMOKE"));
    smoke->set_remaining(30);
    ASSERT_EQ(oz_ok, g_effect.smokes.append(smoke));
    EXPECT_EQ(trail_area + 1, g_counters.trail_area.current());
    ozMarkerRing ring;
    ring.set(&body.posture.location, &body.dynamics.direction);
    const ozXyz player(0, 0, -10), forward(0, 0, 1);

    for (int frame = 0; frame < 10; ++frame) {
        begin();
        ASSERT_EQ(oz_ok, g_effect.prepare());
        EXPECT_EQ(oz_ok, g_effect.flames.attach(flame));
        EXPECT_EQ(oz_ok, trail->add_point(body, &offset));
        EXPECT_EQ(oz_ok, smoke->add(body, &offset));
        EXPECT_EQ(oz_ok, g_effect.markers.attach(oz_marker_target, &ring));
        if (frame % 3 == 0) {
            EXPECT_EQ(oz_ok, g_effect.bursts.request(oz_water_burst, body.posture.location, 30));
        }
        ASSERT_EQ(oz_ok, g_effect.exec());
        draw_layers(player, forward);
        end();
        body.posture.location.z += 6.25f;
    }
    // Every layer drew: the flames from their buffers, the rest from memory.
    EXPECT_GT(recorder.count("draw_primitive"), 0);
    EXPECT_GT(recorder.count("draw_primitive_from"), 20);
    EXPECT_TRUE(trail->is_remaining());

    EXPECT_EQ(oz_ok, g_effect.leave());
    EXPECT_TRUE(g_effect.is_initial());
    delete flame;
    EXPECT_EQ(flame_area, g_counters.flame_area.current());
    EXPECT_EQ(trail_area, g_counters.trail_area.current());
    EXPECT_EQ(start, ozDrawCounts::now());
    EXPECT_EQ(0, recorder.live_textures());
    EXPECT_TRUE(dialog.boxes.empty()) << dialog.boxes.front().text;
}

TEST_F(Effects, TheOptionsChooseWhatIsSetUp) {
    // Everything off: the markers and the fog only, and the strip's
    // coordinates still prepared every frame.
    for (uint32_t* option : {&g_controll.options.burst, &g_controll.options.sun, &g_controll.options.cloud,
                             &g_controll.options.flame, &g_controll.options.smoke, &g_controll.options.trail})
        *option = oz_off;
    ozFog fog;
    fog.colour.red = 100;
    argument.fog = &fog;
    offer_clouds();
    ASSERT_EQ(oz_ok, set_up());
    EXPECT_TRUE(fog.is_on());
    EXPECT_EQ(nullptr, g_effect.flames.cylinder());
    EXPECT_EQ(nullptr, g_effect.clouds.texture);
    EXPECT_EQ(0, texture("@corona")->access_count());
    EXPECT_EQ(1, texture("@target")->access_count());
    // Requests are dropped while bursts are off.
    EXPECT_EQ(oz_ok, g_effect.bursts.request(oz_water_burst, ozXyz(), 10));
    EXPECT_EQ(0, g_effect.bursts.count());
    ASSERT_EQ(oz_ok, g_effect.exec());
    EXPECT_EQ(272, g_effect.strip_vertices());
    recorder.clear_log();
    EXPECT_EQ(oz_ok, g_effect.leave());
    const std::vector<std::string> states = recorder.trace({"set_render_state"});
    EXPECT_EQ(1, std::count(states.begin(), states.end(), std::string("set_render_state(fog_enable,0)")));
    EXPECT_EQ(0, texture("@target")->access_count());
    argument.fog = nullptr;

    // Bursts on "@auto" find no stencil: refused.
    g_controll.options.burst = oz_auto;
    ASSERT_EQ(oz_ok, set_up());
    EXPECT_EQ(oz_unknown, g_effect.bursts.request(oz_water_burst, ozXyz(), 10));
    EXPECT_EQ(oz_ok, g_effect.leave());
}

TEST_F(Effects, TheContrailStripFollowsTheLoadValueUnderAuto) {
    const struct {
        uint32_t option;
        float busy;
        int32_t vertices;
    } cases[] = {
        {oz_auto, 0.0f, 32}, {oz_auto, 0.5f, 136}, {oz_auto, 1.0f, 272}, {oz_on, 0.0f, 272}, {oz_auto, NAN, 32}};
    ASSERT_EQ(oz_ok, set_up());
    for (const auto& c : cases) {
        g_controll.options.trail = c.option;
        g_controll.busy = c.busy;
        ASSERT_EQ(oz_ok, g_effect.prepare_strip());
        EXPECT_EQ(c.vertices, g_effect.strip_vertices()) << c.busy;
        // The texture runs across the ribbon and from near 0 to near 1 along it.
        const ozVertexXyzUv* v = g_effect.trail_strip.vertices();
        const int32_t n = c.vertices;
        EXPECT_FLOAT_EQ(0.015625f, v[0].u);
        EXPECT_FLOAT_EQ(0.984375f, v[1].u);
        EXPECT_NEAR(0.5 / (n / 2 - 1), v[0].v, 1e-6);
        EXPECT_NEAR(0.5 / (n / 2 - 1) + 0.96875, v[n - 1].v, 1e-5);
    }
}

TEST_F(Effects, TheCameraBasisFollowsTheView) {
    ozEffectAngles angles;
    g_controll.eye = ozXyz(5, 5, 5);
    g_controll.gaze = ozXyz(5, 5, 5);
    angles.side = ozXyz(0, 0, 7);
    EXPECT_EQ(oz_ok, angles.update(nullptr));
    EXPECT_EQ(1.0f, angles.side.x);
    EXPECT_EQ(1.0f, angles.roll_cosine);
    // Looking along +x: side and level side are d x up, +z; up is y.
    g_controll.gaze = ozXyz(15, 5, 5);
    angles.update(nullptr);
    EXPECT_NEAR(1.0f, angles.side.z, 2e-3);
    EXPECT_NEAR(1.0f, angles.level_side.z, 2e-3);
    EXPECT_NEAR(1.0f, angles.up.y, 2e-3);
    EXPECT_NEAR(-1.0f, angles.forward.x, 2e-3);
    const ozXyz w = angles.to_world(ozXyz(1, 2, 0));
    EXPECT_NEAR(1.0f, w.z, 2e-3);
    EXPECT_NEAR(2.0f, w.y, 2e-3);
}

// ---- clouds and their records ----

TEST_F(Effects, TheAtmosphereRecordsAreWrittenBackTrimmedAndReadTheSame) {
    directory.write("data/private/.keep", "");
    for (const char* line : kCloudLines) ASSERT_EQ(oz_ok, g_effect.scan_cloud(line));
    EXPECT_EQ(oz_unknown, g_effect.scan_cloud("fog: 1 2 3 4 5\n"));
    {
        ozSaveHandle out("", "clouds.txt");
        ASSERT_EQ(oz_ok, g_effect.save_clouds(out));
        ASSERT_EQ(oz_ok, out.close());
    }
    const std::string text = directory.read("data/private/clouds.txt");
    EXPECT_EQ(std::string("cloud_seed: 4d2\ncloud_aspect: 0.5\ncloud_range: 3000 8000 0\ncloud_array: 1\n") +
                  "\t0 500 2000\t300 50 300\t40\t100 150\n",
              text);
    g_effect.release_clouds();
    EXPECT_EQ(0, g_effect.clouds.clouds());
    EXPECT_FLOAT_EQ(0.4f, g_effect.clouds.aspect.get());
    ozHandle in("", "clouds.txt", "r");
    while (in.read() == oz_ok) ASSERT_EQ(oz_ok, g_effect.scan_cloud(ozHandle::line_buffer()));
    ASSERT_EQ(1, g_effect.clouds.clouds());
    EXPECT_EQ(40, g_effect.clouds.cloud_at(0)->puff_count);
    EXPECT_EQ(0x4d2u, g_effect.clouds.seed.get());
}

TEST_F(Effects, BadCloudRowsAreReportedAndLoseNothingElse) {
    const struct {
        const char* lines;
        int32_t clouds;
        const char* report;
    } cases[] = {
        // A row with a field missing is skipped; the table goes on.
        {"cloud_array: 3\n\t1 2 3\t4 5 6\t7\t8\n\t1 2 3\t4 5 6\t7\t8 9\n\t1 2 3\t4 5 6\t7\t8 9\n", 2,
         "cloud_array[0]の書式異常"},
        // Negative and huge puff counts.
        {"cloud_array: 2\n\t1 2 3\t4 5 6\t-7\t8 9\n\t1 2 3\t4 5 6\t99999999\t8 9\n", 0, "cloud_array[1]の書式異常"},
        // A table that ends early: the record after it is still read.
        {"cloud_array: 5\n\t1 2 3\t4 5 6\t7\t8 9\ncloud_seed: 1f\n", 1, "配列[1/5]の書式異常"},
        // A negative or huge header count.
        {"cloud_array: -4\n", 0, "配列の個数の異常です"},
        {"cloud_array: 2000000000\n\t1 2 3\t4 5 6\t7\t8 9\ncloud_aspect: 0.3\n", 1, "配列[1/2000000000]の書式異常"},
    };
    for (const auto& c : cases) {
        g_effect.clear_clouds();
        std::string lines = c.lines;
        size_t at = 0;
        while (at < lines.size()) {
            const size_t end = lines.find('\n', at);
            g_effect.scan_cloud(lines.substr(at, end - at + 1).c_str());
            at = end + 1;
        }
        EXPECT_EQ(c.clouds, g_effect.clouds.clouds()) << c.lines;
        EXPECT_TRUE(log.has(c.report)) << c.report;
    }
    EXPECT_FLOAT_EQ(0.3f, g_effect.clouds.aspect.get());
    // A second table in one file is refused; the first stays.
    EXPECT_NE(oz_ok, g_effect.scan_cloud("cloud_array: 1\n"));
    EXPECT_EQ(1, g_effect.clouds.clouds());
}

// A table the file's end cut short is reported with its header's line,
// though it is taken up only after the file was read; text after the count
// is said with that line too, and the count taken.
TEST_F(Effects, ACloudTableCutShortByTheFilesEndNamesItsHeadersLine) {
    directory.write("data/public/cut.txt", "cloud_seed: 1f\ncloud_array: 3 zz\n\t1 2 3\t4 5 6\t7\t8 9\n");
    g_effect.clear_clouds();
    {
        ozHandle in("", "cut.txt", "r");
        while (in.read() == oz_ok) g_effect.scan_cloud(ozHandle::line_buffer());
    }
    EXPECT_EQ(1, g_effect.clouds.clouds());
    EXPECT_TRUE(log.has("ファイルdata\\public\\cut.txt(2):cloud_array:の行の値の後に読めない文字列(zz)があります"))
        << log.text();
    EXPECT_TRUE(log.has("ファイルdata\\public\\cut.txt(2):配列[1/3]の書式異常:cloud_array")) << log.text();
}

TEST_F(Effects, CloudsArePlacedTheSameForTheSameSeed) {
    auto place = [&](const char* seed) {
        g_effect.clear_clouds();
        for (const char* line : {seed, "cloud_array: 2\n", "\t0 500 2000\t300 50 300\t6\t100 150\n",
                                 "\t1000 500 2000\t300 50 300\t6\t100 150\n"})
            g_effect.scan_cloud(line);
        EXPECT_EQ(oz_ok, set_up());
        std::vector<float> values;
        for (int32_t i = 0; i < 2; ++i) {
            const ozCloudArray* cloud = g_effect.clouds.cloud_at(i);
            values.push_back(cloud->centre.x);
            for (int32_t j = 0; j < cloud->puff_count; ++j) {
                const ozCloud& puff = cloud->puffs[j];
                values.insert(values.end(), {puff.point.x, puff.point.y, puff.point.z, puff.size});
                // Within the box, lifted by its size.
                EXPECT_LE(std::fabs(puff.point.x - cloud->centre.x), 300.0f);
                EXPECT_LE(std::fabs(puff.point.z - cloud->centre.z), 300.0f);
            }
        }
        g_effect.leave();
        return values;
    };
    const std::vector<float> first = place("cloud_seed: 7\n");
    EXPECT_EQ(first, place("cloud_seed: 7\n"));
    EXPECT_NE(first, place("cloud_seed: 8\n"));
    // Bit 28 spreads the centres' x over +-100 km less the extent.
    const std::vector<float> spread = place("cloud_seed: 10000007\n");
    EXPECT_NE(first[0], spread[0]);
    EXPECT_LE(std::fabs(spread[0]), 100000.0f - 300.0f);
}

TEST_F(Effects, CloudsAreDrawnFarToNearInBatchesOfTwoPasses) {
    g_effect.clear_clouds();
    for (const char* line :
         {"cloud_range: 3000 8000 0\n", "cloud_array: 3\n", "\t0 500 2000\t300 50 300\t40\t100 150\n",
          "\t0 500 6000\t300 50 300\t1\t100 150\n", "\t0 500 6000\t300 50 300\t1\t100 150\n"})
        g_effect.scan_cloud(line);
    ASSERT_EQ(oz_ok, set_up());
    ASSERT_EQ(oz_ok, g_effect.prepare());
    // Farthest first; of two at equal distance the later one first.
    const ozCloudArray* order[3] = {};
    int n = 0;
    for (const ozCloudArray* c = g_effect.clouds.farthest(); c && n < 3; c = c->next) order[n++] = c;
    EXPECT_EQ(g_effect.clouds.cloud_at(2), order[0]);
    EXPECT_EQ(g_effect.clouds.cloud_at(1), order[1]);
    EXPECT_EQ(g_effect.clouds.cloud_at(0), order[2]);

    begin();
    recorder.clear_log();
    g_controll.frame_counter = 0;
    EXPECT_EQ(oz_ok, g_effect.draw_clouds(ozDraw::screen_matrix()));
    EXPECT_EQ(0, recorder.count("draw_primitive_from"));  // no clouds in the first frame
    g_controll.frame_counter = 1;
    EXPECT_EQ(oz_ok, g_effect.draw_clouds(ozDraw::screen_matrix()));
    // The two far clouds: one quad lit, one underside each; the near one's
    // 40 puffs in a batch of 32 and one of 8, both passes.
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(4,2,24)", "draw_primitive_from(4,2,24)",
                                        "draw_primitive_from(4,2,24)", "draw_primitive_from(4,2,24)",
                                        "draw_primitive_from(4,64,24)", "draw_primitive_from(4,16,24)",
                                        "draw_primitive_from(4,64,24)", "draw_primitive_from(4,16,24)"}),
              calls({"draw_primitive_from"}));
    end();
}

TEST_F(Effects, CloudPuffsFadeAndRepeatAroundTheViewer) {
    // One puff far off in x, repeated in tiles of 10 km: seen at x 2000.
    g_effect.clear_clouds();
    for (const char* line : {"cloud_aspect: 1\n", "cloud_range: 1000 20000 5000\n", "cloud_array: 1\n",
                             "\t12000 0 3000\t0 0 0\t1\t200 200\n"})
        g_effect.scan_cloud(line);
    g_controll.eye = ozXyz(0, 0, 0);
    g_controll.gaze = ozXyz(0, 0, 1);
    ASSERT_EQ(oz_ok, set_up());
    ASSERT_EQ(oz_ok, g_effect.prepare());
    begin();
    ASSERT_EQ(oz_ok, g_effect.draw_clouds(ozDraw::screen_matrix()));
    const ozVertexXyzColorUv* v = g_effect.clouds.bright.vertices();
    EXPECT_NEAR(2000.0f, (v[0].x + v[1].x) / 2.0f, 0.01f);
    // Beyond the near distance the puff fades: (20000 - d) / 19000.
    const float d = approx_length(ozXyz(2000, 100, 3000));
    const uint32_t grey = uint32_t(std::trunc(255.0 * (20000.0 - d) / 19000.0));
    EXPECT_EQ(0xff000000u | grey << 16 | grey << 8 | grey, v[0].colour);
    end();
    // Under "@auto" with no load left every puff is skipped.
    g_controll.options.cloud = oz_auto;
    g_controll.busy = 0.0f;
    begin();
    recorder.clear_log();
    ASSERT_EQ(oz_ok, g_effect.draw_clouds(ozDraw::screen_matrix()));
    EXPECT_EQ(0, recorder.count("draw_primitive_from"));
    end();
}

TEST_F(Effects, CloudsWithoutTheirTextureFailTheSetup) {
    offer_clouds();
    drop("@cloud");
    EXPECT_EQ(oz_unknown, set_up());
    EXPECT_TRUE(log.has("texture(@cloud)がみつかりません"));
    EXPECT_EQ(oz_ok, g_effect.leave());
    EXPECT_EQ(start, ozDrawCounts::now());
}

// ---- flames ----

TEST_F(Effects, FlamesScaleByTheOutputAndFlickerFrameByFrame) {
    ASSERT_EQ(oz_ok, set_up());
    EXPECT_EQ(oz_ng, g_effect.flames.setup());
    EXPECT_TRUE(log.has("が設定済みです"));
    ozPosition at;
    ozEngine engine;
    make_engine(engine, &at, 1);
    ozFlame flame(&engine, texture("FLAME"), texture("AB_FLAME"));
    ozEngine loose;
    ozFlame nowhere(&loose, texture("FLAME"), nullptr);
    EXPECT_EQ(oz_unknown, g_effect.flames.attach(&nowhere));
    EXPECT_EQ(oz_unknown, g_effect.flames.attach(nullptr));

    // A round tailpipe of width 2 and output 10: (2, 1.94, 10) and
    // (-1.94, 2, 10) on alternate counts, with the afterburner's texture.
    float scales[2][3] = {};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(oz_ok, g_effect.prepare());
        ASSERT_EQ(oz_ok, g_effect.flames.attach(&flame));
        begin();
        recorder.clear_log();
        ASSERT_EQ(oz_ok, g_effect.draw_flames());
        ozSysMatrix world;
        recorder.device()->get_transform(ozSysTransform::world, &world);
        const int parity = int(effect_frame_counter & 1u);
        scales[parity][0] = world.m[0];
        scales[parity][1] = world.m[5];
        scales[parity][2] = world.m[10];
        EXPECT_FLOAT_EQ(-5.0f, world.m[14]);
        EXPECT_EQ((std::vector<std::string>{"set_texture(0," +
                                            std::to_string(texture("AB_FLAME")->device_texture()->id()) + ")"}),
                  calls({"set_texture"}));
        EXPECT_EQ(1, recorder.count("draw_primitive"));
        end();
    }
    EXPECT_FLOAT_EQ(2.0f, scales[0][0]);
    EXPECT_FLOAT_EQ(1.94f, scales[0][1]);
    EXPECT_FLOAT_EQ(-1.94f, scales[1][0]);
    EXPECT_FLOAT_EQ(2.0f, scales[1][1]);
    EXPECT_FLOAT_EQ(10.0f, scales[1][2]);
    // The prepare lets the flames go; they stay with their owners.
    ASSERT_EQ(oz_ok, g_effect.prepare());
    EXPECT_TRUE(g_effect.flames.is_empty());
}

// ---- contrails ----

TEST_F(Effects, AContrailKeepsEightPairsAndEveryEighthBehindThem) {
    ASSERT_EQ(oz_ok, set_up());
    ozPosition body = moving(0, 0, 0, 0);
    const ozXyz offset(1, 0, 0);
    ozTrail* trail = new ozTrail(texture("CONTRAIL"), body, offset, 0);
    g_effect.trails.append(trail);
    for (int i = 0; i < 9; ++i) {
        body.posture.location.z = float(i);
        trail->add(body, offset);
    }
    // The 9th pair moved the first into the far ring before taking its slot.
    EXPECT_EQ(8.0f, trail->point(0)->p0.z);
    EXPECT_EQ(1.0f, trail->point(7)->p0.z);
    EXPECT_EQ(0.0f, trail->point(8)->p0.z);
    EXPECT_EQ(nullptr, trail->point(9));
    EXPECT_EQ(18, trail->count);
    // No offset to the side: no contrail point.
    const ozXyz none(0, 1, 2);
    EXPECT_EQ(oz_unknown, trail->add_point(body, &none));
}

TEST_F(Effects, AContrailShortensWhenNoPairsComeAndEnds) {
    ASSERT_EQ(oz_ok, set_up());
    ASSERT_EQ(oz_ok, g_effect.prepare_strip());
    ozPosition body = moving(0, 0, 0, 320);
    ozTrail* trail = new ozTrail(texture("CONTRAIL"), body, ozXyz(2, 0, -1), 1);
    g_effect.trails.append(trail);
    // Grown in full behind a moving body: 8 pairs a frame apart, then 128
    // pairs 8 frames apart.
    EXPECT_EQ(272, trail->count);
    EXPECT_NEAR(-10.0f - 1.0f, trail->point(1)->p0.z, 1e-3);
    EXPECT_NEAR(-81.0f - 80.0f * 9.0f, trail->point(17)->p0.z, 1e-2);
    const struct {
        int frames;
        ozResult answer;
        int32_t drawn;
    } cases[] = {{1, oz_ok, 268}, {129, oz_ok, 10}, {5, oz_finish, 0}};
    begin();
    for (const auto& c : cases) {
        for (int i = 0; i < c.frames; ++i) ASSERT_EQ(oz_ok, trail->exec());
        EXPECT_EQ(c.answer, trail->draw()) << c.frames;
        EXPECT_EQ(c.drawn, trail->drawn);
    }
    EXPECT_FALSE(trail->is_remaining());
    end();
    // Run out and let go by its body: the link deletes it.
    ASSERT_EQ(oz_ok, g_effect.trails.exec_all());
    EXPECT_EQ(g_effect.trails.first(), trail);
    trail->abandoned = true;
    ASSERT_EQ(oz_ok, g_effect.trails.exec_all());
    EXPECT_TRUE(g_effect.trails.is_empty());

    // Three pairs: four triangles.
    ozTrail* young = new ozTrail(texture("CONTRAIL"), body, ozXyz(2, 0, -1), 0);
    g_effect.trails.append(young);
    for (int i = 0; i < 3; ++i) young->add(body, ozXyz(2, 0, -1));
    young->exec();
    begin();
    recorder.clear_log();
    EXPECT_EQ(oz_ok, young->draw());
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(5,4,20)"}), calls({"draw_primitive_from"}));
    end();
}

// The band of a ribbon texture left out: the widest run of columns black in
// every row, narrowed so that no filtered sample reaches a lit column.
TEST_F(Effects, TheDarkBandOfARibbonTexture) {
    struct Case {
        const char* what;
        const char* file;
        uint32_t from, to;  // black columns [from, to) of 32, lit in row 0 only elsewhere
        float low, high;    // the band, or low >= high for none
    } const cases[] = {
        {"black middle", "band1.png", 8, 24, (8 + 0.5f) / 32, (23 + 0.5f) / 32},
        {"too narrow to leave out", "band2.png", 10, 13, 1.0f, 0.0f},
        {"no black column", "band3.png", 0, 0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(32 * 16, 0xff000000u);
        for (uint32_t x = 0; x < 32; ++x)
            if (x < c.from || x >= c.to) pixels[x] = 0xff010101u;
        directory.write(std::string("data/public/") + c.file, "");
        ASSERT_TRUE(oz_sys_write_png((directory.path() + "/data/public/" + c.file).c_str(), 32, 16, pixels.data()));
        ozTexture ribbon("RIBBON", 32, c.file);
        const std::pair<float, float> band = dark_band(ribbon);
        if (c.low < c.high) {
            EXPECT_NEAR(c.low, band.first, 1e-3) << c.what;
            EXPECT_NEAR(c.high, band.second, 1e-3) << c.what;
            EXPECT_GT(band.first, c.low) << c.what;
            EXPECT_LT(band.second, c.high) << c.what;
        } else {
            EXPECT_GE(band.first, band.second) << c.what;
        }
    }
    ozTexture missing("NONE", 32, "none.png");
    EXPECT_GE(dark_band(missing).first, dark_band(missing).second);
}

// ---- smoke ----

TEST_F(Effects, SmokeRisesGrowsAndEndsAfterItsFrames) {
    ASSERT_EQ(oz_ok, set_up());
    auto* smoke = new ozSmoke(texture("SMOKE"));
    ASSERT_EQ(oz_ok, g_effect.smokes.append(smoke));
    ozPosition body = moving(0, 0, 100, 0);
    const ozXyz offset(4, 0, 0);
    EXPECT_EQ(oz_finish, smoke->add(body, &offset));  // no frames yet
    smoke->set_remaining(96);
    EXPECT_EQ(oz_ok, smoke->add(body, &offset));
    EXPECT_EQ(1u, smoke->emitted);
    // Not moved far enough from the last puff: no second one.
    body.posture.location = smoke->puffs[0].smoke_point;
    EXPECT_EQ(oz_ok, smoke->add(body, &offset));
    EXPECT_EQ(1u, smoke->emitted);
    const ozXyz zero(0, 0, 0);
    EXPECT_EQ(oz_unknown, smoke->add(body, &zero));

    // Puffs 0..2 drift +1/32 in x, 3..5 -1/16; puffs 0..4 +1/32 in z; all
    // rise 2.8; a size below 1 grows by 25.
    ozSmokeData before[32];
    for (int k = 0; k < 32; ++k) before[k] = smoke->puffs[k];
    smoke->puffs[5].size = 0.5f;
    ASSERT_EQ(oz_ok, g_effect.exec());
    const struct {
        int k;
        float dx, dz;
    } drifts[] = {{0, 0.03125f, 0.03125f}, {3, -0.0625f, 0.03125f}, {5, -0.0625f, -0.0625f}, {31, -0.0625f, 0.21875f}};
    for (const auto& d : drifts) {
        EXPECT_NEAR(d.dx, smoke->puffs[d.k].smoke_point.x - before[d.k].smoke_point.x, 1e-4) << d.k;
        EXPECT_NEAR(d.dz, smoke->puffs[d.k].smoke_point.z - before[d.k].smoke_point.z, 1e-4) << d.k;
        EXPECT_NEAR(2.8f, smoke->puffs[d.k].fire_point.y - before[d.k].fire_point.y, 1e-4) << d.k;
    }
    EXPECT_FLOAT_EQ(25.5f, smoke->puffs[5].size);
    // 96 frames: drawn after each of them, gone with the 97th exec.
    for (int frame = 1; frame < 96; ++frame) ASSERT_EQ(oz_ok, g_effect.exec());
    EXPECT_EQ(0, smoke->remaining());
    EXPECT_FALSE(g_effect.smokes.is_empty());
    ASSERT_EQ(oz_ok, g_effect.exec());
    EXPECT_TRUE(g_effect.smokes.is_empty());
}

// ---- bursts ----

TEST_F(Effects, BurstRequestsFallBackToTheDefaultAndAreBounded) {
    ASSERT_EQ(oz_ok, set_up());
    const ozXyz at(0, 0, 100);
    EXPECT_EQ(oz_ok, g_effect.bursts.request(oz_water_burst, at, 10));
    EXPECT_EQ(oz_ok, g_effect.bursts.request(oz_wood_burst, at, 10));  // no stencil: the default
    EXPECT_EQ(oz_ok, g_effect.bursts.request(99, at, 10));             // outside the table too
    EXPECT_EQ(oz_ok, g_effect.bursts.request(-1, at, 10));
    EXPECT_EQ(oz_unknown, g_effect.bursts.request(oz_water_burst, at, 0));
    EXPECT_EQ(oz_default_burst, g_effect.bursts.at(1).kind);
    EXPECT_EQ(oz_default_burst, g_effect.bursts.at(2).kind);
    for (int i = 4; i < 32; ++i) EXPECT_EQ(oz_ok, g_effect.bursts.request(oz_water_burst, at, 10));
    EXPECT_EQ(oz_unknown, g_effect.bursts.request(oz_water_burst, at, 10));

    // A draw orders them by kind, shows a frame each and forgets the
    // bursts behind the camera.
    g_effect.leave();
    ASSERT_EQ(oz_ok, set_up());
    g_effect.bursts.request(oz_default_burst, at, 10);
    g_effect.bursts.request(oz_water_burst, at, 10);
    g_effect.bursts.request(oz_water_burst, ozXyz(0, 0, -100), 10);
    begin();
    recorder.clear_log();
    ASSERT_EQ(oz_ok, g_effect.draw_bursts(ozDraw::screen_matrix()));
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(4,2,24)", "draw_primitive_from(4,2,24)"}),
              calls({"draw_primitive_from"}));
    ASSERT_EQ(2, g_effect.bursts.count());
    EXPECT_EQ(oz_water_burst, g_effect.bursts.at(0).kind);
    EXPECT_EQ(1, g_effect.bursts.at(0).frame);
    end();
    // The water burst's 4 frames run out, the default's 16 go on.
    for (int i = 0; i < 4; ++i) {
        begin();
        g_effect.draw_bursts(ozDraw::screen_matrix());
        end();
    }
    ASSERT_EQ(1, g_effect.bursts.count());
    EXPECT_EQ(oz_default_burst, g_effect.bursts.at(0).kind);
}

// ---- markers and radar ----

TEST_F(Effects, MarkersAreProjectedAndPulledToTheBorder) {
    ASSERT_EQ(oz_ok, set_up());
    ozDrawMatrix& s = ozDraw::screen_matrix();
    begin();
    const ozXyz player(0, 0, -10);
    const float* m = s.data();
    // Straight ahead at the centre, in front: grey 204.
    ozMarkerArray::Projection p = ozMarkerArray::project(ozXyz(0, 0, 100), player, m);
    EXPECT_FLOAT_EQ(320.5f, p.screen_x);
    EXPECT_FLOAT_EQ(239.5f, p.screen_y);
    EXPECT_EQ(204u, p.grey);
    EXPECT_EQ(oz_ok, p.answer);
    // Behind and to the right: mirrored, then pulled to the right border,
    // grey 153.
    p = ozMarkerArray::project(ozXyz(30, 0, -100), player, m);
    EXPECT_EQ(oz_unknown, p.answer);
    EXPECT_EQ(639.0f, p.screen_x);
    EXPECT_EQ(153u, p.grey);
    // Far to the right in front: the right border, grey 178.
    p = ozMarkerArray::project(ozXyz(1000, 0, 10), player, m);
    EXPECT_EQ(639.0f, p.screen_x);
    EXPECT_EQ(178u, p.grey);
    // Straight behind, where the border moves would divide by zero.
    p = ozMarkerArray::project(ozXyz(0, 0, -1000), player, m);
    EXPECT_TRUE(std::isfinite(p.screen_x) && std::isfinite(p.screen_y));
    EXPECT_EQ(153u, p.grey);
    end();

    const struct {
        float distance, factor;
    } sizes[] = {{100, 1.0f},     {300, 1.0f},    {1650, 0.75f}, {3000, 0.5f},
                 {16500, 0.375f}, {30000, 0.25f}, {90000, 0.25f}};
    for (const auto& c : sizes) EXPECT_FLOAT_EQ(c.factor, ozMarkerArray::distance_factor(c.distance)) << c.distance;
}

TEST_F(Effects, TheRadarPlacesTheSymbolsInsideItsScope) {
    // A square scope 200 pixels wide (fractions of the 480-pixel square)
    // over 100 km: 0.002 pixels a unit.
    argument.radar_scope_area = ozArea(ozXyz(0.5f, 0.5f, 0), ozXyz(0.5f + 200.0f / 480, 0.5f + 200.0f / 480, 0));
    ASSERT_EQ(oz_ok, set_up());
    const ozRadarRecord* radar = g_effect.markers.radar_record();
    ASSERT_NE(nullptr, radar);
    EXPECT_NEAR(0.002f, radar->scale, 1e-6);
    EXPECT_NEAR(80 + 240 + 100, radar->centre.x, 1e-3);
    EXPECT_EQ(oz_ok, g_effect.set_radar_range(0.0f));  // not taken
    EXPECT_NEAR(0.002f, radar->scale, 1e-6);
    float x = 0, y = -120;  // 60 km ahead: the scope's top border
    ozMarkerArray::clamp_into_scope(radar->scope, x, y);
    EXPECT_FLOAT_EQ(-100.0f, y);
    x = -300;
    y = 50;
    ozMarkerArray::clamp_into_scope(radar->scope, x, y);
    EXPECT_FLOAT_EQ(-100.0f, x);
    EXPECT_FLOAT_EQ(50.0f / 3.0f, y);

    // A target 50 km ahead of a player heading north, flying east: a
    // chevron at the scope's centre x, 100 pixels up, turned to the right.
    ozXyz target(0, 0, 50000), east(1, 0, 0);
    ozMarkerRing ring;
    ring.set(&target, &east);
    ASSERT_EQ(oz_ok, g_effect.markers.attach(oz_marker_enemy, &ring));
    EXPECT_EQ(oz_ng, g_effect.markers.attach(17, &ring));
    begin();
    recorder.clear_log();
    ASSERT_EQ(oz_ok, g_effect.draw_markers(ozXyz(0, 0, 0), ozXyz(0, 0, 1), ozDraw::screen_matrix()));
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(4,2,28)", "draw_primitive_from(2,4,20)"}),
              calls({"draw_primitive_from"}));
    const ozVertexRhwColor* l = g_effect.markers.radar.vertices();
    // The chevron's tip (0, -4) turned a quarter to the right: (4, 0) from
    // the point 100 pixels above the centre.
    EXPECT_NEAR(424.0f, l[3].x, 0.01f);
    EXPECT_NEAR(240.0f, l[3].y, 0.01f);
    EXPECT_EQ(0xffffff00u, l[0].colour);
    end();
    EXPECT_EQ(oz_ok, g_effect.markers.detach(&ring));
    EXPECT_EQ(oz_unknown, g_effect.markers.detach(&ring));
}

TEST_F(Effects, ALockedMissileFlashesAndItsSymbolBlinks) {
    ASSERT_EQ(oz_ok, set_up());
    ozXyz missile(0, 0, 500), heading(0, 0, 1);
    ozMarkerRing ring;
    ring.set(&missile, &heading);
    const struct {
        int32_t frame;
        uint32_t colour;
        int lines;
    } cases[] = {{8, 0xffffffffu, 0}, {2, 0xffffffffu, 1}, {3, 0xffccccccu, 1}};
    for (const auto& c : cases) {
        g_effect.prepare();
        g_effect.markers.attach(oz_marker_locked_missile, &ring);
        g_controll.frame_counter = c.frame;
        begin();
        recorder.clear_log();
        ASSERT_EQ(oz_ok, g_effect.draw_markers(ozXyz(0, 0, 0), ozXyz(0, 0, 1), ozDraw::screen_matrix()));
        EXPECT_EQ(c.colour, g_effect.markers.sprites.vertices()[0].colour) << c.frame;
        EXPECT_EQ(c.lines, recorder.count("draw_primitive_from") - 1) << c.frame;
        draw->post_update();
    }
}

TEST_F(Effects, EveryMarkerKindNeedsItsData) {
    drop("@sight");
    EXPECT_EQ(oz_ng, set_up());
    EXPECT_TRUE(log.has("マーカー用のデータ(@sight)がありません。"));
    EXPECT_EQ(oz_ok, g_effect.leave());
    EXPECT_EQ(start, ozDrawCounts::now());
    // A stencil of that name will do; its kind draws nothing.
    directory.write("data/public/sight.txt", "stencil:\t@sight 64\t16 16 \t0\n");
    ASSERT_EQ(oz_ok, stencils.load_file("", "sight.txt"));
    EXPECT_EQ(oz_ok, set_up());
}

TEST_F(Effects, GivingBackNothingIsReported) {
    EXPECT_EQ(oz_ng, ozEffectMaterial::leave_registed(static_cast<ozTexture*>(nullptr)));
    EXPECT_TRUE(log.has("ozEffectMaterial::leave_registed():textureがNULLです"));
    EXPECT_EQ(oz_ng, ozEffectMaterial::leave_registed(static_cast<ozStencil*>(nullptr)));
    EXPECT_TRUE(log.has("ozEffectMaterial::leave_registed():stencilがNULLです"));
}

// ---- the sun ----

TEST_F(Effects, TheSunFadesInAsItsSamplesAreSeen) {
    g_controll.eye = ozXyz(0, 0, 0);
    g_controll.gaze = ozXyz(0, 0, 1);
    ASSERT_EQ(oz_ok, set_up());
    // Radius 2 x 640 / 2.0, a little smaller on even frames.
    EXPECT_FLOAT_EQ(640.0f, g_effect.sun.size);
    static int hidden_from = 1000;
    ozSun::judge = [](ozCrossVector&, ozCrossAnswer&) {
        return g_controll.frame_counter >= hidden_from ? ozResult(oz_hit) : ozResult(oz_holiday);
    };
    const int32_t expected[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int32_t v : expected) {
        begin();
        ASSERT_EQ(oz_ok, g_effect.draw_sun(ozDraw::screen_matrix()));
        EXPECT_EQ(v, g_effect.sun.visibility);
        end();
    }
    // Full strength from 9: the centre takes the sun's colour.
    const ozVertexRhwColorUv* disc = g_effect.sun.disc.vertices();
    EXPECT_EQ(0xffffffffu, disc[0].colour);
    EXPECT_FLOAT_EQ(320.5f, disc[0].x);
    const float radius = ((g_controll.frame_counter - 1) & 1) ? 640.0f : 627.2f;
    EXPECT_NEAR(radius, std::hypot(disc[1].x - disc[0].x, disc[1].y - disc[0].y), 1e-3);
    // Hidden: one less a frame.
    hidden_from = g_controll.frame_counter;
    begin();
    g_effect.draw_sun(ozDraw::screen_matrix());
    EXPECT_EQ(9, g_effect.sun.visibility);
    end();
    // A judge that fails is reported and ends the draw.
    ozSun::judge = [](ozCrossVector&, ozCrossAnswer&) { return ozResult(oz_ng); };
    begin();
    EXPECT_EQ(oz_ng, g_effect.draw_sun(ozDraw::screen_matrix()));
    EXPECT_TRUE(log.has("不正な結果(ff000001)"));
    end();
    ozSun::judge = nullptr;
    // Looking more than 60 degrees away: nothing drawn.
    g_controll.gaze = ozXyz(1, 0, 0);
    begin();
    recorder.clear_log();
    EXPECT_EQ(oz_ok, g_effect.draw_sun(ozDraw::screen_matrix()));
    EXPECT_EQ(0, recorder.count("draw_primitive_from"));
    end();
}

// The glare's reach: where the texture's rows (centre at the top) times the
// colour fading to black at the rim add less than one and a half steps, the
// disc ends. Rows of 32: bright rows, then dark ones.
TEST_F(Effects, TheGlareEndsWhereItAddsNothingToSee) {
    struct Case {
        const char* what;
        int bright_rows;      // rows of 255 from the top
        uint32_t dim;         // the channel of the rows below them
        uint32_t colour;      // the sun's brightest channel
        float low, high;      // the reach lies in this range
    } const cases[] = {
        {"half bright, then black", 16, 0, 255, 0.51f, 0.535f},
        {"all bright", 32, 0, 255, 1.0f, 1.0f},
        // Rows of 1 add at most one step, under any sun; rows of 4 add a
        // step and a half while the colour has faded to no less than 3/8.
        {"faint rows under a dim sun", 16, 1, 100, 0.51f, 0.535f},
        {"faint rows under a bright sun", 16, 1, 255, 0.51f, 0.535f},
        {"dim rows under a bright sun", 16, 4, 255, 0.62f, 0.63f},
        {"no colour", 16, 0, 0, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y) * 32 + x] = y < c.bright_rows ? 0xffffffffu : 0xff000000u | c.dim << 16 | c.dim << 8 | c.dim;
        directory.write("data/public/glare.png", "");
        ASSERT_TRUE(oz_sys_write_png((directory.path() + "/data/public/glare.png").c_str(), 32, 32, pixels.data()));
        ozTexture glare("GLARE", 32, "glare.png");
        const float reach = glare_reach(glare, c.colour);
        EXPECT_GE(reach, c.low) << c.what;
        EXPECT_LE(reach, c.high) << c.what;
    }
    // An image that cannot be read keeps the whole disc.
    ozTexture missing("NONE", 32, "none.png");
    EXPECT_FLOAT_EQ(1.0f, glare_reach(missing, 255));
}

// A disc that ends at its reach keeps the full disc's u, v and colour there.
TEST_F(Effects, TheSunsDiscEndsAtItsReach) {
    g_controll.eye = ozXyz(0, 0, 0);
    g_controll.gaze = ozXyz(0, 0, 1);
    ASSERT_EQ(oz_ok, set_up());
    g_effect.sun.reach = 0.5f;
    g_effect.sun.visibility = 27;
    begin();
    ASSERT_EQ(oz_ok, g_effect.draw_sun(ozDraw::screen_matrix()));
    end();
    const ozVertexRhwColorUv* disc = g_effect.sun.disc.vertices();
    const float radius = ((g_controll.frame_counter - 1) & 1) ? 640.0f : 627.2f;
    EXPECT_NEAR(0.5f * radius, std::hypot(disc[1].x - disc[0].x, disc[1].y - disc[0].y), 1e-3);
    const float e = 0.5f / 32.0f;
    EXPECT_FLOAT_EQ(e + 0.5f * (1.0f - 2.0f * e), disc[1].v);
    EXPECT_FLOAT_EQ(0.25f, disc[1].u);
    EXPECT_FLOAT_EQ(0.75f, disc[2].u);
    // White fading to black: half way it is half white (rounded).
    EXPECT_EQ(0xff808080u, disc[1].colour);
    EXPECT_EQ(0xffffffffu, disc[0].colour);
    // Nothing to add at all: nothing drawn.
    g_effect.sun.reach = 0.0f;
    begin();
    recorder.clear_log();
    EXPECT_EQ(oz_ok, g_effect.draw_sun(ozDraw::screen_matrix()));
    EXPECT_EQ(0, recorder.count("draw_primitive_from"));
    end();
}

TEST_F(Effects, ABlackSunNeverDrawsAndGivesBackWhatItTook) {
    sun_colour.red = sun_colour.green = sun_colour.blue = 0;
    g_controll.eye = ozXyz(0, 0, 0);
    g_controll.gaze = ozXyz(0, 0, 1);
    ASSERT_EQ(oz_ok, set_up());
    EXPECT_EQ(1, texture("@corona")->access_count());
    begin();
    recorder.clear_log();
    EXPECT_EQ(oz_ok, g_effect.draw_sun(ozDraw::screen_matrix()));
    EXPECT_EQ(0, recorder.count("draw_primitive_from"));
    end();
    EXPECT_EQ(oz_ok, g_effect.leave());
    EXPECT_EQ(0, texture("@corona")->access_count());
    EXPECT_EQ(start, ozDrawCounts::now());
    // Without a colour nothing is entered at all.
    argument.sun_color = nullptr;
    ASSERT_EQ(oz_ok, set_up());
    EXPECT_EQ(0, texture("@corona")->access_count());
}

}  // namespace
