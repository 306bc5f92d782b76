// The program's entry: a maker command line, or the game with its command
// line, its loop and its exit message.
#include <cctype>

#include "foundation/ozGlobal.h"
#include "maker/ozMake.h"
#include "platform/ozSysDialog.h"
#include "shell/ozGame.h"

namespace {
const char kSource[] = "src\\ozMain";
const ozSysHandle kInstance = 1;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The word at p as a formatted scan reads one: leading white space
// skipped, then up to the next white space. Its length goes to `length`.
const char* word_at(const char* p, size_t* length) {
    while (*p && is_white(*p)) ++p;
    const char* end = p;
    while (*end && !is_white(*end)) ++end;
    *length = size_t(end - p);
    return p;
}

// The text that tells of a word too long for its record, with the word's
// first bytes (whole characters only).
const char* too_long_text(const char* word, size_t length) {
    char shown[41];
    const size_t taken = length < sizeof shown - 1 ? length : sizeof shown - 1;
    for (size_t i = 0; i < taken; ++i) shown[i] = word[i];
    shown[taken] = 0;
    cut_utf8(shown, sizeof shown);
    return format_message("コマンドラインの引数が長すぎます(%s)", shown);
}

// What the last game-file word, and the last data root, refused as too
// long were told with; empty when the one named last was taken. The entry
// ends on them: the game never starts on another file or other data.
char g_refused_game_file[oz_buffer_size] = {};
char g_refused_root[oz_buffer_size] = {};

// Copies the word into a 256-byte text; a longer word is not taken (a cut
// name would name another file): false.
bool take_word(const char* word, size_t length, char* out) {
    if (length > 255) return false;
    for (size_t i = 0; i < length; ++i) out[i] = word[i];
    out[length] = 0;
    return true;
}

// A refusal of the game file's word or of the data root, which the entry
// ends on with its box, is reported (into a log, when one is open) once the
// line is read: a later word that is taken replaces it, and the refusal it
// replaced is reported then.
void replace_refusal(char* refusal, const char* text) {
    if (refusal[0]) report_error(kSource, __LINE__, refusal);
    string_copy(refusal, text, oz_buffer_size);
}
}  // namespace

ozResult ozRoot::parse_command_line(const char* line, char* game_file, char* l_text, char* r_text) {
    ozResult result = oz_unknown;
    g_refused_game_file[0] = 0;
    g_refused_root[0] = 0;
    const char* p = oz_text(line);
    while (*p) {
        if (is_blank(*p)) {
            // the run of blanks is skipped below
        } else if (*p == '-' || *p == '/') {
            const char letter = char(std::toupper(static_cast<unsigned char>(p[1])));
            size_t length = 0;
            const char* word = p[1] ? word_at(p + 2, &length) : p + 1;
            char text[256];
            if (length > 0 && (letter == 'L' || letter == 'P' || letter == 'R')) {
                const bool taken = take_word(word, length, text);
                if (!taken && letter != 'P') report_error(kSource, __LINE__, too_long_text(word, length));
                if (taken && letter == 'L') string_copy(l_text, text, 256);
                if (taken && letter == 'R') string_copy(r_text, text, 256);
                if (letter == 'P') {
                    // A root that does not fit the root's text is neither
                    // cut nor passed over for the one in use.
                    replace_refusal(g_refused_root, taken && set_public(text) ? "" : too_long_text(word, length));
                }
            }
        } else {
            size_t length = 0;
            const char* word = word_at(p, &length);
            const bool taken = take_word(word, length, game_file);
            if (taken) result = oz_ok;
            replace_refusal(g_refused_game_file, taken ? "" : too_long_text(word, length));
        }
        while (*p && !is_blank(*p)) ++p;
        while (is_blank(*p)) ++p;
    }
    // The refusal the entry ends on is said by its box; to the log (when
    // one is open) it is reported, but not also to the terminal. The other
    // that stands, if any, is reported as any report is.
    const char* shown = g_refused_root[0] ? g_refused_root : g_refused_game_file;
    for (const char* refusal : {g_refused_root, g_refused_game_file}) {
        if (!refusal[0]) continue;
        if (refusal == shown) {
            const ozEchoHold hold;
            report_error(kSource, __LINE__, refusal);
        } else {
            report_error(kSource, __LINE__, refusal);
        }
    }
    return result;
}

const char* exit_message(ozResult code, char* buffer, size_t size) {
    switch (code) {
    case oz_ok:
    case oz_holiday:
    case oz_phase_skipped: return nullptr;
    case oz_fail_draw_begin: return "描画処理の開始に失敗したため終了しました。";
    case oz_fail_draw_clear: return "描画処理のクリアーに失敗したため終了しました。";
    case oz_fail_draw_end: return "描画処理の終了に失敗したため終了しました。";
    case oz_fail_draw_reset: return "描画処理のリセットに失敗したため終了しました。";
    case 0xf5000001u: return "バックバッファ処理に失敗したため終了しました。";
    default:
        print_fields(buffer, size, "ゲーム中なんらかのエラー(%x)が発生しました", code);
        return buffer;
    }
}

int game_main(const char* command_line) {
    const char* line = command_line && *command_line ? command_line : "game.txt";
    if (line[0] == '@') {
        // A command that reported anything (a line that does not parse, a
        // file that could not be written) did not do its work: the exit
        // code says so.
        const int reports = report_count();
        ozMake maker;
        maker.make_command(line);
        return report_count() != reports ? 1 : 0;
    }
    char game_file[256] = {};
    char l_text[256] = {};
    char r_text[256] = {};
    g_root.parse_command_line(line, game_file, l_text, r_text);
    // The game file or the data root asked for cannot be named: the game
    // does not start on another one, and one box says why.
    const char* refused = g_refused_root[0] ? g_refused_root : g_refused_game_file;
    if (refused[0]) {
        ozSysDialog::current().message_box("Brenvolta", refused, ozSysDialog::Icon::stop);
        return 1;
    }

    ozResult final_code = oz_ok;
    {
        // The process is its one instance; no handle is 0.
        ozGame game(kInstance, 0, line, 1, game_file);
        final_code = game.is_broken() ? g_over().get() : game.play();
    }
    // A game that ends on an error ends with its box and with 1, so that a
    // launcher or a script can tell; a normal end shows none and gives 0.
    char buffer[oz_buffer_size];
    const char* text = exit_message(final_code, buffer, sizeof buffer);
    if (!text) return 0;
    ozSysDialog::current().message_box("Brenvolta", text, ozSysDialog::Icon::stop);
    return 1;
}
