#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace corvelle {

// Keeps each benchmark's best processor time per iteration, to set benchmarks side by side after the
// table. Processor time rather than wall time: on a busy machine two passes lose the processor unevenly.
class BestTimes : public benchmark::ConsoleReporter {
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
    // 0 for a benchmark that did not run (a filter left it out).
    double seconds(const std::string& name) const {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace corvelle
