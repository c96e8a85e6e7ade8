/* rangestatkit: seqstatkit's sum and mean under worksheet-column names.
 *
 * The exports of rangestatkit, as a macro's Declare or a C caller binds them; their names are
 * listed in exports.txt beside this file. */
#ifndef CELLKITS_RANGESTATKIT_H
#define CELLKITS_RANGESTATKIT_H

#include <stdint.h>

#include "cellkits_export.h"

CK_API void CK_CALL Compute_ADD_Column(const double* a, const double* b, double* c, int32_t n);
CK_API double CK_CALL Compute_AVG_Column(const double* x, int32_t n);

#endif /* CELLKITS_RANGESTATKIT_H */
