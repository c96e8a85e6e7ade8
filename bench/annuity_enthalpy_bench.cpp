// Cost of the sinking-fund and enthalpy routines: one payment, one 240-month schedule (the
// report programs' size) and the largest schedule a report program holds, one enthalpy value.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "annuity/annuity.h"
#include "enthalpy/enthalpy.h"

namespace {

void BM_Annuity_Amount(benchmark::State& state) {
    double FV = 200000.0;
    double i = 0.01;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FV);
        benchmark::DoNotOptimize(i);
        benchmark::DoNotOptimize(cellkits::Annuity_Amount(FV, i, 240));
    }
}
BENCHMARK(BM_Annuity_Amount);

void BM_Annuity_Payout(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    static double interest[1000];
    static double total[1000];
    for (auto _ : state) {
        cellkits::Annuity_Payout(0.01, n, 202.17, interest, total);
        benchmark::DoNotOptimize(total);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Annuity_Payout)->Arg(240)->Arg(999);

void BM_Enthalpy_Change(benchmark::State& state) {
    double T = 37.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(T);
        benchmark::DoNotOptimize(
            cellkits::Enthalpy_Change(T, cellkits::REFERENCE_TEMPERATURE, &cellkits::WATER_VAPOUR));
    }
}
BENCHMARK(BM_Enthalpy_Change);

}  // namespace

BENCHMARK_MAIN();
