// The message box of the real backend as the player answers it: SDL events
// at its window, pushed into the queue as the window shows (so they carry
// its id), on SDL's dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ozSysDialog.h"
#include "platform/sdl/ozSdlBoxPicture.h"
#include "ozSdlTestEvents.h"

namespace {

using MakeEvent = std::function<SDL_Event(Uint32 box)>;

// Pushed at the box's window once it shows: the events of a case, then a
// motion the box passes over and a request to quit, which ends a box not
// answered yet, unanswered, and is given back to the queue.
struct Script {
    std::vector<MakeEvent> events;
    Uint32 box = 0;
};

int SDLCALL push_at_shown(void* data, SDL_Event* event) {
    auto* script = static_cast<Script*>(data);
    if (script->box || event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SHOWN) return 0;
    script->box = event->window.windowID;
    for (const MakeEvent& make : script->events) {
        SDL_Event pushed = make(script->box);
        SDL_PushEvent(&pushed);
    }
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = script->box;
    SDL_PushEvent(&motion);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

MakeEvent button(Uint32 type, Uint8 which, int x, int y) {
    return [=](Uint32 box) { return sdl_button_event(box, type, which, x, y); };
}

MakeEvent key(SDL_Keycode sym, Uint32 window_offset = 0) {
    return [=](Uint32 box) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = box + window_offset;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        return event;
    };
}

MakeEvent closed() {
    return [](Uint32 box) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = box;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        return event;
    };
}

// The events of a test as text; window events other than a close, which
// SDL makes itself, are left out.
std::string describe(const SDL_Event& event, Uint32 box) {
    const auto at = [box](Uint32 window) { return window == box ? std::string() : std::string("other "); };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return at(event.button.windowID) + (event.button.button == SDL_BUTTON_LEFT ? "" : "right ") +
                   (event.type == SDL_MOUSEBUTTONDOWN ? "down " : "up ") + std::to_string(event.button.x) + "," +
                   std::to_string(event.button.y);
        case SDL_KEYDOWN: return at(event.key.windowID) + "key " + SDL_GetKeyName(event.key.keysym.sym);
        case SDL_MOUSEMOTION: return at(event.motion.windowID) + "motion";
        case SDL_QUIT: return "quit";
        case SDL_WINDOWEVENT:
            return event.window.event == SDL_WINDOWEVENT_CLOSE ? at(event.window.windowID) + "close" : "";
        default: return "";
    }
}

// A click counts only when the left button is pressed and let go over OK;
// Enter, Space and Escape answer, and closing the window. A box the quit
// ended was not answered: it tells its text on stderr, once. What the box
// does not take (what came after its answer, the events of other windows,
// the request to quit) is still in the queue after it.
TEST(SysDialogSdl, TheBoxAnswersAClickPressedAndLetGoOnOkAndItsKeys) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const char* text = "データファイル(game.txt)を開けませんでした";
    ozBoxFont font;
    font.load_system(oz_utf8_decode(text) + U"OK");
    const ozBoxRect ok = oz_box_picture(text, true, font).button;
    const int ok_x = ok.x + ok.width / 2, ok_y = ok.y + ok.height / 2;
    const int beside_x = ok.x - 20, beside_y = ok.y - 10;  // on the box, not on OK

    const struct Case {
        const char* what;
        std::vector<MakeEvent> events;
        int answer;  // the event that answers the box; -1 for none
    } cases[] = {
        {"a click on OK",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, ok_x, ok_y), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, ok_x, ok_y)},
         1},
        {"pressed beside OK and let go over it, then a click on OK",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, beside_x, beside_y),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, ok_x, ok_y),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, ok_x, ok_y + 2),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, ok_x + 2, ok_y)},
         3},
        {"pressed on OK and let go beside it",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, ok_x, ok_y),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, beside_x, beside_y)},
         -1},
        {"let go over OK without a press (the click that made the box)",
         {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, ok_x, ok_y)},
         -1},
        {"the right button on OK",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, ok_x, ok_y),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, ok_x, ok_y)},
         -1},
        {"Enter", {key(SDLK_RETURN), key(SDLK_a)}, 0},
        {"the keypad's Enter", {key(SDLK_KP_ENTER)}, 0},
        {"Space", {key(SDLK_SPACE)}, 0},
        {"Escape", {key(SDLK_ESCAPE)}, 0},
        {"another key, and Enter at another window", {key(SDLK_a), key(SDLK_RETURN, 1000)}, -1},
        {"the window closed", {closed(), key(SDLK_RETURN)}, 0},
    };
    for (const Case& c : cases) {
        Script script{c.events};
        SDL_AddEventWatch(push_at_shown, &script);
        testing::internal::CaptureStderr();
        const bool told = oz_sdl_message_box("Brenvolta", text, true);
        const std::string on_stderr = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(told) << c.what << ": " << SDL_GetError();
        EXPECT_EQ(c.answer >= 0 ? "" : std::string("MessageBox[Brenvolta]: ") + text + "\n", on_stderr) << c.what;
        SDL_DelEventWatch(push_at_shown, &script);
        ASSERT_NE(0u, script.box) << c.what;

        std::vector<std::string> expected, left;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const std::string event = describe(c.events[i](script.box), script.box);
            if (c.answer >= 0 ? int(i) > c.answer : event.rfind("other ", 0) == 0) expected.push_back(event);
        }
        if (c.answer >= 0) expected.push_back("motion");
        expected.push_back("quit");
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            if (const std::string seen = describe(event, script.box); !seen.empty()) left.push_back(seen);
        EXPECT_EQ(expected, left) << c.what;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Under a video driver that shows nothing no person can answer a box, with
// a display named or not: the boxes go to stderr. A driver that shows a
// window leaves that to the display.
TEST(SysDialog, NoPersonAnswersUnderADriverThatShowsNothing) {
    const char* const names[] = {"SDL_VIDEODRIVER", "OZ_MSGBOX", "CI", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* name : names)
        if (const char* value = std::getenv(name)) kept.emplace_back(name, value);
    for (const char* name : names) unsetenv(name);
    setenv("DISPLAY", ":0", 1);
    const struct {
        const char* driver;
        bool unattended;
    } cases[] = {{"offscreen", true}, {"dummy", true}, {"x11", false}, {"wayland", false}};
    for (const auto& c : cases) {
        setenv("SDL_VIDEODRIVER", c.driver, 1);
        EXPECT_EQ(c.unattended, ozSysDialog::unattended()) << c.driver;
    }
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
