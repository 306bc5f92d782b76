/*
 * Takes mission triggers from their text records to their effect on subjects, flags and the end
 * status. A trigger joins a condition to an action; reading fills both, setup() binds the subjects
 * each side works on, and exec() tests the pairs once per frame and fires the action. The triggers
 * belong to an ozTriggerLink, which also holds the flags they share by name. Setup and frames rely
 * on g_subject having been started, and the conditions read globals such as the frame counter and
 * g_total_report. Two limits, repeat and sigma, bound how often a trigger fires.
 */
#include "actors/ozTrig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "input/ozAssign.h"
#include "actors/ozActorsTest.h"
#include "support/ozTestSupport.h"

namespace {

// Fixture with its own data directory, log and trigger link, and helpers that build triggers and
// subjects from text. The link owns the triggers, so the pointers a test holds are valid until it
// is released.
struct Triggers : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozTestLists lists;
    ozTriggerLink link;

    void SetUp() override {
        g_controll.next_subject = 1;
        // @timer conditions compare against this global counter, so a test must start at frame 0
        // for @timer 1 to be still open.
        g_controll.frame_counter = 0;
        g_total_report.clear_all();
        g_over().clear();
        dir.write("data/private/.keep", "");
        lists.load(dir);
    }
    void TearDown() override {
        // The triggers go first because they point to subjects, which the end of the manager
        // deletes.
        link.release_all();
        g_subject.end();
        g_subject.subjects.release_all();
        g_total_report.clear_all();
        g_over().clear();
        g_controll.frame_counter = 0;
    }

    // A trigger read from a file of that text and appended to the link.
    ozTrigger* trigger(const std::string& text, const char* file = "t.txt") {
        dir.write(std::string("data/public/") + file, text);
        ozHandle handle("", file, "r");
        // The constructor is given the link as well as the file, because a flag named in the
        // record is looked up or created there while it is being read.
        auto* t = new ozTrigger(handle, "", link);
        EXPECT_EQ(oz_ok, link.append(t));
        return t;
    }
    // The trigger as it writes itself.
    std::string printed(ozTrigger& t, const char* file = "out.txt") {
        {
            // The inner block ends the handle's life before the file is read back, so the text is
            // complete by then.
            ozHandle out(file, "w");
            EXPECT_EQ(oz_ok, t.print(out));
        }
        return dir.read(file);
    }
    ozSubject* subject(const std::string& text, const char* file) {
        dir.write(std::string("data/public/") + file, text);
        ozHandle handle("", file, "r");
        auto* s = new ozSubject(handle, "");
        EXPECT_EQ(oz_ok, g_subject.subjects.append(s));
        return s;
    }
    // A player "P" at the origin, started as the mission's self.
    ozSubject* start_player(const std::string& extra = "") {
        // @gaze is needed for the start to succeed at all, and @cobalt puts P on the player's own
        // side. The extra lines are appended to the record, mostly to name the triggers P takes
        // part in.
        ozSubject* p = subject("name: P\nflag: @cobalt\nflag: @gaze\n" + extra, "p.txt");
        ozEffectArgument argument;
        EXPECT_EQ(oz_ok, g_subject.start("P", nullptr, &lists.textures, &lists.stencils, argument));
        return p;
    }
    // Only the location varies; the three triples after it are the same for each subject placed
    // this way.
    static std::string at(float x, float y, float z) {
        return "position:\t" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
               "\t\t0 0 0\t\t0 0 1\t\t0 1 0\n";
    }
};

// ---------------------------------------------------------------------------
// The file

TEST_F(Triggers, EveryRecordSurvivesALoadAndASave) {
    struct Case {
        const char* file;
        const char* written;
    };
    // The written form has a fixed order that ends with the name, whatever the order read. A path
    // line appears only if one was given, while repeat and sigma are written even when they are 0.
    // Fields may be stored in other units: @timer 2 is held as 64 and has to come out as 2 again.
    const Case cases[] = {
        {"name: T\ncondition: @timer 2\naction: @enter @BGM0 x 3\nrepeat: 1\nsigma: 4\npath:\tmission\\\n",
         "path:\tmission\\\ncondition: @timer\t\t\t2\naction: @enter @BGM0 x 3\nrepeat: 1\nsigma: 4\nname: T\n"},
        {"name: T\ncondition: @cube 1.5 2 3 4 5 6.25 TARGET\naction: @leave a b 0\n",
         "condition: @cube\t\t\t\t1.5 2 3 4 5 6.25 TARGET\naction: @leave a b 0\nrepeat: 0\nsigma: 0\nname: T\n"},
        {"name: T\ncondition: @rim -1 -2 -3 1 2 3\naction: @abort a b 0\n",
         "condition: @rim\t\t\t\t-1 -2 -3 1 2 3 \naction: @abort a b 0\nrepeat: 0\nsigma: 0\nname: T\n"},
        {"name: T\ncondition: @fixed_importance 3\naction: @lounch a b 7 MOTHER\n",
         "condition: @fixed_importance\t3\naction: @lounch a b 7 MOTHER\nrepeat: 0\nsigma: 0\nname: T\n"},
        {"name: T\ncondition: @proximity 250 @gold\naction: @mode a b 0 @menu_mode\n",
         "condition: @proximity\t\t250 @gold\naction: @mode a b 0 @menu_mode\nrepeat: 0\nsigma: 0\nname: T\n"},
        {"name: T\ncondition: @flag READY\naction: @on READY\n",
         "condition: @flag\t\t\t\tREADY\naction: @on READY\nrepeat: 0\nsigma: 0\nname: T\n"},
        {"name: T\ncondition: @key @gun\naction: @sing @brust-long - 0\nrepeat: -1\n",
         "condition: @key\t\t\t\t@gun\naction: @sing @brust-long - 0\nrepeat: -1\nsigma: 0\nname: T\n"},
        // An unknown keyword fills no line.
        {"name: T\ncondition: @sometimes 1\naction: @finish a b 0\n",
         "action: @finish a b 0\nrepeat: 0\nsigma: 0\nname: T\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // All cases use the name T in one link, and append() accepts them: trigger names need not
        // be unique to be added.
        ozTrigger* first = trigger(c.file);
        const std::string once = printed(*first);
        EXPECT_EQ(c.written, once);
        // What was written reads back as the same trigger.
        ozHandle again("out.txt", "r");
        // The second trigger is a local object that is not appended, but it gets the same link so
        // that a flag in its record is found there. It prints to another file, as out.txt is still
        // open for reading.
        ozTrigger second(again, "", link);
        EXPECT_EQ(once, printed(second, "again.txt"));
        // Equal text alone could hide a value that was lost in the same way both times it was
        // printed, so the stored codes and counts are compared too.
        EXPECT_EQ(first->condition.code, second.condition.code);
        EXPECT_EQ(first->condition.value.number, second.condition.value.number);
        EXPECT_EQ(first->action.code, second.action.code);
        EXPECT_EQ(first->repeat.get(), second.repeat.get());
    }
}

TEST_F(Triggers, ConditionFieldsAreStoredInTheirUnits) {
    ozTrigger* timer = trigger("condition: @timer 2\n");
    EXPECT_EQ(oz_condition_timer, timer->condition.code);
    // Time is kept in frames, 32 to the unit: 2 becomes 64. The timer test further down shows the
    // other side, where @timer 1 is due at frame 32.
    EXPECT_EQ(64, timer->condition.value.number);
    EXPECT_EQ(0, trigger("condition: @timer 0\n")->condition.value.number);

    ozTrigger* cube = trigger("condition: @cube 1 2 3 4 5 6\n");
    // The seventh word of a box condition, a subject name, is optional. Without it the name stays
    // unset, and the six numbers are still taken.
    EXPECT_FALSE(cube->condition.subject_name.is_set());
    EXPECT_EQ(1.0f, cube->condition.value.coordinate);
    EXPECT_EQ(6.0f, cube->condition.f6);
    EXPECT_STREQ("X", trigger("condition: @cube 1 2 3 4 5 6 X\n")->condition.subject_name.text());

    ozTrigger* key = trigger("condition: @key @gun\n");
    // A key is stored as the index of its input function rather than as text, so the record
    // depends on the function being known when it is read.
    EXPECT_EQ(input_function_index("@gun"), key->condition.value.number);

    ozTrigger* sound = trigger("action: @finish @BGM7 b 0\n");
    // The first word of an action may name a sound. @BGM7 is kept as 22, and a word that names
    // none is kept as 24 without being an error, so the end status below is still oz_ok.
    EXPECT_EQ(22, sound->action.argument.sound_kind);
    EXPECT_EQ(24, trigger("action: @finish plain b 0\n")->action.argument.sound_kind);
    EXPECT_EQ(oz_ok, g_over().get());
}

// Separates two degrees of fault by the status column: a line that is only logged leaves the end
// status at oz_ok, while one that makes the reading fail posts oz_ng. In both cases the trigger
// object is kept and can be appended.
TEST_F(Triggers, FaultyLinesAreReportedAndTheTriggerKept) {
    struct Case {
        const char* file;
        const char* report;
        uint32_t status;
    };
    const Case cases[] = {
        {"condition: @rest_self\n", "フォーマット異常です(condition: @rest_self", oz_ok},
        {"condition: @sometimes 1\n", "フォーマット異常です(condition: @sometimes 1", oz_ok},
        {"action: @enter a b\n", "フォーマット異常です(action: @enter a b", oz_ok},
        {"action: @juggle a b 0\n", "フォーマット異常です(action: @juggle", oz_ok},
        {"first: 1\n", "未定義のデータ(first: 1", oz_ok},
        {"condition: @key @nothing\nname: LATE\n", "トリガーのキー入力に不正な種別(@nothing,86)が指定されています。", oz_ng},
        {"path:\n", "のコンストラクタで異常", oz_ng},
        // A mode line without its mode converts the keyword, which no mode
        // is called.
        {"action: @mode a b 0\n", "予期しない文字列(@mode)", oz_ng},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The status stays as posted until it is cleared, so a failing case would otherwise be
        // seen by the next one. The log is not cleared, which is why the expected reports differ
        // from case to case.
        g_over().clear();
        ozTrigger* t = trigger(c.file);
        EXPECT_TRUE(log.has(c.report));
        EXPECT_EQ(c.status, g_over().get());
        // A failing line ends the reading there.
        EXPECT_FALSE(t->name.is_set());
    }
    // The last trigger in the link is the one from the @mode case; 15 is the mode it holds after
    // the conversion failed.
    EXPECT_EQ(15, link.last()->action.argument.mode);

    // The code stays and the count keeps what it held.
    ozTrigger* kept = trigger("condition: @rest_self 4\ncondition: @rest_self\n");
    EXPECT_EQ(oz_condition_rest_self, kept->condition.code);
    EXPECT_EQ(4, kept->condition.value.number);
}

TEST_F(Triggers, FlagsAreSharedByNameAndMustBeBothReadAndSet) {
    ozTrigger* reader = trigger("name: R\ncondition: @flag GO\naction: @finish a b 0\n", "r.txt");
    ozTrigger* setter = trigger("name: S\ncondition: @timer 0\naction: @on GO\n", "s.txt");
    // Both sides hold the same flag object, not copies. That is how an action of one trigger
    // becomes visible to the condition of another.
    ASSERT_NE(nullptr, reader->condition.flag);
    EXPECT_EQ(reader->condition.flag, setter->action.argument.flag);
    EXPECT_EQ(1, link.flags.count());
    start_player();
    EXPECT_EQ(oz_ok, link.setup(0));

    // A separate link is used so that the flag GO plays no part. ALONE is switched by an action
    // but read by no condition, and setup() treats such a flag as an error in the mission.
    ozTriggerLink lonely;
    dir.write("data/public/o.txt", "name: O\ncondition: @timer 0\naction: @off ALONE\n");
    ozHandle handle("", "o.txt", "r");
    ASSERT_EQ(oz_ok, lonely.append(new ozTrigger(handle, "", lonely)));
    EXPECT_EQ(oz_ng, lonely.setup(0));
    EXPECT_TRUE(log.has("flag(ALONE)を参照するconditionが無い"));
}

// ---------------------------------------------------------------------------
// Linking

TEST_F(Triggers, SetupBindsConditionAndActionSubjects) {
    // The two sides are bound in different ways. A subject becomes an action subject by listing
    // the trigger under trigger_name, here P for WATCH and G1 for FINISH, while condition subjects
    // are found from the category or name in the condition line.
    ozSubject* p = start_player("trigger_name: 1\n\tWATCH\n");
    ozSubject* g1 = subject("name: G1\nflag: @gold\ntrigger_name: 1\n\tFINISH\n", "g1.txt");
    ozSubject* g2 = subject("name: G2\nflag: @gold\n", "g2.txt");
    subject("name: S\nflag: @silver\n", "s.txt");
    // G2 is destroyed before the setup so that it is left out of the condition subjects of WATCH,
    // leaving G1 alone.
    g2->active.destroy();
    ozTrigger* watch = trigger("name: WATCH\ncondition: @higher 10 @gold\naction: @leave a b 0\n", "w.txt");
    ozTrigger* finish = trigger("name: FINISH\ncondition: @fixed_target 2\naction: @finish a b 0\n", "f.txt");
    trigger("name: OTHER\ncondition: @fixed_target 5\naction: @abort a b 0\n", "o.txt");
    ASSERT_EQ(oz_ok, link.setup(0));
    // The destroyed one of the category is counted but not bound.
    ASSERT_EQ(1, watch->condition.subjects.count());
    EXPECT_EQ(g1, watch->condition.subjects.first()->subject);
    EXPECT_EQ(p, watch->action.subjects.first()->subject);
    EXPECT_EQ(g1, finish->action.subjects.first()->subject);
    // Only a target count that finishes the mission is the HUD's.
    EXPECT_EQ(2u, g_controll.target_word);
}

// Goes through the mistakes that setup() answers with oz_unknown. Each case builds a small mission
// with P, a subject A and the trigger T, and expects the report to name the culprit.
TEST_F(Triggers, SetupRefusesWhatCannotBeBound) {
    struct Case {
        const char* trigger;
        const char* subject;
        ozResult answer;
        const char* report;
    };
    // In the last case P and A are both @cobalt and both list T, which makes two condition
    // subjects and two action subjects. At least one side has to be single, or it would not be
    // clear how to pair them. In the third case P finds its trigger T, so the failure comes from A
    // alone.
    const Case cases[] = {
        {"name: T\ncondition: @higher 1 NOBODY\naction: @leave a b 0\n", "name: A\n",  oz_unknown,
         "trigger(T)のconditionに存在しないsubject(NOBODY)が設定されてます"},
        {"name: T\ncondition: @higher 1 @vermilion\naction: @leave a b 0\n", "name: A\n", oz_unknown,
         "trigger(T)のconditionのフラグ(@vermilion)によるsubjecがみつかりませんでした"},
        {"name: T\ncondition: @higher 1\naction: @leave a b 0\n", "name: A\ntrigger_name: 1\n\tNONE\n", oz_unknown,
         "subject(A)に存在しないtrigger(NONE)が設定されてます"},
        {"name: T\ncondition: @higher 1 @cobalt\naction: @leave a b 0\n",
         "name: A\nflag: @cobalt\ntrigger_name: 1\n\tT\n", oz_unknown,
         "condition対象数(2)とaction対象数(2)がいずれも２以上です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        start_player("trigger_name: 1\n\tT\n");
        subject(c.subject, "a.txt");
        trigger(c.trigger);
        EXPECT_EQ(c.answer, link.setup(0));
        EXPECT_TRUE(log.has(c.report));
        // Each case starts with an empty mission. The triggers are released before the manager
        // ends, since they may already be bound to its subjects.
        link.release_all();
        g_subject.end();
    }
}

// set_action() is called directly, without a setup. The same player may be added again and again,
// so one subject is enough to fill the 32 places and have the 33rd refused.
TEST_F(Triggers, AProximityTriggerTakesAtMost32ActionSubjects) {
    start_player();
    ozTrigger* t = trigger("name: T\ncondition: @proximity 10\naction: @leave a b 0\n");
    for (int i = 0; i < oz_proximity_limit; ++i) ASSERT_EQ(oz_ok, t->set_action(g_subject.player()));
    EXPECT_EQ(oz_ng, t->set_action(g_subject.player()));
    EXPECT_TRUE(log.has("trigger(T)が@proximity種別かつ規定値(32)以上のsubjectに設定しようとした"));
}

// ---------------------------------------------------------------------------
// Conditions and actions

TEST_F(Triggers, SpatialConditionsTestTheConditionSubjectsLocation) {
    ozSubject* p = start_player();
    // S lies at x 10, y 20, z 150, values chosen to fall exactly on the limits used in the table.
    ozSubject* s = subject("name: S\nflag: @gold\n" + at(10, 20, 150), "s.txt");
    struct Case {
        const char* condition;
        ozResult answer;
    };
    // A box takes its low corner first and its high corner next. From 10 0 0 to 20 20 150, S
    // touches three faces and counts as inside; with the low x at 11 it is outside, and @cube and
    // @rim swap answers. @higher is strict: 20 is above 19.5 but not above 20. The true distance
    // to the player is about 151.7, so the fast measure reads long here, and a limit of 160 would
    // not be met.
    const Case cases[] = {
        // On a face of the box is inside; the rim of the same box is not.
        {"@cube 10 0 0 20 20 150", oz_hit},
        {"@rim 10 0 0 20 20 150", oz_continue},
        {"@cube 11 0 0 20 20 150", oz_continue},
        {"@rim 11 0 0 20 20 150", oz_hit},
        {"@higher 19.5", oz_hit},
        {"@higher 20", oz_continue},
        {"@lower 20.5", oz_hit},
        // East and west measure z.
        {"@east 100", oz_hit},
        {"@north 150", oz_hit},
        {"@west 100", oz_continue},
        {"@south 150", oz_hit},
        // The player at the origin is 165 away by the fast measure.
        {"@proximity 165", oz_hit},
        {"@proximity 164", oz_continue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        ozTrigger* t = trigger(std::string("condition: ") + c.condition + "\n");
        // The first argument is the condition subject, whose location is tested; the second is the
        // one @proximity measures to.
        EXPECT_EQ(c.answer, t->exec_condition(s, p));
    }
    // A destroyed subject is nowhere.
    s->active.destroy();
    // At y 20 the subject would pass @higher -100, so the refusal can only come from its being
    // destroyed.
    EXPECT_EQ(oz_continue, trigger("condition: @higher -100\n")->exec_condition(s, p));
}

TEST_F(Triggers, CountFlagKeyAndTimerConditions) {
    ozSubject* p = start_player();
    const uint32_t cobalt = 0x50000000u, emerald = 0x40000000u, silver = 0x10000000u, gold = 0x30000000u;
    // The counters are filled by hand in place of running a mission: one of the own side entered,
    // one friend running, one silver and two gold destroyed.
    g_total_report.count_entered(cobalt);
    g_total_report.count_running(emerald);
    g_total_report.count_destroyed(silver);
    g_total_report.count_destroyed(gold);
    g_total_report.count_destroyed(gold);
    struct Case {
        const char* condition;
        ozResult answer;
    };
    // The rest conditions are met when no more than the given number is left, the fixed ones when
    // at least that number is destroyed. With two gold destroyed, @fixed_target 2 is met and 3 is
    // not. These conditions answer oz_finish or oz_holiday, where the spatial ones answer oz_hit
    // or oz_continue.
    const Case cases[] = {
        {"@rest_self 1", oz_finish},        {"@rest_self 0", oz_holiday},
        {"@rest_friend 1", oz_finish},      {"@rest_friend 0", oz_holiday},
        {"@fixed_importance 1", oz_finish}, {"@fixed_importance 2", oz_holiday},
        {"@fixed_target 2", oz_finish},     {"@fixed_target 3", oz_holiday},
        {"@timer 1", oz_holiday},           {"@flag F", oz_holiday},
        // No input object: the key cannot be tested.
        {"@key @gun", oz_unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        ozTrigger* t = trigger(std::string("condition: ") + c.condition + "\n");
        EXPECT_EQ(c.answer, t->exec_condition(p, p));
    }
    g_controll.frame_counter = 32;
    EXPECT_EQ(oz_finish, trigger("condition: @timer 1\n")->exec_condition(p, p));
    // The flag exists because a trigger with @flag F was read in the loop above; a trigger read
    // later finds the same one already raised.
    link.find_flag("F")->state.set_all(1);
    EXPECT_EQ(oz_finish, trigger("condition: @flag F\n")->exec_condition(p, p));
}

TEST_F(Triggers, ActionsPostRequestsSwitchFlagsAndModes) {
    ozSubject* p = start_player();
    struct Case {
        const char* action;
        ozResult status;
    };
    // These actions end nothing themselves. They post a check status in g_over and leave it to
    // whoever reads that status to act on it.
    const Case cases[] = {
        {"@abort a b 0", oz_abort_check},
        {"@fail a b 0", oz_fail_check},
        {"@finish @BGM0 b 0", oz_finish_check},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        g_over().clear();
        EXPECT_EQ(oz_finish, trigger(std::string("action: ") + c.action + "\n")->exec_action(p));
        EXPECT_EQ(c.status, g_over().get());
    }
    // Both triggers name F, so the second one lowers the flag that the first one raised.
    ozTrigger* on = trigger("action: @on F\n");
    ozTrigger* off = trigger("action: @off F\n");
    EXPECT_EQ(oz_finish, on->exec_action(p));
    EXPECT_EQ(1u, link.find_flag("F")->state.get());
    EXPECT_EQ(oz_finish, off->exec_action(p));
    EXPECT_EQ(0u, link.find_flag("F")->state.get());

    // The switch is a plain function pointer, which a lambda with captures cannot be turned into,
    // so the mode is passed out through a static. The -1 shows whether the function was called at
    // all.
    static int32_t switched = -1;
    const ozTriggerModeSwitch saved = g_trigger_mode_switch;
    g_trigger_mode_switch = [](int32_t mode) {
        switched = mode;
        return oz_ok;
    };
    EXPECT_EQ(oz_finish, trigger("action: @mode a b 0 @menu_mode\n")->exec_action(p));
    // The global switch is put back at once, so that no later trigger calls the function of this
    // test.
    g_trigger_mode_switch = saved;
    EXPECT_EQ(0, switched);
    EXPECT_EQ(oz_finish, trigger("action: @sing @BGM3 b 0\n")->exec_action(p));
}

TEST_F(Triggers, EnterLeaveAndLaunchMoveSubjectsInAndOut) {
    ozSubject* p = start_player();
    ozSubject* mother = subject("name: MOTHER\nflag: @cobalt\n" + at(100, 1000, 0), "m.txt");
    ozSubject* child = subject("name: CHILD\nflag: @cobalt\n" + at(0, -5, 10), "c.txt");
    // The mother has to be in play before the launch, because the child's position is worked out
    // from hers.
    ASSERT_EQ(oz_ok, mother->enter(0));

    ozTrigger* launch = trigger("name: L\naction: @lounch a b 0 MOTHER\n", "l.txt");
    ASSERT_EQ(oz_ok, launch->setup(0));
    EXPECT_EQ(oz_hit, launch->exec_action(child));
    ASSERT_TRUE(child->is_entered());
    // The child's own start position is an offset from the mother: 100 + 0, 1000 - 5 and 0 + 10
    // give 100, 995 and 10. The last two are compared with a tolerance, as they pass through her
    // attitude in floating point.
    EXPECT_EQ(100.0f, child->location().x);
    EXPECT_NEAR(995.0f, child->location().y, 0.05f);
    EXPECT_NEAR(10.0f, child->location().z, 0.05f);
    EXPECT_TRUE(launch->is_action_done(child));

    ozTrigger* leave = trigger("name: O\naction: @leave a b 0\n", "o.txt");
    // What counts as done depends on the action: for a launch the child must be in play, for a
    // leave it must be out. The same child is thus done for one trigger and not yet for the other.
    EXPECT_FALSE(leave->is_action_done(child));
    EXPECT_EQ(oz_hit, leave->exec_action(child));
    EXPECT_FALSE(child->is_entered());
    EXPECT_TRUE(leave->is_action_done(child));

    // No parent: reported, nothing enters.
    ozTrigger* orphan = trigger("name: N\naction: @lounch a b 0 NOBODY\n", "n.txt");
    // The answer of setup() is not checked here; what matters is the report and that the trigger
    // can still be run without entering anything.
    orphan->setup(0);
    EXPECT_TRUE(log.has("親に存在しないsubject(NOBODY)を指定"));
    EXPECT_EQ(oz_holiday, orphan->exec_action(child));
    EXPECT_FALSE(child->is_entered());

    ozTrigger* enter = trigger("name: E\naction: @enter a b 0\n", "e.txt");
    EXPECT_EQ(oz_hit, enter->exec_action(p));
    EXPECT_TRUE(p->is_entered());
}

// ---------------------------------------------------------------------------
// Frames

TEST_F(Triggers, AnEmptyChainPairsThePlayerWithItselfOncePerFrame) {
    // P lists no trigger and T names no subject, so neither side has anything bound. The pass then
    // uses the player for both, which gives one firing in each of the three frames.
    start_player();
    ozTrigger* t = trigger("name: T\ncondition: @rest_self 0\naction: @sing a b 0\n");
    ASSERT_EQ(oz_ok, link.setup(0));
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(oz_ok, link.exec(0));
    EXPECT_EQ(3, t->fired());
    // Repeat 0 is unlimited and logs nothing.
    EXPECT_FALSE(log.has("trg起動(T)"));
    // With one of the player's side counted as running, @rest_self 0 is no longer met, and the
    // count of firings stays at 3.
    g_total_report.count_running(0x50000000u);
    EXPECT_EQ(oz_ok, link.exec(0));
    EXPECT_EQ(3, t->fired());
}

TEST_F(Triggers, RepeatEndsATriggerAfterTheFrameSigmaBeforeEachPair) {
    start_player("trigger_name: 1\n\tT\n");
    for (const char* name : {"A", "B", "C"})
        subject(std::string("name: ") + name + "\nflag: @gold\n", (std::string(name) + ".txt").c_str());
    // Three gold subjects on the condition side and P on the action side make three pairs. The
    // repeat count is 2 for A, 1 for B and 0 for C; C still fires because the end of the trigger
    // is decided only after the frame.
    ozTrigger* t = trigger("name: T\ncondition: @higher -100 @gold\naction: @sing a b 0\nrepeat: 2\n");
    ASSERT_EQ(oz_ok, link.setup(0));
    g_controll.frame_counter = 7;
    EXPECT_EQ(oz_ok, link.exec(0));
    // All three pairs of the frame fired; done after the second.
    EXPECT_EQ(3, t->fired());
    EXPECT_EQ(1u, t->done);
    EXPECT_EQ(0, t->repeat_count());
    // A firing is logged while the repeat count is not 0.
    EXPECT_TRUE(log.has("       7:trg起動(T)[B,P]"));
    EXPECT_FALSE(log.has("trg起動(T)[C,P]"));
    // A trigger that is done is passed over in later frames, though its condition would still
    // hold.
    EXPECT_EQ(oz_ok, link.exec(0));
    EXPECT_EQ(3, t->fired());

    // Sigma is checked before each pair. This trigger is run by itself without a setup, with its
    // condition list emptied, so a frame offers just one pair. At 3 fired of 3 nothing happens; at
    // 2 of 3 the pair fires and uses up the budget.
    ozTrigger* budget = trigger("name: U\ncondition: @higher -100 @gold\naction: @sing a b 0\nsigma: 3\n", "u.txt");
    budget->condition.subjects.release_all();
    budget->set_fired(3);
    EXPECT_EQ(oz_ok, budget->exec(0));
    EXPECT_EQ(3, budget->fired());
    budget->set_fired(2);
    EXPECT_EQ(oz_ok, budget->exec(0));
    EXPECT_EQ(3, budget->fired());
}

TEST_F(Triggers, EnteringADestroyedSubjectCountsAndEntersNothingWithoutSigma) {
    ozSubject* p = start_player("trigger_name: 1\n\tE\n");
    ozTrigger* t = trigger("name: E\ncondition: @timer 0\naction: @enter a b 0\nrepeat: 3\n");
    ASSERT_EQ(oz_ok, link.setup(0));
    // P is destroyed before it ever enters. The firing still counts and takes the repeat count
    // from 3 to 2, but without a sigma the subject is not brought into play.
    p->active.destroy();
    EXPECT_EQ(oz_ok, link.exec(0));
    EXPECT_EQ(1, t->fired());
    EXPECT_EQ(2, t->repeat_count());
    EXPECT_FALSE(p->is_entered());

    // With a budget it enters again.
    t->sigma.set_value(5);
    EXPECT_EQ(oz_ok, link.exec(0));
    EXPECT_TRUE(p->is_entered());
    EXPECT_EQ(2, t->fired());
    // In play and whole: not pending.
    p->active.life.set(1.0f);
    EXPECT_EQ(1, t->count_pending());
}

// The count a record keeps of an entering trigger: the entries of its
// opponents that were destroyed. An opponent destroyed and entered again
// keeps the entry it was destroyed in, not the one it stands in; destroyed
// again, both. The player's side is entered again on the retry: none of
// its entries is kept.
TEST_F(Triggers, AnOpponentDestroyedAndEnteredAgainKeepsTheEntriesItWasDestroyedIn) {
    // Both P and T list E, so the first pass fires twice. The second pass fires only for the
    // destroyed target, since P is still in play, giving 3; the last enters both again and reaches
    // the sigma of 5.
    ozSubject* p = start_player("trigger_name: 1\n\tE\n");
    ozSubject* target = subject("name: T\nflag: @gold\ntrigger_name: 1\n\tE\n", "target.txt");
    ozTrigger* e = trigger("name: E\ncondition: @timer 0\naction: @enter a b 0\nsigma: 5\n");
    ASSERT_EQ(oz_ok, link.setup(0));
    // Plays out a loss in three steps: the body is destroyed, the loss is counted in the body's
    // own report, and the subject leaves. Leaving is needed, because a subject still in play would
    // not be entered again.
    const auto destroy = [](ozSubject* s) {
        s->active.destroy();
        s->active.report.count_third(s->flag.get());
        EXPECT_EQ(oz_ok, s->leave());
    };
    ASSERT_EQ(oz_ok, link.exec(0));
    ASSERT_TRUE(target->is_entered());
    EXPECT_EQ(0, e->count_kept());
    destroy(target);
    EXPECT_EQ(1, e->count_kept());
    ASSERT_EQ(oz_ok, link.exec(0));
    ASSERT_TRUE(target->is_entered());
    EXPECT_EQ(3, e->fired());
    // The new entry of the target is standing, so only the earlier, lost one is kept.
    EXPECT_EQ(1, e->count_kept());
    destroy(target);
    EXPECT_EQ(2, e->count_kept());
    destroy(p);
    ASSERT_EQ(oz_ok, link.exec(0));
    ASSERT_TRUE(p->is_entered());
    ASSERT_TRUE(target->is_entered());
    EXPECT_EQ(5, e->fired());
    // P was destroyed as well, but its entry does not count; the 2 are both from the target.
    EXPECT_EQ(2, e->count_kept());
}

// Counts taken from a record are limited by sigma. With 2 fired, adding 2 would make 4, so the
// count stops at 3 and the answer is oz_unknown. A negative count is refused and changes nothing,
// and a trigger without a sigma accepts no count.
TEST_F(Triggers, FiredCountsFromTheRecordStayWithinSigma) {
    ozTrigger* t = trigger("name: T\nsigma: 3\n");
    EXPECT_EQ(oz_ok, t->set_fired(2));
    EXPECT_EQ(oz_unknown, t->add_fired(2));
    EXPECT_EQ(3, t->fired());
    EXPECT_EQ(oz_unknown, t->set_fired(-1));
    EXPECT_EQ(3, t->fired());
    ozTrigger* unlimited = trigger("name: U\n", "u.txt");
    EXPECT_EQ(oz_unknown, unlimited->set_fired(4));
    EXPECT_EQ(0, unlimited->fired());
}

TEST_F(Triggers, APassWithoutAPlayerFails) {
    ozSubject* gaze = subject("name: G\nflag: @gaze\n", "g.txt");
    (void)gaze;
    ozEffectArgument argument;
    // Starting without a player is allowed, so the failure appears only when the triggers are run:
    // with no subject bound, the pass needs the player and stops with a report that names the
    // trigger.
    ASSERT_EQ(oz_ok, g_subject.start(nullptr, nullptr, &lists.textures, &lists.stencils, argument));
    trigger("name: T\ncondition: @timer 0\naction: @finish a b 0\n");
    EXPECT_EQ(oz_ng, link.exec(0));
    EXPECT_TRUE(log.has("trigger(T)でselfのsubjectがNULL"));
}

}  // namespace
