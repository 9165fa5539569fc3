#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The console reporter, and at the end one line per pair of benchmarks:
// how many times slower the first is, and whether that meets its goal.
// Each side is its fastest repetition in CPU time per iteration (run with
// --benchmark_repetitions): other load on a shared machine only ever adds
// time. With only aggregates reported, the medians are used instead.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string slower;
        std::string baseline;
        double goalAtMost;  // the largest ratio that meets the goal; 0 for none
        const char* goalNote = "";  // the goal in other words
    };

    explicit RatioReporter(std::vector<Pair> pairs) : ConsoleReporter(OO_Tabular), pairs_(std::move(pairs)) {}

    // Debian's library is built without NDEBUG and warns that timings may
    // suffer; what is timed is this program's code, so the context says how
    // that was built instead.
    bool ReportContext(const Context& context) override
    {
        name_field_width_ = context.name_field_width;
        printed_header_ = false;
        prev_counters_.clear();
        std::ostream& out = GetErrorStream();
        out << "Run on " << context.cpu_info.num_cpus << " CPU(s), "
            << static_cast<long>(context.cpu_info.cycles_per_second / 1e6) << " MHz; load average";
        for (const double load : context.cpu_info.load_avg) {
            out << ' ' << load;
        }
        out << '\n';
#ifndef __OPTIMIZE__
        out << "***WARNING*** this benchmark was built without optimisation: its timings say little\n";
#endif
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                Time& time = times_[name];
                time.fastest = time.runs == 0 ? run.GetAdjustedCPUTime() : std::min(time.fastest, run.GetAdjustedCPUTime());
                ++time.runs;
            } else if (run.aggregate_name == "median") {
                times_[name].median = run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        GetOutputStream().flush();
        for (const Pair& pair : pairs_) {
            const auto slower = times_.find(pair.slower);
            const auto baseline = times_.find(pair.baseline);
            if (slower == times_.end() || baseline == times_.end()) {
                continue;
            }
            const bool fastest = slower->second.runs > 0 && baseline->second.runs > 0;
            const double ratio = fastest ? slower->second.fastest / baseline->second.fastest
                                         : slower->second.median / baseline->second.median;
            std::printf("%-44s / %-26s = %5.2fx (%s)", pair.slower.c_str(), pair.baseline.c_str(), ratio,
                        fastest ? "fastest" : "median");
            if (pair.goalAtMost > 0) {
                std::printf("   goal <= %.2fx%s%s: %s", pair.goalAtMost, *pair.goalNote != '\0' ? " " : "",
                            pair.goalNote, ratio <= pair.goalAtMost ? "meets" : "MISSES");
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    struct Time {
        int runs = 0;
        double fastest = 0;
        double median = 0;
    };

    std::vector<Pair> pairs_;
    std::map<std::string, Time> times_;
};

// BENCHMARK_MAIN with the ratio lines after the table.
inline int runBenchmarksWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Kept apart from std::cout, which a benchmark may bind to the console.
    static std::ostream report(std::cout.rdbuf());
    RatioReporter reporter(std::move(pairs));
    reporter.SetOutputStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
