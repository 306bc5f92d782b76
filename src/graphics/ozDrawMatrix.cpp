// Draw matrices: the device's world, view and projection transforms, their
// builders and products, and the projection of points to the screen.
#include <cmath>
#include <cstring>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"

namespace {
const char kSource[] = "src\\ozDraw";

// The work matrix of the maths workspace, its 16 floats copied out.
void from_work(float* m) { std::memcpy(m, g_mathematics.work_matrix().data(), 16 * sizeof(float)); }

const ozSysMatrix& as_device(const float* m) { return *reinterpret_cast<const ozSysMatrix*>(m); }
// The casts in this file read a float array as a device matrix, so the two must have the same
// size.
static_assert(sizeof(ozSysMatrix) == 16 * sizeof(float));
}  // namespace

// Like the other builders that use the work matrix, this builds in the shared matrix and copies
// the result out. The work matrix is overwritten by each such call, so a value left there does not
// survive the next one.
void ozDrawMatrix::set_identity() {
    g_mathematics.work_matrix().set_identity();
    from_work(m_);
}

void ozDrawMatrix::set_posture(uint32_t flags, const ozPosition* position) {
    static const ozPosture identity_posture;
    // A null position is accepted and gives the posture of a default ozPosition's place, the
    // identity posture above.
    g_mathematics.work_matrix().set_posture(flags, position ? position->posture : identity_posture);
    from_work(m_);
}

void ozDrawMatrix::set_translation(uint32_t flags, float x, float y, float z) {
    g_mathematics.work_matrix().set_translation(flags, x, y, z);
    from_work(m_);
}

void ozDrawMatrix::set_axes(const ozXyz& side, const ozXyz& up, const ozXyz& forward, const ozXyz& location) {
    g_mathematics.work_matrix().set_axes(side, up, forward, location);
    from_work(m_);
}

void ozDrawMatrix::set_offset(const ozOffset& offset) {
    g_mathematics.work_matrix().set_offset(&offset);
    from_work(m_);
}

// Points are row vectors here, so the translation sits in elements 12 to 14, as transform()
// expects. With sx 2 and location.x 5, a point at x 1 goes to 1 * 2 + 5 = 7.
void ozDrawMatrix::scale_translate(const ozXyz& location, float sx, float sy, float sz) {
    std::memset(m_, 0, sizeof m_);
    m_[0] = sx;
    m_[5] = sy;
    m_[10] = sz;
    m_[12] = location.x;
    m_[13] = location.y;
    m_[14] = location.z;
    m_[15] = 1.0f;
}

ozResult ozDrawMatrix::set_projection() {
    const double a = g_controll.draw_angle;
    const double w = g_controll.draw_width;
    const double h = g_controll.draw_height;
    const double n = g_controll.draw_near;
    const double f = g_controll.draw_far;
    std::memset(m_, 0, sizeof m_);
    // q maps the depth range to 0..1 after the division by w, which equals z because m_[11] is 1.
    // With n 1 and f 101, q is 1.01: z 1 gives 1.01 - 1.01 = 0, and z 101 gives (102.01 - 1.01) /
    // 101 = 1.
    const double q = f / (f - n);
    m_[0] = float(2.0 * n / a);
    // This is m_[0] times w / h, which keeps the picture's proportions: at 640 by 480 the vertical
    // factor is 4/3 of the horizontal one.
    m_[5] = float((2.0 * n * w) / (a * h));
    m_[10] = float(q);
    m_[11] = 1.0f;
    m_[14] = float(-q * n);
    // The scale multiplies m_[11] too, so normalize_w() has to follow to bring the w factor back
    // to 1.
    scale(g_controll.draw_scale);
    normalize_w();
    return oz_ok;
}

void ozDrawMatrix::assign(const ozDrawMatrix& other) { std::memcpy(m_, other.m_, sizeof m_); }

void ozDrawMatrix::set_from(const ozMatrix& matrix) {
    // A matrix without data or with fewer than 16 elements leaves this one as it was, and the
    // caller is not told.
    if (matrix.data() && matrix.rows() * matrix.columns() >= 16) std::memcpy(m_, matrix.data(), sizeof m_);
}

ozResult ozDrawMatrix::get(float* destination) const {
    if (!destination) return oz_ng;
    std::memcpy(destination, m_, sizeof m_);
    return oz_ok;
}

ozResult ozDrawMatrix::copy_to(ozMatrix* matrix) const {
    if (!matrix || !matrix->data() || matrix->rows() * matrix->columns() < 16) return oz_ng;
    std::memcpy(matrix->data(), m_, sizeof m_);
    return oz_ok;
}

// The test runs in the shared work matrix, so this const method still overwrites whatever a
// builder left there.
bool ozDrawMatrix::is_identity() const {
    ozMatrix4x4& work = g_mathematics.work_matrix();
    std::memcpy(work.data(), m_, sizeof m_);
    return work.is_identity();
}

// The left operand is also the destination, so oz_sys_multiply must accept an output that overlaps
// an input.
void ozDrawMatrix::multiply(const ozDrawMatrix& other) { product(*this, other); }

// With row vectors, a acts on a point first and b second.
void ozDrawMatrix::product(const ozDrawMatrix& a, const ozDrawMatrix& b) {
    oz_sys_multiply(reinterpret_cast<ozSysMatrix*>(m_), &as_device(a.m_), &as_device(b.m_));
}

void ozDrawMatrix::scale(float s) {
    for (float& v : m_) v *= s;
}

// Divides the matrix by m_[11]: with 2 there, the elements are multiplied by 0.5. Zero can't be
// divided by and gives oz_unknown, while 1 needs no work and gives oz_holiday; both leave the
// matrix unchanged.
ozResult ozDrawMatrix::normalize_w() {
    if (m_[11] == 0.0f) return oz_unknown;
    if (m_[11] == 1.0f) return oz_holiday;
    const float r = float(1.0 / double(m_[11]));
    for (float& v : m_) v *= r;
    return oz_ok;
}

ozResult ozDrawMatrix::apply(ozSysTransform which) const {
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    // Of the device's results, the invalid call alone is reported as an error; other codes end in
    // oz_ok.
    if (device->set_transform(which, &as_device(m_)) == oz_dev_invalid_call) {
        report_error(kSource, __LINE__, "画面設定で不正な呼び出し");
        return oz_ng;
    }
    return oz_ok;
}

ozResult ozDrawMatrix::apply_world() const { return apply(ozSysTransform::world); }
ozResult ozDrawMatrix::apply_projection() const { return apply(ozSysTransform::projection); }

ozResult ozDrawMatrix::get_device(int32_t which) {
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    ozSysMatrix* out = reinterpret_cast<ozSysMatrix*>(m_);
    // 1 reads the view, 2 the projection, and 3 and 4 both give view times projection. Another
    // number leaves the matrix as it was and still returns oz_ok.
    switch (which) {
    case 1: device->get_transform(ozSysTransform::view, out); break;
    case 2: device->get_transform(ozSysTransform::projection, out); break;
    case 3:
    case 4: {
        ozSysMatrix view, projection;
        device->get_transform(ozSysTransform::view, &view);
        device->get_transform(ozSysTransform::projection, &projection);
        oz_sys_multiply(out, &view, &projection);
        break;
    }
    default: break;
    }
    return oz_ok;
}

// The sums are held in locals until the end, so p and destination may be the same object. No w is
// computed, so the result is not divided for perspective.
void ozDrawMatrix::transform(const ozXyz& p, ozXyz& destination) const {
    const float x = p.x * m_[0] + p.y * m_[4] + p.z * m_[8] + m_[12];
    const float y = p.x * m_[1] + p.y * m_[5] + p.z * m_[9] + m_[13];
    const float z = p.x * m_[2] + p.y * m_[6] + p.z * m_[10] + m_[14];
    destination.x = x;
    destination.y = y;
    destination.z = z;
}

ozResult ozDrawMatrix::project(int32_t width, int32_t height, const ozXyz& d, float* x, float* y) const {
    // Elements 12 to 14 are left out because d is a direction, and moving the eye must not shift
    // it.
    const float px = d.x * m_[0] + d.y * m_[4] + d.z * m_[8];
    const float py = d.x * m_[1] + d.y * m_[5] + d.z * m_[9];
    const float pz = d.x * m_[2] + d.y * m_[6] + d.z * m_[10];
    // All in float: a direction at right angles to the view gives an
    // infinite or undefined point, never an undefined conversion.
    const float k = 0.5f / pz;
    const float u = px * k + 0.5f;
    const float v = 0.5f - py * k;
    if (x) *x = std::trunc(float(width) * u) + 0.5f;
    if (y) *y = std::trunc(float(height) * v) - 0.5f;
    return oz_ok;
}

// ---- world transform ----

ozResult set_world_transform(uint32_t flags, const ozPosition* position, const ozDrawMatrix* inner) {
    static const ozPosition default_position;
    // The 2D flag leaves the world transform already in the device as it is.
    if (flags & oz_world_2d) return oz_ok;
    if (!position) position = &default_position;
    const bool offset = (flags & oz_world_offset) && inner;
    // The comparison asks for the whole mask, so a partly set oz_static_posture takes the full
    // posture path below.
    if ((flags & oz_static_posture) == oz_static_posture) {
        if ((flags & oz_static_position) && !(flags & (oz_world_shadow | oz_world_2d | oz_world_eye)))
            return offset ? inner->apply_world() : identity_world.apply_world();
        const ozXyz& at = position->posture.location;
        translation_world.set_translation(flags, at.x, at.y, at.z);
        if (offset) {
            // The inner matrix comes first, so the part is placed within its object before the
            // object is moved into the world. product_world is shared and holds its value only
            // until the next call.
            product_world.product(*inner, translation_world);
            return product_world.apply_world();
        }
        return translation_world.apply_world();
    }
    posture_world.set_posture(flags, position);
    if (offset) {
        product_world.product(*inner, posture_world);
        return product_world.apply_world();
    }
    return posture_world.apply_world();
}

// ---- draw object ----

ozResult ozDraw::set_projection() {
    if (!g_canvas.device()) return status_;
    projection_matrix.set_projection();
    return projection_matrix.apply_projection();
}

ozResult ozDraw::apply_identity_world() { return identity_world.apply_world(); }

// The scope operator picks the global matrix; without it the name would mean this member function.
ozDrawMatrix& ozDraw::screen_matrix() { return ::screen_matrix; }

ozResult ozDraw::viewport_mapping(ozViewportMapping& p) {
    // Same mapping as ozDrawMatrix::project(), but around a centre given by the caller. With width
    // 640, centre_x 320 and x and z both 10, k is 0.05 and screen_x is 320 + 320 + 0.5 = 640.5.
    const float k = 0.5f / p.z;
    p.screen_x = std::trunc(p.width * p.x * k + p.centre_x) + 0.5f;
    p.screen_y = std::trunc(p.centre_y - p.height * p.y * k) - 0.5f;
    return oz_ok;
}
