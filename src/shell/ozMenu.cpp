// The menu manager's frame of calls. The menu file is not read yet: the main
// menu has no cells and nothing is clicked, so the game leaves it through
// the window's close.
#include "shell/ozMenu.h"

#include "foundation/ozGlobal.h"
#include "shell/ozFunc.h"

ozResult ozMenuMaterial::load(const char* path, ozHandle& handle, const char* select_name) {
    (void)path;
    (void)select_name;
    return handle.is_open() ? oz_ok : oz_unknown;
}

ozResult ozMenuMaterial::setup() { return oz_ok; }

ozResult ozMenuMaterial::enter() { return g_func.mode(g_registry.input.get(), 0, true); }

ozResult ozMenuMaterial::leave() { return oz_ok; }

ozResult ozMenuMaterial::track_cursor() { return oz_ok; }

int32_t ozMenuMaterial::on_input(char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    return oz_menu_nothing;
}

ozResult ozMenuMaterial::draw() { return oz_ok; }

ozResult ozMenuMaterial::open_sub_menu(ozResult code, const char* title, int32_t, const char*, const char*, int32_t,
                                       const char*, const char*) {
    dialog_code_ = code;
    dialog_title_ = oz_text(title);
    return oz_ok;
}

ozMenuCell* ozMenuMaterial::find_cell(const char*) { return nullptr; }

void ozMenuMaterial::release_cells() {}

void ozMenuMaterial::release_data() {
    dialog_code_ = 0;
    dialog_title_.clear();
}

ozResult ozMenuMaterial::save_select(const char*) { return oz_ok; }

ozResult ozMenuMaterial::save(ozHandle&) { return oz_ok; }
