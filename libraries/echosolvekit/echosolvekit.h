/* echosolvekit: the linear system in a worksheet array, solved in place and printed.
 *
 * The exports of echosolvekit, as a macro's Declare or a C caller binds them; their names are
 * listed in exports.txt beside this file. */
#ifndef CELLKITS_ECHOSOLVEKIT_H
#define CELLKITS_ECHOSOLVEKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* The augmented system reduced as solvekit's GJ_Elimination_Main does, the reduced matrix also
 * printed to the standard output of the process (which Office does not show). */
CK_API void CK_CALL GJ_Elimination_Main(double* M, int32_t R, int32_t C);

#endif /* CELLKITS_ECHOSOLVEKIT_H */
