// The easel of device resources and the recovery after a lost device.
#include <cinttypes>
#include <new>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"

namespace {
const char kSource[] = "src\\ozDraw";
constexpr int32_t kGrowth = 32;
}  // namespace

// ---- arrays ----

ozResult ozEaselArray::append(void* resource) {
    // A full array moves to a block kGrowth slots larger before the new pointer is written: with
    // 32 of 32 slots used, the next append allocates 64 and copies 32. If the allocation fails,
    // the old block, count and capacity are untouched.
    if (count_ >= capacity_) {
        void** grown = new (std::nothrow) void*[size_t(capacity_ + kGrowth)];
        if (!grown) return oz_ng;
        for (int32_t i = 0; i < count_; ++i) grown[i] = pointers_[i];
        delete[] pointers_;
        pointers_ = grown;
        capacity_ += kGrowth;
    }
    pointers_[count_++] = resource;
    return oz_ok;
}

ozResult ozEaselArray::set(ozRestoreFunction restore, void* resource) {
    function_ = restore;
    return append(resource);
}

ozResult ozEaselArray::remove(void* resource) {
    if (count_ < 1) return oz_ng;
    for (int32_t i = 0; i < count_; ++i) {
        if (pointers_[i] != resource) continue;
        // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
        // The oz_holiday below tells the caller that the array is now empty.
        pointers_[i] = pointers_[count_ - 1];
        pointers_[--count_] = nullptr;
        return count_ == 0 ? oz_holiday : oz_ok;
    }
    log_located(kSource, __LINE__, "存在しないアドレスを指定されました");
    return oz_ng;
}

// Calls the stored function on the entries in turn, with flag 1 from ozEasel::lost() and 0 from
// ozEasel::restore(). The first result other than oz_ok ends the walk, and later entries are not
// visited.
ozResult ozEaselArray::exec(int32_t flag) {
    if (!function_) return oz_ng;
    for (int32_t i = 0; i < count_; ++i) {
        void* resource = pointers_[i];
        if (!resource) continue;
        char line[96];
        std::snprintf(line, sizeof line, "[%d]%" PRIxPTR "->%" PRIxPTR, int(flag), uintptr_t(resource),
                      reinterpret_cast<uintptr_t>(function_));
        log_located(kSource, __LINE__, line);
        const ozResult r = function_(resource, flag);
        if (r != oz_ok) {
            log_located(kSource, __LINE__, format_message("ozEaselArray::exec():実行に失敗しました(%x)", r));
            return r;
        }
    }
    return oz_ok;
}

// ---- easel ----

ozEaselArray* ozEasel::find_array(ozRestoreFunction wanted) const {
    // enter() looks here before it makes an array, so a restore function has one array and
    // comparing the pointers is enough to find it.
    for (ozEaselArray* array = first(); array; array = next_of(array))
        if (array->function() == wanted) return array;
    return nullptr;
}

ozResult ozEasel::enter(ozRestoreFunction function, void* resource) {
    if (ozEaselArray* array = find_array(function)) return array->append(resource);
    ozEaselArray* array = new (std::nothrow) ozEaselArray;
    if (!array) return oz_ng;
    // The array gets its function and first resource before it is linked, so a failure can delete
    // it without the list having held it.
    const ozResult r = array->set(function, resource);
    if (r != oz_ok) {
        delete array;
        return r;
    }
    return append(array);
}

ozResult ozEasel::leave(ozRestoreFunction function, void* resource) {
    ozEaselArray* array = find_array(function);
    // An unknown function counts as success, since there is nothing to take out. An array emptied
    // by remove() stays in the list and is used again by the next enter() with the same function.
    if (!array) return oz_ok;
    return array->remove(resource);
}

ozResult ozEasel::lost() {
    for (ozEaselArray* array = first(); array; array = next_of(array)) {
        const ozResult r = array->exec(1);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozEasel::restore() {
    for (ozEaselArray* array = first(); array; array = next_of(array)) {
        const ozResult r = array->exec(0);
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// ---- recovery ----

ozResult ozDraw::lost() {
    // The minimised flag also marks the resources as released: a second call stops here with
    // oz_warning until reset() lowers the flag.
    if (g_controll.minimised) {
        log_located(kSource, __LINE__, "ozDraw::lost():最小化状態で描画資源をリセットしようとしました");
        return oz_warning;
    }
    g_controll.set_minimised(1);
    log_located(kSource, __LINE__, "最小化状態になりました");
    const ozResult r = g_easel.lost();
    if (r != oz_ok) {
        log_located(kSource, __LINE__, format_message("ozDraw::lost():退場に失敗しました(%x)", r));
        return r;
    }
    status_ = oz_ok;
    return oz_ok;
}

ozResult ozDraw::reset() {
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    const ozSysCode level = device->test_cooperative_level();
    // A device that is still lost can't be reset yet. Nothing has been changed at this point, so
    // the caller may simply ask again later.
    if (level == oz_dev_lost) return oz_holiday;
    // A device that is fine again while the resources are released is reset
    // like one that asks for it, or the game would never draw again.
    if (level == oz_dev_ok && !g_controll.minimised) return oz_ok;
    if (level != oz_dev_ok && level != oz_dev_not_reset) return oz_ng;
    if (!g_controll.minimised) {
        alert("ozDraw::reset():最小化状態でないのに描画資源を放棄しようとしました");
        return oz_ng;
    }
    g_controll.set_minimised(0);
    log_located(kSource, __LINE__, "最小化状態から復帰しました");
    const ozSysCode code = device->reset(g_canvas.present_params());
    if (code != oz_dev_ok) {
        if (code == oz_dev_invalid_call) alert("ozDraw::reset():描画処理のリセットで不正な呼び出し。");
        else if (code == oz_dev_out_of_video_memory) alert("ozDraw::reset():描画処理のリセットでメモリー不足により処理失敗。");
        else if (code == oz_dev_out_of_memory) alert("ozDraw::reset():描画処理のリセットでメモリー不足により処理未完。");
        else alert("ozDraw::reset():描画処理のリセットで不正な結果。");
        return oz_fail_draw_reset;
    }
    release_device();
    create_device(g_controll.instance_handle, g_controll.window_handle);
    status_ = oz_ng;
    // Without a new device nothing can be rebuilt.
    if (!g_canvas.device()) return oz_fail_draw_reset;
    const ozResult r = g_easel.restore();
    if (r != oz_ok) return r;
    // The reset kind sends its states without comparing them to the remembered kind, which
    // described the old device and says nothing about the new one.
    set_render_kind(oz_render_reset);
    set_projection();
    return oz_active;
}

ozResult ozDraw::try_restore() {
    if (!g_controll.minimised) {
        report_error(kSource, __LINE__, "try_restore()が最小化状態で無いのに実行されました");
        return oz_ng;
    }
    const ozResult r = reset();
    // These three results pass through as nothing to do, still lost and rebuilt; the rest become
    // the single code oz_fail_draw_reset.
    if (r == oz_ok || r == oz_holiday || r == oz_active) return r;
    return oz_fail_draw_reset;
}
