// The device-independent half of the drawing device: argument checks, the
// state mirror, the lost-device state machine, resource lifetimes and the
// matrix routines. Backends supply the drawing.
#include "platform/ozSysDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// One counter serves devices, buffers and textures, so an id is not shared between kinds either.
// It starts at 1, which leaves 0 free to mean "none bound" in the noted arguments.
std::atomic<uint64_t> g_next_id{1};
uint64_t next_id() { return g_next_id.fetch_add(1); }

// Declared apart from its definition because GCC does not take the attribute on the definition;
// with it the compiler checks the arguments against the format.
std::string spell(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string spell(const char* format, ...) {
    // Longer text is cut to 255 characters, which can happen to a long file path in
    // create_texture_from_file; only the noted line is affected.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Accepts a format with known bits only and exactly one kind of position: xyz with diffuse passes,
// while diffuse alone or xyz together with xyzrhw fails.
bool valid_format(ozSysVertexFormat format) {
    const ozSysVertexFormat known = oz_vf_xyz | oz_vf_xyzrhw | oz_vf_diffuse | oz_vf_tex1;
    if (format & ~known) return false;
    const bool xyz = format & oz_vf_xyz;
    const bool rhw = format & oz_vf_xyzrhw;
    return xyz != rhw;
}

// Held inside a function so that it is constructed at its first use, even when install() runs
// during the static initialisation of another source file.
ozSysGraphics::Factory& factory() {
    static ozSysGraphics::Factory installed;
    return installed;
}

// Indexed by the value of ozSysRender, so the order must follow the enum. The assertion below
// catches a missing or extra name but not two that are swapped.
const char* const kRenderNames[] = {"z_enable",  "z_write_enable", "z_func",         "alpha_blend_enable",
                                    "src_blend", "dest_blend",     "blend_op",       "cull_mode",
                                    "lighting",  "fog_enable",     "fog_color",      "fog_table_mode",
                                    "fog_start", "fog_end",        "fog_density",    "range_fog_enable"};
static_assert(sizeof kRenderNames / sizeof kRenderNames[0] == size_t(ozSysRender::count));

const char* const kStageNames[] = {"color_op",   "color_arg1", "color_arg2", "alpha_op",
                                   "alpha_arg1", "alpha_arg2", "mag_filter", "min_filter",
                                   "mip_filter", "address_u",  "address_v"};
static_assert(sizeof kStageNames / sizeof kStageNames[0] == size_t(ozSysStage::count));

}  // namespace

// The real backend's system (sdl/ozSysDeviceGl.cpp).
std::unique_ptr<ozSysGraphics> oz_gl_create_graphics();

// An installed factory takes precedence; installing an empty function brings the GL backend back.
std::unique_ptr<ozSysGraphics> ozSysGraphics::create() {
    if (factory()) return factory()();
    return oz_gl_create_graphics();
}

void ozSysGraphics::install(Factory installed) { factory() = std::move(installed); }

const char* oz_sys_device_error_text(ozSysCode code) {
    switch (code) {
    case oz_dev_ok: return "";
    case oz_dev_invalid_call: return "不正な呼び出しです";
    case oz_dev_lost: return "描画装置が失われました";
    case oz_dev_not_reset: return "描画装置のリセットが必要です";
    case oz_dev_not_available: return "描画装置が利用できません";
    case oz_dev_out_of_video_memory: return "ビデオメモリーが不足しています";
    case oz_dev_out_of_memory: return "メモリーが不足しています";
    case oz_dev_invalid_data: return "画像ファイルとして読めません";
    default: return "描画装置の不明なエラーです";
    }
}

const char* oz_sys_device_code_name(ozSysCode code) {
    switch (code) {
    case oz_dev_ok: return "ok";
    case oz_dev_invalid_call: return "invalid_call";
    case oz_dev_lost: return "lost";
    case oz_dev_not_reset: return "not_reset";
    case oz_dev_not_available: return "not_available";
    case oz_dev_out_of_video_memory: return "out_of_video_memory";
    case oz_dev_out_of_memory: return "out_of_memory";
    case oz_dev_invalid_data: return "invalid_data";
    default: return "failed";
    }
}

// Values outside the enum answer "?", because set_render_state spells the name even for a state it
// has just rejected.
const char* oz_sys_render_name(ozSysRender state) {
    return size_t(state) < size_t(ozSysRender::count) ? kRenderNames[size_t(state)] : "?";
}
const char* oz_sys_stage_name(ozSysStage state) {
    return size_t(state) < size_t(ozSysStage::count) ? kStageNames[size_t(state)] : "?";
}

// Bytes of one tightly packed vertex: xyz, diffuse and tex1 together give 12 + 4 + 8 = 24. A
// format without a position gives 0, which the draw calls take as a reason to refuse.
size_t oz_sys_vertex_size(ozSysVertexFormat format) {
    size_t size = 0;
    if (format & oz_vf_xyz) size = 12;
    else if (format & oz_vf_xyzrhw) size = 16;
    else return 0;
    if (format & oz_vf_diffuse) size += 4;
    if (format & oz_vf_tex1) size += 8;
    return size;
}

// Turns a number of primitives into a number of vertices. Two triangles need 6 vertices as a list
// but 4 as a strip or fan, where each triangle after the first adds one. An unknown type gives 0,
// and the draw calls then refuse it.
uint32_t oz_sys_primitive_vertices(uint32_t type, uint32_t count) {
    switch (type) {
    case oz_pt_point_list: return count;
    case oz_pt_line_list: return count * 2;
    case oz_pt_line_strip: return count + 1;
    case oz_pt_triangle_list: return count * 3;
    case oz_pt_triangle_strip:
    case oz_pt_triangle_fan: return count + 2;
    default: return 0;
    }
}

// The values a new or freshly reset device starts with. States that are floats are kept as their
// bit pattern in the uint32_t, so they must be reinterpreted, not converted, when read.
uint32_t oz_sys_default_render(ozSysRender state) {
    switch (state) {
    case ozSysRender::z_enable: return 1;
    case ozSysRender::z_write_enable: return 1;
    case ozSysRender::z_func: return oz_cmp_less_equal;
    case ozSysRender::alpha_blend_enable: return 0;
    case ozSysRender::src_blend: return oz_blend_one;
    case ozSysRender::dest_blend: return oz_blend_zero;
    case ozSysRender::blend_op: return oz_blendop_add;
    case ozSysRender::cull_mode: return oz_cull_ccw;
    case ozSysRender::lighting: return 1;
    case ozSysRender::fog_enable: return 0;
    case ozSysRender::fog_color: return 0;
    case ozSysRender::fog_table_mode: return oz_fog_none;
    case ozSysRender::fog_start: return 0x00000000u;  // 0.0f
    case ozSysRender::fog_end: return 0x3f800000u;    // 1.0f
    case ozSysRender::fog_density: return 0x3f800000u;
    case ozSysRender::range_fog_enable: return 0;
    default: return 0;
    }
}

// Only stage 0 starts out active; the colour and alpha operations of the later stages are
// disabled, while arguments, filters and addressing start the same on each stage.
uint32_t oz_sys_default_stage(uint32_t stage, ozSysStage state) {
    switch (state) {
    case ozSysStage::color_op: return stage == 0 ? oz_top_modulate : oz_top_disable;
    case ozSysStage::color_arg1: return oz_ta_texture;
    case ozSysStage::color_arg2: return oz_ta_current;
    case ozSysStage::alpha_op: return stage == 0 ? oz_top_select_arg1 : oz_top_disable;
    case ozSysStage::alpha_arg1: return oz_ta_texture;
    case ozSysStage::alpha_arg2: return oz_ta_current;
    case ozSysStage::mag_filter: return oz_filter_point;
    case ozSysStage::min_filter: return oz_filter_point;
    case ozSysStage::mip_filter: return oz_filter_none;
    case ozSysStage::address_u: return oz_address_wrap;
    case ozSysStage::address_v: return oz_address_wrap;
    default: return 0;
    }
}

// Resources

ozSysVertexBuffer::ozSysVertexBuffer(std::shared_ptr<ozSysDeviceLife> life, uint32_t bytes,
                                     ozSysVertexFormat format)
    : life_(std::move(life)), id_(next_id()), size_(bytes), format_(format),
      data_(new (std::nothrow) uint8_t[bytes]()) {
    // The life record is shared with the device, so this count and the device pointer in it stay
    // readable even when the device is destroyed before the buffer.
    ++life_->buffers;
}

// Takes the buffer out of the device's stream so that no later draw follows a dangling pointer.
// The device pointer is null once the device is gone, and there is nothing to unbind then.
ozSysVertexBuffer::~ozSysVertexBuffer() {
    --life_->buffers;
    if (life_->device) life_->device->forget(this);
}

// Hands out a pointer straight into the buffer's own memory. One lock may be open at a time, and
// draw_primitive refuses the buffer until unlock() has closed it. With the device gone the call
// fails without being noted, as there is no device to note it.
ozSysCode ozSysVertexBuffer::lock(uint32_t offset, uint32_t bytes, void** data, uint32_t flags) {
    (void)flags;
    ozSysDevice* device = life_->device;
    if (!device) return oz_dev_invalid_call;
    ozSysCode code = device->intercept("lock");
    if (code == oz_dev_ok) {
        // The offset is tested first so that size_ - offset cannot wrap. With a size of 100 and an
        // offset of 90, 10 bytes pass and 20 fail. A length of 0 skips the length test.
        if (!data || locked_ || offset > size_ || (bytes != 0 && bytes > size_ - offset)) {
            code = oz_dev_invalid_call;
        } else {
            *data = data_.get() + offset;
            locked_ = true;
        }
    }
    return device->finish("lock", device->noting_ ? spell("%llu,%u,%u", (unsigned long long)id_, offset, bytes) : "",
                          code);
}

ozSysCode ozSysVertexBuffer::unlock() {
    ozSysDevice* device = life_->device;
    if (!device) return oz_dev_invalid_call;
    ozSysCode code = device->intercept("unlock");
    if (code == oz_dev_ok) {
        // An unlock without an open lock is refused, so committed() runs only once per successful
        // lock.
        if (!locked_) {
            code = oz_dev_invalid_call;
        } else {
            locked_ = false;
            committed();
        }
    }
    return device->finish("unlock", device->noting_ ? spell("%llu", (unsigned long long)id_) : "", code);
}

ozSysTexture::ozSysTexture(std::shared_ptr<ozSysDeviceLife> life, uint32_t width, uint32_t height)
    : life_(std::move(life)), id_(next_id()), width_(width), height_(height) {
    ++life_->textures;
}

// As for buffers, the device must drop its bindings before the memory goes away.
ozSysTexture::~ozSysTexture() {
    --life_->textures;
    if (life_->device) life_->device->forget(this);
}

// The device

ozSysDevice::ozSysDevice(const ozSysPresentParams& params)
    : params_(params), life_(std::make_shared<ozSysDeviceLife>()), id_(next_id()) {
    // Resources find their device through this pointer, and set_texture and set_stream_source
    // compare it to refuse those of another device.
    life_->device = this;
    set_defaults();
}

// Buffers and textures may outlive the device; they keep the record alive, see null here and leave
// the device alone.
ozSysDevice::~ozSysDevice() { life_->device = nullptr; }

// Writes the mirror directly instead of going through the setters, so nothing is intercepted or
// noted. It runs in the constructor and after each successful reset, and callers must then set
// their states and bindings again.
void ozSysDevice::set_defaults() {
    for (size_t i = 0; i < size_t(ozSysRender::count); ++i) render_[i] = oz_sys_default_render(ozSysRender(i));
    for (uint32_t s = 0; s < oz_sys_stage_count; ++s)
        for (size_t i = 0; i < size_t(ozSysStage::count); ++i) stage_[s][i] = oz_sys_default_stage(s, ozSysStage(i));
    for (auto& matrix : transforms_) {
        std::memset(matrix.m, 0, sizeof matrix.m);
        // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, which makes it the
        // identity.
        matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0f;
    }
    for (auto& texture : textures_) texture = nullptr;
    stream_ = nullptr;
    stream_stride_ = 0;
    vertex_format_ = 0;
    in_scene_ = false;
}

// Bindings do not keep a texture alive, and the same one may be bound to several stages, so each
// stage is checked.
void ozSysDevice::forget(const ozSysTexture* texture) {
    for (auto& bound : textures_)
        if (bound == texture) bound = nullptr;
}

void ozSysDevice::forget(const ozSysVertexBuffer* buffer) {
    if (stream_ == buffer) {
        // The stride is cleared with the pointer, the same pair that set_stream_source leaves for
        // a null buffer.
        stream_ = nullptr;
        stream_stride_ = 0;
    }
}

// Notes a call after its outcome is known, so refused calls appear with their code too. Callers
// test noting_ before spelling the arguments, which spares the formatting on each draw when nobody
// listens.
ozSysCode ozSysDevice::finish(const char* call, const std::string& arguments, ozSysCode result) {
    if (noting_) note(call, arguments, result);
    return result;
}

// Loss goes through three states: lost, then not_reset once simulate_regain() is called, then
// operational again after a successful reset().
void ozSysDevice::simulate_loss() {
    state_ = State::lost;
}

void ozSysDevice::simulate_regain() {
    // Has an effect only on a lost device; an operational one must not be pushed into needing a
    // reset.
    if (state_ == State::lost) state_ = State::not_reset;
}

// The default for a backend that cannot read its picture back; the caller's pixels stay untouched.
bool ozSysDevice::read_back_buffer(uint32_t*, uint32_t, uint32_t) { return false; }

// Reports the state without changing it. This is how a caller learns whether to keep waiting
// (lost) or to call reset() now (not_reset).
ozSysCode ozSysDevice::test_cooperative_level() {
    ozSysCode code = intercept("test_cooperative_level");
    if (code == oz_dev_ok) {
        if (state_ == State::lost) code = oz_dev_lost;
        else if (state_ == State::not_reset) code = oz_dev_not_reset;
    }
    return finish("test_cooperative_level", "", code);
}

// Refused while the device is lost, but open to an operational device as well as one waiting for a
// reset. The size is checked before the backend is asked.
ozSysCode ozSysDevice::reset(const ozSysPresentParams& params) {
    ozSysCode code = intercept("reset");
    if (code == oz_dev_ok) {
        if (state_ == State::lost) code = oz_dev_lost;
        else if (params.back_buffer_width == 0 || params.back_buffer_height == 0) code = oz_dev_invalid_call;
        else code = do_reset(params);
    }
    // Nothing of the mirror changes unless the backend succeeded, so after a failure the old
    // parameters and state still hold. The new id lets whoever remembered the old one notice the
    // reset.
    if (code == oz_dev_ok) {
        params_ = params;
        set_defaults();
        id_ = next_id();
        state_ = State::operational;
    }
    return finish("reset", noting_ ? spell("%ux%u", params.back_buffer_width, params.back_buffer_height) : "", code);
}

ozSysCode ozSysDevice::present() {
    ozSysCode code = intercept("present");
    if (code == oz_dev_ok) {
        // A device that waits for its reset also answers lost here; test_cooperative_level() tells
        // the two apart. Presenting inside an open scene is refused.
        if (state_ != State::operational) code = oz_dev_lost;
        else if (in_scene_) code = oz_dev_invalid_call;
        else code = do_present();
    }
    return finish("present", "", code);
}

ozSysCode ozSysDevice::clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    ozSysCode code = intercept("clear");
    if (code == oz_dev_ok) {
        // The range test is written as a negation so that a NaN depth, for which both comparisons
        // are false, is refused as well.
        if (flags == 0 || (flags & ~(oz_clear_target | oz_clear_zbuffer | oz_clear_stencil)) || !(z >= 0.0f && z <= 1.0f))
            code = oz_dev_invalid_call;
        else if (state_ == State::operational)
            code = do_clear(flags, colour, z, stencil);
    }
    return finish("clear", noting_ ? spell("%x,%08x,%g,%u", flags, colour, double(z), stencil) : "", code);
}

// Scenes may be opened and closed on a lost device, so a frame loop keeps its begin and end calls
// paired and meets the loss at present().
ozSysCode ozSysDevice::begin_scene() {
    ozSysCode code = intercept("begin_scene");
    if (code == oz_dev_ok) {
        if (in_scene_) code = oz_dev_invalid_call;
        else in_scene_ = true;
    }
    return finish("begin_scene", "", code);
}

ozSysCode ozSysDevice::end_scene() {
    ozSysCode code = intercept("end_scene");
    if (code == oz_dev_ok) {
        if (!in_scene_) code = oz_dev_invalid_call;
        else in_scene_ = false;
    }
    return finish("end_scene", "", code);
}

// Checks the state's number only and stores the value as given.
ozSysCode ozSysDevice::set_render_state(ozSysRender state, uint32_t value) {
    ozSysCode code = intercept("set_render_state");
    if (code == oz_dev_ok) {
        if (size_t(state) >= size_t(ozSysRender::count)) code = oz_dev_invalid_call;
        else render_[size_t(state)] = value;
    }
    return finish("set_render_state", noting_ ? spell("%s,%u", oz_sys_render_name(state), value) : "", code);
}

// Answers from the mirror, so it works on a lost device too, and is neither intercepted nor noted.
ozSysCode ozSysDevice::get_render_state(ozSysRender state, uint32_t* value) const {
    if (size_t(state) >= size_t(ozSysRender::count) || !value) return oz_dev_invalid_call;
    *value = render_[size_t(state)];
    return oz_dev_ok;
}

ozSysCode ozSysDevice::set_texture_stage_state(uint32_t stage, ozSysStage state, uint32_t value) {
    ozSysCode code = intercept("set_texture_stage_state");
    if (code == oz_dev_ok) {
        if (stage >= oz_sys_stage_count || size_t(state) >= size_t(ozSysStage::count)) code = oz_dev_invalid_call;
        else stage_[stage][size_t(state)] = value;
    }
    return finish("set_texture_stage_state", noting_ ? spell("%u,%s,%u", stage, oz_sys_stage_name(state), value) : "",
                  code);
}

ozSysCode ozSysDevice::get_texture_stage_state(uint32_t stage, ozSysStage state, uint32_t* value) const {
    if (stage >= oz_sys_stage_count || size_t(state) >= size_t(ozSysStage::count) || !value)
        return oz_dev_invalid_call;
    *value = stage_[stage][size_t(state)];
    return oz_dev_ok;
}

ozSysCode ozSysDevice::set_texture(uint32_t stage, ozSysTexture* texture) {
    ozSysCode code = intercept("set_texture");
    if (code == oz_dev_ok) {
        // Null unbinds the stage. A texture of another device is refused, and so is one whose
        // device is gone, since its record then holds null.
        if (stage >= oz_sys_stage_count || (texture && texture->life()->device != this)) code = oz_dev_invalid_call;
        else textures_[stage] = texture;
    }
    return finish("set_texture",
                  noting_ ? spell("%u,%llu", stage, (unsigned long long)(texture ? texture->id() : 0)) : "", code);
}

// Copies the matrix, so the caller may change or drop its own afterwards.
ozSysCode ozSysDevice::set_transform(ozSysTransform which, const ozSysMatrix* matrix) {
    ozSysCode code = intercept("set_transform");
    if (code == oz_dev_ok) {
        if (size_t(which) >= size_t(ozSysTransform::count) || !matrix) code = oz_dev_invalid_call;
        else transforms_[size_t(which)] = *matrix;
    }
    static const char* const names[] = {"world", "view", "projection"};
    // An invalid number still reaches this line after being refused above, hence the second range
    // check before the name is looked up.
    return finish("set_transform", noting_ && size_t(which) < 3 ? names[size_t(which)] : "", code);
}

// Unlike the other state getters this one is intercepted and noted; the casts are needed because
// those two functions are not const. The range is checked first, which also keeps the name lookup
// below in bounds.
ozSysCode ozSysDevice::get_transform(ozSysTransform which, ozSysMatrix* matrix) const {
    if (size_t(which) >= size_t(ozSysTransform::count) || !matrix) return oz_dev_invalid_call;
    ozSysCode code = const_cast<ozSysDevice*>(this)->intercept("get_transform");
    if (code == oz_dev_ok) *matrix = transforms_[size_t(which)];
    static const char* const names[] = {"world", "view", "projection"};
    return const_cast<ozSysDevice*>(this)->finish("get_transform", noting_ ? names[size_t(which)] : "", code);
}

ozSysCode ozSysDevice::get_caps(ozSysCaps* caps) {
    ozSysCode code = intercept("get_caps");
    if (code == oz_dev_ok) code = caps ? do_caps(caps) : oz_dev_invalid_call;
    return finish("get_caps", "", code);
}

// Format 0 is accepted here, for a buffer that states no vertex layout; set_vertex_format()
// decides how a draw reads the data.
ozSysCode ozSysDevice::create_vertex_buffer(uint32_t bytes, uint32_t usage, ozSysVertexFormat format, uint32_t pool,
                                            ozSysVertexBuffer** buffer) {
    ozSysCode code = intercept("create_vertex_buffer");
    // Cleared before any check, so the caller finds null after each kind of failure.
    if (buffer) *buffer = nullptr;
    if (code == oz_dev_ok) {
        if (!buffer || bytes == 0 || (format != 0 && !valid_format(format))) code = oz_dev_invalid_call;
        else code = do_create_buffer(bytes, format, buffer);
    }
    // The buffer allocates its memory without throwing, so a shortage shows up as null data in an
    // object that otherwise exists. It is released here, and the caller gets an error instead of a
    // buffer it cannot lock.
    if (code == oz_dev_ok && !(*buffer)->data()) {
        (*buffer)->release();
        *buffer = nullptr;
        code = oz_dev_out_of_memory;
    }
    return finish("create_vertex_buffer", noting_ ? spell("%u,%u,%x,%u", bytes, usage, format, pool) : "", code);
}

// Stream 0 is the only one. The stride is not compared with the vertex format here, because the
// format may be set afterwards; draw_primitive compares them.
ozSysCode ozSysDevice::set_stream_source(uint32_t stream, ozSysVertexBuffer* buffer, uint32_t stride) {
    ozSysCode code = intercept("set_stream_source");
    if (code == oz_dev_ok) {
        if (stream != 0 || (buffer && buffer->life_->device != this)) {
            code = oz_dev_invalid_call;
        } else {
            stream_ = buffer;
            stream_stride_ = buffer ? stride : 0;
        }
    }
    return finish("set_stream_source",
                  noting_ ? spell("%u,%llu,%u", stream, (unsigned long long)(buffer ? buffer->id() : 0), stride) : "",
                  code);
}

ozSysCode ozSysDevice::set_vertex_format(ozSysVertexFormat format) {
    ozSysCode code = intercept("set_vertex_format");
    if (code == oz_dev_ok) {
        // A format of 0 is refused here, although create_vertex_buffer takes it, since a draw
        // needs a position to read.
        if (!valid_format(format)) code = oz_dev_invalid_call;
        else vertex_format_ = format;
    }
    return finish("set_vertex_format", noting_ ? spell("%x", format) : "", code);
}

// Draws from the bound stream. The arguments are checked in any device state, but the backend is
// called only when operational; otherwise a correct draw answers ok and draws nothing.
ozSysCode ozSysDevice::draw_primitive(uint32_t type, uint32_t start, uint32_t count) {
    ozSysCode code = intercept("draw_primitive");
    if (code == oz_dev_ok) {
        const uint32_t vertices = oz_sys_primitive_vertices(type, count);
        const size_t size = oz_sys_vertex_size(vertex_format_);
        // The stride may be larger than the vertex, leaving bytes between vertices that are
        // skipped, but never smaller.
        if (!in_scene_ || !stream_ || stream_->locked() || vertices == 0 || size == 0 || stream_stride_ < size) {
            code = oz_dev_invalid_call;
        } else {
            // The last byte read must lie inside the buffer.
            const uint64_t last = (uint64_t(start) + vertices - 1) * stream_stride_ + size;
            // The last vertex needs only its own size, not a full stride. Four vertices from
            // number 2, 20 bytes each at a stride of 24, end at 5 * 24 + 20 = 140. The sum is done
            // in 64 bits so that a large start cannot wrap around.
            if (last > stream_->size())
                code = oz_dev_invalid_call;
            else if (state_ == State::operational)
                code = do_draw(type, count, stream_->data() + size_t(start) * stream_stride_, stream_stride_,
                               vertex_format_);
        }
    }
    return finish("draw_primitive", noting_ ? spell("%u,%u,%u", type, start, count) : "", code);
}

// Draws from the caller's memory and leaves the bound stream alone. The length of that memory is
// unknown here, so the caller must provide every vertex that the type and count ask for.
ozSysCode ozSysDevice::draw_primitive_from(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
    ozSysCode code = intercept("draw_primitive_from");
    if (code == oz_dev_ok) {
        const size_t size = oz_sys_vertex_size(vertex_format_);
        if (!in_scene_ || !vertices || oz_sys_primitive_vertices(type, count) == 0 || size == 0 || stride < size)
            code = oz_dev_invalid_call;
        else if (state_ == State::operational)
            code = do_draw(type, count, static_cast<const uint8_t*>(vertices), stride, vertex_format_);
    }
    return finish("draw_primitive_from", noting_ ? spell("%u,%u,%u", type, count, stride) : "", code);
}

namespace {

// Bilinear resampling to another size (only when a caller asks for one).
void resample(const ozSysImage& from, ozSysImage* to, uint32_t width, uint32_t height) {
    to->width = width;
    to->height = height;
    to->pixels.reset(new (std::nothrow) uint32_t[size_t(width) * height]);
    // The caller recognises the failed allocation by the null pixels; the size is already set by
    // then.
    if (!to->pixels) return;
    for (uint32_t y = 0; y < height; ++y) {
        // Maps pixel centres onto pixel centres and clamps at the edges. From 2 rows to 4, the
        // rows land at 0 (clamped from -0.25), 0.25, 0.75 and 1.25; the last has both neighbours
        // on row 1 and so repeats it.
        const double fy = std::max(0.0, (y + 0.5) * from.height / height - 0.5);
        const uint32_t y0 = std::min(uint32_t(fy), from.height - 1), y1 = std::min(y0 + 1, from.height - 1);
        const double ty = fy - y0;
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * from.width / width - 0.5);
            const uint32_t x0 = std::min(uint32_t(fx), from.width - 1), x1 = std::min(x0 + 1, from.width - 1);
            const double tx = fx - x0;
            const uint32_t p[4] = {from.pixels[size_t(y0) * from.width + x0], from.pixels[size_t(y0) * from.width + x1],
                                   from.pixels[size_t(y1) * from.width + x0], from.pixels[size_t(y1) * from.width + x1]};
            uint32_t out = 0;
            // Blends each 8-bit channel on its own, alpha included. The four weights add up to 1,
            // so the rounded result stays within 255 and cannot spill into the next channel.
            for (int shift = 0; shift < 32; shift += 8) {
                const double c = ((p[0] >> shift) & 255) * (1 - tx) * (1 - ty) + ((p[1] >> shift) & 255) * tx * (1 - ty) +
                                 ((p[2] >> shift) & 255) * (1 - tx) * ty + ((p[3] >> shift) & 255) * tx * ty;
                out |= uint32_t(std::lround(c)) << shift;
            }
            to->pixels[size_t(y) * width + x] = out;
        }
    }
}

}  // namespace

// Loads the image, scales it if asked, applies the colour key, and only then hands it to the
// backend. Each step runs only while the code is still ok, so the first failure is the one
// returned.
ozSysCode ozSysDevice::create_texture_from_file(const char* path, uint32_t width, uint32_t height,
                                                uint32_t mip_levels, uint32_t usage, uint32_t format, uint32_t pool,
                                                uint32_t filter, uint32_t mip_filter, uint32_t colour_key,
                                                ozSysTexture** texture) {
    (void)mip_levels;
    (void)usage;
    (void)pool;
    (void)filter;
    (void)mip_filter;
    ozSysCode code = intercept("create_texture_from_file");
    if (texture) *texture = nullptr;
    ozSysImage image;
    if (code == oz_dev_ok) {
        if (!path || !texture || (format != oz_fmt_a8r8g8b8 && format != oz_fmt_unknown)) code = oz_dev_invalid_call;
        else code = oz_sys_load_image(path, &image);
    }
    // A width or height of 0 keeps the image's own: a 64 x 32 picture asked for as 128 x 0 becomes
    // 128 x 32.
    if (code == oz_dev_ok && ((width && width != image.width) || (height && height != image.height))) {
        ozSysImage scaled;
        resample(image, &scaled, width ? width : image.width, height ? height : image.height);
        if (!scaled.pixels) code = oz_dev_out_of_memory;
        else image = std::move(scaled);
    }
    // A key of 0 turns keying off, so keying out black takes 0xff000000. Alpha is forced on both
    // sides and only the colour is compared; matching pixels become transparent black. After
    // scaling, blended edge pixels no longer match the key.
    if (code == oz_dev_ok && colour_key != 0) {
        for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i)
            if ((image.pixels[i] | 0xff000000u) == (colour_key | 0xff000000u)) image.pixels[i] = 0;
    }
    if (code == oz_dev_ok) code = do_create_texture(image, texture);
    if (code == oz_dev_ok && *texture) {
        std::string stem(path);
        // When there is no separator, find_last_of gives npos and adding 1 wraps to 0, which keeps
        // the whole string. The name then ends at its first dot: "gfx\title.01.png" gives "title".
        stem = stem.substr(stem.find_last_of("\\/") + 1);
        (*texture)->stem_ = stem.substr(0, stem.find('.'));
    }
    // The size noted is the one after scaling.
    return finish("create_texture_from_file", noting_ ? spell("%s,%ux%u", path ? path : "", image.width, image.height) : "",
                  code);
}

// Matrix routines

namespace {
ozSysVector normalised(ozSysVector v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector without length stays zero instead of turning into NaN through the division.
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}
ozSysVector cross(ozSysVector a, ozSysVector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(ozSysVector a, ozSysVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// Builds a left-handed view matrix for row vectors: z points from the eye to the target, the axes
// stand in the columns and the translation in the last row. With the eye at (0, 0, -5) looking at
// the origin and y up, the axes are the world's and the origin lands at z = 5. If eye and target
// coincide, or up is parallel to the view, axes become zero and the matrix has no inverse.
ozSysMatrix* oz_sys_look_at(ozSysMatrix* out, const ozSysVector* eye, const ozSysVector* at, const ozSysVector* up) {
    if (!out || !eye || !at || !up) return out;
    const ozSysVector z = normalised({at->x - eye->x, at->y - eye->y, at->z - eye->z});
    const ozSysVector x = normalised(cross(*up, z));
    const ozSysVector y = cross(z, x);
    const float m[16] = {x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f,
                         -dot(x, *eye), -dot(y, *eye), -dot(z, *eye), 1.0f};
    std::memcpy(out->m, m, sizeof m);
    return out;
}

ozSysMatrix* oz_sys_multiply(ozSysMatrix* out, const ozSysMatrix* a, const ozSysMatrix* b) {
    if (!out || !a || !b) return out;
    // Collected in a local matrix, so out may be the same object as a or b. With row vectors, a is
    // applied first and b second.
    ozSysMatrix product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a->m[4 * r + k] * b->m[4 * k + c];
            product.m[4 * r + c] = sum;
        }
    *out = product;
    return out;
}

// Answers null for a matrix without an inverse and leaves out and the determinant untouched, so
// callers must check the result. Null for out or m gives null as well.
ozSysMatrix* oz_sys_inverse(ozSysMatrix* out, float* determinant, const ozSysMatrix* m) {
    if (!out || !m) return nullptr;
    // Gauss-Jordan elimination with partial pivoting, in double.
    double a[4][8];
    // Puts m in the left half and the identity in the right. As m is copied here and out is
    // written only at the end, both may be the same matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m->m[4 * r + c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    // The determinant is the product of the pivots, with its sign turned at each row swap: a
    // diagonal of 2, 4, 1, 1 gives 8.
    double det = 1.0;
    for (int col = 0; col < 4; ++col) {
        // The largest remaining entry of the column becomes the pivot, which avoids dividing by
        // zero while another row would do, and keeps rounding errors small.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // Only an exact zero counts as singular; a nearly singular matrix still gets an inverse,
        // with very large entries.
        if (a[pivot][col] == 0.0 || !std::isfinite(a[pivot][col])) return nullptr;
        if (pivot != col) {
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
            det = -det;
        }
        const double p = a[col][col];
        det *= p;
        for (int c = 0; c < 8; ++c) a[col][c] /= p;
        // Clears the column above the pivot as well as below it, so the left half ends as the
        // identity and the right half holds the inverse, with no back substitution needed.
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[4 * r + c] = float(a[r][c + 4]);
    if (determinant) *determinant = float(det);
    return out;
}
