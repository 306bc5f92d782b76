// Logics, the programs of computer pilots, and the pilot memo every subject
// carries.
//
// So far a logic reads its name from its logic file ("logic:\t%s\n") and
// passes its checks; it flies nobody yet. The memo is whole: what the
// sensing finds and the logic keeps between frames.
#pragma once
#include <cstdint>

#include "actors/ozActi.h"
#include "foundation/oz.h"
#include "foundation/ozControll.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"

class ozAir;
class ozLogicCell;

// The origin by which all logic positions are shifted at setup.
class ozLogicBasePoint : public ozXyz, public virtual ozClass {
public:
    ozLogicBasePoint() : ozClass(ozk_logic_base_point) {}
    const char* format(int) override { return "logic_base_point:\t%f %f %f\n"; }
    ozResult print(char* out) override { return print_fields(out, oz_line_size, format(0), x, y, z); }
};

// The decision state of a pilot.
class ozMemoData : public virtual ozClass {
public:
    ozMemoData() : ozClass(ozk_memo_data) {}
    virtual ~ozMemoData() = default;
    float heading_x = 0.0f;
    float heading_z = 1.0f;
    int32_t cell_index = -1;
    int32_t array_index = -1;
    int32_t grid_index = -1;
    int32_t solid_index = -1;
    ozLogicCell* cell = nullptr;
};

// The pilot memo: the bodies that matter to a subject and its targets.
class ozMemo : public ozMemoData {
public:
    ozMemo() : ozClass(ozk_memo) { reset(); }

    // Every field to its value after a reset (entering play).
    void reset();
    // Friend, enemy and target none; the lock entries emptied.
    void clear();
    // The first word of every lock entry 0.
    void clear_entries();
    // Self, friend and chaser, and the enemy as both enemy and target.
    void set(ozActive* self_body, ozAviate* friend_body, ozAviate* enemy_body, ozAviate* target_body,
             ozAviate* chaser_body);
    // "memo:(%d,%d,%d,%f,%f)" to the log.
    void log() const;

    ozActive* self = nullptr;
    ozAviate* friend_body = nullptr;
    ozAviate* enemy = nullptr;
    ozAviate* target = nullptr;
    ozMemoEntry entries[oz_memo_entries];
    ozAviate* chaser = nullptr;
    int32_t hold = 0;
    int32_t gun_wait = 0;
    int32_t missile_wait = 0;
    float altitude_target = 10000.0f;
    float speed_target = 340.0f;
};

class ozLogic : public virtual ozClass {
public:
    // Reads the logic file (path and file under the data roots).
    ozLogic(const char* path, const char* file);
    ~ozLogic();
    ozLogic(const ozLogic&) = delete;
    ozLogic& operator=(const ozLogic&) = delete;

    // The checks of its tables: 0 when it can fly.
    ozResult check_clusters();
    // Its map positions shifted by the mission's origin.
    ozResult shift(const ozXyz& base);
    ozResult setdown();
    ozResult save(ozHandle& handle);
    // One frame of the pilot.
    ozResult exec(const ozAir& air, ozMemo& memo);

    ozLinkNode link;
    ozNameRecord file_name{ozk_logic_filename, "logic_filename: %s\n"};
    ozNameRecord name{ozk_name, "logic:\t%s\n"};
    bool is_read() const { return read_; }

private:
    bool read_ = false;
};

// The logics of a mission.
class ozLogicLink : public ozLink<ozLogic> {
public:
    ozLogicLink() : ozClass(ozk_logic_link), ozLink<ozLogic>(ozk_logic_link) {}
};
