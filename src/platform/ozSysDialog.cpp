/*
 * Sends message boxes to the installed dialog or, with none installed, to a built-in one that
 * traces the text, tries an SDL box and falls back to a stderr line. The environment decides
 * whether a box is tried at all. Error numbers are turned into text separately, without showing
 * anything.
 */
#include "platform/ozSysDialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ozSysTrace.h"
#include "platform/sdl/ozSdlBoxPicture.h"
#include "platform/sdl/ozSdlEvents.h"

namespace {

ozSysDialog* g_installed = nullptr;

class ozSysDefaultDialog : public ozSysDialog {
public:
    void message_box(const char* caption, const char* text, Icon icon) override {
        oz_sys_trace("message_box %s: %s", caption ? caption : "", text ? text : "");
        // Decided once, at the first box: later environment changes don't reach it, though
        // unattended() itself reads them afresh.
        static const bool to_stderr = unattended();
        if (!to_stderr && oz_sdl_message_box(caption, text, icon == Icon::stop)) return;
        ozSysStderrDialog().message_box(caption, text, icon);
    }
};

}  // namespace

void ozSysStderrDialog::message_box(const char* caption, const char* text, Icon) {
    std::fprintf(stderr, "MessageBox[%s]: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

ozSysDialog& ozSysDialog::current() {
    static ozSysDefaultDialog fallback;
    return g_installed ? *g_installed : fallback;
}

void ozSysDialog::install(ozSysDialog* dialog) { g_installed = dialog; }

bool ozSysDialog::unattended() {
    const char* mode = std::getenv("OZ_MSGBOX");
    if (mode && std::strcmp(mode, "stderr") == 0) return true;
    // Presence alone counts, so even CI=false means unattended.
    if (std::getenv("CI")) return true;
    if (oz_sdl_shows_nothing(std::getenv("SDL_VIDEODRIVER"))) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset: DISPLAY="" with WAYLAND_DISPLAY="wayland-0" still gives
    // false.
    return !(x11 && *x11) && !(wayland && *wayland);
}

std::string ozSysDialog::system_error_text(int code) {
    if (code == 0) return {};
    char buffer[256];
    // GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    // The returned string copies the text before buffer goes away.
    return text ? text : "";
}

// Ask before another library call overwrites errno.
int ozSysDialog::last_error() { return errno; }
