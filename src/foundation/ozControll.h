// The configuration object: settings of the game file, the status word, the
// clocks and the frame state that every component reads. The game shell
// reads its records; the engine below reads its fields.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/oz_Basic.h"
#include "foundation/oz_File.h"

// The option words of a mission ("@on", "@off" or "@auto"), copied from the
// menu's options when a mission starts.
struct ozControllOptions {
    // "@audio": segments play only while it is "@on".
    uint32_t audio = oz_on;
    // "@vertex_buffer": while "@off", shapes draw from memory only.
    uint32_t vertex_buffer = oz_on;
};

class ozControll : public virtual ozClass {
public:
    ozControll();   // raises the timer resolution
    ~ozControll();  // restores it
    ozControll(const ozControll&) = delete;
    ozControll& operator=(const ozControll&) = delete;

    static void sleep(uint32_t ms);
    static uint32_t now_ms();
    uint32_t elapsed_ms() const { return now_ms() - start_mark; }
    uint32_t process_ms() const { return process_time; }
    // Sets the start mark and the other clock marks to now.
    void reset_clock(uint32_t start_offset);

    // The process and window handles; the draw object writes them when it
    // creates the window. The loading-screen thread reads the window word.
    uintptr_t instance_handle = 0;
    uintptr_t previous_instance = 0;
    std::atomic<uintptr_t> window_handle{0};

    // Window, drawing and camera settings of the game file.
    int32_t window_x = 0;
    int32_t window_y = 0;
    int32_t draw_width = 800;
    int32_t draw_height = 600;
    float draw_far = 100000.0f;
    float draw_near = 1.3f;
    float draw_angle = 2.0f;
    float draw_scale = 1.0f;
    ozXyz eye;
    ozXyz gaze;
    ozXyz upper;
    // "texture_limit:\t%d\n": how many textures may be loaded at once.
    int32_t texture_limit = 64;

    // The centred square of the window that screen-space shapes are laid
    // out in: a unit-square point (x, y) lands on (x * screen_scale +
    // screen_offset_x, y * screen_scale + screen_offset_y).
    float screen_scale = 1.0f;
    float screen_offset_x = 0.0f;
    float screen_offset_y = 0.0f;

    // The blink phase: the frame counter's bit 2, taken before the count
    // advances.
    uint32_t blink = 0;

    // 1 while the drawing device is lost (the window minimised).
    uint32_t minimised = 0;

    // Mission frames, advanced once per frame by the game loop.
    int32_t frame_counter = 0;
    // The shift, control and alt bytes: 255 while either key of the pair is
    // down, else 0; the keyboard writes them every frame.
    struct Modifiers {
        uint8_t shift = 0;
        uint8_t control = 0;
        uint8_t alt = 0;
    } modifiers;
    // The input log's file name from the game file; empty when unset.
    char input_log[64] = {};

    ozOver over;
    uint32_t start_mark = 0;
    uint32_t frame_stamp = 0;
    uint32_t process_time = 0;
    uint32_t start_offset = 0;
    ozControllOptions options;
};
