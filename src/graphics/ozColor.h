// The colour record: four 8-bit channels red, green, blue, alpha
// ("color:\t%u %u %u %u\n"), 255 each unless given.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"

class ozColor : public ozStoreable, public virtual ozClass {
public:
    ozColor() : ozClass(ozk_color) {}
    ozColor(const ozColor& other) : ozClass(other), ozStoreable(other) { assign(other); }
    ozColor& operator=(const ozColor& other) {
        assign(other);
        return *this;
    }

    const char* format(int index) override;
    // Four numbers, each kept modulo 256: 0. Fewer: the ones read are kept,
    // "@unknown".
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;

    void reset() { red = green = blue = alpha = 255; }
    void assign(const ozColor& other) {
        red = other.red;
        green = other.green;
        blue = other.blue;
        alpha = other.alpha;
    }
    // Any of red, green and blue not 0.
    bool has_rgb() const { return red != 0 || green != 0 || blue != 0; }
    // The device's colour word 0xAARRGGBB.
    uint32_t argb() const {
        return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    }

    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 255;
};
