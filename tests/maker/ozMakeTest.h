// A scratch data set for the maker's tests: the log captured, commands run
// one line at a time, files read back from under the private root.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/ozGlobal.h"
#include "maker/ozMake.h"
#include "support/ozTestSupport.h"

struct ozMakeFixture : public ::testing::Test {
    ozMakeFixture() {
        g_failure = oz_ok;
        dir.write("data/private/.keep", "");
        // Subject commands write the trigger name of the last "@trigger".
        run("@trigger\tinitial");
    }
    ~ozMakeFixture() override { g_failure = oz_ok; }

    void run(const std::string& line) {
        ozMake maker;
        maker.make_command(line.c_str());
    }
    // Runs a script written under the public root.
    ozResult script(const std::string& name, const std::string& text) {
        dir.write("data/public/" + name, text);
        ozMakeFilename record;
        record.set(name.c_str());
        return record.make_script("");
    }
    void folder(const std::string& name) { std::filesystem::create_directories("data/private/" + name); }
    std::string file(const std::string& name) { return dir.read("data/private/" + name); }
    bool exists(const std::string& name) { return std::filesystem::exists("data/private/" + name); }
    // How many log lines hold the text.
    int reports(const std::string& text) {
        int n = 0;
        for (const std::string& line : log.lines())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    // Nothing but the fixture's own files under the private root.
    int private_files() {
        int n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("data/private"))
            if (entry.is_regular_file() && entry.path().filename() != ".keep") ++n;
        return n;
    }

    ozTestLog log;
    ozTestDirectory dir;
};
