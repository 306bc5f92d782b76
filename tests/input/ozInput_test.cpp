// The input facade on the scripted device double: construction and the
// resource counts, the input file, keys, key pairs, the mouse and the
// pseudo cursor, binding, joysticks and the configuration dialog.
#include "input/ozInput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "platform/ozSysKeys.h"
#include "platform/test/ozSysInputScripted.h"
#include "support/ozTestSupport.h"

namespace {

// What the handlers of a test saw.
struct Seen {
    int calls = 0;
    int32_t raw = 0;
    int second = 0;
};
Seen g_seen;

ozResult count_call(ozAssign* assign) {
    ++g_seen.calls;
    g_seen.raw = assign ? assign->raw() : 0;
    return oz_ok;
}
ozResult count_second(ozAssign*) {
    ++g_seen.second;
    return oz_ok;
}

class InputTest : public ::testing::Test {
protected:
    InputTest() {
        g_seen = Seen{};
        g_controll.instance_handle = 1;
        g_controll.window_handle = 7;
        g_controll.set_minimised(0);
        g_controll.over.clear();
        g_failure = oz_ok;
        dir.write("data/private/.keep", "");
    }
    ~InputTest() override {
        input.reset();
        g_controll.instance_handle = 0;
        g_controll.window_handle = 0;
        g_controll.input_log[0] = 0;
        g_controll.set_minimised(0);
        g_controll.over.clear();
        g_failure = oz_ok;
        g_assign_material.range = ozAssignRange();
        oz_sys_set_placement_functions(nullptr, nullptr);
    }
    // The input object built from an input file of this text.
    ozInput& make(const std::string& text = "") {
        input.reset();
        dir.write("data/public/input.txt", text);
        ozHandle file("", "input.txt", "r");
        input = std::make_unique<ozInput>(&file);
        return *input;
    }
    ozInputLocal& local() { return *input->local(); }
    // One frame: the input step with the keys held now.
    void frame() { EXPECT_FALSE(oz_failed(input->exec(0))); }

    ozTestDirectory dir;
    ozTestLog log;
    ozTestClock clock;
    ozSysScriptedInstall devices;
    std::unique_ptr<ozInput> input;
};

const char kStick[] =
    "input_assigns:\t3\n"
    "\t@analog_aileron\t@A\t0 30720 34815 65535\n"
    "\t@analog_throttle\t@A\t0 0 0 65535\n"
    "\t@gun\t@mouse_x @mouse_y\t0 0 0 255  0 0\n";

TEST_F(InputTest, ConstructionCountsItsResourcesAndGivesThemBack) {
    const int32_t before = g_counters.input_resource.bytes();
    devices->add_joystick("stick", 0x0217, 4, 8, 1);
    make();
    ASSERT_EQ(local().built(), oz_ok);
    // The system object, five device interfaces (keyboard and mouse parts,
    // the stick, and the keyboard and mouse found again as taps), all taken.
    EXPECT_EQ(local().count(), 3);
    EXPECT_EQ(g_counters.input_resource.bytes(), before + 1 + 5 * oz_resource_device + 5 * oz_resource_acquire);
    EXPECT_TRUE(local().keyboard().is_acquired());
    EXPECT_TRUE(log.has("input start"));
    input.reset();
    EXPECT_EQ(g_counters.input_resource.bytes(), before);
    EXPECT_EQ(g_counters.input_resource.current(), 0);
    EXPECT_TRUE(log.has("input end"));
}

TEST_F(InputTest, TheInputFileReadsBackAsItWasWritten) {
    const std::string text =
        "pseud_factor:\t2.5\n"
        "assign_range:\t0 65535 0.1\n"
        "input_assigns:\t3\n"
        "\t@analog_aileron\t@A\t0 29491 36043 65535\n"
        "\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  1000 10\n"
        "\t@view\t@H\t0 0 0 36000\n"
        "edit_assigns:\t1\n"
        "\t@x_position\t@left @right\t-100 0 0 100  1 2\n";
    make("# the player's input file\n\n" + text);
    EXPECT_FLOAT_EQ(local().pseud.factor.get(), 2.5f);
    EXPECT_FLOAT_EQ(g_assign_material.range.factor, 0.1f);
    ASSERT_EQ(local().input_assigns.count(), 3);
    ASSERT_EQ(local().edit_assigns.count(), 1);
    {
        ozSaveHandle saved("", "input.txt");
        ASSERT_EQ(local().save(saved), oz_ok);
        ASSERT_EQ(saved.close(), oz_ok);
    }
    EXPECT_EQ(dir.read("data/private/input.txt"), text);
}

TEST_F(InputTest, TheSampleInputFileReadsWithoutAReport) {
    std::ifstream sample(std::string(OZ_TEST_DATA) + "/../../data/public/input.txt");
    std::stringstream text;
    text << sample.rdbuf();
    ASSERT_FALSE(text.str().empty());
    make(text.str());
    ASSERT_EQ(local().built(), oz_ok);
    EXPECT_EQ(local().input_assigns.count(), 16);
    for (int32_t i = 0; i < local().input_assigns.count(); ++i) {
        const ozAssign& a = *local().input_assigns.at(i);
        EXPECT_NE(a.mode(), oz_mode_unset) << i;
        // A key of a pair does nothing else: the pairs keep off the digits
        // (the development layers), F1 to F6 (the edit missions' mode keys)
        // and the keys the editor's modes and Escape bind.
        for (int32_t key : {a.primary_key(), a.secondary_key()})
            EXPECT_TRUE(key == oz_input_none || !((key >= 51 && key <= 66) || (key >= 73 && key <= 83))) << i;
    }
    EXPECT_FALSE(log.has("[ozAssign:"));
}

TEST_F(InputTest, BadLinesOfTheInputFileArePassedOver) {
    make(
        "joystick_list:\t2\n"
        "input_assigns:\t3\n"
        "\t@analog_aileron\t@A\n"
        "\t@nothing\t@A\n"
        "\t@analog_rudder\t@A\n"
        "input_assigns:\t1\n"
        "\t@gun\t@A\n"
        "pseud_factor:\t3\n"
        "edit_assigns:\t2\n"
        "\t@x_position\t@A\n");
    ASSERT_EQ(local().built(), oz_ok);
    // The bad element ends its list; the lines after it are read as records.
    ASSERT_EQ(local().input_assigns.count(), 3);
    EXPECT_EQ(local().input_assigns.at(0)->function(), 14);
    EXPECT_EQ(local().input_assigns.at(1)->mode(), oz_mode_unset);
    EXPECT_EQ(local().input_assigns.at(2)->mode(), oz_mode_unset);
    EXPECT_TRUE(log.has("input_assignの第１パラメータ(@nothing)の誤り。"));
    EXPECT_TRUE(log.has("に多重確保しようとしました"));
    EXPECT_FLOAT_EQ(local().pseud.factor.get(), 3.0f);
    EXPECT_TRUE(log.has("配列[1/2]の書式異常"));
}

// Fifteen assignment lines (the functions 8 to 22), then the editor's list
// and the cursor's factor, with the count given; without the tail the file
// ends with the fifteenth line.
std::string fifteen_assigns(const std::string& count, bool tail = true) {
    std::string text = "input_assigns:\t" + count + "\n";
    for (int32_t code = 8; code <= 22; ++code) text += std::string("\t") + input_function_keyword(code) + "\t@A\n";
    if (tail) text += "edit_assigns:\t1\n\t@x_position\t@A\npseud_factor:\t3\n";
    return text;
}

// A count the lines after it do not match is reported with the file and
// the line, and costs only what it miscounts: the lines read stay, the
// others stay unset, the records after the list are read, and the input
// object is built on what there is. A count past the file takes no more
// room than the lines there are.
TEST_F(InputTest, AnAssignmentCountTheLinesDoNotMatchIsReportedWithItsLine) {
    const struct {
        std::string text;
        int32_t count;  // the list's count after the load
        int32_t taken;  // the assignments read, from the first
        const char* said;
    } cases[] = {
        {fifteen_assigns("15"), 15, 15, nullptr},
        {fifteen_assigns("-1"), 0, 0, "input.txt(1):配列[0/-1]の書式異常:input_assigns:\t-1"},
        // A word where the count stands: no list, and said.
        {fifteen_assigns("many"), 0, 0, "input.txt(1):配列の見出しの書式異常:input_assigns:\tmany"},
        {fifteen_assigns("0"), 0, 0, "input.txt(2):配列[0/0]の書式異常:\t@mouse_aileron\t@A"},
        {fifteen_assigns("14"), 14, 14, "input.txt(16):配列[14/14]の書式異常:\t@aileron_left\t@A"},
        {fifteen_assigns("16"), 16, 15, "input.txt(17):配列[15/16]の書式異常:edit_assigns:\t1"},
        {fifteen_assigns("2000000000"), 15, 15, "input.txt(17):配列[15/2000000000]の書式異常:edit_assigns:\t1"},
        // The file ends first: the header's line is named.
        {fifteen_assigns("16", false), 16, 15, "input.txt(1):配列[15/16]の書式異常:\t@aileron_left\t@A"},
    };
    for (const auto& c : cases) {
        const size_t reports = log.lines().size();
        make(c.text);
        ASSERT_EQ(local().built(), oz_ok) << c.text;
        EXPECT_EQ(local().loaded() == oz_ok, c.said == nullptr) << c.text;
        ozAssignArray& list = local().input_assigns;
        ASSERT_EQ(list.count(), c.count) << c.text;
        for (int32_t i = 0; i < list.count(); ++i) {
            if (i < c.taken)
                EXPECT_EQ(list.at(i)->function(), 8 + i) << c.text << i;
            else
                EXPECT_EQ(list.at(i)->mode(), oz_mode_unset) << c.text << i;
        }
        if (c.text.find("edit_assigns") != std::string::npos) {
            ASSERT_EQ(local().edit_assigns.count(), 1) << c.text;
            EXPECT_EQ(local().edit_assigns.at(0)->function(), 48) << c.text;
            EXPECT_FLOAT_EQ(local().pseud.factor.get(), 3.0f) << c.text;
        }
        // One report, or none.
        const std::vector<std::string> lines = log.lines();
        int said = 0;
        for (size_t k = reports; k < lines.size(); ++k)
            if (lines[k].find("の書式異常") != std::string::npos || lines[k].find("の誤り") != std::string::npos) ++said;
        EXPECT_EQ(said, c.said ? 1 : 0) << c.text << log.text();
        if (c.said) {
            EXPECT_TRUE(log.has(std::string("ファイルdata\\public\\") + c.said)) << log.text();
        }
    }
}

// Text after the count is said with the file and line; the count is taken,
// and so are the assignments.
TEST_F(InputTest, TextAfterTheAssignmentCountIsSaidAndTheListRead) {
    make(fifteen_assigns("15 zz"));
    ASSERT_EQ(local().built(), oz_ok);
    ASSERT_EQ(local().input_assigns.count(), 15);
    for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(local().input_assigns.at(i)->function(), 8 + i) << i;
    EXPECT_TRUE(log.has("ファイルdata\\public\\input.txt(1):input_assigns:の行の値の後に読めない文字列(zz)があります"))
        << log.text();
}

TEST_F(InputTest, HeldKeysCallTheirHandlerOnChangeAndWriteTheirCell) {
    make();
    ozActuator escape;
    ASSERT_EQ(input->bind(83, count_call, &escape), oz_ok);
    devices->key(ozkey_escape, true);
    devices->key(ozkey_rcontrol, true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.raw, 0x80);
    EXPECT_EQ(input->keyboard_value(83), 0x80u);
    EXPECT_FLOAT_EQ(escape.value(), 1.0f);
    EXPECT_EQ(input->ctrl_down(), 255);
    EXPECT_EQ(input->shift_down(), 0);
    EXPECT_EQ(input->alt_down(), 0);
    devices->key(ozkey_escape, false);
    frame();
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_FLOAT_EQ(escape.value(), 0.0f);
    EXPECT_EQ(input->keyboard_value(84), 0u);
    EXPECT_EQ(input->keyboard_value(86), 0u);  // no such receptor
    EXPECT_EQ(input->keyboard_value(-1), 0u);
}

// Escape pressed and let go between two frames: the frame after the tap
// sees it pressed (the handler runs, as for a held key), the next one sees
// it let go.
TEST_F(InputTest, AKeyTappedWithinOneFrameIsPressedInThatFrame) {
    make();
    ozActuator escape;
    ASSERT_EQ(input->bind(83, count_call, &escape), oz_ok);
    devices->key(ozkey_escape, true);
    devices->key(ozkey_escape, false);
    frame();
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.raw, 0x80);
    EXPECT_EQ(input->keyboard_value(83), 0x80u);
    frame();
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_EQ(g_seen.raw, 0);
    EXPECT_FLOAT_EQ(escape.value(), 0.0f);
    frame();
    EXPECT_EQ(g_seen.calls, 2);
}

TEST_F(InputTest, ArrowKeysStepAKeyPairEveryFrameTheyAreHeld) {
    make(
        "input_assigns:\t1\n"
        "\t@digital_aileron\t@left @right\t0 32767 32767 65535  1000 0\n");
    ozActuator aileron;
    ASSERT_EQ(input->bind(18, nullptr, &aileron), oz_ok);
    const ozAssign& pair = *local().input_assigns.at(0);
    struct Frame {
        bool left, right;
        int32_t raw;
        uint32_t decrease;
    } frames[] = {
        {true, false, 32767 - 1000, oz_on},  {true, false, 32767 - 2000, oz_on}, {false, false, 32767 - 2000, oz_pull},
        {false, true, 32767 - 1000, oz_off}, {true, true, 32767 - 1000, oz_push},
    };
    for (const Frame& f : frames) {
        devices->key(ozkey_left, f.left);
        devices->key(ozkey_right, f.right);
        frame();
        EXPECT_EQ(pair.raw(), f.raw);
        EXPECT_EQ(pair.decrease_state(), f.decrease);
    }
    EXPECT_LT(aileron.value(), 0.0f);
}

// The mapped devices tell changes only: a key or button is told once when
// it is pressed and once when it is let go, so a key pair with repeat 0
// steps once for a press however long the key is held, and stays where it
// is. A tap that is no longer read (the window inactive) lets go of what it
// held, and a key still down when it is read again is not pressed anew.
TEST_F(InputTest, TheMappedKeysTellTheirChangesOnly) {
    const uint32_t stick = devices->add_joystick("stick", 0x0217, 2, 16, 0);
    // The radar range's actions: ] and [ on the keyboard, the stick's
    // buttons 14 and 15.
    const int radar_up_button = 14;
    make(
        "input_assigns:\t1\n"
        "\t@digital_throttle\t@radar_down @radar_up\t0 30720 34815 65535  1000 0\n");
    ozActuator throttle;
    ASSERT_EQ(input->bind(21, nullptr, &throttle), oz_ok);
    const ozAssign& pair = *local().input_assigns.at(0);
    const struct {
        const char* what;
        std::function<void()> change;
        int frames;
        int32_t raw;
        uint32_t increase;
    } steps[] = {
        {"] held", [&] { devices->key(ozkey_rbracket, true); }, 3, 32767 + 1000, oz_on},
        {"] let go", [&] { devices->key(ozkey_rbracket, false); }, 2, 32767 + 1000, oz_pull},
        {"[ tapped within a frame", [&] { devices->key(ozkey_lbracket, true), devices->key(ozkey_lbracket, false); },
         2, 32767, oz_pull},
        {"the button held", [&] { devices->joystick_button(stick, radar_up_button, true); }, 3, 32767 + 1000, oz_push},
        {"the button let go", [&] { devices->joystick_button(stick, radar_up_button, false); }, 1, 32767 + 1000, oz_pull},
        {"] held again", [&] { devices->key(ozkey_rbracket, true); }, 1, 32767 + 2000, oz_push},
        {"the window inactive", [&] { input->inactivate("game_inactive"); }, 2, 32767 + 2000, oz_pull},
        {"active again, ] still down", [&] { input->activate("game_active"); }, 2, 32767 + 2000, oz_pull},
        {"] let go and pressed", [&] { devices->key(ozkey_rbracket, false), devices->key(ozkey_rbracket, true); }, 1,
         32767 + 3000, oz_push},
    };
    for (const auto& step : steps) {
        step.change();
        for (int i = 0; i < step.frames; ++i) frame();
        EXPECT_EQ(pair.raw(), step.raw) << step.what;
        EXPECT_EQ(pair.increase_state(), step.increase) << step.what;
    }
}

// A function has one assignment: of two lines for one function the later
// one stays, and every key that forwards to the function moves it by its
// step (an input file made for two throttle pairs gets the later pair on
// all four keys). A key that forwards keeps forwarding whatever handler is
// bound to it, before or after, and binding the function again (as the
// view-shift key rebinds the axes in every mode) changes neither that nor
// a handler on a key that no pair names.
TEST_F(InputTest, AFunctionHasOneAssignmentAndEveryKeyForwardsToIt) {
    const std::string throttle_keys = "\t@digital_throttle\t@throttle_down @throttle_up\t0 30720 34815 65535  8192 0\n";
    const std::string page_keys = "\t@digital_throttle\t@page-down @page-up\t0 30720 34815 65535  683 0\n";
    const std::string function_keys = "\t@digital_throttle\t@f7 @f8\t0 30720 34815 65535  683 0\n";
    const std::string two_pairs = "input_assigns:\t2\n" + throttle_keys + page_keys;
    const std::string two_pairs_reversed = "input_assigns:\t2\n" + page_keys + throttle_keys;
    const std::string page_pair = "input_assigns:\t1\n" + page_keys;
    const std::string function_pair = "input_assigns:\t1\n" + function_keys;
    // As shipped: the throttle's actions and F7 and F8, which are both.
    const std::string shipped_pairs = "input_assigns:\t2\n"
                                      "\t@digital_throttle\t@throttle_down @throttle_up\t0 30720 34815 65535  683 0\n" +
                                      function_keys;
    // What is bound, in order: the throttle's function with its cell, or
    // a handler on Page Up.
    enum Bind { function, handler };
    const struct {
        const char* what;
        const std::string& assigns;
        std::vector<Bind> binds;
        uint8_t key;
        int moved;  // the assignment that moves
        int32_t step;
        int calls;  // of the handler, for the press and the release
    } cases[] = {
        {"two pairs, throttle up", two_pairs, {function}, ozkey_f8, 1, 683, 0},
        {"two pairs, throttle down", two_pairs, {function}, ozkey_f7, 1, -683, 0},
        {"two pairs, Page Up", two_pairs, {function}, ozkey_prior, 1, 683, 0},
        {"two pairs, Page Down", two_pairs, {function}, ozkey_next, 1, -683, 0},
        {"two pairs the other way, Page Down", two_pairs_reversed, {function}, ozkey_next, 1, -8192, 0},
        {"two pairs the other way, throttle down", two_pairs_reversed, {function}, ozkey_f7, 1, -8192, 0},
        {"a handler bound after the forward", page_pair, {function, handler}, ozkey_prior, 0, 683, 0},
        {"a handler bound before the forward", page_pair, {handler, function}, ozkey_prior, 0, 683, 0},
        {"the function bound again", page_pair, {function, handler, function}, ozkey_prior, 0, 683, 0},
        {"a key of no pair, the function bound again", function_pair, {function, handler, function}, ozkey_prior,
         0, 0, 2},
        {"the pair's own key beside it", function_pair, {function, handler, function}, ozkey_f8, 0, 683, 0},
        {"as shipped, F8 for a frame: a step as the key and one as the action", shipped_pairs, {function}, ozkey_f8,
         1, 2 * 683, 0},
    };
    for (const auto& c : cases) {
        make(c.assigns);
        g_seen = Seen{};
        ozActuator throttle;
        for (Bind b : c.binds)
            ASSERT_EQ(b == function ? input->bind(21, nullptr, &throttle) : input->bind(77, count_call, nullptr), oz_ok)
                << c.what;
        devices->key(c.key, true);
        frame();
        devices->key(c.key, false);
        frame();
        for (int32_t i = 0; i < local().input_assigns.count(); ++i)
            EXPECT_EQ(local().input_assigns.at(i)->raw(), 32767 + (i == c.moved ? c.step : 0)) << c.what << ", " << i;
        EXPECT_EQ(local().keyboard().receptor(21)->assign(), local().input_assigns.at(c.moved)) << c.what;
        EXPECT_EQ(g_seen.calls, c.calls) << c.what;
        EXPECT_EQ(input->keyboard_value(77), 0u) << c.what;
    }
}

// A key named by two pairs of two functions moves only the pair bound last
// (the throttle, bound after the stick by the flight): one key, one thing.
TEST_F(InputTest, AKeyOfTwoPairsMovesTheOneBoundLast) {
    make(
        "input_assigns:\t2\n"
        "\t@digital_throttle\t@throttle_down @throttle_up\t0 32767 32767 65535  1000 0\n"
        "\t@digital_aileron\t@throttle_down @throttle_up\t0 32767 32767 65535  1000 0\n");
    ozActuator aileron, throttle;
    ASSERT_EQ(input->bind(18, nullptr, &aileron), oz_ok);
    ASSERT_EQ(input->bind(21, nullptr, &throttle), oz_ok);
    devices->key(ozkey_f8, true);
    frame();
    EXPECT_GT(throttle.value(), 0.0f);
    EXPECT_FLOAT_EQ(aileron.value(), 0.0f);
    EXPECT_EQ(local().input_assigns.at(1)->raw(), 32767);
}

TEST_F(InputTest, ForwardsThatWouldComeBackAreRefused) {
    make(
        "input_assigns:\t3\n"
        "\t@digital_aileron\t@left @right\t0 30720 34815 65535  1000 0\n"
        "\t@left\t@digital_aileron @right\t0 30720 34815 65535  1000 0\n"
        "\t@digital_rudder\t@digital_rudder @up\t0 30720 34815 65535  1000 0\n");
    ASSERT_EQ(input->bind(18, nullptr, nullptr), oz_ok);
    ASSERT_EQ(input->bind(81, nullptr, nullptr), oz_ok);
    ASSERT_EQ(input->bind(20, nullptr, nullptr), oz_ok);
    EXPECT_TRUE(log.has("不正な種別(18,@digital_aileron)"));
    EXPECT_TRUE(log.has("不正な種別(20,@digital_rudder)"));
    devices->key(ozkey_left, true);
    devices->key(ozkey_up, true);
    frame();  // ends: no event goes round
    EXPECT_EQ(local().input_assigns.at(0)->raw(), 32767 - 1000);
    EXPECT_EQ(local().input_assigns.at(2)->raw(), 32767 + 1000);
}

TEST_F(InputTest, TheMouseMovesThePseudoCursorInBlocksOfTen) {
    make();
    ozInputPseudEssence cursor;
    input->get_pseudo(&cursor);
    const int32_t x = cursor.x;
    const int calls = devices->calls(ozSysInputCall::get_device_data);
    for (int i = 0; i < 24; ++i) devices->mouse_move(i % 2 ? -1 : 1, 0);
    devices->mouse_button(0, true);
    frame();
    // 25 items in three reads of the mouse part; one read of each tap.
    EXPECT_EQ(devices->calls(ozSysInputCall::get_device_data) - calls, 3 + 2);
    input->get_pseudo(&cursor);
    EXPECT_EQ(cursor.x, x);
    EXPECT_EQ(cursor.buttons[0], 0x80u);
    devices->mouse_move(3, 0);
    devices->mouse_move(-1, 0);
    frame();
    input->get_pseudo(&cursor);
    EXPECT_EQ(cursor.x, x + 2);
    EXPECT_EQ(cursor.buttons[0], 0u);
}

TEST_F(InputTest, PseudoCursorFollowsItsCellsWithinItsBounds) {
    make();
    ozActuator x, y, z, b0, b1, b2;
    ASSERT_EQ(input->bind_pseud(&x, &y, &z, &b0, &b1, &b2), oz_ok);
    ASSERT_EQ(input->set_pseudo(100, 100, 100), oz_ok);
    x.set_value(0.3f);  // 1.5 a frame: one
    y.set_value(0.1f);  // 0.5 a frame: none
    b1.set_value(1.0f);
    frame();
    frame();
    ozInputPseudEssence cursor;
    input->get_pseudo(&cursor);
    EXPECT_EQ(cursor.x, 102);
    EXPECT_EQ(cursor.y, 100);
    EXPECT_EQ(cursor.buttons[1], 1u);
    input->get_pseudo(&cursor);
    EXPECT_EQ(cursor.buttons[1], 0u);  // given once
    input->set_pseudo(-10, 5000, 5);
    input->get_pseudo(&cursor);
    EXPECT_EQ(cursor.x, 0);
    EXPECT_EQ(cursor.y, g_controll.draw_height);
    // While the drawing device is lost nothing is read or moved.
    g_controll.minimised = 1;
    devices->mouse_move(50, 0);
    frame();
    input->get_pseudo(&cursor);
    EXPECT_EQ(cursor.x, 0);
}

TEST_F(InputTest, TheFrameHandlerAndSharedCodes) {
    make(
        "input_assigns:\t2\n"
        "\t@analog_aileron\t@A\t0 30720 34815 65535\n"
        "\t@analog_aileron\t@AR\t0 30720 34815 65535\n");
    ASSERT_EQ(input->bind(84, count_call, nullptr), oz_ok);
    ASSERT_EQ(input->bind(84, count_second, nullptr), oz_ok);
    ozActuator cell;
    cell.set_value(-1.0f);
    ASSERT_EQ(input->bind(14, nullptr, &cell), oz_ok);
    frame();
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(g_seen.second, 1);
    EXPECT_EQ(local().input_assigns.at(0)->actuator(), &cell);
    EXPECT_EQ(local().input_assigns.at(1)->actuator(), &cell);
    EXPECT_EQ(local().input_assigns.at(0)->raw(), 0);  // taken from the cell
    EXPECT_EQ(local().keyboard().receptor(14)->assign(), local().input_assigns.at(1));
    EXPECT_EQ(local().keyboard().receptor(84)->callback(), nullptr);
    EXPECT_EQ(input->bind(85, nullptr, nullptr), oz_ng);
    EXPECT_TRUE(log.has("不正な種別(85)"));
}

TEST_F(InputTest, StickAndThrottleFeedTheirOwnActionsWhileOneIsUnplugged) {
    const int32_t before = g_counters.input_resource.bytes();
    const uint32_t stick = devices->add_joystick("stick", 0x0217, 2, 2, 0);
    ozSysPhysical throttle;
    throttle.id = "throttle#0";
    throttle.name = "throttle";
    throttle.type_word = 0x081C;
    throttle.axes = 1;
    throttle.role_axis[oz_role_throttle] = 0;
    const uint32_t quadrant = devices->add_joystick(throttle);
    make(kStick);
    ozActuator aileron, thrust, gun;
    input->bind(14, nullptr, &aileron);
    input->bind(17, nullptr, &thrust);
    input->bind(12, nullptr, &gun);
    devices->joystick_axis(stick, 0, 0);
    devices->joystick_axis(quadrant, 0, 65535);
    devices->joystick_button(stick, 0, true);
    frame();
    EXPECT_FLOAT_EQ(aileron.value(), -1.0f);
    EXPECT_FLOAT_EQ(thrust.value(), 1.0f);
    EXPECT_FLOAT_EQ(gun.value(), 1.0f);

    devices->unplug(stick);
    devices->joystick_axis(quadrant, 0, 32768);
    frame();
    EXPECT_TRUE(log.has("ジョイスティックのポーリングで入力をロスト"));
    EXPECT_NEAR(thrust.value(), 0.5f, 1e-4f);  // the throttle goes on
    frame();
    EXPECT_TRUE(log.has("ジョイスティックのポーリングでデバイス未取得"));

    devices->replug(stick);
    devices->joystick_axis(stick, 0, 65535);
    frame();  // lost once more: taken up again
    devices->joystick_axis(stick, 0, 65534);
    frame();
    EXPECT_GT(aileron.value(), 0.99f);

    // Destroyed while the stick is gone: every count given back.
    devices->unplug(stick);
    frame();
    input.reset();
    EXPECT_EQ(g_counters.input_resource.bytes(), before);
}

// A button of an action-mapped device pressed and let go within one frame
// is pressed for that frame and let go in the next; pressed again within
// the frame it stays pressed.
TEST_F(InputTest, AButtonTappedWithinOneFrameIsPressedForThatFrame) {
    const uint32_t stick = devices->add_joystick("stick", 0x0217, 2, 2, 0);
    make(kStick);
    ozActuator gun;
    input->bind(12, nullptr, &gun);
    const struct {
        std::vector<bool> presses;  // this frame's changes of the button
        float expected;
    } frames[] = {{{true, false}, 1.0f}, {{}, 0.0f}, {{true, false, true}, 1.0f}, {{}, 1.0f}, {{false}, 0.0f},
                  {{true, false}, 1.0f}, {{true}, 1.0f}, {{false}, 0.0f}};
    int n = 0;
    for (const auto& f : frames) {
        for (bool down : f.presses) devices->joystick_button(stick, 0, down);
        frame();
        EXPECT_FLOAT_EQ(gun.value(), f.expected) << "frame " << n;
        ++n;
    }
}

TEST_F(InputTest, AFocusLostBeforeTheWindowSaysSoKeepsTheCountsRight) {
    const int32_t before = g_counters.input_resource.bytes();
    make();
    devices->focus(false);
    frame();  // the keyboard is lost and cannot be had again yet
    EXPECT_TRUE(log.has("キーボードのデータ取得でロスト"));
    frame();
    input.reset();
    devices->focus(true);
    EXPECT_EQ(g_counters.input_resource.bytes(), before);
}

TEST_F(InputTest, TheDialogRemapsTheDevicesAroundAHiddenWindow) {
    ozTestDirectory maps;
    oz_sys_set_map_file((maps.path() + "/maps.txt").c_str());
    std::vector<uint32_t> shows;
    oz_sys_set_placement_functions([](uintptr_t window, ozSysWindowPlacement*) { return window == 7; },
                                   [&](uintptr_t, const ozSysWindowPlacement& p) {
                                       shows.push_back(p.show);
                                       return true;
                                   });
    const uint32_t stick = devices->add_joystick("stick", 0x0217, 2, 4, 0);
    make(kStick);
    devices->dialog = [&](ozSysMapEditor& editor) {
        // The window's activation while the dialog runs only marks the word.
        EXPECT_EQ(input->activate("game_active"), oz_ok);
        EXPECT_EQ(local().config_status, oz_config_running | oz_config_refused);
        EXPECT_EQ(input->inactivate("game_inactive"), oz_ok);
        EXPECT_EQ(local().config_status, oz_config_running);
        EXPECT_TRUE(local().is_empty());  // the taps are released
        EXPECT_TRUE(editor.assign(editor.index_of(stick), 4, oz_sys_object_button | (oz_sys_joy_button0 + 3)));
        EXPECT_TRUE(editor.save());
        return ozSysInputResult::ok;
    };
    ASSERT_EQ(input->config_facade(), oz_ok);
    EXPECT_EQ(devices->dialogs(), 1);
    EXPECT_EQ(shows, (std::vector<uint32_t>{oz_sys_show_hide, oz_sys_show_restore}));
    EXPECT_EQ(local().config_status, 0u);
    EXPECT_EQ(local().count(), 3);
    EXPECT_TRUE(local().first()->is_acquired());
    EXPECT_TRUE(log.has("end config@ozInput::config()"));
    // The new taps start cleared; bound again, the fourth button fires.
    ozActuator gun;
    input->bind(12, nullptr, &gun);
    devices->joystick_button(stick, 3, true);
    frame();
    EXPECT_FLOAT_EQ(gun.value(), 1.0f);
    oz_sys_set_map_file(nullptr);
}

// A key still held as the dialog closes was pressed for the dialog: it is
// no press for the game, until it is let go and pressed again. A key held
// as the window goes inactive is let go with it.
TEST_F(InputTest, KeysHeldOverTheDialogAreNotPresses) {
    oz_sys_set_placement_functions([](uintptr_t, ozSysWindowPlacement*) { return true; },
                                   [](uintptr_t, const ozSysWindowPlacement&) { return true; });
    make(
        "input_assigns:\t1\n"
        "\t@digital_throttle\t@throttle_down @throttle_up\t0 30720 34815 65535  1000 0\n");
    const ozAssign& pair = *local().input_assigns.at(0);
    devices->dialog = [&](ozSysMapEditor&) {
        devices->key(ozkey_escape, true);
        devices->key(ozkey_f8, true);
        return ozSysInputResult::ok;
    };
    ASSERT_EQ(input->config_facade(), oz_ok);
    // Bound again, as the game does after the dialog.
    ASSERT_EQ(input->bind(83, count_call, nullptr), oz_ok);
    ASSERT_EQ(input->bind(21, nullptr, nullptr), oz_ok);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(input->keyboard_value(83), 0u);
    EXPECT_EQ(pair.raw(), 32767);
    devices->key(ozkey_escape, false);
    devices->key(ozkey_f8, false);
    frame();
    EXPECT_EQ(g_seen.calls, 0);
    devices->key(ozkey_escape, true);
    devices->key(ozkey_f8, true);
    frame();
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.raw, 0x80);
    EXPECT_EQ(pair.raw(), 32767 + 1000);
    input->inactivate("game_inactive");
    frame();
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_EQ(g_seen.raw, 0);
    EXPECT_EQ(pair.increase_state(), oz_pull);
}

TEST_F(InputTest, ADialogThatCannotHideTheWindowLeavesTheDevicesWorking) {
    make();
    ASSERT_EQ(input->config_facade(), oz_unknown);  // no window placement to be had
    EXPECT_EQ(devices->dialogs(), 0);
    EXPECT_EQ(local().config_status, 0u);
    EXPECT_TRUE(local().keyboard().is_acquired());
    EXPECT_EQ(input->activate("game_active"), oz_ok);
}

TEST_F(InputTest, DevicesThatFailAreReportedAndNothingBreaks) {
    struct Case {
        ozSysInputCall call;
        ozSysInputResult result;
        int times;  // -1: every call
        const char* report;
        bool built;
        ozResult frame;
    };
    const Case cases[] = {
        {ozSysInputCall::acquire, ozSysInputResult::not_initialized, -1, "acquire():初期化不良", true, oz_ok},
        {ozSysInputCall::set_data_format, ozSysInputResult::invalid_param, 1,
         "キーボードのデータ形式の指定で不正なパラメータ", false, oz_ok},
        {ozSysInputCall::get_device_state, ozSysInputResult::pending, -1, "キーボードのデータ取得でデータが使用不可",
         true, oz_ng},
        {ozSysInputCall::enum_devices, ozSysInputResult::not_initialized, 1, "意味的デバイス列挙で初期化異常", false,
         oz_ok},
        {ozSysInputCall::poll, ozSysInputResult::not_initialized, -1, "ジョイスティックのポーリングで未初期化", true,
         oz_ok},
        {ozSysInputCall::create_device, ozSysInputResult::no_interface, -1,
         "入力デバイスの生成でサポートしてないインターフェース", false, oz_ok},
    };
    for (const Case& c : cases) {
        const int32_t before = g_counters.input_resource.bytes();
        devices->fail(c.call, c.result, c.times);
        make();
        EXPECT_EQ(local().built() == oz_ok && !is_global_failure(), c.built) << c.report;
        EXPECT_EQ(input->exec(0), c.frame) << c.report;
        EXPECT_TRUE(log.has(c.report)) << c.report;
        input.reset();
        devices->heal();
        EXPECT_EQ(g_counters.input_resource.bytes(), before) << c.report;
        g_controll.over.clear();
        g_failure = oz_ok;
    }
}

TEST_F(InputTest, EnumeratingTwiceIsRefused) {
    make();
    EXPECT_EQ(local().enumerate(), oz_unknown);
    EXPECT_TRUE(log.has("ozInputTap::デバイスが列挙済みです"));
}

TEST_F(InputTest, FailuresOfTheFacadeAndTheConstruction) {
    make();
    EXPECT_EQ(input->create(nullptr), oz_ng);
    EXPECT_TRUE(log.has("確保済み"));
    input->destroy();
    EXPECT_FALSE(input->is_active());
    EXPECT_EQ(input->exec(0), oz_ng);
    EXPECT_EQ(input->keyboard_value(83), 0u);
    EXPECT_EQ(input->edit_assigns(), nullptr);
    EXPECT_TRUE(log.has("非アクティブ"));

    g_controll.over.set(oz_abort);
    make();
    EXPECT_TRUE(log.has("異常を検知したため中止"));
    EXPECT_TRUE(is_global_failure());
    g_controll.over.clear();
    g_failure = oz_ok;

    // A system object that cannot be made leaves the counter as it was.
    input.reset();
    const int32_t before = g_counters.input_resource.bytes();
    ozSysInput::install(devices.input, ozSysInputResult::out_of_memory);
    make();
    EXPECT_TRUE(log.has("入力の確保でメモリー不足"));
    EXPECT_EQ(local().system, nullptr);
    input.reset();
    EXPECT_EQ(g_counters.input_resource.bytes(), before);
    EXPECT_EQ(g_counters.input_resource.current(), 0);
}

// The shipped input file with the default maps of the devices, bound as the
// flight mode binds them: what a player's keys, mouse and joysticks do.
class DefaultsTest : public InputTest {
protected:
    void SetUp() override {
        std::ifstream sample(std::string(OZ_TEST_DATA) + "/../../data/public/input.txt");
        std::stringstream text;
        text << sample.rdbuf();
        ASSERT_FALSE(text.str().empty());
        make(text.str());
        ASSERT_EQ(local().built(), oz_ok);
        for (int32_t code : {8, 14, 18}) input->bind(code, nullptr, &aileron);
        for (int32_t code : {9, 15, 19}) input->bind(code, nullptr, &elevator);
        for (int32_t code : {10, 16, 20}) input->bind(code, nullptr, &rudder);
        for (int32_t code : {11, 17, 21}) input->bind(code, nullptr, &throttle);
        input->bind(12, nullptr, &gun);
        input->bind(13, nullptr, &missile);
        input->bind(32, nullptr, &hat);
        input->bind(35, nullptr, &view_up);
        input->bind(38, nullptr, &view_reset);
        input->bind(39, nullptr, &view_six);
        input->bind(40, count_call, nullptr);
        input->bind(41, count_second, nullptr);
        input->bind(83, count_call, nullptr);
    }
    // The cells after a few frames.
    void frames(int n = 4) {
        for (int i = 0; i < n; ++i) frame();
    }

public:
    ozActuator aileron, elevator, rudder, throttle, gun, missile, hat, view_up, view_reset, view_six;
};

// What the per-frame handler saw of the aileron cell, frame by frame.
namespace {
std::vector<float> g_aileron_seen;
ozActuator* g_aileron_cell = nullptr;
ozResult see_aileron(ozAssign*) {
    g_aileron_seen.push_back(g_aileron_cell->value());
    return oz_ok;
}
}  // namespace

TEST_F(DefaultsTest, TheStickKeysAnswerATapAndReachTheEndInAQuarterSecond) {
    // The flight function reads the cells once a frame, in the frame's
    // handler: what it sees is what the aircraft gets.
    g_aileron_cell = &aileron;
    input->bind(84, see_aileron, nullptr);
    // Held, the key takes the stick to its end in the frame its press step
    // and the repeats after it reach the maximum: the press's frame sees
    // the step alone, each frame after one repeat more. With the shipped
    // steps that is frame 8, a quarter of a second.
    const ozAssign* stick = nullptr;
    for (int32_t i = 0; i < local().input_assigns.count(); ++i)
        if (local().input_assigns.at(i)->function() == 18) stick = local().input_assigns.at(i);
    ASSERT_NE(stick, nullptr);
    ASSERT_GT(stick->repeat(), 0);
    int full = 1;
    while (int64_t(stick->centre()) + stick->step() + int64_t(full - 1) * stick->repeat() < stick->maximum()) ++full;
    EXPECT_EQ(full, 8);
    g_aileron_seen.clear();
    devices->key(ozkey_d, true);
    frames(full);
    ASSERT_EQ(g_aileron_seen.size(), size_t(full));
    for (int i = 0; i + 1 < full; ++i) EXPECT_LT(g_aileron_seen[i], 1.0f) << "frame " << i + 1;
    EXPECT_FLOAT_EQ(g_aileron_seen[full - 1], 1.0f);
    devices->key(ozkey_d, false);
    frame();
    // A tap of a tenth of a second (three frames) moves the stick out in
    // each of its frames, a quarter of the way and more by the last, and
    // back to the centre once the key is let go.
    g_aileron_seen.clear();
    devices->key(ozkey_a, true);
    frames(3);
    devices->key(ozkey_a, false);
    frames(2);
    ASSERT_EQ(g_aileron_seen.size(), 5u);
    EXPECT_LT(g_aileron_seen[0], 0.0f);
    EXPECT_LT(g_aileron_seen[1], g_aileron_seen[0]);
    EXPECT_LE(g_aileron_seen[2], -0.25f);
    EXPECT_FLOAT_EQ(g_aileron_seen[3], 0.0f);
    EXPECT_FLOAT_EQ(g_aileron_seen[4], 0.0f);
    input->bind(84, nullptr, nullptr);
}

// F7 takes the throttle back and F8 opens it in every frame they are held,
// across the whole range in three seconds (95 frames) with six frames in
// the middle's dead zone; it stays where it is let go, and a key goes on
// from where the wheel left it. F7 and F8 are also the keys of the
// throttle's actions, which step it once a press: a press moves it a step
// more. A stick's throttle is its lever: its buttons after the stick's and
// the rudder's step the radar range, and leave the throttle alone, as do R
// and F, which earlier versions gave the throttle.
TEST_F(DefaultsTest, TheFunctionKeysMoveTheThrottleWhileHeld) {
    const uint32_t stick = devices->add_joystick("stick", 0x0217, 2, 16, 0);
    SetUp();
    throttle.set_value(1.0f);
    input->bind(21, nullptr, &throttle);
    const std::function<void(bool)> untouched[] = {
        [&](bool down) { devices->key(ozkey_r, down); },
        [&](bool down) { devices->key(ozkey_f, down); },
        [&](bool down) { devices->joystick_button(stick, 14, down); },
        [&](bool down) { devices->joystick_button(stick, 15, down); },
    };
    for (const auto& press : untouched) {
        press(true);
        frames(10);
        press(false);
        frame();
        EXPECT_FLOAT_EQ(throttle.value(), 1.0f);
    }
    EXPECT_GT(g_seen.calls, 0);   // radar up
    EXPECT_GT(g_seen.second, 0);  // radar down
    // F7 held: to idle in 95 frames, six of them at the middle.
    int frames_to_idle = 0, in_the_middle = 0;
    devices->key(ozkey_f7, true);
    while (throttle.value() > -1.0f && frames_to_idle < 200) {
        frame();
        ++frames_to_idle;
        in_the_middle += throttle.value() == 0.0f;
    }
    devices->key(ozkey_f7, false);
    frames(10);
    EXPECT_EQ(frames_to_idle, 95);
    EXPECT_EQ(in_the_middle, 6);
    EXPECT_FLOAT_EQ(throttle.value(), -1.0f);
    // F8 held for about a second opens it a third of the way, and there it
    // stays.
    devices->key(ozkey_f8, true);
    frames(30);
    devices->key(ozkey_f8, false);
    frames(10);
    const float opened = throttle.value();
    EXPECT_NEAR(opened, -1.0f + 31 * 683.0f / 30720.0f, 1e-4f);
    // A notch of the wheel, then F8 for a frame from where it left it.
    devices->mouse_wheel(oz_sys_wheel_notch);
    frame();
    const float wheeled = throttle.value();
    EXPECT_NEAR(wheeled, opened + 0.1f, 1e-3f);
    devices->key(ozkey_f8, true);
    frame();
    devices->key(ozkey_f8, false);
    frame();
    EXPECT_NEAR(throttle.value(), wheeled + 2 * 683.0f / 30720.0f, 1e-4f);
}

// The shipped input file with the player's maps: T for "throttle up" on
// the keyboard, a stick's button 3 for "throttle down".
class MappedThrottleTest : public DefaultsTest {
protected:
    MappedThrottleTest() {
        const std::string map_id = "{6B1D5E20-93A7-4C1E-8F52-B0E7A4C3D915}";
        dir.write("maps.txt", map_id + " keyboard 22 04000014\n" + map_id + " stick#0 21 02000033\n");
        oz_sys_set_map_file((dir.path() + "/maps.txt").c_str());
        stick = devices->add_joystick("stick", 0x0217, 4, 8, 1);
    }
    ~MappedThrottleTest() override { oz_sys_set_map_file(nullptr); }
    uint32_t stick = 0;
};

// Keys and buttons the player maps to the throttle's actions step it once
// a press, however long they are held, and it stays where they leave it;
// F7 and F8 move it on every frame whatever the maps.
TEST_F(MappedThrottleTest, KeysMappedToTheThrottleStepItOnceAPress) {
    throttle.set_value(-1.0f);
    input->bind(21, nullptr, &throttle);
    const ozAssign& pair = *local().keyboard().receptor(21)->assign();
    const struct {
        const char* what;
        std::function<void(bool)> press;
        int held;
        int32_t raw;
    } steps[] = {
        {"T held", [&](bool down) { devices->key(ozkey_t, down); }, 10, 683},
        {"T tapped", [&](bool down) { devices->key(ozkey_t, down); }, 1, 2 * 683},
        {"T tapped again", [&](bool down) { devices->key(ozkey_t, down); }, 1, 3 * 683},
        {"the button held", [&](bool down) { devices->joystick_button(stick, 3, down); }, 10, 2 * 683},
        {"F8 held", [&](bool down) { devices->key(ozkey_f8, down); }, 3, 5 * 683},
    };
    for (const auto& step : steps) {
        step.press(true);
        frames(step.held);
        step.press(false);
        frames(3);
        EXPECT_EQ(pair.raw(), step.raw) << step.what;
    }
    EXPECT_NEAR(throttle.value(), -1.0f + 5 * 683.0f / 30720.0f, 1e-4f);
}

TEST_F(DefaultsTest, TheKeyboardAloneFliesAndFights) {
    // Held, a key of a pair moves its cell one way, to the end; let go, the
    // stick comes back to the centre.
    const struct {
        uint8_t key;
        ozActuator DefaultsTest::*cell;
        float sign;
    } pairs[] = {
        {ozkey_a, &DefaultsTest::aileron, -1},  {ozkey_d, &DefaultsTest::aileron, 1},
        {ozkey_w, &DefaultsTest::elevator, -1}, {ozkey_s, &DefaultsTest::elevator, 1},
        {ozkey_q, &DefaultsTest::rudder, -1},   {ozkey_e, &DefaultsTest::rudder, 1},
    };
    for (const auto& p : pairs) {
        devices->key(p.key, true);
        frames();
        EXPECT_GT((this->*p.cell).value() * p.sign, 0.3f) << int(p.key);
        frames(12);
        EXPECT_FLOAT_EQ((this->*p.cell).value() * p.sign, 1.0f) << int(p.key);
        devices->key(p.key, false);
        frames();
        EXPECT_FLOAT_EQ((this->*p.cell).value(), 0.0f) << int(p.key);
    }
    // A throttle key steps it out of the middle's dead zone and it stays
    // where it was left.
    throttle.set_value(0.0f);
    input->bind(21, nullptr, &throttle);
    devices->key(ozkey_f8, true);
    frames(10);
    devices->key(ozkey_f8, false);
    frames();
    const float opened = throttle.value();
    EXPECT_GT(opened, 0.0f);
    devices->key(ozkey_f7, true);
    frame();
    devices->key(ozkey_f7, false);
    frames();
    EXPECT_LT(throttle.value(), opened);

    // Buttons: the gun, the missile, the view keys while held.
    const struct {
        uint8_t key;
        ozActuator DefaultsTest::*cell;
    } buttons[] = {{ozkey_space, &DefaultsTest::gun},          {ozkey_return, &DefaultsTest::missile},
                   {ozkey_numpad8, &DefaultsTest::view_up},    {ozkey_numpad5, &DefaultsTest::view_reset},
                   {ozkey_numpad0, &DefaultsTest::view_six}};
    for (const auto& b : buttons) {
        devices->key(b.key, true);
        frame();
        EXPECT_FLOAT_EQ((this->*b.cell).value(), 1.0f) << int(b.key);
        devices->key(b.key, false);
        frame();
        EXPECT_FLOAT_EQ((this->*b.cell).value(), 0.0f) << int(b.key);
    }
    // The radar range keys and Escape call their handlers.
    devices->key(ozkey_rbracket, true);
    devices->key(ozkey_lbracket, true);
    frame();
    EXPECT_GE(g_seen.calls, 1);
    EXPECT_GE(g_seen.second, 1);
    g_seen = Seen{};
    devices->key(ozkey_escape, true);
    frame();
    EXPECT_GE(g_seen.calls, 1);
    EXPECT_NE(g_seen.raw, 0);
}

TEST_F(DefaultsTest, TheMouseSteersThrottlesAndFires) {
    throttle.set_value(0.0f);
    input->bind(11, nullptr, &throttle);
    devices->mouse_move(400, -400);
    devices->mouse_wheel(2 * oz_sys_wheel_notch);
    devices->mouse_button(0, true);
    devices->mouse_button(1, true);
    devices->mouse_button(3, true);
    frames();
    EXPECT_GT(aileron.value(), 0.0f);
    EXPECT_LT(elevator.value(), 0.0f);
    EXPECT_GT(throttle.value(), 0.0f);
    EXPECT_FLOAT_EQ(gun.value(), 1.0f);
    EXPECT_FLOAT_EQ(missile.value(), 1.0f);
    EXPECT_LT(rudder.value(), 0.0f);  // the side button steps the rudder left
}

// A stick with a twist beside a throttle of its own: the stick's x, y and
// twist steer, the throttle's lever (forward is full, as SDL reads a lever
// pushed forward as its least value) sets the thrust, and the buttons of
// either fire.
TEST_F(DefaultsTest, AStickAndASeparateThrottleAtOnce) {
    const uint32_t stick = devices->add_joystick("Flight Stick", 0x0217, 3, 8, 1);
    const uint32_t lever = devices->add_joystick("Throttle Quadrant", 0x0114, 2, 4, 0);
    SetUp();
    devices->joystick_axis(stick, 0, 65535);
    devices->joystick_axis(stick, 1, 0);
    devices->joystick_axis(stick, 2, 0);
    devices->joystick_axis(lever, 0, 0);
    devices->joystick_hat(stick, 0, 9000);
    devices->joystick_button(stick, 0, true);
    devices->joystick_button(lever, 1, true);
    frame();
    EXPECT_FLOAT_EQ(aileron.value(), 1.0f);
    EXPECT_FLOAT_EQ(elevator.value(), -1.0f);
    EXPECT_FLOAT_EQ(rudder.value(), -1.0f);
    EXPECT_FLOAT_EQ(throttle.value(), 1.0f);
    EXPECT_FLOAT_EQ(hat.value(), 0.25f);
    EXPECT_FLOAT_EQ(gun.value(), 1.0f);
    EXPECT_FLOAT_EQ(missile.value(), 1.0f);
    // Pulled back, the lever idles the engine; the stick's twist does not
    // touch the throttle.
    devices->joystick_axis(lever, 0, 65535);
    devices->joystick_axis(stick, 2, 32768);
    frame();
    EXPECT_FLOAT_EQ(throttle.value(), -1.0f);
    EXPECT_FLOAT_EQ(rudder.value(), 0.0f);
}

}  // namespace
