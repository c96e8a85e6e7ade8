#!/usr/bin/python3
# Re-derives the error bounds that core/power/power.cpp and core/power/fixed_point.h state, from
# the constants the code uses (the tables of core/power/power_tables.h, the rounding tests' bounds,
# the thresholds and the fixed point's sizes, all read from the sources), with mpmath (Debian's
# python3-mpmath) at 200 bits. Each bound is a claim: the text the comment states, which must
# still stand in its file (so that a changed comment changes this script too), and the value the
# stated figure must not be below. Prints every claim with its derived value; exits 1 when one
# fails. Run by make powercheck and by the native tree's tests:
#   python3 scripts/power_bounds.py [SOURCE_DIR]
import re
import sys
from pathlib import Path

from mpmath import mp, mpf, log, exp, ldexp

mp.prec = 200

SOURCE = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
POWER = SOURCE / "core/power/power.cpp"
FIXED_POINT = SOURCE / "core/power/fixed_point.h"
TABLES = SOURCE / "core/power/power_tables.h"
TEXTS = {path: path.read_text(encoding="utf-8") for path in (POWER, FIXED_POINT, TABLES)}


def Log2(v):
    return log(abs(mpf(v)), 2)


def Two_To(e):
    return mpf(2) ** e


def Hex_Double(text):
    # A C hexadecimal floating literal (0x1.6a09e667f3bcdp-70) as an exact mpf.
    sign = -1 if text.startswith("-") else 1
    match = re.fullmatch(r"-?0x([01])\.?([0-9a-fA-F]*)p([+-]?\d+)", text)
    if not match:
        raise ValueError("not a hexadecimal double: " + text)
    whole, fraction, exponent = match.groups()
    significand = int(whole + fraction, 16) if fraction else int(whole)
    return sign * ldexp(mpf(significand), int(exponent) - 4 * len(fraction))


def Bits_Double(bits):
    # A positive normal double from its 64 bits.
    exponent = (bits >> 52) & 0x7FF
    return ldexp(mpf((bits & ((1 << 52) - 1)) | (1 << 52)), exponent - 1075)


def Found(pattern, path=POWER):
    match = re.search(pattern, TEXTS[path])
    if not match:
        sys.exit("power_bounds: %s no longer holds %r; update this script" % (path.name, pattern))
    return match.group(1)


# ---- the constants, as the code holds them ----

HEX = r"(-?0x[01]\.?[0-9a-fA-F]*p[+-]?\d+)"
DOUBLE_DOUBLE_BOUND = (Hex_Double(Found(r"Double_Double_Bound\(double t_hi\) \{\s*return " + HEX)),
                       Hex_Double(Found(r"Absolute\(t_hi\) \* " + HEX)))
QUICK_BOUND = (Hex_Double(Found(r"return " + HEX + r" \+ Absolute\(t_hi\) \* per_unit_of_t")),
               Hex_Double(Found(r"e == 0 \? " + HEX)), Hex_Double(Found(r"e == 0 \? \S+ : " + HEX)))
T_HIGH = Bits_Double(int(Found(r"T_HIGH_BITS = 0x([0-9A-F]+)ULL"), 16))
T_LOW = Bits_Double(int(Found(r"T_LOW_BITS = 0x([0-9A-F]+)ULL"), 16))
UNDERFLOW_T = -mpf(Found(r"if \(t\.hi < -(\d+\.\d+)\)"))
SQUARINGS = tuple(int(s) for s in Found(r"return W <= 8 \? (\d+ : \d+);", FIXED_POINT).split(" : "))
LIMBS = (8, 24)
LOG_OFFSET = int(Found(r"LOG_OFFSET = 0x([0-9A-F]+)ULL", TABLES), 16)
LOG_BITS = int(Found(r"LOG_BITS = (\d+);", TABLES))


def Log_Table():
    body = TEXTS[TABLES].split("LOG_TABLE[")[1].split("};")[0]
    entries = re.findall(r"\{" + HEX + r",\s*" + HEX + r",\s*" + HEX + r"\}", body)
    return [Hex_Double(invc) for invc, _, _ in entries]


def Bucket_Ends(bucket):
    # The smallest and largest z of a bucket of [OFF, 2·OFF) (e = 0), by their bits.
    width = 1 << (52 - LOG_BITS)
    first = LOG_OFFSET + bucket * width
    return Bits_Double(first), Bits_Double(first + width - 1)


def Table_Facts():
    # |r| = |z·invc − 1| and |log z| over each bucket (e = 0), from their values at its ends: |r|
    # is linear in z but for its sign, so largest at an end, and |log z| is monotonic on a bucket
    # that does not hold 1. The largest |r|, the smallest |log z| outside the bucket of 1, and a
    # bound on their ratio: the bucket's largest |r| over its smallest |log z|.
    largest_r, smallest_log, largest_ratio = mpf(0), mpf(1), mpf(0)
    for bucket, invc in enumerate(Log_Table()):
        low, high = Bucket_Ends(bucket)
        r = max(abs(low * invc - 1), abs(high * invc - 1))
        largest_r = max(largest_r, r)
        if low <= 1 <= high:
            continue  # the bucket of 1: there the analysis takes |log x| against |r| itself
        log_z = min(abs(log(low)), abs(log(high)))
        smallest_log = min(smallest_log, log_z)
        largest_ratio = max(largest_ratio, r / log_z)
    return largest_r, smallest_log, largest_ratio


# ---- the claims ----

Claim_Results = []


def Claim(name, path, stated_text, derived, stated, holds):
    # stated_text must still be in path; holds(derived, stated) says whether the figure stands.
    present = stated_text in TEXTS[path]
    ok = present and holds(derived, stated)
    Claim_Results.append(ok)
    shown = "2^%.3f" % Log2(derived) if derived != 0 else "0"
    verdict = "ok" if ok else ("FAILS" if present else "TEXT GONE")
    stated_shown = stated_text.replace("\n// ", " ")
    print("%-5s %-62s derived %-11s stated %s" % (verdict, name, shown, stated_shown))


def At_Most(derived, stated):
    return derived <= stated


def At_Least(derived, stated):
    return derived >= stated


def Equal_As_Double(derived, stated):
    # A constant that is the stated power of two rounded to a double.
    return abs(derived / stated - 1) <= Two_To(-52)


def Check_Table(largest_r, smallest_log, largest_ratio):
    Claim("the reduced argument |r| over the logarithm's buckets", POWER, "|r| ≤ 2^-9.43",
          largest_r, Two_To(-9.43), At_Most)
    Claim("|log z| outside the bucket of 1", POWER, "|log z| ≥ 2^-10.59", smallest_log,
          Two_To(-10.59), At_Least)
    Claim("|r| / |log z| outside the bucket of 1", POWER, "|r| ≤ 2.0027·|log z|", largest_ratio,
          mpf("2.0027"), At_Most)


def Check_Double_Double_Log(largest_ratio):
    r = Two_To(-8.43)  # the analysis' range, twice the table's |r|
    taylor = r ** 9 / 10 / (1 - r)
    Claim("double-double log: Taylor remainder, relative to |r|", POWER,
          "|τ| ≤ |r|^10/10/(1 − |r|) ≤ 2^-79.1·|r|", taylor, Two_To(-79.1), At_Most)
    # The listed errors relative to |r|: Taylor, the r⁴ polynomial, the small terms, rh²·rl,
    # and the rest below 2^-84.
    total = taylor + Two_To(-77.9) + Two_To(-79.6) + Two_To(-81.9) + Two_To(-84)
    Claim("double-double log: all errors, relative to |r|", POWER,
          "together below 2^-76.9·|r|", total, Two_To(-76.9), At_Most)
    worst = total * max(largest_ratio, 1 / (1 - Two_To(-9.4)))
    Claim("double-double log: relative to |log x| (e = 0)", POWER,
          "|L − log x| ≤ 2^-75.9·|log x|", worst, Two_To(-75.9), At_Most)


def Check_Quick_Log(largest_r):
    r = largest_r
    Claim("quick log: Taylor remainder, relative to |r|", POWER,
          "the Taylor remainder |r|^9/9/(1 − |r|) ≤ 2^-78.6", r ** 8 / 9 / (1 - r),
          Two_To(-78.6), At_Most)


def Reduced_Exponent_Bound(distance):
    # |r'| when T·256/ln2 lies within 0.5 + distance of the integer k.
    return (mpf(1) / 2 + distance) * log(2) / 256


def Check_Exponentials():
    r = Reduced_Exponent_Bound(Two_To(-34))
    Claim("double-double exp: reduced argument |r'|", POWER, "|r'| ≤ 2^-9.51", r,
          Two_To(-9.51), At_Most)
    r = Two_To(-9.51)
    remainder = r ** 7 / 5040 * exp(r)
    Claim("double-double exp: Taylor remainder of degree 6", POWER, "|τ'| ≤ 2^-78.8",
          remainder, Two_To(-78.8), At_Most)
    # R's error: the polynomial part and s's own sum (relative to R), th·s rounded, the table's
    # 2^-106, the Taylor remainder and the small rest; then the 2^-77.2 that T carries.
    total = (Two_To(-72.05) + Two_To(-73.05)) * (1 + Two_To(-9)) + remainder + Two_To(-100)
    Claim("double-double exp: R against exp(T) besides T's error", POWER,
          "below 2^-71.0 + 2^-77.2 < 2^-70.9", total, Two_To(-71.0), At_Most)
    Claim("double-double exp: with T's error", POWER, "below 2^-71.0 + 2^-77.2 < 2^-70.9",
          total + Two_To(-77.2), Two_To(-70.9), At_Most)
    quick_r = Reduced_Exponent_Bound(Two_To(-4.8))
    Claim("quick exp: reduced argument |r| (e = 0, the wider case)", POWER,
          "2^-4.8: |r| ≤ 2^-9.42 either way", quick_r, Two_To(-9.42), At_Most)
    taylor = quick_r ** 6 / 720 * mpf("1.01")
    Claim("quick exp: Taylor remainder of degree 5", POWER, "r⁶/720·1.01 ≤\n// 2^-66.04",
          taylor, Two_To(-66.04), At_Most)
    Claim("quick exp: one rounding of r or th·r, relative to th", POWER,
          "2^-62.42·th each", Two_To(-53) * quick_r, Two_To(-62.42), At_Most)
    # r rounded, th·r and A rounded, B, the Taylor remainder and the table's two 2^-106, against
    # R ≥ th·(1 − 2^-9.4).
    eta = (3 * Two_To(-53) * quick_r + taylor + Two_To(-70.9) + Two_To(-105)) / (1 - Two_To(-9.4))
    Claim("quick exp: its error |η| besides T's", POWER, "|η| ≤ 2^-60.8 + |T|·2^-69.0", eta,
          Two_To(-60.8), At_Most)


def Check_Rounding_Tests():
    constant, per_t = DOUBLE_DOUBLE_BOUND
    Claim("double-double test: its constant term", POWER, "2^-69.5 + |T|·2^-74.5", constant,
          Two_To(-69.5), Equal_As_Double)
    Claim("double-double test: its term in |T|", POWER, "2^-69.5 + |T|·2^-74.5", per_t,
          Two_To(-74.5), Equal_As_Double)
    proven = (Two_To(-70.9), Two_To(-75.4) * (1 + Two_To(-20)))
    Claim("double-double test: bound over proven error, at least", POWER,
          "1.8 times the proven", min(constant / proven[0], per_t / proven[1]), mpf("1.8"),
          At_Least)
    Claim("double-double test: room for the test's roundings", POWER,
          "inside\n// the 2^-70.2·R.hi", constant - proven[0], Two_To(-70.2), At_Least)
    constant, near_one, elsewhere = QUICK_BOUND
    Claim("quick test: its constant term", POWER, "2^-59.75 + |T|·2^-68", constant,
          Two_To(-59.75), Equal_As_Double)
    Claim("quick test: its term in |T| when e = 0", POWER, "2^-59.75 + |T|·2^-68 when e = 0",
          near_one, Two_To(-68), Equal_As_Double)
    Claim("quick test: its term in |T| otherwise", POWER, "2^-59.75 + |T|·2^-74 otherwise",
          elsewhere, Two_To(-74), Equal_As_Double)
    proven = (Two_To(-60.8), Two_To(-69.0) * (1 + Two_To(-20)),
              Two_To(-74.98) * (1 + Two_To(-20)))
    ratio = min(constant / proven[0], near_one / proven[1], elsewhere / proven[2])
    Claim("quick test: bound over proven error, at least", POWER,
          "1.9 times the proven |η| or more", ratio, mpf("1.9"), At_Least)
    Claim("quick test: room for the test's own roundings (2^-61.4·th)", POWER,
          "exceeds it by at least 2^-60.72·th", constant - proven[0], Two_To(-60.72), At_Least)


def Check_Thresholds():
    distance = Two_To(-9.8)  # T0.hi from T, at most, when e = 0
    Claim("overflow threshold: x^y ≥ 2^1024 beyond it", POWER, "x^y ≥ 2^1024·1.007",
          exp(T_HIGH - distance) / Two_To(1024), mpf(1), At_Least)
    Claim("underflow threshold: x^y < 2^-1075 below it", POWER, "x^y < 2^-1075·0.94",
          exp(UNDERFLOW_T + distance) / Two_To(-1075), mpf(1), At_Most)
    Claim("|T| < 2^-60: x^y within 2^-59 of 1", POWER, "x^y within 2^-59 of 1",
          exp(T_LOW) - 1, Two_To(-59), At_Most)


def Check_Fixed_Point():
    # (|y| + 2)·2^(s + 9)·u relative, u = 2^-32(W−1), |y| < 2^64 (so at most 2^64 − 2^11, the
    # largest double below it); in ulps at most 2^53 times that.
    stated = ((-141, "below 2^-141"), (-643, "below 2^-643"))
    in_ulps = ((-87, "(2^-87 and 2^-590)"), (-590, "(2^-87 and 2^-590)"))
    for limbs, s, (exponent, text), (ulp_exponent, ulp_text) in zip(LIMBS, SQUARINGS, stated,
                                                                   in_ulps):
        error = (Two_To(64) - Two_To(11) + 2) * Two_To(s + 9) * Two_To(-32 * (limbs - 1))
        Claim("fixed point, %d limbs: relative error" % limbs, FIXED_POINT, text, error,
              Two_To(exponent), At_Most)
        Claim("fixed point, %d limbs: error in ulps" % limbs, FIXED_POINT, ulp_text,
              error * Two_To(53), Two_To(ulp_exponent), At_Most)


def Main():
    largest_r, smallest_log, largest_ratio = Table_Facts()
    Check_Table(largest_r, smallest_log, largest_ratio)
    Check_Double_Double_Log(largest_ratio)
    Check_Quick_Log(largest_r)
    Check_Exponentials()
    Check_Rounding_Tests()
    Check_Thresholds()
    Check_Fixed_Point()
    failed = Claim_Results.count(False)
    print("power bounds: %d claims, %d failed" % (len(Claim_Results), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(Main())
