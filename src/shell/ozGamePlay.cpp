// The game loop: one frame per pass, paced to 32 ms, with the status
// dispatch, and the start and end of missions.
#include <new>

#include "actors/ozActi.h"
#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "actors/ozSubj.h"
#include "audio/ozAudio.h"
#include "editor/ozEdit.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "graphics/ozEffect.h"
#include "graphics/ozVisi.h"
#include "shell/ozFunc.h"
#include "shell/ozGame.h"
#include "shell/ozGameInput.h"
#include "shell/ozMenu.h"
#include "shell/ozMission.h"

namespace {
const char kSource[] = "src\\ozGame";

// The argument of an option's effective choice; empty without one.
struct ozOptionText {
    explicit ozOptionText(const char* key) {
        cell = g_menu.find_cell(key, sizeof name, name, sizeof argument, argument);
    }
    ozMenuCell* cell = nullptr;
    char name[64] = {};
    char argument[oz_menu_argument_size] = {};
};

ozResult option_code(const char* key) { return result_from_name(ozOptionText(key).argument); }

int32_t option_number(const char* key) {
    int32_t n = 0;
    scan_fields(ozOptionText(key).argument, "%d", n);
    return n;
}

// The menu's options into the configuration object, in their order.
void copy_options() {
    ozControll& c = g_controll;
    c.difficulty = option_code("@difficulty");
    c.weapon_load_factor = c.difficulty == oz_time_attack ? 10000 : c.difficulty == oz_simulator ? 1 : 10;
    const ozOptionText radar("@radar_scoope_range");
    c.radar_cell = radar.cell;
    if (c.radar_cell) {
        float range = 0.0f;
        scan_fields(radar.argument, "%f", range);
        c.radar_range = range;
    }
    c.options.alarm = option_code("@alarm");
    c.options.audio = option_code("@audio");
    c.options.hat_switch = option_code("@hat_switch");
    c.response = option_number("@response");
    c.options.burst = option_code("@burst");
    c.options.sun = option_code("@sun");
    c.options.cloud = option_code("@cloud");
    c.options.flame = option_code("@flame");
    c.options.smoke = option_code("@smoke");
    c.options.trail = option_code("@trail");
    c.options.vertex_buffer = option_code("@vertex_buffer");
}

// The title and the argument of a menu selector's choice, cut to the sizes
// the mission setup takes.
void choice_of(const char* key, char* title, size_t title_size, char* argument, size_t argument_size) {
    g_menu.find_cell(key, title_size, title, argument_size, argument);
    cut_utf8(title, title_size);
    cut_utf8(argument, argument_size);
}
}  // namespace

void ozGame::trace(const char* text) {
    if (!g_registry.log.frame_logging()) return;
    char line[oz_buffer_size];
    print_fields(line, sizeof line, "%s(%d)", text, g_controll.frame_counter);
    log_located(kSource, __LINE__, line);
}

ozResult ozGame::play() {
    ozDraw* draw = g_registry.draw.get();
    ozInput* input = g_registry.input.get();
    trace("ozGame::play(),begin");
    if (oz_failed(g_over().get())) return oz_phase_skipped;
    if (!draw || !input) return oz_ng;

    draw->set_projection();
    draw->set_eye(g_controll.eye, g_controll.gaze, g_controll.upper);
    trace("ozGame::play(),menu_enter");
    ozResult last = g_menu.enter();
    if (last != oz_ok) return last;
    trace("ozGame::play(),loop");

    ozSysWindow& windows = ozSysWindow::current();
    ozFrameReport& report = frame_report;
    while (!oz_failed(g_over().get())) {
        report.count();
        if (g_registry.log.frame_logging()) g_registry.log.flush();

        ozSysMessage message;
        if (windows.peek(&message)) windows.dispatch(message);

        report.mark();
        last = input_exec(input);
        if (oz_failed(last)) {
            g_over().set(oz_quit);
            break;
        }
        report.add_input();

        if (!g_controll.minimised) {
            report.mark();
            last = trigger();
            if (oz_failed(last)) {
                g_over().set(oz_quit);
                break;
            }
            report.add_trigger();

            if (g_controll.pause_count() != 0) {
                report.mark();
                g_menu.track_cursor();
                report.add_exec();
                report.mark();
                // The answer is not looked at; the buffer only takes it.
                char scratch[oz_buffer_size];
                g_menu.on_input(scratch, sizeof scratch);
                report.add_judge();
            } else {
                report.mark();
                last = exec();
                if (oz_failed(last)) {
                    g_over().set(oz_quit);
                    break;
                }
                report.add_exec();
                report.mark();
                last = judge();
                if (oz_failed(last)) {
                    report_errorf(kSource, __LINE__, "処理を中断します(命中処理:%d)", int(last));
                    g_over().set(oz_quit);
                    break;
                }
                report.add_judge();
                g_controll.blink = uint32_t(g_controll.frame_counter) & 4u;
                ++g_controll.frame_counter;
            }

            const ozResult dispatched = dispatch();
            if (dispatched != oz_ok) {
                last = dispatched;
                break;
            }
        }

        report.mark();
        last = update();
        if (last == oz_phase_skipped) {
            log_located(kSource, __LINE__, "処理の中断");
        } else if (oz_failed(last)) {
            report_errorf(kSource, __LINE__, "予期しない中断(画面更新処理:%x)", unsigned(last));
            g_over().set(oz_quit);
        }
        report.add_update();

        g_controll.pace_frame();
    }

    trace("ozGame::play(),menu_leave");
    g_menu.leave();
    trace("ozGame::play(),end");
    return last;
}

ozResult ozGame::dispatch() {
    ozControll& c = g_controll;
    const ozResult code = c.over.get();
    const char* mission_name = mission_file.or_none();
    switch (code) {
    case oz_abort_check:
        g_menu.open_sub_menu(code, "MISSION ABORT?", 2, nullptr, "yes", 5, nullptr, "no");
        c.over.clear();
        g_audio.stop_all();
        break;
    case oz_engage_check:
        g_menu.open_sub_menu(code, "ENGAGE?", 7, mission_name, "yes", 14, nullptr, "no");
        c.over.clear();
        break;
    case oz_fail_check:
        // Also after a completion the player flew on from (CONTINUE): the
        // box tells the jet's loss, and its RETURN or RETRY set the mission
        // down still complete, with the time of its completion.
        g_menu.open_sub_menu(code, "MISSION FAILED", 9, nullptr, "RETURN", 7, mission_name, "RETRY");
        c.over.clear();
        break;
    case oz_finish_check: {
        // The completion is the player's once he is shown it: a request
        // that a dialog standing over it holds back takes no time yet (the
        // menu asks it again when that dialog closes).
        const bool shown = g_menu.takes(code);
        g_menu.open_sub_menu(code, "MISSION COMPLETE!!", 11, nullptr, "RETURN", 5, nullptr, "CONTINUE");
        c.over.clear();
        // A trigger may ask with no mission running.
        if (shown && mission) mission->completion_time = c.mission_time();
        break;
    }
    case oz_quit_check:
        g_menu.open_sub_menu(code, "GAME QUIT?", 13, nullptr, "yes", 14, nullptr, "no");
        c.over.clear();
        g_audio.stop_all();
        break;
    case oz_abort:
    case oz_fail:
    case oz_finish:
        c.start_loading_screen(" PLEASE WAIT JUST A MORMENT. ");
        end_mission();
        c.stop_loading_screen();
        break;
    case oz_config_input: {
        ozDraw* draw = g_registry.draw.get();
        ozInput* input = g_registry.input.get();
        const int32_t mode = g_func.current_mode();
        ozResult r = draw ? draw->before_input() : oz_ok;
        if (r != oz_ok) return r;
        const ozResult dialog = input_config(input);
        r = draw ? draw->after_input() : oz_ok;
        if (r != oz_ok) return r;
        g_func.mode(input, mode, true);
        if (dialog != oz_ok) return dialog;
        c.over.clear();
        break;
    }
    default: break;
    }
    return oz_ok;
}

ozResult ozGame::trigger() {
    if (oz_failed(g_over().get())) return oz_phase_skipped;
    if (!mission) return oz_ok;
    const ozResult r = mission->trigger();
    if (oz_failed(r)) {
        report_errorf(kSource, __LINE__, "トリガー処理で失敗(%x)しました", unsigned(r));
        return r;
    }
    return oz_ok;
}

ozResult ozGame::exec() {
    if (oz_failed(g_over().get())) return oz_phase_skipped;
    ozResult r = g_menu.track_cursor();
    if (oz_failed(r)) {
        report_errorf(kSource, __LINE__, "メニュー実行の失敗(%x)", unsigned(r));
        return r;
    }
    r = mission_exec ? mission_exec() : ozMission::exec();
    if (oz_failed(r)) {
        report_errorf(kSource, __LINE__, "ミッション実行の失敗(%x)", unsigned(r));
        return r;
    }
    if (mission) {
        // The mission's first frame has flown: a lost window or display
        // from now on ends an attempt, which writes its record.
        std::lock_guard<std::recursive_mutex> hold(saves_);
        mission_flies_ = true;
    }
    return r;
}

ozResult ozGame::judge() {
    if (mission) g_subject.judge();
    char argument[oz_buffer_size] = {};
    const int32_t answer = g_menu.on_input(argument, sizeof argument);
    if (answer == 6) {
        char name[128];
        char number[128];
        get_argument(argument, "dat", sizeof name, name);
        mission_file.reset();
        mission_file.set(name);
        if (get_argument(argument, "prf", sizeof number, number) == oz_ok) {
            int32_t n = 0;
            if (scan_fields(number, "%d", n) == 1) mission_number = n;
        }
        return oz_ok;
    }
    if (answer == 7) {
        g_controll.start_loading_screen(" MISSION STARTING... ");
        const ozResult r = start_mission();
        g_controll.stop_loading_screen();
        return r;
    }
    return oz_ok;
}

ozResult ozGame::start_mission() {
    if (mission) end_mission();
    const char* name = mission_file.or_none();
    copy_options();
    ozHandle handle(path.text(), name, "r");
    if (!handle.is_open()) {
        report_errorf(kSource, __LINE__, "ミッションのファイル(%s,%s)が開けません", path.text(), oz_text(name));
        return oz_unknown;
    }
    reset();
    mission = new (std::nothrow) ozMission();
    if (!mission) {
        report_error(kSource, __LINE__, "ミッションの作成に失敗しました");
        return oz_ng;
    }
    ozResult r = mission->load(handle, path.text());
    if (r != oz_ok) {
        report_error(kSource, __LINE__, "ミッションのロードに失敗しました");
        delete mission;
        mission = nullptr;
        return r;
    }
    char aircraft_title[64], aircraft_argument[128], detail_title[64], detail_argument[128];
    choice_of("@aircraft", aircraft_title, sizeof aircraft_title, aircraft_argument, sizeof aircraft_argument);
    choice_of("@detail", detail_title, sizeof detail_title, detail_argument, sizeof detail_argument);
    r = mission->setup(path.text(), aircraft_title, aircraft_argument, detail_title, detail_argument, arsenal,
                       result_file.or_none());
    if (r != oz_ok) {
        report_errorf(kSource, __LINE__, "ミッションのセットアップに失敗(%x)", unsigned(r));
        // A mission that never ran leaves the record of the last attempt
        // as it was (a damaged record never fails the set-up: the attempt
        // starts fresh instead).
        mission->setdown(nullptr);
        delete mission;
        mission = nullptr;
        return r;
    }
    handle.close();
    g_audio.stop_all();
    r = g_menu.leave();
    if (r != oz_ok) return r;
    frame_report.reset();
    return oz_ok;
}

ozResult ozGame::end_mission() {
    frame_report.print();
    g_audio.stop_all();
    g_controll.options.audio = oz_on;
    if (!mission) return oz_ok;
    set_mission_down();
    delete mission;
    mission = nullptr;
    check_initial();
    reset();
    g_menu.enter();
    return oz_ok;
}

void ozGame::set_mission_down() {
    {
        std::lock_guard<std::recursive_mutex> hold(saves_);
        const bool flown = mission_flies_;
        mission_flies_ = false;
        // Every end of a mission set up whole writes its record and its
        // write-back, also one that came before its first frame flew (a
        // close, or a signal, taken as the set-up ended). A lost window or
        // display ends the game where it stands, as the last saves do: a
        // mission that never flew leaves the record and the write-back as
        // the last attempt left them.
        if (flown || !ozSysWindow::current().loss_reason())
            write_attempt(g_over().get());
        else
            mission->record_attempt(nullptr, g_over().get());
    }
    mission->release();
}

void ozGame::write_attempt(ozResult end) {
    const char* result = result_file.or_none();
    if (!result && is_refused(result_file)) record_unsaved_ = true;
    if (result) {
        // A write-back that stopped part way is dropped: the last whole one
        // stays.
        ozSaveHandle file(path.text(), result);
        if (mission->save(file) == oz_ok)
            file.close();
        else
            file.abandon();
    }
    mission->record_attempt(result, end);
}

void ozGame::check_initial() {
    const struct {
        bool initial;
        const char* text;
    } managers[] = {
        {g_active.is_initial(), "activeが初期状態ではありません"},
        {g_arms.is_initial(), "armsが初期状態ではありません"},
        {g_edit.is_initial(), "editが初期状態ではありません"},
        {g_effect.is_initial(), "effectが初期状態ではありません"},
        {g_func.is_initial(), "funcが初期状態ではありません"},
        {g_hit.is_initial(), "hitが初期状態ではありません"},
        {g_subject.is_initial(), "subjectが初期状態ではありません"},
        {g_visible_material.is_initial(), "visibleが初期状態ではありません"},
    };
    for (const auto& manager : managers)
        if (!manager.initial) report_error(kSource, __LINE__, manager.text);
}

ozResult ozGame::update() {
    ozDraw* draw = g_registry.draw.get();
    ozInput* input = g_registry.input.get();
    if (!draw) return oz_ng;
    if (g_controll.minimised) {
        const ozResult restored = draw->try_restore();
        if (restored == oz_inactive) return oz_holiday;
        if (restored != oz_active) return restored;
    }
    ozResult r = draw->pre_update();
    if (r == oz_holiday)
        input_vacation(input);
    else if (r == oz_active)
        input_comeback(input);
    else if (r != oz_ok)
        return r;
    if (mission) g_subject.draw();
    g_menu.draw();
    r = draw->post_update();
    if (r == oz_ok) return oz_ok;
    if (r == oz_holiday) {
        input_lost(input);
        return oz_ok;
    }
    return r;
}
