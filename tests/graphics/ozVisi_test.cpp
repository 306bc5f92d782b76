// Essences and visibles on the recording device: sharing by name, nested
// entry, reallocation and release, kinds without a shape, the two draw
// passes, mirrored names, advancing, the relative snap, and the manager.
#include <memory>

#include "graphics/ozVisi.h"
#include "ozGraphicsData.h"

namespace {

// These kinds differ in the top byte alone, so option bits below it, such as oz_visible_gauge, can
// be combined with a kind.
constexpr uint32_t kPolyhedron = 0x00000000u;
constexpr uint32_t kFill = 0x0d000000u;
constexpr uint32_t kFan = 0x03000000u;
constexpr uint32_t kRim = 0x09000000u;
constexpr uint32_t kText = 0x01000000u;
constexpr uint32_t kCage = 0x0e000000u;
constexpr uint32_t kDomino = 0x0c000000u;
constexpr uint32_t kTruss = 0x07000000u;

struct Visibles : DataFixture {
    // The manager lets go of its lists and stencil first, as they would show up in the state and
    // counts checked next. The base class is torn down last because those checks still need the
    // fixture.
    void TearDown() override {
        g_visible_material.leave();
        EXPECT_TRUE(g_visible_material.is_initial());
        EXPECT_EQ(start, ozDrawCounts::now());
        DataFixture::TearDown();
    }
    // Render mode, colour and the null argument are fixed here, so each test states just what it
    // varies. The essence is found or created by name inside the constructor.
    std::unique_ptr<ozVisible> visible(const char* name, uint32_t flags, int32_t count, bool mirrored = false,
                                       ozTexture* texture = nullptr) {
        return std::make_unique<ozVisible>(name, mirrored, flags, nullptr, count, oz_render_default, 0xffffffffu,
                                           texture);
    }
};

TEST_F(Visibles, EssencesAreSharedByNameAndGoWithTheLastHolder) {
    const int32_t before = g_visible_material.essence_total();
    auto a = visible("@jet", kPolyhedron, 4);
    // The name is already taken, so this joins the existing essence, and its own kind and count of
    // 9 have no effect.
    auto b = visible("@jet", kFill, 9);  // flags and count of the first hold
    ASSERT_EQ(a->essence(), b->essence());
    EXPECT_EQ(ozk_polyhedron, b->essence()->shape_kind_of());
    EXPECT_EQ(4, b->query(ozk_surface));
    // Four surfaces of three vertices each give the 12.
    EXPECT_EQ(12, b->query(ozk_brush));
    EXPECT_EQ(4, b->query(ozk_parameter));
    // The essence counts its holders; this number decides when it is destroyed.
    EXPECT_EQ(2, a->essence()->essence_count());
    EXPECT_EQ(before + 1, g_visible_material.essence_total());
    auto c = visible("@tank", kPolyhedron, 2);
    EXPECT_NE(a->essence(), c->essence());
    a.reset();
    // b still holds the @jet essence, so losing a removes nothing. With @tank that leaves two.
    EXPECT_EQ(before + 2, g_visible_material.essence_total());
    b.reset();
    c.reset();
    EXPECT_EQ(before, g_visible_material.essence_total());
}

TEST_F(Visibles, NestedEntryBuildsOnceAndDropsOnce) {
    make();
    auto a = visible("@jet", kPolyhedron, 2);
    auto b = visible("@jet", kPolyhedron, 2);
    for (int i = 0; i < 6; ++i) a->set_vertex(i, ozXyz(float(i), 0, 0), 0xffffffffu, 0, 0);
    a->set_built(1);
    // The built mark is kept in the shared essence, so b doesn't have to fill in the same vertices
    // again.
    EXPECT_EQ(1, b->is_built());
    ASSERT_EQ(oz_ok, a->enter());
    ASSERT_EQ(oz_ok, b->enter());
    // The vertex buffer belongs to the essence: the first entry creates it and the second adds to
    // the count.
    EXPECT_EQ(1, recorder.count("create_vertex_buffer"));
    // is_entered answers a number of entries, not just yes or no.
    EXPECT_EQ(2, a->is_entered());
    b->leave();
    // One entry is still open, so the buffer must survive b's leave or a would draw from a
    // released one.
    EXPECT_EQ(1, recorder.live_vertex_buffers());
    a->leave();
    EXPECT_EQ(0, recorder.live_vertex_buffers());
    EXPECT_EQ(0, a->is_entered());
    // The extra leave must not take the count below zero, or the next entry would no longer be
    // seen as the first.
    EXPECT_EQ(oz_unknown, a->leave());  // one leave too many changes nothing
    EXPECT_EQ(0, a->is_entered());
}

TEST_F(Visibles, ReallocationAndRelease) {
    make();
    auto v = visible("@grid", kPolyhedron, 2);
    ozVisibleEssence* e = v->essence();
    const int32_t visible_sum = g_counters.visible_data.bytes();
    // An equal count returns early, so it can't be used to apply changed flags.
    EXPECT_EQ(oz_ok, v->resize(2));  // same count: nothing changes, flags not looked at
    EXPECT_EQ(2, e->count());
    // This changes the visible alone. The essence takes on the new kind when resize really
    // reallocates, as the next call does.
    v->set_flags(kFill);
    EXPECT_EQ(oz_ok, v->resize(5));
    EXPECT_EQ(5, e->count());
    EXPECT_EQ(ozk_fill, e->shape_kind_of());
    EXPECT_STREQ("@grid", e->name.text());
    EXPECT_EQ(1, e->essence_count());
    // The sum grows by 5 - 2 = 3, so it adds up element counts rather than bytes of memory.
    EXPECT_EQ(visible_sum + 3, g_counters.visible_data.bytes());
    v->enter();
    // A device buffer made for the old size is in use while entered, so the resize is refused and
    // reported.
    EXPECT_EQ(oz_unknown, v->resize(7));
    EXPECT_TRUE(log.has("ozVisibleEssence(@grid):登場中(1)に再確保しようとしました。"));

    // Released while entered: reported, the shape kept, the count lowered.
    EXPECT_EQ(oz_ok, v->release_essence());
    EXPECT_TRUE(log.has("ozVisibleEssence:enter中(1)に開放しようとしました"));
    // The raw pointer is still valid here, because releasing while entered doesn't destroy the
    // essence.
    EXPECT_TRUE(e->has_shape());
    // The data sum is already back at its start while the device buffer still lives. The two are
    // given back at different moments, the buffer when the holder is destroyed.
    EXPECT_EQ(start.visible_sum, g_counters.visible_data.bytes());
    EXPECT_EQ(1, recorder.live_vertex_buffers());
    // Its holder goes: nothing of it is left behind.
    v.reset();
    EXPECT_EQ(0, recorder.live_vertex_buffers());
}

TEST_F(Visibles, KindsWithoutAShapeReportEveryOperation) {
    make();
    // Both kinds get an essence but no shape behind it, so each operation has to check for the
    // shape before using it.
    for (uint32_t flags : {kDomino, kTruss}) {
        auto v = visible("@odd", flags, 3);
        ASSERT_NE(nullptr, v->essence());
        EXPECT_FALSE(v->essence()->has_shape());
        EXPECT_EQ(oz_unknown, v->set_vertex(0, ozXyz(), 0, 0, 0));
        EXPECT_EQ(oz_unknown, v->enter());
        // A caller that advances all its visibles isn't stopped by such a kind, while entering,
        // drawing or leaving it is answered with oz_unknown.
        EXPECT_EQ(oz_ok, v->advance(0.5f, 0));  // neither moved nor filled: reported, answered 0
        EXPECT_EQ(oz_unknown, v->draw(0));
        EXPECT_EQ(oz_unknown, v->leave());
        EXPECT_TRUE(log.has("essence(@odd)の種別異常"));
        EXPECT_EQ(nullptr, v->mesh());
        EXPECT_TRUE(log.has("visible(@odd)のessenceの異常"));
    }
    // A cage of one point has no line: the essence stays, without a shape.
    auto cage = visible("@dot", kCage, 1);
    EXPECT_TRUE(log.has("visible(@dot):の描画のための頂点のパラメータ数が零です。"));
    EXPECT_FALSE(cage->essence()->has_shape());
    // Here the kind is valid but its shape couldn't be made, which is answered with oz_ng, unlike
    // the oz_unknown of the kinds above.
    EXPECT_EQ(oz_ng, cage->enter());
    cage->leave();
    auto empty = visible("@none", kPolyhedron, 0);
    EXPECT_TRUE(log.has("visible(@none):の頂点数が零です。"));
    // None of these objects reached the device with a draw, neither from a buffer nor from memory.
    EXPECT_EQ(0, recorder.count("draw_primitive") + recorder.count("draw_primitive_from"));
}

TEST_F(Visibles, MirroredNamesRiseTheLeftEssence) {
    auto left = visible("wing@left", kPolyhedron, 1);
    auto right = visible("wing@right", kPolyhedron, 1, true);
    // The name wing@right is turned into wing@left before the essence is looked up, so one shape
    // serves both sides.
    EXPECT_EQ(left->essence(), right->essence());
    // The right side is drawn from the left shape by mirroring. Mirroring swaps the winding of the
    // triangles, so the reverse bit goes along with the mirror bit.
    EXPECT_EQ(oz_visible_reverse | oz_visible_mirror, right->flags() & 0x30u);
    EXPECT_EQ(0u, left->flags() & 0x30u);
    auto plain = visible("tail", kPolyhedron, 1, true);
    // A name without @right is used as it stands, even when the visible is mirrored.
    EXPECT_STREQ("tail", plain->essence()->name.text());
    auto low_bits = visible("flags", kPolyhedron | 0x37u, 1);
    // The low bits given by the caller are masked out, so mirroring can be asked for through the
    // constructor's argument and not through stray flag bits.
    EXPECT_EQ(0u, low_bits->flags() & 0x37u);  // not mirrored: the mirror bits go too
}

TEST_F(Visibles, ThePassesDrawTheirOwnVisiblesOnly) {
    make();
    draw->pre_update();
    auto world = visible("@world", kPolyhedron, 1);
    auto gauge = visible("@gauge", kFill | oz_visible_gauge, 1);
    auto hidden = visible("@hidden", kPolyhedron, 1);
    // Hiding is separate from entry: the hidden visible is entered as well, and can be shown later
    // without loading anything.
    for (auto* v : {world.get(), gauge.get(), hidden.get()}) v->enter();
    hidden->hide();
    // Pass 0 draws the world, pass 1 the gauges and pass 2 both. Hidden visibles are skipped even
    // in pass 2.
    struct Case {
        ozVisible* v;
        int32_t pass;
        int draws;
    } cases[] = {{world.get(), 0, 1}, {world.get(), 1, 0}, {gauge.get(), 0, 0}, {gauge.get(), 1, 1},
                 {world.get(), 2, 1}, {gauge.get(), 2, 1}, {hidden.get(), 0, 0}, {hidden.get(), 2, 0}};
    for (const Case& c : cases) {
        recorder.clear_log();
        EXPECT_EQ(oz_ok, c.v->draw(c.pass));
        EXPECT_EQ(c.draws, recorder.count("draw_primitive")) << c.v->essence()->name.text() << " " << c.pass;
        if (c.draws) {
            EXPECT_EQ(1, recorder.count("set_transform"));  // world kinds place themselves
        } else {
            // A visible that doesn't belong to the pass returns before any device call, so it
            // doesn't disturb the transform or texture of its neighbours.
            EXPECT_TRUE(recorder.calls().empty());
        }
    }
    hidden->show();
    recorder.clear_log();
    hidden->draw(0);
    EXPECT_EQ(1, recorder.count("draw_primitive"));
    for (auto* v : {world.get(), gauge.get(), hidden.get()}) v->leave();
    // A strip is entered like every other kind and drawn from memory.
    auto strip = visible("@strip", 0x0b000000u, 3);
    ASSERT_EQ(oz_ok, strip->enter());
    recorder.clear_log();
    EXPECT_EQ(oz_ok, strip->draw(0));
    // A strip of n vertices has n - 2 triangles. The 4 drawn here need six vertices, two for each
    // of the count of 3.
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(5,4,20)"}), calls({"draw_primitive_from"}));
    strip->leave();
}

TEST_F(Visibles, TexturesBindExceptOnFillsAndAMissingOneLeavesItsVisibleOut) {
    write_image("skin.png", 4, 4);
    make();
    draw->pre_update();
    ozTexture skin("@skin", 4, "skin.png");
    ozTexture missing;
    // Scanning accepts the record without its file, so the failure appears when the visible is
    // entered.
    missing.scan("texture:\t@missing\t4\tmissing.png\n");
    auto textured = visible("@a", kPolyhedron, 1, false, &skin);
    auto fill = visible("@b", kFill, 1, false, &skin);
    auto broken = visible("@c", kPolyhedron, 1, false, &missing);
    auto after = visible("@d", kPolyhedron, 1);
    ozVisibleLink list;
    for (auto* v : {textured.get(), fill.get(), broken.get(), after.get()}) {
        v->enter();
        list.append(v);
    }
    // The fill enters its texture too, although it is drawn without one, so its leave has to
    // balance that entry.
    EXPECT_EQ(2, skin.access_count());
    EXPECT_TRUE(log.has("texture(@missing):指定されたファイル(missing.png)が存在しません"));
    ASSERT_EQ(oz_ok, g_visible_material.add_list(&list));
    recorder.clear_log();
    ASSERT_EQ(oz_ok, g_visible_material.draw(0));
    EXPECT_EQ(3, recorder.count("draw_primitive"));  // the broken one left out, the one after drawn
    const std::vector<std::string> bindings = calls({"set_texture"});
    // Four visibles cause two bindings: the first binds the skin and the fill unbinds it. The
    // broken one is left out, and the last has no texture and finds none bound.
    ASSERT_EQ(2u, bindings.size());
    EXPECT_EQ("set_texture(0," + std::to_string(skin.device_texture()->id()) + ")", bindings[0]);
    EXPECT_EQ("set_texture(0,0)", bindings[1]);  // the fill draws untextured
    EXPECT_FALSE(g_visible_material.is_initial());
    // The manager must forget the list before its visibles leave, so that it can't draw them
    // afterwards.
    g_visible_material.remove_list(&list);
    for (auto* v : {textured.get(), fill.get(), broken.get(), after.get()}) {
        v->leave();
        // The unique_ptrs own these visibles, so each is taken out of the list before the list is
        // reset.
        list.unlink(v);
    }
    list.reset();
    EXPECT_EQ(0, skin.access_count());
}

TEST_F(Visibles, AdvancingMovesOrFills) {
    g_controll.screen_scale = 100;
    auto rim = visible("@rim", kRim, 2);
    rim->set_vertex(0, ozXyz(0.1f, 0.1f, 0), 0xffffffffu, 0, 0);
    rim->set_vertex(1, ozXyz(0.2f, 0.3f, 0), 0xffffffffu, 0, 0);
    ozOffset low, high, place;
    high.location = ozXyz(0.5f, 0.25f, 0);
    rim->bind_frames(&low, place, &high);
    // The first half runs before make(), as moving a rim needs no device.
    ASSERT_EQ(oz_ok, rim->enter());
    EXPECT_EQ(oz_ok, rim->advance(0.5f, 1));
    // The second argument of advance sets or clears the blink bit, independently of the value.
    EXPECT_EQ(oz_visible_blink, rim->flags() & oz_visible_blink);
    // Moved by (high - low) x 0.5 x the screen scale.
    const ozDrawMatrix& m = rim->draw_matrix();
    // The movement is 0.5 x 0.5 x 100 = 25 in x and 0.25 x 0.5 x 100 = 12.5 in y. Elements 12 and
    // 13 hold the translation.
    EXPECT_FLOAT_EQ(25.0f, m.data()[12]);
    EXPECT_FLOAT_EQ(12.5f, m.data()[13]);
    // The same value again changes only the blink bit.
    EXPECT_EQ(oz_ok, rim->advance(0.5f, 0));
    EXPECT_EQ(0u, rim->flags() & oz_visible_blink);
    // Had the repeated value been added once more, this would now be 50.
    EXPECT_FLOAT_EQ(25.0f, rim->draw_matrix().data()[12]);
    EXPECT_EQ(0.5f, rim->last_value());
    rim->leave();

    make();
    // A fan shows the fraction of its triangles, and the rest of its rim.
    auto fan = visible("@fan", kFan, 10);
    ASSERT_EQ(oz_ok, fan->enter());
    // For a fan, advance sets the shown fraction instead of a position: half of its 8 triangles,
    // then 4 segments of rim.
    fan->advance(0.5f, 0);
    draw->pre_update();
    recorder.clear_log();
    fan->draw(0);
    EXPECT_EQ((std::vector<std::string>{"draw_primitive_from(6,4,20)", "draw_primitive_from(3,4,20)"}),
              calls({"draw_primitive_from"}));
    fan->leave();
}

TEST_F(Visibles, TheRelativePlacementSnapsHalvesAwayFromTheOrigin) {
    make();
    draw->pre_update();
    auto tile = visible("@tile", kPolyhedron, 1);
    tile->enter();
    ozXyz tracked;
    // The visible keeps the address of tracked and reads it at each draw, so the variable has to
    // stay alive while the placement is in use. The steps are 10 in x and 20 in z.
    ASSERT_EQ(oz_ok, tile->set_relative(ozXyz(100, 0, 200), &tracked, 10, 20));
    EXPECT_EQ(oz_visible_offset, tile->flags() & oz_visible_offset);
    // Each axis takes its distance from the origin in steps, rounds it and multiplies back. x 95
    // is -0.5 steps and goes to -10, where rounding halves upwards would give 0; z 150 is -2.5
    // steps and goes to -60; x 104.9 is 0.49 steps and stays at 0.
    struct Case {
        float x, z, sx, sz;
    } cases[] = {{105, 210, 10, 20}, {95, 190, -10, -20}, {100, 200, 0, 0}, {104.9f, 209.9f, 0, 0},
                 {126, 150, 30, -60}};
    for (const Case& c : cases) {
        tracked = ozXyz(c.x, 0, c.z);
        // The snap is worked out during the draw, so the matrix is read after it.
        tile->draw(0);
        EXPECT_FLOAT_EQ(c.sx, tile->draw_matrix().data()[12]) << c.x;
        EXPECT_FLOAT_EQ(c.sz, tile->draw_matrix().data()[14]) << c.z;
    }
    // A step of zero snaps that axis to nothing.
    tile->set_relative(ozXyz(), &tracked, 0, 10);
    tracked = ozXyz(55, 0, 55);
    tile->draw(0);
    // The zero step is handled apart, since dividing by it would spoil the matrix. z still snaps
    // normally: 5.5 steps of 10 become 60.
    EXPECT_EQ(0.0f, tile->draw_matrix().data()[12]);
    EXPECT_EQ(60.0f, tile->draw_matrix().data()[14]);
    tile->leave();
}

TEST_F(Visibles, TheManagerFindsTheTextStencilAndStopsAtAFailure) {
    ozTextureLink textures;
    ozStencilLink stencils;
    // Both lists are required, and the stencil list must also contain one named @text. Each of the
    // first failures leaves the manager free to be set up again.
    EXPECT_EQ(oz_ng, g_visible_material.setup(&textures, nullptr));
    EXPECT_EQ(oz_ng, g_visible_material.setup(&textures, &stencils));
    EXPECT_TRUE(log.has("文字表示用のスプライトデータ(@text)が見つかりませんでした。"));
    directory.write("data/public/font.txt", "stencil:\t@text 256\t16 16 \t1\n\t@alpha\t0\t1\n");
    ASSERT_EQ(oz_ok, stencils.load_file("", "font.txt"));
    EXPECT_EQ(oz_ng, g_visible_material.setup(nullptr, &stencils));
    ASSERT_EQ(oz_ok, g_visible_material.setup(&textures, &stencils));
    // The manager points at the list's own stencil, so the list has to outlive the setup.
    EXPECT_EQ(stencils.first(), g_visible_material.text_stencil());

    // Texts of visibles use that stencil; a text set while not entered is
    // reported.
    auto label = visible("ABC", kText, 1);
    // Changing the text needs an entered essence; before that the call is refused and the text
    // isn't kept for later.
    EXPECT_EQ(oz_unknown, label->set_text("XY", 0));
    EXPECT_TRUE(log.has("essence(ABC)が未登場"));
    make();
    draw->pre_update();
    ASSERT_EQ(oz_ok, label->enter());
    ozText* text = label->essence()->text_shape();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(stencils.first(), text->stencil());
    EXPECT_EQ(oz_ok, label->set_text("XY", 1));
    // Two characters give four triangles, down from the six of the original ABC.
    EXPECT_EQ(4, text->primitives());
    // A blinking text draws highlighted while the blink phase is on.
    g_controll.blink = 4;
    recorder.clear_log();
    label->draw(0);
    EXPECT_EQ(1, recorder.count("draw_primitive_from"));
    // The vertices hold their own colour again after the highlighted draw, so the highlight
    // doesn't build up over several frames.
    EXPECT_EQ(0xffffffffu, text->vertices()[0].colour);
    auto other = visible("@x", kFill, 1);
    // A fill has no text shape, so the call is refused even before entry is a question.
    EXPECT_EQ(oz_unknown, other->set_text("no", 0));

    // The manager's pass: lists in order, the first failure ends it.
    ozVisibleLink first, second;
    auto drawn = new ozVisible("@drawn", false, kFill, nullptr, 1, oz_render_default, 0xffffffffu, nullptr);
    auto unentered = new ozVisible("@unentered", false, kFill, nullptr, 1, oz_render_default, 0xffffffffu, nullptr);
    // One visible is entered and the other deliberately isn't, so the same pass meets a good draw
    // and a refused one.
    drawn->enter();
    first.append(drawn);
    second.append(unentered);
    g_visible_material.add_list(&first);
    g_visible_material.add_list(&second);
    recorder.clear_log();
    // The pass stops at answers that carry the failure bit. oz_unknown doesn't, so an unentered
    // visible is logged and passed over.
    EXPECT_EQ(oz_ok, g_visible_material.draw(0));  // "not entered" answers without the failure bit
    EXPECT_TRUE(log.has("essence(@unentered)が未登場"));
    EXPECT_EQ(1, recorder.count("draw_primitive"));
    // The injected device error makes the first visible's draw fail with the failure bit set,
    // which ends the pass and is handed back to the caller.
    recorder.inject("draw_primitive", oz_dev_failed);
    EXPECT_EQ(oz_ng, g_visible_material.draw(0));
    EXPECT_FALSE(g_visible_material.is_initial());
    // Leaving clears the lists and the stencil while the local objects behind those pointers still
    // exist.
    g_visible_material.leave();
    EXPECT_EQ(nullptr, g_visible_material.text_stencil());
    // The remaining entries are closed by hand so that the counts match again in TearDown.
    drawn->leave();
    label->leave();
}

}  // namespace
