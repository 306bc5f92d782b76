// The menu manager: the main menu's cells read from the menu file, the
// dialogs the game loop opens, and the select file of choices and times.
#pragma once
#include <cstddef>
#include <string>

#include "foundation/oz.h"
#include "foundation/oz_File.h"

// One cell of the menu: its title and its argument text.
class ozMenuCell {
public:
    const char* title() const { return title_.c_str(); }
    const char* argument() const { return argument_.c_str(); }

private:
    std::string title_;
    std::string argument_;
};

// Answers of the menu input besides a cell's command code.
constexpr int32_t oz_menu_failed = 21;
constexpr int32_t oz_menu_nothing = 22;

class ozMenuMaterial : public virtual ozClass {
public:
    ozMenuMaterial() : ozClass(ozk_menu_material) {}
    ozMenuMaterial(const ozMenuMaterial&) = delete;
    ozMenuMaterial& operator=(const ozMenuMaterial&) = delete;

    // Reads the menu file (under the path) with the select file's name.
    ozResult load(const char* path, ozHandle& handle, const char* select_name);
    ozResult setup();
    // The main menu comes up (function mode 0) and goes.
    ozResult enter();
    ozResult leave();
    ozResult track_cursor();
    // The clicked cell's command code with its argument copied into the
    // buffer (size bytes), 21 after a failed pass, 22 when nothing was
    // clicked. A null buffer takes no argument.
    int32_t on_input(char* buffer, size_t size);
    ozResult draw();
    // Opens the dialog of a status code with two buttons, each an answer
    // code, an argument text (or none) and a label.
    ozResult open_sub_menu(ozResult code, const char* title, int32_t answer1, const char* argument1,
                           const char* label1, int32_t answer2, const char* argument2, const char* label2);
    // The effective choice of an option key, or none.
    ozMenuCell* find_cell(const char* keyword);
    // Releases the data of the cells, and all of the menu's data.
    void release_cells();
    void release_data();
    // Writes the select file; nothing for no name.
    ozResult save_select(const char* name);
    ozResult save(ozHandle& handle);

    // The last dialog opened: its status code and title.
    ozResult dialog_code() const { return dialog_code_; }
    const char* dialog_title() const { return dialog_title_.c_str(); }

private:
    ozResult dialog_code_ = 0;
    std::string dialog_title_;
};

extern ozMenuMaterial g_menu;
