#pragma once
// The console report of a benchmark run that also keeps each benchmark's
// figure for the comparisons printed after the run.
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Milliseconds per iteration by function name: the median of repeated
    // runs, else the first run. Benchmarks not timed in milliseconds are
    // taken to be timed in nanoseconds, benchmark's default.
    std::map<std::string, double> ms;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && !ms.count(name)))
                ms[name] = r.GetAdjustedRealTime() / (r.time_unit == benchmark::kMillisecond ? 1.0 : 1e6);
            noteRun(name, r);
        }
    }

protected:
    // Called for every run after its time is kept: what else a bench keeps.
    virtual void noteRun(const std::string& name, const Run& run)
    {
        (void)name;
        (void)run;
    }
};

} // namespace bench
