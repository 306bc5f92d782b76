// Texts: short strings drawn in screen space with a stencil, one textured
// quad per glyph laid out left to right from the text's top-left corner.
// A string that names a glyph group of the stencil ("@speed", "@altitude")
// draws that group's symbol followed by the text's number ("%7d"). Changing
// the number or the string later rewrites only the glyphs' texture
// coordinates.
//
//   ozText speed(stencil, "@speed", 0.0f);
//   speed.set_corner(0, ozXyz(10, 20, 0), 0xffffffff, 0, 0);   // top-left, colour
//   speed.enter(1.0f);
//   speed.set_number(340.0f);
//   speed.draw_all();
//   speed.leave();
#pragma once
#include <cstdint>

#include "foundation/ozGeom.h"
#include "graphics/ozShape.h"
#include "graphics/ozStencil.h"

class ozText : public ozShape<ozVertexRhwColorUv> {
public:
    // A plain text gets room for at least `room` glyphs, laid out after its
    // own, so that a longer string written later is drawn whole (up to the
    // room) instead of cut at the length of the string it was built with.
    ozText(ozStencil* stencil, const char* string, float number, int32_t room = 0);
    ~ozText();
    ozText(const ozText&) = delete;
    ozText& operator=(const ozText&) = delete;

    // Group, text, number and stencil from the arguments; the glyph count.
    int32_t setup(ozStencil* stencil, const char* string, float number);
    void clear();

    // Corner 0 (top-left position and colour) or 1 of the text's box.
    ozResult set_corner(int32_t which, const ozXyz& position, uint32_t colour, float u, float v);
    // The same in unit-square coordinates, made whole screen pixels.
    ozResult set_corner_scaled(int32_t which, const ozXyz& position, uint32_t colour, float u, float v);
    // The x, y, z of the two corners (after layout: top-left, right-bottom).
    void box(ozXyz& first, ozXyz& second) const;
    void box(ozArea& area) const { box(area.minimum(), area.maximum()); }
    const ozVertexRhwColorUv& corner(int32_t which) const { return corners_[which == 1 ? 1 : 0]; }

    ozResult enter(float scale);
    ozResult leave();
    // Screen positions and colours of every glyph quad.
    ozResult layout(float x, float y, float z, uint32_t colour, float scale);
    // Texture coordinates of the glyph quads.
    ozResult write_glyphs(int32_t group, const char* string);
    ozResult write_text(const char* string) { return write_glyphs(group_, string); }
    ozResult write_plain(const char* string) { return write_glyphs(0, string); }
    // The truncated value printed with "%7d" and written; the held text
    // stays.
    ozResult set_number(float value);
    ozResult set_text(const char* string) { return write_text(string); }
    // What the glyphs show, read back from their texture corners into out:
    // a group text's symbol as the group's keyword ("@speed"), then one
    // character a glyph (letters in capitals, a glyph no character gives as
    // "?"). The run's trace carries it, so that tests read what is drawn.
    void shown(char* out, size_t size) const;
    // Every vertex orange for one draw, then the colour of the first again.
    ozResult draw_highlighted();
    // The glyphs' shapes cut out of what lies behind them (made black), so
    // that what the text then adds shows its own colour over any
    // background: the HUD stays readable over the sun's glare.
    ozResult draw_cut_out();

    // Glyph lookups through the stencil.
    int32_t group_start(int32_t value, int32_t* cells) const;
    ozResult glyph_position(int32_t group, int32_t index, float* u, float* v, int32_t* cells) const;
    ozResult char_position(int character, float* u, float* v, int32_t* cells) const;

    int32_t group() const { return group_; }
    const char* text() const { return text_; }
    float number() const { return number_; }
    ozStencil* stencil() const { return stencil_; }

    // The glyphs a string gives (the group symbol and the digits of a group
    // text), without reports.
    static int32_t measure(const char* string, float number);
    // The glyph count of a text built with the room.
    static int32_t measure(const char* string, float number, int32_t room);
    // "%7d" of the truncated value, saturated to the int range (NaN is 0).
    static void print_number(char* out, size_t size, float value);

private:
    ozVertexRhwColorUv corners_[2];
    int32_t group_ = 0;
    char text_[64] = {};
    float number_ = 0.0f;
    ozStencil* stencil_ = nullptr;
};
