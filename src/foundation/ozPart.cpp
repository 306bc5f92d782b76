// Parts and the part file.
#include "foundation/ozPart.h"

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozPart";

// The row name of a render word ("@undefine" for a word of no row).
const char* render_name(uint32_t word) {
    return table_name(g_render_modes.count, g_render_modes.rows, int32_t(word));
}
}  // namespace

// ---- records ----

ozResult ozKindName::scan(const char* line) {
    char keyword[64];
    if (scan_fields(line, format(0), keyword) != 1) {
        word_ = g_render_modes.lookup("");
        return oz_unknown;
    }
    word_ = g_render_modes.lookup(keyword);
    return oz_ok;
}

ozResult ozKindName::save(ozHandle& handle) {
    return handle.write_fields(format(0), render_name(word_));
}

// ---- parts ----

ozPart::ozPart(ozHandle& handle, const char* directory, const char* part_file, const ozName* object_name,
               ozGeometrys& geometries)
    : ozClass(ozk_part) {
    path.set(directory);
    load_result_ = load(handle, directory, part_file, object_name, geometries);
    if (oz_failed(load_result_)) set_global_failure();
}

ozPart::ozPart(const char* part_name, int32_t rows, int32_t columns, ozGeometrys& geometries) : ozClass(ozk_part) {
    if (name.set(part_name) != oz_ok) {
        load_result_ = oz_ng;
        set_global_failure();
        return;
    }
    if (rows == 0 || columns == 0) return;
    ozGeometrys::create(geometries, part_name, rows, columns, &geometry_);
    if (!geometry_) {
        load_result_ = oz_ng;
        set_global_failure();
    }
}

ozPart::~ozPart() {
    clear();
}

ozResult ozPart::load(ozHandle& handle, const char* directory, const char* part_file, const ozName*,
                      ozGeometrys& geometries) {
    part_filename.reset();
    part_filename.set(part_file);
    bool taken = false;
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        if (path.try_scan(line) == oz_ok || flag.try_scan(line) == oz_ok) continue;
        if (name.try_scan(line) == oz_ok) {
            if (string_find(name.text(), "@right")) flag.set(oz_part_right | oz_part_mirror);
            continue;
        }
        if (offset.try_scan(line) == oz_ok || minimum.try_scan(line) == oz_ok || maximum.try_scan(line) == oz_ok)
            continue;
        if (!taken && geometry_filename.try_scan(line) == oz_ok) {
            ozHandle file(directory, geometry_filename.text(), "r");
            if (!file.is_open()) {
                report_errorf(kSource, __LINE__, "part(%s)のgeomery_filename(%s)をloadできませんでした",
                              oz_text(name.text()), oz_text(file.text()));
                return oz_ng;
            }
            const ozResult r = take_geometry(file, geometries);
            if (r == oz_ng) return r;
            taken = r == oz_ok;
            continue;
        }
        if (render.try_scan(line) != oz_ok) {
            format_message("ozPart(%s):読み込みデータ(%s)の判別に失敗しました", oz_text(part_filename.text()), line);
            report_error(kSource, __LINE__, message_buffer());
            return oz_ng;
        }
    }
    // A file that did not read to its end (a failed include, a lost line)
    // is used as far as it went but never written back over the data.
    whole_ = handle.read_whole();
    // An empty file, or one cut to its comments, is no part.
    if (!name.is_set() && !geometry_filename.is_set()) {
        format_message("ozPart(%s):読み込みデータ(%s)の判別に失敗しました", oz_text(part_filename.text()), "");
        report_error(kSource, __LINE__, message_buffer());
        return oz_ng;
    }
    // Nor is one that lost its name: parts are found and drawn by it, and
    // written back it would shadow the file it came from without one.
    if (!name.is_set()) {
        report_errorf(kSource, __LINE__, "ozPart(%s):name:の行がありません", handle.text());
        return oz_ng;
    }
    return oz_ok;
}

// The geometry of the open geometry file, from the list or read into it:
// 0 when taken, "@ng" (reported) when it cannot be had, "@holiday" when the
// list could not make room for it (the part goes on without one).
ozResult ozPart::take_geometry(ozHandle& file, ozGeometrys& geometries) {
    ozGeometry* found = nullptr;
    const ozResult opened = ozGeometry::open(geometries, path.text(), geometry_filename.text(), &found);
    if (opened == oz_empty) {
        geometry_ = found;
        if (!geometry_) {
            report_error(kSource, __LINE__, "geomery確保できませんでした");
            return oz_ng;
        }
        if (geometry_->load(file) != oz_ok) {
            report_errorf(kSource, __LINE__, "%sのgeomery_filenameをloadできませんでした", oz_text(name.text()));
            return oz_ng;
        }
    } else if (opened == oz_ok) {
        geometry_ = found;
    } else {
        return oz_holiday;
    }
    if (!geometry_) {
        report_error(kSource, __LINE__, "geomery確保できませんでした");
        return oz_ng;
    }
    if (geometry_->is_ready()) flag.set(oz_part_marked);
    return oz_ok;
}

ozResult ozPart::save(ozHandle* given) {
    ozSaveHandle* own = nullptr;
    ozHandle* handle = given;
    if (!handle) {
        if (!whole_) {
            // Its own file would shadow the one it was read from for good.
            log_located(kSource, __LINE__,
                        format_message("ozPart(%s):最後まで読めなかったため書き戻しません", oz_text(part_filename.text())));
            return oz_ok;
        }
        own = new (std::nothrow) ozSaveHandle(path.text(), part_filename.text());
        if (!own) return oz_ng;
        handle = own;
    }
    ozResult r = oz_ng;
    if (handle->is_open()) {
        flag.mask(~oz_part_state_bits);
        if (offset.is_identity()) flag.mask(~oz_flag_offset);
        r = path.save(*handle);
        if (r == oz_ok) r = flag.save(*handle);
        if (r == oz_ok) r = name.save(*handle);
        if (r == oz_ok) r = offset.save(*handle);
        if (r == oz_ok) r = minimum.save(*handle);
        if (r == oz_ok) r = maximum.save(*handle);
        if (r == oz_ok) r = render.save(*handle);
        if (r == oz_ok) r = geometry_filename.save(*handle);
        // The file of its own is in place only when it closed well.
        if (own) {
            const ozResult closed = own->close();
            if (r == oz_ok) r = closed;
        }
    }
    delete own;
    return r == oz_ok ? oz_ok : oz_ng;
}

int32_t ozPart::count(int32_t kind) {
    if (kind == ozk_default || kind == ozk_part) return 1;
    return geometry_ ? geometry_->count(kind) : 0;
}

ozResult ozPart::bounds(ozArea& area) {
    area.clear();
    if (!geometry_) return oz_ng;
    geometry_->bounds(area);
    if (!(flag.get() & oz_flag_offset)) return oz_ok;
    ozMatrix4x4& m = g_mathematics.work_matrix();
    m.set_offset(&offset);
    // Every corner of the box through the frame: a turned or mirrored part
    // still has its minimum below its maximum.
    const ozXyz lo(area.p0), hi(area.p1);
    ozArea turned;
    for (int k = 0; k < 8; ++k) {
        const ozXyz corner(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
        ozXyz moved;
        m.transform(corner, moved);
        if (k == 0) {
            turned.set_point(moved);
        } else {
            turned.extend(moved);
        }
    }
    area.assign(turned);
    return oz_ok;
}

ozResult ozPart::center(ozXyz& point) {
    if (!geometry_) {
        point.zero();
        return oz_ng;
    }
    geometry_->center(point);
    return oz_ok;
}
