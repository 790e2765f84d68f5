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
    TRatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text, for logs

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of name over the time of baseline, or 0 when either did not run.
    double Ratio(const std::string& name, const std::string& baseline) const {
        const auto a = Times.find(name), b = Times.find(baseline);
        return a != Times.end() && b != Times.end() && b->second > 0 ? a->second / b->second : 0;
    }

    // Prints "label: N.NNx" when both ran; the label says what is compared with what. With
    // an aim, the line also says whether this run met it ("aim within 2x: met"). An aim is a
    // figure to watch, never a failure: these machines are noisy.
    void PrintRatio(const std::string& label, const std::string& name, const std::string& baseline,
                    double aim = 0) const {
        const double ratio = Ratio(name, baseline);
        if (ratio == 0) return;
        if (aim > 0) {
            std::printf("%s: %.2fx (aim within %gx: %s)\n", label.c_str(), ratio, aim,
                        ratio <= aim ? "met" : "not met");
        } else {
            std::printf("%s: %.2fx\n", label.c_str(), ratio);
        }
    }

    std::map<std::string, double> Times;
};
