// A console reporter that also keeps each benchmark's real time per iteration, so that a
// program can print ratios against a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "label: N.NNx", the time of name over the time of baseline, when both ran.
    void PrintRatio(const char* label, const std::string& name, const std::string& baseline) const {
        const auto a = Times.find(name), b = Times.find(baseline);
        if (a != Times.end() && b != Times.end())
            std::printf("%s: %.2fx\n", label, a->second / b->second);
    }

    std::map<std::string, double> Times;
};
