// The SDL_mixer layer on a machine without a sound device goes on silently.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/ozTestSound.h"
#include "support/ozTestSupport.h"
#include "platform/ozSysAudio.h"

namespace {

TEST(SysAudioSdl, WithoutADeviceEverythingWorksSilently) {
    // SDL reads this when its audio starts, so it must be set before the loader is created; the
    // unknown name makes the opening fail even where a sound device exists.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    ozTestDirectory dir;
    ozTestClock clock;
    dir.write("shot.wav", oz_test_sound::wav(120));

    ozSysAudio& audio = ozSysAudio::current();
    std::string note;
    auto loader = audio.create_loader(&note);
    ASSERT_TRUE(loader);
    // The missing device is told only in the note, not by a null loader.
    EXPECT_NE(note.find("no sound device"), std::string::npos) << note;

    std::string error;
    ozSysSegment* shot = loader->load("shot.wav", &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->length_ms(), 120u);
    auto performance = audio.create_performance();
    performance->play(*shot, ozSysPerformance::Start::at_once);
    EXPECT_TRUE(performance->is_playing(*shot));
    // Only this manual clock ends the sound: at exactly its 120 ms it no longer plays.
    clock.advance(120);
    EXPECT_FALSE(performance->is_playing(*shot));
}

}  // namespace
