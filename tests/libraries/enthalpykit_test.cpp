// enthalpykit's exports, looked up by name and called as a macro's Declare calls them.

#include <cmath>

#include "boundary_call.h"
#include "enthalpykit/enthalpykit.h"
#include "library.h"
#include "power/power.h"

namespace {

using Enthalpy_Routine = decltype(&::H_L_Water);

struct Fluid {
    const char* name;  // the export
    double a, b, c;    // heat capacity a + b·T + c·T², kJ/(mol·°C)
};

const Fluid LIQUID_WATER{"H_L_Water", 0.0754, 0.0, 0.0};
const Fluid WATER_VAPOUR{"H_V_Water", 0.03346, 6.88e-06, 7.604e-09};
const Fluid LIQUID_ETHANOL{"H_L_Ethanol", 0.1031, 0.0, 0.0};
const Fluid ETHANOL_VAPOUR{"H_V_Ethanol", 0.06134, 0.0001572, -8.749e-08};
const Fluid FLUIDS[] = {LIQUID_WATER, WATER_VAPOUR, LIQUID_ETHANOL, ETHANOL_VAPOUR};

double H(const Fluid& fluid, double T) {
    return ck_test::Call(ck_test::Export<Enthalpy_Routine>("enthalpykit", fluid.name), T);
}

// The correctly rounded power, T² and T³ rounded once: cellkits::Power, which power_test checks
// against MPFR's on every target. (A square is also the one rounded product T·T.)
double Correct_Power(double x, double y) { return cellkits::Power(x, y); }

// The integral from 25.0 to T, step by step in the stated order, with powers from `power`.
template <class Power>
double Integral(const Fluid& f, double T, Power power) {
    const double t1 = (T - 25.0) * f.a;
    const double t2 = (power(T, 2.0) - power(25.0, 2.0)) * (f.b / 2.0) + t1;
    return (power(T, 3.0) - power(25.0, 3.0)) * (f.c / 3.0) + t2;
}

}  // namespace

TEST(Enthalpykit, ZeroAtTheReferenceTemperature) {
    for (const Fluid& f : FLUIDS) {
        EXPECT_EQ(H(f, 25.0), 0.0) << f.name;
    }
}

TEST(Enthalpykit, FromTheReferenceToTheBoilingPointOfWater) {
    EXPECT_EQ(H(LIQUID_WATER, 100.0), 0.0754 * 75);
    EXPECT_EQ(H(LIQUID_ETHANOL, 100.0), 0.1031 * 75);
    // 100² − 25² and 100³ − 25³ are exact, so this holds bit for bit on every target.
    const double vapour = (1.0e6 - 15625.0) * (7.604e-09 / 3.0) +
                          ((1.0e4 - 625.0) * (6.88e-06 / 2.0) + 75.0 * 0.03346);
    EXPECT_EQ(H(WATER_VAPOUR, 100.0), vapour);
    EXPECT_NEAR(vapour, 2.5095 + 0.0322 + 0.0025, 0.0001);  // the three terms, kJ/mol
}

TEST(Enthalpykit, LiquidsAreLinearInTemperature) {
    for (double T : {-40.0, 0.0, 24.9, 25.1, 37.3, 78.37, 100.0, 250.0, 1.0e6}) {
        EXPECT_EQ(H(LIQUID_WATER, T), (T - 25.0) * 0.0754) << "T = " << T;
        EXPECT_EQ(H(LIQUID_ETHANOL, T), (T - 25.0) * 0.1031) << "T = " << T;
    }
    // The powers are formed for the liquids too: once T³ overflows, 0 · ∞ makes the result NaN.
    EXPECT_TRUE(std::isnan(H(LIQUID_WATER, 1.0e200)));
    EXPECT_TRUE(std::isnan(H(LIQUID_ETHANOL, -1.0e200)));
}

TEST(Enthalpykit, NegativeBelowTheReference) {
    EXPECT_EQ(H(LIQUID_WATER, 0.0), -0.0754 * 25);
    for (const Fluid& f : FLUIDS) {
        for (double T : {24.999, 20.0, 0.0, -10.0, -40.0}) {
            EXPECT_LT(H(f, T), 0.0) << f.name << ", T = " << T;
        }
    }
}

TEST(Enthalpykit, EvaluatedInTheStatedOrder) {
    // Temperatures whose squares and cubes are exact doubles.
    const auto exact = [](double x, double y) { return y == 2.0 ? x * x : x * x * x; };
    for (const Fluid& f : FLUIDS) {
        for (double T : {100.0, 37.5, -12.25, 0.5, 180.0, 1000.0, 351.5}) {
            EXPECT_EQ(H(f, T), Integral(f, T, exact)) << f.name << ", T = " << T;
        }
    }
    // Elsewhere with the correctly rounded squares and cubes: the same bits on every target.
    for (const Fluid& f : FLUIDS) {
        for (int k = -500; k <= 4000; ++k) {
            const double T = k * 0.1;
            ASSERT_EQ(Correct_Power(T, 2.0), T * T) << "T = " << T;
            ASSERT_EQ(H(f, T), Integral(f, T, Correct_Power)) << f.name << ", T = " << T;
        }
    }
}
