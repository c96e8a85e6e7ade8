// enthalpykit: molar enthalpy change (kJ/mol) of liquid and vapour water and ethanol between
// 25.0 °C and T, for spreadsheet macros.

#include "enthalpykit.h"
#include "enthalpy/enthalpy.h"

using cellkits::Enthalpy_Change;
using cellkits::REFERENCE_TEMPERATURE;

CK_API double CK_CALL H_L_Water(double T) {
    return Enthalpy_Change(T, REFERENCE_TEMPERATURE, &cellkits::LIQUID_WATER);
}

CK_API double CK_CALL H_V_Water(double T) {
    return Enthalpy_Change(T, REFERENCE_TEMPERATURE, &cellkits::WATER_VAPOUR);
}

CK_API double CK_CALL H_L_Ethanol(double T) {
    return Enthalpy_Change(T, REFERENCE_TEMPERATURE, &cellkits::LIQUID_ETHANOL);
}

CK_API double CK_CALL H_V_Ethanol(double T) {
    return Enthalpy_Change(T, REFERENCE_TEMPERATURE, &cellkits::ETHANOL_VAPOUR);
}
