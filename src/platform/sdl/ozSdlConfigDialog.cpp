// The device configuration dialog: a modal window that lists the devices
// and, for the one chosen, the actions with the control mapped to each.
// The player picks an action and moves or presses a control to map it,
// clears one, restores the defaults, and saves or cancels.
//
// Keys: Tab / Shift+Tab (or Left / Right) the device, Up / Down the
// action, Enter listens for a control (5 s: an axis moved half way to its end, a
// button, a hat, a key or a mouse button), Delete clears, F5 restores
// the defaults, F10 saves, Escape cancels. Rows and the two buttons take
// mouse clicks too. The dialog draws its own arrow where the pointer is,
// and starts with the pointer in its middle.
//
// The keys and clicks that end the dialog (Escape, F10, Save, Cancel) act
// when they are let go, so that the whole press stays with the dialog: the
// game's window, shown again, finds none of them held. A click acts when
// its button is let go over the row or button it was pressed on; a release
// whose press the dialog never saw (the click that opened it) does
// nothing.
//
// Without a person to answer (the same test as for message boxes) it
// still runs, so scripted events can drive it, and ends as cancelled once
// no event has come for 64 pumps.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/ozSysDialog.h"
#include "platform/ozSysTrace.h"
#include "platform/sdl/ozSdlClick.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlInput.h"
#include "platform/sdl/ozSdlKeys.h"
#include "platform/sdl/ozSdlX11.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 560;
constexpr int kScale = 2;
constexpr int kRow = 18;
constexpr int kListTop = 64;
constexpr int kListBottom = kHeight - 78;
constexpr uint32_t kListenMs = 5000;
constexpr int kIdlePumps = 64;

class Dialog {
public:
    Dialog(ozSysMapEditor& editor, const ozSysConfigParams& params, ozSysInputCore& core)
        : editor_(editor), params_(params), core_(core), unattended_(ozSysDialog::unattended()) {
        choose_device(0);
    }

    void run() {
        const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (video) open_window();
        // The events already queued stay there (the release of the click
        // that opened the dialog among them), for the game's devices as for
        // the dialog; the dialog window's own window and text events are its
        // own (the game's window layer passes them over).
        const int handler = oz_sdl_add_handler([this](const SDL_Event& event) {
            ++events_;
            on_event(event);
        });
        // The arrow is the dialog's own, as the game draws its own.
        const int cursor_shown = SDL_ShowCursor(SDL_QUERY);
        if (window_) {
            SDL_ShowCursor(SDL_DISABLE);
            SDL_WarpMouseInWindow(window_, kWidth / 2, kHeight / 2);
            oz_sys_trace("config_dialog_shown");
        }
        int idle = 0;
        while (outcome_ == Outcome::running) {
            events_ = 0;
            oz_sdl_pump();
            check_listening();
            draw();
            if (unattended_) {
                idle = events_ ? 0 : idle + 1;
                if (idle >= kIdlePumps) outcome_ = Outcome::cancelled;
            } else if (!window_) {
                outcome_ = Outcome::cancelled;  // nothing to show it on
            } else {
                SDL_Delay(16);
            }
        }
        oz_sdl_remove_handler(handler);
        if (window_) SDL_ShowCursor(cursor_shown);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        oz_sdl_destroy_window(window_);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

private:
    enum class Outcome { running, saved, cancelled };

    void open_window() {
        const char* title = params_.formats && params_.formats[0].name[0] ? params_.formats[0].name : "Brenvolta";
        window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
        if (!window_) return;
        // Its display may go while it is open (see ozSdlX11.h).
        oz_sdl_watch_window(window_);
        SDL_SetWindowData(window_, "oz_dialog", this);
        window_id_ = SDL_GetWindowID(window_);
        // A few rectangles a frame: the software renderer does, and needs no GL.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        SDL_RaiseWindow(window_);
    }

    // The actions the device can take.
    void choose_device(size_t device) {
        device_ = device;
        rows_.clear();
        for (size_t a = 0; a < editor_.action_count(); ++a)
            if (editor_.offers(device_, a)) rows_.push_back(a);
        row_ = 0;
        top_ = 0;
        listening_ = false;
    }

    void move_row(int by) {
        if (rows_.empty()) return;
        int row = int(row_) + by;
        if (row < 0) row = 0;
        if (row >= int(rows_.size())) row = int(rows_.size()) - 1;
        row_ = size_t(row);
        const size_t visible = size_t((kListBottom - kListTop) / kRow);
        if (row_ < top_) top_ = row_;
        if (row_ >= top_ + visible) top_ = row_ - visible + 1;
    }

    void start_listening() {
        if (rows_.empty() || device_ >= editor_.device_count()) return;
        listening_ = true;
        listen_start_ = SDL_GetTicks();
        listen_pumps_ = 0;
        mouse_dx_ = mouse_dy_ = 0;
        if (const ozSysPhysical* device = core_.physical(editor_.device(device_).number)) base_ = *device;
        status_ = std::string("Move or press a control for ") + editor_.action_name(rows_[row_]);
    }

    void take(uint32_t object) {
        if (!listening_) return;
        if (editor_.assign(device_, rows_[row_], object)) {
            listening_ = false;
            status_ = std::string(editor_.action_name(rows_[row_])) + ": " +
                      ozSysInputCore::object_name(editor_.device(device_), object);
            move_row(1);
        }
    }

    void check_listening() {
        if (!listening_) return;
        ++listen_pumps_;
        const bool late = unattended_ ? listen_pumps_ > kIdlePumps : SDL_GetTicks() - listen_start_ > kListenMs;
        if (late) {
            listening_ = false;
            status_ = "Nothing was moved";
            return;
        }
        const ozSysPhysical& chosen = editor_.device(device_);
        if (chosen.kind != ozSysPhysicalKind::joystick) return;
        const ozSysPhysical* now = core_.physical(chosen.number);
        if (!now || !now->attached) return;
        // An axis moved a quarter of its range (half way from centre to an end),
        // a button pressed, a hat pushed.
        for (int a = 0; a < now->axes && a < oz_sys_joy_axes; ++a) {
            const int32_t moved = int32_t(now->axis[a]) - int32_t(base_.axis[a]);
            if (moved > 16384 || moved < -16384) return take(oz_sys_object_axis | (oz_sys_joy_axis0 + 4u * uint32_t(a)));
        }
        for (int b = 0; b < now->buttons && b < oz_sys_joy_buttons; ++b)
            if (now->button[b] && !base_.button[b]) return take(oz_sys_object_button | (oz_sys_joy_button0 + uint32_t(b)));
        for (int h = 0; h < now->hats && h < oz_sys_joy_hats; ++h)
            if (now->hat[h] != base_.hat[h] && now->hat[h] != oz_sys_hat_centred)
                return take(oz_sys_object_hat | (oz_sys_joy_hat0 + 4u * uint32_t(h)));
    }

    bool on_mouse_device() const {
        return device_ < editor_.device_count() && editor_.device(device_).kind == ozSysPhysicalKind::mouse;
    }
    bool on_keyboard_device() const {
        return device_ < editor_.device_count() && editor_.device(device_).kind == ozSysPhysicalKind::keyboard;
    }

    // A save that fails says so, naming the file, in a box over the
    // dialog, which stays open: cancel, or save again once the folder can
    // be written.
    void save() {
        if (editor_.save()) {
            outcome_ = Outcome::saved;
        } else {
            status_ = "The maps could not be saved";
            ozSysDialog::current().message_box("Brenvolta", editor_.failure().c_str(), ozSysDialog::Icon::stop);
            // The keys go to the dialog again once the box has gone, also
            // where no window manager gives it the focus back.
            if (window_) {
                SDL_RaiseWindow(window_);
                SDL_SetWindowInputFocus(window_);
            }
        }
    }

    // Escape and F10 end the dialog when they are let go, once their press
    // has come to the dialog.
    void on_key_up(const SDL_KeyboardEvent& key) {
        const SDL_Scancode code = key.keysym.scancode;
        if (code != closing_key_) return;
        closing_key_ = SDL_SCANCODE_UNKNOWN;
        if (code == SDL_SCANCODE_F10) save();
        if (code == SDL_SCANCODE_ESCAPE) outcome_ = Outcome::cancelled;
    }

    void on_key(const SDL_KeyboardEvent& key) {
        const SDL_Scancode code = key.keysym.scancode;
        if (listening_) {
            if (code == SDL_SCANCODE_ESCAPE) {
                listening_ = false;
                status_ = "Not changed";
            } else if (on_keyboard_device() && !key.repeat) {
                const uint8_t number = oz_sdl_key_of(code);
                if (number) take(oz_sys_object_key | number);
            }
            return;
        }
        const size_t devices = editor_.device_count();
        const bool back = (key.keysym.mod & KMOD_SHIFT) != 0;
        switch (code) {
            case SDL_SCANCODE_TAB: choose_device((device_ + (back ? devices - 1 : 1)) % devices); break;
            case SDL_SCANCODE_RIGHT: choose_device((device_ + 1) % devices); break;
            case SDL_SCANCODE_LEFT: choose_device((device_ + devices - 1) % devices); break;
            case SDL_SCANCODE_DOWN: move_row(1); break;
            case SDL_SCANCODE_UP: move_row(-1); break;
            case SDL_SCANCODE_PAGEDOWN: move_row(10); break;
            case SDL_SCANCODE_PAGEUP: move_row(-10); break;
            case SDL_SCANCODE_HOME: move_row(-1000); break;
            case SDL_SCANCODE_END: move_row(1000); break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                if (!key.repeat) start_listening();
                break;
            case SDL_SCANCODE_DELETE:
            case SDL_SCANCODE_BACKSPACE:
                if (!rows_.empty()) {
                    editor_.clear(device_, rows_[row_]);
                    status_ = std::string(editor_.action_name(rows_[row_])) + ": cleared";
                }
                break;
            case SDL_SCANCODE_F5:
                editor_.defaults(device_);
                status_ = "Defaults restored";
                break;
            case SDL_SCANCODE_F10:
            case SDL_SCANCODE_ESCAPE:
                if (!key.repeat) closing_key_ = code;
                break;
            default: break;
        }
    }

    // What lies under a point of the window: a row (0 and up), a button, or
    // nothing.
    enum Target : int { kNothing = -1, kSaveButton = -2, kCancelButton = -3 };
    int target_at(int x, int y) const {
        if (y >= kListTop && y < kListBottom) {
            const size_t row = top_ + size_t((y - kListTop) / kRow);
            return row < rows_.size() ? int(row) : kNothing;
        }
        if (y >= kHeight - 30 && y < kHeight - 8) {
            if (x >= kWidth - 260 && x < kWidth - 140) return kSaveButton;
            if (x >= kWidth - 130 && x < kWidth - 10) return kCancelButton;
        }
        return kNothing;
    }

    // A click acts when it is let go over what it was pressed on.
    void on_click(int x, int y) {
        const int target = click_.release(target_at(x, y));
        if (target == ozSdlClick::none || target == kNothing) return;
        if (target >= 0) {
            row_ = size_t(target);
            listening_ = false;
        } else if (target == kSaveButton) {
            save();
        } else if (target == kCancelButton) {
            outcome_ = Outcome::cancelled;
        }
    }

    bool in_window(Uint32 id) const { return window_ && id == window_id_; }

    void on_event(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: outcome_ = Outcome::cancelled; break;  // the game sees its own close too
            case SDL_WINDOWEVENT:
                if (!in_window(event.window.windowID)) break;
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) outcome_ = Outcome::cancelled;
                if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointer_in_ = false;
                break;
            case SDL_KEYDOWN: on_key(event.key); break;
            case SDL_KEYUP: on_key_up(event.key); break;
            case SDL_MOUSEBUTTONDOWN:
                if (listening_ && on_mouse_device()) {
                    const int n = event.button.button == SDL_BUTTON_LEFT     ? 0
                                  : event.button.button == SDL_BUTTON_RIGHT  ? 1
                                  : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                  : event.button.button == SDL_BUTTON_X1     ? 3
                                                                              : 4;
                    take(oz_sys_object_button | (oz_sys_mouse_button0 + uint32_t(n)));
                    listened_click_ = true;
                } else if (event.button.button == SDL_BUTTON_LEFT && in_window(event.button.windowID)) {
                    click_.press(target_at(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT) break;
                // The release of a click that mapped a mouse button is that click's.
                if (listened_click_) {
                    listened_click_ = false;
                    click_.forget();
                } else if (in_window(event.button.windowID)) {
                    on_click(event.button.x, event.button.y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (in_window(event.motion.windowID)) {
                    pointer_x_ = event.motion.x;
                    pointer_y_ = event.motion.y;
                    pointer_in_ = true;
                }
                if (listening_ && on_mouse_device()) {
                    mouse_dx_ += event.motion.xrel;
                    mouse_dy_ += event.motion.yrel;
                    if (mouse_dx_ > 50 || mouse_dx_ < -50) take(oz_sys_object_axis | oz_sys_mouse_x);
                    else if (mouse_dy_ > 50 || mouse_dy_ < -50) take(oz_sys_object_axis | oz_sys_mouse_y);
                }
                break;
            case SDL_MOUSEWHEEL:
                if (listening_ && on_mouse_device()) take(oz_sys_object_axis | oz_sys_mouse_wheel);
                break;
            default: break;
        }
    }

    void colour(uint32_t argb) {
        SDL_SetRenderDrawColor(renderer_, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), 255);
    }

    void box(int x, int y, int w, int h, uint32_t fill, uint32_t border) {
        const SDL_Rect r{x, y, w, h};
        colour(fill);
        SDL_RenderFillRect(renderer_, &r);
        colour(border);
        SDL_RenderDrawRect(renderer_, &r);
    }

    static std::string cut(const std::string& text, size_t length) {
        return text.size() <= length ? text : text.substr(0, length - 1) + "~";
    }

    void draw() {
        if (!renderer_) return;
        const ozSysConfigColours& c = params_.colours;
        colour(c.area_fill);
        SDL_RenderClear(renderer_);
        colour(c.text);
        const char* title = params_.formats && params_.formats[0].name[0] ? params_.formats[0].name : "Brenvolta";
        oz_sdl_draw_text(renderer_, 12, 10, kScale, (std::string(title) + " - input devices").c_str());
        if (device_ < editor_.device_count()) {
            const ozSysPhysical& device = editor_.device(device_);
            box(8, 32, kWidth - 16, 24, c.control_fill, c.border);
            colour(c.text_highlight);
            const std::string bar = "< " + std::to_string(device_ + 1) + "/" + std::to_string(editor_.device_count()) +
                                    " " + cut(device.name, 28) + (device.attached ? "" : " (unplugged)") + " >";
            oz_sdl_draw_text(renderer_, 16, 37, kScale, bar.c_str());
            colour(c.text);
            oz_sdl_draw_text(renderer_, kWidth - 130, 37, kScale, editor_.is_user_map(device_) ? "saved" : "default");
        }
        const size_t visible = size_t((kListBottom - kListTop) / kRow);
        for (size_t i = top_; i < rows_.size() && i < top_ + visible; ++i) {
            const int y = kListTop + int(i - top_) * kRow;
            const bool chosen = i == row_;
            if (chosen) box(8, y, kWidth - 16, kRow, listening_ ? c.text_highlight : c.highlight_fill, c.border);
            colour(chosen && !listening_ ? c.text_highlight : chosen ? c.area_fill : c.text);
            oz_sdl_draw_text(renderer_, 16, y + 2, kScale, cut(editor_.action_name(rows_[i]), 22).c_str());
            const uint32_t object = editor_.object(device_, rows_[i]);
            const std::string control =
                object == oz_sys_object_none ? "-" : ozSysInputCore::object_name(editor_.device(device_), object);
            oz_sdl_draw_text(renderer_, 300, y + 2, kScale, cut(control, 26).c_str());
        }
        colour(c.border);
        SDL_RenderDrawLine(renderer_, 8, kListBottom + 2, kWidth - 8, kListBottom + 2);
        colour(c.text);
        oz_sdl_draw_text(renderer_, 12, kHeight - 72, kScale, "Tab device  Enter assign  Del clear");
        oz_sdl_draw_text(renderer_, 12, kHeight - 54, kScale, "F5 defaults  F10 save  Esc cancel");
        colour(c.text_highlight);
        oz_sdl_draw_text(renderer_, 12, kHeight - 26, kScale, cut(status_, 30).c_str());
        box(kWidth - 260, kHeight - 30, 120, 22, c.control_fill, c.border);
        box(kWidth - 130, kHeight - 30, 120, 22, c.control_fill, c.border);
        colour(c.text);
        oz_sdl_draw_text(renderer_, kWidth - 236, kHeight - 26, kScale, "Save");
        oz_sdl_draw_text(renderer_, kWidth - 112, kHeight - 26, kScale, "Cancel");
        if (pointer_in_) draw_arrow(pointer_x_, pointer_y_);
        SDL_RenderPresent(renderer_);
    }

    // The arrow, its tip the pixel at the pointer, which is where a click
    // lands: black, edged in the letters' white, as large as the dialog's
    // letters. Edged in the ground's black, the edge would not show on it,
    // and the arrow would seem to point below and right of the click.
    void draw_arrow(int x, int y) {
        static const char* const kArrow[] = {
            "X",          "XX",         "X.X",        "X..X",       "X...X",      "X....X",    "X.....X",
            "X......X",   "X.......X",  "X........X", "X.....XXXX", "X..X..X",    "X.X X..X",  "XX  X..X",
            "X    X..X",  "     X..X",  "      XX",
        };
        for (int row = 0; row < int(sizeof kArrow / sizeof kArrow[0]); ++row) {
            for (int column = 0; kArrow[row][column]; ++column) {
                const char c = kArrow[row][column];
                if (c == ' ') continue;
                colour(c == 'X' ? params_.colours.text : params_.colours.area_fill);
                const SDL_Rect dot{x + column * kScale, y + row * kScale, kScale, kScale};
                SDL_RenderFillRect(renderer_, &dot);
            }
        }
    }

    ozSysMapEditor& editor_;
    const ozSysConfigParams& params_;
    ozSysInputCore& core_;
    bool unattended_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Uint32 window_id_ = 0;
    Outcome outcome_ = Outcome::running;
    int events_ = 0;
    size_t device_ = 0;
    std::vector<size_t> rows_;
    size_t row_ = 0;
    size_t top_ = 0;
    bool listening_ = false;
    uint32_t listen_start_ = 0;
    int listen_pumps_ = 0;
    ozSysPhysical base_;
    int32_t mouse_dx_ = 0;
    int32_t mouse_dy_ = 0;
    std::string status_;
    // The key whose release ends the dialog, once its press has come.
    SDL_Scancode closing_key_ = SDL_SCANCODE_UNKNOWN;
    // Where the left button was pressed.
    ozSdlClick click_;
    bool listened_click_ = false;
    // The pointer over the window, in its pixels.
    bool pointer_in_ = false;
    int pointer_x_ = 0;
    int pointer_y_ = 0;
};

}  // namespace

ozSysInputResult oz_sdl_config_dialog(ozSysMapEditor& editor, const ozSysConfigParams& params, ozSysInputCore& core) {
    if (editor.device_count() == 0) return ozSysInputResult::ok;
    Dialog dialog(editor, params, core);
    dialog.run();
    return ozSysInputResult::ok;
}
