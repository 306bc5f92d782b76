#include "actors/ozArms.h"

const char* ozArsenal::format(int) { return "arsenal:\t%d\n"; }
