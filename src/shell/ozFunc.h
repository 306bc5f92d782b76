// The function-key panel: binds the input cells and handlers of a function
// mode (0 the menu, 5 flight, 6 to 11 the editor's modes).
#pragma once
#include "foundation/oz.h"

class ozInput;

class ozFuncMaterial : public virtual ozClass {
public:
    ozFuncMaterial();
    ozFuncMaterial(const ozFuncMaterial&) = delete;
    ozFuncMaterial& operator=(const ozFuncMaterial&) = delete;

    // Binds mode m (forced: even when it is the current one). The menu and
    // flight modes resume the simulation, every other mode pauses it.
    ozResult mode(ozInput* input, int32_t m, bool force);
    int32_t current_mode() const { return mode_; }
    bool is_initial() const { return true; }

private:
    int32_t mode_ = 13;
};

extern ozFuncMaterial g_func;
