// The player's progress: the effective choice of a selector, the level and
// the best times after a mission, the air-superiority ratio of a mission's
// record, and the select file that keeps the choices and times from one run
// to the next.
//
//   selection: @difficulty VETERAN
//   engage_time:	FIRST	83500 0 0 0 0
#include <new>

#include "foundation/ozGlobal.h"
#include "platform/ozSysFile.h"
#include "shell/ozMenu.h"

namespace {
const char kSource[] = "src\\ozMenu";
const char kTimeFormat[] = "engage_time:\t%s\t%d %d %d %d %d\n";
}  // namespace

// ---- stored choices ----

const char* ozMenuSelection::format(int) { return "selection: %s %s\n"; }

ozResult ozMenuSelection::scan(const char* line) {
    char key_text[oz_line_size] = {};
    char option_text[oz_line_size] = {};
    const int got = scan_fields(line, format(0), key_text, option_text);
    // Longer words are cut to the record's sizes.
    string_copy(key, key_text, sizeof key);
    cut_utf8(key, sizeof key);
    string_copy(option, option_text, sizeof option);
    cut_utf8(option, sizeof option);
    if (got != 2) {
        report_errorf(kSource, __LINE__, "ozMenuSelection::scan:データ(%s)の異常です", oz_text(line));
        return oz_unknown;
    }
    return oz_ok;
}

// ---- progress ----

ozResult ozMenu::set_selection(const char* key, const char* option) {
    const int32_t n = cells.count();
    int32_t i = 0;
    while (i < n) {
        ozMenuCell& selector = *cells.at(i);
        if (string_compare(selector.argument, oz_text(key)) != 0) {
            ++i;
            continue;
        }
        int32_t last = i;
        for (int32_t j = i + 1; j < n && cells.at(j)->depth > selector.depth; ++j) {
            last = j;
            ozMenuCell& candidate = *cells.at(j);
            if (string_compare(candidate.name_text(), oz_text(option)) != 0) continue;
            selector.selected = &candidate;
            if (candidate.command == oz_menu_select_level) {
                scan_fields(candidate.name_text(), "%d", level);
                level_mode = 1;
            }
            return oz_ok;
        }
        i = last + 2;
    }
    return oz_unknown;
}

void ozMenu::update_progress(int32_t time) {
    char name[64], argument[oz_menu_argument_size];
    cells.find_selection("@difficulty", level, sizeof name, name, sizeof argument, argument);
    g_controll.difficulty = result_from_name(argument);
    if (time >= 1 && engaged) engaged->record_result(time);
    if (level_mode == 0) {
        int32_t missions = 0, cleared = 0;
        for (int32_t i = 0; i < cells.count(); ++i) {
            const ozMenuCell& cell = *cells.at(i);
            if (cell.command != oz_menu_engage || cell.number < 0) continue;
            ++missions;
            if (cell.result() != 0) ++cleared;
        }
        mission_count = missions;
        level = cleared;
        return;
    }
    char progress[oz_menu_argument_size];
    int32_t value = 0;
    if (engaged && get_argument(engaged->argument, "prf", sizeof progress, progress) == oz_ok &&
        scan_fields(progress, "%d", value) == 1 && value > level) {
        level = value;
        char written[16];
        print_fields(written, sizeof written, "%d", value);
        set_selection("@level", written);
    }
}

float ozMenu::air_superiority(ozResult end) {
    if (end == oz_finish) return 0.0f;
    char name[64], argument[oz_menu_argument_size];
    cells.find_selection("@air_superiority", level, sizeof name, name, sizeof argument, argument);
    if (result_from_name(argument) == oz_off) return 0.0f;
    const uint32_t difficulty = g_controll.difficulty;
    if (difficulty == oz_time_attack) return end == oz_abort ? 1.0f : 0.0f;
    if (difficulty == oz_simulator) return 1.0f;
    if (end == oz_abort) return 1.0f;
    if (level_mode == 1) {
        float ratio = 0.0f;
        return scan_fields(argument, "%f", ratio) == 1 ? ratio : 0.0f;
    }
    int32_t missions = 0, cleared = 0;
    for (int32_t i = 0; i < cells.count(); ++i) {
        const ozMenuCell& cell = *cells.at(i);
        if (cell.command != oz_menu_engage || cell.number < 0) continue;
        ++missions;
        if (cell.result() != 0) ++cleared;
    }
    return missions < 1 ? 0.0f : float(double(cleared) / double(missions));
}

// ---- the select file ----

ozResult ozMenu::seva_record(const char* name) {
    if (!name || !name[0]) return oz_ok;
    // Like every data name, the select file stays below the folder the game
    // runs from: an absolute name, or a ".." that climbs out of it, could
    // replace any file.
    if (!ozSysFile::is_confined(name)) {
        report_errorf(kSource, __LINE__, "ozMenu::seva_record():ファイル(%s)が開けません", name);
        return oz_ok;
    }
    // The lines go to a file beside the select file, which replaces it only
    // when every line was written: a failed write leaves the old times.
    // They are written as they are, so that a name such as "M1.50" reads
    // back as it was.
    ozSaveHandle file(ozSaveHandle::ozAsGiven{}, name);
    if (!file.is_open()) {
        report_errorf(kSource, __LINE__, "ozMenu::seva_record():ファイル(%s)が開けません", file.failed_name(name));
        return oz_ok;
    }
    bool written = true;
    char line[oz_line_size];
    const auto put = [&](const char* text) {
        const size_t length = string_length(text);
        return file.write_bytes(text, length) == length;
    };
    for (int32_t i = 0; i < cells.count() && written; ++i) {
        const ozMenuCell& cell = *cells.at(i);
        if (cell.command != oz_menu_selector || !cell.selected) continue;
        written =
            print_fields(line, sizeof line, "selection: %s %s\n", cell.argument, cell.selected->name_text()) == oz_ok &&
            put(line);
    }
    for (int32_t i = 0; i < cells.count() && written; ++i) {
        const ozMenuCell& cell = *cells.at(i);
        if (cell.command != oz_menu_engage || cell.number < 0) continue;
        written = print_fields(line, sizeof line, kTimeFormat, cell.name_text(), cell.results[0], cell.results[1],
                               cell.results[2], cell.results[3], cell.results[4]) == oz_ok &&
                  put(line);
    }
    if (!written) file.abandon();
    if (file.close() != oz_ok) {
        report_errorf(kSource, __LINE__, "ozMenu::seva_record():ファイル(%s)に書き込めません", name);
        return oz_ng;
    }
    return oz_ok;
}

ozResult ozMenu::restore_record(const char* name) {
    if (!name || !name[0] || !ozSysFile::is_confined(name)) return oz_ok;
    ozHandle handle(name, "r");
    if (!handle.is_open()) return oz_ok;
    ozMenuSelection probe;
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        if (probe.match(line) != oz_ok) continue;
        auto* selection = new (std::nothrow) ozMenuSelection;
        if (!selection) return oz_ng;
        selection->scan(line);
        if (selections.append(selection) != oz_ok) {
            delete selection;
            return oz_ng;
        }
    }
    handle.rewind();
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        char cell_name[oz_line_size] = {};
        int32_t r[oz_difficulty_slots] = {};
        if (scan_fields(line, kTimeFormat, cell_name, r[0], r[1], r[2], r[3], r[4]) != 6) continue;
        for (int32_t i = 0; i < cells.count(); ++i) {
            ozMenuCell& cell = *cells.at(i);
            if (string_compare(cell.name_text(), cell_name) != 0) continue;
            for (int k = 0; k < oz_difficulty_slots; ++k) cell.results[k] = r[k];
            break;
        }
    }
    return oz_ok;
}
