// solvekit and echosolvekit: the linear system in a worksheet array solved in place by
// Gauss-Jordan elimination, for spreadsheet macros.
//
// Both libraries are built from this file. CK_SOLUTION_ECHO, set by each library's build,
// selects whether the reduced matrix is also printed to the host's standard output (printed,
// echosolvekit) or not (silent, solvekit); nothing else differs.

#include <cstdint>

#include "cellkits_export.h"
#include "matrix.h"

CK_API void CK_CALL GJ_Elimination_Main(double* M, std::int32_t R, std::int32_t C) {
    cellkits::GJ_Elimination_Main(M, R, C, cellkits::Solution_Echo::CK_SOLUTION_ECHO);
}
