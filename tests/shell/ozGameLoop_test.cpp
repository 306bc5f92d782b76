// The game loop on doubles: frame pacing and the load value on the manual
// clock, the frame report, the status dispatch, a lost device, the window
// procedure and the start-up failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "platform/ozSysDevice.h"
#include "platform/test/ozSysInputScripted.h"
#include "platform/test/ozSysRecorder.h"
#include "platform/test/ozSysTestWindow.h"
#include "shell/ozFunc.h"
#include "shell/ozGame.h"
#include "shell/ozMenu.h"
#include "shell/ozMission.h"
#include "support/ozTestSupport.h"

namespace {

TEST(PaceFrame, SleepsTheRestAndMovesTheLoadValue) {
    const struct {
        uint32_t took;      // milliseconds since the last frame mark
        float busy;         // load value before
        uint32_t slept;     // expected sleep
        float after;        // expected load value
    } cases[] = {
        {10, 0.5f, 22, 0.5f + 0.01f * 0.03125f},
        {0, 0.5f, 32, 0.5f + 0.01f * 0.03125f},
        {31, 0.5f, 1, 0.5f + 0.01f * 0.03125f},
        {32, 0.5f, 0, 0.5f - 0.01f * 0.03125f},
        {40, 0.5f, 0, 0.5f - 0.01f * 0.03125f},
        {10, 1.0f, 22, 1.0f},  // kept at the maximum
        {40, 0.0f, 0, 0.0f},   // kept at the minimum
    };
    for (const auto& c : cases) {
        ozTestClock clock(5000);
        g_controll.frame_stamp = 5000;
        g_controll.busy = c.busy;
        clock.advance(c.took);
        g_controll.pace_frame();
        EXPECT_EQ(c.slept, clock.slept()) << c.took;
        EXPECT_FLOAT_EQ(c.after, g_controll.busy) << c.took;
        EXPECT_EQ(c.took, g_controll.process_ms()) << c.took;
        // The next frame is measured from after the sleep.
        EXPECT_EQ(clock.now_ms(), g_controll.frame_stamp) << c.took;
    }
    g_controll.busy = 1.0f;
}

TEST(PaceFrame, TheDrawBusyRangeBoundsTheLoadValue) {
    ozTestClock clock;
    g_controll.draw_busy.minimum = 0.25f;
    g_controll.draw_busy.step = 3.2f;  // 0.1 a frame
    g_controll.draw_busy.maximum = 0.5f;
    g_controll.busy = 0.3f;
    g_controll.frame_stamp = clock.now_ms();
    for (int i = 0; i < 5; ++i) g_controll.pace_frame();
    EXPECT_FLOAT_EQ(0.5f, g_controll.busy);
    for (int i = 0; i < 5; ++i) {
        clock.advance(50);
        g_controll.pace_frame();
    }
    EXPECT_FLOAT_EQ(0.25f, g_controll.busy);
    g_controll.restore_settings();
    g_controll.busy = 1.0f;
}

TEST(OverlaySquare, CentredInTheBackBuffer) {
    const struct {
        int32_t w, h;
        float side, left, top;
    } cases[] = {{800, 600, 600, 100, 0}, {600, 800, 600, 0, 100}, {640, 640, 640, 0, 0}, {801, 600, 600, 100.5f, 0}};
    for (const auto& c : cases) {
        g_controll.set_overlay_square(c.w, c.h);
        EXPECT_FLOAT_EQ(c.side, g_controll.screen_scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(c.left, g_controll.screen_offset_x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(c.top, g_controll.screen_offset_y) << c.w << "x" << c.h;
    }
    g_controll.set_overlay_square(1, 1);
    g_controll.screen_offset_x = g_controll.screen_offset_y = 0.0f;
}

TEST(FrameReport, AveragesPerFrame) {
    ozTestClock clock;
    ozTestLog log;
    ozFrameReport report;
    report.reset();
    for (int frame = 0; frame < 320; ++frame) {
        report.count();
        report.mark();
        clock.advance(2);
        report.add_input();
        clock.advance(1);
        report.add_update();
    }
    EXPECT_EQ(640, report.input());
    report.print();
    EXPECT_TRUE(log.has("input=2,trigger=0,exec=0,judge=0,update=1,count=320"));
    // A second mission's report covers only its own frames.
    report.reset();
    report.count();
    report.print();
    EXPECT_TRUE(log.has("input=0,trigger=0,exec=0,judge=0,update=0,count=1"));
}

TEST(WindowProc, WithoutInput) {
    ozTestLog log;
    g_over().clear();
    EXPECT_EQ(0, ozGame::window_proc(0x100, oz_msg_activate, oz_active_on, 0));
    EXPECT_EQ(0u, g_over().get());
    EXPECT_EQ(0, ozGame::window_proc(0x100, oz_msg_char, 'A', 0));
    EXPECT_EQ(0, ozGame::window_proc(0x100, oz_msg_char, '\n', 0));
    EXPECT_TRUE(log.has("41(A)"));
    EXPECT_TRUE(log.has("a(?)"));
    EXPECT_EQ(0, ozGame::window_proc(0x100, oz_msg_ime_start, 0, 0));
    EXPECT_EQ(0, ozGame::window_proc(0x100, oz_msg_ime_end, 0, 0));
    EXPECT_EQ(0u, g_over().get());
    EXPECT_EQ(0, ozGame::window_proc(0x100, oz_msg_close, 0, 0));
    EXPECT_EQ(oz_quit, g_over().get());
    g_over().clear();
}

// A whole game on the doubles: the recording device, the test window
// system, the scripted input devices and the manual clock. The game log is
// read back from the working directory.
struct Doubles {
    ozSysRecorder recorder;
    ozSysTestWindow windows;
    ozSysScriptedInstall devices;
};

struct GameLoop : ::testing::Test {
    // Made anew for each game: a window class lives as long as its system.
    std::unique_ptr<Doubles> doubles;
    ozTestClock clock;
    ozTestDialog dialog;
    ozTestDirectory dir;
    std::unique_ptr<ozGame> game;
    // Called at every pump with its count (the frame).
    std::function<void(int)> at_frame;

    void SetUp() override {
        dir.write("data/private/.keep", "");
        dir.write("data/public/input.txt", "");
        // A menu of one cell and its font: without a menu to show the game
        // would not start.
        dir.write("data/public/loop_menu.txt", "stencil_filename: font.txt\nmenu:\t1\n\tQUIT 0 @quit\n");
        dir.write("data/public/font.txt",
                  "stencil:\t@text 256\t16 16 \t3\t@bright font.png\n\t@alpha\t32\t1\n\t@numeric\t16\t1\n"
                  "\t@space\t0\t1\n");
        dir.write("data/public/font.png", "");
        const std::vector<uint32_t> pixels(64 * 64, 0xffffffffu);
        ASSERT_TRUE(oz_sys_write_png((dir.path() + "/data/public/font.png").c_str(), 64, 64, pixels.data()));
    }
    void TearDown() override {
        game.reset();
        doubles.reset();
        at_frame = nullptr;
        g_registry.log.close();
        g_registry.log.forget_names();
        g_canvas.release();
        g_failure = oz_ok;
        g_over().clear();
        g_controll.restore_settings();
        g_controll.set_minimised(0);
        g_flag_develop.set_all(0);
        g_menu.release();
    }
    void start(const std::string& extra = "", bool fail_window = false) {
        dir.write("data/public/game.txt", "input_filename:\tinput.txt\ngame_log:\tgame.log\n"
                                          "menu_filename:\tloop_menu.txt\n"
                                          "draw_width:\t64\ndraw_height:\t48\n" + extra);
        doubles = std::make_unique<Doubles>();
        doubles->windows.fail_create = fail_window;
        doubles->windows.on_pump = [this](ozSysTestWindow& w) {
            if (at_frame) at_frame(w.pumps);
        };
        game = std::make_unique<ozGame>(1, 0, "", 1, "game.txt");
    }
    ozSysRecorder& recorder() { return doubles->recorder; }
    ozSysTestWindow& windows() { return doubles->windows; }
    void post(uint32_t message, uintptr_t word = 0) {
        doubles->windows.post({g_controll.window_handle.load(), message, word, 0});
    }
    std::string game_log() {
        g_registry.log.flush();
        return dir.read("game.log");
    }
};

TEST_F(GameLoop, CloseEndsTheLoopInItsFrame) {
    start();
    ASSERT_FALSE(game->is_broken());
    at_frame = [this](int frame) {
        if (frame == 5) post(oz_msg_close);
    };
    // The trigger phase of the closing frame finds "@quit" and is skipped.
    EXPECT_EQ(oz_phase_skipped, game->play());
    EXPECT_EQ(5, windows().pumps);
    EXPECT_EQ(4, recorder().count("present"));
    EXPECT_EQ(4, g_controll.frame_counter);
    EXPECT_EQ(4u * 32u, clock.slept());
    EXPECT_TRUE(dialog.boxes.empty());
    game.reset();
    const std::string log = game_log();
    EXPECT_NE(std::string::npos, log.find("game end"));
    EXPECT_EQ(std::string::npos, log.find("処理の中断"));
    EXPECT_EQ(std::string::npos, log.find("the game ends"));
}

// A close that came with the loss of the window from outside (or of its
// display) ends the game the same way, and the game log says why, once,
// as its last line but the end's.
TEST_F(GameLoop, AWindowLostFromOutsideIsToldInTheGameLog) {
    start();
    ASSERT_FALSE(game->is_broken());
    at_frame = [this](int frame) {
        if (frame != 3) return;
        windows().lost = "the game's window is gone: the game ends";
        post(oz_msg_close);
    };
    EXPECT_EQ(oz_phase_skipped, game->play());
    game.reset();
    const std::string log = game_log();
    const size_t told = log.find("]the game's window is gone: the game ends\n#[");
    ASSERT_NE(std::string::npos, told) << log;
    EXPECT_EQ(log.find("the game ends"), log.rfind("the game ends"));
    EXPECT_NE(std::string::npos, log.find("]game end\n", told));
}

TEST_F(GameLoop, StatusDispatch) {
    const struct {
        ozResult code;
        const char* title;
    } cases[] = {
        {oz_abort_check, "MISSION ABORT?"},
        {oz_engage_check, "ENGAGE?"},
        {oz_fail_check, "MISSION FAILED"},
        {oz_finish_check, "MISSION COMPLETE!!"},
        {oz_quit_check, "GAME QUIT?"},
    };
    for (const auto& c : cases) {
        start();
        ozResult seen = 1;
        at_frame = [&](int frame) {
            if (frame == 2) g_over().set(c.code);
            if (frame == 3) seen = g_over().get();
            if (frame == 4) post(oz_msg_close);
        };
        game->play();
        EXPECT_STREQ(c.title, g_menu.dialog_title()) << c.title;
        EXPECT_EQ(c.code, g_menu.dialog_code()) << c.title;
        // The request was taken within its frame; the loop went on.
        EXPECT_EQ(0u, seen) << c.title;
        EXPECT_EQ(4, windows().pumps) << c.title;
        TearDown();
    }
}

// The completion is the player's once he is shown it: one that a dialog
// standing over it holds back takes no time (and is asked again when that
// dialog closes). A mission shown complete keeps its time: a failure after
// its CONTINUE is told as any failure.
TEST_F(GameLoop, ACompletionIsTakenWhenItIsShown) {
    const struct {
        ozResult first;   // a request at frame 2, or 0
        ozResult then;    // at frame 3
        uint32_t kept;    // the completion time before
        const char* title;
        bool timed;       // a completion time after
    } cases[] = {
        {0, oz_finish_check, 0, "MISSION COMPLETE!!", true},
        {oz_quit_check, oz_finish_check, 0, "GAME QUIT?", false},
        {0, oz_fail_check, 0, "MISSION FAILED", false},
        {0, oz_fail_check, 1234, "MISSION FAILED", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        start();
        game->mission = new ozMission();
        game->mission->completion_time = c.kept;
        ozResult held = 0;
        at_frame = [&](int frame) {
            if (frame == 2 && c.first) g_over().set(c.first);
            if (frame == 3) g_over().set(c.then);
            if (frame == 4) held = g_menu.held_request();
            if (frame == 5) post(oz_msg_close);
        };
        game->play();
        EXPECT_STREQ(c.title, g_menu.dialog_title());
        const uint32_t time = game->mission->completion_time;
        if (c.kept) {
            EXPECT_EQ(c.kept, time);
        }
        EXPECT_EQ(c.timed, time != 0);
        if (c.first) {
            EXPECT_EQ(c.then, held);
        }
        TearDown();
    }
}

TEST_F(GameLoop, EndOfMissionRequests) {
    const struct {
        ozResult code;
        uint32_t completed;  // the completion time, or 0
        const char* status;  // as the record of the attempt says
    } cases[] = {
        {oz_abort, 0, "status: @abort\n"},
        {oz_fail, 0, "status: @fail\n"},
        {oz_finish, 0, "status: @finish\n"},
        // RETURN in "MISSION FAILED" after a completion flown on.
        {oz_fail, 3616, "status: @finish\n"},
    };
    for (const auto& c : cases) {
        dir.write("result.txt", "");
        start("result_filename:\tresult.txt\nmission_log:\tmission.log\n");
        game->mission = new ozMission();
        game->mission->completion_time = c.completed;
        bool running_after = true;
        at_frame = [&](int frame) {
            if (frame == 2) g_over().set(c.code);
            if (frame == 3) {
                running_after = game->mission != nullptr;
                post(oz_msg_close);
            }
        };
        EXPECT_EQ(oz_phase_skipped, game->play()) << c.status;
        // The mission was set down in the request's frame, its attempt
        // recorded, and the frame report written to the mission's log.
        EXPECT_FALSE(running_after) << c.status;
        EXPECT_NE(std::string::npos, dir.read("result.txt").find(c.status)) << c.status;
        g_registry.log.flush();
        EXPECT_NE(std::string::npos, dir.read("mission.log").find("count=")) << c.status;
        TearDown();
    }
}

// Every end of a mission set up whole records its attempt and writes the
// mission back, also a close (or the signal that posts it) taken at the
// top of its first frame, as its set-up ended. A lost window or display
// ends the game where it stands: its last saves, and the set-down of the
// close it posts, record only a mission whose first frame flew, which an
// exec pass that failed never did; the record then stays as the last
// attempt left it, byte for byte, and nothing is written back.
TEST_F(GameLoop, EveryEndRecordsTheAttemptButALossBeforeItFlew) {
    const std::string kept = "name: TRAINING\nstatus: @abort\nrecord:\t41216\n";
    enum End { closed, lost, failed, failed_then_lost };
    const struct {
        int frame;  // the end comes at the top of this frame, or in its exec pass
        End end;
        const char* written;
    } cases[] = {
        {1, closed, "status: @quit\n"},
        {1, lost, nullptr},
        {2, closed, "status: @quit\n"},
        {2, lost, "status: @quit\n"},
        {1, failed, "status: @quit\n"},
        {1, failed_then_lost, nullptr},
    };
    const char* const names[] = {"closed", "lost", "exec failed", "exec failed, then lost"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", " << names[c.end]);
        dir.write("result.txt", kept);
        std::filesystem::remove(dir.path() + "/data/private/result.txt");
        start("result_filename:\tresult.txt\n");
        game->mission = new ozMission();
        const auto lose = [this] {
            windows().lost = "the connection to the X server was lost: the game ends";
            ozSysWindow::run_last_saves();
        };
        const bool fails = c.end == failed || c.end == failed_then_lost;
        at_frame = [&](int frame) {
            if (frame == c.frame && fails) game->mission_exec = [] { return ozResult(oz_ng); };
            if (frame != c.frame || fails) return;
            if (c.end == lost) lose();
            post(oz_msg_close);
        };
        game->play();
        // The game ended in that frame, a failed pass with no close.
        EXPECT_EQ(c.frame, windows().pumps);
        if (c.end == failed_then_lost) lose();
        game.reset();
        const std::string record = dir.read("result.txt");
        const bool written_back = std::filesystem::exists(dir.path() + "/data/private/result.txt");
        if (c.written) {
            EXPECT_NE(std::string::npos, record.find(c.written)) << record;
            EXPECT_TRUE(written_back);
        } else {
            EXPECT_EQ(kept, record);
            EXPECT_FALSE(written_back);
        }
        TearDown();
    }
}

TEST_F(GameLoop, InputConfigurationRebindsTheMode) {
    start();
    at_frame = [this](int frame) {
        if (frame == 2) g_over().set(oz_config_input);
        if (frame == 3) post(oz_msg_close);
    };
    game->play();
    EXPECT_EQ(1, doubles->devices->dialogs());
    EXPECT_EQ(0, g_func.current_mode());
    EXPECT_EQ(0, g_controll.pause_count());
}

TEST_F(GameLoop, RequestsWaitWhileTheDeviceIsLost) {
    start();
    ozResult dialog_while_lost = 1;
    at_frame = [&](int frame) {
        if (frame == 2) recorder().lose();
        if (frame == 4) g_over().set(oz_quit_check);
        if (frame == 6) {
            dialog_while_lost = g_menu.dialog_code();
            recorder().regain();
        }
        if (frame == 9) post(oz_msg_close);
    };
    game->play();
    EXPECT_EQ(0u, dialog_while_lost);
    EXPECT_STREQ("GAME QUIT?", g_menu.dialog_title());
    EXPECT_EQ(0u, g_controll.minimised);
}

TEST_F(GameLoop, ActivationReachesTheInput) {
    start();
    at_frame = [this](int frame) {
        if (frame == 2) post(oz_msg_activate, oz_active_off);
        if (frame == 3) post(oz_msg_activate, oz_active_click);
        if (frame == 4) post(oz_msg_activate, oz_active_minimised);
        if (frame == 5) post(oz_msg_char, 'x');
        if (frame == 6) post(oz_msg_close);
    };
    EXPECT_EQ(oz_phase_skipped, game->play());
    const std::string log = game_log();
    EXPECT_NE(std::string::npos, log.find("予期しないイベント(100)"));
    EXPECT_NE(std::string::npos, log.find("78(x)"));
}

TEST_F(GameLoop, AWindowThatCannotBeMadeStopsTheStart) {
    start("", true);
    EXPECT_TRUE(game->is_broken());
    EXPECT_EQ(oz_ng, g_over().get());
    game.reset();
    EXPECT_NE(std::string::npos, game_log().find("描画の生成失敗"));
    // Whatever was built is gone again.
    EXPECT_FALSE(g_registry.draw.is_set());
    EXPECT_FALSE(g_registry.input.is_set());
}

TEST_F(GameLoop, MissingNamedFilesAreReportedAndTheGameStarts) {
    dir.write("data/public/game.txt", "game_log:\tgame.log\ninput_filename:\tkeys.txt\n"
                                      "audio_filename:\tsounds.txt\nmenu_filename:\tloop_menu.txt\n");
    doubles = std::make_unique<Doubles>();
    game = std::make_unique<ozGame>(1, 0, "", 1, "game.txt");
    EXPECT_FALSE(game->is_broken());
    EXPECT_TRUE(g_registry.input.is_set());
    const std::string log = game_log();
    for (const char* name : {"keys.txt", "sounds.txt"})
        EXPECT_NE(std::string::npos, log.find(std::string("のファイル(") + name + ")をモード(r)で開けません")) << name;
}

// A game file that gives no menu to show would leave the player on a black
// screen with no way out: the start ends on a box that names the game file.
TEST_F(GameLoop, AGameFileWithoutAMenuEndsTheStartOnItsBox) {
    struct Case {
        const char* what;
        const char* game_file;
        // The reports of the cause in the game log, line by line between the
        // start's first line and the box's own report.
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        // Nothing named, nothing opened: the box's report follows the start's.
        {"no menu file named", "game_log:\tgame.log\ninput_filename:\tinput.txt\n", {}},
        {"a menu file that is not there", "game_log:\tgame.log\nmenu_filename:\tmenu.txt\n",
         {"のファイル(menu.txt)をモード(r)で開けません", "メニュー・ファイル(,menu.txt)を開けません"}},
        {"a menu without a font", "game_log:\tgame.log\nmenu_filename:\tbare.txt\n",
         {"のステンシルを読めません", "メニュー用スプライトデータがNULLです", "メニューの生成に失敗しました"}},
    };
    dir.write("data/public/bare.txt", "menu:\t1\n\tQUIT 0 @quit\n");
    for (const Case& c : cases) {
        dir.write("data/public/game.txt", c.game_file);
        dialog.boxes.clear();
        doubles = std::make_unique<Doubles>();
        game = std::make_unique<ozGame>(1, 0, "", 1, "game.txt");
        EXPECT_TRUE(game->is_broken()) << c.what;
        ASSERT_EQ(1u, dialog.boxes.size()) << c.what;
        EXPECT_EQ("データファイル(game.txt)のメニューを表示できません", dialog.boxes[0].text) << c.what;
        EXPECT_EQ(ozSysDialog::Icon::stop, dialog.boxes[0].icon);
        // Nothing was drawn: the start ended before the window.
        EXPECT_EQ(0, recorder().count("present")) << c.what;
        game.reset();
        const std::string log = game_log();
        std::istringstream read(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(read, line);) {
            if (line.find("]game start") != std::string::npos) lines.clear();
            else if (line.find("]データファイル(game.txt)のメニューを表示できません") != std::string::npos) break;
            else lines.push_back(line);
        }
        ASSERT_EQ(c.logged.size(), lines.size()) << c.what << ": " << log;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(std::string::npos, lines[i].find(c.logged[i])) << c.what << ": " << lines[i];
        doubles.reset();
        g_failure = oz_ok;
        g_over().clear();
        g_menu.release();
        g_registry.log.close();
        g_registry.log.forget_names();
    }
}

TEST_F(GameLoop, AStartThatFailsOnItsFilesIsInTheGameLog) {
    // The arsenal is read before the game file's log line: a damaged one is
    // still in the game log, with its file.
    dir.write("data/public/arsenal.txt", "arsenal:\t4\n\tGUN\tgun.txt\n");
    dir.write("data/public/game.txt", "arsenal_filename:\tarsenal.txt\ninput_filename:\tinput.txt\n"
                                      "game_log:\tgame.log\n");
    doubles = std::make_unique<Doubles>();
    game = std::make_unique<ozGame>(1, 0, "", 1, "game.txt");
    EXPECT_TRUE(game->is_broken());
    game.reset();
    const std::string log = game_log();
    EXPECT_NE(std::string::npos, log.find("game start"));
    EXPECT_NE(std::string::npos, log.find("配列[1/4]の書式異常"));
    EXPECT_NE(std::string::npos, log.find("arsenal_file(arsenal.txt)のloadに失敗しました"));
    // The log line was read once: no second setting reported.
    EXPECT_EQ(std::string::npos, log.find("多重設定"));
}

// The game's last saves at a lost display add the reason and the game's end
// to its log (the full log when one is named) as the log was made: never
// through a link to a file elsewhere, nor making where a dangling one
// points, nor into a pipe, nor through a hard link put at the log's name
// while the game runs. A log that cannot take them is said on stderr with
// its name, once for each log: one the start could not open was said then.
TEST_F(GameLoop, TheLastSavesAddToTheLogOnlyAsAPlainFile) {
    const char* const kReason = "the connection to the X server was lost: the game ends";
    const struct {
        const char* what;
        const char* log;
        bool while_running;  // planted after the start, else before it
        void (*plant)(const std::string& log);
        bool taken;  // the log ends on the reason and the game's end
    } cases[] = {
        {"the game's own log", "game.log", false, [](const std::string&) {}, true},
        {"a full log beside the game log", "all.log", false, [](const std::string&) {}, true},
        {"a link to a file elsewhere", "game.log", false,
         [](const std::string& log) { std::filesystem::create_symlink("elsewhere/victim.txt", log); }, false},
        {"a link to nothing", "game.log", false,
         [](const std::string& log) { std::filesystem::create_symlink("elsewhere/made.log", log); }, false},
        {"a named pipe with a reader", "game.log", false,
         [](const std::string& log) { ASSERT_EQ(0, ::mkfifo(log.c_str(), 0644)); }, false},
        {"a hard link made while the game runs", "game.log", true,
         [](const std::string& log) {
             std::filesystem::remove(log);
             std::filesystem::create_hard_link("elsewhere/victim.txt", log);
         },
         false},
        {"a full log that is a link to a file elsewhere", "all.log", false,
         [](const std::string& log) { std::filesystem::create_symlink("elsewhere/victim.txt", log); }, false},
        {"a full log hard linked while the game runs", "all.log", true,
         [](const std::string& log) {
             std::filesystem::remove(log);
             std::filesystem::create_hard_link("elsewhere/victim.txt", log);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("elsewhere/victim.txt", "the player's own file\n");
        const std::string log = c.log;
        if (!c.while_running) c.plant(log);
        struct stat planted{};
        const bool pipe = ::lstat(log.c_str(), &planted) == 0 && S_ISFIFO(planted.st_mode);
        const int reader = pipe ? ::open(log.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        testing::internal::CaptureStderr();
        start(log == "all.log" ? "full_log:\tall.log\n" : "");
        const bool broken = game->is_broken();
        if (c.while_running) c.plant(log);
        windows().lost = kReason;
        const int status = ozSysWindow::run_last_saves();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(broken);
        EXPECT_EQ(0, status);
        char byte = 0;
        if (reader >= 0) {
            EXPECT_GE(0, ::read(reader, &byte, 1));
            ::close(reader);
        }
        EXPECT_EQ("the player's own file\n", dir.read("elsewhere/victim.txt"));
        EXPECT_FALSE(std::filesystem::exists("elsewhere/made.log"));
        if (c.taken) {
            const std::string logged = dir.read(c.log);
            const std::string end = std::string("]") + kReason + "\n#[ozGame:";
            const size_t told = logged.rfind(end);
            ASSERT_NE(std::string::npos, told) << logged;
            EXPECT_NE(std::string::npos, logged.find("]game end\n", told)) << logged;
            // Nothing of the game's end where no log is named.
            if (log == "all.log") {
                EXPECT_FALSE(std::filesystem::exists("game.log"));
            }
        }
        const std::string refusal = "ログファイル(" + log + ")を開けません";
        const size_t first = said.find(refusal);
        EXPECT_EQ(!c.taken, first != std::string::npos) << said;
        if (first != std::string::npos) {
            EXPECT_EQ(std::string::npos, said.find(refusal, first + 1)) << said;
        }
        TearDown();
        std::filesystem::remove_all("elsewhere");
        std::filesystem::remove(log);
        std::filesystem::remove("game.log");
    }
}

}  // namespace
