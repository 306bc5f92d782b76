// The menu file and its cells: reading and writing the cells, the command
// of each cell and what a click on it does, which cells of the tree are
// shown, the texts filled from the choices and times, and the menu's input.
#include "shell/ozMenu.h"

#include <new>

#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "shell/ozFunc.h"

namespace {
const char kSource[] = "src\\ozMenu";

// The textures a menu file names, row 0 the default: the dialog frame and
// the cursor arrow.
const ozKeyword kTextureTable[3] = {
    {0, g_undefine_text},
    {255, "@window"},
    {228, "@arrow"},
};

// Shared by all ozMenu objects: enter raises it, while leave, drop and the destructor lower it.
// When leave brings it to zero, the function-key panel changes mode.
int32_t g_entered_menus = 0;

// Menu commands do not act themselves. They leave a code in the shared status, which the game loop
// reads after the menu's input.
void post(ozResult code) { g_over().set(code); }

// The menu's directory from the loader's and a "path:" word: a word that
// begins with a backslash or a drive letter stands alone.
bool compose_directory(ozPath& path, const char* directory, const char* word) {
    // A letter in word[0] means word[1] is at least the terminator, so reading it stays inside the
    // string. "c:\menu" stands alone; "menu" is appended to the directory.
    const bool whole = word[0] == '\\' || (is_letter(static_cast<unsigned char>(word[0])) && word[1] == ':');
    char joined[oz_buffer_size] = {};
    if (!whole) string_copy(joined, directory, sizeof joined);
    // A result of 64 or more is refused before path is cleared, so the caller's previous directory
    // survives a failure.
    if (string_append(joined, word, sizeof joined) >= 64) return false;
    path.clear();
    return path.set(joined);
}

// The template's "?" replaced one by one with the replacement's characters;
// once those run out, further "?" are dropped.
void fill_template(const char* name, const char* replacement, char* out, size_t size) {
    size_t n = 0;
    const char* next = oz_text(replacement);
    for (const char* p = oz_text(name); *p && n + 1 < size; ++p) {
        if (*p != '?') {
            out[n++] = *p;
        } else if (*next) {
            out[n++] = *next++;
        }
    }
    out[n] = 0;
}
}  // namespace

const ozKeyword g_menu_command_table[11] = {
    {int32_t(oz_menu_undefine), g_undefine_text},
    {int32_t(oz_menu_beehive), "@beehive"},
    {int32_t(oz_menu_config), "@config"},
    {int32_t(oz_menu_engage), "@engage"},
    {int32_t(oz_menu_quit), "@quit"},
    {int32_t(oz_menu_return), "@return"},
    {int32_t(oz_menu_selector), "@selector"},
    {int32_t(oz_menu_select), "@select"},
    {int32_t(oz_menu_select_level), "@select_level"},
    {int32_t(oz_menu_select_difficulty), "@select_difficulty"},
    {int32_t(oz_menu_default), "@default"},
};

int32_t difficulty_slot(uint32_t difficulty) {
    const int32_t word = int32_t(difficulty);
    // Words outside the range from oz_rookie to oz_simulator share slot 0; inside it the low four
    // bits are the slot.
    if (word >= int32_t(oz_rookie) && word <= int32_t(oz_simulator)) return int32_t(difficulty & 0xfu);
    return 0;
}

// ---- cells ----

ozMenuCell::ozMenuCell() : ozClass(ozk_menu_cell) { clear(); }

ozMenuCell::~ozMenuCell() {
    // The texts and grids of a menu that was never released go with it.
    if (text) {
        delete text;
        // Balances the inc made in setup when the text was created; the two must use the same size
        // or the counter drifts.
        g_counters.menu_area.dec(int32_t(sizeof(ozText)));
        text = nullptr;
    }
    delete beehive;
    beehive = nullptr;
}

const char* ozMenuCell::format(int) { return "\t%s %d %s %s\n"; }

// Nulls text and beehive without deleting them, so a cell that owns either must be released first.
// The constructor relies on this to give the pointers their first value.
void ozMenuCell::clear() {
    flags = 0;
    depth = 0;
    name.reset();
    number = 0;
    command = oz_menu_default;
    argument[0] = 0;
    text = nullptr;
    hit_area.clear();
    selected = nullptr;
    for (int32_t& r : results) r = 0;
    beehive = nullptr;
}

// Fills the cell from one line of the menu file. The leading tabs are the depth: two tabs followed
// by "Ace 3 @select 30" give depth 2, name "Ace", number 3, the select command and argument "30".
ozResult ozMenuCell::scan(const char* line) {
    clear();
    const char* p = oz_text(line);
    int32_t tabs = 0;
    while (p[tabs] == '\t') ++tabs;
    // Scratch fields as long as a line: the limits are checked after.
    char name_text[oz_line_size] = {};
    char command_text[oz_line_size] = {};
    char argument_text[oz_line_size] = {};
    int32_t value = 0;
    // got says how many fields were read, in order. The tests below take over just those, so a
    // short line keeps the defaults set by clear for the rest.
    const int got = scan_fields(p, format(0), name_text, value, command_text, argument_text);
    depth = tabs;
    if (got >= 1) {
        // A long name is shortened, whereas an argument that is too long fails the whole line
        // further down.
        cut_utf8(name_text, 65);
        name.set(name_text);
    }
    if (got >= 2) number = value;
    if (got >= 3) {
        // A keyword missing from the table comes back as oz_menu_undefine. The cell is then
        // cleared, so that no half-read cell remains after the error.
        const uint32_t code = uint32_t(table_value(g_menu_command_table, command_text));
        if (code == oz_menu_undefine) {
            report_errorf(kSource, __LINE__, "未定義のメニュー・コマンド(%s)", command_text);
            clear();
            return oz_ng;
        }
        command = code;
    }
    if (got >= 4) {
        // The comparison includes equality because the terminator needs the last byte: the longest
        // argument accepted is oz_menu_argument_size - 1.
        if (string_length(argument_text) >= oz_menu_argument_size) {
            report_errorf(kSource, __LINE__, "メニュー(%s)の引数(%s)が規定の長さ(%d)を超えました", name_text,
                          argument_text, int(oz_menu_argument_size));
            clear();
            return oz_ng;
        }
        string_copy(argument, argument_text, sizeof argument);
    }
    return oz_ok;
}

// out must hold oz_line_size bytes, since the tabs and the fields share that room. A depth of -1
// is written as 0 and one of 70 as 64.
ozResult ozMenuCell::print(char* out) {
    // As many TABs as the depth, so that the reader finds it again.
    const int32_t tabs = depth < 0 ? 0 : depth > 64 ? 64 : depth;
    for (int32_t i = 0; i < tabs; ++i) out[i] = '\t';
    const char* keyword = table_name(g_menu_command_table, int32_t(command));
    // The leading tab of format() is left out here, because the loop above has already written the
    // tabs.
    return print_fields(out + tabs, oz_line_size - size_t(tabs), "%s %d %s %s\n", name.text(), number, keyword,
                        argument);
}

// Builds the grid of a beehive cell and the text of any cell. remaining counts this cell and those
// behind it in the array, and it bounds the look ahead: for cell 4 of 10 it is 6, so at most 5
// followers are read. With a beehive at depth 1 followed by depths 2, 2, 3, 1, the grid gets three
// cells. This works because the cells lie side by side in one array.
ozResult ozMenuCell::setup(int32_t remaining, ozStencil* stencil) {
    if (command == oz_menu_beehive) {
        char size_text[oz_menu_argument_size], file[oz_menu_argument_size];
        if (get_argument(argument, "siz", sizeof size_text, size_text) != oz_ok ||
            get_argument(argument, "hex", sizeof file, file) != oz_ok)
            return oz_unknown;
        int32_t size = 0;
        scan_fields(size_text, "%d", size);
        // The grid's cells: the ones after this that are deeper.
        int32_t count = 0;
        while (count + 1 < remaining && this[count + 1].depth > depth) ++count;
        delete beehive;
        // The grid is given a pointer to the cells that follow, not copies made here, so the array
        // must stay in place while the grid is used.
        beehive = new (std::nothrow) ozBeehive(count > 0 ? this + 1 : nullptr, count, size, file);
        if (!beehive) return oz_ng;
        // The layout numbers in their order; the first one missing ends them.
        char value[oz_menu_argument_size];
        if (get_argument(argument, "row", sizeof value, value) == oz_ok) {
            scan_fields(value, "%d", beehive->rows);
            if (get_argument(argument, "col", sizeof value, value) == oz_ok) {
                scan_fields(value, "%d", beehive->columns);
                if (get_argument(argument, "dia", sizeof value, value) == oz_ok) {
                    scan_fields(value, "%f", beehive->diameter);
                    if (get_argument(argument, "wid", sizeof value, value) == oz_ok) {
                        scan_fields(value, "%d", beehive->width);
                        if (get_argument(argument, "hei", sizeof value, value) == oz_ok)
                            scan_fields(value, "%d", beehive->height);
                    }
                }
            }
        }
    }
    if (!stencil) {
        report_error(kSource, __LINE__, "メニュー用スプライトデータがNULLです");
        return oz_ng;
    }
    // A text still present means release has not run since the last setup. Going on would lose the
    // old object and count its size twice.
    if (text) {
        report_error(kSource, __LINE__, "メニュー用テキストデータがNULLでない");
        return oz_ng;
    }
    text = new (std::nothrow) ozText(stencil, name.text(), 0.0f);
    if (!text) {
        report_error(kSource, __LINE__, "メニュー用のテキストデータの取得に失敗しました。");
        return oz_ng;
    }
    g_counters.menu_area.inc(int32_t(sizeof(ozText)));
    return oz_ok;
}

// Undoes setup. A cell without a text is reported and gives oz_ng, but its grid is still deleted.
ozResult ozMenuCell::release() {
    ozResult r = oz_ok;
    if (text) {
        delete text;
        g_counters.menu_area.dec(int32_t(sizeof(ozText)));
        text = nullptr;
    } else {
        report_errorf(kSource, __LINE__, "メニュー(%s)用のテキストデータがNULLです。", name.text() ? name.text() : "");
        r = oz_ng;
    }
    delete beehive;
    beehive = nullptr;
    return r;
}

// Turns the cell into another item at run time. An item text that is too long is cut at a
// character boundary, and a null or empty label leaves the cell without a name.
ozResult ozMenuCell::set_item(uint32_t code, const char* item_text, const char* label) {
    command = code;
    string_copy(argument, oz_text(item_text), sizeof argument);
    cut_utf8(argument, sizeof argument);
    name.reset();
    return label && label[0] ? name.set(label) : oz_ok;
}

// The best time under the current difficulty, in milliseconds; 0 stands for no result yet.
int32_t ozMenuCell::result() const { return results[difficulty_slot(g_controll.difficulty)]; }

ozResult ozMenuCell::record_result(int32_t time) {
    int32_t& slot = results[difficulty_slot(g_controll.difficulty)];
    // Lower is better, and 0 is an empty slot that takes any time. With 90500 stored, 85000
    // replaces it and 95000 does not.
    if (slot == 0 || slot > time) slot = time;
    return oz_ok;
}

// ---- the cell array ----

const char* ozMenuArray::format(int) { return "menu:\t%d"; }

// Gives -1 for null, for an empty array and for a cell that is not part of this array. Passing
// that -1 on to preceding yields null.
int32_t ozMenuArray::index_of(const ozMenuCell* cell) const {
    if (!cell || !elements_ || cell < elements_ || cell >= elements_ + count_) return -1;
    return int32_t(cell - elements_);
}

// Searches backwards from the cell before i and returns the nearest with the command, whatever its
// depth. An option finds its selector this way, so the selector must stand before its options in
// the file.
ozMenuCell* ozMenuArray::preceding(int32_t i, uint32_t command) {
    for (int32_t k = i - 1; k >= 0 && k < count_; --k)
        if (elements_[k].command == command) return elements_ + k;
    return nullptr;
}

ozResult ozMenuArray::setup(ozStencil* stencil) {
    for (int32_t i = 0; i < count_; ++i) {
        // The first failure ends the setup; the cells before it keep their texts until they are
        // released or destroyed.
        const ozResult r = elements_[i].setup(count_ - i, stencil);
        if (r != oz_ok) return r;
    }
    // A cell directly followed by a deeper option starts with that option
    // chosen.
    for (int32_t i = 0; i + 1 < count_; ++i) {
        const ozMenuCell& next = elements_[i + 1];
        if (next.depth > elements_[i].depth &&
            (next.command == oz_menu_select || next.command == oz_menu_select_level ||
             next.command == oz_menu_select_difficulty))
            elements_[i].selected = elements_ + i + 1;
    }
    return oz_ok;
}

// Decides in one pass, in file order, which cells are hidden; it relies on a parent standing
// before its children. Two rules work together: hidden_depth covers what lies under a cell barred
// by its number, and reference covers what lies under a closed cell. Run it again after a change
// of level or of an open flag.
ozResult ozMenuArray::update_visibility(int32_t level) {
    if (!g_registry.input.is_set()) {
        report_error(kSource, __LINE__, "inputがありません");
        return oz_ng;
    }
    const bool develop = is_develop_mode();
    const ozMenuCell* reference = nullptr;
    // A cell hidden by its level hides what lies under it as well: the options
    // of a selector the player may not use are not the player's either.
    int32_t hidden_depth = -1;
    for (int32_t i = 0; i < count_; ++i) {
        ozMenuCell& cell = elements_[i];
        bool shown = false;
        // With level 3, a depth 1 cell numbered 5 is hidden, and so are the deeper cells after it,
        // until one of depth 1 or less ends the run.
        if (hidden_depth >= 0 && cell.depth > hidden_depth) {
            cell.flags |= oz_cell_hidden;
            continue;
        }
        hidden_depth = -1;
        // The first cell is the root and is shown whatever its number, so there is a reference for
        // the cells that follow.
        if (i == 0) {
            shown = true;
        } else if ((cell.number == -1 && !develop) || cell.number > level) {
            shown = false;
            // Number -1 marks a cell for develop mode. Any other number is the lowest level at
            // which the cell appears.
            hidden_depth = cell.depth;
        } else if (reference && !reference->is_open() && cell.depth > reference->depth) {
            shown = false;
        } else {
            shown = true;
        }
        if (shown) {
            cell.flags &= ~oz_cell_hidden;
            // The reference moves to shown cells alone. If a hidden option at depth 2 became the
            // reference, the next option at depth 2 would no longer count as deeper than the
            // closed selector and would appear.
            reference = &cell;
        } else {
            cell.flags |= oz_cell_hidden;
        }
    }
    return oz_ok;
}

// Writes the text to display and tells whether a template was filled. An engage cell takes its
// best time, so 85000 appears as 85.000 and no result as 0.000; otherwise the name of the chosen
// option goes in. With neither, the name is copied unchanged and the answer is false.
bool ozMenuCell::shown_text(char* out, size_t size) const {
    const char* replacement = nullptr;
    char time[32];
    if (command == oz_menu_engage) {
        print_fields(time, sizeof time, "%.3f", double(result()) / 1000.0);
        replacement = time;
    } else if (selected) {
        replacement = selected->name_text();
    } else {
        string_copy(out, name_text(), size);
        return false;
    }
    fill_template(name_text(), replacement, out, size);
    return true;
}

ozResult ozMenuCell::write_shown() {
    if (!text) return oz_unknown;
    char shown[oz_buffer_size];
    // Without a template there is no new text to set, so the one already held is written again.
    if (!shown_text(shown, sizeof shown)) return text->write_text(text->text());
    return text->set_text(shown);
}

ozResult ozMenuArray::fill_texts(ozStencil* stencil) {
    (void)stencil;
    // The results are ignored, so a cell that has no text does not keep the others from being
    // written.
    for (int32_t i = 0; i < count_; ++i) elements_[i].write_shown();
    return oz_ok;
}

// Finds the effective choice of the selector whose argument equals key; the first match counts.
// The result can differ from the stored choice, which is not changed here. Null means no such
// selector, nothing chosen or no usable option, and the output strings are then empty.
ozMenuCell* ozMenuArray::find_selection(const char* key, int32_t level, size_t name_size, char* name_out,
                                        size_t argument_size, char* argument_out) {
    if (name_out && name_size) name_out[0] = 0;
    if (argument_out && argument_size) argument_out[0] = 0;
    ozMenuCell* selector = nullptr;
    int32_t at = -1;
    for (int32_t i = 0; i < count_ && !selector; ++i) {
        if (string_compare(elements_[i].argument, oz_text(key)) == 0) {
            selector = elements_ + i;
            at = i;
        }
    }
    if (!selector || !selector->selected) return nullptr;
    ozMenuCell* choice = selector->selected;
    // With options numbered 1, 3 and 5, level 4 turns "@maximum" or a chosen 5 into option 3. At
    // level 0 none is open and option 1 is returned.
    if (string_compare(choice->argument, "@maximum") == 0 || choice->number > level) {
        // The best open option: the highest number not above the level, or
        // the lowest of all when none is open.
        ozMenuCell* best = nullptr;
        ozMenuCell* lowest = nullptr;
        // The options are the unbroken run of select cells right behind the selector; a cell with
        // another command ends the search.
        for (int32_t i = at + 1; i < count_ && elements_[i].command == oz_menu_select; ++i) {
            ozMenuCell& option = elements_[i];
            if (string_compare(option.argument, "@maximum") == 0) continue;
            // The strict comparisons keep the earlier of two options with equal numbers.
            if (option.number <= level && (!best || option.number > best->number)) best = &option;
            if (!lowest || option.number < lowest->number) lowest = &option;
        }
        choice = best ? best : lowest;
    }
    if (!choice) return nullptr;
    if (name_out && name_size) string_copy(name_out, choice->name_text(), name_size);
    if (argument_out && argument_size) string_copy(argument_out, choice->argument, argument_size);
    return choice;
}

void ozMenuArray::release() {
    for (int32_t i = 0; i < count_; ++i) elements_[i].release();
}

// ---- the menu ----

ozMenu::ozMenu() : ozClass(ozk_menu) { reset(); }

// A menu destroyed while entered gives back its place in the shared count, so that a later leave
// of another menu can still reach zero.
ozMenu::~ozMenu() {
    if (entered_) {
        entered_ = false;
        --g_entered_menus;
    }
}

int32_t ozMenu::entered_menus() { return g_entered_menus; }

// Also serves the constructor. entered_ and the shared count are not touched, so an entered menu
// has to leave or drop first.
void ozMenu::reset() {
    cells.free();
    cells.layout_word = oz_virtual;
    normal.red = normal.green = normal.blue = normal.alpha = 255;
    focused.red = 255;
    focused.green = 127;
    focused.blue = 0;
    focused.alpha = 255;
    // focus and engaged point into the cells freed above and must be nulled together with them.
    focus = nullptr;
    engaged = nullptr;
    level = 0;
    mission_count = 0;
    level_mode = 0;
    selections.release_all();
    stencil_file.reset();
    path.clear();
}

// Offers each line to the path, the cell block, the stencil and the texture in turn; a line none
// of them matches is passed over. A font is opened under the path in force at that moment, so a
// path line has to precede the stencil line it is meant for. The font read is handed to the caller
// through stencil, who then owns it.
ozResult ozMenu::load(const char* directory, ozHandle& handle, ozStencil** stencil, ozTexture& frame,
                      ozTexture& arrow) {
    path.clear();
    path.set(directory);
    ozPath line_path;
    ozTexture record;
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        if (line_path.match(line) == oz_ok) {
            // The word is joined to the loader's directory and not to the path set by an earlier
            // line, so path lines do not add up.
            if (line_path.scan(line) != oz_ok || !compose_directory(path, directory, line_path.text())) {
                report_errorf(kSource, __LINE__, "メニューのパス(%s)を設定できません", line);
                return oz_ng;
            }
            continue;
        }
        const ozResult cell_block = cells.scan(handle);
        // oz_unknown means the line does not begin a cell block and the other kinds are tried. Any
        // other failure ends the load.
        if (cell_block != oz_unknown) {
            if (cell_block != oz_ok) return cell_block;
            continue;
        }
        if (stencil_file.match(line) == oz_ok) {
            // Every stencil line opens its own file; the last one read stays.
            stencil_file.reset();
            stencil_file.scan(line);
            ozHandle font(path.text(), stencil_file.text(), "r");
            // A font that does not open is no error: the load goes on and *stencil keeps the font
            // it had.
            if (!font.is_open()) continue;
            auto* read = new (std::nothrow) ozStencil(font);
            if (!read) return oz_ng;
            g_counters.menu_area.inc(int32_t(sizeof(ozStencil)));
            if (stencil) {
                // The old font is deleted after the new one has been created, so a failed
                // allocation leaves the caller's font intact. *stencil must therefore be null or a
                // valid font on entry.
                if (*stencil) {
                    delete *stencil;
                    g_counters.menu_area.dec(int32_t(sizeof(ozStencil)));
                }
                *stencil = read;
            } else {
                delete read;
                g_counters.menu_area.dec(int32_t(sizeof(ozStencil)));
            }
            continue;
        }
        if (record.match(line) == oz_ok) {
            if (record.scan(line) != oz_ok) return oz_ng;
            switch (table_value(kTextureTable, record.name.text())) {
            case 255: frame.assign(record); break;
            case 228: arrow.assign(record); break;
            default:
                report_errorf(kSource, __LINE__, "予期しないtexture(%s)名が指定されました。", oz_text(record.name.text()));
                return oz_ng;
            }
        }
    }
    return oz_ok;
}

ozResult ozMenu::setup(ozStencil* stencil) {
    const ozResult r = cells.setup(stencil);
    if (r != oz_ok) return r;
    // The stored selections come after the cells' setup, which gives selectors their default
    // choice and would otherwise overwrite them.
    for (ozMenuSelection* s = selections.first(); s; s = selections.next_of(s)) set_selection(s->key, s->option);
    return oz_ok;
}

// Shows the menu: visibility first, then the cells' own enter, then the texts. A failure on the
// way returns before entered_ and the count change, and a second enter gives oz_unknown, so a menu
// is counted once.
ozResult ozMenu::enter(ozStencil* stencil) {
    if (entered_) return oz_unknown;
    ozResult r = cells.update_visibility(level);
    if (oz_failed(r)) return r;
    r = cells.enter(stencil, focus, normal, focused);
    if (oz_failed(r)) return r;
    r = cells.fill_texts(stencil);
    if (oz_failed(r)) return r;
    entered_ = true;
    ++g_entered_menus;
    g_func.mode(g_registry.input.get(), 1, false);
    return oz_ok;
}

ozResult ozMenu::leave() {
    if (!entered_) return oz_unknown;
    const ozResult r = cells.leave();
    // The menu counts as left even when the cells report a failure, which is merely passed on as
    // the result.
    entered_ = false;
    --g_entered_menus;
    // While another menu is still entered the panel keeps its mode: with two entered, the first
    // leave brings the count to 1 and switches nothing, and the second reaches 0 and sets mode 2.
    if (g_entered_menus == 0) g_func.mode(g_registry.input.get(), 2, false);
    return r;
}

// Leaves without switching the function-key panel and without reporting a failure, unlike leave.
void ozMenu::drop() {
    if (!entered_) return;
    cells.leave();
    entered_ = false;
    --g_entered_menus;
}

ozResult ozMenu::set_item(int32_t index, uint32_t code, const char* item_text, const char* label) {
    ozMenuCell* cell = cells.at(index);
    return cell ? cell->set_item(code, item_text, label) : oz_unknown;
}

// Carries out a clicked cell's command: it posts a request, hands the argument to the caller
// through buffer, or changes the tree's open flags and choices. The new flags take effect on
// screen when on_input updates the visibility afterwards.
ozResult ozMenu::run_command(ozMenuCell& cell, char* buffer, size_t size) {
    const int32_t at = cells.index_of(&cell);
    switch (cell.command) {
    case oz_menu_config: post(oz_config_input); break;
    case oz_menu_engage:
        if (buffer && size) string_copy(buffer, cell.argument, size);
        engaged = &cell;
        break;
    case oz_menu_start:
        if (buffer && size) string_copy(buffer, cell.argument, size);
        break;
    case oz_menu_quit: post(oz_quit_check); break;
    case oz_menu_leave: post(oz_quit); break;
    case oz_menu_return:
        // Closes the parent, which is the nearest earlier cell of smaller depth: from a return
        // cell at depth 3 the search passes its siblings at depth 3 and stops at the first of
        // depth 2 or less.
        for (int32_t k = at - 1; k >= 0; --k) {
            ozMenuCell* branch = cells.at(k);
            if (branch->depth < cell.depth) {
                branch->flags &= ~oz_cell_open;
                break;
            }
        }
        break;
    case oz_menu_select_level:
    case oz_menu_select_difficulty:
    case oz_menu_select:
        // The level comes from the number in the option's name, so a cell named "7" sets level 7,
        // while the difficulty comes from the argument.
        if (cell.command == oz_menu_select_level) scan_fields(cell.name_text(), "%d", level);
        if (cell.command == oz_menu_select_difficulty) g_controll.difficulty = result_from_name(cell.argument);
        // An option without an argument is not recorded as a choice and leaves its selector open.
        if (cell.argument[0]) {
            if (ozMenuCell* selector = cells.preceding(at, oz_menu_selector)) {
                selector->selected = &cell;
                selector->flags &= ~oz_cell_open;
            }
        }
        break;
    default: break;
    }
    return oz_ok;
}

// Handles one frame of cursor input and answers with the command of the clicked cell,
// oz_menu_nothing without a click, or oz_menu_failed. buffer is emptied first, so text in it
// belongs to this call.
int32_t ozMenu::on_input(ozStencil* stencil, const ozInputPseudEssence& cursor,
                         const ozInputPseudEssence& previous, char* buffer, size_t size) {
    if (buffer && size) buffer[0] = 0;
    if (!entered_) return oz_menu_nothing;
    ozMenuCell* hit = cells.hit(cursor.x, cursor.y);
    const bool changed = hit != focus;
    focus = hit;
    // A click is the change from released to pressed over a cell; holding the button down does not
    // repeat the command.
    const bool click = hit && cursor.buttons[0] != 0 && previous.buttons[0] == 0;
    int32_t answer = oz_menu_nothing;
    if (click) {
        run_command(*hit, buffer, size);
        hit->toggle_open();
        answer = int32_t(hit->command);
        if (keeps_progress()) update_progress(0);
        g_audio.play(1, 14);
    } else if (changed) {
        g_audio.play(0, 13);
    }
    if (click || changed) {
        // Visibility is settled before the layout, which depends on the hidden flags. Texts are
        // refilled after a click alone, since moving the focus changes no choice; with neither a
        // click nor a new focus, all this work is skipped.
        if (oz_failed(cells.update_visibility(level))) return oz_menu_failed;
        if (click && oz_failed(cells.fill_texts(stencil))) return oz_menu_failed;
        if (oz_failed(cells.layout(stencil, focus, normal, focused, 1.0f))) return oz_menu_failed;
    }
    return answer;
}

ozResult ozMenu::save(ozHandle& handle, ozStencil* stencil, ozTexture& frame, ozTexture& arrow) {
    // The path is written first because load needs it to open the font named further on. Each
    // later part is written while r is still oz_ok, so the first failure is the one returned.
    ozResult r = path.save(handle);
    if (r == oz_ok && cells.is_held()) r = cells.save(handle);
    // The font by its file, so that the written menu reads back.
    if (r == oz_ok && stencil) r = stencil_file.save(handle);
    if (r == oz_ok && frame.name.is_set()) r = frame.save(handle);
    if (r == oz_ok && arrow.name.is_set()) r = arrow.save(handle);
    return r;
}
