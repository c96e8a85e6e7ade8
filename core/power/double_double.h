// Double-double arithmetic for the power's fast path: sums and products of doubles held exactly
// as an unevaluated pair hi + lo. Internal linkage: included by power.cpp alone.
#ifndef CELLKITS_CORE_POWER_DOUBLE_DOUBLE_H
#define CELLKITS_CORE_POWER_DOUBLE_DOUBLE_H

#include <cstdint>

namespace cellkits {
namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// ---- double-double arithmetic (Dekker, Knuth); exact when nothing overflows or underflows ----

struct Double_Double {
    double hi;
    double lo;
};

// a + b = hi + lo exactly, when the exponent of a is at least that of b (or a = 0): Dekker's
// Fast2Sum.
Double_Double Ordered_Two_Sum(double a, double b) {
    const double s = a + b;
    const double t = s - a;
    return {s, b - t};
}

// a + b = hi + lo exactly, for any a and b.
Double_Double Two_Sum(double a, double b) {
    const double s = a + b;
    const double a1 = s - b;
    const double b1 = s - a1;
    return {s, (a - a1) + (b - b1)};
}

// Veltkamp's split: a = hi + lo with hi and lo of at most 26 significant bits each.
Double_Double Split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a·b = hi + lo exactly (Dekker), for |a|, |b| < 2^995 and a product far from underflow.
Double_Double Two_Product(double a, double b) {
    const double p = a * b;
    const Double_Double as = Split(a);
    const Double_Double bs = Split(b);
    const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

}  // namespace
}  // namespace cellkits

#endif
