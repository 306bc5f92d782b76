// The frame's own cost: the real game, headless on a copy of the sample
// data at 1024 x 768, sits in its main menu, then opens MISSIONS, chooses
// TRAINING, confirms it and flies the training mission, for a fixed number
// of frames. Every frame of the game loop is timed from one message peek to
// the next; the virtual clock (OZ_CLOCK=virtual) makes the pacing sleep
// take no time, so a frame's time is the game's own work: input, the
// mission's passes, drawing and presenting. Beside it, in the same process,
// an empty loop that only clears a window of the same size and swaps it.
// Each is timed twice: as the game plays (a driver may put drawing off, and
// the offscreen driver never draws a picture nobody reads), and with every
// present waiting until the picture is drawn, which shows what the pictures
// cost. Printed: median, 95th percentile and worst frame of each, and the
// ratios of the game's medians to the empty loop's with finished pictures.
//
//   build/<config>/bench/oz_frame_bench [--benchmark_repetitions=N]
//
// SDL_VIDEODRIVER is offscreen unless set (x11 under an X server shows the
// cost of presenting on a window). Goal: the menu frame (and a mission frame
// that draws nothing) at most 0.5 ms of the game's own work on the offscreen
// driver.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ozSysBench.h"
#include "shell/ozGame.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr int kEmptyFrames = 300;
// The menu is timed from frame 40 (after start-up) for 200 frames as
// played, then 200 with finished pictures; the clicks that start the
// training mission follow; the mission is timed from 40 frames after its
// start for 300 frames each way.
constexpr uint32_t kMenuFrom = 40;
constexpr uint32_t kMenuFrames = 200;
constexpr uint32_t kClicksFrom = kMenuFrom + 2 * kMenuFrames + 5;
constexpr uint32_t kMissionSettle = 40;
constexpr uint32_t kMissionFrames = 300;

using Clock = std::chrono::steady_clock;

struct Samples {
    std::vector<double> ms;
    double at(double fraction) const {
        if (ms.empty()) return 0.0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t index = std::min(sorted.size() - 1, size_t(fraction * double(sorted.size() - 1) + 0.5));
        return sorted[index];
    }
    double median() const { return at(0.5); }
    double p95() const { return at(0.95); }
    double worst() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
};

// As played, and with finished pictures.
Samples g_empty[2], g_menu[2], g_mission[2];

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The sample data with a game file of its own in data/private/: the same
// settings at 1024 x 768.
bool prepare_data(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(root / "data" / "private" / "mission", error);
    fs::copy(fs::path(OZ_SOURCE_DATA) / "public", root / "data" / "public", fs::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the sample data: %s\n", error.message().c_str());
        return false;
    }
    std::istringstream game(read_file(root / "data" / "public" / "game.txt"));
    std::ofstream out(root / "data" / "private" / "game.txt", std::ios::binary);
    std::string line;
    while (std::getline(game, line)) {
        if (line.rfind("draw_width:", 0) == 0) line = "draw_width:\t" + std::to_string(kWidth);
        if (line.rfind("draw_height:", 0) == 0) line = "draw_height:\t" + std::to_string(kHeight);
        out << line << "\n";
    }
    return bool(out);
}

// The clicks of the menu: MISSIONS, TRAINING, then "yes" in "ENGAGE?"; the
// window closes when the mission has been timed. The pseudo cursor starts
// at (400, 300) and the menu lies in the top-left corner at any size.
void write_script(const std::filesystem::path& file, uint32_t close_at) {
    const uint32_t c = kClicksFrom;
    std::ofstream out(file);
    out << c << " mouse move -300 -276\n" << c + 2 << " mouse button 0 down\n" << c + 3 << " mouse button 0 up\n";
    out << c + 7 << " mouse move 80 17\n" << c + 9 << " mouse button 0 down\n" << c + 10 << " mouse button 0 up\n";
    out << c + 15 << " mouse move -55 17\n" << c + 17 << " mouse button 0 down\n" << c + 18 << " mouse button 0 up\n";
    out << close_at << " close\n";
}

void run_empty_loop() {
    // Shown, as the game's window is.
    auto loop = ozSysPlainLoop::create(kWidth, kHeight, true);
    if (!loop) {
        std::fprintf(stderr, "no OpenGL context for the empty loop\n");
        return;
    }
    for (int finish = 0; finish < 2; ++finish) {
        for (int i = 0; i < kEmptyFrames + 20; ++i) {
            const auto start = Clock::now();
            loop->empty_frame(finish != 0);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (i >= 20) g_empty[finish].ms.push_back(ms);
        }
    }
}

// Runs the game; answers false when the training mission did not start.
bool run_game(const std::filesystem::path& root) {
    // The mission loads within a few hundred frames at most.
    constexpr uint32_t kLoading = 600;
    const uint32_t close_at = kClicksFrom + 18 + kLoading + kMissionSettle + 2 * kMissionFrames;
    write_script(root / "frames.txt", close_at);
    setenv("OZ_SCRIPT", (root / "frames.txt").c_str(), 1);
    setenv("OZ_FRAMES", std::to_string(close_at + 100).c_str(), 1);
    std::vector<Clock::time_point> peeks(close_at + 2);
    uint32_t last = 0;
    // The mission starts in the frame that takes longest after the clicks;
    // it is found as the frames come, so that the finished frames of the
    // mission can be chosen while it flies.
    uint32_t start = 0;
    double longest = -1.0;
    auto cost = [&](uint32_t frame) {
        return std::chrono::duration<double, std::milli>(peeks[frame + 1] - peeks[frame]).count();
    };
    oz_sys_set_frame_observer([&](uint32_t frame) {
        if (frame >= peeks.size()) return;
        peeks[frame] = Clock::now();
        last = frame;
        const uint32_t ended = frame - 1;
        if (frame > kClicksFrom + 18 && ended < kClicksFrom + 18 + kLoading && cost(ended) > longest) {
            longest = cost(ended);
            start = ended;
        }
        const bool menu_finished = frame >= kMenuFrom + kMenuFrames && frame < kMenuFrom + 2 * kMenuFrames;
        const uint32_t from = start + kMissionSettle + kMissionFrames;
        const bool mission_finished = start != 0 && frame >= from && frame < from + kMissionFrames;
        oz_sys_finish_frames(menu_finished || mission_finished);
    });
    game_main("");
    oz_sys_set_frame_observer(nullptr);
    oz_sys_finish_frames(false);
    if (read_file(root / "game.log").find("[CONSTRACT MISSION]") == std::string::npos) {
        std::fprintf(stderr, "the training mission did not start (see %s)\n", (root / "game.log").c_str());
        return false;
    }
    for (int finish = 0; finish < 2; ++finish) {
        const uint32_t menu_from = kMenuFrom + uint32_t(finish) * kMenuFrames;
        for (uint32_t f = menu_from; f < menu_from + kMenuFrames && f < last; ++f) g_menu[finish].ms.push_back(cost(f));
        const uint32_t from = start + kMissionSettle + uint32_t(finish) * kMissionFrames;
        for (uint32_t f = from; f < from + kMissionFrames && f < last; ++f) g_mission[finish].ms.push_back(cost(f));
    }
    if (g_mission[1].ms.size() != kMissionFrames) {
        std::fprintf(stderr, "the training mission did not fly its %u frames (the game ended at frame %u)\n",
                     2 * kMissionFrames, last);
        return false;
    }
    std::printf("the mission started at frame %u (%.1f ms)\n", start, longest);
    return true;
}

// Each benchmark replays its recorded frames, one iteration a frame.
void replay(benchmark::State& state, const Samples* samples) {
    size_t i = 0;
    for (auto _ : state) {
        state.SetIterationTime(samples->ms[i % samples->ms.size()] / 1000.0);
        ++i;
    }
    state.counters["median_ms"] = samples->median();
    state.counters["p95_ms"] = samples->p95();
    state.counters["worst_ms"] = samples->worst();
}

void print_line(const char* what, const Samples& s, const Samples* empty) {
    std::printf("  %-30s median %7.3f ms  p95 %7.3f ms  worst %7.3f ms", what, s.median(), s.p95(), s.worst());
    if (empty && empty->median() > 0) std::printf("  ratio %.2f", s.median() / empty->median());
    std::printf("\n");
}

void add(const char* name, const Samples* samples) {
    benchmark::RegisterBenchmark(name, replay, samples)
        ->UseManualTime()
        ->Iterations(int64_t(samples->ms.size()))
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    // The clock is chosen when the first global object is built, before
    // main: without the virtual clock the program starts itself again with it.
    const char* clock = std::getenv("OZ_CLOCK");
    if (!clock || std::string(clock) != "virtual") {
        setenv("OZ_CLOCK", "virtual", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("OZ_MSGBOX", "stderr", 0);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    char pattern[] = "/tmp/oz_frame_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root(made);
    if (!prepare_data(root) || chdir(root.c_str()) != 0) return 1;

    run_empty_loop();
    const bool flown = run_game(root);
    if (g_empty[0].ms.empty() || g_menu[0].ms.empty() || !flown) return 1;

    benchmark::Initialize(&argc, argv);
    add("BM_EmptyClearAndPresent", &g_empty[0]);
    add("BM_MenuFrame", &g_menu[0]);
    add("BM_TrainingMissionFrame", &g_mission[0]);
    add("BM_EmptyClearAndPresentFinished", &g_empty[1]);
    add("BM_MenuFrameFinished", &g_menu[1]);
    add("BM_TrainingMissionFrameFinished", &g_mission[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::string driver = std::getenv("SDL_VIDEODRIVER");
    std::printf("\nframes at %ux%u on the %s driver, as played (the game's own work):\n", kWidth, kHeight,
                driver.c_str());
    print_line("empty clear-and-present loop", g_empty[0], nullptr);
    print_line(driver == "offscreen" ? "main menu (goal <= 0.5 ms)" : "main menu", g_menu[0], nullptr);
    print_line("training mission", g_mission[0], nullptr);
    std::printf("with every picture finished (ratios to the empty loop's median):\n");
    print_line("empty clear-and-present loop", g_empty[1], nullptr);
    print_line("main menu", g_menu[1], &g_empty[1]);
    print_line("training mission", g_mission[1], &g_empty[1]);
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return 0;
}
