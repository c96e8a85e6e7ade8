// The widest vector unit's elimination kernels against the next narrower unit's, per size, and
// the unit the solve chooses at that size: the measurements behind the crossovers of
// core/lanes/vector_units.cmake. Each figure is the median ratio of the two units' times over
// rounds timed in alternation in this process, every call on another of a few systems in turn;
// below 1 the wider unit is faster. Both layouts (the work matrix's rows below 100 equations, the
// caller's array from 100 on), for the textbook elimination and the one that chooses its pivots.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "elimination.h"
#include "paired_timing.h"
#include "storage/work_storage.h"
#include "target_table.h"

namespace {

namespace elimination = cellkits::elimination;
using elimination::Pivoting;
using elimination::Vector_Unit;
using Doubles = std::vector<double>;

ck_bench::Target_Table table;

// A Gaussian system of N equations: in rows of length L when `in_rows`, else column-major with
// column stride N + 1. Every coefficient from the standard normal distribution, so that the
// pivoted elimination exchanges rows at nearly every step.
Doubles System(int N, bool in_rows, int L, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Doubles m(static_cast<std::size_t>(in_rows ? N * L : (N + 1) * (N + 1)), 0.0);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j <= N; ++j)
            m[static_cast<std::size_t>(in_rows ? i * L + j : i + j * (N + 1))] =
                normal(rng) + (i == j ? 2.0 : 0);
    return m;
}

// One unit's kernel on a few systems in turn, each refilled before it is reduced.
struct Kernel_Run {
    Kernel_Run(Vector_Unit run_on, Pivoting how, int equations)
        : unit(run_on), pivoting(how), N(equations), in_rows(N < cellkits::WORK_DIM) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed)
            systems.push_back(
                System(N, in_rows, cellkits::WORK_DIM, seed * 7919 + std::uint64_t(N)));
        work.resize(systems[0].size());
    }
    void operator()() {
        const Doubles& input = systems[next++ % systems.size()];
        std::copy(input.begin(), input.end(), work.begin());
        if (in_rows)
            elimination::Eliminate_Rows(unit, pivoting, work.data(), N, cellkits::WORK_DIM);
        else
            elimination::Eliminate_Columns(unit, pivoting, work.data(), N, N + 1);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    Vector_Unit unit;
    Pivoting pivoting;
    int N;
    bool in_rows;
    std::vector<Doubles> systems;
    Doubles work;
    std::size_t next = 0;
};

// The widest unit of this build the processor runs, and the next narrower one it runs.
struct Unit_Pair {
    Vector_Unit wide, narrow;
    bool found;
};

Unit_Pair Widest_Pair() {
    Unit_Pair pair{Vector_Unit{}, Vector_Unit{}, false};
    int units = 0;
    for (Vector_Unit unit : elimination::VECTOR_UNITS) {
        if (!elimination::Vector_Unit_Available(unit)) continue;
        pair.narrow = pair.wide;
        pair.wide = unit;
        ++units;
    }
    pair.found = units >= 2;
    return pair;
}

void Wide_Against_Narrow(benchmark::State& state, Pivoting pivoting) {
    const Unit_Pair pair = Widest_Pair();
    if (!pair.found) {
        state.SkipWithError("one vector unit only on this processor");
        return;
    }
    const int N = static_cast<int>(state.range(0));
    Kernel_Run wide(pair.wide, pivoting, N), narrow(pair.narrow, pivoting, N);
    const double work = double(N) * N * N;
    // About a millisecond of each unit a round.
    const int batch = work >= 4e6 ? 1 : static_cast<int>(4e6 / work);
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round(wide, narrow, batch);
    char what[112];
    std::snprintf(what, sizeof what, "%5d equations, %s: %s / %s   (the solve takes %s)", N,
                  pivoting == Pivoting::LARGEST ? "pivoted" : "textbook",
                  elimination::Unit_Name(pair.wide), elimination::Unit_Name(pair.narrow),
                  elimination::Unit_Name(elimination::Unit_For(pair.wide, N)));
    table.Set(what, timing, "");
}

void Textbook(benchmark::State& state) { Wide_Against_Narrow(state, Pivoting::TEXTBOOK); }
void Pivoted(benchmark::State& state) { Wide_Against_Narrow(state, Pivoting::LARGEST); }

// Sizes on both sides of the crossovers: the work matrix's panels (32 to 99), the caller's array
// (100 on).
void Sizes(benchmark::internal::Benchmark* b) {
    for (int N : {7, 10, 17, 24, 31, 32, 50, 64, 80, 99, 100, 130, 160, 200, 300, 600, 1000})
        b->Arg(N);
    b->MinTime(0.5)->UseRealTime();
}
BENCHMARK(Textbook)->Apply(Sizes);
BENCHMARK(Pivoted)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    table.Print("The widest vector unit's kernels / the next narrower unit's, per size:");
    return 0;
}
