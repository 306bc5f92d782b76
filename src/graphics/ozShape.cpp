// Shape kinds and their layout rows, the brush with its vertex buffer, and
// the shape over the five vertex types.
#include "graphics/ozShape.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/ozGlobal.h"

namespace {
// Works out how many vertices and primitives a shape kind needs, keeps the vertex array and draws
// it. The rule table turns a kind and an element count into sizes, ozShape allocates its array by
// them on first use, and update hands array and sizes to the ozBrush base, which draws from that
// memory or from a vertex buffer copied from it. fill_rules must have run before shapes are sized,
// since an unfilled table gives zero for every count. The easel calls full to drop the buffer and
// to make it again from the array. For large triangle lists around the viewer the brush can also
// prove that fog hides them and skip the draw.
const char kShape[] = "inc\\ozShape";
const char kDraw[] = "inc\\ozDraw";

constexpr int kRows = oz_shape_end - oz_shape_first;  // 20

// The words of a row are: 0 the vertices per element, 1 and 2 the factor and base of the vertex
// count, 3 and 4 the same for the primitive count, 5 whether a vertex buffer is used, 6 whether
// positions are screen scaled, 7 the placement motion.
int32_t g_rules[kRows][8] = {};
bool g_rules_pending = true;

struct DefaultRow {
    int32_t kind;
    int32_t words[8];
};
// Kinds without a row here (387, 402, 404 and 405) keep zeros and so have no vertices. A factor of
// 0 makes the size fixed: a rim has 5 vertices and 4 lines whatever its count. A strip of 5
// elements has 10 vertices and 2 x 5 - 2 = 8 triangles.
const DefaultRow kDefaults[16] = {
    {ozk_fiber, {2, 2, 0, 1, 0, 0, 1, 0}},     {ozk_stair, {2, 2, 0, 1, 0, 1, 0, 1}},
    {ozk_cage, {1, 1, 0, 1, -1, 1, 0, 1}},     {ozk_fill, {3, 3, 0, 1, 0, 1, 0, 1}},
    {ozk_polyhedron, {3, 3, 0, 1, 0, 1, 0, 1}}, {ozk_domino, {3, 3, 0, 1, 0, 0, 0, 0}},
    {ozk_strip, {2, 2, 0, 2, -2, 0, 0, 1}},    {ozk_rim, {2, 0, 5, 0, 4, 0, 1, 1}},
    {ozk_arc, {1, 1, 0, 1, -1, 0, 1, 1}},      {ozk_truss, {3, 0, 3, 0, 2, 0, 1, 1}},
    {ozk_triangle, {3, 0, 3, 0, 1, 0, 1, 1}},  {ozk_rectangle, {2, 0, 4, 0, 2, 0, 1, 1}},
    {ozk_panel, {3, 3, 0, 1, 0, 0, 1, 0}},     {ozk_fan, {1, 1, 0, 1, -2, 0, 1, 0}},
    {ozk_shell, {2, 2, 0, 2, -2, 0, 1, 0}},    {ozk_text, {2, 6, 0, 2, 0, 0, 1, 0}},
};

// By kind - 387; 0 for the kinds that draw nothing.
const uint32_t kPrimitiveTypes[kRows] = {
    0,                      // 387 shape0
    oz_pt_line_list,        // 388 fiber
    oz_pt_line_list,        // 389 stair
    oz_pt_line_strip,       // 390 cage
    oz_pt_triangle_list,    // 391 fill
    oz_pt_triangle_list,    // 392 polyhedron
    oz_pt_triangle_list,    // 393 domino
    oz_pt_triangle_strip,   // 394 strip
    oz_pt_line_strip,       // 395 rim
    oz_pt_line_strip,       // 396 arc
    oz_pt_line_strip,       // 397 truss
    oz_pt_triangle_list,    // 398 triangle
    oz_pt_triangle_fan,     // 399 rectangle
    oz_pt_triangle_list,    // 400 panel
    oz_pt_triangle_fan,     // 401 fan
    0,                      // 402 disc
    oz_pt_triangle_strip,   // 403 shell
    0,                      // 404 texture
    0,                      // 405 stencil
    oz_pt_triangle_list,    // 406 text
};

const int32_t kNibbleKinds[16] = {ozk_polyhedron, ozk_text, ozk_shell,  ozk_fan,   ozk_panel, ozk_rectangle,
                                  ozk_triangle,   ozk_truss, ozk_arc,   ozk_rim,   ozk_fiber, ozk_strip,
                                  ozk_domino,     ozk_fill, ozk_cage,   ozk_stair};

const int32_t kEmptyRow[8] = {};

bool in_range(int32_t kind) { return kind >= oz_shape_first && kind < oz_shape_end; }

// The count a row gives for n elements, kept within int32.
int32_t linear(int64_t factor, int64_t n, int64_t base) {
    // Multiplied in 64 bits, since 6 vertices for each of 2^30 letters would already wrap in 32.
    const int64_t v = factor * n + base;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}
}  // namespace

// ---- layout rules ----

void ozShapeRule::fill_rules() {
    // Later calls return at once, so the rows are copied only once.
    if (!g_rules_pending) return;
    for (const DefaultRow& row : kDefaults) std::memcpy(g_rules[row.kind - oz_shape_first], row.words, sizeof row.words);
    g_rules_pending = false;
}

const int32_t* ozShapeRule::row(int32_t kind) { return in_range(kind) ? g_rules[kind - oz_shape_first] : nullptr; }

namespace {
// A kind outside the table (such as the 1 of a refused shape) reads as an
// empty row.
const int32_t* row_or_empty(int32_t kind) {
    const int32_t* r = ozShapeRule::row(kind);
    return r ? r : kEmptyRow;
}
}  // namespace

int32_t ozShapeRule::vertex_count(int32_t kind, int32_t n) {
    const int32_t* r = row_or_empty(kind);
    // A text of 10 elements gives 6 x 10 + 0 = 60 vertices.
    return linear(r[1], n, r[2]);
}

int32_t ozShapeRule::primitive_count(int32_t kind, int32_t n) {
    const int32_t* r = row_or_empty(kind);
    // Can be negative for a small count: an arc of 0 elements gives 1 x 0 - 1 = -1.
    return linear(r[3], n, r[4]);
}

int32_t ozShapeRule::vertices_per_element(int32_t kind) { return row_or_empty(kind)[0]; }
int32_t ozShapeRule::uses_vertex_buffer(int32_t kind) { return row_or_empty(kind)[5]; }
int32_t ozShapeRule::screen_scaled(int32_t kind) { return row_or_empty(kind)[6]; }
int32_t ozShapeRule::placement_motion(int32_t kind) { return row_or_empty(kind)[7]; }

uint32_t ozShapeRule::primitive_type(int32_t kind) {
    // A result of 0 is the refusal that ozBrush::set understands, so a kind that draws nothing
    // never reaches the device.
    const uint32_t type = in_range(kind) ? kPrimitiveTypes[kind - oz_shape_first] : 0;
    if (type == 0) report_errorf(kShape, 108, "描画の種別(%d)が不正です", int(kind));
    return type;
}

// Bits 24 to 27 pick one of the sixteen kinds, so the index cannot leave the table: 0x03000000
// gives entry 3, ozk_fan.
int32_t ozShapeRule::shape_kind(uint32_t flags) { return kNibbleKinds[(flags >> 24) & 0xf]; }

float screen_scale_x(float x) {
    return float(double(x) * double(g_controll.screen_scale) + double(g_controll.screen_offset_x));
}
float screen_scale_y(float y) {
    return float(double(y) * double(g_controll.screen_scale) + double(g_controll.screen_offset_y));
}

// ---- brush ----

ozBrush::ozBrush(ozRestoreFunction restore, uint32_t stride, ozSysVertexFormat format)
    : ozClass(ozk_brush), restore_(restore), stride_(stride), format_(format) {
    // The fields are cleared before the easel learns of the brush, so that a restore call finds an
    // empty brush and not random pointers.
    reset();
    g_easel.enter(restore_, this);
}

ozBrush::~ozBrush() {
    // Leaves the easel first, so that no restore can make a buffer on a brush that is going.
    g_easel.leave(restore_, this);
    setdown();
}

void ozBrush::reset() {
    primitive_type_ = 0;
    maximum_ = 0;
    data_ = nullptr;
    vertex_total_ = 0;
    vertex_buffer_ = nullptr;
}

void ozBrush::setdown() {
    // The release must come first: it needs the buffer pointer and the vertex total that reset
    // clears.
    release_buffer();
    reset();
}

ozResult ozBrush::leave() {
    setdown();
    return oz_ok;
}

ozResult ozBrush::set(uint32_t type, int32_t maximum, void* data) {
    // The brush borrows the data and never frees it; the array must outlive its use here. Type 0
    // empties the brush and fails.
    primitive_type_ = type;
    if (type == 0) {
        maximum_ = 0;
        data_ = nullptr;
        return oz_ng;
    }
    maximum_ = maximum;
    data_ = data;
    return oz_ok;
}

ozResult ozBrush::enter(uint32_t type, int32_t maximum, void* data, int32_t total) {
    if (!g_canvas.device()) {
        report_error(kDraw, 487, "deviceがNULLの状態でenterしようとしました");
        return oz_ng;
    }
    // A second enter would lose the first buffer, so leave has to come between the two.
    if (vertex_buffer_) {
        report_error(kDraw, 492, "vertex_bufferが設定済みの状態でenterしようとしました");
        return oz_ng;
    }
    // Stored before set and create_buffer, because the size of the buffer is worked out from it.
    vertex_total_ = total;
    const ozResult r = set(type, maximum, data);
    if (r != oz_ok) return r;
    return create_buffer();
}

ozResult ozBrush::create_buffer() {
    if (vertex_total_ <= 0 || !data_ || vertex_buffer_) return oz_ng;
    // Success without a buffer is normal here: draw_range then draws straight from data_.
    if (g_controll.options.vertex_buffer == oz_off) return oz_ok;
    // While the device is lost the buffer waits for the recovery, which
    // makes it on the new device.
    if (g_controll.minimised) return oz_ok;
    // After a recovery that found no device there is nothing to make a
    // buffer on.
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    const uint32_t bytes = uint32_t(vertex_total_) * stride_;
    ozSysVertexBuffer* buffer = nullptr;
    const ozSysCode code = device->create_vertex_buffer(bytes, 0, format_, oz_pool_managed, &buffer);
    if (code != oz_dev_ok || !buffer) {
        if (code == oz_dev_out_of_memory)
            report_errorf(kDraw, 564, "メモリー不足による描画データ(%d)確保失敗", int(bytes));
        else if (code == oz_dev_out_of_video_memory)
            report_errorf(kDraw, 559, "ディスプレイメモリー不足による描画データ(%d)確保失敗", int(bytes));
        else if (code == oz_dev_invalid_call)
            report_error(kDraw, 554, "不正な呼び出し");
        return oz_ng;
    }
    void* memory = nullptr;
    // From here each failure gives the new buffer back before returning, as vertex_buffer_ does
    // not own it yet.
    if (buffer->lock(0, 0, &memory, 0) != oz_dev_ok || !memory) {
        report_error(kDraw, 577, "不正な呼び出し");
        buffer->release();
        return oz_ng;
    }
    std::memcpy(memory, data_, bytes);
    if (buffer->unlock() != oz_dev_ok) {
        report_error(kDraw, 587, "不正な呼び出し");
        buffer->release();
        return oz_ng;
    }
    // Counted only once it holds the vertices, so that a failure leaves the
    // count where it was.
    vertex_buffer_ = buffer;
    // release_buffer takes off the same product of total and stride, so neither may change while
    // the buffer exists.
    g_counters.vertex_buffer.inc(int32_t(bytes));
    measure_enclosure();
    return oz_ok;
}

void ozBrush::measure_enclosure() {
    // Finds the largest ball around the centre of the bounding box that no triangle's plane
    // enters. A cube from -1 to 1 gives the centre 0 and the radius 1. The old result goes first,
    // so that data which does not qualify leaves none behind.
    enclosure_ = Enclosure();
    if (!vertex_buffer_ || !data_ || primitive_type_ != oz_pt_triangle_list || !(format_ & oz_vf_xyz) ||
        vertex_total_ < 3)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data_);
    auto point = [&](int32_t i, double* p) {
        float xyz[3];
        // Relies on the xyz format having its three floats at the start of each vertex, whatever
        // the stride.
        std::memcpy(xyz, bytes + size_t(i) * stride_, sizeof xyz);
        for (int k = 0; k < 3; ++k) p[k] = xyz[k];
    };
    double low[3], high[3], p[3];
    point(0, low);
    point(0, high);
    for (int32_t i = 1; i < vertex_total_; ++i) {
        point(i, p);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = 0.5 * (low[k] + high[k]);
    double inner = HUGE_VAL;
    // Three vertices a step; a tail of one or two that makes no triangle is left out.
    for (int32_t i = 0; i + 2 < vertex_total_; i += 3) {
        double a[3], b[3], d[3];
        point(i, a);
        point(i + 1, b);
        point(i + 2, d);
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
        // The cross product is normal to the triangle's plane, and its dot product with the way
        // from a corner to the centre, over its length, is the distance to that plane.
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area gives no pixel.
        if (!(length > 0.0)) continue;
        const double distance =
            std::fabs(n[0] * (c[0] - a[0]) + n[1] * (c[1] - a[1]) + n[2] * (c[2] - a[2])) / length;
        inner = std::min(inner, distance);
    }
    // Drops a centre lying on a plane (0) and a mesh whose triangles all lack area (still
    // HUGE_VAL).
    if (!(inner > 0.0) || !std::isfinite(inner)) return;
    enclosure_.valid = true;
    for (int k = 0; k < 3; ++k) enclosure_.centre[k] = c[k];
    enclosure_.inner = inner;
}

bool ozBrush::in_full_fog(uint32_t* fog_colour) const {
    // Proves that whatever is in view lies beyond the fog's end, and answers false whenever a step
    // cannot be shown. With radius 1000, scale 1 and the eye 200 from the centre, the nearest
    // point is 800 away; slopes of 1 and 1 make the depth at least 800 / sqrt(3), about 462, which
    // passes a fog end of 400 (limit 401.4) but not one of 500.
    if (!enclosure_.valid || !vertex_buffer_) return false;
    const ozSysDevice* device = g_canvas.device();
    if (!device) return false;
    // The starting values describe no fog and blending on, so a query that fills in nothing ends
    // in false.
    uint32_t fog = 0, mode = 0, blend = 1, start_bits = 0, end_bits = 0;
    device->get_render_state(ozSysRender::fog_enable, &fog);
    device->get_render_state(ozSysRender::fog_table_mode, &mode);
    device->get_render_state(ozSysRender::alpha_blend_enable, &blend);
    device->get_render_state(ozSysRender::fog_start, &start_bits);
    device->get_render_state(ozSysRender::fog_end, &end_bits);
    float start, end;
    std::memcpy(&start, &start_bits, sizeof start);
    std::memcpy(&end, &end_bits, sizeof end);
    uint32_t colour = 0;
    device->get_render_state(ozSysRender::fog_color, &colour);
    // Blending would mix in what lies behind, so the pixel would not be the fog colour alone. The
    // negated comparison also refuses a NaN distance.
    if (!fog || mode != oz_fog_linear || blend || !(end > start) || !std::isfinite(end)) return false;
    ozSysMatrix world, view, projection, model;
    device->get_transform(ozSysTransform::world, &world);
    device->get_transform(ozSysTransform::view, &view);
    device->get_transform(ozSysTransform::projection, &projection);
    oz_sys_multiply(&model, &world, &view);
    const float* m = model.m;
    // Distances keep their measure only through turns and one scale.
    double scale[3];
    for (int r = 0; r < 3; ++r) scale[r] = std::sqrt(double(m[4 * r]) * m[4 * r] + double(m[4 * r + 1]) * m[4 * r + 1] +
                                                     double(m[4 * r + 2]) * m[4 * r + 2]);
    for (int r = 0; r < 3; ++r) {
        const int q = (r + 1) % 3;
        const double dot = double(m[4 * r]) * m[4 * q] + double(m[4 * r + 1]) * m[4 * q + 1] +
                           double(m[4 * r + 2]) * m[4 * q + 2];
        // The three rows must have equal length and stand at right angles, within one part in ten
        // thousand; otherwise a single scale could not carry the radius into view space.
        if (std::fabs(scale[r] - scale[0]) > 1e-4 * scale[0] || std::fabs(dot) > 1e-4 * scale[0] * scale[0])
            return false;
    }
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || !(scale[0] > 0.0)) return false;
    const double* c = enclosure_.centre;
    double e[3];
    // Carries the centre into view space as a row vector, with the translation in elements 12 to
    // 14. The eye is the origin there, so the length of e is its distance from the centre.
    for (int k = 0; k < 3; ++k) e[k] = c[0] * m[k] + c[1] * m[4 + k] + c[2] * m[8 + k] + m[12 + k];
    const double from_eye = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // Every point of the triangles is at least this far from the eye.
    const double nearest = enclosure_.inner * scale[0] - from_eye;
    if (!(nearest > 0.0)) return false;
    // A perspective projection without skew: the widest ray of the view
    // leaves the axis by at most these slopes, so a point in view has a
    // depth of at least its distance over the length of that ray.
    const float* p = projection.m;
    if (p[1] != 0.0f || p[2] != 0.0f || p[3] != 0.0f || p[4] != 0.0f || p[6] != 0.0f || p[7] != 0.0f ||
        p[12] != 0.0f || p[13] != 0.0f || p[15] != 0.0f || !(p[11] > 0.0f) || p[0] == 0.0f || p[5] == 0.0f)
        return false;
    // In view means |p0 x + p8 z| <= p11 z, hence |x| / z <= (p11 + |p8|) / |p0|; the y slope
    // follows in the same way from p5 and p9.
    const double sx = (double(p[11]) + std::fabs(double(p[8]))) / std::fabs(double(p[0]));
    const double sy = (double(p[11]) + std::fabs(double(p[9]))) / std::fabs(double(p[5]));
    const double depth = nearest / std::sqrt(1.0 + sx * sx + sy * sy);
    // With a margin for the rounding of the fog's interpolation.
    if (!(depth > double(end) * 1.001 + 1.0)) return false;
    *fog_colour = 0xff000000u | colour;
    return true;
}

ozResult ozBrush::release_buffer() {
    // Without a buffer in_full_fog has nothing to go by, so the measurement goes with it. data_
    // and the vertex total stay, which is what lets create_buffer make the buffer again later.
    enclosure_ = Enclosure();
    if (vertex_buffer_) {
        vertex_buffer_->release();
        vertex_buffer_ = nullptr;
        g_counters.vertex_buffer.dec(int32_t(uint32_t(vertex_total_) * stride_));
    }
    return oz_ok;
}

ozResult ozBrush::refresh_buffer() {
    // With no buffer there is no copy to bring up to date, as drawing reads data_ itself.
    if (!vertex_buffer_ || !data_) return oz_ok;
    void* memory = nullptr;
    if (vertex_buffer_->lock(0, 0, &memory, 0) != oz_dev_ok || !memory) {
        report_error(kDraw, __LINE__, "不正な呼び出し");
        return oz_ng;
    }
    std::memcpy(memory, data_, size_t(vertex_total_) * stride_);
    if (vertex_buffer_->unlock() != oz_dev_ok) {
        report_error(kDraw, __LINE__, "不正な呼び出し");
        return oz_ng;
    }
    // The positions may have moved, and an old ball could hide triangles that are now in view.
    measure_enclosure();
    return oz_ok;
}

ozResult ozBrush::draw_range(int32_t offset, int32_t count) {
    if (!is_valid()) {
        report_error(kDraw, 412, "ozBrush:種別の異常です");
        return oz_ng;
    }
    if (maximum_ == 0) {
        report_errorf(kDraw, 419, "ozBrush:最大パラメータ(%d)の異常です", int(maximum_));
        return oz_unknown;
    }
    if (!data_) {
        report_errorf(kDraw, 425, "ozBrush:データ(%" PRIxPTR ")の異常です", uintptr_t(data_));
        return oz_unknown;
    }
    if (count <= 0) {
        report_errorf(kDraw, 431, "ozBrush:描画数(%d)の異常です", int(count));
        return oz_unknown;
    }
    if (offset > maximum_) {
        report_errorf(kDraw, 439, "ozBrush:オフセット(%d)が最大パラメータ(%d)を超えました", int(offset), int(maximum_));
        return oz_unknown;
    }
    // Added in 64 bits, so that a large offset and count cannot wrap to a small sum and pass.
    if (int64_t(offset) + count > maximum_) {
        report_errorf(kDraw, 447, "ozBrush:オフセット(%d)と描画数(%d)の合計が最大パラメータ(%d)を超えました",
                      int(offset), int(count), int(maximum_));
        return oz_unknown;
    }
    // A negative offset would read before the data.
    if (offset < 0) {
        report_errorf(kDraw, 439, "ozBrush:オフセット(%d)が最大パラメータ(%d)を超えました", int(offset), int(maximum_));
        return oz_unknown;
    }
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    ozSysCode code;
    // A sky wholly in the fog adds nothing to a frame cleared to the fog's
    // colour: the pixels it would cover are that colour already. The frames
    // after it are cleared so.
    uint32_t fog_colour = 0;
    if (in_full_fog(&fog_colour)) {
        g_canvas.clear_next_to(fog_colour);
        // The draw is skipped only if the current frame was already cleared to the fog colour;
        // until then the triangles are drawn. The mask leaves alpha out of the comparison.
        if (((fog_colour ^ g_canvas.cleared_colour()) & 0x00ffffffu) == 0) return oz_ok;
    }
    if (vertex_buffer_) {
        device->set_stream_source(0, vertex_buffer_, stride_);
        device->set_vertex_format(format_);
        code = device->draw_primitive(primitive_type_, uint32_t(offset), uint32_t(count));
    } else {
        device->set_vertex_format(format_);
        // This call takes no start index, so the offset is applied to the pointer, in bytes.
        code = device->draw_primitive_from(primitive_type_, uint32_t(count),
                                           static_cast<const uint8_t*>(data_) + size_t(offset) * stride_, stride_);
    }
    return code == oz_dev_ok ? oz_ok : oz_ng;
}

// ---- shape ----

namespace {
// The requires tests pick out the fields a vertex type has, so one body serves all five. New
// vertices start at the origin in opaque white, with rhw 1 where there is one.
template <class V>
void init_vertex(V& v) {
    std::memset(&v, 0, sizeof v);
    if constexpr (requires { v.rhw; }) v.rhw = 1.0f;
    if constexpr (requires { v.colour; }) v.colour = 0xffffffffu;
}

template <class V>
void store(V& v, float x, float y, float z, uint32_t colour, float u, float w) {
    v.x = x;
    v.y = y;
    v.z = z;
    if constexpr (requires { v.rhw; }) v.rhw = 1.0f;
    if constexpr (requires { v.colour; }) v.colour = colour;
    if constexpr (requires { v.u; }) {
        v.u = u;
        v.v = w;
    }
    (void)colour;
    (void)u;
    (void)w;
}

int32_t fraction_of(int32_t maximum, float f) {
    // Rounds toward zero and stays within 0 and the maximum: of 10 primitives 0.25 gives 2, 1.5
    // gives 10 and -1 gives 0.
    const double t = std::trunc(double(maximum) * double(f));
    if (!(t > 0.0)) return 0;  // NaN too
    if (t >= double(maximum)) return maximum;
    return int32_t(t);
}
}  // namespace

template <class V>
void ozShape<V>::build(int32_t kind, int32_t n) {
    reset();
    if (kind >= oz_shape_first && kind < oz_shape_end) {
        // Only kind and count are noted; the vertices are allocated when first asked for.
        kind_ = kind;
        count_ = n;
    } else {
        report_errorf(kShape, 571, "異常な種別(%d,%x)", int(kind), unsigned(kind));
    }
}

template <class V>
ozResult ozShape<V>::alloc_area() {
    if (vertices_) return oz_ok;
    const int32_t v = vertex_count(kind_, count_);
    // An empty shape succeeds with vertices_ still null, so callers must test the pointer as well
    // as the result.
    if (v == 0) return oz_ok;
    // A negative count or a size beyond size_t takes the same failure path as a refused
    // allocation.
    V* block = v > 0 && size_t(v) <= SIZE_MAX / sizeof(V) ? new (std::nothrow) V[size_t(v)] : nullptr;
    if (!block) {
        report_errorf(kShape, 311, "領域確保の失敗(%dx%d:%d:%d)", int(sizeof(V)), int(v), int(kind_), int(count_));
        return oz_ng;
    }
    for (int32_t i = 0; i < v; ++i) init_vertex(block[i]);
    vertices_ = block;
    g_counters.shape_data.inc(v);
    return oz_ok;
}

template <class V>
void ozShape<V>::free_data() {
    if (!vertices_) return;
    // The count is worked out afresh from kind_ and count_, so both must still be those the array
    // was allocated with.
    g_counters.shape_data.dec(vertex_count(kind_, count_));
    delete[] vertices_;
    vertices_ = nullptr;
}

template <class V>
V* ozShape<V>::area(int32_t* count) {
    if (alloc_area() != oz_ok) return nullptr;
    // An empty shape sets the count to 0 and returns null; a failed allocation returns null too
    // but leaves the count untouched.
    if (count) *count = vertices_ ? vertex_count(kind_, count_) : 0;
    return vertices_;
}

template <class V>
V* ozShape<V>::vertex(int32_t i) {
    // The range is checked first, so a bad index never causes an allocation.
    if (i < 0 || i >= vertex_count(kind_, count_)) return nullptr;
    if (alloc_area() != oz_ok || !vertices_) return nullptr;
    return vertices_ + i;
}

template <class V>
ozResult ozShape<V>::update(int32_t use_buffer) {
    const int32_t v = vertex_count(kind_, count_);
    const int32_t p = primitive_count(kind_, count_);
    // The array must exist before the brush is given its address.
    const ozResult allocated = alloc_area();
    if (allocated != oz_ok) return allocated;
    const ozResult r = use_buffer ? ozBrush::enter(primitive_type(kind_), p, vertices_, v)
                                  : ozBrush::set(primitive_type(kind_), p, vertices_);
    if (r != oz_ok) return r;
    // Set only after success, so a failed update leaves the number of primitives to draw as it
    // was.
    primitives_ = p;
    return oz_ok;
}

template <class V>
void ozShape<V>::set_fraction(float f) {
    primitives_ = fraction_of(maximum(), f);
}

template <class V>
void ozShape<V>::set_fraction_even(float f) {
    // Clearing the low bit keeps triangles in pairs: a quarter of 20 is 5, which becomes 4.
    primitives_ = fraction_of(maximum(), f) & ~int32_t(1);
}

template <class V>
void ozShape<V>::translate_xy(const ozDrawMatrix& matrix) {
    if (!vertices_) return;
    // Elements 12 and 13 are the translation. It is added to the stored positions, so repeated
    // calls add up.
    const float dx = matrix.data()[12], dy = matrix.data()[13];
    const int32_t v = vertex_count(kind_, count_);
    for (int32_t i = 0; i < v; ++i) {
        vertices_[i].x += dx;
        vertices_[i].y += dy;
    }
    // A vertex buffer holds a copy: it moves along, so the picture does not
    // depend on whether the device was lost since.
    refresh_buffer();
}

// Writes to the array only, as do the other setters below. A vertex buffer already made keeps its
// old copy until refresh_buffer or a new enter.
template <class V>
ozResult ozShape<V>::set_vertex(int32_t i, const ozXyz& position, uint32_t colour, float u, float v) {
    V* p = vertex(i);
    if (!p) return oz_unknown;
    store(*p, position.x, position.y, position.z, colour, u, v);
    return oz_ok;
}

template <class V>
ozResult ozShape<V>::set_vertex_scaled(int32_t i, const ozXyz& position, uint32_t colour, float u, float v) {
    V* p = vertex(i);
    // An index out of range is passed over as success here, where set_vertex answers oz_unknown.
    if (!p) return oz_ok;
    if (screen_scaled(kind_) == 1)
        store(*p, screen_scale_x(position.x), screen_scale_y(position.y), screen_scale_z(position.z), colour, u, v);
    else
        store(*p, position.x, position.y, position.z, colour, u, v);
    return oz_ok;
}

template <class V>
ozResult ozShape<V>::set_colour(int32_t i, uint32_t colour) {
    V* p = vertex(i);
    if (!p) return oz_unknown;
    // A vertex type without a colour ignores the call and still reports success.
    if constexpr (requires { p->colour; }) p->colour = colour;
    return oz_ok;
}

template <class V>
ozResult ozShape<V>::set_uv(int32_t i, float u, float v) {
    V* p = vertex(i);
    if (!p) return oz_unknown;
    if constexpr (requires { p->u; }) {
        p->u = u;
        p->v = v;
    }
    return oz_ok;
}

template <class V>
ozResult ozShape<V>::set_point(int32_t i, const ozXyz& point, uint32_t colour) {
    V* p = vertex(i);
    if (!p) return oz_unknown;
    p->x = point.x;
    p->y = point.y;
    p->z = point.z;
    if constexpr (requires { p->rhw; }) p->rhw = 1.0f;
    if constexpr (requires { p->colour; }) p->colour = colour;
    return oz_ok;
}

template <class V>
ozResult ozShape<V>::full(void* resource, int32_t mode) {
    // The pointer must be the ozBrush* that the brush's constructor registered, not an ozShape*.
    auto* brush = static_cast<ozBrush*>(resource);
    log_located(kDraw, 513, "ozShape::full()");
    if (mode == 0) {
        if (brush->vertex_total() == 0) return oz_ok;
        // A buffer made while the device was away belongs to the device
        // that was replaced: make it again on the new one.
        brush->release_buffer();
        return brush->create_buffer();
    }
    // Only the buffer goes; the vertex total and the data stay, so that mode 0 can make it again.
    if (mode == 1) return brush->vertex_total() != 0 ? brush->release_buffer() : oz_ok;
    return oz_ng;
}

// The member bodies are in this source file, so a new vertex type needs its own line here to link.
template class ozShape<ozVertexXyzColorUv>;
template class ozShape<ozVertexRhwColor>;
template class ozShape<ozVertexXyzUv>;
template class ozShape<ozVertexRhwColorUv>;
template class ozShape<ozVertexXyzColor>;
