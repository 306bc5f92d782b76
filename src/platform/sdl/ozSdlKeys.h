// SDL scancodes and the engine's keyboard numbering (platform-internal).
#pragma once
#include <SDL.h>

#include <cstdint>

// The key number of a scancode; 0 for a scancode with no number.
uint8_t oz_sdl_key_of(SDL_Scancode scancode);
// The first scancode of a key number; SDL_SCANCODE_UNKNOWN when none.
SDL_Scancode oz_sdl_scancode_of(uint8_t key);
