// The world maker's landform against plain fprintf writing the same lines:
// a landform of n x n parts of 16 x 16 polygons with peaks, a facility
// matrix and single facilities, generated and written by the maker; and
// the very files it wrote written again into the same folder by a plain
// writer, one fprintf per line with the maker's own formats and numbers
// (geometry points "\t%8.3f" x 5, surfaces "\t%x" x 4, the other lines as
// text), without the maker's trimming of zeros. Both for 4 x 4 and 16 x 16
// parts, in the same run.
//
//   build/<config>/bench/oz_make_bench [--benchmark_repetitions=N]
//
// Goal: the maker within 2 times the plain writes; both grow with the
// number of points (16 times from 4 x 4 to 16 x 16 parts). The ratio is
// taken on the CPU time of the writing thread (user and system): each of
// the maker's files goes to a temporary beside it that is renamed over the
// old file only when written whole, and on ext4 renaming over a file makes
// the kernel write its data out at once, a wait that plain writes (which
// leave the data to be written later) do not show. The wall times are
// printed beside.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ozGlobal.h"
#include "maker/ozMakeLand.h"
#include "ozBenchRatio.h"

namespace {

std::string g_directory;

const char* landform_name(int parts) { return parts == 4 ? "land4.txt" : parts == 16 ? "land16.txt" : "nowhere16.txt"; }

void generate() {
    char pattern[] = "/tmp/oz_make_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    g_directory = made;
    const std::filesystem::path root(g_directory);
    std::filesystem::create_directories(root / "data" / "public");
    std::filesystem::create_directories(root / "data" / "private" / "mission" / "b4");
    std::filesystem::create_directories(root / "data" / "private" / "mission" / "b16");
    for (int parts : {4, 16, 17}) {
        std::ofstream out(root / "data" / "public" / landform_name(parts), std::ios::binary);
        out << "field:\t0 0 -500 3000 0\t" << (parts == 17 ? 16 : parts) << " 16 100\n"
            << "seed: 11\npeak: " << parts * parts * 3 << "\npeak_minimum: 300\npeak_maximum: 2500\n"
            << "peak_slant: 0.5\npeak_radius: 10\n"
            << "landscape: lake  2000 4000 2000 4000  water\n"
            << "facility_matrix:\ttown  5000 0 5000  8 8  100 100  0.4 0.8 1  @fill 80:80:80\n";
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) out << "\t" << 10 + (row * 8 + column) % 40;
            out << "\n";
        }
        out << "facilities:\t2\n"
            << "\tmast\t100 110\t0 80\t100 110\t@plank wood:16\n"
            << "\tshed\t200 240\t0 12\t200 230\t@diagonal brick:64\n"
            << "output_filename:\tmission\\b" << parts << "\\land\n";  // b17 is not there
    }
}

// One line of a written file: a geometry point, a surface, or text.
struct Line {
    enum Kind { point, surface, text } kind = text;
    float f[5] = {};
    unsigned x[4] = {};
    std::string s;
};

// Every file the maker wrote for that landform, as lines.
std::map<std::string, std::vector<Line>> g_written[2];

void make(int parts) {
    ozLandformFilename name;
    name.set(landform_name(parts));
    ozLandform landform("", name);
    if (landform.result() != oz_ok) std::abort();
}

void keep_written(int parts, std::map<std::string, std::vector<Line>>& files) {
    files.clear();
    const std::string folder = "data/private/mission/b" + std::to_string(parts);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<Line>& lines = files[entry.path().string()];
        std::string text;
        while (std::getline(in, text)) {
            Line line;
            char end = 0;
            if (std::sscanf(text.c_str(), "\t%f\t%f\t%f\t%f\t%f%c", &line.f[0], &line.f[1], &line.f[2], &line.f[3],
                            &line.f[4], &end) == 5) {
                line.kind = Line::point;
            } else if (text.find('.') == std::string::npos &&
                       std::sscanf(text.c_str(), "\t%x\t%x\t%x\t%x%c", &line.x[0], &line.x[1], &line.x[2], &line.x[3],
                                   &end) == 4) {
                line.kind = Line::surface;
            } else {
                line.s = text + "\n";
            }
            lines.push_back(line);
        }
    }
}

// The same lines, one fprintf each, one file after another.
void write_plain(const std::map<std::string, std::vector<Line>>& files) {
    for (const auto& [name, lines] : files) {
        FILE* out = std::fopen(name.c_str(), "w");
        if (!out) std::abort();
        for (const Line& l : lines) {
            if (l.kind == Line::point)
                std::fprintf(out, "\t%8.3f\t%8.3f\t%8.3f\t%8.3f\t%8.3f\n", l.f[0], l.f[1], l.f[2], l.f[3], l.f[4]);
            else if (l.kind == Line::surface)
                std::fprintf(out, "\t%x\t%x\t%x\t%x\n", l.x[0], l.x[1], l.x[2], l.x[3]);
            else
                std::fprintf(out, "%s", l.s.c_str());
        }
        std::fclose(out);
    }
}

size_t lines_of(const std::map<std::string, std::vector<Line>>& files) {
    size_t total = 0;
    for (const auto& [name, lines] : files) total += lines.size();
    return total;
}

void BM_MakerLandform(benchmark::State& state) {
    const int parts = int(state.range(0));
    for (auto _ : state) make(parts);
    if (parts == 17) return;
    const auto& files = g_written[parts == 4 ? 0 : 1];
    state.counters["files"] = double(files.size());
    state.counters["lines"] = double(lines_of(files));
}

void BM_PlainFprintf(benchmark::State& state) {
    const int parts = int(state.range(0));
    const auto& files = g_written[parts == 4 ? 0 : 1];
    for (auto _ : state) write_plain(files);
    state.counters["files"] = double(files.size());
    state.counters["lines"] = double(lines_of(files));
}

BENCHMARK(BM_MakerLandform)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
// The generation alone: the output folder is missing, so nothing is written.
BENCHMARK(BM_MakerLandform)->Arg(17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFprintf)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            wall[name] = run.GetAdjustedRealTime();
            cpu[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> wall;
    std::map<std::string, double> cpu;
};

}  // namespace

int main(int argc, char** argv) {
    generate();
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(g_directory);
    // The maker's log lines go to a log of their own, not to the terminal.
    g_flag_develop.set_all(0);
    const std::string log_name = g_directory + "/make.log";
    g_registry.log.open_stream(log_name.c_str(), "w");
    make(4);
    make(16);
    keep_written(4, g_written[0]);
    keep_written(16, g_written[1]);
    std::printf("data: %s; 4 x 4: %zu files, %zu lines; 16 x 16: %zu files, %zu lines\n", g_directory.c_str(),
                g_written[0].size(), lines_of(g_written[0]), g_written[1].size(), lines_of(g_written[1]));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.cpu;
    auto& w = reporter.wall;
    const double maker4 = t["BM_MakerLandform/4"], maker16 = t["BM_MakerLandform/16"];
    const double plain4 = t["BM_PlainFprintf/4"], plain16 = t["BM_PlainFprintf/16"];
    if (maker16 > 0 && plain16 > 0 && maker4 > 0 && plain4 > 0) {
        std::printf("16 x 16 parts: maker %.2f ms, plain fprintf %.2f ms (CPU), ratio %.2f; "
                    "wall %.2f ms and %.2f ms\n",
                    maker16, plain16, maker16 / plain16, w["BM_MakerLandform/16"], w["BM_PlainFprintf/16"]);
        std::printf("4 x 4 parts: maker %.2f ms, plain fprintf %.2f ms (CPU), ratio %.2f; wall %.2f ms and %.2f ms\n",
                    maker4, plain4, maker4 / plain4, w["BM_MakerLandform/4"], w["BM_PlainFprintf/4"]);
        std::printf("growth from 4 x 4 to 16 x 16 (16 times the points): maker %.1f, plain %.1f; "
                    "generation alone (nothing written) %.2f ms\n",
                    maker16 / maker4, plain16 / plain4, t["BM_MakerLandform/17"]);
        print_verdict("maker of 16 x 16 parts", maker16 / plain16, 2.0, "times the plain writes");
    }
    g_registry.log.close();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(g_directory);
    return 0;
}
