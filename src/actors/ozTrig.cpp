// Triggers: the trigger file, its condition and action records, the flags
// the triggers share, and how a trigger is written back.
#include "actors/ozTrig.h"

#include <new>

#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "input/ozAssign.h"

namespace {
const char kSource[] = "src\\ozTrig";

// How each condition's line is read and written, and how many fields it
// takes (a name after the numbers is optional where `optional` is set).
struct ozConditionRow {
    const char* format;
    int fields;
    bool optional_name;
};

// The condition code is the index, so row n must belong to code n. A field count is the least a
// line may have: @cube takes 6 numbers, or 7 fields when a name follows.
const ozConditionRow kConditionRows[17] = {
    {nullptr, 0, false},
    {"condition: @rest_self\t\t%d\n", 1, false},
    {"condition: @rest_friend\t\t%d\n", 1, false},
    {"condition: @fixed_importance\t%d\n", 1, false},
    {"condition: @fixed_target\t\t%d\n", 1, false},
    {"condition: @cube\t\t\t\t%f %f %f %f %f %f %s\n", 6, true},
    {"condition: @rim\t\t\t\t%f %f %f %f %f %f %s\n", 6, true},
    {"condition: @higher\t\t\t%f %s\n", 1, true},
    {"condition: @lower\t\t\t%f %s\n", 1, true},
    {"condition: @north\t\t\t%f %s\n", 1, true},
    {"condition: @east\t\t\t\t%f %s\n", 1, true},
    {"condition: @west\t\t\t\t%f %s\n", 1, true},
    {"condition: @south\t\t\t%f %s\n", 1, true},
    {"condition: @proximity\t\t%f %s\n", 1, true},
    {"condition: @flag\t\t\t\t%s\n", 1, false},
    {"condition: @key\t\t\t\t%s\n", 1, false},
    {"condition: @timer\t\t\t%d\n", 1, false},
};

// Indexed by the action code. The same text serves scan and print, so changing a format also
// changes which existing trigger files can be read.
const char* const kActionFormats[11] = {
    nullptr,
    "action: @abort %s %s %d\n",
    "action: @enter %s %s %d\n",
    "action: @fail %s %s %d\n",
    "action: @finish %s %s %d\n",
    "action: @leave %s %s %d\n",
    "action: @lounch %s %s %d %s\n",
    "action: @mode %s %s %d %s\n",
    "action: @off %s\n",
    "action: @on %s\n",
    "action: @sing %s %s %d\n",
};

// Frames of 1/32 s in the seconds, kept where an int32 can hold them so
// that the value reads back as the same seconds.
int32_t timer_frames(int32_t seconds) {
    // The limit is 67108863 seconds, which times 32 is 2147483616 and still fits. A timer of 90
    // seconds becomes 2880 frames, and print divides that back to 90.
    constexpr int32_t kLimit = INT32_MAX / 32;
    if (seconds > kLimit) seconds = kLimit;
    if (seconds < -kLimit) seconds = -kLimit;
    return seconds * 32;
}

void report_format(const char* line) { report_errorf(kSource, __LINE__, "フォーマット異常です(%s)", line); }
}  // namespace

// Rows carry their own codes, so they need not stand in code order, as 4 before 3 shows. A new
// condition also needs a row in kConditionRows, and the range tests against oz_condition_timer in
// scan and print have to admit it.
const ozKeyword g_trigger_condition_table[17] = {
    {0, "@undefine"},         {1, "@rest_self"}, {2, "@rest_friend"}, {4, "@fixed_target"}, {3, "@fixed_importance"},
    {5, "@cube"},             {6, "@rim"},       {7, "@higher"},      {8, "@lower"},        {9, "@north"},
    {10, "@east"},            {11, "@west"},     {12, "@south"},      {13, "@proximity"},   {14, "@flag"},
    {15, "@key"},             {16, "@timer"},
};

// These codes index kActionFormats, and scan and print take oz_action_sing as the highest.
const ozKeyword g_trigger_action_table[11] = {
    {0, "@undefine"}, {1, "@abort"}, {2, "@enter"}, {3, "@fail"}, {4, "@finish"}, {5, "@leave"},
    {6, "@lounch"},   {7, "@mode"},  {8, "@off"},   {9, "@on"},   {10, "@sing"},
};

int32_t ozSubjectPointerLink::count_set() const {
    int32_t n = 0;
    for (ozSubjectPointer* p = first(); p; p = next_of(p))
        if (p->subject) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Conditions

void ozCondition::clear() {
    // Lets go of the chain alone: the name, the value and the flag stay as they were.
    subjects.release_all();
    code = oz_condition_none;
}

ozResult ozCondition::scan(const char* line, ozTriggerLink& link) {
    char keyword[64] = {};
    scan_fields(line, "condition: %s", keyword);
    code = table_value(g_trigger_condition_table, keyword);
    // Turns away "@undefine", whose code is 0, along with words the table lacks. The code goes
    // back to none so that print writes no line for it.
    if (code <= 0 || code > oz_condition_timer) {
        code = oz_condition_none;
        report_format(line);
        return oz_unknown;
    }
    const ozConditionRow& row = kConditionRows[code];
    char word[64] = {};
    int read = 0;
    // The code decides which member of the value union is in use: number for counts, keys and the
    // timer, coordinate for positions. print must keep the same split, or it would show the bits
    // of a float as an integer.
    switch (code) {
    case oz_condition_rest_self:
    case oz_condition_rest_friend:
    case oz_condition_fixed_importance:
    case oz_condition_fixed_target: read = scan_fields(line, row.format, value.number); break;
    case oz_condition_cube:
    case oz_condition_rim: read = scan_fields(line, row.format, value.coordinate, f2, f3, f4, f5, f6, word); break;
    case oz_condition_flag:
    case oz_condition_key: read = scan_fields(line, row.format, word); break;
    case oz_condition_timer: {
        int32_t seconds = 0;
        read = scan_fields(line, row.format, seconds);
        value.number = timer_frames(read == 1 ? seconds : 0);
        break;
    }
    default: read = scan_fields(line, row.format, value.coordinate, word); break;
    }
    // "@higher 500" reads 1 field and "@higher 500 TOWER" reads 2, and both are accepted. "@cube"
    // with five numbers reads 5 and is reported.
    if (read != row.fields && !(row.optional_name && read == row.fields + 1)) {
        report_format(line);
        return oz_unknown;
    }
    if (row.optional_name && read == row.fields + 1) subject_name.set(word);
    if (code == oz_condition_flag) {
        // The first trigger to name a flag creates it, so the order of the trigger files does not
        // matter. When none can be made, oz_ng ends the reading of this trigger, which oz_unknown
        // would not.
        flag = link.find_flag(word);
        return flag ? oz_ok : oz_ng;
    }
    if (code == oz_condition_key) {
        // The word is turned into a function index here, and print turns it back. oz_input_none
        // and indexes outside 0 to oz_input_codes - 1 are refused, so an accepted value.number is
        // a real function.
        const int32_t function = input_function_index(word);
        if (function == oz_input_none || function < 0 || function >= oz_input_codes) {
            report_errorf(kSource, __LINE__, "トリガーのキー入力に不正な種別(%s,%d)が指定されています。", word,
                          int(function));
            return oz_ng;
        }
        value.number = function;
    }
    return oz_ok;
}

ozResult ozCondition::print(char* out) const {
    // The empty text tells ozTrigger::print that there is no line to write. The buffer has to hold
    // oz_line_size characters.
    out[0] = 0;
    if (code <= 0 || code > oz_condition_timer) return oz_ok;
    const char* format = kConditionRows[code].format;
    const char* name = subject_name.is_set() ? subject_name.text() : "";
    switch (code) {
    case oz_condition_rest_self:
    case oz_condition_rest_friend:
    case oz_condition_fixed_importance:
    case oz_condition_fixed_target: return print_fields(out, oz_line_size, format, value.number);
    case oz_condition_cube:
    case oz_condition_rim:
        return print_fields(out, oz_line_size, format, value.coordinate, f2, f3, f4, f5, f6, name);
    case oz_condition_flag:
        return print_fields(out, oz_line_size, format, flag && flag->name.is_set() ? flag->name.text() : "");
    case oz_condition_key: return print_fields(out, oz_line_size, format, input_function_keyword(value.number));
    // Written in the seconds it was read in.
    case oz_condition_timer: return print_fields(out, oz_line_size, format, value.number / 32);
    default: return print_fields(out, oz_line_size, format, value.coordinate, name);
    }
}

// ---------------------------------------------------------------------------
// Actions

void ozActionArgument::reset() {
    first_name[0] = 0;
    second_name[0] = 0;
    sound_kind = 24;
    number = 0;
    parent_name[0] = 0;
    mode = 5;
    flag = nullptr;
    parent = nullptr;
}

void ozAction::clear() {
    subjects.release_all();
    code = oz_action_none;
}

ozResult ozAction::scan(const char* line, ozTriggerLink& link) {
    char keyword[64] = {};
    scan_fields(line, "action: %s\n", keyword);
    code = table_value(g_trigger_action_table, keyword);
    // Done before the code is tested, so that a rejected line leaves no words of an earlier one
    // behind.
    argument.reset();
    if (code <= 0 || code > oz_action_sing) {
        code = oz_action_none;
        report_format(line);
        return oz_unknown;
    }
    const char* format = kActionFormats[code];
    ozActionArgument& a = argument;
    int read = 0;
    int required = 3;
    switch (code) {
    case oz_action_lounch:
        read = scan_fields(line, format, a.first_name, a.second_name, a.number, a.parent_name);
        required = 4;
        break;
    case oz_action_mode: {
        // The word the mode comes from; it holds the keyword when the line
        // ends early, which the mode table does not know.
        char mode_word[64];
        string_copy(mode_word, keyword, sizeof mode_word);
        read = scan_fields(line, format, a.first_name, a.second_name, a.number, mode_word);
        a.mode = mode_from_name(mode_word);
        required = 4;
        break;
    }
    case oz_action_off:
    case oz_action_on: {
        char flag_name[64] = {};
        read = scan_fields(line, format, flag_name);
        required = 1;
        // A line without a flag name goes on to the count check and gives oz_unknown. The lookup
        // would answer its empty name with null, and the oz_ng from that would end the reading of
        // the file.
        if (read != required) break;
        a.flag = link.find_flag(flag_name);
        if (!a.flag) {
            if (code == oz_action_off) report_errorf(kSource, __LINE__, "triggerのflag(%s)の確保失敗", flag_name);
            return oz_ng;
        }
        break;
    }
    default: read = scan_fields(line, format, a.first_name, a.second_name, a.number); break;
    }
    // The first word names the sound the action plays, when it is an audio
    // kind.
    a.sound_kind = a.first_name[0] ? audio_kind_value(a.first_name) : 24;
    if (a.sound_kind < 0 || a.sound_kind >= oz_audio_kinds) a.sound_kind = 24;
    if (read != required) {
        report_format(line);
        return oz_unknown;
    }
    return oz_ok;
}

ozResult ozAction::print(char* out) const {
    out[0] = 0;
    if (code <= 0 || code > oz_action_sing) return oz_ok;
    const char* format = kActionFormats[code];
    // The first word is written as it was read, not from sound_kind, so a word that names no audio
    // kind survives a save.
    const ozActionArgument& a = argument;
    switch (code) {
    case oz_action_lounch:
        return print_fields(out, oz_line_size, format, a.first_name, a.second_name, a.number, a.parent_name);
    case oz_action_mode:
        // By the table itself: writing a trigger must not touch the status
        // word.
        return print_fields(out, oz_line_size, format, a.first_name, a.second_name, a.number,
                            table_name(g_mode_table, a.mode));
    case oz_action_off:
    case oz_action_on:
        return print_fields(out, oz_line_size, format, a.flag && a.flag->name.is_set() ? a.flag->name.text() : "");
    default: return print_fields(out, oz_line_size, format, a.first_name, a.second_name, a.number);
    }
}

// ---------------------------------------------------------------------------
// The trigger and its file

ozTrigger::ozTrigger(ozHandle& handle, const char* mission_path, ozTriggerLink& owner)
    : ozClass(ozk_trigger), path(mission_path), link_(&owner) {
    log_located(kSource, __LINE__, "trigger start");
    string_copy(file_name_, handle.text(), sizeof file_name_);
    // Has to come before read, because it sets both codes to none: run afterwards, it would drop
    // the condition and action just scanned.
    reset();
    const ozResult r = read(handle);
    if (oz_failed(r)) {
        g_over().set(r);
        report_errorf(kSource, __LINE__, "trigger(%s)のコンストラクタで異常", handle.text());
    }
}

ozTrigger::~ozTrigger() {
    condition.clear();
    action.clear();
    reset();
    log_located(kSource, __LINE__, "trigger end");
}

void ozTrigger::reset() {
    done = 0;
    fired_ = 0;
    entries_ = 0;
    destroyed_entries_ = 0;
    condition.code = oz_condition_none;
    action.code = oz_action_none;
}

ozResult ozTrigger::read(ozHandle& handle) {
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        ozResult r = oz_ok;
        // The first letter picks the reader, so lines may come in any order. Only a failed result
        // stops the loop: a condition or action with an unknown keyword gives oz_unknown, and the
        // lines after it are still read.
        switch (line[0]) {
        case 'a': r = action.scan(line, *link_); break;
        case 'c': r = condition.scan(line, *link_); break;
        case 'n': name.scan(line); break;
        case 'p': r = path.scan(line) == oz_ok ? oz_ok : oz_ng; break;
        case 'r': repeat.scan(line); break;
        case 's': sigma.scan(line); break;
        case 'f': report_errorf(kSource, __LINE__, "未定義のデータ(%s)", line); break;
        default: break;
        }
        if (oz_failed(r)) return r;
    }
    return oz_ok;
}

ozResult ozTrigger::print(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    if (path.save(handle) != oz_ok) return oz_ng;
    // Condition and action are both composed in the handle's shared buffer, so each must be
    // written out before the next is printed into it. An empty text means no code is set, and that
    // line is left out.
    char* line = ozHandle::line_buffer();
    if (condition.print(line) != oz_ok) return oz_ng;
    if (line[0] && handle.write_line() != oz_ok) return oz_ng;
    if (action.print(line) != oz_ok) return oz_ng;
    if (line[0] && handle.write_line() != oz_ok) return oz_ng;
    if (repeat.save(handle) != oz_ok || sigma.save(handle) != oz_ok) return oz_ng;
    if (name.save(handle) != oz_ok) return oz_ng;
    return oz_ok;
}

ozResult ozTrigger::set_fired(int32_t n) {
    if (n < 0) return oz_unknown;
    // With a sigma of 5 and 3 firings, add_fired(4) asks for 7: fired_ becomes 5 and the answer is
    // oz_unknown.
    const int32_t budget = sigma_count();
    if (budget < n) {
        fired_ = budget;
        return oz_unknown;
    }
    fired_ = n;
    return oz_ok;
}

// ---------------------------------------------------------------------------
// Flags

ozTriggerFlag* ozTriggerLink::find_flag(const char* text) {
    // An empty name gets no flag, so nameless lines cannot come to share one.
    if (!text || !text[0]) return nullptr;
    if (ozTriggerFlag* found = flags.find(text)) return found;
    ozTriggerFlag* made = new (std::nothrow) ozTriggerFlag;
    if (!made) return nullptr;
    // Once appended, the flag belongs to the chain, and conditions and actions keep plain pointers
    // to it; release_all therefore lets the triggers go before the flags. If naming or appending
    // fails, the chain does not hold the flag and it is deleted here.
    if (made->name.set(text) != oz_ok || flags.append(made) != oz_ok) {
        delete made;
        return nullptr;
    }
    return made;
}
