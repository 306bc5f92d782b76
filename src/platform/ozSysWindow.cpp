// The backend-independent half of the window layer: classes, the window
// table and the message queue.
#include "platform/ozSysWindow.h"

#include <algorithm>
#include <atomic>

#include "platform/ozSysTrace.h"

// The SDL window system (sdl/ozSysWindowSdl.cpp).
ozSysWindow& oz_sdl_window_system();

namespace {
// Null stands for the SDL system, which current() then asks for at each call.
ozSysWindow* g_installed = nullptr;
}

// Sizes of zero or below leave early with the picture at the origin in its own size, so the
// divisions further down have positive divisors.
ozSysPictureFit oz_sys_fit_picture(int window_width, int window_height, int picture_width, int picture_height) {
    ozSysPictureFit fit;
    fit.picture_width = picture_width;
    fit.picture_height = picture_height;
    fit.width = picture_width;
    fit.height = picture_height;
    if (window_width <= 0 || window_height <= 0 || picture_width <= 0 || picture_height <= 0) return fit;
    // The side that meets the window first sets the scale; the other is
    // rounded to whole pixels.
    const int64_t across = int64_t(window_width) * picture_height;
    const int64_t down = int64_t(window_height) * picture_width;
    // Compares window_width / picture_width with window_height / picture_height, multiplied out so
    // that nothing is lost to division. A 640x480 picture in a 1920x1080 window gives 1920 * 480 =
    // 921600 against 1080 * 640 = 691200, so the height sets the scale: 1080 high, 1440 wide, at x
    // 240 and y 0.
    if (across <= down) {
        fit.width = window_width;
        // Doubling both sides and adding the divisor's half rounds to the nearest pixel. A 640x480
        // picture in a window 1001 wide has an exact height of 750.75; (480 * 1001 * 2 + 640) /
        // 1280 gives 751. The 64-bit products keep large sizes from overflowing an int.
        fit.height = int((int64_t(picture_height) * window_width * 2 + picture_width) / (2 * int64_t(picture_width)));
    } else {
        fit.height = window_height;
        fit.width = int((int64_t(picture_width) * window_height * 2 + picture_height) / (2 * int64_t(picture_height)));
    }
    // The fitted side is at most the window's, so the bars are not negative. When an odd number of
    // pixels is left over, the extra one falls to the right or the bottom.
    fit.x = (window_width - fit.width) / 2;
    fit.y = (window_height - fit.height) / 2;
    return fit;
}

// With a 640 wide picture shown 1440 wide, 9 window pixels are 9 * 640 / 1440 = 4 picture pixels.
double ozSysPictureFit::picture_dx(double window_dx) const {
    return width > 0 ? window_dx * picture_width / width : window_dx;
}
// A very flat picture can round to no height: 10000x1 in a window 100 wide gives (200 + 10000) /
// 20000 = 0. The distance is then passed on unscaled instead of being divided by zero.
double ozSysPictureFit::picture_dy(double window_dy) const {
    return height > 0 ? window_dy * picture_height / height : window_dy;
}
// The bar is taken off before scaling, so a point on the left bar comes out negative: with x 240
// and a scale of 640 to 1440, window x 240 is picture x 0 and window x 0 is about -106.7.
double ozSysPictureFit::picture_x(double window_x) const { return picture_dx(window_x - x); }
double ozSysPictureFit::picture_y(double window_y) const { return picture_dy(window_y - y); }
// The inverse of picture_x, scaling first and adding the bar after: picture x 320 of 640, shown
// 1440 wide from x 240, lands on 240 + 720 = 960.
double ozSysPictureFit::window_x(double picture) const {
    return picture_width > 0 ? x + picture * width / picture_width : x + picture;
}
double ozSysPictureFit::window_y(double picture) const {
    return picture_height > 0 ? y + picture * height / picture_height : y + picture;
}

namespace {
// Atomic because the saves may be run on another thread than the one that set them.
std::atomic<ozSysWindow::LastSaves> g_last_saves{nullptr};
}  // namespace

void ozSysWindow::set_last_saves(LastSaves saves) { g_last_saves.store(saves); }

int ozSysWindow::run_last_saves() {
    // Taking the function and clearing it is one step, so of two threads arriving together only
    // one runs the saves, and a call from within the saves finds none and answers 0.
    const LastSaves saves = g_last_saves.exchange(nullptr);
    return saves ? saves() : 0;
}

ozSysWindow& ozSysWindow::current() { return g_installed ? *g_installed : oz_sdl_window_system(); }

void ozSysWindow::install(ozSysWindow* system) { g_installed = system; }

ozSysWindow::ozSysWindow(ozSysWindowMetrics metrics) : metrics_(metrics) {}

ozSysWindow::~ozSysWindow() = default;

// Leaving the text out clears what an earlier failure left, so a code is not paired with another
// failure's words.
void ozSysWindow::set_error(int code, std::string text) {
    last_error_ = code;
    last_error_text_ = std::move(text);
}

std::string ozSysWindow::last_error_text() const {
    switch (last_error_) {
    case oz_win_ok: return "";
    case oz_win_bad_argument: return "引数が不正です";
    case oz_win_class_exists: return "同じ名前のウィンドウクラスが登録済みです";
    case oz_win_no_class: return "ウィンドウクラスが登録されていません";
    case oz_win_no_window: return "ウィンドウがありません";
    // Only codes without a fixed message above, such as oz_win_system, show the text given to
    // set_error; a general message stands in when that text is empty.
    default: return last_error_text_.empty() ? "ウィンドウシステムのエラーです" : last_error_text_;
    }
}

bool ozSysWindow::register_class(const ozSysWindowClass& window_class) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!window_class.name || !*window_class.name || !window_class.procedure) {
        set_error(oz_win_bad_argument);
        return false;
    }
    if (classes_.count(window_class.name)) {
        set_error(oz_win_class_exists);
        return false;
    }
    ozSysWindowClass kept = window_class;
    auto it = classes_.emplace(window_class.name, kept).first;
    // The kept class must not point at the caller's string, which may go away after the call. It
    // points at the map's own key instead, which stays in place until the class is unregistered.
    it->second.name = it->first.c_str();
    set_error(oz_win_ok);
    return true;
}

bool ozSysWindow::unregister_class(const char* name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Windows of the class stay in the table; dispatch no longer finds a procedure for them and
    // falls back to the default one.
    if (!name || !classes_.erase(name)) {
        set_error(oz_win_no_class);
        return false;
    }
    return true;
}

ozSysHandle ozSysWindow::create(uint32_t ex_style, const char* class_name, const char* title, uint32_t style, int x,
                                int y, int width, int height, ozSysHandle parent, ozSysHandle instance) {
    (void)parent;
    (void)instance;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!class_name || !classes_.count(class_name)) {
        set_error(oz_win_no_class);
        return 0;
    }
    Window window;
    window.class_name = class_name;
    window.title = title ? title : "";
    window.style = style;
    window.ex_style = ex_style;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.client_width = width;
    window.client_height = height;
    // The size asked for is the outer one. With a frame 4 wide and 4 high and a caption of 20, an
    // outer 648x508 leaves a client area of 640x480; a topmost window has no decoration, so its
    // client area is the whole of it.
    if (!(ex_style & oz_wsx_topmost)) {
        window.client_width -= 2 * metrics_.frame_width;
        window.client_height -= metrics_.caption_height + 2 * metrics_.frame_height;
    }
    // Tested after the decoration is taken off, so an outer size that holds nothing but frame and
    // caption is refused before the backend is asked.
    if (window.client_width <= 0 || window.client_height <= 0) {
        set_error(oz_win_bad_argument);
        return 0;
    }
    window.visible = (style & oz_ws_visible) != 0;
    // Set before the backend step, which can therefore use the handle. A refused window uses its
    // number up too, and as the count starts above 0, 0 is free to mean failure.
    window.handle = next_handle_++;
    if (!native_create(window)) {
        if (last_error_ == oz_win_ok) set_error(oz_win_system);
        return 0;
    }
    oz_sys_trace("window_create %s %d %d %dx%d client %dx%d %s", window.title.c_str(), x, y, width, height,
                 window.client_width, window.client_height, (ex_style & oz_wsx_topmost) ? "topmost" : "framed");
    // Entered only once the backend has agreed, so a refused window cannot be found by handle. The
    // record is copied after native_create and so includes what the backend changed in it.
    windows_.emplace(window.handle, window);
    set_error(oz_win_ok);
    return window.handle;
}

bool ozSysWindow::destroy(ozSysHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Window* window = find(handle);
    if (!window) {
        set_error(oz_win_no_window);
        return false;
    }
    // The backend step comes first because erasing ends the record it is handed. Messages still
    // queued for the window remain, and dispatch gives them to the default procedure.
    native_destroy(*window);
    windows_.erase(handle);
    return true;
}

ozSysWindow::Window* ozSysWindow::find(ozSysHandle handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

const ozSysWindow::Window* ozSysWindow::find(ozSysHandle handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

bool ozSysWindow::is_window(ozSysHandle handle) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return find(handle) != nullptr;
}

bool ozSysWindow::hide(ozSysHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Window* window = find(handle);
    if (!window) return false;
    window->visible = false;
    native_show(*window, false);
    return true;
}

bool ozSysWindow::restore(ozSysHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Window* window = find(handle);
    if (!window) return false;
    window->visible = true;
    native_show(*window, true);
    return true;
}

bool ozSysWindow::is_visible(ozSysHandle handle) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const Window* window = find(handle);
    return window && window->visible;
}

bool ozSysWindow::client_size(ozSysHandle handle, int* width, int* height) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const Window* window = find(handle);
    if (!window) return false;
    // Either pointer may be null when that side is not wanted; for an unknown window nothing is
    // written.
    if (width) *width = window->client_width;
    if (height) *height = window->client_height;
    return true;
}

bool ozSysWindow::outer_rect(ozSysHandle handle, int* x, int* y, int* width, int* height) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const Window* window = find(handle);
    if (!window) return false;
    if (x) *x = window->x;
    if (y) *y = window->y;
    if (width) *width = window->width;
    if (height) *height = window->height;
    return true;
}

bool ozSysWindow::full_screen(ozSysHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Window* window = find(handle);
    if (!window) {
        set_error(oz_win_no_window);
        return false;
    }
    if (window->full_screen) return true;
    int x = 0, y = 0, width = 0, height = 0;
    // The new rectangle goes into locals, so a refusal leaves the window's record as it was. A
    // backend that agrees but reports an empty rectangle counts as refusing.
    if (native_full_screen(*window, &x, &y, &width, &height) && width > 0 && height > 0) {
        window->full_screen = true;
        window->x = x;
        window->y = y;
        window->width = window->client_width = width;
        window->height = window->client_height = height;
        oz_sys_trace("window_full_screen %s %d %d %dx%d", window->title.c_str(), x, y, width, height);
        set_error(oz_win_ok);
        return true;
    }
    if (last_error_ == oz_win_ok) set_error(oz_win_system);
    // Refused: a framed window that still shows the whole picture.
    window->ex_style &= ~oz_wsx_topmost;
    // The client size is kept and the outer size grows around it, the reverse of the sum in
    // create: a 640x480 client with a frame of 4 by 4 and a caption of 20 becomes 648x508 outside.
    // The record is brought up to date before native_frame, which is handed it.
    window->width = window->client_width + 2 * metrics_.frame_width;
    window->height = window->client_height + metrics_.caption_height + 2 * metrics_.frame_height;
    native_frame(*window);
    oz_sys_trace("window_full_screen %s refused: %s; framed %dx%d client %dx%d", window->title.c_str(),
                 last_error_text().c_str(), window->width, window->height, window->client_width,
                 window->client_height);
    return false;
}

bool ozSysWindow::is_full_screen(ozSysHandle handle) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const Window* window = find(handle);
    return window && window->full_screen;
}

void ozSysWindow::set_ime_position(ozSysHandle handle, int x, int y) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Window* window = find(handle)) native_ime(*window, x, y);
}

bool ozSysWindow::peek(ozSysMessage* message) {
    // Pumped before the lock is taken, so this call does not keep other threads from posting while
    // the platform's events are handled.
    pump();
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (queue_.empty()) return false;
    // A close and a change of activation are taken before typed text that
    // waits, as a window system hands its own messages to a program before
    // its input: a key held down while the loop is slow piles up its
    // repeats one frame each, and a close behind them would wait for all of
    // them (as would the input layer's letting go of the devices a lost
    // focus took away).
    auto next = std::find_if(queue_.begin(), queue_.end(), [](const ozSysMessage& waiting) {
        return waiting.message == oz_msg_close || waiting.message == oz_msg_activate;
    });
    // With text, text, close waiting, the close is taken first and the two texts follow in their
    // order. Several closes and activations keep their order among themselves.
    if (next == queue_.end()) next = queue_.begin();
    // A null message still takes the entry off the queue.
    if (message) *message = *next;
    queue_.erase(next);
    return true;
}

void ozSysWindow::post(const ozSysMessage& message) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    queue_.push_back(message);
}

size_t ozSysWindow::pending() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return queue_.size();
}

bool ozSysWindow::is_waiting(uint32_t message) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return std::any_of(queue_.begin(), queue_.end(), [message](const ozSysMessage& m) { return m.message == message; });
}

intptr_t ozSysWindow::dispatch(const ozSysMessage& message) {
    ozSysWindowProc procedure = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        // The class is looked up when the message is dispatched, not when it was posted, so a
        // window destroyed or a class unregistered in between ends in the default procedure.
        if (const Window* window = find(message.window)) {
            auto it = classes_.find(window->class_name);
            if (it != classes_.end()) procedure = it->second.procedure;
        }
    }
    // The procedure runs unlocked: it may create, destroy or post.
    if (!procedure) return default_procedure(message.window, message.message, message.word, message.param);
    return procedure(message.window, message.message, message.word, message.param);
}

intptr_t ozSysWindow::default_procedure(ozSysHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool ozSysWindow::draw_loading_text(ozSysHandle window, const char* text, uint8_t grey) {
    if (!is_window(window)) return false;
    // Called without lock_ held by this method. A null text is drawn as an empty one, and a failed
    // drawing is still traced, marked as not drawn; an unknown window leaves no trace line.
    const bool drawn = native_loading_text(window, text ? text : "", grey);
    oz_sys_trace("loading_draw %u %s%s", unsigned(grey), text ? text : "", drawn ? "" : " (not drawn)");
    return drawn;
}
