// The picture of a message box (platform-internal, no SDL): an icon, the
// text in lines and an OK button, drawn with the glyphs of a bitmap font
// file in the ".hex" form, one glyph a line: the code point in hexadecimal,
// a colon, then 32 or 64 hexadecimal digits, 16 rows of 8 or 16 pixels
// (the leftmost pixel in the highest bit). Such a font covers Japanese, so
// the boxes show the game's messages as they are written, whatever the
// locale or the fonts of the X server.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The glyphs a font file holds for the characters asked for.
class ozBoxFont {
public:
    struct Glyph {
        int width = 0;     // 8 or 16
        uint16_t rows[16] = {};  // the leftmost pixel in bit 15
    };

    // Reads the glyphs of the wanted characters from the file; false when
    // it cannot be read (nothing is kept then).
    bool load(const char* path, const std::u32string& wanted);
    // The first of the system's font files that loads (oz_box_font_files).
    bool load_system(const std::u32string& wanted);

    const Glyph* find(char32_t c) const;
    const std::string& path() const { return path_; }

private:
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::string path_;
};

// The font files looked for, best first, ending with null: the Japanese
// forms of the Unifont package's glyphs, then its plain ones.
const char* const* oz_box_font_files();

// The code points of a UTF-8 text; a byte that starts no valid sequence
// stands for U+FFFD.
std::u32string oz_utf8_decode(const char* text);

struct ozBoxRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// The drawn box: width x height pixels 0xAARRGGBB, top row first.
struct ozBoxPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ozBoxRect button;          // the OK button
    std::vector<std::u32string> lines;  // the text as it was broken into lines
    int missing = 0;           // characters the font had no glyph for
};

// Lays the text out (lines broken at line feeds and where a line would grow
// wider than the box allows) and draws the box. A character without a
// glyph is drawn as an empty frame and counted in `missing`.
ozBoxPicture oz_box_picture(const char* text, bool stop_icon, const ozBoxFont& font);

// The box itself (ozSysDialogSdl.cpp): a window of its own that shows the
// picture with the caption and waits until the player answers OK. A box
// that could not be answered (see wait_for_answer) tells its text on
// stderr instead (see oz_sdl_box_unanswered). False when the text reached
// no one: SDL could not show a box.
bool oz_sdl_message_box(const char* caption, const char* text, bool stop_icon);
