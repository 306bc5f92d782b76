// The SDL window system: SDL windows with an OpenGL surface, window events
// turned into messages, and the loading text drawn with the window's own
// context.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "platform/ozSysTrace.h"
#include "platform/ozSysWindow.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlFont.h"
#include "platform/sdl/ozSdlGl.h"
#include "platform/sdl/ozSdlWindow.h"
#include "platform/sdl/ozSdlX11.h"

namespace {

class ozSdlWindowSystem;
ozSdlWindowSystem* g_system = nullptr;

class ozSdlWindowSystem : public ozSysWindow {
public:
    ozSdlWindowSystem() : ozSysWindow({3, 22, 3}) {}

    std::shared_ptr<ozSdlWindowState> state(ozSysHandle handle) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto it = natives_.find(handle);
        return it == natives_.end() ? nullptr : it->second;
    }

    // Where the picture of the window's device lies in the window (in the
    // window's own coordinates, those of its mouse events); false while no
    // device draws on it.
    bool picture_fit(ozSysHandle handle, ozSysPictureFit* fit) {
        auto native = state(handle);
        if (!native || !native->window) return false;
        const int picture_width = native->picture_width, picture_height = native->picture_height;
        if (picture_width <= 0 || picture_height <= 0) return false;
        int width = 0, height = 0;
        SDL_GetWindowSize(native->window, &width, &height);
        *fit = oz_sys_fit_picture(width, height, picture_width, picture_height);
        return true;
    }

    bool picture_fit_of(Uint32 id, ozSysPictureFit* fit) {
        ozSysHandle handle = 0;
        {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            auto it = ids_.find(id);
            if (it == ids_.end()) return false;
            handle = it->second;
        }
        return picture_fit(handle, fit);
    }

    // Every window a device of this thread keeps is let go.
    void hand_over() {
        std::vector<std::shared_ptr<ozSdlWindowState>> states;
        {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            for (auto& entry : natives_) states.push_back(entry.second);
        }
        for (auto& native : states) {
            std::function<void()> release;
            {
                std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
                if (native->held) release = native->release;
            }
            if (release) release();
        }
    }

protected:
    bool native_create(Window& window) override {
        if (!oz_sdl_video_ready()) {
            set_error(oz_win_system, SDL_GetError());
            return false;
        }
        add_handler();
        oz_sdl_set_gl_attributes();
        Uint32 flags = SDL_WINDOW_OPENGL | (window.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        if (window.ex_style & oz_wsx_topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_BORDERLESS;
        SDL_Window* native = SDL_CreateWindow(window.title.c_str(), window.x, window.y, window.client_width,
                                              window.client_height, flags);
        if (!native) {
            set_error(oz_win_system, SDL_GetError());
            return false;
        }
        oz_sdl_watch_window(native);
        auto state = std::make_shared<ozSdlWindowState>();
        state->window = native;
        {
            std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
            ozSdlCurrentKeeper keep;
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
            state->loading_context = SDL_GL_CreateContext(native);
            if (state->loading_context) {
                SDL_GL_SetSwapInterval(0);
                SDL_GL_MakeCurrent(native, nullptr);
            }
        }
        std::lock_guard<std::recursive_mutex> hold(lock_);
        natives_[window.handle] = state;
        ids_[SDL_GetWindowID(native)] = window.handle;
        return true;
    }

    void native_destroy(Window& window) override {
        std::shared_ptr<ozSdlWindowState> state;
        {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            auto it = natives_.find(window.handle);
            if (it == natives_.end()) return;
            state = it->second;
            natives_.erase(it);
            ids_.erase(SDL_GetWindowID(state->window));
        }
        std::lock_guard<std::recursive_mutex> draw(oz_sdl_draw_lock());
        // A device drawing on the window goes back to its own surface.
        if (state->held && state->release) {
            const std::function<void()> release = state->release;
            release();
        }
        if (state->loading_context) SDL_GL_DeleteContext(state->loading_context);
        oz_sdl_destroy_window(state->window);
        state->window = nullptr;
        state->loading_context = nullptr;
    }

    void native_show(Window& window, bool visible) override {
        auto native = state(window.handle);
        // SDL waits for the server to confirm a window shown or hidden.
        if (!native || !native->window || oz_sdl_window_lost(native->window)) return;
        if (visible) {
            // Asked for first: a window destroyed meanwhile would never be
            // shown, and SDL would wait for that.
            if (oz_sdl_check_window(native->window)) return;
            SDL_ShowWindow(native->window);
            SDL_RestoreWindow(native->window);
        } else {
            // A key held now (the Space that clicked) would lose its release.
            oz_sdl_wait_for_release(true, true);
            if (oz_sdl_unmap_window(native->window)) SDL_HideWindow(native->window);
        }
    }

    // The window takes the display's bounds first, so that it covers the
    // display even where no window manager acts on the full-screen request
    // that follows.
    bool native_full_screen(Window& window, int* x, int* y, int* width, int* height) override {
        auto native = state(window.handle);
        if (!native || !native->window || oz_sdl_window_lost(native->window)) {
            set_error(oz_win_no_window);
            return false;
        }
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(native->window);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
            set_error(oz_win_system, SDL_GetError());
            return false;
        }
        SDL_SetWindowPosition(native->window, bounds.x, bounds.y);
        SDL_SetWindowSize(native->window, bounds.w, bounds.h);
        if (SDL_SetWindowFullscreen(native->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            set_error(oz_win_system, SDL_GetError());
            return false;
        }
        *x = bounds.x;
        *y = bounds.y;
        *width = bounds.w;
        *height = bounds.h;
        return true;
    }

    void native_frame(Window& window) override {
        auto native = state(window.handle);
        if (!native || !native->window || oz_sdl_window_lost(native->window)) return;
        SDL_SetWindowFullscreen(native->window, 0);
        SDL_SetWindowAlwaysOnTop(native->window, SDL_FALSE);
        SDL_SetWindowBordered(native->window, SDL_TRUE);
        SDL_SetWindowSize(native->window, window.client_width, window.client_height);
        SDL_SetWindowPosition(native->window, window.x, window.y);
    }

    // The place is given in the picture's coordinates.
    void native_ime(Window& window, int x, int y) override {
        ozSysPictureFit fit;
        if (picture_fit(window.handle, &fit)) {
            x = int(fit.window_x(x));
            y = int(fit.window_y(y));
        }
        SDL_Rect rect{x, y, 1, 1};
        SDL_SetTextInputRect(&rect);
    }

    void pump() override {
        oz_sdl_pump();
        // Once a window of the game or its display is lost, a close waits
        // in the queue at every peek until the game has ended: whatever the
        // game did with the one before (a request of the same frame put in
        // its place), the loss ends it at the next one.
        if (oz_sdl_loss_reason() && !is_waiting(oz_msg_close)) post({handle_of(0), oz_msg_close, 0, 0});
    }

    const char* loss_reason() const override { return oz_sdl_loss_reason(); }

    bool native_loading_text(ozSysHandle handle, const char* text, uint8_t grey) override {
        auto native = state(handle);
        if (!native || !native->window || !native->loading_context || oz_sdl_window_lost(native->window)) return false;
        std::unique_lock<std::recursive_mutex> draw(oz_sdl_draw_lock());
        if (native->held) {
            // The device draws on the window: it lets go at its next call.
            native->wanted = true;
            native->released.wait_for(draw, std::chrono::milliseconds(40), [&] { return !native->held; });
            if (native->held || !native->window) return false;
        }
        ozSdlCurrentKeeper keep;
        if (SDL_GL_MakeCurrent(native->window, native->loading_context) != 0) return false;
        static thread_local ozGl gl;
        static thread_local bool loaded = false;
        if (!loaded) loaded = oz_gl_load(&gl);
        bool drawn = false;
        if (loaded) {
            draw_text(gl, native->window, text, grey);
            SDL_GL_SwapWindow(native->window);
            drawn = true;
        }
        SDL_GL_MakeCurrent(native->window, nullptr);
        return drawn;
    }

private:
    static void draw_text(ozGl& gl, SDL_Window* window, const char* text, uint8_t grey) {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Viewport(0, 0, width, height);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_TEXTURE_2D);
        gl.Disable(GL_FOG);
        gl.Disable(GL_SCISSOR_TEST);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.Ortho(0, width, height, 0, -1, 1);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // One line, centred both ways; cells grow with the window.
        const int length = int(std::strlen(text));
        const int cell = std::max(2, height / 160);
        const int line = length * oz_font_advance * cell;
        const float left = float((width - line) / 2);
        const float top = float((height - oz_font_height * cell) / 2);
        gl.Color4ub(grey, grey, grey, 255);
        gl.Begin(GL_QUADS);
        for (int i = 0; i < length; ++i) {
            const char* const* rows = oz_font_glyph(static_cast<unsigned char>(text[i]));
            for (int r = 0; r < oz_font_height; ++r)
                for (int c = 0; c < oz_font_width; ++c) {
                    if (rows[r][c] != '#') continue;
                    const float x = left + float((i * oz_font_advance + c) * cell);
                    const float y = top + float(r * cell);
                    gl.Vertex2f(x, y);
                    gl.Vertex2f(x + cell, y);
                    gl.Vertex2f(x + cell, y + cell);
                    gl.Vertex2f(x, y + cell);
                }
        }
        gl.End();
        gl.Finish();
    }

    // Window events become messages; device input is the input layer's.
    void add_handler() {
        if (handler_ != 0) return;
        handler_ = oz_sdl_add_handler([this](const SDL_Event& event) { on_event(event); });
    }

    ozSysHandle handle_of(Uint32 id) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto it = ids_.find(id);
        if (it != ids_.end()) return it->second;
        // Events made up without a window (scripts) go to the first window.
        return ids_.empty() ? 0 : natives_.begin()->first;
    }

    void notify_loss(ozSysHandle handle, bool lost) {
        auto native = state(handle);
        if (native && native->loss_listener) native->loss_listener(lost);
    }

    void on_event(const SDL_Event& event) {
        // The configuration dialog's window and its typing are the dialog's.
        switch (event.type) {
        case SDL_WINDOWEVENT:
            if (oz_sdl_is_dialog_window(event.window.windowID)) return;
            break;
        case SDL_TEXTEDITING:
            if (oz_sdl_is_dialog_window(event.edit.windowID)) return;
            break;
        case SDL_TEXTINPUT:
            if (oz_sdl_is_dialog_window(event.text.windowID)) return;
            break;
        default: break;
        }
        switch (event.type) {
        case SDL_QUIT: post({handle_of(0), oz_msg_close, 0, 0}); break;
        case SDL_WINDOWEVENT: {
            const ozSysHandle handle = handle_of(event.window.windowID);
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: post({handle, oz_msg_close, 0, 0}); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                post({handle, oz_msg_activate, oz_active_on, 0});
                // A device lost with the focus may come back with it.
                notify_loss(handle, false);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                post({handle, oz_msg_activate, oz_active_off, 0});
                notify_loss(handle, true);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                post({handle, oz_msg_activate, oz_active_minimised, 0});
                notify_loss(handle, true);
                break;
            case SDL_WINDOWEVENT_RESTORED: notify_loss(handle, false); break;
            default: break;
            }
            break;
        }
        case SDL_TEXTEDITING: {
            const ozSysHandle handle = handle_of(event.edit.windowID);
            const bool composing = event.edit.text[0] != '\0';
            if (composing && !composing_) post({handle, oz_msg_ime_start, 0, 0});
            if (!composing && composing_) post({handle, oz_msg_ime_end, 0, 0});
            composing_ = composing;
            break;
        }
        case SDL_TEXTINPUT: {
            const ozSysHandle handle = handle_of(event.text.windowID);
            if (composing_) {
                post({handle, oz_msg_ime_end, 0, 0});
                composing_ = false;
            }
            // One message per byte of the UTF-8 text.
            for (const char* p = event.text.text; *p; ++p)
                post({handle, oz_msg_char, uintptr_t(static_cast<unsigned char>(*p)), 0});
            break;
        }
        default: break;
        }
    }

    std::map<ozSysHandle, std::shared_ptr<ozSdlWindowState>> natives_;
    std::map<Uint32, ozSysHandle> ids_;
    int handler_ = 0;
    bool composing_ = false;
};

}  // namespace

void oz_sdl_set_gl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into the window when the window's buffers are those
    // of its own frame buffer (colour with alpha, 24-bit depth); where they
    // are not, it draws into a frame buffer of its own and copies.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

void oz_sys_hand_over_windows() {
    auto* system = g_system;
    if (!system) return;
    system->hand_over();
}

bool oz_sdl_video_ready() {
    // Once the display is gone, nothing more is shown on it.
    if (oz_sdl_display_lost()) {
        SDL_SetError("the connection to the X server was lost");
        return false;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The game's own handling of SIGINT and SIGTERM comes first: SDL takes
    // them for itself where nothing has.
    oz_sdl_events_ready();
    // The display may go while SDL's video starts, or before the first
    // window: its loss is the game's to answer from the start on.
    oz_sdl_take_display_errors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    oz_sdl_take_display_errors();
    // Unasked, SDL falls back from a display that does not answer to one
    // that shows nothing: the game would run where nobody sees it.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!(asked && *asked) && oz_sdl_shows_nothing(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display answers (DISPLAY or WAYLAND_DISPLAY): the game has no screen to show itself on");
        return false;
    }
    oz_sdl_watch_display();
    // Keep the GL library for the whole process: SDL would unload it with the
    // last window and load it again with the next.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

std::recursive_mutex& oz_sdl_draw_lock() {
    static std::recursive_mutex lock;
    return lock;
}

ozSysWindow& oz_sdl_window_system() {
    static ozSdlWindowSystem system;
    g_system = &system;
    return system;
}

std::shared_ptr<ozSdlWindowState> oz_sdl_window_state(ozSysHandle window) {
    return static_cast<ozSdlWindowSystem&>(oz_sdl_window_system()).state(window);
}

bool oz_sdl_picture_fit(Uint32 window_id, ozSysPictureFit* fit) {
    auto* system = g_system;
    return system && fit && system->picture_fit_of(window_id, fit);
}
