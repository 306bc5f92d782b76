/*
 * Translates between SDL scancodes and the engine's one-byte key numbers in both directions from a
 * single list of pairs. Going from scancode to key uses an array indexed by scancode, filled from
 * the list on the first call; going back scans the list in order. Several scancodes may share one
 * key number, so a scancode sent through both functions can come back as a different one. The
 * order of the rows decides which.
 */
#include "platform/sdl/ozSdlKeys.h"

#include "platform/ozSysKeys.h"

namespace {

// One row of the translation list. No scancode is listed twice, but a key number may be:
// SDL_SCANCODE_MUTE and SDL_SCANCODE_AUDIOMUTE both stand for ozkey_mute. Of such rows the first
// is the one the reverse lookup returns, so a new alias belongs below the main key.
struct ScanKey {
    // Used unchecked as an array index while the table is filled, so a row must hold a value below
    // SDL_NUM_SCANCODES.
    SDL_Scancode scancode;
    // Zero is the answer for "no key", so a row with key 0 would look like a missing one.
    uint8_t key;
};

// SDL's scancodes in the engine's keyboard numbering. Keys that SDL cannot
// tell apart or does not have are missing and simply never go down.
const ScanKey kScanKeys[] = {
    {SDL_SCANCODE_ESCAPE, ozkey_escape},
    {SDL_SCANCODE_1, ozkey_1},
    {SDL_SCANCODE_2, ozkey_2},
    {SDL_SCANCODE_3, ozkey_3},
    {SDL_SCANCODE_4, ozkey_4},
    {SDL_SCANCODE_5, ozkey_5},
    {SDL_SCANCODE_6, ozkey_6},
    {SDL_SCANCODE_7, ozkey_7},
    {SDL_SCANCODE_8, ozkey_8},
    {SDL_SCANCODE_9, ozkey_9},
    {SDL_SCANCODE_0, ozkey_0},
    {SDL_SCANCODE_MINUS, ozkey_minus},
    {SDL_SCANCODE_EQUALS, ozkey_equals},
    {SDL_SCANCODE_BACKSPACE, ozkey_back},
    {SDL_SCANCODE_TAB, ozkey_tab},
    {SDL_SCANCODE_Q, ozkey_q},
    {SDL_SCANCODE_W, ozkey_w},
    {SDL_SCANCODE_E, ozkey_e},
    {SDL_SCANCODE_R, ozkey_r},
    {SDL_SCANCODE_T, ozkey_t},
    {SDL_SCANCODE_Y, ozkey_y},
    {SDL_SCANCODE_U, ozkey_u},
    {SDL_SCANCODE_I, ozkey_i},
    {SDL_SCANCODE_O, ozkey_o},
    {SDL_SCANCODE_P, ozkey_p},
    {SDL_SCANCODE_LEFTBRACKET, ozkey_lbracket},
    {SDL_SCANCODE_RIGHTBRACKET, ozkey_rbracket},
    {SDL_SCANCODE_RETURN, ozkey_return},
    {SDL_SCANCODE_LCTRL, ozkey_lcontrol},
    {SDL_SCANCODE_A, ozkey_a},
    {SDL_SCANCODE_S, ozkey_s},
    {SDL_SCANCODE_D, ozkey_d},
    {SDL_SCANCODE_F, ozkey_f},
    {SDL_SCANCODE_G, ozkey_g},
    {SDL_SCANCODE_H, ozkey_h},
    {SDL_SCANCODE_J, ozkey_j},
    {SDL_SCANCODE_K, ozkey_k},
    {SDL_SCANCODE_L, ozkey_l},
    {SDL_SCANCODE_SEMICOLON, ozkey_semicolon},
    {SDL_SCANCODE_APOSTROPHE, ozkey_apostrophe},
    {SDL_SCANCODE_GRAVE, ozkey_grave},
    {SDL_SCANCODE_LSHIFT, ozkey_lshift},
    {SDL_SCANCODE_BACKSLASH, ozkey_backslash},
    {SDL_SCANCODE_NONUSHASH, ozkey_backslash},
    {SDL_SCANCODE_Z, ozkey_z},
    {SDL_SCANCODE_X, ozkey_x},
    {SDL_SCANCODE_C, ozkey_c},
    {SDL_SCANCODE_V, ozkey_v},
    {SDL_SCANCODE_B, ozkey_b},
    {SDL_SCANCODE_N, ozkey_n},
    {SDL_SCANCODE_M, ozkey_m},
    {SDL_SCANCODE_COMMA, ozkey_comma},
    {SDL_SCANCODE_PERIOD, ozkey_period},
    {SDL_SCANCODE_SLASH, ozkey_slash},
    {SDL_SCANCODE_RSHIFT, ozkey_rshift},
    {SDL_SCANCODE_KP_MULTIPLY, ozkey_multiply},
    {SDL_SCANCODE_LALT, ozkey_lalt},
    {SDL_SCANCODE_SPACE, ozkey_space},
    {SDL_SCANCODE_CAPSLOCK, ozkey_capital},
    {SDL_SCANCODE_F1, ozkey_f1},
    {SDL_SCANCODE_F2, ozkey_f2},
    {SDL_SCANCODE_F3, ozkey_f3},
    {SDL_SCANCODE_F4, ozkey_f4},
    {SDL_SCANCODE_F5, ozkey_f5},
    {SDL_SCANCODE_F6, ozkey_f6},
    {SDL_SCANCODE_F7, ozkey_f7},
    {SDL_SCANCODE_F8, ozkey_f8},
    {SDL_SCANCODE_F9, ozkey_f9},
    {SDL_SCANCODE_F10, ozkey_f10},
    {SDL_SCANCODE_NUMLOCKCLEAR, ozkey_numlock},
    {SDL_SCANCODE_SCROLLLOCK, ozkey_scroll},
    {SDL_SCANCODE_KP_7, ozkey_numpad7},
    {SDL_SCANCODE_KP_8, ozkey_numpad8},
    {SDL_SCANCODE_KP_9, ozkey_numpad9},
    {SDL_SCANCODE_KP_MINUS, ozkey_subtract},
    {SDL_SCANCODE_KP_4, ozkey_numpad4},
    {SDL_SCANCODE_KP_5, ozkey_numpad5},
    {SDL_SCANCODE_KP_6, ozkey_numpad6},
    {SDL_SCANCODE_KP_PLUS, ozkey_add},
    {SDL_SCANCODE_KP_1, ozkey_numpad1},
    {SDL_SCANCODE_KP_2, ozkey_numpad2},
    {SDL_SCANCODE_KP_3, ozkey_numpad3},
    {SDL_SCANCODE_KP_0, ozkey_numpad0},
    {SDL_SCANCODE_KP_PERIOD, ozkey_decimal},
    {SDL_SCANCODE_NONUSBACKSLASH, ozkey_oem_102},
    {SDL_SCANCODE_F11, ozkey_f11},
    {SDL_SCANCODE_F12, ozkey_f12},
    {SDL_SCANCODE_F13, ozkey_f13},
    {SDL_SCANCODE_F14, ozkey_f14},
    {SDL_SCANCODE_F15, ozkey_f15},
    {SDL_SCANCODE_INTERNATIONAL2, ozkey_kana},
    {SDL_SCANCODE_INTERNATIONAL1, ozkey_abnt_c1},
    {SDL_SCANCODE_INTERNATIONAL4, ozkey_convert},
    {SDL_SCANCODE_INTERNATIONAL5, ozkey_noconvert},
    {SDL_SCANCODE_INTERNATIONAL3, ozkey_yen},
    {SDL_SCANCODE_KP_EQUALS, ozkey_numpadequals},
    {SDL_SCANCODE_AUDIOPREV, ozkey_prevtrack},
    {SDL_SCANCODE_LANG2, ozkey_kanji},
    {SDL_SCANCODE_STOP, ozkey_stop},
    {SDL_SCANCODE_AUDIONEXT, ozkey_nexttrack},
    {SDL_SCANCODE_KP_ENTER, ozkey_numpadenter},
    {SDL_SCANCODE_RCTRL, ozkey_rcontrol},
    {SDL_SCANCODE_MUTE, ozkey_mute},
    {SDL_SCANCODE_AUDIOMUTE, ozkey_mute},
    {SDL_SCANCODE_CALCULATOR, ozkey_calculator},
    {SDL_SCANCODE_AUDIOPLAY, ozkey_playpause},
    {SDL_SCANCODE_AUDIOSTOP, ozkey_mediastop},
    {SDL_SCANCODE_VOLUMEDOWN, ozkey_volumedown},
    {SDL_SCANCODE_VOLUMEUP, ozkey_volumeup},
    {SDL_SCANCODE_AC_HOME, ozkey_webhome},
    {SDL_SCANCODE_KP_COMMA, ozkey_numpadcomma},
    {SDL_SCANCODE_KP_DIVIDE, ozkey_divide},
    {SDL_SCANCODE_PRINTSCREEN, ozkey_sysrq},
    {SDL_SCANCODE_SYSREQ, ozkey_sysrq},
    {SDL_SCANCODE_RALT, ozkey_ralt},
    {SDL_SCANCODE_PAUSE, ozkey_pause},
    {SDL_SCANCODE_HOME, ozkey_home},
    {SDL_SCANCODE_UP, ozkey_up},
    {SDL_SCANCODE_PAGEUP, ozkey_prior},
    {SDL_SCANCODE_LEFT, ozkey_left},
    {SDL_SCANCODE_RIGHT, ozkey_right},
    {SDL_SCANCODE_END, ozkey_end},
    {SDL_SCANCODE_DOWN, ozkey_down},
    {SDL_SCANCODE_PAGEDOWN, ozkey_next},
    {SDL_SCANCODE_INSERT, ozkey_insert},
    {SDL_SCANCODE_DELETE, ozkey_delete},
    {SDL_SCANCODE_LGUI, ozkey_lwin},
    {SDL_SCANCODE_RGUI, ozkey_rwin},
    {SDL_SCANCODE_APPLICATION, ozkey_apps},
    {SDL_SCANCODE_POWER, ozkey_power},
    {SDL_SCANCODE_SLEEP, ozkey_sleep},
    {SDL_SCANCODE_AC_SEARCH, ozkey_websearch},
    {SDL_SCANCODE_AC_BOOKMARKS, ozkey_webfavorites},
    {SDL_SCANCODE_AC_REFRESH, ozkey_webrefresh},
    {SDL_SCANCODE_AC_STOP, ozkey_webstop},
    {SDL_SCANCODE_AC_FORWARD, ozkey_webforward},
    {SDL_SCANCODE_AC_BACK, ozkey_webback},
    {SDL_SCANCODE_COMPUTER, ozkey_mycomputer},
    {SDL_SCANCODE_MAIL, ozkey_mail},
    {SDL_SCANCODE_MEDIASELECT, ozkey_mediaselect},
};

}  // namespace

// After the first call this is a bounds check and one array read. Both SDL_SCANCODE_PRINTSCREEN
// and SDL_SCANCODE_SYSREQ answer ozkey_sysrq.
uint8_t oz_sdl_key_of(SDL_Scancode scancode) {
    // Static storage starts as zeros, so scancodes without a row answer 0 with no further marking.
    static uint8_t table[SDL_NUM_SCANCODES];
    // The initialiser of a local static runs once, and a second thread arriving meanwhile waits
    // for it, so no caller reads a half-filled table. The bool exists only to carry that
    // initialiser.
    static const bool filled = [] {
        // An entry already set is kept, so the first row would win if a scancode were listed
        // twice.
        for (const ScanKey& row : kScanKeys)
            if (table[row.scancode] == 0) table[row.scancode] = row.key;
        return true;
    }();
    (void)filled;
    // The enum can carry values outside its named range, for example from a cast; they must be
    // stopped before indexing. SDL_NUM_SCANCODES itself is one past the end.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return table[scancode];
}

// A linear scan that stops at the first match: ozkey_backslash gives SDL_SCANCODE_BACKSLASH and
// not SDL_SCANCODE_NONUSHASH. The input script relies on this both to refuse keys that cannot be
// pressed and to choose the scancode it sends.
SDL_Scancode oz_sdl_scancode_of(uint8_t key) {
    for (const ScanKey& row : kScanKeys)
        if (row.key == key) return row.scancode;
    // This value has no row, so passing it to oz_sdl_key_of gives 0 again.
    return SDL_SCANCODE_UNKNOWN;
}
