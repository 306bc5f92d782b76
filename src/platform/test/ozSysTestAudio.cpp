/*
 * Installs itself as the audio layer for its lifetime and stores each noted line in calls before
 * handing it on to the silent layer, so that tests can search the lines afterwards.
 */
#include "platform/test/ozSysTestAudio.h"

ozSysTestAudio::ozSysTestAudio() { ozSysAudio::install(this); }

ozSysTestAudio::~ozSysTestAudio() { ozSysAudio::install(nullptr); }

void ozSysTestAudio::note(const std::string& line) {
    calls.push_back(line);
    ozSysSilentAudio::note(line);
}

std::vector<std::string> ozSysTestAudio::calls_starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : calls)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

bool ozSysTestAudio::has(const std::string& part) const {
    for (const std::string& line : calls)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::unique_ptr<ozSysAudioLoader> ozSysTestAudio::make_loader(std::string* note) {
    if (fail_setup) {
        if (note) *note = "the sound layer is switched off for this test";
        return nullptr;
    }
    // With no missing_device set, this clears the caller's note. The base gets null, so it has no
    // way to overwrite the text.
    if (note) *note = missing_device;
    return ozSysSilentAudio::make_loader(nullptr);
}
