// Fuzz target of the exports that take numbers: arithkit's sum, difference and power,
// sinkfundkit's payment, schedule and Annuity_Payout1, and enthalpykit's four enthalpies.
//
// The input chooses the export and every argument (hostile doubles, counts from none to far
// more periods than a report holds). Each call is checked against its definition written out
// here. Where the definition takes a power, the check accepts any power within a few units in
// the last place of the true one (found from the long double power, or, for NaN arguments, from
// what C's pow gives there): the result must then be exactly what the definition gives with one
// of those powers. So the check holds for every faithful pow, the C library's or the project's
// own, and still catches a wrong formula, order, sign or special case.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "arithkit/arithkit.h"
#include "enthalpykit/enthalpykit.h"
#include "fuzz_support.h"
#include "library.h"
#include "sinkfundkit/sinkfundkit.h"
#include "x87_precision.h"

namespace {

using ck_fuzz::Bits_Of;
using ck_fuzz::Cells;
using ck_fuzz::Input;
using ck_fuzz::LOWEST_COUNT;
using ck_fuzz::Require;
using ck_fuzz::Same_Bits;
using ck_fuzz::Same_Cells;
using ck_fuzz::Same_Value;

using Binary_Routine = decltype(&::calculate_sum);
using Amount_Routine = decltype(&::Annuity_Amount);
using Payout_Routine = decltype(&::Annuity_Payout);
using Payout1_Routine = decltype(&::Annuity_Payout1);
using Enthalpy_Routine = decltype(&::H_L_Water);

const char* const EXPORTS[] = {"calculate_sum",
                               "calculate_difference",
                               "calculate_exponential",
                               "Annuity_Amount",
                               "Annuity_Payout",
                               "Annuity_Payout1",
                               "H_L_Water",
                               "H_V_Water",
                               "H_L_Ethanol",
                               "H_V_Ethanol"};

// No periods or fewer, a few, a year, 20 and 30 years of months, the 999 a report holds and one
// more; and far more.
const std::int32_t PERIODS[] = {LOWEST_COUNT, -1000, -1,  0,   1,   2,   3,   12,
                                99,           100,   101, 240, 360, 999, 1000};
const std::int32_t LARGE_PERIODS[] = {4096, 30000};

// How far from the true power an acceptable one may lie, in units in the last place.
constexpr int POWER_TOLERANCE = 3;

bool Is_Signalling(double x) { return std::isnan(x) && !ck_test::Is_Quiet_Nan(x); }

// The powers x^y a faithful pow may return.
std::vector<double> Acceptable_Powers(double x, double y) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(x) || std::isnan(y)) {
        // pow(x, ±0) is 1 and pow(+1, y) is 1 even for a quiet NaN; a signalling one may give
        // a NaN instead. Every other NaN argument gives a NaN.
        if (y == 0.0) return Is_Signalling(x) ? std::vector<double>{1.0, nan} : std::vector{1.0};
        if (x == 1.0) return Is_Signalling(y) ? std::vector<double>{1.0, nan} : std::vector{1.0};
        return {nan};
    }
    // The long double power wants the x87 unit's full 64-bit precision, which a 32-bit Windows
    // program (like a spreadsheet host) does not run at.
    long double exact = 0.0L;
    {
        const ck_test::X87_Precision full(64);
        exact = std::pow(static_cast<long double>(x), static_cast<long double>(y));
    }
    const double nearest = static_cast<double>(exact);
    std::vector<double> powers{nearest};
    double up = nearest;
    double down = nearest;
    for (int k = 0; k < POWER_TOLERANCE; ++k) {
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        powers.push_back(up);
        powers.push_back(down);
    }
    return powers;
}

template <class Definition>
bool Some_Power_Gives(double result, const std::vector<double>& powers, Definition definition) {
    for (double p : powers)
        if (Same_Value(result, definition(p))) return true;
    return false;
}

double Once(Binary_Routine f, double a, double b) {
    return ck_fuzz::Call_Twice([&] { return f(a, b); });
}

void Fuzz_Arithmetic(Binary_Routine f, std::size_t which, Input& in) {
    const double a = in.Value();
    const double b = in.Value();
    ck_fuzz::Describe("%s(%a, %a)", EXPORTS[which], a, b);
    const double result = Once(f, a, b);
    switch (which) {
        case 0:
            Require(Same_Value(result, a + b), "the sum is not a + b");
            break;
        case 1:
            Require(Same_Value(result, a - b), "the difference is not a - b");
            break;
        default:
            Require(Some_Power_Gives(result, Acceptable_Powers(a, b), [](double p) { return p; }),
                    "the power is not within a few units in the last place of a^b");
            break;
    }
}

void Fuzz_Amount(Amount_Routine amount, Input& in) {
    const double FV = in.Value();
    const double i = in.Byte() < 128 ? in.Value() : in.Ordinary() * 0x1p-30;
    const std::int32_t n = in.Count(PERIODS, LARGE_PERIODS);
    ck_fuzz::Describe("Annuity_Amount(%a, %a, %d)", FV, i, n);
    const double P = ck_fuzz::Call_Twice([&] { return amount(FV, i, n); });
    if (1.0 + i == 1.0 && n >= 1) {
        // No interest: the payment is a plain n-th of the target.
        Require(Same_Value(P, FV / static_cast<double>(n)),
                "the payment without interest is not FV / n");
        return;
    }
    const double t = FV * i;
    Require(Some_Power_Gives(P, Acceptable_Powers(1.0 + i, static_cast<double>(n)),
                             [t](double g) { return t / (g - 1.0); }),
            "the payment is not FV·i / ((1 + i)^n − 1) evaluated as t / (g − 1)");
}

void Fuzz_Payout(Payout_Routine payout, Input& in) {
    const double i = in.Byte() < 128 ? in.Value() : in.Ordinary() * 0x1p-30;
    const double P = in.Value();
    const std::int32_t n = in.Count(PERIODS, LARGE_PERIODS);
    const std::ptrdiff_t months = std::ptrdiff_t{n > 0 ? n : 0} + 1;
    Cells<double> interest(months), total(months);
    const std::uint8_t fill = in.Fill();
    for (std::ptrdiff_t m = 0; m < months; ++m) {
        interest[m] = in.Value_Of(fill);
        total[m] = in.Value_Of(fill);
    }
    ck_fuzz::Describe("Annuity_Payout(%a, %d, %a)", i, n, P);
    const double interest_0 = interest[0];

    ck_fuzz::Call_Twice(
        [&] {
            payout(i, n, P, interest.data(), total.data());
            return 0.0;
        },
        interest, total);

    Require(interest.Guards_Intact() && total.Guards_Intact(),
            "a guard cell around a schedule was written");
    Require(Same_Bits(interest[0], interest_0), "interest[0] was written");
    Require(Bits_Of(total[0]) == Bits_Of(0.0), "the opening balance is not +0.0");
    double balance = 0.0;
    for (std::ptrdiff_t m = 1; m < months; ++m) {
        const double earned = i * balance;
        balance = (P + balance) + earned;
        Require(Same_Value(interest[m], earned), "interest[m] is not i·total[m − 1]");
        Require(Same_Value(total[m], balance), "total[m] is not (P + total[m − 1]) + interest[m]");
    }
}

void Fuzz_Payout1(Payout1_Routine payout1, Input& in) {
    const double i = in.Value();
    const std::int32_t n = in.Count(PERIODS, LARGE_PERIODS);
    const double P = in.Value();
    ck_fuzz::Describe("Annuity_Payout1(%a, %d, %a)", i, n, P);
    // It has no effect a caller can observe: the call returns, with the controls as they were.
    ck_fuzz::Call_Twice([&] {
        payout1(i, n, P);
        return 0.0;
    });
}

// Heat capacity a + b·T + c·T² of each fluid, in the order of the exports.
struct Fluid {
    double a, b, c;
};
const Fluid FLUIDS[] = {{0.0754, 0.0, 0.0},
                        {0.03346, 6.88e-06, 7.604e-09},
                        {0.1031, 0.0, 0.0},
                        {0.06134, 0.0001572, -8.749e-08}};

void Fuzz_Enthalpy(Enthalpy_Routine h, std::size_t which, Input& in) {
    const double T = in.Byte() < 128 ? in.Value() : in.Ordinary() * 0x1p-20;
    const Fluid f = FLUIDS[which - 6];
    ck_fuzz::Describe("%s(%a)", EXPORTS[which], T);
    const double H = ck_fuzz::Call_Twice([&] { return h(T); });
    // From 25.0, whose square and cube (625 and 15625) every pow gives exactly.
    const double t1 = (T - 25.0) * f.a;
    bool found = false;
    for (double square : Acceptable_Powers(T, 2.0)) {
        const double t2 = (square - 625.0) * (f.b / 2.0) + t1;
        for (double cube : Acceptable_Powers(T, 3.0))
            found = found || Same_Value(H, (cube - 15625.0) * (f.c / 3.0) + t2);
    }
    Require(found, "the enthalpy is not a(T − 25) + b/2 (T² − 25²) + c/3 (T³ − 25³) in its order");
}

struct Routines {
    Binary_Routine arithmetic[3] = {
        ck_test::Export<Binary_Routine>("arithkit", "calculate_sum"),
        ck_test::Export<Binary_Routine>("arithkit", "calculate_difference"),
        ck_test::Export<Binary_Routine>("arithkit", "calculate_exponential")};
    Amount_Routine amount = ck_test::Export<Amount_Routine>("sinkfundkit", "Annuity_Amount");
    Payout_Routine payout = ck_test::Export<Payout_Routine>("sinkfundkit", "Annuity_Payout");
    Payout1_Routine payout1 = ck_test::Export<Payout1_Routine>("sinkfundkit", "Annuity_Payout1");
    Enthalpy_Routine enthalpy[4] = {
        ck_test::Export<Enthalpy_Routine>("enthalpykit", "H_L_Water"),
        ck_test::Export<Enthalpy_Routine>("enthalpykit", "H_V_Water"),
        ck_test::Export<Enthalpy_Routine>("enthalpykit", "H_L_Ethanol"),
        ck_test::Export<Enthalpy_Routine>("enthalpykit", "H_V_Ethanol")};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Routines routines;
    static ck_fuzz::Tally tally(EXPORTS);
    Input in(data, size);
    const std::size_t which = in.Byte() % (sizeof EXPORTS / sizeof EXPORTS[0]);
    tally.Count(which);
    if (which < 3) {
        Fuzz_Arithmetic(routines.arithmetic[which], which, in);
    } else if (which == 3) {
        Fuzz_Amount(routines.amount, in);
    } else if (which == 4) {
        Fuzz_Payout(routines.payout, in);
    } else if (which == 5) {
        Fuzz_Payout1(routines.payout1, in);
    } else {
        Fuzz_Enthalpy(routines.enthalpy[which - 6], which, in);
    }
    return 0;
}
