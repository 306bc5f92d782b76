// The process-wide objects the engine reaches: the registry with its log
// router and holders, the data roots, the counters, the development-mode
// record, the configuration object and the global failure word. They are
// defined in one translation unit of the game shell, in their fixed order.
#pragma once
#include <memory>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "foundation/ozControll.h"
#include "foundation/ozMath.h"

class ozSysFile;
class ozInput;
class ozMathematics;
class ozDraw;
class ozActive;

// The log router: the one open log stream and the names of the five logs
// of the game file. With a full log named it receives everything and the
// switches do nothing; otherwise the game log is current in the menu, the
// mission log while a mission is built and taken down, and the frame log
// while its frames run. The input log is the input layer's own.
class ozLogFiles {
public:
    ozLogFiles();
    ~ozLogFiles();
    ozLogFiles(const ozLogFiles&) = delete;
    ozLogFiles& operator=(const ozLogFiles&) = delete;

    // Keeps the names (null for none) and opens the first log: the full log
    // ("w"; a failure is reported and answers 0), else the game log ("w";
    // "@ng" when it does not open). A log that does not open, at this or
    // any later switch, is reported with its name, once for each log.
    ozResult setup(const char* input, const char* frame, const char* mission, const char* game, const char* full);
    // The mission log, at a mission's construction ("w") and at its setdown
    // ("a": the reports of its load and setup stay, a failed setup's among
    // them); at the setdown frame logging ends too.
    ozResult open_mission_log(bool at_setdown = false);
    // The frame log ("w") with frame logging on.
    ozResult open_frame_log();
    // The game log again ("a").
    ozResult open_game_log();
    // Forgets the names (the stream stays as it is).
    void forget_names();

    bool is_open() const { return stream_ != nullptr; }
    // Opens a log file for writing as the current stream (closing any
    // other): "w" makes it anew, "a" appends; never through a link nor onto
    // a pipe (ozSysFile::open_log), so a name that is no plain file does
    // not open.
    bool open_stream(const char* name, const char* mode = "w");
    // Writes the text unchanged; 0, or "@unknown" with no open stream, or
    // "@ng" when the write failed.
    ozResult write(const char* text);
    void flush();
    void close();
    bool frame_logging() const { return frame_logging_; }
    void set_frame_logging(bool on) { frame_logging_ = on; }

    const char* input_name() const { return name(input_); }
    const char* frame_name() const { return name(frame_); }
    const char* mission_name() const { return name(mission_); }
    const char* game_name() const { return name(game_); }
    const char* full_name() const { return name(full_); }
    // Was the log of the name (one of the names above) said not to open?
    bool refusal_told(const char* log) const;

private:
    static const char* name(const char* text) { return text[0] ? text : nullptr; }
    // Closes the stream and opens the named log, if any: "@ng" when a named
    // log does not open.
    ozResult switch_to(const char* name, const char* mode);

    std::unique_ptr<ozSysFile> stream_;
    char input_[65] = {};
    char frame_[65] = {};
    char mission_[65] = {};
    char game_[65] = {};
    char full_[65] = {};
    bool frame_logging_ = false;
    // The logs (frame, mission, game, full) whose failure to open was
    // reported.
    unsigned refused_ = 0;
};

// The registry of shared pointers; built first and destroyed last, so the
// log is open while every other global is destroyed.
class ozGlobalRegistry {
public:
    ozGlobalRegistry();
    ~ozGlobalRegistry();
    ozGlobalRegistry(const ozGlobalRegistry&) = delete;
    ozGlobalRegistry& operator=(const ozGlobalRegistry&) = delete;

    ozPointer<ozInput> input;
    ozPointer<ozMathematics> maths;
    ozPointer<ozActive> player;
    ozLogFiles log;
    // The shared generator of effects, terrain, the maker and the records.
    ozRandom random{20021216};
    ozPointer<ozDraw> draw;
};

// Is the registry alive (between its construction and destruction)?
bool registry_alive();

// The data roots, searched private, public, protected.
class ozRoot : public virtual ozClass {
public:
    ozRoot();
    const char* protected_root() const { return protected_; }
    const char* public_root() const { return public_; }
    const char* private_root() const { return private_; }
    // Replaces the public root (the "-P" option); a trailing backslash is
    // added. False, and nothing changed, when the text does not fit.
    bool set_public(const char* directory);
    // Reads the command line: "-P" (or "/P", either case) with a directory
    // replaces the public root, "-L" and "-R" words go to their texts, other
    // options are ignored and any other word names the game file (the last
    // one wins). Texts are 256 bytes. 0 when a word named the game file,
    // else "@unknown". Words that do not fit (a root of more than 63 bytes
    // with its backslash) are reported and not taken; the entry ends on a
    // game file or a root refused so.
    ozResult parse_command_line(const char* line, char* game_file, char* l_text, char* r_text);

private:
    char protected_[64];
    char public_[64];
    char private_[64];
};

// The development-mode record: a flag record of kind 13 ("develop: %s\n")
// read from the game file; bit 31 ("@develop") turns on the boxes of
// reported errors. Destroying the record clears the word. The word itself is
// kept outside the object, so reports made before it is built and after it
// is gone read development mode as off.
class ozDevelop : public ozFlag {
public:
    ozDevelop();
    ~ozDevelop() override;
    ozDevelop(const ozDevelop&) = delete;
    ozDevelop& operator=(const ozDevelop&) = delete;
    const char* format(int index) override;
};

extern ozGlobalRegistry g_registry;
extern ozRoot g_root;
extern ozCounters g_counters;
extern ozCounter g_array_counter;
extern ozDevelop g_flag_develop;
extern ozControll g_controll;

// The status word of the configuration object (valid while it lives).
inline ozOver& g_over() { return g_controll.over; }
// Posts a code into the status word with its "@ng" rule. Safe before and
// after the configuration object's life (static construction and exit),
// when the code is kept aside.
void post_over(ozResult code);
ozResult over_code();

// The global failure word: "@ok" at start, "@ng" once a construction failed.
extern ozResult g_failure;
void set_global_failure();
bool is_global_failure();
