// The correctly rounded power by MPFR, the reference the power's MPFR test and its case search
// compare cellkits::Power with (native trees only: MPFR is a Linux package).
#ifndef CELLKITS_TESTS_MPFR_REFERENCE_H
#define CELLKITS_TESTS_MPFR_REFERENCE_H

#include <mpfr.h>

namespace ck_test {

// x^y rounded to nearest, ties to even, to a double: MPFR's exponent range is narrowed to the
// doubles' for the call, so that a result below 2^-1022 is rounded once, to the subnormal grid
// (mpfr_subnormalize), and not first to 53 bits. A NaN comes back as MPFR's NaN.
inline double Mpfr_Power(double x, double y) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t a, b, r;
    mpfr_inits2(53, a, b, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    int t = mpfr_pow(r, a, b, MPFR_RNDN);
    t = mpfr_subnormalize(r, t, MPFR_RNDN);
    const double d = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    return d;
}

}  // namespace ck_test

#endif
