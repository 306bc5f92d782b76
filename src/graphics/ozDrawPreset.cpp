// Render presets: one word names the blending, the depth test, the depth
// write and the culling; only the states that differ from the current kind
// are sent to the device.
#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"

namespace {
const char kSource[] = "src\\ozDraw";

// The texture last recorded as bound, with its id beside it. Both change together in
// set_bound_texture(), which keeps the record and does not touch the device.
ozSysTexture* g_bound = nullptr;
uint64_t g_bound_id = 0;

struct Equation {
    uint32_t op, source, destination;
};
// By the low bits of a blended kind.
const Equation kEquations[8] = {
    {oz_blendop_add, oz_blend_one, oz_blend_inv_src_color},  {oz_blendop_add, oz_blend_one, oz_blend_one},
    {oz_blendop_max, oz_blend_one, oz_blend_one},            {oz_blendop_add, oz_blend_zero, oz_blend_inv_src_color},
    {oz_blendop_min, oz_blend_one, oz_blend_one},            {oz_blendop_add, oz_blend_one, oz_blend_inv_dest_color},
    {oz_blendop_rev_subtract, oz_blend_one, oz_blend_one},   {oz_blendop_add, oz_blend_zero, oz_blend_src_color},
};
}  // namespace

// In the blended kinds the low three bits choose the row of kEquations, so "@bright" and
// "@z_buffer_bright", both ending in 1, add source to destination with the same equation.
const ozKeyword g_render_mode_table[19] = {
    {0, g_undefine_text},
    {int32_t(0x30000000), "@default"},
    {int32_t(0x00000001), "@no_z_buffer"},
    {int32_t(0x40000001), "@bright"},
    {int32_t(0x40000000), "@black_back"},
    {int32_t(0x40000002), "@cloud_bright"},
    {int32_t(0x40000003), "@cloud_shadow"},
    {int32_t(0x40000004), "@minimum"},
    {int32_t(0x40000005), "@negative"},
    {int32_t(0x40000006), "@subtract"},
    {int32_t(0x40000007), "@white_back"},
    {int32_t(0x60000001), "@z_buffer_bright"},
    {int32_t(0x60000000), "@z_buffer_black_back"},
    {int32_t(0x60000002), "@z_buffer_cloud_bright"},
    {int32_t(0x60000003), "@z_buffer_cloud_shadow"},
    {int32_t(0x60000004), "@z_buffer_minimum"},
    {int32_t(0x60000005), "@z_buffer_negative"},
    {int32_t(0x60000006), "@z_buffer_subtract"},
    {int32_t(0x60000007), "@z_buffer_white_back"},
};

uint32_t lookup_render_mode(const char* keyword) {
    int row = -1;
    const uint32_t value = uint32_t(table_value(g_render_mode_table, keyword, &row));
    // The row is tested and not the value, since 0 is the proper value of the first row. An
    // unknown word is reported, and whatever table_value() gave is still returned.
    if (row < 0) report_errorf(kSource, __LINE__, "予期しない種別名(%s)", oz_text(keyword));
    return value;
}

ozSysTexture* bound_texture() { return g_bound; }
uint64_t bound_texture_id() { return g_bound_id; }
void set_bound_texture(ozSysTexture* texture) {
    g_bound = texture;
    g_bound_id = texture ? texture->id() : 0;
}
void forget_bound_texture(const ozSysTexture* texture) {
    // The id is read from the texture, so this must run while the object still exists. Address and
    // id must both match before the record is cleared.
    if (texture && g_bound == texture && g_bound_id == texture->id()) set_bound_texture(nullptr);
}

// Returns the kind that was in force, so a caller can put it back afterwards; the reset kind
// returns the default instead. Without a device nothing is sent and the stored word stays.
uint32_t ozPaint::set_render_kind(uint32_t kind) {
    ozSysDevice* device = g_canvas.device();
    const uint32_t current = g_canvas.render_kind();
    if (!device) {
        report_error(kSource, __LINE__, "deviceがNULLです。");
        return current;
    }
    // Sends the four states whatever the stored word says, for use when that word can't be trusted
    // to match the device. The blend equation is left out because blending is off.
    if (kind == oz_render_reset) {
        device->set_render_state(ozSysRender::alpha_blend_enable, 0);
        device->set_render_state(ozSysRender::cull_mode, oz_cull_ccw);
        device->set_render_state(ozSysRender::z_write_enable, 1);
        device->set_render_state(ozSysRender::z_enable, 1);
        g_canvas.set_render_kind_word(oz_render_default);
        return oz_render_default;
    }
    if (kind == current) return current;
    // A set bit in diff marks a property that changes, and the tests below send states for those
    // bits. This holds only while the stored word describes the device, so a state changed
    // elsewhere would be missed.
    const uint32_t diff = current ^ kind;
    if (diff & oz_render_blend) {
        if (kind & oz_render_blend) {
            device->set_render_state(ozSysRender::alpha_blend_enable, 1);
            // Blended kinds draw both sides of a face, so culling must come back when blending
            // ends.
            device->set_render_state(ozSysRender::cull_mode, oz_cull_none);
        } else {
            device->set_render_state(ozSysRender::alpha_blend_enable, 0);
            device->set_render_state(ozSysRender::cull_mode, (kind & oz_render_cull_cw) ? oz_cull_cw : oz_cull_ccw);
        }
    }
    if (diff & oz_render_z_test) device->set_render_state(ozSysRender::z_enable, (kind & oz_render_z_test) ? 1 : 0);
    if (diff & oz_render_z_write)
        device->set_render_state(ozSysRender::z_write_enable, (kind & oz_render_z_write) ? 1 : 0);
    // Splits the word into family and equation: 0x60000003 gives family 0x60000000 and row 3,
    // which leaves the destination times one minus the source colour.
    const uint32_t family = kind & 0xfffffff8u;
    const uint32_t n = kind & 7u;
    if (family == 0x40000000u || family == 0x60000000u) {
        device->set_render_state(ozSysRender::blend_op, kEquations[n].op);
        device->set_render_state(ozSysRender::src_blend, kEquations[n].source);
        device->set_render_state(ozSysRender::dest_blend, kEquations[n].destination);
    } else if (kind != oz_render_default && kind != oz_render_no_z_buffer) {
        report_errorf(kSource, __LINE__, "不正なレンダリング種別(%x)です。", kind);
    }
    // The word is stored even after the report above, because the states already sent follow its
    // bits and the next diff must start from them.
    g_canvas.set_render_kind_word(kind);
    return current;
}

ozResult ozPaint::unset_texture() {
    if (!g_bound) return oz_ok;
    ozSysDevice* device = g_canvas.device();
    // If the device refuses, the record stays, as the texture is still bound there. Without a
    // device just the record is cleared.
    if (device && device->set_texture(0, nullptr) == oz_dev_invalid_call) return oz_ng;
    set_bound_texture(nullptr);
    return oz_ok;
}
