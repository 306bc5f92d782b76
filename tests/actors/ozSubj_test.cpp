/*
 * Turns short subject files into ozSubject objects and follows them through their life: reading,
 * setup, entry into play, the frame pass, leaving and deletion. The constructor does the reading,
 * setup() binds the logic and the object by name, and enter() and leave() move the subject in and
 * out of play. The manager g_subject owns the subjects appended to it and must be started before a
 * relation to the player or a lock state can be asked for. Results are checked by return codes,
 * the log and counters in g_total_report, which are globals and so are reset around the tests.
 */
#include "actors/ozSubj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"
#include "actors/ozActorsTest.h"
#include "support/ozTestSupport.h"

namespace {

// Fixture that gives a test its own data directory, a captured log and loaded object and texture
// lists, so that subjects can be built from text written in the test itself.
struct Subjects : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozTestLists lists;

    void SetUp() override {
        // Serial numbers are handed out from this global counter, so the tests that expect serial
        // 1 for their first subject depend on this reset.
        g_controll.next_subject = 1;
        g_total_report.clear_all();
        // The placeholder makes data/private exist before a test saves a subject there.
        dir.write("data/private/.keep", "");
        lists.load(dir);
    }
    // The manager, the report and the end status outlive the fixture. Whatever a test left in
    // them, even after a failed assertion, would otherwise be seen by the next test.
    void TearDown() override {
        g_subject.end();
        g_subject.subjects.release_all();
        g_total_report.clear_all();
        g_over().clear();
    }

    // A subject read from a file of that text (not yet in the manager).
    std::unique_ptr<ozSubject> read(const std::string& text, const char* file = "s.txt") {
        // The file goes to data/public but is opened by its bare name. The constructor has
        // finished reading on return, so a later call may reuse the default file name; another
        // name is passed where the log is expected to quote it.
        dir.write(std::string("data/public/") + file, text);
        ozHandle handle("", file, "r");
        return std::make_unique<ozSubject>(handle, "");
    }
    // A subject read and handed to the manager.
    ozSubject* add(const std::string& text, const char* file = "s.txt") {
        // release() gives up the unique_ptr because the manager's list owns the subject from here
        // on. The returned pointer is valid until g_subject.end() or release_all().
        ozSubject* s = read(text, file).release();
        EXPECT_EQ(oz_ok, g_subject.subjects.append(s));
        return s;
    }
};

// One file carries a record of nearly each kind, with a comment line and an unknown key among
// them; both must be passed over without disturbing the records that follow.
TEST_F(Subjects, ASubjectFileGivesItsRecords) {
    auto s = read(
        "name: TARGET_1\n"
        "flag: @cobalt\n"
        "flag: @gaze\n"
        "# a comment and a line no record takes\n"
        "wingspan: 12\n"
        "position:\t1 2 3\t\t0 0 50\t\t0 0 1\t\t0 1 0\n"
        "trigger_name: 2\n"
        "\tSTART\n"
        "   AGAIN\n"
        "logic_name: @none\n"
        "relation_name: @self\n"
        "object_name: JET\n"
        "texture_name: JET_TEX\n"
        "color:\t10 20 30 40\n");
    EXPECT_STREQ("TARGET_1", s->name.text());
    // Flag lines add up: @cobalt gives 0x50000000 and @gaze adds 0x800. category() below returns
    // the first part alone, without the 0x800.
    EXPECT_EQ(0x50000800u, s->flag.get());
    EXPECT_EQ(0x50000000u, s->category());
    EXPECT_EQ(3.0f, s->start_position.posture.location.z);
    // The number after trigger_name is the count of rows that follow. The indentation of a row, a
    // tab or spaces, is not part of the name.
    ASSERT_EQ(2, s->trigger_names.count());
    EXPECT_STREQ("START", s->trigger_names.at(0)->text());
    EXPECT_STREQ("AGAIN", s->trigger_names.at(1)->text());
    EXPECT_STREQ("@none", s->logic_name.text());
    EXPECT_STREQ("@self", s->relation_name.text());
    EXPECT_STREQ("JET", s->object_name.text());
    EXPECT_STREQ("JET_TEX", s->texture_name.text());
    EXPECT_EQ(40, s->color.alpha);
    // The subject takes the current value of next_subject, 1, and leaves 2 for the next one.
    EXPECT_EQ(1, s->serial());
    EXPECT_EQ(2, g_controll.next_subject);
    EXPECT_FALSE(s->is_entered());
    // Before entry position() refers to the start position; after enter() it refers to the
    // position of the active body, as the entry test checks.
    EXPECT_EQ(&s->start_position, &s->position());
}

// Only a missing or a duplicate name costs a subject its serial. A short trigger list is reported,
// but the subject still gets serial 1.
TEST_F(Subjects, FaultySubjectFilesAreReportedAndKeptWithoutSerial) {
    // The trigger names run past the end of the file.
    auto short_rows = read("name: A\ntrigger_name: 3\n\tONE\n\tTWO\n");
    // Rows are numbered from 0, so [2/3] is the third of three. The list keeps the announced
    // length, and the row that was not found stays an unset name.
    EXPECT_TRUE(log.has("配列[2/3]の書式異常"));
    ASSERT_EQ(3, short_rows->trigger_names.count());
    EXPECT_STREQ("TWO", short_rows->trigger_names.at(1)->text());
    EXPECT_FALSE(short_rows->trigger_names.at(2)->is_set());
    EXPECT_EQ(1, short_rows->serial());

    auto nameless = read("flag: @gold\n");
    EXPECT_TRUE(log.has("ozSubject:名称が未設定です。"));
    EXPECT_EQ(0, nameless->serial());

    // The first TWIN is handed to the manager, while the second is only read. The clash is
    // therefore found in the constructor, before any append.
    add("name: TWIN\n", "twin.txt");
    auto twin = read("name: TWIN\n", "twin2.txt");
    EXPECT_TRUE(log.has("ozSubject:ファイル(twin2.txt)の名称(TWIN)が重複しています。"));
    EXPECT_EQ(0, twin->serial());
}

// Saves a subject, reads the copy and compares the fields, so a record that print() leaves out or
// writes in another form than the constructor takes shows up here.
TEST_F(Subjects, AWrittenSubjectReadsBackTheSame) {
    auto s = read(
        "name: B\nflag: @gold\nflag: @develop\npath:\tmission\n"
        "position:\t5 6 7\t\t0 0 0\t\t0 0 1\t\t0 1 0\n"
        "trigger_name: 1\n\tSTART\nobject_name: BLOCK\ncolor:\t1 2 3 4\n");
    {
        // The save handle is closed, and its result checked, before the same file is opened for
        // reading.
        ozSaveHandle out("", "copy.txt");
        ASSERT_EQ(oz_ok, s->print(out));
        ASSERT_EQ(oz_ok, out.close());
    }
    ozHandle in("", "copy.txt", "r");
    ozSubject copy(in, "");
    EXPECT_STREQ("B", copy.name.text());
    // The whole flag word is compared, so both @gold and @develop must have been written, not just
    // the category.
    EXPECT_EQ(s->flag.get(), copy.flag.get());
    EXPECT_STREQ("mission", copy.path.text());
    EXPECT_EQ(7.0f, copy.start_position.posture.location.z);
    ASSERT_EQ(1, copy.trigger_names.count());
    EXPECT_STREQ("START", copy.trigger_names.at(0)->text());
    EXPECT_STREQ("BLOCK", copy.object_name.text());
    // A name that was never set must come back unset, not as an empty name that counts as set.
    EXPECT_FALSE(copy.texture_name.is_set());
    EXPECT_EQ(3, copy.color.blue);

    // No trigger names: the header is written all the same.
    auto bare = read("name: C\n");
    ozSaveHandle out("", "bare.txt");
    ASSERT_EQ(oz_ok, bare->print(out));
    ASSERT_EQ(oz_ok, out.close());
    EXPECT_NE(std::string::npos, dir.read("data/private/bare.txt").find("trigger_name: 0\n"));
}

// Three answers of the logic lookup: a known name binds the very object held in the link, @none is
// accepted and binds nothing, and an unknown name is an error that is logged.
TEST_F(Subjects, SetupBindsTheLogicItNames) {
    dir.write("data/public/pilot.txt", "logic:\tPILOT\n");
    ozLogicLink logics;
    ozLogic* pilot = new ozLogic("", "pilot.txt");
    ASSERT_EQ(oz_ok, logics.append(pilot));
    auto bound = read("name: A\nlogic_name: PILOT\n");
    EXPECT_EQ(oz_ok, bound->setup(nullptr, &logics, nullptr, nullptr));
    EXPECT_EQ(pilot, bound->bound_logic());
    auto none = read("name: B\nlogic_name: @none\n");
    EXPECT_EQ(oz_ok, none->setup(nullptr, &logics, nullptr, nullptr));
    EXPECT_EQ(nullptr, none->bound_logic());
    auto unknown = read("name: C\nlogic_name: ACE\n");
    EXPECT_EQ(oz_unknown, unknown->setup(nullptr, &logics, nullptr, nullptr));
    EXPECT_TRUE(log.has("ロジック(ACE)がみつかりません。"));
}

// Follows entry and exit in pairs. The first call does the work, a repeated enter() answers
// oz_holiday, and a repeated leave() answers oz_unknown and logs the state of the subject.
TEST_F(Subjects, EnterAndLeaveAreSymmetricAndJoinTheRelation) {
    ozSubject* player = add("name: PLAYER\nflag: @cobalt\nflag: @gaze\n", "p.txt");
    ozSubject* wing = add("name: WING\nflag: @cobalt\nrelation_name: @self\n", "w.txt");
    ozSubject* lost = add("name: LOST\nrelation_name: NOBODY\n", "l.txt");
    ozEffectArgument argument;
    // The start comes before the entries because the wing's relation @self stands for the player,
    // which is known only once the manager has been started with its name.
    ASSERT_EQ(oz_ok, g_subject.start("PLAYER", nullptr, &lists.textures, &lists.stencils, argument));
    EXPECT_EQ(player, g_subject.player());
    EXPECT_EQ(&player->active, g_registry.player.get());

    ASSERT_EQ(oz_ok, player->enter(0));
    EXPECT_EQ(oz_holiday, player->enter(0));
    EXPECT_TRUE(player->is_entered());
    EXPECT_EQ(&player->active.position, &player->position());
    ASSERT_EQ(oz_ok, wing->enter(0));
    // The relation is a two-way link: the player's chain points to the wing's joint, and the joint
    // points back to the chain. leave() has to undo it, or the chain would still lead to a subject
    // out of play.
    EXPECT_EQ(&wing->active.joint, player->active.chain.next);
    EXPECT_EQ(&player->active.chain, wing->active.joint.previous);

    // A relation that cannot be resolved refuses the entry as a whole; the subject must not be
    // left half in play.
    EXPECT_EQ(oz_ng, lost->enter(0));
    EXPECT_TRUE(log.has("リレーションの対象(NOBODY)がみつかりません。"));
    EXPECT_FALSE(lost->is_entered());

    EXPECT_EQ(oz_ok, wing->leave());
    EXPECT_EQ(nullptr, player->active.chain.next);
    EXPECT_EQ(oz_unknown, wing->leave());
    EXPECT_TRUE(log.has("ozSubject::leave():WING"));
    EXPECT_TRUE(log.has("memo:(0,0,0,10000.000000,340.000000)"));
}

TEST_F(Subjects, ADestroyedSubjectLeavesWithABurstAndItsReport) {
    lists.object(dir, "name: JET\nlife: 10\n");
    ozSubject* s = add("name: BANDIT\nflag: @blood\nflag: @gaze\nobject_name: JET\n");
    ASSERT_EQ(oz_ok, s->setup(nullptr, nullptr, &lists.objects, &lists.textures));
    ASSERT_EQ(oz_ok, s->enter(0));
    EXPECT_EQ(1, g_total_report.counter(0));
    // The subject is destroyed while still in play. The burst list is then set up before leave(),
    // since the bursts asked for there need a stencil to be played with.
    s->active.destroy();
    // Only the default burst has a stencil: both requests play it.
    ASSERT_EQ(oz_ok, g_effect.bursts.setup(&lists.stencils));
    ASSERT_EQ(oz_ok, s->leave());
    ASSERT_EQ(2, g_effect.bursts.count());
    EXPECT_EQ(oz_default_burst, g_effect.bursts.at(0).kind);
    EXPECT_FLOAT_EQ(40.0f, g_effect.bursts.at(1).size);
    // The bursts were set up here directly and not through g_subject.start(), so the test also
    // shuts them down itself.
    g_effect.bursts.leave();
    EXPECT_EQ(1, g_total_report.counter(20));
    EXPECT_TRUE(log.has("aviate-report[BANDIT]"));
}

// Walks through the checks of start() one at a time. Subject A exists but nobody has @gaze, so the
// first start fails; adding B passes that check, and the second start fails on the unknown name.
TEST_F(Subjects, TheManagerStartsOnlyWithAGazeAndAKnownPlayer) {
    ozEffectArgument argument;
    add("name: A\nflag: @gold\n", "a.txt");
    EXPECT_EQ(oz_ng, g_subject.start("A", nullptr, &lists.textures, &lists.stencils, argument));
    EXPECT_TRUE(log.has("注視点が設定されたsubjectがありません。"));
    add("name: B\nflag: @gaze\n", "b.txt");
    EXPECT_EQ(oz_ng, g_subject.start("NOBODY", nullptr, &lists.textures, &lists.stencils, argument));
    EXPECT_TRUE(log.has("自機に存在しないsubject(NOBODY)が指定されています。"));
    EXPECT_EQ(nullptr, g_subject.player());
    // Without a self name the mission has no player.
    EXPECT_EQ(oz_ok, g_subject.start(nullptr, nullptr, &lists.textures, &lists.stencils, argument));
    // A null name is a valid start without a player, and both the manager and the registry then
    // hold null.
    EXPECT_EQ(nullptr, g_subject.player());
    EXPECT_EQ(nullptr, g_registry.player.get());
}

// Four subjects are set up but only three entered, so the pass meets a player, a target, a static
// subject and one still waiting.
TEST_F(Subjects, TheFramePassRunsTheSubjectsInPlayAndTheEndDeletesThem) {
    lists.object(dir, "name: JET\nlife: 10\n");
    ozSubject* player = add("name: PLAYER\nflag: @cobalt\nflag: @gaze\nobject_name: JET\n", "p.txt");
    ozSubject* target = add("name: TARGET\nflag: @gold\nobject_name: JET\n", "t.txt");
    ozSubject* scenery = add("name: SCENERY\nflag: @static\nobject_name: JET\n", "s.txt");
    add("name: WAITING\nflag: @emerald\nobject_name: JET\n", "w.txt");
    ozEffectArgument argument;
    ASSERT_EQ(oz_ok, g_subject.start("PLAYER", nullptr, &lists.textures, &lists.stencils, argument));
    for (ozSubject* s = g_subject.subjects.first(); s; s = ozSubjectLink::next_of(s))
        ASSERT_EQ(oz_ok, s->setup(nullptr, nullptr, &lists.objects, &lists.textures));
    ASSERT_EQ(oz_ok, player->enter(0));
    ASSERT_EQ(oz_ok, target->enter(0));
    ASSERT_EQ(oz_ok, scenery->enter(0));
    EXPECT_EQ(oz_ok, g_subject.exec());
    // Entered last frame, cleared at the start of this pass; ran this one.
    EXPECT_EQ(0, g_total_report.counter(3));
    EXPECT_EQ(1, g_total_report.counter(18));
    EXPECT_EQ(1, g_total_report.counter(15));
    EXPECT_EQ(0, g_total_report.counter(17));
    // The scenery is not run: its report still holds what its entry set.
    EXPECT_EQ(0.0f, scenery->active.report.maximum_speed);

    // The end deletes the subjects, so player, target and scenery dangle from here on and must not
    // be used below.
    ASSERT_EQ(oz_ok, g_subject.end());
    EXPECT_TRUE(g_subject.subjects.is_empty());
    EXPECT_TRUE(g_subject.is_initial());
    EXPECT_EQ(nullptr, g_registry.player.get());
    EXPECT_EQ(1, g_total_report.counter(23));
    // The effects were set up by start(), and end() shuts them down along with the subjects.
    EXPECT_TRUE(g_effect.is_initial());
}

// lock_state() searches the entries of the player, so it fails both before the manager has a
// player and for a null subject.
TEST_F(Subjects, TheLockStateLooksAtThePlayersEntries) {
    ozSubject* player = add("name: PLAYER\nflag: @cobalt\nflag: @gaze\n", "p.txt");
    ozSubject* locked = add("name: LOCKED\nflag: @gold\n", "l.txt");
    ozSubject* listed = add("name: LISTED\nflag: @gold\n", "m.txt");
    ozSubject* free = add("name: FREE\nflag: @gold\n", "f.txt");
    EXPECT_EQ(oz_ng, g_subject.lock_state(locked));
    EXPECT_TRUE(log.has("selfがNULL"));
    ozEffectArgument argument;
    ASSERT_EQ(oz_ok, g_subject.start("PLAYER", nullptr, &lists.textures, &lists.stencils, argument));
    EXPECT_EQ(oz_ng, g_subject.lock_state(nullptr));
    EXPECT_TRUE(log.has("subjectがNULL"));
    // The last value of an entry tells a lock from a mere listing: 1 gives oz_lock_locked and 0
    // gives oz_lock_listed.
    player->entries[0] = {&locked->active, 0, 1};
    player->entries[1] = {&listed->active, 0, 0};
    // The scan stops at the first empty entry.
    player->entries[3] = {&free->active, 0, 1};
    EXPECT_EQ(oz_lock_locked, g_subject.lock_state(locked));
    EXPECT_EQ(oz_lock_listed, g_subject.lock_state(listed));
    EXPECT_EQ(oz_holiday, g_subject.lock_state(free));
    player->target = &listed->active;
    // Being the target is separate from being locked: LISTED is the target without a lock, and
    // LOCKED is locked without being the target.
    EXPECT_EQ(1, g_subject.is_target(listed));
    EXPECT_EQ(0, g_subject.is_target(locked));
}

}  // namespace
