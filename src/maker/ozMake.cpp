// The maker's command dispatch, its output handle and the make scripts.
#include "maker/ozMake.h"

#include "maker/ozMakeLand.h"

namespace {
// Takes maker commands a line at a time and passes each to its generator.
// ozMakeFilename::make_script reads a script, generates a landform directly for each
// landform_filename line and gives the other lines to a new ozMake, whose make_command looks up
// the first word in make_command_table. Output goes through ozMakeHandle: its broken flag is never
// cleared once set, so one bad line makes close give up the whole file.
const char kSource[] = "src\\ozMake";
}  // namespace

const ozKeyword make_command_table[13] = {
    {oz_make_undefine, g_undefine_text}, {oz_make_cage, "@cage"},         {oz_make_stair, "@stair"},
    {oz_make_arc, "@arc"},               {oz_make_fan, "@fan"},           {oz_make_shell, "@shell"},
    {oz_make_map, "@map"},               {oz_make_sky, "@sky"},           {oz_make_trigger, "@trigger"},
    {oz_make_missiler, "@missiler"},     {oz_make_target, "@target"},     {oz_make_enemy, "@enemy"},
    {oz_make_friend, "@friend"},
};

// ---- the output handle ----

ozMakeHandle::ozMakeHandle(const char* directory, const char* file)
    : ozClass(ozk_make_handle), ozSaveHandle(directory, file) {}

// An owner may let the handle go out of scope without closing it, as the facility part files do;
// closing here still applies the broken check.
ozMakeHandle::~ozMakeHandle() { close(); }

ozResult ozMakeHandle::put(const char* text) {
    if (broken_ || !is_open()) return oz_ng;
    const size_t length = string_length(text);
    // After a short write every later line or put returns oz_ng, so the callers need not test each
    // call.
    if (write_bytes(text, length) != length) broken_ = true;
    return broken_ ? oz_ng : oz_ok;
}

ozResult ozMakeHandle::close() {
    if (broken_) {
        abandon();
        return oz_ng;
    }
    return ozSaveHandle::close();
}

// ---- reports ----

void make_shown_line(const char* line, char* out, size_t size) {
    string_copy(out, line, size);
    cut_utf8(out, size);
    // Strips the whole run of line ends, so "@sky\r\n" becomes "@sky"; the test of n keeps an
    // empty line from reading before the buffer.
    for (size_t n = string_length(out); n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r'); --n) out[n - 1] = 0;
}

void report_make_arguments(const char* source, int where, const char* line) {
    char shown[oz_line_size];
    make_shown_line(line, shown, sizeof shown);
    report_errorf(source, where, "引数の解析に失敗しました(%s)\n", shown);
}

// ---- dispatch ----

void ozMake::make_command(const char* line) {
    char keyword[64] = "";
    // A first word that does not fit names no command either.
    if (scan_fields(line, "%s", keyword) != 1) keyword[0] = 0;
    switch (table_value(make_command_table, keyword[0] ? keyword : nullptr)) {
    case oz_make_cage: make_cage(line); return;
    case oz_make_stair: make_stair(line); return;
    case oz_make_arc: make_arc(line); return;
    case oz_make_fan: make_fan(line); return;
    case oz_make_shell: make_shell(line); return;
    case oz_make_map: {
        // The constructor parses, checks and generates, so the object has no further use.
        ozLandform landform(line);
        return;
    }
    case oz_make_sky: make_sky(line); return;
    case oz_make_trigger: make_trigger(line); return;
    case oz_make_missiler: make_missiler(line); return;
    case oz_make_target: make_target(line); return;
    case oz_make_enemy: make_enemy(line); return;
    case oz_make_friend: make_friend(line); return;
    default: break;
    }
    char shown[oz_line_size];
    make_shown_line(line, shown, sizeof shown);
    report_errorf(kSource, __LINE__, "未対応のコマンド(%s)です。", shown);
}

// ---- make scripts ----

const char* ozMakeFilename::format(int) { return "make_filename:\t%s\n"; }

ozResult ozMakeFilename::make_script(const char* path) {
    ozHandle handle(path, text(), "r");
    if (!handle.is_open()) return oz_unknown;
    ozLandformFilename landform_file;
    while (handle.read() == oz_ok) {
        // The command reads its own copy: its files are written through the
        // shared line buffer.
        char line[oz_line_size];
        string_copy(line, ozHandle::line_buffer(), sizeof line);
        // A landform_filename line that gives no name falls through to make_command like any other
        // line.
        if (landform_file.match(line) == oz_ok && landform_file.scan(line) == oz_ok && landform_file.is_set()) {
            {
                // A landform that fails reports it itself; the script goes on with the next line.
                ozLandform landform(path, landform_file);
            }
            // Each line names its own landform.
            landform_file.reset();
            continue;
        }
        ozMake maker;
        maker.make_command(line);
    }
    return oz_ok;
}
