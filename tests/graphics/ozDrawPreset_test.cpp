// Render presets: only the states whose bits change reach the device.
#include "ozGraphicsTest.h"

namespace {

using Preset = DrawFixture;

// Runs ozPaint through a chain of render kinds and compares the device calls each change causes,
// then covers the case without a device and the lookup of keywords. A kind is a word of bits:
// 0x40000000 blends, 0x20000000 tests depth, 0x10000000 writes depth, and the lowest digit picks
// the blend equation. The canvas remembers the current kind, which is what the next change is
// measured against.
TEST_F(Preset, TransitionsChangeOnlyWhatDiffers) {
    make();
    ozPaint paint;
    // The order of the cases matters: each starts from the kind the one before it left on the
    // canvas.
    struct Case {
        // From 0x60000001 to 0x40000001 just the depth test bit goes, so z_enable is set to 0; the
        // blend equation is sent again although its digit is the same. With blending off, as in
        // 0x00000001, the digit sends nothing.
        uint32_t kind;
        // The kind in force before the call, which lets a caller put it back later.
        uint32_t answer;
        std::vector<std::string> calls;
    } cases[] = {
        {0x30000000, 0x30000000, {}},
        {0x60000001, 0x30000000,
         {"set_render_state(alpha_blend_enable,1)", "set_render_state(cull_mode,1)",
          "set_render_state(z_write_enable,0)", "set_render_state(blend_op,1)", "set_render_state(src_blend,2)",
          "set_render_state(dest_blend,2)"}},
        {0x40000001, 0x60000001,
         {"set_render_state(z_enable,0)", "set_render_state(blend_op,1)", "set_render_state(src_blend,2)",
          "set_render_state(dest_blend,2)"}},
        {0x40000000, 0x40000001,
         {"set_render_state(blend_op,1)", "set_render_state(src_blend,2)", "set_render_state(dest_blend,4)"}},
        {0x40000006, 0x40000000,
         {"set_render_state(blend_op,3)", "set_render_state(src_blend,2)", "set_render_state(dest_blend,2)"}},
        {0x00000001, 0x40000006, {"set_render_state(alpha_blend_enable,0)", "set_render_state(cull_mode,3)"}},
        {0x30000000, 0x00000001, {"set_render_state(z_enable,1)", "set_render_state(z_write_enable,1)"}},
        {0xffffffff, 0x30000000,
         {"set_render_state(alpha_blend_enable,0)", "set_render_state(cull_mode,3)",
          "set_render_state(z_write_enable,1)", "set_render_state(z_enable,1)"}},
        // The culling bit alone changes nothing on the device, and is invalid.
        {0xb0000000, 0x30000000, {}},
        // Culling follows a change of the blending bit.
        {0xc0000002, 0xb0000000,
         {"set_render_state(alpha_blend_enable,1)", "set_render_state(cull_mode,1)",
          "set_render_state(z_enable,0)", "set_render_state(z_write_enable,0)"}},
        {0x90000000, 0xc0000002,
         {"set_render_state(alpha_blend_enable,0)", "set_render_state(cull_mode,2)",
          "set_render_state(z_write_enable,1)"}},
        // Past the eight blend equations: blending, depth test and depth
        // write follow the bits, no equation is set, and the kind is invalid.
        {0x60000008, 0x90000000,
         {"set_render_state(alpha_blend_enable,1)", "set_render_state(cull_mode,1)",
          "set_render_state(z_enable,1)", "set_render_state(z_write_enable,0)"}},
        {0x40000008, 0x60000008, {"set_render_state(z_enable,0)"}},
    };
    for (const Case& c : cases) {
        recorder.clear_log();
        EXPECT_EQ(c.answer, paint.set_render_kind(c.kind)) << std::hex << c.kind;
        EXPECT_EQ(c.calls, recorder.trace()) << std::hex << c.kind;
        // All bits set is no kind but a request for the full reset: the four states are sent
        // whatever was there before, and 0x30000000 is what gets stored. Other kinds are stored as
        // given, even those reported as invalid.
        EXPECT_EQ(c.kind == 0xffffffff ? 0x30000000 : c.kind, g_canvas.render_kind());
    }
    // An invalid kind is reported but not refused: its state calls were still expected above. The
    // number is logged in hexadecimal without leading zeros.
    EXPECT_TRUE(log.has("不正なレンダリング種別(b0000000)です。"));
    EXPECT_TRUE(log.has("不正なレンダリング種別(c0000002)です。"));
    EXPECT_TRUE(log.has("不正なレンダリング種別(90000000)です。"));
    EXPECT_TRUE(log.has("不正なレンダリング種別(60000008)です。"));
    EXPECT_TRUE(log.has("不正なレンダリング種別(40000008)です。"));
    paint.set_render_kind(0);
    EXPECT_TRUE(log.has("不正なレンダリング種別(0)です。"));
}

TEST_F(Preset, NoDeviceKeepsTheKind) {
    ozPaint paint;
    g_canvas.clear();
    // Without a device the request is dropped: the answer is the old kind, and the canvas still
    // holds it afterwards. Storing the new one would make a later change skip states that never
    // reached a device.
    EXPECT_EQ(0x30000000u, paint.set_render_kind(0x40000001));
    EXPECT_EQ(0x30000000u, g_canvas.render_kind());
    EXPECT_TRUE(log.has("deviceがNULLです。"));
    EXPECT_EQ(oz_ok, paint.unset_texture());
}

TEST_F(Preset, KeywordsOfDataFiles) {
    struct Case {
        const char* keyword;
        uint32_t value;
    } cases[] = {{"@default", 0x30000000},           {"@no_z_buffer", 0x00000001},
                 {"@bright", 0x40000001},            {"@black_back", 0x40000000},
                 {"@white_back", 0x40000007},        {"@z_buffer_black_back", 0x60000000},
                 {"@z_buffer_white_back", 0x60000007}, {"@z_buffer_cloud_shadow", 0x60000003}};
    for (const Case& c : cases) EXPECT_EQ(c.value, lookup_render_mode(c.keyword)) << c.keyword;
    // This has to come before the unknown words below, which put that very message into the log.
    EXPECT_FALSE(log.has("予期しない種別名"));
    // Words that are not render kinds, among them two that only look like
    // compositions of kinds that are.
    for (const char* keyword : {"@shiny", "@white_back_bright", "@z_buffer_white_back_bright"}) {
        // The answer for an unknown word is 0, which set_render_kind reports as an invalid kind.
        EXPECT_EQ(0u, lookup_render_mode(keyword)) << keyword;
        EXPECT_TRUE(log.has(std::string("予期しない種別名(") + keyword + ")")) << keyword;
    }
}

}  // namespace
