// What a call costs beyond its arithmetic: every export at its smallest useful size (a series of
// 4, a 1 × 2 table or system, 1 period, one value) against the same arithmetic written into the
// benchmark, timed in alternation in this process. Each export is a one-line forward into the
// core routine timed here (Annuity_Payout1, which has no core routine, is called in its
// library); echosolvekit's GJ_Elimination_Main is solvekit's plus printing, and is left out.
// At the end a table: the time of one call of each, of the written-out arithmetic, the
// difference, and their ratio.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "annuity/annuity.h"
#include "arithmetic/arithmetic.h"
#include "enthalpy/enthalpy.h"
#include "inline_elimination.h"
#include "paired_timing.h"
#include "power/power.h"
#include "series/series.h"
#include "sinkfundkit/sinkfundkit.h"
#include "solve/solve.h"
#include "tables/table_statistics.h"

namespace {

// Pairs each export with an equivalent written in place and collects one result per pair.
// CK_OVERHEAD turns two lambdas into a registered benchmark, Compare times them against each
// other, and Record stores the medians, in seconds, in the shared rows that main prints once all
// benchmarks have finished. The lambdas work on shared global arrays, so one pair can leave values
// behind for the next, and a pair that destroys its input has to refill it itself.
struct Row {
    std::string exports;
    double call, written_out;
    std::size_t rounds;
};
std::vector<Row> rows;

// Google Benchmark may run a function several times while it settles the iteration count, and each
// run ends here. A row with the same label is therefore overwritten, so the last run counts; two
// benchmarks sharing a label would lose one result.
void Record(const std::string& exports, const ck_bench::Paired_Timing& timing) {
    for (Row& row : rows)
        if (row.exports == exports) {
            row = Row{exports, timing.First_Time(), timing.Second_Time(), timing.Rounds()};
            return;
        }
    rows.push_back(Row{exports, timing.First_Time(), timing.Second_Time(), timing.Rounds()});
}

// Inputs the compiler cannot see through, read again for every call.
double a = 5.0, b = 3.0, rate = 0.01, value = 200000.0, payment = 202.17, T = 80.0;
double x[4] = {1.0, 2.0, 3.0, 4.0}, y[4] = {5.0, 6.0, 7.0, 8.0}, c[4];
std::int32_t k[4] = {1, -2, 3, 4};
double table[4] = {2.5, 0.0, 4.0, 0.0};  // 1 × 2, column stride 2
double avg[2], interest[2], total[2];
double mean;

template <class Call, class Written_Out>
void Compare(benchmark::State& state, const std::string& exports, Call call, Written_Out written) {
    // Each benchmark iteration is one round of 1000 calls per side. Both sides carry the same
    // lambda and the same memory barrier, so these costs largely cancel in the difference.
    ck_bench::Paired_Timing timing;
    for (auto _ : state) {
        timing.Round(
            [&] {
                call();
                benchmark::ClobberMemory();
            },
            [&] {
                written();
                benchmark::ClobberMemory();
            },
            1000);
    }
    Record(exports, timing);
}

// Only parentheses shield commas from the preprocessor, braces and square brackets do not: a
// lambda body declaring two variables in one statement would be split into extra macro arguments.
// The lambdas capture nothing and use the globals instead.
#define CK_OVERHEAD(name, exports, call, written)                                \
  void name(benchmark::State& state) { Compare(state, exports, call, written); } \
  BENCHMARK(name)

// ---- arithkit ----
CK_OVERHEAD(
    Sum, "calculate_sum", [] { benchmark::DoNotOptimize(cellkits::calculate_sum(a, b)); },
    [] { benchmark::DoNotOptimize(a + b); });
CK_OVERHEAD(
    Difference, "calculate_difference",
    [] { benchmark::DoNotOptimize(cellkits::calculate_difference(a, b)); },
    [] { benchmark::DoNotOptimize(a - b); });
// Power runs on both sides, so the difference shows only the layer around it.
CK_OVERHEAD(
    Exponential, "calculate_exponential (written out: cellkits::Power)",
    [] { benchmark::DoNotOptimize(cellkits::calculate_exponential(a, b)); },
    [] { benchmark::DoNotOptimize(cellkits::Power(a, b)); });

// ---- seqstatkit, rangestatkit, stagedsumkit, mixsumkit: n = 4 ----
CK_OVERHEAD(
    Vector_Sum, "Calculate_Vector_Sum, Compute_ADD_Column",
    [] { cellkits::Calculate_Vector_Sum(x, y, c, 4); },
    [] {
        for (int i = 0; i < 4; ++i) c[i] = x[i] + y[i];
    });
CK_OVERHEAD(
    Vector_Average, "Calculate_Vector_Average, Compute_AVG_Column",
    [] { benchmark::DoNotOptimize(cellkits::Calculate_Vector_Average(x, 4)); },
    [] {
        double s = 0.0;
        for (int i = 0; i < 4; ++i) s = s + x[i];
        benchmark::DoNotOptimize(s / 4);
    });
CK_OVERHEAD(
    Staged, "C_Vector_Main", [] { benchmark::DoNotOptimize(cellkits::C_Vector_Main(x, y, c, 4)); },
    [] {
        // One loop does both jobs: c becomes 6, 8, 10, 12 and the mean is 36 / 4 = 9.
        double s = 0.0;
        for (int i = 0; i < 4; ++i) {
            c[i] = x[i] + y[i];
            s = s + c[i];
        }
        benchmark::DoNotOptimize(s / 4);
    });
CK_OVERHEAD(
    Mixed, "Calculations_with_Columns",
    [] { cellkits::Calculations_with_Columns(k, x, 4, c, &mean); },
    [] {
        // With k = 1, -2, 3, 4 the sums are 2, 0, 6, 8 and the mean is 4. It is stored in a
        // global, as the export stores it through its pointer.
        double s = 0.0;
        for (int i = 0; i < 4; ++i) {
            c[i] = static_cast<double>(k[i]) + x[i];
            s = s + c[i];
        }
        mean = s / 4;
    });

// ---- solvekit, gridstatkit: one equation, a 1 × 2 table ----
CK_OVERHEAD(
    Solve, "GJ_Elimination_Main (solvekit)",
    [] {
        // The elimination overwrites its input, so both sides restore 2.5·x = 4 before every call.
        // Without this, the second call would start from the solved row 1, 1.6 and divide by a
        // pivot of 1.
        table[0] = 2.5;
        table[2] = 4.0;
        cellkits::GJ_Elimination_Main(table, 1, 2, cellkits::Solution_Echo::SILENT);
    },
    [] {
        table[0] = 2.5;
        table[2] = 4.0;
        ck_bench::Inline_Elimination<1>(table);
    });
CK_OVERHEAD(
    Totals, "Compute_ADD_Column_Matrix", [] { cellkits::Compute_ADD_Column_Matrix(table, 1, 2); },
    [] { table[2] = 0.0 + table[0]; });
CK_OVERHEAD(
    Means, "Compute_AVG_Column_Matrix",
    [] { cellkits::Compute_AVG_Column_Matrix(table, 1, 2, avg); },
    [] {
        // The single row has its two values at indices 0 and 2 because the column stride is 2.
        avg[0] = (0.0 + table[0]) / 1;
        avg[1] = (0.0 + table[2]) / 1;
    });

// ---- sinkfundkit: one period ----
CK_OVERHEAD(
    Amount, "Annuity_Amount",
    [] { benchmark::DoNotOptimize(cellkits::Annuity_Amount(value, rate, 1)); },
    [] {
        // For one period g is 1.01, so the payment is 200000 · 0.01 / 0.01, the whole value up to
        // rounding.
        const double g = cellkits::Power(1.0 + rate, 1.0);
        benchmark::DoNotOptimize(value * rate / (g - 1.0));
    });
CK_OVERHEAD(
    Payout, "Annuity_Payout", [] { cellkits::Annuity_Payout(rate, 1, payment, interest, total); },
    [] {
        // Index 0 is the opening balance, which is why one period needs arrays of two. Interest on
        // 0 is 0, so total[1] equals the payment, 202.17.
        total[0] = 0.0;
        interest[1] = rate * total[0];
        total[1] = (payment + total[0]) + interest[1];
    });
CK_OVERHEAD(
    Payout1, "Annuity_Payout1 (in sinkfundkit; does nothing observable)",
    [] { Annuity_Payout1(rate, 1, payment); }, [] {});

// ---- enthalpykit: one temperature ----
double Written_Out_Enthalpy(const cellkits::Heat_Capacity_Coefficients& h) {
    // Integrates a + b·t + c·t² from Tr to T, term by term; the result is 0 when T equals Tr. The
    // four Power calls are part of the written-out cost.
    const double Tr = cellkits::REFERENCE_TEMPERATURE;
    const double t2 =
        (cellkits::Power(T, 2.0) - cellkits::Power(Tr, 2.0)) * (h.b / 2.0) + (T - Tr) * h.a;
    return (cellkits::Power(T, 3.0) - cellkits::Power(Tr, 3.0)) * (h.c / 3.0) + t2;
}
CK_OVERHEAD(
    Enthalpy, "H_L_Water, H_V_Water, H_L_Ethanol, H_V_Ethanol",
    [] {
        benchmark::DoNotOptimize(
            cellkits::Enthalpy_Change(T, cellkits::REFERENCE_TEMPERATURE, &cellkits::WATER_VAPOUR));
    },
    [] { benchmark::DoNotOptimize(Written_Out_Enthalpy(cellkits::WATER_VAPOUR)); });

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the library's own flags from argv, so whatever remains is unknown and
    // ends the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nPer-call cost of every export at its smallest useful size, against the same\n"
        "arithmetic written out (medians over rounds timed in alternation in this run):\n");
    std::printf("  %-58s %9s %9s %9s %6s\n", "export", "call ns", "inline ns", "extra ns", "ratio");
    // Benchmarks excluded by a filter have no row here. Times go from seconds to nanoseconds: 3 ns
    // against 2 ns prints 1.00 extra and a ratio of 1.50. A written-out time of 0 prints a ratio
    // of 0 instead of dividing by it.
    for (const Row& row : rows)
        std::printf("  %-58s %9.2f %9.2f %9.2f %6.2f\n", row.exports.c_str(), row.call * 1e9,
                    row.written_out * 1e9, (row.call - row.written_out) * 1e9,
                    row.written_out > 0.0 ? row.call / row.written_out : 0.0);
    return 0;
}
