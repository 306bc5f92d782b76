// The easel's arrays and chain, and a device loss with its recovery: every
// registered resource is released while lost and back afterwards.
#include <vector>

#include "ozGraphicsTest.h"

namespace {

// Each callback call is recorded here as resource and flag. The callbacks add 0, 10 or 20 to the
// flag, so one number tells both the function and the pass: 11 is other called with 1 on loss, 20
// is failing called with 0 on restore. Tests clear the list before the run they check.
std::vector<std::pair<void*, int>> g_runs;
ozResult remember(void* resource, int32_t flag) {
    g_runs.push_back({resource, flag});
    return oz_ok;
}
ozResult other(void* resource, int32_t flag) { return remember(resource, flag + 10); }
ozResult failing(void* resource, int32_t flag) {
    // Records before failing, so the call that returned the error still shows in the list.
    remember(resource, flag + 20);
    return oz_unknown;
}

TEST(EaselArray, GrowsByThirtyTwoAndMovesTheLastIntoAHole) {
    ozTestLog log;
    ozEaselArray array;
    int slots[40];
    // set gives the array its function and first resource; append adds more under the same
    // function. The 33rd entry no longer fits in 32 places, so the capacity becomes 64.
    ASSERT_EQ(oz_ok, array.set(remember, &slots[0]));
    for (int i = 1; i < 33; ++i) ASSERT_EQ(oz_ok, array.append(&slots[i]));
    EXPECT_EQ(33, array.count());
    EXPECT_EQ(64, array.capacity());
    EXPECT_EQ(oz_ng, array.remove(&slots[39]));
    EXPECT_TRUE(log.has("存在しないアドレスを指定されました"));
    // Entries change places as holes are filled, yet each must still be found by address. Removing
    // the last one answers oz_holiday, meaning the array is now empty, and another try gives
    // oz_ng. The capacity does not shrink.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(oz_ok, array.remove(&slots[i]));
    EXPECT_EQ(oz_holiday, array.remove(&slots[32]));
    EXPECT_EQ(oz_ng, array.remove(&slots[32]));
    EXPECT_EQ(64, array.capacity());

    ozEaselArray three;
    three.set(remember, &slots[0]);
    three.append(&slots[1]);
    three.append(&slots[2]);
    // Order is not kept on removal: 0, 1, 2 without 0 becomes 2, 1.
    three.remove(&slots[0]);
    EXPECT_EQ(&slots[2], three.at(0));
    EXPECT_EQ(&slots[1], three.at(1));
    ozEaselArray none;
    // An array that was never given a function refuses to run.
    EXPECT_EQ(oz_ng, none.exec(0));
}

TEST(Easel, OneArrayPerFunctionRunInOrderStoppingAtAFailure) {
    ozTestLog log;
    ozEasel easel;
    int a, b, c;
    easel.enter(remember, &a);
    easel.enter(other, &b);
    // Joins the array made for a, since both use remember. The chain therefore runs a, c, b rather
    // than in the order of entry.
    easel.enter(remember, &c);
    EXPECT_EQ(2, easel.count());
    g_runs.clear();
    EXPECT_EQ(oz_ok, easel.lost());
    EXPECT_EQ((std::vector<std::pair<void*, int>>{{&a, 1}, {&c, 1}, {&b, 11}}), g_runs);
    EXPECT_EQ(oz_ok, easel.leave(failing, &a));  // no array for it
    // The array for other exists but does not hold a, which is an error, unlike the missing array
    // above.
    EXPECT_EQ(oz_ng, easel.leave(other, &a));
    EXPECT_EQ(oz_holiday, easel.leave(other, &b));
    EXPECT_EQ(2, easel.count());  // the empty array stays
    easel.enter(failing, &b);
    // Refills the emptied array, which kept its place in the chain, so a runs with flag 10 before
    // failing does, although failing was entered first.
    easel.enter(other, &a);
    g_runs.clear();
    EXPECT_EQ(oz_unknown, easel.restore());
    EXPECT_EQ((std::vector<std::pair<void*, int>>{{&a, 0}, {&c, 0}, {&a, 10}, {&b, 20}}), g_runs);
    EXPECT_TRUE(log.has("ozEaselArray::exec():実行に失敗しました(12000002)"));
}

// A resource that keeps a texture and a vertex buffer on the device.
struct Resource {
    ozSysTexture* texture = nullptr;
    ozSysVertexBuffer* buffer = nullptr;
    int restored = 0;
    static ozResult full(void* resource, int32_t flag) {
        auto* self = static_cast<Resource*>(resource);
        // Flag 1 releases, and any other value rebuilds. The pointers are nulled after release so
        // that a second loss or the destructor does not release them twice.
        if (flag == 1) {
            if (self->texture) self->texture->release();
            if (self->buffer) self->buffer->release();
            self->texture = nullptr;
            self->buffer = nullptr;
            return oz_ok;
        }
        ++self->restored;
        return self->make();
    }
    ozResult make() {
        // Fetched anew on each call because recovery replaces the device; a stored pointer would
        // refer to the old one.
        ozSysDevice* device = g_canvas.device();
        if (!device) return oz_ng;
        // Overwrites both pointers without releasing what they held, so make must only run on a
        // fresh or released resource. If the buffer fails, the texture stays until the next
        // release.
        if (device->create_texture_from_file(OZ_TEST_DATA "/../platform/fixtures/red_2x2.bmp", 0, 0, 0, 0,
                                             oz_fmt_a8r8g8b8, oz_pool_managed, 3, 3, 0, &texture) != oz_dev_ok)
            return oz_ng;
        return device->create_vertex_buffer(96, 0, oz_vf_xyz, oz_pool_managed, &buffer) == oz_dev_ok ? oz_ok : oz_ng;
    }
    ~Resource() { full(this, 1); }
};

using Recovery = DrawFixture;

TEST_F(Recovery, LossAndRestoreBringEveryResourceBack) {
    make();
    Resource resources[3];
    for (Resource& r : resources) {
        ASSERT_EQ(oz_ok, r.make());
        g_easel.enter(Resource::full, &r);
    }
    // The id is kept rather than the pointer, since a new device could be given the same address
    // as the old one.
    const uint64_t before = g_canvas.device()->id();
    EXPECT_EQ(3, recorder.live_textures());
    ASSERT_EQ(oz_ok, draw->pre_update());
    // The device is lost between the two halves of a frame; post_update notices it and has the
    // easel release everything, which brings the live counts to 0.
    recorder.lose();
    ASSERT_EQ(oz_ok, draw->post_update());
    EXPECT_EQ(0, recorder.live_textures());
    EXPECT_EQ(0, recorder.live_vertex_buffers());
    // A second loss without a reset releases nothing more.
    EXPECT_EQ(oz_warning, draw->lost());
    EXPECT_TRUE(log.has("ozDraw::lost():最小化状態で描画資源をリセットしようとしました"));
    // Still lost: nothing happens and the flag stays.
    EXPECT_EQ(oz_holiday, draw->try_restore());
    EXPECT_EQ(1u, g_controll.minimised);
    recorder.regain();
    // Empties the recorded calls so that the trace below holds the recovery alone.
    recorder.clear_log();
    EXPECT_EQ(oz_active, draw->try_restore());
    EXPECT_EQ(0u, g_controll.minimised);
    EXPECT_TRUE(log.has("最小化状態から復帰しました"));
    EXPECT_EQ(3, recorder.live_textures());
    EXPECT_EQ(3, recorder.live_vertex_buffers());
    // Once each: the first make was called directly and does not count.
    for (const Resource& r : resources) EXPECT_EQ(1, r.restored);
    EXPECT_NE(before, g_canvas.device()->id());
    EXPECT_EQ(2, recorder.live_devices() + 1);
    EXPECT_EQ(oz_ng, draw->status());
    EXPECT_EQ(oz_render_default, g_canvas.render_kind());
    EXPECT_TRUE(recorder.violations().empty());
    // The old device was reset, released and made anew, windowed like the
    // framed window it draws on; the projection is set.
    const std::vector<std::string> steps = recorder.trace({"test_cooperative_level", "reset", "create_system",
                                                           "create_device", "set_transform"});
    EXPECT_EQ((std::vector<std::string>{"test_cooperative_level()=not_reset", "reset(640x480)", "create_system()",
                                        "create_device(hardware,hardware_vertices,640x480,windowed)",
                                        "set_transform(projection)"}),
              steps);
    ozSysMatrix projection;
    g_canvas.device()->get_transform(ozSysTransform::projection, &projection);
    EXPECT_FLOAT_EQ(1.0f, projection.m[0]);
    // The easel holds plain pointers to these locals, so they must be taken out before the array
    // goes out of scope.
    for (Resource& r : resources) g_easel.leave(Resource::full, &r);
}

TEST_F(Recovery, FailuresOfTheRecovery) {
    ozTestDevelop develop;  // the recovery's alerts show in development mode
    ozTestClock clock;
    make();
    // Not lost: try_restore refuses.
    EXPECT_EQ(oz_ng, draw->try_restore());
    EXPECT_TRUE(log.has("try_restore()が最小化状態で無いのに実行されました"));
    // A device that asks for a reset while nothing was released.
    recorder.lose();
    recorder.regain();
    // The minimised flag is still 0 here, so reset refuses before giving anything up.
    EXPECT_EQ(oz_ng, draw->reset());
    EXPECT_TRUE(log.has("ozDraw::reset():最小化状態でないのに描画資源を放棄しようとしました"));

    struct Case {
        ozSysCode code;
        const char* text;
    } cases[] = {
        {oz_dev_invalid_call, "ozDraw::reset():描画処理のリセットで不正な呼び出し。"},
        {oz_dev_out_of_video_memory, "ozDraw::reset():描画処理のリセットでメモリー不足により処理失敗。"},
        {oz_dev_out_of_memory, "ozDraw::reset():描画処理のリセットでメモリー不足により処理未完。"},
        {oz_dev_failed, "ozDraw::reset():描画処理のリセットで不正な結果。"},
    };
    for (const Case& c : cases) {
        // Set again in each round because try_restore clears it even when the reset fails; without
        // this the next call would be refused as not minimised and answer oz_ng.
        g_controll.minimised = 1;
        recorder.inject("reset", c.code);
        EXPECT_EQ(oz_fail_draw_reset, draw->try_restore());
        EXPECT_EQ(0u, g_controll.minimised);  // cleared before the reset was tried
        EXPECT_TRUE(log.has(c.text)) << c.text;
    }
    // Any other answer of the cooperative test.
    g_controll.minimised = 1;
    // An answer that means neither still lost nor ready for a reset ends the recovery with the
    // same error as a failed reset.
    recorder.inject("test_cooperative_level", oz_dev_failed);
    EXPECT_EQ(oz_fail_draw_reset, draw->try_restore());
}

TEST_F(Recovery, ADeviceThatIsFineAgainIsResetLikeOneThatAsks) {
    make();
    Resource resource;
    resource.make();
    g_easel.enter(Resource::full, &resource);
    draw->pre_update();
    recorder.lose();
    draw->post_update();
    // The device came back by itself: the resources must still be rebuilt.
    g_canvas.device()->simulate_regain();
    // Resets the device behind the easel's back. It works again, but post_update has already
    // released the texture and the buffer, so try_restore must still go through the whole rebuild.
    g_canvas.device()->reset(g_canvas.present_params());
    EXPECT_EQ(oz_active, draw->try_restore());
    EXPECT_EQ(1, recorder.live_textures());
    g_easel.leave(Resource::full, &resource);
}

TEST_F(Recovery, NoNewDeviceMeansNoRestore) {
    make();
    Resource resource;
    resource.make();
    g_easel.enter(Resource::full, &resource);
    draw->pre_update();
    recorder.lose();
    draw->post_update();
    recorder.regain();
    recorder.inject("create_device", oz_dev_failed, 1, 3);
    // The old device is already gone when creation fails, so the canvas is left with none and the
    // easel's restore is not run: restored stays 0.
    EXPECT_EQ(oz_fail_draw_reset, draw->try_restore());
    EXPECT_EQ(0, resource.restored);
    EXPECT_EQ(nullptr, g_canvas.device());
    // Leaving the easel needs no device, and the resource's pointers have been null since the
    // loss, so its destructor has nothing to release.
    g_easel.leave(Resource::full, &resource);
}

}  // namespace
