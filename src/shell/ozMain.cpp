// The program entry. The game itself is started from here once the shell
// stands; until then the program builds its global objects, reports the
// engine's state and exits, so the accounting at exit can be seen.
#include <cstdio>

#include "foundation/oz.h"
#include "foundation/ozGlobal.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::printf("Brenvolta %s\n", "0.1");
    std::printf("engine foundation: %d class kinds, %d objects alive\n", int(oz_kind_count), int(live_total()));
    std::printf("the game shell is not built yet; nothing more to run\n");
    return 0;
}
