// Test doubles that need code of their own live beside this file; the clock
// and the recorded dialog are header-only.
#include "platform/ozSysClock.h"
#include "platform/ozSysDialog.h"
