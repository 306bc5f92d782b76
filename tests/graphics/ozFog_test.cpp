// Fog on the recording device: the colour word, the states in order, no
// fog for black, a short record, a device loss, and a sky wholly in the fog
// left out of frames cleared to its colour.
#include <cstring>

#include "graphics/ozFog.h"
#include "graphics/ozShape.h"
#include "ozGraphicsData.h"

namespace {

using Fog = DataFixture;

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

std::vector<std::string> fog_states(const ozSysRecorder& recorder) {
    std::vector<std::string> out;
    for (const std::string& call : recorder.trace({"set_render_state"}))
        if (call.find("fog") != std::string::npos) out.push_back(call);
    return out;
}

TEST_F(Fog, AColouredFogSetsEveryStateInOrder) {
    make();
    ozFog fog;
    ASSERT_EQ(oz_ok, fog.scan("fog: 300 128 64 100 2000\n"));
    ASSERT_EQ(oz_ok, fog.setup());
    EXPECT_EQ(0xff2c8040u, fog.word());  // 300 keeps its low byte
    const std::vector<std::string> expected = {
        "set_render_state(fog_enable,1)",
        "set_render_state(fog_color," + std::to_string(0xff2c8040u) + ")",
        "set_render_state(fog_table_mode," + std::to_string(oz_fog_linear) + ")",
        "set_render_state(fog_start," + std::to_string(bits(100.0f)) + ")",
        "set_render_state(fog_end," + std::to_string(bits(2000.0f)) + ")",
        "set_render_state(range_fog_enable,1)",
    };
    EXPECT_EQ(expected, fog_states(recorder));
    recorder.clear_log();
    fog.disable();
    fog.enable();
    EXPECT_EQ((std::vector<std::string>{"set_render_state(fog_enable,0)", "set_render_state(fog_enable,1)"}),
              fog_states(recorder));
    char line[oz_line_size];
    ASSERT_EQ(oz_ok, fog.print(line));
    EXPECT_STREQ("fog: 44 128 64 100.000000 2000.000000\n", line);

    // A loss sets it down and the recovery up again.
    draw->pre_update();
    recorder.lose();
    draw->post_update();
    recorder.regain();
    recorder.clear_log();
    ASSERT_EQ(oz_active, draw->try_restore());
    EXPECT_EQ(expected, fog_states(recorder));
    EXPECT_TRUE(log.has("ozFog::full()"));
}

TEST_F(Fog, BlackIsNoFogAndMakesNoDeviceCall) {
    make();
    ozFog fog;
    ASSERT_EQ(oz_ok, fog.scan("fog: 0 0 0 100 2000\n"));
    EXPECT_EQ(oz_ok, fog.setup());
    EXPECT_FALSE(fog.is_on());
    EXPECT_EQ(oz_ok, fog.enable());
    EXPECT_EQ(oz_ok, fog.disable());
    EXPECT_EQ(oz_ok, fog.setdown());
    EXPECT_TRUE(fog_states(recorder).empty());
}

TEST_F(Fog, AShortRecordLeavesWhiteFog) {
    make();
    ozFog fog;
    EXPECT_EQ(oz_unknown, fog.scan("fog: 10 20 30 100\n"));
    EXPECT_EQ(255, fog.colour.red);
    ASSERT_EQ(oz_ok, fog.setup());
    EXPECT_EQ(0xffffffffu, fog.word());
}

TEST_F(Fog, ADeviceWithoutRangeFogStillGetsTheStates) {
    recorder.caps.raster = oz_caps_fog_table;
    make();
    ozFog fog;
    fog.scan("fog: 1 2 3 4 5\n");
    ASSERT_EQ(oz_ok, fog.setup());
    EXPECT_TRUE(log.has("範囲フォグに対応できません"));
    EXPECT_TRUE(log.has("ｗバッファに対応できません"));
    EXPECT_TRUE(log.has("相対フォグに対応できません"));
    EXPECT_EQ(6u, fog_states(recorder).size());

    // Refused device calls end the set-up.
    recorder.inject("get_caps", oz_dev_invalid_call);
    EXPECT_EQ(oz_ng, fog.setup());
    EXPECT_TRUE(log.has("ozFog::setup():不正な呼び出し"));
    recorder.inject("set_render_state", oz_dev_failed, 2);
    EXPECT_EQ(oz_ng, fog.setup());
    EXPECT_TRUE(log.has(format_message("ozFog::setdown():エラー(%x)", oz_dev_failed)));
}

// A box of 12 triangles, `half` from its centre on every side.
void make_box(ozFill& box, float half, const ozXyz& centre) {
    static const int kFaces[6][4][3] = {
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}};
    int32_t i = 0;
    for (const auto& face : kFaces)
        for (int corner : {0, 1, 2, 0, 2, 3})
            box.set_vertex(i++,
                           ozXyz(centre.x + half * face[corner][0], centre.y + half * face[corner][1],
                                 centre.z + half * face[corner][2]),
                           0xff0000ffu, 0.0f, 0.0f);
}

TEST_F(Fog, ASkyWhollyInTheFogIsLeftOutOfFramesClearedToTheFog) {
    g_controll.draw_far = 5000.0f;
    make();
    ASSERT_EQ(oz_ok, draw->set_projection());
    ozFog fog;
    ASSERT_EQ(oz_ok, fog.scan("fog: 100 120 140 100 300\n"));
    ASSERT_EQ(oz_ok, fog.setup());
    ozPaint paint;
    // The eye 10 from the centre of a box around it, looking at the centre.
    ozFill sky(12);
    make_box(sky, 1000.0f, ozXyz(0, 0, 0));
    ASSERT_EQ(oz_ok, sky.enter());
    auto frame = [&](ozFill& shape) {
        recorder.clear_log();
        EXPECT_EQ(oz_ok, draw->pre_update());
        paint.set_render_kind(oz_render_reset);
        EXPECT_EQ(oz_ok, draw->apply_identity_world());
        EXPECT_EQ(oz_ok, shape.draw_all());
        draw->post_update();
        return std::make_pair(calls({"clear"}), recorder.count("draw_primitive"));
    };
    // A frame cleared to black draws the sky; the next ones are cleared to
    // the fog and leave it out.
    EXPECT_EQ(std::make_pair(std::vector<std::string>{"clear(3,ff000000,1,0)"}, 1), frame(sky));
    EXPECT_EQ(std::make_pair(std::vector<std::string>{"clear(3,ff64788c,1,0)"}, 0), frame(sky));
    EXPECT_EQ(std::make_pair(std::vector<std::string>{"clear(3,ff64788c,1,0)"}, 0), frame(sky));

    struct Case {
        const char* what;
        float half;  // of the box
        float fog_end;
        uint32_t render_kind;
    } cases[] = {
        {"the fog ends beyond the nearest of the sky in view", 1000.0f, 900.0f, oz_render_default},
        {"a box the eye is outside of", 5.0f, 1.0f, oz_render_default},
        {"a blended sky", 1000.0f, 300.0f, oz_render_bright},
    };
    for (const Case& c : cases) {
        frame(sky);  // the next frame is cleared to the fog
        ozFill box(12);
        make_box(box, c.half, ozXyz(0, 0, 0));
        ASSERT_EQ(oz_ok, box.enter()) << c.what;
        fog.end = c.fog_end;
        ASSERT_EQ(oz_ok, fog.setup());
        recorder.clear_log();
        EXPECT_EQ(oz_ok, draw->pre_update());
        EXPECT_EQ((std::vector<std::string>{"clear(3,ff64788c,1,0)"}), calls({"clear"})) << c.what;
        paint.set_render_kind(c.render_kind);
        EXPECT_EQ(oz_ok, draw->apply_identity_world());
        EXPECT_EQ(oz_ok, box.draw_all()) << c.what;
        EXPECT_EQ(1, recorder.count("draw_primitive")) << c.what;
        draw->post_update();
        box.leave();
        fog.end = 300.0f;
        ASSERT_EQ(oz_ok, fog.setup());
    }
    // A frame that left no sky out is followed by a black one.
    fog.setdown();
    EXPECT_EQ(1, frame(sky).second);
    EXPECT_EQ(std::make_pair(std::vector<std::string>{"clear(3,ff000000,1,0)"}, 1), frame(sky));
    sky.leave();
}

}  // namespace
