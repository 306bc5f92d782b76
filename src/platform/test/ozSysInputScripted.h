// The scripted input double: the device core without SDL. Tests feed keys,
// mouse moves and joystick changes through the core's feeding calls, add,
// unplug and replug joysticks, replace the answers of calls, count them and
// script the configuration dialog.
#pragma once
#include <functional>
#include <string>

#include "platform/ozSysInputCore.h"

class ozSysScriptedInput : public ozSysInputCore {
public:
    // A new double holding one reference.
    static ozSysScriptedInput* make();

    // The next `times` calls (every call for -1) answer `result`.
    void fail(ozSysInputCall call, ozSysInputResult result, int times = 1);
    void heal();
    // How often each call was made.
    int calls(ozSysInputCall call) const { return calls_[int(call)]; }

    // A joystick with its objects; the axes get the roles of a stick
    // (x, y, then twist and throttle) unless roles are given.
    uint32_t add_joystick(const std::string& name, uint32_t type_word, int axes, int buttons, int hats);
    uint32_t add_joystick(const ozSysPhysical& description) { return attach_joystick(description); }
    void unplug(uint32_t number) { detach_joystick(number); }
    void replug(uint32_t number);

    // The dialog: runs the function on the editor; without one the dialog
    // is cancelled at once.
    std::function<ozSysInputResult(ozSysMapEditor&)> dialog;
    int dialogs() const { return dialogs_; }
    bool exclusive() const { return exclusive_; }

protected:
    ~ozSysScriptedInput() override = default;
    ozSysInputResult run_dialog(ozSysMapEditor& editor, const ozSysConfigParams& params) override;
    void exclusive_mouse(bool on) override { exclusive_ = on; }
    ozSysInputResult injected(ozSysInputCall call) override;

private:
    ozSysScriptedInput() = default;
    ozSysInputResult results_[int(ozSysInputCall::count)] = {};
    int times_[int(ozSysInputCall::count)] = {};
    int calls_[int(ozSysInputCall::count)] = {};
    int dialogs_ = 0;
    bool exclusive_ = false;
};

// Installs a fresh double as the system object for a scope.
class ozSysScriptedInstall {
public:
    ozSysScriptedInstall() : input(ozSysScriptedInput::make()) { ozSysInput::install(input); }
    ~ozSysScriptedInstall() {
        ozSysInput::install(nullptr);
        input->release();
    }
    ozSysScriptedInstall(const ozSysScriptedInstall&) = delete;
    ozSysScriptedInstall& operator=(const ozSysScriptedInstall&) = delete;
    ozSysScriptedInput* operator->() const { return input; }
    ozSysScriptedInput* input;
};
