// The sound table, the audio file and the play rules, on the silent sound
// layer with manual clocks.
#include "audio/ozAudio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "foundation/ozGlobal.h"
#include "platform/test/ozSysTestAudio.h"
#include "support/ozTestSound.h"
#include "support/ozTestSupport.h"

namespace {

namespace ts = oz_test_sound;

// A data directory with sound files, the silent layer, both clocks and the
// log; the game's audio is made from an audio file text.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        g_controll.options.audio = oz_on;
        g_controll.frame_stamp = 5000;
        dir.write("data/public/snd/short.wav", ts::wav(100));   // 100 ms
        dir.write("data/public/snd/long.wav", ts::wav(400));    // 400 ms
        dir.write("data/public/snd/loop.wav", ts::wav(250));    // 250 ms
        dir.write("data/public/snd/intro.wav", ts::wav(300));   // 300 ms
    }
    ~AudioTest() override {
        audio.reset();
        g_audio.clear();
        g_controll.options.audio = oz_on;
    }
    // Reads the audio file and binds the material to it.
    ozAudio& make(const std::string& text) {
        audio.reset();
        dir.write("data/public/audio.txt", text);
        audio = std::make_unique<ozAudio>("", "audio.txt");
        EXPECT_EQ(g_audio.setup(audio.get()), oz_ok);
        return *audio;
    }
    ozResult play(int32_t kind, int32_t restart = 1) { return g_audio.play(restart, kind); }
    // Moves both clocks: the frame clock and the layer's.
    void advance(uint32_t ms) {
        g_controll.frame_stamp += ms;
        clock.advance(ms);
    }
    std::vector<std::string> plays() { return layer.calls_starting("play "); }
    ozSound* bound(int32_t kind) { return g_audio.binding(kind); }
    // The log written since the mark (a size of the log text).
    std::string since(size_t mark) { return log.text().substr(mark); }

    ozTestDirectory dir;
    ozTestLog log;
    ozTestClock clock;
    ozSysTestAudio layer;
    std::unique_ptr<ozAudio> audio;
};

const char kKinds[] =
    "path:\tsnd\\\n"
    "sound_array:\t6\n"
    "\t@brust-short short.wav\t@none @other\t1 0.5\n"
    "\t@brust-long long.wav\t@none @other\t2 0.001\n"
    "\t@fire-open @none\tloop.wav @gun\t1 3600\n"
    "\t@A/B-on intro.wav\tloop.wav @engine\t1 10\n"
    "\t@BGM0 intro.wav\tloop.wav @BGM\t0 1\n"
    "\t@missile short.wav\t@none @missile\t0 0.2\n";

// The kinds of kKinds.
constexpr int32_t kShort = 0, kLong = 2, kFire = 5, kBurner = 3, kMusic = 15, kMissile = 10;

TEST(AudioKinds, TheTableHoldsEveryKindInItsRow) {
    const ozKeyword rows[oz_audio_kind_rows] = {
        {24, "@undefine"},     {3, "@A/B-on"},       {4, "@A/B-off"},         {5, "@fire-open"},
        {6, "@fire-close"},    {7, "@fire-empty"},   {10, "@missile"},        {9, "@missile-empty"},
        {8, "@missile-unlock"}, {11, "@missile-alarm"}, {12, "@missile-clear"}, {0, "@brust-short"},
        {1, "@brust-middle"},  {2, "@brust-long"},   {13, "@focus"},          {14, "@click"},
        {15, "@BGM0"},         {16, "@BGM1"},        {17, "@BGM2"},           {18, "@BGM3"},
        {19, "@BGM4"},         {20, "@BGM5"},        {21, "@BGM6"},           {22, "@BGM7"},
    };
    const ozKeyword* table = init_sound_table();
    ASSERT_NE(table, nullptr);
    for (int row = 0; row < oz_audio_kind_rows; ++row) {
        EXPECT_EQ(table[row].value, rows[row].value) << row;
        EXPECT_STREQ(table[row].name, rows[row].name) << row;
        EXPECT_EQ(audio_kind_value(rows[row].name), rows[row].value) << rows[row].name;
        EXPECT_STREQ(audio_kind_name(rows[row].value), rows[row].name) << rows[row].value;
    }
    // What the table does not hold.
    EXPECT_EQ(audio_kind_value("@missile-lock"), oz_audio_kind_none);
    EXPECT_STREQ(audio_kind_name(23), "@undefine");
    EXPECT_STREQ(audio_kind_name(-1), "@undefine");
}

TEST_F(AudioTest, AudioFileRoundTrip) {
    // Every kind in one table, written with the table's own formats.
    ozSoundArray formats;
    std::string text = "path:\tsnd\\\n";
    char line[256];
    ASSERT_EQ(print_fields(line, sizeof line, formats.format(0), 23), oz_ok);
    text += std::string(line) + "\n";
    const char* channels[] = {"@BGM", "@engine", "@gun", "@missile", "@alart", "@other", "@enjine"};
    for (int32_t kind = 0; kind < oz_audio_kinds; ++kind) {
        const char* prelude = kind % 3 == 0 ? "@none" : "short.sgt";
        const char* principal = kind % 2 == 0 ? "loop.wav" : "@none";
        ASSERT_EQ(print_fields(line, sizeof line, formats.format(1), audio_kind_name(kind), prelude, principal,
                               channels[kind % 7], kind - 5, 0.25f * float(kind)),
                  oz_ok);
        text += std::string(line) + "\n";
    }
    ozAudio& a = make(text);
    EXPECT_EQ(a.load_answer(), oz_ok);
    EXPECT_TRUE(a.is_set_up());
    ASSERT_EQ(a.sounds().count(), 23);
    for (int32_t kind = 0; kind < oz_audio_kinds; ++kind) {
        ozSound* sound = bound(kind);
        ASSERT_NE(sound, nullptr) << kind;
        EXPECT_EQ(sound, a.sounds().at(kind));
        EXPECT_EQ(sound->kind(), kind);
        EXPECT_STREQ(sound->name(), audio_kind_name(kind));
        // A misspelt channel is the "@other" channel.
        int channel = kind % 7 == 6 ? oz_channel_other : kind % 7;
        EXPECT_EQ(sound->channel(), &a.channel_at(channel)) << kind;
        EXPECT_EQ(sound->prelude().is_loaded(), kind % 3 != 0) << kind;
        EXPECT_EQ(sound->principal().is_loaded(), kind % 2 == 0) << kind;
        EXPECT_EQ(sound->priority(), kind - 5);
        EXPECT_EQ(sound->hold(), uint32_t(256 * kind)) << kind;
    }
    // The ".sgt" name was read as the WAV of its stem, found under the public root.
    EXPECT_STREQ(bound(1)->prelude().segment()->name().c_str(), "data\\public\\snd\\short.wav");
    EXPECT_EQ(a.find_sound("@BGM7"), bound(22));
    EXPECT_EQ(a.find_sound("@undefine"), nullptr);
}

TEST_F(AudioTest, HoldSecondsBecomeFrameClockMilliseconds) {
    make(kKinds);
    EXPECT_EQ(bound(kShort)->hold(), 512u);  // 0.5 s
    EXPECT_EQ(bound(kLong)->hold(), 1u);     // 0.001 s
    EXPECT_EQ(bound(kFire)->hold(), 3600u * 1024u);
}

TEST_F(AudioTest, FilesAreFoundThroughTheRootsAndTheLatestPath) {
    dir.write("data/private/snd/short.wav", ts::wav(50));
    dir.write("data/protected/other/long.wav", ts::wav(70));
    ozTestDevelop develop;
    ozTestDialog dialog;
    const int reports = report_count();
    ozAudio& a = make(
        "path:\tsnd\\\n"
        "sound_array:\t2\n"
        "\t@brust-short short.wav\tgone.wav @other\t0 0\n"
        "\t@brust-long long.wav\t@none @other\t0 0\n");
    EXPECT_EQ(a.load_answer(), oz_ok);
    ozSound* s = a.find_sound("@brust-short");
    EXPECT_EQ(s->prelude().segment()->length_ms(), 50u);  // the private file comes first
    EXPECT_FALSE(s->principal().is_loaded());               // found nowhere: no segment
    // Without a report, even in development mode: only a log line says so,
    // with where the file was named.
    EXPECT_TRUE(log.has("ファイルdata\\public\\audio.txt(3):ファイル(snd\\gone.wav)が見つかりません")) << log.text();
    EXPECT_EQ(report_count(), reports);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_EQ(a.find_sound("@brust-long")->prelude().segment()->length_ms(), 400u);

    // A later path line holds for the tables after it.
    ozAudio& b = make(
        "path:\tsnd\\\n"
        "sound_array:\t1\n"
        "\t@brust-short long.wav\t@none @other\t0 0\n"
        "path:\tother\\\n"
        "sound_array:\t1\n"
        "\t@click long.sgt\t@none @other\t0 0\n");
    EXPECT_EQ(b.find_sound("@click")->prelude().segment()->length_ms(), 70u);
}

TEST_F(AudioTest, BadAudioFiles) {
    struct Case {
        const char* what;
        std::string text;
        bool set_up;
        int32_t sounds;       // the table's count
        int32_t bound_kinds;  // kinds the material binds
        const char* report;   // a text of the report, or none
        ozResult answer;      // of the read
    } cases[] = {
        // A game left silent by its audio file says so, naming the file.
        {"no table", "path:\tsnd\\\n# nothing else\n", false, 0, 0,
         "audioファイル(data\\public\\audio.txt)にsound_array:の表がありません", oz_ok},
        {"a table of none", "sound_array:\t0\n", true, 0, 0, "sound_array:の表がありません", oz_ok},
        // Passed over, and said with its line (then the game is silent).
        {"a header without a number", "sound_array:\tmany\n\t@click short.wav\t@none @other\t0 0\n", true, 0, 0,
         "ファイルdata\\public\\audio.txt(1):配列の見出しの書式異常:sound_array:\tmany", oz_ok},
        {"text after the count", "path:\tsnd\\\nsound_array:\t1 zz\n\t@click short.wav\t@none @other\t0 0\n", true,
         1, 1, "ファイルdata\\public\\audio.txt(2):sound_array:の行の値の後に読めない文字列(zz)があります", oz_ok},
        {"a row of five fields",
         "path:\tsnd\\\nsound_array:\t3\n\t@click short.wav\t@none @other\t0 0\n\t@focus short.wav\t@none @other\t0\n"
         "\t@brust-short short.wav\t@none @other\t0 0\n",
         true, 3, 1, "ファイルdata\\public\\audio.txt(4):sound_array:引数の数(5)の誤り", oz_ng},
        {"an unknown kind",
         "path:\tsnd\\\nsound_array:\t2\n\t@boom short.wav\t@none @other\t0 0\n\t@click short.wav\t@none @other\t0 0\n",
         true, 2, 0, "予期しない文字列(@boom)", oz_ng},
        {"the default keyword", "sound_array:\t1\n\t@undefine @none\t@none @other\t0 0\n", true, 1, 0,
         "予期しない文字列(@undefine)", oz_ng},
        {"a file name longer than 63 bytes",
         "sound_array:\t1\n\t@click " + std::string(64, 'x') + ".wav\t@none @other\t0 0\n", true, 1, 0,
         "sound_array:引数の数", oz_ng},
        // What a table cut short holds is played; the cut is said.
        {"fewer rows than the count", "path:\tsnd\\\nsound_array:\t3\n\t@click short.wav\t@none @other\t0 0\n", true,
         3, 1, "audioファイル(data\\public\\audio.txt(2))のsound_array:は3行のはずが1行で終わっています", oz_ok},
        {"a row cut inside", "path:\tsnd\\\nsound_array:\t3\n\t@click short.wav\t@none @other\t0 0\n\t@focus sho",
         true, 3, 1, "ファイルdata\\public\\audio.txt(4):sound_array:引数の数(2)の誤り", oz_ng},
        {"a second table longer than the first",
         "path:\tsnd\\\nsound_array:\t1\n\t@click short.wav\t@none @other\t0 0\nsound_array:\t2\n"
         "\t@focus short.wav\t@none @other\t0 0\n\t@brust-short short.wav\t@none @other\t0 0\n",
         true, 1, 1, nullptr, oz_ng},
    };
    for (const Case& c : cases) {
        const size_t mark = log.text().size();
        ozAudio& a = make(c.text);
        EXPECT_EQ(a.is_set_up(), c.set_up) << c.what;
        EXPECT_EQ(a.sounds().count(), c.sounds) << c.what;
        int bound_kinds = 0;
        for (int32_t k = 0; k < oz_audio_kinds; ++k) bound_kinds += bound(k) != nullptr;
        EXPECT_EQ(bound_kinds, c.bound_kinds) << c.what;
        if (c.report) {
            EXPECT_NE(since(mark).find(c.report), std::string::npos) << c.what << "\n" << since(mark);
        }
        EXPECT_EQ(a.load_answer(), c.answer) << c.what;
        // Whatever was read, every kind plays or answers without a crash.
        for (int32_t k = 0; k < oz_audio_kinds; ++k) {
            ozResult r = play(k);
            EXPECT_TRUE(r == oz_ok || r == oz_unknown) << c.what << " " << k;
        }
        audio.reset();
    }
    // The second table's rows were read over the first table's sounds.
    make(cases[10].text);
    EXPECT_STREQ(audio->sounds().at(0)->name(), "@focus");
    EXPECT_EQ(audio->load_answer(), oz_ng);
}

TEST_F(AudioTest, AHeaderCountBeyondTheFileCostsOnlyTheRowsThereAre) {
    const std::string row = "\t@click short.wav\t@none @other\t0 0\n";
    // The bytes of the table block a count takes, over what the process
    // held before.
    auto table_bytes = [&](const std::string& text) {
        audio.reset();
        const int32_t before = g_array_counter.bytes();
        make(text);
        return g_array_counter.bytes() - before;
    };
    const int32_t one = table_bytes("path:\tsnd\\\nsound_array:\t1\n" + row);
    ASSERT_GT(one, 0);
    EXPECT_EQ(one, table_bytes("path:\tsnd\\\nsound_array:\t10000000\n" + row));
    EXPECT_EQ(audio->sounds().count(), 1);
    EXPECT_STREQ(audio->sounds().at(0)->name(), "@click");
    EXPECT_EQ(audio->load_answer(), oz_ok);
    // Two rows under a count of 99999: a table of two.
    EXPECT_EQ(2 * one, table_bytes("path:\tsnd\\\nsound_array:\t99999\n" + row + row));
    EXPECT_EQ(audio->sounds().count(), 2);
    // A header at the end of the file makes no table.
    EXPECT_EQ(0, table_bytes("sound_array:\t10000000\n"));
    EXPECT_EQ(audio->sounds().count(), 0);
    EXPECT_TRUE(audio->is_set_up());
}

TEST_F(AudioTest, BrokenSoundFilesLeaveOnlyTheirSegmentsSilent) {
    dir.write("data/public/snd/noise.wav", "not a sound at all");
    ozAudio& a = make(
        "path:\tsnd\\\n"
        "sound_array:\t2\n"
        "\t@A/B-on noise.wav\tloop.wav @engine\t0 0\n"
        "\t@click short.wav\t@none @other\t0 0\n");
    EXPECT_TRUE(log.has("prelude(data\\public\\snd\\noise.wav)のロードに失敗∵not a WAV or OGG file"));
    EXPECT_EQ(a.load_answer(), oz_ng);
    ozSound* burner = bound(kBurner);
    ASSERT_NE(burner, nullptr);
    EXPECT_FALSE(burner->prelude().is_loaded());
    EXPECT_TRUE(burner->principal().is_loaded());
    EXPECT_NE(bound(14), nullptr);  // the rows after it are read
    EXPECT_EQ(play(kBurner), oz_ok);
    EXPECT_EQ(plays(), (std::vector<std::string>{"play 1 data\\public\\snd\\loop.wav at_once"}));
}

TEST_F(AudioTest, AMissingAudioFileOrNoSoundLayer) {
    audio = std::make_unique<ozAudio>("", "absent.txt");
    EXPECT_EQ(audio->load_answer(), oz_ng);
    EXPECT_EQ(g_audio.setup(audio.get()), oz_ok);
    EXPECT_EQ(play(kMusic), oz_unknown);

    layer.fail_setup = true;
    ozAudio& a = make(kKinds);
    EXPECT_EQ(a.load_answer(), oz_ng);
    EXPECT_FALSE(a.is_set_up());
    EXPECT_EQ(play(kMusic), oz_unknown);

    // Without a device the sounds are read and played silently.
    layer.fail_setup = false;
    layer.missing_device = "no sound device: none here";
    make(kKinds);
    EXPECT_TRUE(log.has("no sound device: none here"));
    EXPECT_EQ(play(kMusic), oz_ok);
    EXPECT_EQ(g_audio.setup(nullptr), oz_ng);
}

TEST_F(AudioTest, PreludeThenEndlessPrincipal) {
    make(kKinds);
    layer.calls.clear();
    EXPECT_EQ(play(kMusic), oz_ok);
    EXPECT_EQ(layer.calls, (std::vector<std::string>{
                               "download 0 data\\public\\snd\\intro.wav", "repeats data\\public\\snd\\intro.wav 0",
                               "play 0 data\\public\\snd\\intro.wav at_once", "download 0 data\\public\\snd\\loop.wav",
                               "repeats data\\public\\snd\\loop.wav forever",
                               "play 0 data\\public\\snd\\loop.wav queued"}));
    EXPECT_TRUE(log.has("ozSound::play(@BGM0)"));
    ozSound* music = bound(kMusic);
    // The prelude plays 300 ms; the loop goes on behind it.
    advance(299);
    EXPECT_TRUE(music->is_playing());
    advance(1);
    EXPECT_FALSE(music->is_playing());
    advance(100000);
    EXPECT_TRUE(music->principal().is_playing());

    // Only a principal: it starts at once.
    layer.calls.clear();
    EXPECT_EQ(play(kFire), oz_ok);
    EXPECT_EQ(plays(), (std::vector<std::string>{"play 2 data\\public\\snd\\loop.wav at_once"}));
    EXPECT_TRUE(layer.has("repeats data\\public\\snd\\loop.wav forever"));
    EXPECT_TRUE(bound(kFire)->principal().is_playing());
    EXPECT_FALSE(bound(kFire)->is_playing());  // no prelude: never counts as playing
}

TEST_F(AudioTest, SoundOptionOffUpdatesTheChannelAndPlaysNothing) {
    make(kKinds);
    g_controll.options.audio = oz_off;
    const int32_t downloads = g_counters.audio_data.current();
    EXPECT_EQ(play(kMusic), oz_ok);
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(g_counters.audio_data.current(), downloads + 2);
    ozPerformer& bgm = audio->channel("@BGM");
    EXPECT_EQ(bgm.current(), bound(kMusic));
    EXPECT_EQ(bgm.hold_until(), 5000u + 1024u);
    EXPECT_FALSE(bound(kMusic)->is_playing());
    // The downloads are given back when the audio goes.
    audio.reset();
    EXPECT_EQ(g_counters.audio_data.current(), downloads);
}

TEST_F(AudioTest, HoldTimeAndRestart) {
    make(kKinds);
    ASSERT_EQ(play(kShort), oz_ok);  // hold 512 ms
    advance(511);
    EXPECT_EQ(play(kShort), oz_ok);
    EXPECT_EQ(plays().size(), 1u);  // within its hold: left playing
    EXPECT_FALSE(layer.has("stop "));
    advance(1);
    EXPECT_EQ(play(kShort), oz_ok);
    EXPECT_EQ(plays().size(), 2u);  // after it: stopped and started again
    EXPECT_TRUE(layer.has("stop 5 data\\public\\snd\\short.wav"));

    // restart 0 leaves a playing prelude alone...
    layer.calls.clear();
    EXPECT_EQ(play(kShort, 0), oz_ok);
    EXPECT_TRUE(plays().empty());
    // ...but a sound without a prelude always goes on to its channel, where
    // the hold time decides.
    EXPECT_EQ(play(kFire, 0), oz_ok);
    EXPECT_EQ(plays().size(), 1u);
    advance(1000);
    EXPECT_EQ(play(kFire, 0), oz_ok);
    EXPECT_EQ(plays().size(), 1u);
    EXPECT_EQ(play(kFire, 0), oz_ok);
    EXPECT_EQ(plays().size(), 1u);
}

TEST_F(AudioTest, Priorities) {
    make(kKinds);
    // Priority 1 does not interrupt priority 2 while its prelude plays.
    play(kLong);  // priority 2, 400 ms
    advance(10);
    play(kShort);  // priority 1
    EXPECT_EQ(audio->channel("@other").current(), bound(kLong));
    // Once that prelude has ended, it does.
    advance(390);
    play(kShort);
    EXPECT_EQ(audio->channel("@other").current(), bound(kShort));
    // Priority 2 interrupts priority 1, and equal priority interrupts too.
    advance(1);
    play(kLong);
    EXPECT_EQ(audio->channel("@other").current(), bound(kLong));
    advance(1);
    play(kLong);
    EXPECT_TRUE(bound(kLong)->is_playing());
    // restart 0 asks about the sound itself, not about another one that
    // plays on its channel: the higher priority still comes through.
    play(kShort);
    advance(600);
    play(kShort);  // short is current and playing
    EXPECT_EQ(play(kLong, 0), oz_ok);
    EXPECT_EQ(audio->channel("@other").current(), bound(kLong));

    // A priority-2 sound without a prelude can be interrupted at once.
    ozAudio& a = make(
        "path:\tsnd\\\nsound_array:\t2\n\t@fire-open @none\tloop.wav @gun\t2 100\n"
        "\t@fire-close short.wav\t@none @gun\t1 0\n");
    play(kFire);
    play(6);
    EXPECT_EQ(a.channel("@gun").current(), bound(6));
}

TEST_F(AudioTest, KindsOutsideTheTableAndStopping) {
    make(kKinds);
    for (int32_t kind : {23, -1}) {
        const size_t mark = log.text().size();
        EXPECT_EQ(play(kind), oz_ng);
        EXPECT_NE(since(mark).find("異常なaudio種別(" + std::to_string(kind) + ")"), std::string::npos);
    }
    EXPECT_EQ(play(7), oz_unknown);  // "@fire-empty" has no row

    play(kMusic);
    play(kFire);
    play(kBurner);
    play(kMissile);
    EXPECT_EQ(g_audio.stop_loops(), oz_ok);
    EXPECT_EQ(audio->channel("@BGM").current(), bound(kMusic));
    EXPECT_EQ(audio->channel("@missile").current(), bound(kMissile));
    EXPECT_EQ(audio->channel("@gun").current(), nullptr);
    EXPECT_EQ(audio->channel("@engine").current(), nullptr);
    EXPECT_TRUE(bound(kMusic)->principal().is_playing() || bound(kMusic)->prelude().is_playing());
    EXPECT_FALSE(bound(kFire)->principal().is_playing());

    EXPECT_EQ(g_audio.stop_all(), oz_ok);
    for (int c = 0; c < oz_audio_channels; ++c) EXPECT_EQ(audio->channel_at(c).current(), nullptr);
    EXPECT_FALSE(bound(kMusic)->principal().is_playing());
    EXPECT_EQ(g_audio.stop_channel(0), oz_ok);
    EXPECT_EQ(g_audio.stop_channel(6), oz_ng);
    EXPECT_EQ(g_audio.kind_of("@BGM7"), 22);
    EXPECT_EQ(g_audio.kind_of("@bgm7"), 24);
    EXPECT_TRUE(log.has("予期しない文字列(@bgm7)"));
}

TEST_F(AudioTest, TheMaterialForgetsAnAudioThatGoes) {
    make(kKinds);
    play(kMusic);
    audio.reset();
    EXPECT_EQ(g_audio.audio(), nullptr);
    EXPECT_EQ(play(kMusic), oz_unknown);
    EXPECT_EQ(g_audio.stop_all(), oz_unknown);
    EXPECT_TRUE(layer.has("close 0"));
    EXPECT_TRUE(layer.has("loader release"));
}

// The sample data set: every row's files are there and are sounds.
TEST(AudioDataSet, SampleAudioFileLoadsEverySound) {
    ozTestLog log;
    ozSysTestAudio layer;
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(OZ_TEST_DATA) / ".." / "..");
    {
        ozAudio audio("", "audio.txt");
        EXPECT_EQ(audio.load_answer(), oz_ok) << log.text();
        EXPECT_FALSE(layer.has("failed")) << log.text();
        ASSERT_GT(audio.sounds().count(), 0);
        for (int32_t i = 0; i < audio.sounds().count(); ++i) {
            ozSound* sound = audio.sounds().at(i);
            EXPECT_NE(sound->kind(), oz_audio_kind_none) << i;
            EXPECT_TRUE(sound->prelude().is_loaded() || sound->principal().is_loaded()) << sound->name();
        }
        EXPECT_EQ(g_audio.setup(&audio), oz_ok);
        // Every effect, the training's music (@BGM0 to @BGM2) and the music
        // of each mission kind, an intro and a loop (@BGM3 to @BGM6).
        for (int32_t kind = 0; kind <= 21; ++kind) EXPECT_NE(g_audio.binding(kind), nullptr) << kind;
        for (int32_t kind = 18; kind <= 21; ++kind) {
            ozSound* music = g_audio.binding(kind);
            ASSERT_NE(music, nullptr) << kind;
            EXPECT_TRUE(music->prelude().is_loaded() && music->principal().is_loaded()) << music->name();
        }
    }
    std::filesystem::current_path(saved);
    EXPECT_FALSE(log.has("見つかりません")) << log.text();
}

}  // namespace
