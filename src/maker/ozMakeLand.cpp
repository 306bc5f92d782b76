// The landform: its parameters from a landform file or an "@map" line, the
// parameter check and the order of generation.
#include "maker/ozMakeLand.h"

namespace {
// Generates a whole terrain from within a constructor and keeps the outcome in result_. The
// parameters come from a landform file through load or from the fields of a command line; check
// refuses the values that generation cannot use, and exec runs the steps. Those steps work in turn
// on one ozLandformMatrix, so their order decides which of them has the last word on a height.
const char kSource[] = "src\\ozMake";
}  // namespace

ozResult ozLocation::scan(const char* line) {
    int32_t a = 0, b = 0;
    float h = 0.0f;
    // Read into locals, so that a line refused here leaves the old location as it was.
    if (scan_fields(line, format(0), a, b, h) != 3) return oz_unknown;
    i = a;
    j = b;
    height = h;
    return oz_ok;
}

ozLandform::ozLandform(const char* path, const ozLandformFilename& file) : ozClass(ozk_landform) {
    directory.set(path);
    ozFullPath shown;
    // The path as it was named, kept for the reports; the file itself is opened through found.
    shown.compose(nullptr, directory.text(), file.text());
    ozFullPath found;
    if (!file.is_set() || found.resolve(directory.text(), file.text()) != oz_ok) {
        report_errorf(kSource, __LINE__, "ファイル(%s)を開けません", shown.text());
        result_ = oz_unknown;
        return;
    }
    landform_filename.set(file.text());
    ozResult r = oz_unknown;
    {
        // The block ends the handle's life before check and exec, so the landform file is not held
        // through the generation.
        ozHandle handle(found.text(), "r");
        if (!handle.is_open()) {
            report_errorf(kSource, __LINE__, "ファイル(%s)を開けません", shown.text());
            result_ = oz_unknown;
            return;
        }
        r = load(handle);
    }
    if (r == oz_ok) r = check();
    if (r != oz_ok) {
        report_errorf(kSource, __LINE__, "ファイル(%s)のloadに失敗しました", shown.text());
        result_ = oz_unknown;
        return;
    }
    result_ = exec();
    if (oz_failed(result_)) report_error(kSource, __LINE__, "地形の自動生成に失敗しました");
}

ozLandform::ozLandform(const char* command_line) : ozClass(ozk_landform) {
    log_located(kSource, __LINE__, "landform start");
    char keyword[64] = "", output[64] = "";
    float ox = 0, oz = 0, spacing = 0, slant = 0, low = 0, high = 0, peak_low = 0, peak_high = 0;
    int32_t parts = 0, polygons = 0, peaks = 0;
    const int got = scan_fields(command_line, "%s   %f %f   %d %d %f   %f %d   %f %f   %f %f   %s", keyword, ox, oz,
                                parts, polygons, spacing, slant, peaks, low, high, peak_low, peak_high, output);
    // The keyword, eleven numbers and the output name make 13. A short line is reported and goes
    // on to check with zeros for the missing numbers; the name comes last, so it stays empty and
    // is not set below.
    if (got < 13) {
        char shown[oz_line_size];
        make_shown_line(command_line, shown, sizeof shown);
        report_errorf(kSource, __LINE__, "パラメータ(%s)が異常です。", shown);
    }
    // The values read stand; the others keep their defaults.
    field.origin_x = ox;
    field.origin_z = oz;
    field.parts_per_side = parts;
    field.polygons_per_part = polygons;
    field.spacing = spacing;
    peak_slant.set(slant);
    peak.set_value(uint32_t(peaks));
    field.minimum_altitude = low;
    field.maximum_altitude = high;
    peak_minimum.set(peak_low);
    peak_maximum.set(peak_high);
    if (output[0]) output_filename.set(output);
    result_ = check();
    if (result_ == oz_ok) result_ = exec();
}

ozLandform::~ozLandform() { log_located(kSource, __LINE__, "landform end"); }

ozResult ozLandform::load(ozHandle& handle) {
    ozStoreable* const first_records[] = {
        &flag,      &topography_filename, &field,        &field.water,  &texture_division, &water_line,
        &seed,      &peak,                &peak_minimum, &peak_maximum, &peak_slant,       &peak_radius,
    };
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        bool taken = false;
        for (ozStoreable* record : first_records) {
            // The first record that matches takes the line, even when its scan refuses the value,
            // and the lists below are then not tried.
            if (record->match(line) == oz_ok) {
                record->scan(line);
                taken = true;
                break;
            }
        }
        if (taken) continue;
        // A record refused here is passed over with what it read; the
        // lists keep only whole records.
        if (equal_to_colon("landscape:", line) == oz_ok) {
            landscapes.scan_add(handle);
        } else if (equal_to_colon("facilities:", line) == oz_ok) {
            facilities.scan_add(handle);
        } else if (output_filename.match(line) == oz_ok) {
            output_filename.scan(line);
        } else if (equal_to_colon("facility_matrix:", line) == oz_ok) {
            // Takes the handle and not the line, because the height rows follow the header on
            // lines of their own.
            city.scan_add(handle);
        } else if (equal_to_colon("location:", line) == oz_ok) {
            locations.scan_add(handle);
        }
    }
    // Reaching the end of the file counts as success whatever was read; unusable values are left
    // to check.
    return oz_ok;
}

ozResult ozLandform::check() {
    const ozField& f = field;
    // A terrain of parts needs a spacing and polygons: zero would give
    // points on top of each other, or parts without a surface.
    const bool terrain = f.parts_per_side > 0;
    // The chain stops at the first rule that fails, so one report is made at a time. With no
    // parts, a spacing and a polygon count of zero pass, which allows a landform without terrain.
    if (f.spacing < 0.0f || (terrain && f.spacing == 0.0f)) {
        report_errorf(kSource, __LINE__, "頂点の間隔(%f)が零以下です。", double(f.spacing));
    } else if (f.parts_per_side < 0) {
        report_errorf(kSource, __LINE__, "１方向に並ぶpartの数(%d)が零以下です。", int(f.parts_per_side));
    } else if (f.polygons_per_part < 0 || (terrain && f.polygons_per_part == 0)) {
        report_errorf(kSource, __LINE__, "part内に並ぶpolygonの数(%d)が零以下です。", int(f.polygons_per_part));
    } else if (f.polygons_per_part > 255) {
        // A part's points are named by 16-bit indices in its geometry file.
        report_errorf(kSource, __LINE__, "part内に並ぶpolygonの数(%d)が多すぎます(最大255)。",
                      int(f.polygons_per_part));
    } else if (peak_slant.get() < 0.0f) {
        report_errorf(kSource, __LINE__, "傾斜が(%f)がゼロ以下です。", double(peak_slant.get()));
    } else if (peak.value() < 0) {
        report_errorf(kSource, __LINE__, "頂上の数が(%d)が零以下です。", int(peak.value()));
    } else if (f.maximum_altitude < f.minimum_altitude) {
        report_errorf(kSource, __LINE__, "高度の大小関係(%f<%f)が逆転しています。", double(f.maximum_altitude),
                      double(f.minimum_altitude));
    } else if (peak_minimum.get() > peak_maximum.get()) {
        report_errorf(kSource, __LINE__, "乱数の大小関係(%f<%f)が逆転しています。", double(peak_minimum.get()),
                      double(peak_maximum.get()));
    } else if (f.maximum_altitude < f.initial_altitude) {
        report_errorf(kSource, __LINE__, "初期高度(%f)が最高高度(%f)より高くなっています。",
                      double(f.initial_altitude), double(f.maximum_altitude));
    } else if (f.initial_altitude < f.minimum_altitude) {
        report_errorf(kSource, __LINE__, "初期高度(%f)が最低高度(%f)より低くなっています。",
                      double(f.initial_altitude), double(f.minimum_altitude));
    } else if (texture_division.division() < 1) {
        // The texture coordinates step by 1 / division.
        report_errorf(kSource, __LINE__, "テクスチャの分割数(%d)が1より小さくなっています。",
                      int(texture_division.division()));
    } else {
        return oz_ok;
    }
    return oz_unknown;
}

ozResult ozLandform::exec() {
    // Tested first, before any memory is taken or grid work done.
    if (!output_filename.is_set()) {
        report_error(kSource, __LINE__, "ozLandform::exec:出力ファイルが未設定です");
        return oz_ng;
    }
    ozLandformMatrix m(field.parts_per_side, field.polygons_per_part, seed.value());
    if (!m.allocate()) {
        report_errorf(kSource, __LINE__, "ozLandform::exec():点データ(%d,%d)を確保できません",
                      int(field.parts_per_side), int(field.polygons_per_part));
        return oz_ng;
    }
    set_coordinates(m);
    // The grid checks only report; generation goes on. Each follows one step, so the first message
    // shows which step spoiled the grid.
    if (!check_grid(m)) report_error(kSource, __LINE__, "ozLandform::exec():セットアップした座標の異常");
    // A topography file takes the place of the random peaks; the two are never combined.
    if (!topography_filename.is_set())
        raise_peaks(m);
    else
        set_topography(m);
    if (!check_grid(m)) report_error(kSource, __LINE__, "ozLandform::exec():高度を設定した座標の異常");
    // Comes after the peaks or the topography, which would otherwise overwrite the heights set for
    // single locations.
    set_locations(m);
    if (!check_grid(m)) report_error(kSource, __LINE__, "ozLandform::exec():ロケーションを指定した座標の異常");
    // Comes after the locations, so that their heights are brought into the range too.
    clamp(m);
    if (!check_grid(m)) report_error(kSource, __LINE__, "ozLandform::exec():範囲を設定した座標の異常");
    // Needs the final heights, so it follows the last step that changes them.
    shade(m);
    // Adds the matrices' boxes to the facilities read from the file, and must do so before output.
    // If a matrix fails, the arrays already added remain and the output still goes ahead.
    city.spread(&facilities);
    output(m);
    return oz_ok;
}

ozResult ozLandform::add_landscape_surface(int32_t a, int32_t b, int32_t c, int32_t number) {
    ozLandscape* landscape = landscapes.at(number);
    // A number that names no landscape is refused with oz_ng, and no surface is added.
    if (!landscape) return oz_ng;
    landscape->add_surface(a, b, c);
    return oz_ok;
}
