// Checks the picture of a message box's window, dumped by xwd, against a
// reference picture of that box (a PNG made once from a good run, looked at
// glyph by glyph, and kept with the tests), and writes the window's picture
// as PNG to look at. Exit 0 when they have the same size and no pixel's
// colour is more than a few levels off; 1 when not; 2 when the dump or the
// reference cannot be read.
//   oz_box_check window.xwd window.png reference.png
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ozSysDevice.h"
#include "support/ozPictureCompare.h"

namespace {

uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

int shift_of(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1u)) mask >>= 1, ++shift;
    return shift;
}

// The dump's pixels as 0xFFRRGGBB; false for a form it does not read (a
// TrueColor ZPixmap of 24 or 32 bits a pixel is what an Xvfb of depth 24
// gives).
bool read_xwd(const char* path, int* width, int* height, std::vector<uint32_t>* pixels) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 100) return false;
    uint32_t field[25];
    for (int i = 0; i < 25; ++i) field[i] = big32(&bytes[size_t(i) * 4]);
    const uint32_t header_size = field[0], version = field[1], format = field[2];
    const uint32_t w = field[4], h = field[5], byte_order = field[7], bits = field[11], line = field[12];
    const uint32_t red = field[14], green = field[15], blue = field[16], colours = field[19];
    if (version != 7 || format != 2 || (bits != 24 && bits != 32) || w == 0 || h == 0 || w > 8192 || h > 8192)
        return false;
    const size_t start = size_t(header_size) + size_t(colours) * 12;
    if (start > bytes.size() || (bytes.size() - start) / line < h) return false;
    *width = int(w);
    *height = int(h);
    pixels->assign(size_t(w) * h, 0);
    const int per_pixel = int(bits / 8);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &bytes[start + size_t(y) * line + size_t(x) * per_pixel];
            uint32_t value = 0;
            for (int i = 0; i < per_pixel; ++i) {
                const int at = byte_order == 0 ? per_pixel - 1 - i : i;  // 0: least significant byte first
                value = value << 8 | p[at];
            }
            const uint32_t r = (value & red) >> shift_of(red), g = (value & green) >> shift_of(green),
                           b = (value & blue) >> shift_of(blue);
            (*pixels)[size_t(y) * w + x] = 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s window.xwd window.png reference.png\n", argv[0]);
        return 2;
    }
    int width = 0, height = 0;
    std::vector<uint32_t> window;
    if (!read_xwd(argv[1], &width, &height, &window)) {
        std::fprintf(stderr, "cannot read the window dump %s\n", argv[1]);
        return 2;
    }
    oz_sys_write_png(argv[2], uint32_t(width), uint32_t(height), window.data());

    ozSysImage reference;
    if (oz_sys_load_image(argv[3], &reference) != oz_dev_ok) {
        std::fprintf(stderr, "cannot read the reference picture %s\n", argv[3]);
        return 2;
    }
    if (reference.width != uint32_t(width) || reference.height != uint32_t(height)) {
        std::fprintf(stderr, "the window is %dx%d, the reference %ux%u\n", width, height, reference.width,
                     reference.height);
        return 1;
    }
    // The box is copied to the window as it is drawn: no pixel may be off,
    // not even a cluster too small for the pictures of the game's frames.
    const ozPictureDifference difference =
        compare_pictures(reference.pixels.get(), window.data(), reference.width, reference.height);
    if (difference.off > 0) {
        std::fprintf(stderr, "the window differs from the reference: %s\n", difference.describe().c_str());
        return 1;
    }
    return 0;
}
