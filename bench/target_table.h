// The ratios a benchmark program measures against its targets, kept by the benchmarks as they
// run (the last run of each, the one with the most rounds) and printed as a small table at the
// end, so that a reader sees the ratio and its goal, not only two times.
#ifndef CELLKITS_BENCH_TARGET_TABLE_H
#define CELLKITS_BENCH_TARGET_TABLE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "paired_timing.h"

namespace ck_bench {

class Target_Table {
public:
    // The row `what`, with its goal ("at most 1.1", or "" for a figure shown without one).
    void Set(const std::string& what, const Paired_Timing& timing, const std::string& goal) {
        for (Row& row : rows_)
            if (row.what == what) {
                row = Row{what, timing.Median(), goal, timing.Rounds()};
                return;
            }
        rows_.push_back(Row{what, timing.Median(), goal, timing.Rounds()});
    }

    void Print(const char* title) const {
        std::printf("\n%s\n(each the median ratio over rounds timed in alternation in this run)\n",
                    title);
        for (const Row& row : rows_) {
            std::printf("  %-72s %6.2f", row.what.c_str(), row.ratio);
            if (!row.goal.empty()) std::printf("   goal: %s", row.goal.c_str());
            std::printf("   (%zu rounds)\n", row.rounds);
        }
    }

private:
    struct Row {
        std::string what;
        double ratio;
        std::string goal;
        std::size_t rounds;
    };
    std::vector<Row> rows_;
};

}  // namespace ck_bench

#endif
