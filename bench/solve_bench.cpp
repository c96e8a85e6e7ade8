// Linear-system solve: GJ_Elimination_Main against LAPACKE_dgesv (LU with partial pivoting)
// on the same well-conditioned systems in the same run, and the 3 × 4 worksheet call against
// the bare elimination of the same block. Every iteration starts from a fresh copy of the
// system, for both sides (and once more without, for the elimination alone). At the end the
// ratios of the measured times are printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "matrix.h"

#if CK_BENCH_LAPACKE
#  include <lapacke.h>

// OpenBLAS's own controls (its cblas.h declares them too, but is not needed otherwise).
extern "C" void openblas_set_num_threads(int threads);
extern "C" int openblas_get_num_threads(void);
extern "C" char* openblas_get_corename(void);
#endif

namespace {

// Refills a system before each call one element at a time, as a macro fills the cells of its
// array. (A memcpy would refill it with the widest loads and stores there are, which then wait
// on the narrow stores the previous call made, a stall of the measurement's own.)
void Refill(std::vector<double>& to, const std::vector<double>& from) {
    for (std::size_t k = 0; k < from.size(); ++k) {
        to[k] = from[k];
        benchmark::ClobberMemory();
    }
}

// A diagonally dominant system of R equations in the worksheet layout (column stride R + 1,
// R + 1 columns): element (i, j) at i + j·(R + 1).
std::vector<double> Worksheet_System(int R) {
    std::mt19937_64 rng(R);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int S = R + 1;
    std::vector<double> m(std::size_t(S) * (R + 1), 0.0);
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i < R; ++i) m[i + std::size_t(j) * S] = u(rng) + (i == j ? R : 0.0);
    return m;
}

void GJ_Elimination_Main(benchmark::State& state) {
    const int R = int(state.range(0));
    const std::vector<double> input = Worksheet_System(R);
    std::vector<double> m(input.size());
    for (auto _ : state) {
        Refill(m, input);
        cellkits::GJ_Elimination_Main(m.data(), R, R + 1, cellkits::Solution_Echo::SILENT);
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
}

// The elimination alone, on the same system already in a packed row-major block (L = R + 1).
void GJ_Elimination(benchmark::State& state) {
    const int R = int(state.range(0));
    const std::vector<double> sheet = Worksheet_System(R);
    std::vector<double> input(std::size_t(R) * (R + 1));
    for (int i = 0; i < R; ++i)
        for (int j = 0; j <= R; ++j)
            input[i * std::size_t(R + 1) + j] = sheet[i + std::size_t(j) * (R + 1)];
    std::vector<double> w(input.size());
    for (auto _ : state) {
        Refill(w, input);
        cellkits::GJ_Elimination(w.data(), R, R + 1);
        benchmark::DoNotOptimize(w.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(GJ_Elimination_Main)->Arg(3)->Arg(10)->Arg(50)->Arg(99)->UseRealTime();
BENCHMARK(GJ_Elimination)->Arg(3)->Arg(99)->UseRealTime();

// Two solvers timed in alternation, a batch of calls each per iteration, so that a change of
// clock speed or a neighbour's load between two separate benchmarks cannot tilt the ratio. The
// counter "ratio" is the fastest batch of the first over the fastest batch of the second.
template <class First, class Second>
void Alternate(benchmark::State& state, int batch, First first, Second second) {
    using Clock = std::chrono::steady_clock;
    double best_first = 1e300, best_second = 1e300;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < batch; ++k) first();
        const auto t1 = Clock::now();
        for (int k = 0; k < batch; ++k) second();
        const auto t2 = Clock::now();
        best_first = std::min(best_first, std::chrono::duration<double>(t1 - t0).count());
        best_second = std::min(best_second, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ratio"] = best_first / best_second;
}

// A system and a copy of it to be solved, refreshed before every call.
struct Worksheet_Solve {
    explicit Worksheet_Solve(int R) : R(R), input(Worksheet_System(R)), m(input.size()) {}
    void operator()() {
        Refill(m, input);
        cellkits::GJ_Elimination_Main(m.data(), R, R + 1, cellkits::Solution_Echo::SILENT);
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
    int R;
    std::vector<double> input, m;
};

struct Bare_Elimination {
    explicit Bare_Elimination(int R) : R(R), input(std::size_t(R) * (R + 1)), w(input.size()) {
        const std::vector<double> sheet = Worksheet_System(R);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j <= R; ++j)
                input[i * std::size_t(R + 1) + j] = sheet[i + std::size_t(j) * (R + 1)];
    }
    void operator()() {
        Refill(w, input);
        cellkits::GJ_Elimination(w.data(), R, R + 1);
        benchmark::DoNotOptimize(w.data());
        benchmark::ClobberMemory();
    }
    int R;
    std::vector<double> input, w;
};

void Alternating_GJ_Elimination_Main_vs_GJ_Elimination(benchmark::State& state) {
    const int R = int(state.range(0));
    Alternate(state, R < 10 ? 2000 : 4, Worksheet_Solve(R), Bare_Elimination(R));
}
BENCHMARK(Alternating_GJ_Elimination_Main_vs_GJ_Elimination)->Arg(3)->Arg(99)->UseRealTime();

// The same pair without refilling: each call reduces the block the previous call left, [I | x],
// again. That is the same work (every element goes through every step; the pivots are
// non-zero, no row is exchanged) with nothing else in the measurement.
void Alternating_in_place_GJ_Elimination_Main_vs_GJ_Elimination(benchmark::State& state) {
    const int R = int(state.range(0));
    std::vector<double> m = Worksheet_System(R);
    Bare_Elimination bare(R);
    std::vector<double> w = bare.input;
    Alternate(
        state, R < 10 ? 2000 : 4,
        [&] {
            cellkits::GJ_Elimination_Main(m.data(), R, R + 1, cellkits::Solution_Echo::SILENT);
            benchmark::ClobberMemory();
        },
        [&] {
            cellkits::GJ_Elimination(w.data(), R, R + 1);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(Alternating_in_place_GJ_Elimination_Main_vs_GJ_Elimination)
    ->Arg(3)
    ->Arg(99)
    ->UseRealTime();

#if CK_BENCH_LAPACKE
// The same system as A (R × R, column-major, lda R) and b.
void LAPACKE_dgesv(benchmark::State& state) {
    const int R = int(state.range(0));
    const std::vector<double> sheet = Worksheet_System(R);
    std::vector<double> a(std::size_t(R) * R), b(R);
    for (int j = 0; j < R; ++j)
        for (int i = 0; i < R; ++i) a[i + std::size_t(j) * R] = sheet[i + std::size_t(j) * (R + 1)];
    for (int i = 0; i < R; ++i) b[i] = sheet[i + std::size_t(R) * (R + 1)];
    std::vector<double> aw(a.size()), bw(b.size());
    std::vector<lapack_int> pivots(R);
    for (auto _ : state) {
        Refill(aw, a);
        Refill(bw, b);
        const lapack_int info =
            ::LAPACKE_dgesv(LAPACK_COL_MAJOR, R, 1, aw.data(), R, pivots.data(), bw.data(), R);
        if (info != 0) state.SkipWithError("dgesv failed");
        benchmark::DoNotOptimize(bw.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(LAPACKE_dgesv)->Arg(3)->Arg(10)->Arg(50)->Arg(99)->UseRealTime();

struct Dgesv_Solve {
    explicit Dgesv_Solve(int R)
        : R(R), a(std::size_t(R) * R), b(R), aw(a.size()), bw(b.size()), pivots(R) {
        const std::vector<double> sheet = Worksheet_System(R);
        for (int j = 0; j < R; ++j)
            for (int i = 0; i < R; ++i)
                a[i + std::size_t(j) * R] = sheet[i + std::size_t(j) * (R + 1)];
        for (int i = 0; i < R; ++i) b[i] = sheet[i + std::size_t(R) * (R + 1)];
    }
    void operator()() {
        Refill(aw, a);
        Refill(bw, b);
        ::LAPACKE_dgesv(LAPACK_COL_MAJOR, R, 1, aw.data(), R, pivots.data(), bw.data(), R);
        benchmark::DoNotOptimize(bw.data());
        benchmark::ClobberMemory();
    }
    int R;
    std::vector<double> a, b, aw, bw;
    std::vector<lapack_int> pivots;
};

void Alternating_GJ_Elimination_Main_vs_LAPACKE_dgesv(benchmark::State& state) {
    const int R = int(state.range(0));
    Alternate(state, R < 10 ? 2000 : 4, Worksheet_Solve(R), Dgesv_Solve(R));
}
BENCHMARK(Alternating_GJ_Elimination_Main_vs_LAPACKE_dgesv)->Arg(3)->Arg(99)->UseRealTime();
#endif

// Console output as usual, and the fastest time per iteration of every benchmark kept.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string name = run.run_name.str();
            const std::string suffix = "/real_time";
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.erase(name.size() - suffix.size());
            const double t = run.GetAdjustedRealTime();
            auto found = best.find(name);
            best[name] = found == best.end() ? t : std::min(found->second, t);
            const auto counter = run.counters.find("ratio");
            if (counter != run.counters.end()) ratios[name].push_back(counter->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
    std::map<std::string, std::vector<double>> ratios;
};

// The targets: GJ_Elimination_Main at most 1.5 × dgesv at 99 equations, and the 3 × 4 call at
// most 1.5 × the bare elimination of its block.
const char* Target_Of(const std::string& name) {
    if (name.find("vs_LAPACKE_dgesv/99") != std::string::npos) return "1.5";
    if (name.find("vs_GJ_Elimination/3") != std::string::npos) return "1.5";
    return nullptr;
}

void Print_Ratio(const Recorder& r, const std::string& a, const std::string& b,
                 const char* target) {
    const auto x = r.best.find(a), y = r.best.find(b);
    if (x == r.best.end() || y == r.best.end()) return;
    std::printf("%-28s / %-24s = %5.2f", a.c_str(), b.c_str(), x->second / y->second);
    if (target) std::printf("   (target: at most %s)", target);
    std::printf("\n");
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
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    std::printf("\nRatios of the fastest times per iteration in this run:\n");
#if CK_BENCH_LAPACKE
    for (const char* R : {"3", "10", "50", "99"})
        Print_Ratio(recorder, std::string("GJ_Elimination_Main/") + R,
                    std::string("LAPACKE_dgesv/") + R, std::string(R) == "99" ? "1.5" : nullptr);
#else
    std::printf("LAPACKE_dgesv was not found when this was built: no comparison with it\n");
#endif
    Print_Ratio(recorder, "GJ_Elimination_Main/3", "GJ_Elimination/3", "1.5");
    Print_Ratio(recorder, "GJ_Elimination_Main/99", "GJ_Elimination/99", nullptr);

    std::printf("\nRatios measured in alternation (median of the repetitions, lowest, highest):\n");
    for (auto& [name, values] : recorder.ratios) {
        std::sort(values.begin(), values.end());
        std::printf("%-62s %5.2f  (%.2f … %.2f)", name.c_str(), values[values.size() / 2],
                    values.front(), values.back());
        if (const char* target = Target_Of(name)) std::printf("   (target: at most %s)", target);
        std::printf("\n");
    }
    return 0;
}
