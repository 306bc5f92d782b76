// The configuration object's records, frame pacing, run-time defaults and
// the loading screen. Its construction and the clock are in ozGlobal.cpp.
#include "foundation/ozControll.h"

#include <chrono>

#include "foundation/ozGlobal.h"
#include "platform/ozSysThread.h"
#include "platform/ozSysTrace.h"
#include "platform/ozSysWindow.h"

// ---- setting records ----

const char* ozIntRecord::format(int) { return format_; }

ozResult ozIntRecord::scan(const char* line) {
    int32_t value = 0;
    if (scan_fields(line, format_, value) != 1) return oz_unknown;
    value_ = value;
    return oz_ok;
}

ozResult ozIntRecord::print(char* out) { return print_fields(out, oz_line_size, format_, value_); }

ozResult ozIntRecord::save(ozHandle& handle) { return handle.write_fields(format_, value_); }

const char* ozFloatRecord::format(int) { return format_; }

ozResult ozFloatRecord::scan(const char* line) {
    float value = 0.0f;
    if (scan_fields(line, format_, value) != 1) return oz_unknown;
    value_ = value;
    return oz_ok;
}

ozResult ozFloatRecord::print(char* out) { return print_fields(out, oz_line_size, format_, value_); }

ozResult ozFloatRecord::save(ozHandle& handle) { return handle.write_fields(format_, value_); }

const char* ozXyzRecord::format(int) { return format_; }

ozResult ozXyzRecord::scan(const char* line) { return scan_three_whole(line, format_, x, y, z); }

ozResult ozXyzRecord::print(char* out) { return print_fields(out, oz_line_size, format_, x, y, z); }

ozResult ozXyzRecord::save(ozHandle& handle) { return handle.write_fields(format_, x, y, z); }

const char* ozDrawBusy::format(int) { return "draw_busy:\t%f %f %f\n"; }

ozResult ozDrawBusy::scan(const char* line) {
    float low = 0.0f, by = 0.0f, high = 0.0f;
    if (scan_fields(line, format(0), low, by, high) != 3) return oz_unknown;
    minimum = low;
    step = by;
    maximum = high;
    return oz_ok;
}

ozResult ozDrawBusy::print(char* out) { return print_fields(out, oz_line_size, format(0), minimum, step, maximum); }

ozResult ozDrawBusy::save(ozHandle& handle) { return handle.write_fields(format(0), minimum, step, maximum); }

const char* ozZoom::format(int) { return "zoom: %f %f %f\n"; }

ozResult ozZoom::scan(const char* line) {
    float low = 0.0f, value = 0.0f, high = 0.0f;
    if (scan_fields(line, format(0), low, value, high) != 3) return oz_unknown;
    low_ = low;
    value_ = value;
    high_ = high;
    return oz_ok;
}

ozResult ozZoom::print(char* out) { return print_fields(out, oz_line_size, format(0), low_, value_, high_); }

ozResult ozZoom::save(ozHandle& handle) { return handle.write_fields(format(0), low_, value_, high_); }

const char* ozNameRecord::format(int) { return format_; }

// ---- run-time words ----

void ozControll::defaults() {
    next_subject = 1;
    busy = 1.0f;
    weapon_load_factor = 10;
    difficulty = oz_rookie;
    options = ozControllOptions();
    radar_cell = nullptr;
    radar_range = 100000.0f;
    response = 1;
}

void ozControll::restore_settings() {
    window_x.restore();
    window_y.restore();
    draw_width.restore();
    draw_height.restore();
    draw_far.restore();
    draw_near.restore();
    draw_angle.restore();
    draw_stature.restore();
    draw_scale.restore();
    draw_busy.minimum = 0.0f;
    draw_busy.step = 0.01f;
    draw_busy.maximum = 1.0f;
    texture_limit.restore();
    focus_factor.restore();
    zoom.set_range(0.0f, 65535.0f);
    zoom.set(0.0f);
    eye.restore();
    gaze.restore();
    upper.restore();
    full_log.reset();
    game_log.reset();
    mission_log.reset();
    frame_log.reset();
    input_log_name.reset();
    input_log[0] = 0;
}

void ozControll::set_overlay_square(int32_t width, int32_t height) {
    const double w = width, h = height;
    if (w >= h) {
        screen_scale = float(h);
        screen_offset_x = float((w - h) * 0.5);
        screen_offset_y = 0.0f;
    } else {
        screen_scale = float(w);
        screen_offset_x = 0.0f;
        screen_offset_y = float((h - w) * 0.5);
    }
}

// ---- frame pacing ----

void ozControll::pace_frame() {
    const uint32_t now = now_ms();
    process_time = now - frame_stamp;
    const int64_t rest = 32 - int64_t(process_time);
    const double change = double(draw_busy.step) * 0.03125;
    if (rest > 0) {
        busy = float(double(busy) + change);
        if (draw_busy.maximum < busy) busy = draw_busy.maximum;
        sleep(uint32_t(rest));
    } else {
        busy = float(double(busy) - change);
        if (busy < draw_busy.minimum) busy = draw_busy.minimum;
    }
    frame_stamp = now_ms();
}

// ---- loading screen ----

ozResult ozControll::start_loading_screen(const char* text) {
    // A thread still drawing ends first: only one draws at a time.
    stop_loading_screen();
    // The trace has the main thread's start and stop of the screen around
    // the work it stands over (a mission's set-up, its set-down), whether
    // or not the thread came to draw before that work was done.
    loading_text_ = text ? text : "WAITING...";
    oz_sys_trace("loading_start %s", loading_text_);
    loading = 1;
    loading_draws_ = 0;
    loading_thread_ = std::make_unique<ozSysThread>();
    const char* shown = loading_text_;
    if (!loading_thread_->start([this, shown] { loading_screen_body(shown); })) {
        loading = 0;
        loading_thread_.reset();
        oz_sys_trace("loading_stop %s", loading_text_);
        return oz_unknown;
    }
    return oz_ok;
}

ozResult ozControll::stop_loading_screen() {
    {
        std::lock_guard<std::mutex> hold(loading_lock_);
        loading = 0;
    }
    loading_wake_.notify_all();
    if (loading_thread_) {
        loading_thread_->join();
        loading_thread_.reset();
        oz_sys_trace("loading_stop %s", loading_text_);
    }
    return oz_ok;
}

bool ozControll::loading_screen_running() const { return loading_thread_ && loading_thread_->running(); }

void ozControll::loading_screen_body(const char* shown) {
    uint32_t n = 0;
    while (loading.load() != 0) {
        const uintptr_t window = window_handle.load();
        if (window != 0) {
            // A triangle pulse: 0 up to 10 and down again, one second long.
            const uint32_t p = n % 20;
            const uint32_t level = p <= 10 ? p : 20 - p;
            const uint8_t grey = uint8_t(level * 255 / 10);
            ozSysWindow::current().draw_loading_text(window, shown, grey);
            ++loading_draws_;
            ++n;
        }
        // Wall-clock waiting: the engine clock belongs to the main thread.
        std::unique_lock<std::mutex> hold(loading_lock_);
        loading_wake_.wait_for(hold, std::chrono::milliseconds(50), [this] { return loading.load() == 0; });
    }
}
