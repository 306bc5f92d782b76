// Counted arrays, linked lists and ring joints.
#include "foundation/oz_Temp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "support/ozTestSupport.h"

namespace {
// A name as the lists read it: set or not, and its text.
struct TestName {
    const char* text = nullptr;
    bool is_set() const { return text != nullptr; }
    const char* c_str() const { return text; }
};

// An element that records what the passes did to it.
struct Item : public ozStoreable, public virtual ozClass {
    Item() : ozClass(ozk_point) {}
    explicit Item(int v, ozResult a = oz_ok) : ozClass(ozk_point), value(v), answer(a) {}
    ~Item() override { ++destroyed; }

    ozResult exec(std::vector<int>* calls) {
        calls->push_back(value);
        return answer;
    }
    int count(int per_element) const { return per_element; }

    ozLinkNode link;
    TestName name;
    int value = 0;
    ozResult answer = oz_ok;
    static int destroyed;
};
int Item::destroyed = 0;

class ItemArray : public ozArray<Item> {
public:
    ItemArray() : ozClass(ozk_point_array) {}
    const char* format(int) override { return "point_array: %d\n"; }
};

class ItemLink : public ozLink<Item> {
public:
    ItemLink() : ozClass(ozk_point_array_link), ozLink<Item>(ozk_point_array_link) {}
};

// Three heap elements appended to a list.
void fill(ItemLink& list, std::vector<Item*>& items, std::vector<ozResult> answers = {oz_ok, oz_ok, oz_ok}) {
    for (size_t i = 0; i < answers.size(); ++i) {
        items.push_back(new Item(int(i) + 1, answers[i]));
        ASSERT_EQ(list.append(items.back()), oz_ok);
    }
}
}  // namespace

TEST(Array, AllocationAndAccess) {
    ozTestLog log;
    const int32_t items = g_array_counter.current();
    const int32_t bytes = g_array_counter.bytes();
    {
        ItemArray a;
        EXPECT_EQ(a.alloc(0), oz_ok);
        EXPECT_TRUE(a.is_held());
        EXPECT_EQ(a.at(0), nullptr);
        // A held block, even an empty one, refuses a second allocation.
        EXPECT_EQ(a.alloc(4), oz_ok);
        EXPECT_EQ(a.count(), 0);
        EXPECT_TRUE(log.has("[oz_Temp:757]ozArray::領域("));
        a.free();
        a.free();
        EXPECT_FALSE(a.is_held());

        EXPECT_EQ(a.alloc(5), oz_ok);
        EXPECT_EQ(g_array_counter.current(), items + 1);
        EXPECT_EQ(g_array_counter.bytes(), bytes + int32_t(5 * sizeof(Item)));
        EXPECT_EQ(a.at(-1), nullptr);
        EXPECT_EQ(a.at(5), nullptr);
        ASSERT_NE(a.at(4), nullptr);
        EXPECT_EQ(a.at(4)->kind(), ozk_point);
    }
    EXPECT_EQ(g_array_counter.current(), items);
    EXPECT_EQ(g_array_counter.bytes(), bytes);

    // Counts that cannot be a block leave the array empty and count nothing.
    ItemArray b;
    for (int32_t count : {-1, INT32_MAX, int32_t(INT32_MAX / sizeof(Item)) + 1}) {
        EXPECT_EQ(b.alloc(count), oz_ng) << count;
        EXPECT_FALSE(b.is_held());
        EXPECT_EQ(b.count(), 0);
    }
    EXPECT_EQ(g_array_counter.bytes(), bytes);
}

TEST(Array, AssignAndMove) {
    ozTestLog log;
    const int32_t bytes = g_array_counter.bytes();
    ItemArray source;
    ASSERT_EQ(source.alloc(5), oz_ok);
    for (int k = 0; k < 5; ++k) source.at(k)->value = k * 10;
    ItemArray copy;
    EXPECT_EQ(copy.assign(source), oz_ok);
    ASSERT_EQ(copy.count(), 5);
    EXPECT_EQ(copy.at(4)->value, 40);
    EXPECT_EQ(g_array_counter.bytes(), bytes + int32_t(10 * sizeof(Item)));

    // Onto a held block: the second allocation is reported and only what
    // fits is copied.
    ItemArray small;
    ASSERT_EQ(small.alloc(2), oz_ok);
    EXPECT_EQ(small.assign(source), oz_ok);
    EXPECT_EQ(small.count(), 2);
    EXPECT_EQ(small.at(1)->value, 10);
    EXPECT_TRUE(log.has("多重確保しようとしました"));

    // From an empty array: the target ends empty, its block released.
    ItemArray empty;
    EXPECT_EQ(small.assign(empty), oz_ok);
    EXPECT_FALSE(small.is_held());

    ItemArray moved;
    moved = std::move(copy);
    EXPECT_EQ(moved.count(), 5);
    EXPECT_FALSE(copy.is_held());
    EXPECT_EQ(g_array_counter.bytes(), bytes + int32_t(10 * sizeof(Item)));
}

TEST(Array, Header) {
    ItemArray a;
    EXPECT_EQ(a.scan_header("point_array: 3\n"), oz_ok);
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.scan_header("point_array: x\n"), oz_unknown);
    EXPECT_EQ(a.count(), 3);
    char buffer[256];
    EXPECT_EQ(a.print_header(buffer), oz_ok);
    EXPECT_STREQ(buffer, "point_array: 3\n");
    // While a block is held its count is not the header's to change.
    a.reset();
    ASSERT_EQ(a.alloc(2), oz_ok);
    EXPECT_EQ(a.scan_header("point_array: 9\n"), oz_ng);
    EXPECT_EQ(a.count(), 2);
}

TEST(Link, CursorWalks) {
    ItemLink list;
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    std::vector<int> calls;
    EXPECT_EQ(list.exec(&calls), oz_ok);
    EXPECT_EQ(list.remove_checked(nullptr), oz_unknown);

    // The empty walk above left the list usable.
    std::vector<Item*> items;
    fill(list, items);
    EXPECT_EQ(list.at(2), items[2]);
    EXPECT_EQ(list.at(0), items[0]);
    EXPECT_EQ(list.at(1), items[1]);
    EXPECT_EQ(list.save_index(), 1);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(-5), nullptr);
    EXPECT_TRUE(list.check());
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.sum(2), 6u);
    EXPECT_EQ(list.index_of(items[2]), 2);

    Item* extra = new Item(9);
    EXPECT_EQ(list.insert_after(items[0], extra), oz_ok);
    EXPECT_EQ(list.at(1), extra);
    EXPECT_EQ(list.remove_checked(extra), oz_ok);
    EXPECT_EQ(list.remove_checked(extra), oz_unknown);
    EXPECT_EQ(list.at(1), items[1]);
    delete extra;
}

TEST(Link, FindByName) {
    ItemLink list;
    std::vector<Item*> items;
    fill(list, items);
    items[1]->name.text = "wing";
    items[2]->name.text = "wing";
    EXPECT_EQ(list.find("wing"), items[1]);
    EXPECT_EQ(list.find("tail"), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_EQ(list.find_index("wing"), 1);
    EXPECT_EQ(list.find_index(nullptr), -1);
}

TEST(Link, ExecPasses) {
    {
        ItemLink list;
        std::vector<Item*> items;
        fill(list, items, {oz_ok, oz_finish, oz_holiday});
        std::vector<int> calls;
        const int destroyed = Item::destroyed;
        EXPECT_EQ(list.exec(&calls), oz_ok);
        EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(Item::destroyed, destroyed);
        EXPECT_TRUE(items[1]->link.is_detached());
        delete items[1];
    }
    {
        ItemLink list;
        std::vector<Item*> items;
        fill(list, items, {oz_ng, oz_ok, oz_ok});
        std::vector<int> calls;
        EXPECT_EQ(list.exec(&calls), oz_ng);
        EXPECT_EQ(calls, (std::vector<int>{1}));
    }
    {
        // The trail pass destroys what has finished.
        ItemLink list;
        std::vector<Item*> items;
        fill(list, items, {oz_finish, oz_ok, oz_finish});
        std::vector<int> calls;
        const int destroyed = Item::destroyed;
        EXPECT_EQ(list.exec_trails(&calls), oz_ok);
        EXPECT_EQ(Item::destroyed, destroyed + 2);
        EXPECT_EQ(list.first(), items[1]);
        EXPECT_EQ(list.last(), items[1]);
    }
}

TEST(Link, OwnershipOfElements) {
    const int destroyed = Item::destroyed;
    std::vector<Item*> items;
    {
        ItemLink list;
        fill(list, items);
        ItemLink other;
        other = std::move(list);
        EXPECT_TRUE(list.is_empty());
        EXPECT_EQ(other.count(), 3);
    }
    EXPECT_EQ(Item::destroyed, destroyed + 3);

    ItemLink list;
    items.clear();
    fill(list, items);
    list.detach_all();
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(Item::destroyed, destroyed + 3);
    for (Item* item : items) {
        EXPECT_TRUE(item->link.is_detached());
        delete item;
    }
}

TEST(Link, DamageIsReportedAndRefused) {
    ozTestLog log;
    ItemLink list;
    std::vector<Item*> items;
    fill(list, items);
    // The last element's next set to an element outside the list.
    Item* stray = new Item(7);
    ItemLink::joint(items[2], stray);
    EXPECT_FALSE(list.check());
    EXPECT_TRUE(log.has("[oz_Temp:1030]last_ptrが異常です"));
    Item* refused = new Item(8);
    EXPECT_EQ(list.append(refused), oz_ng);
    EXPECT_TRUE(refused->link.is_detached());
    delete refused;

    // Linking an element to itself changes nothing.
    Item alone;
    EXPECT_EQ(ItemLink::joint(&alone, &alone), oz_ng);
    EXPECT_TRUE(alone.link.is_detached());
    // The list releases what its walk reaches, the stray element too.
}

TEST(Link, CursorFaults) {
    // An unlink that leaves the cursor behind is caught by the next check.
    struct Case {
        int unlinked;
        const char* report;
    };
    for (const Case& c : {Case{0, "[oz_Temp:1020]save_indexが異常です"}, Case{1, "[oz_Temp:1038]save_ptrが異常です"}}) {
        ozTestLog log;
        ItemLink list;
        std::vector<Item*> items;
        fill(list, items);
        EXPECT_EQ(list.at(1), items[1]);
        list.unlink(items[c.unlinked]);
        EXPECT_FALSE(list.check());
        EXPECT_TRUE(log.has(c.report)) << c.report;
        Item refused(4);
        EXPECT_EQ(list.append(&refused), oz_ng);
        list.reset_cursor();
        EXPECT_TRUE(list.check());
        delete items[c.unlinked];
    }
}

TEST(LinkNode, JoinedNodeIsReported) {
    ozTestLog log;
    {
        ozLinkNode node;
        int neighbour = 0;
        node.set_previous(&neighbour);
        node.set_next(&neighbour);
    }
    EXPECT_TRUE(log.has("[oz_Temp:895]previousへのjointが未解消です"));
    EXPECT_TRUE(log.has("[oz_Temp:897]nextへのjointが未解消です"));
}

TEST(Joint, RingAndUnlink) {
    ozTestLog log;
    int owner = 0;
    ozJoint head;
    ozJoint a;
    EXPECT_EQ(a.ring(&head), oz_ng);
    EXPECT_TRUE(log.has("ring関数がself_ptrが未設定のまま実行されました。"));
    a.value = &owner;
    EXPECT_EQ(a.ring(nullptr), oz_unknown);
    EXPECT_EQ(a.ring(&head), oz_ok);
    ozJoint b;
    b.value = &owner;
    EXPECT_EQ(b.ring(&head), oz_ok);
    // head, b, a
    EXPECT_EQ(head.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.previous, &b);
    b.unlink();
    EXPECT_EQ(head.next, &a);
    EXPECT_EQ(a.previous, &head);
    EXPECT_EQ(b.next, nullptr);
    {
        ozJoint c;
        c.value = &owner;
        c.ring(&head);
    }
    EXPECT_EQ(head.next, &a);
    head.unlink_all();
    EXPECT_EQ(head.next, nullptr);
    EXPECT_EQ(a.previous, nullptr);
}

// ---- text forms ----

namespace {
// A point-like element: three floats on a line, anything else refused.
struct Row : public ozStoreable, public virtual ozClass {
    Row() : ozClass(ozk_point) {}
    const char* format(int) override { return "\t%f %f %f\n"; }
    ozResult scan(const char* line) override { return scan_fields(line, format(0), x, y, z) == 3 ? oz_ok : oz_unknown; }
    ozResult print(char* out) override { return print_fields(out, oz_line_size, format(0), x, y, z); }
    float x = 0, y = 0, z = 0;
};

class RowArray : public ozArray<Row> {
public:
    RowArray() : ozClass(ozk_point_array) {}
    const char* format(int) override { return "point_array: %d\n"; }
};

// Reads a file's first line and offers it to the array.
ozResult scan_file(ozTestDirectory& dir, const std::string& text, RowArray& array) {
    dir.write("data/private/rows.txt", text);
    ozHandle handle("", "rows.txt", "r");
    if (handle.read() != oz_ok) return oz_holiday;
    return array.scan(handle);
}
}  // namespace

TEST(ArrayText, Reading) {
    ozTestDirectory dir;
    ozTestLog log;
    {
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 0\n", a), oz_ok);
        EXPECT_TRUE(a.is_held());
        EXPECT_EQ(a.count(), 0);
        EXPECT_EQ(a.at(0), nullptr);
    }
    {
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 2\n\t1 2 3\n\t4 5 6\nnext: 1\n", a), oz_ok);
        ASSERT_EQ(a.count(), 2);
        EXPECT_EQ(a.at(1)->z, 6.0f);
    }
    {
        // The file ends before the third row: the two rows read stay.
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 3\n\t1 2 3\n\t4 5 6\n", a), oz_ng);
        // Named with the header's line, as the file has ended.
        EXPECT_TRUE(log.has("[oz_Temp:660]ファイルdata\\private\\rows.txt(1):配列[2/3]の書式異常:\t4 5 6"));
        EXPECT_EQ(a.count(), 3);
        EXPECT_EQ(a.at(1)->x, 4.0f);
    }
    {
        // A row its class refuses ends the scan with the class's answer.
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 3\n\t1 2 3\n\t4 5\n\t7 8 9\n", a), oz_unknown);
        EXPECT_EQ(a.at(2)->x, 0.0f);
    }
    struct Case {
        const char* text;
        ozResult expected;
    };
    const Case cases[] = {
        {"surface_array: 2\n\t1 2 3 4\n", oz_unknown},   // another record's header
        {"point_array: many\n", oz_ng},                  // no number
        {"point_array:\n", oz_ng},                       // short header
        {"point_array: 99999999999\n\t1 2 3\n", oz_ng},  // beyond 32 bits
        {"point_array: -2\n\t1 2 3\n", oz_ng},           // negative
    };
    for (const Case& c : cases) {
        RowArray a;
        EXPECT_EQ(scan_file(dir, c.text, a), c.expected) << c.text;
        EXPECT_FALSE(a.is_held()) << c.text;
        EXPECT_EQ(a.count(), 0) << c.text;
    }
    // A count below 0 is reported with its line.
    EXPECT_TRUE(log.has("[oz_Temp:660]ファイルdata\\private\\rows.txt(1):配列[0/-2]の書式異常:point_array: -2"));
    // An array that holds a block is not read over.
    RowArray held;
    ASSERT_EQ(held.alloc(1), oz_ok);
    EXPECT_EQ(scan_file(dir, "point_array: 3\n\t1 2 3\n\t1 2 3\n\t1 2 3\n", held), oz_ng);
    EXPECT_EQ(held.count(), 1);
    EXPECT_TRUE(log.has("[oz_Temp:757]ファイルdata\\private\\rows.txt(1):ozArray::領域("));
}

// A header whose count is no number (or is missing) is said with its file
// and line, and the array is not read; one with more after its count is
// said with that text, and the array is read with the count it gives.
TEST(ArrayText, AHeaderThatIsNoCountOrHoldsMoreIsSaidWithItsLine) {
    ozTestDirectory dir;
    ozTestLog log;
    const struct {
        const char* text;
        ozResult expected;
        int32_t count;
        const char* said;  // after "ファイルdata\private\rows.txt(1):", or none
    } cases[] = {
        {"point_array: many\n\t1 2 3\n", oz_ng, 0, "配列の見出しの書式異常:point_array: many"},
        {"point_array:\n\t1 2 3\n", oz_ng, 0, "配列の見出しの書式異常:point_array:"},
        {"point_array: 2 zz\n\t1 2 3\n\t4 5 6\n", oz_ok, 2,
         "point_array:の行の値の後に読めない文字列(zz)があります"},
        {"point_array: 2 \t\n\t1 2 3\n\t4 5 6\n", oz_ok, 2, nullptr},
    };
    for (const auto& c : cases) {
        const int reports = report_count();
        RowArray a;
        EXPECT_EQ(scan_file(dir, c.text, a), c.expected) << c.text;
        EXPECT_EQ(a.count(), c.count) << c.text;
        EXPECT_EQ(report_count() - reports, c.said ? 1 : 0) << c.text;
        if (c.said) {
            EXPECT_TRUE(log.has(std::string("[oz_Temp:660]ファイルdata\\private\\rows.txt(1):") + c.said))
                << c.text << log.text();
        }
    }
}

TEST(ArrayText, AHeaderBeyondTheFileCostsOnlyTheLinesThere) {
    ozTestDirectory dir;
    ozTestLog log;
    const int32_t before = g_array_counter.bytes();
    {
        // Sixteen million rows announced, two there: the block holds two.
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 16000000\n\t1 2 3\n\t4 5 6\n", a), oz_ng);
        EXPECT_TRUE(log.has("[oz_Temp:660]ファイルdata\\private\\rows.txt(1):配列[2/16000000]の書式異常:\t4 5 6"));
        ASSERT_EQ(a.count(), 2);
        EXPECT_EQ(a.at(1)->y, 5.0f);
        EXPECT_EQ(g_array_counter.bytes() - before, int32_t(2 * sizeof(Row)));
    }
    {
        // More rows than any block holds: the block holds the one there is.
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 2000000000\n\t1 2 3\n", a), oz_ng);
        EXPECT_TRUE(log.has("rows.txt(1):配列[1/2000000000]の書式異常:\t1 2 3"));
        ASSERT_EQ(a.count(), 1);
        EXPECT_EQ(a.at(0)->z, 3.0f);
        EXPECT_EQ(g_array_counter.bytes() - before, int32_t(sizeof(Row)));
    }
    {
        // A row its class refuses still ends the scan with the class's answer.
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 900\n\t1 2 3\nnext: 1\n\t7 8 9\n", a), oz_unknown);
        EXPECT_STREQ(ozHandle::line_buffer(), "next: 1\n");
    }
    {
        // Includes may bring the rows the file itself cannot hold.
        std::string rows;
        for (int i = 0; i < 20; ++i) rows += "\t" + std::to_string(i) + " 0 0\n";
        dir.write("data/public/rows_in.txt", rows);
        RowArray a;
        EXPECT_EQ(scan_file(dir, "point_array: 40\n@include rows_in.txt\n@include rows_in.txt\nnext: 1\n", a),
                  oz_ok);
        ASSERT_EQ(a.count(), 40);
        EXPECT_EQ(a.at(27)->x, 7.0f);
    }
    EXPECT_EQ(g_array_counter.bytes(), before);
}

namespace {
// Rows in a file of other records, whose lines hold a keyword and a colon.
class RowsAmongRecords : public RowArray {
public:
    RowsAmongRecords() : ozClass(ozk_point_array) {}
    bool is_other_record(const char* line) override { return std::strchr(line, ':') != nullptr; }
};
}  // namespace

// A line of another record before the count is reached ends the rows there
// and stays the current line, for the records to take; the rows read stay
// and the others keep their defaults. Reported with that line, whether the
// count fits the file or not.
TEST(ArrayText, ALineOfAnotherRecordEndsTheRowsBeforeTheCount) {
    ozTestDirectory dir;
    ozTestLog log;
    for (const char* count : {"3", "900"}) {
        const std::string text = std::string("point_array: ") + count + "\n\t1 2 3\nnext: 1\n\t7 8 9\n";
        dir.write("data/private/rows.txt", text);
        ozHandle handle("", "rows.txt", "r");
        ASSERT_EQ(handle.read(), oz_ok);
        RowsAmongRecords a;
        EXPECT_EQ(a.scan(handle), oz_ng) << count;
        EXPECT_STREQ(ozHandle::line_buffer(), "next: 1\n") << count;
        EXPECT_EQ(handle.line_number(), 3) << count;
        EXPECT_TRUE(log.has(std::string("[oz_Temp:660]ファイルdata\\private\\rows.txt(3):配列[1/") + count +
                            "]の書式異常:next: 1"))
            << count;
        ASSERT_GE(a.count(), 1) << count;
        EXPECT_EQ(a.at(0)->z, 3.0f) << count;
        if (a.count() > 1) {
            EXPECT_EQ(a.at(1)->x, 0.0f) << count;
        }
        // The next line is the row after the record's.
        ASSERT_EQ(handle.read(), oz_ok);
        EXPECT_STREQ(ozHandle::line_buffer(), "\t7 8 9\n") << count;
    }
}

namespace {
// Rows whose class says itself which line it refuses.
struct SayingRow : Row {
    SayingRow() : ozClass(ozk_point) {}
    ozResult scan(const char* line) override {
        const ozResult r = Row::scan(line);
        if (r != oz_ok) report_error("rows", 1, "読めない行です");
        return r;
    }
};

class SayingRowArray : public ozArray<SayingRow> {
public:
    SayingRowArray() : ozClass(ozk_point_array) {}
    const char* format(int) override { return "point_array: %d\n"; }
};
}  // namespace

// A line that is no row, where the count wants one, is said with its file
// and line (an included file's where it stands there), whether the count
// fits the file or not, unless the row's class said it; it ends the rows
// with the class's answer and stays the current line.
TEST(ArrayText, ALineThatIsNoRowIsSaidWithItsLine) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/bad_rows.txt", "\t1 2 3\nnext 1\n");
    const struct {
        const char* text;
        bool saying;
        const char* said;  // the one report
    } cases[] = {
        {"point_array: 3\n\t1 2 3\nnext 1\n\t7 8 9\n", false, "rows.txt(3):配列[1/3]の書式異常:next 1"},
        {"point_array: 900\n\t1 2 3\nnext 1\n\t7 8 9\n", false, "rows.txt(3):配列[1/900]の書式異常:next 1"},
        {"point_array: 3\n@include bad_rows.txt\n\t7 8 9\n", false, "bad_rows.txt(2):配列[1/3]の書式異常:next 1"},
        {"point_array: 900\n@include bad_rows.txt\n\t7 8 9\n", false, "bad_rows.txt(2):配列[1/900]の書式異常:next 1"},
        {"point_array: 3\n\t1 2 3\nnext 1\n\t7 8 9\n", true, "rows.txt(3):読めない行です"},
        {"point_array: 900\n\t1 2 3\nnext 1\n\t7 8 9\n", true, "rows.txt(3):読めない行です"},
    };
    for (const auto& c : cases) {
        dir.write("data/private/rows.txt", c.text);
        ozHandle handle("", "rows.txt", "r");
        ASSERT_EQ(handle.read(), oz_ok);
        const int reports = report_count();
        RowArray plain;
        SayingRowArray saying;
        EXPECT_EQ(c.saying ? saying.scan(handle) : plain.scan(handle), oz_unknown) << c.text;
        EXPECT_STREQ(ozHandle::line_buffer(), "next 1\n") << c.text;
        EXPECT_EQ(report_count() - reports, 1) << c.text << log.text();
        EXPECT_TRUE(log.has(c.said)) << c.text << log.text();
        if (c.saying) {
            ASSERT_GE(saying.count(), 1) << c.text;
            EXPECT_EQ(saying.at(0)->z, 3.0f) << c.text;
        } else {
            ASSERT_GE(plain.count(), 1) << c.text;
            EXPECT_EQ(plain.at(0)->z, 3.0f) << c.text;
        }
    }
    // A count within the file leaves the lines after that one to be read.
    dir.write("data/private/rows.txt", "point_array: 3\n\t1 2 3\nnext 1\n\t7 8 9\n");
    ozHandle handle("", "rows.txt", "r");
    ASSERT_EQ(handle.read(), oz_ok);
    RowArray a;
    EXPECT_EQ(a.scan(handle), oz_unknown);
    ASSERT_EQ(handle.read(), oz_ok);
    EXPECT_STREQ(ozHandle::line_buffer(), "\t7 8 9\n");
}

TEST(ArrayText, Writing) {
    ozTestDirectory dir;
    RowArray a;
    ASSERT_EQ(a.alloc(3), oz_ok);
    for (int k = 0; k < 3; ++k) a.at(k)->x = 1.5f * float(k);
    {
        ozHandle out("rows.txt", "w");
        EXPECT_EQ(a.save(out), oz_ok);
        EXPECT_EQ(out.close(), oz_ok);
    }
    EXPECT_EQ(dir.read("rows.txt"), "point_array: 3\n\t0 0 0\n\t1.5 0 0\n\t3 0 0\n");
    // Read back through load, from the first line.
    dir.write("data/private/rows.txt", dir.read("rows.txt"));
    ozHandle in("", "rows.txt", "r");
    RowArray b;
    EXPECT_EQ(b.load(in), oz_ok);
    EXPECT_EQ(b.at(2)->x, 3.0f);

    // A row that cannot be printed is not written as a whole array.
    a.at(1)->y = std::numeric_limits<float>::infinity();
    ozTestLog log;
    ozHandle cut("cut.txt", "w");
    EXPECT_EQ(a.print(cut), oz_ng);
    EXPECT_EQ(a.save(cut), oz_ng);
}

TEST(LinkText, SaveEachStopsAtTheFirstAnswer) {
    struct Saver : public Item {
        explicit Saver(int v, ozResult a) : ozClass(ozk_point), Item(v, a) {}
        ozResult save(ozHandle& handle) {
            handle.write_fields("saved: %d\n", value);
            return answer;
        }
    };
    class SaverLink : public ozLink<Saver> {
    public:
        SaverLink() : ozClass(ozk_point_array_link), ozLink<Saver>(ozk_point_array_link) {}
    };
    ozTestDirectory dir;
    SaverLink list;
    EXPECT_EQ(list.save_each(nullptr), oz_unknown);
    ozHandle out("saved.txt", "w");
    EXPECT_EQ(list.save_each(&out), oz_ok);
    for (ozResult answer : {oz_ok, oz_unknown, oz_ok}) list.append(new Saver(list.count() + 1, answer));
    EXPECT_EQ(list.save_each(&out), oz_unknown);
    out.close();
    EXPECT_EQ(dir.read("saved.txt"), "saved: 1\nsaved: 2\n");
}

namespace {
// A record that owns a list: each of its lines adds a member.
struct Group : public ozStoreable, public virtual ozClass {
    Group() : ozClass(ozk_trigger) {}
    Group& operator=(Group&& other) noexcept {
        members = std::move(other.members);
        return *this;
    }
    const char* format(int) override { return "group: %d\n"; }
    ozResult scan_line(const char* line, int index) override {
        int32_t value = 0;
        if (scan_fields(line, index == 0 ? "group: %d" : " %d", value) != 1) return oz_unknown;
        members.append(new Item(value));
        return index < 1 ? oz_continue : oz_ok;
    }
    ozLinkNode link;
    ItemLink members;
};

class GroupLink : public ozLink<Group> {
public:
    GroupLink() : ozClass(ozk_trigger_link), ozLink<Group>(ozk_trigger_link) {}
};

// An array that stands in a list.
class LinkedRowArray : public RowArray {
public:
    LinkedRowArray() : ozClass(ozk_point_array) {}
    ozLinkNode link;
};

class RowArrayLink : public ozLink<LinkedRowArray> {
public:
    RowArrayLink() : ozClass(ozk_point_array_link), ozLink<LinkedRowArray>(ozk_point_array_link) {}
};
}  // namespace

TEST(LinkText, ScanAddHandsOverWhatWasRead) {
    ozTestDirectory dir;
    dir.write("data/private/groups.txt", "group: 1\n\t2\ngroup: 3\n\t4\nother: 0\n");
    ozHandle in("", "groups.txt", "r");
    GroupLink groups;
    const int destroyed = Item::destroyed;
    ASSERT_EQ(in.read(), oz_ok);
    EXPECT_EQ(groups.scan_add(in), oz_ok);
    ASSERT_EQ(in.read(), oz_ok);
    EXPECT_EQ(groups.scan_add(in), oz_ok);
    ASSERT_EQ(in.read(), oz_ok);
    EXPECT_EQ(groups.scan_add(in), oz_unknown);
    // The temporaries gave their members away; nothing was destroyed.
    EXPECT_EQ(Item::destroyed, destroyed);
    ASSERT_EQ(groups.count(), 2);
    EXPECT_EQ(groups.at(1)->members.at(1)->value, 4);
}

TEST(LinkText, ScanAddReadsArrays) {
    ozTestDirectory dir;
    dir.write("data/private/arrays.txt", "point_array: 2\n\t1 2 3\n\t4 5 6\npoint_array: 1\n\t7 8 9\n");
    ozHandle in("", "arrays.txt", "r");
    RowArrayLink arrays;
    const int32_t bytes = g_array_counter.bytes();
    while (in.read() == oz_ok) ASSERT_EQ(arrays.scan_add(in), oz_ok);
    ASSERT_EQ(arrays.count(), 2);
    EXPECT_EQ(arrays.at(0)->at(1)->y, 5.0f);
    EXPECT_EQ(arrays.at(1)->at(0)->z, 9.0f);
    // Only the two blocks in the list are counted.
    EXPECT_EQ(g_array_counter.bytes(), bytes + int32_t(3 * sizeof(Row)));
}
