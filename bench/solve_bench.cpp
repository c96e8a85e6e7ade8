// Linear-system solve as a spreadsheet calls it. First the plain times of GJ_Elimination_Main at
// a few sizes, and of LAPACKE_dgesv (LU with partial pivoting, OpenBLAS on one thread) at 99
// equations; then the figures of the speed targets, each a ratio of two timings taken in
// alternation in this process, printed as a table at the end:
//
// - the 3 × 4 worksheet call (the array refilled element by element, as a macro fills its cells)
//   against the same elimination written into the benchmark with its size known;
// - 99 equations against LAPACKE_dgesv, each refilled in 64-byte moves;
// - at 99 equations, the kernel that works in the caller's array (it serves 100 equations and
//   more) against the work matrix's kernel;
// - the time per N³ of 300 and of 1,500 equations against that of 99;
// - GJ_Elimination_Pivoted against GJ_Elimination_Main on the same systems: the 3 × 4 worksheet
//   call, and Gaussian systems of 99, 300 and 1,000 equations (a row exchange at nearly every
//   step), each refilled in 64-byte moves.
//
// Last, not timed: the normwise backward error of the pivoted solve, of the textbook solve and of
// LAPACKE_dgesv on random Gaussian systems of 10 to 1,000 equations, as a second table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "inline_elimination.h"
#include "paired_timing.h"
#include "solve/gauss_jordan.h"
#include "solve/solve.h"
#include "storage/work_storage.h"
#include "target_table.h"

#if CK_BENCH_LAPACKE
#  include <lapacke.h>

// OpenBLAS's own controls (its cblas.h declares them too, but is not needed otherwise).
extern "C" void openblas_set_num_threads(int threads);
extern "C" int openblas_get_num_threads(void);
extern "C" char* openblas_get_corename(void);
#endif

namespace {

using cellkits::Solution_Echo;
using Doubles = std::vector<double>;

ck_bench::Target_Table targets;

// Refills a system one element at a time, as a macro fills the cells of its array.
void Refill_By_Elements(double* to, const double* from, int n) {
    for (int k = 0; k < n; ++k) {
        to[k] = from[k];
        benchmark::ClobberMemory();
    }
}

// Refills n doubles in 64-byte moves. Not one memcpy: for copies of a few KB and more the C
// library chooses `rep movsb`, which this processor runs several times slower for some placements
// of source and destination (at 31 equations it took 44 % of a call, doubling the time of that
// size alone), so the figures would depend on where the allocator left the two arrays.
void Refill(double* to, const double* from, std::size_t n) {
    constexpr std::size_t MOVE = 8;
    std::size_t k = 0;
    for (; k + MOVE <= n; k += MOVE) {
        std::memcpy(to + k, from + k, MOVE * sizeof(double));
        // Keeps the compiler from turning the loop back into one call of memcpy.
        __asm__("" : : "r"(to + k) : "memory");
    }
    for (; k < n; ++k) to[k] = from[k];
    benchmark::ClobberMemory();
}

void Refill(Doubles& to, const Doubles& from) { Refill(to.data(), from.data(), from.size()); }

std::size_t Count(int n) { return static_cast<std::size_t>(n); }

// A diagonally dominant system of R equations in the worksheet layout (column stride R + 1,
// R + 1 columns): element (i, j) at i + j·(R + 1).
Doubles Worksheet_System(int R) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(R));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int S = R + 1;
    Doubles m(Count(S * (R + 1)), 0.0);
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i < R; ++i) m[Count(i + j * S)] = u(rng) + (i == j ? R : 0.0);
    return m;
}

// A random Gaussian system of R equations in the worksheet layout: every coefficient and
// right-hand side from the standard normal distribution.
Doubles Gaussian_Worksheet_System(int R, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const int S = R + 1;
    Doubles m(Count(S * (R + 1)), 0.0);
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i < R; ++i) m[Count(i + j * S)] = normal(rng);
    return m;
}

// The two solves of the worksheet layout: the textbook elimination and the one that chooses its
// pivots.
enum class Pivoting { TEXTBOOK, LARGEST };

void Solve_Worksheet(double* m, int R, Pivoting pivoting) {
    if (pivoting == Pivoting::LARGEST)
        cellkits::GJ_Elimination_Pivoted(m, R, R + 1);
    else
        cellkits::GJ_Elimination_Main(m, R, R + 1, Solution_Echo::SILENT);
}

// A system in the caller's array, solved by GJ_Elimination_Main (or GJ_Elimination_Pivoted)
// after each refill.
struct Worksheet_Solve {
    explicit Worksheet_Solve(int equations, Pivoting how = Pivoting::TEXTBOOK)
        : Worksheet_Solve(equations, Worksheet_System(equations), how) {}
    Worksheet_Solve(int equations, Doubles system, Pivoting how)
        : R(equations), pivoting(how), input(std::move(system)), m(input.size()) {}
    void operator()() {
        Refill(m, input);
        Solve_Worksheet(m.data(), R, pivoting);
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
    int R;
    Pivoting pivoting;
    Doubles input, m;
};

// The same system in a work matrix's layout (row length WORK_DIM) for the row-major kernel, or
// where it stands for the kernel of the caller's array. The storage starts `offset` doubles past
// a 64-byte boundary: 0 for the work matrix, which the solve aligns so; the caller's array is
// timed at 0 and at 2 (16 bytes past a 32-byte boundary, as the C library's allocator may
// leave it), because its vector loads cost more when they straddle cache lines.
struct Kernel_Solve {
    Kernel_Solve(int equations, bool in_rows, std::size_t offset)
        : R(equations),
          rows(in_rows),
          input(Count(R * cellkits::WORK_DIM)),
          storage(input.size() + 8 + offset) {
        const Doubles sheet = Worksheet_System(R);
        if (!rows) input = sheet;
        for (int i = 0; rows && i < R; ++i)
            for (int j = 0; j <= R; ++j)
                input[Count(i * cellkits::WORK_DIM + j)] = sheet[Count(i + j * (R + 1))];
        storage.resize(input.size() + 8 + offset);
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        const std::size_t to_boundary = ((64 - address % 64) % 64) / sizeof(double);
        m = storage.data() + to_boundary + offset;
    }
    void operator()() {
        Refill(m, input.data(), input.size());
        if (rows)
            cellkits::GJ_Elimination(m, R, cellkits::WORK_DIM);
        else
            cellkits::GJ_Elimination_In_Columns(m, R, R + 1);
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    }
    int R;
    bool rows;
    Doubles input, storage;
    double* m = nullptr;
};

void BM_GJ_Elimination_Main(benchmark::State& state) {
    Worksheet_Solve solve(static_cast<int>(state.range(0)));
    for (auto _ : state) solve();
}
// Sizes on both sides of each change of kernel: 6 (unrolled where it stands); 7, 17 and 31 (the
// small work area, one step at a time); 32 and 99 (the work matrix's panels); 300 (the caller's
// array).
BENCHMARK(BM_GJ_Elimination_Main)
    ->Arg(3)
    ->Arg(6)
    ->Arg(7)
    ->Arg(10)
    ->Arg(17)
    ->Arg(31)
    ->Arg(32)
    ->Arg(50)
    ->Arg(99)
    ->Arg(300)
    ->UseRealTime();

#if CK_BENCH_LAPACKE
// The same system as A (R × R, column-major, lda R) and b, solved by LAPACKE_dgesv after each
// refill.
struct Dgesv_Solve {
    explicit Dgesv_Solve(int equations)
        : R(equations), a(Count(R * R)), b(Count(R)), aw(a.size()), bw(b.size()), pivots(b.size()) {
        const Doubles sheet = Worksheet_System(R);
        for (int j = 0; j < R; ++j)
            for (int i = 0; i < R; ++i) a[Count(i + j * R)] = sheet[Count(i + j * (R + 1))];
        for (int i = 0; i < R; ++i) b[Count(i)] = sheet[Count(i + R * (R + 1))];
    }
    void operator()() {
        Refill(aw, a);
        Refill(bw, b);
        ::LAPACKE_dgesv(LAPACK_COL_MAJOR, R, 1, aw.data(), R, pivots.data(), bw.data(), R);
        benchmark::DoNotOptimize(bw.data());
        benchmark::ClobberMemory();
    }
    int R;
    Doubles a, b, aw, bw;
    std::vector<lapack_int> pivots;
};

void BM_LAPACKE_dgesv(benchmark::State& state) {
    Dgesv_Solve solve(static_cast<int>(state.range(0)));
    for (auto _ : state) solve();
}
BENCHMARK(BM_LAPACKE_dgesv)->Arg(99)->UseRealTime();
#endif

// ---- The targets, each timed in alternation ----

void Target_Small_Call(benchmark::State& state) {
    double m[16];
    const double* const system = ck_bench::WORKSHEET_SYSTEM;
    auto call = [&] {
        Refill_By_Elements(m, system, 16);
        cellkits::GJ_Elimination_Main(m, 3, 4, Solution_Echo::SILENT);
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    };
    auto written_out = [&] {
        Refill_By_Elements(m, system, 16);
        ck_bench::Inline_Elimination<3>(m);
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    };
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round(call, written_out, 2000);
    targets.Set("3 x 4 GJ_Elimination_Main / the same elimination inline, size known", timing,
                "at most 1.1");
}
BENCHMARK(Target_Small_Call)->UseRealTime();

#if CK_BENCH_LAPACKE
void Target_Against_Dgesv(benchmark::State& state) {
    Worksheet_Solve solve(99);
    Dgesv_Solve dgesv(99);
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round(solve, dgesv, 4);
    targets.Set("99 equations: GJ_Elimination_Main / LAPACKE_dgesv (OpenBLAS, 1 thread)", timing,
                "at most 0.6");
}
BENCHMARK(Target_Against_Dgesv)->UseRealTime();

// The same ratio at other sizes the work matrix's panels serve: a change that helps 99
// equations must not cost the smaller systems. Shown without a goal of their own.
void Against_Dgesv_At_Size(benchmark::State& state) {
    const int R = static_cast<int>(state.range(0));
    Worksheet_Solve solve(R);
    Dgesv_Solve dgesv(R);
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round(solve, dgesv, 4);
    targets.Set("  " + std::to_string(R) + " equations: the same", timing, "");
}
BENCHMARK(Against_Dgesv_At_Size)->Arg(32)->Arg(40)->Arg(56)->Arg(64)->UseRealTime();
#endif

void Caller_Array_Against_Work_Matrix(benchmark::State& state, std::size_t offset,
                                      const char* what) {
    Kernel_Solve columns(99, false, offset), rows(99, true, 0);
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round(columns, rows, 4);
    targets.Set(what, timing, "at most 1.2");
}

void Target_Caller_Array_Kernel(benchmark::State& state) {
    Caller_Array_Against_Work_Matrix(
        state, 0, "99 equations: the caller's-array kernel / the work matrix's kernel");
}
BENCHMARK(Target_Caller_Array_Kernel)->UseRealTime();

void Target_Caller_Array_Kernel_Off_Boundary(benchmark::State& state) {
    Caller_Array_Against_Work_Matrix(state, 2, "  the same, the caller's array 16 bytes off");
}
BENCHMARK(Target_Caller_Array_Kernel_Off_Boundary)->UseRealTime();

// The caller's-array kernel at R equations, its array starting `offset` doubles past a 32-byte
// boundary, per N³ against the work matrix's kernel at 99 equations per N³: batches of each of
// about equal work. With column stride R + 1 the columns share one alignment only when R + 1 is
// a multiple of 4 (99, 299): otherwise they take every alignment in turn, whatever the offset.
void Target_Caller_Array_At(benchmark::State& state) {
    const int R = static_cast<int>(state.range(0));
    const auto offset = static_cast<std::size_t>(state.range(1));
    Kernel_Solve columns(R, false, offset), rows(99, true, 0);
    const double work = double(R) * R * R, unit = 99.0 * 99.0 * 99.0;
    const int column_calls = work >= 4 * unit ? 1 : static_cast<int>(4 * unit / work);
    const int row_calls = static_cast<int>(column_calls * work / unit + 0.5);
    auto many_columns = [&] {
        for (int k = 0; k < column_calls; ++k) columns();
    };
    auto many_rows = [&] {
        for (int k = 0; k < row_calls; ++k) rows();
    };
    ck_bench::Paired_Timing timing;
    for (auto _ : state)
        timing.Round(many_columns, many_rows, 1, row_calls * unit / (column_calls * work));
    char what[96];
    std::snprintf(what, sizeof what, "  %d equations, the caller's array %d bytes off, per N^3", R,
                  static_cast<int>(offset * sizeof(double)));
    targets.Set(what, timing, "at most 1.2");
}
BENCHMARK(Target_Caller_Array_At)
    ->ArgsProduct({{99, 100, 101, 150, 300}, {0, 1, 2, 3}})
    ->UseRealTime();

// The time per N³ of `large` equations against that of 99: one call of the large system
// against as many calls of 99 as take about as long.
void Per_Flop_Against_99(benchmark::State& state, int large, const char* what, const char* goal) {
    Worksheet_Solve big(large), small(99);
    const double work = double(large) * large * large, unit = 99.0 * 99.0 * 99.0;
    const int calls = static_cast<int>(work / unit);
    auto many_small = [&] {
        for (int k = 0; k < calls; ++k) small();
    };
    ck_bench::Paired_Timing timing;
    for (auto _ : state) timing.Round(big, many_small, 1, calls * unit / work);
    targets.Set(what, timing, goal);
}

void Target_300_Per_Flop(benchmark::State& state) {
    Per_Flop_Against_99(state, 300,
                        "300 equations (the caller's array) per N^3 / 99 equations per N^3",
                        "at most 1.2");
}
BENCHMARK(Target_300_Per_Flop)->UseRealTime();

void Target_1500_Per_Flop(benchmark::State& state) {
    Per_Flop_Against_99(state, 1500, "1,500 equations per N^3 / 99 equations per N^3",
                        "at most 1.3");
}
BENCHMARK(Target_1500_Per_Flop)->Iterations(5)->UseRealTime();

// ---- The solve that chooses its pivots against the textbook solve ----

void Target_Pivoted_Small_Call(benchmark::State& state) {
    double m[16];
    const double* const system = ck_bench::WORKSHEET_SYSTEM;
    auto solve = [&](Pivoting pivoting) {
        Refill_By_Elements(m, system, 16);
        Solve_Worksheet(m, 3, pivoting);
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    };
    ck_bench::Paired_Timing timing;
    for (auto _ : state)
        timing.Round([&] { solve(Pivoting::LARGEST); }, [&] { solve(Pivoting::TEXTBOOK); }, 2000);
    targets.Set("3 x 4 GJ_Elimination_Pivoted / GJ_Elimination_Main", timing, "at most 1.15");
}
BENCHMARK(Target_Pivoted_Small_Call)->UseRealTime();

// Both solves of R equations on the same Gaussian systems; each round times `batch` calls of
// each, every call on another of a few systems in turn.
void Target_Pivoted_Against_Textbook(benchmark::State& state) {
    const int R = static_cast<int>(state.range(0));
    const int batch = R < 50 ? 256 : (R < 200 ? 16 : (R < 500 ? 4 : 1));
    std::vector<Worksheet_Solve> pivoted, textbook;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const Doubles system = Gaussian_Worksheet_System(R, seed * 1000 + std::uint64_t(R));
        pivoted.emplace_back(R, system, Pivoting::LARGEST);
        textbook.emplace_back(R, system, Pivoting::TEXTBOOK);
    }
    std::size_t next_pivoted = 0, next_textbook = 0;
    ck_bench::Paired_Timing timing;
    for (auto _ : state)
        timing.Round([&] { pivoted[next_pivoted++ % pivoted.size()](); },
                     [&] { textbook[next_textbook++ % textbook.size()](); }, batch);
    targets.Set("  " + std::to_string(R) +
                    " Gaussian equations: GJ_Elimination_Pivoted / GJ_Elimination_Main",
                timing, R == 99 || R == 300 || R == 1000 ? "at most 1.15" : "");
}
// 10 and 31 equations (the work area of 32, one step at a time) shown without a goal of their own.
BENCHMARK(Target_Pivoted_Against_Textbook)->Arg(10)->Arg(31)->Arg(99)->Arg(300)->UseRealTime();
BENCHMARK(Target_Pivoted_Against_Textbook)->Arg(1000)->Iterations(21)->UseRealTime();

// ---- Accuracy: the normwise backward error ----

// ‖A·x − b‖ / (‖A‖·‖x‖ + ‖b‖) in the infinity norm, the residual summed in long double: how
// small a change of the system the computed x solves exactly (LAPACK's tests hold a solve to
// a small multiple of the rounding unit in the same measure). A is R × R column-major with
// leading dimension `lda`, b follows it as column R.
double Backward_Error(const double* system, int R, int lda, const double* x) {
    long double largest_residual = 0, norm_a = 0, norm_x = 0, norm_b = 0;
    for (int i = 0; i < R; ++i) {
        long double residual = -static_cast<long double>(system[Count(i + R * lda)]);
        long double row_sum = 0;
        for (int j = 0; j < R; ++j) {
            const double a = system[Count(i + j * lda)];
            residual += static_cast<long double>(a) * x[j];
            row_sum += a < 0 ? -a : a;
        }
        largest_residual = std::max(largest_residual, residual < 0 ? -residual : residual);
        norm_a = std::max(norm_a, row_sum);
        norm_b = std::max<long double>(norm_b, std::fabs(system[Count(i + R * lda)]));
        norm_x = std::max<long double>(norm_x, std::fabs(x[i]));
    }
    return static_cast<double>(largest_residual / (norm_a * norm_x + norm_b));
}

// The largest backward error over a few Gaussian systems of R equations of each solve, and of
// LAPACKE_dgesv where it is built in.
struct Accuracy {
    int R;
    double pivoted = 0, textbook = 0, dgesv = -1;
};

Accuracy Measure_Accuracy(int R) {
    Accuracy worst{R};
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const Doubles system = Gaussian_Worksheet_System(R, 77 * seed + std::uint64_t(R));
        for (Pivoting pivoting : {Pivoting::LARGEST, Pivoting::TEXTBOOK}) {
            Doubles m = system;
            Solve_Worksheet(m.data(), R, pivoting);
            double& e = pivoting == Pivoting::LARGEST ? worst.pivoted : worst.textbook;
            e = std::max(e, Backward_Error(system.data(), R, R + 1, m.data() + Count(R * (R + 1))));
        }
#if CK_BENCH_LAPACKE
        Doubles a(Count(R * R)), b(Count(R));
        for (int j = 0; j < R; ++j)
            for (int i = 0; i < R; ++i) a[Count(i + j * R)] = system[Count(i + j * (R + 1))];
        for (int i = 0; i < R; ++i) b[Count(i)] = system[Count(i + R * (R + 1))];
        std::vector<lapack_int> pivots(Count(R));
        ::LAPACKE_dgesv(LAPACK_COL_MAJOR, R, 1, a.data(), R, pivots.data(), b.data(), R);
        worst.dgesv = std::max(worst.dgesv, Backward_Error(system.data(), R, R + 1, b.data()));
#endif
    }
    return worst;
}

void Print_Accuracy() {
    std::printf(
        "\nNormwise backward error ||Ax - b|| / (||A|| ||x|| + ||b||), infinity norm, the "
        "largest over 5 random Gaussian systems each\n");
    std::printf("  %6s  %14s  %14s  %14s  %16s\n", "n", "Pivoted", "Main", "LAPACKE_dgesv",
                "Pivoted / dgesv");
    for (int R : {10, 100, 300, 1000}) {
        const Accuracy a = Measure_Accuracy(R);
        if (a.dgesv >= 0)
            std::printf("  %6d  %14.3e  %14.3e  %14.3e  %9.2f  goal: at most 10\n", R, a.pivoted,
                        a.textbook, a.dgesv, a.dgesv > 0 ? a.pivoted / a.dgesv : 0.0);
        else
            std::printf("  %6d  %14.3e  %14.3e  %14s\n", R, a.pivoted, a.textbook, "(not built)");
    }
}

}  // namespace

int main(int argc, char** argv) {
#if CK_BENCH_LAPACKE
    // The elimination runs on one core; so does dgesv, unless OPENBLAS_NUM_THREADS says
    // otherwise (at these sizes OpenBLAS's threads cost far more than they bring).
    if (!std::getenv("OPENBLAS_NUM_THREADS")) openblas_set_num_threads(1);
    const char* coretype = std::getenv("OPENBLAS_CORETYPE");
    std::printf("OpenBLAS: %d thread(s), kernels for %s (OPENBLAS_CORETYPE %s)\n",
                openblas_get_num_threads(), openblas_get_corename(),
                coretype ? coretype : "not set");
#else
    std::printf("LAPACKE_dgesv was not found when this was built: no comparison with it\n");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    targets.Print("Linear-system solve against its targets:");
    Print_Accuracy();
    return 0;
}
