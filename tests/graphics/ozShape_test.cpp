// Shape kinds, layout rows, shapes and brushes on the recording device:
// counts per kind, vertex buffers and their counters, the draw checks, a
// device loss, and the vertex writers.
#include <cmath>
#include <cstring>

#include "graphics/ozShape.h"
#include "ozGraphicsData.h"

namespace {

using Shapes = DataFixture;

// Checks shapes from their kind rules down to the device calls. A kind fixes how many vertices and
// primitives a count yields, and whether the vertices go to a vertex buffer or are drawn from
// memory. A shape is filled, made ready by enter() or update(), drawn, and given back by leave();
// the usage counters must then equal those taken at the start. Failures are provoked by injecting
// codes into the recorder or by losing the device.
TEST(ShapeRules, CountsAndPrimitiveTypesPerKind) {
    ozTestLog log;
    ozFill first(1);  // fills the table
    // The count means different things: a polyhedron of 500 has 1500 vertices, a strip of 4 has 2
    // * 4 = 8 vertices and 8 - 2 = 6 triangles, a cage of 5 has 5 points and 4 lines. A rim, arc,
    // triangle or rectangle ignores it, so a rim of 9 still has 5 vertices. Kinds that cannot be
    // drawn give zeros.
    struct Case {
        int32_t kind, n, vertices, primitives;
        uint32_t type;
    } cases[] = {
        {ozk_fiber, 4, 8, 4, oz_pt_line_list},          {ozk_stair, 32, 64, 32, oz_pt_line_list},
        {ozk_cage, 1, 1, 0, oz_pt_line_strip},          {ozk_cage, 5, 5, 4, oz_pt_line_strip},
        {ozk_fill, 2, 6, 2, oz_pt_triangle_list},       {ozk_polyhedron, 500, 1500, 500, oz_pt_triangle_list},
        {ozk_strip, 4, 8, 6, oz_pt_triangle_strip},     {ozk_rim, 9, 5, 4, oz_pt_line_strip},
        {ozk_arc, 3, 3, 2, oz_pt_line_strip},           {ozk_triangle, 7, 3, 1, oz_pt_triangle_list},
        {ozk_rectangle, 1, 4, 2, oz_pt_triangle_fan},   {ozk_panel, 2, 6, 2, oz_pt_triangle_list},
        {ozk_fan, 2, 2, 0, oz_pt_triangle_fan},         {ozk_fan, 10, 10, 8, oz_pt_triangle_fan},
        {ozk_shell, 3, 6, 4, oz_pt_triangle_strip},     {ozk_text, 3, 18, 6, oz_pt_triangle_list},
        {ozk_shape0, 5, 0, 0, 0},                       {ozk_disc, 5, 0, 0, 0},
        {ozk_texture, 5, 0, 0, 0},                      {ozk_stencil, 5, 0, 0, 0},
        {1, 5, 0, 0, 0},                                {ozk_gauge0, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vertices, ozShapeRule::vertex_count(c.kind, c.n)) << c.kind;
        EXPECT_EQ(c.primitives, ozShapeRule::primitive_count(c.kind, c.n)) << c.kind;
        EXPECT_EQ(c.type, ozShapeRule::primitive_type(c.kind)) << c.kind;
    }
    EXPECT_TRUE(log.has("描画の種別(402)が不正です"));
    EXPECT_TRUE(log.has("描画の種別(1)が不正です"));
    EXPECT_EQ(1, ozShapeRule::uses_vertex_buffer(ozk_polyhedron));
    EXPECT_EQ(0, ozShapeRule::uses_vertex_buffer(ozk_domino));
    EXPECT_EQ(1, ozShapeRule::screen_scaled(ozk_text));
    EXPECT_EQ(0, ozShapeRule::screen_scaled(ozk_stair));
    EXPECT_EQ(1, ozShapeRule::placement_motion(ozk_arc));
    EXPECT_EQ(0, ozShapeRule::placement_motion(ozk_fan));
    EXPECT_EQ(3, ozShapeRule::vertices_per_element(ozk_polyhedron));

    // The kind comes from bits 24 to 27 of the flags, in an order that follows no formula. The
    // added 0x2000 shows that lower bits have no influence.
    const int32_t nibbles[16] = {392, 406, 403, 401, 400, 399, 398, 397, 396, 395, 388, 394, 393, 391, 390, 389};
    for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(nibbles[n], ozShapeRule::shape_kind(n << 24 | 0x2000u)) << n;
}

TEST_F(Shapes, ARefusedKindKeepsKindOneAndDrawsNothing) {
    make();
    ozShape<ozVertexXyzColor> bad(500, 3);
    EXPECT_TRUE(log.has("異常な種別(500,1f4)"));
    EXPECT_EQ(1, bad.shape_kind_of());
    EXPECT_EQ(0, bad.count());
    // enter() refuses a shape without vertices, yet draw_all() succeeds because there is nothing
    // to draw; no draw call reaches the device and no counter moves.
    EXPECT_EQ(oz_ng, bad.enter());
    EXPECT_EQ(oz_ok, bad.draw_all());
    ozShape<ozVertexXyzColor> bare(ozk_shape0, 3);
    EXPECT_EQ(oz_ng, bare.enter());
    EXPECT_EQ(0, recorder.count("draw_primitive") + recorder.count("draw_primitive_from"));
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Shapes, AWorldKindDrawsFromItsVertexBufferUntilItLeaves) {
    make();
    {
        ozFill fill(2);
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(oz_ok, fill.set_vertex(i, ozXyz(float(i), 1, 2), 0xff00ff00u, 0, 0));
        ASSERT_EQ(oz_ok, fill.enter());
        ASSERT_NE(nullptr, fill.vertex_buffer());
        EXPECT_EQ(start.buffer + 1, g_counters.vertex_buffer.current());
        // Six vertices of 16 bytes, three floats and a colour, make 96. The shape sum on the next
        // line grows by 6, the number of vertices, not by bytes.
        EXPECT_EQ(start.buffer_sum + 96, g_counters.vertex_buffer.bytes());
        EXPECT_EQ(start.shape_sum + 6, g_counters.shape_data.bytes());
        EXPECT_EQ(0, std::memcmp(fill.vertex_buffer()->data(), fill.vertices(), 96));
        draw->pre_update();
        recorder.clear_log();
        ASSERT_EQ(oz_ok, fill.draw_all());
        const std::vector<std::string> drawn = calls({"set_stream_source", "set_vertex_format", "draw_primitive"});
        ASSERT_EQ(3u, drawn.size());
        EXPECT_EQ("set_vertex_format(11)", drawn[1]);
        // One call draws both triangles, starting at vertex 0 of the buffer.
        EXPECT_EQ("draw_primitive(4,0,2)", drawn[2]);

        // Entered twice without a leave.
        EXPECT_EQ(oz_ng, fill.enter());
        EXPECT_TRUE(log.has("vertex_bufferが設定済みの状態でenterしようとしました"));
        EXPECT_EQ(oz_ok, fill.leave());
        EXPECT_EQ(nullptr, fill.vertex_buffer());
        EXPECT_EQ(nullptr, fill.vertices());
        EXPECT_EQ(start, ozDrawCounts::now());
    }
    // The option "@off": entered without a buffer, drawn from memory.
    g_controll.options.vertex_buffer = oz_off;
    ozPolyhedron polyhedron(1);
    ASSERT_EQ(oz_ok, polyhedron.enter());
    EXPECT_EQ(nullptr, polyhedron.vertex_buffer());
    recorder.clear_log();
    ASSERT_EQ(oz_ok, polyhedron.draw_all());
    // One triangle, with 24 bytes per vertex: position, colour and a pair of texture coordinates.
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(4,1,24)"}), calls({"draw_primitive", "draw_primitive_from"}));
    polyhedron.leave();
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Shapes, ALostDeviceDropsTheBuffersAndTheRecoveryRebuildsThem) {
    make();
    ozStair stair(4);
    for (int i = 0; i < 8; ++i) stair.set_vertex(i, ozXyz(float(i), float(-i), 3), 0xff123456u, 0.5f, 0.25f);
    ASSERT_EQ(oz_ok, stair.enter());
    const ozDrawCounts entered = ozDrawCounts::now();
    draw->pre_update();
    // The loss takes effect in post_update(), which drops the buffer while the shape keeps its
    // vertices in memory.
    recorder.lose();
    draw->post_update();
    EXPECT_EQ(nullptr, stair.vertex_buffer());
    EXPECT_EQ(start.buffer, g_counters.vertex_buffer.current());
    EXPECT_EQ(0, recorder.live_vertex_buffers());
    // Entered while the device is away: its buffer is made on the new device.
    ozFill later(1);
    // A lost device is not a missing one: enter() succeeds here without a buffer, whereas with no
    // device at all it returns oz_ng.
    ASSERT_EQ(oz_ok, later.enter());
    EXPECT_EQ(nullptr, later.vertex_buffer());
    recorder.regain();
    ASSERT_EQ(oz_active, draw->try_restore());
    ASSERT_NE(nullptr, later.vertex_buffer());
    // Leaves before the counters are compared, because the snapshot was taken with only the stair
    // entered.
    later.leave();
    ASSERT_NE(nullptr, stair.vertex_buffer());
    // The new buffer is filled again from the shape's own 8 vertices of 24 bytes, so these must
    // stay valid while it is entered.
    EXPECT_EQ(0, std::memcmp(stair.vertex_buffer()->data(), stair.vertices(), 8 * 24));
    EXPECT_EQ(entered, ozDrawCounts::now());
    draw->pre_update();
    EXPECT_EQ(oz_ok, stair.draw_all());
    stair.leave();
    EXPECT_EQ(start, ozDrawCounts::now());
    EXPECT_TRUE(recorder.violations().empty());
}

TEST_F(Shapes, FailedBuffersAreReportedAndLeaveNoCount) {
    make();
    struct Case {
        const char* call;
        ozSysCode code;
        const char* text;
    } cases[] = {
        {"create_vertex_buffer", oz_dev_out_of_memory, "メモリー不足による描画データ(96)確保失敗"},
        {"create_vertex_buffer", oz_dev_out_of_video_memory, "ディスプレイメモリー不足による描画データ(96)確保失敗"},
        {"create_vertex_buffer", oz_dev_invalid_call, "[ozDraw:554]不正な呼び出し"},
        {"lock", oz_dev_invalid_call, "[ozDraw:577]不正な呼び出し"},
        {"unlock", oz_dev_invalid_call, "[ozDraw:587]不正な呼び出し"},
    };
    for (const Case& c : cases) {
        ozFill fill(2);
        // Each round fails another step of making the buffer: creating, locking or unlocking it.
        // Even when creation succeeded, no buffer may stay alive on the device.
        recorder.inject(c.call, c.code);
        EXPECT_EQ(oz_ng, fill.enter()) << c.call;
        EXPECT_TRUE(log.has(c.text)) << c.text;
        EXPECT_EQ(nullptr, fill.vertex_buffer());
        EXPECT_EQ(0, recorder.live_vertex_buffers());
        // Called although enter() failed; the counters are compared only after it.
        fill.leave();
        EXPECT_EQ(start, ozDrawCounts::now()) << c.call;
    }
    // No device: refused before anything is made.
    draw.reset();
    // The draw object goes first, then the canvas, as in TearDown, so that enter() finds no
    // device.
    g_canvas.release();
    ozFill fill(1);
    EXPECT_EQ(oz_ng, fill.enter());
    EXPECT_TRUE(log.has("deviceがNULLの状態でenterしようとしました"));
    fill.leave();
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Shapes, TheDrawChecksComeInOrder) {
    make();
    draw->pre_update();
    ozCage cage(5);  // four lines, from memory
    // update() stands in for enter() here: the cage becomes drawable without a vertex buffer.
    ASSERT_EQ(oz_ok, cage.update(0));
    recorder.clear_log();
    // A count of zero is answered before the offset is looked at, so even 7 passes. The next call
    // draws the last line, where 3 + 1 just reaches the limit of 4.
    EXPECT_EQ(oz_ok, cage.draw_range(7, 0));  // nothing to draw: no check at all
    EXPECT_EQ(oz_ok, cage.draw_range(3, 1));
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(3,1,24)"}), calls({"draw_primitive_from"}));
    struct Case {
        int32_t offset, n;
        const char* text;
    } cases[] = {
        {4, 1, "ozBrush:オフセット(4)と描画数(1)の合計が最大パラメータ(4)を超えました"},
        {5, 1, "ozBrush:オフセット(5)が最大パラメータ(4)を超えました"},
        {0, -1, "ozBrush:描画数(-1)の異常です"},
        {-1, 1, "ozBrush:オフセット(-1)が最大パラメータ(4)を超えました"},
    };
    // An offset of 4 is not above the limit itself and fails only on the sum 4 + 1, while 5 is
    // stopped by the offset check. A negative offset gets the same message as one too large.
    for (const Case& c : cases) {
        EXPECT_EQ(oz_unknown, cage.draw_range(c.offset, c.n));
        EXPECT_TRUE(log.has(c.text)) << c.text;
    }
    ozCage point(1);  // no lines at all
    point.update(0);
    EXPECT_EQ(oz_ok, point.draw_all());
    EXPECT_EQ(oz_unknown, point.draw_range(0, 1));
    EXPECT_TRUE(log.has("ozBrush:最大パラメータ(0)の異常です"));
    // Counted since the log was cleared: only the range (3, 1) got as far as the device.
    EXPECT_EQ(1, recorder.count("draw_primitive_from"));
    recorder.inject("draw_primitive_from", oz_dev_failed);
    // A failure in the device gives oz_ng, unlike the oz_unknown for bad arguments.
    EXPECT_EQ(oz_ng, cage.draw_all());
}

TEST_F(Shapes, VertexWritersAndFractions) {
    ozRectangle quad;
    int32_t count = -1;
    ozVertexRhwColorUv* area = quad.area(&count);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(4, count);
    // The vertices are usable straight after construction: rhw 1, opaque white and u at 0, with no
    // enter() or update().
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(1.0f, area[i].rhw);
        EXPECT_EQ(0xffffffffu, area[i].colour);
        EXPECT_EQ(0.0f, area[i].u);
    }
    EXPECT_EQ(nullptr, quad.vertex(-1));
    EXPECT_EQ(nullptr, quad.vertex(4));
    EXPECT_EQ(oz_unknown, quad.set_vertex(4, ozXyz(), 0, 0, 0));
    // The scaled writer answers oz_ok to an index outside the shape where set_vertex() answers
    // oz_unknown, so its result does not tell whether a vertex was written.
    EXPECT_EQ(oz_ok, quad.set_vertex_scaled(-1, ozXyz(), 0, 0, 0));
    EXPECT_EQ(oz_unknown, quad.set_colour(9, 0));

    // Screen kinds write through the unit square; world kinds as given.
    g_controll.screen_scale = 480.0f;
    g_controll.screen_offset_x = 80.0f;
    // x becomes 0.5 * 480 + 80 = 320 and y 0.25 * 480 + 0 = 120; z and the texture coordinates are
    // not scaled.
    ASSERT_EQ(oz_ok, quad.set_vertex_scaled(1, ozXyz(0.5f, 0.25f, 0.75f), 0xff0000ffu, 0.1f, 0.2f));
    EXPECT_EQ(320.0f, area[1].x);
    EXPECT_EQ(120.0f, area[1].y);
    EXPECT_EQ(0.75f, area[1].z);
    EXPECT_EQ(0.2f, area[1].v);
    ozStair stair(1);
    stair.set_vertex_scaled(0, ozXyz(0.5f, 0.25f, 0), 0, 0, 0);
    EXPECT_EQ(0.5f, stair.vertex(0)->x);
    ozFill fill(1);  // no uv in this type
    fill.set_vertex(0, ozXyz(1, 2, 3), 0x80808080u, 7, 7);
    EXPECT_EQ(0x80808080u, fill.vertex(0)->colour);

    ozFan fan(9);  // seven triangles
    fan.update(0);
    struct Case {
        float f;
        bool even;
        int32_t primitives;
    } cases[] = {{0.5f, true, 2}, {0.5f, false, 3}, {1.5f, false, 7}, {-0.2f, false, 0}, {NAN, false, 0}};
    // Half of seven triangles is 3.5: the plain form cuts it to 3, the even form goes down to 2.
    // Fractions above 1 stop at all seven, and negative ones or NaN draw none.
    for (const Case& c : cases) {
        if (c.even) fan.set_fraction_even(c.f);
        else fan.set_fraction(c.f);
        EXPECT_EQ(c.primitives, fan.primitives()) << c.f;
    }
}

TEST_F(Shapes, TranslatedVerticesReachTheBuffer) {
    make();
    ozStair stair(1);
    stair.set_vertex(0, ozXyz(1, 2, 3), 0, 0, 0);
    stair.set_vertex(1, ozXyz(4, 5, 6), 0, 0, 0);
    ASSERT_EQ(oz_ok, stair.enter());
    ozDrawMatrix m;
    m.set_translation(0, 10, 20, 30);
    // Only x and y move: 1 + 10 = 11 and 5 + 20 = 25, while z stays 6 despite the 30 in the
    // matrix. The vertex buffer is rewritten in the same call, without another enter().
    stair.translate_xy(m);
    EXPECT_EQ(11.0f, stair.vertex(0)->x);
    EXPECT_EQ(25.0f, stair.vertex(1)->y);
    EXPECT_EQ(6.0f, stair.vertex(1)->z);
    EXPECT_EQ(0, std::memcmp(stair.vertex_buffer()->data(), stair.vertices(), 2 * 24));
    stair.leave();
}

}  // namespace
