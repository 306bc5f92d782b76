// A picture against its golden picture, as a player would see them.
//
// A pixel is off when one of its colour channels differs by more than
// kPictureLevel; off pixels that touch (the eight neighbours) form a
// cluster. The pictures agree while no cluster holds more than
// kPictureCluster pixels and no more than one pixel in kPictureShare is off.
// A digit that changes, a marker or a radar symbol that goes, a line of
// text that goes each leave a cluster of ten or more pixels that differ by
// far more than the level; rounding leaves single pixels a level or two off.
//
// How the limits were measured: every picture test's picture (the graphics
// and terrain pictures, the training flight, the four campaign missions and
// the menu) was made three to five times on a machine loaded by other
// builds (load about 40 on 8 cores): every run gave the same pixels to the
// last bit.
// The software renderer was then made to draw as other processors would:
// without AVX and FMA (GALLIUM_OVERRIDE_CPU_CAPS=sse4.1), with 128-bit
// vectors (LP_NATIVE_VECTOR_WIDTH=128) and with one thread
// (LP_NUM_THREADS=1): at most 1 level off, in up to 157 scattered single
// pixels. With every vector path off (GALLIUM_OVERRIDE_CPU_CAPS=nosse, a
// machine far from ours) the flat pictures stay within 4 levels and the
// missions' worlds have at most 12 single pixels beyond 8 levels, none of
// them touching another. Golden pictures made by earlier builds of the game
// differ from today's by at most 1 level. A level of 8, clusters of at most
// 4 pixels and one pixel in 2,000 leave that noise a wide margin.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int kPictureLevel = 8;
constexpr size_t kPictureCluster = 4;
constexpr size_t kPictureShare = 2000;

struct ozPictureDifference {
    size_t off = 0;      // pixels with a channel more than the level off
    size_t largest = 0;  // pixels of the largest cluster of them
    uint32_t left = 0, top = 0, right = 0, bottom = 0;  // that cluster's box
    int worst = 0;       // the largest channel difference
    size_t pixels = 0;

    bool agrees() const { return largest <= kPictureCluster && off <= pixels / kPictureShare; }
    std::string describe() const {
        char text[160];
        std::snprintf(text, sizeof text, "%zu of %zu pixels off, largest cluster %zu at (%u,%u)-(%u,%u), worst %d",
                      off, pixels, largest, left, top, right, bottom, worst);
        return text;
    }
};

// 0xAARRGGBB pixels, top row first, both pictures width x height; the alpha
// channel is not compared (the window shows the picture opaque).
inline ozPictureDifference compare_pictures(const uint32_t* golden, const uint32_t* actual, uint32_t width,
                                            uint32_t height) {
    ozPictureDifference d;
    d.pixels = size_t(width) * height;
    std::vector<uint8_t> off(d.pixels);
    for (size_t i = 0; i < d.pixels; ++i) {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(int((golden[i] >> shift) & 255) - int((actual[i] >> shift) & 255)));
        d.worst = std::max(d.worst, most);
        if (most > kPictureLevel) {
            off[i] = 1;
            ++d.off;
        }
    }
    std::vector<size_t> stack;
    for (size_t start = 0; start < d.pixels; ++start) {
        if (off[start] != 1) continue;
        off[start] = 2;
        stack.assign(1, start);
        size_t count = 0;
        uint32_t left = width, top = height, right = 0, bottom = 0;
        while (!stack.empty()) {
            const size_t p = stack.back();
            stack.pop_back();
            ++count;
            const uint32_t x = uint32_t(p % width), y = uint32_t(p / width);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            for (uint32_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < height; ++ny)
                for (uint32_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < width; ++nx) {
                    const size_t q = size_t(ny) * width + nx;
                    if (off[q] == 1) {
                        off[q] = 2;
                        stack.push_back(q);
                    }
                }
        }
        if (count > d.largest) {
            d.largest = count;
            d.left = left, d.top = top, d.right = right, d.bottom = bottom;
        }
    }
    return d;
}
