// Textures loaded on first use and released on the last leave.
#include "graphics/ozTexture.h"

#include "foundation/ozGlobal.h"

namespace {
const char kSource[] = "src\\ozDraw";

// The bytes a texture is counted with: its nominal edge squared, four bytes
// a pixel (wrapping like the counter's own sums).
int32_t texture_bytes(int32_t number) { return int32_t(uint32_t(int64_t(number) * int64_t(number) * 4)); }
}  // namespace

ozTexture::ozTexture() : ozClass(ozk_texture) {
    reset();
    register_with_easel();
}

ozTexture::ozTexture(const char* texture_name, int32_t number, const char* file_name) : ozClass(ozk_texture) {
    reset();
    ozFullPath path;
    if (path.resolve(nullptr, file_name) != oz_ok) {
        report_errorf(kSource, __LINE__, "ozTexture(%s):指定されたファイル(%s)を参照できません", oz_text(texture_name),
                      oz_text(file_name));
        return;
    }
    name.set(texture_name);
    number_ = number;
    file.set(file_name);
    register_with_easel();
}

ozTexture::~ozTexture() {
    // A texture still loaded here was not left by some user: release it, so
    // that neither the device texture nor its count is lost.
    if (texture_) {
        report_errorf(kSource, __LINE__, "texture(%s):退場されないまま破棄されました(%d)", oz_text(name.text()),
                      int(access_count_));
        release();
    }
    if (registered_) g_easel.leave(full, static_cast<ozTexture*>(this));
    registered_ = false;
    name.reset();
    file.reset();
    reset();
}

void ozTexture::register_with_easel() {
    if (g_easel.enter(full, static_cast<ozTexture*>(this)) == oz_ok) registered_ = true;
}

ozTexture& ozTexture::operator=(const ozTexture& other) {
    if (&other != this) assign(other);
    return *this;
}

void ozTexture::reset() {
    number_ = 0;
    texture_ = nullptr;
    access_count_ = 0;
}

void ozTexture::clear() {
    name.reset();
    file.reset();
    reset();
    load_reported_ = false;
}

void ozTexture::assign(const ozTexture& other) {
    reset();
    load_reported_ = false;
    name.reset();
    file.reset();
    if (other.name.is_set()) name.set(other.name.text());
    number_ = other.number_;
    if (other.file.is_set()) file.set(other.file.text());
}

const char* ozTexture::format(int index) { return index == 0 ? "texture:\t%s\t%d\t%s\n" : ""; }

ozResult ozTexture::scan(const char* line) {
    char name_text[64] = {};
    char file_text[64] = {};
    int32_t number = 0;
    if (scan_fields(line, format(0), name_text, number, file_text) != 3) {
        report_errorf(kSource, __LINE__, "ozTexture:データ(%s)の異常です", oz_text(line));
        reset();
        return oz_ng;
    }
    name.reset();
    file.reset();
    name.set(name_text);
    number_ = number;
    file.set(file_text);
    load_reported_ = false;
    return oz_ok;
}

ozResult ozTexture::print(char* out) {
    return print_fields(out, oz_line_size, format(0), name.text(), number_, file.text());
}

ozResult ozTexture::enter(uint32_t word) {
    (void)word;
    const char* text = oz_text(name.text());
    if (access_count_ < 0) {
        report_errorf(kSource, __LINE__, "texture(%s):texture_access_count(%d)の異常です", text, int(access_count_));
        reset();
        return oz_ng;
    }
    if (access_count_++ > 0) return oz_ok;
    log_located(kSource, __LINE__,
                format_message("texture(%s,%d,%s):enter開始", text, int(number_), oz_text(file.text())));
    if (!g_canvas.device()) {
        report_errorf(kSource, __LINE__, "texture(%s):deviceが未設定です。", text);
        reset();
        return oz_unknown;
    }
    if (texture_) {
        report_errorf(kSource, __LINE__, "texture(%s):多重にenterしようとしました。", text);
        release();
        reset();
        return oz_ng;
    }
    if (!file.is_set()) {
        report_errorf(kSource, __LINE__, "texture(%s):ファイルが未設定です", text);
        reset();
        return oz_unknown;
    }
    // The textures loaded before this one are compared with the limit, so
    // one more than the limit can be loaded at once.
    if (g_controll.texture_limit < g_counters.texture_area.current()) {
        report_errorf(kSource, __LINE__, "texture(%s):テクスチャーの取得制限(%d)を超えました", text,
                      int(g_controll.texture_limit));
        g_over().set(oz_abort);
        reset();
        return oz_ng;
    }
    // While the device is lost the image waits for the recovery, which
    // loads every entered texture on the new device.
    if (g_controll.minimised) return oz_ok;
    const ozResult loaded = load();
    if (loaded != oz_ok) return loaded;
    log_located(kSource, __LINE__,
                format_message("texture(%s):enter[count:%d]", text, int(g_counters.texture_area.current())));
    return oz_ok;
}

ozResult ozTexture::load() {
    const char* text = oz_text(name.text());
    ozSysDevice* device = g_canvas.device();
    if (!device) {
        report_errorf(kSource, __LINE__, "texture(%s):deviceが未設定です。", text);
        reset();
        return oz_ng;
    }
    ozFullPath path;
    if (path.resolve(nullptr, file.text()) != oz_ok) {
        if (!load_reported_)
            report_errorf(kSource, __LINE__, "texture(%s):指定されたファイル(%s)が存在しません", text,
                          oz_text(file.text()));
        load_reported_ = true;
        reset();
        return oz_ng;
    }
    ozSysTexture* made = nullptr;
    const ozSysCode code = device->create_texture_from_file(path.text(), 0, 0, 0, 0, oz_fmt_a8r8g8b8,
                                                            oz_pool_managed, oz_filter_linear, oz_filter_linear, 0,
                                                            &made);
    if (code != oz_dev_ok || !made) {
        if (!load_reported_)
            report_errorf(kSource, __LINE__, "texture(%s):テクスチャーを作成できませんでした∵%s", path.text(),
                          oz_sys_device_error_text(code));
        load_reported_ = true;
        reset();
        return oz_ng;
    }
    // Counted once it exists, so that a failed creation leaves no count.
    load_reported_ = false;
    texture_ = made;
    g_counters.texture_area.inc(texture_bytes(number_));
    return oz_ok;
}

ozResult ozTexture::release() {
    if (!texture_) return oz_ok;
    // A later texture must never be taken for this one.
    forget_bound_texture(texture_);
    g_counters.texture_area.dec(texture_bytes(number_));
    texture_->release();
    texture_ = nullptr;
    return oz_ok;
}

ozResult ozTexture::leave() {
    const char* text = oz_text(name.text());
    if (access_count_ <= 0) {
        // The leave of a user whose entry failed on the file already said.
        if (!load_reported_) report_errorf(kSource, __LINE__, "異常なテクスチャー(%s)を退場しようとしました。", text);
        return oz_ng;
    }
    if (--access_count_ > 0) return oz_ok;
    log_located(kSource, __LINE__, format_message("texture(%s):leave開始", text));
    const ozResult released = release();
    log_located(kSource, __LINE__,
                format_message("texture(%s):leave[count:%d]", text, int(g_counters.texture_area.current())));
    return released;
}

ozResult ozTexture::update() {
    if (!is_active()) {
        report_errorf(kSource, __LINE__, "ozTexture(%s):アクティブでありません", oz_text(name.text()));
        return oz_ng;
    }
    if (!is_valid()) {
        report_errorf(kSource, __LINE__, "ozTexture:種別(%x)の異常です()", unsigned(kind()));
        return oz_ng;
    }
    ozSysDevice* device = g_canvas.device();
    if (!device) {
        report_errorf(kSource, __LINE__, "texture(%s):deviceが未設定です。", oz_text(name.text()));
        return oz_unknown;
    }
    if (bound_texture() != texture_ || bound_texture_id() != texture_->id()) {
        unset_texture();
        set_bound_texture(texture_);
        device->set_texture(0, texture_);
    }
    return oz_ok;
}

ozResult ozTexture::full(void* resource, int32_t flag) {
    auto* texture = static_cast<ozTexture*>(resource);
    if (texture->name.is_set())
        log_located(kSource, __LINE__, format_message("ozTexture::full():%s", texture->name.text()));
    else
        log_located(kSource, __LINE__, "ozTexture::full()");
    if (flag == 1) return texture->access_count_ > 0 ? texture->release() : oz_ok;
    if (flag == 0) {
        if (texture->access_count_ <= 0) return oz_ok;
        // A texture loaded while the device was away belongs to the device
        // that was replaced: load it again on the new one.
        texture->release();
        return texture->load();
    }
    return oz_ng;
}
