// Objects and the object file.
#include "foundation/ozObj.h"

#include <initializer_list>

#include <cstdio>
#include <new>

#include "foundation/ozGlobal.h"

namespace {
// Builds an object either from a text file, line by line, or from a name and a number of generated
// parts, and writes it back as lines the loader knows. While loading, a line is offered to one
// reader after another until one accepts it, and read_ notes whether box, radar, FCS and lock-on
// lines were seen. The check methods compare these marks with what a use needs and report each gap
// once. A failed construction still leaves an object, so load_result_ has to be tested before use.
const char kSource[] = "src\\ozObj";
// The bits of the object file's own records among the aircraft block's.
constexpr uint32_t kFcsRecord = 1u << 23;
// These bits share one mask with the aircraft's records and must not coincide with them.
// report_missing() walks bits 0 to 26, so a record above that needs a longer loop.
constexpr uint32_t kBoxRecord = 1u << 24;
constexpr uint32_t kRadarRecord = 1u << 25;
constexpr uint32_t kLockOnRecord = 1u << 26;

const char* record_keyword(uint32_t record) {
    switch (record) {
    case kFcsRecord: return "FCS";
    case kBoxRecord: return "box";
    case kRadarRecord: return "radar";
    case kLockOnRecord: return "maximum_lock_on";
    default: return ozAircraft::record_name(record);
    }
}
}

ozObject::ozObject(ozHandle& handle, const char* directory, ozGeometrys& geometries) : ozClass(ozk_object) {
    string_copy(file_name_, handle.text(), sizeof file_name_);
    // The directory is the starting path, set before load() so that a path line in the file can
    // replace it for the part lines that follow.
    path.set(directory);
    reset();
    load_result_ = load(handle, geometries);
    if (oz_failed(load_result_)) set_global_failure();
}

ozObject::ozObject(const char* object_name, int32_t count, int32_t rows, int32_t columns, ozGeometrys& geometries)
    : ozClass(ozk_object) {
    reset();
    // Failure is assumed first, so each early return below leaves it in place. A count of zero
    // ends in oz_ok without parts.
    load_result_ = oz_ng;
    if (constants.name.set(object_name) != oz_ok) {
        set_global_failure();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        char part_name[64];
        // Part 0 of an object called wing becomes wing_0. The buffer holds 63 characters and the
        // zero, so a name of 62 characters is already refused.
        const int length = std::snprintf(part_name, sizeof part_name, "%s_%d", object_name, int(i));
        // A cut name could be another part's.
        if (length < 0 || size_t(length) >= sizeof part_name) {
            report_errorf(kSource, __LINE__, "パート名(%s_%d)が長すぎます", object_name, int(i));
            set_global_failure();
            return;
        }
        ozPart* part = new (std::nothrow) ozPart(part_name, rows, columns, geometries);
        if (!part || oz_failed(part->load_result()) || is_global_failure() || parts.append(part) != oz_ok) {
            delete part;
            set_global_failure();
            return;
        }
    }
    load_result_ = oz_ok;
}

ozObject::~ozObject() {
    clear();
}

void ozObject::clear() {
    parts.release_all();
    reset();
}

// Runs in both constructors too, so field_ and complexes_ must be null by then, or a stray pointer
// would be deleted.
void ozObject::reset() {
    aircraft.bind_constants(&constants);
    // Until the ground model takes them, the field and the complexes are
    // this object's.
    delete field_;
    field_ = nullptr;
    delete complexes_;
    complexes_ = nullptr;
}

// Passes ownership to the caller: reset() no longer deletes the field, and a second call gives
// null. take_complexes() works the same way.
ozField* ozObject::take_field() {
    ozField* taken = field_;
    field_ = nullptr;
    return taken;
}

ozComplexLink* ozObject::take_complexes() {
    ozComplexLink* taken = complexes_;
    complexes_ = nullptr;
    return taken;
}

// oz_unknown from a reader means that the line is not its own, and the next one is tried; another
// failure from path, hardpoints or aircraft ends the load. The aircraft comes last, and a line it
// does not know either is skipped without a report.
ozResult ozObject::load(ozHandle& handle, ozGeometrys& geometries) {
    ozPartFilename part_file;
    ozField local_field;
    ozComplex local_complex;
    bool field_mark = false;
    bool water_mark = false;
    ozAircraftConstans& c = constants;
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        if (flag.try_scan(line) == oz_ok || c.name.try_scan(line) == oz_ok) continue;
        ozResult r = path.try_scan(line);
        if (r == oz_ok) continue;
        if (r != oz_unknown) {
            report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)のpathの読み込みに失敗しました", handle.text());
            return r;
        }
        if (part_file.try_scan(line) == oz_ok) {
            ozHandle file(path.text(), part_file.text(), "r");
            if (!file.is_open()) {
                report_errorf(kSource, __LINE__, "パートファイル(%s)のnameの読み込みに失敗しました", file.text());
                return oz_ng;
            }
            ozPart* part = new (std::nothrow) ozPart(file, path.text(), part_file.text(), &c.name, geometries);
            // The list takes over the part when append() succeeds; until then it is deleted here,
            // which does nothing for a null pointer.
            if (!part || oz_failed(part->load_result()) || is_global_failure() || parts.append(part) != oz_ok) {
                delete part;
                return oz_ng;
            }
            part_file.reset();
            continue;
        }
        if (c.box.try_scan(line) == oz_ok) {
            read_ |= kBoxRecord;
            report_text_after(c.box, line);
            continue;
        }
        r = hardpoints.scan(handle);
        if (r == oz_ok) continue;
        if (r != oz_unknown) {
            // The file and the line the table failed at.
            char place[oz_buffer_size];
            reading_place_or(place, sizeof place, handle.text());
            report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)のhardpointの読み込みに失敗しました", place);
            return r;
        }
        // A station line the array refused is still the current line.
        line = ozHandle::line_buffer();
        // The sensor lines are taken as far as they go; a radar without its
        // range sees nothing that far, and a missing FCS value is reported
        // when a shooter or weapon is set up.
        ozStoreable* sensor = nullptr;
        for (ozStoreable* record : std::initializer_list<ozStoreable*>{&c.stealth, &c.radar, &c.fcs, &c.rear_radar,
                                                                       &c.rear_fcs, &c.maximum_lock_on})
            if (!sensor && record->match(line) == oz_ok) sensor = record;
        if (sensor) {
            const bool whole = sensor->scan_whole(line) == oz_ok;
            if (whole)
                report_text_after(*sensor, line);
            else
                sensor->scan(line);
            // A later incomplete FCS line takes the mark back, so check_fcs() will report it. The
            // radar mark is set even without a range, because that gap is reported right here.
            if (sensor == &c.fcs) read_ = whole ? read_ | kFcsRecord : read_ & ~kFcsRecord;
            if (sensor == &c.radar) {
                read_ |= kRadarRecord;
                if (!whole)
                    report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)のradar:の行に探知距離がありません",
                                  handle.text());
            }
            if (sensor == &c.maximum_lock_on) read_ |= kLockOnRecord;
            continue;
        }
        // Field and water lines gather in one local field, and the heap copy is made after the
        // loop. A file with neither leaves field_ null.
        if (local_field.try_scan(line) == oz_ok) {
            field_mark = true;
            continue;
        }
        if (local_field.water.try_scan(line) == oz_ok) {
            water_mark = true;
            continue;
        }
        if (local_complex.try_scan(line) == oz_ok) {
            if (!complexes_) complexes_ = new (std::nothrow) ozComplexLink;
            if (!complexes_) {
                report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)のcomplex_linkの確保に失敗しました",
                              handle.text());
                return oz_ng;
            }
            ozComplex* complex = new (std::nothrow) ozComplex;
            if (!complex) {
                report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)のcomplexの確保に失敗しました",
                              handle.text());
                return oz_ng;
            }
            *complex = local_complex;
            if (complexes_->append(complex) != oz_ok) {
                delete complex;
                return oz_ng;
            }
            continue;
        }
        r = aircraft.load(handle);
        if (r != oz_ok && r != oz_unknown) return r;
    }
    if (field_mark || water_mark) {
        delete field_;
        field_ = new (std::nothrow) ozField(local_field);
        if (!field_) {
            report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)のfieldの確保に失敗しました", handle.text());
            return oz_ng;
        }
    }
    return oz_ok;
}

// The path is written before the parts because load() opens a part file with the path in force at
// that line. After the first failure the remaining steps are skipped.
ozResult ozObject::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    ozAircraftConstans& c = constants;
    ozResult r = flag.save(handle);
    if (r == oz_ok) r = c.name.save(handle);
    if (r == oz_ok) r = path.save(handle);
    // One line per part, which reads it back, and its own part file.
    for (ozPart* part = parts.first(); part && r == oz_ok; part = ozPartLink::next_of(part)) {
        if (!part->part_filename.is_set()) continue;
        r = part->part_filename.save(handle);
        if (r == oz_ok) r = part->save(nullptr);
    }
    if (complexes_) {
        for (ozComplex* complex = complexes_->first(); complex && r == oz_ok; complex = ozComplexLink::next_of(complex))
            r = complex->save(handle);
    }
    if (r == oz_ok && field_) {
        // load() reads field and water as separate lines, so each is written on its own, and a
        // zero water is left out.
        if (!field_->is_empty()) r = field_->print_record(handle);
        if (r == oz_ok && !is_zero(field_->water)) r = field_->water.save(handle);
    }
    if (r == oz_ok) r = aircraft.save(handle);
    if (r == oz_ok) r = c.box.save(handle);
    if (r == oz_ok) r = hardpoints.print(handle);
    if (r == oz_ok) r = c.stealth.save(handle);
    if (r == oz_ok) r = c.radar.save(handle);
    if (r == oz_ok) r = c.fcs.save(handle);
    if (r == oz_ok) r = c.rear_radar.save(handle);
    if (r == oz_ok) r = c.rear_fcs.save(handle);
    if (r == oz_ok) r = c.maximum_lock_on.save(handle);
    // A result that is neither oz_ok nor a failure to oz_failed() becomes oz_ng, so that a save
    // cut short does not pass for a success.
    return r == oz_ok ? oz_ok : oz_failed(r) ? r : oz_ng;
}

// Names a record once per object, whichever check asks first: after check_flight() has reported a
// missing box line, check_body() stays silent about it.
void ozObject::report_missing(uint32_t records, const char* use) const {
    records &= ~reported_;
    reported_ |= records;
    for (int i = 0; i < 27; ++i) {
        const uint32_t record = 1u << i;
        if (!(records & record)) continue;
        const char* keyword = record_keyword(record);
        report_errorf(kSource, __LINE__, "オブジェクトファイル(%s)に%sに要る%s:の行がありません", file_name_, use,
                      keyword);
    }
}

void ozObject::check_flight() const {
    report_missing(aircraft.missing_for_flight() | (~read_ & kBoxRecord), "飛行");
}

void ozObject::check_gun() const {
    report_missing(aircraft.missing_for_gun() | (~read_ & kFcsRecord), "射撃");
}

void ozObject::check_fcs() const { report_missing(~read_ & kFcsRecord, "射撃"); }

void ozObject::check_shooter() const {
    report_missing(~read_ & (kFcsRecord | kRadarRecord | kLockOnRecord), "射撃");
}

void ozObject::check_body() const { report_missing(~read_ & kBoxRecord, "被弾"); }

// The object counts itself as one for its own kind and for the default; other kinds are summed
// over the parts.
int32_t ozObject::count(int32_t kind) {
    if (kind == ozk_default || kind == ozk_object) return 1;
    int32_t total = 0;
    for (ozPart* part = parts.first(); part; part = ozPartLink::next_of(part)) total += part->count(kind);
    return total;
}

ozResult ozObject::bounds(ozArea& area) {
    area.clear();
    bool first = true;
    for (ozPart* part = parts.first(); part; part = ozPartLink::next_of(part)) {
        ozArea box;
        part->bounds(box);
        if (part->flag.get() & oz_part_mirror) {
            // Widens the box to cover the mirrored half about x = 0: 1 to 3 becomes -3 to 3, and
            // -4 to 1 becomes -4 to 4. At most one side can fall short, hence the else.
            if (-box.p1.x < box.p0.x) {
                box.p0.x = -box.p1.x;
            } else if (-box.p0.x > box.p1.x) {
                box.p1.x = -box.p0.x;
            }
        }
        // The first box is assigned, not merged, so that what clear() left in area does not
        // stretch the result. Without parts the area stays as cleared.
        if (first) {
            area.assign(box);
            first = false;
        } else {
            area.extend(box.p0);
            area.extend(box.p1);
        }
    }
    return oz_ok;
}

ozResult ozObject::arm(ozObjectLink* armaments, const ozAirData* start) {
    if (hardpoints.check_arsenal(armaments) != oz_ok) return oz_unknown;
    // Cleared first, so that arming again without aimed stations drops the bit. It is not put back
    // if aircraft.prepare() then fails.
    flag.mask(~oz_flag_individual);
    if (hardpoints.any_aimed()) flag.set(oz_flag_individual);
    if (aircraft.prepare(start) != oz_ok) return oz_unknown;
    return oz_ok;
}

// A null list and an unknown object name both give null, so the caller needs a single test.
ozPart* ozObject::find_part(ozObjectLink* objects, const char* object_name, const char* part_name) {
    if (!objects) return nullptr;
    ozObject* object = objects->find(object_name);
    return object ? object->parts.find(part_name) : nullptr;
}
