// Subject generators: the trigger name of later subjects, and one subject
// file each for missile sites, targets, enemies and friends.
#include <cstdio>

#include "maker/ozMake.h"

namespace {

const char kSource[] = "src\\ozMake";

// Missile sites and targets stand on the ground: "@gold", the other side's
// ground target, counted with the mission's targets. The air category of the
// same slot ("@blood") would make them fall and break up on the ground the
// moment they enter.
const char kGroundTarget[] = "@gold";

// The process-wide trigger name (a constant-initialised text: it needs no
// construction before the entry point).
char g_trigger_name[256] = "initial";

struct ozSubjectLine {
    char mission[64] = "";
    char name[64] = "";
    char logic[64] = "";
    char object[64] = "";
    int32_t site = 0;
    float v[12] = {};
};

// The record of one subject, through the line writer.
void write_subject(const char* file_name, const char* name_line, const char* name_value, int32_t site,
                   const char* flag, const ozSubjectLine& s) {
    ozMakeHandle file("", file_name);
    if (!file.is_open()) return;
    if (name_value)
        file.line(name_line, name_value);
    else
        file.line(name_line, site);
    file.line("flag:\t\t\t%s\n", flag);
    file.line("trigger_name:\t1\n");
    file.line("\t%s\n", g_trigger_name);
    file.line("logic_name:\t%s\n", s.logic);
    file.line("object_name:\t%s\n", s.object);
    file.line("texture_name:\t%s\n", s.object);
    const float* v = s.v;
    file.line("position:\t\t%8.1f %8.1f %8.1f\t%8.1f %8.1f %8.1f\t%8.1f %8.1f %8.1f\t%8.1f %8.1f %8.1f\n", v[0], v[1],
              v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
}

// "@target", "@enemy" and "@friend": the same record under three flags.
void make_named(const char* line, const char* format, const char* flag) {
    ozSubjectLine s;
    float* v = s.v;
    const int got = scan_fields(line, format, s.mission, s.name, s.logic, s.object, v[0], v[1], v[2], v[3], v[4],
                                v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
    char file_name[64];
    const int length = std::snprintf(file_name, sizeof file_name, "mission\\%s\\%s_sbj.txt", s.mission, s.name);
    // A cut file name would name another file.
    if (got != 16 || length < 0 || size_t(length) >= sizeof file_name) {
        report_make_arguments(kSource, __LINE__, line);
        return;
    }
    write_subject(file_name, "name:\t\t\t%s\n", s.name, 0, flag, s);
}

}  // namespace

const char* make_trigger_name() { return g_trigger_name; }

void ozMake::make_trigger(const char* line) {
    char name[sizeof g_trigger_name];
    if (scan_fields(line, "@trigger\t%s", name) == 1) string_copy(g_trigger_name, name, sizeof g_trigger_name);
}

void ozMake::make_missiler(const char* line) {
    ozSubjectLine s;
    float* v = s.v;
    const int got = scan_fields(line, "@missiler\t%s %s\t%d\t%s\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n", s.mission,
                                s.object, s.site, s.logic, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                v[10], v[11]);
    char file_name[64];
    const int length =
        std::snprintf(file_name, sizeof file_name, "mission\\%s\\missiler%02d_sbj.txt", s.mission, int(s.site));
    if (got != 16 || length < 0 || size_t(length) >= sizeof file_name) {
        report_make_arguments(kSource, __LINE__, line);
        return;
    }
    write_subject(file_name, "name:\t\t\ttarget%02d\n", nullptr, s.site, kGroundTarget, s);
}

void ozMake::make_target(const char* line) {
    make_named(line, "@target\t%s %s %s %s\t\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n", kGroundTarget);
}

void ozMake::make_enemy(const char* line) {
    make_named(line, "@enemy\t%s %s %s %s\t\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n", "@vermilion");
}

void ozMake::make_friend(const char* line) {
    make_named(line, "@friend\t%s %s %s %s\t\t%f %f %f\t%f %f %f\t%f %f %f\t%f %f %f\n", "@emerald");
}
