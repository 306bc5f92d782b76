// The arsenal and the armament objects of a mission.
#include "actors/ozArms.h"

#include <new>

namespace {
const char kSource[] = "src\\ozArms";
}

const char* ozArsenal::format(int) { return "arsenal:\t%d\n"; }

const ozArsenalData* ozArsenal::find(const char* name) const {
    if (!name) return nullptr;
    for (int32_t i = 0; i < count(); ++i) {
        const ozArsenalData* row = at(i);
        if (row->name.is_set() && string_compare(row->name.text(), name) == 0) return row;
    }
    return nullptr;
}

ozResult load_armament_object(ozObjectLink& loaded, const char* name, const ozArsenal& arsenal,
                              ozGeometrys& geometries) {
    if (loaded.find(name)) return oz_ok;
    const ozArsenalData* row = arsenal.find(name);
    if (!row) {
        report_errorf(kSource, __LINE__, "arsenalには兵装(%s)がありません", oz_text(name));
        return oz_unknown;
    }
    ozHandle file(nullptr, row->file.text(), "r");
    if (!file.is_open()) {
        report_errorf(kSource, __LINE__, "arsenalから兵装(%s)のファイル(%s)を開けませんでした", oz_text(name),
                      row->file.text());
        return oz_ng;
    }
    ozObject* object = new (std::nothrow) ozObject(file, nullptr, geometries);
    if (!object) {
        report_errorf(kSource, __LINE__, "arsenalで兵装(%s)のobjectの領域を確保できませんでした", oz_text(name));
        return oz_ng;
    }
    const ozResult appended = loaded.append(object);
    if (appended != oz_ok) {
        delete object;
        return appended;
    }
    return oz_ok;
}

ozResult load_armament_objects(ozObjectLink& loaded, ozObject& object, const ozArsenal& arsenal,
                               ozGeometrys& geometries) {
    for (int32_t i = 0; i < object.hardpoints.count(); ++i) {
        const ozResult r = load_armament_object(loaded, object.hardpoints.at(i)->name(), arsenal, geometries);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult release_armament_objects(ozObjectLink& loaded) {
    loaded.release_all();
    return oz_ok;
}
