// The geometry file: flag lines, map blocks, point and surface arrays; the
// geometry list that loads each file once and writes them all back.
#include <new>

#include "foundation/ozGeom.h"
#include "foundation/ozGlobal.h"
#include "platform/ozSysFile.h"

namespace {
const char kSource[] = "src\\ozGeom";

const char kMapFormat[] = "map:\n";
const char kRowFormat[] = "\t%f %f %f\n";

// The geometry whose rows are being read or written.
ozGeometry* g_current_geometry = nullptr;

// Sets the current geometry for a scope.
class ozCurrentGeometry {
public:
    explicit ozCurrentGeometry(ozGeometry* geometry) { g_current_geometry = geometry; }
    ~ozCurrentGeometry() { g_current_geometry = nullptr; }
    ozCurrentGeometry(const ozCurrentGeometry&) = delete;
    ozCurrentGeometry& operator=(const ozCurrentGeometry&) = delete;
};

// The point of a slot as a packed reference of the current geometry; false
// when the point lies beyond what 16-bit numbers can name.
bool packed_ref_of(const ozPoint* point, uint32_t* ref) {
    *ref = oz_no_point_ref;
    if (!point || !g_current_geometry) return true;
    uint32_t number = 0;
    for (ozPointArray* a = g_current_geometry->point_arrays.first(); a; a = ozPointArrayLink::next_of(a), ++number) {
        const int32_t index = a->index_of(point);
        if (index < 0) continue;
        if (number > 0xffffu || index > 0xffff) return false;
        *ref = pack_point_ref(number, uint32_t(index));
        return true;
    }
    return true;
}
}  // namespace

ozGeometry* ozGeometry::current() {
    return g_current_geometry;
}

// ---- rows ----

ozResult ozPoint::scan(const char* line) {
    float x = 0.0f, y = 0.0f, z = 0.0f, u = 0.0f, v = 0.0f;
    const int n = scan_fields(line, "\t%f %f %f %f %f\n", x, y, z, u, v);
    if (n != 3 && n != 5) {
        report_errorf(kSource, __LINE__, "ozPoint::scan():書式異常(%s)です。", oz_text(line));
        return oz_unknown;
    }
    position.x = x;
    position.y = y;
    position.z = z;
    if (n == 3) return oz_ok;
    ozCorner* corner = new (std::nothrow) ozCorner;
    if (!corner) return oz_ng;
    const ozResult attached = attach_corner(corner);
    if (attached != oz_ok) {
        delete corner;
        return attached;
    }
    corner->uv().set(u, v);
    return oz_ok;
}

ozResult ozPoint::print(char* out) {
    const ozGeometry* g = ozGeometry::current();
    const ozCorner* c = first_corner();
    // A point without a corner has no coordinate to write: its position
    // alone reads back as the same point.
    if (g && c && ((g->flags() & oz_geometry_static) == oz_geometry_static || g->maps.is_empty()))
        return print_fields(out, oz_line_size, "\t%f %f %f %f %f\n", position.x, position.y, position.z, c->uv().u,
                            c->uv().v);
    return print_fields(out, oz_line_size, kRowFormat, position.x, position.y, position.z);
}

ozResult ozSurface::scan(const char* line) {
    uint32_t r[3] = {0, 0, 0};
    uint32_t fourth = 0;
    if (scan_fields(line, "\t%x %x %x\t%x\n", r[0], r[1], r[2], fourth) != 4) {
        report_errorf(kSource, __LINE__, "ozSurface::scan():書式異常(%s)です。", oz_text(line));
        return oz_unknown;
    }
    for (int i = 0; i < 3; ++i) slots_[i] = r[i] == 0xffffffffu ? oz_none_word : uintptr_t(r[i]);
    map_word_ = fourth == 0xffffffffu ? oz_none_word : uintptr_t(fourth);
    return oz_ok;
}

ozResult ozSurface::print(char* out) {
    ozGeometry* g = ozGeometry::current();
    if (!g) return oz_ng;
    uint32_t refs[3];
    for (int i = 0; i < 3; ++i) {
        if (!packed_ref_of(point(i), &refs[i])) {
            report_errorf(kSource, __LINE__, "surface(%d)の点は参照できる範囲にありません", int(i));
            return oz_ng;
        }
    }
    uint32_t fourth;
    if (g->is_fill()) {
        fourth = uint32_t(map_word_);
    } else if (map_word_ == 0) {
        // A surface read with an index past the maps draws with its points'
        // own coordinates; an index past the maps again keeps it so.
        fourth = uint32_t(g->maps.count());
    } else {
        fourth = uint32_t(g->maps.map_index(*this));
    }
    return print_fields(out, oz_line_size, "\t%x %x %x\t%x\n", refs[0], refs[1], refs[2], fourth);
}

ozResult ozMap::load(ozHandle& handle) {
    ozXyz* rows[3] = {&origin, &u, &v};
    for (ozXyz* row : rows) {
        if (handle.read() != oz_ok) break;
        scan_fields(ozHandle::line_buffer(), kRowFormat, row->x, row->y, row->z);
    }
    return oz_ok;
}

ozResult ozMap::save(ozHandle& handle) {
    if (handle.write_text(kMapFormat) != oz_ok) return oz_ng;
    for (const ozXyz* row : {&origin, &u, &v})
        if (handle.write_fields(kRowFormat, row->x, row->y, row->z) != oz_ok) return oz_ng;
    return oz_ok;
}

// ---- the geometry ----

ozResult ozGeometry::load(ozHandle& handle) {
    // Reading into a geometry that is set up would mix file numbers with
    // its corners.
    if (flag.get() & oz_geometry_addresses) {
        report_error(kSource, __LINE__, "addressが設定済みです。");
        return oz_ng;
    }
    if (flag.get() & oz_geometry_corners) {
        report_error(kSource, __LINE__, "cornerが設定済みです。");
        return oz_ng;
    }
    ozResult answer = oz_ok;
    {
        ozCurrentGeometry scope(this);
        while (answer == oz_ok && handle.read() == oz_ok) {
            const char* line = ozHandle::line_buffer();
            if (flag.match(line) == oz_ok) {
                flag.scan(line);
            } else if (equal_to_colon(kMapFormat, line) == oz_ok) {
                ozMap* map = new (std::nothrow) ozMap;
                if (!map) {
                    answer = oz_ng;
                    break;
                }
                map->load(handle);
                const ozResult appended = maps.append(map);
                if (appended != oz_ok) {
                    delete map;
                    answer = appended;
                }
            } else if (equal_to_colon("surface_array:", line) == oz_ok) {
                ozSurfaceArray* array = new (std::nothrow) ozSurfaceArray;
                if (!array) {
                    answer = oz_ng;
                    break;
                }
                array->scan(handle);
                if (array->count() == 0) {
                    report_error(kSource, __LINE__, "要素数が零のsurface_arrayを読み込もうとしました");
                    delete array;
                    answer = oz_unknown;
                } else if (const ozResult appended = surface_arrays.append(array); appended != oz_ok) {
                    delete array;
                    answer = appended;
                }
            } else if (equal_to_colon("point_array:", line) == oz_ok) {
                ozPointArray* array = new (std::nothrow) ozPointArray;
                if (!array) {
                    answer = oz_ng;
                    break;
                }
                array->scan(handle);
                if (array->count() == 0) {
                    report_error(kSource, __LINE__, "要素数が零のpoint_arrayを読み込もうとしました");
                    delete array;
                    answer = oz_unknown;
                } else if (const ozResult appended = point_arrays.append(array); appended != oz_ok) {
                    delete array;
                    answer = appended;
                }
            }
        }
        if (answer == oz_ok && point_arrays.is_empty()) {
            report_error(kSource, __LINE__, "点データの読みこみに失敗しました。");
            answer = oz_ng;
        }
        if (answer == oz_ok && surface_arrays.is_empty()) {
            report_error(kSource, __LINE__, "面データの読みこみに失敗しました。");
            answer = oz_ng;
        }
    }
    if (answer != oz_ok) {
        forget_unresolved(nullptr, 0);
        return answer;
    }
    // State bits can only have come from the file here: set-up refuses
    // them and the surfaces keep their file numbers.
    const bool state_in_file = (flag.get() & (oz_geometry_addresses | oz_geometry_corners)) != 0;
    if (setup() != oz_ok) {
        if (state_in_file) forget_unresolved(nullptr, 0);
        return oz_ng;
    }
    if (!is_valid()) {
        report_error(kSource, __LINE__, "不正な形状をloadしました。");
        broken_ = true;
        return oz_unknown;
    }
    flag.set(oz_geometry_ready);
    return oz_ok;
}

bool ozGeometry::is_saveable() const {
    bool saveable = !broken_ && !point_arrays.is_empty() && !surface_arrays.is_empty();
    if (saveable) {
        // Points beyond what a packed reference can name cannot be written.
        bool wide = false;
        int32_t number = 0;
        for (ozPointArray* a = point_arrays.first(); a; a = ozPointArrayLink::next_of(a), ++number)
            if (a->count() > 0x10000 || number > 0xffff) wide = true;
        if (wide) {
            ozCurrentGeometry scope(const_cast<ozGeometry*>(this));
            for (ozSurfaceArray* a = surface_arrays.first(); a && saveable; a = ozSurfaceArrayLink::next_of(a)) {
                for (int32_t k = 0; k < a->count() && saveable; ++k) {
                    uint32_t ref;
                    for (int i = 0; i < 3; ++i)
                        if (!packed_ref_of(a->at(k)->point(i), &ref)) saveable = false;
                }
            }
        }
    }
    saveable = saveable && is_valid();
    if (!saveable) report_error(kSource, __LINE__, "不正な形状をsaveしようとしました。");
    return saveable;
}

ozResult ozGeometry::save(ozHandle& handle) {
    // A geometry that did not load, or has nothing a load would accept, is
    // never written.
    if (!is_saveable()) return oz_unknown;
    ozCurrentGeometry scope(this);
    ozFlag written;
    written.set_all(flag.get() & ~oz_geometry_state_bits);
    if (written.save(handle) != oz_ok) return oz_ng;
    for (ozMap* m = maps.first(); m; m = ozMapLink::next_of(m))
        if (m->save(handle) != oz_ok) return oz_ng;
    for (ozPointArray* a = point_arrays.first(); a; a = ozPointArrayLink::next_of(a))
        if (a->save(handle) != oz_ok) return oz_ng;
    for (ozSurfaceArray* a = surface_arrays.first(); a; a = ozSurfaceArrayLink::next_of(a))
        if (a->save(handle) != oz_ok) return oz_ng;
    return oz_ok;
}

ozResult ozGeometry::open(ozGeometrys& list, const char* path, const char* file, ozGeometry** out) {
    ozFullPath relative;
    // A cut name would name another file.
    if (!relative.compose(nullptr, path, file)) return oz_ng;
    // Named as it reads, so that landforms reaching one file through their
    // own folders ("town\..\facility\x.txt", "village\..\facility\x.txt")
    // share its geometry.
    const std::string plain = ozSysFile::plain_name(relative.text());
    const char* name = plain.c_str();
    if (ozGeometry* found = list.find(name)) {
        if (out) *out = found;
        return oz_ok;
    }
    ozGeometry* geometry = new (std::nothrow) ozGeometry;
    if (!geometry) return oz_ng;
    if (geometry->name.set(name) != oz_ok || list.append(geometry) != oz_ok) {
        delete geometry;
        return oz_ng;
    }
    if (out) *out = geometry;
    return oz_empty;
}

ozResult ozGeometrys::create(ozGeometrys& list, const char* name, int32_t rows, int32_t columns, ozGeometry** out) {
    if (out) *out = nullptr;
    if (rows == 0 || columns == 0) return oz_ok;
    ozGeometry* geometry = new (std::nothrow) ozGeometry(name, rows, columns);
    if (!geometry) return oz_ok;
    if (list.append(geometry) != oz_ok) {
        delete geometry;
        return oz_ok;
    }
    if (out) *out = geometry;
    return oz_ok;
}

ozResult ozGeometrys::save_all(ozGeometrys& list) {
    ozResult answer = oz_ok;
    for (ozGeometry* g = list.first(); g; g = next_of(g)) {
        // Checked before the file is opened: a refused geometry leaves its
        // file as it was.
        if (!g->is_saveable()) {
            answer = oz_ng;
            continue;
        }
        ozSaveHandle handle("", g->name.text());
        if (!handle.is_open()) {
            answer = oz_ng;
            continue;
        }
        const ozResult saved = g->save(handle);
        const ozResult closed = handle.close();
        if (saved != oz_ok || closed != oz_ok) answer = oz_ng;
    }
    return answer;
}
