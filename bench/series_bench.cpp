// Series routines against what the hardware allows.
//
// Calculate_Vector_Sum is compared with a plain loop over distinct (restrict) series that the
// compiler vectorises freely: the routine must stay within 1.1 times of it at n = 10^6.
// Calculate_Vector_Average adds in increasing index order, one addition depending on the one
// before, so it cannot beat one floating-point addition latency per element; it is compared
// with a bare chain of dependent additions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "series/series.h"

namespace {

constexpr std::int32_t MILLION = 1000000;

// A series of n doubles.
std::vector<double> Series(std::int32_t n) {
    return std::vector<double>(static_cast<std::size_t>(n));
}

std::vector<double> Values(std::int32_t n, double step) {
    std::vector<double> v = Series(n);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.0 + step * static_cast<double>(i % 1024);
    return v;
}

// Counters: time per element, and elements per second.
void Count_Elements(benchmark::State& state, std::int32_t n) {
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The reference: element-wise sum over series known not to overlap.
__attribute__((noinline)) void Plain_Vector_Sum(const double* __restrict a,
                                                const double* __restrict b, double* __restrict c,
                                                std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) c[i] = a[i] + b[i];
}

void BM_Plain_Vectorised_Sum(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> a = Values(n, 0.5), b = Values(n, 0.25);
    std::vector<double> c = Series(n);
    for (auto _ : state) {
        Plain_Vector_Sum(a.data(), b.data(), c.data(), n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    Count_Elements(state, n);
}

void BM_Calculate_Vector_Sum(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> a = Values(n, 0.5), b = Values(n, 0.25);
    std::vector<double> c = Series(n);
    for (auto _ : state) {
        cellkits::Calculate_Vector_Sum(a.data(), b.data(), c.data(), n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    Count_Elements(state, n);
}

// c is a: the sum written over its first input.
void BM_Calculate_Vector_Sum_Into_Input(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    std::vector<double> a = Values(n, 0.5);
    const std::vector<double> b = Series(n);  // adding zero keeps a's values from growing
    for (auto _ : state) {
        cellkits::Calculate_Vector_Sum(a.data(), b.data(), a.data(), n);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    Count_Elements(state, n);
}

// One floating-point addition latency per element: a chain of n dependent additions of a
// value the compiler cannot see, with no memory traffic at all.
void BM_Dependent_Addition_Chain(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    double step = 0.5;
    benchmark::DoNotOptimize(step);
    for (auto _ : state) {
        double s = 0.0;
        for (std::int32_t i = 0; i < n; ++i) s = s + step;
        benchmark::DoNotOptimize(s);
    }
    Count_Elements(state, n);
}

void BM_Calculate_Vector_Average(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> x = Values(n, 0.5);
    for (auto _ : state) {
        double mean = cellkits::Calculate_Vector_Average(x.data(), n);
        benchmark::DoNotOptimize(mean);
    }
    Count_Elements(state, n);
}

// The staged form: three copies and a sum per 100-element block, plus the in-order mean.
void BM_C_Vector_Main(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> a = Values(n, 0.5), b = Values(n, 0.25);
    std::vector<double> c = Series(n);
    for (auto _ : state) {
        double mean = cellkits::C_Vector_Main(a.data(), b.data(), c.data(), n);
        benchmark::DoNotOptimize(mean);
        benchmark::ClobberMemory();
    }
    Count_Elements(state, n);
}

// The fastest repetition: on a shared machine other work only ever adds time, so the minimum
// is the steadiest figure to compare two loops by.
double Min_Of(const std::vector<double>& v) {
    double m = v.front();
    for (double x : v) m = x < m ? x : m;
    return m;
}

}  // namespace

// 10^6 elements (24 MB over three series) is the required size; 4096 (96 KB) stays in the
// caches, where the routine's run-time overlap check would weigh most.
BENCHMARK(BM_Plain_Vectorised_Sum)->Arg(MILLION)->Arg(4096)->ComputeStatistics("min", Min_Of);
BENCHMARK(BM_Calculate_Vector_Sum)->Arg(MILLION)->Arg(4096)->ComputeStatistics("min", Min_Of);
BENCHMARK(BM_Calculate_Vector_Sum_Into_Input)->Arg(MILLION)->ComputeStatistics("min", Min_Of);
BENCHMARK(BM_Dependent_Addition_Chain)->Arg(MILLION)->ComputeStatistics("min", Min_Of);
BENCHMARK(BM_Calculate_Vector_Average)->Arg(MILLION)->ComputeStatistics("min", Min_Of);
BENCHMARK(BM_C_Vector_Main)->Arg(MILLION)->ComputeStatistics("min", Min_Of);

BENCHMARK_MAIN();
