// The configuration object: settings of the game file, the status word, the
// clocks and the frame state that every component reads. The game shell
// reads its records; the engine below reads its fields.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/oz_Basic.h"
#include "foundation/oz_File.h"

class ozSysThread;
class ozMenuCell;

// ---------------------------------------------------------------------------
// Setting records of the game file. Each takes a line whose keyword is its
// own and whose fields are all there; a line with missing or unreadable
// fields is not taken and the setting keeps its value. The numeric ones
// read and assign like the plain number they hold.

// One whole number ("draw_width:\t%d\n").
class ozIntRecord : public ozStoreable, public virtual ozClass {
public:
    ozIntRecord(int32_t kind, const char* format, int32_t value)
        : ozClass(kind), format_(format), value_(value), default_(value) {}
    ozIntRecord(const ozIntRecord&) = delete;

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle);

    int32_t get() const { return value_; }
    void set(int32_t value) { value_ = value; }
    operator int32_t() const { return value_; }
    ozIntRecord& operator=(int32_t value) {
        value_ = value;
        return *this;
    }
    void restore() { value_ = default_; }

private:
    const char* format_;
    int32_t value_;
    int32_t default_;
};

// One float ("draw_far:\t%f\n").
class ozFloatRecord : public ozStoreable, public virtual ozClass {
public:
    ozFloatRecord(int32_t kind, const char* format, float value)
        : ozClass(kind), format_(format), value_(value), default_(value) {}
    ozFloatRecord(const ozFloatRecord&) = delete;

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle);

    float get() const { return value_; }
    void set(float value) { value_ = value; }
    operator float() const { return value_; }
    ozFloatRecord& operator=(float value) {
        value_ = value;
        return *this;
    }
    void restore() { value_ = default_; }

private:
    const char* format_;
    float value_;
    float default_;
};

// Three floats ("eye:\t%f %f %f\n"); a vector of the engine.
class ozXyzRecord : public ozXyz, public virtual ozClass {
public:
    ozXyzRecord(int32_t kind, const char* format, float ax, float ay, float az)
        : ozClass(kind), ozXyz(ax, ay, az), format_(format), default_(ax, ay, az) {}
    ozXyzRecord(const ozXyzRecord&) = delete;
    ozXyzRecord& operator=(const ozXyz& other) {
        assign(other);
        return *this;
    }

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle);
    void restore() { assign(default_); }

private:
    const char* format_;
    ozXyz default_;
};

// The range of the adaptive load value ("draw_busy:\t%f %f %f\n"): the
// minimum, the step and the maximum.
class ozDrawBusy : public ozStoreable, public virtual ozClass {
public:
    ozDrawBusy() : ozClass(ozk_draw_busy) {}
    ozDrawBusy(const ozDrawBusy&) = delete;

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle);

    float minimum = 0.0f;
    float step = 0.01f;
    float maximum = 1.0f;
};

// The zoom: a bounded float written as low, value, high
// ("zoom: %f %f %f\n").
class ozZoom : public ozTripleValue, public virtual ozClass {
public:
    ozZoom() : ozClass(ozk_zoom) {}
    ozZoom(const ozZoom&) = delete;

    const char* format(int index) override;
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle) override;
};

// A name record with a keyword of its own ("game_log:\t%s\n"): a name of at
// most 64 bytes, set once.
class ozNameRecord : public ozName {
public:
    ozNameRecord(int32_t kind, const char* format) : ozClass(kind), format_(format) {}
    ozNameRecord(const ozNameRecord&) = delete;
    const char* format(int index) override;
    // The text, or null when unset (no report).
    const char* or_none() const { return is_set() ? text() : nullptr; }

private:
    const char* format_;
};

// The option words of a mission ("@on", "@off" or "@auto"), copied from the
// menu's options when a mission starts.
struct ozControllOptions {
    uint32_t hat_switch = oz_off;
    uint32_t alarm = oz_on;
    // "@audio": segments play only while it is "@on".
    uint32_t audio = oz_on;
    uint32_t burst = oz_on;
    uint32_t sun = oz_on;
    uint32_t cloud = oz_auto;
    uint32_t flame = oz_on;
    uint32_t smoke = oz_on;
    uint32_t trail = oz_on;
    // "@vertex_buffer": while "@off", shapes draw from memory only.
    uint32_t vertex_buffer = oz_on;
};

class ozControll : public virtual ozClass {
public:
    ozControll();   // raises the timer resolution
    ~ozControll();  // restores it, after the loading screen stopped
    ozControll(const ozControll&) = delete;
    ozControll& operator=(const ozControll&) = delete;

    static void sleep(uint32_t ms);
    static uint32_t now_ms();
    // The time since the start mark that the world ran: the clock stands
    // while the pause counter is raised or the device is lost.
    uint32_t elapsed_ms() const { return (clock_held_ ? hold_mark_ : now_ms()) - start_mark; }
    uint32_t mission_time() const { return elapsed_ms() + start_offset; }
    uint32_t process_ms() const { return process_time; }
    // Sets the start mark and the other clock marks to now.
    void reset_clock(uint32_t start_offset);
    // Sleeps the rest of the 32 ms frame since the last frame mark and moves
    // the load value one step within the draw_busy range: up when time was
    // left, down when the frame overran.
    void pace_frame();

    void pause() {
        ++pause_counter;
        hold_clock();
    }
    void resume() {
        pause_counter = 0;
        hold_clock();
    }
    // Lowers the pause counter by one; false when it was not raised.
    bool release_pause() {
        if (pause_counter <= 0) return false;
        --pause_counter;
        hold_clock();
        return true;
    }
    int32_t pause_count() const { return pause_counter; }
    // The device is lost (1) or back (0).
    void set_minimised(uint32_t lost) {
        minimised = lost;
        hold_clock();
    }

    // The run-time words at their defaults.
    void defaults();
    // The game-file settings at their defaults, the log names unset.
    void restore_settings();
    // The overlay square from the back-buffer size.
    void set_overlay_square(int32_t width, int32_t height);

    // The loading screen: a thread draws the pulsing text on the game window
    // (once it exists) until it is stopped. Start answers 0, or "@unknown"
    // when no thread could be had; stop waits for the thread to end. Both
    // are the main thread's, and each has its line in the trace.
    ozResult start_loading_screen(const char* text);
    ozResult stop_loading_screen();
    bool loading_screen_running() const;
    // The number of texts the loading screen has drawn since it started.
    uint32_t loading_draws() const { return loading_draws_.load(); }

    // The process and window handles; the draw object writes them when it
    // creates the window. The loading-screen thread reads the window word.
    uintptr_t instance_handle = 0;
    uintptr_t previous_instance = 0;
    std::atomic<uintptr_t> window_handle{0};

    // Window, drawing and camera settings of the game file.
    ozIntRecord window_x{ozk_window_x, "window_x: %d\n", 0};
    ozIntRecord window_y{ozk_window_y, "window_y: %d\n", 0};
    ozIntRecord draw_width{ozk_draw_width, "draw_width:\t%d\n", 800};
    ozIntRecord draw_height{ozk_draw_height, "draw_height:\t%d\n", 600};
    ozFloatRecord draw_far{ozk_draw_far, "draw_far:\t%f\n", 100000.0f};
    ozFloatRecord draw_near{ozk_draw_near, "draw_near:\t%f\n", 1.3f};
    ozFloatRecord draw_angle{ozk_draw_angle, "draw_angle:\t%f\n", 2.0f};
    ozFloatRecord draw_stature{ozk_draw_stature, "draw_stature:\t%f\n", 10.0f};
    ozFloatRecord draw_scale{ozk_draw_scale, "draw_scale:\t%f\n", 1.0f};
    ozDrawBusy draw_busy;
    ozIntRecord texture_limit{ozk_texture_limit, "texture_limit:\t%d\n", 64};
    ozXyzRecord focus_factor{ozk_focus_factor, "focus_factor: %f %f %f\n", 1.4f, 2.0f, 1.0f};
    ozZoom zoom;
    ozXyzRecord eye{ozk_eye, "eye:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozXyzRecord gaze{ozk_gaze, "gaze:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};
    ozXyzRecord upper{ozk_upper, "upper:\t%f %f %f\n", 0.0f, 0.0f, 0.0f};

    // The shift, control and alt bytes: 255 while either key of the pair is
    // down, else 0; the keyboard writes them every frame.
    struct Modifiers {
        uint8_t shift = 0;
        uint8_t control = 0;
        uint8_t alt = 0;
    } modifiers;

    // The overlay square: the centred square of the window that screen-space
    // shapes are laid out in. A unit-square point (x, y) lands on
    // (x * screen_scale + screen_offset_x, y * screen_scale + screen_offset_y).
    float screen_scale = 1.0f;
    float screen_offset_x = 0.0f;
    float screen_offset_y = 0.0f;

    // The look-around view.
    int32_t hat_code = 0;
    float longitude = 0.0f;
    float latitude = 0.0f;

    // Log file names of the game file.
    ozNameRecord full_log{ozk_full_log, "full_log:\t%s\n"};
    ozNameRecord game_log{ozk_game_log, "game_log:\t%s\n"};
    ozNameRecord mission_log{ozk_mission_log, "mission_log:\t%s\n"};
    ozNameRecord frame_log{ozk_frame_log, "frame_log:\t%s\n"};
    ozNameRecord input_log_name{ozk_input_log, "input_log:\t%s\n"};
    // The input log's file name for the input layer, copied from its record
    // when the logs are routed; empty when unset.
    char input_log[64] = {};

    ozOver over;

    int32_t next_subject = 1;
    uint32_t target_word = 0;
    // Mission frames, advanced once per frame by the game loop.
    int32_t frame_counter = 0;
    // Clock: the start mark, the last frame mark, the process time of the
    // last frame and the start offset, in milliseconds.
    uint32_t start_mark = 0;
    uint32_t frame_stamp = 0;
    uint32_t process_time = 0;
    uint32_t start_offset = 0;
    // Non-zero while the loading screen is to be drawn.
    std::atomic<uint32_t> loading{0};
    // The adaptive load value, kept within the draw_busy range.
    float busy = 1.0f;
    int32_t orbit_counter = 0;
    float field_ceiling = 0.0f;
    int32_t weapon_load_factor = 10;
    // The rounds or missiles of a station of `count`: count x the weapon
    // load factor, kept within 32 bits.
    int32_t weapon_load(int32_t count) const { return oz_clamp32(int64_t(count) * int64_t(weapon_load_factor)); }
    // 1 while the drawing device is lost (the window minimised).
    uint32_t minimised = 0;
    // The blink phase: the frame counter's bit 2, taken before the count
    // advances.
    uint32_t blink = 0;
    int32_t pause_counter = 0;
    uint32_t difficulty = oz_rookie;
    ozControllOptions options;
    // The menu cell of the chosen radar range and its value.
    ozMenuCell* radar_cell = nullptr;
    float radar_range = 100000.0f;
    int32_t response = 1;

private:
    void loading_screen_body(const char* shown);
    // Stops the clock when the world stands (a raised pause counter, a lost
    // device) and lets it go on from where it stood when the world runs
    // again.
    void hold_clock();

    bool clock_held_ = false;
    uint32_t hold_mark_ = 0;

    // The text the loading screen shows (a default for none).
    const char* loading_text_ = "WAITING...";
    std::unique_ptr<ozSysThread> loading_thread_;
    std::mutex loading_lock_;
    std::condition_variable loading_wake_;
    std::atomic<uint32_t> loading_draws_{0};
};
