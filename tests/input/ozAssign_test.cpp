// Input values: switches, the axis arithmetic with ranges and dead zones,
// key pairs, receptors, assignment lines, device objects and the labels.
#include "input/ozAssign.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ozGlobal.h"
#include "input/ozInputLabel.h"
#include "support/ozTestSupport.h"

namespace {

// An axis assignment with a range and dead zone of its own.
ozAssign axis(const char* line) {
    // The check on read is not fatal: a line that fails to read is reported with its text, yet the
    // test still goes on with the assignment as read left it.
    ozAssign assign;
    EXPECT_EQ(assign.read(line), oz_ok) << line;
    return assign;
}

// Each row is one event and the state it must leave. An edge, push or pull, lasts for one event:
// the next set with the same value turns it into on or off, while a set with the opposite value
// goes straight to the other edge, as the rows 1, 0, 1 near the end show.
TEST(Switch, Transitions) {
    struct Step {
        uint32_t pressed;
        uint32_t state;
    };
    // The first event goes straight to a steady state; edges come after.
    const Step steps[] = {{1, oz_on},   {1, oz_on},  {0, oz_pull}, {0, oz_off}, {1, oz_push},
                          {0, oz_pull}, {1, oz_push}, {1, oz_on},  {0, oz_pull}};
    ozSwitch s;
    EXPECT_EQ(s.state(), oz_initial);
    for (const Step& step : steps) {
        EXPECT_EQ(s.set(step.pressed), oz_ok);
        EXPECT_EQ(s.state(), step.state);
    }
    // A second switch, so that its first event can be a release, which must give off and not pull.
    // After that, settle ends an edge without a further event: set(1) leaves push and settle makes
    // it on, set(0) leaves pull and settle makes it off.
    ozSwitch released;
    released.set(0);
    EXPECT_EQ(released.state(), oz_off);
    released.set(1);
    EXPECT_EQ(released.settle(), oz_on);
    released.set(0);
    EXPECT_EQ(released.settle(), oz_off);
}

// The two sides of the dead zone scale separately. Below it the value is (raw - 30720) / 30720, so
// 15360 gives -0.5; above it (raw - 34815) / 30720, so 34816 gives 1/30720. Raw values inside the
// zone give 0, and an input past the range, such as 70000, is clamped to 65535 first.
TEST(AssignEssence, NormaliseThroughRangeAndDeadZone) {
    ozAssign a = axis("\t@analog_aileron\t@A\t0 30720 34815 65535\n");
    const struct {
        uint32_t input;
        int32_t raw;
        float value;
    } cases[] = {
        {0, 0, -1.0f},         {30720, 30720, 0.0f},     {32767, 32767, 0.0f}, {34816, 34816, 1.0f / 30720.0f},
        {65535, 65535, 1.0f},  {70000, 65535, 1.0f},     {15360, 15360, -0.5f},
    };
    for (const auto& c : cases) {
        // With oz_reset the value is worked out even when the raw value has not changed, so no row
        // depends on the one before: 65535 and 70000 both end at raw 65535.
        a.apply(oz_reset, oz_select_direct, c.input);
        EXPECT_EQ(a.raw(), c.raw) << c.input;
        EXPECT_FLOAT_EQ(a.value(), c.value) << c.input;
    }
}

TEST(AssignEssence, DefaultsNeedARangeAndUnchangedValuesRest) {
    // No line has been read here. Rows of the table test below whose read fails show a range with
    // minimum and maximum both at 65535; under such a range an input of 100 is clamped up to
    // 65535, and (65535 - 34815) / 30720 gives 1.0.
    ozAssign defaults(0u);
    defaults.reset();
    EXPECT_EQ(defaults.normalise(0, 100), oz_ok);
    EXPECT_EQ(defaults.raw(), 65535);
    EXPECT_FLOAT_EQ(defaults.value(), 1.0f);

    ozAssign a = axis("\t@analog_aileron\t@A\t0 30720 34815 65535\n");
    ozActuator cell;
    a.attach(&cell);
    EXPECT_EQ(a.normalise(0, 0), oz_ok);
    EXPECT_FLOAT_EQ(cell.value(), -1.0f);
    // A mark of 0.25, which normalising raw 0 cannot produce, so that the checks below can tell a
    // cell left alone from one written again with -1.0.
    cell.set_value(0.25f);
    EXPECT_EQ(a.normalise(0, 0), oz_holiday);  // the same raw value: nothing written
    EXPECT_FLOAT_EQ(cell.value(), 0.25f);
    EXPECT_EQ(a.normalise(oz_reset, 0), oz_ok);  // forced
    EXPECT_FLOAT_EQ(cell.value(), -1.0f);
    EXPECT_EQ(a.normalise(oz_initial, 65535), oz_ok);  // values only, the cell untouched
    EXPECT_FLOAT_EQ(a.value(), 1.0f);
    EXPECT_FLOAT_EQ(cell.value(), -1.0f);
    // Before this the raw value stands at 65535 from the oz_initial call. Detaching drops the
    // pointer to the cell and also puts the raw value back to the centre.
    a.detach();
    EXPECT_EQ(a.raw(), a.centre());
    EXPECT_EQ(a.actuator(), nullptr);
}

TEST(AssignEssence, AxisKindsApplyTheirValues) {
    // The R after the axis letter mirrors the input within the range: 0 becomes 65535 and 65535
    // becomes 0.
    ozAssign reversed = axis("\t@analog_throttle\t@AR\t0 30720 34815 65535\n");
    EXPECT_EQ(reversed.apply(0, oz_select_direct, 0), oz_ok);
    EXPECT_EQ(reversed.raw(), 65535);
    EXPECT_EQ(reversed.apply(0, oz_select_direct, 65535), oz_ok);
    EXPECT_EQ(reversed.raw(), 0);

    // A hat's input of all ones is -1 as a signed number. It passes unclamped although the minimum
    // is 0, and its value is -1.0, apart from the angles, which are divided by the maximum: 9000 /
    // 36000 = 0.25.
    ozAssign hat = axis("\t@view\t@H\t0 0 0 36000\n");
    EXPECT_EQ(hat.apply(0, oz_select_direct, 0xFFFFFFFFu), oz_ok);
    EXPECT_EQ(hat.raw(), -1);
    EXPECT_FLOAT_EQ(hat.value(), -1.0f);
    EXPECT_EQ(hat.apply(0, oz_select_direct, 9000), oz_ok);
    EXPECT_FLOAT_EQ(hat.value(), 0.25f);

    // A relative axis adds each event to its raw value, which starts at the centre, here 0. After
    // +30, the reversed -500 would lead to 530 and is clamped to 100. A call with a reason such as
    // oz_reset is answered with oz_holiday, as there is no movement to add.
    ozAssign relative = axis("\t@mouse_aileron\t@RR\t-100 0 0 100\n");
    EXPECT_EQ(relative.apply(0, oz_select_direct, uint32_t(-30)), oz_ok);  // reversed: +30
    EXPECT_EQ(relative.raw(), 30);
    EXPECT_EQ(relative.apply(0, oz_select_direct, uint32_t(-500)), oz_ok);
    EXPECT_EQ(relative.raw(), 100);
    EXPECT_EQ(relative.apply(oz_reset, oz_select_direct, 5), oz_holiday);

    // Differences of any two 32-bit numbers of a file stay exact.
    ozAssign wide = axis("\t@analog_rudder\t@A\t-2147483648 0 0 2147483647\n");
    // The lower side spans 0 - (-2147483648) = 2147483648, one more than a signed 32-bit number
    // holds, so the division comes out at -1.0 only if the differences are taken in a wider type.
    EXPECT_EQ(wide.apply(0, oz_select_direct, 0x80000000u), oz_ok);
    EXPECT_FLOAT_EQ(wide.value(), -1.0f);

    // An event for the secondary key of an axis does not fit.
    EXPECT_EQ(reversed.apply(0, oz_select_secondary, 5), oz_inactive);
}

TEST(AssignEssence, PullFromTheCell) {
    ozAssign a = axis("\t@analog_aileron\t@A\t0 30720 34815 65535\n");
    ozActuator cell;
    a.attach(&cell);
    const struct {
        float cell;
        int32_t raw;
    } cases[] = {{-2.0f, 0}, {-0.5f, 16383}, {0.0f, 32767}, {0.5f, 49151}, {1.0f, 65535}, {3.0f, 65535}};
    for (const auto& c : cases) {
        cell.set_value(c.cell);
        a.pull_actuator();
        EXPECT_EQ(a.raw(), c.raw) << c.cell;
    }
    // The value is taken from the cell and not worked out from the raw value: raw 16383 put
    // through the dead zone would give (16383 - 30720) / 30720, about -0.467.
    cell.set_value(-0.5f);
    a.pull_actuator();
    EXPECT_FLOAT_EQ(a.value(), -0.5f);
    EXPECT_FLOAT_EQ(cell.value(), -0.5f);  // not written
}

// A key pair or a relative axis whose cell another input has written since
// goes on from the cell's value: from the raw value that normalises to it,
// through the dead zone. Its own last value it takes as it stands.
TEST(AssignEssence, KeysAndRelativeAxesGoOnFromTheCell) {
    // One cell serves both the pair and the wheel, so the wheel further down also meets a value
    // that it did not write itself.
    ozActuator cell;
    ozAssign pair = axis("\t@digital_throttle\t@throttle_down @throttle_up\t0 30720 34815 65535  1000 0\n");
    pair.attach(&cell);
    const struct {
        float cell;
        int32_t selector;
        int32_t raw;
    } cases[] = {
        {0.5f, oz_select_secondary, 34815 + 15360 + 1000},
        {-0.25f, oz_select_primary, 30720 - 7680 - 1000},
        {0.0f, oz_select_primary, 32767 - 1000},
        {2.0f, oz_select_primary, 65535 - 1000},
    };
    for (const auto& c : cases) {
        // Stands for another input writing the cell. For 0.5 the pair must resume at 34815 + 0.5 *
        // 30720 = 50175 and step to 51175; for 0.0, which the entire dead zone normalises to, it
        // resumes at the centre.
        cell.set_value(c.cell);
        pair.apply(0, c.selector, 0x80);
        // The release ends the press so that the next row starts with a fresh one. With a repeat
        // of 0 it does not move the value, so the step can still be checked after it.
        pair.apply(0, c.selector, 0);
        EXPECT_EQ(pair.raw(), c.raw) << c.cell;
        EXPECT_FLOAT_EQ(cell.value(), pair.value()) << c.cell;
    }
    // Nothing has written the cell since the pair did, so this step starts from the pair's own raw
    // value, 64535, and ends at 63535.
    pair.apply(0, oz_select_primary, 0x80);
    EXPECT_EQ(pair.raw(), 65535 - 2000);

    ozAssign wheel = axis("\t@mouse_throttle\t@R\t-1200 0 0 1200\n");
    wheel.attach(&cell);
    cell.set_value(0.5f);
    // The cell's 0.5 resumes as raw 600, the event adds 120, and 720 / 1200 puts 0.6 back in the
    // cell.
    wheel.apply(0, oz_select_direct, 120);
    EXPECT_EQ(wheel.raw(), 720);
    EXPECT_FLOAT_EQ(cell.value(), 0.6f);
}

TEST(Assign, KeyPairStepsAndRepeats) {
    ozAssign pair = axis("\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  1000 0\n");
    ASSERT_EQ(pair.mode(), oz_mode_key_pair);
    EXPECT_EQ(pair.primary_key(), 22);
    EXPECT_EQ(pair.secondary_key(), 23);
    pair.apply(0, oz_select_primary, 0x80);
    EXPECT_EQ(pair.raw(), 32767 - 1000);
    pair.apply(0, oz_select_primary, 0x80);  // held and told again
    EXPECT_EQ(pair.raw(), 32767 - 2000);
    pair.apply(0, oz_select_primary, 0);
    EXPECT_EQ(pair.raw(), 32767 - 2000);  // no repeat: the value stays
    EXPECT_EQ(pair.decrease_state(), oz_pull);
    pair.apply(0, oz_select_secondary, 0x80);
    EXPECT_EQ(pair.raw(), 32767 - 1000);
    EXPECT_EQ(pair.apply(oz_reset, oz_select_secondary, 0x80), oz_ok);  // a reason: nothing
    EXPECT_EQ(pair.raw(), 32767 - 1000);

    // A repeat other than 0 changes two things: repeat_pair moves the value each time it is called
    // while a key is held, and a release sends the value back to the centre instead of leaving it.
    ozAssign springy = axis("\t@digital_rudder\t@rudder_left @rudder_right\t0 30720 34815 65535  1000 100\n");
    springy.apply(0, oz_select_primary, 0x80);
    ozAssign::repeat_pair(&springy);
    EXPECT_EQ(springy.raw(), 32767 - 1100);
    // The second key's press still steps, from -1100 to -100 off the centre, but the repeat that
    // follows goes the way of the decrease key, to -200.
    springy.apply(0, oz_select_secondary, 0x80);  // both held: decrease wins
    ozAssign::repeat_pair(&springy);
    EXPECT_EQ(springy.raw(), 32767 - 100 - 100);
    // The increase key has not been released here, yet letting go of the decrease key alone is
    // enough to bring the value back.
    springy.apply(0, oz_select_primary, 0);  // released: back to the centre
    EXPECT_EQ(springy.raw(), 32767);
}

// A key pair frame by frame: the key told in the frame (a key of the
// keyboard itself is told every frame, a mapped key or button its press and
// release only), then the frame's repeat; the raw value left at the end of
// each frame.
TEST(Assign, KeyPairFrameByFrame) {
    enum Told { nothing, down_held, down_let_go, up_held, up_let_go };
    const struct Case {
        const char* what;
        int32_t step, repeat;
        // One entry per frame, and left must be as long as told, which is asserted before the
        // frames run since both are indexed together.
        std::vector<Told> told;
        std::vector<int32_t> left;  // raw - centre after each frame
    } cases[] = {
        {"repeat 0, held: a step a frame, and it stays where it is let go", 683, 0,
         {up_held, up_held, up_held, up_let_go, nothing, down_held, down_let_go},
         {683, 1366, 2049, 2049, 2049, 1366, 1366}},
        {"repeat 0, a press told once: one step", 683, 0, {up_held, nothing, nothing, up_let_go}, {683, 683, 683, 683}},
        {"a negative repeat held: the step less the repeat's size a frame, and back to the centre", 1000, -100,
         {up_held, up_held, up_let_go, nothing}, {900, 1800, 0, 0}},
        {"a negative repeat on the decrease key", 1000, -100, {down_held, down_held, down_let_go}, {-900, -1800, 0}},
        {"a negative repeat, a press told once: the value comes back by it", 1000, -100,
         {up_held, nothing, nothing, up_let_go}, {900, 800, 700, 0}},
        {"a positive repeat held: step and repeat a frame, and back to the centre", 2560, 2048,
         {up_held, up_held, up_let_go}, {4608, 9216, 0}},
        {"clamped at the end of the range", 20000, 2048, {up_held, up_held, up_held}, {22048, 32768, 32768}},
    };
    for (const Case& c : cases) {
        char line[128];
        std::snprintf(line, sizeof line, "\t@digital_throttle\t@throttle_down @throttle_up\t0 30720 34815 65535  %d %d\n",
                      int(c.step), int(c.repeat));
        ozAssign pair = axis(line);
        ASSERT_EQ(c.told.size(), c.left.size()) << c.what;
        for (size_t frame = 0; frame < c.told.size(); ++frame) {
            switch (c.told[frame]) {
                case down_held: pair.apply(0, oz_select_primary, 0x80); break;
                case down_let_go: pair.apply(0, oz_select_primary, 0); break;
                case up_held: pair.apply(0, oz_select_secondary, 0x80); break;
                case up_let_go: pair.apply(0, oz_select_secondary, 0); break;
                case nothing: break;
            }
            // Called in each frame, also when no key was told, and after the key's event: a step
            // of 2560 and a repeat of 2048 give 4608 in the first frame. In the clamped row the
            // second frame would reach 44096 and stops at 65535 - 32767 = 32768.
            ozAssign::repeat_pair(&pair);
            EXPECT_EQ(pair.raw() - 32767, c.left[frame]) << c.what << ", frame " << frame;
        }
    }
}

// A key whose press was told once, with a step and a repeat, against the
// same key told every frame it is held, with the same step and the repeat
// less the step: after the frame's key, where the frame's reader takes the
// value, both stand alike in every frame, up to the end of the range and
// back to the centre.
TEST(Assign, AKeyToldEveryFrameMovesAsAPressToldOnce) {
    for (const auto& [step, repeat] : {std::pair{8192, 2048}, std::pair{12288, 3072}}) {
        char line[128];
        std::snprintf(line, sizeof line, "\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  %d %d\n",
                      step, repeat);
        ozAssign once = axis(line);
        // For 8192 and 2048 the second pair gets a repeat of -6144. Told every frame, it moves
        // 8192 - 6144 = 2048 from one frame to the next, the same as the repeat of the first pair.
        std::snprintf(line, sizeof line, "\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  %d %d\n",
                      step, repeat - step);
        ozAssign every = axis(line);
        for (int32_t selector : {oz_select_secondary, oz_select_primary}) {
            for (int frame = 0; frame < 20; ++frame) {
                const uint32_t held = frame < 16 ? 0x80 : 0;
                // Only the press in frame 0 and the release in frame 16 reach this pair; in
                // between repeat_pair alone carries it.
                if (frame == 0 || frame == 16) once.apply(0, selector, held);
                every.apply(0, selector, held);
                // The comparison has to stand before the repeats. After those of frame 0 the pairs
                // differ, 10240 against 2048 off the centre, and meet again at 10240 once the key
                // of frame 1 is told.
                EXPECT_EQ(every.raw(), once.raw()) << step << " selector " << selector << " frame " << frame;
                ozAssign::repeat_pair(&once);
                ozAssign::repeat_pair(&every);
            }
            // Being back at the centre also gives the other key, in the next round, the same
            // start.
            EXPECT_EQ(every.raw(), 32767);
        }
    }
}

TEST(Receptor, ForwardsCallsOnChangeAndDrivesItsCell) {
    // Static because the callbacks are lambdas without captures. Statics outlive the test body, so
    // the count is set to 0 by hand before use.
    static int calls;
    static uint32_t raw_seen;
    calls = 0;
    ozReceptor plain;
    ozActuator cell;
    plain.set_actuator(&cell);
    // No assignment was given to this receptor, yet the callback still gets one to read, whose raw
    // value is the number received, 0x80.
    plain.set_callback(oz_select_direct, [](ozAssign* a) {
        ++calls;
        raw_seen = uint32_t(a->raw());
        return oz_ok;
    });
    // A held key reported every frame calls once; the cell follows each event.
    for (int frame = 0; frame < 3; ++frame) plain.receive(0, 0x80, oz_select_own);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(raw_seen, 0x80u);
    EXPECT_FLOAT_EQ(cell.value(), 1.0f);
    plain.receive(0, 0, oz_select_own);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(cell.value(), 0.0f);

    ozAssign pair = axis("\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  1000 0\n");
    ozReceptor function, left, right;
    function.set_assign(&pair);
    // Two key receptors feed one function receptor. The selector given with the forward tells the
    // pair which of its keys moved, so left steps down, right steps up, and the two steps cancel.
    left.set_forward(oz_select_primary, &function);
    right.set_forward(oz_select_secondary, &function);
    left.receive(0, 0x80, oz_select_own);
    EXPECT_EQ(pair.raw(), 32767 - 1000);
    EXPECT_EQ(left.value(), 0u);  // a forwarding receptor keeps its own value
    EXPECT_EQ(function.value(), uint32_t(32767 - 1000));
    right.receive(0, 0x80, oz_select_own);
    EXPECT_EQ(pair.raw(), 32767);

    // An axis does not take the secondary key's event, and nothing is called.
    calls = 0;
    ozAssign a = axis("\t@analog_aileron\t@A\t0 30720 34815 65535\n");
    ozReceptor direct;
    direct.set_assign(&a);
    // The callback is set under the secondary selector, and the event sent with oz_select_own is
    // taken as that key's. The axis refuses it, and the refusal both becomes the answer and keeps
    // the callback from running.
    direct.set_callback(oz_select_secondary, [](ozAssign*) {
        ++calls;
        return oz_ok;
    });
    EXPECT_EQ(direct.receive(0, 100, oz_select_own), oz_inactive);
    EXPECT_EQ(calls, 0);
}

TEST(Receptor, ForwardsThatComeBackEndAtOnce) {
    ozReceptor a, b;
    a.set_forward(oz_select_primary, &b);
    b.set_forward(oz_select_primary, &a);
    // The event goes from a to b and back to a, where it must stop with oz_inactive instead of
    // calling round without end.
    EXPECT_EQ(a.receive(0, 1, oz_select_own), oz_inactive);
}

TEST(AssignLine, FormsRangesAndTheirReports) {
    ozTestLog log;
    struct Case {
        const char* line;
        float factor;
        ozResult answer;
        int32_t mode, primary, minimum, dead_low, centre, dead_high, maximum;
        // A null here means that no report is looked for, not that the log must be empty.
        const char* report;
    };
    // A line without numbers takes its limits from g_assign_material and opens the dead zone
    // around 32767 by the factor: 0.1 * 32767, cut to 3276, gives 29491 and 36043. With numbers
    // the centre is the middle of the dead zone, 32500 for 30000 and 35000, and the limits are not
    // checked against it. An unknown key or mode word answers oz_ng but the range is kept; a
    // malformed line answers oz_unknown and leaves the mode unset. The count 5/6 comes from a last
    // number too large for 32 bits.
    const Case cases[] = {
        {"\t@analog_aileron\t@A\n", 0.0f, oz_ok, 0, 1, 0, 32767, 32767, 32767, 65535, nullptr},
        {"\t@analog_aileron\t@A\n", 0.1f, oz_ok, 0, 1, 0, 29491, 32767, 36043, 65535, nullptr},
        {"\t@analog_aileron\t@C\n", 0.0f, oz_ok, 0, 3, 100, 32767, 32767, 32767, 200, nullptr},  // centre kept
        {"\t@analog_elevator\t@A\t0 30000 35000 65535\n", 0.0f, oz_ok, 0, 1, 0, 30000, 32500, 35000, 65535, nullptr},
        {"\t@analog_elevator\t@A\t-9 30000 35000 7\n", 0.0f, oz_ok, 0, 1, -9, 30000, 32500, 35000, 7, nullptr},
        {"\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  1000 0\n", 0.0f, oz_ok, 1, 22, 0,
         30720, 32767, 34815, 65535, nullptr},
        {"\t@gun\t@mouse_x @mouse_y\t0 0 0 1  0 0\n", 0.0f, oz_ok, 2, ozk_mouse_x, 0, 0, 0, 0, 1, nullptr},
        {"\t@gun\t@escape @nothing_of_the_kind\t0 0 0 1  0 0\n", 0.0f, oz_ng, 2, ozk_escape, 0, 0, 0, 0, 1,
         "不正なセカンダリ(@nothing_of_the_kind)"},
        {"\t@gun\t@nothing @missile\t0 0 0 1  0 0\n", 0.0f, oz_ng, 2, ozk_default, 0, 0, 0, 0, 1,
         "不正なプライマリ(@nothing)"},
        {"\t@undefine\t@A\n", 0.0f, oz_unknown, 3, 0, 0, 32767, 32767, 32767, 65535,
         "input_assignの第１パラメータ(@undefine)の誤り。"},
        {"\t@analog_aileron\t@Q\n", 0.0f, oz_ng, 0, 0, 0, 32767, 32767, 32767, 65535, "不正なモード(@Q)"},
        {"\t@analog_aileron\t@A\t1\n", 0.0f, oz_unknown, 3, 0, 65535, 30720, 32767, 34815, 65535,
         "input-assignの書式の異常(\t@analog_aileron\t@A\t1)"},
        {"\t@analog_aileron\t@A\t0 1 2 99999999999\n", 0.0f, oz_unknown, 3, 0, 65535, 30720, 32767, 34815, 65535,
         "input-assignの読み込みに失敗しました(5/6)"},
    };
    for (const Case& c : cases) {
        // The limits are global and must be in place before read. The @C row gets 100 to 200,
        // which does not contain 32767, to show that the centre stays where it is.
        g_assign_material.range.minimum = std::string(c.line).find("@C") != std::string::npos ? 100 : 0;
        g_assign_material.range.maximum = std::string(c.line).find("@C") != std::string::npos ? 200 : 65535;
        g_assign_material.range.factor = c.factor;
        ozAssign a;
        EXPECT_EQ(a.read(c.line), c.answer) << c.line;
        EXPECT_EQ(a.mode(), c.mode) << c.line;
        if (c.mode != oz_mode_unset) {
            EXPECT_EQ(a.primary(), c.primary) << c.line;
        }
        EXPECT_EQ(a.minimum(), c.minimum) << c.line;
        EXPECT_EQ(a.dead_low(), c.dead_low) << c.line;
        EXPECT_EQ(a.centre(), c.centre) << c.line;
        EXPECT_EQ(a.dead_high(), c.dead_high) << c.line;
        EXPECT_EQ(a.maximum(), c.maximum) << c.line;
        if (c.answer == oz_ok) {
            EXPECT_EQ(a.raw(), a.centre()) << c.line;
        }
        if (c.report) {
            EXPECT_TRUE(log.has(c.report)) << c.report;
        }
    }
    // Puts the shared range back for the tests that follow. The checks above are all EXPECT, so a
    // failed row does not return before this line.
    g_assign_material.range = ozAssignRange();
}

TEST(AssignLine, AnOverLongWordIsRefusedNotCut) {
    ozTestLog log;
    const std::string word = "@" + std::string(70, 'a');
    ozAssign a;
    EXPECT_EQ(a.read(("\t" + word + "\t@A\n").c_str()), oz_unknown);
    EXPECT_EQ(a.mode(), oz_mode_unset);
    EXPECT_EQ(a.function(), oz_input_none);
    // 0 of 2 words counts as read: a word cut to fit would have been counted, and might then have
    // matched some shorter keyword.
    EXPECT_TRUE(log.has("input-assignの読み込みに失敗しました(0/2)"));
}

TEST(AssignLine, PrintedLinesReadBackTheSame) {
    const char* lines[] = {
        "\t@analog_elevator\t@CR\t-5 30000 35000 65535\n",
        "\t@digital_aileron\t@aileron_left @aileron_right\t0 30720 34815 65535  1000 25\n",
        "\t@gun\t@mouse_x @mouse_y\t0 0 0 1  3 4\n",
    };
    for (const char* line : lines) {
        ozAssign first;
        ASSERT_EQ(first.read(line), oz_ok) << line;
        char printed[oz_line_size];
        ASSERT_EQ(first.print(printed), oz_ok);
        // The comparison is letter for letter, so the lines above must keep the layout that print
        // writes, including the two blanks before the step and the repeat.
        EXPECT_STREQ(printed, line);
        ozAssign second;
        ASSERT_EQ(second.read(printed), oz_ok);
        EXPECT_EQ(second.mode(), first.mode());
        EXPECT_EQ(second.primary(), first.primary());
        EXPECT_EQ(second.secondary(), first.secondary());
        // The centre is not part of the printed line; the second read has to derive it again from
        // the dead zone.
        EXPECT_EQ(second.centre(), first.centre());
        EXPECT_EQ(second.step(), first.step());
        EXPECT_EQ(second.repeat(), first.repeat());
    }
}

TEST(DeviceObject, KindAndNameWithTheirCount) {
    ozTestLog log;
    // The counter is global, so the checks are made against its level at the start and not against
    // 0.
    const int32_t bytes = g_counters.assign_name.bytes();
    {
        ozDeviceObject object;
        ASSERT_EQ(object.scan("\t@input\tthe keyboard \n"), oz_ok);
        EXPECT_EQ(object.kind(), uint32_t(ozk_input));
        EXPECT_STREQ(object.name(), "the keyboard ");
        // The name keeps its trailing blank and loses only the newline: 13 characters and the
        // closing zero make 14 bytes.
        EXPECT_EQ(g_counters.assign_name.bytes(), bytes + 14);
        ozDeviceObject copy = object;
        EXPECT_STREQ(copy.name(), "the keyboard ");
        EXPECT_EQ(object.scan("\t@undefine\tx\n"), oz_unknown);
        EXPECT_TRUE(log.has("device_objectsの第１パラメータ(@undefine)の誤り。"));
        EXPECT_EQ(object.scan(("\t@input\t" + std::string(300, 'n') + "\n").c_str()), oz_unknown);
    }
    // Both the object and its copy have ended with the block, so whatever they had counted must
    // have been given back, also after the two refused scans.
    EXPECT_EQ(g_counters.assign_name.bytes(), bytes);
    ozDeviceObjectArray empty;
    EXPECT_EQ(empty.kind_of("x"), 0u);
    EXPECT_TRUE(log.has("devise_objectが未設定です(0,0)"));
    EXPECT_EQ(empty.element(-1), nullptr);
}

TEST(InputLabels, TablesAndDeviceDescriptions) {
    // Labels are compared letter for letter, so a changed spelling in the table needs the same
    // change here. A number without an entry, such as 7, answers @undefine.
    EXPECT_STREQ(config_item_label(29), "thtottle_up");
    EXPECT_STREQ(config_item_label(42), "eye_logitude");
    EXPECT_STREQ(config_item_label(45), "gaze_logitude");
    EXPECT_STREQ(config_item_label(7), "@undefine");
    EXPECT_STREQ(mapping_way_label(0), "umpd");
    EXPECT_STREQ(mapping_way_label(0x20), "dflt");
    EXPECT_STREQ(joystick_object_label(0), "jx ");
    EXPECT_STREQ(action_label(0xFF004201u), "@undefine");
    const struct {
        // The low byte is the type and the next byte the subtype: 0x0212 is type 0x12, a mouse,
        // with subtype 2. A known type without text for its subtype gives its own text twice, and
        // an unknown type gives @undefine for both.
        uint32_t word;
        const char* type;
        const char* subtype;
    } devices[] = {
        {0x0212, "マウスまたはマウス類似デバイス (トラックボールなど)。次のサブタイプが定義される。 ", "従来型マウス。 "},
        {0x0314, "ジョイスティック。次のサブタイプが定義される。 ", "IBM PC/AT 84 キー キーボード "},  // a later type's
        {0x0E11, "別のカテゴリに分類されないデバイス。 ", "別のカテゴリに分類されないデバイス。 "},       // the type answers
        {0x0105, "@undefine", "@undefine"},
    };
    for (const auto& d : devices) {
        // Starting from null makes a description that was not filled in fail the comparison.
        const char* type = nullptr;
        const char* subtype = nullptr;
        device_description(d.word, &type, &subtype);
        EXPECT_STREQ(type, d.type) << std::hex << d.word;
        EXPECT_STREQ(subtype, d.subtype) << std::hex << d.word;
    }
}

TEST(InputFunctions, KeywordsAndCodes) {
    EXPECT_EQ(input_function_index("@escape"), 83);
    EXPECT_EQ(input_function_index("@radar_down"), 41);
    EXPECT_EQ(input_function_index("@nothing"), oz_input_none);
    EXPECT_STREQ(input_function_keyword(77), "@page-up");
    // 83 is the last function, so 84 must answer @undefine instead of reading past the table.
    EXPECT_STREQ(input_function_keyword(84), "@undefine");
    EXPECT_EQ(table_value(key_name_table, "@KNUMPADENTER"), 0x9C);
    // The key table writes this word with an underscore, while the function table above has
    // @page-up with a hyphen; the two are separate lists.
    EXPECT_EQ(table_value(key_name_table, "@page_up"), 0xC9);
    EXPECT_EQ(table_value(key_name_table, "@K0"), 11);
}

}  // namespace
