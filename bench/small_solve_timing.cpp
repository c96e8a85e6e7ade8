// The 3 × 4 worksheet call against the same elimination written out with its size known, on a
// Windows target, where Google Benchmark is not at hand: one plain program, run under Wine (make
// bench-windows) or on Windows. Both sides are native code in one process, so their ratio holds
// under Wine as it does on Windows. Not a test: it prints the figure and returns 0.

#include <cstdio>

#include "inline_elimination.h"
#include "paired_timing.h"
#include "solve/solve.h"

namespace {

double m[16];

// The compiler may not assume anything about m across this point (nor drop the stores before).
void Keep() { __asm__ __volatile__("" : : "r"(m) : "memory"); }

void Refill() {
    for (int k = 0; k < 16; ++k) {
        m[k] = ck_bench::WORKSHEET_SYSTEM[k];
        Keep();
    }
}

}  // namespace

int main() {
    ck_bench::Paired_Timing timing;
    auto call = [] {
        Refill();
        cellkits::GJ_Elimination_Main(m, 3, 4, cellkits::Solution_Echo::SILENT);
        Keep();
    };
    auto written_out = [] {
        Refill();
        ck_bench::Inline_Elimination<3>(m);
        Keep();
    };
    for (int round = 0; round < 600; ++round) timing.Round(call, written_out, 2000);
    std::printf(
        "3 x 4 GJ_Elimination_Main / the same elimination inline, size known: %.2f"
        "   goal: at most 1.1\n(median ratio over %zu rounds timed in alternation; "
        "one call %.1f ns, written out %.1f ns)\n",
        timing.Median(), timing.Rounds(), timing.First_Time() * 1e9, timing.Second_Time() * 1e9);
    return 0;
}
