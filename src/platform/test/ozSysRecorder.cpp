/*
 * Stands in for the graphics system and logs what is asked of it. Building an ozSysRecorder
 * installs a factory whose systems create devices that refer back to that one recorder. System
 * calls ask take() for an injected code first, do their work only on oz_dev_ok and log the outcome
 * either way; devices offer the same two steps as intercept() and note(). Faults, log, violations
 * and counts all live in the recorder.
 */
#include "platform/test/ozSysRecorder.h"

#include <cstdio>

namespace {

std::string spell_alive(const char* what, int textures, int buffers) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %d textures and %d vertex buffers alive", what, textures, buffers);
    return text;
}

class ozRecBuffer : public ozSysVertexBuffer {
public:
    ozRecBuffer(std::shared_ptr<ozSysDeviceLife> life, uint32_t bytes, ozSysVertexFormat format)
        : ozSysVertexBuffer(std::move(life), bytes, format) {}
};

class ozRecTexture : public ozSysTexture {
public:
    ozRecTexture(std::shared_ptr<ozSysDeviceLife> life, uint32_t width, uint32_t height)
        : ozSysTexture(std::move(life), width, height) {}
};

class ozRecDevice : public ozSysDevice {
public:
    ozRecDevice(ozSysRecorder& recorder, const ozSysPresentParams& params) : ozSysDevice(params), recorder_(recorder) {
        // Noting goes on only here, once recorder_ is bound, because note() writes through it.
        noting_ = true;
        recorder_.device_born(this, life());
    }
    ~ozRecDevice() override {
        // Leftover resources are put down before the recorder forgets the device; the base part
        // that holds the counts is still whole at this point.
        if (live_textures() || live_vertex_buffers())
            recorder_.violation(spell_alive("device released with", live_textures(), live_vertex_buffers()));
        recorder_.device_died(this);
    }

protected:
    ozSysCode intercept(const char* call) override { return recorder_.take(call); }
    void note(const char* call, const std::string& arguments, ozSysCode result) override {
        recorder_.log(call, arguments, result);
    }
    ozSysCode do_reset(const ozSysPresentParams&) override {
        // Leftovers do not fail the reset: it still answers oz_dev_ok, and the test finds the text
        // in violations().
        if (live_textures() || live_vertex_buffers())
            recorder_.violation(spell_alive("reset with", live_textures(), live_vertex_buffers()));
        return oz_dev_ok;
    }
    ozSysCode do_present() override { return oz_dev_ok; }
    ozSysCode do_clear(uint32_t, uint32_t, float, uint32_t) override { return oz_dev_ok; }
    ozSysCode do_draw(uint32_t, uint32_t, const uint8_t*, uint32_t, ozSysVertexFormat) override { return oz_dev_ok; }
    ozSysCode do_caps(ozSysCaps* caps) override {
        *caps = recorder_.caps;
        return oz_dev_ok;
    }
    ozSysCode do_create_buffer(uint32_t bytes, ozSysVertexFormat format, ozSysVertexBuffer** buffer) override {
        *buffer = new ozRecBuffer(life(), bytes, format);
        return oz_dev_ok;
    }
    ozSysCode do_create_texture(const ozSysImage& image, ozSysTexture** texture) override {
        *texture = new ozRecTexture(life(), image.width, image.height);
        return oz_dev_ok;
    }

private:
    ozSysRecorder& recorder_;
};

class ozRecGraphics : public ozSysGraphics {
public:
    explicit ozRecGraphics(ozSysRecorder& recorder) : recorder_(recorder) {}

    ozSysCode display_mode(uint32_t adapter, ozSysDisplayMode* mode) override {
        ozSysCode code = recorder_.take("display_mode");
        if (code == oz_dev_ok) {
            if (adapter != 0 || !mode) code = oz_dev_invalid_call;
            else *mode = recorder_.mode;
        }
        recorder_.log("display_mode", std::to_string(adapter), code);
        return code;
    }

    ozSysCode create_device(uint32_t adapter, uint32_t type, ozSysHandle focus_window, uint32_t behaviour,
                            ozSysPresentParams* params, std::unique_ptr<ozSysDevice>* device) override {
        // Emptied first, so that an injected code or a refused argument leaves no older device
        // with the caller.
        if (device) device->reset();
        ozSysCode code = recorder_.take("create_device");
        if (code == oz_dev_ok) {
            if (adapter != 0 || !params || !device || focus_window == 0 || params->back_buffer_width == 0 ||
                params->back_buffer_height == 0)
                code = oz_dev_invalid_call;
            else
                *device = std::make_unique<ozRecDevice>(recorder_, *params);
        }
        // Null params are logged as 0x0 and full_screen. A usual line reads
        // "hardware,software_vertices,640x480,windowed".
        char arguments[96];
        std::snprintf(arguments, sizeof arguments, "%s,%s,%ux%u,%s",
                      type == oz_devtype_hardware ? "hardware" : "reference",
                      behaviour == oz_create_hardware_vertices ? "hardware_vertices" : "software_vertices",
                      params ? params->back_buffer_width : 0, params ? params->back_buffer_height : 0,
                      params && params->windowed ? "windowed" : "full_screen");
        recorder_.log("create_device", arguments, code);
        return code;
    }

private:
    ozSysRecorder& recorder_;
};

}  // namespace

ozSysRecorder::ozSysRecorder() {
    ozSysGraphics::install([this]() -> std::unique_ptr<ozSysGraphics> {
        const ozSysCode code = take("create_system");
        log("create_system", "", code);
        // A refused system is logged but not counted in systems_created().
        if (code != oz_dev_ok) return nullptr;
        system_made();
        return std::make_unique<ozRecGraphics>(*this);
    });
}

ozSysRecorder::~ozSysRecorder() {
    // The factory holds a bare this; left installed, the next system creation would call into a
    // dead recorder.
    ozSysGraphics::install(nullptr);
}

// nth counts from this call on, not from the start of the log. With nth 3 and times 2 the skip is
// 2: uses 1 and 2 run, 3 and 4 answer the code, and 5 runs again.
void ozSysRecorder::inject(const std::string& call, ozSysCode code, int nth, int times) {
    faults_.emplace(call, Fault{code, nth > 1 ? nth - 1 : 0, times});
}

// Faults of one name are tried in the order they were injected. A use counts down each skipping
// fault it passes; the fault that answers ends the search, so those behind it do not count that
// use. Spent faults stay in the map and are passed over.
ozSysCode ozSysRecorder::take(const std::string& call) {
    auto range = faults_.equal_range(call);
    for (auto it = range.first; it != range.second; ++it) {
        Fault& fault = it->second;
        if (fault.times <= 0) continue;
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        --fault.times;
        return fault.code;
    }
    return oz_dev_ok;
}

void ozSysRecorder::log(const std::string& name, const std::string& arguments, ozSysCode result) {
    calls_.push_back({name, arguments, result});
}

std::vector<std::string> ozSysRecorder::trace(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const Call& call : calls_) {
        bool wanted = names.empty();
        for (const std::string& name : names) wanted = wanted || call.name == name;
        if (!wanted) continue;
        std::string line = call.name;
        line += '(';
        line += call.arguments;
        line += ')';
        // Only a failure shows its result, as an equals sign and the code's name after the closing
        // bracket.
        if (call.result != oz_dev_ok) {
            line += '=';
            line += oz_sys_device_code_name(call.result);
        }
        out.push_back(line);
    }
    return out;
}

int ozSysRecorder::count(const std::string& name) const {
    int n = 0;
    for (const Call& call : calls_) n += call.name == name;
    return n;
}

void ozSysRecorder::lose() {
    if (device_) device_->simulate_loss();
}

void ozSysRecorder::regain() {
    if (device_) device_->simulate_regain();
}

// lives_ keeps the counts of released devices as well, so a texture that outlives its device is
// still in the sum.
int ozSysRecorder::live_textures() const {
    int n = 0;
    for (const auto& life : lives_) n += life->textures;
    return n;
}

int ozSysRecorder::live_vertex_buffers() const {
    int n = 0;
    for (const auto& life : lives_) n += life->buffers;
    return n;
}

void ozSysRecorder::device_born(ozSysDevice* device, std::shared_ptr<ozSysDeviceLife> life) {
    device_ = device;
    ++devices_;
    ++live_devices_;
    lives_.push_back(std::move(life));
}

void ozSysRecorder::device_died(ozSysDevice* device) {
    --live_devices_;
    // When an older device dies after a newer one was born, device_ stays on the newer one.
    if (device_ == device) device_ = nullptr;
}
