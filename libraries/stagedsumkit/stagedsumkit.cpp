// stagedsumkit: the sum of two series and its mean in one call, computed on private copies in
// fixed-size work buffers.

#include <cstdint>

#include "series/series.h"
#include "stagedsumkit.h"

CK_API double CK_CALL C_Vector_Main(const double* a, const double* b, double* c, std::int32_t n) {
    return cellkits::C_Vector_Main(a, b, c, n);
}
