// Small fixed layouts over shapes: quads of two triangles, rectangles and
// rectangle outlines from two corners, filled screen rectangles, a fan shown
// partly filled with the rest of its rim as a line, and a rotated, scaled
// fan.
#pragma once
#include <cstdint>

#include "graphics/ozShape.h"

// Every whole block of six vertices from the start becomes a white quad of
// two triangles with the texture corners (0,0) (1,0) (0,1) (1,1) (0,1)
// (1,0); positions stay.
ozResult reset_quad_vertices(ozShape<ozVertexXyzColorUv>& shape);

// Corner 0 (A) or 1 (B) of a one-quad rectangle (fan order A, (Bx, Ay), B,
// (Ax, By)), with the texture corners to match.
ozResult set_quad_rect(ozShape<ozVertexRhwColorUv>& shape, int32_t corner, const ozXyz& position, uint32_t colour,
                       float u, float v);
// Corner 0 or 1 of a five-vertex rectangle outline that closes on itself.
ozResult set_rim_corner(ozShape<ozVertexRhwColor>& shape, int32_t corner, const ozXyz& position, uint32_t colour);

// Fills the screen rectangle (x0, y0) - (x1, y1) in the colour and draws it.
ozResult set_quad_corners(ozShape<ozVertexRhwColorUv>& shape, float x0, float y0, float x1, float y1,
                          uint32_t colour);
// The colour of the four corners of a quad; 0.
ozResult set_quad_colour(ozShape<ozVertexRhwColorUv>& shape, uint32_t colour);
// A square about (x, y) with edges (2b, 2a) and (-2a, 2b), drawn; 0.
ozResult set_rotated_quad(ozShape<ozVertexRhwColorUv>& shape, float x, float y, float a, float b, uint32_t colour);

// Draws a rectangle's quad; 0 whatever the draw answered.
ozResult draw_sprite(ozShape<ozVertexRhwColorUv>& shape);
// The filled part of a fan, then the rest of its rim as a line strip; 0.
ozResult draw_fan_rim(ozShape<ozVertexRhwColor>& shape);

// A fan turned and scaled about a centre: vertex 0 the centre, vertex i the
// rotated point i.
struct ozRotateRecord {
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    int32_t count = 0;
    const ozXyz* points = nullptr;
    float scale = 1.0f;
    float sine = 0.0f;
    float cosine = 1.0f;
    float centre_v = 0.0f;
    float rim_v = 0.0f;
    // u of the odd and the even rim points (the centre's is 0.5).
    float rim_u_odd = 0.0f;
    float rim_u_even = 1.0f;
    uint32_t centre_colour = 0xffffffffu;
    uint32_t rim_colour = 0xffffffffu;
};
ozResult rotate_vertices_2d(ozShape<ozVertexRhwColorUv>& shape, const ozRotateRecord& record);
