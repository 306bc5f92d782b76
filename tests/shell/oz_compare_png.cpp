// Compares a picture with its golden picture (see support/ozPictureCompare.h
// for the limits and how they were measured), the whole of them or only the
// rectangle from (left, top) up to (right, bottom), which it excludes. Exit 0
// when they agree, 1 when they differ, 2 when a picture cannot be read or
// the rectangle does not lie in it.
//   oz_compare_png golden.png actual.png [left top right bottom]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ozSysDevice.h"
#include "support/ozPictureCompare.h"

namespace {
// The pixels of the rectangle, top row first.
std::vector<uint32_t> cut(const ozSysImage& image, const uint32_t box[4]) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = box[1]; y < box[3]; ++y)
        for (uint32_t x = box[0]; x < box[2]; ++x) pixels.push_back(image.pixels[size_t(y) * image.width + x]);
    return pixels;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: %s golden.png actual.png [left top right bottom]\n", argv[0]);
        return 2;
    }
    ozSysImage golden, actual;
    if (oz_sys_load_image(argv[1], &golden) != oz_dev_ok || oz_sys_load_image(argv[2], &actual) != oz_dev_ok) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    if (golden.width != actual.width || golden.height != actual.height) {
        std::fprintf(stderr, "sizes differ: %ux%u and %ux%u\n", golden.width, golden.height, actual.width,
                     actual.height);
        return 1;
    }
    uint32_t box[4] = {0, 0, golden.width, golden.height};
    if (argc == 7) {
        for (int i = 0; i < 4; ++i) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[3 + i], &end, 10);
            if (!*argv[3 + i] || *end) {
                std::fprintf(stderr, "not a pixel: %s\n", argv[3 + i]);
                return 2;
            }
            box[i] = uint32_t(value);
        }
        if (box[0] >= box[2] || box[1] >= box[3] || box[2] > golden.width || box[3] > golden.height) {
            std::fprintf(stderr, "the rectangle (%u,%u)-(%u,%u) does not lie in the %ux%u picture\n", box[0], box[1],
                         box[2], box[3], golden.width, golden.height);
            return 2;
        }
    }
    const std::vector<uint32_t> expected = cut(golden, box), seen = cut(actual, box);
    ozPictureDifference d = compare_pictures(expected.data(), seen.data(), box[2] - box[0], box[3] - box[1]);
    // The cluster's box in the picture's pixels.
    if (d.largest > 0) {
        d.left += box[0];
        d.right += box[0];
        d.top += box[1];
        d.bottom += box[1];
    }
    std::printf("%s\n", d.describe().c_str());
    return d.agrees() ? 0 : 1;
}
