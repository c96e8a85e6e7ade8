// Enthalpy change from three-term heat-capacity polynomials.

#include "enthalpy/enthalpy.h"

#include "power/power.h"

namespace cellkits {

const Heat_Capacity_Coefficients LIQUID_WATER = {0.0754, 0.0, 0.0};
const Heat_Capacity_Coefficients LIQUID_ETHANOL = {0.1031, 0.0, 0.0};
const Heat_Capacity_Coefficients WATER_VAPOUR = {0.03346, 6.88e-06, 7.604e-09};
const Heat_Capacity_Coefficients ETHANOL_VAPOUR = {0.06134, 0.0001572, -8.749e-08};

const double REFERENCE_TEMPERATURE = 25.0;

// coefficients must not be null; T below Tr is allowed and swaps the sign.
double Enthalpy_Change(double T, double Tr, const Heat_Capacity_Coefficients* coefficients) {
    const double t1 = (T - Tr) * coefficients->a;
    const double h = coefficients->b / 2.0;
    const double t2 = (Power(T, 2.0) - Power(Tr, 2.0)) * h + t1;
    // This quotient is rounded before use, so dividing the product by 3 instead could change the
    // last bits.
    const double k = coefficients->c / 3.0;
    return (Power(T, 3.0) - Power(Tr, 3.0)) * k + t2;
}

}  // namespace cellkits
