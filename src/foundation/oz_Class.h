// The object base: every engine class derives virtually from ozClass, which
// carries its class kind and counts live instances per kind.
#pragma once
#include <cstdint>

#include "foundation/oz_Kinds.h"

class ozClass {
public:
    // Only the most-derived class builds the virtual base, with its kind.
    explicit ozClass(int32_t kind);
    // A copy is counted as "@copy", whatever the source's kind.
    ozClass(const ozClass& other);
    ~ozClass();
    // Assignment never changes a kind or a count.
    ozClass& operator=(const ozClass&) { return *this; }

    int32_t kind() const { return kind_; }
    bool is_valid() const { return kind_ >= 6 && kind_ <= 493; }

    void constracter(int32_t kind);
    void destracter();

private:
    int32_t kind_;
};

// The row text of a kind; "default" outside the table.
const char* kind_name(int32_t kind);
// The first kind named `name`; "@default" (4) when none is, with a report
// only when asked for.
int32_t kind_from_name(const char* name, bool report);

// Instance accounting, process-wide.
int32_t kind_count(int32_t kind);
int32_t live_total();
int32_t live_peak();
int32_t live_baseline();

void leak_check_begin();
void leak_check_end();
void report_leaks_by_kind();
void report_live_instances();

// The static object that takes the baseline when built and checks the
// totals when destroyed at exit.
class ozLeakCheck {
public:
    ozLeakCheck() { leak_check_begin(); }
    ~ozLeakCheck() { leak_check_end(); }
    ozLeakCheck(const ozLeakCheck&) = delete;
    ozLeakCheck& operator=(const ozLeakCheck&) = delete;
};
