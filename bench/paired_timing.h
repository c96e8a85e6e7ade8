// Two pieces of code timed against each other in one process: rounds of a batch of calls to
// each, the order of the two flipped every round, so that a change of clock speed or a
// neighbour's load falls on both alike. The figure is the median over the rounds of each
// round's ratio, which a busy machine disturbs far less than any single time. Used by the
// Google Benchmark programs and by the plain timing program of the Windows trees alike.
#ifndef CELLKITS_BENCH_PAIRED_TIMING_H
#define CELLKITS_BENCH_PAIRED_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace ck_bench {

class Paired_Timing {
public:
    // One round: `batch` calls of each, their times' ratio (scaled by `scale`) kept.
    template <class First, class Second>
    void Round(First&& first, Second&& second, int batch, double scale = 1.0) {
        double t_first = 0.0, t_second = 0.0;
        if (rounds_ % 2 == 0) {
            t_first = Time(first, batch);
            t_second = Time(second, batch);
        } else {
            t_second = Time(second, batch);
            t_first = Time(first, batch);
        }
        ++rounds_;
        if (t_second <= 0.0) return;
        ratios_.push_back(scale * t_first / t_second);
        firsts_.push_back(t_first / batch);
        seconds_.push_back(t_second / batch);
    }

    // The median of the rounds' ratios (0 before any round).
    double Median() const { return Median_Of(ratios_); }
    // The median time of one call of each, in seconds.
    double First_Time() const { return Median_Of(firsts_); }
    double Second_Time() const { return Median_Of(seconds_); }

    std::size_t Rounds() const { return ratios_.size(); }

private:
    static double Median_Of(std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    template <class Code>
    static double Time(Code& code, int batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < batch; ++k) code();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::vector<double> ratios_, firsts_, seconds_;
    int rounds_ = 0;
};

}  // namespace ck_bench

#endif
