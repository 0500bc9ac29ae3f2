#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

namespace corvelle::bench {

// The processor time of this thread, in seconds: what a pass cost, whatever else the machine ran meanwhile.
inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median time of one pass of each of two pieces of work, measured in turns: rounds times, passes of the
// first, then passes of the second. A busy machine slows both alike.
struct InTurns {
    double first = 0;
    double second = 0;
    double ratio() const { return first > 0 ? second / first : 0; }
};

template <typename First, typename Second>
InTurns medianInTurns(int rounds, int passes, First&& first, Second&& second) {
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int round = 0; round < rounds; ++round) {
        const double start = threadSeconds();
        for (int pass = 0; pass < passes; ++pass) {
            first();
        }
        const double middle = threadSeconds();
        for (int pass = 0; pass < passes; ++pass) {
            second();
        }
        const double end = threadSeconds();
        firstTimes.push_back((middle - start) / passes);
        secondTimes.push_back((end - middle) / passes);
    }
    return InTurns{median(firstTimes), median(secondTimes)};
}

}  // namespace corvelle::bench
