// Where the OpenGL device keeps the vertices of its vertex buffers
// (platform-internal): one buffer object per vertex size holds every buffer
// of that size, each vertex once, and a buffer's draws read it through a
// list of indices. Draws of several buffers in the same states can then go
// to the driver as one draw, and a vertex shared by six triangles is
// transformed once instead of six times.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "platform/sdl/ozSdlGl.h"

// A buffer's place in an arena: its first vertex there, the number of its
// distinct vertices, and one index per vertex of the buffer into the arena.
struct ozGlPlace {
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<uint32_t> indices;
    // Every vertex has this diffuse colour (0xAARRGGBB) when `one_colour`:
    // the draw gives the colour once instead of interpolating it.
    bool one_colour = false;
    uint32_t colour = 0;
};

// The distinct vertices of `count` vertices of `stride` bytes, in the order
// they first come, and for each vertex its number among them. When the
// vertices carry a colour at `colour_offset` (not negative) and every one
// is the same, `place->one_colour` says so.
void oz_gl_distinct_vertices(const uint8_t* vertices, uint32_t count, uint32_t stride, int colour_offset,
                             std::vector<uint8_t>* distinct, ozGlPlace* place);

class ozGlArena {
public:
    ozGlArena(const ozGl& gl, uint32_t stride) : gl_(gl), stride_(stride) {}
    // The buffer object goes with the context; `release` gives it up first.
    void release();
    ozGlArena(const ozGlArena&) = delete;
    ozGlArena& operator=(const ozGlArena&) = delete;

    // Stores `count` vertices and turns the place's indices (numbers among
    // them) into indices of the arena. False when the driver has no room;
    // the place is then empty.
    bool store(const uint8_t* vertices, uint32_t count, ozGlPlace* place);
    // Gives a place's vertices up.
    void forget(ozGlPlace* place);
    GLuint name() const { return name_; }
    uint32_t stride() const { return stride_; }

private:
    bool grow(uint32_t at_least);

    const ozGl& gl_;
    uint32_t stride_;
    GLuint name_ = 0;
    uint32_t capacity_ = 0;      // vertices
    std::vector<uint8_t> copy_;  // what the buffer object holds
    std::map<uint32_t, uint32_t> free_;  // first vertex -> count of a free run
};
