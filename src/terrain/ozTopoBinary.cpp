// Height files: the name grammar, the placement in the grid, the samples
// and the lookup.
#include <cmath>
#include <cstring>
#include <new>

#include "terrain/ozTopo.h"

namespace {
// Loads rectangles of height samples from files whose names say where they lie, and answers
// lookups by grid point. scan takes a name from the list; setup parses it, shifts the rectangle by
// the centre, reads the samples and only then stores rectangle and samples together. Rows run from
// the highest z downward, so lookups count them from z1_. After a release or a failed load there
// are no samples, and such a file contains no point.
const char kSource[] = "src\\ozTopo";

// The 16-bit grid every height file must lie in.
constexpr int64_t kGridLow = -32768;
constexpr int64_t kGridHigh = 32767;

// The part of a name after its last path separator.
const char* base_name(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}
}  // namespace

// The member initialisers leave samples_ null, so the release inside the assignment has nothing to
// free here.
ozBinaryTopography::ozBinaryTopography(const ozBinaryTopography& other) : ozClass(other) {
    *this = other;
}

ozBinaryTopography& ozBinaryTopography::operator=(const ozBinaryTopography& other) {
    // Without this test a self-assignment would free the very samples it is about to copy.
    if (this == &other) return *this;
    release();
    name.reset();
    if (other.name.is_set()) name.set(other.name.text());
    if (other.samples_) {
        samples_ = new (std::nothrow) int16_t[size_t(other.count_)];
        // When memory runs out the copy keeps the name but stays unloaded with an empty rectangle;
        // a later setup can still load it.
        if (samples_) {
            std::memcpy(samples_, other.samples_, size_t(other.count_) * sizeof(int16_t));
            x0_ = other.x0_;
            z0_ = other.z0_;
            width_ = other.width_;
            height_ = other.height_;
            x1_ = other.x1_;
            z1_ = other.z1_;
            count_ = other.count_;
        }
    }
    return *this;
}

ozBinaryTopography::~ozBinaryTopography() {
    release();
}

const char* ozBinaryTopography::format(int) { return "\t%s"; }

ozResult ozBinaryTopography::scan(const char* line) {
    char word[64];
    if (scan_fields(line, format(0), word) != 1) return oz_unknown;
    name.set(word);
    return oz_ok;
}

ozResult ozBinaryTopography::print(char* out) {
    if (!name.is_set()) return oz_unknown;
    return print_fields(out, oz_line_size, format(0), name.text()) == oz_ok ? oz_ok : oz_unknown;
}

void ozBinaryTopography::clear_rectangle() {
    x0_ = z0_ = x1_ = z1_ = 0;
    width_ = height_ = count_ = 0;
}

ozResult ozBinaryTopography::setup(float center_x, float center_z, float spacing) {
    if (!name.is_set()) return oz_ok;
    // Drops an earlier load first, so each failure below leaves the file unloaded rather than
    // holding old samples under a new placement.
    release();
    // The placement is read after the stem, which ends at the first "_" of
    // the file's own name (directories may hold any character).
    const char* stem_end = char_find(base_name(name.text()), '_');
    // The stem itself cannot hold an underscore: "my_hill_-4_2_3x2.bin" is parsed from "_hill" and
    // refused.
    int32_t gx = 0, gz = 0, w = 0, h = 0;
    if (!stem_end || scan_fields(stem_end, "_%d_%d_%dx%d.bin", gx, gz, w, h) != 4 || w < 1 || h < 1) {
        report_errorf(kSource, __LINE__, "ozBinaryTopography::setup:ファイル名(%s)の書式が異常です", name.text());
        return oz_unknown;
    }
    // The negated test also refuses a spacing that is not a number. A NaN placement would make
    // every range comparison below false and slip through.
    if (!(spacing > 0.0f) || !std::isfinite(spacing) || !std::isfinite(center_x) || !std::isfinite(center_z))
        return oz_unknown;
    // Whole grid steps, cut toward zero: centre 250 with spacing 100 shifts by 2, so column -4
    // becomes -6 and a width of 3 ends at -4.
    const double shift_x = std::trunc(double(center_x) / spacing);
    const double shift_z = std::trunc(double(center_z) / spacing);
    const double x0 = double(gx) - shift_x, z0 = double(gz) - shift_z;
    const double x1 = x0 + w - 1, z1 = z0 + h - 1;
    // The sums are kept in double so that extreme numbers in a name cannot overflow before this
    // test; passing it makes the 16-bit casts below exact.
    if (x0 < kGridLow || z0 < kGridLow || x1 > kGridHigh || z1 > kGridHigh) {
        report_errorf(kSource, __LINE__, "ozBinaryTopography::setup:ファイル(%s)の位置(%.0f,%.0f)-(%.0f,%.0f)が範囲外です",
                      name.text(), x0, z0, x1, z1);
        return oz_unknown;
    }
    const int64_t count = int64_t(w) * int64_t(h);
    int16_t* block = new (std::nothrow) int16_t[size_t(count)];
    if (!block) return oz_ng;
    ozHandle file("", name.text(), "rb");
    if (!file.is_open()) {
        delete[] block;
        report_errorf(kSource, __LINE__, "ozBinaryTopography::setup:ファイル(%s)を開けませんでした", name.text());
        return oz_unknown;
    }
    // The bytes are read into the sample block itself. Converting in place works because sample k
    // needs only bytes 2k and 2k+1, both read before it is written.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
    if (file.read_blocks(2, size_t(count), bytes) != oz_ok) {
        delete[] block;
        report_errorf(kSource, __LINE__, "ozBinaryTopography::setup:ファイル(%s)が%d x %dの大きさに足りません",
                      name.text(), int(w), int(h));
        return oz_unknown;
    }
    // Little-endian whatever the host is.
    for (int64_t k = 0; k < count; ++k)
        block[k] = int16_t(uint16_t(bytes[2 * k]) | uint16_t(uint16_t(bytes[2 * k + 1]) << 8));
    x0_ = int16_t(x0);
    z0_ = int16_t(z0);
    width_ = w;
    height_ = h;
    x1_ = int16_t(x1);
    z1_ = int16_t(z1);
    count_ = int32_t(count);
    samples_ = block;
    return oz_ok;
}

int16_t ozBinaryTopography::altitude(int32_t x, int32_t z) const {
    if (!samples_) {
        report_error(kSource, __LINE__, "ozBinaryTopography::altitude:dataがNULLです。");
        return 0;
    }
    // For columns -4 to -2 and rows 2 to 3, point (-3, 2) gives column 1, row 1 and index 3 * 1 +
    // 1 = 4.
    const int32_t column = x - x0_, row = z1_ - z;
    if (column < 0 || column >= width_ || row < 0 || row >= height_) {
        report_errorf(kSource, __LINE__, "ozBinaryTopography::altitude:範囲外(%d,%d)です。", int(row), int(column));
        return 0;
    }
    const int64_t index = int64_t(width_) * row + column;
    if (index >= count_) {
        report_errorf(kSource, __LINE__, "ozBinaryTopography::altitude:index(%d)が範囲外です。", int(index));
        return 0;
    }
    return samples_[index];
}

ozResult ozBinaryTopography::release() {
    delete[] samples_;
    samples_ = nullptr;
    clear_rectangle();
    return oz_ok;
}

ozResult ozBinaryTopographyArray::setup(float center_x, float center_z, float spacing) {
    for (int32_t k = 0; k < count_; ++k) {
        const ozResult r = elements_[k].setup(center_x, center_z, spacing);
        // Files before the failing one stay loaded and later ones are not tried; the array's
        // release frees them all.
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozBinaryTopographyArray::release() {
    for (int32_t k = 0; k < count_; ++k) elements_[k].release();
    return oz_ok;
}
