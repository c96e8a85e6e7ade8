/* gridstatkit: row totals and column means of a worksheet table.
 *
 * The exports of gridstatkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_GRIDSTATKIT_H
#define CELLKITS_GRIDSTATKIT_H

#include <stdint.h>

#include "cellkits_export.h"

CK_API void CK_CALL Compute_ADD_Column_Matrix(double* M, int32_t R, int32_t C);
CK_API void CK_CALL Compute_AVG_Column_Matrix(const double* M, int32_t R, int32_t C, double* avg);

#endif /* CELLKITS_GRIDSTATKIT_H */
