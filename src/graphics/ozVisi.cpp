// Visibles and the visible manager.
#include <cmath>
#include <new>

#include "foundation/ozGlobal.h"
#include "graphics/ozVisi.h"

namespace {
// Implements visibles as thin holders that check for an essence and forward to it, plus the
// manager that counts essences and walks the registered lists. A visible's constructor raises an
// essence by name and its destructor drops it, so the shape lives as long as its last holder.
// Between those, enter comes before drawing and leave after it, for texture and essence alike.
// Vertices, text and motion go to the shared essence, while flags, matrix and texture stay with
// the visible.
const char kSource[] = "src\\ozVisi";

// The nearest whole number of steps, halves away from the origin (a
// difference of 0 counts as negative); a step of 0 snaps to 0 steps.
float snapped(float difference, float step) {
    // A step or difference that is not finite also gives 0, so that it never reaches the draw
    // matrix.
    if (step == 0.0f || !std::isfinite(step) || !std::isfinite(difference)) return 0.0f;
    const double half = difference > 0.0f ? step * 0.5 : -step * 0.5;
    // With a step of 10, a difference of 14 gives trunc(1.9) = 1, 15 gives 2 and -15 gives -2.
    return float(std::trunc((double(difference) + half) / double(step)));
}
}  // namespace

// ---- visibles ----

ozVisible::ozVisible(const char* name, bool mirrored, uint32_t flags, const ozPosition* posture, int32_t count,
                     uint32_t render_mode, uint32_t colour, ozTexture* texture)
    : ozClass(ozk_visible) {
    reset();
    // The low three bits are dropped, the blink bit among them; advance and set_text set blink
    // later.
    flags_ = flags & ~uint32_t(7);
    // The argument decides both bits, whatever the caller's flag word held.
    if (mirrored) flags_ |= oz_visible_reverse | oz_visible_mirror;
    else flags_ &= ~(oz_visible_reverse | oz_visible_mirror);
    char essence_name[64];
    string_copy(essence_name, name, sizeof essence_name);
    // A mirrored visible looks its essence up under the name written here instead of the plain
    // one.
    if (mirrored) right_to_left(essence_name, name, sizeof essence_name);
    // Flags and count only matter when the essence is new; one found by name keeps the shape it
    // has.
    essence_ = g_visible_material.rise_essence(essence_name, flags_, count);
    if (!essence_) {
        report_errorf(kSource, 2631, "visible(%s):essenceを確保できませんでした(flg=%x,num=%d)", essence_name,
                      unsigned(flags_), int(count));
        // Without an essence the object stays usable: the forwarding methods report and return
        // instead of reaching through null.
        reset();
        return;
    }
    posture_ = posture;
    render_mode_ = render_mode;
    colour_ = colour;
    texture_ = texture;
    last_value_ = 0.0f;
}

// Gives back the one count taken in the constructor. It does not call leave, so the owner balances
// enter before deleting. Posture and texture are borrowed and stay alive.
ozVisible::~ozVisible() {
    if (essence_) g_visible_material.drop_essence(essence_);
    delete relative_;
    relative_ = nullptr;
    reset();
}

// Only forgets the pointers: the essence is not dropped and relative_ is not touched, which is why
// the destructor deals with both first.
void ozVisible::reset() {
    flags_ = 0;
    essence_ = nullptr;
    visible_name.clear();
    posture_ = nullptr;
    last_value_ = 0.0f;
    minimum_frame_ = nullptr;
    draw_matrix_.set_identity();
    maximum_frame_ = nullptr;
    colour_ = 0xffffffffu;
    render_mode_ = oz_render_default;
    texture_ = nullptr;
}

const char* ozVisible::report_name() const {
    if (const char* own = visible_name.text()) return own;
    return essence_ ? oz_text(essence_->name.text()) : "";
}

ozResult ozVisible::no_essence(int line) const {
    report_errorf(kSource, line, "visible(%s)のessenceがNULL", report_name());
    return oz_unknown;
}

// The two bounds are kept as pointers and read again by advance, so they must outlive their use
// here; the offset itself goes into the matrix at once.
ozResult ozVisible::bind_frames(const ozOffset* minimum, const ozOffset& offset, const ozOffset* maximum) {
    minimum_frame_ = minimum;
    maximum_frame_ = maximum;
    if (flags_ & oz_visible_mirror) {
        ozOffset mirrored(offset);
        mirrored.mirror_x();
        draw_matrix_.set_offset(mirrored);
    } else {
        draw_matrix_.set_offset(offset);
    }
    return oz_ok;
}

void ozVisible::set_matrix(const ozDrawMatrix& matrix) {
    // An identity only clears the flag; the matrix set earlier stays in draw_matrix_.
    if (matrix.is_identity()) {
        flags_ &= ~oz_visible_offset;
        return;
    }
    draw_matrix_.assign(matrix);
    flags_ |= oz_visible_offset;
}

// The placement is allocated once and overwritten by later calls. The tracked point is kept by
// address and read at each draw, so it must stay alive; null turns the snapping off.
ozResult ozVisible::set_relative(const ozXyz& origin, const ozXyz* tracked, float step_x, float step_z) {
    if (!relative_) relative_ = new (std::nothrow) ozRelativePlacement;
    if (!relative_) return oz_ng;
    relative_->origin = origin;
    relative_->tracked = tracked;
    relative_->step_x = step_x;
    relative_->step_z = step_z;
    flags_ |= oz_visible_offset;
    return oz_ok;
}

int32_t ozVisible::query(int32_t kind) const {
    // The error code comes back in place of a count, so callers that add up queries check
    // essence() first, as is_initial does.
    if (!essence_) return int32_t(no_essence(2125));
    return essence_->query(kind);
}

ozResult ozVisible::set_built(int32_t value) {
    if (!essence_) return no_essence(2138);
    essence_->set_built(value);
    return oz_ok;
}

int32_t ozVisible::vertices_per_element() const {
    if (!essence_) {
        no_essence(2153);
        return 0;
    }
    return ozShapeRule::vertices_per_element(essence_->shape_kind_of());
}

ozResult ozVisible::advance(float value, int32_t blink) {
    if (!essence_) return no_essence(2179);
    if (blink) flags_ |= oz_visible_blink;
    else flags_ &= ~oz_visible_blink;
    // Blink is already updated by now, so it can change while the value stands still. The first
    // call with 0 moves nothing, as last_value_ starts at 0.
    if (value == last_value_) return oz_ok;
    const int32_t kind = essence_->shape_kind_of();
    if (placement_motion(kind) == 1) {
        // This branch moves by the change since the last call. Going from 0.25 to 0.75 with x
        // bounds of -10 and 10 gives 20 * 0.5 = 10 before any screen scaling.
        const float dt = value - last_value_;
        const float factor = screen_scaled(kind) == 1 ? float(double(dt) * double(g_controll.screen_scale)) : dt;
        static const ozOffset identity;
        // A missing bound counts as a default offset; with both missing the differences cancel to
        // zero.
        const ozOffset& low = minimum_frame_ ? *minimum_frame_ : identity;
        const ozOffset& high = maximum_frame_ ? *maximum_frame_ : identity;
        auto difference = [](const ozXyz& a, const ozXyz& b, float s) {
            return ozXyz(float(double(a.x - b.x) * s), float(double(a.y - b.y) * s), float(double(a.z - b.z) * s));
        };
        ozOffset frame;
        const ozXyz moved = difference(high.location, low.location, factor);
        // An axis held static keeps the default of a fresh ozOffset.
        if (!(flags_ & oz_static_x)) frame.location.x = moved.x;
        if (!(flags_ & oz_static_y)) frame.location.y = moved.y;
        if (!(flags_ & oz_static_z)) frame.location.z = moved.z;
        if (!(flags_ & oz_static_posture)) {
            // Directions and scale use the plain dt; the screen scale applies to locations only.
            frame.forward = difference(high.forward, low.forward, dt);
            frame.up = difference(high.up, low.up, dt);
        }
        if (!(flags_ & oz_visible_static_scale)) frame.scale = difference(high.scale, low.scale, dt);
        draw_matrix_.set_offset(frame);
        // The essence is shared, so this reaches every visible holding it.
        essence_->translate(flags_, draw_matrix_);
    } else {
        // Other kinds take the absolute value, not the difference.
        essence_->progress(value);
    }
    last_value_ = value;
    return oz_ok;
}

ozResult ozVisible::set_text(const char* text, int32_t blink) {
    if (!essence_) return no_essence(2270);
    if (blink) flags_ |= oz_visible_blink;
    else flags_ &= ~oz_visible_blink;
    return essence_->set_text(text);
}

ozResult ozVisible::draw(int32_t pass) {
    // Tested before the essence, so a hidden visible without one is passed over unreported.
    if (flags_ & oz_visible_hidden) return oz_ok;
    if (!essence_) return no_essence(2308);
    // Passes 0 and 1 split the visibles by the gauge flag; another pass number would draw both
    // sorts.
    if (pass == 0 && (flags_ & oz_visible_gauge)) return oz_ok;
    if (pass == 1 && !(flags_ & oz_visible_gauge)) return oz_ok;
    // A texture that could not be had (reported when it was entered) leaves
    // this visible out; the rest of the pass goes on.
    const bool textured = texture_ && essence_->shape_kind_of() != ozk_fill;
    if (textured && !texture_->is_active()) return oz_ok;
    set_render_kind(render_mode_);
    // Untextured shapes unbind explicitly, or they would be drawn with the texture of the visible
    // before them.
    const ozResult bound = textured ? texture_->update() : unset_texture();
    if (bound != oz_ok) return bound;
    if (relative_ && relative_->tracked) {
        // The translation is whole steps from the origin, without adding the origin back: origin
        // 100, tracked 128 and step 10 give 3 steps, hence 30.
        const float i = snapped(relative_->tracked->x - relative_->origin.x, relative_->step_x);
        const float j = snapped(relative_->tracked->z - relative_->origin.z, relative_->step_z);
        draw_matrix_.set_translation(0, float(double(i) * relative_->step_x), 0.0f,
                                     float(double(j) * relative_->step_z));
    }
    return essence_->draw(flags_, posture_, &draw_matrix_);
}

ozResult ozVisible::enter() {
    // The texture's result is not passed on: if loading fails the shape is still entered, and draw
    // leaves the visible out while the texture is inactive.
    if (texture_) texture_->enter(flags_);
    if (!essence_) return no_essence(2369);
    return essence_->enter();
}

ozResult ozVisible::leave() {
    // Mirrors enter, including the case without an essence, so the texture's access count
    // balances.
    if (texture_) texture_->leave();
    if (!essence_) return no_essence(2395);
    return essence_->leave();
}

ozResult ozVisible::resume(int32_t saved) {
    if (!essence_) return no_essence(2408);
    return essence_->resume(saved);
}

ozResult ozVisible::suspend(int32_t* saved) {
    if (!essence_) return no_essence(2421);
    return essence_->suspend(saved);
}

ozResult ozVisible::set_vertex(int32_t i, const ozXyz& position, uint32_t colour, float u, float v) {
    if (!essence_) return no_essence(2455);
    return essence_->set_vertex(i, position, colour, u, v);
}

ozResult ozVisible::resize(int32_t count) {
    if (!essence_) return no_essence(2481);
    // Reallocates the shared shape, so the new count holds for all its visibles.
    return essence_->reallocate(flags_, count);
}

ozResult ozVisible::release_essence() {
    if (!essence_) return no_essence(2494);
    // The holder count is unchanged; the essence object remains until drop_essence takes the last
    // one.
    return essence_->release();
}

ozResult ozVisible::rename_essence(const char* text) {
    if (!essence_) return no_essence(2440);
    // rise_essence searches by name, so a later request for the old name no longer matches this
    // essence.
    essence_->name.set(text);
    return oz_ok;
}

ozResult ozVisible::setup_essence(uint32_t flags, int32_t count) {
    if (!essence_) return no_essence(2468);
    return essence_->setup(flags, count);
}

ozResult ozVisible::reset_essence() {
    if (!essence_) return no_essence(2509);
    essence_->reset();
    return oz_ok;
}

ozPolyhedron* ozVisible::mesh() const {
    // Null both for an essence of another kind and for a polyhedron without a shape; either is
    // reported below.
    ozPolyhedron* shape = essence_ ? essence_->polyhedron() : nullptr;
    if (!shape) report_errorf(kSource, 2288, "visible(%s)のessenceの異常", report_name());
    return shape;
}

// ---- the manager ----

ozVisibleMaterial::ozVisibleMaterial() : ozClass(ozk_visible_material) {
    textures_ = nullptr;
    stencils_ = nullptr;
    text_stencil_ = nullptr;
    log_located(kSource, 2796, "visible start");
}

ozVisibleMaterial::~ozVisibleMaterial() {
    textures_ = nullptr;
    stencils_ = nullptr;
    text_stencil_ = nullptr;
    log_located(kSource, 2820, "visible end");
    // The lists belong to their owners and are only detached, while the essences are the manager's
    // own to release.
    lists_.detach_all();
    essences_.release_all();
}

ozResult ozVisibleMaterial::setup(ozTextureLink* textures, ozStencilLink* stencils) {
    textures_ = textures;
    stencils_ = stencils;
    if (!stencils) return oz_ng;
    text_stencil_ = stencils->find("@text");
    if (!text_stencil_) {
        report_error(kSource, 2767, "文字表示用のスプライトデータ(@text)が見つかりませんでした。");
        return oz_ng;
    }
    // Missing textures are judged last, so the text stencil is already set when this fails.
    return textures ? oz_ok : oz_ng;
}

// Essences are not touched here; they go as their visibles drop them.
ozResult ozVisibleMaterial::leave() {
    lists_.detach_all();
    textures_ = nullptr;
    stencils_ = nullptr;
    text_stencil_ = nullptr;
    return oz_ok;
}

ozResult ozVisibleMaterial::draw(int32_t pass) {
    for (ozVisibleLink* list = lists_.first(); list; list = lists_.next_of(list)) {
        for (ozVisible* v = list->first(); v; v = list->next_of(v)) {
            const ozResult r = v->draw(pass);
            // A failure skips the remaining lists too. A visible whose texture is inactive returns
            // oz_ok and so does not stop the others.
            if (oz_failed(r)) return r;
        }
    }
    return oz_ok;
}

ozVisibleEssence* ozVisibleMaterial::rise_essence(const char* name, uint32_t flags, int32_t count) {
    ozVisibleEssence* essence = essences_.find(name);
    if (!essence) {
        essence = new (std::nothrow) ozVisibleEssence(name, flags, count);
        if (!essence || essences_.append(essence) != oz_ok) {
            // An essence that could not be registered is deleted at once, since no later lookup
            // could find it.
            delete essence;
            report_errorf(kSource, 2701, "ozVisibleEssence(%s):確保に失敗しました(flg=%x,num=%d)", oz_text(name),
                          unsigned(flags), int(count));
            return nullptr;
        }
    }
    // Counted for found and new essences alike, so each successful rise needs exactly one drop.
    // Two visibles of one name give 2; the first drop leaves 1 and the second deletes.
    ++essence->essence_count_;
    return essence;
}

ozResult ozVisibleMaterial::drop_essence(ozVisibleEssence* essence) {
    if (!essence) return oz_ng;
    // A count below zero is reported and nothing is deleted.
    if (--essence->essence_count_ < 0) {
        report_errorf(kSource, 2728, "ozVisibleEssence(%s):essence_countが負値(%d)になりました", essence->text(),
                      int(essence->essence_count_));
        return oz_ng;
    }
    if (essence->essence_count_ == 0) {
        // Taken out of the registry before deletion, because the chain link lies inside the
        // essence.
        essences_.remove_checked(essence);
        delete essence;
    }
    return oz_ok;
}

bool ozVisibleMaterial::is_initial() const {
    int32_t essences = 0, visibles = 0;
    for (ozVisibleEssence* e = essences_.first(); e; e = essences_.next_of(e)) essences += e->query(ozk_default);
    for (ozVisibleLink* list = lists_.first(); list; list = lists_.next_of(list))
        for (ozVisible* v = list->first(); v; v = list->next_of(v))
            if (v->essence()) visibles += v->query(ozk_default);
    return essences == 0 && visibles == 0;
}
