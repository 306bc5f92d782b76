// Compares a picture with its golden picture: every channel within 24
// levels, but for at most one pixel in 200. Exit 0 when they agree, 1 when
// they differ, 2 when a picture cannot be read.
//   oz_compare_png golden.png actual.png
#include <cstdio>
#include <cstdlib>

#include "platform/ozSysDevice.h"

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
    const size_t n = size_t(golden.width) * golden.height;
    size_t off = 0;
    int worst = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((golden.pixels[i] >> shift) & 255), b = int((actual.pixels[i] >> shift) & 255);
            d = std::abs(a - b) > d ? std::abs(a - b) : d;
        }
        worst = d > worst ? d : worst;
        if (d > 24) ++off;
    }
    std::printf("%zu of %zu pixels off, worst %d\n", off, n, worst);
    return off > n / 200 ? 1 : 0;
}
