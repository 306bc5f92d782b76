// Tells the upper half of a picture from its lower half: the mean of each
// colour channel over either half, and whether the two means differ by at
// least the given number of levels in some channel. The halves lie on
// either side of a line through the middle of the picture, level or turned
// by the given degrees (positive: falling to the right), as the horizon
// lies in a bank. Exit 0 when they differ, 1 when they do not, 2 when the
// picture cannot be read.
//   oz_png_halves picture.png levels [degrees]
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ozSysDevice.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s picture.png levels [degrees]\n", argv[0]);
        return 2;
    }
    ozSysImage picture;
    if (oz_sys_load_image(argv[1], &picture) != oz_dev_ok || picture.height < 2) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const double levels = std::atof(argv[2]);
    const double turn = (argc == 4 ? std::atof(argv[3]) : 0.0) * 3.14159265358979323846 / 180.0;
    const double sine = std::sin(turn), cosine = std::cos(turn);
    const double cx = 0.5 * picture.width, cy = 0.5 * picture.height;
    double mean[2][3] = {};
    double count[2] = {};
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const double side = (x + 0.5 - cx) * sine - (y + 0.5 - cy) * cosine;
            if (side == 0.0) continue;
            const int h = side > 0.0 ? 0 : 1;
            const uint32_t p = picture.pixels[size_t(y) * picture.width + x];
            for (int c = 0; c < 3; ++c) mean[h][c] += double((p >> (8 * (2 - c))) & 255);
            count[h] += 1.0;
        }
    if (count[0] == 0.0 || count[1] == 0.0) return 2;
    double most = 0.0;
    for (int c = 0; c < 3; ++c) {
        for (int h = 0; h < 2; ++h) mean[h][c] /= count[h];
        const double d = mean[0][c] > mean[1][c] ? mean[0][c] - mean[1][c] : mean[1][c] - mean[0][c];
        most = d > most ? d : most;
    }
    std::printf("upper %.1f %.1f %.1f, lower %.1f %.1f %.1f, apart by %.1f\n", mean[0][0], mean[0][1], mean[0][2],
                mean[1][0], mean[1][1], mean[1][2], most);
    return most >= levels ? 0 : 1;
}
