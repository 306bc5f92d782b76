// The platform trace: with OZ_TRACE=file set, the layer appends one line per
// window creation, loading-screen draw, present, message box and audio call,
// and the engine one line per change of a HUD gauge's text ("gauge <id>
// <text as drawn>"), so that headless runs can read what the player saw.
#pragma once

bool oz_sys_trace_enabled();
void oz_sys_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
