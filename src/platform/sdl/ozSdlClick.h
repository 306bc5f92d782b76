// A click on the layer's own windows (platform-internal, no SDL): the left
// button counts only when it is let go over the same target it was pressed
// on. A press that went elsewhere and a release whose press the window
// never saw (the click that opened it) count for nothing.
#pragma once

class ozSdlClick {
public:
    // No target: where a window has nothing under the pointer, and what a
    // release answers when it makes no click.
    static constexpr int none = -100;

    // The left button went down over `target`.
    void press(int target) { pressed_ = target; }
    // The left button came up over `target`: the target clicked, or none.
    int release(int target) {
        const int pressed = pressed_;
        pressed_ = none;
        return pressed == target ? target : none;
    }
    // The press is another's (a click taken for something else).
    void forget() { pressed_ = none; }

private:
    int pressed_ = none;
};
