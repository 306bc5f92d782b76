// The X display under SDL's windows (platform-internal).
//
// Xlib ends the process through exit() when the display lets it down: at a
// protocol error, as when another client destroys the game's window (what
// xkill or a broken window manager does), and when the connection to the
// server is lost (a logout, a crashed server, the game's client killed).
// Watched, neither ends the process by itself. The connection lost, or a
// window of the game that the server no longer has, puts one quit into
// SDL's queue, which the game takes as the close of its window and ends on
// through its own quit path (the mission's record and the select file
// written as at any end), while the watch's calls on the lost display fail
// quietly meanwhile. A connection lost in the middle of a library's call
// (SDL's, the GL driver's) cannot be stepped out of: the game's last saves
// are written and the process ends there (ozSysWindow::set_last_saves).
// So it does at a refusal, met in a library's call, of a window the GL
// driver draws into, and at a crash of a library while the server is gone.
// The reason is told once on stderr, in one plain line, and kept for the
// game's log.
//
// Not every loss reaches Xlib's handlers: a connection that a drawing call
// of the GL driver found closed first, or a window destroyed while nothing
// is asked of it (a box waiting for its answer), fail no request of the
// game's own. So the watch asks the server for each watched window twice
// a second, from the event pump and the layer's own waits, and at once
// after the server refused a request; a refusal by itself ends nothing.
#pragma once
#include <SDL.h>

// Puts the watch's handlers of Xlib's errors in place of SDL's and Xlib's
// own and ignores SIGPIPE, on the main thread: before SDL's video starts
// (which opens the display), and again once it has started. A display lost
// at any moment of the start then ends the game as a loss in a library's
// call does, in place of Xlib's exit with its own lines.
void oz_sdl_take_display_errors();

// Watches SDL's display once its video has started, when it is an X
// display, before any window of the game is made: a server gone meanwhile
// (in the GL driver's first look at the display, which answers that with a
// crash) is then known for the loss it is.
void oz_sdl_watch_display();

// Watches the window and, the first time, its display, when it is an X
// display (nothing on other drivers); forgotten before it is destroyed.
void oz_sdl_watch_window(SDL_Window* window);
void oz_sdl_forget_window(SDL_Window* window);

// Whether the connection to the X server was lost: no window, no picture
// and no box can be shown any more.
bool oz_sdl_display_lost();

// Whether SDL may read the X display's events: false once the connection
// is lost, which a connection that the server hung up also tells before
// SDL reads it. SDL that meets the loss itself goes on with the events it
// had read and with the empty answers of Xlib's failed calls (a null text
// it compares), and crashes. Waits up to the milliseconds for the
// connection to have something to read first. True at once where SDL's
// display is not an X display.
bool oz_sdl_display_alive(int wait_ms);

// The next event as SDL_WaitEventTimeout gives it, the X display read only
// while it is there (see oz_sdl_display_alive).
bool oz_sdl_wait_event(SDL_Event* event, int timeout_ms);

// The watch's turn, on the main thread: every watched window asked for
// when it is time (at once after a refusal), and a loss seen since the
// last turn told and answered with one quit in SDL's queue. The event pump
// and the layer's own waits call it.
void oz_sdl_watch_tick();

// Whether a watched window is gone: the server no longer has it (it was
// destroyed from outside, or refused a request on it), or the display was
// lost.
bool oz_sdl_window_lost(SDL_Window* window);

// Asks the server now whether a watched window is still there; answers
// what oz_sdl_window_lost answers then.
bool oz_sdl_check_window(SDL_Window* window);

// Takes a watched window off the screen and answers whether it is still
// there. SDL's own hiding waits for the server to confirm it, which a
// server that destroyed the window, or is gone, never does; a window taken
// off the screen first is one SDL no longer waits for.
bool oz_sdl_unmap_window(SDL_Window* window);

// Destroys a window and forgets it; a window the display lost is only
// forgotten and left to SDL (see oz_sdl_unmap_window).
void oz_sdl_destroy_window(SDL_Window* window);

// The plain line that told why the game ends, or null while nothing was
// lost.
const char* oz_sdl_loss_reason();

// The box that waits for its answer now (null text: none): should the
// display be lost in the middle of a library's call meanwhile, which ends
// the process at once, its text is told on stderr first.
void oz_sdl_box_waits(const char* caption, const char* text, bool stop_icon);

// The box that waits was not answered (its window or the display lost,
// the game asked to end): its text is told on stderr, once, here or by the
// end at a loss that came first, and the box no longer waits. Told while it
// still counts as waiting, the text is never lost to a loss that ends the
// process between the box's end and its line.
void oz_sdl_box_unanswered();

// How many requests the server refused since the start (the tests of the
// watch look at it).
unsigned oz_sdl_refusals();
