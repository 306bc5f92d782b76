// The device-independent rules of the drawing device, seen through the
// recording device: states and their defaults, loss and reset, argument
// checks, resource lifetimes, injected failures, and the matrix routines.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ozSysDevice.h"
#include "platform/test/ozSysRecorder.h"

namespace {

// Returned by value, so a test can change the size alone, as params(80, 60) does for a reset, and
// keep the same windowed mode and depth buffer.
ozSysPresentParams params(uint32_t width = 64, uint32_t height = 48) {
    ozSysPresentParams p;
    p.back_buffer_width = width;
    p.back_buffer_height = height;
    p.windowed = 1;
    p.auto_depth_stencil = 1;
    p.depth_stencil_format = oz_fmt_d24x8;
    return p;
}

// Members are built in the order declared and destroyed in reverse: the recorder exists before
// create() runs and outlives both the system and the device. Keep it first. googletest makes a new
// fixture for each test.
struct Recorded : ::testing::Test {
    ozSysRecorder recorder;
    std::unique_ptr<ozSysGraphics> system = ozSysGraphics::create();
    std::unique_ptr<ozSysDevice> device;
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests use device
        // without checking it for null.
        ASSERT_TRUE(system);
        ozSysPresentParams p = params();
        ASSERT_EQ(oz_dev_ok, system->create_device(0, oz_devtype_hardware, 1, oz_create_hardware_vertices, &p, &device));
    }
};

TEST_F(Recorded, LossAndResetFollowTheStateMachine) {
    // Two resets succeed between this and the comparison below, so the check covers them together
    // and does not tell which one changed the id.
    const uint64_t first = device->id();
    ASSERT_EQ(oz_dev_ok, device->set_render_state(ozSysRender::cull_mode, oz_cull_none));
    ASSERT_EQ(oz_dev_ok, device->reset(params()));  // an operational device may be reset
    recorder.lose();
    EXPECT_EQ(oz_dev_lost, device->present());
    EXPECT_EQ(oz_dev_lost, device->test_cooperative_level());
    EXPECT_EQ(oz_dev_lost, device->reset(params()));
    // While lost, drawing calls succeed and do nothing; states are kept.
    EXPECT_EQ(oz_dev_ok, device->clear(oz_clear_target, 0, 1.0f, 0));
    // The cull mode was none before and is cw now. Neither is ccw, so the ccw read after the reset
    // has to come from the reset's defaults.
    EXPECT_EQ(oz_dev_ok, device->set_render_state(ozSysRender::cull_mode, oz_cull_cw));
    // Regaining does not make the device operational: it goes from lost to not_reset, and the
    // successful reset brings it back to ok.
    recorder.regain();
    EXPECT_EQ(oz_dev_not_reset, device->test_cooperative_level());
    EXPECT_EQ(oz_dev_ok, device->reset(params(80, 60)));
    EXPECT_EQ(oz_dev_ok, device->test_cooperative_level());
    EXPECT_NE(first, device->id());
    EXPECT_EQ(80u, device->params().back_buffer_width);
    uint32_t value = 0;
    device->get_render_state(ozSysRender::cull_mode, &value);
    EXPECT_EQ(oz_cull_ccw, value);
    device->get_render_state(ozSysRender::z_func, &value);
    EXPECT_EQ(oz_cmp_less_equal, value);
    device->get_render_state(ozSysRender::lighting, &value);
    EXPECT_EQ(1u, value);
    device->get_texture_stage_state(0, ozSysStage::color_op, &value);
    EXPECT_EQ(oz_top_modulate, value);
    ozSysMatrix view;
    device->get_transform(ozSysTransform::view, &view);
    EXPECT_EQ(1.0f, view.m[0]);
    EXPECT_EQ(0.0f, view.m[1]);
    // No buffer or texture was live at either successful reset, so the recorder has nothing to
    // report.
    EXPECT_TRUE(recorder.violations().empty());
}

TEST_F(Recorded, ResetWithLiveResourcesIsAViolation) {
    ozSysVertexBuffer* buffer = nullptr;
    // The managed pool is no exemption: a buffer in it still counts as live at the reset below.
    ASSERT_EQ(oz_dev_ok, device->create_vertex_buffer(64, 0, oz_vf_xyz, oz_pool_managed, &buffer));
    recorder.lose();
    recorder.regain();
    // The reset itself succeeds. The broken rule shows in the recorder's list, not in the returned
    // code.
    EXPECT_EQ(oz_dev_ok, device->reset(params()));
    EXPECT_EQ(1u, recorder.violations().size());
    buffer->release();
}

TEST_F(Recorded, DrawingChecksSceneStreamAndBounds) {
    ozSysVertexBuffer* buffer = nullptr;
    // Room for three vertices of 16 bytes, 12 for the position and 4 for the colour: exactly one
    // triangle. The table of cases below depends on that count.
    ASSERT_EQ(oz_dev_ok, device->create_vertex_buffer(3 * 16, 0, oz_vf_xyz | oz_vf_diffuse, oz_pool_managed, &buffer));
    void* data = nullptr;
    ASSERT_EQ(oz_dev_ok, buffer->lock(0, 0, &data, 0));
    // Locks do not nest: the second is refused and the first stays in force, so the single unlock
    // below is enough to let drawing go on.
    EXPECT_EQ(oz_dev_invalid_call, buffer->lock(0, 0, &data, 0));
    device->set_vertex_format(oz_vf_xyz | oz_vf_diffuse);
    device->set_stream_source(0, buffer, 16);
    EXPECT_EQ(oz_dev_invalid_call, device->draw_primitive(oz_pt_triangle_list, 0, 1));  // outside a scene
    ASSERT_EQ(oz_dev_ok, device->begin_scene());
    // The refused call leaves the open scene as it was; the draws below still succeed in it and
    // one end_scene closes it.
    EXPECT_EQ(oz_dev_invalid_call, device->begin_scene());
    EXPECT_EQ(oz_dev_invalid_call, device->draw_primitive(oz_pt_triangle_list, 0, 1));  // still locked
    ASSERT_EQ(oz_dev_ok, buffer->unlock());
    // A draw fits when start plus the vertices it needs is at most 3. A line list from 1 needs 2
    // and ends at 3; a triangle list from 1 would end at 4, and a fan of two triangles needs 4.
    // The last two cases fail on their arguments instead: a count of zero and an unknown type.
    struct Case {
        uint32_t type, start, count;
        ozSysCode expected;
    } cases[] = {
        {oz_pt_triangle_list, 0, 1, oz_dev_ok},          {oz_pt_triangle_list, 1, 1, oz_dev_invalid_call},
        {oz_pt_line_list, 1, 1, oz_dev_ok},              {oz_pt_line_strip, 0, 2, oz_dev_ok},
        {oz_pt_triangle_fan, 0, 2, oz_dev_invalid_call}, {oz_pt_triangle_strip, 0, 1, oz_dev_ok},
        {oz_pt_triangle_list, 0, 0, oz_dev_invalid_call}, {9, 0, 1, oz_dev_invalid_call},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, device->draw_primitive(c.type, c.start, c.count)) << c.type << " " << c.start;
    const float vertices[4 * 3] = {};
    // The format now takes 12 bytes a vertex, which the stride passed below must cover: 12 is
    // accepted and 8 refused.
    device->set_vertex_format(oz_vf_xyz);
    EXPECT_EQ(oz_dev_ok, device->draw_primitive_from(oz_pt_triangle_list, 1, vertices, 12));
    EXPECT_EQ(oz_dev_invalid_call, device->draw_primitive_from(oz_pt_triangle_list, 1, vertices, 8));
    // A format needs one kind of position: both together are refused, and so is a colour with
    // none.
    EXPECT_EQ(oz_dev_invalid_call, device->set_vertex_format(oz_vf_xyz | oz_vf_xyzrhw));
    EXPECT_EQ(oz_dev_invalid_call, device->set_vertex_format(oz_vf_diffuse));
    ASSERT_EQ(oz_dev_ok, device->end_scene());
    EXPECT_EQ(oz_dev_invalid_call, device->end_scene());
    // A released buffer leaves the stream.
    buffer->release();
    // Being set as the stream source does not keep the buffer alive; the one release ends it.
    EXPECT_EQ(0, recorder.live_vertex_buffers());
    // A scene is opened again so that the refusal below cannot be blamed on drawing outside one.
    device->begin_scene();
    EXPECT_EQ(oz_dev_invalid_call, device->draw_primitive(oz_pt_triangle_list, 0, 1));
    device->end_scene();
}

TEST_F(Recorded, VertexSizesAndPrimitiveCounts) {
    // The sizes add up by part: xyz 12, xyzrhw 16, diffuse 4, tex1 8. Here 12 + 4 + 8 = 24.
    EXPECT_EQ(24u, oz_sys_vertex_size(oz_vf_xyz | oz_vf_diffuse | oz_vf_tex1));
    EXPECT_EQ(20u, oz_sys_vertex_size(oz_vf_xyzrhw | oz_vf_diffuse));
    EXPECT_EQ(20u, oz_sys_vertex_size(oz_vf_xyz | oz_vf_tex1));
    EXPECT_EQ(28u, oz_sys_vertex_size(oz_vf_xyzrhw | oz_vf_diffuse | oz_vf_tex1));
    EXPECT_EQ(16u, oz_sys_vertex_size(oz_vf_xyz | oz_vf_diffuse));
    // A line list takes two vertices for each line, a line strip one more than its lines, and a
    // fan two more than its triangles.
    EXPECT_EQ(6u, oz_sys_primitive_vertices(oz_pt_line_list, 3));
    EXPECT_EQ(4u, oz_sys_primitive_vertices(oz_pt_line_strip, 3));
    EXPECT_EQ(5u, oz_sys_primitive_vertices(oz_pt_triangle_fan, 3));
}

TEST_F(Recorded, TexturesHaveFreshIdentitiesAndUnbindWhenReleased) {
    const std::string file = std::string(OZ_TEST_DATA) + "/fixtures/red_2x2.bmp";
    ozSysTexture* a = nullptr;
    ozSysTexture* b = nullptr;
    ASSERT_EQ(oz_dev_ok, device->create_texture_from_file(file.c_str(), 0, 0, 0, 0, oz_fmt_a8r8g8b8,
                                                           oz_pool_managed, 3, 3, 0, &a));
    EXPECT_EQ(2u, a->width());
    // Copied now because the texture must not be touched after its release. Ids are compared
    // rather than pointers, since a new texture may get the old one's address.
    const uint64_t first = a->id();
    device->set_texture(0, a);
    EXPECT_EQ(a, device->bound_texture(0));
    a->release();
    EXPECT_EQ(nullptr, device->bound_texture(0));
    ASSERT_EQ(oz_dev_ok, device->create_texture_from_file(file.c_str(), 0, 0, 0, 0, oz_fmt_a8r8g8b8,
                                                           oz_pool_managed, 3, 3, 0, &b));
    EXPECT_NE(first, b->id());
    EXPECT_EQ(1, recorder.live_textures());
    b->release();
    EXPECT_EQ(0, recorder.live_textures());
    // b still holds the released texture's address here, so the null found below shows that a
    // failed load clears the output.
    EXPECT_EQ(oz_dev_invalid_data, device->create_texture_from_file("no/such/file.png", 0, 0, 0, 0, oz_fmt_a8r8g8b8,
                                                                     oz_pool_managed, 3, 3, 0, &b));
    EXPECT_EQ(nullptr, b);
}

TEST_F(Recorded, InjectedFailuresHitTheChosenCalls) {
    // Counting from here, the first call passes, the second and third fail, and the fourth passes
    // again.
    recorder.inject("set_render_state", oz_dev_invalid_call, 2, 2);
    EXPECT_EQ(oz_dev_ok, device->set_render_state(ozSysRender::z_enable, 0));
    EXPECT_EQ(oz_dev_invalid_call, device->set_render_state(ozSysRender::z_enable, 1));
    EXPECT_EQ(oz_dev_invalid_call, device->set_render_state(ozSysRender::z_enable, 1));
    EXPECT_EQ(oz_dev_ok, device->set_render_state(ozSysRender::lighting, 0));
    uint32_t value = 9;
    device->get_render_state(ozSysRender::z_enable, &value);
    EXPECT_EQ(0u, value);  // a failed call changes nothing
    // Failed calls are traced too, with their code appended, and the filter leaves out the
    // get_render_state call made in between.
    EXPECT_EQ((std::vector<std::string>{"set_render_state(z_enable,0)", "set_render_state(z_enable,1)=invalid_call",
                                        "set_render_state(z_enable,1)=invalid_call", "set_render_state(lighting,0)"}),
              recorder.trace({"set_render_state"}));

    recorder.inject("create_system", oz_dev_failed);
    EXPECT_EQ(nullptr, ozSysGraphics::create());
    // Without counts the failure strikes once: the next create_device fails and the one after it
    // succeeds.
    recorder.inject("create_device", oz_dev_not_available);
    std::unique_ptr<ozSysDevice> other;
    ozSysPresentParams p = params();
    EXPECT_EQ(oz_dev_not_available, system->create_device(0, oz_devtype_hardware, 1, oz_create_hardware_vertices, &p, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(oz_dev_ok, system->create_device(0, oz_devtype_reference, 1, oz_create_software_vertices, &p, &other));
    // The fixture's device is still alive, yet the recorder now answers with the newer one.
    EXPECT_EQ(other.get(), recorder.device());
}

TEST(SysMatrix, LookAtMultiplyAndInverse) {
    const ozSysVector eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    ozSysMatrix view;
    oz_sys_look_at(&view, &eye, &at, &up);
    // Left-handed: looking along +z from z = -10 puts the origin 10 ahead.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(expected[i], view.m[i]) << i;
    // From eye to target is (10, 0, 10). Divided by its length, about 14.14, that gives the 0.7071
    // expected below.
    const ozSysVector side{10, 0, 0};
    oz_sys_look_at(&view, &eye, &side, &up);
    // Looking along (1, 0, 1): the forward column is that direction, the
    // side column points to (1, 0, -1).
    EXPECT_NEAR(0.7071068f, view.m[2], 1e-6f);
    EXPECT_NEAR(0.7071068f, view.m[10], 1e-6f);
    EXPECT_NEAR(0.7071068f, view.m[0], 1e-6f);
    EXPECT_NEAR(-0.7071068f, view.m[8], 1e-6f);

    ozSysMatrix a = {{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}};
    ozSysMatrix b = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    ozSysMatrix product;
    // Kept in a separate matrix first, because the next call overwrites a and the results are then
    // compared.
    oz_sys_multiply(&product, &a, &b);
    oz_sys_multiply(&a, &a, &b);  // the output may be an input
    for (int i = 0; i < 16; ++i) EXPECT_EQ(product.m[i], a.m[i]);
    EXPECT_EQ(4.0f, a.m[1]);
    // This value fixes the order of the product: a's last row goes through b, 3 * 2 = 6, while b
    // times a would leave 3. The 4 above comes out the same either way.
    EXPECT_EQ(6.0f, a.m[12]);

    ozSysMatrix inverse;
    float det = 0;
    ASSERT_NE(nullptr, oz_sys_inverse(&inverse, &det, &product));
    ozSysMatrix unit;
    oz_sys_multiply(&unit, &product, &inverse);
    // Indices 0, 5, 10 and 15 are the diagonal, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, unit.m[i], 1e-6f) << i;
    // The determinant of a product is the product of the two: 1 for a and 2 * 2 * 2 for b.
    EXPECT_FLOAT_EQ(8.0f, det);
    // The second row is twice the first, so the determinant is 0 and no inverse exists.
    ozSysMatrix singular = {{1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // A marker to show that a failed inverse leaves the output as it was; the determinant pointer
    // may be null.
    inverse.m[0] = 42;
    EXPECT_EQ(nullptr, oz_sys_inverse(&inverse, nullptr, &singular));
    EXPECT_EQ(42.0f, inverse.m[0]);
}

}  // namespace
