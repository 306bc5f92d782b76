// Windows and their messages: window classes with their procedures, the
// game window, and one message queue for the process.
//
// A peek pumps the platform's events once (which turns window events into
// messages of this queue and hands device input to the input layer), then
// takes at most one message off the queue. Dispatch calls the procedure of
// the message window's class.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using ozSysHandle = uintptr_t;

// A window procedure: the window, the message, its word and its long
// parameter; answers the message's result.
using ozSysWindowProc = intptr_t (*)(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param);

// Messages.
constexpr uint32_t oz_msg_close = 0x10;      // the user asks the window to close
constexpr uint32_t oz_msg_activate = 0x11;   // word: one of the oz_active_* values
constexpr uint32_t oz_msg_char = 0x12;       // word: one byte of typed text
constexpr uint32_t oz_msg_ime_start = 0x13;  // an input-method composition starts
constexpr uint32_t oz_msg_ime_end = 0x14;    // and ends
// Words of oz_msg_activate.
constexpr uintptr_t oz_active_off = 0;         // the window lost the focus
constexpr uintptr_t oz_active_on = 1;          // it gained the focus
constexpr uintptr_t oz_active_click = 2;       // it gained it by a click
constexpr uintptr_t oz_active_minimised = 0x100;  // it was minimised

struct ozSysMessage {
    ozSysHandle window = 0;
    uint32_t message = 0;
    uintptr_t word = 0;
    intptr_t param = 0;
};

// Window styles.
constexpr uint32_t oz_ws_visible = 0x1;
constexpr uint32_t oz_ws_system_menu = 0x2;
constexpr uint32_t oz_ws_minimize_box = 0x4;
// Extended styles. A topmost window has no frame and no caption: it is the
// form a full-screen game window takes.
constexpr uint32_t oz_wsx_no_parent_notify = 0x1;
constexpr uint32_t oz_wsx_topmost = 0x2;

// Cursors and backgrounds of a class.
enum ozSysCursor : uint32_t { oz_cursor_none = 0, oz_cursor_arrow };
enum ozSysBackground : uint32_t { oz_background_none = 0, oz_background_white, oz_background_black };

struct ozSysWindowClass {
    uint32_t style = 0;
    ozSysWindowProc procedure = nullptr;
    ozSysHandle instance = 0;
    uint32_t cursor = oz_cursor_none;
    uint32_t background = oz_background_none;
    const char* name = nullptr;
};

// Sizes of a framed window's decoration, in pixels: a framed window's outer
// size is its client size plus twice the frame width, and the caption plus
// twice the frame height.
struct ozSysWindowMetrics {
    int frame_width = 0;
    int caption_height = 0;
    int frame_height = 0;
};

// Where a picture is shown in a window's client area: scaled to fit with
// its shape kept and centred, with bars on the sides or at the top and
// bottom. A window of the picture's size shows it as it is.
struct ozSysPictureFit {
    int picture_width = 0, picture_height = 0;
    int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle in the window
    // A point of the window in picture coordinates (outside the picture on
    // the bars).
    double picture_x(double window_x) const;
    double picture_y(double window_y) const;
    // A distance in the window as a distance in the picture.
    double picture_dx(double window_dx) const;
    double picture_dy(double window_dy) const;
    // A point of the picture in window coordinates.
    double window_x(double picture_x) const;
    double window_y(double picture_y) const;
};
// The fit of a picture in a window of the given client size; a window or a
// picture without size shows the picture as it is.
ozSysPictureFit oz_sys_fit_picture(int window_width, int window_height, int picture_width, int picture_height);

// Error numbers of this layer (last_error).
constexpr int oz_win_ok = 0;
constexpr int oz_win_bad_argument = 1;
constexpr int oz_win_class_exists = 2;
constexpr int oz_win_no_class = 3;
constexpr int oz_win_no_window = 4;
constexpr int oz_win_system = 5;  // the platform refused; see last_error_text

class ozSysWindow {
public:
    virtual ~ozSysWindow();
    ozSysWindow(const ozSysWindow&) = delete;
    ozSysWindow& operator=(const ozSysWindow&) = delete;

    // The window system in use: SDL's unless another is installed (tests).
    static ozSysWindow& current();
    // Installs another window system; null restores the default. Not owned.
    static void install(ozSysWindow* system);

    // Classes: false for a missing name or procedure, or a name taken.
    bool register_class(const ozSysWindowClass& window_class);
    bool unregister_class(const char* name);
    ozSysWindowMetrics metrics() const { return metrics_; }

    // A window of a registered class at (x, y) with the outer size; 0 on
    // failure (last_error tells why).
    ozSysHandle create(uint32_t ex_style, const char* class_name, const char* title, uint32_t style, int x, int y,
                       int width, int height, ozSysHandle parent, ozSysHandle instance);
    bool destroy(ozSysHandle window);
    bool is_window(ozSysHandle window) const;
    // Hides a window and shows it again at its place; false for no window.
    bool hide(ozSysHandle window);
    bool restore(ozSysHandle window);
    bool is_visible(ozSysHandle window) const;
    bool client_size(ozSysHandle window, int* width, int* height) const;
    bool outer_rect(ozSysHandle window, int* x, int* y, int* width, int* height) const;
    // Makes the window cover its display at the desktop's resolution (no
    // mode change), as a full-screen game window does. When the window
    // system refuses, the window gets its frame and caption around its
    // client size instead and the answer is false (last_error_text tells
    // why).
    bool full_screen(ozSysHandle window);
    bool is_full_screen(ozSysHandle window) const;
    // Where an input method shows its composition and candidates.
    void set_ime_position(ozSysHandle window, int x, int y);

    // Pumps once, then moves at most one message into `message`: the first
    // close or activation that waits, else the first message.
    bool peek(ozSysMessage* message);
    // Appends a message to the queue (any thread).
    void post(const ozSysMessage& message);
    size_t pending() const;
    // Whether a message of the kind waits in the queue.
    bool is_waiting(uint32_t message) const;
    // Calls the procedure of the window's class; the default procedure for
    // a window that does not exist.
    intptr_t dispatch(const ozSysMessage& message);
    // What a window does with a message its procedure leaves alone: nothing.
    static intptr_t default_procedure(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param);

    // Why the window system ends the game on its own (a window of the game
    // destroyed from outside, the display lost): one plain line, told on
    // stderr when it happened; null while nothing was lost.
    virtual const char* loss_reason() const { return nullptr; }

    // What the game writes when its display is lost in the middle of a call
    // of the window system's libraries that cannot be stepped out of (the X
    // server killed while the GL driver draws, on any thread): the saves of
    // its quit path, which neither draw nor call the window system; it
    // answers the exit status. The process then ends at once with it,
    // before the call could go on on the lost display. Null for none (the
    // process ends with 0).
    using LastSaves = int (*)();
    static void set_last_saves(LastSaves saves);
    // Runs the last saves, once for the process; their status (0 without).
    static int run_last_saves();

    int last_error() const { return last_error_; }
    // The text of the last error (UTF-8).
    std::string last_error_text() const;

    // Draws the loading text centred on a black client area in the grey
    // level (0 black .. 255 white) and shows it. Callable from any thread;
    // it takes the window's drawing from the device for the moment it
    // draws. False when there is no window or nothing could be drawn.
    bool draw_loading_text(ozSysHandle window, const char* text, uint8_t grey);

protected:
    struct Window {
        ozSysHandle handle = 0;
        std::string class_name;
        std::string title;
        uint32_t style = 0;
        uint32_t ex_style = 0;
        int x = 0, y = 0, width = 0, height = 0;  // outer
        int client_width = 0, client_height = 0;
        bool visible = false;
        bool full_screen = false;
    };
    explicit ozSysWindow(ozSysWindowMetrics metrics);

    // Backend steps.
    virtual bool native_create(Window& window) = 0;
    virtual void native_destroy(Window& window) = 0;
    virtual void native_show(Window& window, bool visible) = 0;
    virtual void native_ime(Window& window, int x, int y) {
        (void)window;
        (void)x;
        (void)y;
    }
    // Covers the display; the window's new outer rectangle (the client area
    // is all of it). False, with the error set, when refused.
    virtual bool native_full_screen(Window& window, int* x, int* y, int* width, int* height) {
        (void)window;
        (void)x;
        (void)y;
        (void)width;
        (void)height;
        set_error(oz_win_system);
        return false;
    }
    // Gives the window its frame and caption around its client size.
    virtual void native_frame(Window& window) { (void)window; }
    virtual void pump() = 0;
    virtual bool native_loading_text(ozSysHandle window, const char* text, uint8_t grey) = 0;

    void set_error(int code, std::string text = {});
    // The window behind a handle, or null. Hold lock_ while using it.
    Window* find(ozSysHandle window);
    const Window* find(ozSysHandle window) const;
    mutable std::recursive_mutex lock_;

private:
    ozSysWindowMetrics metrics_;
    std::map<std::string, ozSysWindowClass> classes_;
    std::map<ozSysHandle, Window> windows_;
    std::deque<ozSysMessage> queue_;
    ozSysHandle next_handle_ = 0x100;
    int last_error_ = oz_win_ok;
    std::string last_error_text_;
};

// Before another thread draws on the windows (the loading screen): the
// calling thread's drawing lets go of every window it keeps.
void oz_sys_hand_over_windows();
