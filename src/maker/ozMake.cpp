#include "maker/ozMake.h"

namespace {
const char kSource[] = "src\\ozMake";
}

void ozMake::make_command(const char* line) {
    // No command of the maker is known yet: every line is refused. The
    // report shows the line without its line end.
    char shown[oz_line_size];
    string_copy(shown, line, sizeof shown);
    for (size_t n = string_length(shown); n > 0 && (shown[n - 1] == '\n' || shown[n - 1] == '\r'); --n)
        shown[n - 1] = 0;
    report_errorf(kSource, __LINE__, "未対応のコマンド(%s)です。", shown);
}

const char* ozMakeFilename::format(int) { return "make_filename:\t%s\n"; }

ozResult ozMakeFilename::make_script(const char* path) {
    ozHandle handle(path, text(), "r");
    if (!handle.is_open()) return oz_unknown;
    while (handle.read() == oz_ok) {
        // The line may be long; the command reads its own copy.
        char line[oz_line_size];
        string_copy(line, ozHandle::line_buffer(), sizeof line);
        ozMake maker;
        maker.make_command(line);
    }
    return oz_ok;
}
