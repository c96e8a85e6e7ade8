// sinkfundkit: the payment that accumulates a target sum, and the period-by-period schedule of
// interest and balance, for spreadsheet macros.

#include <cstdint>

#include "annuity/annuity.h"
#include "sinkfundkit.h"

CK_API double CK_CALL Annuity_Amount(double FV, double i, std::int32_t n) {
    return cellkits::Annuity_Amount(FV, i, n);
}

CK_API void CK_CALL Annuity_Payout(double i, std::int32_t n, double P, double* interest,
                                   double* total) {
    cellkits::Annuity_Payout(i, n, P, interest, total);
}

// Kept so that existing macros that declare it go on working. It takes the rate, the number of
// periods and the payment, forms n·i·P and discards it: it returns nothing, writes nothing and
// has no effect a caller can observe; a caller may rely only on the call returning. The
// schedule comes from Annuity_Payout.
CK_API void CK_CALL Annuity_Payout1(double i, std::int32_t n, double P) {
    static_cast<void>(static_cast<double>(n) * i * P);
}
