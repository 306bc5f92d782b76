// Draws the sample data set's HUD font: a 256 x 256 texture of 16 x 16
// glyph cells, white strokes on black (the text is added onto the picture),
// and the stencil file that describes it.
//
//   oz_make_font <directory>      writes <directory>/stencil/text.png and
//                                 <directory>/stencil/text.txt
//
// The glyphs are strokes on a grid of 5 x 8 points (x 0..4 to the right, y
// 0..7 downwards, 6 the base line), drawn with soft edges. Every run writes
// the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ozSysDevice.h"

namespace {

// The texture holds 16 x 16 = 256 cells, numbered row by row from the top left. Cell numbers are
// turned into positions with kColumns, so kCell has to divide kSize without a remainder.
constexpr int kSize = 256;
constexpr int kCell = 16;
constexpr int kColumns = kSize / kCell;
// Grid units in pixels and the glyph's origin inside its cell.
constexpr double kUnitX = 2.0, kUnitY = 1.75;
constexpr double kLeft = 3.5, kTop = 2.5;
// Half the stroke width in pixels, measured to where the coverage has dropped to one half.
constexpr double kHalfWidth = 0.8;
constexpr double kPi = 3.14159265358979323846;

// One character and its drawing. A point named twice, as in "2,6 2,6", gives a dot.
struct Glyph {
    char c;
    const char* strokes;  // polylines "x,y x,y ..." separated by '|'
};

// Letters, digits and the punctuation the stencil maps.
const Glyph kGlyphs[] = {
    {'A', "0,6 0,2 2,0 4,2 4,6|0,4 4,4"},
    {'B', "0,0 0,6 3,6 4,5 4,4 3,3 0,3|0,0 3,0 4,1 4,2 3,3"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 0,6 2,6 4,4 4,2 2,0 0,0"},
    {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', "4,0 0,0 0,6|0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3 2,3"},
    {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', "1,0 3,0|2,0 2,6|1,6 3,6"},
    {'J', "4,0 4,5 3,6 1,6 0,5"},
    {'K', "0,0 0,6|4,0 0,4|1,3 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,3 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2,4 4,7"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0|2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 1,6 2,3 3,6 4,0"},
    {'X', "0,0 4,6|4,0 0,6"},
    {'Y', "0,0 2,3 4,0|2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|4,1 0,5"},
    {'1', "1,1 2,0 2,6|1,6 3,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', "0,1 1,0 3,0 4,1 4,2 3,3 4,4 4,5 3,6 1,6 0,5|1,3 3,3"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'6', "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 1,6"},
    {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0|1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
    {',', "2,5 2,6 1,7"},
    {'.', "2,6 2,6"},
    {'-', "0,3 4,3"},
    {'+', "0,3 4,3|2,1 2,5"},
    {'#', "1,0 1,6|3,0 3,6|0,2 4,2|0,4 4,4"},
    {'/', "0,6 4,0"},
    {'_', "0,7 4,7"},
    {'?', "0,1 1,0 3,0 4,1 4,2 2,3 2,4|2,6 2,6"},
    {'!', "2,0 2,4|2,6 2,6"},
    {'[', "3,0 1,0 1,7 3,7"},
    {']', "1,0 3,0 3,7 1,7"},
    {' ', ""},
};

// Where the groups lie in the texture, and how wide their glyphs are.
struct Group {
    const char* keyword;
    // Number of the group's first cell. The label's characters take consecutive cells from here,
    // so the ranges in the table must not overlap.
    int first;
    // The width of one item of the group in cells, not the length of its label: @numeric has ten
    // characters of 1 cell each, while "SPD" is a single item of 3.
    int cells;
    // A null label makes main draw the ring animation instead. The blank of @space is a real label
    // whose glyph has no strokes, so its cell stays black.
    const char* label;  // the text drawn into the group's cells, if any
};
const Group kGroups[] = {
    {"@space", 0, 1, " "},       {"@comma", 1, 1, ","},       {"@dot", 2, 1, "."},
    {"@minus", 3, 1, "-"},       {"@plus", 4, 1, "+"},        {"@sharp", 5, 1, "#"},
    {"@slash", 6, 1, "/"},       {"@underbar", 7, 1, "_"},    {"@question", 8, 1, "?"},
    {"@exclamation", 9, 1, "!"}, {"@bra", 10, 1, "["},        {"@cket", 11, 1, "]"},
    {"@numeric", 16, 1, "0123456789"},
    {"@alpha", 32, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"@speed", 64, 3, "SPD"},    {"@altitude", 67, 3, "ALT"}, {"@absolute", 70, 3, "ABS"},
    {"@target", 73, 3, "TGT"},   {"@mach", 80, 3, "MCH"},     {"@rhm", 83, 3, "RHM"},
    {"@hsm", 86, 3, "HSM"},      {"@gun", 89, 3, "GUN"},      {"@animation", 96, 1, nullptr},
};
// The frames fill cells 96 to 103. Frame 7 has a radius of 7.1 and just stays inside its cell; by
// the same formula a frame 8, at 7.9, would spill into the next one.
constexpr int kAnimationFrames = 8;

struct Point {
    double x, y;
};

// Splits at '|' into polylines and at white space into points, so "0,0 4,0|2,0 2,6" gives two
// lines of two points. An empty string gives no lines. Each word must be "x,y", as std::stod
// throws on text that is not a number.
std::vector<std::vector<Point>> parse(const char* strokes) {
    std::vector<std::vector<Point>> lines;
    std::stringstream all(strokes);
    std::string line;
    while (std::getline(all, line, '|')) {
        std::vector<Point> points;
        std::stringstream words(line);
        std::string word;
        while (words >> word) {
            const size_t comma = word.find(',');
            points.push_back({std::stod(word.substr(0, comma)), std::stod(word.substr(comma + 1))});
        }
        if (!points.empty()) lines.push_back(points);
    }
    return lines;
}

// Projects p onto the line through a and b and clamps the foot to the segment, which rounds the
// stroke's ends. For a = (0,0), b = (4,0) and p = (5,3), t is 20/16, clamped to 1, and the
// distance is taken to b: about 3.16. When a equals b, t stays 0 and the result is the distance to
// that point, without dividing by zero.
double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}

// Adds the coverage of soft strokes (in pixels of the texture) into the
// grey image.
void stroke(std::vector<double>& grey, const std::vector<std::vector<Point>>& lines) {
    for (const auto& line : lines) {
        for (size_t k = 0; k < line.size(); ++k) {
            // The last point is paired with itself, so even a polyline of one point leaves a dot.
            const Point a = line[k], b = line[k + 1 < line.size() ? k + 1 : k];
            // The margin of 2 pixels covers the stroke's reach of 1.3, and the clamping keeps the
            // indices inside the image.
            const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - 2)));
            const int x1 = std::min(kSize - 1, int(std::ceil(std::max(a.x, b.x) + 2)));
            const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - 2)));
            const int y1 = std::min(kSize - 1, int(std::ceil(std::max(a.y, b.y) + 2)));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double d = distance_to_segment({x + 0.5, y + 0.5}, a, b);
                    // Full coverage up to 0.3 pixels from the line, none from 1.3 on. At a
                    // distance of 0.5 it is 0.8, which ends up as grey 204.
                    const double c = std::clamp(kHalfWidth + 0.5 - d, 0.0, 1.0);
                    double& g = grey[size_t(y) * kSize + x];
                    // Taking the larger value instead of a sum keeps joints and crossings from
                    // growing brighter than the strokes, and keeps the grey within 0 .. 1 as the
                    // conversion to bytes needs.
                    g = std::max(g, c);
                }
        }
    }
}

// A glyph's strokes moved into cell `index`.
std::vector<std::vector<Point>> placed(const char* strokes, int index) {
    // Cell 32, the letter A, is column 0 of row 2, so its origin is (3.5, 34.5) and its apex "2,0"
    // lands at (7.5, 34.5).
    const double ox = (index % kColumns) * kCell + kLeft, oy = (index / kColumns) * kCell + kTop;
    auto lines = parse(strokes);
    for (auto& line : lines)
        for (Point& p : line) p = {ox + p.x * kUnitX, oy + p.y * kUnitY};
    return lines;
}

// A character without a table entry yields no strokes, so its cell is left black without any
// message.
const char* strokes_of(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.strokes;
    return "";
}

// Frame k of the animation: a ring that grows and breaks up.
std::vector<std::vector<Point>> ring(int index, int k) {
    const double cx = (index % kColumns) * kCell + kCell / 2.0, cy = (index / kColumns) * kCell + kCell / 2.0;
    const double radius = 1.5 + k * 0.8;
    const int segments = 16;
    std::vector<std::vector<Point>> lines;
    // Each piece is a chord over 0.6 of a sixteenth of the circle. Frames 0 to 3 keep all 16
    // pieces; frames 4, 5, 6 and 7 keep 8, 6, 4 and 4. The test for k >= 4 has to come first,
    // because k - 2 is zero in frame 2 and the remainder would divide by it.
    for (int s = 0; s < segments; ++s) {
        // Later frames keep fewer of the ring's pieces.
        if (k >= 4 && (s % (k - 2)) != 0) continue;
        const double a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 0.6) / segments;
        lines.push_back({{cx + radius * std::cos(a0), cy + radius * std::sin(a0)},
                         {cx + radius * std::cos(a1), cy + radius * std::sin(a1)}});
    }
    return lines;
}

}  // namespace

// Returns 2 for wrong usage, 1 when an output cannot be written and 0 on success. The picture is
// written before the text, so if it fails the stencil file is not touched.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oz_make_font <directory>\n");
        return 2;
    }
    const std::filesystem::path directory = std::filesystem::path(argv[1]) / "stencil";
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    std::vector<double> grey(size_t(kSize) * kSize, 0.0);
    for (const Group& g : kGroups) {
        if (g.label) {
            // One cell per character: '7' of @numeric goes to cell 16 + 7 = 23.
            for (int i = 0; g.label[i]; ++i) stroke(grey, placed(strokes_of(g.label[i]), g.first + i));
        } else {
            for (int k = 0; k < kAnimationFrames; ++k) stroke(grey, ring(g.first + k, k));
        }
    }
    std::vector<uint32_t> pixels(grey.size());
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint32_t v = uint32_t(std::lround(grey[i] * 255.0));
        // Opaque alpha, with the same grey in red, green and blue.
        pixels[i] = 0xff000000u | v << 16 | v << 8 | v;
    }
    const std::string image = (directory / "text.png").string();
    if (!oz_sys_write_png(image.c_str(), kSize, kSize, pixels.data())) {
        std::fprintf(stderr, "oz_make_font: cannot write %s\n", image.c_str());
        return 1;
    }

    const std::string stencil = (directory / "text.txt").string();
    FILE* out = std::fopen(stencil.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "oz_make_font: cannot write %s\n", stencil.c_str());
        return 1;
    }
    std::fprintf(out, "# The HUD font of the sample data set, written by oz_make_font.\n");
    // The last number is the count of group rows that follow, taken from the table so that it
    // stays in step with the loop below.
    std::fprintf(out, "stencil:\t@text %d\t%d %d \t%d\t@bright stencil\\text.png\n", kSize, kCell, kCell,
                 int(sizeof kGroups / sizeof kGroups[0]));
    for (const Group& g : kGroups) std::fprintf(out, "\t%s\t%d\t%d\n", g.keyword, g.first, g.cells);
    // Buffered text may reach the disk only on closing, so a failure at that point has to count as
    // a failed write.
    const bool written = std::fclose(out) == 0;
    if (!written) {
        std::fprintf(stderr, "oz_make_font: cannot write %s\n", stencil.c_str());
        return 1;
    }
    std::printf("wrote %s and %s\n", image.c_str(), stencil.c_str());
    return 0;
}
