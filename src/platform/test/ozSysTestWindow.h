// A window system for tests: windows without pixels on a display of a
// chosen size, a queue the test posts into, chosen failures of class
// registration, window creation and full screen, and a record of the
// loading texts drawn. Installed for its life.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ozSysWindow.h"

class ozSysTestWindow : public ozSysWindow {
public:
    struct LoadingDraw {
        ozSysHandle window;
        std::string text;
        uint8_t grey;
    };

    ozSysTestWindow() : ozSysWindow({3, 22, 3}) { ozSysWindow::install(this); }
    ~ozSysTestWindow() override { ozSysWindow::install(nullptr); }

    // The next create fails (as the platform refusing a window).
    bool fail_create = false;
    // The display full-screen windows cover; with refuse_full_screen the
    // window system refuses them (as a window manager may).
    int display_width = 1024;
    int display_height = 768;
    bool refuse_full_screen = false;
    // Windows given their frame after a refusal.
    int framed = 0;
    // The reason a loss from outside would give (see loss_reason).
    const char* lost = nullptr;
    // Called at every pump, e.g. to post messages of a frame.
    std::function<void(ozSysTestWindow&)> on_pump;
    int pumps = 0;
    std::vector<LoadingDraw> loading_draws;

    const char* loss_reason() const override { return lost; }

protected:
    bool native_create(Window&) override {
        if (fail_create) {
            fail_create = false;
            set_error(oz_win_system, "ウィンドウを作れませんでした");
            return false;
        }
        return true;
    }
    bool native_full_screen(Window&, int* x, int* y, int* width, int* height) override {
        if (refuse_full_screen) {
            set_error(oz_win_system, "全画面表示は許されていません");
            return false;
        }
        *x = 0;
        *y = 0;
        *width = display_width;
        *height = display_height;
        return true;
    }
    void native_frame(Window&) override { ++framed; }
    void native_destroy(Window&) override {}
    void native_show(Window&, bool) override {}
    void pump() override {
        ++pumps;
        if (on_pump) on_pump(*this);
    }
    bool native_loading_text(ozSysHandle window, const char* text, uint8_t grey) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        loading_draws.push_back({window, text, grey});
        return true;
    }
};
