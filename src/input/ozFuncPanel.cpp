// The current function-key panel.
#include "input/ozFuncPanel.h"

namespace {

// Null while no panel has made itself current.
ozFuncPanel* g_current = nullptr;

class ozNoPanel final : public ozFuncPanel {
public:
    ozNoPanel() : ozFuncPanel(false) {}
    int32_t current_mode() const override { return 0; }
    ozResult set_label(int32_t, const char*) override { return oz_ok; }
    void set_hook(ozFuncHook, uintptr_t) override {}
    ozInputHandler flight_escape_handler() const override { return nullptr; }
};

}  // namespace

ozFuncPanel::ozFuncPanel(bool make_current) {
    if (make_current) g_current = this;
}

ozFuncPanel::~ozFuncPanel() {
    // A panel already replaced leaves its successor current when it goes. With A built, then B,
    // the end of B leaves none current: A does not come back.
    if (g_current == this) g_current = nullptr;
}

ozFuncPanel& ozFuncPanel::current() {
    if (g_current) return *g_current;
    static ozNoPanel none;
    return none;
}
