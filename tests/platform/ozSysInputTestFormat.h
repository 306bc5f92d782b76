// A small action format of the flight genre for the platform tests.
#pragma once
#include <cstring>

#include "platform/ozSysInput.h"

// Fills an ozSysActionFormat with twelve actions, so a test can use it straight after
// construction. The constructor copies its table row by row into the actions array, then points
// the format at that array, so both live and die with this object.
struct TestFormat {
    static constexpr uint32_t kCount = 12;
    ozSysAction actions[kCount];
    ozSysActionFormat format;

    TestFormat() {
        const struct {
            uint32_t app;
            uint32_t semantic;
            const char* name;
        } rows[kCount] = {
            {14, 0x05008A01u, "aileron"}, {15, 0x05010A02u, "elevator"},     {16, 0x05024A04u, "rudder"},
            {17, 0x05039203u, "throttle"}, {12, 0x05000C01u, "gun"},         {13, 0x05004C09u, "missile"},
            {32, 0x05004601u, "view"},     {30, 0xFF004201u, "view up/down"}, {22, 0xFF004400u, "aileron left"},
            {83, 0x050044FCu, "escape"},   {8, 0x82000300u, "mouse x"},      {12, 0x8200040Cu, "mouse gun"},
        };
        for (uint32_t i = 0; i < kCount; ++i) {
            // app_data need not be unique: gun and mouse gun both carry 12.
            actions[i].app_data = rows[i].app;
            actions[i].semantic = rows[i].semantic;
            actions[i].name = rows[i].name;
        }
        format.size = 328;
        format.action_count = kCount;
        // This refers to the object's own array, so a copied TestFormat would still refer to the
        // original's.
        format.actions = actions;
        format.map_id = "test-map";
        format.genre = oz_sys_genre_flying;
        format.buffer_size = 16;
        format.axis_max = 65535;
        std::strcpy(format.name, "Brenvolta");
    }
};
