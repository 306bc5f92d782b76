// A terrain fixture on the recording device: height files and topography
// files written into the scratch data directory, a mission's texture list
// and object list, and a terrain built from them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ozGraphicsData.h"
#include "ozTerrainFiles.h"
#include "graphics/ozVisi.h"
#include "terrain/ozTopo.h"

struct TerrainFixture : DataFixture {
    ozTextureLink textures;
    ozObjectLink objects;
    ozGeometrys geometries;
    ozStencilLink stencils;

    void SetUp() override {
        DataFixture::SetUp();
        make();
        write_image("terrain/ground.png", 16, 16);
        textures.append(new ozTexture("GROUND", 16, "terrain\\ground.png"));
    }
    void TearDown() override {
        g_topography.release();
        g_visible_material.leave();
        objects.release_all();
        textures.release_all();
        DataFixture::TearDown();
    }
    void write_heights(const std::string& name, const std::vector<int16_t>& samples) {
        directory.write("data/public/terrain/" + name, height_bytes(samples));
    }
    // A height file of one height.
    void write_flat(const std::string& name, int32_t width, int32_t height, int16_t value) {
        write_heights(name, std::vector<int16_t>(size_t(width) * height, value));
    }
    // A topography file of the field line and the height files named.
    void write_topography(const std::string& name, const std::string& field, const std::vector<std::string>& files,
                          const std::string& more = "texture_name: GROUND\n") {
        std::string text = "field:\t" + field + "\n" + more;
        text += "topography_array: " + std::to_string(files.size()) + "\n";
        for (const auto& f : files) text += "\tterrain\\" + f + "\n";
        directory.write("data/public/terrain/" + name, text);
    }
    // The controller set up from the file around the viewer.
    ozResult setup(const std::string& name, float x = 0.0f, float z = 0.0f) {
        ozHandle file("terrain", name.c_str(), "r");
        if (!file.is_open()) return oz_ng;
        ozPosition viewer;
        viewer.posture.location = ozXyz(x, 1000.0f, z);
        return g_topography.setup(file, &viewer, &objects, &geometries, &textures);
    }
    ozTopography& terrain() { return *g_topography.topography(); }
    ozResult move_to(float x, float z) {
        ozPosition at;
        at.posture.location = ozXyz(x, 1000.0f, z);
        return g_topography.update(&at);
    }
    // The log lines holding the text, without their location.
    std::vector<std::string> lines_with(const std::string& part) {
        std::vector<std::string> found;
        for (const auto& line : log.lines()) {
            const size_t at = line.find(part);
            if (at != std::string::npos) found.push_back(line.substr(at));
        }
        return found;
    }
};
