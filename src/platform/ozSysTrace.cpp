/*
 * Appends one formatted line per call to the file that OZ_TRACE names, opening and closing it each
 * time under a lock, so that lines from several threads do not mix.
 */
#include "platform/ozSysTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
const char* trace_name() {
    // Read once and kept; an empty value counts as unset.
    static const char* name = std::getenv("OZ_TRACE");
    return name && *name ? name : nullptr;
}
std::mutex g_trace_lock;
}  // namespace

bool oz_sys_trace_enabled() { return trace_name() != nullptr; }

void oz_sys_trace(const char* format, ...) {
    const char* name = trace_name();
    if (!name) return;
    std::lock_guard<std::mutex> hold(g_trace_lock);
    FILE* out = std::fopen(name, "a");
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
    std::fclose(out);
}
