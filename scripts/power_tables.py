#!/usr/bin/python3
# Generates core/power/power_tables.h, the constant tables of cellkits::Power, with mpmath (Debian's
# python3-mpmath) at 400 bits (ln 2's limbs at 1100), then formatted as the tree is:
#   python3 scripts/power_tables.py > core/power/power_tables.h
#   clang-format -i core/power/power_tables.h
#
# It also checks the properties the error analysis in core/power/power.cpp rests on, and stops with a
# message when one fails: every reduced argument r = z·invc − 1 is a double, its part
# ra = zhi·invc − 1 (zhi: z rounded to 25 bits) is exact with at most 26 significant bits, the
# first sum of the logarithm may be a Fast2Sum, and the bounds on |r|, on |r| / |log z| and on
# |log z| outside the bucket of 1 stated there.
import sys
from mpmath import mp, mpf, log, floor, ldexp, frexp, nint

mp.prec = 400

def bits_to_double(b):
    # value of a positive normal double from its bits
    e = (b >> 52) & 0x7FF
    m = (b & ((1 << 52) - 1)) | (1 << 52)
    return ldexp(mpf(m), e - 1075)

def is_double(v):
    if v == 0:
        return True
    m, e = frexp(v)          # v = m·2^e, 0.5 <= |m| < 1
    return ldexp(m, 53) == floor(ldexp(m, 53))

def to_double(v):
    # round to nearest double (normal range), as an mpf
    if v == 0:
        return mpf(0)
    m, e = frexp(v)
    return ldexp(nint(ldexp(m, 53)), e - 53)

def round_to_multiple(v, quantum):
    return nint(v / quantum) * quantum

def significant_bits(v):
    if v == 0:
        return 0
    m, e = frexp(abs(v))
    k = 0
    while ldexp(m, k) != floor(ldexp(m, k)):
        k += 1
    return k

def c_double(v):
    v = mpf(v)
    if v == 0:
        return "0x0p+0"
    s = "-" if v < 0 else ""
    m, e = frexp(abs(v))
    mi = int(ldexp(m, 53))
    assert ldexp(mpf(mi), e - 53) == abs(v), "not a double"
    # mi in [2^52, 2^53): print as 0x1.xxxxxxxxxxxxxp(e-1)
    frac = mi - (1 << 52)
    return "%s0x1.%013xp%+d" % (s, frac, e - 1)

def fail(message):
    sys.stderr.write("power_tables.py: " + message + "\n")
    sys.exit(1)

LN2 = log(2)

# ---- logarithm: 2^LOG_BITS buckets of z in [OFF, 2·OFF), as the bits of z minus OFF select them ----
LOG_BITS = 9
LOG_N = 1 << LOG_BITS
OFF = 0x3FE692AAAAAAAAAB  # so that 1.0 sits in the middle of its bucket (the two binades)
INVC_BITS = 10            # invc has at most this many significant bits: r is then a double
ZHI_BITS = 25             # the quick logarithm's split of z: ra = zhi*invc - 1 of at most 26 bits
LN2_HI = round_to_multiple(LN2, ldexp(1, -42))  # e·LN2_HI exact for |e| < 2^11
LN2_LO = to_double(LN2 - LN2_HI)

log_rows = []
max_r = mpf(0)
max_ratio = mpf(0)
min_log = mpf(1)   # smallest |log z| over the buckets without 1
max_ra = mpf(0)
for i in range(LOG_N):
    lo_bits = OFF + (i << (52 - LOG_BITS))
    hi_bits = OFF + ((i + 1) << (52 - LOG_BITS)) - 1
    zmin = bits_to_double(lo_bits)
    zmax = bits_to_double(hi_bits)
    contains_one = zmin <= 1 <= zmax
    if contains_one:
        invc = mpf(1)
    else:
        # the INVC_BITS-bit value that minimises max |z·invc − 1| over the bucket
        ideal = 2 / (zmin + zmax)
        m, e = frexp(ideal)
        q = ldexp(1, e - INVC_BITS)
        best = None
        for k in range(-3, 4):
            cand = round_to_multiple(ideal, q) + k * q
            worst = max(abs(zmin * cand - 1), abs(zmax * cand - 1))
            if best is None or worst < best[0]:
                best = (worst, cand)
        invc = best[1]
    if significant_bits(invc) > INVC_BITS:
        fail("invc of bucket %d has too many bits" % i)
    rmax = max(abs(zmin * invc - 1), abs(zmax * invc - 1))
    max_r = max(max_r, rmax)
    # r is a double: z·invc is a multiple of ulp(z)·ulp(invc) and |r| < 2^53 of those units
    ulp_z = ldexp(1, frexp(zmin)[1] - 53) if zmin >= 1 or zmax < 1 else ldexp(1, -53)
    ulp_invc = ldexp(1, frexp(invc)[1] - INVC_BITS)
    if not rmax < ldexp(ulp_z * ulp_invc, 53):
        fail("r of bucket %d is not always a double" % i)
    # The quick logarithm's ra = zhi·invc − 1 with zhi = z rounded to ZHI_BITS bits (a multiple
    # of 2^-ZHI_BITS, |z − zhi| ≤ 2^-ZHI_BITS): zhi·invc has at most ZHI_BITS + INVC_BITS bits
    # (exact), the subtraction is exact (Sterbenz), and ra is a multiple of
    # 2^-ZHI_BITS·ulp(invc) below |r| + 2^-ZHI_BITS·invc, so of at most 26 bits when that bound
    # is below 2^26 of those units (then ra² is exact).
    ra_bound = rmax + ldexp(invc, -ZHI_BITS)
    max_ra = max(max_ra, ra_bound)
    if not ZHI_BITS + INVC_BITS <= 53:
        fail("zhi*invc is not exact")
    if not ra_bound < ldexp(ldexp(1, -ZHI_BITS) * ulp_invc, 26):
        fail("ra of bucket %d may have more than 26 bits" % i)
    logc = -log(invc)
    logc_hi = round_to_multiple(logc, ldexp(1, -42))
    logc_lo = to_double(logc - logc_hi)
    if not contains_one:
        if not abs(logc_hi) >= rmax:
            fail("bucket %d: |logc_hi| < max |r|, the first sum is no Fast2Sum" % i)
        # smallest |log z| over the bucket (for e = 0), against the largest |r|
        lz = min(abs(log(zmin)), abs(log(zmax)))
        if zmin < 1 < zmax:
            fail("bucket %d straddles 1 but has invc != 1" % i)
        max_ratio = max(max_ratio, rmax / lz)
        min_log = min(min_log, lz)
    log_rows.append((invc, logc_hi, logc_lo))

# The quick logarithm's second Fast2Sum, (t1 + r) + s2: outside the bucket of 1 |t1 + r| is
# about |log z|, far above |s2| = ra²/2.
if not min_log > 2 * max_ra ** 2:
    fail("|log z| outside the bucket of 1 is not far above ra^2/2")

# The Taylor series of log1p after r^9: |r|^10/10/(1 − |r|) relative to |r|·...
if not max_r < ldexp(1, -8):
    fail("max |r| too large")

C3H = round_to_multiple(mpf(1) / 3, ldexp(1, -15))   # 1/3 to 14 bits (0x1.554p-2)
if significant_bits(C3H) > 14:
    fail("C3H has more than 14 bits")
C3L = to_double(mpf(1) / 3 - C3H)

# ---- exponential: 2^(j/256) for j = 0 … 255 ----
EXP_BITS = 8
EXP_N = 1 << EXP_BITS
exp_rows = []
for j in range(EXP_N):
    v = mp.power(2, mpf(j) / EXP_N)
    hi = to_double(v)
    lo = to_double(v - hi)
    # Veltkamp's split of hi, in double arithmetic as the routine would compute it (Python's
    # floats are IEEE doubles): two halves of at most 26 bits each.
    h = float(hi)
    c = 134217729.0 * h
    hh = c - (c - h)
    hl = h - hh
    if mpf(hh) + mpf(hl) != hi or significant_bits(mpf(hh)) > 26 or significant_bits(mpf(hl)) > 26:
        fail("split of 2^(%d/256)" % j)
    exp_rows.append((hi, lo, mpf(hh), mpf(hl)))
INV_LN2_N = to_double(EXP_N / LN2)
C1 = round_to_multiple(LN2 / EXP_N, ldexp(1, -42))   # 34 bits: kd·C1 exact for |kd| < 2^19
if significant_bits(C1) > 34:
    fail("C1 has more than 34 bits")
C2 = to_double(LN2 / EXP_N - C1)

# ---- ln 2 to 1024 bits for the accurate path, 32 limbs of 32 bits after the point ----
LN2_LIMBS = 32
# At 1100 bits: the 400 of the rest would leave every limb below 2^-400 zero.
with mp.workprec(1100):
    scaled = int(floor(ldexp(log(2), 32 * LN2_LIMBS)))
limbs = [(scaled >> (32 * k)) & 0xFFFFFFFF for k in range(LN2_LIMBS)]  # least significant first

out = []
w = out.append
w("// Constant tables of cellkits::Power (core/power/power.cpp).")
w("// Generated by scripts/power_tables.py with mpmath at 400 bits (ln 2's limbs at 1100); do not")
w("// edit:")
w("//   python3 scripts/power_tables.py > core/power/power_tables.h")
w("//   clang-format -i core/power/power_tables.h")
w("// Largest |r| = |z*invc - 1| over the logarithm buckets: %s (2^%.3f);" % (
    mp.nstr(max_r, 8), float(log(max_r, 2))))
w("// largest |r| / |log z| over the buckets without 1: %s;" % mp.nstr(max_ratio, 6))
w("// smallest |log z| over the buckets without 1: %s (2^%.3f);" % (
    mp.nstr(min_log, 8), float(log(min_log, 2))))
w("// largest |ra| = |zhi*invc - 1|: below 2^%.3f." % float(log(max_ra, 2)))
w("#ifndef CELLKITS_CORE_POWER_TABLES_H")
w("#define CELLKITS_CORE_POWER_TABLES_H")
w("")
w("#include <cstdint>")
w("")
w("namespace cellkits {")
w("namespace power_tables {")
w("")
w("// log x = e*ln2 - log(invc) + log1p(z*invc - 1) for the bucket of z in [OFF, 2*OFF).")
w("constexpr int LOG_BITS = %d;" % LOG_BITS)
w("constexpr std::uint64_t LOG_OFFSET = 0x%016XULL;" % OFF)
w("constexpr double LN2_HI = %s;  // ln 2 to a multiple of 2^-42" % c_double(LN2_HI))
w("constexpr double LN2_LO = %s;  // ln 2 - LN2_HI, rounded" % c_double(LN2_LO))
w("constexpr double C3_HI = %s;  // 1/3 to 14 bits" % c_double(C3H))
w("constexpr double C3_LO = %s;  // 1/3 - C3_HI, rounded" % c_double(C3L))
w("")
w("struct Log_Entry {")
w("    double invc;     // at most %d significant bits" % INVC_BITS)
w("    double logc_hi;  // -log(invc) to a multiple of 2^-42")
w("    double logc_lo;  // -log(invc) - logc_hi, rounded")
w("};")
w("")
w("constexpr Log_Entry LOG_TABLE[%d] = {" % LOG_N)
for invc, hi, lo in log_rows:
    w("    {%s, %s, %s}," % (c_double(invc), c_double(hi), c_double(lo)))
w("};")
w("")
w("// exp t = 2^K * 2^(j/256) * exp(r), t = (256*K + j)*ln2/256 + r.")
w("constexpr int EXP_BITS = %d;" % EXP_BITS)
w("constexpr double INV_LN2_N = %s;  // 256/ln 2, rounded" % c_double(INV_LN2_N))
w("constexpr double LN2_N_HI = %s;   // ln2/256 to a multiple of 2^-42" % c_double(C1))
w("constexpr double LN2_N_LO = %s;   // ln2/256 - LN2_N_HI, rounded" % c_double(C2))
w("")
w("struct Exp_Entry {")
w("    double hi;     // 2^(j/256) rounded")
w("    double lo;     // 2^(j/256) - hi, rounded")
w("    double hi_hi;  // Veltkamp's split of hi: hi = hi_hi + hi_lo, 26 bits each")
w("    double hi_lo;")
w("};")
w("")
w("constexpr Exp_Entry EXP_TABLE[%d] = {" % EXP_N)
for hi, lo, hh, hl in exp_rows:
    w("    {%s, %s, %s, %s}," % (c_double(hi), c_double(lo), c_double(hh), c_double(hl)))
w("};")
w("")
w("// ln 2 = sum of LN2_LIMBS[k] * 2^(32*(k - %d)), truncated after 2^-%d." % (LN2_LIMBS, 32 * LN2_LIMBS))
w("constexpr int LN2_LIMB_COUNT = %d;" % LN2_LIMBS)
w("constexpr std::uint32_t LN2_LIMBS[%d] = {" % LN2_LIMBS)
for k in range(0, LN2_LIMBS, 4):
    w("    " + " ".join("0x%08XU," % v for v in limbs[k:k + 4]))
w("};")
w("")
w("}  // namespace power_tables")
w("}  // namespace cellkits")
w("")
w("#endif")
print("\n".join(out))
