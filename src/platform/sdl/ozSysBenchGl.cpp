// The plain OpenGL loop of the drawing benchmark.
#include <SDL.h>

#include <vector>

#include "platform/ozSysBench.h"
#include "platform/sdl/ozSdlGl.h"
#include "platform/sdl/ozSdlWindow.h"

namespace {

// Draws a mesh through direct fixed-function GL calls, once for each model matrix, and keeps a
// copy of the picture in memory. The static create makes the loop and runs open, which sets up the
// window, the context and an offscreen frame buffer; the setters then store the mesh, textures and
// runs. A call to frame draws from these into the frame buffer, shows the result in the window and
// reads it into pixels_, which pixel looks up. In contrast, empty_frame clears and swaps the
// window itself and leaves pixels_ as it was.
class ozGlPlainLoop : public ozSysPlainLoop {
public:
    // The cast widens the product before it is formed: 65536 x 65536 would wrap to 0 in 32 bits.
    // The pixels start at zero, so pixel gives 0 until a frame has been drawn.
    ozGlPlainLoop(uint32_t width, uint32_t height, bool shown)
        : width_(width), height_(height), shown_(shown), pixels_(size_t(width) * height) {}

    // Also cleans up after an open that stopped halfway: handles start as zero or null and are
    // tested first. GL names can be deleted only with their context current, so they go before the
    // context, and the context before its window.
    ~ozGlPlainLoop() override {
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            if (texture_) gl_.DeleteTextures(1, &texture_);
            if (!textures_.empty()) gl_.DeleteTextures(GLsizei(textures_.size()), textures_.data());
            if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
            if (colour_) gl_.DeleteRenderbuffers(1, &colour_);
            if (depth_) gl_.DeleteRenderbuffers(1, &depth_);
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
    }

    bool open() {
        if (!oz_sdl_video_ready()) return false;
        ozSdlCurrentKeeper keep;
        // SDL reads the GL attributes when it creates the window, so they must be set before that.
        oz_sdl_set_gl_attributes();
        window_ = SDL_CreateWindow("", 0, 0, int(width_), int(height_),
                                   SDL_WINDOW_OPENGL | (shown_ ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
        if (!window_) return false;
        context_ = SDL_GL_CreateContext(window_);
        // The order matters: the GL functions are loaded with the new context already current.
        if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0 || !oz_gl_load(&gl_)) return false;
        // Swaps must not wait for the display's refresh, or the frame rate would be tied to it.
        SDL_GL_SetSwapInterval(0);
        // Drawing into an own frame buffer fixes the formats whatever the window has, and its
        // pixels stay defined while the window is hidden.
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
        return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool set_mesh(const void* vertices, uint32_t count) override {
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // A vertex takes 24 bytes, so 36 vertices copy 864. The copy is what frame draws from; the
        // caller's memory is not needed afterwards.
        mesh_.assign(bytes, bytes + size_t(count) * 24);
        count_ = count;
        return true;
    }

    bool set_texture(const uint32_t* pixels, uint32_t width, uint32_t height) override {
        ozSdlCurrentKeeper keep;
        SDL_GL_MakeCurrent(window_, context_);
        if (!texture_) gl_.GenTextures(1, &texture_);
        gl_.BindTexture(GL_TEXTURE_2D, texture_);
        // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and would not be applied.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                       pixels);
        return gl_.GetError() == GL_NO_ERROR;
    }

    // Returns the number that a run uses to name this texture, counted from 1; 0 means failure.
    uint32_t add_texture(const uint32_t* pixels, uint32_t width, uint32_t height) override {
        ozSdlCurrentKeeper keep;
        SDL_GL_MakeCurrent(window_, context_);
        GLuint name = 0;
        gl_.GenTextures(1, &name);
        if (!name) return 0;
        gl_.BindTexture(GL_TEXTURE_2D, name);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                       pixels);
        // Stored before the error check, so the destructor deletes the name even after a failed
        // upload. Its number stays taken: if the first upload fails, the next texture gets 2.
        textures_.push_back(name);
        return gl_.GetError() == GL_NO_ERROR ? uint32_t(textures_.size()) : 0;
    }

    // Replaces the earlier runs. A count of 0 leaves none, and frame then draws the whole mesh in
    // one call per object.
    void set_runs(const ozSysPlainRun* runs, uint32_t count) override { runs_.assign(runs, runs + count); }

    void frame(const ozSysMatrix* models, uint32_t objects, const ozSysMatrix& view,
               const ozSysMatrix& projection) override {
        ozSdlCurrentKeeper keep;
        SDL_GL_MakeCurrent(window_, context_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
        // Clearing depth obeys the depth mask, so writing has to be on first.
        gl_.DepthMask(GL_TRUE);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.ClearDepth(1.0);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_.Enable(GL_DEPTH_TEST);
        gl_.DepthFunc(GL_LEQUAL);
        gl_.Enable(GL_CULL_FACE);
        gl_.FrontFace(GL_CW);
        gl_.CullFace(GL_BACK);
        gl_.Disable(GL_BLEND);
        // This texture serves the draw without runs; runs choose theirs from textures_.
        if (texture_) {
            gl_.Enable(GL_TEXTURE_2D);
            gl_.BindTexture(GL_TEXTURE_2D, texture_);
            gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        // With row vectors this gives z' = 2z - w, so at w = 1 depths 0, 0.5 and 1 become -1, 0
        // and 1. The last row also shifts the picture by half a pixel: at width 800 a pixel spans
        // 2/800 of GL's range, and x moves by 1/800.
        const ozSysMatrix adjust = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f,
                                     1.0f / float(width_), -1.0f / float(height_), -1.0f, 1.0f}};
        ozSysMatrix p;
        oz_sys_multiply(&p, &projection, &adjust);
        gl_.MatrixMode(GL_PROJECTION);
        gl_.LoadMatrixf(p.m);
        gl_.MatrixMode(GL_MODELVIEW);
        const uint8_t* v = mesh_.data();
        gl_.EnableClientState(GL_VERTEX_ARRAY);
        gl_.EnableClientState(GL_COLOR_ARRAY);
        gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Position lies at byte 0, colour at 12 and texture coordinates at 16. The pointers lead
        // into mesh_, which set_mesh may reallocate, so they are set anew on each frame.
        gl_.VertexPointer(3, GL_FLOAT, 24, v);
        gl_.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 24, v + 12);
        gl_.TexCoordPointer(2, GL_FLOAT, 24, v + 16);
        for (uint32_t i = 0; i < objects; ++i) {
            ozSysMatrix model_view;
            oz_sys_multiply(&model_view, &models[i], &view);
            gl_.LoadMatrixf(model_view.m);
            if (runs_.empty()) {
                gl_.DrawArrays(GL_TRIANGLES, 0, GLsizei(count_));
                continue;
            }
            for (const ozSysPlainRun& run : runs_) {
                // Number 0, or one past the last texture, draws with the vertex colour alone.
                if (run.texture > 0 && run.texture <= textures_.size()) {
                    gl_.Enable(GL_TEXTURE_2D);
                    gl_.BindTexture(GL_TEXTURE_2D, textures_[run.texture - 1]);
                    gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                } else {
                    gl_.Disable(GL_TEXTURE_2D);
                }
                if (run.blend) {
                    gl_.Enable(GL_BLEND);
                    gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    // Blended triangles are still tested against depth but do not write it, so
                    // they do not hide what later runs draw behind them. The order of the runs
                    // therefore shows in the picture.
                    gl_.DepthMask(GL_FALSE);
                } else {
                    gl_.Disable(GL_BLEND);
                    gl_.DepthMask(GL_TRUE);
                }
                if (run.first < count_) {
                    // Cuts the run to the mesh: with 36 vertices, first 30 and count 12 leave 6.
                    // Subtracting avoids the overflow that first + count could have, and the test
                    // above keeps the difference from wrapping.
                    const uint32_t n = run.count < count_ - run.first ? run.count : count_ - run.first;
                    gl_.DrawArrays(GL_TRIANGLES, GLint(run.first), GLsizei(n));
                }
            }
            gl_.Disable(GL_BLEND);
            gl_.DepthMask(GL_TRUE);
        }
        gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_.DisableClientState(GL_COLOR_ARRAY);
        gl_.DisableClientState(GL_VERTEX_ARRAY);
        // Shown like any frame: copied to the window, which is swapped.
        if (gl_.has_blit) {
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
            gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            gl_.BlitFramebuffer(0, 0, GLint(width_), GLint(height_), 0, 0, GLint(width_), GLint(height_),
                                GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // The read below must come from the frame buffer object, since the window's back
            // buffer is undefined after a swap.
            gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        }
        SDL_GL_SwapWindow(window_);
        // Waits until the drawing is done, so a call to frame includes the time GL takes for it.
        gl_.ReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
    }

    void empty_frame(bool finish) override {
        // The context stays current on the window afterwards, so a run of empty frames does not
        // pay for switching each time.
        if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_)
            SDL_GL_MakeCurrent(window_, context_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
        gl_.DepthMask(GL_TRUE);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.ClearDepth(1.0);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window_);
        // Without this the call may return while GL still has the frame's work queued.
        if (finish) gl_.Finish();
    }

    uint32_t pixel(uint32_t x, uint32_t y) const override {
        if (x >= width_ || y >= height_) return 0;
        // GL stores the bottom row first, while y counts from the top: at height 600, y = 0 reads
        // row 599.
        return pixels_[size_t(height_ - 1 - y) * width_ + x];
    }

private:
    uint32_t width_, height_;
    bool shown_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    ozGl gl_{};
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0, texture_ = 0;
    std::vector<uint8_t> mesh_;
    // Counted in vertices, not bytes; frame cuts runs to it.
    uint32_t count_ = 0;
    std::vector<GLuint> textures_;
    std::vector<ozSysPlainRun> runs_;
    std::vector<uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<ozSysPlainLoop> ozSysPlainLoop::create(uint32_t width, uint32_t height, bool shown) {
    auto loop = std::make_unique<ozGlPlainLoop>(width, height, shown);
    // On failure the loop is destroyed here, which releases whatever open had already made.
    if (!loop->open()) return nullptr;
    return loop;
}
