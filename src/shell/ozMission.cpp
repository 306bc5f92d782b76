// The mission object's frame of calls. Mission files are not read yet: a
// mission holds nothing, so its passes have nothing to do.
#include "shell/ozMission.h"

#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "shell/ozFunc.h"
#include "terrain/ozTopo.h"

namespace {
const char kSource[] = "src\\ozMission";
}

ozMission::ozMission() : ozClass(ozk_mission) {
    g_registry.log.open_mission_log();
    log_located(kSource, __LINE__, "[CONSTRACT MISSION]");
}

ozMission::~ozMission() {
    log_located(kSource, __LINE__, "[DESTRACT MISSION 0]");
    g_registry.log.open_game_log();
    log_located(kSource, __LINE__, "[DESTRACT MISSION 1]");
}

ozResult ozMission::load(ozHandle& handle, const char* path) {
    (void)path;
    while (handle.read() == oz_ok) {
    }
    return oz_ok;
}

ozResult ozMission::setup(const char*, const char*, const char*, const char*, const char*, ozArsenal&,
                          const char*) {
    // The player flies: the function keys of flight mode, whose escape asks
    // to abort the mission.
    g_func.mode(g_registry.input.get(), 5, false);
    return oz_ok;
}

ozResult ozMission::setdown(const char*) {
    g_registry.log.open_mission_log(true);
    return oz_ok;
}

ozResult ozMission::save(ozHandle&) { return oz_ok; }

ozResult ozMission::trigger() { return oz_ok; }

ozResult ozMission::exec() {
    const ozResult topography = g_topography.update(nullptr);
    if (oz_failed(topography)) return topography;
    return g_subject.exec();
}
