// The active manager: the active bodies of a mission and the player's HUD.
#pragma once
#include "foundation/oz.h"

class ozActiveMaterial : public virtual ozClass {
public:
    ozActiveMaterial() : ozClass(ozk_active_material) {}
    ozActiveMaterial(const ozActiveMaterial&) = delete;
    ozActiveMaterial& operator=(const ozActiveMaterial&) = delete;
    bool is_initial() const { return true; }
};

extern ozActiveMaterial g_active;
