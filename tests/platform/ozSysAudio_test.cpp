// The sound layer without a device: file headers, the loader, and the
// timeline of a performance on the manual clock.
#include <gtest/gtest.h>

#include "support/ozTestSound.h"
#include "support/ozTestSupport.h"
#include "platform/test/ozSysTestAudio.h"

namespace {

using Start = ozSysPerformance::Start;
namespace ts = oz_test_sound;

// Builds a WAV file whose data chunk can lie about its size: data_bytes goes into the header,
// while data_present zero bytes really follow. With 0x7fffffff declared and 8000 present, 16-bit
// mono at 8000 Hz must give 8000 / 16000 s = 500 ms, so the length has to be cut to what the file
// holds.
std::string wav_with(const std::string& format_chunk, const std::string& extra, uint32_t data_bytes,
                     size_t data_present) {
    std::string out = "RIFF";
    // The RIFF size stays 0 even in the cases that must succeed, so the reader may not rely on it.
    ts::put32(out, 0);
    out += "WAVE";
    out += format_chunk;
    out += extra;
    out += "data";
    ts::put32(out, data_bytes);
    return out + std::string(data_present, '\0');
}

std::string format_chunk(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t align) {
    std::string out = "fmt ";
    // The body is 16 bytes: 2 + 2 + 4 + 4 + 2 + 2.
    ts::put32(out, 16);
    ts::put16(out, tag);
    ts::put16(out, channels);
    ts::put32(out, rate);
    // For a compressed tag this is no real byte rate. The length must then come from the fact
    // chunk, and without one the file is refused rather than guessed at from this field.
    ts::put32(out, rate * align);
    ts::put16(out, align);
    ts::put16(out, 16);
    return out;
}

TEST(SysAudioFile, LengthFromHeaders) {
    std::string fact = "fact";
    ts::put32(fact, 4);
    // 11025 frames at the 22050 Hz of the format chunk make 500 ms.
    ts::put32(fact, 11025);  // frames of a compressed stream
    std::string odd_chunk = "LIST";
    // The size says 3 though 4 bytes follow. A reader that skips only 3 lands on the pad byte and
    // misses the data chunk.
    ts::put32(odd_chunk, 3);
    odd_chunk += std::string("abc") + '\0';  // padded to an even size
    std::string opus_head = "OpusHead";
    opus_head += char(1);
    opus_head += char(2);
    ts::put16(opus_head, 312);
    // The input rate is there to mislead: Opus positions count at 48 kHz whatever it says.
    ts::put32(opus_head, 44100);
    ts::put16(opus_head, 0);
    opus_head += char(0);
    opus_head += std::string(4, '\0');
    // The last position is 48312; less the pre-skip of 312 that is 48000 samples at 48 kHz, or
    // 1000 ms. Dividing by 44100 would give 1088.
    std::string opus = ts::ogg_page(5, 0, 0, opus_head, 2) + ts::ogg_page(5, 1, 48000 + 312, "zz", 4);
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        uint32_t ms;
    } cases[] = {
        {"mono PCM", ts::wav(250), true, 250},
        {"stereo PCM at 44.1 kHz", ts::wav(1000, 44100, 2), true, 1000},
        {"chunk of odd size before the data", wav_with(format_chunk(1, 1, 8000, 2), odd_chunk, 16000, 16000), true,
         1000},
        {"data chunk longer than the file", wav_with(format_chunk(1, 1, 8000, 2), "", 0x7fffffff, 8000), true, 500},
        {"compressed with a sample count", wav_with(format_chunk(2, 1, 22050, 256), fact, 4096, 4096), true, 500},
        {"compressed without a sample count", wav_with(format_chunk(2, 1, 22050, 256), "", 4096, 4096), false, 0},
        {"zero rate", wav_with(format_chunk(1, 1, 0, 2), "", 100, 100), false, 0},
        {"no format chunk", wav_with("", "", 100, 100), false, 0},
        {"RIFF that is not WAVE", std::string("RIFF\x04\0\0\0AVI LIST", 16), false, 0},
        {"OGG Vorbis", ts::ogg_vorbis(3 * 44100, 44100), true, 3000},
        {"OGG Opus minus its pre-skip", opus, true, 1000},
        {"OGG of another codec", ts::ogg_page(1, 0, 0, "\x80theora-and-more-bytes", 2), false, 0},
        {"OGG cut inside its first page", ts::ogg_vorbis(8000, 8000).substr(0, 40), false, 0},
        {"text", "path:\tsound\\\n", false, 0},
        {"empty", "", false, 0},
    };
    ozTestDirectory dir;
    for (const Case& c : cases) {
        // Each case overwrites the same name, so a length remembered by name would show up as a
        // wrong result.
        dir.write("sound.bin", c.bytes);
        // No case expects 12345, so a success that leaves the length unwritten fails the
        // comparison below.
        uint32_t ms = 12345;
        std::string error;
        bool ok = ozSysAudio::read_length("sound.bin", &ms, &error);
        EXPECT_EQ(ok, c.ok) << c.what << ": " << error;
        if (c.ok)
            EXPECT_EQ(ms, c.ms) << c.what;
        else
            EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(ozSysAudio::read_length("missing.wav", nullptr, &error));
    EXPECT_FALSE(error.empty());
}

TEST(SysAudioLoader, FindsFilesCachesAndRefusesBadOnes) {
    ozTestDirectory dir;
    ozSysTestAudio audio;
    // The two files differ in length, 1000 ms against 300, so the length tells which one was
    // loaded.
    dir.write("snd/both.ogg", ts::ogg_vorbis(22050, 22050));
    dir.write("snd/both.wav", ts::wav(300));
    // The upper-case extension on disk must still be found from the lower-case candidate name.
    dir.write("snd/only.WAV", ts::wav(200));
    dir.write("snd/noise.wav", "this is no sound");

    // The .sgt extension is replaced whatever its case, and the directory part keeps its
    // backslashes. A name that already ends in .wav is its own only candidate.
    EXPECT_EQ(ozSysAudio::candidate_files("a\\b.SGT"), (std::vector<std::string>{"a\\b.ogg", "a\\b.wav"}));
    EXPECT_EQ(ozSysAudio::candidate_files("b.wav"), (std::vector<std::string>{"b.wav"}));

    std::string note = "unset";
    auto loader = audio.create_loader(&note);
    ASSERT_TRUE(loader);
    EXPECT_EQ(note, "");

    std::string error;
    ozSysSegment* both = loader->load("snd\\both.sgt", &error);
    ASSERT_TRUE(both) << error;
    EXPECT_EQ(both->length_ms(), 1000u);  // the OGG comes before the WAV
    ozSysSegment* only = loader->load("snd\\only.sgt", &error);
    ASSERT_TRUE(only) << error;
    EXPECT_EQ(only->length_ms(), 200u);
    // The cache goes by the file found, not the name asked for: both.sgt and both.ogg lead to the
    // same segment.
    EXPECT_EQ(loader->load("snd\\both.ogg", &error), both);  // one segment per file
    EXPECT_EQ(loader->size(), 2u);

    // Cleared so that text left from an earlier call cannot satisfy the check.
    error.clear();
    EXPECT_EQ(loader->load("snd\\noise.wav", &error), nullptr);
    EXPECT_NE(error.find("not a WAV or OGG"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(loader->load("snd\\gone.sgt", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Failed loads leave no entry behind.
    EXPECT_EQ(loader->size(), 2u);
    EXPECT_TRUE(audio.has("load snd\\gone.sgt failed"));
}

// A performance on the manual clock with three segments of known lengths.
class SysAudioTimeline : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("a.wav", ts::wav(100));
        dir.write("b.wav", ts::wav(300));
        dir.write("none.wav", ts::wav(0));
        loader = audio.create_loader(nullptr);
        a = loader->load("a.wav", nullptr);
        b = loader->load("b.wav", nullptr);
        none = loader->load("none.wav", nullptr);
        // A fatal failure here keeps the test body from running with null segments.
        ASSERT_TRUE(a && b && none);
        performance = audio.create_performance();
    }
    // What sounds at the clock's time: "a", "b" or "-".
    std::string now() {
        // a is asked first, so if both sounded at once only "a" would be reported.
        if (performance->is_playing(*a)) return "a";
        if (performance->is_playing(*b)) return "b";
        return "-";
    }
    // What sounds at each of the times, moving the clock forward.
    std::string at(std::initializer_list<uint32_t> offsets) {
        std::string seen;
        // The base is read once: offsets count from the call, not from each other. The clock stays
        // at the last offset, where the next call begins.
        uint32_t base = clock.now_ms();
        for (uint32_t t : offsets) {
            clock.set(base + t);
            seen += now();
        }
        return seen;
    }
    // Members are destroyed in reverse order, so the performance goes before the loader that its
    // segments came from, and both go before the audio layer and the clock.
    ozTestDirectory dir;
    // 256 ms before the wrap, so in the first test b, sounding from 100 to 700 ms, plays across
    // it.
    ozTestClock clock{0xffffff00u};  // the clock wraps during the tests
    ozSysTestAudio audio;
    std::unique_ptr<ozSysAudioLoader> loader;
    ozSysSegment* a = nullptr;
    ozSysSegment* b = nullptr;
    ozSysSegment* none = nullptr;
    std::unique_ptr<ozSysPerformance> performance;
};

TEST_F(SysAudioTimeline, QueuedSegmentFollowsWithoutGap) {
    performance->play(*a, Start::at_once);
    // Repeats count the extra plays: 1 means 2 x 300 ms, and b ends at 100 + 600 = 700. The end
    // itself is already silent.
    b->set_repeats(1);
    performance->play(*b, Start::queued);
    // a for 100 ms, then b twice for 600 ms, then silence.
    EXPECT_EQ(at({0, 99, 100, 699, 700}), "aabb-");
}

TEST_F(SysAudioTimeline, RepeatsAndEndlessLoops) {
    a->set_repeats(2);
    performance->play(*a, Start::at_once);
    EXPECT_EQ(at({0, 299, 300}), "aa-");
    a->set_repeats(oz_sys_repeat_forever);
    performance->play(*a, Start::at_once);
    performance->play(*b, Start::queued);  // waits behind a loop forever
    EXPECT_EQ(at({0, 100000, 200000}), "aaa");
    // The repeats are taken when the segment starts: changing them later
    // leaves the loop running.
    a->set_repeats(0);
    EXPECT_EQ(at({0, 1000}), "aa");
}

TEST_F(SysAudioTimeline, PlayAtOnceReplacesAndStopsMoveTheQueueOn) {
    performance->play(*a, Start::at_once);
    performance->play(*b, Start::at_once);
    EXPECT_EQ(at({0, 299, 300}), "bb-");

    // Stopping the sounding segment starts the next one at once.
    performance->play(*a, Start::at_once);
    performance->play(*b, Start::queued);
    clock.advance(50);
    // 50 ms of a are left. Had b kept its planned start, the first sample below would be "-".
    performance->stop(*a);
    EXPECT_EQ(at({0, 299, 300}), "bb-");

    // Stopping one that waits leaves the sounding one alone.
    performance->play(*a, Start::at_once);
    performance->play(*b, Start::queued);
    performance->stop(*b);
    EXPECT_EQ(at({0, 99, 100}), "aa-");

    performance->play(*a, Start::at_once);
    performance->play(*b, Start::queued);
    performance->stop_all();
    // 150 ms falls where the queued b would have sounded, so silence there shows that the queue
    // was emptied too.
    EXPECT_EQ(at({0, 150}), "--");
}

TEST_F(SysAudioTimeline, EmptySegmentsAndClosedPerformances) {
    // A segment of no length must end at once even when it repeats forever; otherwise it would
    // hold up the queue for good.
    none->set_repeats(oz_sys_repeat_forever);
    performance->play(*none, Start::at_once);
    EXPECT_FALSE(performance->is_playing(*none));
    performance->play(*a, Start::queued);
    EXPECT_EQ(at({0, 100}), "a-");

    performance->play(*b, Start::at_once);
    performance->close();
    EXPECT_EQ(now(), "-");
    // Playing on a closed performance is ignored.
    performance->play(*a, Start::at_once);
    EXPECT_EQ(now(), "-");
    EXPECT_TRUE(performance->is_closed());
}

TEST_F(SysAudioTimeline, ActionsAreRecordedInOrder) {
    // Drops what SetUp recorded, since the whole list is compared below.
    audio.calls.clear();
    performance->download(*a);
    a->set_repeats(0);
    performance->play(*a, Start::at_once);
    performance->download(*b);
    b->set_repeats(oz_sys_repeat_forever);
    performance->play(*b, Start::queued);
    // A query leaves no record, so the expected list has no entry for it.
    performance->is_playing(*a);
    performance->stop(*a);
    performance->stop_all();
    performance->unload(*a);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{
                               "download 0 a.wav", "repeats a.wav 0", "play 0 a.wav at_once", "download 0 b.wav",
                               "repeats b.wav forever", "play 0 b.wav queued", "stop 0 a.wav", "stop_all 0",
                               "unload 0 a.wav"}));
}

TEST(SysAudioLayer, PerformancesAreNumberedAndFailuresAreReported) {
    ozSysTestAudio audio;
    {
        auto p0 = audio.create_performance();
        auto p1 = audio.create_performance();
        EXPECT_EQ(p0->number(), 0);
        EXPECT_EQ(p1->number(), 1);
    }
    // Both earlier performances are gone by now, so the number 0 is given out again.
    EXPECT_EQ(audio.create_performance()->number(), 0);  // numbering starts again

    audio.missing_device = "no sound device: none here";
    std::string note;
    // Without a device there is still a loader, a silent one, and the note carries the reason.
    EXPECT_TRUE(audio.create_loader(&note));
    EXPECT_EQ(note, "no sound device: none here");
    EXPECT_TRUE(audio.has("loader create silent: no sound device"));

    audio.fail_setup = true;
    // A failed setup, unlike a missing device, gives no loader at all.
    EXPECT_FALSE(audio.create_loader(&note));
    EXPECT_FALSE(note.empty());
}

}  // namespace
