// solvekit: the linear system in a worksheet array solved in place by Gauss-Jordan elimination,
// for spreadsheet macros.

#include "solvekit.h"

#include "solve/solve.h"

CK_API void CK_CALL GJ_Elimination_Main(double* M, int32_t R, int32_t C) {
    cellkits::GJ_Elimination_Main(M, R, C, cellkits::Solution_Echo::SILENT);
}

CK_API void CK_CALL GJ_Elimination_Pivoted(double* M, int32_t R, int32_t C) {
    cellkits::GJ_Elimination_Pivoted(M, R, C);
}
