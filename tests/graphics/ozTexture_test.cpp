// Textures on the recording device: counted entry, the texture limit, the
// record line, missing and broken files, and a device loss.
#include <cstdio>
#include <memory>

#include "graphics/ozTexture.h"
#include "ozGraphicsData.h"

namespace {

using Textures = DataFixture;

TEST_F(Textures, EnteredThreeTimesLoadsOnceAndTheThirdLeaveReleases) {
    write_image("sky.png", 8, 8, 0xff204080);
    make();
    ozTexture sky("@sky", 8, "sky.png");
    // Constructing the texture doesn't load it; the first entry does, and the later ones add to
    // the entry count.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(oz_ok, sky.enter(0));
    EXPECT_EQ(1, recorder.count("create_texture_from_file"));
    EXPECT_EQ(3, sky.access_count());
    EXPECT_EQ(start.texture + 1, g_counters.texture_area.current());
    // The byte sum assumes four bytes for each pixel: 8 x 8 x 4 = 256.
    EXPECT_EQ(start.texture_sum + 8 * 8 * 4, g_counters.texture_area.bytes());

    // Binding twice makes one device call.
    ASSERT_EQ(oz_ok, sky.update());
    ASSERT_EQ(oz_ok, sky.update());
    // The texture bound last is remembered, so the second update finds itself already bound and
    // skips the device.
    EXPECT_EQ(1, recorder.count("set_texture"));
    EXPECT_EQ(sky.device_texture(), g_canvas.device()->bound_texture(0));

    EXPECT_EQ(oz_ok, sky.leave());
    EXPECT_EQ(oz_ok, sky.leave());
    EXPECT_EQ(1, recorder.live_textures());
    EXPECT_EQ(oz_ok, sky.leave());
    EXPECT_EQ(0, recorder.live_textures());
    // If the released texture stayed remembered as bound, a later one could be mistaken for it and
    // its binding skipped.
    EXPECT_EQ(nullptr, bound_texture());  // forgotten with the texture
    EXPECT_EQ(start, ozDrawCounts::now());
    // A leave without an entry is reported and refused, and an update needs an entry just as much.
    EXPECT_EQ(oz_ng, sky.leave());
    EXPECT_TRUE(log.has("異常なテクスチャー(@sky)を退場しようとしました。"));
    EXPECT_EQ(oz_ng, sky.update());
    EXPECT_TRUE(log.has("ozTexture(@sky):アクティブでありません"));
}

TEST_F(Textures, TheLimitAllowsOneMoreThanItSaysThenAborts) {
    make();
    // The limit is compared with the textures already present. The first three entries see start,
    // start + 1 and start + 2, none above the limit; the fourth sees start + 3 and is refused.
    g_controll.texture_limit = start.texture + 2;
    std::unique_ptr<ozTexture> textures[4];
    for (int i = 0; i < 4; ++i) {
        char file[16], name[16];
        std::snprintf(file, sizeof file, "t%d.png", i);
        std::snprintf(name, sizeof name, "@t%d", i);
        write_image(file, 4, 4);
        textures[i] = std::make_unique<ozTexture>(name, 4, file);
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(oz_ok, textures[i]->enter(0)) << i;
    EXPECT_EQ(0u, g_over().get());
    EXPECT_EQ(oz_ng, textures[3]->enter(0));
    // Going over the limit does more than fail the entry: it also asks the whole program to stop
    // through g_over.
    EXPECT_EQ(oz_abort, g_over().get());
    EXPECT_TRUE(log.has(format_message("texture(@t3):テクスチャーの取得制限(%d)を超えました", start.texture + 2)));
    EXPECT_EQ(0, textures[3]->access_count());
    EXPECT_EQ(0, textures[3]->number());  // a refused texture is reset
    // The refused fourth texture holds no entry, so three leaves bring the counts back.
    for (int i = 0; i < 3; ++i) textures[i]->leave();
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Textures, MissingAndBrokenFilesAreRefusedAndCountNothing) {
    make();
    // The easel may have no array yet for this kind of object, which counts as zero registered.
    auto registered = [] {
        const ozEaselArray* array = g_easel.find_array(ozTexture::full);
        return array ? array->count() : 0;
    };
    const int32_t arrays = registered();
    {
        ozTexture missing("@gone", 16, "gone.png");
        EXPECT_TRUE(log.has("ozTexture(@gone):指定されたファイル(gone.png)を参照できません"));
        // The constructor checks that the file exists and, if not, leaves the object empty. That
        // is why the next report shows no name between its brackets.
        EXPECT_FALSE(missing.name.is_set());
        EXPECT_EQ(arrays, registered());  // not registered
        EXPECT_EQ(oz_unknown, missing.enter(0));
        EXPECT_TRUE(log.has("texture():ファイルが未設定です"));
    }
    // The object has been destroyed by now. Since it was never registered, its destructor must not
    // try to remove it, which would be reported as an unknown address.
    EXPECT_FALSE(log.has("存在しないアドレスを指定されました"));  // nothing to unregister

    // A record naming a file that is not there is refused at its first entry.
    ozTexture record;
    // Unlike the constructor, scan doesn't look for the file, so records can be read before their
    // images exist.
    ASSERT_EQ(oz_ok, record.scan("texture:\t@later\t32\tlater.png\n"));
    EXPECT_EQ(oz_ng, record.enter(0));
    EXPECT_TRUE(log.has("texture(@later):指定されたファイル(later.png)が存在しません"));
    EXPECT_EQ(0, record.access_count());

    // A file that is not an image.
    directory.write("data/public/text.png", "not a picture");
    // The file exists, so construction accepts it; the failure comes when the device tries to
    // create an image from it.
    ozTexture broken("@broken", 16, "text.png");
    EXPECT_EQ(oz_ng, broken.enter(0));
    EXPECT_TRUE(log.has("texture(data\\public\\text.png):テクスチャーを作成できませんでした∵"));
    EXPECT_EQ(start, ozDrawCounts::now());

    // No device at all.
    draw.reset();
    g_canvas.release();
    // The image itself is present and readable, so the missing device is the one thing left to
    // fail on.
    write_image("late.png", 2, 2);
    ozTexture late("@late", 2, "late.png");
    EXPECT_EQ(oz_unknown, late.enter(0));
    EXPECT_TRUE(log.has("texture(@late):deviceが未設定です。"));
}

// A texture several users share whose file cannot be loaded is said once:
// not by every user's entry, nor by the leaves of the users refused.
TEST_F(Textures, AFileThatCannotBeLoadedIsReportedOnceForAllItsUsers) {
    make();
    directory.write("data/public/text.png", "not a picture");
    const struct {
        const char* line;
        const char* report;
    } cases[] = {
        {"texture:\t@later\t32\tlater.png\n", "texture(@later):指定されたファイル(later.png)が存在しません"},
        {"texture:\t@broken\t16\ttext.png\n", "テクスチャーを作成できませんでした"},
    };
    for (const auto& c : cases) {
        // The log is shared by both cases and keeps its lines, so reports are counted and compared
        // with the count from before.
        auto said = [&](const char* text) {
            int n = 0;
            for (const std::string& line : log.lines()) n += line.find(text) != std::string::npos;
            return n;
        };
        const int before = said(c.report);
        const int left = said("退場しようとしました");
        ozTexture shared;
        ASSERT_EQ(oz_ok, shared.scan(c.line));
        // The first failed entry is remembered in the texture. Later users still get oz_ng, but
        // the file isn't reported again.
        for (int user = 0; user < 3; ++user) EXPECT_EQ(oz_ng, shared.enter(0)) << c.line;
        // Users whose entry was refused may still call leave. It answers oz_ng but doesn't add the
        // usual report of an unmatched leave, which would bury the real cause.
        for (int user = 0; user < 3; ++user) EXPECT_EQ(oz_ng, shared.leave()) << c.line;
        EXPECT_EQ(before + 1, said(c.report)) << c.line;
        EXPECT_EQ(left, said("退場しようとしました")) << c.line;
        // Read again, the record says it again.
        ASSERT_EQ(oz_ok, shared.scan(c.line));
        // Scanning the record again clears the remembered failure, so the file is tried afresh.
        EXPECT_EQ(oz_ng, shared.enter(0));
        EXPECT_EQ(before + 2, said(c.report)) << c.line;
    }
    EXPECT_EQ(start, ozDrawCounts::now());
}

TEST_F(Textures, TheRecordLine) {
    ozTexture t;
    EXPECT_EQ(oz_ok, t.scan("texture:\t@hud\t256\thud.png\n"));
    EXPECT_STREQ("@hud", t.name.text());
    EXPECT_EQ(256, t.number());
    EXPECT_STREQ("hud.png", t.file.text());
    char line[oz_line_size];
    ASSERT_EQ(oz_ok, t.print(line));
    EXPECT_STREQ("texture:\t@hud\t256\thud.png\n", line);
    EXPECT_STREQ("", t.format(1));

    ozTexture copy;
    // The copy carries the record's values without reading the line again.
    copy.assign(t);
    EXPECT_STREQ("@hud", copy.name.text());
    EXPECT_EQ(256, copy.number());

    // These fail for a missing field, for a size that isn't a number and for a name of 71
    // characters.
    const std::string refused[] = {
        "texture:\t@hud\t256\n",  // two fields
        "texture:\t@hud\tbig\thud.png\n",
        "texture:\t@" + std::string(70, 'x') + "\t8\tx.png\n",  // a name that does not fit
    };
    for (const std::string& line_text : refused) {
        ozTexture r;
        EXPECT_EQ(oz_ng, r.scan(line_text.c_str())) << line_text;
        // A refused line leaves the texture empty, so no field read before the error remains.
        EXPECT_EQ(0, r.number());
        EXPECT_FALSE(r.name.is_set());
    }
    EXPECT_TRUE(log.has("ozTexture:データ(texture:\t@hud\t256\n"));

    // The texture list finds by name.
    ozTextureLink list;
    auto* a = new ozTexture;
    a->scan("texture:\t@a\t8\ta.png\n");
    auto* b = new ozTexture;
    b->scan("texture:\t@b\t8\tb.png\n");
    list.append(a);
    list.append(b);
    EXPECT_EQ(b, list.find_texture("@b"));
    EXPECT_EQ(nullptr, list.find_texture("@c"));
}

TEST_F(Textures, ALostDeviceReleasesAndRestoresKeepingTheEntries) {
    write_image("a.png", 4, 4);
    write_image("b.png", 8, 8);
    make();
    ozTexture a("@a", 4, "a.png"), b("@b", 8, "b.png");
    ASSERT_EQ(oz_ok, a.enter(0));
    ASSERT_EQ(oz_ok, b.enter(0));
    ASSERT_EQ(oz_ok, b.enter(0));
    ASSERT_EQ(oz_ok, a.update());
    // At this point two textures are loaded, although there are three entries; the counts follow
    // images, not users.
    const ozDrawCounts loaded = ozDrawCounts::now();
    ASSERT_EQ(oz_ok, draw->pre_update());
    // The device is lost inside the frame, so the closing post_update is what notices it. It still
    // answers oz_ok after releasing the images.
    recorder.lose();
    ASSERT_EQ(oz_ok, draw->post_update());
    EXPECT_EQ(0, recorder.live_textures());
    EXPECT_EQ(start.texture, g_counters.texture_area.current());
    EXPECT_EQ(nullptr, bound_texture());
    // The entry counts outlive the images, because they tell the restore which textures to load
    // again.
    EXPECT_EQ(1, a.access_count());
    EXPECT_EQ(2, b.access_count());

    // Entered while the device is away: it is loaded on the new device.
    write_image("c.png", 2, 2);
    ozTexture c("@c", 2, "c.png");
    ASSERT_EQ(oz_ok, c.enter(0));
    // The entry is counted although nothing can be loaded yet, so its owner needn't enter again
    // later.
    EXPECT_FALSE(c.is_loaded());

    recorder.regain();
    ASSERT_EQ(oz_active, draw->try_restore());
    // The restore loads a, b and c once each, whatever their entry counts: b has two entries and
    // one image.
    EXPECT_EQ(3, recorder.live_textures());
    EXPECT_EQ(loaded.texture + 1, g_counters.texture_area.current());
    EXPECT_EQ(1, a.access_count());
    EXPECT_EQ(2, b.access_count());
    ASSERT_EQ(oz_ok, c.update());
    EXPECT_EQ(c.device_texture(), g_canvas.device()->bound_texture(0));
    a.leave();
    b.leave();
    b.leave();
    c.leave();
    EXPECT_EQ(start, ozDrawCounts::now());
    // The whole loss and return must also have kept to the recording device's own rules of use.
    EXPECT_TRUE(recorder.violations().empty());
}

TEST_F(Textures, DestroyedWhileEnteredReleasesItsImage) {
    write_image("a.png", 4, 4);
    make();
    {
        ozTexture a("@a", 4, "a.png");
        ASSERT_EQ(oz_ok, a.enter(0));
    }
    // The destructor gives back the image even though leave was never called.
    EXPECT_EQ(0, recorder.live_textures());
    EXPECT_EQ(start, ozDrawCounts::now());
}

}  // namespace
