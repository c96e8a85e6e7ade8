// Table statistics as a spreadsheet calls them: the plain times of the row totals and column
// means at a few shapes, then the figures of the speed targets, each a ratio of two timings
// taken in alternation in this process, printed as a table at the end:
//
// - the column means of a 100 × 100 table against the means written into the benchmark, one
//   column at a time, each an in-order sum;
// - the means and the totals where the table stands against the way through a work matrix
//   (the table copied into it, summed there, the totals copied back): the same sums, what the
//   copies cost.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "paired_timing.h"
#include "solve/work_matrix.h"
#include "tables/table_statistics.h"
#include "target_table.h"

namespace {

using Doubles = std::vector<double>;

ck_bench::Target_Table targets;

constexpr int SIDE = 100;

std::size_t Count(int n) { return static_cast<std::size_t>(n); }

// A table of R rows and C columns in the worksheet layout (column stride R + 1).
Doubles Table(int R, int C) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(R * 1000 + C));
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    Doubles m(Count((R + 1) * C), 0.0);
    for (int j = 0; j < C; ++j)
        for (int i = 0; i < R; ++i) m[Count(i + j * (R + 1))] = u(rng);
    return m;
}

void BM_Compute_AVG_Column_Matrix(benchmark::State& state) {
    const int R = static_cast<int>(state.range(0)), C = static_cast<int>(state.range(1));
    const Doubles m = Table(R, C);
    Doubles avg(Count(C));
    for (auto _ : state) {
        cellkits::Compute_AVG_Column_Matrix(m.data(), R, C, avg.data());
        benchmark::DoNotOptimize(avg.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Compute_AVG_Column_Matrix)
    ->Args({10, 10})
    ->Args({SIDE, SIDE})
    ->Args({1000, 100})
    ->Args({100, 1000});

void BM_Compute_ADD_Column_Matrix(benchmark::State& state) {
    const int R = static_cast<int>(state.range(0)), C = static_cast<int>(state.range(1));
    Doubles m = Table(R, C);
    for (auto _ : state) {
        cellkits::Compute_ADD_Column_Matrix(m.data(), R, C);
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Compute_ADD_Column_Matrix)
    ->Args({10, 10})
    ->Args({SIDE, SIDE})
    ->Args({1000, 100})
    ->Args({100, 1000});

// ---- The targets, each timed in alternation ----

struct Means {
    Doubles m = Table(SIDE, SIDE);
    Doubles avg = Doubles(Count(SIDE));

    void Routine() {
        cellkits::Compute_AVG_Column_Matrix(m.data(), SIDE, SIDE, avg.data());
        Keep();
    }
    // One column at a time, each an in-order sum, the sizes known where compiled.
    void Written_Out() {
        for (int j = 0; j < SIDE; ++j) {
            double s = 0.0;
            for (int i = 0; i < SIDE; ++i) s = s + m[Count(i + j * (SIDE + 1))];
            avg[Count(j)] = s / SIDE;
        }
        Keep();
    }
    // Through a work matrix: the table copied in, every column summed there.
    void Through_Work_Matrix() {
        cellkits::Work_Matrix W;
        cellkits::Load_Work_Matrix(m.data(), SIDE, SIDE, W);
        benchmark::DoNotOptimize(W);
        for (int j = 0; j < SIDE; ++j) {
            double s = 0.0;
            for (int i = 0; i < SIDE; ++i) s = s + W[i][j];
            avg[Count(j)] = s / SIDE;
        }
        Keep();
    }
    void Keep() {
        benchmark::DoNotOptimize(avg.data());
        benchmark::ClobberMemory();
    }
};

struct Totals {
    Doubles m = Table(SIDE, SIDE);

    void Routine() {
        cellkits::Compute_ADD_Column_Matrix(m.data(), SIDE, SIDE);
        Keep();
    }
    // Through a work matrix: the table copied in, every row totalled there, the block back.
    void Through_Work_Matrix() {
        cellkits::Work_Matrix W;
        cellkits::Load_Work_Matrix(m.data(), SIDE, SIDE, W);
        benchmark::DoNotOptimize(W);
        for (int i = 0; i < SIDE; ++i) {
            double s = 0.0;
            for (int j = 0; j < SIDE - 1; ++j) s = s + W[i][j];
            W[i][SIDE - 1] = s;
        }
        cellkits::Store_Work_Matrix(W, SIDE, SIDE, m.data());
        Keep();
    }
    void Keep() {
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
};

void Target_Means_Against_Written_Out(benchmark::State& state) {
    Means means;
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round([&] { means.Routine(); }, [&] { means.Written_Out(); }, 200);
    targets.Set("100 x 100 Compute_AVG_Column_Matrix / column means inline, one at a time", timing,
                "at most 0.5");
}
BENCHMARK(Target_Means_Against_Written_Out);

void Target_Means_Without_Work_Matrix(benchmark::State& state) {
    Means means;
    ck_bench::Paired_Timing timing;
    for (auto _ : state)
        timing.Round([&] { means.Routine(); }, [&] { means.Through_Work_Matrix(); }, 200);
    targets.Set("100 x 100 Compute_AVG_Column_Matrix / the same sums through a work matrix", timing,
                "");
}
BENCHMARK(Target_Means_Without_Work_Matrix);

void Target_Totals_Without_Work_Matrix(benchmark::State& state) {
    Totals totals;
    ck_bench::Paired_Timing timing;
    for (auto _ : state)
        timing.Round([&] { totals.Routine(); }, [&] { totals.Through_Work_Matrix(); }, 200);
    targets.Set("100 x 100 Compute_ADD_Column_Matrix / the same sums through a work matrix", timing,
                "");
}
BENCHMARK(Target_Totals_Without_Work_Matrix);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    targets.Print("Table statistics against their targets:");
    return 0;
}
