// A drawing fixture: the recording device, the test window system, recorded
// boxes, a log, and the globals put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "platform/test/ozSysRecorder.h"
#include "platform/test/ozSysTestWindow.h"
#include "support/ozTestSupport.h"

// Gives the graphics tests a recording device and a test window system in place of real ones, with
// the shared globals set to fixed values before and after a test. The draw object is not made by
// SetUp: a test calls make() when it needs a device, and TearDown destroys it before the canvas is
// released.
inline intptr_t test_window_proc(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    return ozSysWindow::default_procedure(window, message, word, param);
}

struct DrawFixture : ::testing::Test {
    ozSysRecorder recorder;
    ozSysTestWindow windows;
    ozTestDialog dialog;
    ozTestLog log;
    std::unique_ptr<ozDraw> draw;

    void SetUp() override { reset_globals(); }
    void TearDown() override {
        draw.reset();
        g_canvas.release();
        reset_globals();
    }
    // Runs on both sides of a test, so neither an earlier suite's settings nor this test's changes
    // carry over.
    static void reset_globals() {
        g_failure = oz_ok;
        g_over().clear();
        g_controll.set_minimised(0);
        g_controll.draw_width = 640;
        g_controll.draw_height = 480;
        g_controll.window_x = 0;
        g_controll.window_y = 0;
        g_controll.draw_near = 1.0f;
        g_controll.draw_far = 1001.0f;
        g_controll.draw_angle = 2.0f;
        g_controll.draw_scale = 1.0f;
        g_controll.eye = ozXyz(0, 0, -10);
        g_controll.gaze = ozXyz(0, 0, 0);
        g_controll.upper = ozXyz(0, 1, 0);
        set_bound_texture(nullptr);
    }
    // The draw object, its window and device made; the log cleared.
    void make(bool develop = true) {
        // Local to make(), so the mode object lives only while the draw object is being built.
        ozTestDevelop mode(develop);
        draw = std::make_unique<ozDraw>(1, 0, test_window_proc);
        // Drops the calls made during creation, so tests count only their own.
        recorder.clear_log();
    }
    bool boxed(const std::string& text) const {
        for (const auto& box : dialog.boxes)
            if (box.text.find(text) != std::string::npos) return true;
        return false;
    }
};
