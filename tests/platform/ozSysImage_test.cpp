// Image files: PNG, JPEG and BMP decode to 0xAARRGGBB pixels top row first;
// a missing, cut or foreign file is refused as invalid data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/ozSysDevice.h"
#include "support/ozTestSupport.h"

namespace {

// Builds small image files and checks what oz_sys_load_image makes of them. PNG files come from
// oz_sys_write_png, JPEG bytes from libjpeg, and BMP bytes are laid down field by field. The bytes
// go to disk under a short name, and the loader is then given that name. To get damaged input, a
// case reads a valid file back or takes the encoded bytes, cuts or patches them and writes them
// out again. Each case makes its ozTestDirectory before it writes a file.
std::vector<uint8_t> read_all(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends the low 16 bits, low byte first: 0x1234 goes out as 34 12. Higher bits are dropped, so
// put32 masks or shifts its value before calling.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// A BMP with a 40-byte header; `pixels` are the rows as stored.
std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         const std::vector<uint32_t>& extra, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> b = {'B', 'M'};
    // The pixels start after the 14-byte file header, the 40-byte info header and the extra words:
    // two palette colours give 62, three bit masks 66.
    const uint32_t offset = 14 + 40 + uint32_t(extra.size()) * 4;
    put32(b, offset + uint32_t(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(width));
    // A negative height survives the cast as two's complement, so -1 is stored as ff ff ff ff,
    // which marks rows stored top-down.
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    put32(b, uint32_t(pixels.size()));
    put32(b, 2835);
    put32(b, 2835);
    // The extra words count as colours only in an uncompressed palette image; bit masks must not
    // be counted here.
    put32(b, compression == 0 && bits <= 8 ? uint32_t(extra.size()) : 0);
    put32(b, 0);
    for (uint32_t word : extra) put32(b, word);
    // Rows are copied as given, so the caller pads each to a multiple of 4 bytes: a 2-pixel row of
    // 8 bits needs two bytes more.
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::vector<uint8_t> jpeg(int width, int height, uint8_t r, uint8_t g, uint8_t bl) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer and a zero size make jpeg_mem_dest allocate the output itself; the caller then
    // owns it, hence the free at the end.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE holds the quantisation tables to baseline range, which keeps the frame marker at ff c0,
    // the one the header case searches for.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = bl;
    }
    // jpeg_write_scanlines advances next_scanline, which ends the loop; the same row serves for
    // the whole height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Only after jpeg_finish_compress do out and size describe the whole file, and the copy must
    // be made before out is freed.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

// Compares the four 8-bit channels separately, alpha included, so a small difference in one cannot
// borrow from its neighbour.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
    return true;
}

TEST(SysImage, DecodesEachFormat) {
    ozTestDirectory dir;
    const uint32_t png_pixels[6] = {0xff112233, 0x80ffffff, 0xff000000, 0x00000000, 0xffff0000, 0xff00ff00};
    ASSERT_TRUE(oz_sys_write_png("three.png", 3, 2, png_pixels));
    write_all("blue.jpg", jpeg(16, 8, 0, 0, 255));
    // 2 x 2, 8 bits with a palette of two colours, stored bottom row first.
    write_all("palette.bmp", bmp(2, 2, 8, 0, {0x00ff0000, 0x0000ff00}, {0, 1, 0, 0, 1, 1, 0, 0}));
    // 2 x 1, 32 bits with bit fields and alpha, top-down.
    std::vector<uint8_t> fields = bmp(2, -1, 32, 3, {0x00ff0000, 0x0000ff00, 0x000000ff},
                                      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    write_all("fields.bmp", fields);

    ozSysImage image;
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image("three.png", &image));
    ASSERT_EQ(3u, image.width);
    ASSERT_EQ(2u, image.height);
    EXPECT_EQ(0xff112233u, image.pixels[0]);
    EXPECT_EQ(0xffff0000u, image.pixels[4]);
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image("blue.jpg", &image));
    EXPECT_EQ(16u, image.width);
    // Index 127 is the last pixel of the bottom row; JPEG is lossy, so each channel may be off by
    // up to 4.
    EXPECT_TRUE(near(0xff0000ffu, image.pixels[8 * 16 - 1], 4)) << std::hex << image.pixels[8 * 16 - 1];
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image("palette.bmp", &image));
    EXPECT_EQ(0xff00ff00u, image.pixels[0]);  // top row: indices 1, 1
    EXPECT_EQ(0xffff0000u, image.pixels[2]);  // bottom row: indices 0, 1
    EXPECT_EQ(0xff00ff00u, image.pixels[3]);
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image("fields.bmp", &image));
    // The bytes 01 02 03 04 form the word 0x04030201. The masks take red 03, green 02 and blue 01;
    // no mask covers the 04, and alpha is expected as ff.
    EXPECT_EQ(0xff030201u, image.pixels[0]);
    EXPECT_EQ(0xff070605u, image.pixels[1]);
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image(OZ_TEST_DATA "/fixtures/red_2x2.bmp", &image));
    EXPECT_EQ(0xffff0000u, image.pixels[3]);
}

TEST(SysImage, RefusesMissingCutAndForeignFiles) {
    ozTestDirectory dir;
    const uint32_t pixels[4] = {1, 2, 3, 4};
    ASSERT_TRUE(oz_sys_write_png("ok.png", 2, 2, pixels));
    std::vector<uint8_t> png = read_all("ok.png");
    write_all("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    std::vector<uint8_t> jpg = jpeg(32, 32, 9, 9, 9);
    write_all("cut.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + long(jpg.size() / 2)));
    std::vector<uint8_t> bitmap = bmp(4, 4, 24, 0, {}, std::vector<uint8_t>(48, 7));
    // The headers stay whole, but only 38 of the 48 pixel bytes remain.
    write_all("cut.bmp", std::vector<uint8_t>(bitmap.begin(), bitmap.end() - 10));
    // These sides need 3 * 2^40 pixel bytes, a product that wraps to 0 in 32 bits, while the file
    // holds 16.
    write_all("huge.bmp", bmp(1 << 20, 1 << 20, 24, 0, {}, std::vector<uint8_t>(16, 7)));
    write_all("zero.bmp", bmp(0, 4, 24, 0, {}, {}));
    write_all("rle.bmp", bmp(2, 2, 8, 1, {0, 0}, std::vector<uint8_t>(8, 0)));
    write_all("text.png", {'h', 'e', 'l', 'l', 'o'});
    write_all("empty.jpg", {});
    for (const char* name : {"missing.png", "cut.png", "cut.jpg", "cut.bmp", "huge.bmp", "zero.bmp", "rle.bmp",
                             "text.png", "empty.jpg"}) {
        // A new image for each name, so the null check below cannot be answered by an earlier
        // load.
        ozSysImage image;
        EXPECT_EQ(oz_dev_invalid_data, oz_sys_load_image(name, &image)) << name;
        EXPECT_EQ(nullptr, image.pixels) << name;
    }
}

// The CRC of a PNG chunk (its type and data).
uint32_t png_crc(const uint8_t* bytes, size_t n) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes in place, high byte first as PNG stores numbers: 16384 becomes 00 00 40
// 00. The vector must already reach at + 4.
void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

TEST(SysImage, AHeaderTheFileCannotHoldIsRefusedAndRealLargeImagesLoad) {
    ozTestDirectory dir;
    // A 2 x 2 PNG whose header claims 16384 x 16384: sixty-odd bytes cannot
    // hold that many pixels.
    const uint32_t pixels[4] = {1, 2, 3, 4};
    ASSERT_TRUE(oz_sys_write_png("small.png", 2, 2, pixels));
    std::vector<uint8_t> png = read_all("small.png");
    put_be32(png, 16, 16384);
    put_be32(png, 20, 16384);
    // The CRC covers the 4 type bytes at 12 and the 13 header bytes after them. It is renewed so
    // that the claimed size, not a bad checksum, is what the loader has to refuse.
    put_be32(png, 29, png_crc(png.data() + 12, 17));
    write_all("claims.png", png);
    // The same for a JPEG's frame header.
    std::vector<uint8_t> jpg = jpeg(16, 16, 9, 9, 9);
    // After ff c0 come two length bytes and one of precision, then height at i + 5 and width at i
    // + 7. The bound keeps i + 8 inside the vector.
    for (size_t i = 0; i + 9 < jpg.size(); ++i) {
        if (jpg[i] == 0xff && jpg[i + 1] == 0xc0) {
            jpg[i + 5] = jpg[i + 7] = 0x40;  // 16384 high and wide
            jpg[i + 6] = jpg[i + 8] = 0x00;
            break;
        }
    }
    write_all("claims.jpg", jpg);
    for (const char* name : {"claims.png", "claims.jpg"}) {
        ozSysImage image;
        EXPECT_EQ(oz_dev_invalid_data, oz_sys_load_image(name, &image)) << name << " " << read_all(name).size();
        EXPECT_EQ(nullptr, image.pixels) << name;
    }
    // Images of one colour pack tightly and still load.
    std::vector<uint32_t> plain(size_t(2048) * 2048, 0xff336699u);
    ASSERT_TRUE(oz_sys_write_png("plain.png", 2048, 2048, plain.data()));
    write_all("plain.jpg", jpeg(1024, 1024, 128, 128, 128));
    // The counterpart of the refusals above: a limit on pixels per file byte that is too strict
    // would fail here.
    for (const char* name : {"plain.png", "plain.jpg"}) {
        ozSysImage image;
        EXPECT_EQ(oz_dev_ok, oz_sys_load_image(name, &image)) << name << " " << read_all(name).size();
    }
}

}  // namespace
