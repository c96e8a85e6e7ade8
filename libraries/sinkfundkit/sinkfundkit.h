/* sinkfundkit: sinking-fund payment and accumulation schedule.
 *
 * The exports of sinkfundkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_SINKFUNDKIT_H
#define CELLKITS_SINKFUNDKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* The payment per period that accumulates FV after n periods at rate i per period. */
CK_API double CK_CALL Annuity_Amount(double FV, double i, int32_t n);
/* The schedule of payment P at rate i over n periods: the interest earned in period m and the
 * balance at its end in interest[m] and total[m], m = 1 to n (both hold n + 1 elements). */
CK_API void CK_CALL Annuity_Payout(double i, int32_t n, double P, double* interest, double* total);
CK_API void CK_CALL Annuity_Payout1(double i, int32_t n, double P);

#endif /* CELLKITS_SINKFUNDKIT_H */
