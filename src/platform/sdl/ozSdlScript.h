// Scripted events (platform-internal). With OZ_SCRIPT=file the first pump
// reads the file and installs itself as the pump's injector: at each peek
// count it pushes the events of that count as the SDL events a person
// would cause, so scripted input takes the same paths as real input.
//
// One event a line, "<frame> <event> [args]", frame = the 1-based peek
// count; empty lines and lines beginning with "#" are skipped:
//   close | activate 0|1 | minimize | restore | char <hex code point>
//   key <name> down|up        (KRETURN, KESCAPE, escape, f1, page_up, ...)
//   mouse move <dx> <dy> | mouse button <n> down|up (0 left, 1 right,
//   2 middle, 3, 4 side) | mouse wheel <notches>
//   joy axis <i> <0..65535> | joy button <n> down|up | joy hat <hundredths>
//   (-1 centred)
// Joystick lines drive a virtual joystick that the script attaches when it
// is read. Lines that cannot be read are reported on stderr and skipped.
#pragma once
#include <cstdint>

// Reads OZ_SCRIPT once (later calls do nothing).
void oz_sdl_script_install();
// Reads a script file in place of the current one and installs it; false
// when it cannot be opened. Events already due are pushed at the next peek.
bool oz_sdl_script_load(const char* path);
// Drops the script and its virtual joystick.
void oz_sdl_script_clear();
// One more line, pushed at its frame (at the next peek when that is past);
// false when it cannot be read.
bool oz_sdl_script_add(const char* line);
// True while events are still to be pushed.
bool oz_sdl_script_pending();
// Lines of the last script that were refused.
int oz_sdl_script_errors();
