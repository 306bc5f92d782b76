// The canvas, the game window and the device's frames.
#include "graphics/ozDraw.h"

#include "foundation/ozGlobal.h"
#include "platform/ozSysDialog.h"

namespace {
const char kSource[] = "src\\ozDraw";
// Serves as window class name and window title alike. Registration and creation must name the same
// class, or the window cannot be created.
const char kCaption[] = "Brenvolta";

void stop_box(const char* text) { ozSysDialog::current().message_box(kCaption, text, ozSysDialog::Icon::stop); }
}  // namespace

// ---- canvas ----

void ozCanvas::clear() {
    // Leaves the two clear colours alone: a colour ordered for the next frame outlives this call.
    render_kind_ = oz_render_default;
    system_.reset();
    adapter_ = 0;
    present_ = ozSysPresentParams();
    device_.reset();
}

void ozCanvas::release() {
    // The device goes before the system that made it. clear() by itself drops them in the opposite
    // order, so these two lines must stay ahead of it.
    device_.reset();
    system_.reset();
    clear();
}

ozResult ozCanvas::create_device(ozSysHandle instance, ozSysHandle window) {
    (void)instance;
    // This also puts the adapter back to 0, so a value given to set_adapter beforehand does not
    // reach the calls below.
    clear();
    system_ = ozSysGraphics::create();
    if (!system_) {
        stop_box("描画処理の準備に失敗しました。");
        set_global_failure();
        return oz_ng;
    }
    ozSysDisplayMode mode;
    system_->display_mode(adapter_, &mode);
    present_ = ozSysPresentParams();
    present_.back_buffer_width = uint32_t(g_controll.draw_width);
    present_.back_buffer_height = uint32_t(g_controll.draw_height);
    present_.back_buffer_format = mode.format;
    present_.back_buffer_count = 0;
    present_.multi_sample = 0;
    present_.swap_effect = oz_swap_flip;
    present_.device_window = 0;
    // Full screen unless in development mode, or when the window system
    // would not make the window full screen.
    present_.windowed = is_develop_mode() || !ozSysWindow::current().is_full_screen(window) ? 1 : 0;
    present_.auto_depth_stencil = 1;
    present_.depth_stencil_format = oz_fmt_d24x8;
    present_.flags = 0;
    present_.refresh_rate = 0;
    present_.presentation_interval = 0;
    static const struct {
        uint32_t type, behaviour;
    } attempts[3] = {{oz_devtype_hardware, oz_create_hardware_vertices},
                     {oz_devtype_hardware, oz_create_software_vertices},
                     {oz_devtype_reference, oz_create_software_vertices}};
    // The first attempt that succeeds ends the search. After three refusals only the last code,
    // that of the reference device, chooses the message: out of memory on the first attempt and
    // not available on the third shows the not-available text.
    ozSysCode code = oz_dev_ok;
    for (const auto& attempt : attempts) {
        code = system_->create_device(adapter_, attempt.type, window, attempt.behaviour, &present_, &device_);
        if (code == oz_dev_ok) return oz_ok;
    }
    const char* text = nullptr;
    if (code == oz_dev_out_of_video_memory) text = "描画処理の初期化でメモリー不足";
    else if (code == oz_dev_not_available) text = "描画処理の初期化でサポート不可";
    else if (code == oz_dev_invalid_call) text = "描画処理の初期化で不正な呼び出し";
    if (!text) return oz_ok;  // no device: the first frame reports it
    stop_box(text);
    // A refusal with a message drops the system as well; after an unlisted code it stays, with no
    // device beside it.
    system_.reset();
    set_global_failure();
    return oz_ng;
}

// ---- draw object ----

ozDraw::ozDraw(ozSysHandle instance, ozSysHandle previous, ozSysWindowProc procedure) : ozClass(ozk_draw) {
    const int32_t width = g_controll.draw_width;
    const int32_t height = g_controll.draw_height;
    log_located(kSource, __LINE__, "draw start");
    // The frame methods answer with this word while there is no device, so it has to start as a
    // failure.
    status_ = oz_ng;
    g_controll.instance_handle = instance;
    g_controll.previous_instance = previous;
    g_canvas.set_adapter(0);

    ozSysWindow& windows = ozSysWindow::current();
    ozSysWindowClass window_class;
    window_class.style = 0;
    window_class.procedure = procedure;
    window_class.instance = instance;
    window_class.cursor = oz_cursor_arrow;
    window_class.background = oz_background_white;
    window_class.name = kCaption;
    if (!windows.register_class(window_class)) {
        stop_box(format_message("ウィンドウクラスの登録に失敗しました∵%s", windows.last_error_text().c_str()));
        set_global_failure();
        return;
    }

    const bool develop = is_develop_mode();
    int outer_width = width, outer_height = height;
    if (develop) {
        // The size given to the window includes its frame, so a framed window is enlarged to keep
        // the picture area whole. With a picture of 640 x 480, a frame of 3 and a caption of 19,
        // the window becomes 646 x 505.
        const ozSysWindowMetrics metrics = windows.metrics();
        outer_width += 2 * metrics.frame_width;
        outer_height += metrics.caption_height + 2 * metrics.frame_height;
    }
    const uint32_t ex_style = develop ? oz_wsx_no_parent_notify : (oz_wsx_no_parent_notify | oz_wsx_topmost);
    window_ = windows.create(ex_style, kCaption, kCaption, oz_ws_visible | oz_ws_system_menu | oz_ws_minimize_box,
                             g_controll.window_x, g_controll.window_y, outer_width, outer_height, 0, instance);
    if (!window_) {
        stop_box("ウィンドウの生成に失敗しました");
        set_global_failure();
        return;
    }
    g_controll.window_handle = window_;
    // The game window covers the display, which shows the picture scaled
    // to fit; refused, the game goes on in a framed window of the picture's
    // size.
    if (!develop && !windows.full_screen(window_))
        log_located(kSource, __LINE__,
                    format_message("全画面表示にできませんでした(%s)。枠付きのウィンドウで続けます",
                                   windows.last_error_text().c_str()));

    // The answer is not examined: a refusal with a message has already set the global failure
    // word, and a device missing for another reason surfaces in the first frame, where clear()
    // answers status_.
    create_device(instance, window_);
    identity_world.set_identity();
    translation_world.set_identity();
}

ozDraw::~ozDraw() {
    // The device is released while the window it was made on still exists.
    release_device();
    mark_failed();
    // The window goes with the draw object; the loading screen sees it go
    // first.
    if (window_) {
        // Zeroed only while it still names this window, so a different handle stored there since
        // is kept.
        if (g_controll.window_handle == window_) g_controll.window_handle = 0;
        ozSysWindow::current().destroy(window_);
        window_ = 0;
    }
    log_located(kSource, __LINE__, "draw end");
}

// Needs a device: the pointer is used unchecked, and create_device tests it first. Colour and
// alpha of stage 0 become texture times vertex colour, so 0.5 and 0.5 give 0.25. draw_cut_out
// swaps the colour operation for the length of one draw and then puts back the modulate chosen
// here, so the two must agree.
void ozDraw::set_fixed_states() {
    ozSysDevice* device = g_canvas.device();
    device->set_texture_stage_state(0, ozSysStage::mag_filter, oz_filter_linear);
    device->set_texture_stage_state(0, ozSysStage::min_filter, oz_filter_linear);
    device->set_texture_stage_state(0, ozSysStage::color_op, oz_top_modulate);
    device->set_texture_stage_state(0, ozSysStage::color_arg1, oz_ta_texture);
    device->set_texture_stage_state(0, ozSysStage::color_arg2, oz_ta_diffuse);
    // With both factors one, blending is a plain sum: 0.3 drawn over 0.4 gives 0.7.
    device->set_render_state(ozSysRender::src_blend, oz_blend_one);
    device->set_render_state(ozSysRender::dest_blend, oz_blend_one);
    device->set_texture_stage_state(0, ozSysStage::alpha_op, oz_top_modulate);
    device->set_texture_stage_state(0, ozSysStage::alpha_arg1, oz_ta_texture);
    device->set_texture_stage_state(0, ozSysStage::alpha_arg2, oz_ta_diffuse);
    device->set_render_state(ozSysRender::z_enable, 1);
    device->set_render_state(ozSysRender::lighting, 0);
    device->set_render_state(ozSysRender::cull_mode, oz_cull_ccw);
}

ozResult ozDraw::create_device(ozSysHandle instance, ozSysHandle window) {
    g_canvas.create_device(instance, window);
    // The pointer is tested and not the canvas's answer, which can be oz_ok without a device.
    if (!g_canvas.device()) return oz_unknown;
    set_fixed_states();
    // set_render_kind changes only the states whose bits differ from the recorded kind. A new
    // device need not match that record, so the full reset is ordered.
    set_render_kind(oz_render_reset);
    return oz_ok;
}

void ozDraw::release_device() { g_canvas.release(); }

// Opens the frame that post_update closes. The early returns all come before a scene is open, so
// only an answer of oz_ok leaves one to be ended.
ozResult ozDraw::pre_update() {
    if (g_controll.minimised) {
        report_error(kSource, __LINE__, "pre_update()が最小化状態で実行されました");
        return oz_ng;
    }
    if (oz_failed(g_over().get())) return oz_frame_skipped;
    if (oz_failed(clear())) return oz_fail_draw_clear;
    if (oz_failed(begin_scene())) return oz_fail_draw_begin;
    // The view is set anew for each frame from the shared settings. A refused view is reported by
    // set_eye but does not stop the frame.
    set_eye(g_controll.eye, g_controll.gaze, g_controll.upper);
    return oz_ok;
}

ozResult ozDraw::post_update() {
    if (g_controll.minimised) {
        report_error(kSource, __LINE__, "post_update()が最小化状態で実行されました");
        return oz_ng;
    }
    if (oz_failed(end_scene())) return oz_fail_draw_end;
    // oz_holiday means that the device was lost and lost() answered oz_ok; the frame then counts
    // as finished, not as failed.
    const ozResult presented = present();
    if (presented != oz_ok && presented != oz_holiday) {
        log_located(kSource, __LINE__, "ozDraw::post_update():バックバッファ処理の失敗");
        return oz_fail_draw_present;
    }
    // Unbinding comes after the picture is presented, so a finished frame hands no stage-0 texture
    // on to the next.
    if (unset_texture() != oz_ok) {
        log_located(kSource, __LINE__, "ozDraw::post_update():テクスチャー開放処理の失敗");
        return oz_fail_draw_present;
    }
    return oz_ok;
}

// Taking the clear colour uses it up, even if the device then refuses the clear. After an order
// for 0xff808080 this frame gets that grey and the following one is black again, unless a new
// order arrives. Depth is cleared to 1.0.
ozResult ozDraw::clear() {
    ozSysDevice* device = g_canvas.device();
    if (!device) return status_;
    // Every failure of the clear ends the frame, not only a refused call.
    if (device->clear(oz_clear_target | oz_clear_zbuffer, g_canvas.take_next_clear(), 1.0f, 0) != oz_dev_ok)
        return oz_ng;
    return oz_ok;
}

ozResult ozDraw::begin_scene() {
    ozSysDevice* device = g_canvas.device();
    if (!device) return status_;
    if (device->begin_scene() != oz_dev_ok) {
        report_error(kSource, __LINE__, "描画の開始で不正な呼び出し");
        return oz_ng;
    }
    return oz_ok;
}

ozResult ozDraw::end_scene() {
    ozSysDevice* device = g_canvas.device();
    if (!device) return status_;
    // An invalid call is only logged and answers oz_unknown, while other failures are reported and
    // answer oz_ng. post_update passes the answer through oz_failed to decide whether to present.
    const ozSysCode code = device->end_scene();
    if (code == oz_dev_ok) return oz_ok;
    if (code == oz_dev_invalid_call) {
        log_located(kSource, __LINE__, "描画の終了で不正な呼び出し");
        return oz_unknown;
    }
    report_error(kSource, __LINE__, "描画の終了で不正なデータ");
    return oz_ng;
}

ozResult ozDraw::present() {
    ozSysDevice* device = g_canvas.device();
    if (!device) return status_;
    const ozSysCode code = device->present();
    if (code == oz_dev_ok) return oz_ok;
    if (code == oz_dev_lost) {
        log_located(kSource, __LINE__, "ozDraw::present():バックバッファが失われました。");
        // Recovery starts at once, within the frame that noticed the loss. If it does not answer
        // oz_ok, its own code goes up and post_update turns it into a present failure, unless that
        // code is itself oz_holiday.
        const ozResult r = lost();
        return r != oz_ok ? r : oz_holiday;
    }
    if (code == oz_dev_invalid_call) {
        log_located(kSource, __LINE__, "ozDraw::present():バックバッファ処理で不正な呼び出し。");
        return oz_ng;
    }
    log_located(kSource, __LINE__, "ozDraw::present():バックバッファ処理で不正な結果。");
    return oz_ng;
}

ozResult ozDraw::set_eye(const ozXyz& eye, const ozXyz& gaze, const ozXyz& upper) {
    ozSysDevice* device = g_canvas.device();
    if (!device) return status_;
    // The eye and the gaze point must differ, and the up vector must not lie along the line
    // between them; otherwise they define no view direction or no upright.
    const ozSysVector from{eye.x, eye.y, eye.z}, at{gaze.x, gaze.y, gaze.z}, up{upper.x, upper.y, upper.z};
    ozSysMatrix view;
    oz_sys_look_at(&view, &from, &at, &up);
    if (device->set_transform(ozSysTransform::view, &view) != oz_dev_ok) {
        report_error(kSource, __LINE__, "視点設定で不正な呼び出し");
        return oz_ng;
    }
    return oz_ok;
}
