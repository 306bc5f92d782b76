// A menu on the doubles: the recording device, the test window system, the
// scripted input devices, a scratch data directory with a 16 x 16 font,
// and the global menu and panel put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "graphics/ozDraw.h"
#include "input/ozInput.h"
#include "platform/ozSysDevice.h"
#include "platform/test/ozSysInputScripted.h"
#include "platform/test/ozSysRecorder.h"
#include "platform/test/ozSysTestWindow.h"
#include "shell/ozFunc.h"
#include "shell/ozGameInput.h"
#include "shell/ozMenu.h"
#include "support/ozTestSupport.h"

// The sample data set's public folder, and the text of one of its files.
inline std::filesystem::path shipped_data() {
    return std::filesystem::path(OZ_TEST_DATA) / ".." / ".." / "data" / "public";
}
inline std::string sample(const std::string& name) {
    std::ifstream in(shipped_data() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline intptr_t menu_test_window_proc(ozSysHandle window, uint32_t message, uintptr_t word, intptr_t param) {
    return ozSysWindow::default_procedure(window, message, word, param);
}

// The head of a menu file: the test font, a frame and an arrow.
inline const char kMenuHead[] =
    "stencil_filename: font.txt\n"
    "texture:\t@window\t64\twindow.png\n"
    "texture:\t@arrow\t32\tarrow.png\n";

struct MenuWorld : ::testing::Test {
    ozTestDirectory dir;
    ozTestDialog dialog;
    ozTestLog log;
    ozSysRecorder recorder;
    ozSysTestWindow windows;
    ozSysScriptedInstall devices;
    std::unique_ptr<ozDraw> draw;
    char buffer[oz_buffer_size] = {};
    // The argument the last click copied out.
    std::string clicked;

    void SetUp() override {
        g_failure = oz_ok;
        g_over().clear();
        g_controll.draw_width = 800;
        g_controll.draw_height = 600;
        g_controll.draw_near = 1.0f;
        g_controll.draw_far = 1001.0f;
        g_controll.difficulty = oz_rookie;
        g_controll.resume();
        dir.write("data/private/.keep", "");
        dir.write("data/public/font.txt",
                  "stencil:\t@text 256\t16 16 \t3\t@bright font.png\n\t@alpha\t32\t1\n\t@numeric\t16\t1\n"
                  "\t@space\t0\t1\n");
        for (const char* image : {"font.png", "window.png", "arrow.png", "hex.png"}) write_image(image);
        dir.write("data/public/input.txt", "");
        draw = std::make_unique<ozDraw>(1, 0, menu_test_window_proc);
        ozHandle file("", "input.txt", "r");
        input_create(file);
    }
    void TearDown() override {
        g_menu.release();
        input_delete();
        g_func.reset();
        draw.reset();
        g_canvas.release();
        g_over().clear();
        g_controll.restore_settings();
        g_controll.resume();
        g_controll.difficulty = oz_rookie;
        g_controll.radar_cell = nullptr;
        g_flag_develop.set_all(0);
        g_failure = oz_ok;
    }

    void write_image(const std::string& name) {
        dir.write("data/public/" + name, "");
        std::vector<uint32_t> pixels(64 * 64, 0xffffffffu);
        const std::string path = dir.path() + "/data/public/" + name;
        ASSERT_TRUE(oz_sys_write_png(path.c_str(), 64, 64, pixels.data()));
    }

    // The menu file (head and cells) loaded into the global menu and set
    // up; the answer of the load.
    ozResult load(const std::string& cells, const char* select = nullptr) {
        dir.write("data/public/menu.txt", std::string(kMenuHead) + cells);
        ozHandle file("", "menu.txt", "r");
        const ozResult r = g_menu.load("", file, select);
        if (r == oz_ok) {
            EXPECT_EQ(oz_ok, g_menu.setup());
        }
        return r;
    }
    ozInput* input() const { return g_registry.input.get(); }
    ozMenu& menu() { return g_menu.main_menu(); }
    ozMenuCell& cell(int32_t i) { return *menu().cells.at(i); }
    ozMenuCell* named(const char* name) {
        for (int32_t i = 0; i < menu().cells.count(); ++i)
            if (cell(i).name_text() == std::string(name)) return &cell(i);
        return nullptr;
    }
    std::string shown(const ozMenuCell& c) {
        char text[oz_buffer_size];
        c.shown_text(text, sizeof text);
        return text;
    }
    // One frame of the menu: the input read, the cursor tracked, the input
    // taken. The answer of the menu input.
    int32_t frame() {
        input_exec(input());
        g_menu.track_cursor();
        return g_menu.on_input(buffer, sizeof buffer);
    }
    // Moves the cursor to a point, then clicks there (a frame with the
    // button, a frame without); the answer of the click's frame.
    int32_t click_at(float x, float y) {
        input()->set_pseudo(int32_t(x), int32_t(y), 0);
        frame();
        devices->mouse_button(0, true);
        const int32_t answer = frame();
        clicked = buffer;
        devices->mouse_button(0, false);
        frame();
        return answer;
    }
    // Clicks the middle of a shown cell.
    int32_t click(const ozMenuCell& c) {
        return click_at((c.hit_area.p0.x + c.hit_area.p1.x) * 0.5f, (c.hit_area.p0.y + c.hit_area.p1.y) * 0.5f);
    }
    int32_t click(const char* name) {
        ozMenuCell* c = named(name);
        EXPECT_NE(nullptr, c) << name;
        return c ? click(*c) : -1;
    }
    // The names of the shown cells, in order.
    std::vector<std::string> shown_names() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < menu().cells.count(); ++i)
            if (!cell(i).is_hidden()) names.push_back(cell(i).name_text());
        return names;
    }
    bool boxed_or_logged(const std::string& text) { return log.has(text); }

    // The shipped menu and its stencils in the scratch data folder, with a
    // select file that has the first three campaign missions completed, so
    // that all four are open.
    void copy_shipped_menu() {
        namespace fs = std::filesystem;
        for (const char* folder : {"menu", "stencil"})
            fs::copy(shipped_data() / folder, fs::path(dir.path()) / "data" / "public" / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        dir.write("select.txt",
                  "engage_time:\t%%%INTERCEPT_????????\t90000 0 0 0 0\n"
                  "engage_time:\t%%%STRIKE_????????\t90000 0 0 0 0\n"
                  "engage_time:\t%%%MESA_BASE_????????\t90000 0 0 0 0\n");
    }
    // The copied shipped menu loaded afresh, set up and entered, then the
    // labels of the path clicked in turn; false when it would not load.
    bool open_shipped_menu(const std::vector<const char*>& path) {
        g_menu.release();
        ozHandle file("", "menu\\menu.txt", "r");
        if (g_menu.load("", file, "select.txt") != oz_ok || g_menu.setup() != oz_ok || g_menu.enter() != oz_ok) {
            ADD_FAILURE() << "the shipped menu did not load";
            return false;
        }
        for (const char* name : path) click(name);
        return true;
    }
};
