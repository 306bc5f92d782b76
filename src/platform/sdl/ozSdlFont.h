// The loading screen's bitmap font (platform-internal): glyphs of 5 x 7
// cells for upper-case letters, digits and common punctuation; lower-case
// letters use the upper-case glyphs and anything else draws as a blank.
#pragma once

constexpr int oz_font_width = 5;
constexpr int oz_font_height = 7;
constexpr int oz_font_advance = 6;  // one blank column between glyphs

// The 7 rows of a character, each 5 characters of '#' (lit) or '.'; a
// blank glyph for characters without one.
const char* const* oz_font_glyph(unsigned char c);
// Whether the character has a glyph of its own.
bool oz_font_has_glyph(unsigned char c);
