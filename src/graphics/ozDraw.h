// The drawing side's base: the canvas that holds the device, the draw object
// that owns the window and frames every picture, the easel that keeps every
// device resource restorable after a lost device, the render presets and
// the draw matrices.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/oz.h"
#include "foundation/oz_Temp.h"
#include "foundation/ozMath.h"
#include "foundation/ozPosi.h"
#include "platform/ozSysDevice.h"
#include "platform/ozSysWindow.h"

// Answers of the frame operations besides the "@fail-draw-*" codes.
constexpr ozResult oz_frame_skipped = 0x15000001u;      // the game is ending: nothing drawn
constexpr ozResult oz_fail_draw_present = 0xf5000001u;  // presenting or releasing the texture failed

// Render kinds: one word for blending, depth test, depth write and culling.
constexpr uint32_t oz_render_blend = 0x40000000u;    // blending on, culling off
constexpr uint32_t oz_render_z_test = 0x20000000u;
constexpr uint32_t oz_render_z_write = 0x10000000u;
constexpr uint32_t oz_render_cull_cw = 0x80000000u;  // with blending off: cull clockwise faces
constexpr uint32_t oz_render_reset = 0xffffffffu;    // the order for a full reset
constexpr uint32_t oz_render_default = 0x30000000u;
constexpr uint32_t oz_render_no_z_buffer = 0x00000001u;
constexpr uint32_t oz_render_bright = 0x40000001u;
constexpr uint32_t oz_render_z_buffer_bright = 0x60000001u;
constexpr uint32_t oz_render_cloud_shadow = 0x40000003u;  // what lies behind times (1 - source)

// The render-mode keywords of data files, row 0 the default.
extern const ozKeyword g_render_mode_table[19];
// The render kind of a keyword; 0, with a report, for an unknown one.
uint32_t lookup_render_mode(const char* keyword);

// Flags of a visible that steer its world transform.
constexpr uint32_t oz_world_eye = 0x00000400u;
constexpr uint32_t oz_world_2d = 0x00001000u;
constexpr uint32_t oz_world_shadow = 0x00004000u;
constexpr uint32_t oz_world_offset = 0x00008000u;
constexpr uint32_t oz_static_posture = 0x00070000u;
constexpr uint32_t oz_static_position = 0x00700000u;

// The base of every class that talks to the device.
class ozPaint : public virtual ozClass {
public:
    ozPaint() : ozClass(ozk_paint) {}
    // Applies a render kind, changing only the states whose bits differ;
    // answers the previous kind (0x30000000 for the full reset).
    uint32_t set_render_kind(uint32_t kind);
    // Unbinds the stage-0 texture when one is bound.
    ozResult unset_texture();
    // Runs `draw` as a cut-out: what lies behind is multiplied by one less
    // what is drawn (the texture's coverage, or with `solid` the vertices'
    // white alone), so that what is added there next shows its own colour
    // over any background.
    template <class Draw>
    ozResult draw_cut_out(bool solid, Draw draw);
};

// The texture last bound to stage 0, or none. Its identity is kept beside
// the pointer: textures are compared by identity, never by address.
ozSysTexture* bound_texture();
uint64_t bound_texture_id();
void set_bound_texture(ozSysTexture* texture);
// Forgets the binding when it names this texture (before the texture goes).
void forget_bound_texture(const ozSysTexture* texture);

// The one holder of the graphics system, the present parameters, the device
// and the current render kind. Its fields start zero until `clear`.
class ozCanvas : public virtual ozClass {
public:
    ozCanvas() : ozClass(ozk_canvas) {}
    ozCanvas(const ozCanvas&) = delete;
    ozCanvas& operator=(const ozCanvas&) = delete;

    // A new system and a device on the window: hardware, then software
    // vertex processing, then the reference device.
    ozResult create_device(ozSysHandle instance, ozSysHandle window);
    // Releases the device, then the system, then clears.
    void release();
    void clear();

    ozSysDevice* device() const { return device_.get(); }
    ozSysGraphics* system() const { return system_.get(); }
    const ozSysPresentParams& present_params() const { return present_; }
    uint32_t adapter() const { return adapter_; }
    void set_adapter(uint32_t adapter) { adapter_ = adapter; }
    uint32_t render_kind() const { return render_kind_; }
    void set_render_kind_word(uint32_t kind) { render_kind_ = kind; }
    // The colour of this frame's clear (0xAARRGGBB), and the colour the next
    // frame is cleared to: black, unless this frame left out a sky wholly in
    // a fog, for which the next frame is cleared to the fog's colour (its sky
    // need not be drawn over that either).
    uint32_t cleared_colour() const { return cleared_; }
    uint32_t take_next_clear() {
        cleared_ = next_clear_;
        next_clear_ = 0xff000000u;
        return cleared_;
    }
    void clear_next_to(uint32_t colour) { next_clear_ = colour; }

private:
    std::unique_ptr<ozSysGraphics> system_;
    uint32_t adapter_ = 0;
    ozSysPresentParams present_;
    std::unique_ptr<ozSysDevice> device_;
    uint32_t render_kind_ = 0;
    uint32_t cleared_ = 0xff000000u;
    uint32_t next_clear_ = 0xff000000u;
};

// The draw matrix: 16 floats in the device's layout (row-major, row vectors,
// the translation in the last row).
class ozDrawMatrix : public ozPaint {
public:
    ozDrawMatrix() : ozClass(ozk_draw_matrix) {}
    ozDrawMatrix(const ozDrawMatrix&) = delete;
    ozDrawMatrix& operator=(const ozDrawMatrix&) = delete;

    void set_identity();
    void set_posture(uint32_t flags, const ozPosition* position);
    void set_translation(uint32_t flags, float x, float y, float z);
    void set_axes(const ozXyz& side, const ozXyz& up, const ozXyz& forward, const ozXyz& location);
    void set_offset(const ozOffset& offset);
    void scale_translate(const ozXyz& location, float sx, float sy, float sz);
    // The projection of the drawing settings; always "@ok".
    ozResult set_projection();

    void assign(const ozDrawMatrix& other);
    void set_from(const ozMatrix& matrix);
    ozResult get(float* destination) const;
    ozResult copy_to(ozMatrix* matrix) const;
    float* data() { return m_; }
    const float* data() const { return m_; }
    bool is_identity() const;

    // this := this x other; this := a x b (this may be a or b).
    void multiply(const ozDrawMatrix& other);
    void product(const ozDrawMatrix& a, const ozDrawMatrix& b);
    void scale(float s);
    // Everything times 1 / m[11]: "@unknown" when m[11] is 0, "@holiday"
    // when it is 1 (both unchanged), else "@ok".
    ozResult normalize_w();

    ozResult apply_world() const;
    ozResult apply_projection() const;
    // 1 the view, 2 the projection, 3 or 4 view x projection, from the device.
    ozResult get_device(int32_t which);

    // (x, y, z, 1) x M, the first three components.
    void transform(const ozXyz& point, ozXyz& destination) const;
    // A direction to pixel coordinates of a width x height screen.
    ozResult project(int32_t width, int32_t height, const ozXyz& direction, float* x, float* y) const;

private:
    ozResult apply(ozSysTransform which) const;
    float m_[16] = {};
};

// The markers' projection work: the screen and a point's products with the
// first three columns of the screen matrix, and the point on the screen.
struct ozViewportMapping {
    float width = 0.0f;
    float height = 0.0f;
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float screen_x = 0.0f;
    float screen_y = 0.0f;
};

// The world transform of one visible from its flags, position and inner
// matrix (either may be none).
ozResult set_world_transform(uint32_t flags, const ozPosition* position, const ozDrawMatrix* inner);

// The resources of one restore function. A restore function releases the
// device objects of a resource when the device is lost (flag 1) and makes
// them again after the reset (flag 0).
using ozRestoreFunction = ozResult (*)(void* resource, int32_t flag);

class ozEaselArray : public virtual ozClass {
public:
    ozEaselArray() : ozClass(ozk_easel_array) {}
    virtual ~ozEaselArray() { clear(); }
    ozEaselArray(const ozEaselArray&) = delete;
    ozEaselArray& operator=(const ozEaselArray&) = delete;

    // Frees the pointer array and zeroes every field, the function included.
    virtual void clear() {
        delete[] pointers_;
        pointers_ = nullptr;
        function_ = nullptr;
        capacity_ = 0;
        count_ = 0;
    }
    ozResult append(void* resource);
    ozResult set(ozRestoreFunction function, void* resource);
    ozResult remove(void* resource);
    ozResult exec(int32_t flag);

    ozRestoreFunction function() const { return function_; }
    int32_t capacity() const { return capacity_; }
    int32_t count() const { return count_; }
    void* at(int32_t i) const { return (i >= 0 && i < count_) ? pointers_[i] : nullptr; }

    ozLinkNode link;

private:
    ozRestoreFunction function_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    void** pointers_ = nullptr;
};

class ozEasel : public ozLink<ozEaselArray> {
public:
    ozEasel() : ozClass(ozk_easel), ozLink<ozEaselArray>(ozk_easel) {}
    ~ozEasel() override { release_all(); }

    ozResult enter(ozRestoreFunction function, void* resource);
    ozResult leave(ozRestoreFunction function, void* resource);
    ozResult lost();
    ozResult restore();
    // Clears every array, then unlinks and deletes it.
    void release_all() override {
        for (ozEaselArray* array = first(); array; array = next_of(array)) array->clear();
        ozLink<ozEaselArray>::release_all();
    }
    // The array of a function, or none.
    ozEaselArray* find_array(ozRestoreFunction function) const;
};

// The game window, the device's frames and its recovery after a loss.
class ozDraw : public ozPaint {
public:
    // Registers the window class, creates the window and the device. A
    // failure shows its message box and sets the global failure word.
    ozDraw(ozSysHandle instance, ozSysHandle previous, ozSysWindowProc procedure);
    ~ozDraw();
    ozDraw(const ozDraw&) = delete;
    ozDraw& operator=(const ozDraw&) = delete;

    ozResult create_device(ozSysHandle instance, ozSysHandle window);
    void release_device();
    void mark_failed() { status_ = oz_ng; }
    ozResult status() const { return status_; }
    ozSysHandle window() const { return window_; }

    ozResult pre_update();
    ozResult post_update();
    ozResult clear();
    ozResult begin_scene();
    ozResult end_scene();
    ozResult present();
    ozResult set_eye(const ozXyz& eye, const ozXyz& gaze, const ozXyz& upper);
    ozResult before_input() { return oz_ok; }
    ozResult after_input() { return oz_ok; }

    ozResult lost();
    ozResult reset();
    ozResult try_restore();

    ozResult set_projection();
    ozResult apply_identity_world();
    static ozDrawMatrix& screen_matrix();
    static ozResult viewport_mapping(ozViewportMapping& mapping);

private:
    void set_fixed_states();
    ozResult status_ = oz_ng;
    ozSysHandle window_ = 0;
};

extern ozCanvas g_canvas;
extern ozEasel g_easel;
extern ozDrawMatrix identity_world;
extern ozDrawMatrix product_world;
extern ozDrawMatrix translation_world;
extern ozDrawMatrix posture_world;
extern ozDrawMatrix projection_matrix;
extern ozDrawMatrix screen_matrix;

template <class Draw>
ozResult ozPaint::draw_cut_out(bool solid, Draw draw) {
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ok;
    device->set_texture_stage_state(0, ozSysStage::color_op, solid ? oz_top_disable : oz_top_select_arg1);
    const uint32_t previous = set_render_kind(oz_render_cloud_shadow);
    const ozResult r = draw();
    set_render_kind(previous);
    device->set_texture_stage_state(0, ozSysStage::color_op, oz_top_modulate);
    return r;
}
