// Stencils: bitmap fonts. One square texture cut into a grid of equal glyph
// cells, and a table of glyph groups (letters, digits, punctuation, HUD
// symbols) that says where each group starts and how many cells wide its
// glyphs are drawn. A stencil is a texture: it is entered, counted and
// restored like one, and carries the render mode its glyphs blend with.
//
// A stencil file holds one record: a header line
//   stencil:\t<name> <size>\t<glyph width> <glyph height> \t<groups>\t<render mode> <image file>
// (the last two may be left out together) and one line per group
//   \t<group keyword>\t<first glyph>\t<cells>
// Cells are numbered row by row from the top-left cell of the image.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozTexture.h"

// Glyph groups, by their value in the group table.
constexpr int32_t oz_glyph_none = 0;
constexpr int32_t oz_glyph_alpha = 1;
constexpr int32_t oz_glyph_numeric = 2;
constexpr int32_t oz_glyph_space = 9;
constexpr int32_t oz_glyph_groups = 24;

extern const ozKeyword g_glyph_group_table[oz_glyph_groups];

// One group row: its value, its first glyph and the cells of each glyph.
class ozStencilData : public virtual ozClass {
public:
    ozStencilData() : ozClass(ozk_stencil_data) {}
    int32_t value = 0;
    int32_t first = 0;
    int32_t cells = 1;
};

// A glyph's rectangle in texture coordinates.
class ozStencilArea : public virtual ozClass {
public:
    ozStencilArea() : ozClass(ozk_stencil_area) {}
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class ozStencil : public ozTexture {
public:
    // An empty texture with one record read from the handle; a failed read
    // leaves a reset stencil (reported).
    explicit ozStencil(ozHandle& handle);
    ~ozStencil() override;
    ozStencil(const ozStencil&) = delete;
    ozStencil& operator=(const ozStencil&) = delete;

    // Reads one record from the handle's next line on.
    ozResult read(ozHandle& handle);
    // The last read gave the whole record.
    bool is_loaded() const { return read_result_ == oz_ok; }
    ozResult save(ozHandle& handle);

    // Its render mode, then its texture bound.
    ozResult select();
    // The texture entered or left when the stencil names a file.
    ozResult enter();
    ozResult leave();

    int32_t glyph_width() const { return glyph_width_; }
    int32_t glyph_height() const { return glyph_height_; }
    float glyph_u() const { return glyph_u_; }
    float glyph_v() const { return glyph_v_; }
    int32_t glyph_count() const { return glyph_count_; }
    int32_t group_count() const { return group_count_; }
    const ozStencilData* group_at(int32_t i) const { return i >= 0 && i < group_count_ ? rows_ + i : nullptr; }
    uint32_t render_mode() const { return render_mode_; }
    float half_texel() const { return half_texel_; }

    // The top-left texture coordinates of a glyph cell; zeros and
    // "@unknown" for a cell that does not exist.
    ozResult glyph_position(int32_t index, float* u, float* v) const;
    ozResult glyph_rect(int32_t index, ozStencilArea* rect) const;
    // The first row of that group value, or none.
    const ozStencilData* group_row(int32_t value) const;
    // The group and the index within it of a character.
    static void glyph_of(int character, int32_t* group, int32_t* index);
    const ozStencilArea& digit_rect(int32_t digit) const { return digits_[digit >= 0 && digit < 10 ? digit : 0]; }
    const ozStencilArea& group_rect(int32_t value) const {
        return groups_[value >= 0 && value < oz_glyph_groups ? value : 0];
    }

    // The geometry zeroed, the rows forgotten (not freed), the render mode
    // "@default".
    void reset_stencil();

    // The link of the stencil list.
    ozLinkNode stencil_link;

private:
    void free_rows();
    ozResult fail_load();
    ozResult read_record(ozHandle& handle);

    int32_t glyph_width_ = 0;
    int32_t glyph_height_ = 0;
    float glyph_u_ = 0.0f;
    float glyph_v_ = 0.0f;
    float half_texel_ = 0.0f;
    int32_t glyph_count_ = 0;
    int32_t group_count_ = 0;
    ozStencilData* rows_ = nullptr;
    uint32_t render_mode_ = oz_render_default;
    ozStencilArea digits_[10];
    ozStencilArea groups_[oz_glyph_groups];
    ozResult read_result_ = oz_ng;
};

struct ozStencilAccess {
    static ozLinkNode& node(ozStencil& element) { return element.stencil_link; }
    static const ozName& name(const ozStencil& element) { return element.name; }
};

// The mission's (or a menu's) stencils.
class ozStencilLink : public ozLink<ozStencil, ozStencilAccess> {
public:
    ozStencilLink() : ozClass(ozk_stencil_link), ozLink<ozStencil, ozStencilAccess>(ozk_stencil_link) {}
    ozStencil* find_stencil(const char* name) const { return find(name); }
    // A stencil read from the file (path and file under the data roots) and
    // appended: 0, or "@ng" when the file does not open or holds no stencil.
    ozResult load_file(const char* path, const char* file);
};
