// The offline world maker: one maker command per line, from the program's
// command line or from a make script named in a game or mission file.
#pragma once
#include "foundation/oz.h"
#include "foundation/oz_File.h"

// The maker tool object: runs one command line.
class ozMake : public virtual ozClass {
public:
    ozMake() : ozClass(ozk_make) {}
    // Runs the command the line's first word names; a line that names no
    // command is reported ("未対応のコマンド(%s)です。") and writes nothing.
    void make_command(const char* line);
};

// The make-script record ("make_filename:\t%s\n").
class ozMakeFilename : public ozName {
public:
    ozMakeFilename() : ozClass(ozk_make_filename) {}
    const char* format(int index) override;
    // Runs every line of the script under the path as one maker command:
    // 0 after the last line, "@unknown" when the script does not open.
    ozResult make_script(const char* path);
};
