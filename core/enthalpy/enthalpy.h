// Molar enthalpy change of liquid and vapour water and ethanol between a reference temperature
// and T, from heat-capacity polynomials a + b·T + c·T² (kJ/(mol·°C), T in °C, result in kJ/mol).
#ifndef CELLKITS_CORE_ENTHALPY_ENTHALPY_H
#define CELLKITS_CORE_ENTHALPY_ENTHALPY_H

namespace cellkits {

// The constant, linear and quadratic coefficients of one fluid's heat capacity.
struct Heat_Capacity_Coefficients {
    double a;
    double b;
    double c;
};

// The read-only table, one entry per fluid.
extern const Heat_Capacity_Coefficients LIQUID_WATER;
extern const Heat_Capacity_Coefficients LIQUID_ETHANOL;
extern const Heat_Capacity_Coefficients WATER_VAPOUR;
extern const Heat_Capacity_Coefficients ETHANOL_VAPOUR;

// The lower limit of every integral, 25.0 °C.
extern const double REFERENCE_TEMPERATURE;

// The integral of a + b·T + c·T² from Tr to T, a·(T − Tr) + (b/2)·(T² − Tr²) + (c/3)·(T³ − Tr³),
// evaluated as t1 = (T − Tr)·a; t2 = (T² − Tr²)·(b/2) + t1; result = (T³ − Tr³)·(c/3) + t2.
// Squares and cubes are correctly rounded powers (cellkits::Power(T, 2.0) and (T, 3.0)), also
// where b and c are zero.
double Enthalpy_Change(double T, double Tr, const Heat_Capacity_Coefficients* coefficients);

}  // namespace cellkits

#endif
