/*
 * Wraps the one ozInput object of the registry for the shell. input_create has to run before the
 * other calls are of use; those take the object as a parameter and forward to it, and a null
 * object gives oz_ng or does nothing.
 */
#include "shell/ozGameInput.h"

#include <new>

#include "foundation/ozGlobal.h"
#include "input/ozInput.h"

ozResult input_create(ozHandle& file) {
    ozInput* input = new (std::nothrow) ozInput(&file);
    if (!input) return oz_ng;
    // Registered before its build is checked, so after an oz_ng here input_delete still finds the
    // object and frees it.
    g_registry.input.set(input);
    const ozInputLocal* local = input->local();
    return local && local->built() == oz_ok ? oz_ok : oz_ng;
}

void input_delete() {
    delete g_registry.input.get();
    g_registry.input.clear();
}

ozResult input_exec(ozInput* input) { return input ? input->exec(0) : oz_ng; }

ozResult input_activate(ozInput* input, const char* label) { return input ? input->activate(label) : oz_ng; }

ozResult input_inactivate(ozInput* input, const char* label) { return input ? input->inactivate(label) : oz_ng; }

void input_vacation(ozInput* input) {
    if (input) input->vacation();
}

void input_comeback(ozInput* input) {
    if (input) input->comeback();
}

void input_lost(ozInput* input) {
    if (input) input->lost();
}

ozResult input_config(ozInput* input) { return input ? input->config_facade() : oz_ng; }
