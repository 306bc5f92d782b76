// The shared input material, the device base, the keyboard and the mouse.
#include <cstdarg>
#include <cstdio>
#include <new>

#include "foundation/ozGlobal.h"
#include "input/ozInput.h"
#include "platform/ozSysClock.h"
#include "platform/ozSysFile.h"
#include "platform/ozSysKeys.h"

namespace {
// Sets up keyboard and mouse and turns their readings into events and cursor motion, while logging
// the steps and counting the resources taken. The material holds the system object, the log and
// the pseudo cursor; it must be built before the devices, which reach it through material_. A
// device goes through create, settings, acquire, reads and free in that order, since the settings
// are refused on an acquired device. A keyboard read takes a whole snapshot and passes it to the
// receptors, where bind has laid the forwards from keys to functions. A mouse read instead empties
// a queue and adds the items to the shared cursor.
const char kSource[] = "src\\ozInput";

using R = ozSysInputResult;
}  // namespace

// ---- the material ----

ozInputMaterial::ozInputMaterial() : ozClass(ozk_input_material) {
    ozExecutable::reset();
    fill_format();
    // The log is opened before the system object is made, so that the counter line and any
    // fallback text of its creation can already go there.
    open_log();
    log("#入力処理開始");
    create_direct_input();
}

ozInputMaterial::~ozInputMaterial() {
    log("#入力処理終了");
    if (log_) log_->close();
    // With log_ empty from here on, the counter line written by release_direct_input() goes to the
    // main log alone.
    log_.reset();
    release_direct_input();
}

void ozInputMaterial::open_log() {
    const char* name = g_controll.input_log;
    // An empty name means no input log; log_ stays null and log() then writes to the main log.
    if (!name[0]) return;
    const char* mode = "w";
    // The name as the game file gives it, without the data roots; made
    // anew, never through a link nor onto a pipe.
    log_ = ozSysFile::open_log(name, false);
    if (!log_) report_log_refused(kSource, __LINE__, "ログオープンファイル(%s)をモード(%s)で開けていません", name, mode);
}

void ozInputMaterial::log(const char* format, ...) {
    char text[oz_buffer_size + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf cuts an overlong text at a byte count, which can fall inside a multibyte
    // character, so the end is handled here before the text is written.
    cut_utf8(text, sizeof text);
    if (log_) {
        log_->write_text(text);
        log_->write_text("\n");
        return;
    }
    // The place recorded is this line, not the caller's, so such entries have to be told apart by
    // their text.
    log_located(kSource, __LINE__, text);
}

void ozInputMaterial::counter_line(const char* what, int32_t amount) {
    const ozCounter& counter = g_counters.input_resource;
    char text[oz_buffer_size];
    std::snprintf(text, sizeof text, "%s(%08x,%08x,%08x)@%d", what, unsigned(amount), unsigned(counter.current()),
                  unsigned(counter.bytes()), int(ozSysClock::current().now_ms()));
    // Both logs; without an input log the main log has it once.
    if (log_) log("%s", text);
    log_located(kSource, __LINE__, text);
}

void ozInputMaterial::resource_inc(int32_t amount) {
    // The counter changes before the line is written, so the logged values are those after the
    // change. The amounts sit in separate hex digits: one system object, two devices and two
    // acquisitions add up to 0x22000001.
    g_counters.input_resource.inc(amount);
    counter_line("resource_inc", amount);
}

void ozInputMaterial::resource_dec(int32_t amount) {
    g_counters.input_resource.dec(amount);
    counter_line("resource_dec", amount);
}

ozResult ozInputMaterial::create_direct_input() {
    // Without an instance handle nothing is counted or reported. The constructor does not look at
    // the answer; the null system pointer is what later tells the devices that they cannot be
    // made.
    if (!g_controll.instance_handle) return oz_ng;
    // Counted ahead of the attempt, so a failed creation shows in the log as an inc line followed
    // by a dec line.
    resource_inc(oz_resource_system);
    const R r = ozSysInput::create(g_controll.instance_handle, oz_sys_input_version, &system);
    // An ok result with a null pointer is also a failure and ends in the default case below.
    if (r == R::ok && system) return oz_ok;
    switch (r) {
        case R::out_of_memory: report_error(kSource, __LINE__, "入力の確保でメモリー不足"); break;
        case R::invalid_param: report_error(kSource, __LINE__, "入力の確保で不正な呼出し"); break;
        case R::old_version: report_error(kSource, __LINE__, "入力の確保で旧版のDirectX"); break;
        case R::beta_version: report_error(kSource, __LINE__, "入力の確保でβ旧版のDirectX"); break;
        default: report_errorf(kSource, __LINE__, "入力の確保で予期しない結果(%x)", oz_sys_code(r)); break;
    }
    // Nothing was made: the count is taken back.
    system = nullptr;
    resource_dec(oz_resource_system);
    return oz_ng;
}

void ozInputMaterial::release_direct_input() {
    // A failed creation leaves system null and has already taken its count back, so returning here
    // keeps the counter from being lowered twice.
    if (!system) return;
    resource_dec(oz_resource_system);
    system->release();
    system = nullptr;
}

ozResult ozInputMaterial::set_buffer_size(ozSysInputDevice* device, uint32_t size) {
    // Reports the five listed results and answers false for them; other results count as read. It
    // serves twice, so the log shows the size before and after the change.
    auto read_size = [&](uint32_t* value) {
        const R r = device->get_buffer_size(value);
        switch (r) {
            case R::invalid_param: report_error(kSource, __LINE__, "バッファサイズ取得で呼出し異常"); return false;
            case R::not_initialized: report_error(kSource, __LINE__, "バッファサイズ取得で初期化異常"); return false;
            case R::object_not_found: report_error(kSource, __LINE__, "バッファサイズ取得でオブジェクト異常"); return false;
            case R::unsupported: report_error(kSource, __LINE__, "バッファサイズ取得でサポートされていない呼出し"); return false;
            case R::not_exclusive_acquired: report_error(kSource, __LINE__, "バッファサイズ取得で取得モード異常"); return false;
            default: return true;
        }
    };
    if (!device) return oz_ng;
    uint32_t value = 0;
    if (!read_size(&value)) return oz_ng;
    log("buffer_size0=%d", int(value));
    switch (device->set_buffer_size(size)) {
        case R::invalid_param: report_error(kSource, __LINE__, "バッファサイズ設定で呼出し異常"); return oz_ng;
        case R::not_initialized: report_error(kSource, __LINE__, "バッファサイズ設定で初期化異常"); return oz_ng;
        case R::object_not_found: report_error(kSource, __LINE__, "バッファサイズ設定でオブジェクト異常"); return oz_ng;
        case R::unsupported: report_error(kSource, __LINE__, "バッファサイズ設定でサポートされていない呼出し"); return oz_ng;
        // No effect is not a failure: the size is still read back below, and the log shows the one
        // in force.
        case R::prop_no_effect: log("バッファサイズ設定で変化無し"); break;
        default: break;
    }
    if (!read_size(&value)) return oz_ng;
    log("buffer_size1=%d", int(value));
    return oz_ok;
}

// ---- the device base ----

ozInputDevice::~ozInputDevice() {
    // The derived destructors call free() before this one runs, so a device still present means
    // that a derived class left it out. It is only reported here, not released.
    if (device_) report_error(kSource, __LINE__, "InputDeviceの開放漏れ");
}

ozResult ozInputDevice::create(ozSysInput::Standard which) {
    if (!material_ || !material_->system) return oz_ng;
    const R r = material_->system->create_device(which, &device_);
    // Here the count is added only after success, so the failing path has nothing to take back. It
    // does set device_ to null, which is what free(), acquire() and the destructor test.
    if (r == R::ok && device_) {
        material_->log("デバイス生成");
        material_->resource_inc(oz_resource_device);
        return oz_ok;
    }
    device_ = nullptr;
    switch (r) {
        case R::no_interface: report_error(kSource, __LINE__, "入力デバイスの生成でサポートしてないインターフェース"); break;
        case R::device_not_registered:
            report_error(kSource, __LINE__, "入力デバイスの生成で登録されていないデバイスインスタンス");
            break;
        case R::out_of_memory: report_error(kSource, __LINE__, "入力デバイスの生成でメモリー不足"); break;
        case R::not_initialized: report_error(kSource, __LINE__, "入力デバイスの生成で初期化されていないオブジェクト"); break;
        case R::invalid_param: report_error(kSource, __LINE__, "入力デバイスの生成で不正なパラメータ"); break;
        default: report_errorf(kSource, __LINE__, "入力デバイスの生成で予期しない結果(%x)", oz_sys_code(r)); break;
    }
    return oz_ng;
}

ozResult ozInputDevice::acquire() {
    // The answer tells only whether there is a device. A refusal by the platform still ends in
    // oz_ok with state_ unchanged, so ask is_acquired() to learn whether the device can be read.
    if (!device_) return oz_holiday;
    material_->log("acquire():begin");
    const R r = device_->acquire();
    if (r == R::ok) {
        // Counted once, however often the platform was asked.
        if (!counted_) material_->resource_inc(oz_resource_acquire);
        counted_ = true;
        state_ = oz_active;
    } else if (r == R::not_initialized) {
        report_error(kSource, __LINE__, "acquire():初期化不良");
    } else if (r == R::invalid_param && type_ == oz_device_joystick) {
        report_error(kSource, __LINE__, "acquire():無効な呼び出し");
    }
    material_->log("acquire():end");
    return oz_ok;
}

ozResult ozInputDevice::unacquire() {
    if (!device_) return oz_holiday;
    material_->log("unacquire():begin");
    device_->unacquire();
    // counted_ is already false after lost_acquisition(), so a lost acquisition that was never
    // regained is not subtracted a second time.
    if (state_ == oz_active && counted_) material_->resource_dec(oz_resource_acquire);
    counted_ = false;
    state_ = oz_inactive;
    material_->log("unacquire():end");
    return oz_ok;
}

void ozInputDevice::lost_acquisition() {
    // state_ is left alone on purpose of the retry: if the acquire() that follows is refused,
    // is_acquired() still holds and the next read asks the device again. If it succeeds, the count
    // goes down here and up there, one acquisition as before.
    if (counted_) material_->resource_dec(oz_resource_acquire);
    counted_ = false;
}

void ozInputDevice::free() {
    if (device_) {
        // An acquisition is given back before the device is released, and its count before the
        // device's count. The receptors are not touched, so bindings outlive a free() followed by
        // a new setup().
        if (is_acquired()) {
            material_->log("free():unacqure");
            if (counted_) material_->resource_dec(oz_resource_acquire);
            counted_ = false;
            device_->unacquire();
        }
        material_->log("free():release");
        material_->resource_dec(oz_resource_device);
        device_->release();
    }
    // The type is wiped as well; a caller that means to create the device again has to save it
    // first and put it back.
    type_ = 0;
    device_ = nullptr;
    state_ = oz_inactive;
    counted_ = false;
}

ozResult ozInputDevice::deliver(uint32_t reason, int32_t code, uint32_t value) {
    if (code < 0 || code >= oz_input_codes) return oz_unknown;
    return receptors_[code].receive(reason, value, oz_select_own);
}

void ozInputDevice::clear_receptors() {
    for (ozReceptor& receptor : receptors_) receptor.clear();
}

ozResult ozInputDevice::bind(int32_t code, ozAssignArray& assigns, ozInputHandler handler, ozActuator* actuator) {
    if (code < 0 || code >= oz_input_codes) {
        report_errorf(kSource, __LINE__, "不正な種別(%d)", int(code));
        return oz_ng;
    }
    ozReceptor& target = receptors_[code];
    int found = 0;
    // A key forwards to the function's receptor, unless the function's
    // receptor leads back to the key: such a pair would pass an event round
    // for ever.
    auto forward_key = [&](int32_t key, int32_t selector) -> ozResult {
        // An assignment may leave either key empty, which is no error.
        if (key == oz_input_none) return oz_ok;
        // An impossible key ends the whole bind with oz_ng, before the handler is set; what
        // earlier steps stored in the receptors remains.
        if (key < 0 || key >= oz_input_codes) {
            report_errorf(kSource, __LINE__, "不正な種別(%d,%s)", int(key), input_function_keyword(key));
            return oz_ng;
        }
        ozReceptor* source = &receptors_[key];
        const ozReceptor* step = &target;
        // Follows the forwards from the function's receptor. If function 10 already forwards to
        // 30, binding key 30 to function 10 finds the source at the second step and is refused; a
        // key equal to its own function is found at the first. The hop limit ends the walk on a
        // ring that does not contain the key, since a chain longer than the number of receptors
        // must repeat one.
        for (int hops = 0; step; step = step->forward(), ++hops) {
            if (step == source || hops > oz_input_codes) {
                report_errorf(kSource, __LINE__, "不正な種別(%d,%s)", int(key), input_function_keyword(key));
                // Only this key is passed over: oz_ok lets the bind go on to the other key and the
                // handler.
                return oz_ok;
            }
        }
        return source->set_forward(selector, &target);
    };
    for (int32_t i = 0; i < assigns.count(); ++i) {
        ozAssign* assign = assigns.at(i);
        if (assign->function() != code) continue;
        ++found;
        // One assignment a function: a later one replaces an earlier one,
        // and every key that forwards here moves the one that stays.
        target.set_assign(assign);
        target.take_assign_value();
        ozResult r = forward_key(assign->primary_key(), oz_select_primary);
        if (oz_failed(r)) return r;
        r = forward_key(assign->secondary_key(), oz_select_secondary);
        if (oz_failed(r)) return r;
    }
    // The caller's actuator is used only for a function without an assignment; once one is found,
    // the argument is ignored.
    if (found == 0) target.set_actuator(actuator);
    // A key that forwards keeps forwarding: its events go to the function,
    // never to a handler bound to the key itself.
    target.set_callback(oz_select_direct, handler);
    return oz_ok;
}

// ---- the keyboard ----

ozInputKeyboard::ozInputKeyboard() : ozClass(ozk_input_keyboard) {
    // The material is a virtual base and so is complete before this body runs, which lets setup()
    // rely on system. Without a device the object still stands, and read() answers oz_inactive.
    material_ = this;
    setup();
}

// The material's destructor runs after this one because it is a virtual base, so free() can still
// log and count through material_.
ozInputKeyboard::~ozInputKeyboard() { free(); }

ozResult ozInputKeyboard::setup() {
    if (!g_controll.window_handle || !system) return oz_unknown;
    log("キーボードデバイス生成");
    const ozResult created = create(ozSysInput::Standard::keyboard);
    if (created != oz_ok) return created;
    bool failed = false;
    // The format has to be set while the device is not acquired, which is why realloc() gives up
    // and frees the old device before coming here.
    switch (device_->set_data_format(ozSysDataFormat::keyboard)) {
        case R::not_initialized: report_error(kSource, __LINE__, "キーボードのデータ形式の指定で初期化異常"); failed = true; break;
        case R::invalid_param: report_error(kSource, __LINE__, "キーボードのデータ形式の指定で不正なパラメータ"); failed = true; break;
        case R::acquired: report_error(kSource, __LINE__, "キーボードのデータ形式の指定でデバイスが取得済み"); failed = true; break;
        default: break;
    }
    if (!failed) {
        switch (device_->set_cooperative_level(g_controll.window_handle, oz_sys_nonexclusive | oz_sys_foreground)) {
            case R::bad_handle: report_error(kSource, __LINE__, "協調レベルの設定で不正なハンドル"); failed = true; break;
            case R::not_initialized: report_error(kSource, __LINE__, "協調レベルの設定で初期化異常"); failed = true; break;
            case R::invalid_param: report_error(kSource, __LINE__, "協調レベルの設定で不正なパラメータ"); failed = true; break;
            default: break;
        }
    }
    if (!failed) return oz_ok;
    // free() sets type_ to 0; saving it keeps a later attempt from working on a device without a
    // type.
    const uint32_t type = type_;
    free();
    type_ = type;
    set_global_failure();
    return oz_ng;
}

ozResult ozInputKeyboard::read(uint32_t reason) {
    if (!is_acquired()) {
        let_go_keys(reason);
        return oz_inactive;
    }
    // The snapshot goes into read_ and is copied to keys_ only on success, so a failed read leaves
    // the last good key state whole.
    const R r = device_->get_device_state(sizeof read_, read_);
    if (r == R::ok) {
        flags_ |= 1u;
        for (size_t i = 0; i < sizeof keys_; ++i) keys_[i] = read_[i];
        dispatch(reason);
        return oz_ok;
    }
    flags_ &= ~1u;
    switch (r) {
        case R::pending: report_error(kSource, __LINE__, "キーボードのデータ取得でデータが使用不可"); return oz_ng;
        case R::not_acquired:
            log("キーボードのデータ取得でデバイス未取得");
            // The device is built anew and acquired, but nothing is dispatched in this call; new
            // key states come with the next read.
            if (realloc() != oz_ok) {
                report_error(kSource, __LINE__, "キーボードのデータ取得で再取得失敗");
                return oz_unknown;
            }
            return oz_ok;
        case R::not_initialized: report_error(kSource, __LINE__, "キーボードのデータ取得で初期化異常"); return oz_ng;
        case R::input_lost:
            log("キーボードのデータ取得でロスト");
            // The held keys are released first, while reason is at hand, and the device is then
            // asked for again at once.
            let_go_keys(reason);
            lost_acquisition();
            return acquire();
        case R::invalid_param: report_error(kSource, __LINE__, "キーボードのデータ取得で無効なパラメータ"); return oz_ng;
        default: return oz_ok;
    }
}

ozResult ozInputKeyboard::realloc() {
    log("キーボードreallocでinactive");
    // The steps depend on each other, and the first that does not answer oz_ok ends the sequence.
    // Without a device this is already the first one, which answers oz_holiday.
    ozResult r = unacquire();
    if (r != oz_ok) return r;
    log("キーボードreallocでfree");
    const uint32_t type = type_;
    free();
    type_ = type;
    log("キーボードreallocでalloc");
    r = setup();
    if (r != oz_ok) return r;
    log("キーボードreallocでactive");
    return acquire();
}

void ozInputKeyboard::let_go_keys(uint32_t reason) {
    bool held = false;
    for (uint8_t& key : keys_) {
        held = held || (key & 0x80) != 0;
        key = 0;
    }
    // Dispatches only if some key was down. With escape held, the first call sends code 83 the
    // value 0; the next finds keys_ cleared and sends nothing, so an inactive window does not
    // repeat the releases.
    if (held) dispatch(reason);
}

void ozInputKeyboard::dispatch(uint32_t reason) {
    auto down = [this](uint8_t key) { return (keys_[key] & 0x80) != 0; };
    // The conditional binds more loosely than the two tests, so either of the paired keys gives
    // 255.
    g_controll.modifiers.shift = down(ozkey_rshift) || down(ozkey_lshift) ? 255 : 0;
    g_controll.modifiers.control = down(ozkey_rcontrol) || down(ozkey_lcontrol) ? 255 : 0;
    g_controll.modifiers.alt = down(ozkey_ralt) || down(ozkey_lalt) ? 255 : 0;
    // The fixed keys, every frame whatever their state.
    static const struct {
        uint8_t key;
        int32_t code;
    } kFixed[] = {
        {ozkey_escape, 83}, {ozkey_1, 52},   {ozkey_2, 53},      {ozkey_3, 54},     {ozkey_4, 55},
        {ozkey_5, 56},      {ozkey_6, 57},   {ozkey_7, 58},      {ozkey_8, 59},     {ozkey_9, 60},
        {ozkey_0, 51},      {ozkey_f1, 61},  {ozkey_f2, 62},     {ozkey_f3, 63},    {ozkey_f4, 64},
        {ozkey_f5, 65},     {ozkey_f6, 66},  {ozkey_f7, 67},     {ozkey_f8, 68},    {ozkey_f9, 69},
        {ozkey_f10, 70},    {ozkey_f11, 71}, {ozkey_f12, 72},    {ozkey_insert, 73}, {ozkey_delete, 74},
        {ozkey_home, 75},   {ozkey_end, 76}, {ozkey_prior, 77},  {ozkey_next, 78},  {ozkey_left, 81},
        {ozkey_right, 82},  {ozkey_up, 80},  {ozkey_down, 79},
    };
    // The value is 0x80 while a key is down and 0 otherwise, sent on each dispatch and not just on
    // a change. Escape held over three successful reads gives code 83 three times 0x80. Keys
    // outside the table are not delivered here but can be seen through keys().
    for (const auto& fixed : kFixed) deliver(reason, fixed.code, keys_[fixed.key] & 0x80u);
}

// ---- the mouse ----

ozInputMouseMaterial::~ozInputMouseMaterial() { delete event_; }

ozInputMouse::ozInputMouse() : ozClass(ozk_input_mouse) {
    material_ = this;
    setup();
}

// Releases the device before the base destructor deletes event_, which the device was given for
// its notifications.
ozInputMouse::~ozInputMouse() { free(); }

void ozInputMouse::setup() {
    // A failure in these steps sets the global failure and returns, since the constructor has no
    // answer to give. A device already created stays in device_ until the destructor frees it.
    if (!system) {
        set_global_failure();
        return;
    }
    log("マウスデバイス生成");
    if (create(ozSysInput::Standard::mouse) != oz_ok) {
        set_global_failure();
        return;
    }
    switch (device_->set_data_format(ozSysDataFormat::mouse)) {
        case R::not_initialized: report_error(kSource, __LINE__, "マウスのデータフォーマットの設定で初期化異常"); set_global_failure(); return;
        case R::invalid_param: report_error(kSource, __LINE__, "マウスのデータフォーマットの設定で呼出異常"); set_global_failure(); return;
        case R::acquired: report_error(kSource, __LINE__, "マウスのデータフォーマットの設定でデバイスが取得状態"); set_global_failure(); return;
        default: break;
    }
    // In DirectInput an exclusive mouse takes the system cursor away while acquired; develop mode
    // leaves the mouse shared and readable in the background.
    const uint32_t level = g_flag_develop.is_develop() ? oz_sys_nonexclusive | oz_sys_background
                                                       : oz_sys_exclusive | oz_sys_foreground;
    switch (device_->set_cooperative_level(g_controll.window_handle, level)) {
        case R::bad_handle: log("マウスの強調レベルの設定でハンドル異常"); set_global_failure(); return;
        case R::not_initialized: log("マウスの強調レベルの設定で初期化異常"); set_global_failure(); return;
        case R::invalid_param: log("マウスの強調レベルの設定で呼出異常"); set_global_failure(); return;
        default: break;
    }
    event_ = new (std::nothrow) ozSysInputEvent(true, false);
    if (!event_) {
        set_global_failure();
        return;
    }
    switch (device_->set_event_notification(event_)) {
        case R::handle_exists: log("マウスのイベント指定でハンドル異常"); set_global_failure(); return;
        case R::not_initialized: log("マウスのイベント指定で初期化異常"); set_global_failure(); return;
        case R::invalid_param: log("マウスのイベント指定で呼出異常"); set_global_failure(); return;
        case R::acquired: log("マウスのイベント指定で取得異常"); set_global_failure(); return;
        default: break;
    }
    // DirectInput devices have no buffer by default, and read() takes buffered items, so it would
    // be answered not_buffered without this.
    if (set_buffer_size(device_, 1024) != oz_ok) set_global_failure();
}

ozResult ozInputMouse::read(uint32_t) {
    if (!is_acquired()) return oz_inactive;
    constexpr uint32_t kBlock = 10;
    ozSysInputItem items[kBlock];
    // Empties the queue in blocks until one comes back short: 23 waiting items take blocks of 10,
    // 10 and 3, and exactly 20 take a third, empty one. Motion added from earlier blocks stays in
    // the cursor even if a later block fails.
    for (;;) {
        uint32_t count = kBlock;
        const R r = device_->get_device_data(items, &count, 0);
        switch (r) {
            case R::input_lost:
                log("マウスのデバイス取得で入力ロスト");
                lost_acquisition();
                return acquire();
            case R::not_buffered: report_error(kSource, __LINE__, "マウスのデバイス取得でバッファリング漏れ"); return oz_unknown;
            case R::not_acquired:
                if (g_flag_develop.get() == 0) report_error(kSource, __LINE__, "マウスのデバイス取得でデバイスが未取得");
                return oz_unknown;
            case R::not_initialized: report_error(kSource, __LINE__, "マウスのデバイス取得で初期化異常"); return oz_unknown;
            case R::invalid_param: report_error(kSource, __LINE__, "マウスのデバイス取得で不正なパラメータ"); return oz_unknown;
            case R::buffer_overflow: log("マウスのデバイス取得でバッファオーバーフロー"); break;
            default: break;
        }
        // A failed result that passed the switch may have left count at 10 and items unfilled;
        // setting it to 0 skips the items and also ends the loop.
        if (oz_sys_failed(r)) count = 0;
        ozInputPseudEssence& cursor = pseud.cursor;
        for (uint32_t i = 0; i < count; ++i) {
            const ozSysInputItem& item = items[i];
            switch (item.offset) {
                // Motion is signed but arrives in an unsigned word, so the sum is made in unsigned
                // arithmetic, where wrapping is defined: at 10, a step of -3 arrives as 0xFFFFFFFD
                // and gives 7. No bounds are applied here; the pseudo cursor does that when it is
                // read.
                case oz_sys_mouse_x: cursor.x = int32_t(uint32_t(cursor.x) + item.data); break;
                case oz_sys_mouse_y: cursor.y = int32_t(uint32_t(cursor.y) + item.data); break;
                case oz_sys_mouse_wheel: cursor.z = int32_t(uint32_t(cursor.z) + item.data); break;
                case oz_sys_mouse_button0:
                case oz_sys_mouse_button0 + 1:
                // Or-ing keeps a press even if its release is in the same reading: 0x80 followed
                // by 0 leaves 0x80, until the pseudo cursor's get() clears the words.
                case oz_sys_mouse_button0 + 2: cursor.buttons[item.offset - oz_sys_mouse_button0] |= item.data; break;
                default: break;
            }
        }
        if (count < kBlock) return oz_ok;
    }
}
