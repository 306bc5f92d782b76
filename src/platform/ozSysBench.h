// The plain drawing loop that benchmarks measure the engine's drawing
// against: its own offscreen context and frame buffer of the same size, one
// mesh of vertices with position, colour and texture coordinates, one
// texture, and per object one model matrix and one draw, with nothing
// between the loop and the driver. Same conventions as the device: row
// vectors, depth 0 .. 1, pixel centres on whole coordinates, counter-
// clockwise faces culled.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/ozSysDevice.h"

class ozSysPlainLoop {
public:
    virtual ~ozSysPlainLoop() = default;
    // Null when no context can be had.
    static std::unique_ptr<ozSysPlainLoop> create(uint32_t width, uint32_t height);

    // Vertices of 24 bytes: x, y, z, colour 0xAARRGGBB, u, v.
    virtual bool set_mesh(const void* vertices, uint32_t count) = 0;
    // Pixels 0xAARRGGBB, top row first.
    virtual bool set_texture(const uint32_t* pixels, uint32_t width, uint32_t height) = 0;
    // One frame: clear, every object's model x view drawn with the
    // projection, the picture copied to the loop's hidden window and
    // swapped like any frame, then read back.
    virtual void frame(const ozSysMatrix* models, uint32_t objects, const ozSysMatrix& view,
                       const ozSysMatrix& projection) = 0;
    // The pixel at (x, y) of the last frame (top-left origin).
    virtual uint32_t pixel(uint32_t x, uint32_t y) const = 0;
};
