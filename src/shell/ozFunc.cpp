#include "shell/ozFunc.h"

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozFunc";
}

ozFuncMaterial::ozFuncMaterial() : ozClass(ozk_func_material) { log_located(kSource, __LINE__, "func start"); }

ozResult ozFuncMaterial::mode(ozInput* input, int32_t m, bool force) {
    (void)input;
    if (m == 14) m = mode_;
    if (m < 0) m = 0;
    if (m >= 12) m = 11;
    if (!force && m == mode_) return oz_ok;
    if (m == 0 || m == 5)
        g_controll.resume();
    else
        g_controll.pause();
    mode_ = m;
    return oz_ok;
}
