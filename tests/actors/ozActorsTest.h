// What the actor tests start the subjects with: a texture list and the
// stencil list holding the sample data's HUD font as the "@text" stencil.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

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
    }
};
