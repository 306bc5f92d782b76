// Class kinds, instance accounting and the leak check's lines.
#include <gtest/gtest.h>

#include "foundation/oz.h"
#include "foundation/oz_Class.h"
#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {

// The virtual base makes the most-derived class choose the kind that is counted.
struct Thing : public virtual ozClass {
    explicit Thing(int32_t kind) : ozClass(kind) {}
};

struct Derived : public Thing {
    // The two kinds differ on purpose: Thing's initializer for the virtual base is skipped here,
    // so ozk_mission reaches Thing's constructor but is not counted.
    Derived() : ozClass(ozk_game), Thing(ozk_mission) {}
};

}  // namespace

TEST(Kinds, NamesAndLookups) {
    ozTestLog log;
    EXPECT_STREQ(kind_name(0), "@zero");
    EXPECT_STREQ(kind_name(350), "@edit_work");
    EXPECT_STREQ(kind_name(111), "@maximum_lock_on:");
    EXPECT_STREQ(kind_name(46), "@未設定");
    EXPECT_STREQ(kind_name(494), "@legal1");
    // The last named entry; 495 and -1 lie outside the names and give "default".
    EXPECT_STREQ(kind_name(495), "default");
    EXPECT_STREQ(kind_name(-1), "default");
    // A pointer comparison: kind 2 answers with the shared text.
    EXPECT_EQ(kind_name(2), g_undefine_text);
    EXPECT_EQ(kind_from_name("@fuel", false), 115);
    EXPECT_EQ(kind_from_name("@topography", false), 187);
    EXPECT_EQ(kind_from_name("@escape", false), 460);
    // Null and unknown names both give 4. The flag decides whether an unknown name is logged, so
    // the quiet lookups must come before the check that the log lacks the message.
    EXPECT_EQ(kind_from_name(nullptr, false), 4);
    EXPECT_EQ(kind_from_name("@nonesuch", false), 4);
    EXPECT_FALSE(log.has("未知の文字列"));
    EXPECT_EQ(kind_from_name("@nonesuch", true), 4);
    EXPECT_TRUE(log.has("未知の文字列(@nonesuch)"));
}

TEST(Kinds, CountingAndCopies) {
    // Objects outside this test may be counted already, so the checks use differences.
    const int32_t games = kind_count(ozk_game), copies = kind_count(ozk_copy), total = live_total();
    {
        Thing a(ozk_game);
        EXPECT_EQ(a.kind(), ozk_game);
        EXPECT_EQ(kind_count(ozk_game), games + 1);
        Thing b(a);
        // The copy is counted under ozk_copy and not under the kind of its source, so games rises
        // by one for a alone.
        EXPECT_EQ(b.kind(), ozk_copy);
        Thing c(ozk_flag);
        // Assignment leaves the kind alone; otherwise c would be uncounted under a kind it was not
        // counted under.
        c = a;
        EXPECT_EQ(c.kind(), ozk_flag);
        Derived d;
        EXPECT_EQ(d.kind(), ozk_game);  // only the most-derived constructor builds the base
        EXPECT_EQ(live_total(), total + 4);
    }
    EXPECT_EQ(kind_count(ozk_game), games);
    EXPECT_EQ(kind_count(ozk_copy), copies);
    EXPECT_EQ(live_total(), total);
}

TEST(Kinds, IllegalKinds) {
    ozTestLog log;
    const int32_t undefined = kind_count(ozk_undefine);
    {
        // 6 and 493 are the outermost legal kinds; 5 and 494 below lie just past them.
        Thing silent_low(6), silent_high(493);
        EXPECT_TRUE(silent_low.is_valid() && silent_high.is_valid());
    }
    EXPECT_FALSE(log.has("異常な種別"));
    g_over().clear();
    for (int32_t kind : {5, 494}) {
        auto* bad = new Thing(kind);
        EXPECT_EQ(bad->kind(), ozk_undefine);
        EXPECT_FALSE(bad->is_valid());
        delete bad;  // kind 2 is not legal: reported, nothing uncounted
    }
    EXPECT_TRUE(log.has("ozClass::constracterで異常な種別(5)"));
    EXPECT_TRUE(log.has("ozClass::constracterで異常な種別(494)"));
    EXPECT_TRUE(log.has("ozClass::destracterで異常な種別(2)"));
    EXPECT_EQ(g_over().get(), oz_ng);
    // Both objects were counted as ozk_undefine when built and not uncounted when deleted, so the
    // count stays two higher for the rest of the run.
    EXPECT_EQ(kind_count(ozk_undefine), undefined + 2);
    g_over().clear();
}

TEST(Kinds, NegativeCountMessage) {
    ozTestLog log;
    g_over().clear();
    // A kind no global object has.
    const int32_t before = kind_count(ozk_remaining_smoke);
    // The message below appears for a count of -1, which two calls reach from 1 only if the count
    // began at 0.
    ASSERT_EQ(before, 0);
    Thing once(ozk_remaining_smoke);
    once.destracter();
    once.destracter();  // the count goes to -1
    // The count is printed as 32-bit hexadecimal, so -1 reads ffffffff.
    EXPECT_TRUE(log.has("@remaining_smoke(298):コンストラクタとデストラクタの不一致(ffffffff)"));
    EXPECT_EQ(g_over().get(), oz_ng);
    // From -1 through 0 to 1, which the destructor of once then takes back to 0 without another
    // report.
    once.constracter(ozk_remaining_smoke);
    once.constracter(ozk_remaining_smoke);  // back to one for the destructor
    g_over().clear();
}
