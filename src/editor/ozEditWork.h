// The in-game editor's work object: built before every other global, so it
// is counted before the leak check's baseline and lives past the check.
#pragma once
#include "foundation/oz_Class.h"

class ozEditWork : public virtual ozClass {
public:
    ozEditWork() : ozClass(ozk_edit_work) {}
};
