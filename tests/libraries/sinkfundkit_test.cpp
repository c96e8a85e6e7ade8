// sinkfundkit's exports, looked up by name and called as a macro's Declare calls them.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "boundary_call.h"
#include "library.h"
#include "sinkfundkit/sinkfundkit.h"
#include "x87_precision.h"

namespace {

using Amount_Routine = decltype(&::Annuity_Amount);
using Payout_Routine = decltype(&::Annuity_Payout);
using Payout1_Routine = decltype(&::Annuity_Payout1);

Amount_Routine Amount() { return ck_test::Export<Amount_Routine>("sinkfundkit", "Annuity_Amount"); }
Payout_Routine Payout() { return ck_test::Export<Payout_Routine>("sinkfundkit", "Annuity_Payout"); }
Payout1_Routine Payout1() {
    return ck_test::Export<Payout1_Routine>("sinkfundkit", "Annuity_Payout1");
}

const double INF = std::numeric_limits<double>::infinity();

const double SMALLEST_RATE = std::ldexp(1.0, -52);  // the smallest that moves 1 + i

// (1 + i)^n correctly rounded, by MPFR, for the rates and periods these tests use: the power
// Annuity_Amount forms, the same bits on every target.
struct Growth {
    double i;
    std::int32_t n;
    double g;
};
const Growth GROWTHS[] = {
    {0.01, 240, 0x1.5c8fccae2a002p+3},        {0.1 / 12, 240, 0x1.d4ff288d5f2f6p+2},
    {0.05, 10, 0x1.a0ff3cfea3a53p+0},         {0.07 / 12, 360, 0x1.03ba58e9d7907p+3},
    {0.3, 999, 0x1.18be79fb3a545p+378},       {0.02, 12, 0x1.44ab7e8711051p+0},
    {-0.01, 24, 0x1.924467bfe5eedp-1},        {0.01, -12, 0x1.c65fbeaebfadap-1},
    {SMALLEST_RATE, 240, 0x1.00000000000fp+0}};

double Correctly_Rounded_Growth(double i, std::int32_t n) {
    for (const Growth& g : GROWTHS) {
        if (g.i == i && g.n == n) return g.g;
    }
    ADD_FAILURE() << "no correctly rounded (1 + " << i << ")^" << n << " in the table";
    return 0.0;
}

// The payment as the formula is evaluated: t = FV·i, g = (1 + i)^n correctly rounded,
// t / (g − 1).
double Formula_Payment(double FV, double i, std::int32_t n) {
    const double t = FV * i;
    const double g = Correctly_Rounded_Growth(i, n);
    return t / (g - 1.0);
}

std::string Cents(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", x);
    return text;
}

// Schedule arrays a report program would hold, every element preset to a value that no
// schedule writes, so that untouched elements can be told from written ones.
struct Schedule {
    static constexpr int SIZE = 1000;
    static constexpr double UNTOUCHED = -7777.25;
    double interest[SIZE];
    double total[SIZE];
    Schedule() {
        for (int k = 0; k < SIZE; ++k) interest[k] = total[k] = UNTOUCHED;
    }
};

}  // namespace

TEST(SinkfundkitAmount, TargetsOfTheReportPrograms) {
    const double p200 = ck_test::Call(Amount(), 200000.0, 0.01, 240);
    EXPECT_GT(p200, 202.0);
    EXPECT_LT(p200, 203.0);
    const double p500 = ck_test::Call(Amount(), 500000.0, 0.1 / 12, 240);
    EXPECT_GT(p500, 658.0);
    EXPECT_LT(p500, 659.0);
    // Rounded to cents it is the payment scheduledemo uses.
    EXPECT_EQ(Cents(p500), "658.44");
}

// A spreadsheet host runs the DLLs at 53-bit x87 precision, a MinGW program starts at 64, and a
// thread of a host may run at either: the figures a macro shows must not depend on it, on any
// target (where there is no x87 control word to set, the test runs as it is).
TEST(SinkfundkitAmount, FiguresHoldAtEitherX87Precision) {
    for (int bits : {53, 64}) {
        ck_test::X87_Precision precision(bits);
        if (ck_test::X87_Precision::Current() != 0) {
            ASSERT_EQ(ck_test::X87_Precision::Current(), bits);
        }
        const double p500 = ck_test::Call(Amount(), 500000.0, 0.1 / 12, 240);
        EXPECT_EQ(Cents(p500), "658.44") << bits << " bits";
        const double p200 = ck_test::Call(Amount(), 200000.0, 0.01, 240);
        EXPECT_EQ(p200, Formula_Payment(200000.0, 0.01, 240)) << bits << " bits";
        Schedule s;
        ck_test::Call(Payout(), 0.01, 240, p200, s.interest, s.total);
        EXPECT_EQ(Cents(p200), "202.17") << bits << " bits";
        EXPECT_EQ(Cents(s.total[240]), "200000.00") << bits << " bits";
    }
}

TEST(SinkfundkitAmount, EvaluatesTheFormulaInItsOrder) {
    // The payment must be exactly t / (g − 1) with g the correctly rounded power, the same bits
    // on every target, not some other arrangement of the same formula.
    struct Case {
        double FV, i;
        std::int32_t n;
    };
    const Case cases[] = {{200000.0, 0.01, 240},   {500000.0, 0.1 / 12, 240}, {1000.0, 0.05, 10},
                          {1.0e6, 0.07 / 12, 360}, {250.0, 0.3, 999},         {-5000.0, 0.02, 12},
                          {1000.0, -0.01, 24},     {1000.0, 0.01, -12},       {0.0, 0.01, 240}};
    for (const Case& c : cases) {
        EXPECT_EQ(ck_test::Call(Amount(), c.FV, c.i, c.n), Formula_Payment(c.FV, c.i, c.n))
            << "FV = " << c.FV << ", i = " << c.i << ", n = " << c.n;
    }
    // Where every step is exact the payment is known outright, on every target.
    EXPECT_EQ(ck_test::Call(Amount(), 1000.0, 0.25, 1), 1000.0);  // one period: the whole sum
    EXPECT_EQ(ck_test::Call(Amount(), 900.0, 1.0, 2), 300.0);     // 900·1 / (2² − 1)
    EXPECT_EQ(ck_test::Call(Amount(), 1000.0, -0.5, 1), 1000.0);
}

TEST(SinkfundkitAmount, WithoutInterestThePaymentIsAnNthOfTheTarget) {
    // A zero rate, or one too small to change 1 + i, would make the formula divide by zero.
    const double tiny = std::ldexp(1.0, -53);  // 1 + 2^-53 rounds to 1
    for (double i : {0.0, -0.0, 1e-17, -1e-17, tiny}) {
        for (std::int32_t n : {1, 7, 240, 999}) {
            EXPECT_EQ(ck_test::Call(Amount(), 200000.0, i, n), 200000.0 / n)
                << "i = " << i << ", n = " << n;
        }
        EXPECT_EQ(ck_test::Call(Amount(), -35.0, i, 3), -35.0 / 3);
    }
    // The smallest rate that does move 1 + i takes the formula: 1000·2^-52 / 2^-52.
    EXPECT_EQ(ck_test::Call(Amount(), 1000.0, SMALLEST_RATE, 1), 1000.0);
    EXPECT_EQ(ck_test::Call(Amount(), 1000.0, SMALLEST_RATE, 240),
              Formula_Payment(1000.0, SMALLEST_RATE, 240));
}

TEST(SinkfundkitAmount, NoPaymentReachesATargetInZeroPeriods) {
    EXPECT_EQ(ck_test::Call(Amount(), 200000.0, 0.01, 0), INF);
    EXPECT_EQ(ck_test::Call(Amount(), -200000.0, 0.01, 0), -INF);
    EXPECT_TRUE(std::isnan(ck_test::Call(Amount(), 0.0, 0.01, 0)));
    EXPECT_TRUE(std::isnan(ck_test::Call(Amount(), 200000.0, 0.0, 0)));
    // A negative count without interest is no plain division either: 0 / 0.
    EXPECT_TRUE(std::isnan(ck_test::Call(Amount(), 200000.0, 0.0, -3)));
}

TEST(SinkfundkitPayout, AccumulatesTheTargetOfItsPayment) {
    const double P = ck_test::Call(Amount(), 200000.0, 0.01, 240);
    Schedule s;
    ck_test::Call(Payout(), 0.01, 240, P, s.interest, s.total);

    EXPECT_EQ(s.total[0], 0.0);
    EXPECT_EQ(s.interest[1], 0.0);
    EXPECT_EQ(s.total[1], P);
    EXPECT_EQ(s.interest[2], 0.01 * P);
    EXPECT_EQ(s.total[2], (P + P) + 0.01 * P);
    EXPECT_EQ(Cents(s.total[240]), "200000.00");

    // Every month exactly as stated: interest on last month's balance, then the payment and
    // the interest added to it in that order.
    double balance = 0.0;
    for (int m = 1; m <= 240; ++m) {
        const double earned = 0.01 * balance;
        balance = (P + balance) + earned;
        ASSERT_EQ(s.interest[m], earned) << "month " << m;
        ASSERT_EQ(s.total[m], balance) << "month " << m;
    }
}

TEST(SinkfundkitPayout, PaymentForZeroInterestReachesTheTarget) {
    const double P = ck_test::Call(Amount(), 200000.0, 0.0, 240);
    Schedule s;
    ck_test::Call(Payout(), 0.0, 240, P, s.interest, s.total);
    EXPECT_EQ(Cents(s.total[240]), "200000.00");
    // 240 roundings of at most half an ulp of 200000 (2^-36) each.
    EXPECT_NEAR(s.total[240], 200000.0, 240 * std::ldexp(1.0, -36));
}

TEST(SinkfundkitPayout, WithoutInterestTheBalanceIsPaymentsTimesMonths) {
    const double P = 202.25;  // exact in binary: every balance is exact too
    Schedule s;
    ck_test::Call(Payout(), 0.0, 240, P, s.interest, s.total);
    for (int m = 1; m <= 240; ++m) {
        ASSERT_EQ(s.interest[m], 0.0) << "month " << m;
        ASSERT_EQ(s.total[m], m * P) << "month " << m;
    }
}

TEST(SinkfundkitPayout, WritesOnlyMonthsZeroToN) {
    struct Case {
        std::int32_t n;
        int first_untouched;  // of total; interest is written from month 1
    };
    for (const Case c : {Case{5, 6}, Case{1, 2}, Case{0, 1}, Case{-4, 1}}) {
        Schedule s;
        ck_test::Call(Payout(), 0.01, c.n, 100.0, s.interest, s.total);
        EXPECT_EQ(s.total[0], 0.0) << "n = " << c.n;
        EXPECT_EQ(s.interest[0], Schedule::UNTOUCHED) << "n = " << c.n;
        for (int m = 1; m < c.first_untouched; ++m) {
            EXPECT_NE(s.interest[m], Schedule::UNTOUCHED) << "n = " << c.n << ", month " << m;
            EXPECT_NE(s.total[m], Schedule::UNTOUCHED) << "n = " << c.n << ", month " << m;
        }
        for (int m = c.first_untouched; m < Schedule::SIZE; ++m) {
            ASSERT_EQ(s.interest[m], Schedule::UNTOUCHED) << "n = " << c.n << ", index " << m;
            ASSERT_EQ(s.total[m], Schedule::UNTOUCHED) << "n = " << c.n << ", index " << m;
        }
    }
}

TEST(SinkfundkitPayout1, TakesItsThreeArgumentsAndReturns) {
    // Kept for macros that declare it: on 32-bit Windows the call must remove its 20 bytes of
    // arguments (checked by ck_test::Call), and nothing may be printed.
    testing::internal::CaptureStdout();
    ck_test::Call(Payout1(), 0.01, 240, 202.17);
    ck_test::Call(Payout1(), INF, -1, std::nan(""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
