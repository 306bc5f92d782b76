/*
 * Keeps the count of live objects, per kind and in total, and finds objects that were never
 * destroyed or were destroyed twice. Constructors and destructors move the counters through
 * constracter and destracter; the leak check compares the total at its start with the total at its
 * end and then lists the kinds. The kind table and the counters are shared by the whole process.
 * The table is built by whichever function needs it first, so static objects of other files may be
 * constructed before anything here has run.
 */
#include "foundation/oz_Class.h"

#include "foundation/oz.h"
#include "foundation/ozGlobal.h"

namespace {

const char kSource[] = "src\\oz";

const char* const kKindRows[oz_kind_count] = {
#include "foundation/oz_KindTable.inc"
};

struct KindTable {
    const char* rows[oz_kind_count];
    int32_t counts[oz_kind_count];
};

KindTable g_kinds;
// Initialised with a constant, hence already true before any static object's constructor runs.
bool g_table_unbuilt = true;
int32_t g_live_total = 0;
int32_t g_live_peak = 0;
int32_t g_baseline = 0;

void build_table() {
    if (!g_table_unbuilt) return;
    for (int k = 0; k < oz_kind_count; ++k) {
        g_kinds.counts[k] = 0;
        g_kinds.rows[k] = nullptr;
    }
    for (int k = 0; k < oz_kind_count; ++k) g_kinds.rows[k] = kKindRows[k];
    // The row must point to the shared text itself, since a failed lookup is recognised by
    // comparing with it.
    g_kinds.rows[ozk_undefine] = g_undefine_text;
    const char* last = "未設定";
    for (int k = 0; k < oz_kind_count; ++k) {
        if (g_kinds.rows[k]) {
            last = g_kinds.rows[k];
            continue;
        }
        report_errorf(kSource, __LINE__, "クラス[%d]が未設定(lst=%s)", k, last);
        // Gaps get a text so that lookups and reports never meet a null row; last keeps the
        // nearest real name for the next report.
        g_kinds.rows[k] = "@未設定";
    }
    g_table_unbuilt = false;
}

bool is_legal(int32_t kind) { return kind > 5 && kind < 494; }

}  // namespace

ozClass::ozClass(int32_t kind) : kind_(ozk_initial) { constracter(kind); }

ozClass::ozClass(const ozClass&) : kind_(ozk_initial) { constracter(ozk_copy); }

ozClass::~ozClass() {
    destracter();
    // Set only now, because destracter finds the counter by the kind.
    kind_ = ozk_free;
}

void ozClass::constracter(int32_t kind) {
    build_table();
    if (!is_legal(kind)) {
        report_errorf(kSource, __LINE__, "ozClass::constracterで異常な種別(%d)", kind);
        // The kind is an index into the counters below, so an illegal one is replaced before it is
        // used.
        kind = ozk_undefine;
    }
    kind_ = kind;
    ++g_kinds.counts[kind];
    ++g_live_total;
    if (g_live_total > g_live_peak) g_live_peak = g_live_total;
}

// An illegal kind touches neither counter. A count that falls below 0 is left there, so
// report_leaks_by_kind shows it later as released too often. Several faults in one call post the
// status word once.
void ozClass::destracter() {
    build_table();
    const int32_t k = kind_;
    bool reported = false;
    if (!is_legal(k)) {
        report_errorf(kSource, __LINE__, "ozClass::destracterで異常な種別(%x)", unsigned(k));
        reported = true;
    } else {
        if (--g_kinds.counts[k] < 0) {
            report_errorf(kSource, __LINE__, "%s(%d):コンストラクタとデストラクタの不一致(%x)", kind_name(k), k,
                          unsigned(g_kinds.counts[k]));
            reported = true;
        }
        if (--g_live_total < 0) {
            report_errorf(kSource, __LINE__, "%s(%d):コンストラクタとデストラクタの総数の不一致(%x)", kind_name(k),
                          k, unsigned(g_live_total));
            reported = true;
        }
    }
    if (reported) post_over(oz_ng);
}

const char* kind_name(int32_t kind) {
    build_table();
    if (kind < 0 || kind >= oz_kind_count) return "default";
    return g_kinds.rows[kind];
}

int32_t kind_from_name(const char* name, bool report) {
    build_table();
    for (int k = 0; k < oz_kind_count; ++k)
        if (string_compare(g_kinds.rows[k], name) == 0) return k;
    if (report) report_errorf(kSource, __LINE__, "未知の文字列(%s)", oz_text(name));
    return ozk_default;
}

int32_t kind_count(int32_t kind) {
    build_table();
    return kind >= 0 && kind < oz_kind_count ? g_kinds.counts[kind] : 0;
}

int32_t live_total() { return g_live_total; }
int32_t live_peak() { return g_live_peak; }
int32_t live_baseline() { return g_baseline; }

void leak_check_begin() { g_baseline = g_live_total; }

// With a baseline of 10, a total of 12 reports missing releases and a total of 9 reports excess
// ones. The peak shown is that of the whole run, not counted from the baseline.
void leak_check_end() {
    if (g_baseline == g_live_total) return;
    char text[oz_buffer_size];
    if (g_baseline < g_live_total)
        snprintf(text, sizeof text, "開放不足(開始:%d⇒最大:%d⇒現在:%d)", g_baseline, g_live_peak, g_live_total);
    else
        snprintf(text, sizeof text, "過剰開放(開始:%d⇒最大:%d⇒現在:%d)", g_baseline, g_live_peak, g_live_total);
    report(true, kSource, __LINE__, text);
    report_leaks_by_kind();
    post_over(oz_ng);
}

// Lists each count that is not 0, without regard to the baseline, so objects that were alive
// before the check began appear too.
void report_leaks_by_kind() {
    build_table();
    for (int k = 0; k < oz_kind_count; ++k) {
        const int32_t count = g_kinds.counts[k];
        if (count < 0)
            report_errorf(kSource, __LINE__, "過剰開放[%d]%s(%d)", k, g_kinds.rows[k], count);
        else if (count > 0)
            report_errorf(kSource, __LINE__, "開放不足[%d]%s(%d)", k, g_kinds.rows[k], count);
    }
}

void report_live_instances() {
    if (g_live_total != 0) report_errorf(kSource, __LINE__, "開放不良が%d件あります", g_live_total);
}
