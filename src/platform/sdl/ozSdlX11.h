// The X display under SDL's windows (platform-internal).
//
// Xlib ends the process through exit() when the display lets it down: at a
// protocol error, as when another client destroys the game's window (what
// xkill or a broken window manager does), and when the connection to the
// server is lost (a logout, a crashed server). Watched, neither ends the
// process: each puts one quit into SDL's queue, which the game takes as the
// close of its window and ends on through its own quit path (the mission's
// record and the select file written as at any end), while Xlib's calls on
// the lost display fail quietly meanwhile.
#pragma once
#include <SDL.h>

// Watches the window and, the first time, its display, when it is an X
// display (nothing on other drivers); forgotten before it is destroyed.
void oz_sdl_watch_window(SDL_Window* window);
void oz_sdl_forget_window(SDL_Window* window);

// Whether the connection to the X server was lost: no window, no picture
// and no box can be shown any more.
bool oz_sdl_display_lost();

// Puts the quit that a lost display or window asked for into SDL's queue,
// once; answers whether one was asked for. The event pump and the layer's
// own waits call it.
bool oz_sdl_post_display_quit();

// Whether a watched window is gone: the server refused a request on it (it
// was destroyed from outside), or the display was lost.
bool oz_sdl_window_lost(SDL_Window* window);

// Destroys a window and forgets it; a window the display lost is only
// forgotten and left to SDL: destroying it would hide it first and wait
// for the server to confirm that, which a server that destroyed it, or is
// gone, never does.
void oz_sdl_destroy_window(SDL_Window* window);

// Asks the server whether a watched window is still there, after a call on
// it failed (SDL hides the server's refusal of some calls from the watch);
// answers what oz_sdl_window_lost answers then.
bool oz_sdl_check_window(SDL_Window* window);
