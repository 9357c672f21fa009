// Benchmarks that compare our call with the same work done directly: repetitions interleaved (so
// load that comes and goes on a shared machine falls on both sides alike), each benchmark's median
// kept, and the ratios printed at the end against their targets.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace kstv::bench {

struct RatioPair {
    const char* what;
    const char* ours;    // benchmark function names
    const char* direct;
    double target;       // the ratio ours / direct should stay at or below; 0 for a figure shown beside the others
};

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void print_ratios(const char* title, std::initializer_list<RatioPair> pairs) const {
        std::printf("\nratio (%s, target):\n", title);
        for (const RatioPair& p : pairs) {
            const auto ours = times_.find(p.ours), direct = times_.find(p.direct);
            if (ours == times_.end() || direct == times_.end() || direct->second <= 0) continue;
            const double ratio = ours->second / direct->second;
            if (p.target <= 0)
                std::printf("  %-55s %.3f (no target)\n", p.what, ratio);
            else
                std::printf("  %-55s %.3f (<= %.2f) %s\n", p.what, ratio, p.target, ratio <= p.target ? "ok" : "OVER");
        }
    }

    // The median time of a benchmark in its own display unit, or -1 when it did not run.
    double median(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> times_;
};

// Runs the registered benchmarks with random interleaving of their repetitions.
inline void run_interleaved(int argc, char** argv, MedianReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace kstv::bench
