// Visible essences: shared shapes found by name, dispatched by kind.
#include <new>
#include <type_traits>

#include "foundation/ozGlobal.h"
#include "graphics/ozSprite.h"
#include "graphics/ozVisi.h"

namespace {
const char kSource[] = "src\\ozVisi";
// The glyphs a text essence has room for: the longest names of subjects
// and objects the HUD shows, with their labels.
constexpr int32_t kTextRoom = 24;

// The kinds an essence builds a shape for.
bool has_case(int32_t kind) {
    // build, drop, set_vertex and draw ask this before they go to with_shape, whose last branch
    // takes whatever is left as a text.
    switch (kind) {
    case ozk_fiber: case ozk_stair: case ozk_cage: case ozk_fill: case ozk_polyhedron: case ozk_strip:
    case ozk_rim: case ozk_arc: case ozk_triangle: case ozk_rectangle: case ozk_panel: case ozk_fan:
    case ozk_shell: case ozk_text:
        return true;
    default: return false;
    }
}

// A position sent through the screen scaling when the kind is screen-space.
ozXyz scaled(int32_t kind, const ozXyz& p) {
    // Only set_vertex's rim and rectangle branches come through here, because their setters take a
    // finished position; the other kinds are handed the raw position and scale it in their own
    // _scaled methods.
    if (ozShapeRule::screen_scaled(kind) != 1) return p;
    return ozXyz(screen_scale_x(p.x), screen_scale_y(p.y), screen_scale_z(p.z));
}
}  // namespace

// Runs `f` on the shape as its own class.
template <class F>
static auto with_shape(int32_t kind, void* shape, F f) {
    // The return type is deduced, so `f` must give the same type for every class. `f` is also
    // instantiated for all of them, so whatever it calls has to exist on each class, even those
    // its caller never lets through.
    switch (kind) {
    case ozk_fiber: return f(static_cast<ozFiber*>(shape));
    case ozk_stair: return f(static_cast<ozStair*>(shape));
    case ozk_cage: return f(static_cast<ozCage*>(shape));
    case ozk_fill: return f(static_cast<ozFill*>(shape));
    case ozk_polyhedron: return f(static_cast<ozPolyhedron*>(shape));
    case ozk_strip: return f(static_cast<ozStrip*>(shape));
    case ozk_rim: return f(static_cast<ozRim*>(shape));
    case ozk_arc: return f(static_cast<ozArc*>(shape));
    case ozk_triangle: return f(static_cast<ozTriangle*>(shape));
    // Both kinds share one class; they differ in how setup constructs it, the panel from a count
    // and the rectangle without one.
    case ozk_rectangle: case ozk_panel: return f(static_cast<ozRectangle*>(shape));
    case ozk_fan: return f(static_cast<ozFan*>(shape));
    case ozk_shell: return f(static_cast<ozShell*>(shape));
    // Any kind not listed lands here, so the caller must have ruled out kinds without a shape. For
    // those kinds setup leaves shape_ null, which keeps delete_shape away from this cast.
    default: return f(static_cast<ozText*>(shape));
    }
}

// The name is set before setup, since setup puts it in its error messages and gives it to a text
// shape. A setup that fails leaves shape_ null, which later calls check for.
ozVisibleEssence::ozVisibleEssence(const char* essence_name, uint32_t flags, int32_t count)
    : ozClass(ozk_visible_essence) {
    reset();
    name.set(essence_name);
    setup(flags, count);
}

ozVisibleEssence::~ozVisibleEssence() {
    // While entered, this lowers the counter and reports but keeps the shape, which the block
    // below then takes down.
    release();
    // Still entered: its draw data goes with it all the same, so that no
    // vertex buffer or area outlives the essence.
    if (shape_) {
        // Must come before the delete, because it calls leave on the shape.
        drop();
        delete_shape();
    }
    // A release refused while entered has left the name in place, so it is cleared here as well.
    name.reset();
}

// Forgets the shape without deleting it, so a live shape has to go through delete_shape first. The
// name and counted_ are left as they are.
void ozVisibleEssence::reset() {
    essence_count_ = 0;
    entered_ = 0;
    built_ = 0;
    kind_ = ozk_default;
    shape_ = nullptr;
    count_ = 0;
}

// The shared answer of calls that meet a kind they cannot serve; `line` only tells the messages
// apart.
ozResult ozVisibleEssence::kind_report(int line) const {
    report_errorf(kSource, line, "essence(%s)の種別異常", text());
    return oz_unknown;
}

ozResult ozVisibleEssence::setup(uint32_t flags, int32_t n) {
    g_counters.visible_data.inc(n);
    // release lowers the counter only while this is set, so a release followed by the destructor
    // lowers it once.
    counted_ = true;
    reset();
    kind_ = shape_kind(flags);
    // Kept from here on, so that the release lowers the counter by what
    // this raised it, whether or not a shape follows.
    count_ = n;
    const int32_t v = vertex_count(kind_, n);
    const int32_t p = primitive_count(kind_, n);
    // A kind and count that yield no vertices or no primitives stop here with shape_ still null,
    // before anything is allocated.
    if (v == 0) {
        report_errorf(kSource, 1812, "visible(%s):の頂点数が零です。", text());
        return oz_ng;
    }
    if (p == 0) {
        report_errorf(kSource, 1818, "visible(%s):の描画のための頂点のパラメータ数が零です。", text());
        return oz_ng;
    }
    // A kind without a shape is still a success: query can answer its counts, while build and draw
    // report the kind.
    if (!has_case(kind_)) return oz_ok;
    // The nothrow forms give null when memory runs out, which becomes oz_ng below instead of an
    // exception.
    void* made = nullptr;
    switch (kind_) {
    case ozk_fiber: made = new (std::nothrow) ozFiber(n); break;
    case ozk_stair: made = new (std::nothrow) ozStair(n); break;
    case ozk_cage: made = new (std::nothrow) ozCage(n); break;
    case ozk_fill: made = new (std::nothrow) ozFill(n); break;
    case ozk_polyhedron: made = new (std::nothrow) ozPolyhedron(n); break;
    case ozk_strip: made = new (std::nothrow) ozStrip(n); break;
    case ozk_rim: made = new (std::nothrow) ozRim(); break;
    case ozk_arc: made = new (std::nothrow) ozArc(n); break;
    case ozk_triangle: made = new (std::nothrow) ozTriangle(); break;
    case ozk_rectangle: made = new (std::nothrow) ozRectangle(); break;
    case ozk_panel: made = new (std::nothrow) ozRectangle(n); break;
    case ozk_fan: made = new (std::nothrow) ozFan(n); break;
    case ozk_shell: made = new (std::nothrow) ozShell(n); break;
    // A text's essence is named after its part ("@x_position"); it has room
    // for the longer names and read-outs the game writes into it.
    case ozk_text:
        made = new (std::nothrow) ozText(g_visible_material.text_stencil(), name.text(), 0.0f, kTextRoom);
        break;
    default: break;
    }
    if (!made) return oz_ng;
    shape_ = made;
    return oz_ok;
}

// A void pointer cannot run a destructor, so the delete goes through with_shape and relies on
// kind_ still being the kind the shape was made with.
void ozVisibleEssence::delete_shape() {
    if (!shape_) return;
    with_shape(kind_, shape_, [](auto* s) {
        delete s;
        return 0;
    });
    shape_ = nullptr;
}

// The counter falls first, even when the release is then refused. While entered, the shape and the
// name stay.
ozResult ozVisibleEssence::release() {
    if (counted_) g_counters.visible_data.dec(count_);
    counted_ = false;
    if (entered_ != 0) {
        report_errorf(kSource, 1906, "ozVisibleEssence:enter中(%d)に開放しようとしました", int(essence_count_));
        return oz_ok;
    }
    name.reset();
    delete_shape();
    return oz_ok;
}

ozResult ozVisibleEssence::reallocate(uint32_t flags, int32_t n) {
    if (entered_ != 0) {
        report_errorf(kSource, 1986, "ozVisibleEssence(%s):登場中(%d)に再確保しようとしました。", text(),
                      int(entered_));
        return oz_unknown;
    }
    if (n == count_) return oz_ok;
    // release clears the name, so it is kept here, up to 63 bytes with the terminator, and set
    // again once setup has succeeded.
    char kept[64];
    string_copy(kept, name.text(), sizeof kept);
    // setup resets these counts to zero, so they are carried across the rebuild.
    const int32_t holders = essence_count_, entered = entered_, built = built_;
    release();
    const ozResult r = setup(flags, n);
    if (r != oz_ok) return r;
    if (kept[0]) name.set(kept);
    essence_count_ = holders;
    entered_ = entered;
    built_ = built;
    return oz_ok;
}

ozResult ozVisibleEssence::build() {
    if (!has_case(kind_)) return kind_report(1488);
    if (!shape_) return oz_ng;
    return with_shape(kind_, shape_, [](auto* s) {
        // A text's enter takes an argument and the others' do not. The choice must be made at
        // compile time, as the lambda is instantiated for every class.
        if constexpr (std::is_same_v<decltype(s), ozText*>) return s->enter(1.0f);
        else return s->enter();
    });
}

ozResult ozVisibleEssence::drop() {
    if (!has_case(kind_)) return kind_report(1532);
    if (!shape_) return oz_ng;
    switch (kind_) {
    case ozk_fiber: case ozk_stair: case ozk_cage: case ozk_fill: case ozk_polyhedron: case ozk_panel:
        return with_shape(kind_, shape_, [](auto* s) { return s->leave(); });
    case ozk_text: return static_cast<ozText*>(shape_)->leave();
    default: return oz_ok;  // drawn from memory: the area stays for the next enter
    }
}

// Counts the users: the first enter builds and later ones only add to the count. With two enters
// and two leaves the shape is built once and dropped at the second leave. The count rises even
// when the build fails.
ozResult ozVisibleEssence::enter() {
    if (entered_++ == 0) return build();
    return oz_ok;
}

ozResult ozVisibleEssence::leave() {
    // A leave without an enter changes nothing.
    if (entered_ <= 0) return oz_unknown;
    if (--entered_ == 0) return drop();
    return oz_ok;
}

// Drops the draw data but hands the count to the caller, who gives it back to resume: a count of 3
// becomes 0 here and 3 again there. If the drop fails, the count stays.
ozResult ozVisibleEssence::suspend(int32_t* saved) {
    const int32_t was = entered_;
    if (saved) *saved = was;
    if (was != 0) {
        const ozResult r = drop();
        if (oz_failed(r)) return r;
        entered_ = 0;
    }
    return oz_ok;
}

// The count returns only after a successful build; a saved zero means there was nothing to
// restore.
ozResult ozVisibleEssence::resume(int32_t saved) {
    if (saved != 0) {
        const ozResult r = build();
        if (oz_failed(r)) return r;
        entered_ = saved;
    }
    return oz_ok;
}

ozResult ozVisibleEssence::set_vertex(int32_t i, const ozXyz& position, uint32_t colour, float u, float v) {
    if (!has_case(kind_)) return kind_report(1418);
    if (!shape_) return oz_ng;
    switch (kind_) {
    case ozk_rim: return set_rim_corner(*static_cast<ozRim*>(shape_), i, scaled(kind_, position), colour);
    // A panel is an ozRectangle too, but it goes through the default branch and set_vertex_scaled.
    case ozk_rectangle:
        return set_quad_rect(*static_cast<ozRectangle*>(shape_), i, scaled(kind_, position), colour, u, v);
    case ozk_text: return static_cast<ozText*>(shape_)->set_corner_scaled(i, position, colour, u, v);
    default:
        return with_shape(kind_, shape_, [&](auto* s) { return s->set_vertex_scaled(i, position, colour, u, v); });
    }
}

ozResult ozVisibleEssence::translate(uint32_t flags, const ozDrawMatrix& matrix) {
    (void)flags;
    switch (kind_) {
    case ozk_fiber: case ozk_stair: case ozk_cage: case ozk_fill: case ozk_polyhedron: case ozk_strip:
    case ozk_rim: case ozk_arc: case ozk_triangle: case ozk_rectangle: case ozk_panel:
        if (!shape_) return oz_ng;
        with_shape(kind_, shape_, [&](auto* s) {
            s->translate_xy(matrix);
            return 0;
        });
        return oz_ok;
    default: return kind_report(1654);
    }
}

// For arcs, fans and shells the argument is the part to show; for a text it is the number to
// print.
ozResult ozVisibleEssence::progress(float fraction) {
    switch (kind_) {
    case ozk_arc: case ozk_fan: case ozk_shell: case ozk_text: break;
    default: return kind_report(1682);
    }
    if (!shape_) return oz_ng;
    if (kind_ == ozk_arc) static_cast<ozArc*>(shape_)->set_fraction(fraction);
    else if (kind_ == ozk_fan) static_cast<ozFan*>(shape_)->set_fraction(fraction);
    else if (kind_ == ozk_shell) static_cast<ozShell*>(shape_)->set_fraction_even(fraction);
    else static_cast<ozText*>(shape_)->set_number(fraction);
    return oz_ok;
}

ozResult ozVisibleEssence::set_text(const char* string) {
    if (!entered_) {
        report_errorf(kSource, 1693, "essence(%s)が未登場", text());
        return oz_unknown;
    }
    if (kind_ != ozk_text) {
        report_errorf(kSource, 1706, "essence(%s)の種別異常", text());
        return oz_unknown;
    }
    if (!shape_) return oz_ng;
    static_cast<ozText*>(shape_)->set_text(string);
    return oz_ok;
}

ozResult ozVisibleEssence::draw(uint32_t flags, const ozPosition* posture, const ozDrawMatrix* matrix) {
    if (!entered_) {
        report_errorf(kSource, 1721, "essence(%s)が未登場", text());
        return oz_unknown;
    }
    if (!has_case(kind_)) return kind_report(1778);
    if (!shape_) return oz_ng;
    switch (kind_) {
    // These kinds are placed in the world, so the transform must be set before the draw, and a
    // failed placement stops it. The other branches leave posture and matrix unused.
    case ozk_stair: case ozk_cage: case ozk_fill: case ozk_polyhedron: case ozk_strip: {
        const ozResult placed = set_world_transform(flags, posture, matrix);
        if (placed != oz_ok) return placed;
        return with_shape(kind_, shape_, [](auto* s) { return s->draw_all(); });
    }
    case ozk_rectangle: return draw_sprite(*static_cast<ozRectangle*>(shape_));
    case ozk_fan: return draw_fan_rim(*static_cast<ozFan*>(shape_));
    case ozk_text: {
        auto* t = static_cast<ozText*>(shape_);
        // The cut-out is drawn before the text, and its failure ends the draw.
        if (flags & oz_visible_gauge) {
            const ozResult cut = t->draw_cut_out();
            if (cut != oz_ok) return cut;
        }
        // The blink flag alone changes nothing: the highlighted form appears only while the global
        // blink state is on.
        if ((flags & oz_visible_blink) && g_controll.blink) return t->draw_highlighted();
        return t->draw_all();
    }
    default: return with_shape(kind_, shape_, [](auto* s) { return s->draw_all(); });
    }
}

// Kind codes serve here as questions: surface asks for the count, brush for the vertices,
// parameter for the primitives. The answers come from kind_ and count_, so they hold without a
// shape.
int32_t ozVisibleEssence::query(int32_t kind) const {
    switch (kind) {
    case ozk_default: return 1;
    case ozk_surface: return count_;
    case ozk_brush: return vertex_count(kind_, count_);
    case ozk_parameter: return primitive_count(kind_, count_);
    default: return 0;
    }
}
