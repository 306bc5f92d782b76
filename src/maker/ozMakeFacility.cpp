// Facilities: the unit-cube geometry files they are drawn from, the
// registry of the distinct files, facility records and arrays, facility
// matrices and their spreading into arrays.
#include <cmath>
#include <cstdio>
#include <new>

#include "maker/ozMakeLand.h"

namespace {

// Turns facility descriptions into part files and the unit-cube geometry files they refer to. An
// ozFacilityMatrix is read as a header and height rows, and ozCity spreads it into an array with
// one box for each cell. Writing an array gives every solid box a part file whose offset line
// stretches the unit cube to the box, and enters the box's type and parameters in the registry
// they share. The registry is written after the last array, so a geometry file used by many boxes
// is written once. ozFacilityFile::set decides which parameters are acceptable for the scanners as
// well as for the registry.
const char kSource[] = "src\\ozMake";
const char kCorner5[] = "\t%8.3f\t%8.3f\t%8.3f\t%8.3f\t%8.3f\n";
const char kRow3[] = "\t%8.3f\t%8.3f\t%8.3f\n";

// The two triangles of each face of the cube, with the shade (tenths of
// the colour) of a fill cube and the map of a plank cube.
struct ozCubeFace {
    // Corner numbers, three to a triangle. The two triangles of a face share the diagonal between
    // their first and last corner, such as 0 and 3 in the front face.
    unsigned t[2][3];
    // Index into the colour array of ozFacilityFile::output, which fills entries 4 to 9 only; a
    // shade outside that range would not give a colour.
    int shade;
    // Position of the face's block among the six that output writes for a plank cube, counted from
    // 0. Reordering the blocks there means renumbering here.
    unsigned map;
};
const ozCubeFace kFaces[6] = {
    {{{0, 2, 3}, {3, 1, 0}}, 8, 5},  // front, z = 0
    {{{1, 3, 7}, {7, 5, 1}}, 6, 3},  // side, x = 1
    {{{5, 7, 6}, {6, 4, 5}}, 5, 2},  // back, z = 1
    {{{4, 6, 2}, {2, 0, 4}}, 7, 4},  // side, x = 0
    {{{2, 6, 7}, {7, 3, 2}}, 9, 0},  // top, y = 1
    {{{1, 5, 4}, {4, 0, 1}}, 4, 1},  // bottom, y = 0
};

// A corner number holds its position in its bits: bit 0 is x, bit 1 is y, bit 2 is z. Corner 6 is
// therefore (0, 1, 1).
double corner_x(int i) { return double(i & 1); }
double corner_y(int i) { return double((i >> 1) & 1); }
double corner_z(int i) { return double((i >> 2) & 1); }

// "ozFacilityMatrix:書式(%s)異常" with the line as a report shows it.
void report_matrix_format(int where, const char* line) {
    char shown[oz_line_size];
    make_shown_line(line, shown, sizeof shown);
    report_errorf(kSource, where, "ozFacilityMatrix:書式(%s)異常", shown);
}

}  // namespace

const ozKeyword facility_type_table[4] = {
    {oz_facility_undefine, g_undefine_text},
    {oz_facility_diagonal, "@diagonal"},
    {oz_facility_fill, "@fill"},
    {oz_facility_plank, "@plank"},
};

// ---- facility files ----

ozResult ozFacilityFile::set(int32_t type_value, const char* text) {
    // The old contents go before the text is looked at, and valid_ turns true only at the end.
    // After a refused text, file_name and output return oz_unknown.
    type = type_value;
    parameter[0] = parameter[1] = parameter[2] = 0;
    valid_ = false;
    const char* given = oz_text(text);
    switch (type) {
    case oz_facility_diagonal:
    case oz_facility_plank: {
        // Token 1 is the texture division; a division below 1 would give
        // no texture step.
        char token[256];
        int32_t division = 0;
        // Tokens count from 0. Token 0 of the same text is the texture name, which
        // ozFacility::output reads for the part file.
        if (get_token(given, 1, sizeof token, token) != oz_ok || scan_fields(token, "%d", division) != 1 ||
            division < 1) {
            report_errorf(kSource, __LINE__,
                          type == oz_facility_diagonal ? "ozFacilityFile::set():diagonalの書式(%s)異常"
                                                       : "ozFacilityFile::set():plankの書式(%s)異常",
                          given);
            return oz_unknown;
        }
        parameter[0] = division;
        break;
    }
    case oz_facility_fill: {
        uint32_t rgb[3] = {0, 0, 0};
        // Three hexadecimal channels: "80:40:ff" gives 128, 64 and 255. The limit of 255 is needed
        // because file_name gives a channel two digits and output packs it into eight bits.
        if (scan_fields(given, "%x:%x:%x", rgb[0], rgb[1], rgb[2]) != 3 || rgb[0] > 255 || rgb[1] > 255 ||
            rgb[2] > 255) {
            report_errorf(kSource, __LINE__, "ozFacilityFile::set():fillの書式(%s)異常", given);
            return oz_unknown;
        }
        for (int k = 0; k < 3; ++k) parameter[k] = int32_t(rgb[k]);
        break;
    }
    default:
        report_errorf(kSource, __LINE__, "ozFacilityFile::set():種別(%x)異常", unsigned(type));
        return oz_unknown;
    }
    valid_ = true;
    return oz_ok;
}

// For valid files this means that both would get the same file name. The texture name of a
// diagonal or plank is not compared, since it does not change the geometry.
bool ozFacilityFile::same(const ozFacilityFile& other) const {
    if (type != other.type || valid_ != other.valid_) return false;
    switch (type) {
    case oz_facility_diagonal:
    case oz_facility_plank: return parameter[0] == other.parameter[0];
    case oz_facility_fill:
        return parameter[0] == other.parameter[0] && parameter[1] == other.parameter[1] &&
               parameter[2] == other.parameter[2];
    default: return false;
    }
}

ozResult ozFacilityFile::file_name(char* out, size_t size) const {
    if (out && size) out[0] = 0;
    if (!out || !valid_) return oz_unknown;
    int length = -1;
    switch (type) {
    // In the folder facility beside the landform's own, which every
    // landform of the folders around it shares.
    case oz_facility_diagonal:
        length = std::snprintf(out, size, "..\\facility\\diagonal_%d_geo.txt", int(parameter[0]));
        break;
    // Zero-padded: a blank would end the name where a reader takes it.
    case oz_facility_fill:
        // Channels 128, 64 and 255 give fill_8040ff_geo.txt.
        length = std::snprintf(out, size, "..\\facility\\fill_%02x%02x%02x_geo.txt", unsigned(parameter[0]),
                               unsigned(parameter[1]), unsigned(parameter[2]));
        break;
    case oz_facility_plank:
        length = std::snprintf(out, size, "..\\facility\\plank_%d_geo.txt", int(parameter[0]));
        break;
    default: return oz_unknown;
    }
    // snprintf returns the length it needed, so a value of size or more means the name was cut. A
    // cut name is emptied and refused, as it could not lead to the file.
    if (length < 0 || size_t(length) >= size) {
        out[0] = 0;
        return oz_unknown;
    }
    return oz_ok;
}

ozResult facility_file_name(int32_t type, const char* text, char* out, size_t size) {
    ozFacilityFile file;
    // The result of set can be ignored: a refused text leaves the file invalid, and file_name then
    // returns oz_unknown with out empty.
    file.set(type, text);
    return file.file_name(out, size);
}

ozResult ozFacilityFile::output(const char* directory) const {
    // The longest name, a diagonal with a ten-digit division, has 39 characters.
    char name[64];
    if (file_name(name, sizeof name) != oz_ok) {
        report_errorf(kSource, __LINE__, "ozFacilityFile::output():異常(%x)種別", unsigned(type));
        return oz_unknown;
    }
    ozMakeHandle file(directory, name);
    if (!file.is_open()) return oz_unknown;
    uint32_t colour[10] = {};
    if (type == oz_facility_fill) {
        // Entry k is k tenths of the fill colour, rounded down, with ff in the top byte. A red of
        // 128 at shade 8 gives 1024 / 10 = 102.
        for (int k = 4; k <= 9; ++k)
            colour[k] = 0xff000000u | (uint32_t((parameter[0] * k / 10) & 255) << 16) |
                        (uint32_t((parameter[1] * k / 10) & 255) << 8) | uint32_t((parameter[2] * k / 10) & 255);
        file.line("flag:\t@fill\n");
        file.line("point_array: %d\n", 8);
        for (int i = 0; i < 8; ++i) file.line(kCorner5, corner_x(i), corner_y(i), corner_z(i), 0.0, 0.0);
    } else {
        // Half of one texture step: a division of 4 gives h = 0.125. It keeps the coordinates
        // below off the texture's edge.
        const float hf = 0.5f / float(parameter[0]);
        const double h = hf;
        if (type == oz_facility_diagonal) {
            // Indexed by corner number. With h = 0.125, u runs from 0.125 to 0.5 along x on the
            // front corners 0 to 3, and from 0.5 to 0.875 on the back corners 4 to 7. v is 0.875
            // at the bottom and 0.125 at the top, so the top and bottom faces each have a single
            // v.
            const double uv[8][2] = {{h, 1 - h},   {0.5, 1 - h}, {h, h},       {0.5, h},
                                     {0.5, 1 - h}, {1 - h, 1 - h}, {0.5, h}, {1 - h, h}};
            file.line("point_array: %d\n", 8);
            for (int i = 0; i < 8; ++i) file.line(kCorner5, corner_x(i), corner_y(i), corner_z(i), uv[i][0], uv[i][1]);
        } else {
            // One block for each face, in the order ozCubeFace::map counts. The coordinate that
            // stays 0 in a block is the axis its face stands square to: block 0 keeps y at 0 and
            // belongs to the top. With h = 0.125 its rows are (-0.25, 0, 1.25), (2.75, 0, 1.25)
            // and (-0.25, 0, -1.75).
            const double maps[6][3][3] = {
                {{-2 * h, 0, 1 + 2 * h}, {2 + 6 * h, 0, 1 + 2 * h}, {-2 * h, 0, -1 - 6 * h}},
                {{-1 - 6 * h, 0, 1 + 2 * h}, {1 + 2 * h, 0, 1 + 2 * h}, {-1 - 6 * h, 0, -1 - 6 * h}},
                {{-h, 5 + 9 * h, 0}, {1 + h, 5 + 9 * h, 0}, {-h, -3 - 7 * h, 0}},
                {{0, 6 + 11 * h, 1 + h}, {0, 6 + 11 * h, -h}, {0, -2 - 5 * h, 1 + h}},
                {{0, 7 + 13 * h, 1 + h}, {0, 7 + 13 * h, -h}, {0, -1 - 3 * h, 1 + h}},
                {{-h, 8 + 15 * h, 0}, {1 + h, 8 + 15 * h, 0}, {-h, -h, 0}},
            };
            for (const auto& map : maps) {
                file.line("map:\n");
                for (const auto& row : map) file.line(kRow3, row[0], row[1], row[2]);
            }
            file.line("point_array: %d\n", 8);
            // Plank corners carry positions alone; the map blocks stand in for the texture
            // coordinates the other two types write.
            for (int i = 0; i < 8; ++i) file.line(kRow3, corner_x(i), corner_y(i), corner_z(i));
        }
    }
    file.line("surface_array: %d\n", 12);
    for (const ozCubeFace& face : kFaces) {
        // The last field of a surface depends on the type: a packed colour for fill, a map number
        // for plank, 0 for diagonal.
        const unsigned fourth = type == oz_facility_fill ? colour[face.shade] : type == oz_facility_plank ? face.map : 0u;
        for (const auto& t : face.t) file.line("\t%x\t%x\t%x\t%x\n", t[0], t[1], t[2], fourth);
    }
    // The lines above are not checked one by one; a line that failed has marked the handle broken,
    // and close reports it here.
    return file.close() == oz_ok ? oz_ok : oz_unknown;
}

ozResult ozFacilityFileLink::enter(int32_t type, const char* text) {
    ozFacilityFile probe;
    // A refused text is reported by set and has no file to write.
    if (probe.set(type, text) != oz_ok) return oz_ok;
    // A linear search keeps one entry for each distinct file: 400 cells of the same fill colour
    // leave a single entry.
    for (ozFacilityFile* f = first(); f; f = next_of(f))
        if (f->same(probe)) return oz_ok;
    ozFacilityFile* entry = new (std::nothrow) ozFacilityFile;
    if (!entry) return oz_ng;
    // The probe has already accepted this text, so the result needs no second check.
    entry->set(type, text);
    if (append(entry) != oz_ok) {
        // Until append succeeds the entry still belongs to this method.
        delete entry;
        return oz_ng;
    }
    return oz_ok;
}

ozResult ozFacilityFileLink::output(const char* directory) {
    for (ozFacilityFile* f = first(); f; f = next_of(f)) {
        // The first failure ends the run, and the entries after it are not written.
        const ozResult r = f->output(directory);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// ---- facilities ----

ozFacility& ozFacility::operator=(const ozFacility& other) {
    // Without this test, the reset of name below would wipe the source before it is copied.
    if (this == &other) return *this;
    name.reset();
    if (other.name.is_set()) name.set(other.name.text());
    box = other.box;
    type = other.type;
    parameter.reset();
    if (other.parameter.is_set()) parameter.set(other.parameter.text());
    return *this;
}

ozResult ozFacility::scan(const char* line) {
    char facility_name[64] = "", keyword[64] = "", text[64] = "";
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    // The line gives the box as pairs x0 x1, y0 y1, z0 z1, while the box holds two corners, so the
    // values are regrouped below. All nine fields are required.
    if (scan_fields(line, format(0), facility_name, x0, x1, y0, y1, z0, z1, keyword, text) != 9) return oz_unknown;
    const int32_t found = table_value(facility_type_table, keyword);
    if (found == oz_facility_undefine) {
        report_errorf(kSource, __LINE__, "facility(%s)で未定義の種別(%s)", facility_name, keyword);
        return oz_unknown;
    }
    // Parameters its type cannot take would name a file that is never
    // written.
    ozFacilityFile probe;
    if (probe.set(found, text) != oz_ok) return oz_unknown;
    // Everything up to here went into locals and the probe, so a line refused earlier leaves the
    // old record whole.
    name.reset();
    parameter.reset();
    if (name.set(facility_name) != oz_ok || parameter.set(text) != oz_ok) return oz_unknown;
    box.p0 = ozXyz(x0, y0, z0);
    box.p1 = ozXyz(x1, y1, z1);
    type = found;
    return oz_ok;
}

ozResult ozFacility::print(char* out) {
    return print_fields(out, oz_line_size, format(0), name.text(), box.p0.x, box.p1.x, box.p0.y, box.p1.y, box.p0.z,
                        box.p1.z, table_name(facility_type_table, type), parameter.text());
}

void ozFacility::output(ozMakeHandle& object, const char* directory, ozFacilityFileLink& registry) {
    // ozFacilityArray::output counts boxes with this same test; the two must agree, or the complex
    // count would differ from the number of part_filename lines.
    if (!is_solid()) return;
    char part_name[128];
    // Names made by scan or by a matrix have at most 63 characters, so they fit here with the
    // suffix.
    std::snprintf(part_name, sizeof part_name, "%s_prt.txt", oz_text(name.text()));
    object.line("part_filename:\t%s\n", part_name);
    ozMakeHandle part(directory, part_name);
    if (!part.is_open()) return;
    if (type == oz_facility_diagonal || type == oz_facility_plank) {
        char texture[64];
        // The texture belongs to the part, not to the geometry, so planks with different textures
        // but the same division share one geometry file.
        get_token(parameter.text(), 0, sizeof texture, texture);
        part.line("flag:\t@individual\n");
        part.line("name:\t%s(texture=%s)\n", name.text(), texture);
    } else {
        part.line("name:\t%s\n", name.text());
    }
    part.line("flag:\t@offset\n");
    const ozXyz& a = box.p0;
    const ozXyz& b = box.p1;
    // Low corner first, then two fixed vectors, then the edge lengths that stretch the unit cube.
    // A box from x = 100 to x = 130 has an offset of 100 and a length of 30.
    part.line("offset:\t%f %f %f  0 0 1  0 1 0  %f %f %f\n", a.x, a.y, a.z, double(b.x) - double(a.x),
              double(b.y) - double(a.y), double(b.z) - double(a.z));
    char geometry[64];
    facility_file_name(type, parameter.text(), geometry, sizeof geometry);
    part.line("geometry_filename:\t%s\n", geometry);
    // Only noted here; ozFacilityArrayLink::output writes the geometry later.
    registry.enter(type, parameter.text());
}

ozResult ozFacilityArray::scan_header(const char* line) {
    // Once elements are held, a new count would no longer match them.
    if (is_held()) return oz_ng;
    int32_t count = 0;
    if (scan_fields(line, format(0), count) != 1 || count < 0) return oz_unknown;
    count_ = count;
    return oz_ok;
}

int32_t ozFacilityArray::output(ozMakeHandle& object, const char* directory, ozFacilityFileLink& registry) {
    int32_t solid = 0;
    // The count stands ahead of the part lines in the object file, so it takes a pass of its own.
    for (int32_t i = 0; i < count(); ++i)
        if (at(i)->is_solid()) ++solid;
    object.line("complex: %d\n", solid);
    for (int32_t i = 0; i < count(); ++i) at(i)->output(object, directory, registry);
    return solid;
}

int32_t ozFacilityArrayLink::output(ozMakeHandle& object, const char* directory) {
    int32_t total = 0;
    for (ozFacilityArray* a = first(); a; a = next_of(a)) total += a->output(object, directory, files);
    // Comes after the loop because each array adds to files while it is written. A failure here
    // does not change the total returned.
    files.output(directory);
    return total;
}

// ---- facility matrices ----

ozFacilityMatrix& ozFacilityMatrix::operator=(const ozFacilityMatrix& other) {
    if (this == &other) return *this;
    name.reset();
    if (other.name.is_set()) name.set(other.name.text());
    parameter.reset();
    if (other.parameter.is_set()) parameter.set(other.parameter.text());
    type = other.type;
    origin = other.origin;
    columns = other.columns;
    rows = other.rows;
    width_x = other.width_x;
    width_z = other.width_z;
    footprint_low = other.footprint_low;
    footprint_high = other.footprint_high;
    height_fraction = other.height_fraction;
    delete[] heights_;
    heights_ = nullptr;
    if (other.heights_) {
        // Relies on columns and rows having been copied above, so that the size is that of the
        // source's array.
        const size_t cells = size_t(columns) * size_t(rows);
        // If the memory is not there, the copy is left without heights, and spread and the row
        // output refuse it.
        heights_ = new (std::nothrow) float[cells];
        if (heights_)
            for (size_t k = 0; k < cells; ++k) heights_[k] = other.heights_[k];
    }
    return *this;
}

ozFacilityMatrix::~ozFacilityMatrix() { delete[] heights_; }

const char* ozFacilityMatrix::format(int index) {
    return index == 0 ? "facility_matrix:\t%s  %f %f %f  %d %d  %f %f  %f %f %f  %s %s\n" : "\t%f";
}

// Index 0 is the header, 1 to rows are the height rows. oz_continue asks for the next line and
// oz_ok ends the block, so a matrix of two rows takes the indices 0, 1 and 2.
ozResult ozFacilityMatrix::scan_line(const char* line, int index) {
    if (index == 0) {
        // Held heights show that a header was already accepted; a second one would lose the first
        // array.
        if (heights_) {
            report_error(kSource, __LINE__, "ozFacilityMatrix:多重読み込み");
            return oz_ng;
        }
        char matrix_name[64] = "", keyword[64] = "", text[64] = "";
        // The numbers go straight into the members, so a refused header has already changed them.
        // heights_ stays null in that case, which makes the row branch and spread refuse the
        // matrix.
        const int got = scan_fields(line, format(0), matrix_name, origin.x, origin.y, origin.z, columns, rows,
                                    width_x, width_z, footprint_low, footprint_high, height_fraction, keyword, text);
        // A block of no cells has no rows to read.
        if (got != 13 || columns < 1 || rows < 1) {
            report_matrix_format(__LINE__, line);
            return oz_unknown;
        }
        // Every cell becomes a part file of its own.
        const int64_t cells = int64_t(columns) * int64_t(rows);
        if (cells > (int64_t(1) << 20)) {
            report_matrix_format(__LINE__, line);
            return oz_unknown;
        }
        const int32_t found = table_value(facility_type_table, keyword);
        // Boxes of an unknown type, or of parameters their type cannot
        // take, could not be drawn: the matrix is refused.
        if (found == oz_facility_undefine) {
            report_errorf(kSource, __LINE__, "facility(%s)で未定義の種別(%s)", matrix_name, keyword);
            return oz_unknown;
        }
        ozFacilityFile probe;
        if (probe.set(found, text) != oz_ok) return oz_unknown;
        heights_ = new (std::nothrow) float[size_t(cells)]();
        if (!heights_) return oz_ng;
        name.reset();
        parameter.reset();
        name.set(matrix_name);
        parameter.set(text);
        type = found;
        return oz_continue;
    }
    if (columns < 1 || rows < 1 || !heights_) {
        report_errorf(kSource, __LINE__, "ozFacilityMatrix:分割が未設定です(%d)", index);
        return oz_ng;
    }
    if (index > rows) return oz_unknown;
    for (int32_t c = 0; c < columns; ++c) {
        char token[oz_line_size];
        // Column 0 is token 1. print_line puts a tab before every value, so a row it writes begins
        // with one.
        if (get_token(line, int(c) + 1, sizeof token, token) != oz_ok) {
            char shown[oz_line_size];
            make_shown_line(line, shown, sizeof shown);
            report_errorf(kSource, __LINE__, "ozFacilityMatrix:データ(%s)に%d番目の項目がありません", shown,
                          int(c) + 1);
            return oz_unknown;
        }
        float value = 0.0f;
        if (scan_fields(token, "\t%f", value) != 1) {
            report_matrix_format(__LINE__, line);
            return oz_unknown;
        }
        // Row 1 of the file is stored first. With three columns, index 2 and c = 1 give cell 1 * 3
        // + 1 = 4.
        heights_[size_t(index - 1) * size_t(columns) + size_t(c)] = value;
    }
    return index == rows ? oz_ok : oz_continue;
}

ozResult ozFacilityMatrix::print_line(char* out, int index) {
    if (out) out[0] = 0;
    if (!out) return oz_ng;
    if (index == 0)
        return print_fields(out, oz_line_size, format(0), name.text(), origin.x, origin.y, origin.z, columns, rows,
                            width_x, width_z, footprint_low, footprint_high, height_fraction,
                            table_name(facility_type_table, type), parameter.text());
    if (columns < 1 || rows < 1 || !heights_) {
        report_error(kSource, __LINE__, "ozFacilityMatrix:分割が未設定です");
        return oz_ng;
    }
    if (index > rows) return oz_unknown;
    size_t used = 0;
    for (int32_t c = 0; c < columns; ++c) {
        char value[64];
        if (print_fields(value, sizeof value, format(1), height_at(index - 1, c)) != oz_ok) return oz_ng;
        // The length returned is compared with the one a complete append would give, so a row too
        // long for the line is emptied and refused instead of being cut.
        if (string_append(out, value, oz_line_size) != used + string_length(value)) {
            out[0] = 0;
            return oz_ng;
        }
        used = string_length(out);
    }
    // A line of its own: the next row starts after a line feed.
    if (string_append(out, "\n", oz_line_size) != used + 1) {
        out[0] = 0;
        return oz_ng;
    }
    return oz_ok;
}

// Makes one box for each cell, or returns null when heights are lacking, memory runs out or a cell
// name is too long. The caller owns the array.
ozFacilityArray* ozFacilityMatrix::spread() const {
    if (!heights_ || columns < 1 || rows < 1) return nullptr;
    // A generator of its own: every matrix spreads the same way each time.
    ozRandom random(1);
    // Scales a random step by amplitude / 4096: a step of 2048 with amplitude 0.5 gives 0.25. The
    // rounding to float is part of the result, since a tiny difference can move a coordinate
    // across a whole number when it is truncated.
    auto draw = [&random](double amplitude) {
        return double(float(double(random.random_step()) * amplitude / 4096.0));
    };
    ozFacilityArray* array = new (std::nothrow) ozFacilityArray;
    if (!array) return nullptr;
    // The limit in scan_line keeps this product well inside 32 bits.
    if (oz_failed(array->alloc(columns * rows)) || !array->is_held()) {
        delete array;
        return nullptr;
    }
    // A is the fixed margin on each side of a cell and B the most a full draw adds to it. With a
    // footprint of 0.5 to 0.9, A is 0.05 and B is 0.2: draws of 0 leave a box 0.9 of the cell
    // wide, two full draws leave 0.5.
    const double A = double(float((1.0f - footprint_high) * 0.5f));
    const double B = double(float((footprint_high - footprint_low) * 0.5f));
    // The same split for the height. A fraction of 0.75 gives a box 30 high from a cell height of
    // 40 when the draw is 0, and 40 high for a full draw.
    const double C = height_fraction;
    const double D = double(1.0f - height_fraction);
    const double ox = origin.x, oy = origin.y, oz = origin.z, wx = width_x, wz = width_z;
    int32_t k = 0;
    // j runs down while k runs up, so the first height row belongs to the highest z. With three
    // rows, the first one read lands at j = 2.
    for (int32_t j = rows - 1; j >= 0; --j) {
        for (int32_t i = 0; i < columns; ++i, ++k) {
            ozFacility& f = *array->at(k);
            char cell[80];
            // Column and row are in hexadecimal: column 10, row 3 of "town" is town_a_3. The limit
            // of 63 characters matches the 64-byte name that ozFacility::scan reads.
            const int length = std::snprintf(cell, sizeof cell, "%s_%x_%x", oz_text(name.text()), unsigned(i),
                                             unsigned(j));
            // A cut name could be another cell's.
            if (length < 0 || length > 63) {
                report_errorf(kSource, __LINE__, "ozFacilityMatrix:書式(%s)異常", oz_text(name.text()));
                delete array;
                return nullptr;
            }
            f.name.set(cell);
            f.type = type;
            if (parameter.is_set()) f.parameter.set(parameter.text());
            // Each draw advances the generator, so the order x0, z0, x1, y1, z1 must stay or every
            // later box changes. With A = 0.125, a draw of 0.125, i = 2, a width of 100 and an
            // origin of 1000, x0 is 2.25 * 100 + 1000 = 1225; the same draw puts x1 at 2.75 * 100
            // + 1000 = 1275.
            const double x0 = std::trunc((draw(B) + A + i) * wx + ox);
            const double y0 = std::trunc(oy);
            const double z0 = std::trunc((draw(B) + A + j) * wz + oz);
            const double x1 = std::trunc((double(i + 1) - (draw(B) + A)) * wx + ox);
            const double y1 = std::trunc((draw(D) + C) * double(heights_[k]) + oy);
            const double z1 = std::trunc((double(j + 1) - (draw(B) + A)) * wz + oz);
            f.box.p0 = ozXyz(float(x0), float(y0), float(z0));
            f.box.p1 = ozXyz(float(x1), float(y1), float(z1));
        }
    }
    return array;
}

ozResult ozCity::spread(ozFacilityArrayLink* arrays) {
    if (!arrays) return oz_ng;
    for (ozFacilityMatrix* m = first(); m; m = next_of(m)) {
        ozFacilityArray* array = m->spread();
        // Arrays appended before the failure stay in the link.
        if (!array) return oz_ng;
        if (arrays->append(array) != oz_ok) {
            // A refused array has no other owner yet.
            delete array;
            return oz_ng;
        }
    }
    return oz_ok;
}
