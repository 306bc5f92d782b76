// The line reader and the records against a plain fgets + sscanf loop over
// the same data: about 10 MB of records of several kinds, comments, empty
// lines and "@include" lines, read by both in the same run.
//
//   build/<config>/bench/oz_file_bench [--benchmark_repetitions=N]
//
// Goal: the engine's path within 1.5 times the plain loop.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "foundation/oz_File.h"
#include "foundation/ozGlobal.h"
#include "ozBenchRatio.h"

namespace {

// Times the engine's line reader and records against a hand-written fgets and sscanf loop over the
// same generated files. main writes the data into a temporary directory and makes that the current
// one, since the engine's handle gets just the bare name main.txt, while the plain loop builds
// full paths from g_directory. Before timing, both readers run once and must agree on the number
// of lines. The reporter then collects the times by benchmark name, and main divides the two for
// the verdict and removes the directory.
constexpr int kParts = 10;
// A block holds six records beside its comment and its empty line, so the plain loop counts 10 *
// 7600 * 6 = 456000 lines in the parts and 456010 with the ten value lines of main.txt.
constexpr int kBlocksPerPart = 7600;  // about 1 MB per part file

std::string g_directory;

// The data: main.txt includes part0.txt .. part9.txt, each a run of blocks.
void generate() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/oz_file_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    g_directory = made;
    const std::filesystem::path root = std::filesystem::path(g_directory) / "data" / "public";
    std::filesystem::create_directories(root);
    std::ofstream main_file(root / "main.txt", std::ios::binary);
    main_file << "# the benchmark's data\n";
    // A fixed seed gives one build the same data in each run, so that times from different runs
    // can be compared.
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // Bits 8 to 23, so a number from 0 to 65535. The value record's next() * 4099u thus
        // reaches 268627965 at most and fits 32 bits.
        return (seed >> 8) & 0xffff;
    };
    for (int part = 0; part < kParts; ++part) {
        const std::string name = "part" + std::to_string(part) + ".txt";
        // Value lines are read with %x, so the part number is written in hex; std::dec then puts
        // the stream back.
        main_file << "value: " << std::hex << part << std::dec << "\n@include " << name << "\n";
        std::ofstream out(root / name, std::ios::binary);
        for (int block = 0; block < kBlocksPerPart; ++block) {
            char text[512];
            // %03d keeps the leading zeros of the fraction: 7 and 5 make 7.005, not 7.5.
            std::snprintf(text, sizeof text,
                          "# block %d\n"
                          "value: %x\n"
                          "xyz:\t%d.%03d -%d.25 %d\n"
                          "fuel: 0 %d.5 100\n"
                          "\n"
                          "file:\tfile_%u_name.txt\n"
                          "color:\t%u %u %u 255\n"
                          "flag: @gauge\n",
                          block, next() * 4099u, int(next() % 1000), int(next() % 1000), int(next() % 50),
                          int(next() % 100), int(next() % 100), next(), next() % 256, next() % 256, next() % 256);
            out << text;
        }
    }
}

class ozFuel : public ozTripleValue {
public:
    const char* format(int) override { return "fuel: %f %f %f\n"; }
};

class ozColorLike : public ozStoreable {
public:
    const char* format(int) override { return "color:\t%u %u %u %u\n"; }
    // Four fields or nothing: a line that yields fewer is answered with oz_unknown and does not
    // count as a color.
    ozResult scan(const char* line) override {
        return scan_fields(line, format(0), r, g, b, a) == 4 ? oz_ok : oz_unknown;
    }
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Handed to DoNotOptimize, so that the parsed values count as used and the compiler cannot drop
// the work. main compares the lines alone.
struct Sums {
    double floats = 0;
    unsigned words = 0;
    size_t lines = 0;
};

// The engine: a handle through the roots, the reader, records by try_scan.
Sums read_with_the_engine() {
    Sums sums;
    ozValue value;
    ozXyz xyz;
    ozFuel fuel;
    ozFile file;
    ozColorLike color;
    ozFlag flag;
    ozHandle handle("", "main.txt", "r");
    if (!handle.is_open()) std::abort();
    // Any answer but oz_ok ends the loop, so a read that stops early shows as a smaller line
    // count, which main compares.
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        // One set of records serves the whole run, so the last line of a kind wins. A line that
        // none of the six takes ends the program.
        if (try_scan_first(line, {&value, &xyz, &fuel, &file, &color, &flag}) != oz_ok) std::abort();
        ++sums.lines;
    }
    sums.floats = double(xyz.x) + double(xyz.y) + double(fuel.get());
    sums.words = value.get() + color.r + flag.get() + unsigned(file.text()[0]);
    return sums;
}

// The plain loop: fgets, comments and includes by hand, sscanf with literal
// formats.
void read_plain(const std::string& name, Sums& sums, unsigned& value, float (&xyz)[3], float (&fuel)[3],
                char (&file)[64], unsigned (&color)[4], char (&flag)[64]) {
    // An include calls this function again with a stream and a line buffer of its own. The sums
    // and the records go by reference, so nested files add to one count.
    FILE* in = std::fopen(name.c_str(), "r");
    if (!in) std::abort();
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        if (line[0] == '\n' || line[0] == '#') continue;
        if (line[0] == '@' && std::strstr(line, "@include")) {
            char include[64];
            // %63s leaves the last of the 64 bytes for the terminator.
            if (std::sscanf(line, "@include %63s", include) != 1) std::abort();
            read_plain(g_directory + "/data/public/" + include, sums, value, xyz, fuel, file, color, flag);
            continue;
        }
        int taken = 0;
        // The prefix picks the format, so sscanf runs once for a record line.
        if (std::strncmp(line, "value:", 6) == 0)
            taken = std::sscanf(line, "value: %x\n", &value);
        else if (std::strncmp(line, "xyz:", 4) == 0)
            taken = std::sscanf(line, "xyz:\t%f %f %f\n", &xyz[0], &xyz[1], &xyz[2]);
        else if (std::strncmp(line, "fuel:", 5) == 0)
            taken = std::sscanf(line, "fuel: %f %f %f\n", &fuel[0], &fuel[1], &fuel[2]);
        else if (std::strncmp(line, "file:", 5) == 0)
            taken = std::sscanf(line, "file:\t%63s\n", file);
        else if (std::strncmp(line, "color:", 6) == 0)
            taken = std::sscanf(line, "color:\t%u %u %u %u\n", &color[0], &color[1], &color[2], &color[3]);
        else if (std::strncmp(line, "flag:", 5) == 0)
            taken = std::sscanf(line, "flag: %63s\n", flag);
        // Zero means that no prefix matched or that the first field did not fit; a negative result
        // means that the text ended first.
        if (taken <= 0) std::abort();
        ++sums.lines;
    }
    std::fclose(in);
}

Sums read_with_the_plain_loop() {
    Sums sums;
    unsigned value = 0;
    float xyz[3] = {}, fuel[3] = {};
    char file[64] = "", flag[64] = "";
    unsigned color[4] = {};
    read_plain(g_directory + "/data/public/main.txt", sums, value, xyz, fuel, file, color, flag);
    sums.floats = double(xyz[0]) + double(xyz[1]) + double(fuel[1]);
    sums.words = value + color[0] + unsigned(flag[0]) + unsigned(file[0]);
    return sums;
}

void BM_EngineReader(benchmark::State& state) {
    size_t lines = 0;
    for (auto _ : state) {
        Sums sums = read_with_the_engine();
        benchmark::DoNotOptimize(sums);
        // Overwritten in each pass, so the counter shows the lines of one pass and not their sum.
        lines = sums.lines;
    }
    state.counters["lines"] = double(lines);
}

void BM_PlainFgetsSscanf(benchmark::State& state) {
    size_t lines = 0;
    for (auto _ : state) {
        Sums sums = read_with_the_plain_loop();
        benchmark::DoNotOptimize(sums);
        lines = sums.lines;
    }
    state.counters["lines"] = double(lines);
}

// main looks the times up under these function names; rename them in both places.
BENCHMARK(BM_EngineReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFgetsSscanf)->Unit(benchmark::kMillisecond);

using RatioReporter = ozRatioReporter;

}  // namespace

int main(int argc, char** argv) {
    generate();
    // Kept so that main can step out of the temporary directory before it deletes it.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(g_directory);
    std::printf("data: %s (%ju bytes)\n", g_directory.c_str(),
                uintmax_t([] {
                    uintmax_t total = 0;
                    for (auto& entry : std::filesystem::directory_iterator(g_directory + "/data/public"))
                        total += entry.file_size();
                    return total;
                }()));
    // Both read the same lines.
    if (read_with_the_engine().lines != read_with_the_plain_loop().lines) {
        std::fprintf(stderr, "the two readers disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double engine = reporter.times["BM_EngineReader"];
    const double plain = reporter.times["BM_PlainFgetsSscanf"];
    // With a filter on the command line one of the two may not have run, and then there is no
    // ratio to print.
    if (engine > 0 && plain > 0) {
        std::printf("engine reader %.2f ms, plain fgets+sscanf %.2f ms, ratio %.2f\n", engine, plain,
                    engine / plain);
        print_verdict("engine reader", engine / plain, 1.5, "times the plain loop");
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(g_directory);
    return 0;
}
