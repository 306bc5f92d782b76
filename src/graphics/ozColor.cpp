/*
 * Moves a colour between its four channels and one text line; scan and print share format(0), so
 * both directions agree on the layout.
 */
#include "graphics/ozColor.h"

const char* ozColor::format(int) { return "color:\t%u %u %u %u\n"; }

ozResult ozColor::scan(const char* line) {
    // Preloaded so that channels a short line lacks keep their values.
    uint32_t channel[4] = {red, green, blue, alpha};
    const int n = scan_fields(line, format(0), channel[0], channel[1], channel[2], channel[3]);
    red = uint8_t(channel[0]);
    green = uint8_t(channel[1]);
    blue = uint8_t(channel[2]);
    alpha = uint8_t(channel[3]);
    return n == 4 ? oz_ok : oz_unknown;
}

ozResult ozColor::print(char* out) {
    return print_fields(out, oz_line_size, format(0), unsigned(red), unsigned(green), unsigned(blue), unsigned(alpha));
}
