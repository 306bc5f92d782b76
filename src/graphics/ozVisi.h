// Visibles: drawn instances that share their shape.
//
// An essence is the drawable data several visibles share: one shape of the
// kind its flag word's shape nibble selects, found by name in the visible
// manager's registry and counted by its holders. A visible holds an essence
// risen by name and adds its own flag word, placement (the owner's posture,
// its own draw matrix, an optional grid-snapped relative placement), render
// mode, colour and texture. Owners keep visibles in visible lists and
// register the lists with the manager, which draws every registered visible
// in two passes a frame: pass 0 the world, pass 1 the gauges.
//
//   ozVisibleLink parts;                                   // the owner's list
//   auto* wing = new ozVisible("jet@wing", false, flags, &position, 500,
//                              oz_render_default, 0xffffffff, texture);
//   parts.append(wing);
//   if (!wing->is_built()) { ...wing->set_vertex(i, ...)...; wing->set_built(1); }
//   wing->enter();
//   g_visible_material.add_list(&parts);
//   ...                                                    // drawn every frame
//   g_visible_material.remove_list(&parts);
//   wing->leave();
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_Temp.h"
#include "foundation/ozPart.h"
#include "foundation/ozPosi.h"
#include "graphics/ozDraw.h"
#include "graphics/ozShape.h"
#include "graphics/ozStencil.h"
#include "graphics/ozText.h"
#include "graphics/ozTexture.h"

// Flag bits of a visible.
constexpr uint32_t oz_visible_blink = 0x00000001u;
constexpr uint32_t oz_visible_reverse = 0x00000010u;
constexpr uint32_t oz_visible_mirror = 0x00000020u;
constexpr uint32_t oz_visible_hidden = 0x00000080u;
constexpr uint32_t oz_visible_gauge = 0x00002000u;
constexpr uint32_t oz_visible_offset = 0x00008000u;
constexpr uint32_t oz_visible_static_scale = 0x00080000u;
constexpr uint32_t oz_visible_shape_mask = 0x0f000000u;

// ---- essences ----

class ozVisibleEssence : public ozShapeRule {
public:
    ozVisibleEssence(const char* name, uint32_t flags, int32_t count);
    virtual ~ozVisibleEssence();
    ozVisibleEssence(const ozVisibleEssence&) = delete;
    ozVisibleEssence& operator=(const ozVisibleEssence&) = delete;

    void reset();
    // The shape of the flag word's kind for n elements.
    ozResult setup(uint32_t flags, int32_t n);
    // Frees the name and the shape; an entered essence is reported and keeps
    // its shape.
    virtual ozResult release();
    ozResult reallocate(uint32_t flags, int32_t n);

    // Nested: the first enter builds the draw data, the last leave drops it.
    ozResult enter();
    ozResult leave();
    ozResult suspend(int32_t* saved);
    ozResult resume(int32_t saved);

    ozResult set_vertex(int32_t i, const ozXyz& position, uint32_t colour, float u, float v);
    ozResult translate(uint32_t flags, const ozDrawMatrix& matrix);
    ozResult progress(float fraction);
    ozResult set_text(const char* text);
    ozResult draw(uint32_t flags, const ozPosition* posture, const ozDrawMatrix* matrix);
    // 1 for "@default", the count for "@surface", the vertex count for
    // "@brush", the primitive count for "@parameter"; else 0.
    int32_t query(int32_t kind) const;

    int32_t is_entered() const { return entered_; }
    int32_t is_built() const { return built_; }
    void set_built(int32_t value) { built_ = value; }
    int32_t essence_count() const { return essence_count_; }
    int32_t shape_kind_of() const { return kind_; }
    int32_t count() const { return count_; }
    bool has_shape() const { return shape_ != nullptr; }
    // The polyhedron's shape (world triangles), or none for any other kind.
    ozPolyhedron* polyhedron() const {
        return kind_ == ozk_polyhedron ? static_cast<ozPolyhedron*>(shape_) : nullptr;
    }
    ozText* text_shape() const { return kind_ == ozk_text ? static_cast<ozText*>(shape_) : nullptr; }
    ozStair* stair() const { return kind_ == ozk_stair ? static_cast<ozStair*>(shape_) : nullptr; }

    ozLinkNode link;
    ozName name;

private:
    friend class ozVisibleMaterial;
    const char* text() const { return oz_text(name.text()); }
    ozResult build();
    ozResult drop();
    ozResult kind_report(int line) const;
    void delete_shape();

    int32_t essence_count_ = 0;
    int32_t entered_ = 0;
    int32_t built_ = 0;
    int32_t kind_ = ozk_default;
    void* shape_ = nullptr;
    int32_t count_ = 0;
    bool counted_ = false;
};

// ---- visibles ----

// The name an owner points a visible at (for reports).
class ozVisibleName : public virtual ozClass {
public:
    ozVisibleName() : ozClass(ozk_visible_name) {}
    void set(const ozName* name) { name_ = name; }
    void clear() { name_ = nullptr; }
    const char* text() const { return name_ ? name_->text() : nullptr; }

private:
    const ozName* name_ = nullptr;
};

// A placement snapped to a grid around a tracked point.
struct ozRelativePlacement {
    ozXyz origin;
    const ozXyz* tracked = nullptr;
    float step_x = 0.0f;
    float step_z = 0.0f;
    int32_t words[2] = {0, 0};
};

class ozVisible : public ozPaint, public ozShapeRule {
public:
    ozVisible(const char* name, bool mirrored, uint32_t flags, const ozPosition* posture, int32_t count,
              uint32_t render_mode, uint32_t colour, ozTexture* texture);
    ~ozVisible();
    ozVisible(const ozVisible&) = delete;
    ozVisible& operator=(const ozVisible&) = delete;
    void dispose() { delete this; }

    void reset();
    void show() { flags_ &= ~oz_visible_hidden; }
    void hide() { flags_ |= oz_visible_hidden; }
    // The draw matrix from an offset frame (x mirrored for a mirrored
    // visible), with the frames that bound its motion.
    ozResult bind_frames(const ozOffset* minimum, const ozOffset& offset, const ozOffset* maximum);
    ozResult bind_frame(const ozRangedOffset& frames) {
        return bind_frames(&frames.minimum, frames.offset, &frames.maximum);
    }
    // A matrix other than the identity becomes the draw matrix ("@offset").
    void set_matrix(const ozDrawMatrix& matrix);
    ozResult set_relative(const ozXyz& origin, const ozXyz* tracked, float step_x, float step_z);

    int32_t query(int32_t kind) const;
    ozResult set_built(int32_t value);
    int32_t vertices_per_element() const;
    ozResult advance(float value, int32_t blink);
    ozResult set_text(const char* text, int32_t blink);
    ozResult draw(int32_t pass);
    ozResult enter();
    ozResult leave();
    ozResult resume(int32_t saved);
    ozResult suspend(int32_t* saved);
    ozResult set_vertex(int32_t i, const ozXyz& position, uint32_t colour, float u, float v);
    ozResult resize(int32_t count);
    ozResult release_essence();
    ozResult rename_essence(const char* text);
    ozResult setup_essence(uint32_t flags, int32_t count);
    ozResult reset_essence();
    ozResult no_operation(uint32_t word) {
        (void)word;
        return oz_ok;
    }
    int32_t is_entered() const { return essence_ ? essence_->is_entered() : 0; }
    int32_t is_built() const { return essence_ ? essence_->is_built() : 0; }
    // The polyhedron shape of the essence (for the judges), or none.
    ozPolyhedron* mesh() const;

    uint32_t flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    ozVisibleEssence* essence() const { return essence_; }
    const ozPosition* posture() const { return posture_; }
    void set_posture(const ozPosition* posture) { posture_ = posture; }
    const ozDrawMatrix& draw_matrix() const { return draw_matrix_; }
    ozDrawMatrix& draw_matrix() { return draw_matrix_; }
    uint32_t render_mode() const { return render_mode_; }
    uint32_t colour() const { return colour_; }
    ozTexture* texture() const { return texture_; }
    float last_value() const { return last_value_; }
    const char* report_name() const;

    ozLinkNode link;
    ozVisibleName visible_name;

private:
    ozResult no_essence(int line) const;

    uint32_t flags_ = 0;
    ozVisibleEssence* essence_ = nullptr;
    const ozPosition* posture_ = nullptr;
    float last_value_ = 0.0f;
    const ozOffset* minimum_frame_ = nullptr;
    ozDrawMatrix draw_matrix_;
    const ozOffset* maximum_frame_ = nullptr;
    uint32_t render_mode_ = oz_render_default;
    uint32_t colour_ = 0xffffffffu;
    ozTexture* texture_ = nullptr;
    ozRelativePlacement* relative_ = nullptr;
};

// A list of visibles; it owns them.
class ozVisibleLink : public ozLink<ozVisible> {
public:
    ozVisibleLink() : ozClass(ozk_visible), ozLink<ozVisible>(ozk_visible) {}
    // The link by which the list stands in the manager's list.
    ozLinkNode link;
};

struct ozVisibleLinkAccess {
    static ozLinkNode& node(ozVisibleLink& element) { return element.link; }
};

// ---- the manager ----

class ozVisibleMaterial : public virtual ozClass {
public:
    ozVisibleMaterial();
    ~ozVisibleMaterial();
    ozVisibleMaterial(const ozVisibleMaterial&) = delete;
    ozVisibleMaterial& operator=(const ozVisibleMaterial&) = delete;

    // At mission start: the texture and stencil lists, and the stencil
    // named "@text" for the texts of visibles.
    ozResult setup(ozTextureLink* textures, ozStencilLink* stencils);
    // At mission end: every list taken out (not deleted), the lists forgotten.
    ozResult leave();
    // Every visible of every registered list; the first failure ends it.
    ozResult draw(int32_t pass);

    ozResult add_list(ozVisibleLink* list) { return lists_.append(list); }
    ozResult remove_list(ozVisibleLink* list) { return lists_.remove_checked(list); }

    // The essence of that name, made when there is none; its use counted.
    ozVisibleEssence* rise_essence(const char* name, uint32_t flags, int32_t count);
    ozResult drop_essence(ozVisibleEssence* essence);

    // No essence and no visible with an essence left.
    bool is_initial() const;

    ozStencil* text_stencil() const { return text_stencil_; }
    ozTextureLink* textures() const { return textures_; }
    ozStencilLink* stencils() const { return stencils_; }
    int32_t essence_total() const { return essences_.count(); }

private:
    ozTextureLink* textures_ = nullptr;
    ozStencilLink* stencils_ = nullptr;
    ozStencil* text_stencil_ = nullptr;
    ozLink<ozVisibleEssence> essences_{ozk_visible_essence};
    // The registered lists belong to their owners: taken out, never deleted.
    class ozListOfLists : public ozLink<ozVisibleLink, ozVisibleLinkAccess> {
    public:
        ozListOfLists() : ozClass(ozk_visible_material), ozLink<ozVisibleLink, ozVisibleLinkAccess>(ozk_visible_material) {}
        ~ozListOfLists() override { detach_all(); }
        void release_all() override { detach_all(); }
    } lists_;
};

extern ozVisibleMaterial g_visible_material;
