// The plain drawing loop that benchmarks measure the engine's drawing
// against: its own offscreen context and frame buffer of the same size, one
// mesh of vertices with position, colour and texture coordinates, one
// texture, and per object one model matrix and one draw, with nothing
// between the loop and the driver. The mesh may instead be drawn in runs,
// each with a texture of its own and blended or not, as a frame of the
// engine's layers binds its textures and states. Same conventions as the device: row
// vectors, depth 0 .. 1, pixel centres on whole coordinates, counter-
// clockwise faces culled.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ozSysDevice.h"

// A run of the plain loop's mesh: `count` vertices from `first`, with the
// texture of that number (0 for none, else as add_texture answered), alpha
// blended over what is drawn without writing depth, or opaque.
struct ozSysPlainRun {
    uint32_t first = 0, count = 0;
    uint32_t texture = 0;
    bool blend = false;
};

class ozSysPlainLoop {
public:
    virtual ~ozSysPlainLoop() = default;
    // Null when no context can be had. The window is hidden unless `shown`
    // (a shown window costs more to present on a screen).
    static std::unique_ptr<ozSysPlainLoop> create(uint32_t width, uint32_t height, bool shown = false);

    // Vertices of 24 bytes: x, y, z, colour 0xAARRGGBB, u, v.
    virtual bool set_mesh(const void* vertices, uint32_t count) = 0;
    // Pixels 0xAARRGGBB, top row first.
    virtual bool set_texture(const uint32_t* pixels, uint32_t width, uint32_t height) = 0;
    // A texture of the runs, pixels as for set_texture: its number, 0 when
    // it cannot be made.
    virtual uint32_t add_texture(const uint32_t* pixels, uint32_t width, uint32_t height) = 0;
    // The runs every object is drawn in from now on (none: the whole mesh
    // with the texture of set_texture).
    virtual void set_runs(const ozSysPlainRun* runs, uint32_t count) = 0;
    // One frame: clear, every object's model x view drawn with the
    // projection, the picture copied to the loop's hidden window and
    // swapped like any frame, then read back.
    virtual void frame(const ozSysMatrix* models, uint32_t objects, const ozSysMatrix& view,
                       const ozSysMatrix& projection) = 0;
    // The pixel at (x, y) of the last frame (top-left origin).
    virtual uint32_t pixel(uint32_t x, uint32_t y) const = 0;

    // The least a frame can be: the loop's window cleared in colour and
    // depth, and swapped. The context stays on the window between frames.
    // With `finish`, the call returns when the picture is drawn.
    virtual void empty_frame(bool finish) = 0;
};

// Told at the start of every frame of the game loop (every message peek of
// the event pump) with the frame's number, on the main thread: the frame
// benchmark times the game's frames by it. An empty function stops it.
using ozSysFrameObserver = std::function<void(uint32_t frame)>;
void oz_sys_set_frame_observer(ozSysFrameObserver observer);

// While on, every present of the drawing device returns only when the
// picture is drawn. A driver may otherwise put the drawing off, or drop it
// when nobody is shown the picture (the offscreen driver); the benchmark
// turns this on to see what the pictures themselves cost.
void oz_sys_finish_frames(bool on);

// Adds one line in the form of OZ_SCRIPT's lines while the game runs, with
// or without a script file: the frame benchmark steers the menu as a player
// who looks where to click. False when the line cannot be read (a joystick
// line when the script attached no joystick).
bool oz_sys_script_add(const char* line);
