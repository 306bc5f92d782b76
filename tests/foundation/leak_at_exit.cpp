// Leaks one object of kind "@game" on purpose; the leak check reports it at exit.
#include "foundation/oz_Class.h"

namespace {
struct Leaked : public virtual ozClass {
    Leaked() : ozClass(ozk_game) {}
};
}  // namespace
Leaked* g_leaked_on_purpose = nullptr;
namespace {
}  // namespace

int main() {
    g_leaked_on_purpose = new Leaked;  // reachable from a global, so LeakSanitizer stays quiet
    return 0;
}
