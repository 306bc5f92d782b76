// The drawing device on OpenGL 2.1 fixed function. Where the window's own
// buffers are those of the picture (the back-buffer size, colour with
// alpha, 24-bit depth) the device draws straight into the window and
// presenting is the swap alone; its context then stays on the window from
// frame to frame. Elsewhere (full screen on another size, a window without
// those buffers) it draws into a frame buffer object of the back-buffer
// size and copies it to the window at present, scaled to fit with its
// shape kept (see ozSysPictureFit). The first frame always
// goes through the frame buffer object: presenting it tells whether the
// window fits. Without the window the context is current on a hidden work
// surface; the window is given up whenever the loading-screen thread wants
// it for its own context (see ozSdlWindowState).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ozSysBench.h"
#include "platform/ozSysDevice.h"
#include "platform/ozSysTrace.h"
#include "platform/sdl/ozSdlArena.h"
#include "platform/sdl/ozSdlDrawCount.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlGl.h"
#include "platform/sdl/ozSdlWindow.h"
#include "platform/sdl/ozSdlX11.h"

namespace {

GLenum blend_factor(uint32_t value) {
    switch (value) {
    case oz_blend_zero: return GL_ZERO;
    case oz_blend_one: return GL_ONE;
    case oz_blend_src_color: return GL_SRC_COLOR;
    case oz_blend_inv_src_color: return GL_ONE_MINUS_SRC_COLOR;
    case oz_blend_src_alpha: return GL_SRC_ALPHA;
    case oz_blend_inv_src_alpha: return GL_ONE_MINUS_SRC_ALPHA;
    case oz_blend_dest_color: return GL_DST_COLOR;
    case oz_blend_inv_dest_color: return GL_ONE_MINUS_DST_COLOR;
    case oz_blend_dest_alpha: return GL_DST_ALPHA;
    case oz_blend_inv_dest_alpha: return GL_ONE_MINUS_DST_ALPHA;
    default: return GL_ONE;
    }
}

GLenum blend_equation(uint32_t value) {
    switch (value) {
    case oz_blendop_subtract: return GL_FUNC_SUBTRACT;
    case oz_blendop_rev_subtract: return GL_FUNC_REVERSE_SUBTRACT;
    case oz_blendop_min: return GL_MIN;
    case oz_blendop_max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum compare(uint32_t value) {
    switch (value) {
    case oz_cmp_never: return GL_NEVER;
    case oz_cmp_less: return GL_LESS;
    case oz_cmp_equal: return GL_EQUAL;
    case oz_cmp_greater: return GL_GREATER;
    case oz_cmp_not_equal: return GL_NOTEQUAL;
    case oz_cmp_greater_equal: return GL_GEQUAL;
    case oz_cmp_always: return GL_ALWAYS;
    default: return GL_LEQUAL;
    }
}

GLenum primitive(uint32_t type) {
    switch (type) {
    case oz_pt_point_list: return GL_POINTS;
    case oz_pt_line_list: return GL_LINES;
    case oz_pt_line_strip: return GL_LINE_STRIP;
    case oz_pt_triangle_list: return GL_TRIANGLES;
    case oz_pt_triangle_strip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

GLenum texture_source(uint32_t arg) {
    switch (arg & 0xf) {
    case oz_ta_texture: return GL_TEXTURE;
    case oz_ta_diffuse: return GL_PRIMARY_COLOR;
    default: return GL_PREVIOUS;
    }
}

float bits_float(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The screenshot asked for by OZ_SCREENSHOT=file.png with
// OZ_SCREENSHOT_FRAME=N (1 when not given): the file name, or null when no
// frame presented now is to be written.
const char* screenshot_file() {
    static uint32_t written_at = 0;
    const char* file = std::getenv("OZ_SCREENSHOT");
    if (!file || !*file) return nullptr;
    const char* frame_text = std::getenv("OZ_SCREENSHOT_FRAME");
    const uint32_t frame = frame_text ? uint32_t(std::strtoul(frame_text, nullptr, 10)) : 1;
    const uint32_t peek = oz_sdl_peek_count();
    if (peek != frame || written_at == peek) return nullptr;
    written_at = peek;
    return file;
}

std::atomic<bool> g_finish_frames{false};

class ozGlDevice;

class ozGlTexture : public ozSysTexture {
public:
    ozGlTexture(std::shared_ptr<ozSysDeviceLife> life, uint32_t width, uint32_t height, GLuint name)
        : ozSysTexture(std::move(life), width, height), name_(name) {}
    ~ozGlTexture() override;
    GLuint name() const { return name_; }

private:
    GLuint name_;
};

// A vertex buffer whose vertices also live in the device's arena of their
// size, so that drawing from it sends nothing more to the driver.
class ozGlBuffer : public ozSysVertexBuffer {
public:
    ozGlBuffer(std::shared_ptr<ozSysDeviceLife> life, uint32_t bytes, ozSysVertexFormat format)
        : ozSysVertexBuffer(life, bytes, format), life_(std::move(life)) {}
    ~ozGlBuffer() override;
    // Null until the vertices are in an arena.
    const ozGlPlace* place() const { return placed_ ? &place_ : nullptr; }
    ozGlPlace& stored() { return place_; }
    void set_placed(bool placed) { placed_ = placed; }
    // A buffer given new vertices in two frames running is made anew every
    // frame: it stays out of the arena from then on. (Twice in one frame
    // alone does not tell: a terrain cell can be made twice when the viewer
    // crosses a corner.)
    bool streams(uint64_t frame) {
        if (uploads_++ > 0 && frame == last_upload_ + 1) streaming_ = true;
        last_upload_ = frame;
        return streaming_;
    }

protected:
    void committed() override;

private:
    std::shared_ptr<ozSysDeviceLife> life_;
    ozGlPlace place_;
    bool placed_ = false;
    uint64_t uploads_ = 0, last_upload_ = 0;
    bool streaming_ = false;
};

class ozGlDevice : public ozSysDevice {
public:
    ozGlDevice(std::shared_ptr<ozSdlWindowState> window, const ozSysPresentParams& params)
        : ozSysDevice(params), window_(std::move(window)) {}

    ~ozGlDevice() override {
        if (window_->loss_listener && listening_) window_->loss_listener = nullptr;
        std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
        let_go_window();
        if (context_) {
            make_current();
            counter_.reset();
            if (presented_) gl_.DeleteSync(presented_);
            presented_ = nullptr;
            for (auto& arena : arenas_) arena.second->release();
            delete_frame_buffer();
            SDL_GL_MakeCurrent(work_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
        oz_sdl_destroy_window(work_);
        window_->picture_width = 0;
        window_->picture_height = 0;
    }

    // Makes the context and its frame buffer; the code of the failure.
    ozSysCode open(bool reference) {
        std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
        if (!window_->window) return oz_dev_invalid_call;
        work_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!work_) return oz_dev_not_available;
        // A window of the game as its own is: destroyed from outside, it
        // ends the game as the loss of that one does (see ozSdlX11.h).
        oz_sdl_watch_window(work_);
        {
            // Share with the loading screen's context where there is one.
            ozSdlCurrentKeeper keep;
            if (window_->loading_context && SDL_GL_MakeCurrent(window_->window, window_->loading_context) == 0)
                SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
            context_ = SDL_GL_CreateContext(work_);
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
            if (window_->loading_context) SDL_GL_MakeCurrent(window_->window, nullptr);
        }
        if (!context_) return oz_dev_not_available;
        make_current();
        if (!oz_gl_load(&gl_)) return oz_dev_not_available;
        counter_ = ozGlDrawCounter::from_environment(gl_);
        ozSysCode code = make_frame_buffer(reference);
        if (code != oz_dev_ok) return code;
        gl_.DepthRange(0.0, 1.0);
        gl_.ShadeModel(GL_SMOOTH);
        gl_.Hint(GL_FOG_HINT, GL_NICEST);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        reference_ = reference;
        // A full-screen device is lost with its window's focus; the window
        // itself is made full screen by the window system.
        if (!params_.windowed) {
            window_->loss_listener = [this](bool lost) {
                if (lost) simulate_loss();
                else simulate_regain();
            };
            listening_ = true;
        }
        return oz_dev_ok;
    }

    void delete_name(GLuint name) {
        if (!context_) return;
        make_current();
        // Waiting draws may read the texture.
        send_waiting();
        gl_.DeleteTextures(1, &name);
    }

    void forget_buffer(ozGlBuffer& buffer) {
        if (!context_) return;
        make_current();
        send_waiting();
        auto arena = arenas_.find(oz_sys_vertex_size(buffer.format()));
        if (arena != arenas_.end()) arena->second->forget(&buffer.stored());
        buffer.set_placed(false);
    }

    // The buffer's vertices into the arena of their size, each distinct one
    // once. Without buffer objects (or colours in the order the buffer keeps
    // them) it is drawn from its copy in memory.
    void upload(ozGlBuffer& buffer) {
        if (!context_) return;
        make_current();
        // Waiting draws read what the buffer held.
        send_waiting();
        const uint32_t stride = uint32_t(oz_sys_vertex_size(buffer.format()));
        auto found = arenas_.find(stride);
        if (found != arenas_.end()) found->second->forget(&buffer.stored());
        buffer.set_placed(false);
        // Writing into an arena that this frame's draws read makes the
        // driver wait until they are drawn: a buffer made anew every frame
        // is drawn from its copy in memory instead, which the driver takes
        // without waiting.
        if (buffer.streams(frames_)) return;
        if (!gl_.has_buffers || !gl_.has_bgra || stride == 0) return;
        if (found == arenas_.end()) found = arenas_.emplace(stride, std::make_unique<ozGlArena>(gl_, stride)).first;
        const int colour = (buffer.format() & oz_vf_diffuse) ? ((buffer.format() & oz_vf_xyzrhw) ? 16 : 12) : -1;
        oz_gl_distinct_vertices(buffer.data(), buffer.size() / stride, stride, colour, &distinct_, &buffer.stored());
        buffer.set_placed(found->second->store(distinct_.data(), uint32_t(distinct_.size() / stride), &buffer.stored()));
        bind_array(arrays_valid_ ? arrays_.buffer : 0);
    }

    bool read_back_buffer(uint32_t* pixels, uint32_t width, uint32_t height) override {
        if (!context_ || !pixels || width != width_ || height != height_) return false;
        make_current();
        send_waiting();
        if (holding_ && in_window_) {
            // The picture is in the window's buffer it was drawn into (a
            // driver that flips buffers at the swap may have replaced it
            // after the frame was presented).
            gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl_.ReadBuffer(window_buffer_);
            gl_.ReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        } else {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
            gl_.ReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        }
        target_bound_ = false;
        // GL keeps the bottom row first.
        std::vector<uint32_t> row(width);
        for (uint32_t y = 0; y < height / 2; ++y) {
            uint32_t* a = pixels + size_t(y) * width;
            uint32_t* b = pixels + size_t(height - 1 - y) * width;
            std::memcpy(row.data(), a, width * 4);
            std::memcpy(a, b, width * 4);
            std::memcpy(b, row.data(), width * 4);
        }
        return true;
    }

protected:
    ozSysCode do_reset(const ozSysPresentParams& params) override {
        make_current();
        send_waiting();
        if (params.back_buffer_width != width_ || params.back_buffer_height != height_) {
            let_go_window();
            make_current();
            delete_frame_buffer();
            params_.back_buffer_width = params.back_buffer_width;
            params_.back_buffer_height = params.back_buffer_height;
            return make_frame_buffer(reference_);
        }
        return oz_dev_ok;
    }

    ozSysCode do_present() override {
        make_current();
        send_waiting();
        handed_over_ = 0;
        ++frames_;
        if (!counter_) return present_picture();
        make_current();
        counter_->end_drawing();
        const ozSysCode code = present_picture();
        make_current();
        counter_->presented(oz_sdl_peek_count(), uint64_t(width_) * height_);
        return code;
    }

    ozSysCode present_picture() {
        if (const char* file = screenshot_file()) {
            std::vector<uint32_t> pixels(size_t(width_) * height_);
            bool written = read_back_buffer(pixels.data(), width_, height_);
            // The window shows the picture opaque, whatever blending left in
            // the alpha channel: so does the screenshot.
            for (uint32_t& pixel : pixels) pixel |= 0xff000000u;
            written = written && oz_sys_write_png(file, width_, height_, pixels.data());
            oz_sys_trace("screenshot %s %s", file, written ? "written" : "failed");
        }
        // A window destroyed from outside, or on a display that went away,
        // shows nothing more: the frame is dropped, and the game ends at the
        // close that came with the loss.
        if ((window_->window && oz_sdl_window_lost(window_->window)) || oz_sdl_window_lost(work_)) {
            oz_sys_trace("present %u: the window is gone", unsigned(oz_sdl_peek_count()));
            return oz_dev_ok;
        }
        if (holding_ && in_window_ && window_->window) {
            // Drawn in the window: the swap shows it. A loading screen that
            // waits for the window gets it after the swap.
            if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_->window)
                SDL_GL_MakeCurrent(window_->window, context_);
            SDL_GL_SwapWindow(window_->window);
            if (g_finish_frames) gl_.Finish();
            keep_pace();
            // A window that changed its size no longer fits: the next frame
            // goes through the frame buffer object.
            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(window_->window, &width, &height);
            if (width != int(width_) || height != int(height_) || window_->wanted) let_go_window();
            oz_sys_trace("present %u", unsigned(oz_sdl_peek_count()));
            return oz_dev_ok;
        }
        make_current();
        {
            std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
            let_go_window();
            if (!window_->window || SDL_GL_MakeCurrent(window_->window, context_) != 0) {
                make_current();
                // The window, or the device's own, went just now (see
                // above): SDL keeps the driver's refusal to itself.
                if ((window_->window && oz_sdl_check_window(window_->window)) || oz_sdl_check_window(work_))
                    return oz_dev_ok;
                return oz_dev_failed;
            }
            if (!interval_set_) {
                SDL_GL_SetSwapInterval(0);  // the game paces its own frames
                interval_set_ = true;
            }
            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(window_->window, &width, &height);
            gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl_.Viewport(0, 0, width, height);
            target_bound_ = false;
            gl_.Disable(GL_SCISSOR_TEST);
            gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl_.ClearColor(0, 0, 0, 1);
            gl_.Clear(GL_COLOR_BUFFER_BIT);
            if (gl_.has_blit) {
                // The picture keeps its shape: bars fill the rest.
                const ozSysPictureFit fit = oz_sys_fit_picture(width, height, int(width_), int(height_));
                // GL counts rows from the bottom: the bar below is at y.
                const int x = fit.x, y = height - fit.y - fit.height, w = fit.width, h = fit.height;
                gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
                gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                gl_.BlitFramebuffer(0, 0, GLint(width_), GLint(height_), x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                                    (w == int(width_) && h == int(height_)) ? GL_NEAREST : GL_LINEAR);
                gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
            }
            SDL_GL_SwapWindow(window_->window);
            if (g_finish_frames) gl_.Finish();
            // The window keeps the context when the next frames can be
            // drawn into it as they are into the frame buffer object.
            if (!(window_fits(width, height) && hold_window())) SDL_GL_MakeCurrent(work_, context_);
        }
        keep_pace();
        oz_sys_trace("present %u", unsigned(oz_sdl_peek_count()));
        return oz_dev_ok;
    }

    ozSysCode do_clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override {
        (void)stencil;
        make_current();
        send_waiting();
        bind_target();
        if (counter_) counter_->step("clear");
        gl_.Disable(GL_SCISSOR_TEST);
        GLbitfield bits = 0;
        if (flags & oz_clear_target) {
            gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl_.ClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f,
                           ((colour >> 24) & 255) / 255.0f);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & oz_clear_zbuffer) {
            // Clearing depth does not depend on the depth-write state.
            gl_.DepthMask(GL_TRUE);
            gl_.ClearDepth(z);
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (bits) gl_.Clear(bits);
        return oz_dev_ok;
    }

    ozSysCode do_draw(uint32_t type, uint32_t count, const uint8_t* vertices, uint32_t stride,
                      ozSysVertexFormat format) override {
        make_current();
        bind_target();
        const bool screen = format & oz_vf_xyzrhw;
        const uint32_t n = oz_sys_primitive_vertices(type, count);
        // Vertices of the stream's buffer, in its own layout, are read from
        // its place in the arena through its indices.
        const auto* stream = static_cast<const ozGlBuffer*>(stream_);
        const ozGlPlace* place = nullptr;
        uint32_t first = 0;
        if (stream && stream->place() && vertices >= stream->data() && vertices < stream->data() + stream->size() &&
            format == stream->format() && stride == oz_sys_vertex_size(format) &&
            uint32_t(vertices - stream->data()) % stride == 0) {
            place = stream->place();
            first = uint32_t(vertices - stream->data()) / stride;
        }
        DrawKey key;
        make_key(&key, screen, format, stride, place ? arenas_[stride]->name() : 0u, place);
        if (place) {
            const uint32_t* indices = place->indices.data() + first;
            // Lists of the same states wait for the next draw: they may go
            // to the driver together.
            if (type == oz_pt_triangle_list || type == oz_pt_line_list || type == oz_pt_point_list) {
                if (waiting_.active && (waiting_.type != type || std::memcmp(&waiting_.key, &key, sizeof key) != 0))
                    send_waiting();
                if (!waiting_.active) {
                    waiting_.active = true;
                    waiting_.key = key;
                    waiting_.type = type;
                    waiting_.indices.clear();
                }
                waiting_.indices.insert(waiting_.indices.end(), indices, indices + n);
                return oz_dev_ok;
            }
            send_waiting();
            send(key, type, indices, n, nullptr);
        } else {
            send_waiting();
            send(key, type, nullptr, n, vertices);
        }
        return gl_.GetError() == GL_OUT_OF_MEMORY ? oz_dev_out_of_video_memory : oz_dev_ok;
    }

    // What a draw depends on: the states, the stage-0 texture, the matrices
    // and where its vertices are. Draws of equal keys are drawn alike.
    struct DrawKey {
        uint32_t render[size_t(ozSysRender::count)];
        uint32_t stage[size_t(ozSysStage::count)];
        const ozGlTexture* texture;
        ozSysMatrix model;       // world x view
        ozSysMatrix projection;
        ozSysVertexFormat format;
        uint32_t stride;
        GLuint arena;            // 0: the caller's memory
        uint32_t colour;         // every vertex's colour, when one_colour
        uint8_t screen, lit, one_colour, unused;
    };

    void make_key(DrawKey* key, bool screen, ozSysVertexFormat format, uint32_t stride, GLuint arena,
                  const ozGlPlace* place) const {
        std::memset(key, 0, sizeof *key);
        std::memcpy(key->render, render_, sizeof key->render);
        std::memcpy(key->stage, stage_[0], sizeof key->stage);
        key->texture = static_cast<const ozGlTexture*>(textures_[0]);
        if (!screen) {
            oz_sys_multiply(&key->model, &transforms_[size_t(ozSysTransform::world)],
                            &transforms_[size_t(ozSysTransform::view)]);
            key->projection = transforms_[size_t(ozSysTransform::projection)];
        }
        key->format = format;
        key->stride = stride;
        key->arena = arena;
        key->screen = screen;
        key->lit = !screen && render_[size_t(ozSysRender::lighting)];
        if (place && place->one_colour && (format & oz_vf_diffuse) && !key->lit) {
            key->one_colour = 1;
            key->colour = place->colour;
        }
    }

    // The lists that wait, as one draw.
    void send_waiting() {
        if (!waiting_.active) return;
        waiting_.active = false;
        send(waiting_.key, waiting_.type, waiting_.indices.data(), uint32_t(waiting_.indices.size()), nullptr);
    }

    // One draw to the driver: through indices into the key's arena, or of
    // the vertices in memory.
    void send(const DrawKey& key, uint32_t type, const uint32_t* indices, uint32_t n, const uint8_t* vertices) {
        if (counter_) {
            counter_->step(step_label(key));
            counter_->draw(n);
        }
        apply_states(key);
        apply_transforms(key);
        const bool swizzle = !indices && (key.format & oz_vf_diffuse) && !key.lit && !gl_.has_bgra;
        // The arrays stay set up between draws; a draw from the same place
        // in the same layout sets nothing again.
        const ArrayState wanted{key.arena, indices ? 0u : reinterpret_cast<uintptr_t>(vertices), key.stride,
                                key.format, key.lit != 0, key.one_colour != 0, key.colour};
        if (swizzle || !arrays_valid_ || !(arrays_ == wanted)) {
            setup_arrays(wanted, key.screen != 0, vertices, n);
            arrays_ = wanted;
            arrays_valid_ = !swizzle;
        }
        if (indices) gl_.DrawElements(primitive(type), GLsizei(n), GL_UNSIGNED_INT, indices);
        else gl_.DrawArrays(primitive(type), 0, GLsizei(n));
        // The driver is handed what is drawn so far now and then: it draws
        // that while the rest of the frame is made.
        handed_over_ += n;
        if (handed_over_ >= kHandOver) {
            gl_.Flush();
            handed_over_ = 0;
        }
    }

    // Where the arrays of the last draw came from.
    struct ArrayState {
        GLuint buffer;
        uintptr_t base;
        uint32_t stride;
        ozSysVertexFormat format;
        bool lit;
        bool one_colour;
        uint32_t colour;
        bool operator==(const ArrayState&) const = default;
    };

    void bind_array(GLuint name) {
        if (gl_.has_buffers) gl_.BindBuffer(GL_ARRAY_BUFFER, name);
    }

    void setup_arrays(const ArrayState& a, bool screen, const uint8_t* vertices, uint32_t n) {
        auto at = [&a](size_t offset) { return reinterpret_cast<const GLvoid*>(a.base + offset); };
        const GLsizei stride = GLsizei(a.stride);
        bind_array(a.buffer);
        gl_.EnableClientState(GL_VERTEX_ARRAY);
        gl_.VertexPointer(3, GL_FLOAT, stride, at(0));
        size_t offset = screen ? 16 : 12;
        if ((a.format & oz_vf_diffuse) && !a.lit && a.one_colour) {
            gl_.DisableClientState(GL_COLOR_ARRAY);
            gl_.Color4ub(uint8_t(a.colour >> 16), uint8_t(a.colour >> 8), uint8_t(a.colour), uint8_t(a.colour >> 24));
        } else if ((a.format & oz_vf_diffuse) && !a.lit) {
            gl_.EnableClientState(GL_COLOR_ARRAY);
            if (gl_.has_bgra) {
                gl_.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(offset));
            } else {
                // Swizzled from the copy in memory into a scratch array.
                scratch_.resize(n);
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t c;
                    std::memcpy(&c, vertices + size_t(i) * a.stride + offset, 4);
                    const uint8_t rgba[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
                    std::memcpy(&scratch_[i], rgba, 4);
                }
                bind_array(0);
                gl_.ColorPointer(4, GL_UNSIGNED_BYTE, 0, scratch_.data());
                bind_array(a.buffer);
            }
        } else {
            gl_.DisableClientState(GL_COLOR_ARRAY);
            // Without a colour a vertex is white; lit without lights it is black.
            if (a.lit) gl_.Color4ub(0, 0, 0, 0);
            else gl_.Color4ub(255, 255, 255, 255);
        }
        if (a.format & oz_vf_diffuse) offset += 4;
        if (a.format & oz_vf_tex1) {
            gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl_.TexCoordPointer(2, GL_FLOAT, stride, at(offset));
        } else {
            gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            gl_.TexCoord2f(0.0f, 0.0f);
        }
    }

    ozSysCode do_caps(ozSysCaps* caps) override {
        make_current();
        GLint size = 0;
        gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        // Fog runs on the eye-space depth; there is no w-buffer.
        caps->raster = oz_caps_fog_range | oz_caps_w_fog | oz_caps_fog_table;
        caps->max_texture_width = caps->max_texture_height = uint32_t(size);
        return oz_dev_ok;
    }

    ozSysCode do_create_buffer(uint32_t bytes, ozSysVertexFormat format, ozSysVertexBuffer** buffer) override {
        auto* made = new (std::nothrow) ozGlBuffer(life(), bytes, format);
        if (!made) return oz_dev_out_of_memory;
        *buffer = made;
        return oz_dev_ok;
    }

    ozSysCode do_create_texture(const ozSysImage& image, ozSysTexture** texture) override {
        make_current();
        send_waiting();
        GLint limit = 0;
        gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        if (image.width > uint32_t(limit) || image.height > uint32_t(limit)) return oz_dev_not_available;
        while (gl_.GetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        gl_.GenTextures(1, &name);
        gl_.BindTexture(GL_TEXTURE_2D, name);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_BGRA,
                       GL_UNSIGNED_BYTE, image.pixels.get());
        const GLenum error = gl_.GetError();
        gl_.BindTexture(GL_TEXTURE_2D, 0);
        if (error != GL_NO_ERROR) {
            gl_.DeleteTextures(1, &name);
            return error == GL_OUT_OF_MEMORY ? oz_dev_out_of_video_memory : oz_dev_failed;
        }
        *texture = new (std::nothrow) ozGlTexture(life(), image.width, image.height, name);
        if (!*texture) {
            gl_.DeleteTextures(1, &name);
            return oz_dev_out_of_memory;
        }
        return oz_dev_ok;
    }

private:
    // The draw counter's step of a draw in the current states.
    std::string step_label(const DrawKey& key) const {
        const ozSysTexture* texture = key.texture;
        std::string label = key.screen ? "2d:" : "";
        label += texture && key.stage[size_t(ozSysStage::color_op)] != oz_top_disable && !texture->stem().empty()
                     ? texture->stem()
                     : "-";
        if (key.render[size_t(ozSysRender::alpha_blend_enable)]) label += "*";
        return label;
    }

    uint32_t render(ozSysRender state) const { return render_[size_t(state)]; }
    uint32_t stage(ozSysStage state) const { return stage_[0][size_t(state)]; }

    // After a swap: the driver holds at most the frame just presented
    // beside the one drawn next, for the one before it is waited for here.
    // Drawn straight into the window, a frame is otherwise never waited
    // for: the offscreen driver's swap shows nothing, and frames that come
    // faster than it draws them, as on the virtual clock, which never
    // sleeps, pile up in its memory for as long as the game runs. A driver
    // without fences finishes every frame.
    void keep_pace() {
        GLsync before = presented_;
        presented_ = gl_.has_sync ? gl_.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
        if (before) {
            // A guard against a driver that never gets there: a frame
            // late by that much is let go, and the next one waited for.
            constexpr GLuint64 kPatienceNs = 2'000'000'000;
            gl_.ClientWaitSync(before, GL_SYNC_FLUSH_COMMANDS_BIT, kPatienceNs);
            gl_.DeleteSync(before);
        } else if (!presented_) {
            gl_.Finish();
        }
    }

    // The context current on this thread: on the window while the device
    // keeps it, else on the work surface. A loading screen waiting for the
    // window gets it here.
    void make_current() {
        if (holding_) {
            if (!window_->window || window_->wanted) {
                let_go_window();
            } else {
                if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_->window)
                    SDL_GL_MakeCurrent(window_->window, context_);
                return;
            }
        }
        if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != work_) SDL_GL_MakeCurrent(work_, context_);
    }

    // With the context current on the window: whether its default frame
    // buffer holds the picture as the frame buffer object does: the size,
    // 8-bit alpha (blending may read it) and at least a 24-bit depth
    // buffer (X servers may give 32 bits for 24).
    bool window_fits(int width, int height) {
        if (width != int(width_) || height != int(height_)) return false;
        GLint depth = 0, alpha = 0, buffer = GL_BACK;
        gl_.GetIntegerv(GL_DEPTH_BITS, &depth);
        gl_.GetIntegerv(GL_ALPHA_BITS, &alpha);
        gl_.GetIntegerv(GL_DRAW_BUFFER, &buffer);
        if (gl_.GetError() != GL_NO_ERROR) return false;
        window_buffer_ = GLenum(buffer);
        return depth >= 24 && alpha == 8 && (buffer == GL_BACK || buffer == GL_FRONT);
    }

    // Keeps the window, with the context current on it (under the draw lock).
    bool hold_window() {
        if (!window_->window || window_->wanted) return false;
        holding_ = true;
        in_window_ = false;
        window_->release = [this] { let_go_window(); };
        window_->held = true;
        return true;
    }

    // Gives the window up; the context goes back to the work surface.
    void let_go_window() {
        if (!holding_) return;
        std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
        holding_ = false;
        in_window_ = false;
        target_bound_ = false;
        window_->held = false;
        window_->wanted = false;
        window_->release = nullptr;
        if (work_) SDL_GL_MakeCurrent(work_, context_);
        window_->released.notify_all();
    }

    ozSysCode make_frame_buffer(bool reference) {
        target_bound_ = false;
        width_ = params_.back_buffer_width;
        height_ = params_.back_buffer_height;
        window_->picture_width = int(width_);
        window_->picture_height = int(height_);
        while (gl_.GetError() != GL_NO_ERROR) {
        }
        gl_.GenFramebuffers(1, &fbo_);
        gl_.GenRenderbuffers(1, &colour_);
        gl_.GenRenderbuffers(1, &depth_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, colour_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width_), GLsizei(height_));
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(width_), GLsizei(height_));
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE && reference) {
            // The reference device settles for the least depth there is.
            gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, GLsizei(width_), GLsizei(height_));
            status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
        }
        const GLenum error = gl_.GetError();
        if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
            delete_frame_buffer();
            return error == GL_OUT_OF_MEMORY ? oz_dev_out_of_video_memory : oz_dev_not_available;
        }
        gl_.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
        gl_.ClearColor(0, 0, 0, 1);
        gl_.ClearDepth(1.0);
        gl_.DepthMask(GL_TRUE);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return oz_dev_ok;
    }

    void delete_frame_buffer() {
        if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
        if (colour_) gl_.DeleteRenderbuffers(1, &colour_);
        if (depth_) gl_.DeleteRenderbuffers(1, &depth_);
        fbo_ = colour_ = depth_ = 0;
    }

    void apply_states(const DrawKey& key) {
        auto state_of = [&key](ozSysRender state) { return key.render[size_t(state)]; };
        const bool screen = key.screen != 0;
        if (state_of(ozSysRender::z_enable)) {
            gl_.Enable(GL_DEPTH_TEST);
            gl_.DepthFunc(compare(state_of(ozSysRender::z_func)));
            gl_.DepthMask(state_of(ozSysRender::z_write_enable) ? GL_TRUE : GL_FALSE);
        } else {
            gl_.Disable(GL_DEPTH_TEST);
        }
        if (state_of(ozSysRender::alpha_blend_enable)) {
            gl_.Enable(GL_BLEND);
            gl_.BlendEquation(blend_equation(state_of(ozSysRender::blend_op)));
            gl_.BlendFunc(blend_factor(state_of(ozSysRender::src_blend)), blend_factor(state_of(ozSysRender::dest_blend)));
        } else {
            gl_.Disable(GL_BLEND);
        }
        // GL winds in window coordinates with y up, the picture's own
        // orientation: culling counter-clockwise faces keeps clockwise fronts.
        switch (state_of(ozSysRender::cull_mode)) {
        case oz_cull_cw:
            gl_.Enable(GL_CULL_FACE);
            gl_.FrontFace(GL_CCW);
            gl_.CullFace(GL_BACK);
            break;
        case oz_cull_ccw:
            gl_.Enable(GL_CULL_FACE);
            gl_.FrontFace(GL_CW);
            gl_.CullFace(GL_BACK);
            break;
        default: gl_.Disable(GL_CULL_FACE); break;
        }
        // Fog runs on the view depth of world vertices; screen vertices are
        // drawn without it.
        const uint32_t fog_mode = state_of(ozSysRender::fog_table_mode);
        if (!screen && state_of(ozSysRender::fog_enable) && fog_mode != oz_fog_none) {
            gl_.Enable(GL_FOG);
            gl_.Fogi(GL_FOG_MODE, fog_mode == oz_fog_linear ? GL_LINEAR : fog_mode == oz_fog_exp ? GL_EXP : GL_EXP2);
            gl_.Fogf(GL_FOG_START, bits_float(state_of(ozSysRender::fog_start)));
            gl_.Fogf(GL_FOG_END, bits_float(state_of(ozSysRender::fog_end)));
            gl_.Fogf(GL_FOG_DENSITY, bits_float(state_of(ozSysRender::fog_density)));
            const uint32_t c = state_of(ozSysRender::fog_color);
            const GLfloat colour[4] = {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, 1.0f};
            gl_.Fogfv(GL_FOG_COLOR, colour);
        } else {
            gl_.Disable(GL_FOG);
        }
        apply_texture(key);
    }

    void apply_texture(const DrawKey& key) {
        auto stage_of = [&key](ozSysStage state) { return key.stage[size_t(state)]; };
        const ozGlTexture* texture = key.texture;
        const uint32_t op = stage_of(ozSysStage::color_op);
        if (!texture || op == oz_top_disable) {
            // No texture: the diffuse colour alone.
            gl_.Disable(GL_TEXTURE_2D);
            return;
        }
        gl_.Enable(GL_TEXTURE_2D);
        gl_.BindTexture(GL_TEXTURE_2D, texture->name());
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                          stage_of(ozSysStage::mag_filter) == oz_filter_linear ? GL_LINEAR : GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          stage_of(ozSysStage::min_filter) == oz_filter_linear ? GL_LINEAR : GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                          stage_of(ozSysStage::address_u) == oz_address_clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                          stage_of(ozSysStage::address_v) == oz_address_clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        uint32_t alpha_op = stage_of(ozSysStage::alpha_op);
        if (alpha_op == oz_top_disable) alpha_op = oz_top_select_arg2;  // the diffuse alpha goes through
        // Texture times diffuse in colour and alpha is the plain modulation.
        if (op == oz_top_modulate && alpha_op == oz_top_modulate &&
            modulates(stage_of(ozSysStage::color_arg1), stage_of(ozSysStage::color_arg2)) &&
            modulates(stage_of(ozSysStage::alpha_arg1), stage_of(ozSysStage::alpha_arg2))) {
            gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            return;
        }
        gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        combine(op, stage_of(ozSysStage::color_arg1), stage_of(ozSysStage::color_arg2), GL_COMBINE_RGB, GL_SRC0_RGB,
                GL_SRC1_RGB, GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_SRC_COLOR);
        combine(alpha_op, stage_of(ozSysStage::alpha_arg1), stage_of(ozSysStage::alpha_arg2), GL_COMBINE_ALPHA,
                GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    }

    static bool modulates(uint32_t arg1, uint32_t arg2) {
        const uint32_t a = arg1 & 0xf, b = arg2 & 0xf;
        return (a == oz_ta_texture && b == oz_ta_diffuse) || (a == oz_ta_diffuse && b == oz_ta_texture);
    }

    void combine(uint32_t op, uint32_t arg1, uint32_t arg2, GLenum mode, GLenum src0, GLenum src1, GLenum operand0,
                 GLenum operand1, GLint operand) {
        GLint function = GL_MODULATE;
        GLenum first = texture_source(arg1), second = texture_source(arg2);
        switch (op) {
        case oz_top_select_arg1: function = GL_REPLACE; break;
        case oz_top_select_arg2:
            function = GL_REPLACE;
            first = second;
            break;
        case oz_top_add: function = GL_ADD; break;
        default: break;
        }
        gl_.TexEnvi(GL_TEXTURE_ENV, mode, function);
        gl_.TexEnvi(GL_TEXTURE_ENV, src0, GLint(first));
        gl_.TexEnvi(GL_TEXTURE_ENV, src1, GLint(second));
        gl_.TexEnvi(GL_TEXTURE_ENV, operand0, operand);
        gl_.TexEnvi(GL_TEXTURE_ENV, operand1, operand);
    }

    void apply_transforms(const DrawKey& key) {
        const bool screen = key.screen != 0;
        // The projection is loaded only when it changed: reloading it on
        // every draw costs the driver a revalidation each time.
        ozSysMatrix projection;
        if (screen) {
            std::memset(&projection, 0, sizeof projection);
        } else {
            // Depth 0 .. 1 becomes GL's -1 .. 1, and the picture moves by half
            // a pixel so that pixel centres fall on whole coordinates.
            const ozSysMatrix adjust = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f,
                                         1.0f / float(width_), -1.0f / float(height_), -1.0f, 1.0f}};
            oz_sys_multiply(&projection, &key.projection, &adjust);
        }
        const bool reload = !projection_loaded_ || loaded_screen_ != screen ||
                            std::memcmp(&loaded_projection_, &projection, sizeof projection) != 0;
        if (screen) {
            if (reload) {
                // Screen pixels with y down and z as depth; pixel centres at
                // whole coordinates.
                gl_.MatrixMode(GL_PROJECTION);
                gl_.LoadIdentity();
                gl_.Ortho(-0.5, width_ - 0.5, height_ - 0.5, -0.5, 0.0, -1.0);
                if (gl_.has_depth_clamp) gl_.Enable(GL_DEPTH_CLAMP);
            }
            gl_.MatrixMode(GL_MODELVIEW);
            gl_.LoadIdentity();
        } else {
            if (reload) {
                if (gl_.has_depth_clamp) gl_.Disable(GL_DEPTH_CLAMP);
                gl_.MatrixMode(GL_PROJECTION);
                gl_.LoadMatrixf(projection.m);
            }
            // Row-vector matrices loaded as they are stored act as GL's
            // column-vector ones: v x World x View.
            gl_.MatrixMode(GL_MODELVIEW);
            gl_.LoadMatrixf(key.model.m);
        }
        projection_loaded_ = true;
        loaded_screen_ = screen;
        loaded_projection_ = projection;
    }

    // The target of clears and draws, bound once until something else is
    // bound: the window while the device keeps it, else the frame buffer.
    void bind_target() {
        if (target_bound_) return;
        in_window_ = holding_;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, in_window_ ? 0 : fbo_);
        gl_.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
        target_bound_ = true;
    }

    std::shared_ptr<ozSdlWindowState> window_;
    // The work surface: a hidden window of 1x1 that the context is current
    // on while the device draws into its frame buffer object.
    SDL_Window* work_ = nullptr;
    SDL_GLContext context_ = nullptr;
    ozGl gl_{};
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    uint32_t width_ = 0, height_ = 0;
    bool reference_ = false;
    bool listening_ = false;
    bool interval_set_ = false;
    std::vector<uint32_t> scratch_;
    bool target_bound_ = false;
    bool holding_ = false;         // the context stays current on the window
    bool in_window_ = false;       // this frame is drawn into the window
    GLenum window_buffer_ = GL_BACK;  // the window's drawing buffer
    ArrayState arrays_{};
    bool arrays_valid_ = false;
    bool projection_loaded_ = false;
    bool loaded_screen_ = false;
    ozSysMatrix loaded_projection_{};
    std::unique_ptr<ozGlDrawCounter> counter_;
    // The vertex buffers' vertices by vertex size, and a scratch list of a
    // buffer's distinct vertices.
    std::map<uint32_t, std::unique_ptr<ozGlArena>> arenas_;
    std::vector<uint8_t> distinct_;
    // Lists waiting to be drawn together.
    struct Waiting {
        bool active = false;
        DrawKey key;
        uint32_t type = 0;
        std::vector<uint32_t> indices;
    } waiting_;
    // Vertices drawn since the driver was last handed the frame so far.
    static constexpr uint32_t kHandOver = 12288;
    uint32_t handed_over_ = 0;
    // Frames presented.
    uint64_t frames_ = 0;
    // The fence behind the last frame presented (see keep_pace).
    GLsync presented_ = nullptr;
};

ozGlTexture::~ozGlTexture() {
    if (life()->device) static_cast<ozGlDevice*>(life()->device)->delete_name(name_);
}

ozGlBuffer::~ozGlBuffer() {
    if (life_->device) static_cast<ozGlDevice*>(life_->device)->forget_buffer(*this);
}

void ozGlBuffer::committed() {
    if (life_->device) static_cast<ozGlDevice*>(life_->device)->upload(*this);
}

class ozGlGraphics : public ozSysGraphics {
public:
    ozSysCode display_mode(uint32_t adapter, ozSysDisplayMode* mode) override {
        if (adapter != 0 || !mode) return oz_dev_invalid_call;
        if (!oz_sdl_video_ready()) return oz_dev_not_available;
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return oz_dev_not_available;
        mode->width = uint32_t(desktop.w);
        mode->height = uint32_t(desktop.h);
        mode->refresh = uint32_t(desktop.refresh_rate);
        mode->format = oz_fmt_x8r8g8b8;
        return oz_dev_ok;
    }

    ozSysCode create_device(uint32_t adapter, uint32_t type, ozSysHandle focus_window, uint32_t behaviour,
                            ozSysPresentParams* params, std::unique_ptr<ozSysDevice>* device) override {
        if (device) device->reset();
        if (adapter != 0 || !params || !device || params->back_buffer_width == 0 || params->back_buffer_height == 0 ||
            params->back_buffer_width > 16384 || params->back_buffer_height > 16384 ||
            (type != oz_devtype_hardware && type != oz_devtype_reference) ||
            (behaviour != oz_create_hardware_vertices && behaviour != oz_create_software_vertices))
            return oz_dev_invalid_call;
        auto window = oz_sdl_window_state(focus_window);
        if (!window || !window->window) return oz_dev_invalid_call;
        auto made = std::make_unique<ozGlDevice>(window, *params);
        const ozSysCode code = made->open(type == oz_devtype_reference);
        if (code != oz_dev_ok) return code;
        *device = std::move(made);
        return oz_dev_ok;
    }
};

}  // namespace

std::unique_ptr<ozSysGraphics> oz_gl_create_graphics() { return std::make_unique<ozGlGraphics>(); }

void oz_sys_finish_frames(bool on) { g_finish_frames = on; }

// Sanitizer builds: the GL driver and SDL keep allocations of their own for
// the life of the process; they are not the program's leaks.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n"
           "leak:libglapi.so\nleak:libSDL2\nleak:libdbus\nleak:libX11\n";
}
