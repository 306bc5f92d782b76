// Window classes, window placement and the message queue, on the window
// system for tests (the backend-independent half is the same for SDL).
#include <gtest/gtest.h>

#include <vector>

#include "platform/ozSysWindow.h"
#include "platform/test/ozSysTestWindow.h"

namespace {

// Runs the window layer on ozSysTestWindow: classes are registered, windows created from them, and
// their sizes, visibility and errors checked. Messages are posted from the on_pump hook, taken by
// peek and handed to dispatch, which calls the class procedure. That procedure records what it
// gets in g_seen, which all the tests share, so a test that counts its entries must clear it
// first. Fitting a picture to a window is checked apart, as plain arithmetic.
std::vector<ozSysMessage> g_seen;
intptr_t remember(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    g_seen.push_back({window, message, word, param});
    // The 7 marks a close that came through this procedure; the default procedure answers a close
    // with 0, so the result of dispatch tells which of the two ran.
    return message == oz_msg_close ? 7 : ozSysWindow::default_procedure(window, message, word, param);
}

// The game's window class with the remembering procedure.
bool register_game_class(ozSysWindow& windows) {
    ozSysWindowClass window_class;
    window_class.name = "Brenvolta";
    window_class.procedure = remember;
    return windows.register_class(window_class);
}

TEST(SysWindow, ClassesAndPlacement) {
    ozSysTestWindow system;
    ozSysWindow& windows = ozSysWindow::current();
    // The test system becomes the current one by being constructed. The test then calls through
    // the interface and keeps system for the switches only the test class has.
    ASSERT_EQ(&system, &windows);
    ozSysWindowClass window_class;
    window_class.name = "Brenvolta";
    window_class.procedure = remember;
    window_class.cursor = oz_cursor_arrow;
    ASSERT_TRUE(windows.register_class(window_class));
    // The name is already taken by the call above, so the same class is refused the second time.
    EXPECT_FALSE(windows.register_class(window_class));
    EXPECT_EQ(oz_win_class_exists, windows.last_error());
    EXPECT_FALSE(windows.last_error_text().empty());
    window_class.name = "";
    EXPECT_FALSE(windows.register_class(window_class));

    EXPECT_EQ(0u, windows.create(0, "Other", "x", 0, 0, 0, 100, 100, 0, 0));
    EXPECT_EQ(oz_win_no_class, windows.last_error());
    // A framed window's client area is its outer size less the frame.
    const ozSysWindowMetrics m = windows.metrics();
    // The outer size is built from the metrics, the caption counting once and the frame twice, so
    // the client area must come out as 640x480 whatever the metrics are.
    const ozSysHandle framed = windows.create(oz_wsx_no_parent_notify, "Brenvolta", "Brenvolta",
                                              oz_ws_visible | oz_ws_system_menu, 10, 20, 640 + 2 * m.frame_width,
                                              480 + m.caption_height + 2 * m.frame_height, 0, 0);
    ASSERT_NE(0u, framed);
    int w = 0, h = 0;
    ASSERT_TRUE(windows.client_size(framed, &w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    EXPECT_TRUE(windows.is_visible(framed));
    // With no style bits there is no frame to subtract, so the client width equals the outer 800,
    // and without oz_ws_visible the window starts hidden.
    const ozSysHandle top = windows.create(oz_wsx_topmost, "Brenvolta", "Brenvolta", 0, 0, 0, 800, 600, 0, 0);
    ASSERT_TRUE(windows.client_size(top, &w, &h));
    EXPECT_EQ(800, w);
    EXPECT_FALSE(windows.is_visible(top));
    EXPECT_TRUE(windows.hide(framed));
    EXPECT_FALSE(windows.is_visible(framed));
    EXPECT_TRUE(windows.restore(framed));
    EXPECT_TRUE(windows.is_visible(framed));
    // The class exists and the size is good, so the failure can only come from the system, and the
    // error must be oz_win_system, not oz_win_no_class.
    system.fail_create = true;
    EXPECT_EQ(0u, windows.create(0, "Brenvolta", "x", 0, 0, 0, 100, 100, 0, 0));
    EXPECT_EQ(oz_win_system, windows.last_error());
    EXPECT_EQ(0u, windows.create(0, "Brenvolta", "x", 0, 0, 0, 4, 4, 0, 0));  // no room for a client area
    EXPECT_TRUE(windows.destroy(top));
    EXPECT_FALSE(windows.is_window(top));
    EXPECT_FALSE(windows.hide(top));
}

TEST(SysWindow, APictureFitsTheWindowWithItsShapeKept) {
    // An 800x600 picture on displays of other shapes and sizes: where it
    // lies, and where window points and distances fall in the picture.
    struct Case {
        const char* name;
        int window_width, window_height;
        // Where the picture is expected to lie in the window, bars left out.
        int x, y, width, height;
        double point_x, point_y;  // a window point
        double picture_x, picture_y;
        double distance, picture_distance;  // across, in the window and in the picture
    } cases[] = {
        {"same size", 800, 600, 0, 0, 800, 600, 400, 300, 400, 300, 10, 10},
        {"same shape", 1024, 768, 0, 0, 1024, 768, 512, 384, 400, 300, 128, 100},
        {"wider: bars at the sides", 1280, 720, 160, 0, 960, 720, 160, 0, 0, 0, 120, 100},
        {"taller: bars above and below", 800, 1000, 0, 200, 800, 600, 799, 799, 799, 599, 10, 10},
        {"smaller: scaled down", 640, 480, 0, 0, 640, 480, 320, 240, 400, 300, 8, 10},
        {"on a bar", 1280, 720, 160, 0, 960, 720, 40, 360, -100, 300, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The smaller of the two ratios sets the scale. For 1280x720 they are 1.6 and 1.2, so the
        // picture becomes 960x720 and the 320 columns left over make two bars of 160.
        const ozSysPictureFit fit = oz_sys_fit_picture(c.window_width, c.window_height, 800, 600);
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.width, c.height}), (std::vector<int>{fit.x, fit.y, fit.width, fit.height}));
        // Points are not clamped to the picture: at scale 1.2 the window's x of 40 lies on the
        // left bar and gives (40 - 160) / 1.2 = -100.
        EXPECT_DOUBLE_EQ(c.picture_x, fit.picture_x(c.point_x));
        EXPECT_DOUBLE_EQ(c.picture_y, fit.picture_y(c.point_y));
        // A distance is only scaled, without the bar's offset: 120 / 1.2 = 100.
        EXPECT_DOUBLE_EQ(c.picture_distance, fit.picture_dx(c.distance));
        EXPECT_DOUBLE_EQ(c.picture_distance, fit.picture_dy(c.distance));
        // The way back must undo the mapping, also outside the picture: -100 * 1.2 + 160 = 40.
        EXPECT_DOUBLE_EQ(c.point_x, fit.window_x(c.picture_x));
        EXPECT_DOUBLE_EQ(c.point_y, fit.window_y(c.picture_y));
    }
    // Nothing to fit: the picture as it is.
    const ozSysPictureFit none = oz_sys_fit_picture(0, 0, 800, 600);
    // A window of size zero gives no usable ratio, so the picture keeps its own size and distances
    // stay unchanged.
    EXPECT_EQ(800, none.width);
    EXPECT_DOUBLE_EQ(5.0, none.picture_dx(5.0));
}

TEST(SysWindow, FullScreenCoversTheDisplayOrFramesTheWindow) {
    ozSysTestWindow system;
    ASSERT_TRUE(register_game_class(system));
    const ozSysWindowMetrics m = system.metrics();
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        system.refuse_full_screen = refuse;
        const ozSysHandle window = system.create(oz_wsx_topmost, "Brenvolta", "Brenvolta", oz_ws_visible, 64, 48, 800, 600, 0, 0);
        EXPECT_EQ(!refuse, system.full_screen(window));
        EXPECT_EQ(!refuse, system.is_full_screen(window));
        int x, y, w, h, cw, ch;
        ASSERT_TRUE(system.outer_rect(window, &x, &y, &w, &h));
        ASSERT_TRUE(system.client_size(window, &cw, &ch));
        if (refuse) {
            EXPECT_FALSE(system.last_error_text().empty());
            // When refused, the window keeps its position and gains a frame around the 800x600
            // client area, so the outer size grows and the client size does not.
            EXPECT_EQ((std::vector<int>{64, 48, 800 + 2 * m.frame_width, 600 + m.caption_height + 2 * m.frame_height, 800, 600}),
                      (std::vector<int>{x, y, w, h, cw, ch}));
        } else {
            // When granted, the window moves to the origin and its client area covers the whole
            // 1024x768 display.
            EXPECT_EQ((std::vector<int>{0, 0, 1024, 768, 1024, 768}), (std::vector<int>{x, y, w, h, cw, ch}));
            EXPECT_TRUE(system.full_screen(window));  // once is enough
        }
        system.destroy(window);
    }
    EXPECT_FALSE(system.full_screen(0x7777));
    EXPECT_EQ(oz_win_no_window, system.last_error());
}

TEST(SysWindow, PeekTakesOneMessageAfterOnePump) {
    ozSysTestWindow system;
    ASSERT_TRUE(register_game_class(system));
    const ozSysHandle window = system.create(0, "Brenvolta", "Brenvolta", oz_ws_visible, 0, 0, 200, 200, 0, 0);
    system.on_pump = [window](ozSysTestWindow& s) {
        // Posting on the first pump only lets the queue run dry, which the last peek relies on.
        if (s.pumps == 1) {
            s.post({window, oz_msg_activate, oz_active_on, 0});
            s.post({window, oz_msg_char, 'a', 0});
        }
    };
    g_seen.clear();
    ozSysMessage message;
    ASSERT_TRUE(system.peek(&message));
    EXPECT_EQ(oz_msg_activate, message.message);
    // One pump queued both messages, and peek removed just the first.
    EXPECT_EQ(1u, system.pending());
    EXPECT_EQ(0, system.dispatch(message));
    ASSERT_TRUE(system.peek(&message));
    EXPECT_EQ(uintptr_t('a'), message.word);
    EXPECT_FALSE(system.peek(&message));
    // Three peeks made three pumps: the second pumped too, though a message was already waiting.
    EXPECT_EQ(3, system.pumps);
    // Dispatch reaches the class procedure; a message for no window goes to
    // the default procedure.
    EXPECT_EQ(7, system.dispatch({window, oz_msg_close, 0, 0}));
    EXPECT_EQ(0, system.dispatch({0, oz_msg_close, 0, 0}));
    // Only the activation and the close sent to the window were recorded. The character was taken
    // but not dispatched, and the close for no window went past this procedure.
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ(oz_msg_close, g_seen[1].message);
    EXPECT_TRUE(system.draw_loading_text(window, " GAME LOADING... ", 127));
    EXPECT_FALSE(system.draw_loading_text(window + 99, "x", 0));
    // The call with the unknown handle failed and left no draw behind.
    ASSERT_EQ(1u, system.loading_draws.size());
    EXPECT_EQ(127, system.loading_draws[0].grey);
}

// Typed text that piled up (a key held while the loop was slow) waits
// behind a close and the activations, which keep their own order among
// them; the text keeps its order too.
TEST(SysWindow, ACloseAndTheActivationsComeBeforeTypedTextThatWaits) {
    ozSysTestWindow system;
    ASSERT_TRUE(register_game_class(system));
    const ozSysHandle window = system.create(0, "Brenvolta", "Brenvolta", oz_ws_visible, 0, 0, 200, 200, 0, 0);
    system.on_pump = [window](ozSysTestWindow& s) {
        // Later pumps add nothing, so the loop that empties the queue comes to an end.
        if (s.pumps != 1) return;
        for (int i = 0; i < 50; ++i) s.post({window, oz_msg_char, uintptr_t(' '), 0});
        s.post({window, oz_msg_ime_start, 0, 0});
        s.post({window, oz_msg_char, uintptr_t('b'), 0});
        s.post({window, oz_msg_activate, oz_active_off, 0});
        s.post({window, oz_msg_close, 0, 0});
        s.post({window, oz_msg_activate, oz_active_on, 0});
    };
    std::vector<ozSysMessage> taken;
    ozSysMessage message;
    while (system.peek(&message)) taken.push_back(message);
    // Fifty spaces, the IME start, the b and three window messages make 55: reordering loses and
    // merges nothing.
    ASSERT_EQ(55u, taken.size());
    // These three were posted last but come out first, still as off, close, on.
    EXPECT_EQ(oz_msg_activate, taken[0].message);
    EXPECT_EQ(oz_active_off, taken[0].word);
    EXPECT_EQ(oz_msg_close, taken[1].message);
    EXPECT_EQ(oz_msg_activate, taken[2].message);
    EXPECT_EQ(oz_active_on, taken[2].word);
    for (size_t i = 3; i < 53; ++i) EXPECT_EQ(uintptr_t(' '), taken[i].word) << i;
    // The IME start counts as text here: it waits too, and stays between the spaces and the b.
    EXPECT_EQ(oz_msg_ime_start, taken[53].message);
    EXPECT_EQ(uintptr_t('b'), taken[54].word);
    EXPECT_FALSE(system.is_waiting(oz_msg_close));
}

}  // namespace
