// The one SDL event pump of the program (platform-internal). Every window
// peek pumps once: the peek count goes up by one, scripted events of that
// count are pushed, then every pending SDL event is handed to each handler
// in the order they were added. Input layers handle device events, the
// window its own events.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>

using ozSdlEventHandler = std::function<void(const SDL_Event&)>;

// The mouse of scripted motions (SDL_MouseMotionEvent.which): they count
// picture pixels, however the window shows the picture.
constexpr Uint32 oz_sdl_scripted_mouse = 0x6f7a;

// Adds a handler; the answer identifies it for removal.
int oz_sdl_add_handler(ozSdlEventHandler handler);
void oz_sdl_remove_handler(int id);

// Scripted events (tests): called with the new peek count before the queue
// is drained, so the injector can push the events of that count.
void oz_sdl_set_injector(std::function<void(uint32_t peek)> injector);

// Makes sure SDL's event subsystem is up; false when it could not start.
// The first call also takes SIGINT, SIGTERM and SIGHUP, before SDL would.
bool oz_sdl_events_ready();

// Whether SIGINT, SIGTERM or SIGHUP came: the game is ending, and nothing
// waits for a person any more.
bool oz_sdl_signalled();

// One pump: count, inject, drain and dispatch. Answers the new peek count.
// SIGINT, SIGTERM and SIGHUP, and OZ_FRAMES=N at the N-th peek, arrive as
// SDL_QUIT: the signals once, however many come. One that comes five
// seconds or more after the first (the quit path hangs) ends the process
// at once, once the saves under way are done (see oz_sys_save_begins).
uint32_t oz_sdl_pump();
uint32_t oz_sdl_peek_count();

// Whether the window of an event's window id is the configuration
// dialog's: its events are the dialog's, never the game window's.
bool oz_sdl_is_dialog_window(Uint32 window_id);

// Waits, a second at most, until SDL has had the release of every mouse
// button (and key) it holds down, pumping its events into the queue
// meanwhile. A window that lets go of the pointer (leaving relative mode)
// or is hidden while a button or key is held loses the release to the
// window system: SDL then believes it held and drops its next press.
// Nothing is waited for on SDL's offscreen and dummy drivers, whose only
// events are the program's own.
void oz_sdl_wait_for_release(bool buttons, bool keys);

// SDL's drivers that show nothing on a screen (offscreen, dummy); false for
// no name.
bool oz_sdl_shows_nothing(const char* driver);
