// A home of its own for a benchmark that plays the game, makes the input
// layer or draws with the GL driver: HOME and the XDG folders inside
// <scratch>/home, so that a run neither reads nor writes the player's files
// (the device maps saved through CONFIG, the driver's shader cache, SDL's
// folders). Called once the benchmark has made its scratch folder, which it
// removes at its end; the processes it starts inherit the home.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

inline void oz_bench_own_home(const std::filesystem::path& scratch) {
    const std::filesystem::path home = scratch / "home";
    const struct {
        const char* variable;
        std::filesystem::path folder;
    } homes[] = {{"HOME", home},
                 {"XDG_CONFIG_HOME", home / ".config"},
                 {"XDG_CACHE_HOME", home / ".cache"},
                 {"XDG_DATA_HOME", home / ".local" / "share"}};
    for (const auto& each : homes) {
        std::error_code error;
        std::filesystem::create_directories(each.folder, error);
        setenv(each.variable, each.folder.c_str(), 1);
    }
}
