// The action-mapped devices: the action format of the flight genre, the
// enumeration into taps, reading the taps, the action log and the device
// configuration dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/ozGlobal.h"
#include "input/ozInput.h"
#include "input/ozInputLabel.h"

namespace {
const char kSource[] = "src\\ozInput";

using R = ozSysInputResult;

// The program's own identity of its action maps (saved maps are kept under it).
const char kMapId[] = "{6B1D5E20-93A7-4C1E-8F52-B0E7A4C3D915}";

// One row per semantic, not per code: gun, missile, rudder left and rudder right each appear twice
// with the same code, so different controls can deliver the same input.
struct ActionRow {
    // Travels to the device as app_data in fill_format and comes back with each item that read
    // fetches.
    int32_t code;
    uint32_t semantic;
    const char* name;
};

// The actions: the input code each delivers, its semantic, its name.
const ActionRow kActions[oz_action_count] = {
    {14, 0x05008A01u, "aileron"},       {15, 0x05010A02u, "elevator"},       {16, 0x05024A04u, "rudder"},
    {17, 0x05039203u, "throttle"},      {12, 0x05000C01u, "gun"},            {13, 0x05004C09u, "missile"},
    {32, 0x05004601u, "view"},          {38, 0x0503D4E0u, "view reset"},     {39, 0x05006405u, "view six"},
    {34, 0x0507C4E8u, "view down"},     {35, 0x0507C4E0u, "view up"},        {36, 0x0507C4E4u, "view left"},
    {37, 0x0507C4ECu, "view right"},    {30, 0xFF004201u, "view up/down"},   {31, 0xFF004202u, "view left/right"},
    {22, 0xFF004400u, "aileron left"},  {23, 0xFF004401u, "aileron right"},  {24, 0xFF004402u, "elevator down"},
    {25, 0xFF004403u, "elevator up"},   {26, 0xFF004404u, "rudder left"},    {27, 0xFF004405u, "rudder right"},
    {28, 0xFF004406u, "throttle down"}, {29, 0xFF004407u, "throttle up"},    {40, 0xFF004408u, "radar up"},
    {41, 0xFF004409u, "radar down"},    {83, 0x050044FCu, "escape"},         {8, 0x82000300u, "aileron"},
    {9, 0x82000304u, "elevator"},       {11, 0x82000308u, "throttle"},       {12, 0x8200040Cu, "gun"},
    {13, 0x8200040Du, "missile"},       {33, 0x8200040Eu, "view mode"},      {26, 0x8200040Fu, "rudder left"},
    {27, 0x82000410u, "rudder right"},
};

// Without an action's code, the extended joystick offsets of the main axes
// and the first two buttons.
int32_t code_of_offset(uint32_t offset) {
    // These are the decimal forms of the offsets in g_joystick_object_table. Offset 20 gives 17,
    // the throttle, and 24 gives 16, the rudder, so the codes do not rise with the offsets. The -1
    // makes read drop the item.
    switch (offset) {
        case 0: return 14;
        case 4: return 15;
        case 20: return 17;
        case 24: return 16;
        case 48: return 12;
        case 49: return 13;
        default: return -1;
    }
}

// Called back by enum_devices_by_semantics for a device found in ozInputTap::enumerate. It returns
// false when an argument is missing or the list does not take the tap, and true otherwise, even
// when there was no memory for the tap.
bool enumerated(const ozSysDeviceInstance* instance, ozSysInputDevice* device, uint32_t, uint32_t, void* reference) {
    auto* material = static_cast<ozInputMaterial*>(reference);
    if (!material) {
        report_error(kSource, __LINE__, "意味的デバイス列挙でtapが未設定");
        return false;
    }
    if (!instance) {
        report_error(kSource, __LINE__, "意味的デバイス列挙でデバイスインスタンス取得失敗");
        return false;
    }
    if (!device) {
        report_error(kSource, __LINE__, "意味的デバイス列挙で入力デバイス取得失敗");
        return false;
    }
    const char* type_text = nullptr;
    const char* subtype_text = nullptr;
    device_description(instance->type_word, &type_text, &subtype_text);
    material->log("登録名:%s", instance->instance_name.c_str());
    material->log("製品名:%s", instance->product_name.c_str());
    material->log("概要:%s", type_text);
    material->log("詳細:%s", subtype_text);
    // Joystick is the starting value, so a type without its own case is logged and then handled
    // with the joystick's offsets and button range.
    uint32_t type = oz_device_joystick;
    switch (instance->type_word & 0xFF) {
        case oz_sys_type_mouse: type = oz_device_mouse; break;
        case oz_sys_type_keyboard: type = oz_device_keyboard; break;
        case oz_sys_type_joystick: material->log("意味的デバイス列挙でジョイスティック"); break;
        default:
            material->log("デバイスのタイプ(%x)が不明なためジョイスティックとして扱います", instance->type_word & 0xFF);
            break;
    }
    // Counted before the allocation, so the branch for a failed allocation has to take the count
    // back.
    material->resource_inc(oz_resource_device);
    // The constructor does the whole device set-up. It has no result to test, so a tap whose
    // set-up ended early is appended like the others.
    ozJoystick* tap = new (std::nothrow) ozJoystick(device, material, type);
    if (!tap) {
        material->resource_dec(oz_resource_device);
        return true;
    }
    if (material->taps->append(tap) != oz_ok) {
        delete tap;
        return false;
    }
    return true;
}

}  // namespace

// ---- the action format ----

void ozInputMaterial::fill_format() {
    // Both the format and each action are reset first, so nothing from an earlier mapping or
    // dialog is left in them. enumerate and config_dialog both rely on this fresh start.
    action_format = ozSysActionFormat{};
    for (int i = 0; i < oz_action_count; ++i) {
        actions[i] = ozSysAction{};
        actions[i].app_data = uint32_t(kActions[i].code);
        actions[i].semantic = kActions[i].semantic;
        actions[i].name = kActions[i].name;
    }
    action_format.size = 328;
    action_format.action_size = 40;
    // Four bytes of data for each action. This and action_count follow oz_action_count, which also
    // sizes kActions, so a new action needs the constant raised together with its row.
    action_format.data_size = 4 * oz_action_count;
    action_format.action_count = oz_action_count;
    // The format points into the same object, so the object must stay in place for as long as the
    // format is used.
    action_format.actions = actions;
    action_format.map_id = kMapId;
    action_format.genre = oz_sys_genre_flying;
    action_format.buffer_size = 16;
    action_format.axis_min = 0;
    action_format.axis_max = 65535;
    string_copy(action_format.name, "Brenvolta", sizeof action_format.name);
}

// Shows the actions as the format currently points to them, so that logs taken before and after a
// mapping call can be compared. Each flag bit replaces one dash: flags of 0x05 set 'n' and 'b' and
// print as "--nb-".
void ozInputMaterial::action_log(const char* label) {
    log("action_log(%s)[%x]:", oz_text(label), unsigned(uintptr_t(action_format.actions)));
    for (uint32_t i = 0; i < action_format.action_count; ++i) {
        const ozSysAction& a = action_format.actions[i];
        char letters[6] = "-----";
        if (a.flags & 0x10) letters[0] = 'f';
        if (a.flags & 0x02) letters[1] = 'm';
        if (a.flags & 0x04) letters[2] = 'n';
        if (a.flags & 0x01) letters[3] = 'b';
        if (a.flags & 0x08) letters[4] = 'r';
        log("\t[%2d]:%d,%16s,%x(%s),%16s,%8x,%-16s", int(i), int(a.app_data), action_label(a.semantic),
            unsigned(a.flags), letters, oz_text(a.name), unsigned(a.object), mapping_way_label(a.how));
    }
}

// ---- the taps ----

ozJoystick::ozJoystick(ozSysInputDevice* device, ozInputMaterial* material, uint32_t type)
    : ozClass(ozk_joystick), ozInputDevice(type), items_(1024) {
    // Set-up runs in a fixed order: buffer size, data format, cooperative level, capabilities,
    // then the action map. The listed failures of the first four steps end it at once; a result
    // that is not listed falls to default and set-up goes on.
    material_ = material;
    device_ = device;
    if (!device_ || !material_) return;
    // The tap keeps the pointer after the enumeration callback has returned, so it takes a
    // reference of its own.
    material_->log("参照カウント(%d)", int(device_->add_ref()));
    // The same 1024 as the length of items_, so one fetch in read has room for a full device
    // buffer.
    if (material_->set_buffer_size(device_, 1024) != oz_ok) {
        report_error(kSource, __LINE__, "意味的デバイス列挙でバッファサイズ指定失敗");
        return;
    }
    switch (device_->set_data_format(ozSysDataFormat::joystick)) {
        case R::not_initialized: report_error(kSource, __LINE__, "意味的デバイス列挙でデータ書式設定で初期化異常"); return;
        case R::invalid_param: report_error(kSource, __LINE__, "意味的デバイス列挙でデータ書式設定で呼出し失敗"); return;
        case R::acquired: report_error(kSource, __LINE__, "意味的デバイス列挙でデータ書式設定でデバイスが取得状態"); return;
        default: break;
    }
    // The window handle in g_controll is used here, so the window must exist before devices are
    // enumerated.
    switch (device_->set_cooperative_level(g_controll.window_handle, oz_sys_exclusive | oz_sys_background)) {
        case R::bad_handle: report_error(kSource, __LINE__, "意味的デバイス列挙の強調レベル設定でハンドル異常"); return;
        case R::not_initialized: report_error(kSource, __LINE__, "意味的デバイス列挙の強調レベル設定で初期化異常"); return;
        case R::invalid_param: report_error(kSource, __LINE__, "意味的デバイス列挙の強調レベル設定で呼出し異常"); return;
        default: break;
    }
    switch (device_->get_capabilities(&caps_)) {
        case R::bad_pointer: report_error(kSource, __LINE__, "意味的デバイス能力の取得でポインター異常"); return;
        case R::not_initialized: report_error(kSource, __LINE__, "意味的デバイス能力の取得で初期化異常"); return;
        case R::invalid_param: report_error(kSource, __LINE__, "意味的デバイス能力の取得で呼出異常"); return;
        default: break;
    }
    // A device that is not attached stays a tap but gets no action map, and this is not reported
    // as an error.
    if (!(caps_.flags & oz_sys_caps_attached)) return;
    // All taps of one material share this format, and enumerate fills it only once, so each device
    // starts from whatever the one before left in it.
    ozSysActionFormat* format = &material_->action_format;
    material_->action_log("semantic0");
    // A failure here is reported but does not end set-up: set_action_map is still tried with the
    // format as it stands.
    switch (device_->build_action_map(format, nullptr, 0)) {
        case R::map_file_fail:
            report_errorf(kSource, __LINE__, "意味的デバイス列挙のアクションマップ構築でファイルへのアクセス失敗(%s)",
                          oz_sys_map_file_shown().c_str());
            break;
        case R::invalid_param: report_error(kSource, __LINE__, "意味的デバイス列挙のアクションマップ構築で呼出し異常"); break;
        default: break;
    }
    material_->action_log("semantic1");
    material_->action_log("semantic2");
    switch (device_->set_action_map(format, nullptr, 0)) {
        case R::ok: material_->log("アクションマップの設定に成功"); break;
        // This result and write_protect are only logged, as set-up can go on after them; the two
        // reported errors below end it.
        case R::settings_not_saved: material_->log("アクションマップの設定が保存されなかった"); break;
        case R::write_protect: material_->log("アクションマップの設定を変更できなかった"); break;
        case R::invalid_param: report_error(kSource, __LINE__, "意味的デバイス列挙のアクションマップ設定で呼出し異常"); return;
        case R::acquired: report_error(kSource, __LINE__, "意味的デバイス列挙のアクションマップ設定でデバイスが取得状態"); return;
        default: break;
    }
    material_->action_log("semantic3");
    if (type_ == oz_device_mouse) {
        const R listed = device_->enum_objects([this](const ozSysObjectInfo& object) {
            material_->log("オブジェクト(%s)", object.name.c_str());
            return true;
        });
        if (listed == R::not_initialized) report_error(kSource, __LINE__, "ジョイスティックのオブジェクト列挙で初期化異常");
        if (listed == R::invalid_param) report_error(kSource, __LINE__, "ジョイスティックのオブジェクト列挙で呼出異常");
    }
    material_->action_log("semantic4");
}

// free() runs while material_ is still set; the pointer is cleared only afterwards.
ozJoystick::~ozJoystick() {
    free();
    material_ = nullptr;
}

// The same offset means different things on different devices: 20 is a key on a keyboard, but an
// axis in the joystick layout. read uses the answer to choose between tracking a press and passing
// a plain value on.
bool ozJoystick::is_button(uint32_t offset) const {
    switch (type_) {
        case oz_device_keyboard: return offset < 256;
        case oz_device_mouse: return offset >= oz_sys_mouse_button0 && offset < oz_sys_mouse_button0 + 8;
        default: return offset >= oz_sys_joy_button0 && offset < oz_sys_joy_button0 + oz_sys_joy_buttons;
    }
}

// Makes sure that a press and its release never arrive in the same reading. If code 12 comes with
// 0x80 and then 0, the 0x80 is delivered now and the 0 is kept in deferred_ until the next call,
// so a caller that looks once per reading still sees the button down. A tap without a device has
// nothing to read and counts as a success.
ozResult ozJoystick::read(uint32_t reason) {
    if (!material_) {
        report_error(kSource, __LINE__, "ジョイスティックの実行でtapが未設定");
        return oz_ng;
    }
    if (!device_) return oz_ok;
    if (!is_acquired()) {
        // No data will come while the device is not acquired, so held buttons get their release
        // here instead of staying down.
        let_go_buttons(reason);
        return oz_inactive;
    }
    // The releases held back from the last reading come first.
    std::vector<std::pair<int32_t, uint32_t>> late;
    // The swap empties deferred_ before anything is delivered, so releases put off during this
    // reading cannot mix with those of the last one.
    late.swap(deferred_);
    for (const auto& [code, data] : late) {
        note_button(code, data);
        deliver(reason, code, data);
    }
    // Buttons pressed in this reading: a release of one of them waits for
    // the next reading, a new press takes the waiting release back.
    std::vector<int32_t> pressed;
    // Searches deferred_, the waiting releases, and not held_, the buttons that are down. The
    // iterator is good only until deferred_ changes.
    auto held = [&](int32_t code) {
        for (auto it = deferred_.begin(); it != deferred_.end(); ++it)
            if (it->first == code) return it;
        return deferred_.end();
    };
    const uint32_t block = uint32_t(items_.size());
    // The limit bounds one reading: with blocks of 1024 items it takes at most 32768, even if the
    // device keeps producing.
    for (int pass = 0; pass < 32; ++pass) {
        switch (device_->poll()) {
            case R::not_acquired:
                if (g_flag_develop.get() != 0) return oz_unknown;
                report_error(kSource, __LINE__, "ジョイスティックのポーリングでデバイス未取得");
                return oz_ng;
            case R::not_initialized: report_error(kSource, __LINE__, "ジョイスティックのポーリングで未初期化"); return oz_ng;
            case R::input_lost:
                report_error(kSource, __LINE__, "ジョイスティックのポーリングで入力をロスト");
                // The releases go out first, then the loss is recorded and the device is acquired
                // again at once. The result of acquire becomes the result of this reading, and no
                // further items are fetched in it.
                let_go_buttons(reason);
                lost_acquisition();
                return acquire();
            default: break;
        }
        // Holds the room in items_ going in and the number of items coming out, so it must be set
        // again on every pass.
        uint32_t count = block;
        const R r = device_->get_device_data(items_.data(), &count, 0);
        switch (r) {
            case R::input_lost:
                report_error(kSource, __LINE__, "ジョイスティックのデータ取得で入力をロスト");
                let_go_buttons(reason);
                lost_acquisition();
                return acquire();
            case R::not_buffered: report_error(kSource, __LINE__, "ジョイスティックのデータ取得でバッファ不良"); return oz_ng;
            case R::not_acquired: report_error(kSource, __LINE__, "ジョイスティックのデータ取得でデバイスの未取得"); return oz_unknown;
            case R::not_initialized: report_error(kSource, __LINE__, "ジョイスティックのデータ取得で未初期化"); return oz_ng;
            case R::invalid_param: report_error(kSource, __LINE__, "ジョイスティックのデータ取得で呼出し不良"); return oz_ng;
            case R::buffer_overflow:
                // The overflow is noted with the frame number and does not end the reading by
                // itself.
                material_->log("ジョイスティックのデータ取得でオーバーフロー(%d)", int(g_controll.frame_counter));
                break;
            default: break;
        }
        // A failure without a case above must not let stale items through. A count of 0 skips the
        // item loop and, being below block, also ends the passes.
        if (oz_sys_failed(r)) count = 0;
        const bool develop = g_flag_develop.is_develop();
        for (uint32_t i = 0; i < count; ++i) {
            const ozSysInputItem& item = items_[i];
            if (develop)
                material_->log("%x(%s)=>%x(%s):%4x", unsigned(item.offset), joystick_object_label(item.offset),
                               unsigned(item.app_data), config_item_label(item.app_data), unsigned(item.data));
            // An app_data in range is the input code itself. Anything else falls back on the
            // offset: 0xFFFFFFFF at offset 48 becomes code 12. The comparison is unsigned, so such
            // a value cannot slip through as a negative code.
            const int32_t code = item.app_data < uint32_t(oz_input_codes) ? int32_t(item.app_data) : code_of_offset(item.offset);
            if (code < 0) continue;
            if (is_button(item.offset)) {
                if (item.data != 0) {
                    // For press, release, press in one reading, the waiting release is dropped
                    // here, so the button ends the reading down and no false release follows in
                    // the next.
                    if (auto it = held(code); it != deferred_.end()) deferred_.erase(it);
                    // Several buttons can share a code, so it is entered only once.
                    if (std::find(pressed.begin(), pressed.end(), code) == pressed.end()) pressed.push_back(code);
                } else if (std::find(pressed.begin(), pressed.end(), code) != pressed.end()) {
                    // At most one release waits per code. The continue skips note_button, so the
                    // code stays in held_ while its release waits, and let_go_buttons can still
                    // find it.
                    if (held(code) == deferred_.end()) deferred_.emplace_back(code, item.data);
                    continue;
                }
                // Reached by presses, and by releases of buttons that went down in an earlier
                // reading; those need no delay.
                note_button(code, item.data);
            }
            deliver(reason, code, item.data);
        }
        // A block that is not full means the buffer has been drained. A full one may have more
        // behind it, so another pass follows.
        if (count < block) break;
    }
    return oz_ok;
}

// Keeps held_ free of duplicates: a repeated press adds nothing, and the release of a code that is
// not held is ignored.
void ozJoystick::note_button(int32_t code, uint32_t data) {
    auto it = std::find(held_.begin(), held_.end(), code);
    if (data == 0) {
        if (it != held_.end()) held_.erase(it);
    } else if (it == held_.end()) {
        held_.push_back(code);
    }
}

// Sends a release for each code still down. The codes are moved out first, so held_ is already
// empty during the deliveries. Dropping the waiting release of the same code keeps the next
// reading from telling it a second time.
void ozJoystick::let_go_buttons(uint32_t reason) {
    if (held_.empty()) return;
    std::vector<int32_t> codes;
    codes.swap(held_);
    for (int32_t code : codes) {
        // A release still waiting for the next reading is told now.
        deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                       [code](const auto& late) { return late.first == code; }),
                        deferred_.end());
        deliver(reason, code, 0);
    }
}

// The object is both the material and the list of taps. Setting taps lets enumerated reach the
// list through the material pointer alone.
ozInputTap::ozInputTap() : ozClass(ozk_input_tap), ozLink<ozJoystick>(ozk_input_tap) { taps = this; }

ozInputTap::~ozInputTap() {
    // The taps are released while the taps pointer still leads to the list.
    release_all();
    taps = nullptr;
}

// The qualified name is needed: a plain release_all() would call this method again without end.
void ozInputTap::release_all() { ozLink<ozJoystick>::release_all(); }

// Expects an empty list, so release_all must come before a second call. A wrong state gives
// oz_unknown and a failed system call oz_ng. oz_ok does not promise that a device was found.
ozResult ozInputTap::enumerate() {
    if (!is_empty()) {
        report_error(kSource, __LINE__, "ozInputTap::デバイスが列挙済みです");
        return oz_unknown;
    }
    if (!system) {
        report_error(kSource, __LINE__, "ozInputTap::ozInputMaterialのオブジェクトがNULLです");
        return oz_unknown;
    }
    fill_format();
    action_log("alloc0");
    // Converted to the base type before it becomes a void pointer, because enumerated casts it
    // back to exactly this type. Passing this directly could give a wrong address with several
    // base classes.
    ozInputMaterial* material = this;
    const R r = system->enum_devices_by_semantics(nullptr, &action_format, enumerated, material, 0);
    if (r == R::not_initialized) {
        report_error(kSource, __LINE__, "意味的デバイス列挙で初期化異常");
        return oz_ng;
    }
    if (r == R::invalid_param) {
        report_error(kSource, __LINE__, "意味的デバイス列挙で呼出し異常");
        return oz_ng;
    }
    action_log("alloc1");
    return oz_ok;
}

// Stops at the first tap that does not return oz_ok: those before it stay acquired, those after it
// are not tried. An empty list gives oz_ok. unacquire_all follows the same pattern.
ozResult ozInputTap::acquire_all() {
    for (ozJoystick* tap = first(); tap; tap = next_of(tap)) {
        const ozResult r = tap->acquire();
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozInputTap::unacquire_all() {
    for (ozJoystick* tap = first(); tap; tap = next_of(tap)) {
        const ozResult r = tap->unacquire();
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

// ---- the configuration dialog ----

ozResult ozInputLocal::config() {
    // Holds the latest result other than oz_ok. A failing step is remembered but does not stop the
    // sequence, because the window must be shown and the devices taken up again in any case.
    ozResult result = oz_ok;
    log("begin config@ozInput::config()");
    log("activate_status:%x", unsigned(oz_active));
    ozResult r = total_inactivate("begin_config");
    if (r != oz_ok) result = r;
    log("begin config:%x", unsigned(config_status));
    // Set only after total_inactivate and cleared before total_activate, here and in give_up, so
    // neither of them runs with the flag up.
    config_status |= oz_config_running;
    // A window that cannot be hidden or shown again ends the dialog early;
    // the devices are taken up again all the same.
    auto give_up = [&]() {
        config_status &= ~oz_config_running;
        total_activate("end_config");
        config_status = 0;
        log("end config@ozInput::config()");
        // The caller gets oz_unknown, whatever total_activate returned or an earlier step left in
        // result.
        return oz_unknown;
    };
    // Read once and used for both hiding and showing; only its show field changes between the two
    // calls.
    ozSysWindowPlacement placement;
    const uintptr_t window = g_controll.window_handle;
    if (!oz_sys_get_window_placement(window, &placement)) return give_up();
    placement.show = oz_sys_show_hide;
    if (!oz_sys_set_window_placement(window, placement)) return give_up();
    r = config_dialog();
    if (r != oz_ok) result = r;
    placement.show = oz_sys_show_restore;
    if (!oz_sys_set_window_placement(window, placement)) return give_up();
    config_status &= ~oz_config_running;
    log("end config:%x", unsigned(config_status));
    log("activate_status:%x", unsigned(oz_active));
    r = total_activate("end_config");
    if (r != oz_ok) result = r;
    // Clears the whole status, not just the running bit, and only after the devices have been
    // activated.
    config_status = 0;
    log("end config@ozInput::config()");
    return result;
}

// Replaces all taps: the old ones are released, the dialog runs, and enumerate builds new ones.
// When one of the two listed dialog errors occurs, enumerate is not reached and the list stays
// empty.
ozResult ozInputLocal::config_dialog() {
    if (!system) return oz_ng;
    // A tap that is still acquired is only reported; the dialog opens all the same. Callers should
    // have run total_inactivate before, as config does.
    for (ozJoystick* tap = first(); tap; tap = next_of(tap))
        if (tap->is_acquired()) report_error(kSource, __LINE__, "joystickがアクティブな状態でconfigが実行されました");
    // Also needed for the last step, since enumerate refuses a list that is not empty.
    release_all();
    fill_format();
    ozSysConfigParams params;
    params.users = 0;
    params.user_names = nullptr;
    params.format_count = 1;
    params.formats = &action_format;
    params.window = g_controll.window_handle;
    params.target = nullptr;
    params.colours.text = 0xFFFFFFFFu;
    params.colours.text_highlight = 0xFFFFBF00u;
    params.colours.callout_line = 0xFFBFBFBFu;
    params.colours.callout_highlight = 0xFFFFBF00u;
    params.colours.border = 0xFFBFBFBFu;
    params.colours.control_fill = 0xFF555555u;
    params.colours.highlight_fill = 0xFF7F7F7Fu;
    params.colours.area_fill = 0xFF000000u;
    // The dialog works on the action_format filled just above. Only the two results tested below
    // end the method; any other goes on to enumerate.
    const R r = system->configure_devices(params, oz_sys_config_edit);
    if (r == R::out_of_memory) {
        report_error(kSource, __LINE__, "コンフィグでメモリ不足");
        return oz_ng;
    }
    if (r == R::invalid_param) {
        report_error(kSource, __LINE__, "コンフィグで呼出し異常");
        return oz_ng;
    }
    // Fills the format afresh from kActions, so contents the dialog left in action_format are not
    // carried over directly; each new tap asks its device for the map again.
    return enumerate();
}
