// The menu manager: the main menu and the dialog over it, the menu font,
// the frame and the arrow, and the cursor of this frame, the one before and
// the one kept while a dialog is open.
#include <cmath>
#include <new>

#include "actors/ozActi.h"
#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "shell/ozFunc.h"
#include "shell/ozMenu.h"

namespace {
const char kSource[] = "src\\ozMenu";
// The gun's fire, the sound whose principal loops while the gun is held.
constexpr int32_t kFireOpen = 5;
// Half a second: the frames a dialog that comes in place of another, or
// unasked, stands before it takes a click. A player who was about to
// click "no" in "MISSION ABORT?" when "MISSION COMPLETE!!" took its place
// clicks in its first frames where "CONTINUE" now stands; a click after
// them is an answer to what he sees.
constexpr int32_t kSettleFrames = 16;

// The dialogs that come without the player asking: the completion and the
// failure that the mission's triggers ask for.
bool comes_unasked(ozResult status) {
    return status == oz_finish_check || status == oz_fail_check;
}

void post(ozResult code) { g_over().set(code); }

void empty(char* text, size_t size) {
    if (text && size) text[0] = 0;
}

// A result whole, kept within the int range (NaN is 0).
int32_t whole(double value) {
    const double t = std::trunc(value);
    if (!(t == t)) return 0;
    if (t >= 2147483647.0) return INT32_MAX;
    if (t <= -2147483648.0) return INT32_MIN;
    return int32_t(t);
}
}  // namespace

ozMenuMaterial::ozMenuMaterial() : ozClass(ozk_menu_material) {
    log_located(kSource, __LINE__, "menu start");
    reset_cursors();
}

ozMenuMaterial::~ozMenuMaterial() {
    release();
    log_located(kSource, __LINE__, "menu end");
}

void ozMenuMaterial::reset_cursors() {
    cursor_.reset();
    previous_ = cursor_;
    kept_ = cursor_;
}

ozResult ozMenuMaterial::load(const char* directory, ozHandle& handle, const char* select_name) {
    loaded_ = false;
    set_up_ = false;
    const ozResult r = menu_.load(directory, handle, &stencil_, frame_.texture, arrow_.texture);
    if (r != oz_ok) return r;
    // A menu that lacks lines, cells or its font is shown as far as it goes
    // but never decides what the select file keeps.
    bool complete = true;
    if (!handle.read_whole()) {
        report_errorf(kSource, __LINE__, "メニュー・ファイル(%s)を最後まで読めませんでした", handle.text());
        complete = false;
    }
    if (menu_.cells.count() < 1) {
        report_errorf(kSource, __LINE__, "メニュー・ファイル(%s)にメニューがありません", handle.text());
        complete = false;
    }
    if (!stencil_ || !stencil_->is_loaded()) {
        report_errorf(kSource, __LINE__, "メニュー・ファイル(%s)のステンシルを読めません", handle.text());
        complete = false;
    }
    const ozResult restored = menu_.restore_record(select_name);
    loaded_ = complete && restored == oz_ok;
    return restored;
}

bool ozMenuMaterial::can_show() const {
    return stencil_ && stencil_->is_loaded() && menu_.cells.count() > 0;
}

ozResult ozMenuMaterial::setup() {
    const ozResult r = menu_.setup(stencil_);
    set_up_ = r == oz_ok;
    return r;
}

ozResult ozMenuMaterial::enter() {
    ozInput* input = g_registry.input.get();
    if (!input) {
        report_error(kSource, __LINE__, "inputがNULL");
        return oz_ng;
    }
    input->set_pseudo(kept_.x, kept_.y, kept_.z);
    previous_ = kept_;
    // What was kept behind a dialog belonged to the mission that ended.
    forget_held();
    arrow_.enter();
    const ozResult r = menu_.enter(stencil_);
    g_func.mode(input, 0, false);
    return r;
}

ozResult ozMenuMaterial::leave() {
    const ozResult dialog = dialog_ ? close_sub_menu() : oz_ok;
    forget_held();
    const ozResult main = menu_.leave();
    arrow_.leave();
    return oz_failed(main) ? main : dialog;
}

ozResult ozMenuMaterial::track_cursor() {
    ozInput* input = g_registry.input.get();
    if (!input) return oz_ok;
    input->get_pseudo(&cursor_);
    if (dialog_ && dialog_->is_complete()) {
        const ozIntegerXy& low = frame_.top_left;
        const ozIntegerXy& high = frame_.bottom_right;
        if (cursor_.x < low.x) cursor_.x = low.x;
        if (cursor_.x > high.x) cursor_.x = high.x;
        if (cursor_.y < low.y) cursor_.y = low.y;
        if (cursor_.y > high.y) cursor_.y = high.y;
    }
    input->set_pseudo(cursor_.x, cursor_.y, cursor_.z);
    return oz_ok;
}

int32_t ozMenuMaterial::on_input(char* buffer, size_t size) {
    int32_t answer = oz_menu_nothing;
    ++frames_;
    if (dialog_) {
        // While the dialog settles the cursor moves over it but its button
        // answers nothing; a press held on past the wait is still the
        // earlier one, as the previous cursor keeps it.
        ozInputPseudEssence seen = cursor_;
        if (settle_ > 0) {
            --settle_;
            seen.buttons[0] = 0;
        }
        answer = dialog_->on_input(stencil_, seen, previous_, buffer, size);
        switch (answer) {
        case oz_menu_abort:
            close_sub_menu();
            forget_held();
            post(oz_abort);
            break;
        case oz_menu_continue:
            close_sub_menu();
            g_active.restore_afterburner_sound();
            ask_held();
            break;
        case oz_menu_start:
            close_sub_menu();
            forget_held();
            post(oz_engage);
            break;
        case oz_menu_fail:
            close_sub_menu();
            forget_held();
            post(oz_fail);
            break;
        case oz_menu_finish:
            close_sub_menu();
            forget_held();
            post(oz_finish);
            break;
        case oz_menu_leave:
            close_sub_menu();
            forget_held();
            post(oz_quit);
            break;
        case oz_menu_return:
            close_sub_menu();
            ask_held();
            break;
        default: break;
        }
    } else {
        answer = menu_.on_input(stencil_, cursor_, previous_, buffer, size);
        if (answer == int32_t(oz_menu_engage)) post(oz_engage_check);
        if (answer == int32_t(oz_menu_quit)) post(oz_quit_check);
    }
    previous_ = cursor_;
    return answer;
}

ozResult ozMenuMaterial::open_sub_menu(ozResult status, const char* title, uint32_t code1, const char* argument1,
                                       const char* label1, uint32_t code2, const char* argument2,
                                       const char* label2) {
    const bool replacing = dialog_ != nullptr;
    if (dialog_) {
        // A higher status replaces the open dialog; an equal or lower one is
        // dropped.
        if (!takes(status)) {
            drop(status);
            return oz_ok;
        }
        dialog_->leave();
        if ((dialog_->priority & 4u) && !g_controll.release_pause())
            report_error(kSource, __LINE__, "過剰なフリーズ解除");
        delete dialog_;
        g_counters.menu_area.dec(int32_t(sizeof(ozSubMenu)));
        dialog_ = nullptr;
    } else if (menu_.is_entered()) {
        kept_ = previous_;
    }
    ozInput* input = g_registry.input.get();
    if (!input) {
        report_error(kSource, __LINE__, "inputがNULL");
        return oz_ng;
    }
    const ozControll& c = g_controll;
    input->set_pseudo(whole(double(c.draw_width) * 0.5), whole(double(c.draw_height) * 0.75),
                      whole((double(c.draw_far) - double(c.draw_near)) * 0.5));
    dialog_ = new (std::nothrow)
        ozSubMenu(stencil_, frame_, arrow_, status, title, code1, argument1, label1, code2, argument2, label2);
    if (!dialog_) return oz_ng;
    g_counters.menu_area.inc(int32_t(sizeof(ozSubMenu)));
    settle_ = replacing || comes_unasked(status) ? kSettleFrames : 0;
    if (held_ == status) held_ = 0;
    dialog_code_ = status;
    string_copy(dialog_title_, oz_text(title), sizeof dialog_title_);
    cut_utf8(dialog_title_, sizeof dialog_title_);
    ozResult r = dialog_->setup(stencil_);
    if (!oz_failed(r)) r = dialog_->enter(stencil_);
    if (status & 4u) g_controll.pause();
    return oz_failed(r) ? r : oz_ok;
}

bool ozMenuMaterial::takes(ozResult status) const {
    return !dialog_ || int32_t(status) > int32_t(dialog_->priority);
}

void ozMenuMaterial::drop(ozResult status) {
    if (status == dialog_->priority) return;
    if (comes_unasked(status) && int32_t(status) > int32_t(held_)) held_ = status;
    // Asked again within the wait, it is the same request (a key held, a
    // trigger that fires every frame), which must not keep the dialog from
    // ever being answered.
    const bool again = status == dropped_ && frames_ - dropped_frame_ <= kSettleFrames;
    if (!again) settle_ = kSettleFrames;
    dropped_ = status;
    dropped_frame_ = frames_;
}

void ozMenuMaterial::ask_held() {
    const ozResult held = held_;
    held_ = 0;
    if (!held) return;
    const ozResult standing = g_over().get();
    if (!oz_failed(standing) && int32_t(held) > int32_t(standing)) post(held);
}

void ozMenuMaterial::forget_held() {
    held_ = 0;
}

ozResult ozMenuMaterial::close_sub_menu() {
    if (!dialog_) return oz_unknown;
    if ((dialog_->priority & 4u) && !g_controll.release_pause()) report_error(kSource, __LINE__, "過剰なフリーズ解除");
    dialog_->leave();
    dialog_->cells.release();
    delete dialog_;
    g_counters.menu_area.dec(int32_t(sizeof(ozSubMenu)));
    dialog_ = nullptr;
    // The press that answered the dialog was the dialog's: the cells that
    // click (the gun, the missile and the auxiliary switch) are let go, so
    // that a button or key still held as the flight goes on fires nothing
    // until it is pressed again. The player's switches, which took the
    // press while the mission stood still, start afresh: they see no
    // release either (a gun fires once more as it is let go), so the loop
    // of the gun's fire, which that release would end, ends here.
    g_audio.stop_sounds(kFireOpen);
    ozFunctionFlight& flight = g_func.flight;
    for (ozActuator* cell : {&flight.gun, &flight.missile, &flight.auxiliary}) cell->reset();
    if (ozActive* player = g_registry.player.get())
        for (ozSwitch* trigger : {&player->gun_switch, &player->missile_switch, &player->first_switch}) trigger->reset();
    ozInput* input = g_registry.input.get();
    if (!input) {
        report_error(kSource, __LINE__, "inputがNULL");
        return oz_ng;
    }
    input->set_pseudo(kept_.x, kept_.y, kept_.z);
    previous_ = kept_;
    return oz_ok;
}

ozResult ozMenuMaterial::draw() {
    bool drawn = false;
    menu_.set_render_kind(oz_render_bright);
    // A menu without cells has nothing to draw (and may have no font).
    if (menu_.is_entered() && menu_.cells.count() > 0) {
        menu_.update(stencil_);
        drawn = true;
    }
    menu_.set_render_kind(0x40000005u);
    if (dialog_) {
        dialog_->draw(stencil_);
        drawn = true;
    }
    if (drawn) arrow_.draw(cursor_.x, cursor_.y);
    return oz_ok;
}

ozMenuCell* ozMenuMaterial::find_cell(const char* key, size_t name_size, char* name_out, size_t argument_size,
                                      char* argument_out) {
    return menu_.cells.find_selection(key, menu_.level, name_size, name_out, argument_size, argument_out);
}

ozMenuCell* ozMenuMaterial::neighbour_option(ozMenuCell* current, int step, size_t name_size, char* name_out,
                                             size_t argument_size, char* argument_out) {
    empty(name_out, name_size);
    empty(argument_out, argument_size);
    ozMenuArray& cells = menu_.cells;
    const int32_t at = cells.index_of(current);
    if (at < 0) return nullptr;
    ozMenuCell* option = cells.at(at + step);
    if (!option || option->depth != current->depth) return nullptr;
    if (ozMenuCell* selector = cells.preceding(at + step, oz_menu_selector)) selector->selected = option;
    if (name_out && name_size) string_copy(name_out, option->name_text(), name_size);
    if (argument_out && argument_size) string_copy(argument_out, option->argument, argument_size);
    return option;
}

ozMenuCell* ozMenuMaterial::next_option(ozMenuCell* current, size_t name_size, char* name_out,
                                        size_t argument_size, char* argument_out) {
    return neighbour_option(current, 1, name_size, name_out, argument_size, argument_out);
}

ozMenuCell* ozMenuMaterial::previous_option(ozMenuCell* current, size_t name_size, char* name_out,
                                            size_t argument_size, char* argument_out) {
    return neighbour_option(current, -1, name_size, name_out, argument_size, argument_out);
}

void ozMenuMaterial::difficulty(int32_t time) { menu_.update_progress(time); }

float ozMenuMaterial::air_superiority(ozResult end) { return menu_.air_superiority(end); }

ozResult ozMenuMaterial::save_record(const char* name) {
    if (!name || !name[0]) return oz_ok;
    if (!is_complete()) {
        log_located(kSource, __LINE__, format_message("選択ファイル(%s)は書き換えません(メニューが未完了)", name));
        return oz_ok;
    }
    return menu_.seva_record(name);
}

ozResult ozMenuMaterial::save(const char* directory, ozHandle& handle, const char* select_name) {
    (void)directory;
    const ozResult r = save_record(select_name);
    if (r != oz_ok) return r;
    return menu_.save(handle, stencil_, frame_.texture, arrow_.texture);
}

void ozMenuMaterial::release_menu() {
    if (menu_.is_entered()) menu_.leave();
    menu_.cells.release();
}

void ozMenuMaterial::release() {
    if (dialog_) {
        dialog_->drop();
        delete dialog_;
        g_counters.menu_area.dec(int32_t(sizeof(ozSubMenu)));
        dialog_ = nullptr;
    }
    menu_.drop();
    menu_.reset();
    while (arrow_.enter_count() > 0) arrow_.leave();
    frame_.leave();
    if (stencil_) {
        delete stencil_;
        g_counters.menu_area.dec(int32_t(sizeof(ozStencil)));
        stencil_ = nullptr;
    }
    reset_cursors();
    loaded_ = false;
    set_up_ = false;
    dialog_code_ = 0;
    dialog_title_[0] = 0;
    settle_ = 0;
    held_ = 0;
    dropped_ = 0;
}
