// solvedemo: the system 2y = 13, 3x = 20, 3z = 10 solved by Gauss-Jordan elimination and
// printed. W[0][0] is 0.0, so rows 0 and 1 are exchanged at the first column.

#include "solve/gauss_jordan.h"

int main() {
    double W[3][4] = {
        {0.0, 2.0, 0.0, 13.0},
        {3.0, 0.0, 0.0, 20.0},
        {0.0, 0.0, 3.0, 10.0},
    };
    cellkits::GJ_Elimination(W, 3);
    cellkits::Print_Solution(W, 3);
    return 0;
}
