// Bursts: explosions, hits and splashes played once at a point, one frame
// of their kind's stencil animation per drawn frame.
#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "graphics/ozSprite.h"

namespace {
// Keeps a fixed pool of running bursts and draws them as textured sprites that step through their
// kind's stencil. setup() has to find and enter the stencils before request() can store a burst,
// because a request is checked against them. draw() is also the clock: it rebuilds the pool on
// each call and moves the surviving bursts on by one frame. leave() gives the stencils back and
// empties the pool.
const char kSource[] = "src\\ozEffect";
}  // namespace

// The first entry holds the table's size, itself included, and the text that setup() takes as the
// sign of an unknown code.
const ozKeyword g_burst_kind_table[10] = {
    {10, g_undefine_text},
    {oz_first_burst, "@first_burst"},
    {oz_final_burst, "@final_burst"},
    {oz_air_burst, "@air_burst"},
    {oz_missile_burst, "@missile_burst"},
    {oz_fire_burst, "@fire_burst"},
    {oz_water_burst, "@water_burst"},
    {oz_sand_burst, "@sand_burst"},
    {oz_wood_burst, "@wood_burst"},
    {oz_default_burst, "@default_burst"},
};

ozBurstArray::ozBurstArray() : ozClass(ozk_burst_array) {
    count_ = 0;
    for (ozBurstData& slot : slots_) slot.reset();
}

void ozBurstArray::reset() {
    count_ = 0;
    for (ozBurstData& slot : slots_) slot.reset();
    for (int32_t k = 0; k < oz_burst_kinds; ++k) {
        stencils_[k] = nullptr;
        entered_[k] = false;
    }
}

ozResult ozBurstArray::request(int32_t kind, const ozXyz& position, float size) {
    if (g_controll.options.burst == oz_off) return oz_ok;
    if (count_ >= capacity) return oz_unknown;
    // A kind without a stencil (or outside the table) plays the default.
    if (!stencil(kind)) kind = oz_default_burst;
    // Tested again because the default kind may have no stencil either, and draw() could never
    // show such a burst.
    if (!stencil(kind)) return oz_unknown;
    if (size == 0.0f) return oz_unknown;
    ozBurstData& slot = slots_[count_++];
    slot.kind = kind;
    slot.position = position;
    slot.size = size;
    slot.frame = 0;
    return oz_ok;
}

ozResult ozBurstArray::setup(ozStencilLink* stencils) {
    reset();
    if (reset_quad_vertices(sprites) != oz_ok) return oz_ng;
    for (int32_t code = 0; code < oz_burst_kinds; ++code) {
        const char* name = table_name(g_burst_kind_table, code);
        if (name == g_undefine_text) {
            report_errorf(kSource, __LINE__, "種別(%d)から文字列に変換できません", int(code));
            return oz_ng;
        }
        stencils_[code] = stencils ? stencils->find_stencil(name) : nullptr;
    }
    for (int32_t code = 0; code < oz_burst_kinds; ++code) {
        if (!stencils_[code]) continue;
        const ozResult r = stencils_[code]->enter();
        if (r != oz_ok) {
            // A stencil that cannot be loaded plays nothing.
            stencils_[code] = nullptr;
            return r;
        }
        // Marked after a successful enter, so that leave() gives back exactly the stencils
        // entered, even when setup() stopped halfway.
        entered_[code] = true;
    }
    const ozResult r = sprites.enter();
    if (r != oz_ok) return r;
    shape_entered_ = true;
    return oz_ok;
}

ozResult ozBurstArray::leave() {
    sprites.leave();
    shape_entered_ = false;
    ozResult r = oz_ok;
    for (int32_t code = 0; code < oz_burst_kinds; ++code) {
        if (!entered_[code]) continue;
        const ozResult left = ozEffectMaterial::leave_registed(stencils_[code]);
        // The first failure is kept while the remaining stencils are still given back.
        if (r == oz_ok) r = left;
    }
    // Has to come last, since it clears the stencils_ and entered_ values that the loop reads.
    reset();
    return r;
}

ozResult ozBurstArray::draw(const ozDrawMatrix& screen, const ozEffectAngles& angles) {
    if (!shape_entered_) {
        // Requests made while the sprites are not entered are dropped, not saved up for later.
        count_ = 0;
        return oz_ok;
    }
    identity_world.apply_world();
    float m[16];
    screen.get(m);
    const ozEffectCanvas canvas(ozk_burst, angles);
    // Works from a copy because slots_ is refilled inside the loop over kinds. Survivors end up
    // grouped by kind; a burst that is not written back is gone, which includes one whose kind has
    // no stencil.
    ozBurstData old[capacity];
    const int32_t old_count = count_;
    for (int32_t i = 0; i < old_count; ++i) old[i] = slots_[i];
    count_ = 0;
    for (int32_t k = 0; k < oz_burst_kinds; ++k) {
        ozStencil* sheet = stencils_[k];
        if (!sheet) continue;
        int32_t c = 0;
        ozVertexXyzColorUv* area = sprites.area(&c);
        if (!area) return oz_ng;
        int32_t v = 0;
        for (int32_t i = 0; i < old_count; ++i) {
            ozBurstData& burst = old[i];
            if (burst.kind != k || burst.size == 0.0f) continue;
            ozStencilArea frame;
            // The animation is over.
            if (sheet->glyph_rect(burst.frame, &frame) != oz_ok) continue;
            const ozXyz& p = burst.position;
            const double depth = double(p.x) * m[2] + double(p.y) * m[6] + double(p.z) * m[10] + m[14];
            // A burst behind the camera is forgotten.
            if (!(depth > 0.0)) continue;
            // When the vertex area is full the burst is not drawn this time, but it still ages
            // below.
            if (v + 6 <= c) {
                ozVertexXyzColorUv* six = area + v;
                canvas.build_sprite(p, burst.size, six);
                const float uv[6][2] = {{frame.left, frame.top},    {frame.right, frame.top},
                                        {frame.left, frame.bottom}, {frame.right, frame.bottom},
                                        {frame.left, frame.bottom}, {frame.right, frame.top}};
                for (int q = 0; q < 6; ++q) {
                    six[q].u = uv[q][0];
                    six[q].v = uv[q][1];
                }
                v += 6;
            }
            // Advanced after drawing, so a new burst shows frame 0 first.
            ++burst.frame;
            if (count_ < capacity) slots_[count_++] = burst;
        }
        if (v > 0) {
            sheet->select();
            // The second argument counts triangles: three bursts give v = 18 and so 6 triangles.
            sprites.draw_range(0, v / 3);
        }
    }
    for (int32_t i = count_; i < capacity; ++i) slots_[i].reset();
    return oz_ok;
}
