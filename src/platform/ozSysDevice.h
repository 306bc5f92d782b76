// The drawing device of the engine: a graphics system that makes devices on
// a window, the device with its render and texture-stage states, transforms,
// vertex buffers and textures, and a few matrix routines.
//
// Conventions every backend keeps (the drawing code relies on them):
// - matrices are row-major with row vectors (v' = v x M), the translation in
//   the last row; clip space is left-handed with depth 0 .. 1;
// - pixel centres lie at integer screen coordinates: a pre-transformed quad
//   from 10.5 to 20.5 covers pixels 11 to 20;
// - the depth test is less-or-equal unless the state says otherwise;
// - clear writes colour and depth whatever the depth-write state is;
// - a diffuse colour is one 32-bit word 0xAARRGGBB (bytes B, G, R, A in
//   memory); a format without colour draws white, one without texture
//   coordinates samples at (0, 0);
// - with no texture bound the texture stage reads as absent: the result is
//   the diffuse colour;
// - a texture's identity is never reused within the process;
// - linear table fog runs on the view-space depth;
// - culling counter-clockwise removes faces that wind counter-clockwise on
//   the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using ozSysHandle = uintptr_t;

// Result codes of the device layer. 0 is success; each failure kind has a
// value of its own.
using ozSysCode = uint32_t;
constexpr ozSysCode oz_dev_ok = 0;
constexpr ozSysCode oz_dev_invalid_call = 0xe0d00001u;     // bad arguments or call order
constexpr ozSysCode oz_dev_lost = 0xe0d00002u;             // the device is lost
constexpr ozSysCode oz_dev_not_reset = 0xe0d00003u;        // lost, and may be reset now
constexpr ozSysCode oz_dev_not_available = 0xe0d00004u;    // no such device or feature
constexpr ozSysCode oz_dev_out_of_video_memory = 0xe0d00005u;
constexpr ozSysCode oz_dev_out_of_memory = 0xe0d00006u;
constexpr ozSysCode oz_dev_invalid_data = 0xe0d00007u;     // a file that is not a usable image
constexpr ozSysCode oz_dev_failed = 0xe0d0000fu;           // any other failure

// The system's text for a code of this layer (UTF-8); empty for success.
const char* oz_sys_device_error_text(ozSysCode code);
// The name of a code for logs and traces ("invalid_call", ...).
const char* oz_sys_device_code_name(ozSysCode code);

// Render states and their values.
enum class ozSysRender : uint32_t {
    z_enable,
    z_write_enable,
    z_func,
    alpha_blend_enable,
    src_blend,
    dest_blend,
    blend_op,
    cull_mode,
    lighting,
    fog_enable,
    fog_color,
    fog_table_mode,
    fog_start,  // float bits
    fog_end,    // float bits
    fog_density,
    range_fog_enable,
    count
};
enum ozSysBlend : uint32_t {
    oz_blend_zero = 1,
    oz_blend_one,
    oz_blend_src_color,
    oz_blend_inv_src_color,
    oz_blend_src_alpha,
    oz_blend_inv_src_alpha,
    oz_blend_dest_color,
    oz_blend_inv_dest_color,
    oz_blend_dest_alpha,
    oz_blend_inv_dest_alpha,
};
enum ozSysBlendOp : uint32_t {
    oz_blendop_add = 1,
    oz_blendop_subtract,      // source - destination
    oz_blendop_rev_subtract,  // destination - source
    oz_blendop_min,
    oz_blendop_max,
};
enum ozSysCull : uint32_t { oz_cull_none = 1, oz_cull_cw, oz_cull_ccw };
enum ozSysCompare : uint32_t {
    oz_cmp_never = 1,
    oz_cmp_less,
    oz_cmp_equal,
    oz_cmp_less_equal,
    oz_cmp_greater,
    oz_cmp_not_equal,
    oz_cmp_greater_equal,
    oz_cmp_always,
};
enum ozSysFogMode : uint32_t { oz_fog_none = 0, oz_fog_exp, oz_fog_exp2, oz_fog_linear };

// Texture-stage states and their values.
enum class ozSysStage : uint32_t {
    color_op,
    color_arg1,
    color_arg2,
    alpha_op,
    alpha_arg1,
    alpha_arg2,
    mag_filter,
    min_filter,
    mip_filter,
    address_u,
    address_v,
    count
};
enum ozSysTextureOp : uint32_t {
    oz_top_disable = 1,
    oz_top_select_arg1,
    oz_top_select_arg2,
    oz_top_modulate,
    oz_top_add,
};
enum ozSysTextureArg : uint32_t { oz_ta_diffuse = 0, oz_ta_current = 1, oz_ta_texture = 2 };
enum ozSysFilter : uint32_t { oz_filter_none = 0, oz_filter_point, oz_filter_linear };
enum ozSysAddress : uint32_t { oz_address_wrap = 1, oz_address_clamp };

constexpr int oz_sys_stage_count = 2;

enum class ozSysTransform : uint32_t { world, view, projection, count };

// Vertex formats: which fields a vertex has, in this memory order: position
// (three floats, or four with the reciprocal w of a pre-transformed screen
// vertex), diffuse colour word, one pair of texture coordinates.
using ozSysVertexFormat = uint32_t;
constexpr ozSysVertexFormat oz_vf_xyz = 0x01;
constexpr ozSysVertexFormat oz_vf_xyzrhw = 0x02;
constexpr ozSysVertexFormat oz_vf_diffuse = 0x10;
constexpr ozSysVertexFormat oz_vf_tex1 = 0x100;
// Bytes of one vertex of the format; 0 for a format that names no position.
size_t oz_sys_vertex_size(ozSysVertexFormat format);

enum ozSysPrimitive : uint32_t {
    oz_pt_point_list = 1,
    oz_pt_line_list = 2,
    oz_pt_line_strip = 3,
    oz_pt_triangle_list = 4,
    oz_pt_triangle_strip = 5,
    oz_pt_triangle_fan = 6,
};
// Vertices read by `count` primitives of the type; 0 for an unknown type.
uint32_t oz_sys_primitive_vertices(uint32_t type, uint32_t count);

// Clear flags.
constexpr uint32_t oz_clear_target = 0x1;
constexpr uint32_t oz_clear_zbuffer = 0x2;
constexpr uint32_t oz_clear_stencil = 0x4;

enum ozSysFormat : uint32_t {
    oz_fmt_unknown = 0,
    oz_fmt_x8r8g8b8,
    oz_fmt_a8r8g8b8,
    oz_fmt_r5g6b5,
    oz_fmt_d16,
    oz_fmt_d24x8,
};
enum ozSysPool : uint32_t { oz_pool_default = 0, oz_pool_managed, oz_pool_system };
enum ozSysSwap : uint32_t { oz_swap_discard = 1, oz_swap_flip, oz_swap_copy };
enum ozSysDeviceType : uint32_t { oz_devtype_hardware = 1, oz_devtype_reference };
constexpr uint32_t oz_create_hardware_vertices = 0x1;
constexpr uint32_t oz_create_software_vertices = 0x2;

// Raster capabilities.
constexpr uint32_t oz_caps_fog_range = 0x1;
constexpr uint32_t oz_caps_w_buffer = 0x2;
constexpr uint32_t oz_caps_w_fog = 0x4;
constexpr uint32_t oz_caps_fog_table = 0x8;

struct ozSysCaps {
    uint32_t raster = 0;
    uint32_t max_texture_width = 0;
    uint32_t max_texture_height = 0;
};

struct ozSysDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh = 0;
    uint32_t format = oz_fmt_unknown;
};

// How a device presents: kept by the caller and handed again to reset.
struct ozSysPresentParams {
    uint32_t back_buffer_width = 0;
    uint32_t back_buffer_height = 0;
    uint32_t back_buffer_format = oz_fmt_unknown;
    uint32_t back_buffer_count = 0;
    uint32_t multi_sample = 0;
    uint32_t swap_effect = 0;
    ozSysHandle device_window = 0;
    uint32_t windowed = 0;
    uint32_t auto_depth_stencil = 0;
    uint32_t depth_stencil_format = oz_fmt_unknown;
    uint32_t flags = 0;
    uint32_t refresh_rate = 0;
    uint32_t presentation_interval = 0;
};

struct ozSysVector {
    float x, y, z;
};
struct ozSysMatrix {
    float m[16];
};

// Matrix routines (float arithmetic). Each answers `out`.
// The left-handed view matrix of an eye looking at a point with an up
// direction; a vector of length zero normalises to zero.
ozSysMatrix* oz_sys_look_at(ozSysMatrix* out, const ozSysVector* eye, const ozSysVector* at,
                            const ozSysVector* up);
// out = a x b, formed in a temporary so that out may be a or b.
ozSysMatrix* oz_sys_multiply(ozSysMatrix* out, const ozSysMatrix* a, const ozSysMatrix* b);
// The inverse of m; null, and out untouched, when m is singular. The
// determinant goes to `determinant` when it is given.
ozSysMatrix* oz_sys_inverse(ozSysMatrix* out, float* determinant, const ozSysMatrix* m);

class ozSysDevice;

// What a device's resources share with it: the device while it lives, and
// the counts of live resources. A resource may outlive its device.
struct ozSysDeviceLife {
    ozSysDevice* device = nullptr;
    int textures = 0;
    int buffers = 0;
};

// A vertex buffer of a device: its own copy of the vertices. Lock gives that
// memory; what is written there is what the device draws after unlock.
class ozSysVertexBuffer {
public:
    virtual ~ozSysVertexBuffer();
    ozSysVertexBuffer(const ozSysVertexBuffer&) = delete;
    ozSysVertexBuffer& operator=(const ozSysVertexBuffer&) = delete;
    // Offset and size in bytes; size 0 locks the rest of the buffer.
    ozSysCode lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    ozSysCode unlock();
    uint32_t size() const { return size_; }
    ozSysVertexFormat format() const { return format_; }
    const uint8_t* data() const { return data_.get(); }
    bool locked() const { return locked_; }
    uint64_t id() const { return id_; }
    // Gives the buffer up; the object is gone afterwards.
    void release() { delete this; }

protected:
    friend class ozSysDevice;
    ozSysVertexBuffer(std::shared_ptr<ozSysDeviceLife> life, uint32_t bytes, ozSysVertexFormat format);
    // Told after an unlock, to take the new contents (GL backends).
    virtual void committed() {}

private:
    std::shared_ptr<ozSysDeviceLife> life_;
    uint64_t id_;
    uint32_t size_;
    ozSysVertexFormat format_;
    std::unique_ptr<uint8_t[]> data_;
    bool locked_ = false;
};

// A texture of a device: 32-bit pixels with alpha.
class ozSysTexture {
public:
    virtual ~ozSysTexture();
    ozSysTexture(const ozSysTexture&) = delete;
    ozSysTexture& operator=(const ozSysTexture&) = delete;
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Never the same for two textures of the process.
    uint64_t id() const { return id_; }
    // The stem of the file it was made from ("corona"), for counters.
    const std::string& stem() const { return stem_; }
    void release() { delete this; }

protected:
    friend class ozSysDevice;
    ozSysTexture(std::shared_ptr<ozSysDeviceLife> life, uint32_t width, uint32_t height);
    const std::shared_ptr<ozSysDeviceLife>& life() const { return life_; }

private:
    std::shared_ptr<ozSysDeviceLife> life_;
    uint64_t id_;
    std::string stem_;
    uint32_t width_;
    uint32_t height_;
};

// A decoded image: width x height pixels, each 0xAARRGGBB (bytes B, G, R, A).
struct ozSysImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint32_t[]> pixels;
};
// Reads a PNG, JPEG or BMP file (told apart by their first bytes, not by the
// name). oz_dev_invalid_data for a missing, truncated or unknown file,
// oz_dev_out_of_memory when the pixels do not fit in memory.
ozSysCode oz_sys_load_image(const char* path, ozSysImage* image);
// Writes 0xAARRGGBB pixels (top row first) as a PNG file; false on failure.
bool oz_sys_write_png(const char* path, uint32_t width, uint32_t height, const uint32_t* pixels);

// The device. States start at their defaults (see oz_sys_default_render /
// oz_sys_default_stage) at creation and after every reset.
class ozSysDevice {
public:
    enum class State { operational, lost, not_reset };

    virtual ~ozSysDevice();
    ozSysDevice(const ozSysDevice&) = delete;
    ozSysDevice& operator=(const ozSysDevice&) = delete;

    // operational: ok; lost: oz_dev_lost; lost but ready: oz_dev_not_reset.
    ozSysCode test_cooperative_level();
    // Valid only when ready for it: back to operational with default states,
    // no texture and no stream bound, and a new identity.
    ozSysCode reset(const ozSysPresentParams& params);
    // Shows the back buffer; oz_dev_lost while lost.
    ozSysCode present();
    // No rectangles: the whole back buffer. Colour 0xAARRGGBB.
    ozSysCode clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    ozSysCode begin_scene();
    ozSysCode end_scene();
    ozSysCode set_render_state(ozSysRender state, uint32_t value);
    ozSysCode get_render_state(ozSysRender state, uint32_t* value) const;
    ozSysCode set_texture_stage_state(uint32_t stage, ozSysStage state, uint32_t value);
    ozSysCode get_texture_stage_state(uint32_t stage, ozSysStage state, uint32_t* value) const;
    ozSysCode set_texture(uint32_t stage, ozSysTexture* texture);
    ozSysCode set_transform(ozSysTransform which, const ozSysMatrix* matrix);
    ozSysCode get_transform(ozSysTransform which, ozSysMatrix* matrix) const;
    ozSysCode get_caps(ozSysCaps* caps);
    ozSysCode create_vertex_buffer(uint32_t bytes, uint32_t usage, ozSysVertexFormat format, uint32_t pool,
                                   ozSysVertexBuffer** buffer);
    ozSysCode set_stream_source(uint32_t stream, ozSysVertexBuffer* buffer, uint32_t stride);
    ozSysCode set_vertex_format(ozSysVertexFormat format);
    // From the stream source, starting at vertex `start`.
    ozSysCode draw_primitive(uint32_t type, uint32_t start, uint32_t count);
    // From the caller's memory, read during the call.
    ozSysCode draw_primitive_from(uint32_t type, uint32_t count, const void* vertices, uint32_t stride);
    // A texture from an image file: width and height 0 take the file's, mip
    // levels 0 a full chain; the format is oz_fmt_a8r8g8b8 and the colour key
    // 0 (none). The filters are those of the resampling, if any.
    ozSysCode create_texture_from_file(const char* path, uint32_t width, uint32_t height, uint32_t mip_levels,
                                       uint32_t usage, uint32_t format, uint32_t pool, uint32_t filter,
                                       uint32_t mip_filter, uint32_t colour_key, ozSysTexture** texture);

    // Identity: a new number at every creation and reset.
    uint64_t id() const { return id_; }
    State state() const { return state_; }
    const ozSysPresentParams& params() const { return params_; }
    ozSysTexture* bound_texture(uint32_t stage) const { return stage < oz_sys_stage_count ? textures_[stage] : nullptr; }
    ozSysVertexFormat vertex_format() const { return vertex_format_; }
    bool in_scene() const { return in_scene_; }
    int live_textures() const { return life_->textures; }
    int live_vertex_buffers() const { return life_->buffers; }

    // The device is lost (a full-screen window minimised, or a test).
    void simulate_loss();
    // The device may be reset now.
    void simulate_regain();

    // Reads the back buffer (top row first, 0xAARRGGBB); false when the
    // backend has no pixels.
    virtual bool read_back_buffer(uint32_t* pixels, uint32_t width, uint32_t height);

protected:
    explicit ozSysDevice(const ozSysPresentParams& params);
    void set_defaults();
    const std::shared_ptr<ozSysDeviceLife>& life() const { return life_; }

    // Backend steps, called once the common checks passed.
    virtual ozSysCode do_reset(const ozSysPresentParams& params) = 0;
    virtual ozSysCode do_present() = 0;
    virtual ozSysCode do_clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    virtual ozSysCode do_draw(uint32_t type, uint32_t count, const uint8_t* vertices, uint32_t stride,
                              ozSysVertexFormat format) = 0;
    virtual ozSysCode do_caps(ozSysCaps* caps) = 0;
    virtual ozSysCode do_create_buffer(uint32_t bytes, ozSysVertexFormat format, ozSysVertexBuffer** buffer) = 0;
    virtual ozSysCode do_create_texture(const ozSysImage& image, ozSysTexture** texture) = 0;
    // A call-by-call hook for the recording device: answers a code to fail
    // the call with instead of running it (0 to run it).
    virtual ozSysCode intercept(const char* call) {
        (void)call;
        return oz_dev_ok;
    }
    // Told after every call (name, arguments, result), for the recording device.
    virtual void note(const char* call, const std::string& arguments, ozSysCode result) {
        (void)call;
        (void)arguments;
        (void)result;
    }
    // Set by a backend that wants `note` called with the arguments spelt out.
    bool noting_ = false;

    uint32_t render_[size_t(ozSysRender::count)];
    uint32_t stage_[oz_sys_stage_count][size_t(ozSysStage::count)];
    ozSysMatrix transforms_[size_t(ozSysTransform::count)];
    ozSysTexture* textures_[oz_sys_stage_count] = {};
    ozSysVertexBuffer* stream_ = nullptr;
    uint32_t stream_stride_ = 0;
    ozSysVertexFormat vertex_format_ = 0;
    bool in_scene_ = false;
    ozSysPresentParams params_;

private:
    friend class ozSysVertexBuffer;
    friend class ozSysTexture;
    ozSysCode finish(const char* call, const std::string& arguments, ozSysCode result);
    void forget(const ozSysTexture* texture);
    void forget(const ozSysVertexBuffer* buffer);
    std::shared_ptr<ozSysDeviceLife> life_;
    uint64_t id_;
    State state_ = State::operational;
};

// The default value of a state after creation and reset.
uint32_t oz_sys_default_render(ozSysRender state);
uint32_t oz_sys_default_stage(uint32_t stage, ozSysStage state);
const char* oz_sys_render_name(ozSysRender state);
const char* oz_sys_stage_name(ozSysStage state);

// The graphics system: display modes and device creation.
class ozSysGraphics {
public:
    virtual ~ozSysGraphics() = default;
    // The current display mode of an adapter.
    virtual ozSysCode display_mode(uint32_t adapter, ozSysDisplayMode* mode) = 0;
    // A device of the type on the focus window. On success *device holds it
    // (owned by the caller); on failure it stays null.
    virtual ozSysCode create_device(uint32_t adapter, uint32_t type, ozSysHandle focus_window, uint32_t behaviour,
                                    ozSysPresentParams* params, std::unique_ptr<ozSysDevice>* device) = 0;

    // A new graphics system; null when none can be had. Uses the installed
    // factory (tests) or the real backend.
    static std::unique_ptr<ozSysGraphics> create();
    using Factory = std::function<std::unique_ptr<ozSysGraphics>()>;
    // Installs a factory (tests); an empty one restores the real backend.
    static void install(Factory factory);
};
