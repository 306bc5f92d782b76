/*
 * Turns a message into a finished pixel image of a box. The text is decoded from UTF-8, broken
 * into lines by glyph widths, and the longest line and the number of lines set the size of the
 * box; a canvas then draws icon, text and button into the pixels. The font should be loaded with
 * the message's characters beforehand, since only requested glyphs are kept. Measuring and drawing
 * must agree on each character's width, or lines would overrun the room laid out for them.
 */
#include "platform/sdl/ozSdlBoxPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

// The built-in 5 x 7 glyphs of the layer's own windows (ozSdlDialogFont.cpp):
// printable ASCII stays readable where no font file is there.
const uint8_t* oz_sdl_glyph(unsigned char c);

namespace {

constexpr int kMargin = 16;
constexpr int kIcon = 32;
// The 16 rows of a glyph and 2 of space between lines.
constexpr int kLineHeight = 18;
constexpr int kMaxTextWidth = 560;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;
constexpr int kMinWidth = 280;

constexpr uint32_t kBackground = 0xFFF2F2F2u;
constexpr uint32_t kInk = 0xFF202020u;
constexpr uint32_t kButtonFace = 0xFFE4E4E4u;
constexpr uint32_t kButtonEdge = 0xFF3C6EB4u;
constexpr uint32_t kInformation = 0xFF2A6DC8u;
constexpr uint32_t kStop = 0xFFC83232u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Answers -1 for the terminating zero as well, so loops over digits stop at the end of a string.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A character the font lacks takes the room of a wide glyph where it would
// be one.
bool is_wide(char32_t c) { return c >= 0x2E80 && c < 0xFF61; }

// Must give the same width that `Canvas::character` answers for the same character.
int advance(const ozBoxFont& font, char32_t c) {
    if (const ozBoxFont::Glyph* glyph = font.find(c)) return glyph->width;
    return is_wide(c) ? 16 : 8;
}

// Draws into pixels it does not own. Everything goes through `dot`, which drops points outside the
// picture, so the shapes need no clipping of their own.
struct Canvas {
    int width;
    int height;
    std::vector<uint32_t>& pixels;

    void dot(int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
    }
    void fill(const ozBoxRect& r, uint32_t colour) {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) dot(x, y, colour);
    }
    void frame(const ozBoxRect& r, int thickness, uint32_t colour) {
        fill({r.x, r.y, r.width, thickness}, colour);
        fill({r.x, r.y + r.height - thickness, r.width, thickness}, colour);
        fill({r.x, r.y, thickness, r.height}, colour);
        fill({r.x + r.width - thickness, r.y, thickness, r.height}, colour);
    }
    // One character with its top left corner at (x, y); answers its advance.
    int character(const ozBoxFont& font, int x, int y, char32_t c, uint32_t colour, int* missing) {
        if (const ozBoxFont::Glyph* glyph = font.find(c)) {
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < glyph->width; ++column)
                    if (glyph->rows[row] & (0x8000u >> column)) dot(x + column, y + row, colour);
            return glyph->width;
        }
        if (c == U' ') return 8;
        // The built-in glyph sits one pixel in and four down in an 8 x 16 cell. It is readable, so
        // it does not count as missing.
        if (c > 0x20 && c < 0x7F) {
            const uint8_t* rows = oz_sdl_glyph(static_cast<unsigned char>(c));
            for (int row = 0; row < 8; ++row)
                for (int column = 0; column < 5; ++column)
                    if (rows[row] & (0x10 >> column)) dot(x + 1 + column, y + 4 + row, colour);
            return 8;
        }
        const int w = is_wide(c) ? 16 : 8;
        frame({x + 1, y + 2, w - 2, 12}, 1, colour);
        ++*missing;
        return w;
    }
};

// The text in lines no wider than the box allows: broken at line feeds,
// else after the last blank of a line of narrow characters, else before the
// character that does not fit; a line never starts with the blank it was
// broken at.
std::vector<std::u32string> break_lines(const std::u32string& text, const ozBoxFont& font) {
    // Starts with one line, so an empty text still gives one empty line and a positive text
    // height.
    std::vector<std::u32string> lines(1);
    int width = 0;
    for (char32_t c : text) {
        // Dropped, so that a carriage return with a line feed makes one break, not two.
        if (c == U'\r') continue;
        if (c == U'\n') {
            lines.emplace_back();
            width = 0;
            continue;
        }
        if (c == U'\t') c = U' ';
        if (c < 0x20) continue;
        const int w = advance(font, c);
        std::u32string& line = lines.back();
        // 70 narrow characters of 8 pixels fill the 560 exactly; the 71st breaks the line.
        if (width + w > kMaxTextWidth && !line.empty()) {
            std::u32string rest;
            // A wide character after the last blank rules out breaking there, as such text may
            // break between any two characters. Otherwise the last word moves down: 60 letters, a
            // blank and 9 letters are full, so the next letter joins those 9 on a new line, now 80
            // pixels wide.
            const size_t blank = line.rfind(U' ');
            if (blank != std::u32string::npos && blank > 0 &&
                std::none_of(line.begin() + long(blank), line.end(), is_wide)) {
                rest = line.substr(blank + 1);
                line.erase(blank);
            }
            // This may move the lines in memory, so `line` must not be used after it.
            lines.push_back(rest);
            width = 0;
            for (char32_t kept : rest) width += advance(font, kept);
            if (c == U' ' && lines.back().empty()) continue;
        }
        lines.back() += c;
        width += w;
    }
    return lines;
}

int line_width(const std::u32string& line, const ozBoxFont& font) {
    int width = 0;
    for (char32_t c : line) width += advance(font, c);
    return width;
}

void draw_icon(Canvas& canvas, int left, int top, bool stop) {
    // The centre, 15.5, lies between two pixels, so offsets are halves and the icon is
    // symmetrical: a limit of 2.0 takes in -1.5 to 1.5, a stroke four pixels wide.
    const double centre = (kIcon - 1) * 0.5, radius = kIcon * 0.5 - 0.5;
    const uint32_t colour = stop ? kStop : kInformation;
    for (int y = 0; y < kIcon; ++y) {
        for (int x = 0; x < kIcon; ++x) {
            const double dx = x - centre, dy = y - centre;
            if (dx * dx + dy * dy > radius * radius) continue;
            bool mark = false;
            if (stop) {
                // A cross of two strokes.
                mark = std::abs(dx) <= 8.0 && std::abs(dy) <= 8.0 &&
                       (std::abs(dx - dy) <= 2.0 || std::abs(dx + dy) <= 2.0);
            } else {
                // An "i": a dot over a stem.
                mark = std::abs(dx) <= 2.0 && ((dy >= -10.0 && dy <= -6.0) || (dy >= -3.0 && dy <= 9.0));
            }
            canvas.dot(left + x, top + y, mark ? kWhite : colour);
        }
    }
}

}  // namespace

// Earlier glyphs go first, even if the new file then fails. True means the file was read to its
// end, not that it held every wanted character; a code listed twice keeps its last glyph.
bool ozBoxFont::load(const char* path, const std::u32string& wanted) {
    glyphs_.clear();
    path_.clear();
    if (!path) return false;
    std::FILE* file = std::fopen(path, "r");
    if (!file) return false;
    const std::unordered_set<char32_t> asked(wanted.begin(), wanted.end());
    char line[160];
    while (std::fgets(line, sizeof line, file)) {
        char32_t code = 0;
        const char* p = line;
        int digits = 0;
        // Eight digits at most fit the 32 bits of `code`; a longer number leaves a digit where the
        // colon should be, and the line is skipped.
        for (int d; (d = hex_digit(*p)) >= 0 && digits < 8; ++p, ++digits) code = code * 16 + char32_t(d);
        if (*p != ':' || digits == 0 || !asked.count(code)) continue;
        ++p;
        const char* bits = p;
        int count = 0;
        while (hex_digit(bits[count]) >= 0) ++count;
        if (count != 32 && count != 64) continue;
        Glyph glyph;
        glyph.width = count == 32 ? 8 : 16;
        // Two digits a row for a narrow glyph, four for a wide one.
        const int per_row = count / 16;
        for (int row = 0; row < 16; ++row) {
            uint32_t value = 0;
            for (int i = 0; i < per_row; ++i) value = value * 16 + uint32_t(hex_digit(bits[row * per_row + i]));
            // A narrow row moves to the high byte so that both widths are drawn with one mask: the
            // digits 18 become 0x1800, which sets columns 3 and 4.
            glyph.rows[row] = uint16_t(glyph.width == 8 ? value << 8 : value);
        }
        glyphs_[code] = glyph;
    }
    // `fgets` ends the loop the same way at the end of the file and on an error, so the error flag
    // is asked for, before the file is closed.
    const bool read = !std::ferror(file);
    std::fclose(file);
    if (!read) {
        glyphs_.clear();
        return false;
    }
    path_ = path;
    return true;
}

bool ozBoxFont::load_system(const std::u32string& wanted) {
    for (const char* const* file = oz_box_font_files(); *file; ++file)
        if (load(*file, wanted)) return true;
    return false;
}

// The pointer leads into the font's own map and holds until the next `load`.
const ozBoxFont::Glyph* ozBoxFont::find(char32_t c) const {
    const auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

const char* const* oz_box_font_files() {
    static const char* const files[] = {"/usr/share/unifont/unifont_jp.hex", "/usr/share/unifont/unifont.hex",
                                        nullptr};
    return files;
}

// The bytes E3 81 82 give 0x3, then 0xC1, then 0x3042. A null text gives an empty string.
std::u32string oz_utf8_decode(const char* text) {
    std::u32string out;
    if (!text) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p;
        int length = 0;
        char32_t code = 0, lowest = 0;
        if (lead < 0x80) {
            out += char32_t(lead);
            ++p;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        }
        int i = 1;
        // The terminating zero is no continuation byte, so a sequence cut short at the end of the
        // text is never read past.
        for (; length && i < length && (p[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (p[i] & 0x3F);
        // `lowest` turns away values written in more bytes than they need, such as E0 80 80. After
        // a failure only one byte is skipped, so E3 81 followed by A gives two U+FFFD and then the
        // A.
        if (length == 0 || i < length || code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += char32_t(0xFFFD);
            ++p;
            continue;
        }
        out += code;
        p += length;
    }
    return out;
}

ozBoxPicture oz_box_picture(const char* text, bool stop_icon, const ozBoxFont& font) {
    ozBoxPicture picture;
    picture.lines = break_lines(oz_utf8_decode(text), font);
    int text_width = 0;
    for (const std::u32string& line : picture.lines) text_width = std::max(text_width, line_width(line, font));
    // The last line has no space below it: one line is 16 high, three are 52.
    const int text_height = int(picture.lines.size()) * kLineHeight - (kLineHeight - 16);
    const int content = std::max(kIcon, text_height);
    const int text_x = kMargin + kIcon + kMargin;
    // Ten narrow characters need 64 + 80 + 16 = 160, so the minimum of 280 applies; the button
    // then starts at x 92.
    picture.width = std::max({text_x + text_width + kMargin, kButtonWidth + 2 * kMargin, kMinWidth});
    picture.button = {(picture.width - kButtonWidth) / 2, kMargin + content + kMargin, kButtonWidth, kButtonHeight};
    picture.height = picture.button.y + kButtonHeight + kMargin;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), kBackground);

    Canvas canvas{picture.width, picture.height, picture.pixels};
    draw_icon(canvas, kMargin, kMargin + (content - kIcon) / 2, stop_icon);
    // The shorter of icon and text is centred against the taller: one line starts at 24 beside the
    // icon at 16, while three lines put the icon at 26.
    int y = kMargin + (content - text_height) / 2;
    for (const std::u32string& line : picture.lines) {
        int x = text_x;
        for (char32_t c : line) x += canvas.character(font, x, y, c, kInk, &picture.missing);
        y += kLineHeight;
    }
    canvas.fill(picture.button, kButtonFace);
    canvas.frame(picture.button, 2, kButtonEdge);
    const std::u32string label = U"OK";
    int x = picture.button.x + (kButtonWidth - line_width(label, font)) / 2;
    // The label's own missing glyphs stay out of `picture.missing`, which counts those of the
    // message.
    int ignored = 0;
    for (char32_t c : label) x += canvas.character(font, x, picture.button.y + (kButtonHeight - 16) / 2, c, kInk, &ignored);
    return picture;
}
