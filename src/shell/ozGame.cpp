// The game object's life: the game file, the devices, and their end.
#include "shell/ozGame.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <optional>

#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "maker/ozMake.h"
#include "platform/ozSysDialog.h"
#include "platform/ozSysFile.h"
#include "platform/ozSysWindow.h"
#include "shell/ozGameInput.h"
#include "shell/ozMenu.h"
#include "shell/ozMission.h"

namespace {
const char kSource[] = "src\\ozGame";
// The game whose saves last_saves writes.
std::atomic<ozGame*> g_game{nullptr};
const char kCaption[] = "Brenvolta";
// The longest name a name record holds.
constexpr int kLongestName = 63;

// The name records of the files the game writes, in one order.
struct ozWrittenNames {
    explicit ozWrittenNames(ozGame& game) {
        ozControll& c = g_controll;
        ozNameRecord* all[] = {&game.select_file, &game.result_file, &c.full_log,      &c.game_log,
                               &c.mission_log,    &c.frame_log,      &c.input_log_name};
        for (size_t i = 0; i < count; ++i) records[i] = all[i];
    }
    static constexpr size_t count = 7;
    ozNameRecord* records[count];
};

// The record's keyword with its colon ("select_filename:").
void keyword_of(ozNameRecord& record, char* out, size_t size) {
    string_copy(out, record.format(0), size);
    for (size_t i = 0; out[i]; ++i) {
        if (out[i] == ':') {
            out[i + 1] = 0;
            break;
        }
    }
}
}  // namespace

// ---- frame report ----

void ozFrameReport::reset() {
    input_ = trigger_ = exec_ = judge_ = update_ = 0;
    mark_ = 0;
    count_ = 0;
    mark();
}

void ozFrameReport::mark() { mark_ = ozControll::now_ms(); }

void ozFrameReport::add(int32_t& total) {
    const uint32_t now = ozControll::now_ms();
    total = int32_t(uint32_t(total) + (now - mark_));
    mark_ = now;
}

void ozFrameReport::print() {
    // A report of no frames shows zeros.
    const int32_t n = count_ > 0 ? count_ : 1;
    char line[oz_buffer_size];
    print_fields(line, sizeof line, "input=%d,trigger=%d,exec=%d,judge=%d,update=%d,count=%d", input_ / n,
                 trigger_ / n, exec_ / n, judge_ / n, update_ / n, count_);
    log_located(kSource, __LINE__, line);
    mark();
}

// ---- construction ----

ozGame::ozGame(ozSysHandle instance, ozSysHandle previous, const char* command_line, int show,
               const char* game_file)
    : ozClass(ozk_game) {
    (void)command_line;
    (void)show;
    g_game.store(this);
    ozSysWindow::set_last_saves(&ozGame::last_saves);
    clear();
    g_controll.start_loading_screen(" GAME LOADING... ");
    const ozResult r = setup(instance, previous, game_file);
    g_over().set(r);
    g_controll.stop_loading_screen();
}

bool ozGame::is_broken() const { return is_global_failure(); }

ozResult ozGame::setup(ozSysHandle instance, ozSysHandle previous, const char* game_file) {
    // A game file that does not open is told by the box below: the handle's
    // report of it goes to no log, and not to the terminal either.
    std::optional<ozEchoHold> hold(std::in_place);
    ozHandle handle("", game_file, "r");
    hold.reset();
    if (!handle.is_open()) {
        ozSysDialog::current().message_box(
            kCaption, format_message("データファイル(%s)を開けませんでした", oz_text(game_file)),
            ozSysDialog::Icon::stop);
        set_global_failure();
        return oz_ng;
    }
    open_logs(handle);
    log_located(kSource, __LINE__, "game start");
    clear();

    ozResult r = load(&handle);
    report_refused_names(game_file);
    if (r != oz_ok) {
        alert(format_message("データファイル(%s)のロード失敗", oz_text(game_file)));
        set_global_failure();
        return r;
    }
    handle.close();

    if (create_menu() != oz_ok) {
        alert("ゲームのセットアップに失敗しました");
        no_menu(game_file);
        return oz_ng;
    }
    // A game file whose menu has no cells or no font (no menu file named, or
    // one that does not open or holds neither) would give a black screen
    // that nothing can leave: the game ends on its box instead.
    if (!g_menu.can_show()) {
        no_menu(game_file);
        return oz_ng;
    }

    ozDraw* draw = new (std::nothrow) ozDraw(instance, previous, &ozGame::window_proc);
    if (draw) g_registry.draw.set(draw);
    if (!draw || !draw->window() || is_global_failure()) {
        report_error(kSource, __LINE__, "描画の生成失敗");
        set_global_failure();
        return oz_ng;
    }

    {
        ozHandle input(path.text(), input_file.or_none(), "r");
        r = input_create(input);
        if (r != oz_ok || is_global_failure()) {
            report_error(kSource, __LINE__, "入力の生成失敗");
            set_global_failure();
            return oz_ng;
        }
    }

    audio = new (std::nothrow) ozAudio(path.text(), audio_file.or_none());
    r = audio ? g_audio.setup(audio) : oz_ng;
    if (r != oz_ok) {
        report_errorf(kSource, __LINE__, "audioファイル(%s, %s)の書式異常", path.text(), audio_file.text());
        set_global_failure();
        return r;
    }
    return is_global_failure() ? oz_ng : oz_ok;
}

void ozGame::no_menu(const char* game_file) {
    char text[oz_buffer_size];
    string_copy(text, format_message("データファイル(%s)のメニューを表示できません", oz_text(game_file)), sizeof text);
    log_located(kSource, __LINE__, text);
    ozSysDialog::current().message_box(kCaption, text, ozSysDialog::Icon::stop);
    set_global_failure();
}

namespace {
// The five log records of the game file, in their order.
struct ozLogRecords {
    ozLogRecords() {
        ozControll& c = g_controll;
        records[0] = &c.full_log;
        records[1] = &c.game_log;
        records[2] = &c.mission_log;
        records[3] = &c.frame_log;
        records[4] = &c.input_log_name;
    }
    // The record whose keyword the line has, or null.
    ozStoreable* matching(const char* line) const {
        for (ozStoreable* record : records)
            if (record->match(line) == oz_ok) return record;
        return nullptr;
    }
    ozStoreable* records[5];
};
}  // namespace

void ozGame::open_logs(ozHandle& handle) {
    const ozLogRecords logs;
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        ozStoreable* record = logs.matching(line);
        if (record && record->try_scan(line) != oz_ok) note_refused_name(line, false);
    }
    handle.rewind();
    ozControll& c = g_controll;
    // A game log that does not open is reported by the router, and the game
    // goes on without it.
    g_registry.log.setup(c.input_log_name.or_none(), c.frame_log.or_none(), c.mission_log.or_none(),
                         c.game_log.or_none(), c.full_log.or_none());
    // The input layer opens its own log, by the name the router kept (a
    // name that could leave the game's folder is not kept).
    string_copy(c.input_log, oz_text(g_registry.log.input_name()), sizeof c.input_log);
    logs_open_ = true;
}

ozResult ozGame::load(ozHandle* handle) {
    if (!handle || !handle->is_open()) {
        report_error(kSource, __LINE__, "ゲームのロードの失敗");
        return oz_unknown;
    }
    ozControll& c = g_controll;
    const ozLogRecords logs;
    ozMakeFilename make_file;
    // Every line goes to the first of these that takes it.
    ozStoreable* const records[] = {
        &path, &make_file, &menu_file_, &audio_file, &input_file, &arsenal_file, &select_file, &result_file,
        &c.full_log, &c.game_log, &c.mission_log, &c.frame_log, &c.input_log_name,
        &c.focus_factor, &c.zoom, &c.eye, &c.gaze, &c.upper,
        &c.window_x, &c.window_y, &c.texture_limit, &c.draw_width, &c.draw_height,
        &c.draw_busy, &c.draw_far, &c.draw_near, &c.draw_angle, &c.draw_stature, &c.draw_scale,
        &g_flag_develop,
    };
    handle->watch_long_lines(
        [](void* game, const char* head) { static_cast<ozGame*>(game)->note_refused_name(head, true); }, this);
    while (handle->read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        // Lines open_logs has read once already.
        if (logs_open_ && logs.matching(line)) continue;
        ozStoreable* taker = nullptr;
        for (ozStoreable* record : records) {
            if (record->try_scan(line) == oz_ok) {
                taker = record;
                break;
            }
        }
        if (!taker) note_refused_name(line, false);
        if (taker == &make_file) {
            // Each line runs its own script, at once.
            make_file.make_script(path.text());
            make_file.reset();
        } else if (taker == &arsenal_file) {
            ozHandle file(path.text(), arsenal_file.text(), "r");
            const ozResult r = file.is_open() ? arsenal.load(file) : oz_unknown;
            if (r != oz_ok) {
                report_errorf(kSource, __LINE__, "arsenal_file(%s)のloadに失敗しました", arsenal_file.text());
                return oz_ng;
            }
        }
    }
    if (menu_file_.is_set()) {
        ozHandle menu(path.text(), menu_file_.text(), "r");
        if (menu.is_open()) {
            const ozResult r = g_menu.load(path.text(), menu, select_file.or_none());
            if (r != oz_ok) return r;
        } else {
            report_errorf(kSource, __LINE__, "メニュー・ファイル(%s,%s)を開けません", path.text(), menu_file_.text());
        }
    }
    return oz_ok;
}

void ozGame::note_refused_name(const char* line, bool whole_line_skipped) {
    const ozWrittenNames names(*this);
    for (size_t i = 0; i < names.count; ++i) {
        ozNameRecord& record = *names.records[i];
        if (record.match(line) != oz_ok) continue;
        // The word the record would have taken, in full.
        char word[oz_line_size];
        const bool too_long = whole_line_skipped ||
                              (scan_fields(line, record.format(0), word) == 1 && string_length(word) > kLongestName);
        if (too_long) refused_names_ |= 1u << i;
    }
}

bool ozGame::is_refused(const ozNameRecord& record) {
    if (record.is_set()) return false;
    const ozWrittenNames names(*this);
    for (size_t i = 0; i < names.count; ++i)
        if (names.records[i] == &record) return (refused_names_ & (1u << i)) != 0;
    return false;
}

void ozGame::report_refused_names(const char* game_file) {
    const ozWrittenNames names(*this);
    for (size_t i = 0; i < names.count; ++i) {
        ozNameRecord& record = *names.records[i];
        if (record.is_set() || !(refused_names_ & (1u << i))) continue;
        char keyword[oz_line_size];
        keyword_of(record, keyword, sizeof keyword);
        report_errorf(kSource, __LINE__,
                      "データファイル(%s)の%sの名前が長すぎるため、そのファイルには書き込みません(最大%d文字)",
                      oz_text(game_file), keyword, kLongestName);
    }
}

void ozGame::report_unsaved() {
    char keywords[oz_line_size] = {};
    if (is_refused(select_file)) keyword_of(select_file, keywords, sizeof keywords);
    if (record_unsaved_) {
        char keyword[oz_line_size];
        keyword_of(result_file, keyword, sizeof keyword);
        if (keywords[0]) string_append(keywords, " ", sizeof keywords);
        string_append(keywords, keyword, sizeof keywords);
    }
    if (keywords[0])
        report_errorf(kSource, __LINE__, "名前が長すぎて受け付けられなかったため、%sのファイルを保存していません",
                      keywords);
}

ozResult ozGame::create_menu() {
    ozControll& c = g_controll;
    const ozResult r = g_menu.setup();
    if (r != oz_ok) {
        report_error(kSource, __LINE__, "メニューの生成に失敗しました");
        return r;
    }
    c.set_overlay_square(c.draw_width, c.draw_height);
    return oz_ok;
}

ozResult ozGame::save(ozHandle& handle) {
    ozControll& c = g_controll;
    ozResult r = path.save(handle);
    if (r == oz_ok) r = g_menu.save(path.text(), handle, select_file.or_none());
    for (ozNameRecord* name : {&input_file, &audio_file, &arsenal_file}) {
        if (r == oz_ok) r = name->save(handle);
    }
    if (r == oz_ok && arsenal_file.is_set()) {
        ozSaveHandle file(path.text(), arsenal_file.text());
        ozResult written = file.is_open() ? arsenal.save(file) : oz_ng;
        const ozResult closed = file.close();
        if (written == oz_ok) written = closed;
        if (written != oz_ok) r = oz_ng;
    }
    const ozWrittenNames written(*this);
    for (ozNameRecord* name : written.records) {
        if (r == oz_ok) r = name->save(handle);
    }
    for (ozXyzRecord* v : {&c.focus_factor}) {
        if (r == oz_ok) r = v->save(handle);
    }
    if (r == oz_ok) r = c.zoom.save(handle);
    for (ozXyzRecord* v : {&c.eye, &c.gaze, &c.upper}) {
        if (r == oz_ok) r = v->save(handle);
    }
    for (ozIntRecord* v : {&c.window_x, &c.window_y, &c.texture_limit, &c.draw_width, &c.draw_height}) {
        if (r == oz_ok) r = v->save(handle);
    }
    if (r == oz_ok) r = c.draw_busy.save(handle);
    for (ozFloatRecord* v : {&c.draw_far, &c.draw_near, &c.draw_angle, &c.draw_stature, &c.draw_scale}) {
        if (r == oz_ok) r = v->save(handle);
    }
    if (r == oz_ok) r = g_flag_develop.save(handle);
    return r;
}

// ---- destruction ----

ozGame::~ozGame() {
    finish();
    save_select();
    report_unsaved();
    destroy_devices();
    // The game's window, or its display, lost from outside ended the game:
    // the game log says so, as the terminal did.
    if (const char* reason = ozSysWindow::current().loss_reason()) log_located(kSource, __LINE__, reason);
    log_located(kSource, __LINE__, "game end");
    ozSysWindow::set_last_saves(nullptr);
    g_game.store(nullptr);
}

int ozGame::last_saves() {
    ozGame* const game = g_game.load();
    if (!game) return 0;
    {
        std::lock_guard<std::recursive_mutex> hold(game->saves_);
        // A mission still being set up, or set up but not yet flown, or
        // already set down, has no attempt to record. The loss ends the
        // game as a close does: the attempt ends on "@quit" (a fatal error
        // already stored stays).
        if (game->mission_flies_ && game->mission) {
            game->mission_flies_ = false;
            ozOver end = g_over();
            game->write_attempt(end.set(oz_quit).get());
        }
        game->save_select();
    }
    // The game log ends on the reason, as at the end of the quit path. The
    // log stream is the main thread's: from another thread the lines are
    // added to the file without it.
    if (std::this_thread::get_id() == game->main_thread_) g_registry.log.flush();
    const char* log = g_registry.log.full_name() ? g_registry.log.full_name() : g_registry.log.game_name();
    if (log) {
        // As the log router opens it: never through a link, onto a pipe or
        // through a second name.
        if (auto file = ozSysFile::open_log(log, true)) {
            const char* reason = ozSysWindow::current().loss_reason();
            char line[oz_buffer_size];
            if (reason) {
                std::snprintf(line, sizeof line, "#[ozGame:%d]%s\n", __LINE__, reason);
                file->write_text(line);
            }
            std::snprintf(line, sizeof line, "#[ozGame:%d]game end\n", __LINE__);
            file->write_text(line);
            file->close();
        } else if (!g_registry.log.refusal_told(log)) {
            // Said as the router says a log that does not open, once for
            // each log; with the display gone, on stderr alone.
            char line[oz_buffer_size];
            std::snprintf(line, sizeof line, "#[ozGame:%d]ログファイル(%s)を開けません\n", __LINE__, log);
            std::fputs(line, stderr);
        }
    }
    // A start that failed ends with 1, as the entry ends it.
    return is_global_failure() ? 1 : 0;
}

void ozGame::finish() {
    if (mission) {
        frame_report.print();
        g_audio.stop_all();
        set_mission_down();
    }
    g_menu.release_menu();
}

void ozGame::save_select() {
    std::lock_guard<std::recursive_mutex> hold(saves_);
    if (saved_) return;
    saved_ = true;
    g_menu.save_record(select_file.or_none());
}

void ozGame::destroy_devices() {
    if (audio) {
        g_audio.forget(audio);
        delete audio;
        audio = nullptr;
    }
    delete mission;
    mission = nullptr;
    g_menu.release();
    if (g_registry.input.is_set()) input_delete();
    if (g_registry.draw.is_set()) {
        delete g_registry.draw.get();
        g_registry.draw.clear();
    }
    clear();
}

void ozGame::clear() {
    reset();
    mission_number = 0;
    audio = nullptr;
}

void ozGame::reset() {
    ozControll& c = g_controll;
    c.over.clear();
    c.resume();
    c.frame_counter = 0;
    c.orbit_counter = 0;
    c.reset_clock(0);
    std::lock_guard<std::recursive_mutex> hold(saves_);
    mission_flies_ = false;
    mission = nullptr;
}
