#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace corvelle::bench {

// A deterministic stream of numbers, so every run measures the same pages.
class Numbers {
public:
    uint32_t next(uint32_t bound) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(m_state >> 33) % bound;
    }

private:
    uint64_t m_state = 2009;
};

// Keeps each benchmark's best processor time per pass, by its name (with its arguments), to set them side
// by side after the table. Processor time rather than wall time: on a busy machine two passes lose the
// processor unevenly; the best of the repetitions is the one least disturbed.
class PassTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
                auto [place, added] = m_seconds.emplace(run.benchmark_name(), seconds);
                if (!added) {
                    place->second = std::min(place->second, seconds);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when the benchmark did not run (a filter left it out).
    double seconds(const std::string& name) const {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

// A benchmark program's main: runs the benchmarks asked for, then prints summary(times) after the table.
inline int runBenchmarks(int argc, char** argv, void (*summary)(const PassTimes& times)) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    PassTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    summary(times);
    benchmark::Shutdown();
    return 0;
}

}  // namespace corvelle::bench
