// A mission: the world of one mission file, built when the menu starts it
// and destroyed when it ends.
#pragma once
#include "foundation/oz.h"
#include "foundation/oz_File.h"

class ozArsenal;

class ozMission : public virtual ozClass {
public:
    // Logs "[CONSTRACT MISSION]" into the mission log.
    ozMission();
    // Logs the destruction and goes back to the game log.
    ~ozMission();
    ozMission(const ozMission&) = delete;
    ozMission& operator=(const ozMission&) = delete;

    // Reads the mission file to its end.
    ozResult load(ozHandle& handle, const char* path);
    // Sets the mission up with the menu's aircraft and detail choices.
    ozResult setup(const char* path, const char* aircraft_title, const char* aircraft_argument,
                   const char* detail_title, const char* detail_argument, ozArsenal& arsenal,
                   const char* result_name);
    // Takes the mission down, writing the record file when one is named.
    ozResult setdown(const char* result_name);
    // Writes the mission into the handle.
    ozResult save(ozHandle& handle);
    // The trigger pass.
    ozResult trigger();
    // The exec pass: the terrain around the player, then the subjects. It
    // runs also when no mission is current.
    static ozResult exec();

    // The mission time at which "MISSION COMPLETE!!" was shown.
    uint32_t completion_time = 0;
};
