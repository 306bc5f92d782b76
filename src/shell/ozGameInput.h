// What the game shell asks of the input layer, in one place: building the
// input object from the input file and the calls of the loop and the window
// procedure.
#pragma once
#include "foundation/oz.h"
#include "foundation/oz_File.h"

class ozInput;

// Builds the input object from the open input file and keeps it in the
// registry: 0, or "@ng" when none could be built.
ozResult input_create(ozHandle& file);
// Deletes the registry's input object, if any.
void input_delete();
ozResult input_exec(ozInput* input);
ozResult input_activate(ozInput* input, const char* label);
ozResult input_inactivate(ozInput* input, const char* label);
void input_vacation(ozInput* input);
void input_comeback(ozInput* input);
void input_lost(ozInput* input);
// The device configuration dialog.
ozResult input_config(ozInput* input);
