// The silent sound layer for tests: installed for its life, it records every
// action line of the layer, keeps time from the clock in use (install a
// manual clock) and can be told to fail.
#pragma once
#include <string>
#include <vector>

#include "platform/ozSysAudio.h"

class ozSysTestAudio : public ozSysSilentAudio {
public:
    ozSysTestAudio();
    ~ozSysTestAudio() override;

    void note(const std::string& line) override;

    // The recorded lines, oldest first.
    std::vector<std::string> calls;
    // Lines that begin with the text.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
    // True when some line contains the text.
    bool has(const std::string& part) const;

    // Set: no loader can be made (the layer does not start at all).
    bool fail_setup = false;
    // Set: the loader says there is no device (and works silently).
    std::string missing_device;

protected:
    std::unique_ptr<ozSysAudioLoader> make_loader(std::string* note) override;
};
