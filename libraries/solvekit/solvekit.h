/* solvekit: the linear system in a worksheet array, solved in place.
 *
 * The exports of solvekit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_SOLVEKIT_H
#define CELLKITS_SOLVEKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* The augmented system in the R x C block of M (column-major, column stride R + 1), reduced in
 * place by Gauss-Jordan elimination in the textbook order: the diagonal element is the pivot
 * unless it is exactly zero. */
CK_API void CK_CALL GJ_Elimination_Main(double* M, int32_t R, int32_t C);
/* The same, but each column's pivot is its element of the largest magnitude at or below the
 * diagonal, that row exchanged in first. */
CK_API void CK_CALL GJ_Elimination_Pivoted(double* M, int32_t R, int32_t C);

#endif /* CELLKITS_SOLVEKIT_H */
