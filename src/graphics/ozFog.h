// The fog of a mission: linear table fog of one colour between a start and
// an end distance from the viewer ("fog: %u %u %u %f %f\n"). A black fog is
// no fog: it never touches the device. The fog registers with the easel, so
// that a lost device sets it down and the recovery sets it up again.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "graphics/ozColor.h"
#include "graphics/ozDraw.h"

constexpr uint32_t oz_fog_off_word = 0xff000000u;

class ozFog : public ozStoreable, public ozPaint {
public:
    ozFog();
    ~ozFog() override;
    ozFog(const ozFog&) = delete;
    ozFog& operator=(const ozFog&) = delete;

    const char* format(int index) override;
    // All five fields: the channels keep their low bytes, "@ok". Otherwise
    // the colour goes back to white and "@unknown" (start and end keep what
    // was read).
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    // The colour word from the channels, then the fog states on the device.
    ozResult setup();
    ozResult setdown();
    // The fog state on or off, only while the fog is on.
    ozResult enable();
    ozResult disable();
    bool is_on() const { return word_ != oz_fog_off_word; }
    static ozResult full(void* fog, int32_t flag);

    void reset();
    uint32_t word() const { return word_; }

    ozColor colour;
    float start = 0.1f;
    float end = 0.9f;

private:
    ozResult state(ozSysRender which, uint32_t value);
    uint32_t word_ = oz_fog_off_word;
};
