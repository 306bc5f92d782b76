// The message box of the real backend: a small window of its own that shows
// the picture of ozSdlBoxPicture and waits for OK (a click pressed and let go
// on the button, Enter, Space or Escape, or the window closed).
//
// SDL's own box is not used: on X11 it draws with the X server's core fonts
// through a font set of the process's locale, which turns the text into the
// locale's character sets (JIS X 0208 for kana and kanji) and draws each
// with a font of the server. A server without a Japanese core font (most
// desktops) drew the JIS codes' bytes in a Latin font ("%G!<%?%U%!%$%k"),
// and one without any font of the box's pattern (an Xvfb) showed no box at
// all. The picture carries its own glyphs instead.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/ozSysDialog.h"
#include "platform/ozSysTrace.h"
#include "platform/sdl/ozSdlBoxPicture.h"
#include "platform/sdl/ozSdlClick.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlWindow.h"
#include "platform/sdl/ozSdlX11.h"

namespace {

// The window an event is meant for; 0 for events of no window.
Uint32 window_of(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
    }
}

// What lies under a point of the box: its OK button, or nothing.
constexpr int kOkButton = 0;
int target_at(const ozBoxPicture& picture, int x, int y) {
    return picture.button.holds(x, y) ? kOkButton : ozSdlClick::none;
}

void show(SDL_Window* window, const ozBoxPicture& picture) {
    // A server gone (killed, or hung up) is not drawn on: the surface's
    // calls would meet the loss in Xlib, which then tells the terminal of
    // extensions missing on a display the game no longer has.
    if (!oz_sdl_display_alive(0)) return;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height, 32, picture.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(window);
}

// Waits until the box is answered; false when it cannot be: its window
// is gone (destroyed from outside, or its display lost), the game was
// asked to end (SIGINT, SIGTERM or SIGHUP), or a quit waits in the queue
// (such as the one a loss puts there). Events of other windows, and the quit, are
// kept and given back to the queue afterwards, so the game sees them as if
// the box had not been there.
bool wait_for_answer(SDL_Window* window, const ozBoxPicture& picture) {
    const Uint32 id = SDL_GetWindowID(window);
    std::vector<SDL_Event> kept;
    ozSdlClick click;
    bool answered = false;
    while (!answered) {
        SDL_Event event;
        bool mine = oz_sdl_wait_event(&event, 200);
        if (mine && (event.type == SDL_QUIT || window_of(event) != id)) {
            kept.push_back(event);
            if (event.type == SDL_QUIT) break;
            mine = false;
        }
        oz_sdl_watch_tick();
        if (oz_sdl_window_lost(window) || oz_sdl_signalled()) break;
        if (!mine) continue;
        switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) answered = true;
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                show(window, picture);
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
            case SDLK_ESCAPE: answered = true; break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) click.press(target_at(picture, event.button.x, event.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT &&
                click.release(target_at(picture, event.button.x, event.button.y)) == kOkButton)
                answered = true;
            break;
        default: break;
        }
    }
    for (SDL_Event& event : kept) SDL_PushEvent(&event);
    return answered;
}

}  // namespace

bool oz_sdl_message_box(const char* caption, const char* text, bool stop_icon) {
    // Once the game is asked to end, or its display is gone, no box waits:
    // the caller tells the text elsewhere.
    if (!oz_sdl_video_ready() || oz_sdl_display_lost() || oz_sdl_signalled()) return false;
    ozBoxFont font;
    font.load_system(oz_utf8_decode(text) + U"OK");
    const ozBoxPicture picture = oz_box_picture(text, stop_icon, font);
    SDL_Window* window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          picture.width, picture.height, SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window) return false;
    // Its window destroyed from outside, or the display lost, while the box
    // waits ends its wait, and the game (see ozSdlX11.h).
    oz_sdl_watch_window(window);
    // Where the text has characters without a glyph (no font file), the
    // terminal gets it whole as well.
    const bool told = picture.missing > 0;
    if (told) ozSysStderrDialog().message_box(caption, text, stop_icon ? ozSysDialog::Icon::stop : ozSysDialog::Icon::information);

    // The game may hold the mouse for itself; the box needs the pointer.
    const SDL_bool relative = SDL_GetRelativeMouseMode();
    const int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_RaiseWindow(window);
    // The box's surface in the driver's own memory: one SDL made through a
    // GL renderer would give the box a new X window, with a round of
    // requests that a server going away in the middle of it answers with
    // a crash in Xlib.
    const char* const accelerated = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    const std::string kept_hint = accelerated ? accelerated : "";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!told) oz_sdl_box_waits(caption, text, stop_icon);
    show(window, picture);
    oz_sys_trace("message_box_shown");
    const bool answered = wait_for_answer(window, picture);
    // Not answered, its text goes to stderr while the box still waits (see
    // oz_sdl_box_unanswered).
    const bool told_unanswered = !answered && !told;
    if (told_unanswered) oz_sdl_box_unanswered();
    oz_sdl_box_waits(nullptr, nullptr, false);
    oz_sdl_destroy_window(window);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, accelerated ? kept_hint.c_str() : nullptr);
    SDL_ShowCursor(cursor);
    SDL_SetRelativeMouseMode(relative);
    return answered || told || told_unanswered;
}
