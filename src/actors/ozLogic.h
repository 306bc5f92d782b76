// Logics, the programs of computer pilots, and the pilot memo every subject
// carries.
//
// A logic file holds the decision tables of a computer pilot; the memo is
// what the sensing finds for the pilot and what the logic keeps between
// frames.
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

// The solid kinds: what situation indexes a solid. s the subject, f its
// friend, e its enemy, t its target, l its lock, c its chaser, m the map,
// g the ground; row 0 is "@undefine".
extern const ozKeyword g_logic_solid_kind_table[17];
enum : int32_t {
    oz_solid_s2f = 1,
    oz_solid_s2e = 2,
    oz_solid_s2t = 3,
    oz_solid_s2l = 4,
    oz_solid_s2c = 5,
    oz_solid_f2s = 6,
    oz_solid_e2s = 7,
    oz_solid_t2s = 8,
    oz_solid_l2s = 9,
    oz_solid_c2s = 10,
    oz_solid_m2s = 11,
    oz_solid_m2f = 12,
    oz_solid_m2t = 13,
    oz_solid_m2e = 14,
    oz_solid_m2l = 15,
    oz_solid_g2s = 16,
};

// One command of a table: a letter, its number and two extra numbers that
// are kept and written back. Letter 0: a cell its row did not fill.
class ozLogicCell : public virtual ozClass {
public:
    ozLogicCell() : ozClass(ozk_logic_cell) {}
    char letter = 0;
    int8_t value = 0;
    uint8_t first = 0;
    uint8_t second = 0;
};

// The cells of one row (x), the rows of one layer (z).
class ozLogicArray : public ozArray<ozLogicCell> {
public:
    ozLogicArray() : ozClass(ozk_logic_array) {}
};
class ozLogicGrid : public ozArray<ozLogicArray> {
public:
    ozLogicGrid() : ozClass(ozk_logic_grid) {}
};

// A three-dimensional decision table, its layers (y) held as the array's
// elements: grid 0 is the highest layer, array 0 the farthest ahead (or
// north), cell 0 the leftmost.
//
//   solid: @s2e 10  5 1000  3 500  4 2000
//   	a:30	b:5(1,2)	z:0 ...        one row per array of every grid
class ozLogicSolid : public ozArray<ozLogicGrid> {
public:
    ozLogicSolid() : ozClass(ozk_logic_solid) {}

    // 0: the solid line; 1: one cell; 2: the end of a row; else "".
    const char* format(int index) override;
    // Kind 0, hold 1, no counts or widths, no grids.
    void reset();
    // The next solid line and its rows: 0; "@ng" (reported, reset) for a
    // bad line, count or row, or the end of the data inside the rows;
    // "@unknown" at the end of the data before the solid line.
    ozResult load(ozHandle& handle);
    // The solid line and its rows: 0, or the first failure.
    ozResult print(ozHandle& handle);
    // Map kinds move by the base point (the ground kind only across).
    void shift_origin(const ozXyz& base);

    // The situation vector of the memo's pilot: 0, or "@unknown" when a
    // body it needs is missing.
    ozResult situation(const ozMemo& memo, ozXyz& out) const;
    // The memo's indices of the vector: 0 inside the table; "@unknown"
    // when an index had to be brought into it (stored all the same).
    ozResult index(const ozXyz& v, ozMemo& memo) const;
    // The cell at the memo's indices, each brought into the table; none
    // without grids.
    ozLogicCell* cell_at(const ozMemo& memo) const;

    int32_t kind = 0;
    ozXyz offset;
    // How long a decision from this solid lasts, in tenths of a second.
    int32_t hold = 1;
    int32_t grid_count = 0;
    float grid_width = 0.0f;
    int32_t array_count = 0;
    float array_width = 0.0f;
    int32_t cell_count = 0;
    float cell_width = 0.0f;

private:
    ozResult fail();
    ozResult load_row(const char* row, int32_t g, int32_t a);
    ozResult print_row(ozHandle& handle, const ozLogicArray& row);
};

// The solids of a logic in file order ("cluster:\t%d\n").
class ozLogicCluster : public ozArray<ozLogicSolid> {
public:
    ozLogicCluster() : ozClass(ozk_logic_cluster) {}
    const char* format(int) override { return "cluster:\t%d\n"; }
    // The next cluster line and its solids: 0, the first solid's failure
    // (the later solids stay reset), "@ng" for a count that cannot be had,
    // "@unknown" (released) at the end of the data before the line.
    ozResult load(ozHandle& handle);
    ozResult print(ozHandle& handle);
};

// A logic: the program of computer pilots, read from its logic file.
//
//   logic:	INTERCEPTOR
//   cluster:	2
//   solid: @s2e 5  3 2000  1 0  3 2000
//   	e:-5	f:10	e:5
//   ...
//
// Every frame a pilot keeps its decision for the hold of the solid it came
// from, then judges again: the first solid whose situation falls inside it
// gives the cell ('j' cells jump to a later solid), and the cell's letter
// steers, climbs, chases and fires. All the pilot's state is in its memo,
// so one logic flies any number of subjects.
class ozLogic : public virtual ozClass {
public:
    // Logs "logic start" and reads the logic file (path and file under the
    // data roots; a file that does not open is reported there). What the
    // reading answers is not kept: the loader checks the logic.
    ozLogic(const char* path, const char* file);
    // Logs "logic end".
    ~ozLogic();
    ozLogic(const ozLogic&) = delete;
    ozLogic& operator=(const ozLogic&) = delete;

    // The name line, then the cluster: 0, the cluster's answer, or
    // "@unknown" at the end of the data before the name line.
    ozResult load(ozHandle& handle);
    // 0 when it can fly: at least one solid, each with grids, arrays and
    // cells; else "@ng".
    ozResult check_clusters();
    // The logic as a logic file: 0, or the first failure.
    ozResult print(ozHandle& handle);
    // Map tables centred on the mission's logic base point. 0.
    ozResult shift_origin(const ozXyz& base);
    ozResult setdown();

    // One frame of the pilot of the memo: waits counted down and switches
    // released, a judgement when the decision has run out, the decision
    // executed. The execution's answer.
    ozResult exec(const ozAir& air, ozMemo& memo);
    // Chooses the decision: the memo's heading, solid and cell. 0.
    ozResult judge(ozMemo& memo);
    // Executes the memo's cell: 0; "@unknown" without a self body; "@ng"
    // (reported) for a letter that is no command.
    ozResult exec_action(const ozAir& air, ozMemo& memo);

    ozLinkNode link;
    ozPath path;
    ozNameRecord file_name{ozk_logic_filename, "logic_filename: %s\n"};
    ozNameRecord name{ozk_name, "logic:\t%s\n"};
    ozLogicCluster cluster;
};

// The logics of a mission.
class ozLogicLink : public ozLink<ozLogic> {
public:
    ozLogicLink() : ozClass(ozk_logic_link), ozLink<ozLogic>(ozk_logic_link) {}
};
