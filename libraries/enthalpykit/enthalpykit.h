/* enthalpykit: molar enthalpy change (kJ/mol) of water and ethanol from 25.0 degrees C to T.
 *
 * The exports of enthalpykit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_ENTHALPYKIT_H
#define CELLKITS_ENTHALPYKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* Molar enthalpy change of liquid water from 25 degrees C to T degrees C, in kJ/mol. */
CK_API double CK_CALL H_L_Water(double T);
/* Molar enthalpy change of water vapour from 25 degrees C to T degrees C, in kJ/mol. */
CK_API double CK_CALL H_V_Water(double T);
/* Molar enthalpy change of liquid ethanol from 25 degrees C to T degrees C, in kJ/mol. */
CK_API double CK_CALL H_L_Ethanol(double T);
/* Molar enthalpy change of ethanol vapour from 25 degrees C to T degrees C, in kJ/mol. */
CK_API double CK_CALL H_V_Ethanol(double T);

#endif /* CELLKITS_ENTHALPYKIT_H */
