// The reporter every benchmark prints its ratios from: it prints as the
// console reporter does and keeps the real time of each benchmark, of its
// one run or of the kept aggregate of its repetitions ("mean" or
// "median"), by the benchmark's function name (or its full name with its
// arguments). And the verdict line every benchmark ends with.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

class ozRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit ozRatioReporter(const char* aggregate = "mean", bool full_names = false)
        : aggregate_(aggregate), full_names_(full_names) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != aggregate_) continue;
            times[full_names_ ? run.run_name.str() : run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;

private:
    std::string aggregate_;
    bool full_names_;
};

// The verdict of a measured value against its goal, a value that must not be
// exceeded: "verdict: <what> <value> <unit>, goal <= <goal>: met" (or
// "missed by <how much>"). True when met.
inline bool print_verdict(const char* what, double value, double goal, const char* unit) {
    const bool met = value <= goal;
    std::printf("verdict: %s %.3g %s, goal <= %.3g: ", what, value, unit, goal);
    if (met) std::printf("met\n");
    else std::printf("missed by %.3g\n", value - goal);
    return met;
}
