// cellkits::Power against glibc's pow in the same process, over the random sets of the MPFR
// test: finance (1 + i)^n, x in (0, 1000) with |y| ≤ 60, squares and cubes, results over the
// whole range of doubles. Each set holds 10^5 distinct pairs: a few thousand pairs timed again
// and again are learnt by the branch predictor, which then times neither routine as a caller's
// varied arguments meet it (glibc's pow gained more from that than Power). Each iteration times
// one batch of Power over the set and one batch of glibc's pow in alternation (so that a change
// of clock speed cannot tilt the ratio); the
// counters are the median time per call of each, their ratio, the share of calls that take the
// accurate path (over a sample of 200,000 pairs of the set) and the slowest single call seen in
// that sample (each accurate-path call timed three times, the fastest kept).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "power/power.h"
#include "power/power_paths.h"

namespace {

using Random = std::mt19937_64;

double Uniform(Random& r, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(r);
}

struct Pair {
    double x, y;
};

enum Set : int { FINANCE, WIDE, SQUARES_CUBES, WHOLE_RANGE };

Pair Draw(Set set, Random& r) {
    switch (set) {
        case FINANCE:
            return {1.0 + Uniform(r, 0.0, 0.05), static_cast<double>(r() % 1201)};
        case WIDE:
            return {Uniform(r, 0.0, 1000.0), Uniform(r, -60.0, 60.0)};
        case SQUARES_CUBES:
            return {Uniform(r, -100.0, 1000.0), (r() & 1) ? 3.0 : 2.0};
        default: {
            const int e = static_cast<int>(r() % 2046) - 1022;
            const double x = std::ldexp(1.0 + static_cast<double>(r() >> 12) * 0x1p-52, e);
            return {x, Uniform(r, -760.0, 760.0) / std::max(1e-300, std::fabs(std::log(x)))};
        }
    }
}

std::vector<Pair> Pairs(Set set, std::size_t n, std::uint64_t seed) {
    Random r(seed);
    std::vector<Pair> pairs(n);
    for (Pair& p : pairs) p = Draw(set, r);
    return pairs;
}

// The pairs of each set timed against glibc, every one of them once per batch.
constexpr std::size_t DISTINCT_PAIRS = 100000;

// glibc's pow, through a pointer the compiler cannot see through.
double (*volatile glibc_pow)(double, double) = ::pow;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_Power_Against_Glibc(benchmark::State& state) {
    const Set set = static_cast<Set>(state.range(0));
    const std::vector<Pair> pairs =
        Pairs(set, DISTINCT_PAIRS, 1000 + static_cast<std::uint64_t>(set));
    std::vector<double> out(pairs.size());
    double (*const libc)(double, double) = glibc_pow;
    std::vector<double> power_times, glibc_times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            out[k] = cellkits::Power(pairs[k].x, pairs[k].y);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < pairs.size(); ++k) out[k] = libc(pairs[k].x, pairs[k].y);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        power_times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        glibc_times.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    const double n = static_cast<double>(pairs.size());
    const double power_ns = Median(power_times) / n;
    const double glibc_ns = Median(glibc_times) / n;
    state.counters["power_ns"] = power_ns;
    state.counters["glibc_ns"] = glibc_ns;
    state.counters["ratio"] = power_ns / glibc_ns;

    // The accurate path: its share of a larger sample, and the slowest call.
    const std::vector<Pair> sample = Pairs(set, 200000, 2000 + static_cast<std::uint64_t>(set));
    long accurate = 0;
    double slowest_us = 0.0;
    for (const Pair& p : sample) {
        double r;
        if (cellkits::power_detail::Power_Square_Or_Cube(p.x, p.y, &r) ||
            cellkits::power_detail::Power_Fast_Path(p.x, p.y, &r)) {
            continue;
        }
        ++accurate;
        double best = 1e30;
        for (int k = 0; k < 3; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(cellkits::Power(p.x, p.y));
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        slowest_us = std::max(slowest_us, best);
    }
    state.counters["accurate_%"] =
        100.0 * static_cast<double>(accurate) / static_cast<double>(sample.size());
    state.counters["slowest_us"] = slowest_us;
}
BENCHMARK(BM_Power_Against_Glibc)
    ->ArgName("set")
    ->Arg(FINANCE)
    ->Arg(WIDE)
    ->Arg(SQUARES_CUBES)
    ->Arg(WHOLE_RANGE)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

// The fast path alone on the pairs it settles, and the accurate path alone (phase 3), per call.
void BM_Power_Accurate_Path(benchmark::State& state) {
    std::vector<Pair> hard;
    const std::vector<Pair> sample = Pairs(WIDE, 400000, 3000);
    for (const Pair& p : sample) {
        double r;
        if (!cellkits::power_detail::Power_Fast_Path(p.x, p.y, &r)) hard.push_back(p);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const Pair& p = hard[k++ % hard.size()];
        benchmark::DoNotOptimize(cellkits::Power(p.x, p.y));
    }
}
BENCHMARK(BM_Power_Accurate_Path)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
