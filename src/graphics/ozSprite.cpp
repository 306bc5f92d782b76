// Sprite layouts over shapes.
#include "graphics/ozSprite.h"

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozVisi";

// The area of a shape with at least `needed` vertices, or none.
template <class V>
V* area_of(ozShape<V>& shape, int32_t needed) {
    // Starts at zero because area() leaves the count untouched when it fails. Otherwise the call
    // allocates the vertices if they are not there yet.
    int32_t count = 0;
    V* area = shape.area(&count);
    return area && count >= needed ? area : nullptr;
}
}  // namespace

// Gives each block of six vertices white colour and the full texture square, leaving positions
// alone. Vertices after the last whole block keep their values: of 14, only 0 to 11 are written.
ozResult reset_quad_vertices(ozShape<ozVertexXyzColorUv>& shape) {
    int32_t count = 0;
    ozVertexXyzColorUv* v = shape.area(&count);
    if (!v || count == 0) {
        report_error(kSource, 64, "データが未設定");
        return oz_unknown;
    }
    // Two triangles per quad, 0-1-2 and 3-4-5, which share the diagonal from (1,0) to (0,1).
    static const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
    for (int32_t block = 0; block + 6 <= count; block += 6) {
        for (int k = 0; k < 6; ++k) {
            v[block + k].colour = 0xffffffffu;
            v[block + k].u = uv[k][0];
            v[block + k].v = uv[k][1];
        }
    }
    return oz_ok;
}

// Moves one of two opposite corners, vertex 0 or vertex 2, and drags neighbours 1 and 3 along so
// the quad stays an upright rectangle. With vertex 2 at (10,10), moving corner 0 to (2,3) puts
// vertex 1 at (10,3) and vertex 3 at (2,10). The neighbours take the colour of the latest call.
ozResult set_quad_rect(ozShape<ozVertexRhwColorUv>& shape, int32_t corner, const ozXyz& position, uint32_t colour,
                       float u, float v) {
    ozVertexRhwColorUv* q = area_of(shape, 4);
    if (!q) {
        report_error(kSource, 173, "頂点が未設定です");
        return oz_unknown;
    }
    if (corner == 0) {
        const ozVertexRhwColorUv one = q[1], three = q[3];
        shape.set_vertex(0, position, colour, u, v);
        shape.set_vertex(1, ozXyz(one.x, position.y, 0.0f), colour, one.u, v);
        shape.set_vertex(3, ozXyz(position.x, three.y, 0.0f), colour, u, three.v);
        return oz_ok;
    }
    if (corner == 1) {
        const ozVertexRhwColorUv one = q[1], three = q[3];
        shape.set_vertex(2, position, colour, u, v);
        shape.set_vertex(3, ozXyz(three.x, position.y, 0.0f), colour, three.u, v);
        shape.set_vertex(1, ozXyz(position.x, one.y, 0.0f), colour, u, one.v);
        return oz_ok;
    }
    report_errorf(kSource, 210, "index(%d)の異常", int(corner));
    return oz_unknown;
}

// Works like set_quad_rect on the outline's five vertices. The zeros passed as u and v have no
// field in this vertex type.
ozResult set_rim_corner(ozShape<ozVertexRhwColor>& shape, int32_t corner, const ozXyz& position, uint32_t colour) {
    ozVertexRhwColor* r = area_of(shape, 5);
    if (!r) {
        report_error(kSource, 105, "頂点が未設定です");
        return oz_unknown;
    }
    if (corner == 0) {
        const ozVertexRhwColor one = r[1], three = r[3];
        shape.set_vertex(0, position, colour, 0, 0);
        // Vertex 4 repeats vertex 0 to close the outline, so both must move together.
        shape.set_vertex(4, position, colour, 0, 0);
        shape.set_vertex(1, ozXyz(one.x, position.y, 0.0f), colour, 0, 0);
        shape.set_vertex(3, ozXyz(position.x, three.y, 0.0f), colour, 0, 0);
        return oz_ok;
    }
    if (corner == 1) {
        const ozVertexRhwColor one = r[1], three = r[3];
        shape.set_vertex(2, position, colour, 0, 0);
        shape.set_vertex(3, ozXyz(three.x, position.y, 0.0f), colour, 0, 0);
        shape.set_vertex(1, ozXyz(position.x, one.y, 0.0f), colour, 0, 0);
        return oz_ok;
    }
    report_errorf(kSource, 135, "index(%d)の異常", int(corner));
    return oz_unknown;
}

// Writes x, y and colour straight into the area and draws at once. Depth, rhw and texture
// coordinates stay as set earlier, and the result tells only whether four vertices were available.
ozResult set_quad_corners(ozShape<ozVertexRhwColorUv>& shape, float x0, float y0, float x1, float y1,
                          uint32_t colour) {
    ozVertexRhwColorUv* q = area_of(shape, 4);
    if (!q) {
        report_error(kSource, 263, "頂点が未設定です");
        return oz_unknown;
    }
    const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int k = 0; k < 4; ++k) {
        q[k].x = xy[k][0];
        q[k].y = xy[k][1];
        q[k].colour = colour;
    }
    shape.draw_all();
    return oz_ok;
}

ozResult set_quad_colour(ozShape<ozVertexRhwColorUv>& shape, uint32_t colour) {
    for (int k = 0; k < 4; ++k) shape.set_colour(k, colour);
    return oz_ok;
}

// Draws a square centred on (x, y), where (a, b) carries both half side and turn: the side is
// twice the length of (a, b). With a = 10 and b = 0 it is upright, 20 wide, and vertex 0 is the
// upper right corner, not the upper left as in set_quad_corners.
ozResult set_rotated_quad(ozShape<ozVertexRhwColorUv>& shape, float x, float y, float a, float b, uint32_t colour) {
    ozVertexRhwColorUv* q = area_of(shape, 4);
    if (!q) {
        report_error(kSource, 294, "頂点が未設定です");
        return oz_unknown;
    }
    const float xy[4][2] = {
        {x + a - b, y - a - b}, {x + a + b, y + a - b}, {x - a + b, y + a + b}, {x - a - b, y - a + b}};
    for (int k = 0; k < 4; ++k) {
        q[k].x = xy[k][0];
        q[k].y = xy[k][1];
        q[k].colour = colour;
    }
    shape.draw_all();
    return oz_ok;
}

ozResult draw_sprite(ozShape<ozVertexRhwColorUv>& shape) {
    shape.draw_all();
    return oz_ok;
}

// Draws the filled part of a fan, then outlines the remainder of its rim with lines.
ozResult draw_fan_rim(ozShape<ozVertexRhwColor>& shape) {
    ozSysDevice* device = g_canvas.device();
    if (!device) {
        report_error(kSource, 338, "canvasがNULL");
        return oz_unknown;
    }
    shape.draw_all();
    const int32_t filled = shape.primitives();
    const int32_t maximum = shape.maximum();
    const ozVertexRhwColor* v = shape.vertices();
    // A completely filled fan has no rim left to outline.
    if (v && filled >= 0 && filled < maximum) {
        // Needed even after draw_all, which returns without touching the device when no primitives
        // are filled.
        device->set_vertex_format(ozVertexRhwColor::format);
        // Fan triangle i uses vertices 0, i + 1 and i + 2, so the line starts at the last filled
        // rim vertex. With 3 of 8 filled, it runs from vertex 4 through five segments to vertex 9.
        device->draw_primitive_from(oz_pt_line_strip, uint32_t(maximum - filled), v + filled + 1,
                                    sizeof(ozVertexRhwColor));
    }
    return oz_ok;
}

ozResult rotate_vertices_2d(ozShape<ozVertexRhwColorUv>& shape, const ozRotateRecord& record) {
    int32_t count = 0;
    ozVertexRhwColorUv* v = shape.area(&count);
    // The record must describe exactly as many vertices as the shape has. Its points are needed
    // only beyond the centre, and points[0] is never read.
    if (!v || record.count != count || (count > 1 && !record.points)) return oz_ng;
    for (int32_t i = 0; i < count; ++i) {
        ozVertexRhwColorUv& out = v[i];
        if (i == 0) {
            out.x = record.centre_x;
            out.y = record.centre_y;
            out.u = 0.5f;
            out.v = record.centre_v;
            out.colour = record.centre_colour;
        } else {
            const double px = record.points[i].x, py = record.points[i].y;
            // Turns, then scales, then moves. With cosine 0, sine 1, scale 2 and centre (100, 50),
            // point (3, 0) lands at (100, 56).
            out.x = float((record.cosine * px - record.sine * py) * record.scale + record.centre_x);
            out.y = float((record.sine * px + record.cosine * py) * record.scale + record.centre_y);
            // Alternating u lets every fan triangle span the range between the two rim values.
            out.u = (i & 1) ? record.rim_u_odd : record.rim_u_even;
            out.v = record.rim_v;
            out.colour = record.rim_colour;
        }
        out.z = 0.0f;
        out.rhw = 1.0f;
    }
    return shape.draw_all();
}
