// The draw counter of the OpenGL device (platform-internal), off unless
// OZ_DRAW_COUNT names a file: each presented frame appends one line there,
//   frame <n> <step> <draws> <vertices> <screenfuls> <ms> <cpu ms> ...
// where a step is a run of draws of one kind (the bound texture's file stem,
// "-" with none; "2d:" before it for screen vertices, "*" after it when
// blended) and "clear" and "present" are steps of their own. Screenfuls are
// the pixels that passed the depth test over the picture's pixels; the time
// is taken with the drawing finished at both ends of the step, so the frame
// runs slower while counting and each step's time holds its own drawing.
// The processor time is that of all the process's threads in the step (the
// driver's drawing threads with the game's), steadier than the wall clock
// on a loaded machine.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/ozSdlGl.h"

class ozGlDrawCounter {
public:
    // Null when OZ_DRAW_COUNT is unset or empty, or its file cannot be opened,
    // or the driver has no occlusion queries.
    static std::unique_ptr<ozGlDrawCounter> from_environment(const ozGl& gl);
    ~ozGlDrawCounter();
    ozGlDrawCounter(const ozGlDrawCounter&) = delete;
    ozGlDrawCounter& operator=(const ozGlDrawCounter&) = delete;

    // The next draws or clear belong to this step (a new run when it differs
    // from the current one).
    void step(const std::string& label);
    // A draw of the current step.
    void draw(uint32_t vertices) {
        if (current_ >= 0) {
            runs_[size_t(current_)].draws += 1;
            runs_[size_t(current_)].vertices += vertices;
        }
    }
    // Ends the frame's last step, before the picture is shown.
    void end_drawing();
    // The picture of `pixels` pixels was shown: the frame's line is written.
    void presented(uint32_t frame, uint64_t pixels);

private:
    explicit ozGlDrawCounter(const ozGl& gl, std::FILE* file) : gl_(gl), file_(file) {}
    void close_run();
    double now_ms() const;

    struct Run {
        std::string label;
        uint32_t draws = 0;
        uint64_t vertices = 0;
        double ms = 0.0;
        double cpu = 0.0;
        GLuint query = 0;
    };
    const ozGl& gl_;
    std::FILE* file_;
    std::vector<Run> runs_;
    std::vector<GLuint> queries_;
    int current_ = -1;
    double started_ = 0.0;
    double present_from_ = 0.0;
    double cpu_started_ = 0.0;
    double present_cpu_from_ = 0.0;
};
