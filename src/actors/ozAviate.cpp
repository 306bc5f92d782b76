#include "actors/ozAviate.h"
