/* gridstatkit: row totals and column means of a worksheet table.
 *
 * The exports of gridstatkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_GRIDSTATKIT_H
#define CELLKITS_GRIDSTATKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* In the R x C block of M (column-major, column stride R + 1): each row's total of all its
 * elements but the last, written into the last. */
CK_API void CK_CALL Compute_ADD_Column_Matrix(double* M, int32_t R, int32_t C);
/* The mean of each of the C columns of the R x C block of M (column-major, column stride R + 1),
 * in avg[0] to avg[C - 1]. */
CK_API void CK_CALL Compute_AVG_Column_Matrix(const double* M, int32_t R, int32_t C, double* avg);

#endif /* CELLKITS_GRIDSTATKIT_H */
