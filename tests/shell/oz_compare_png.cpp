// Compares a picture with its golden picture (see support/ozPictureCompare.h
// for the limits and how they were measured). Exit 0 when they agree, 1 when
// they differ, 2 when a picture cannot be read.
//   oz_compare_png golden.png actual.png
#include <cstdio>

#include "platform/ozSysDevice.h"
#include "support/ozPictureCompare.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s golden.png actual.png\n", argv[0]);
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
    const ozPictureDifference d =
        compare_pictures(golden.pixels.get(), actual.pixels.get(), golden.width, golden.height);
    std::printf("%s\n", d.describe().c_str());
    return d.agrees() ? 0 : 1;
}
