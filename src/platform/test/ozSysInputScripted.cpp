/*
 * Feeds made-up joysticks to the device core and answers the core's calls from tables indexed by
 * ozSysInputCall, which fail() fills and injected() uses up.
 */
#include "platform/test/ozSysInputScripted.h"

ozSysScriptedInput* ozSysScriptedInput::make() { return new ozSysScriptedInput(); }

void ozSysScriptedInput::fail(ozSysInputCall call, ozSysInputResult result, int times) {
    results_[int(call)] = result;
    times_[int(call)] = times;
}

void ozSysScriptedInput::heal() {
    for (int& times : times_) times = 0;
}

// The use is counted before the fault is looked up, so failed calls count too. After fail(call, r,
// 2) two uses answer r and the third ok; a negative number never runs down and lasts until heal().
ozSysInputResult ozSysScriptedInput::injected(ozSysInputCall call) {
    ++calls_[int(call)];
    int& times = times_[int(call)];
    if (times == 0) return ozSysInputResult::ok;
    if (times > 0) --times;
    return results_[int(call)];
}

uint32_t ozSysScriptedInput::add_joystick(const std::string& name, uint32_t type_word, int axes, int buttons, int hats) {
    ozSysPhysical device;
    device.id = name + "#0";
    // If number 1 already holds "pad#0", the id becomes "pad#1", and the devices after it are
    // compared with that.
    for (const ozSysPhysical& other : physicals())
        if (other.id == device.id) device.id = name + "#" + std::to_string(other.number);
    device.name = name;
    device.type_word = type_word;
    device.axes = axes;
    device.buttons = buttons;
    device.hats = hats;
    oz_sys_stick_roles(device);
    for (int a = 0; a < oz_sys_joy_axes; ++a) device.axis[a] = 32768;
    return attach_joystick(device);
}

void ozSysScriptedInput::replug(uint32_t number) {
    if (const ozSysPhysical* device = physical(number)) {
        ozSysPhysical again = *device;
        attach_joystick(again);
    }
}

ozSysInputResult ozSysScriptedInput::run_dialog(ozSysMapEditor& editor, const ozSysConfigParams&) {
    ++dialogs_;
    return dialog ? dialog(editor) : ozSysInputResult::ok;
}
