// echosolvekit: the linear system in a worksheet array solved in place by Gauss-Jordan
// elimination, the reduced matrix also printed to the host's standard output, for spreadsheet
// macros.

#include "echosolvekit.h"

#include "solve/solve.h"

CK_API void CK_CALL GJ_Elimination_Main(double* M, int32_t R, int32_t C) {
    cellkits::GJ_Elimination_Main(M, R, C, cellkits::Solution_Echo::PRINTED);
}
