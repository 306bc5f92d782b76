// Shapes: blocks of vertices of one vertex type drawn as one primitive type.
//
// A shape kind (387 .. 406) fixes the vertex type, the primitive type and a
// layout row of eight words: how many corners a visible takes from each
// surface of a geometry, the vertex and primitive counts for n elements,
// whether entering copies the vertices into a device vertex buffer, whether
// the kind is screen-space (laid out in the unit square the configuration's
// screen scale maps onto the window) and whether advancing a visible moves
// its vertices or shows a fraction of its primitives.
//
// A shape owns its vertex area (allocated on first need) and draws through
// its brush, which holds the draw data and, for the kinds that ask for one,
// a managed vertex buffer. Brushes register with the easel: a lost device
// drops their buffers and the recovery makes them again from the areas.
//
//   ozFill fill(2);                                   // two coloured triangles
//   fill.set_vertex(0, ozXyz(0, 0, 0), 0xffff0000, 0, 0);
//   ...
//   fill.enter();                                      // vertex buffer made
//   fill.draw_all();
//   fill.leave();                                      // buffer and area gone
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozMath.h"
#include "graphics/ozDraw.h"

// ---- vertex types ----

struct ozVertexXyzColorUv {
    static constexpr ozSysVertexFormat format = oz_vf_xyz | oz_vf_diffuse | oz_vf_tex1;
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct ozVertexRhwColor {
    static constexpr ozSysVertexFormat format = oz_vf_xyzrhw | oz_vf_diffuse;
    float x, y, z, rhw;
    uint32_t colour;
};
struct ozVertexXyzUv {
    static constexpr ozSysVertexFormat format = oz_vf_xyz | oz_vf_tex1;
    float x, y, z, u, v;
};
struct ozVertexRhwColorUv {
    static constexpr ozSysVertexFormat format = oz_vf_xyzrhw | oz_vf_diffuse | oz_vf_tex1;
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
struct ozVertexXyzColor {
    static constexpr ozSysVertexFormat format = oz_vf_xyz | oz_vf_diffuse;
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(ozVertexXyzColorUv) == 24 && sizeof(ozVertexRhwColor) == 20 && sizeof(ozVertexXyzUv) == 20 &&
              sizeof(ozVertexRhwColorUv) == 28 && sizeof(ozVertexXyzColor) == 16);

// ---- layout rules ----

constexpr int32_t oz_shape_first = ozk_shape0;  // 387
constexpr int32_t oz_shape_end = ozk_shape1;    // 407, not a shape kind

// The owner of the layout table: the empty base of every shape, essence and
// visible. The first one built fills the table with the default rows.
class ozShapeRule : public virtual ozClass {
public:
    ozShapeRule() : ozClass(ozk_shape_rule) { fill_rules(); }

    // A kind outside 387 .. 406 reads as an empty row.
    static int32_t vertex_count(int32_t kind, int32_t n);
    static int32_t primitive_count(int32_t kind, int32_t n);
    static int32_t vertices_per_element(int32_t kind);
    static int32_t uses_vertex_buffer(int32_t kind);
    static int32_t screen_scaled(int32_t kind);
    static int32_t placement_motion(int32_t kind);
    // The device primitive type of a kind; 0, reported, for a kind without one.
    static uint32_t primitive_type(int32_t kind);
    // The shape kind of a flag word's shape nibble (bits 0x0f000000).
    static int32_t shape_kind(uint32_t flags);
    // The live row of a kind (eight words), or none outside the range.
    static const int32_t* row(int32_t kind);

private:
    static void fill_rules();
};

// The unit-square coordinates of screen-space kinds onto the window.
float screen_scale_x(float x);
float screen_scale_y(float y);
inline float screen_scale_z(float z) { return z; }

// ---- brush ----

// The drawing half of a shape: primitive type, primitive limit, the vertex
// data and, when the kind asks for it, a vertex buffer with a copy of them.
class ozBrush : public ozPaint {
public:
    ozBrush(ozRestoreFunction restore, uint32_t stride, ozSysVertexFormat format);
    ~ozBrush();
    ozBrush(const ozBrush&) = delete;
    ozBrush& operator=(const ozBrush&) = delete;

    void reset();
    void setdown();
    ozResult leave();
    // Draw data without a buffer; type 0 takes none ("@ng").
    ozResult set(uint32_t type, int32_t maximum, void* data);
    // Draw data with a vertex buffer of `total` vertices.
    ozResult enter(uint32_t type, int32_t maximum, void* data, int32_t total);
    ozResult create_buffer();
    ozResult release_buffer();
    // Copies the data into an existing buffer again.
    ozResult refresh_buffer();
    // `count` primitives from vertex `offset` on.
    ozResult draw_range(int32_t offset, int32_t count);

    uint32_t primitive_kind() const { return primitive_type_; }
    int32_t maximum() const { return maximum_; }
    const void* data() const { return data_; }
    int32_t vertex_total() const { return vertex_total_; }
    ozSysVertexBuffer* vertex_buffer() const { return vertex_buffer_; }
    uint32_t stride() const { return stride_; }
    ozSysVertexFormat vertex_format() const { return format_; }

    // Around the vertices of a world triangle list in a vertex buffer: the
    // centre of their box and the least distance from it to any of the
    // triangles' planes, when that is more than nothing (the centre lies
    // inside, as it does in a sky around its viewer).
    struct Enclosure {
        bool valid = false;
        double centre[3] = {};
        double inner = 0.0;
    };
    const Enclosure& enclosure() const { return enclosure_; }
    // Whether a draw of the buffer would give nothing but the fog's colour
    // (which goes to `fog_colour`): it encloses the eye, the fog is on, the
    // draw opaque and every point of it in view lies beyond the fog's end.
    bool in_full_fog(uint32_t* fog_colour) const;

private:
    void measure_enclosure();

    ozRestoreFunction restore_;
    uint32_t stride_;
    ozSysVertexFormat format_;
    uint32_t primitive_type_ = 0;
    int32_t maximum_ = 0;
    void* data_ = nullptr;
    int32_t vertex_total_ = 0;
    ozSysVertexBuffer* vertex_buffer_ = nullptr;
    Enclosure enclosure_;
};

// ---- shape ----

template <class V>
class ozShape : public ozShapeRule, public ozBrush {
public:
    using Vertex = V;

    ozShape(int32_t kind, int32_t n) : ozClass(ozk_shape0), ozBrush(full, sizeof(V), V::format) { build(kind, n); }
    ~ozShape() { setdown(); }
    ozShape(const ozShape&) = delete;
    ozShape& operator=(const ozShape&) = delete;

    void reset() {
        kind_ = 1;
        count_ = 0;
        vertices_ = nullptr;
        primitives_ = 0;
    }
    void setdown() {
        free_data();
        reset();
    }
    ozResult alloc_area();
    void free_data();
    // The area (allocated when needed) and its vertex count; null, count
    // untouched, when it cannot be had.
    V* area(int32_t* count);
    // Vertex i, or none outside the area.
    V* vertex(int32_t i);
    int32_t count_vertices() const { return vertex_count(kind_, count_); }
    int32_t count_primitives() const { return primitive_count(kind_, count_); }

    // Hands the vertices to the brush, with a vertex buffer when asked.
    ozResult update(int32_t use_buffer);
    ozResult enter() { return update(uses_vertex_buffer(kind_)); }
    ozResult leave() {
        const ozResult r = ozBrush::leave();
        if (r != oz_ok) return r;
        free_data();
        return oz_ok;
    }
    ozResult draw_range(int32_t offset, int32_t n) { return n == 0 ? oz_ok : ozBrush::draw_range(offset, n); }
    ozResult draw_all() { return draw_range(0, primitives_); }
    void set_fraction(float f);
    void set_fraction_even(float f);
    // Moves every vertex by the matrix's translation in x and y.
    void translate_xy(const ozDrawMatrix& matrix);

    ozResult set_vertex(int32_t i, const ozXyz& position, uint32_t colour, float u, float v);
    ozResult set_vertex_scaled(int32_t i, const ozXyz& position, uint32_t colour, float u, float v);
    ozResult set_colour(int32_t i, uint32_t colour);
    ozResult set_uv(int32_t i, float u, float v);
    ozResult set_point(int32_t i, const ozXyz& point, uint32_t colour);

    int32_t shape_kind_of() const { return kind_; }
    int32_t count() const { return count_; }
    int32_t primitives() const { return primitives_; }
    void set_primitives(int32_t n) { primitives_ = n; }
    V* vertices() const { return vertices_; }

    // The easel's restore function of this vertex type.
    static ozResult full(void* brush, int32_t mode);

private:
    void build(int32_t kind, int32_t n);
    int32_t kind_ = 1;
    int32_t count_ = 0;
    V* vertices_ = nullptr;
    int32_t primitives_ = 0;
};

extern template class ozShape<ozVertexXyzColorUv>;
extern template class ozShape<ozVertexRhwColor>;
extern template class ozShape<ozVertexXyzUv>;
extern template class ozShape<ozVertexRhwColorUv>;
extern template class ozShape<ozVertexXyzColor>;

// ---- the kind classes ----

#define OZ_SHAPE_CLASS(Name, Vertex, Kind)                                                        \
    class Name : public ozShape<Vertex> {                                                         \
    public:                                                                                        \
        explicit Name(int32_t n) : ozClass(Kind), ozShape<Vertex>(Kind, n) {}      \
    }

OZ_SHAPE_CLASS(ozFiber, ozVertexRhwColor, ozk_fiber);
OZ_SHAPE_CLASS(ozStair, ozVertexXyzColorUv, ozk_stair);
OZ_SHAPE_CLASS(ozCage, ozVertexXyzColorUv, ozk_cage);
OZ_SHAPE_CLASS(ozFill, ozVertexXyzColor, ozk_fill);
OZ_SHAPE_CLASS(ozPolyhedron, ozVertexXyzColorUv, ozk_polyhedron);
OZ_SHAPE_CLASS(ozDomino, ozVertexXyzColorUv, ozk_domino);
OZ_SHAPE_CLASS(ozStrip, ozVertexXyzUv, ozk_strip);
OZ_SHAPE_CLASS(ozArc, ozVertexRhwColor, ozk_arc);
OZ_SHAPE_CLASS(ozFan, ozVertexRhwColor, ozk_fan);
OZ_SHAPE_CLASS(ozShell, ozVertexRhwColor, ozk_shell);
#undef OZ_SHAPE_CLASS

// A closed rectangle outline of five vertices.
class ozRim : public ozShape<ozVertexRhwColor> {
public:
    ozRim() : ozClass(ozk_rim), ozShape<ozVertexRhwColor>(ozk_rim, 2) {}
};
// One screen triangle.
class ozTriangle : public ozShape<ozVertexRhwColor> {
public:
    ozTriangle() : ozClass(ozk_triangle), ozShape<ozVertexRhwColor>(ozk_triangle, 1) {}
};
// One screen quad as a fan of four vertices; with a count, that many
// screen triangles (the panel layout).
class ozRectangle : public ozShape<ozVertexRhwColorUv> {
public:
    ozRectangle() : ozClass(ozk_rectangle), ozShape<ozVertexRhwColorUv>(ozk_rectangle, 1) {}
    explicit ozRectangle(int32_t n)
        : ozClass(ozk_rectangle), ozShape<ozVertexRhwColorUv>(ozk_panel, n) {}
};
// A textured screen fan (the sun's disc).
class ozDisc : public ozShape<ozVertexRhwColorUv> {
public:
    explicit ozDisc(int32_t n) : ozClass(ozk_disc), ozShape<ozVertexRhwColorUv>(ozk_fan, n) {}
};
