// Triggers: the trigger file, the record-file hooks.
#include "actors/ozTrig.h"

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozTrig";

// The line as written back: one line feed at its end.
ozResult write_kept(ozHandle& handle, const char* line) {
    if (!line[0]) return oz_ok;
    char text[oz_line_size + 1];
    string_copy(text, line, sizeof text);
    const size_t n = string_length(text);
    if (n == 0 || text[n - 1] != '\n') string_append(text, "\n", sizeof text);
    return handle.write_text(text) == oz_ok ? oz_ok : oz_ng;
}
}  // namespace

const ozKeyword g_trigger_action_table[11] = {
    {0, "@undefine"}, {1, "@abort"}, {2, "@enter"}, {3, "@fail"}, {4, "@finish"}, {5, "@leave"},
    {6, "@lounch"},   {7, "@mode"},  {8, "@off"},   {9, "@on"},   {10, "@sing"},
};

ozTrigger::ozTrigger(ozHandle& handle, const char* mission_path, ozTriggerLink&)
    : ozClass(ozk_trigger), path(mission_path) {
    log_located(kSource, __LINE__, "trigger start");
    const ozResult r = read(handle);
    if (oz_failed(r)) {
        g_over().set(r);
        report_errorf(kSource, __LINE__, "trigger(%s)のコンストラクタで異常", handle.text());
    }
}

ozTrigger::~ozTrigger() { log_located(kSource, __LINE__, "trigger end"); }

ozResult ozTrigger::read(ozHandle& handle) {
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        switch (line[0]) {
        case 'a': {
            string_copy(action_line_, line, sizeof action_line_);
            char keyword[64] = {};
            scan_fields(line, "action: %s", keyword);
            action_code_ = table_value(g_trigger_action_table, keyword);
            break;
        }
        case 'c': string_copy(condition_line_, line, sizeof condition_line_); break;
        case 'n': name.scan(line); break;
        case 'p':
            if (path.scan(line) != oz_ok) return oz_ng;
            break;
        case 'r': repeat.scan(line); break;
        case 's': sigma.scan(line); break;
        case 'f': report_errorf(kSource, __LINE__, "未定義のデータ(%s)", line); break;
        default: break;
        }
    }
    return oz_ok;
}

ozResult ozTrigger::print(ozHandle& handle) {
    if (path.save(handle) != oz_ok) return oz_ng;
    if (write_kept(handle, condition_line_) != oz_ok) return oz_ng;
    if (write_kept(handle, action_line_) != oz_ok) return oz_ng;
    if (repeat.save(handle) != oz_ok || sigma.save(handle) != oz_ok) return oz_ng;
    if (name.save(handle) != oz_ok) return oz_ng;
    return oz_ok;
}

ozResult ozTrigger::exec(int32_t) { return oz_ok; }

ozResult ozTrigger::set_fired(int32_t n) {
    if (n < 0) return oz_unknown;
    const int32_t budget = int32_t(sigma.get());
    if (budget < n) {
        fired_ = budget;
        return oz_unknown;
    }
    fired_ = n;
    return oz_ok;
}

ozResult ozTriggerLink::setup(int32_t) { return oz_ok; }
