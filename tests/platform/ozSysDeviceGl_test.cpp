// The OpenGL device, headless on SDL's offscreen driver: the pixels show
// the drawing conventions, and the window layer turns SDL's window events
// into messages.
#include <SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/ozSysDevice.h"
#include "platform/ozSysInput.h"
#include "platform/ozSysThread.h"
#include "platform/ozSysWindow.h"
#include "platform/sdl/ozSdlEvents.h"
#include "platform/sdl/ozSdlFont.h"
#include "platform/sdl/ozSdlWindow.h"
#include "support/ozTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the heap (its header is not installed with
// the compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the process has taken from the heap and not given back, the
// GL driver's included.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::string trace_name() { return "/tmp/oz_gl_trace_" + std::to_string(getpid()) + ".txt"; }

// Before main: headless unless told otherwise, and a trace file of our own.
const int g_environment = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("OZ_TRACE", trace_name().c_str(), 1);
    return 0;
}();

std::string read_trace() {
    std::ifstream in(trace_name());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

intptr_t procedure(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    return ozSysWindow::default_procedure(window, message, word, param);
}

constexpr uint32_t W = 64, H = 48;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
};
struct WorldVertex {
    float x, y, z;
    uint32_t colour;
};
struct TexturedVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

struct Gl : ::testing::Test {
    ozSysWindow& windows = ozSysWindow::current();
    ozSysHandle window = 0;
    std::unique_ptr<ozSysGraphics> system;
    std::unique_ptr<ozSysDevice> device;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H);

    void SetUp() override {
        ozSysWindowClass window_class;
        window_class.name = "BrenvoltaTest";
        window_class.procedure = procedure;
        windows.register_class(window_class);  // kept from an earlier test in this process
        window = windows.create(oz_wsx_topmost, "BrenvoltaTest", "Brenvolta", oz_ws_visible, 0, 0, int(W), int(H), 0, 0);
        ASSERT_NE(0u, window) << windows.last_error_text();
        system = ozSysGraphics::create();
        ASSERT_TRUE(system);
        ASSERT_EQ(oz_dev_ok, open(1));
    }
    ozSysCode open(uint32_t windowed) {
        device.reset();
        ozSysPresentParams p;
        p.back_buffer_width = W;
        p.back_buffer_height = H;
        p.windowed = windowed;
        p.auto_depth_stencil = 1;
        p.depth_stencil_format = oz_fmt_d24x8;
        return system->create_device(0, oz_devtype_hardware, window, oz_create_hardware_vertices, &p, &device);
    }
    void TearDown() override {
        device.reset();
        if (window) windows.destroy(window);
    }
    uint32_t pixel(int x, int y) { return pixels[size_t(y) * W + size_t(x)] & 0xffffffu; }
    void read() { ASSERT_TRUE(device->read_back_buffer(pixels.data(), W, H)); }
    void quad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        const ScreenVertex v[6] = {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x0, y1, z, 1, colour},
                                   {x1, y0, z, 1, colour}, {x1, y1, z, 1, colour}, {x0, y1, z, 1, colour}};
        device->set_vertex_format(oz_vf_xyzrhw | oz_vf_diffuse);
        ASSERT_EQ(oz_dev_ok, device->draw_primitive_from(oz_pt_triangle_list, 2, v, sizeof(ScreenVertex)));
    }
    void frame_start(uint32_t colour = 0xff000000) {
        ASSERT_EQ(oz_dev_ok, device->clear(oz_clear_target | oz_clear_zbuffer, colour, 1.0f, 0));
        ASSERT_EQ(oz_dev_ok, device->begin_scene());
        device->set_render_state(ozSysRender::lighting, 0);
    }
    void frame_end() {
        ASSERT_EQ(oz_dev_ok, device->end_scene());
        read();
    }
};

bool near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
    return true;
}

TEST_F(Gl, ScreenQuadCoversPixelsWhoseCentresItCovers) {
    frame_start();
    quad(10.5f, 10.5f, 20.5f, 20.5f, 0.0f, 0xff336699);
    frame_end();
    for (int y = 9; y <= 22; ++y)
        for (int x = 9; x <= 22; ++x) {
            const bool inside = x >= 11 && x <= 20 && y >= 11 && y <= 20;
            EXPECT_EQ(inside ? 0x336699u : 0u, pixel(x, y)) << x << "," << y;
        }
    EXPECT_EQ(oz_dev_ok, device->present());
    // The back buffer is still what was presented.
    read();
    EXPECT_EQ(0x336699u, pixel(15, 15));
}

TEST_F(Gl, DepthIsLessOrEqualAndClearIgnoresTheWriteState) {
    frame_start();
    quad(0, 0, 32, 32, 0.5f, 0xffff0000);
    quad(0, 0, 32, 32, 0.5f, 0xff00ff00);   // equal depth passes
    quad(0, 0, 32, 32, 0.6f, 0xff0000ff);   // behind fails
    frame_end();
    EXPECT_EQ(0x00ff00u, pixel(5, 5));
    device->set_render_state(ozSysRender::z_write_enable, 0);
    ASSERT_EQ(oz_dev_ok, device->clear(oz_clear_target | oz_clear_zbuffer, 0xff000000, 1.0f, 0));
    device->begin_scene();
    quad(0, 0, 32, 32, 0.9f, 0xff0000ff);  // passes only if depth was cleared to 1
    frame_end();
    EXPECT_EQ(0x0000ffu, pixel(5, 5));
}

TEST_F(Gl, BlendEquations) {
    struct Case {
        uint32_t op, src, dest, colour, expected;
    } cases[] = {
        {oz_blendop_add, oz_blend_one, oz_blend_one, 0xff808080, 0xffffff},
        {oz_blendop_rev_subtract, oz_blend_one, oz_blend_one, 0xff202020, 0x606060},
        {oz_blendop_max, oz_blend_one, oz_blend_one, 0xffc01000, 0xc08080},
        {oz_blendop_min, oz_blend_one, oz_blend_one, 0xffc01000, 0x801000},
        {oz_blendop_add, oz_blend_zero, oz_blend_src_color, 0xff808080, 0x404040},
        {oz_blendop_add, oz_blend_one, oz_blend_inv_dest_color, 0xff200000, 0x604040},
        {oz_blendop_add, oz_blend_zero, oz_blend_inv_src_color, 0xffffff00, 0x000080},
    };
    for (const Case& c : cases) {
        frame_start(0xff808080);
        device->set_render_state(ozSysRender::alpha_blend_enable, 1);
        device->set_render_state(ozSysRender::blend_op, c.op);
        device->set_render_state(ozSysRender::src_blend, c.src);
        device->set_render_state(ozSysRender::dest_blend, c.dest);
        quad(0, 0, 16, 16, 0.0f, c.colour);
        frame_end();
        EXPECT_TRUE(near(c.expected, pixel(8, 8))) << std::hex << c.op << " " << pixel(8, 8);
    }
}

TEST_F(Gl, CullingCounterClockwiseKeepsClockwiseFaces) {
    // On the screen (y down): a clockwise triangle at the left, a
    // counter-clockwise one at the right.
    const ScreenVertex v[6] = {{2, 2, 0, 1, 0xffffffff},  {20, 2, 0, 1, 0xffffffff},  {2, 20, 0, 1, 0xffffffff},
                               {40, 2, 0, 1, 0xffffffff}, {40, 20, 0, 1, 0xffffffff}, {58, 2, 0, 1, 0xffffffff}};
    for (uint32_t cull : {oz_cull_ccw, oz_cull_cw, oz_cull_none}) {
        frame_start();
        device->set_render_state(ozSysRender::cull_mode, cull);
        device->set_vertex_format(oz_vf_xyzrhw | oz_vf_diffuse);
        device->draw_primitive_from(oz_pt_triangle_list, 2, v, sizeof(ScreenVertex));
        frame_end();
        EXPECT_EQ(cull != oz_cull_cw ? 0xffffffu : 0u, pixel(5, 5)) << cull;
        EXPECT_EQ(cull != oz_cull_ccw ? 0xffffffu : 0u, pixel(43, 5)) << cull;
    }
    // The same rule for world vertices through a projection (y up).
    const WorldVertex w[3] = {{-1, 1, 5, 0xffffffff}, {1, 1, 5, 0xffffffff}, {-1, -1, 5, 0xffffffff}};
    const ozSysMatrix projection = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.001f, 1, 0, 0, -1.001f, 0}};
    for (uint32_t cull : {oz_cull_ccw, oz_cull_cw}) {
        frame_start();
        device->set_transform(ozSysTransform::projection, &projection);
        device->set_render_state(ozSysRender::cull_mode, cull);
        device->set_vertex_format(oz_vf_xyz | oz_vf_diffuse);
        device->draw_primitive_from(oz_pt_triangle_list, 1, w, sizeof(WorldVertex));
        frame_end();
        EXPECT_EQ(cull == oz_cull_ccw ? 0xffffffu : 0u, pixel(26, 20)) << cull;
    }
}

TEST_F(Gl, LinearFogOnViewDepth) {
    // The perspective of the game's settings: near 1, far 5000, angle 2.
    const float q = 5000.0f / 4999.0f;
    const ozSysMatrix projection = {{1, 0, 0, 0, 0, float(W) / float(H), 0, 0, 0, 0, q, 1, 0, 0, -q, 0}};
    const WorldVertex v[6] = {{-5000, -5000, 1050, 0xffffffff}, {5000, -5000, 1050, 0xffffffff},
                              {-5000, 5000, 1050, 0xffffffff},  {5000, -5000, 1050, 0xffffffff},
                              {5000, 5000, 1050, 0xffffffff},   {-5000, 5000, 1050, 0xffffffff}};
    float start = 100, end = 2000;
    uint32_t start_bits, end_bits;
    std::memcpy(&start_bits, &start, 4);
    std::memcpy(&end_bits, &end, 4);
    frame_start();
    device->set_transform(ozSysTransform::projection, &projection);
    device->set_render_state(ozSysRender::cull_mode, oz_cull_none);
    device->set_render_state(ozSysRender::fog_enable, 1);
    device->set_render_state(ozSysRender::fog_color, 0xffff0000);
    device->set_render_state(ozSysRender::fog_table_mode, oz_fog_linear);
    device->set_render_state(ozSysRender::fog_start, start_bits);
    device->set_render_state(ozSysRender::fog_end, end_bits);
    device->set_vertex_format(oz_vf_xyz | oz_vf_diffuse);
    device->draw_primitive_from(oz_pt_triangle_list, 2, v, sizeof(WorldVertex));
    // Screen vertices are not fogged.
    quad(0, 0, 4, 4, 0.0f, 0xffffffff);
    frame_end();
    EXPECT_TRUE(near(0xff7f7f, pixel(32, 24), 3)) << std::hex << pixel(32, 24);
    EXPECT_EQ(0xffffffu, pixel(1, 1));
}

TEST_F(Gl, ColoursTexturesAndFormats) {
    ozTestDirectory dir;
    const uint32_t texels[4] = {0xff808080, 0xff808080, 0xff808080, 0xff808080};
    ASSERT_TRUE(oz_sys_write_png("grey.png", 2, 2, texels));
    ozSysTexture* texture = nullptr;
    ASSERT_EQ(oz_dev_ok, device->create_texture_from_file("grey.png", 0, 0, 0, 0, oz_fmt_a8r8g8b8, oz_pool_managed,
                                                           3, 3, 0, &texture));
    frame_start();
    // A format without colour draws white.
    const float plain[6][4] = {{0, 0, 0, 1}, {8, 0, 0, 1}, {0, 8, 0, 1}, {8, 0, 0, 1}, {8, 8, 0, 1}, {0, 8, 0, 1}};
    device->set_vertex_format(oz_vf_xyzrhw);
    device->draw_primitive_from(oz_pt_triangle_list, 2, plain, 16);
    // Bound texture modulated by the diffuse colour, then unbound: diffuse.
    const TexturedVertex t[6] = {{10, 0, 0, 1, 0xff00ffff, 0, 0}, {18, 0, 0, 1, 0xff00ffff, 1, 0},
                                 {10, 8, 0, 1, 0xff00ffff, 0, 1}, {18, 0, 0, 1, 0xff00ffff, 1, 0},
                                 {18, 8, 0, 1, 0xff00ffff, 1, 1}, {10, 8, 0, 1, 0xff00ffff, 0, 1}};
    device->set_texture_stage_state(0, ozSysStage::color_arg2, oz_ta_diffuse);
    device->set_texture(0, texture);
    device->set_vertex_format(oz_vf_xyzrhw | oz_vf_diffuse | oz_vf_tex1);
    device->draw_primitive_from(oz_pt_triangle_list, 2, t, sizeof(TexturedVertex));
    device->set_texture(0, nullptr);
    quad(20, 0, 28, 8, 0.0f, 0xff00ffff);
    frame_end();
    EXPECT_EQ(0xffffffu, pixel(4, 4));
    EXPECT_TRUE(near(0x008080, pixel(14, 4))) << std::hex << pixel(14, 4);
    EXPECT_EQ(0x00ffffu, pixel(24, 4));
    texture->release();
    EXPECT_EQ(0, device->live_textures());
}

TEST_F(Gl, FullScreenDeviceIsLostWhenTheWindowIsMinimised) {
    // Minimised or without the focus, the device is lost; restored or
    // given the focus again, it may be reset.
    struct Case {
        Uint8 lose, regain;
        uintptr_t word;
    } cases[] = {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, oz_active_minimised},
                 {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, oz_active_off}};
    ASSERT_EQ(oz_dev_ok, open(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lose));
        while (windows.peek(nullptr)) {
        }
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = c.lose;
        SDL_PushEvent(&event);
        ozSysMessage message;
        ASSERT_TRUE(windows.peek(&message));
        EXPECT_EQ(oz_msg_activate, message.message);
        EXPECT_EQ(c.word, message.word);
        EXPECT_EQ(oz_dev_lost, device->present());
        event.window.event = c.regain;
        SDL_PushEvent(&event);
        windows.peek(&message);
        EXPECT_EQ(oz_dev_not_reset, device->test_cooperative_level());
        EXPECT_EQ(oz_dev_ok, device->reset(device->params()));
        EXPECT_EQ(oz_dev_ok, device->present());
    }
}

// The window covers the display and shows the picture scaled to fit; a
// screenshot stays at the picture's size, and the mouse counts picture
// pixels (scripted motions count them already).
TEST_F(Gl, AFullScreenWindowShowsThePictureAndCountsTheMouseInIt) {
    ASSERT_TRUE(windows.full_screen(window)) << windows.last_error_text();
    SDL_Window* native = oz_sdl_window_state(window)->window;
    SDL_Rect bounds;
    ASSERT_EQ(0, SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(native), &bounds));
    int cw = 0, ch = 0;
    ASSERT_TRUE(windows.client_size(window, &cw, &ch));
    EXPECT_EQ((std::vector<int>{bounds.w, bounds.h}), (std::vector<int>{cw, ch}));
    ASSERT_EQ(oz_dev_ok, open(0));
    frame_start(0xff102030);
    quad(0, 0, 8, 8, 0.0f, 0xff00ff00);
    frame_end();
    ASSERT_EQ(oz_dev_ok, device->present());
    read();
    EXPECT_EQ(0x00ff00u, pixel(2, 2));
    EXPECT_EQ(0x102030u, pixel(int(W) - 1, int(H) - 1));

    const ozSysPictureFit fit = oz_sys_fit_picture(bounds.w, bounds.h, int(W), int(H));
    const double per_pixel = double(fit.width) / W;  // window pixels of one picture pixel
    ASSERT_GT(per_pixel, 2.0);
    ozSysInput* input = nullptr;
    ASSERT_EQ(ozSysInput::create(1, oz_sys_input_version, &input), ozSysInputResult::ok);
    ozSysInputDevice* mouse = nullptr;
    ASSERT_EQ(input->create_device(ozSysInput::Standard::mouse, &mouse), ozSysInputResult::ok);
    ASSERT_EQ(mouse->set_data_format(ozSysDataFormat::mouse), ozSysInputResult::ok);
    ASSERT_EQ(mouse->set_cooperative_level(window, oz_sys_nonexclusive | oz_sys_background), ozSysInputResult::ok);
    ASSERT_EQ(mouse->set_buffer_size(16), ozSysInputResult::ok);
    ASSERT_EQ(mouse->acquire(), ozSysInputResult::ok);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(native);
    // Two and a half picture pixels, then the half that makes the third.
    event.motion.xrel = int(std::lround(2.5 * per_pixel));
    SDL_PushEvent(&event);
    event.motion.xrel = int(std::lround(0.5 * per_pixel));
    SDL_PushEvent(&event);
    event.motion.xrel = 3;
    event.motion.which = oz_sdl_scripted_mouse;
    SDL_PushEvent(&event);
    oz_sdl_pump();
    ozSysInputItem items[8];
    uint32_t count = 8;
    ASSERT_FALSE(oz_sys_failed(mouse->get_device_data(items, &count, 0)));
    std::vector<int32_t> moves;
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].offset == oz_sys_mouse_x) moves.push_back(int32_t(items[i].data));
    EXPECT_EQ((std::vector<int32_t>{2, 1, 3}), moves);
    mouse->release();
    input->release();
}

TEST_F(Gl, WindowEventsBecomeMessages) {
    while (windows.peek(nullptr)) {
    }
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "ab");
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&event);
    std::vector<ozSysMessage> seen;
    ozSysMessage message;
    for (int i = 0; i < 6 && windows.peek(&message); ++i) seen.push_back(message);
    // The activation is taken before the typed text that waits.
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(oz_msg_close, seen[0].message);
    EXPECT_EQ(window, seen[0].window);
    EXPECT_EQ(oz_msg_activate, seen[1].message);
    EXPECT_EQ(oz_active_on, seen[1].word);
    EXPECT_EQ(oz_msg_char, seen[2].message);
    EXPECT_EQ(uintptr_t('a'), seen[2].word);
    EXPECT_EQ(uintptr_t('b'), seen[3].word);
}

TEST_F(Gl, LoadingTextDrawsBesideTheDeviceAndTraces) {
    EXPECT_TRUE(windows.draw_loading_text(window, " GAME LOADING... ", 255));
    // The device still draws afterwards.
    frame_start();
    quad(0, 0, 4, 4, 0.0f, 0xff00ff00);
    frame_end();
    EXPECT_EQ(0x00ff00u, pixel(1, 1));
    ASSERT_EQ(oz_dev_ok, device->present());
    const std::string trace = read_trace();
    EXPECT_NE(std::string::npos, trace.find("window_create Brenvolta 0 0 64x48")) << trace;
    EXPECT_NE(std::string::npos, trace.find("loading_draw 255  GAME LOADING... ")) << trace;
    EXPECT_NE(std::string::npos, trace.find("present ")) << trace;
    for (const char* text : {" GAME LOADING... ", " MISSION STARTING... ", " PLEASE WAIT JUST A MORMENT. ", "WAITING..."})
        for (const char* p = text; *p; ++p) EXPECT_TRUE(oz_font_has_glyph(static_cast<unsigned char>(*p))) << *p;
}

TEST_F(Gl, LoadingTextFromAnotherThreadWhileTheDeviceDraws) {
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::thread loader([&] {
        while (!stop) {
            if (windows.draw_loading_text(window, " MISSION STARTING... ", uint8_t(drawn * 25))) ++drawn;
        }
    });
    // The thread ends however the test does.
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, loader};
    // The device draws its frames until the loading text has been drawn a
    // few times between them; a loading thread that never gets the window
    // fails the test (after five minutes, which no machine needs however
    // loaded) instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int frames = 0;
    while ((frames < 20 || drawn < 3) && std::chrono::steady_clock::now() < limit) {
        frame_start();
        quad(0, 0, 8, 8, 0.0f, 0xff0000ff);
        frame_end();
        EXPECT_EQ(0x0000ffu, pixel(2, 2)) << frames;
        ASSERT_EQ(oz_dev_ok, device->present()) << frames;
        ++frames;
    }
    EXPECT_GE(drawn.load(), 3) << "the loading text was drawn " << drawn.load() << " times beside " << frames
                               << " frames of the device";
}

// After the first frame the device draws straight into the window: every
// frame reads back the same before and after it is presented, and a window
// that changes its size gets its frames through the frame buffer again.
TEST_F(Gl, FramesInTheWindowAndBackThroughTheFrameBuffer) {
    const uint32_t colours[] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xff808080};
    auto one_frame = [&](uint32_t colour) {
        frame_start(0xff102030);
        quad(0, 0, 8, 8, 0.0f, colour);
        frame_end();
        EXPECT_EQ(colour & 0xffffffu, pixel(2, 2));
        EXPECT_EQ(0x102030u, pixel(30, 30));
        ASSERT_EQ(oz_dev_ok, device->present());
        read();
        EXPECT_EQ(colour & 0xffffffu, pixel(2, 2));
        EXPECT_EQ(0x102030u, pixel(30, 30));
    };
    for (uint32_t colour : colours) one_frame(colour);
    SDL_Window* native = oz_sdl_window_state(window)->window;
    ASSERT_NE(nullptr, native);
    SDL_SetWindowSize(native, int(W) + 16, int(H));
    for (uint32_t colour : colours) one_frame(colour);
    SDL_SetWindowSize(native, int(W), int(H));
    for (uint32_t colour : colours) one_frame(colour);
}

// Frames one after the other without a pause, as the virtual clock runs
// them, drawn into the window and never read: the driver is made to keep
// up, so that what it holds of them stays a frame's or two however many
// frames go by. Unbounded, the 3000 frames here take some 60 MB.
TEST_F(Gl, FramesWithoutAPauseKeepTheDriversMemoryBounded) {
    auto frame = [&](int n) {
        ASSERT_EQ(oz_dev_ok, device->clear(oz_clear_target | oz_clear_zbuffer, 0xff102030, 1.0f, 0));
        ASSERT_EQ(oz_dev_ok, device->begin_scene());
        device->set_render_state(ozSysRender::lighting, 0);
        // Quads from memory, as the menu's texts are drawn.
        for (int i = 0; i < 48; ++i) {
            const float x = float((i * 7 + n) % 56), y = float((i * 5) % 40);
            quad(x, y, x + 8, y + 8, 0.0f, 0xff000000u | uint32_t(i * 0x050301 + n));
        }
        ASSERT_EQ(oz_dev_ok, device->end_scene());
        ASSERT_EQ(oz_dev_ok, device->present());
    };
    // The first frames set up the driver's state and the window.
    for (int n = 0; n < 200; ++n) ASSERT_NO_FATAL_FAILURE(frame(n));
    const size_t before = heap_in_use();
    for (int n = 0; n < 3000; ++n) ASSERT_NO_FATAL_FAILURE(frame(n));
    const size_t after = heap_in_use();
    const size_t grown = after > before ? after - before : 0;
    EXPECT_LT(grown, size_t(1) << 20) << "the heap grew by " << grown << " bytes over 3000 frames";
    // The frames were drawn as presented.
    read();
    EXPECT_EQ(0x102030u, pixel(63, 47));
}

// A thread started while the device keeps the window (the loading screen)
// gets the window at once, though the main thread draws nothing meanwhile;
// the device takes the window up again with its next frames.
TEST_F(Gl, AStartedThreadGetsTheWindowTheDeviceKept) {
    for (int i = 0; i < 3; ++i) {
        frame_start();
        quad(0, 0, 8, 8, 0.0f, 0xff00ff00);
        frame_end();
        ASSERT_EQ(oz_dev_ok, device->present());
    }
    bool drawn = false;
    ozSysThread loader;
    ASSERT_TRUE(loader.start([&] { drawn = windows.draw_loading_text(window, " MISSION STARTING... ", 255); }));
    loader.join();
    EXPECT_TRUE(drawn);
    for (int i = 0; i < 3; ++i) {
        frame_start();
        quad(0, 0, 8, 8, 0.0f, 0xff0000ff);
        frame_end();
        EXPECT_EQ(0x0000ffu, pixel(2, 2));
        ASSERT_EQ(oz_dev_ok, device->present());
    }
}

TEST_F(Gl, ScreenshotOfTheFrameAtTheChosenPeek) {
    ozTestDirectory dir;
    const std::string file = dir.path() + "/shot.png";
    const uint32_t next = oz_sdl_peek_count() + 1;
    setenv("OZ_SCREENSHOT", file.c_str(), 1);
    setenv("OZ_SCREENSHOT_FRAME", std::to_string(next).c_str(), 1);
    ASSERT_EQ(oz_dev_ok, device->present());  // not yet the frame
    EXPECT_FALSE(std::ifstream(file).good());
    windows.peek(nullptr);
    frame_start();
    // Drawn with no alpha: the picture is shown opaque all the same.
    quad(0, 0, 8, 8, 0.0f, 0x00ff8000);
    frame_end();
    ASSERT_EQ(oz_dev_ok, device->present());
    unsetenv("OZ_SCREENSHOT");
    ozSysImage image;
    ASSERT_EQ(oz_dev_ok, oz_sys_load_image(file.c_str(), &image));
    EXPECT_EQ(W, image.width);
    EXPECT_EQ(0xffff8000u, image.pixels[2 * W + 2]);
    EXPECT_EQ(0xff000000u, image.pixels[20 * W + 20]);
}

}  // namespace

namespace {

// Screen quads kept in vertex buffers: drawn from the buffer, drawn again
// after new contents were unlocked into it, beside draws from memory, and
// from a buffer made after another was released.
TEST_F(Gl, VertexBuffersDrawTheirLatestContents) {
    auto fill = [](ozSysVertexBuffer* buffer, float x0, float x1, uint32_t colour) {
        void* memory = nullptr;
        ASSERT_EQ(oz_dev_ok, buffer->lock(0, 0, &memory, 0));
        const ScreenVertex v[6] = {{x0, 0, 0, 1, colour}, {x1, 0, 0, 1, colour}, {x0, 8, 0, 1, colour},
                                   {x1, 0, 0, 1, colour}, {x1, 8, 0, 1, colour}, {x0, 8, 0, 1, colour}};
        std::memcpy(memory, v, sizeof v);
        ASSERT_EQ(oz_dev_ok, buffer->unlock());
    };
    const ozSysVertexFormat format = oz_vf_xyzrhw | oz_vf_diffuse;
    ozSysVertexBuffer* buffer = nullptr;
    ASSERT_EQ(oz_dev_ok, device->create_vertex_buffer(6 * sizeof(ScreenVertex), 0, format, oz_pool_managed, &buffer));
    fill(buffer, 0, 8, 0xffff0000);
    auto draw = [&](ozSysVertexBuffer* b) {
        device->set_stream_source(0, b, sizeof(ScreenVertex));
        device->set_vertex_format(format);
        ASSERT_EQ(oz_dev_ok, device->draw_primitive(oz_pt_triangle_list, 0, 2));
    };
    frame_start();
    draw(buffer);
    quad(16, 0, 24, 8, 0, 0xff00ff00);
    draw(buffer);
    fill(buffer, 32, 40, 0xff0000ff);  // moved and recoloured
    draw(buffer);
    frame_end();
    EXPECT_EQ(0xff0000u, pixel(4, 4));
    EXPECT_EQ(0x00ff00u, pixel(20, 4));
    EXPECT_EQ(0x0000ffu, pixel(36, 4));
    // Made anew in the next frame too (such a buffer is drawn from memory
    // from then on), twice, with a draw between.
    fill(buffer, 0, 8, 0xff00ff00);
    frame_start();
    draw(buffer);
    fill(buffer, 16, 24, 0xffffff00);
    draw(buffer);
    frame_end();
    EXPECT_EQ(0x00ff00u, pixel(4, 4));
    EXPECT_EQ(0xffff00u, pixel(20, 4));
    EXPECT_EQ(0u, pixel(36, 4));

    buffer->release();
    ozSysVertexBuffer* other = nullptr;
    ASSERT_EQ(oz_dev_ok, device->create_vertex_buffer(6 * sizeof(ScreenVertex), 0, format, oz_pool_managed, &other));
    fill(other, 48, 56, 0xffffffff);
    frame_start();
    draw(other);
    frame_end();
    EXPECT_EQ(0u, pixel(36, 4));
    EXPECT_EQ(0xffffffu, pixel(52, 4));
    other->release();
}

// Buffers drawn one after another in the same states go to the driver
// together: the picture is the one the same vertices give drawn one by one
// from memory, overlaps in their order, a buffer of one colour, a strip
// and a change of blending between them included.
TEST_F(Gl, BuffersDrawnInTheSameStatesGiveThePictureOfEachDrawnAlone) {
    const ozSysVertexFormat format = oz_vf_xyzrhw | oz_vf_diffuse;
    struct Shape {
        uint32_t type, primitives;
        std::vector<ScreenVertex> vertices;
        bool blended;
    };
    auto quad_list = [](float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1) {
        return std::vector<ScreenVertex>{{x0, y0, 0, 1, c0}, {x1, y0, 0, 1, c1}, {x0, y1, 0, 1, c0},
                                         {x1, y0, 0, 1, c1}, {x1, y1, 0, 1, c1}, {x0, y1, 0, 1, c0}};
    };
    const std::vector<Shape> shapes = {
        {oz_pt_triangle_list, 2, quad_list(0, 0, 30, 20, 0xffff0000, 0xff00ff00), false},
        {oz_pt_triangle_list, 2, quad_list(20, 10, 50, 30, 0xff2040ff, 0xff2040ff), false},  // over the first
        {oz_pt_triangle_list, 2, quad_list(10, 25, 60, 40, 0xffffff00, 0xff00ffff), false},
        {oz_pt_triangle_list, 2, quad_list(30, 32, 60, 46, 0x80ffffff, 0x80404040), true},
        {oz_pt_triangle_strip, 2,
         {{40, 0, 0, 1, 0xffff00ff}, {64, 0, 0, 1, 0xff00ff00}, {40, 12, 0, 1, 0xffffffff}, {64, 12, 0, 1, 0xff000000}},
         false},
        {oz_pt_triangle_list, 2, quad_list(0, 30, 20, 48, 0xff808080, 0xff808080), false},
    };
    std::vector<ozSysVertexBuffer*> buffers;
    for (const Shape& shape : shapes) {
        ozSysVertexBuffer* buffer = nullptr;
        const uint32_t bytes = uint32_t(shape.vertices.size() * sizeof(ScreenVertex));
        ASSERT_EQ(oz_dev_ok, device->create_vertex_buffer(bytes, 0, format, oz_pool_managed, &buffer));
        void* memory = nullptr;
        ASSERT_EQ(oz_dev_ok, buffer->lock(0, 0, &memory, 0));
        std::memcpy(memory, shape.vertices.data(), bytes);
        ASSERT_EQ(oz_dev_ok, buffer->unlock());
        buffers.push_back(buffer);
    }
    auto picture = [&](bool from_buffers) {
        frame_start(0xff102030);
        device->set_render_state(ozSysRender::z_enable, 1);
        device->set_render_state(ozSysRender::src_blend, oz_blend_src_alpha);
        device->set_render_state(ozSysRender::dest_blend, oz_blend_inv_src_alpha);
        device->set_vertex_format(format);
        for (size_t i = 0; i < shapes.size(); ++i) {
            device->set_render_state(ozSysRender::alpha_blend_enable, shapes[i].blended ? 1 : 0);
            if (from_buffers) {
                device->set_stream_source(0, buffers[i], sizeof(ScreenVertex));
                EXPECT_EQ(oz_dev_ok, device->draw_primitive(shapes[i].type, 0, shapes[i].primitives));
            } else {
                EXPECT_EQ(oz_dev_ok, device->draw_primitive_from(shapes[i].type, shapes[i].primitives,
                                                                 shapes[i].vertices.data(), sizeof(ScreenVertex)));
            }
        }
        frame_end();
        return pixels;
    };
    const std::vector<uint32_t> together = picture(true), alone = picture(false);
    int differ = 0;
    for (size_t i = 0; i < alone.size(); ++i) differ += !near(together[i], alone[i], 1);
    EXPECT_EQ(0, differ);
    EXPECT_EQ(0x2040ffu, pixel(25, 15));  // the second over the first
    for (ozSysVertexBuffer* buffer : buffers) buffer->release();
}

}  // namespace
