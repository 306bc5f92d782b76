// The platform trace: with OZ_TRACE=file set, the layer appends one line per
// window creation, loading-screen draw, present, message box and audio call,
// and the engine one line per change of a HUD gauge's text ("gauge <id>
// <text as drawn>") and one as its main thread starts and stops the loading
// screen ("loading_start <text>", "loading_stop <text>": the work the screen
// stands over, whether or not its thread drew meanwhile), so that headless
// runs can read what the player saw and when the game did what.
#pragma once

bool oz_sys_trace_enabled();
void oz_sys_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
