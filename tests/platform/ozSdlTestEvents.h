// SDL events that the platform tests put into the queue as the window
// system would send them.
#pragma once
#include <SDL.h>

// A press or release of a mouse button over a window's point.
inline SDL_Event sdl_button_event(Uint32 window, Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = window;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}
