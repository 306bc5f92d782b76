// HUD gauges on the recording device: binding parts by their keywords, the
// range rule, texts, visibility, placement and unbinding.
#include <memory>
#include <set>

#include "graphics/ozGauge.h"
#include "ozGraphicsData.h"

namespace {

// Drives the global g_gauge, which ties a visible to a numbered slot found from two keywords, and
// reads back what reaches that visible. A test makes visibles, enters those whose text it
// inspects, binds them with bind_part, then sends values, texts, flags, matrices or meshes by slot
// id. The results are read from the visible itself or from the recorded device calls. g_gauge
// hands back the very pointer it was given, so the tests unregister their visibles before the
// unique_ptrs free them.
constexpr uint32_t kRim = 0x09000000u;
constexpr uint32_t kText = 0x01000000u;
constexpr uint32_t kFan = 0x03000000u;

// The base SetUp runs first because it resets the globals. The font has to be loaded before
// g_visible_material is given the two links. Those links are members of this fixture while
// g_visible_material is global, so TearDown calls leave() on it before the members are destroyed.
struct Gauges : DataFixture {
    ozStencilLink stencils;
    ozTextureLink textures;
    void SetUp() override {
        DataFixture::SetUp();
        g_gauge.reset();
        directory.write("data/public/font.txt",
                        "stencil:\t@text 256\t16 16 \t2\n\t@numeric\t16\t1\n\t@speed\t100\t3\n");
        ASSERT_EQ(oz_ok, stencils.load_file("", "font.txt"));
        ASSERT_EQ(oz_ok, g_visible_material.setup(&textures, &stencils));
    }
    void TearDown() override {
        g_gauge.reset();
        g_visible_material.leave();
        DataFixture::TearDown();
    }
    // Adds the gauge flag to the kind bits and returns the visible not yet entered. The caller
    // owns it; bind_part gets only the raw pointer.
    std::unique_ptr<ozVisible> visible(const char* name, uint32_t flags, int32_t count) {
        return std::make_unique<ozVisible>(name, false, flags | oz_visible_gauge, nullptr, count, oz_render_default,
                                           0xffffffffu, nullptr);
    }
};

TEST_F(Gauges, ValuesGoThroughTheSlotsRange) {
    // A needle that moves along its frames, and the speed read-out.
    auto needle = visible("@speed_arrow", kRim, 2);
    ozOffset low, high, place;
    high.location = ozXyz(0.5f, 0, 0);
    // The two end frames differ only in x, 0 against 0.5, and are bound before the needle is
    // entered.
    needle->bind_frames(&low, place, &high);
    needle->enter();
    auto speed = visible("@speed", kText, 1);
    speed->enter();
    // Both keywords choose the slot: "@speed" under "@text" lands in ozk_speed_value, not in the
    // needle's ozk_speed_arrow.
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@gauge", "@speed_arrow", needle.get()));
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@text", "@speed", speed.get()));
    EXPECT_EQ(needle.get(), g_gauge.object(ozk_speed_arrow));
    EXPECT_EQ(0.0f, g_gauge.slot(ozk_speed_arrow)->low);
    EXPECT_EQ(680.0f, g_gauge.slot(ozk_speed_arrow)->high);

    // The needle receives a fraction of its range, 340 / 680 = 0.5. The read-out receives a
    // converted number instead: 100 comes out as 360, a factor of 3.6, which is why that check
    // allows for float rounding.
    ASSERT_EQ(oz_ok, g_gauge.set_value(ozk_speed_arrow, 340.0f, 0));
    EXPECT_EQ(0.5f, needle->last_value());
    ASSERT_EQ(oz_ok, g_gauge.set_value(ozk_speed_value, 100.0f, 0));
    EXPECT_FLOAT_EQ(360.0f, speed->last_value());
    // The read-out shows the speed symbol and the digits of 360.
    ozText* text = speed->essence()->text_shape();
    ASSERT_NE(nullptr, text);
    // A glyph is two triangles, so symbol, four spaces and three digits make 8 glyphs and 16
    // primitives.
    EXPECT_EQ(16, text->primitives());
    const ozStencil* font = stencils.first();
    float u = 0, v = 0;
    font->glyph_position(16 + 3, &u, &v);  // "3" is the sixth slot: symbol, four spaces, then 3
    // A glyph takes six vertices, so the one at index 5 starts at vertex 30. Its vertex 1 lies on
    // the left edge and carries the u that glyph_position returns for the digit 3, cell 16 + 3 of
    // the font.
    EXPECT_EQ(u, text->vertices()[6 * 5 + 1].u);

    // Ids without a row or outside the slots find nothing.
    EXPECT_EQ(oz_unknown, g_gauge.set_value(ozk_velocity, 1.0f, 0));
    EXPECT_EQ(oz_unknown, g_gauge.set_value(407, 1.0f, 0));
    EXPECT_EQ(oz_unknown, g_gauge.set_value(459, 1.0f, 0));
    EXPECT_EQ(nullptr, g_gauge.slot(459));

    needle->leave();
    speed->leave();
    g_gauge.unregister(needle.get());
    g_gauge.unregister(speed.get());
}

TEST_F(Gauges, BindingByKeywords) {
    auto v = visible("@f1", kFan, 4);
    // oz_ok here does not mean that a slot was filled; the loop over the whole id range shows that
    // none was.
    EXPECT_EQ(oz_ok, g_gauge.bind_part("@edit", "@F1_", v.get()));  // a row, but outside the slots
    for (int32_t id = oz_gauge_first; id < oz_gauge_end; ++id) EXPECT_FALSE(g_gauge.has(id));
    // Both refusals return oz_unknown, but only the name with the at sign is reported in the log.
    EXPECT_EQ(oz_unknown, g_gauge.bind_part("@gauge", "speed", v.get()));
    EXPECT_FALSE(log.has("パーツ(speed)"));
    EXPECT_EQ(oz_unknown, g_gauge.bind_part("@gauge", "@wings", v.get()));
    EXPECT_TRUE(log.has("オブジェクト(@gauge)のパーツ(@wings)をゲージとして設定できませんでした"));
    EXPECT_EQ(oz_unknown, g_gauge.register_visible(ozk_mesh, 0, 1, 0, nullptr));

    // The fuel bar starts at its initial value; one visible in two slots is
    // unbound from the lower id first.
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@gauge", "@radar_scoope", v.get()));
    // No set_value call came before this, so 1.0 is what the visible holds straight after binding.
    EXPECT_EQ(1.0f, v->last_value());
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@gauge", "@fuel", v.get()));
    // One call frees one slot. The first takes ozk_fuel_414 and leaves ozk_radar_scoope bound, the
    // second takes that one, and the third finds nothing. A visible bound more than once therefore
    // needs a call per slot before it may be destroyed.
    EXPECT_EQ(oz_ok, g_gauge.unregister(v.get()));
    EXPECT_FALSE(g_gauge.has(ozk_fuel_414));
    EXPECT_TRUE(g_gauge.has(ozk_radar_scoope));
    // slot() still returns the row after unbinding, with its range cleared, so a non-null row is
    // no sign of a bound visible; has() tells that.
    EXPECT_EQ(0.0f, g_gauge.slot(ozk_fuel_414)->high);
    EXPECT_EQ(oz_ok, g_gauge.unregister(v.get()));
    EXPECT_EQ(oz_unknown, g_gauge.unregister(v.get()));
}

TEST_F(Gauges, TextsVisibilityAndPlacement) {
    auto map = visible("@map", kFan, 4);
    auto name = visible("NAME", kText, 1);
    // Only the text visible is entered, since its glyphs are inspected; the map is checked through
    // its flags, matrix and last value.
    name->enter();
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@map", "@map", map.get()));
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@edit", "@targetname", name.get()));
    EXPECT_EQ(oz_ok, g_gauge.hide(ozk_map));
    EXPECT_EQ(oz_visible_hidden, map->flags() & oz_visible_hidden);
    EXPECT_EQ(oz_ok, g_gauge.show(ozk_map));
    EXPECT_EQ(0u, map->flags() & oz_visible_hidden);
    EXPECT_EQ(oz_unknown, g_gauge.show(ozk_edge));

    // The last argument turns blinking on, and two characters give 2 * 2 = 4 primitives.
    EXPECT_EQ(oz_ok, g_gauge.set_text(ozk_name, "12", 1));
    EXPECT_EQ(oz_visible_blink, name->flags() & oz_visible_blink);
    EXPECT_EQ(4, name->essence()->text_shape()->primitives());
    EXPECT_EQ(oz_unknown, g_gauge.set_text(ozk_edge, "x", 0));

    // A read-out named after its ten-letter part shows a longer name whole,
    // its glyphs in one row; the box stays the part name's.
    auto place = visible("@x_position", kText, 1);
    place->enter();
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@text", "@x_position", place.get()));
    ozText* shown = place->essence()->text_shape();
    ozXyz first, second;
    shown->box(first, second);
    // Taken before any set_text, so this is the right edge of the box made for the part's own
    // name.
    const float own_right = second.x;
    EXPECT_EQ(oz_ok, g_gauge.set_text(ozk_x_position, "TRAINING_TARGET_NORTH", 0));
    // The name has 21 characters, hence 42 triangles, although the part name is far shorter.
    ASSERT_EQ(42, shown->primitives());
    const ozVertexRhwColorUv* glyphs = shown->vertices();
    // Vertex 4 is on a glyph's right edge and vertex 1 on its left, so exact equality means that
    // neighbours touch without gap or overlap. The line after the loop checks that the last glyph
    // starts beyond the box.
    for (int k = 1; k < 21; ++k) EXPECT_EQ(glyphs[6 * (k - 1) + 4].x, glyphs[6 * k + 1].x) << k;
    EXPECT_GT(glyphs[6 * 20 + 1].x, own_right);
    shown->box(first, second);
    EXPECT_EQ(own_right, second.x);
    EXPECT_EQ(oz_ok, g_gauge.set_text(ozk_x_position, "DST:1200", 0));
    // A shorter text lowers the count again: 8 characters, 16 primitives.
    EXPECT_EQ(16, shown->primitives());
    place->leave();
    g_gauge.unregister(place.get());

    ozPosition where;
    ozDrawMatrix moved;
    moved.set_translation(0, 1, 2, 3);
    EXPECT_EQ(oz_ok, g_gauge.place(ozk_map, &where, &moved));
    // The map holds the address of the position it was given, so that object has to live as long
    // as the map may use it.
    EXPECT_EQ(&where, map->posture());
    EXPECT_EQ(oz_visible_offset, map->flags() & oz_visible_offset);
    EXPECT_EQ(3.0f, map->draw_matrix().data()[14]);
    ozDrawMatrix identity;
    identity.set_identity();
    // An identity matrix only clears the offset flag. The old translation stays stored, so the
    // flag must be read before the matrix is taken to mean anything.
    g_gauge.place(ozk_map, nullptr, &identity);
    EXPECT_EQ(0u, map->flags() & oz_visible_offset);
    EXPECT_EQ(3.0f, map->draw_matrix().data()[14]);  // the identity does not replace the matrix

    ozTripleValue fuel;
    fuel.set_range(0, 200);
    fuel.set(50);
    // The triple value is reduced to its place in its own range: 50 in 0 to 200 gives 0.25.
    EXPECT_EQ(oz_ok, g_gauge.set_range_value(ozk_map, fuel, 0));
    EXPECT_EQ(0.25f, map->last_value());
    name->leave();
    g_gauge.unregister(map.get());
    g_gauge.unregister(name.get());
}

TEST_F(Gauges, AMeshGaugeShowsEveryEdgeOnce) {
    // The four triangles have 12 sides and each edge belongs to two of them, which leaves 6 lines.
    // In the open sheet two triangles share the edge 1-2, so 6 sides leave 5 lines.
    directory.write("data/public/models/tetra.txt",
                    "point_array: 4\n\t0 0 0\n\t1 0 0\n\t0 1 0\n\t0 0 1\n"
                    "surface_array: 4\n\t0 2 1\tffffffff\n\t0 1 3\tffffffff\n\t0 3 2\tffffffff\n"
                    "\t1 2 3\tffffffff\n");
    directory.write("data/public/models/open.txt",
                    "point_array: 4\n\t0 0 0\n\t2 0 0\n\t0 0 1\n\t2 0 1\n"
                    "surface_array: 2\n\t0 1 2\tffffffff\n\t3 2 1\tffffffff\n");
    directory.write("data/public/models/tetra_part.txt",
                    "name: @mesh\nflag: @offset\noffset:\t0 5 0\t0 0 1\t0 1 0\t1 1 1\n"
                    "geometry_filename: tetra.txt\n");
    directory.write("data/public/models/open_part.txt", "name: @mesh\ngeometry_filename: open.txt\n");
    directory.write("data/public/models/bare_part.txt", "name: @mesh\n");
    // Declared before the parts that are built with it, so it is destroyed after them.
    ozGeometrys geometries;
    auto part = [&](const char* file) {
        ozHandle handle("models", file, "r");
        return std::make_unique<ozPart>(handle, "models", file, nullptr, geometries);
    };
    auto tetra = part("tetra_part.txt");
    auto open = part("open_part.txt");
    auto bare = part("bare_part.txt");
    ASSERT_NE(nullptr, tetra->geometry());
    ASSERT_NE(nullptr, open->geometry());

    // The parts load without a device; the draw object is made here, before the mesh is built and
    // drawn.
    make();
    auto mesh = std::make_unique<ozVisible>("@mesh", false, 0x0f000000u | oz_visible_gauge, nullptr, 1,
                                            oz_render_default, 0xff00ff00u, nullptr);
    EXPECT_EQ(oz_unknown, g_gauge.build_mesh(ozk_mesh, *tetra));  // nothing bound yet
    ASSERT_EQ(oz_ok, g_gauge.bind_part("@mesh", "@mesh", mesh.get()));
    // The visible was created with a count of 1 and never entered by the test. build_mesh replaces
    // its shape, enters it and takes over the part's offset, whose y of 5 shows up in element 13
    // of the matrix.
    ASSERT_EQ(oz_ok, g_gauge.build_mesh(ozk_mesh, *tetra));
    EXPECT_EQ(6, mesh->essence()->count());
    EXPECT_EQ(1, mesh->is_entered());
    EXPECT_EQ(oz_visible_offset, mesh->flags() & oz_visible_offset);
    EXPECT_EQ(5.0f, mesh->draw_matrix().data()[13]);
    // Every edge of the tetrahedron once, in the visible's colour.
    const ozStair* lines = mesh->essence()->stair();
    ASSERT_NE(nullptr, lines);
    std::set<std::pair<int, int>> edges;
    // Turns a corner back into its index in tetra.txt: (1,0,0) gives 1, (0,1,0) gives 2, (0,0,1)
    // gives 3 and the origin 0.
    auto point_of = [](const ozVertexXyzColorUv& v) { return int(v.x) + 2 * int(v.y) + 3 * int(v.z); };
    for (int i = 0; i < 12; i += 2) {
        const int a = point_of(lines->vertices()[i]), b = point_of(lines->vertices()[i + 1]);
        // The smaller index goes first so that a line's direction does not matter. Six lines
        // filling a set of six pairs also proves that none is repeated.
        edges.insert({std::min(a, b), std::max(a, b)});
        EXPECT_EQ(0xff00ff00u, lines->vertices()[i].colour);
    }
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}), edges);
    draw->pre_update();
    recorder.clear_log();
    ASSERT_EQ(oz_ok, mesh->draw(1));
    EXPECT_EQ((std::vector<std::string>{"draw_primitive(2,0,6)"}), calls({"draw_primitive"}));
    EXPECT_EQ(start.buffer + 1, g_counters.vertex_buffer.current());

    // An open sheet: its boundary edges too, the shared one once.
    ASSERT_EQ(oz_ok, g_gauge.build_mesh(ozk_mesh, *open));
    EXPECT_EQ(5, mesh->essence()->count());
    EXPECT_EQ(0u, mesh->flags() & oz_visible_offset);
    EXPECT_EQ(oz_unknown, g_gauge.build_mesh(ozk_mesh, *bare));
    mesh->leave();
    g_gauge.unregister(mesh.get());
}

}  // namespace
