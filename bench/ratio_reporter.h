// Keeps each run's time per iteration, for a benchmark that prints ratios at its end: with
// repetitions, the fastest, which other work on the machine disturbed least.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            double time = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            auto [kept, fresh] = nanoseconds.emplace(run.benchmark_name(), time);
            if (!fresh) kept->second = std::min(kept->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
