// The input log of a scripted session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "input/ozInput.h"
#include "platform/ozSysKeys.h"
#include "platform/test/ozSysInputScripted.h"
#include "support/ozTestSupport.h"

namespace {

// The log without the rows of the action tables, and without the table's
// address (a pointer's low bits, which say nothing).
std::string log_of(const std::string& name) {
    std::ifstream in(name);
    std::string text, line;
    while (std::getline(in, line)) {
        if (line.rfind("\t[", 0) == 0) continue;
        if (line.rfind("action_log(", 0) == 0) line = line.substr(0, line.find('[')) + ":";
        text += line + "\n";
    }
    return text;
}

// The session below: start, an Escape press, the focus lost before the
// window says so, the window's deactivation, the device loss lines, the
// activation and the end.
const char kSession[] = R"(#入力処理開始
resource_inc(00000001,00000001,00000001)@5000
キーボードデバイス生成
デバイス生成
resource_inc(10000000,00000002,10000001)@5000
マウスデバイス生成
デバイス生成
resource_inc(10000000,00000003,20000001)@5000
buffer_size0=0
buffer_size1=1024
action_log(alloc0):
登録名:Keyboard
製品名:Keyboard
概要:キーボードまたはキーボード類似デバイス。次のサブタイプが定義される。 
詳細:IBM PC 拡張 101/102 キー式キーボードまたは Microsoft ナチュラル キーボード 
resource_inc(10000000,00000004,30000001)@5000
参照カウント(2)
buffer_size0=0
buffer_size1=1024
action_log(semantic0):
action_log(semantic1):
action_log(semantic2):
アクションマップの設定に成功
action_log(semantic3):
action_log(semantic4):
登録名:Mouse
製品名:Mouse
概要:マウスまたはマウス類似デバイス (トラックボールなど)。次のサブタイプが定義される。 
詳細:従来型マウス。 
resource_inc(10000000,00000005,40000001)@5000
参照カウント(2)
buffer_size0=0
buffer_size1=1024
action_log(semantic0):
action_log(semantic1):
action_log(semantic2):
アクションマップの設定に成功
action_log(semantic3):
オブジェクト(X axis)
オブジェクト(Y axis)
オブジェクト(Wheel)
オブジェクト(Button 0)
オブジェクト(Button 1)
オブジェクト(Button 2)
オブジェクト(Button 3)
オブジェクト(Button 4)
action_log(semantic4):
action_log(alloc1):

total_activate(@constract)starting(0,0)
begin acquire tap
acquire():begin
resource_inc(01000000,00000006,41000001)@5000
acquire():end
acquire():begin
resource_inc(01000000,00000007,42000001)@5000
acquire():end
end acquire tap
acquire():begin
resource_inc(01000000,00000008,43000001)@5000
acquire():end
acquire():begin
resource_inc(01000000,00000009,44000001)@5000
acquire():end
total_activate(@constract) is end

キーボードのデータ取得でロスト
resource_dec(01000000,00000008,43000001)@5000
acquire():begin
acquire():end
マウスのデバイス取得で入力ロスト
resource_dec(01000000,00000007,42000001)@5000
acquire():begin
acquire():end

total_inactivate(@game_inactive)starting(0,0)
begin acquire tap
unacquire():begin
resource_dec(01000000,00000006,41000001)@5000
unacquire():end
unacquire():begin
resource_dec(01000000,00000005,40000001)@5000
unacquire():end
end acquire tap
unacquire():begin
unacquire():end
unacquire():begin
unacquire():end
total_inactivate(@game_inactive) is end


"input is losted"

input vacation
input comeback

total_activate(@game_active)starting(0,0)
begin acquire tap
acquire():begin
resource_inc(01000000,00000006,41000001)@5000
acquire():end
acquire():begin
resource_inc(01000000,00000007,42000001)@5000
acquire():end
end acquire tap
acquire():begin
resource_inc(01000000,00000008,43000001)@5000
acquire():end
acquire():begin
resource_inc(01000000,00000009,44000001)@5000
acquire():end
total_activate(@game_active) is end


total_inactivate(@destract)starting(0,0)
begin acquire tap
unacquire():begin
resource_dec(01000000,00000008,43000001)@5000
unacquire():end
unacquire():begin
resource_dec(01000000,00000007,42000001)@5000
unacquire():end
end acquire tap
unacquire():begin
resource_dec(01000000,00000006,41000001)@5000
unacquire():end
unacquire():begin
resource_dec(01000000,00000005,40000001)@5000
unacquire():end
total_inactivate(@destract) is end

free():release
resource_dec(10000000,00000004,30000001)@5000
free():release
resource_dec(10000000,00000003,20000001)@5000
free():release
resource_dec(10000000,00000002,10000001)@5000
free():release
resource_dec(10000000,00000001,00000001)@5000
#入力処理終了
)";

TEST(InputLog, AScriptedSession) {
    ozTestDirectory dir;
    ozTestLog main_log;
    ozTestClock clock(5000);
    ozSysScriptedInstall devices;
    g_controll.instance_handle = 1;
    g_controll.window_handle = 7;
    string_copy(g_controll.input_log, "input.log", sizeof g_controll.input_log);
    dir.write("data/public/input.txt", "input_assigns:\t1\n\t@analog_aileron\t@A\t0 30720 34815 65535\n");
    {
        ozHandle file("", "input.txt", "r");
        ozInput input(&file);
        ozActuator aileron;
        input.bind(14, nullptr, &aileron);
        devices->key(ozkey_escape, true);
        input.exec(0);
        // The focus goes before the window says so: both parts are lost.
        devices->focus(false);
        input.exec(0);
        input.inactivate("game_inactive");
        devices->focus(true);
        input.lost();
        input.vacation();
        input.comeback();
        input.activate("game_active");
    }
    g_controll.input_log[0] = 0;
    g_controll.instance_handle = 0;
    g_controll.window_handle = 0;
    EXPECT_EQ(log_of("input.log"), kSession);
    // The last count, after the input log is closed, goes to the main log.
    EXPECT_TRUE(main_log.has("resource_dec(00000001,00000000,00000000)@5000"));
}

// While the configuration dialog runs, activation is refused: the lines show
// the word whose bits 28 to 31 mark the dialog and the refusal, before and
// after each call.
TEST(InputLog, ActivationRefusedWhileTheDialogRuns) {
    ozTestDirectory dir;
    ozTestLog main_log;
    ozTestClock clock(5000);
    ozSysScriptedInstall devices;
    g_controll.instance_handle = 1;
    g_controll.window_handle = 7;
    string_copy(g_controll.input_log, "input.log", sizeof g_controll.input_log);
    {
        ozInput input(nullptr);
        ozInputLocal* local = input.local();
        ASSERT_NE(local, nullptr);
        local->config_status |= oz_config_running;
        EXPECT_EQ(input.activate("game_active"), oz_ok);
        EXPECT_EQ(local->config_status, 0xf0000000u);
        EXPECT_EQ(input.inactivate("game_inactive"), oz_ok);
        EXPECT_EQ(local->config_status, 0x10000000u);
        local->config_status = 0;
    }
    g_controll.input_log[0] = 0;
    g_controll.instance_handle = 0;
    g_controll.window_handle = 0;
    const std::string log = log_of("input.log");
    EXPECT_NE(log.find("\ntotal_activate(@game_active)starting(0,10000000)\nabort by config:f0000000\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\ntotal_inactivate(@game_inactive)starting(0,f0000000)\nabort by config:10000000\n"),
              std::string::npos)
        << log;
}

// An input log whose name holds a link (to a file elsewhere, or to
// nothing) or a named pipe is said once with its name, the input is built
// all the same and its lines go to the main log; nothing is written where
// the link leads or made where it points, and no one waits on the pipe.
TEST(InputLog, ANameThatIsNoPlainFileIsSaidAndLeftAlone) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        void (*plant)();
    } cases[] = {
        {"a link to a file elsewhere", [] { fs::create_symlink("elsewhere/victim.txt", "input.log"); }},
        {"a link to nothing", [] { fs::create_symlink("elsewhere/input.log", "input.log"); }},
        {"a named pipe", [] { ASSERT_EQ(0, ::mkfifo("input.log", 0644)); }},
    };
    for (const auto& c : cases) {
        ozTestDirectory dir;
        dir.write("elsewhere/victim.txt", "the player's own file\n");
        c.plant();
        ozTestLog main_log;
        ozSysScriptedInstall devices;
        g_controll.instance_handle = 1;
        g_controll.window_handle = 7;
        string_copy(g_controll.input_log, "input.log", sizeof g_controll.input_log);
        {
            ozInput input(nullptr);
            EXPECT_NE(input.local(), nullptr) << c.what;
        }
        g_controll.input_log[0] = 0;
        g_controll.instance_handle = 0;
        g_controll.window_handle = 0;
        const std::string text = main_log.text();
        const std::string report = "ログオープンファイル(input.log)をモード(w)で開けていません";
        const size_t first = text.find(report);
        EXPECT_NE(first, std::string::npos) << c.what << "\n" << text;
        EXPECT_EQ(text.find(report, first + 1), std::string::npos) << c.what;
        EXPECT_TRUE(main_log.has("#入力処理開始")) << c.what;
        EXPECT_EQ(dir.read("elsewhere/victim.txt"), "the player's own file\n") << c.what;
        EXPECT_FALSE(fs::exists("elsewhere/input.log")) << c.what;
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status("input.log"))) << c.what;
    }
}

}  // namespace
