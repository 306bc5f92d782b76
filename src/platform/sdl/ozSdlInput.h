// Platform-internal parts of the SDL input backend.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/ozSysInputCore.h"

// The device configuration dialog: a small modal window of its own over
// the editor's copy of the maps. Answers ok when the player saved or
// cancelled.
ozSysInputResult oz_sdl_config_dialog(ozSysMapEditor& editor, const ozSysConfigParams& params, ozSysInputCore& core);

// Text in the built-in 5 x 7 font (descenders one row lower): each pixel a
// square of `scale`, cells 6 x 9 pixels before scaling; bytes outside
// printable ASCII show as "?".
void oz_sdl_draw_text(SDL_Renderer* renderer, int x, int y, int scale, const char* text);
int oz_sdl_text_width(const char* text, int scale);
// The glyph rows of a character (8 rows, 5 bits each, bit 4 leftmost).
const uint8_t* oz_sdl_glyph(unsigned char c);
