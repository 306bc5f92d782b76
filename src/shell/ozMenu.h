// The menus: the main menu's tree of text cells read from the menu file,
// its hexagonal mission grids, the dialogs the game loop opens over it, the
// cursor arrow, the player's progress (best times per difficulty, level,
// the choice of every selector) kept in the select file, and the menu
// manager that the game object and the loop drive.
//
// A menu file names the menu font, the dialog frame and the arrow, then
// holds one block of cells, one a line, whose leading TABs give the depth:
//
//   stencil_filename: stencil\text.txt
//   texture:	@window	64	menu\window.png
//   texture:	@arrow	32	menu\arrow.png
//   menu:	3
//   	MISSIONS 0 @default
//   		FIRST_??????? 0 @engage (dat=m01.txt,prf=1)
//   	QUIT 0 @quit
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "foundation/ozControll.h"
#include "foundation/ozGeom.h"
#include "graphics/ozColor.h"
#include "graphics/ozShape.h"
#include "graphics/ozStencil.h"
#include "graphics/ozText.h"
#include "graphics/ozTexture.h"
#include "input/ozInput.h"

class ozBeehive;

// Commands of the menu cells.
constexpr uint32_t oz_menu_undefine = 0;
constexpr uint32_t oz_menu_abort = 2;  // dialog answers, acted on by the manager
constexpr uint32_t oz_menu_beehive = 3;
constexpr uint32_t oz_menu_config = 4;
constexpr uint32_t oz_menu_continue = 5;
constexpr uint32_t oz_menu_engage = 6;
constexpr uint32_t oz_menu_start = 7;  // a dialog's mission start: copies its argument
constexpr uint32_t oz_menu_fail = 9;
constexpr uint32_t oz_menu_finish = 11;
constexpr uint32_t oz_menu_quit = 12;
constexpr uint32_t oz_menu_leave = 13;  // a dialog's quit: posts "@quit"
constexpr uint32_t oz_menu_return = 14;
constexpr uint32_t oz_menu_selector = 15;
constexpr uint32_t oz_menu_select = 16;
constexpr uint32_t oz_menu_select_level = 17;
constexpr uint32_t oz_menu_select_difficulty = 18;
constexpr uint32_t oz_menu_default = 22;

// Answers of the menu input besides a cell's command code.
constexpr int32_t oz_menu_failed = 21;
constexpr int32_t oz_menu_nothing = 22;

// Cell flags.
constexpr uint32_t oz_cell_open = 1;
constexpr uint32_t oz_cell_hidden = 2;

// The argument text of a cell: 127 bytes and the NUL.
constexpr size_t oz_menu_argument_size = 128;
// The five difficulty slots of the best times.
constexpr int oz_difficulty_slots = 5;

// The menu commands of the menu file, row 0 the default.
extern const ozKeyword g_menu_command_table[11];

// The slot of a difficulty word: its low four bits for "@rookie" to
// "@simulator", 0 for any other word.
int32_t difficulty_slot(uint32_t difficulty);

// ---- cells ----

// One line of the menu file: a labelled cell of the tree.
class ozMenuCell : public ozStoreable, public virtual ozClass {
public:
    ozMenuCell();
    ~ozMenuCell() override;
    ozMenuCell(const ozMenuCell&) = delete;
    ozMenuCell& operator=(const ozMenuCell&) = delete;

    // "\t%s %d %s %s\n": name, number, command keyword, argument.
    const char* format(int index) override;
    // The leading TABs give the depth; the fields the line lacks keep their
    // cleared values. "@ng" for an argument of 128 bytes or more and for a
    // command keyword that is not in the table.
    ozResult scan(const char* line) override;
    // The depth in TABs, then name, number, command keyword and argument.
    ozResult print(char* out) override;

    void clear();
    // The beehive of a "@beehive" cell (from the cells after it, `remaining`
    // counting this one), then the text of the name.
    ozResult setup(int32_t remaining, ozStencil* stencil);
    // Deletes the text and the beehive.
    ozResult release();
    // A dialog's button: command, argument and label.
    ozResult set_item(uint32_t code, const char* text, const char* label);

    // The shown text: the name, with its "?" filled from the chosen option
    // (a selector) or the best time in seconds (a mission); true when it
    // was filled.
    bool shown_text(char* out, size_t size) const;
    // The shown text's glyphs into the text.
    ozResult write_shown();

    // The best time of the current difficulty slot; 0 when not cleared.
    int32_t result() const;
    // Keeps the time in the current slot when it is empty or the time is
    // better (smaller); 0.
    ozResult record_result(int32_t time);

    const char* name_text() const { return oz_text(name.text()); }
    const char* argument_text() const { return argument; }
    bool is_open() const { return (flags & oz_cell_open) != 0; }
    bool is_hidden() const { return (flags & oz_cell_hidden) != 0; }
    void toggle_open() { flags ^= oz_cell_open; }

    uint32_t flags = 0;
    int32_t depth = 0;
    ozName name;
    int32_t number = 0;
    uint32_t command = oz_menu_default;
    char argument[oz_menu_argument_size] = {};
    ozText* text = nullptr;
    ozArea hit_area;
    ozMenuCell* selected = nullptr;
    int32_t results[oz_difficulty_slots] = {};
    ozBeehive* beehive = nullptr;
};

// The cells of one menu, with its layout: "@virtual" (the tree) or
// "@horizontal" (one row, the dialogs).
class ozMenuArray : public ozArray<ozMenuCell> {
public:
    ozMenuArray() : ozClass(ozk_menu_array) {}
    // "menu:\t%d"
    const char* format(int index) override;

    ozResult setup(ozStencil* stencil);
    ozResult update_visibility(int32_t level);
    ozResult fill_texts(ozStencil* stencil);
    // Places every cell's text and takes its rectangle as the hit area.
    ozResult layout(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal, const ozColor& focused,
                    float scale);
    // The first shown cell whose hit area holds the point, or none.
    ozMenuCell* hit(int32_t x, int32_t y);
    ozResult enter(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal, const ozColor& focused);
    ozResult leave();
    // Draws the shown cells (and the open grids) with the stencil.
    ozResult update(ozStencil* stencil);
    void release();
    // The effective option of the selector whose argument is the key.
    ozMenuCell* find_selection(const char* key, int32_t level, size_t name_size, char* name_out,
                               size_t argument_size, char* argument_out);

    // The index of a cell of this array, or -1.
    int32_t index_of(const ozMenuCell* cell) const;
    // The nearest cell before index i with that command, or none.
    ozMenuCell* preceding(int32_t i, uint32_t command);

    uint32_t layout_word = oz_virtual;

private:
    ozResult place(ozMenuCell& cell, float x, float y, uint32_t colour, float scale);
    ozResult layout_tree(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal,
                         const ozColor& focused, float scale);
    ozResult layout_row(ozStencil* stencil, const ozMenuCell* focus, const ozColor& normal,
                        const ozColor& focused, float scale);
};

// ---- the grid, the frame and the arrow ----

// Two whole screen numbers.
class ozIntegerXy : public virtual ozClass {
public:
    ozIntegerXy() : ozClass(ozk_integer_xy) {}
    int32_t x = 0;
    int32_t y = 0;
};

// The base of the beehive: a width, a height and a texture the menu leaves
// empty.
class ozTips : public virtual ozClass {
public:
    ozTips() : ozClass(ozk_tips) {}
    int32_t width = 0;
    int32_t height = 0;
    ozTexture texture;
};

// The hexagonal grid of the mission cells that follow a "@beehive" cell.
class ozBeehive : public ozTips {
public:
    // The grid of the `count` cells from `first` on, with its hexagon
    // texture of `size` texels from `file`.
    ozBeehive(ozMenuCell* first, int32_t count, int32_t size, const char* file);
    ~ozBeehive();
    ozBeehive(const ozBeehive&) = delete;
    ozBeehive& operator=(const ozBeehive&) = delete;

    // The centre of grid cell i relative to the grid's origin.
    void cell_position(int32_t index, float* x, float* y) const;
    // How far below the grid's origin its hexagons and the labels placed
    // at their centres (of the given height) reach.
    double depth_below(double label_height) const;
    // The grid index of a cell, or -1.
    int32_t index_of(const ozMenuCell* cell) const;
    bool is_open(const ozMenuCell* cell) const;
    int32_t cleared_neighbours(const ozMenuCell* cell) const;
    // The hexagons of the mission cells about the origin, the focus cell's
    // lit.
    ozResult draw(float origin_x, float origin_y, const ozMenuCell* focus);
    ozResult enter();
    ozResult leave();
    // The hexagon texture, then the grid's triangles.
    ozResult update();

    int32_t cell_count = 0;
    ozMenuCell* first_cell = nullptr;
    int32_t rows = 0;
    int32_t columns = 0;
    float diameter = 0.0f;
    ozTexture hexagon;
    int32_t triangles = 0;
    ozRectangle shape;
};

// The frame of a dialog: nine slices of the frame texture.
class ozMenuWindow : public ozPaint {
public:
    ozMenuWindow() : ozClass(ozk_menu_window), shape(18) {}
    ozMenuWindow(const ozMenuWindow&) = delete;
    ozMenuWindow& operator=(const ozMenuWindow&) = delete;

    // The frame w pixels wide about the dialog's place; texture and shape
    // entered.
    ozResult setup(float width, ozStencil* stencil);
    ozResult leave();
    ozResult draw();
    bool is_entered() const { return entered_; }

    ozTexture texture;
    ozRectangle shape;
    ozIntegerXy top_left;
    ozIntegerXy bottom_right;

private:
    bool entered_ = false;
};

// The cursor arrow, entered once per menu that shows it.
class ozMenuArrow : public ozPaint {
public:
    ozMenuArrow() : ozClass(ozk_menu_arrow) {}
    ozMenuArrow(const ozMenuArrow&) = delete;
    ozMenuArrow& operator=(const ozMenuArrow&) = delete;

    ozResult enter();
    ozResult leave();
    // The arrow from the cursor to (x + s, y + s), s the texture's number.
    ozResult draw(int32_t x, int32_t y);
    int32_t enter_count() const { return count; }

    ozTexture texture;
    ozRectangle quad;
    int32_t count = 0;
};

// ---- stored choices ----

// A choice of the select file: the selector's key and the option's name.
class ozMenuSelection : public ozStoreable, public virtual ozClass {
public:
    ozMenuSelection() : ozClass(ozk_menu_selection) {}
    // "selection: %s %s\n"
    const char* format(int index) override;
    // Both words (cut to 127 and 63 bytes): 0; else reported, "@unknown",
    // with what the line gave.
    ozResult scan(const char* line) override;

    char key[128] = {};
    char option[64] = {};
    ozLinkNode link;
};

class ozMenuSelectionLink : public ozLink<ozMenuSelection> {
public:
    ozMenuSelectionLink() : ozClass(ozk_menu_selection_link), ozLink<ozMenuSelection>(ozk_menu_selection_link) {}
};

// ---- menus ----

class ozMenu : public ozPaint {
public:
    ozMenu();
    virtual ~ozMenu();
    ozMenu(const ozMenu&) = delete;
    ozMenu& operator=(const ozMenu&) = delete;

    // Reads the menu file to its end: the directory, the cells, the stencil
    // (a new one into *stencil) and the frame and arrow textures.
    ozResult load(const char* directory, ozHandle& handle, ozStencil** stencil, ozTexture& frame,
                  ozTexture& arrow);
    // The cells, then the stored selections.
    ozResult setup(ozStencil* stencil);
    // Shown: the visibility pass, texts in, laid out and filled.
    ozResult enter(ozStencil* stencil);
    ozResult leave();
    // Taken off the screen without a word to the function-key panel (when
    // everything is released, possibly at exit).
    void drop();
    bool is_entered() const { return entered_; }
    // The clicked cell's command with its action done; 22 for nothing, 21
    // after a failed pass.
    int32_t on_input(ozStencil* stencil, const ozInputPseudEssence& cursor, const ozInputPseudEssence& previous,
                     char* buffer, size_t size);
    // The cells' texts (and grids) drawn.
    ozResult update(ozStencil* stencil) { return cells.update(stencil); }

    // Progress after a mission (time in ms, 0 for none) or a click.
    void update_progress(int32_t time);
    float air_superiority(ozResult end);
    ozResult set_selection(const char* key, const char* option);
    // The select file: choices and best times.
    ozResult seva_record(const char* name);
    ozResult restore_record(const char* name);
    // Writes the menu file back.
    ozResult save(ozHandle& handle, ozStencil* stencil, ozTexture& frame, ozTexture& arrow);

    ozResult set_item(int32_t index, uint32_t code, const char* text, const char* label);
    // Cells, colours, focus, engaged cell, level, count and mode back to
    // their first values.
    void reset();
    // The number of menus entered now (main and dialogs).
    static int32_t entered_menus();

    ozPath path;
    ozMenuArray cells;
    ozColor normal;
    ozColor focused;
    ozNameRecord stencil_file{ozk_stencil_filename, "stencil_filename: %s\n"};
    ozMenuCell* focus = nullptr;
    ozMenuCell* engaged = nullptr;
    ozMenuSelectionLink selections;
    int32_t level = 0;
    int32_t mission_count = 0;
    int32_t level_mode = 0;

protected:
    ozResult run_command(ozMenuCell& cell, char* buffer, size_t size);
    // A click updates the player's progress (the main menu; a dialog has
    // none to update).
    virtual bool keeps_progress() const { return true; }

private:
    bool entered_ = false;
};

// A dialog: a title over one or two buttons in a frame.
class ozSubMenu : public ozMenu {
public:
    ozSubMenu(ozStencil* stencil, ozMenuWindow& frame, ozMenuArrow& arrow, ozResult priority, const char* title,
              uint32_t code1, const char* argument1, const char* label1, uint32_t code2, const char* argument2,
              const char* label2);
    ~ozSubMenu() override;
    ozSubMenu(const ozSubMenu&) = delete;
    ozSubMenu& operator=(const ozSubMenu&) = delete;

    // The frame, the cells and the title.
    ozResult draw(ozStencil* stencil);
    // Built with its cells, frame and title.
    bool is_complete() const { return complete_; }
    const char* title_text() const { return title_name_; }

    ozText* title = nullptr;
    ozResult priority = 0;

protected:
    bool keeps_progress() const override { return false; }

private:
    ozMenuWindow& frame_;
    ozMenuArrow& arrow_;
    bool complete_ = false;
    bool arrow_entered_ = false;
    char title_name_[65] = {};
};

// ---- the manager ----

class ozMenuMaterial : public virtual ozClass {
public:
    ozMenuMaterial();
    ~ozMenuMaterial();
    ozMenuMaterial(const ozMenuMaterial&) = delete;
    ozMenuMaterial& operator=(const ozMenuMaterial&) = delete;

    // The menu file (under the directory), then the select file's choices
    // and times.
    ozResult load(const char* directory, ozHandle& handle, const char* select_name);
    ozResult setup();
    // The main menu comes up in function mode 0, and goes.
    ozResult enter();
    ozResult leave();
    // Per frame: the cursor from the input, kept inside an open dialog.
    ozResult track_cursor();
    // The clicked cell's command code, its argument in the buffer (size
    // bytes, at least 128), with the requests it posts; 21 after a failed
    // pass, 22 when nothing was clicked.
    int32_t on_input(char* buffer, size_t size);
    // Opens the dialog of a status code with its buttons (an answer code,
    // an argument or none, a label each); a higher code replaces an open
    // dialog, an equal or lower one is dropped. A completion or failure
    // dropped that way is kept and asked again when the dialog over it
    // closes with the mission going on. A dialog that comes in place of
    // another, or unasked (a completion, a failure), takes no click in its
    // first frames: the player's click then was meant for what stood
    // there before. A request for another dialog while one stands starts
    // that wait again.
    ozResult open_sub_menu(ozResult status, const char* title, uint32_t code1, const char* argument1,
                           const char* label1, uint32_t code2, const char* argument2, const char* label2);
    ozResult close_sub_menu();
    // Would the dialog of this status be shown now (no dialog stands, or a
    // lower one)?
    bool takes(ozResult status) const;
    // The frames the open dialog still takes no click in, and the request
    // kept behind it (0 for none).
    int32_t settling() const { return settle_; }
    ozResult held_request() const { return held_; }
    ozResult draw();

    // The effective option of a selector key, with its name and argument
    // copied out (emptied when there is none).
    ozMenuCell* find_cell(const char* key, size_t name_size, char* name_out, size_t argument_size,
                          char* argument_out);
    // The option after (or before) the given one under its selector, made
    // its choice; none at either end.
    ozMenuCell* next_option(ozMenuCell* current, size_t name_size, char* name_out, size_t argument_size,
                            char* argument_out);
    ozMenuCell* previous_option(ozMenuCell* current, size_t name_size, char* name_out, size_t argument_size,
                                char* argument_out);
    // Progress after a mission with its time in ms.
    void difficulty(int32_t time);
    float air_superiority(ozResult end);

    // The select file; nothing for no name. It is written only after a
    // complete menu load: every line of the menu file read (includes too),
    // cells and their stencil there, the select file restored and the menu
    // set up. A broken menu file never costs the times.
    ozResult save_record(const char* name);
    bool is_complete() const { return loaded_ && set_up_; }
    // Cells to show and the font to show them with: without them the player
    // would get no menu and no way out of it.
    bool can_show() const;
    ozResult save(const char* directory, ozHandle& handle, const char* select_name);
    // Everything of the menus deleted; the cursors at the centre.
    void release();
    // The main menu's texts and grids released.
    void release_menu();

    ozMenu& main_menu() { return menu_; }
    ozSubMenu* sub_menu() const { return dialog_; }
    ozStencil* stencil() const { return stencil_; }
    ozMenuArrow& arrow() { return arrow_; }
    ozMenuWindow& frame() { return frame_; }
    const ozInputPseudEssence& cursor() const { return cursor_; }
    // The last dialog opened: its status code and title.
    ozResult dialog_code() const { return dialog_code_; }
    const char* dialog_title() const { return dialog_title_; }

private:
    void reset_cursors();
    // A request the open dialog outranks: kept when it is a completion or
    // a failure; the wait for a click starts again.
    void drop(ozResult status);
    // The kept request asked again (the mission goes on), or forgotten.
    void ask_held();
    void forget_held();
    ozMenuCell* neighbour_option(ozMenuCell* current, int step, size_t name_size, char* name_out,
                                 size_t argument_size, char* argument_out);

    ozInputPseudEssence cursor_;
    ozInputPseudEssence previous_;
    ozInputPseudEssence kept_;
    ozStencil* stencil_ = nullptr;
    ozMenuWindow frame_;
    ozMenuArrow arrow_;
    ozMenu menu_;
    ozSubMenu* dialog_ = nullptr;
    // The menu file was read whole and the select file restored.
    bool loaded_ = false;
    // The cells were set up.
    bool set_up_ = false;
    ozResult dialog_code_ = 0;
    char dialog_title_[65] = {};
    // Frames of the menu input, counted to tell a request asked again
    // within a dialog's wait (a key held, a trigger that fires every
    // frame) from a new one.
    int32_t frames_ = 0;
    int32_t settle_ = 0;
    ozResult held_ = 0;
    ozResult dropped_ = 0;
    int32_t dropped_frame_ = 0;
};

extern ozMenuMaterial g_menu;
