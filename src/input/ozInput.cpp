// The input implementation (construction, the per-frame step, binding,
// activation), the pseudo cursor and the facade.
#include "input/ozInput.h"

#include <cmath>
#include <new>

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozInput";

int32_t depth_of_drawing() {
    // The subtraction is done in double so that the range can be tested before the cast: NaN or a
    // depth outside int32_t gives 0, since converting it would be undefined.
    const double depth = double(g_controll.draw_far) - double(g_controll.draw_near);
    if (std::isnan(depth) || depth <= double(INT32_MIN) || depth >= double(INT32_MAX)) return 0;
    return int32_t(depth);
}

int32_t clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// The cell's value times the factor, cut toward zero: with the factor 5.0 a cell at 1.0 gives 5,
// at -0.5 gives -2 and at 0.1 gives 0, so a slight deflection does not move the cursor at all.
int32_t step_of(const ozActuator* cell, float factor) {
    if (!cell) return 0;
    const double step = double(cell->value()) * double(factor);
    if (std::isnan(step) || step <= double(INT32_MIN) || step >= double(INT32_MAX)) return 0;
    return int32_t(step);
}
}  // namespace

// ---- the pseudo cursor ----

void ozInputPseudEssence::reset() {
    x = g_controll.draw_width / 2;
    y = g_controll.draw_height / 2;
    // z counts from 0, not from draw_near: near 10 and far 110 give a depth of 100 and a start at
    // 50.
    z = depth_of_drawing() / 2;
    for (uint32_t& word : buttons) word = 0;
}

ozInputPseud::ozInputPseud() : ozClass(ozk_input_pseud) {
    cursor.reset();
    reset_bounds();
}

// Takes the drawing size as it stands now, so it has to be called again when that size changes.
// The cursor is not moved; one left outside smaller bounds is pulled in by the next get. The
// maxima are inclusive: a width of 640 allows x = 640.
void ozInputPseud::reset_bounds() {
    minimum[0] = minimum[1] = minimum[2] = 0;
    maximum[0] = g_controll.draw_width;
    maximum[1] = g_controll.draw_height;
    maximum[2] = depth_of_drawing();
}

void ozInputPseud::set(int32_t x, int32_t y, int32_t z) {
    cursor.x = clamp(x, minimum[0], maximum[0]);
    cursor.y = clamp(y, minimum[1], maximum[1]);
    cursor.z = clamp(z, minimum[2], maximum[2]);
}

// The limits are applied here and not in accumulate, and the clamped position is stored back, so
// an overshoot is forgotten once it has been read.
void ozInputPseud::get(ozInputPseudEssence* out) {
    cursor.x = clamp(cursor.x, minimum[0], maximum[0]);
    cursor.y = clamp(cursor.y, minimum[1], maximum[1]);
    cursor.z = clamp(cursor.z, minimum[2], maximum[2]);
    if (out) *out = cursor;
    // Reading consumes the buttons, even with a null record: a press is handed out once, to the
    // first caller of get.
    for (uint32_t& word : cursor.buttons) word = 0;
}

// The cells are borrowed and read in every accumulate, so they must stay alive until others are
// bound. Cells 0 to 2 move the cursor, cells 3 to 5 are its buttons.
void ozInputPseud::bind(ozActuator* x, ozActuator* y, ozActuator* z, ozActuator* b0, ozActuator* b1, ozActuator* b2) {
    cells[0] = x;
    cells[1] = y;
    cells[2] = z;
    cells[3] = b0;
    cells[4] = b1;
    cells[5] = b2;
}

void ozInputPseud::accumulate() {
    // Cells not bound yet count as at rest.
    const float f = factor.get();
    // Added as unsigned because the position is not clamped between two calls of get: a sum past
    // the int32_t range wraps instead of being a signed overflow.
    cursor.x = int32_t(uint32_t(cursor.x) + uint32_t(step_of(cells[0], f)));
    cursor.y = int32_t(uint32_t(cursor.y) + uint32_t(step_of(cells[1], f)));
    cursor.z = int32_t(uint32_t(cursor.z) + uint32_t(step_of(cells[2], f)));
    // The bit is only ever set here, so a press that came and went between two calls of get is
    // still seen by the second.
    for (int k = 0; k < 3; ++k)
        if (cells[3 + k] && cells[3 + k]->is_nonzero()) cursor.buttons[k] |= 1u;
}

// ---- the implementation ----

ozInputLocal::ozInputLocal(ozHandle* file) : ozClass(ozk_input_local) {
    // When the program is already ending, neither the file nor a device is touched. The object
    // still counts as constructed, so its destructor runs later all the same.
    if (over_code() != 0) {
        report_error(kSource, __LINE__, "異常を検知したため中止");
        set_global_failure();
        built_ = oz_ng;
        return;
    }
    log_located(kSource, __LINE__, "input start");
    // A damaged input file is reported line by line and loses only what
    // it damaged: the devices are still set up with what it gave.
    loaded_ = load(file);
    // The devices must be enumerated before they can be acquired, and the receptors are centred
    // last. A result other than oz_ok skips the steps after it.
    ozResult r = enumerate();
    if (r == oz_ok) r = total_activate("constract");
    if (r == oz_ok) {
        for (ozJoystick* tap = first(); tap && r == oz_ok; tap = next_of(tap)) {
            for (int32_t code = 0; code < oz_input_codes; ++code) {
                r = tap->receptor(code)->centre_assign();
                if (oz_failed(r)) break;
            }
        }
    }
    // A constructor has no result to return, so the failure is posted for the whole program and
    // kept in built_.
    if (r != oz_ok) {
        post_over(r);
        set_global_failure();
        built_ = r;
    }
}

ozInputLocal::~ozInputLocal() {
    // Devices are given up before release_all lets go of them.
    total_inactivate("destract");
    release_all();
    log_located(kSource, __LINE__, "input end");
}

ozResult ozInputLocal::load(ozHandle* handle) {
    // Without an open file the built-in defaults stay, and this counts as success.
    if (!handle || !handle->is_open()) return oz_ok;
    // One shared buffer: each read replaces the text behind this pointer, so it is fetched only
    // once.
    const char* line = ozHandle::line_buffer();
    ozResult met = oz_ok;
    const auto failed = [&](ozResult r) {
        // The first failure is the one returned; a result that is not oz_ok but no failure code
        // either is turned into oz_ng.
        if (met == oz_ok) met = oz_failed(r) ? r : oz_ng;
    };
    // The list that has just read its count, whose count the element
    // lines after it go past; none once a record's line comes.
    const ozArray<ozAssign>* filled = nullptr;
    // Set when the buffer already holds a line nobody has used, so that the loop handles it
    // without reading over it.
    bool again = false;
    while (again || handle->read() == oz_ok) {
        again = false;
        ozResult r = pseud.factor.try_scan_lines(*handle);
        if (r == oz_unknown) r = g_assign_material.range.try_scan_lines(*handle);
        if (r != oz_unknown) {
            if (oz_failed(r)) failed(r);
            filled = nullptr;
            continue;
        }
        ozArray<ozAssign>* list = nullptr;
        if (input_assigns.match(line) == oz_ok) list = &input_assigns;
        if (edit_assigns.match(line) == oz_ok) list = &edit_assigns;
        if (list) {
            r = list->scan(*handle);
            filled = r == oz_ok ? list : nullptr;
            if (r != oz_ok) {
                failed(r);
                // A list cut short by another record's line: the records
                // are offered that line next.
                again = is_record_line(line) && list->match(line) != oz_ok;
            }
            continue;
        }
        // With a count of 2 and four element lines, the third is reported as [2/2]. filled is then
        // cleared, so the fourth passes without a report.
        if (filled && !is_record_line(line)) {
            // An element line past the count: the count left it out.
            const int count = int(filled->count());
            report_errorf(kSource, __LINE__, "配列[%d/%d]の書式異常:%s", count, count, line);
            failed(oz_ng);
        }
        filled = nullptr;
    }
    return met;
}

// The range is written ahead of the lists because two-word assignment lines depend on it when the
// file is read back. The first record that fails ends the writing, with the earlier ones already
// in the file.
ozResult ozInputLocal::save(ozHandle& handle) {
    ozResult r = pseud.factor.save(handle);
    if (r == oz_ok) r = g_assign_material.range.print_record(handle);
    if (r == oz_ok) r = input_assigns.save(handle);
    if (r == oz_ok) r = edit_assigns.save(handle);
    return r;
}

// The order matters within a frame: the devices write their cells, the per-frame handler runs,
// held keys repeat, and only then does the cursor move, so it uses this frame's values. While
// minimised nothing is read and the cells keep their values.
ozResult ozInputLocal::exec(uint32_t reason) {
    if (g_controll.minimised) return oz_ok;
    ozResult r = keyboard().read(reason);
    if (oz_failed(r)) return r;
    r = mouse().read(reason);
    if (oz_failed(r)) return r;
    // Every tap is read, whatever the others answered: a stick that fails
    // does not stop the throttle beside it.
    for (ozJoystick* tap = first(); tap; tap = next_of(tap)) tap->read(reason);
    // The handler gets no assignment, and its answer is ignored, including the "@holiday" that
    // comes when no handler is set.
    execute(nullptr);
    for (int32_t i = 0; i < input_assigns.count(); ++i) ozAssign::repeat_pair(input_assigns.at(i));
    pseud.accumulate();
    return oz_ok;
}

// Code 84 has no device behind it: its handler goes into this object's own hook and the actuator
// is not used.
ozResult ozInputLocal::bind(int32_t code, ozInputHandler handler, ozActuator* actuator) {
    if (code == oz_input_always) return ozExecutable::set(handler);
    // Several assignments may share one function; each is attached to the same cell. The raw value
    // is then pulled from that cell, so attach must come first, and the input carries on from the
    // cell's present value.
    for (int32_t i = 0; i < input_assigns.count(); ++i) {
        ozAssign* assign = input_assigns.at(i);
        if (assign->function() != code) continue;
        assign->attach(actuator);
        assign->pull_actuator();
    }
    // A failure returns at once and does not undo the bindings made before it.
    ozResult r = mouse().bind(code, input_assigns, handler, actuator);
    if (oz_failed(r)) return r;
    r = keyboard().bind(code, input_assigns, handler, actuator);
    if (oz_failed(r)) return r;
    for (ozJoystick* tap = first(); tap; tap = next_of(tap)) {
        r = tap->bind(code, input_assigns, handler, actuator);
        if (oz_failed(r)) return r;
    }
    return oz_ok;
}

// Starts a new set of bindings, so it must come before the bind calls of a mode: cells attached
// earlier are dropped again by detach. Detaching does not write the cells, which keep their last
// values. The per-frame handler is left in place.
ozResult ozInputLocal::bind_pseud(ozActuator* x, ozActuator* y, ozActuator* z, ozActuator* b0, ozActuator* b1,
                                  ozActuator* b2) {
    mouse().clear_receptors();
    keyboard().clear_receptors();
    for (ozJoystick* tap = first(); tap; tap = next_of(tap)) tap->clear_receptors();
    pseud.bind(x, y, z, b0, b1, b2);
    for (int32_t i = 0; i < input_assigns.count(); ++i) input_assigns.at(i)->detach();
    return oz_ok;
}

ozResult ozInputLocal::total_activate(const char* label) {
    // The word logged is the one whose bits 28 to 31 are tested and changed.
    log("\ntotal_activate(@%s)starting(%x,%x)", oz_text(label), unsigned(g_controll.minimised),
        unsigned(config_status));
    // While the configuration dialog runs nothing is taken.
    if (config_status & oz_config_running) {
        // The refusal is recorded in config_status while the caller still gets oz_ok.
        config_status |= oz_config_refused;
        log("abort by config:%x", unsigned(config_status));
        return oz_ok;
    }
    // One device's failure does not keep the others from being acquired. The last result that is
    // not oz_ok is returned: if the keyboard and the mouse both fail, it is the mouse's.
    ozResult result = oz_ok;
    log("begin acquire tap");
    ozResult r = acquire_all();
    if (r != oz_ok) result = r;
    log("end acquire tap");
    r = keyboard().acquire();
    if (r != oz_ok) result = r;
    r = mouse().acquire();
    if (r != oz_ok) result = r;
    log("total_activate(@%s) is end\n", oz_text(label));
    return result;
}

ozResult ozInputLocal::total_inactivate(const char* label) {
    log("\ntotal_inactivate(@%s)starting(%x,%x)", oz_text(label), unsigned(g_controll.minimised),
        unsigned(config_status));
    if (config_status & oz_config_running) {
        // Takes back the mark of a refused total_activate, so an activation followed by an
        // inactivation during the dialog leaves no request behind.
        config_status &= ~oz_config_refused;
        log("abort by config:%x", unsigned(config_status));
        return oz_ok;
    }
    ozResult result = oz_ok;
    log("begin acquire tap");
    ozResult r = unacquire_all();
    if (r != oz_ok) result = r;
    log("end acquire tap");
    r = keyboard().unacquire();
    if (r != oz_ok) result = r;
    r = mouse().unacquire();
    if (r != oz_ok) result = r;
    log("total_inactivate(@%s) is end\n", oz_text(label));
    return result;
}

// The last value the key's receptor took, not that of a bound cell; 0 for a code without a
// receptor.
uint32_t ozInputLocal::keyboard_value(int32_t code) {
    const ozReceptor* receptor = keyboard().receptor(code);
    return receptor ? receptor->value() : 0;
}

// ---- the facade ----

ozInput::ozInput(ozHandle* file) : ozClass(ozk_input) { create(file); }

ozInput::~ozInput() { destroy(); }

// An existing implementation is kept and the call refused; destroy must come first. oz_ok says
// only that the object exists: trouble with the devices is posted by its constructor.
ozResult ozInput::create(ozHandle* file) {
    if (local_) {
        report_error(kSource, __LINE__, "確保済み");
        return oz_ng;
    }
    local_ = new (std::nothrow) ozInputLocal(file);
    return local_ ? oz_ok : oz_ng;
}

void ozInput::destroy() {
    delete local_;
    // Cleared so that check refuses later calls and create can build anew.
    local_ = nullptr;
}

// Each facade call that needs the implementation passes through here, and every refused one is
// reported.
bool ozInput::check() const {
    if (local_) return true;
    report_error(kSource, __LINE__, "非アクティブ");
    return false;
}

// The list belongs to the implementation, so the pointer is dead after destroy.
ozEditAssignArray* ozInput::edit_assigns() { return check() ? &local_->edit_assigns : nullptr; }

uint32_t ozInput::keyboard_value(int32_t code) { return check() ? local_->keyboard_value(code) : 0; }

// This, vacation and comeback only write to the log; devices are taken and given up by activate
// and inactivate.
ozResult ozInput::lost() {
    if (!check()) return oz_ng;
    local_->log("\n\"input is losted\"\n");
    return oz_ok;
}

ozResult ozInput::vacation() {
    if (!check()) return oz_ng;
    local_->log("input vacation");
    return oz_ok;
}

ozResult ozInput::comeback() {
    if (!check()) return oz_ng;
    local_->log("input comeback");
    return oz_ok;
}

ozResult ozInput::activate(const char* label) { return check() ? local_->total_activate(label) : oz_ng; }
ozResult ozInput::inactivate(const char* label) { return check() ? local_->total_inactivate(label) : oz_ng; }
ozResult ozInput::config_facade() { return check() ? local_->config() : oz_ng; }

// Only the bounds are renewed; the cursor is not centred.
ozResult ozInput::reset_pseudo() {
    if (!check()) return oz_ng;
    local_->pseud.reset_bounds();
    return oz_ok;
}

ozResult ozInput::set_pseudo(int32_t x, int32_t y, int32_t z) {
    if (!check()) return oz_ng;
    local_->pseud.set(x, y, z);
    return oz_ok;
}

ozResult ozInput::get_pseudo(ozInputPseudEssence* record) {
    if (!check()) return oz_ng;
    local_->pseud.get(record);
    return oz_ok;
}

ozResult ozInput::bind_pseud(ozActuator* x, ozActuator* y, ozActuator* z, ozActuator* b0, ozActuator* b1,
                             ozActuator* b2) {
    return check() ? local_->bind_pseud(x, y, z, b0, b1, b2) : oz_ng;
}

ozResult ozInput::bind(int32_t code, ozInputHandler handler, ozActuator* actuator) {
    return check() ? local_->bind(code, handler, actuator) : oz_ng;
}

// Covers the mouse and the keyboard; the joystick receptors and the cursor's cells are not
// touched.
ozResult ozInput::unbind_pseud() {
    if (!check()) return oz_ng;
    local_->mouse().release_receptors();
    local_->keyboard().release_receptors();
    return oz_ok;
}

ozResult ozInput::exec(uint32_t reason) { return check() ? local_->exec(reason) : oz_ng; }

// The modifier states come from g_controll, so these three answer without an implementation too.
uint8_t ozInput::shift_down() const { return g_controll.modifiers.shift; }
uint8_t ozInput::ctrl_down() const { return g_controll.modifiers.control; }
uint8_t ozInput::alt_down() const { return g_controll.modifiers.alt; }
