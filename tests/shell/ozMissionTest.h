// A mission on the doubles: the menu world with a menu of missions and
// selectors, and a small mission's files (a jet, a player and a target,
// two triggers, a pilot, air) in the scratch data directory. Everything the
// process logs goes to one full log in that directory.
#pragma once
#include <memory>
#include <string>

#include "actors/ozHit.h"
#include "actors/ozReport.h"
#include "ozMenuTest.h"
#include "shell/ozMission.h"

inline const char kMissionMenu[] =
    "menu:\t12\n"
    "\tMISSIONS 0 @default\n"
    "\t\tTRAINING 0 @engage (dat=m.txt,prf=0)\n"
    "\t\tOTHER 0 @engage (dat=o.txt,prf=1)\n"
    "\tDIFFICULTY 0 @selector @difficulty\n"
    "\t\tROOKIE 0 @select_difficulty @rookie\n"
    "\t\tACE 0 @select_difficulty @ace\n"
    "\tAIR 0 @selector @air_superiority\n"
    "\t\tON 0 @select @on\n"
    "\t\tOFF 0 @select @off\n"
    "\tAIRCRAFT 0 @selector @aircraft\n"
    "\t\tOWN 0 @select @own\n"
    "\tQUIT 0 @quit\n";

// The mission file of the world; its lines in this order.
inline const char kMissionFile[] =
    "name: TRAINING\n"
    "self_name: PLAYER\n"
    "object_filename: jet.txt\n"
    "texture:\tJET_TEX\t64\tjet.png\n"
    "@include effects.txt\n"
    "trigger_filename: start.txt\n"
    "trigger_filename: finish.txt\n"
    "logic_base_point:\t10 0 20\n"
    "logic_filename: pilot.txt\n"
    "air_filename:\tair.txt\n"
    "cloud_seed: 1f\n"
    "cloud_array: 1\n"
    "\t1 2 3\t4 5 6\t7\t8 9\n"
    "subject_filename: player.txt\n"
    "subject_filename: target.txt\n"
    "stencil_filename: font.txt\n"
    "fog: 100 110 120 500 9000\n";

struct MissionWorld : MenuWorld {
    std::unique_ptr<ozMission> mission;
    ozArsenal arsenal;

    void SetUp() override {
        MenuWorld::SetUp();
        g_registry.log.setup(nullptr, nullptr, nullptr, nullptr, "full.log");
        g_controll.next_subject = 1;
        g_total_report.clear_all();
        // The jet's flight records at the block's defaults: a body that
        // flies has them in its file.
        write("jet.txt",
              "name: JET\nflag: @air\npart_filename: jet_part.txt\nbox:\t-4 -1 -3\t4 2 6\nlife: 100\n"
              "aileron: 0 0 65535\nelevator: 0 0 65535\nrudder: 0 0 65535\nweight: 0 0 65535\nlift:\t0\n"
              "throttle: 0 0 65535\nthrust: 0 0 65535\n");
        write("jet_part.txt", "name: body\ngeometry_filename: dart.txt\n");
        write("dart.txt",
              "point_array: 4\n\t0 0 6\n\t-4 0 -3\n\t4 0 -3\n\t0 1.5 -3\n"
              "surface_array: 4\n\t0 2 1\t-1\n\t0 1 3\t-1\n\t0 3 2\t-1\n\t1 2 3\t-1\n");
        write_image("jet.png");
        // Every mission names the effects' textures: the clouds and one for
        // each marker kind.
        std::string effects = "texture:\t@cloud\t64\tjet.png\n";
        for (const char* kind : {"@locked", "@horming", "@sight", "@target", "@enemy", "@friend", "@watched_target",
                                 "@watched_enemy", "@watched_surface_target", "@watched_surface_enemy",
                                 "@surface_target", "@surface_enemy", "@surface_importance", "@friend_missile",
                                 "@enemy_missile", "@locked_missile", "@danger_missile"})
            effects += std::string("texture:\t") + kind + "\t32\tjet.png\n";
        write("effects.txt", effects);
        write("player.txt",
              "name: PLAYER\nflag: @cobalt\nflag: @gaze\n"
              "position:\t0 1000 0\t\t0 0 200\t\t0 0 1\t\t0 1 0\n"
              "trigger_name: 1\n\tSTART\nobject_name: JET\ntexture_name: JET_TEX\n");
        write("target.txt",
              "name: TARGET\nflag: @gold\ntrigger_name: 1\n\tSTART\nobject_name: JET\ntexture_name: JET_TEX\n");
        write("start.txt", "name: START\ncondition: @timer\t\t\t0\naction: @enter a b 0\nsigma: 5\n");
        write("finish.txt", "name: FINISH\ncondition: @fixed_target\t\t1\naction: @finish a b 0\nrepeat: 1\n");
        write("pilot.txt", "logic:\tPILOT\ncluster:\t1\nsolid: @m2s 10  1 100000  1 100000  1 100000\n\tz:0\n");
        write("air.txt", "air_factor_array:\t1 0 1000\n\t1 1 0.4\nmach_factor_array:\t1 0 1\n\t1 1\n");
        ASSERT_EQ(oz_ok, load(kMissionMenu));
    }
    void TearDown() override {
        if (mission) mission->setdown(nullptr);
        mission.reset();
        g_subject.end();
        g_hit.setdown();
        g_total_report.clear_all();
        g_registry.log.forget_names();
        g_registry.log.close();
        MenuWorld::TearDown();
    }

    void write(const std::string& name, const std::string& text) { dir.write("data/public/" + name, text); }
    // Everything logged so far.
    std::string logged() {
        g_registry.log.flush();
        return dir.read("full.log");
    }
    bool has(const std::string& text) { return logged().find(text) != std::string::npos; }

    // A mission built and loaded from the text as "m.txt": the load's answer.
    ozResult load_mission(const std::string& text = kMissionFile) {
        write("m.txt", text);
        mission = std::make_unique<ozMission>();
        ozHandle file("", "m.txt", "r");
        return mission->load(file, "");
    }
    // The loaded mission set up with the menu's choices.
    ozResult setup(const char* title = "OWN", const char* argument = "@own", const char* detail = "",
                   const char* result = nullptr) {
        return mission->setup("", title, argument, "DETAIL", detail, arsenal, result);
    }
    ozSubject* subject(const char* name) { return g_subject.find(name); }
};
