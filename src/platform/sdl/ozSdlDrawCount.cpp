/*
 * Splits a frame into runs of draws that share a label, measures each one and writes their sums as
 * one line of text. A change of label closes the open run and starts the next, each with its own
 * occlusion query and clock readings. The frame's end closes the last run and starts the clocks
 * for the present step. Once the picture is shown, the query results are read, runs with equal
 * labels are merged and the run list is emptied for the next frame.
 */
#include "platform/sdl/ozSdlDrawCount.h"

#include "platform/ozSysClock.h"

#include <cstdlib>
#include <map>

std::unique_ptr<ozGlDrawCounter> ozGlDrawCounter::from_environment(const ozGl& gl) {
    const char* name = std::getenv("OZ_DRAW_COUNT");
    // Checked before the file is opened, so a driver without queries leaves no empty file behind.
    if (!name || !*name || !gl.has_queries) return nullptr;
    std::FILE* file = std::fopen(name, "a");
    if (!file) return nullptr;
    return std::unique_ptr<ozGlDrawCounter>(new ozGlDrawCounter(gl, file));
}

ozGlDrawCounter::~ozGlDrawCounter() {
    if (!queries_.empty()) gl_.DeleteQueries(GLsizei(queries_.size()), queries_.data());
    std::fclose(file_);
}

double ozGlDrawCounter::now_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ozGlDrawCounter::close_run() {
    if (current_ < 0) return;
    gl_.EndQuery(GL_SAMPLES_PASSED);
    // GL calls may return before the work is done; without this wait the clocks would time little
    // more than the submission.
    gl_.Finish();
    runs_[size_t(current_)].ms += now_ms() - started_;
    runs_[size_t(current_)].cpu += oz_sys_cpu_ms() - cpu_started_;
    current_ = -1;
}

void ozGlDrawCounter::step(const std::string& label) {
    if (current_ >= 0 && runs_[size_t(current_)].label == label) return;
    // Must come before BeginQuery below: GL allows only one active samples query at a time.
    close_run();
    if (runs_.empty()) gl_.Finish();  // what came before the frame is not its first step's
    // Run i uses query i. The queries outlive the frame, so new ones are made only when a frame
    // has more runs than any before it.
    if (queries_.size() <= runs_.size()) {
        GLuint query = 0;
        gl_.GenQueries(1, &query);
        queries_.push_back(query);
    }
    Run run;
    run.label = label;
    run.query = queries_[runs_.size()];
    runs_.push_back(run);
    current_ = int(runs_.size()) - 1;
    started_ = now_ms();
    cpu_started_ = oz_sys_cpu_ms();
    gl_.BeginQuery(GL_SAMPLES_PASSED, run.query);
}

void ozGlDrawCounter::end_drawing() {
    close_run();
    gl_.Finish();
    present_from_ = now_ms();
    present_cpu_from_ = oz_sys_cpu_ms();
}

void ozGlDrawCounter::presented(uint32_t frame, uint64_t pixels) {
    gl_.Finish();
    const double present_ms = now_ms() - present_from_;
    const double present_cpu = oz_sys_cpu_ms() - present_cpu_from_;
    // Runs of one step add up, in the order the steps first came.
    std::vector<Run> steps;
    std::map<std::string, size_t> index;
    for (Run& run : runs_) {
        GLuint samples = 0;
        // Waits for the result if it is not ready yet.
        gl_.GetQueryObjectuiv(run.query, GL_QUERY_RESULT, &samples);
        auto found = index.find(run.label);
        if (found == index.end()) {
            index[run.label] = steps.size();
            steps.push_back(run);
            // The copy brought the query's GL name along, which would otherwise be added to the
            // samples.
            steps.back().query = 0;
            found = index.find(run.label);
        } else {
            Run& s = steps[found->second];
            s.draws += run.draws;
            s.vertices += run.vertices;
            s.ms += run.ms;
            s.cpu += run.cpu;
        }
        // The query slot carries the samples from here on.
        steps[found->second].query += samples;
    }
    std::fprintf(file_, "frame %u", unsigned(frame));
    // With 100 pixels, runs a, b, a of 100, 50 and 200 samples print a at 3.000 and b at 0.500.
    for (const Run& s : steps)
        std::fprintf(file_, " %s %u %llu %.3f %.3f %.3f", s.label.c_str(), unsigned(s.draws),
                     static_cast<unsigned long long>(s.vertices), pixels ? double(s.query) / double(pixels) : 0.0,
                     s.ms, s.cpu);
    std::fprintf(file_, " present 0 0 0 %.3f %.3f\n", present_ms, present_cpu);
    std::fflush(file_);
    runs_.clear();
    current_ = -1;
}
