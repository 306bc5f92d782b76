// The SDL_mixer layer on SDL's silent "dummy" device: it opens, decodes, and
// plays a queue in real time, checked in states that no machine's speed can
// change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/ozTestSound.h"
#include "support/ozTestSupport.h"
#include "platform/ozSysAudio.h"

namespace {

using Start = ozSysPerformance::Start;

// Waits until the condition holds (five minutes at most, a limit that only
// a hang meets however loaded the machine).
template <class F>
bool eventually(F condition) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The layer on the dummy device, a loader open, in a scratch folder.
struct SysAudioSdl : ::testing::Test {
    ozTestDirectory dir;
    ozSysAudio& audio = ozSysAudio::current();
    std::unique_ptr<ozSysAudioLoader> loader;
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string note = "unset";
        loader = audio.create_loader(&note);
        ASSERT_TRUE(loader);
        EXPECT_EQ(note, "") << "the dummy device did not open";
    }
};

TEST_F(SysAudioSdl, PlaysAQueueOnTheDummyDevice) {
    dir.write("first.wav", oz_test_sound::wav(150));
    dir.write("second.wav", oz_test_sound::wav(1000, 44100, 2));
    dir.write("broken.wav", "RIFF....WAVEnothing");

    std::string error;
    ozSysSegment* first = loader->load("first.sgt", &error);
    ASSERT_TRUE(first) << error;
    EXPECT_NEAR(double(first->length_ms()), 150.0, 1.0);
    ozSysSegment* second = loader->load("second.wav", &error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(loader->load("broken.wav", &error), nullptr);
    EXPECT_FALSE(error.empty());

    // Each state is checked where no length of time could change it: a
    // looping segment plays until it is stopped, and a segment's end is
    // waited for.
    auto performance = audio.create_performance();
    first->set_repeats(oz_sys_repeat_forever);
    second->set_repeats(oz_sys_repeat_forever);
    performance->play(*first, Start::at_once);
    performance->play(*second, Start::queued);
    EXPECT_TRUE(performance->is_playing(*first));
    EXPECT_FALSE(performance->is_playing(*second));  // behind a loop, it waits
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(performance->is_playing(*first));  // still looping after two lengths
    performance->stop(*first);
    EXPECT_FALSE(performance->is_playing(*first));
    EXPECT_TRUE(performance->is_playing(*second));  // the queue moved up
    performance->stop(*second);
    EXPECT_FALSE(performance->is_playing(*second));

    // Played once, the first ends by itself and the queued one takes over.
    first->set_repeats(0);
    performance->play(*first, Start::at_once);
    performance->play(*second, Start::queued);
    EXPECT_TRUE(eventually([&] { return !performance->is_playing(*first); }));
    EXPECT_TRUE(performance->is_playing(*second));
    // Played once, a segment ends by itself.
    second->set_repeats(0);
    performance->play(*second, Start::at_once);
    EXPECT_TRUE(eventually([&] { return !performance->is_playing(*second); }));
    performance->close();
}

// Where the engine's clock does not run by itself (the virtual clock of a
// headless replay, here a manual one), the queue keeps that clock's time,
// not the device's: however long the device plays, a segment sounds until
// the clock has moved by its length, to the sample, so a replay hears the
// same sounds in the same frames on any machine.
TEST_F(SysAudioSdl, AClockThatDoesNotRunByItselfKeepsTheQueuesTime) {
    // At the device's own rate, so that no conversion changes the lengths.
    dir.write("first.wav", oz_test_sound::wav(150, 44100, 2));
    dir.write("second.wav", oz_test_sound::wav(100, 44100, 2));
    ozTestClock clock;
    std::string error;
    ozSysSegment* first = loader->load("first.wav", &error);
    ASSERT_TRUE(first) << error;
    ozSysSegment* second = loader->load("second.wav", &error);
    ASSERT_TRUE(second) << error;

    auto performance = audio.create_performance();
    first->set_repeats(1);  // two passes: 300 ms
    second->set_repeats(0);
    performance->play(*first, Start::at_once);
    performance->play(*second, Start::queued);
    // The device has played longer than both, the clock has not moved.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(performance->is_playing(*first));
    clock.advance(299);
    EXPECT_TRUE(performance->is_playing(*first));
    clock.advance(1);
    EXPECT_FALSE(performance->is_playing(*first));
    EXPECT_TRUE(performance->is_playing(*second));
    clock.advance(99);
    EXPECT_TRUE(performance->is_playing(*second));
    clock.advance(1);
    EXPECT_FALSE(performance->is_playing(*second));
    // A loop goes on through any time of the clock, a day at once.
    second->set_repeats(oz_sys_repeat_forever);
    performance->play(*second, Start::at_once);
    clock.advance(24 * 3600 * 1000);
    EXPECT_TRUE(performance->is_playing(*second));
    performance->stop(*second);
    EXPECT_FALSE(performance->is_playing(*second));
    performance->close();
}

// What a process's static objects hold of the sound when it ends: made
// before the layer's first use, they are destroyed after it, and they take
// their time before they let go, while the mixer would still be running.
struct ozLateSound {
    ozTestDirectory dir;
    std::unique_ptr<ozSysAudioLoader> loader;
    std::unique_ptr<ozSysPerformance> performance;
    ~ozLateSound() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        performance.reset();
        loader.reset();
    }
};

// The process ends by exit() while a sound loops, as when the display goes
// away under the game: the mixer's thread never reads what the end freed,
// and what a static destructor lets go afterwards finds its layer (the
// sanitizer build ends a run that reads freed memory with 1).
TEST(SysAudioSdlDeathTest, ExitWhileASoundLoopsFreesNothingTheMixerReads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            static ozLateSound late;
            late.dir.write("loop.wav", oz_test_sound::wav(100));
            ozSysAudio& audio = ozSysAudio::current();
            std::string note;
            late.loader = audio.create_loader(&note);
            std::string error;
            ozSysSegment* loop = late.loader ? late.loader->load("loop.wav", &error) : nullptr;
            if (!loop || !note.empty()) {
                std::fprintf(stderr, "no sound: %s%s\n", note.c_str(), error.c_str());
                std::exit(2);
            }
            loop->set_repeats(oz_sys_repeat_forever);
            late.performance = audio.create_performance();
            late.performance->play(*loop, Start::at_once);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
