// The draw object: window and device creation with their fallbacks and
// failures, and the frame's steps with their answers.
#include "ozGraphicsTest.h"

namespace {

using Draw = DrawFixture;

// Drives ozDraw against a recorded device and substitute windows, from construction to the end of
// a frame. The recorder logs the device calls and can be told to refuse chosen ones, so the tests
// compare both the order of the calls and the answers, log lines and boxes that follow a refusal.
// Failures at construction show in g_failure, the dialog and an empty canvas, since a constructor
// has no answer; pre_update and post_update report theirs by return value. The window class
// outlives a draw object, so tests that build several unregister it in between.
TEST_F(Draw, TheWindowCoversTheDisplayOutsideDevelopmentMode) {
    // Development mode frames the window; otherwise it covers the display
    // (one smaller than the picture too), and a refusal of full screen
    // leaves a framed window of the picture's size and a windowed device.
    struct Case {
        const char* name;
        bool develop;
        bool refuse;
        int display_width, display_height;
        bool full_screen;
    } cases[] = {
        {"development", true, false, 1024, 768, false},
        {"full screen", false, false, 1024, 768, true},
        {"smaller display", false, false, 320, 240, true},
        {"refused", false, true, 1024, 768, false},
    };
    // The log is not emptied between the cases, so the expected number of refusal lines is a
    // running total.
    int refusals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear_log();
        windows.refuse_full_screen = c.refuse;
        windows.display_width = c.display_width;
        windows.display_height = c.display_height;
        windows.framed = 0;
        {
            ozTestDevelop mode(c.develop);
            // Development mode is set around the constructor alone, because that is where the kind
            // of window is chosen.
            draw = std::make_unique<ozDraw>(7, 3, test_window_proc);
        }
        ASSERT_NE(0u, draw->window());
        EXPECT_EQ(draw->window(), g_controll.window_handle.load());
        EXPECT_EQ(7u, g_controll.instance_handle);
        EXPECT_EQ(3u, g_controll.previous_instance);
        EXPECT_EQ(c.full_screen, windows.is_full_screen(draw->window()));
        int x, y, w, h, cw, ch;
        ASSERT_TRUE(windows.outer_rect(draw->window(), &x, &y, &w, &h));
        ASSERT_TRUE(windows.client_size(draw->window(), &cw, &ch));
        if (c.full_screen) {
            // In full screen the outer and the client rectangle are the same, at the origin and of
            // the display's size. For the 320 by 240 display both lists are 0, 0, 320, 240, 320,
            // 240.
            EXPECT_EQ((std::vector<int>{0, 0, c.display_width, c.display_height, c.display_width, c.display_height}),
                      (std::vector<int>{x, y, w, h, cw, ch}));
        } else {
            // The picture's size is that of the client area; the frame comes on top, so the outer
            // size has to be larger.
            EXPECT_EQ(640, cw);
            EXPECT_EQ(480, ch);
            EXPECT_GT(w, 640);
            EXPECT_GT(h, 480);
        }
        EXPECT_EQ(c.refuse ? 1 : 0, windows.framed);
        if (c.refuse) ++refusals;
        int logged = 0;
        for (const std::string& line : log.lines())
            if (line.find("全画面表示にできませんでした(全画面表示は許されていません)") != std::string::npos) ++logged;
        EXPECT_EQ(refusals, logged);
        ASSERT_NE(nullptr, g_canvas.device());
        EXPECT_EQ(c.full_screen ? 0u : 1u, g_canvas.device()->params().windowed);
        // The back buffer keeps the picture's size whatever the display has, even when the window
        // covers just 320 by 240.
        EXPECT_EQ(640u, g_canvas.present_params().back_buffer_width);
        EXPECT_EQ(480u, g_canvas.present_params().back_buffer_height);
        EXPECT_EQ(oz_fmt_x8r8g8b8, g_canvas.present_params().back_buffer_format);
        EXPECT_EQ(oz_fmt_d24x8, g_canvas.present_params().depth_stencil_format);
        EXPECT_EQ(oz_swap_flip, g_canvas.present_params().swap_effect);
        EXPECT_EQ(oz_render_default, g_canvas.render_kind());
        EXPECT_FALSE(is_global_failure());
        EXPECT_TRUE(dialog.boxes.empty());
        draw.reset();
        // The next pass registers the class again, which fails while it is still taken.
        windows.unregister_class("Brenvolta");
    }
    EXPECT_TRUE(log.has("draw start"));
    EXPECT_TRUE(log.has("draw end"));
}

TEST_F(Draw, FixedStatesThenTheFullReset) {
    // Built directly and not by make(), which leaves an empty log: here the calls of the
    // construction itself are compared.
    draw = std::make_unique<ozDraw>(1, 0, test_window_proc);
    // The last four calls are the full reset of the render kind. It sends its states without
    // regard to what is set, so cull_mode and z_enable appear twice with the same value.
    EXPECT_EQ((std::vector<std::string>{
                  "create_system()", "display_mode(0)", "create_device(hardware,hardware_vertices,640x480,full_screen)",
                  "set_texture_stage_state(0,mag_filter,2)", "set_texture_stage_state(0,min_filter,2)",
                  "set_texture_stage_state(0,color_op,4)", "set_texture_stage_state(0,color_arg1,2)",
                  "set_texture_stage_state(0,color_arg2,0)", "set_render_state(src_blend,2)",
                  "set_render_state(dest_blend,2)", "set_texture_stage_state(0,alpha_op,4)",
                  "set_texture_stage_state(0,alpha_arg1,2)", "set_texture_stage_state(0,alpha_arg2,0)",
                  "set_render_state(z_enable,1)", "set_render_state(lighting,0)", "set_render_state(cull_mode,3)",
                  "set_render_state(alpha_blend_enable,0)", "set_render_state(cull_mode,3)",
                  "set_render_state(z_write_enable,1)", "set_render_state(z_enable,1)"}),
              recorder.trace());
}

TEST_F(Draw, DeviceCreationFallsBackInOrder) {
    // Refuses the first two create_device calls, so the third attempt is the one that succeeds.
    recorder.inject("create_device", oz_dev_not_available, 1, 2);
    {
        ozTestDevelop mode(true);
        draw = std::make_unique<ozDraw>(1, 0, test_window_proc);
    }
    // Vertex processing moves to software first, and the hardware device is given up for the
    // reference one only after that.
    EXPECT_EQ((std::vector<std::string>{"create_device(hardware,hardware_vertices,640x480,windowed)=not_available",
                                        "create_device(hardware,software_vertices,640x480,windowed)=not_available",
                                        "create_device(reference,software_vertices,640x480,windowed)"}),
              recorder.trace({"create_device"}));
    EXPECT_NE(nullptr, g_canvas.device());
    EXPECT_FALSE(is_global_failure());
    EXPECT_TRUE(dialog.boxes.empty());
}

TEST_F(Draw, FailedCreationsShowTheirBoxes) {
    struct Case {
        const char* call;
        ozSysCode code;
        const char* text;
        // How many calls in a row are refused. A device is tried in three ways, so fewer than
        // three refusals would let a fallback succeed and no box would appear.
        int times;
    } cases[] = {
        {"create_system", oz_dev_failed, "描画処理の準備に失敗しました。", 1},
        {"create_device", oz_dev_out_of_video_memory, "描画処理の初期化でメモリー不足", 3},
        {"create_device", oz_dev_not_available, "描画処理の初期化でサポート不可", 3},
        {"create_device", oz_dev_invalid_call, "描画処理の初期化で不正な呼び出し", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The failure flag and the boxes outlast a draw object and would otherwise let a case pass
        // on the results of the one before.
        g_failure = oz_ok;
        dialog.boxes.clear();
        // Unregistering at the start of a pass, not at its end, leaves the class of the last pass
        // registered, which the step after the loop relies on.
        windows.unregister_class("Brenvolta");
        recorder.inject(c.call, c.code, 1, c.times);
        make();
        EXPECT_TRUE(boxed(c.text));
        EXPECT_EQ("Brenvolta", dialog.boxes.at(0).caption);
        EXPECT_EQ(ozSysDialog::Icon::stop, dialog.boxes.at(0).icon);
        EXPECT_TRUE(is_global_failure());
        EXPECT_EQ(nullptr, g_canvas.device());
        // The system is gone too, even in the cases where it was created and only the device
        // failed.
        EXPECT_EQ(nullptr, g_canvas.system());
        draw.reset();
    }
    // The class is taken already, then the window is refused.
    g_failure = oz_ok;
    dialog.boxes.clear();
    // The class is still there from the last pass of the loop, so registration fails and no window
    // is made.
    make();
    EXPECT_TRUE(boxed("ウィンドウクラスの登録に失敗しました∵"));
    EXPECT_TRUE(is_global_failure());
    EXPECT_EQ(0u, draw->window());
    draw.reset();
    // The class has to be free again, or the registration would fail before the refused window is
    // reached.
    windows.unregister_class("Brenvolta");
    g_failure = oz_ok;
    windows.fail_create = true;
    make();
    EXPECT_TRUE(boxed("ウィンドウの生成に失敗しました"));
    EXPECT_TRUE(is_global_failure());
    EXPECT_EQ(nullptr, g_canvas.device());
}

TEST_F(Draw, AnUnnamedDeviceFailureLeavesNoDeviceAndTheFirstFrameFails) {
    // Three of the six refusals are used up by the attempts in make(); the other three are left
    // for the explicit create_device at the end.
    recorder.inject("create_device", oz_dev_failed, 1, 6);
    make();
    EXPECT_TRUE(dialog.boxes.empty());
    // This code has no box of its own, so the construction counts as no global failure, and the
    // missing device is first noticed through status() and the clear of the first frame.
    EXPECT_FALSE(is_global_failure());
    EXPECT_EQ(nullptr, g_canvas.device());
    EXPECT_EQ(oz_ng, draw->status());
    EXPECT_EQ(oz_fail_draw_clear, draw->pre_update());
    EXPECT_EQ(oz_unknown, draw->create_device(1, draw->window()));
}

TEST_F(Draw, AFrameClearsBeginsSetsTheViewEndsAndPresents) {
    make();
    ASSERT_EQ(oz_ok, draw->pre_update());
    ASSERT_EQ(oz_ok, draw->post_update());
    // The clear comes before the scene is begun and the view is set inside it; the picture is
    // presented only once the scene has ended.
    EXPECT_EQ((std::vector<std::string>{"clear(3,ff000000,1,0)", "begin_scene()", "set_transform(view)", "end_scene()",
                                        "present()"}),
              recorder.trace());
    ozSysMatrix view;
    g_canvas.device()->get_transform(ozSysTransform::view, &view);
    EXPECT_FLOAT_EQ(10.0f, view.m[14]);
}

TEST_F(Draw, FrameAnswers) {
    make();
    // The game is ending: nothing reaches the device.
    g_over().set(oz_quit);
    EXPECT_EQ(oz_frame_skipped, draw->pre_update());
    EXPECT_TRUE(recorder.calls().empty());
    // Without this the following frames would be skipped as well and their injected refusals never
    // reached.
    g_over().clear();

    // An injected refusal holds for one call here, so each step of the frame can be refused in
    // turn while the steps before it succeed.
    recorder.inject("clear", oz_dev_invalid_call);
    EXPECT_EQ(oz_fail_draw_clear, draw->pre_update());
    recorder.inject("begin_scene", oz_dev_invalid_call);
    EXPECT_EQ(oz_fail_draw_begin, draw->pre_update());
    EXPECT_TRUE(log.has("描画の開始で不正な呼び出し"));
    recorder.inject("set_transform", oz_dev_invalid_call);
    // The refusal is written to the log, but the frame goes on with the scene begun.
    EXPECT_EQ(oz_ok, draw->pre_update());  // the view's answer is not looked at
    EXPECT_TRUE(log.has("視点設定で不正な呼び出し"));

    // A refused end of scene goes on; invalid data ends the game.
    g_canvas.device()->end_scene();
    recorder.inject("end_scene", oz_dev_invalid_call);
    EXPECT_EQ(oz_ok, draw->post_update());
    EXPECT_TRUE(log.has("描画の終了で不正な呼び出し"));
    // A new scene is begun so that the next refusal meets one that is open.
    draw->pre_update();
    recorder.inject("end_scene", oz_dev_invalid_data);
    // Unlike the invalid call before, invalid data at the end of the scene is passed on to the
    // caller.
    EXPECT_EQ(oz_fail_draw_end, draw->post_update());
    EXPECT_TRUE(log.has("描画の終了で不正なデータ"));

    // The scene whose end was refused is closed by hand before the answers of present are tried.
    g_canvas.device()->end_scene();
    recorder.inject("present", oz_dev_invalid_call);
    // Any failure of present other than a lost device gives this answer; the code decides only
    // which message present() logs.
    EXPECT_EQ(oz_fail_draw_present, draw->post_update());
    EXPECT_TRUE(log.has("ozDraw::present():バックバッファ処理で不正な呼び出し。"));
    EXPECT_TRUE(log.has("ozDraw::post_update():バックバッファ処理の失敗"));
    recorder.inject("present", oz_dev_failed);
    EXPECT_EQ(oz_fail_draw_present, draw->post_update());
    EXPECT_TRUE(log.has("ozDraw::present():バックバッファ処理で不正な結果。"));

    // A bound texture is let go at the end of every frame.
    ozSysTexture* texture = nullptr;
    ASSERT_EQ(oz_dev_ok, g_canvas.device()->create_texture_from_file(OZ_TEST_DATA "/../platform/fixtures/red_2x2.bmp", 0,
                                                                      0, 0, 0, oz_fmt_a8r8g8b8, oz_pool_managed, 3, 3, 0,
                                                                      &texture));
    g_canvas.device()->set_texture(0, texture);
    // The binding is held twice, in the device's slot and in the program's own record, and the end
    // of the frame has to clear both.
    set_bound_texture(texture);
    recorder.inject("set_texture", oz_dev_invalid_call);
    // A failure to let the texture go shares the answer of a failed present; the log tells them
    // apart.
    EXPECT_EQ(oz_fail_draw_present, draw->post_update());
    EXPECT_TRUE(log.has("ozDraw::post_update():テクスチャー開放処理の失敗"));
    // The record stays while the device still holds the texture, so the next post_update tries
    // again and succeeds.
    EXPECT_EQ(texture, bound_texture());
    EXPECT_EQ(oz_ok, draw->post_update());
    EXPECT_EQ(nullptr, bound_texture());
    EXPECT_EQ(nullptr, g_canvas.device()->bound_texture(0));
    // Gives back the reference from create_texture_from_file, after the frame has taken the
    // texture out of the slot.
    texture->release();

    // While the device is lost the frame refuses to run.
    g_controll.minimised = 1;
    EXPECT_EQ(oz_ng, draw->pre_update());
    EXPECT_EQ(oz_ng, draw->post_update());
    EXPECT_TRUE(log.has("pre_update()が最小化状態で実行されました"));
    EXPECT_TRUE(log.has("post_update()が最小化状態で実行されました"));
    // The input steps do not depend on the device and go on answering well while the frame is
    // refused.
    EXPECT_EQ(oz_ok, draw->before_input());
    EXPECT_EQ(oz_ok, draw->after_input());
}

TEST_F(Draw, ALostDeviceAtPresentIsHandledAndTheFrameEndsWell) {
    make();
    ASSERT_EQ(oz_ok, draw->pre_update());
    recorder.lose();
    // A lost device is no failure of the frame, unlike the other refusals of present: post_update
    // notes the loss and answers well.
    EXPECT_EQ(oz_ok, draw->post_update());
    // This is the flag that makes later calls of pre_update and post_update refuse to run.
    EXPECT_EQ(1u, g_controll.minimised);
    EXPECT_EQ(oz_ok, draw->status());
    EXPECT_TRUE(log.has("ozDraw::present():バックバッファが失われました。"));
    EXPECT_TRUE(log.has("最小化状態になりました"));
}

}  // namespace
