// A mission: the world of one mission file, built when the menu starts it
// and destroyed when it ends.
//
// A mission file names the files of its world, each loaded as its line is
// read:
//
//   name: TRAINING
//   self_name: PLAYER
//   object_filename: mission\jet.txt          (objects: shapes, stations, aircraft data)
//   texture:	JET_TEX	256	mission\jet.png
//   subject_filename: mission\player.txt      (the actors, into the subject manager)
//   trigger_filename: mission\finish.txt
//   logic_filename: mission\pilot.txt
//   air_filename:	mission\air.txt
//   stencil_filename: stencil\text.txt
//   fog: 160 176 192 2000 20000
//   topography_filename:	mission\terrain.txt
//
// The game builds the mission, loads it, sets it up with the menu's
// choices, runs its trigger and exec passes every frame, sets it down
// (writing the record file of the attempt) and deletes it.
#pragma once
#include <cstdint>

#include "actors/ozArms.h"
#include "actors/ozAviate.h"
#include "actors/ozLogic.h"
#include "actors/ozSubj.h"
#include "actors/ozTrig.h"
#include "foundation/oz.h"
#include "foundation/ozControll.h"
#include "foundation/ozGeom.h"
#include "foundation/ozObj.h"
#include "foundation/oz_File.h"
#include "graphics/ozDraw.h"
#include "graphics/ozFog.h"
#include "graphics/ozStencil.h"
#include "graphics/ozTexture.h"

// The file-name records of a mission file.
class ozTriggerFilename : public ozNameRecord {
public:
    ozTriggerFilename() : ozClass(ozk_trigger_filename), ozNameRecord(ozk_trigger_filename, "trigger_filename: %s\n") {}
};
class ozLogicFilename : public ozNameRecord {
public:
    ozLogicFilename() : ozClass(ozk_logic_filename), ozNameRecord(ozk_logic_filename, "logic_filename: %s\n") {}
};
class ozAirFilename : public ozNameRecord {
public:
    ozAirFilename() : ozClass(ozk_air_filename), ozNameRecord(ozk_air_filename, "air_filename:\t%s\n") {}
};
class ozSubjectFilename : public ozNameRecord {
public:
    ozSubjectFilename() : ozClass(ozk_subject_filename), ozNameRecord(ozk_subject_filename, "subject_filename: %s\n") {}
};
class ozObjectFilename : public ozNameRecord {
public:
    ozObjectFilename() : ozClass(ozk_object_filename), ozNameRecord(ozk_object_filename, "object_filename: %s\n") {}
};
class ozStencilFilename : public ozNameRecord {
public:
    ozStencilFilename() : ozClass(ozk_stencil_filename), ozNameRecord(ozk_stencil_filename, "stencil_filename: %s\n") {}
};
class ozTopographyFilename : public ozNameRecord {
public:
    ozTopographyFilename()
        : ozClass(ozk_topography_filename), ozNameRecord(ozk_topography_filename, "topography_filename:\t%s\n") {}
};

struct ozMissionRecords;

class ozMission : public ozPaint {
public:
    // Logs "[CONSTRACT MISSION]" into the mission log and keeps the levels
    // of the vertex-buffer and visible counters.
    ozMission();
    // Deletes what the mission holds (and subjects a failed load left in
    // the subject manager), reports counters not back at their levels and
    // goes back to the game log.
    ~ozMission();
    ozMission(const ozMission&) = delete;
    ozMission& operator=(const ozMission&) = delete;

    // Reads the mission file to its end, every file named relative to the
    // path: 0, or the first failure (what was read stays).
    ozResult load(ozHandle& handle, const char* path);
    // Writes the mission as a mission file: 0, or "@ng" at the first part
    // that fails.
    ozResult save(ozHandle& handle);
    // Fits the player's aircraft to the menu's aircraft and detail choices,
    // builds the terrain, the armaments and the ground, starts the subjects,
    // restores the record of an earlier attempt and links the triggers.
    ozResult setup(const char* path, const char* aircraft_title, const char* aircraft_argument,
                   const char* detail_title, const char* detail_argument, ozArsenal& arsenal,
                   const char* result_name);
    // Writes the record file (the attempt ended on the status word's
    // code), ends the subjects and releases the ground, the logics and the
    // terrain.
    ozResult setdown(const char* result_name);
    // The two halves of the setdown: the attempt's best time into the menu
    // and its record file (no drawing), then the mission taken down.
    void record_attempt(const char* result_name, ozResult end);
    ozResult release();
    // The trigger pass.
    ozResult trigger();
    // The exec pass: the terrain around the player, then the subjects. It
    // works only on the global managers, so it runs also when no mission is
    // current.
    static ozResult exec();

    // The record file of the attempt: read at setup (nothing without a name
    // or a file), written at setdown with the completion mark (not 0: the
    // mission was completed) and the code the attempt ended on, its status
    // when it was not completed. A damaged record is reported with its
    // line and the attempt starts fresh: the read answers 0 unless no
    // memory was left.
    ozResult restore_record(const char* file);
    ozResult store_record(uint32_t mark, const char* file, ozResult end);
    // Changes the fired count of the one "@enter" trigger of the subject.
    ozResult set_sigma_count(ozSubject* subject, int32_t change);

    ozName name;
    ozSelfName self_name;
    ozAirData air;
    ozTriggerLink triggers;
    ozLogicBasePoint logic_base_point;
    float ceiling = 100000.0f;
    ozLogicLink logics;
    ozFog fog;
    ozGeometrys geometries;
    ozObjectLink objects;
    ozTextureLink textures;
    ozStencilLink stencils;
    ozLoadedLink loaded;
    ozTopographyFilename topography_filename;
    int32_t vertex_buffer_level = 0;
    int32_t visible_level = 0;
    // The mission time in milliseconds at which "MISSION COMPLETE!!" was
    // shown; 0 while not completed.
    uint32_t completion_time = 0;
    // The mission file it was loaded from (the place of its set-up's reports).
    const char* file_name() const { return file_name_; }

private:
    // Offers one line of the mission file to its records.
    ozResult take_line(ozMissionRecords& local, const char* path, const char* line);
    ozResult fit_player(const char* aircraft_title, const char* aircraft_argument, const char* detail_argument);
    ozResult prepare_objects(ozArsenal& arsenal);

    // The global failure word when the mission was built: the mission's
    // own failures end with it.
    ozResult failure_before_ = oz_ok;
    char file_name_[128] = {};
};
