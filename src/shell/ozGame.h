// The game object: reads the game file, builds the window, the input and the
// sound, runs the paced game loop with its status dispatch, and starts and
// ends the missions the menu asks for.
#pragma once
#include <cstdint>
#include <mutex>
#include <thread>

#include "actors/ozArms.h"
#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/ozControll.h"
#include "platform/ozSysWindow.h"

class ozAudio;
class ozMission;

// Answer of a frame phase that was skipped because the status word already
// held an error.
constexpr ozResult oz_phase_skipped = 0x15000001u;

// The milliseconds each phase of the game loop took, summed over the frames
// of a mission and logged as averages per frame when the mission ends.
class ozFrameReport {
public:
    void reset();
    void mark();
    void add_input() { add(input_); }
    void add_trigger() { add(trigger_); }
    void add_exec() { add(exec_); }
    void add_judge() { add(judge_); }
    void add_update() { add(update_); }
    void count() { ++count_; }
    // "input=%d,trigger=%d,exec=%d,judge=%d,update=%d,count=%d", then marks.
    void print();

    int32_t input() const { return input_; }
    int32_t trigger() const { return trigger_; }
    int32_t exec() const { return exec_; }
    int32_t judge() const { return judge_; }
    int32_t update() const { return update_; }
    int32_t frames() const { return count_; }

private:
    void add(int32_t& total);

    int32_t input_ = 0;
    int32_t trigger_ = 0;
    int32_t exec_ = 0;
    int32_t judge_ = 0;
    int32_t update_ = 0;
    uint32_t mark_ = 0;
    int32_t count_ = 0;
};

class ozGame : public virtual ozClass {
public:
    // Shows the loading screen, runs setup and keeps its answer in the
    // status word.
    ozGame(ozSysHandle instance, ozSysHandle previous, const char* command_line, int show, const char* game_file);
    // Sets a running mission down, saves the menu record and deletes the
    // devices; logs "game end".
    ~ozGame();
    ozGame(const ozGame&) = delete;
    ozGame& operator=(const ozGame&) = delete;

    // A component failed while it was built (the global failure word).
    bool is_broken() const;
    ozResult setup(ozSysHandle instance, ozSysHandle previous, const char* game_file);
    // Reads the log records of the game file and opens the logs, before
    // anything the game file names is read: every report of the start is
    // in the game log. The handle is rewound.
    void open_logs(ozHandle& handle);
    // Reads the game file, offering each line to the records in their order
    // (the log records only when open_logs has not read them).
    ozResult load(ozHandle* handle);
    ozResult create_menu();
    // The end of a start whose menu cannot be shown: its box, naming the game
    // file, and the global failure word.
    void no_menu(const char* game_file);
    // Writes the game file back.
    ozResult save(ozHandle& handle);
    void finish();
    void save_select();
    void destroy_devices();
    void clear();
    void reset();

    // The game loop; the answer of the last phase that ran.
    ozResult play();
    ozResult trigger();
    ozResult exec();
    ozResult judge();
    ozResult update();
    // Acts on the status word once per frame: dialogs, the end of a mission,
    // the input configuration.
    ozResult dispatch();
    ozResult start_mission();
    ozResult end_mission();
    void check_initial();
    // Logs "%s(%d)" with the frame counter while frame logging is on.
    void trace(const char* text);

    static intptr_t window_proc(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param);

    ozPath path;
    ozAudio* audio = nullptr;
    ozArsenal arsenal;
    ozMission* mission = nullptr;
    int32_t mission_number = 0;
    ozNameRecord input_file{ozk_input_filename, "input_filename:\t%s\n"};
    ozNameRecord audio_file{ozk_audio_filename, "audio_filename:\t%s\n"};
    ozNameRecord mission_file{ozk_mission_filename, "mission_filename:\t%s\n"};
    ozNameRecord arsenal_file{ozk_arsenal_filename, "arsenal_filename: %s\n"};
    ozNameRecord result_file{ozk_result_filename, "result_filename:\t%s\n"};
    ozNameRecord select_file{ozk_select_filename, "select_filename:\t%s\n"};
    ozFrameReport frame_report;
    // The mission's exec pass of a frame, when not ozMission::exec (null):
    // a test's, which fails it.
    ozResult (*mission_exec)() = nullptr;

private:
    // How every way out of a running mission ends it (the menu's abort, a
    // finish or failure, the window's close and the signals that post it):
    // the mission written back under the game path, then its setdown with
    // the record file; at a lost window or display, a mission whose first
    // frame never flew writes neither.
    void set_mission_down();
    // The mission's write-back and record, as its setdown writes them; the
    // attempt ended on the code (its status unless it was completed).
    void write_attempt(ozResult end);
    // The saves of the quit path when the display is lost in the middle of
    // a library's call (ozSysWindow::set_last_saves): the flying mission's
    // record, the select file, the reason in the game log; any thread.
    static int last_saves();
    // The name records of the files the game writes (the select and record
    // files, the logs). A line of one of them whose name is too long for the
    // record is refused, as a cut name would name another file; the refusal
    // is noted here (from the line, or from the head of a line too long to
    // be read), reported once the game file is read, and a session that
    // saved nothing for it says so at its end.
    void note_refused_name(const char* line, bool whole_line_skipped);
    void report_refused_names(const char* game_file);
    void report_unsaved();
    bool is_refused(const ozNameRecord& record);

    ozNameRecord menu_file_{ozk_menu_filename, "menu_filename:\t%s\n"};
    // The logs are open: the log records of the game file were read.
    bool logs_open_ = false;
    // The written names refused, one bit each in the order of note_refused_name.
    uint32_t refused_names_ = 0;
    // A mission was set down without its record, whose name was refused.
    bool record_unsaved_ = false;
    // What a lost window or display leaves to write, changed under saves_:
    // a mission flies (set up whole, its first frame flown, and not yet set
    // down), and the select file is written.
    std::recursive_mutex saves_;
    bool mission_flies_ = false;
    bool saved_ = false;
    std::thread::id main_thread_ = std::this_thread::get_id();
};

// The message the program ends with for a final code, or null for none.
const char* exit_message(ozResult code, char* buffer, size_t size);
// The program: a maker command line, or the game with its exit message.
// Answers 0, or 1 for a maker command that reported anything and for a
// game that ended on an error (the one that shows an exit message).
int game_main(const char* command_line);
