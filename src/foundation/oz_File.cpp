#include "foundation/oz_File.h"

#include <cstdio>

namespace {
const char kSource[] = "src\\oz";
}

const char* ozStoreable::format(int) {
    report_error(kSource, __LINE__, "ozStoreable::format:無効な関数が実行されました");
    return "storeable:";
}

ozResult ozStoreable::scan(const char*) {
    report_error(kSource, __LINE__, "ozStoreable::scan:無効な関数が実行されました");
    return oz_unknown;
}

ozResult ozStoreable::print(char* out) {
    report_error(kSource, __LINE__, "ozStoreable::print:無効な関数が実行されました");
    if (out) out[0] = 0;
    return oz_unknown;
}

ozResult ozStoreable::scan_line(const char* line, int index) { return index == 0 ? scan(line) : oz_unknown; }

ozResult ozStoreable::match(const char* line) { return equal_to_colon(format(0), line); }

ozResult ozStoreable::try_scan(const char* line) {
    if (match(line) != oz_ok) return oz_unknown;
    return scan(line);
}

const char* ozXyz::format(int) { return "xyz:\t%f %f %f\n"; }

ozResult ozXyz::scan(const char* line) {
    if (!line) return oz_ng;
    // Replaced by the bounded record scanner.
    std::sscanf(line, "xyz: %f %f %f", &x, &y, &z);
    return oz_ok;
}
