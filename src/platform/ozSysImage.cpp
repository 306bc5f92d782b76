// Image files for textures and screenshots: PNG through libpng, JPEG through
// libjpeg, BMP read here. Pixels are 32-bit words 0xAARRGGBB, top row first.
#include <png.h>
#include <setjmp.h>

#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h wants size_t and FILE declared first.
#include <jpeglib.h>

#include "platform/ozSysDevice.h"
#include "platform/ozSysFile.h"

namespace {

constexpr uint32_t kMaxEdge = 16384;
constexpr size_t kMaxFile = size_t(256) << 20;

bool read_file(const char* path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && size_t(length) <= kMaxFile && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(size_t(length));
        ok = length == 0 || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

// Can a file of this many bytes hold an image of width x height at all?
// Compressed pixels have a floor: deflate packs at most 1032 bytes into
// one, and a PNG row is at least one bit a pixel, so a PNG holds at most
// 8256 pixels a byte; every 8 x 8 block of a Huffman-coded JPEG costs at
// least one bit, 512 pixels a byte. A header that claims more is refused
// before anything is allocated for it.
bool fits_file(uint32_t width, uint32_t height, size_t bytes, uint64_t pixels_per_byte) {
    return uint64_t(width) * uint64_t(height) <= uint64_t(bytes) * pixels_per_byte;
}

bool within_limit(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxEdge && height <= kMaxEdge;
}

bool allocate(ozSysImage* image, uint32_t width, uint32_t height) {
    image->width = width;
    image->height = height;
    image->pixels.reset(new (std::nothrow) uint32_t[size_t(width) * height]);
    return image->pixels != nullptr;
}

ozSysCode load_png(const std::vector<uint8_t>& bytes, ozSysImage* image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return oz_dev_invalid_data;
    if (!within_limit(png.width, png.height) || !fits_file(png.width, png.height, bytes.size(), 8256)) {
        png_image_free(&png);
        return oz_dev_invalid_data;
    }
    png.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: the words 0xAARRGGBB
    if (!allocate(image, png.width, png.height)) {
        png_image_free(&png);
        return oz_dev_out_of_memory;
    }
    if (!png_image_finish_read(&png, nullptr, image->pixels.get(), 0, nullptr)) {
        png_image_free(&png);
        return oz_dev_invalid_data;
    }
    return oz_dev_ok;
}

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf escape;
};

void jpeg_fail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1); }
void jpeg_quiet(j_common_ptr, int) {}

ozSysCode load_jpeg(const std::vector<uint8_t>& bytes, ozSysImage* image) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.emit_message = jpeg_quiet;
    // Nothing that changes after setjmp lives on this frame: the row buffer
    // comes from the decoder's own pool, the pixels from the caller's image.
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&info);
        return oz_dev_invalid_data;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // The decoder itself sizes its buffers by the header: check it first.
    // (Arithmetic coding has no such floor; the texture limit bounds it.)
    if (!within_limit(info.image_width, info.image_height) ||
        (!info.arith_code && !fits_file(info.image_width, info.image_height, bytes.size(), 512))) {
        jpeg_destroy_decompress(&info);
        return oz_dev_invalid_data;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (!within_limit(info.output_width, info.output_height) || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return oz_dev_invalid_data;
    }
    if (!allocate(image, info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return oz_dev_out_of_memory;
    }
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) {
        uint32_t* out = image->pixels.get() + size_t(info.output_scanline) * info.output_width;
        const JSAMPLE* row = rows[0];
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        for (uint32_t x = 0; x < info.output_width; ++x)
            out[x] = 0xff000000u | uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
    }
    // A file cut short makes libjpeg warn and fill the rest; refuse it.
    const bool complete = info.output_scanline == info.output_height && error.manager.num_warnings == 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return complete ? oz_dev_ok : oz_dev_invalid_data;
}

uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// One channel from a bit-field mask, scaled to 8 bits.
uint32_t channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t bits = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    return uint32_t((uint64_t(v) * 255 + bits / 2) / bits);
}

ozSysCode load_bmp(const std::vector<uint8_t>& bytes, ozSysImage* image) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    if (n < 26) return oz_dev_invalid_data;
    const uint32_t offset = get32(b + 10);
    const uint32_t header = get32(b + 14);
    int64_t width, height;
    uint32_t bits, compression = 0, colours = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t palette_entry = 4;
    if (header == 12) {
        width = get16(b + 18);
        height = int16_t(get16(b + 20));
        bits = get16(b + 24);
        palette_entry = 3;
    } else if (header >= 40 && n >= 14 + size_t(header)) {
        width = int32_t(get32(b + 18));
        height = int32_t(get32(b + 22));
        bits = get16(b + 28);
        compression = get32(b + 30);
        colours = get32(b + 46);
        if (compression == 3 || compression == 6) {
            // Bit fields follow a 40-byte header or sit inside a longer one.
            if (n < 14 + 40 + 12) return oz_dev_invalid_data;
            for (int i = 0; i < 3; ++i) masks[i] = get32(b + 54 + 4 * i);
            if (header >= 56 || compression == 6) masks[3] = n >= 70 ? get32(b + 66) : 0;
        }
    } else {
        return oz_dev_invalid_data;
    }
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxEdge || height > kMaxEdge) return oz_dev_invalid_data;
    if (!(compression == 0 || ((compression == 3 || compression == 6) && (bits == 16 || bits == 32))))
        return oz_dev_invalid_data;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return oz_dev_invalid_data;
    if (compression == 0 && bits == 16) {
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    }
    // The palette follows the header.
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t count = colours ? colours : 1u << bits;
        if (count > 256) return oz_dev_invalid_data;
        const size_t start = 14 + size_t(header) + ((compression == 3) ? 12 : 0);
        if (start + count * palette_entry > n) return oz_dev_invalid_data;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = b + start + i * palette_entry;
            palette.push_back(0xff000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    if (offset > n || stride * size_t(height) > n - offset) return oz_dev_invalid_data;
    if (!allocate(image, uint32_t(width), uint32_t(height))) return oz_dev_out_of_memory;
    const bool alpha = masks[3] != 0;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = b + offset + stride * size_t(top_down ? y : height - 1 - y);
        uint32_t* out = image->pixels.get() + size_t(y) * size_t(width);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t pixel;
            if (bits <= 8) {
                const size_t bit = size_t(x) * bits;
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                pixel = index < palette.size() ? palette[index] : 0xff000000u;
            } else if (bits == 24) {
                const uint8_t* p = row + 3 * x;
                pixel = 0xff000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                const uint32_t v = bits == 16 ? get16(row + 2 * x) : get32(row + 4 * x);
                if (bits == 32 && compression == 0) {
                    pixel = 0xff000000u | (v & 0xffffffu);
                } else {
                    pixel = channel(v, masks[0]) << 16 | channel(v, masks[1]) << 8 | channel(v, masks[2]);
                    pixel |= (alpha ? channel(v, masks[3]) : 255u) << 24;
                }
            }
            out[x] = pixel;
        }
    }
    return oz_dev_ok;
}

}  // namespace

ozSysCode oz_sys_load_image(const char* path, ozSysImage* image) {
    if (!path || !image) return oz_dev_invalid_call;
    std::vector<uint8_t> bytes;
    if (!read_file(ozSysFile::host_path(path, true).c_str(), &bytes)) return oz_dev_invalid_data;
    ozSysImage loaded;
    ozSysCode code = oz_dev_invalid_data;
    static const uint8_t png_magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png_magic, 8) == 0) code = load_png(bytes, &loaded);
    else if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) code = load_jpeg(bytes, &loaded);
    else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') code = load_bmp(bytes, &loaded);
    if (code == oz_dev_ok) *image = std::move(loaded);
    return code;
}

bool oz_sys_write_png(const char* path, uint32_t width, uint32_t height, const uint32_t* pixels) {
    if (!path || !pixels || width == 0 || height == 0) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_BGRA;
    const bool ok = png_image_write_to_file(&png, path, 0, pixels, 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}
