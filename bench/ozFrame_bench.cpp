// The frame's own cost, mission by mission: the real game, headless on a
// copy of the sample data at 1024 x 768, engages each mission of the menu
// as a player does (TRAINING, then the four of the campaign) and flies it
// for a fixed number of frames. A driver plays the menu: it finds the cells
// on the path to the mission (its parents in the menu file, then the
// mission, then "yes" in "ENGAGE?"), moves the cursor onto each and clicks,
// with the scripted input a player's mouse would give. The missions after
// the first are opened by a select file that has the ones before them
// completed. Each mission runs in a process of its own, so that one that
// cannot be engaged (its data missing or broken) is reported and skipped.
//
// Every frame of the game loop is timed from one message peek to the next;
// the virtual clock (OZ_CLOCK=virtual) makes the pacing sleep take no time,
// so a frame's time is the game's own work: input, the mission's passes,
// drawing and presenting. Beside it, an empty loop that only clears a
// window of the same size and swaps it. A mission is timed from 40 frames
// after its start, first with every present waiting until the picture is
// drawn (what the pictures cost: the goals are measured so), then as played
// (a driver may put a frame's drawing off until the next frame is
// presented, which waits for it). Printed per mission: median, 95th
// percentile and worst frame, the processor time of all the process's
// threads per frame (steadier than the wall clock on a loaded machine), the
// ratio to the empty frame and the goal. The main menu is timed before
// TRAINING.
//
// All of it runs on the offscreen driver, then again in a real window of an
// X server (an Xvfb) when one is named: there presenting is a copy to the
// server, and the swap waits for the picture. The game fills the server's
// screen, as it does for a player, and scales the picture to it when the
// screen is larger; the report then names the window's size. An Xvfb with
// a 1024x768 screen gives the game the peer's window size. On the same
// server the peer flight game, when it is installed, is played into its
// free flight by a small library loaded into it (oz_peer_frame) that times
// its frames the same way, every picture finished; it runs in a 1024x768
// window with the settings it picks for itself on a software renderer
// (lowest quality, nearest view), without sound.
//
//   build/<config>/bench/oz_frame_bench [--runs=N] [--only=training,campaign2]
//                                       [--frames=N] [--data=DIR] [--display=:N]
//                                       [Google Benchmark flags]
//
// --runs=N flies each mission N times and pools the frames; --only keeps the
// named mission files; --frames sets the frames timed each way (300);
// --data names another data folder (with public/ in it) than the sample
// data; --display names the X server of the window runs (DISPLAY when not
// given; none: offscreen only). Goals, on the software renderer with
// finished pictures: every mission's median frame at most 2 ms offscreen,
// and in the window at most two thirds of the peer's in-flight frame in the
// same run; the menu frame at most 0.5 ms of the game's own work as played.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "actors/ozSubj.h"
#include "foundation/ozGlobal.h"
#include "platform/ozSysBench.h"
#include "ozBenchHome.h"
#include "platform/ozSysClock.h"
#include "shell/ozGame.h"
#include "shell/ozMenu.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr double kGoalMs = 2.0;
// In the window: at most this share of the peer's in-flight frame.
constexpr double kPeerShare = 2.0 / 3.0;
// The peer flight game, looked for in these folders when installed.
constexpr const char* kPeerName = "gl-117";
const char* const kPeerFolders[] = {"/usr/games", "/usr/bin", "/usr/local/games", "/usr/local/bin"};
// The peer's frames: its menu played into the free flight by these events
// (any key past the title, TRAINING, FREE FLIGHT, START MISSION), timed
// from this frame, when the flight has begun.
constexpr const char* kPeerEvents = "50:k:13,120:c:160:142,160:c:560:254,220:c:700:561";
constexpr int kPeerFrom = 320;
constexpr int kEmptyFrames = 300;
// The menu is timed from frame 40 (after start-up) for 200 frames as
// played, then 200 with finished pictures, before TRAINING is engaged.
constexpr uint32_t kMenuFrom = 40;
constexpr uint32_t kMenuFrames = 200;
// A mission is timed from 40 frames after its start.
constexpr uint32_t kMissionSettle = 40;
// The driver gives up on a menu that does not answer, and on a mission
// that has not started this many frames after "yes".
constexpr uint32_t kPatience = 600;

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

// One series of frames: wall-clock milliseconds, and processor
// milliseconds of all the process's threads and of the game's own thread.
struct Series {
    Samples wall, cpu, main;
};

struct Mission {
    std::string stem;   // the mission file's name, "campaign2"
    std::string label;  // its menu label up to the best time, "STRIKE"
    std::vector<std::string> path;  // the cells to click, the mission's last
    int place = 0;      // 0 training, 1 to 4 the campaign
    Series finished[2], played[2];  // offscreen, in the window
    double start_ms = 0.0;  // the frame that built it
    std::string note;       // why it was skipped or cut short
    bool flown = false;
};

// The empty loop's frames per driver (offscreen, window), as played and
// finished; the menu's (offscreen); the peer's in-flight frames.
Series g_empty[2][2], g_menu_frames[2];
// The size of the game's window per driver, as the last mission flown had it.
int g_game_window[2][2] = {};
Samples g_peer;
const char* const kDrivers[2] = {"offscreen", "x11"};
// The data set copied for each run (its public folder is used).
std::filesystem::path g_source = OZ_SOURCE_DATA;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// ---- the menu file: the path of cells to each mission ----

struct MenuLine {
    int depth;
    std::string label;
    std::string rest;
};

// The cells of the sample menu file, with their depths.
std::vector<MenuLine> read_menu(const std::filesystem::path& file) {
    std::vector<MenuLine> cells;
    std::istringstream in(read_file(file));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("menu:", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside || line.empty() || line[0] == '#') continue;
        if (line[0] != '\t') break;
        const size_t depth = line.find_first_not_of('\t');
        if (depth == std::string::npos) continue;
        const size_t end = line.find(' ', depth);
        cells.push_back({int(depth), line.substr(depth, end - depth), end == std::string::npos ? "" : line.substr(end)});
    }
    return cells;
}

// The labels of the cells from the top of the menu down to the cell that
// engages the mission file, or none when the menu has no such cell.
std::vector<std::string> path_to(const std::vector<MenuLine>& cells, const std::string& stem) {
    const std::string wanted = "dat=mission\\" + stem + ".txt";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].rest.find("@engage") == std::string::npos || cells[i].rest.find(wanted) == std::string::npos)
            continue;
        std::vector<std::string> path{cells[i].label};
        int depth = cells[i].depth;
        for (size_t j = i; j-- > 0;) {
            if (cells[j].depth < depth) {
                depth = cells[j].depth;
                path.insert(path.begin(), cells[j].label);
            }
        }
        return path;
    }
    return {};
}

// The label without the blanks before its letters and the places of its
// best time: "%%%STRIKE_????????" is STRIKE.
std::string plain_label(const std::string& label) {
    std::string text = label.substr(std::min(label.size(), label.find_first_not_of('%')));
    const size_t time = text.find("_?");
    return time == std::string::npos ? text : text.substr(0, time);
}

// ---- the data of one run ----

// The sample data with a game file of its own in data/private/: the same
// settings at 1024 x 768; for a campaign mission, a select file in which
// the missions before it are completed in the first difficulty.
bool prepare_data(const std::filesystem::path& root, const Mission& mission, const std::vector<Mission>& all) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root / "data" / "private" / "mission", error);
    fs::create_directories(root / "data" / "private" / "hud", error);
    fs::copy(g_source / "public", root / "data" / "public", fs::copy_options::recursive, error);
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
    std::ofstream select(root / "select.txt", std::ios::binary);
    for (const Mission& before : all) {
        if (before.place > 0 && before.place < mission.place && !before.path.empty())
            select << "engage_time:\t" << before.path.back() << "\t90000 0 0 0 0\n";
    }
    return bool(out) && bool(select);
}

// ---- the player of the menu ----

// Plays the menu down the path, then "yes"; told every frame.
class MenuDriver {
public:
    explicit MenuDriver(std::vector<std::string> path) : path_(std::move(path)) {}

    // Acts at this frame; false when the menu no longer answers (the
    // reason in failure()).
    bool tick(uint32_t frame) {
        if (frame < next_) return true;
        if (step_ > path_.size()) {
            // "yes" was clicked: the mission is being built.
            if (frame > clicked_ + kPatience) return fail("the mission did not start after \"yes\"");
            return true;
        }
        ozMenu* menu = step_ < path_.size() ? &g_menu.main_menu() : g_menu.sub_menu();
        const std::string label = step_ < path_.size() ? path_[step_] : "yes";
        int32_t x = 0, y = 0;
        ozMenuCell* cell = menu ? find(*menu, label, &x, &y) : nullptr;
        if (!cell) {
            if (frame > clicked_ + kPatience) return fail("the menu shows no cell " + label);
            return true;
        }
        const ozInputPseudEssence& cursor = g_menu.cursor();
        if (cursor.x != x || cursor.y != y) {
            if (++moves_ > 20) return fail("the cursor does not reach " + label);
            add(frame, "mouse move " + std::to_string(x - cursor.x) + " " + std::to_string(y - cursor.y));
            next_ = frame + 2;
            return true;
        }
        add(frame, "mouse button 0 down");
        add(frame + 1, "mouse button 0 up");
        moves_ = 0;
        clicked_ = frame;
        ++step_;
        next_ = frame + 6;
        return true;
    }

    const std::string& failure() const { return failure_; }

private:
    // The shown cell of that label and a point of its hit area where a
    // click hits it (not a cell before it).
    static ozMenuCell* find(ozMenu& menu, const std::string& label, int32_t* x, int32_t* y) {
        for (int32_t i = 0; i < menu.cells.count(); ++i) {
            ozMenuCell* cell = menu.cells.at(i);
            if (cell->is_hidden() || label != cell->name_text()) continue;
            const ozArea& a = cell->hit_area;
            if (!(a.p1.x > a.p0.x && a.p1.y > a.p0.y)) continue;
            for (int k = 0; k < 9; ++k) {
                // The centre first, then points towards the corners.
                const float fx = k == 0 ? 0.5f : 0.25f + 0.5f * float((k - 1) % 2);
                const float fy = k == 0 ? 0.5f : k < 5 ? 0.25f + 0.5f * float((k - 1) / 2) : 0.5f;
                *x = int32_t(a.p0.x + fx * (a.p1.x - a.p0.x));
                *y = int32_t(a.p0.y + fy * (a.p1.y - a.p0.y));
                if (menu.cells.hit(*x, *y) == cell) return cell;
            }
        }
        return nullptr;
    }

    static void add(uint32_t frame, const std::string& event) {
        oz_sys_script_add((std::to_string(frame) + " " + event).c_str());
    }

    bool fail(const std::string& why) {
        failure_ = why;
        return false;
    }

    std::vector<std::string> path_;
    size_t step_ = 0;
    uint32_t next_ = 0;
    uint32_t clicked_ = 0;
    int moves_ = 0;
    std::string failure_;
};

// ---- the runs, each in a process of its own ----

// The child: the empty loop's frames into the file.
void child_empty(const std::filesystem::path& out_file) {
    // Shown, as the game's window is.
    auto loop = ozSysPlainLoop::create(kWidth, kHeight, true);
    std::ofstream out(out_file);
    if (!loop) {
        out << "note no OpenGL context for the empty loop\n";
        return;
    }
    for (int finish = 0; finish < 2; ++finish) {
        for (int i = 0; i < kEmptyFrames + 20; ++i) {
            const auto start = Clock::now();
            const double cpu = oz_sys_cpu_ms(), main = oz_sys_cpu_ms(true);
            loop->empty_frame(finish != 0);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (i >= 20)
                out << (finish ? "empty1 " : "empty0 ") << ms << ' ' << oz_sys_cpu_ms() - cpu << ' '
                    << oz_sys_cpu_ms(true) - main << '\n';
        }
    }
}

// The child: the game, the menu played down to the mission, the mission's
// frames into the file.
void child_game(const std::filesystem::path& root, const Mission& mission, uint32_t frames, bool time_menu) {
    unsetenv("OZ_SCRIPT");
    unsetenv("OZ_SCREENSHOT");
    const uint32_t drive_from = time_menu ? kMenuFrom + 2 * kMenuFrames + 5 : 20;
    // A guard: the driver closes the window itself when it is done.
    const uint32_t guard = drive_from + 2 * kPatience + kMissionSettle + 2 * frames + 100;
    setenv("OZ_FRAMES", std::to_string(guard).c_str(), 1);
    std::vector<double> cpu(guard + 2, 0.0), main(guard + 2, 0.0);
    std::vector<char> live(guard + 2, 0);
    std::vector<Clock::time_point> peeks(guard + 2);
    MenuDriver driver(mission.path);
    std::string note;
    uint32_t start = 0, last = 0, close_at = 0;
    // The game's window: it fills the screen, the picture scaled to it.
    int window_width = 0, window_height = 0;
    auto close = [&](uint32_t frame) {
        if (close_at) return;
        close_at = frame;
        oz_sys_script_add((std::to_string(frame) + " close").c_str());
    };
    oz_sys_set_frame_observer([&](uint32_t frame) {
        if (frame >= peeks.size()) return;
        peeks[frame] = Clock::now();
        cpu[frame] = oz_sys_cpu_ms();
        main[frame] = oz_sys_cpu_ms(true);
        live[frame] = !g_subject.is_initial();
        last = frame;
        if (close_at) return;
        if (frame >= drive_from && !start) {
            if (live[frame]) {
                start = frame;
                ozSysWindow::current().client_size(g_controll.window_handle, &window_width, &window_height);
            } else if (!driver.tick(frame)) {
                note = driver.failure();
                close(frame + 1);
            }
        }
        if (start && !live[frame]) {
            note = "the mission ended after " + std::to_string(frame - start) + " frames";
            close(frame + 1);
        }
        // Pictures are finished from one frame before the frames timed so:
        // that frame draws what the driver had put off, which would
        // otherwise land on the first timed frame.
        const bool menu_finished =
            time_menu && frame >= kMenuFrom + kMenuFrames && frame < kMenuFrom + 2 * kMenuFrames + 1;
        const bool mission_finished =
            start && frame + 1 >= start + kMissionSettle && frame < start + kMissionSettle + frames;
        if (start && frame >= start + kMissionSettle + 2 * frames) close(frame);
        oz_sys_finish_frames(menu_finished || mission_finished);
    });
    game_main("");
    oz_sys_set_frame_observer(nullptr);
    oz_sys_finish_frames(false);

    std::ofstream out(root / "samples.txt");
    // Frame f lasts from its peek to the next; a frame is kept only when the
    // mission was live at both ends.
    auto keep = [&](const char* kind, uint32_t from, uint32_t count, bool mission_frame) {
        for (uint32_t f = from; f < from + count && f < last; ++f) {
            if (mission_frame && !(live[f] && live[f + 1])) break;
            out << kind << ' ' << std::chrono::duration<double, std::milli>(peeks[f + 1] - peeks[f]).count() << ' '
                << cpu[f + 1] - cpu[f] << ' ' << main[f + 1] - main[f] << '\n';
        }
    };
    if (time_menu) {
        keep("menu0", kMenuFrom, kMenuFrames, false);
        keep("menu1", kMenuFrom + kMenuFrames + 1, kMenuFrames, false);
    }
    if (start) {
        out << "start " << std::chrono::duration<double, std::milli>(peeks[start] - peeks[start - 1]).count() << '\n';
        out << "window " << window_width << ' ' << window_height << '\n';
        keep("fin", start + kMissionSettle, frames, true);
        keep("play", start + kMissionSettle + frames, frames, true);
    } else if (note.empty()) {
        note = "the mission did not start";
    }
    if (!start) {
        // The first report of the mission's construction says why, or the
        // game's report on its file.
        auto first_report = [](const std::string& text, const std::string& naming) {
            std::istringstream log(text);
            std::string line;
            while (std::getline(log, line))
                if (line.rfind("#[", 0) == 0 && line.find("start") == std::string::npos &&
                    line.find(naming) != std::string::npos)
                    return line.substr(0, 160);
            return std::string();
        };
        std::string why = first_report(read_file(root / "mission.log"), "");
        if (why.empty()) why = first_report(read_file(root / "game.log"), mission.stem);
        if (!why.empty()) note += ": " + why;
    }
    if (!note.empty()) out << "note " << note << '\n';
}

// The peer's program, or empty when it is not installed.
std::string peer_program() {
    for (const char* folder : kPeerFolders) {
        const std::string path = std::string(folder) + "/" + kPeerName;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// The child: the peer with a home of its own (its settings file written
// there), played into its free flight; the frames go to `log`.
void child_peer(const std::string& program, const std::filesystem::path& home, const std::filesystem::path& log,
                uint32_t frames) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path settings = home / ("." + std::string(kPeerName));
    fs::create_directories(settings, error);
    std::ofstream conf(settings / "conf", std::ios::binary);
    conf << " width = " << kWidth << "\n height = " << kHeight
         << "\n bpp = 32\n fullscreen = 0\n quality = 0\n view = 20\n dithering = 1\n antialiasing = 1\n"
            " specialeffects = 1\n dynamiclighting = 1\n sound = 0\n music = 0\n controls = 1\n difficulty = 1\n"
            " brightness = 0\n physics = 0\n";
    conf.close();
    setenv("HOME", home.c_str(), 1);
    setenv("LD_PRELOAD", OZ_PEER_FRAME_MODULE, 1);
    setenv("OZ_PEER_LOG", log.c_str(), 1);
    setenv("OZ_PEER_EVENTS", kPeerEvents, 1);
    setenv("OZ_PEER_FRAMES", std::to_string(kPeerFrom + frames + 1).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string out = (home / "out.txt").string();
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr)) std::_Exit(3);
    // A peer that stops drawing is ended.
    alarm(120);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::_Exit(3);
}

// The peer's in-flight frames from its log: the time of each frame from
// kPeerFrom on, without what it slept.
Samples read_peer(const std::filesystem::path& log) {
    Samples samples;
    std::istringstream in(read_file(log));
    int frame = 0;
    double ms = 0, slept = 0;
    while (in >> frame >> ms >> slept)
        if (frame >= kPeerFrom) samples.ms.push_back(ms - slept);
    return samples;
}

// Runs the child's work in a process of its own; the reason when it did
// not end well.
std::string in_child(const std::function<void()>& work) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return "cannot start a process";
    if (pid == 0) {
        work();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "lost its process";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "ended with " + std::to_string(WEXITSTATUS(status));
    return "";
}

// Reads a child's samples: series by kind and the notes.
void read_samples(const std::filesystem::path& file, std::map<std::string, Series>* series, double* start_ms,
                  int window[2], std::string* note) {
    std::istringstream in(read_file(file));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "note") {
            std::getline(words >> std::ws, *note);
        } else if (kind == "start") {
            words >> *start_ms;
        } else if (kind == "window") {
            words >> window[0] >> window[1];
        } else {
            double wall = 0, cpu = 0, main = 0;
            if (words >> wall >> cpu >> main) {
                (*series)[kind].wall.ms.push_back(wall);
                (*series)[kind].cpu.ms.push_back(cpu);
                (*series)[kind].main.ms.push_back(main);
            }
        }
    }
}

// ---- the report ----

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

void add(const std::string& name, const Samples* samples) {
    if (samples->ms.empty()) return;
    benchmark::RegisterBenchmark(name.c_str(), replay, samples)
        ->UseManualTime()
        ->Iterations(int64_t(samples->ms.size()))
        ->Unit(benchmark::kMicrosecond);
}

// One line of the table; `goal_ms` above 0 adds the verdict against it.
void print_line(const std::string& what, const Series& s, const Series* empty, double goal_ms) {
    std::printf("  %-24s median %7.3f  p95 %7.3f  worst %8.3f  cpu %7.3f  main %6.3f", what.c_str(),
                s.wall.median(), s.wall.p95(), s.wall.worst(), s.cpu.median(), s.main.median());
    if (empty && empty->wall.median() > 0) std::printf("  ratio %6.2f", s.wall.median() / empty->wall.median());
    if (goal_ms > 0) {
        if (s.wall.median() <= goal_ms) std::printf("  goal met");
        else std::printf("  over by %.2f", s.wall.median() - goal_ms);
    }
    std::printf("\n");
}

bool take_option(int* argc, char** argv, const char* name, std::string* value) {
    const size_t length = std::strlen(name);
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            *value = argv[i] + length + 1;
            for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
            --*argc;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The clock is chosen when the first global object is built, before
    // main: without the virtual clock the program starts itself again with it.
    const char* clock = std::getenv("OZ_CLOCK");
    if (!clock || std::string(clock) != "virtual") {
        setenv("OZ_CLOCK", "virtual", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("OZ_MSGBOX", "stderr", 0);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    std::string text;
    const int runs = take_option(&argc, argv, "--runs", &text) ? std::max(1, std::atoi(text.c_str())) : 1;
    const uint32_t frames =
        take_option(&argc, argv, "--frames", &text) ? uint32_t(std::max(10, std::atoi(text.c_str()))) : 300u;
    std::string only;
    take_option(&argc, argv, "--only", &only);
    if (take_option(&argc, argv, "--data", &text)) g_source = text;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    take_option(&argc, argv, "--display", &display);
    const int drivers = display.empty() ? 1 : 2;

    char pattern[] = "/tmp/oz_frame_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root(made);
    oz_bench_own_home(root);

    // The missions of the menu, in the campaign's order.
    const auto menu = read_menu(g_source / "public" / "menu" / "menu.txt");
    std::vector<Mission> missions;
    const char* stems[] = {"training", "campaign1", "campaign2", "campaign3", "campaign4"};
    for (int place = 0; place < 5; ++place) {
        Mission m;
        m.stem = stems[place];
        m.place = place;
        m.path = path_to(menu, m.stem);
        m.label = m.path.empty() ? m.stem : plain_label(m.path.back());
        missions.push_back(m);
    }
    auto wanted = [&](const Mission& m) {
        return only.empty() || ("," + only + ",").find("," + m.stem + ",") != std::string::npos;
    };

    std::string window_note;
    for (int d = 0; d < drivers; ++d) {
        // Each child draws on this driver.
        setenv("SDL_VIDEODRIVER", kDrivers[d], 1);
        if (d == 1) setenv("DISPLAY", display.c_str(), 1);
        {
            const std::string why = in_child([&] { child_empty(root / "empty.txt"); });
            std::map<std::string, Series> series;
            double unused = 0;
            int no_window[2] = {};
            std::string note;
            read_samples(root / "empty.txt", &series, &unused, no_window, &note);
            g_empty[d][0] = series["empty0"];
            g_empty[d][1] = series["empty1"];
            if (g_empty[d][1].wall.ms.empty()) {
                if (d == 0) {
                    std::fprintf(stderr, "the empty loop did not run: %s%s\n", why.c_str(), note.c_str());
                    return 1;
                }
                window_note = "no window on the X server " + display + ": " + why + note;
                break;
            }
        }
        for (Mission& m : missions) {
            if (!wanted(m)) continue;
            if (m.path.empty()) {
                m.note = "no cell of the menu engages it";
                continue;
            }
            if (d == 1 && !m.flown) continue;
            for (int run = 0; run < runs; ++run) {
                const std::filesystem::path work = root / m.stem;
                if (!prepare_data(work, m, missions)) return 1;
                const bool time_menu = d == 0 && m.place == 0 && run == 0;
                const std::string why = in_child([&] {
                    if (chdir(work.c_str()) != 0) std::_Exit(2);
                    child_game(work, m, frames, time_menu);
                });
                std::map<std::string, Series> series;
                std::string note;
                read_samples(work / "samples.txt", &series, &m.start_ms, g_game_window[d], &note);
                if (!why.empty()) note = "the game " + why + (note.empty() ? "" : "; " + note);
                if (!note.empty()) m.note = note;
                auto append = [](Series& to, const Series& from) {
                    to.wall.ms.insert(to.wall.ms.end(), from.wall.ms.begin(), from.wall.ms.end());
                    to.cpu.ms.insert(to.cpu.ms.end(), from.cpu.ms.begin(), from.cpu.ms.end());
                    to.main.ms.insert(to.main.ms.end(), from.main.ms.begin(), from.main.ms.end());
                };
                append(m.finished[d], series["fin"]);
                append(m.played[d], series["play"]);
                if (time_menu) {
                    g_menu_frames[0] = series["menu0"];
                    g_menu_frames[1] = series["menu1"];
                }
                if (d == 0) m.flown = !m.finished[0].wall.ms.empty();
                if (m.finished[d].wall.ms.empty()) break;
            }
        }
    }

    // The peer, on the same X server.
    const std::string peer = peer_program();
    std::string peer_note;
    if (display.empty()) {
        peer_note = "not measured: no X server named (--display=:N)";
    } else if (!window_note.empty()) {
        peer_note = "not measured: " + window_note;
    } else if (peer.empty()) {
        peer_note = "not measured: not installed";
    } else {
        const std::filesystem::path home = root / "peer";
        const std::string why = in_child([&] { child_peer(peer, home, home / "frames.txt", frames); });
        g_peer = read_peer(home / "frames.txt");
        if (g_peer.ms.size() < frames / 2)
            peer_note = "not measured: its flight was not timed (" + (why.empty() ? "too few frames" : why) + ")";
    }

    benchmark::Initialize(&argc, argv);
    for (int d = 0; d < drivers; ++d) {
        const std::string driver = d == 0 ? "" : "Window";
        add("BM_EmptyClearAndPresent" + driver, &g_empty[d][0].wall);
        if (d == 0) add("BM_MenuFrame", &g_menu_frames[0].wall);
        for (const Mission& m : missions) add("BM_MissionFrame" + driver + "/" + m.stem, &m.played[d].wall);
        add("BM_EmptyClearAndPresentFinished" + driver, &g_empty[d][1].wall);
        if (d == 0) add("BM_MenuFrameFinished", &g_menu_frames[1].wall);
        for (const Mission& m : missions)
            add("BM_MissionFrameFinished" + driver + "/" + m.stem, &m.finished[d].wall);
    }
    add("BM_PeerFrameFinishedWindow", &g_peer);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Per driver: whether every mission flown met its goal; the window's
    // is not measured without the peer.
    bool any = false, met[2] = {true, false}, measured[2] = {true, false};
    for (int d = 0; d < drivers; ++d) {
        if (d == 1 && !window_note.empty()) {
            std::printf("\nin a window: %s\n", window_note.c_str());
            break;
        }
        const double peer_ms = g_peer.ms.empty() ? 0.0 : g_peer.median();
        const double goal_ms = d == 0 ? kGoalMs : peer_ms * kPeerShare;
        if (d == 1) measured[1] = met[1] = peer_ms > 0;
        std::printf("\nframes at %ux%u %s in ms, %d run(s) a mission; medians of cpu: the processor\n"
                    "time of all threads in the frame, main: of the game's thread\n",
                    kWidth, kHeight, d == 0 ? "on the offscreen driver" : ("in a window of the X server " + display).c_str(),
                    runs);
        const int* window = g_game_window[d];
        if (d == 1 && window[0] > 0 && (window[0] != int(kWidth) || window[1] != int(kHeight)))
            std::printf("the game fills the screen: its window is %dx%d, and every frame scales the picture to it\n"
                        "(an X server with a %ux%u screen gives the game the peer's window size)\n",
                        window[0], window[1], kWidth, kHeight);
        if (d == 0)
            std::printf("with every picture finished (ratios to the empty loop's median; goal: median <= %.1f ms):\n",
                        kGoalMs);
        else if (peer_ms > 0)
            std::printf("with every picture finished (ratios to the empty loop's median; goal: median <= 2/3 of the\n"
                        "peer's in-flight frame, %.3f ms):\n",
                        goal_ms);
        else
            std::printf("with every picture finished (ratios to the empty loop's median; no goal without the peer):\n");
        print_line("empty clear-and-present", g_empty[d][1], nullptr, 0);
        if (d == 0 && !g_menu_frames[1].wall.ms.empty()) print_line("main menu", g_menu_frames[1], &g_empty[0][1], 0);
        for (const Mission& m : missions) {
            if (m.finished[d].wall.ms.empty()) continue;
            print_line(m.label, m.finished[d], &g_empty[d][1], goal_ms);
            any = any || d == 0;
            if (goal_ms > 0) met[d] = met[d] && m.finished[d].wall.median() <= goal_ms;
        }
        if (d == 1) {
            if (peer_note.empty()) {
                std::printf("  peer flight game (%s), its free flight in a %ux%u window, %zu frames:\n",
                            kPeerName, kWidth, kHeight, g_peer.ms.size());
                std::printf("  %-24s median %7.3f  p95 %7.3f  worst %8.3f  ratio %6.2f\n", "peer in flight",
                            g_peer.median(), g_peer.p95(), g_peer.worst(),
                            g_empty[1][1].wall.median() > 0 ? g_peer.median() / g_empty[1][1].wall.median() : 0.0);
            } else {
                std::printf("  peer flight game (%s): %s\n", kPeerName, peer_note.c_str());
            }
        }
        std::printf("as played (the game's own work; the driver may put the drawing off):\n");
        print_line("empty clear-and-present", g_empty[d][0], nullptr, 0);
        if (d == 0 && !g_menu_frames[0].wall.ms.empty())
            print_line("main menu (goal <= 0.5)", g_menu_frames[0], nullptr, 0);
        for (const Mission& m : missions)
            if (!m.played[d].wall.ms.empty()) print_line(m.label, m.played[d], nullptr, 0);
    }
    if (drivers == 1) std::printf("\nin a window: not measured: no X server named (--display=:N)\n");
    std::printf("missions:\n");
    for (const Mission& m : missions) {
        if (!wanted(m)) continue;
        if (m.flown)
            std::printf("  %-10s %-12s started in a frame of %.1f ms, %zu + %zu frames timed%s%s\n", m.stem.c_str(),
                        m.label.c_str(), m.start_ms, m.finished[0].wall.ms.size(), m.played[0].wall.ms.size(),
                        m.note.empty() ? "" : ": ", m.note.c_str());
        else
            std::printf("  %-10s %-12s skipped: %s\n", m.stem.c_str(), m.label.c_str(), m.note.c_str());
    }
    if (!any) {
        std::printf("goal not measured: no mission was flown\n");
    } else {
        std::printf("goal offscreen %s; in the window %s\n", met[0] ? "met by every mission flown" : "not met by every mission flown",
                    !measured[1] ? "not measured" : met[1] ? "met by every mission flown" : "not met by every mission flown");
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return 0;
}
