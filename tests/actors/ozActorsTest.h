// What the actor tests start the subjects with: a texture list and the
// stencil list holding the sample data's HUD font as the "@text" stencil.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/ozGlobal.h"
#include "foundation/ozObj.h"
#include "graphics/ozStencil.h"
#include "graphics/ozTexture.h"
#include "support/ozTestSupport.h"

struct ozTestLists {
    ozGeometrys geometries;
    ozObjectLink objects;
    ozTextureLink textures;
    ozStencilLink stencils;

    ~ozTestLists() {
        objects.release_all();
        geometries.release_all();
        g_controll.options.flame = flame_option;
    }

    // An object read from a file of that text into the object list.
    ozObject* object(ozTestDirectory& dir, const std::string& text, const char* file = "object.txt") {
        dir.write(std::string("data/public/") + file, text);
        ozHandle handle("", file, "r");
        auto* o = new ozObject(handle, "", geometries);
        objects.append(o);
        return o;
    }

    // Copies the font into the test's data and reads its stencil file.
    void load(ozTestDirectory& dir) {
        for (const char* name : {"stencil/text.txt", "stencil/text.png"}) {
            std::ifstream in(std::string(OZ_TEST_DATA) + "/../../data/public/" + name, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            dir.write(std::string("data/public/") + name, bytes.str());
        }
        stencils.load_file("", "stencil\\text.txt");
        load_effects(dir);
    }

    // The effects' data without images: a stencil for every marker kind and
    // one for the default burst (16 frames). These tests have no device, so
    // the flames, whose shapes need one, are off while the lists live.
    void load_effects(ozTestDirectory& dir) {
        std::string text;
        for (const char* kind : {"@locked", "@horming", "@sight", "@target", "@enemy", "@friend", "@watched_target",
                                 "@watched_enemy", "@watched_surface_target", "@watched_surface_enemy",
                                 "@surface_target", "@surface_enemy", "@surface_importance", "@friend_missile",
                                 "@enemy_missile", "@locked_missile", "@danger_missile", "@default_burst"})
            text += std::string("stencil:\t") + kind + " 64\t16 16 \t0\n";
        dir.write("data/public/effects.txt", text);
        ozHandle handle("", "effects.txt", "r");
        for (int i = 0; i < 18; ++i) stencils.append(new ozStencil(handle));
        flame_option = g_controll.options.flame;
        g_controll.options.flame = oz_off;
    }

    uint32_t flame_option = oz_on;
};
