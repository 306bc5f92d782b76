// Linear fog on and off.
#include "graphics/ozFog.h"

#include <cstring>

#include "foundation/ozGlobal.h"

namespace {
// Turns a stored colour and two distances into the device's fog render states, and switches them
// off again. New channels count only from the next setup, which packs them into word_, because
// is_on judges by word_ alone. The easel holds a pointer to each fog and calls full, whose flag
// picks setup or setdown.
const char kSource[] = "src\\ozEffect";

uint32_t float_bits(float value) {
    uint32_t bits;
    // Render states are 32-bit words, so a float travels as its bit pattern: 1.0f becomes
    // 0x3f800000, where a cast would give 1.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

ozFog::ozFog() : ozClass(ozk_fog) {
    reset();
    g_easel.enter(full, this);
}

ozFog::~ozFog() {
    // Leaves with the same pair the constructor entered, so that the easel keeps no pointer to a
    // fog that is gone.
    g_easel.leave(full, this);
    reset();
}

void ozFog::reset() {
    word_ = oz_fog_off_word;
    colour.red = colour.green = colour.blue = 0;
    start = 0.1f;
    end = 0.9f;
}

const char* ozFog::format(int) { return "fog: %u %u %u %f %f\n"; }

ozResult ozFog::scan(const char* line) {
    // The %u fields need 32-bit targets; the channels are cut to a byte afterwards, so 300 is
    // stored as 44.
    uint32_t red = 0, green = 0, blue = 0;
    if (scan_fields(line, format(0), red, green, blue, start, end) != 5) {
        colour.reset();
        return oz_unknown;
    }
    colour.red = uint8_t(red);
    colour.green = uint8_t(green);
    colour.blue = uint8_t(blue);
    return oz_ok;
}

ozResult ozFog::print(char* out) {
    return print_fields(out, oz_line_size, format(0), unsigned(colour.red), unsigned(colour.green),
                        unsigned(colour.blue), start, end);
}

ozResult ozFog::state(ozSysRender which, uint32_t value) {
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    const ozSysCode code = device->set_render_state(which, value);
    if (code == oz_dev_ok) return oz_ok;
    if (code == oz_dev_invalid_call) {
        log_located(kSource, __LINE__, "ozFog::setdown():不正な呼び出し");
        return oz_ng;
    }
    report_errorf(kSource, __LINE__, "ozFog::setdown():エラー(%x)", unsigned(code));
    return oz_ng;
}

ozResult ozFog::setup() {
    log_located(kSource, __LINE__, "ozFog::setup()");
    ozSysDevice* device = g_canvas.device();
    if (!device) return oz_ng;
    // Red 128, green 64 and blue 32 give 0xff804020. All zero gives the off word, so is_on turns
    // false and the states below are not sent.
    word_ = oz_fog_off_word | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | uint32_t(colour.blue);
    ozSysCaps caps;
    if (device->get_caps(&caps) == oz_dev_invalid_call) {
        log_located(kSource, __LINE__, "ozFog::setup():不正な呼び出し");
        return oz_ng;
    }
    // A missing capability is only logged; the setup goes on.
    if (!(caps.raster & oz_caps_fog_range)) log_located(kSource, __LINE__, "範囲フォグに対応できません");
    if (!(caps.raster & oz_caps_w_buffer)) log_located(kSource, __LINE__, "ｗバッファに対応できません");
    if (!(caps.raster & oz_caps_w_fog)) log_located(kSource, __LINE__, "相対フォグに対応できません");
    if (!is_on()) return disable();
    ozResult r = enable();
    if (r != oz_ok) return r;
    const struct {
        ozSysRender which;
        uint32_t value;
    } states[] = {{ozSysRender::fog_color, word_},
                  {ozSysRender::fog_table_mode, oz_fog_linear},
                  {ozSysRender::fog_start, float_bits(start)},
                  {ozSysRender::fog_end, float_bits(end)},
                  {ozSysRender::range_fog_enable, 1}};
    for (const auto& s : states) {
        r = state(s.which, s.value);
        // The first refusal ends the setup, with the states before it already sent.
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozFog::setdown() {
    log_located(kSource, __LINE__, "ozFog::setdown()");
    return disable();
}

ozResult ozFog::enable() { return is_on() ? state(ozSysRender::fog_enable, 1) : oz_ok; }

ozResult ozFog::disable() { return is_on() ? state(ozSysRender::fog_enable, 0) : oz_ok; }

ozResult ozFog::full(void* resource, int32_t flag) {
    // The pointer must have been registered as an ozFog*, since a cast from void* cannot adjust
    // for the several bases.
    auto* fog = static_cast<ozFog*>(resource);
    log_located(kSource, __LINE__, "ozFog::full()");
    if (flag == 0) return fog->setup();
    if (flag == 1) return fog->setdown();
    return oz_ng;
}
