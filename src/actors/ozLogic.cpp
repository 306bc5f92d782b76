// The pilot memo, and logics as far as missions load them.
#include "actors/ozLogic.h"

namespace {
const char kSource[] = "src\\ozLogic";
}

void ozMemo::reset() {
    heading_x = 0.0f;
    heading_z = 1.0f;
    cell_index = array_index = grid_index = solid_index = -1;
    cell = nullptr;
    self = nullptr;
    friend_body = enemy = target = chaser = nullptr;
    clear_entries();
    hold = gun_wait = missile_wait = 0;
    altitude_target = 10000.0f;
    speed_target = 340.0f;
}

void ozMemo::clear() {
    friend_body = enemy = target = nullptr;
    clear_entries();
}

void ozMemo::clear_entries() {
    for (ozMemoEntry& entry : entries) entry.body = nullptr;
}

void ozMemo::set(ozActive* self_body, ozAviate* friend_one, ozAviate* enemy_body, ozAviate*, ozAviate* chaser_body) {
    self = self_body;
    friend_body = friend_one;
    chaser = chaser_body;
    enemy = enemy_body;
    target = enemy_body;
}

void ozMemo::log() const {
    log_located(kSource, __LINE__,
                format_message("memo:(%d,%d,%d,%f,%f)", int(hold), int(gun_wait), int(missile_wait),
                               double(altitude_target), double(speed_target)));
}

ozLogic::ozLogic(const char* path, const char* file) : ozClass(ozk_logic) {
    file_name.set(file);
    ozHandle handle(path, file, "r");
    if (!handle.is_open()) return;
    while (handle.read() == oz_ok) name.try_scan(ozHandle::line_buffer());
    read_ = true;
}

ozLogic::~ozLogic() = default;

ozResult ozLogic::check_clusters() { return read_ ? oz_ok : oz_unknown; }

ozResult ozLogic::shift(const ozXyz&) { return oz_ok; }

ozResult ozLogic::setdown() { return oz_ok; }

ozResult ozLogic::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    return name.save(handle) == oz_ok ? oz_ok : oz_ng;
}

ozResult ozLogic::exec(const ozAir&, ozMemo&) { return oz_ok; }
