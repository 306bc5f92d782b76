// The log router's switches over a mission's life, the full log, and logs
// that cannot be opened or whose names hold no plain file; the loading
// screen's thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ozGlobal.h"
#include "platform/test/ozSysTestWindow.h"
#include "support/ozTestSupport.h"

namespace {

// Before main: a trace file of the process's own, which the loading
// screen's tests read; it goes as the process ends.
std::string trace_name() { return "/tmp/oz_loop_trace_" + std::to_string(getpid()) + ".txt"; }
struct ozTraceFile {
    ozTraceFile() { setenv("OZ_TRACE", trace_name().c_str(), 1); }
    ~ozTraceFile() { std::remove(trace_name().c_str()); }
} g_trace_file;

// The trace's lines written since the last call (the file emptied).
std::vector<std::string> take_trace() {
    std::vector<std::string> lines;
    std::ifstream in(trace_name());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(trace_name().c_str());
    return lines;
}

struct LogRouting : ::testing::Test {
    ozTestDirectory dir;
    ozLogFiles& router = g_registry.log;
    void TearDown() override {
        router.close();
        router.forget_names();
    }
    void line(const char* text) { log_text(text); }
};

TEST_F(LogRouting, AMissionsLife) {
    dir.write("game.log", "an earlier run\n");
    ASSERT_EQ(oz_ok, router.setup("input.log", "frame.log", "mission.log", "game.log", nullptr));
    line("menu one");
    ASSERT_EQ(oz_ok, router.open_mission_log());
    line("mission built");
    ASSERT_EQ(oz_ok, router.open_frame_log());
    EXPECT_TRUE(router.frame_logging());
    line("frame");
    ASSERT_EQ(oz_ok, router.open_mission_log(true));
    EXPECT_FALSE(router.frame_logging());
    line("mission down");
    ASSERT_EQ(oz_ok, router.open_game_log());
    line("menu two");
    router.close();

    EXPECT_EQ("#menu one\n#menu two\n", dir.read("game.log"));
    // Opened anew at a construction, kept at the setdown: the reports of
    // the load and setup stay beside the setdown's lines.
    EXPECT_EQ("#mission built\n#mission down\n", dir.read("mission.log"));
    EXPECT_EQ("#frame\n", dir.read("frame.log"));
    // The input log is the input layer's.
    EXPECT_STREQ("input.log", router.input_name());
    EXPECT_EQ("", dir.read("input.log"));
}

TEST_F(LogRouting, AFullLogTakesEverything) {
    ASSERT_EQ(oz_ok, router.setup(nullptr, "frame.log", "mission.log", "game.log", "all.log"));
    line("one");
    EXPECT_EQ(oz_ok, router.open_mission_log());
    EXPECT_EQ(oz_ok, router.open_frame_log());
    EXPECT_FALSE(router.frame_logging());
    line("two");
    EXPECT_EQ(oz_ok, router.open_mission_log(true));
    EXPECT_EQ(oz_ok, router.open_game_log());
    line("three");
    router.close();
    EXPECT_EQ("#one\n#two\n#three\n", dir.read("all.log"));
    EXPECT_EQ("", dir.read("game.log"));
}

TEST_F(LogRouting, WithoutFramesLogNothingIsWrittenDuringTheFrames) {
    ASSERT_EQ(oz_ok, router.setup(nullptr, nullptr, "mission.log", "game.log", nullptr));
    ASSERT_EQ(oz_ok, router.open_mission_log());
    ASSERT_EQ(oz_ok, router.open_frame_log());
    EXPECT_FALSE(router.is_open());
    line("dropped");
    ASSERT_EQ(oz_ok, router.open_mission_log(true));
    router.close();
    EXPECT_EQ("", dir.read("mission.log"));
}

TEST_F(LogRouting, LogsThatCannotBeOpened) {
    EXPECT_EQ(oz_ng, router.setup(nullptr, nullptr, nullptr, "no\\such\\game.log", nullptr));
    EXPECT_FALSE(router.is_open());
    EXPECT_EQ(oz_ng, router.open_game_log());
    // A full log that cannot be written is said, and the start goes on.
    EXPECT_EQ(oz_ok, router.setup(nullptr, nullptr, nullptr, "game.log", "no\\such\\all.log"));
    EXPECT_FALSE(router.is_open());
    // Without a log nothing is named for the switches either.
    EXPECT_EQ(oz_ok, router.setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(router.is_open());
}

TEST_F(LogRouting, ALogThatDoesNotOpenIsSaidOnceWithItsName) {
    dir.write("plain", "a file, not a folder");
    // With no log open the reports reach stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(oz_ng, router.setup(nullptr, "plain\\frame.log", "plain\\mission.log", "plain\\game.log", nullptr));
    for (int mission = 0; mission < 2; ++mission) {
        EXPECT_EQ(oz_ng, router.open_mission_log());
        EXPECT_EQ(oz_ng, router.open_frame_log());
        EXPECT_EQ(oz_ng, router.open_mission_log(true));
        EXPECT_EQ(oz_ng, router.open_game_log());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::string name : {"frame", "mission", "game"}) {
        const std::string report = "ログファイル(plain\\" + name + ".log)を開けません";
        const size_t first = said.find(report);
        EXPECT_NE(std::string::npos, first) << name << said;
        EXPECT_EQ(std::string::npos, said.find(report, first + 1)) << name << said;
    }
}

// In development mode a log that does not open is said in its box alone,
// once, the full log too: nothing of it is echoed on stderr beside the box.
TEST_F(LogRouting, InDevelopmentModeALogThatDoesNotOpenIsSaidInItsBoxAlone) {
    dir.write("plain", "a file, not a folder");
    ozTestDialog dialog;
    ozTestDevelop on;
    testing::internal::CaptureStderr();
    EXPECT_EQ(oz_ng, router.setup(nullptr, "plain\\frame.log", "plain\\mission.log", "plain\\game.log", nullptr));
    EXPECT_EQ(oz_ng, router.open_mission_log());
    EXPECT_EQ(oz_ng, router.open_frame_log());
    EXPECT_EQ(oz_ng, router.open_game_log());
    EXPECT_EQ(oz_ok, router.setup(nullptr, nullptr, nullptr, nullptr, "plain\\all.log"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    for (const std::string name : {"frame", "mission", "game", "all"}) {
        const std::string report = "ログファイル(plain\\" + name + ".log)を開けません";
        int boxes = 0;
        for (const auto& box : dialog.boxes) boxes += box.text.find(report) != std::string::npos;
        EXPECT_EQ(1, boxes) << name;
    }
}

TEST_F(LogRouting, LogsNamedOutsideTheGameFolderAreNotKept) {
    const std::string absolute = dir.path() + "/abs.log";
    // With no log open the reports reach stderr.
    testing::internal::CaptureStderr();
    ASSERT_EQ(oz_ok, router.setup("sub/../../input.log", "..\\frame.log", absolute.c_str(), "sub\\..\\..\\game.log",
                                  nullptr));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, router.input_name());
    EXPECT_EQ(nullptr, router.frame_name());
    EXPECT_EQ(nullptr, router.mission_name());
    EXPECT_EQ(nullptr, router.game_name());
    EXPECT_FALSE(router.is_open());
    for (const std::string& name : {std::string("sub/../../input.log"), std::string("..\\frame.log"), absolute,
                                    std::string("sub\\..\\..\\game.log")})
        EXPECT_NE(std::string::npos, said.find("ログファイル(" + name + ")を開けません")) << name << said;
    // A full log outside is dropped too; the game log takes its place.
    ASSERT_EQ(oz_ok, router.setup(nullptr, nullptr, nullptr, "game.log", absolute.c_str()));
    EXPECT_EQ(nullptr, router.full_name());
    EXPECT_TRUE(router.is_open());
    EXPECT_FALSE(std::filesystem::exists(absolute));
}

// What a player (or someone else) may leave at a log's name: a link to a
// file elsewhere, a link to nothing, a named pipe.
struct Planted {
    const char* what;
    void (*plant)(const std::string& name, const std::string& elsewhere);
};
const Planted kPlanted[] = {
    {"a link to a file elsewhere",
     [](const std::string& name, const std::string& elsewhere) {
         std::filesystem::create_symlink(elsewhere + "/victim.txt", name);
     }},
    {"a link to nothing",
     [](const std::string& name, const std::string& elsewhere) {
         std::filesystem::create_symlink(elsewhere + "/" + name, name);
     }},
    {"a named pipe", [](const std::string& name, const std::string&) { ASSERT_EQ(0, ::mkfifo(name.c_str(), 0644)); }},
};

// Each log whose name holds no plain file is said once, with its name, and
// the game goes on without it, at every switch of two missions: nothing is
// written where a link leads, nothing made where one points to nothing, and
// no switch waits on a pipe.
TEST_F(LogRouting, ALogWhoseNameIsNoPlainFileIsSaidOnceAndLeftAlone) {
    for (const Planted& p : kPlanted) {
        ozTestDirectory here;
        here.write("elsewhere/victim.txt", "the player's own file\n");
        const std::string elsewhere = here.path() + "/elsewhere";
        for (const char* name : {"frame.log", "mission.log", "game.log", "all.log"}) p.plant(name, elsewhere);
        testing::internal::CaptureStderr();
        EXPECT_EQ(oz_ng, router.setup(nullptr, "frame.log", "mission.log", "game.log", nullptr)) << p.what;
        for (int mission = 0; mission < 2; ++mission) {
            EXPECT_EQ(oz_ng, router.open_mission_log()) << p.what;
            EXPECT_EQ(oz_ng, router.open_frame_log()) << p.what;
            line("a frame");
            EXPECT_EQ(oz_ng, router.open_mission_log(true)) << p.what;
            EXPECT_EQ(oz_ng, router.open_game_log()) << p.what;
            line("the menu");
        }
        // The full log: said, and the start goes on.
        EXPECT_EQ(oz_ok, router.setup(nullptr, nullptr, nullptr, nullptr, "all.log")) << p.what;
        EXPECT_FALSE(router.is_open()) << p.what;
        const std::string said = testing::internal::GetCapturedStderr();
        for (const std::string name : {"frame", "mission", "game", "all"}) {
            const std::string report = "ログファイル(" + name + ".log)を開けません";
            const size_t first = said.find(report);
            EXPECT_NE(std::string::npos, first) << p.what << ": " << name << "\n" << said;
            EXPECT_EQ(std::string::npos, said.find(report, first + 1)) << p.what << ": " << name << "\n" << said;
            EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name + ".log"))) << p.what;
            EXPECT_FALSE(std::filesystem::exists(elsewhere + "/" + name + ".log")) << p.what;
        }
        EXPECT_EQ("the player's own file\n", here.read("elsewhere/victim.txt")) << p.what;
        router.close();
        router.forget_names();
    }
}

// A hard link put at the game log's or the mission log's name while the
// game runs, to a file elsewhere, is not written through when the log is
// opened again to be appended to: it is said once, with its name, and the
// game goes on without that log until it makes the log anew.
TEST_F(LogRouting, ALogHardLinkedWhileTheGameRunsIsNotAppendedTo) {
    for (const std::string name : {"game", "mission"}) {
        ozTestDirectory here;
        here.write("elsewhere/victim.txt", "the player's own file\n");
        const std::string log = name + ".log";
        const auto plant = [&] {
            std::filesystem::remove(log);
            std::filesystem::create_hard_link(here.path() + "/elsewhere/victim.txt", log);
        };
        testing::internal::CaptureStderr();
        ASSERT_EQ(oz_ok, router.setup(nullptr, "frame.log", "mission.log", "game.log", nullptr)) << log;
        for (int mission = 0; mission < 2; ++mission) {
            line("the menu");
            EXPECT_EQ(oz_ok, router.open_mission_log()) << log;
            if (mission == 0 && name == "game") plant();
            line("a mission built");
            EXPECT_EQ(oz_ok, router.open_frame_log()) << log;
            if (mission == 0 && name == "mission") plant();
            line("a frame");
            // The next mission makes its log anew, in the link's place.
            EXPECT_EQ(name == "mission" && mission == 0 ? oz_ng : oz_ok, router.open_mission_log(true)) << log;
            line("a mission down");
            EXPECT_EQ(name == "game" ? oz_ng : oz_ok, router.open_game_log()) << log;
        }
        router.close();
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string report = "ログファイル(" + log + ")を開けません";
        const size_t first = said.find(report);
        EXPECT_NE(std::string::npos, first) << log << "\n" << said;
        EXPECT_EQ(std::string::npos, said.find(report, first + 1)) << log << "\n" << said;
        EXPECT_EQ("the player's own file\n", here.read("elsewhere/victim.txt")) << log;
        router.forget_names();
    }
}

struct LoadingScreen : ::testing::Test {
    ozSysTestWindow windows;
    ozSysHandle window = 0;
    void SetUp() override {
        ozSysWindowClass window_class;
        window_class.procedure = &ozSysWindow::default_procedure;
        window_class.name = "loading";
        ASSERT_TRUE(windows.register_class(window_class));
        window = windows.create(0, "loading", "loading", oz_ws_visible, 0, 0, 100, 100, 0, 1);
        ASSERT_NE(0u, window);
    }
    void TearDown() override {
        g_controll.stop_loading_screen();
        g_controll.window_handle = 0;
        take_trace();
    }
    // Waits until the screen has drawn n texts; five minutes by the clock
    // only guard against a thread that never draws.
    bool wait_for(uint32_t n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (g_controll.loading_draws() < n && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return g_controll.loading_draws() >= n;
    }
};

// The main thread's start and stop of the screen have their lines in the
// trace around the thread's draws, and so they do where the work under the
// screen ended before the thread drew once (here no window to draw on): a
// test of the game reads there when a mission's set-up began and ended.
TEST_F(LoadingScreen, ItsStartAndStopAreTracedByTheMainThread) {
    take_trace();
    ASSERT_EQ(oz_ok, g_controll.start_loading_screen(" MISSION STARTING... "));
    g_controll.stop_loading_screen();
    g_controll.stop_loading_screen();  // a screen already stopped is not stopped again
    const std::vector<std::string> undrawn = take_trace();
    EXPECT_EQ((std::vector<std::string>{"loading_start  MISSION STARTING... ", "loading_stop  MISSION STARTING... "}),
              undrawn);

    g_controll.window_handle = window;
    ASSERT_EQ(oz_ok, g_controll.start_loading_screen(nullptr));
    ASSERT_TRUE(wait_for(2));
    g_controll.stop_loading_screen();
    const std::vector<std::string> drawn = take_trace();
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ("loading_start WAITING...", drawn.front());
    EXPECT_EQ("loading_stop WAITING...", drawn.back());
    for (size_t i = 1; i + 1 < drawn.size(); ++i) EXPECT_EQ(0u, drawn[i].rfind("loading_draw ", 0)) << drawn[i];
}

TEST_F(LoadingScreen, PulsesOnTheWindowFromBlack) {
    g_controll.window_handle = window;
    ASSERT_EQ(oz_ok, g_controll.start_loading_screen(" GAME LOADING... "));
    ASSERT_TRUE(wait_for(12));
    g_controll.stop_loading_screen();
    EXPECT_FALSE(g_controll.loading_screen_running());
    ASSERT_GE(windows.loading_draws.size(), 12u);
    const uint8_t greys[12] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255, 229};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(greys[i], windows.loading_draws[i].grey) << i;
        EXPECT_EQ(" GAME LOADING... ", windows.loading_draws[i].text);
        EXPECT_EQ(window, windows.loading_draws[i].window);
    }
}

TEST_F(LoadingScreen, NothingIsDrawnBeforeTheWindowExists) {
    ASSERT_EQ(oz_ok, g_controll.start_loading_screen(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(0u, g_controll.loading_draws());
    g_controll.window_handle = window;
    ASSERT_TRUE(wait_for(1));
    g_controll.stop_loading_screen();
    EXPECT_EQ("WAITING...", windows.loading_draws[0].text);
    EXPECT_EQ(0, windows.loading_draws[0].grey);
}

TEST_F(LoadingScreen, StopEndsTheThreadAndAStartStartsOneAgain) {
    g_controll.window_handle = window;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(oz_ok, g_controll.start_loading_screen(" MISSION STARTING... "));
        // A second start stops the first thread before it draws again.
        ASSERT_EQ(oz_ok, g_controll.start_loading_screen(" PLEASE WAIT JUST A MORMENT. "));
        g_controll.stop_loading_screen();
        EXPECT_FALSE(g_controll.loading_screen_running());
        EXPECT_LE(g_controll.loading_draws(), 1u);
        EXPECT_EQ(0u, g_controll.loading.load());
    }
}

// The screen waits by the wall clock: however often it draws, the engine's
// clock (the virtual clock of a headless replay) stays where the main
// thread left it, so a mission's time does not hang on how long its
// loading took.
TEST_F(LoadingScreen, ItsDrawsLeaveTheEnginesClockAlone) {
    ozTestClock clock(5000);
    g_controll.window_handle = window;
    ASSERT_EQ(oz_ok, g_controll.start_loading_screen(" MISSION STARTING... "));
    const bool drawn = wait_for(12);
    g_controll.stop_loading_screen();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(5000u, clock.now_ms());
    EXPECT_EQ(0u, clock.slept());
}

}  // namespace
