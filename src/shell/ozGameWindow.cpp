// The game window's procedure: the close request, activation for the input
// layer, the input method's place, typed characters. Game input itself is
// read from the devices, never from messages.
#include "foundation/ozGlobal.h"
#include "shell/ozGame.h"
#include "shell/ozGameInput.h"

namespace {
const char kSource[] = "src\\ozGame";
}

intptr_t ozGame::window_proc(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    switch (message) {
    case oz_msg_close:
        // The window stays; the loop ends at its next test.
        g_over().set(oz_quit);
        return 0;
    case oz_msg_activate: {
        if (oz_failed(g_over().get())) return 0;
        if (!g_registry.input.is_set()) return 0;
        ozInput* input = g_registry.input.checked_get(kSource, __LINE__);
        if (!input) {
            g_over().set(oz_ng);
            return 0;
        }
        ozResult r = oz_ok;
        if (word == oz_active_off) {
            r = input_inactivate(input, "game_inactive");
        } else if (word == oz_active_on || word == oz_active_click) {
            r = input_activate(input, "game_active");
        } else {
            log_located(kSource, __LINE__, format_message("予期しないイベント(%x)", unsigned(word)));
            return 0;
        }
        if (r != oz_ok && r != oz_holiday) g_over().set(oz_ng);
        return 0;
    }
    case oz_msg_ime_start:
        ozSysWindow::current().set_ime_position(window, 100, 100);
        return 0;
    case oz_msg_ime_end: return 0;
    case oz_msg_char: {
        // Bytes that would break the log line or its text show as "?".
        const unsigned code = unsigned(word) & 0xffu;
        const char shown = code >= 0x20 && code < 0x7f ? char(code) : '?';
        log_located(kSource, __LINE__, format_message("%x(%c)", code, shown));
        return 0;
    }
    default: return ozSysWindow::default_procedure(window, message, word, param);
    }
}
