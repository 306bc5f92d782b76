// The offline world maker: one maker command per line, from the program's
// command line or from a make script named in a game or mission file.
//
// Every file the maker writes goes through an ozMakeHandle under the
// private data root, into a temporary beside it that replaces the file only
// when the whole text was written.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/ozControll.h"

// The command keywords, row 0 the default row that names no command.
extern const ozKeyword make_command_table[13];

// The maker's command codes (the rows of the table).
enum ozMakeCommand : int32_t {
    oz_make_undefine = 0,
    oz_make_cage = 1,
    oz_make_stair = 2,
    oz_make_arc = 3,
    oz_make_fan = 4,
    oz_make_shell = 5,
    oz_make_map = 6,
    oz_make_sky = 7,
    oz_make_trigger = 8,
    oz_make_missiler = 9,
    oz_make_target = 10,
    oz_make_enemy = 11,
    oz_make_friend = 12,
};

// The trigger name written into every subject file the subject commands
// write: "initial" until an "@trigger" line changes it, for the life of the
// process.
const char* make_trigger_name();

// The output file of a maker command: "data\private\" + directory + file
// name, written whole or not at all. A line that cannot be printed (it does
// not fit, or holds a number that is not finite) or a write that fails
// marks the handle broken; a broken handle leaves the old file untouched
// when it closes.
class ozMakeHandle : public ozSaveHandle {
public:
    ozMakeHandle(const char* directory, const char* file);
    ~ozMakeHandle() override;
    ozMakeHandle(const ozMakeHandle&) = delete;
    ozMakeHandle& operator=(const ozMakeHandle&) = delete;

    // A line through the line writer, whose numbers are trimmed of trailing
    // zeros ("1.500" -> "1.5"): 0, or "@ng".
    template <class... A>
    ozResult line(const char* format, A... values) {
        if (broken_ || !is_open()) return oz_ng;
        if (write_fields(format, values...) != oz_ok) broken_ = true;
        return broken_ ? oz_ng : oz_ok;
    }
    // A line straight onto the stream, numbers exactly as formatted.
    template <class... A>
    ozResult straight(const char* format, A... values) {
        if (broken_ || !is_open()) return oz_ng;
        char text[oz_line_size];
        if (print_fields(text, sizeof text, format, values...) != oz_ok) {
            broken_ = true;
            return oz_ng;
        }
        return put(text);
    }
    // The text as it stands.
    ozResult put(const char* text);
    bool is_broken() const { return broken_; }
    // The file in place (0), or nothing changed ("@ng").
    ozResult close() override;

private:
    bool broken_ = false;
};

// The maker tool object: runs one command line.
class ozMake : public virtual ozClass {
public:
    ozMake() : ozClass(ozk_make) {}
    // Runs the command the line's first word names; a line that names no
    // command is reported ("未対応のコマンド(%s)です。") and writes nothing.
    void make_command(const char* line);

    // The generators, each given the whole command line.
    void make_cage(const char* line);
    void make_stair(const char* line);
    void make_arc(const char* line);
    void make_fan(const char* line);
    void make_shell(const char* line);
    void make_sky(const char* line);
    void make_trigger(const char* line);
    void make_missiler(const char* line);
    void make_target(const char* line);
    void make_enemy(const char* line);
    void make_friend(const char* line);
};

// The make-script record ("make_filename:\t%s\n").
class ozMakeFilename : public ozName {
public:
    ozMakeFilename() : ozClass(ozk_make_filename) {}
    const char* format(int index) override;
    // Runs the script under the path line by line: a "landform_filename:"
    // line generates that landform, every other line is one maker command.
    // 0 after the last line, "@unknown" when the script does not open.
    ozResult make_script(const char* path);
};

// The landform file named by a make script ("landform_filename:\t%s\n").
class ozLandformFilename : public ozNameRecord {
public:
    ozLandformFilename()
        : ozClass(ozk_landform_filename), ozNameRecord(ozk_landform_filename, "landform_filename:\t%s\n") {}
};

// The line shown in a report: the command line without its line end.
void make_shown_line(const char* line, char* out, size_t size);
// Reports "引数の解析に失敗しました(%s)\n" with the line.
void report_make_arguments(const char* source, int where, const char* line);
