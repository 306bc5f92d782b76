// Judge entries of visibles.
#include "graphics/ozJudgeVisible.h"

#include <new>

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozJudge";
}  // namespace

ozResult ozJudgeVisible::enter(const ozVisible& visible) {
    if (block_) {
        report_error(kSource, __LINE__, "多重enter");
        return oz_ng;
    }
    // The mesh as it stands; reading it never makes a vertex area.
    const ozPolyhedron* mesh = visible.mesh();
    const ozVertexXyzColorUv* v = mesh ? mesh->vertices() : nullptr;
    const int32_t n = v ? mesh->count_vertices() : 0;
    if (n > 0) {
        ozArea box;
        box.set_point(ozXyz(v[0].x, v[0].y, v[0].z));
        for (int32_t i = 1; i < n; ++i) box.extend(ozXyz(v[i].x, v[i].y, v[i].z));
        // Each corner is carried on its own; they are not sorted again.
        visible.draw_matrix().transform(box.minimum(), area.minimum());
        visible.draw_matrix().transform(box.maximum(), area.maximum());
    }
    block_ = new (std::nothrow) uint8_t[size_t(n / 3)]();
    if (!block_) {
        report_error(kSource, __LINE__, "領域確保失敗");
        return oz_ng;
    }
    triangles_ = n / 3;
    // A matrix without an inverse leaves the entry's as it was.
    oz_sys_inverse(reinterpret_cast<ozSysMatrix*>(data()), nullptr,
                   reinterpret_cast<const ozSysMatrix*>(visible.draw_matrix().data()));
    return oz_ok;
}

ozResult ozJudgeVisible::release() {
    delete[] block_;
    block_ = nullptr;
    triangles_ = 0;
    return oz_ok;
}

ozJudgeVisibles::~ozJudgeVisibles() {
    if (list_) report_error(kSource, __LINE__, "visiblesが未開放");
    if (entries_) report_error(kSource, __LINE__, "arrayが未開放");
    // Reported above; the entries still go, so that nothing is lost.
    release();
}

ozResult ozJudgeVisibles::alloc(ozVisibleLink* list) {
    // A second allocation gives the first set back rather than losing it.
    release();
    list_ = list;
    if (!list) return oz_ok;
    const int32_t n = list->count();
    if (n == 0) {
        report_error(kSource, __LINE__, "指定されたozVisibleLinkのカウントが零です");
        return oz_ng;
    }
    entries_ = new (std::nothrow) ozJudgeVisible[size_t(n)];
    if (!entries_) {
        report_error(kSource, __LINE__, "ozJudgeVisible配列の確保に失敗");
        return oz_ng;
    }
    count_ = n;
    int32_t i = 0;
    for (ozVisible* v = list->first(); v && i < n; v = list->next_of(v), ++i) {
        const ozResult r = entries_[i].enter(*v);
        if (oz_failed(r)) return r;
    }
    return oz_ok;
}

ozResult ozJudgeVisibles::release() {
    if (entries_) {
        // The array's own count: the list may have changed since.
        for (int32_t i = 0; i < count_; ++i) entries_[i].release();
        delete[] entries_;
        entries_ = nullptr;
        count_ = 0;
        list_ = nullptr;
    }
    return oz_ok;
}
