// Writes tests/core/power_cases.inc, the hex table of power cases that power_test runs on every
// target: special values, exact results and midpoints, subnormal and overflow boundaries, and
// hard cases (exact powers very close to a halfway point between two doubles), every expected
// result from MPFR. Native only; not a test:
//
//   build/native/bin/power_case_search > tests/core/power_cases.inc
//
// The hard cases come from two searches: squares x² whose low bits are chosen by solving a
// congruence (x² then lies within a few 2^-51 ulp of a midpoint), and random pairs over the
// ranges the libraries use, kept when the fast path cannot round them and ranked by their
// distance to the nearest midpoint computed with MPFR at 320 bits.

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bits.h"
#include "mpfr_reference.h"
#include "power/power.h"
#include "power/power_paths.h"

namespace {

using ck_test::Bits_Of;

double Double_Of(std::uint64_t b) { return ck_test::From_Bits(b); }

constexpr std::uint64_t QUIET_NAN = 0x7FF8000000000000ULL;
constexpr std::uint64_t SIGNALLING_NAN = 0x7FF4000000000000ULL;

bool Is_Signalling(double x) { return std::isnan(x) && (Bits_Of(x) & (1ULL << 51)) == 0; }

// The correctly rounded double x^y by MPFR, subnormals rounded once; NaN as QUIET_NAN. An
// argument that is a signalling NaN gives a quiet NaN.
double Reference(double x, double y) {
    if (Is_Signalling(x) || Is_Signalling(y)) return Double_Of(QUIET_NAN);
    const double d = ck_test::Mpfr_Power(x, y);
    return std::isnan(d) ? Double_Of(QUIET_NAN) : d;
}

// Distance of the exact x^y (a normal result) to the nearest midpoint, in ulps: −log2 of it.
double Hardness(double x, double y) {
    mpfr_t a, b, v, f;
    mpfr_inits2(320, a, b, v, f, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    mpfr_pow(v, a, b, MPFR_RNDN);
    double h = 0.0;
    if (mpfr_number_p(v) && !mpfr_zero_p(v)) {
        mpfr_abs(v, v, MPFR_RNDN);
        // v / ulp, ulp = 2^(EXP(v) − 53) or 2^-1074 below 2^-1022, then its fraction
        // against 1/2.
        mpfr_mul_2si(v, v, std::min<long>(53 - mpfr_get_exp(v), 1074), MPFR_RNDN);
        mpfr_frac(f, v, MPFR_RNDN);
        mpfr_sub_d(f, f, 0.5, MPFR_RNDN);
        mpfr_abs(f, f, MPFR_RNDN);
        h = mpfr_zero_p(f) ? 1000.0 : -std::log2(mpfr_get_d(f, MPFR_RNDN));
    }
    mpfr_clears(a, b, v, f, static_cast<mpfr_ptr>(nullptr));
    return h;
}

struct Case {
    double x, y;
    std::string note;
};

void Print(const Case& c) {
    const double expected = Reference(c.x, c.y);
    std::printf("    {0x%016llXULL, 0x%016llXULL, 0x%016llXULL},  // %s\n",
                static_cast<unsigned long long>(Bits_Of(c.x)),
                static_cast<unsigned long long>(Bits_Of(c.y)),
                static_cast<unsigned long long>(Bits_Of(expected)), c.note.c_str());
}

std::string Hex(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Special values: every class of C99 Annex F pow, each base against each exponent.
void Special_Values(std::vector<Case>& out) {
    const double inf = INFINITY;
    const double qnan = Double_Of(QUIET_NAN), snan = Double_Of(SIGNALLING_NAN);
    const double bases[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            inf,
                            -inf,
                            qnan,
                            -qnan,
                            snan,
                            0.5,
                            -0.5,
                            2.0,
                            -2.0,
                            -3.0,
                            0x1p-1074,
                            -0x1p-1074,
                            0x1.fffffffffffffp+1023,
                            -0x1.fffffffffffffp+1023,
                            1.0 + 0x1p-52,
                            1.0 - 0x1p-53,
                            -1.5};
    const double exponents[] = {0.0,       -0.0,    1.0,          -1.0,         2.0,
                                -2.0,      3.0,     -3.0,         0.5,          -0.5,
                                1.5,       inf,     -inf,         qnan,         snan,
                                0x1p53,    -0x1p53, 0x1p53 + 2.0, 0x1p52 + 1.0, -(0x1p52 + 1.0),
                                1e300,     -1e300,  0x1p64,       1.0 / 3,      0x1p-1074,
                                -0x1p-1074};
    for (double x : bases) {
        for (double y : exponents) {
            out.push_back({x, y, "special: " + Hex(x) + " ^ " + Hex(y)});
        }
    }
}

// Exact results and exact midpoints (ties to even).
void Exact_Cases(std::vector<Case>& out) {
    const double exact[][2] = {
        {5.0, 3.0},     {10.0, 3.0},   {10.0, 22.0},      {-2.0, 3.0},      {-2.0, 4.0},
        {9.0, 0.5},     {4.0, 1.5},    {0.25, -0.5},      {16.0, 0.25},     {16.0, -0.75},
        {3.0, 33.0},    {5.0, 22.0},   {1.5, 2.0},        {1.25, 3.0},      {-1.25, 3.0},
        {0.1, 1.0},     {0.1, -1.0},   {1024.0, -2.0},    {2.0, 0.5},       {-8.0, 1.0 / 3},
        {37.5, 2.0},    {-12.25, 3.0}, {351.5, 3.0},      {0.5, 3.0},       {100.0, 2.0},
        {1000.0, 3.0},  {-100.0, 3.0}, {6.0, 2.0},        {0.1, 2.0},       {0.1, -2.0},
        {1.005, 240.0}, {1.01, 240.0}, {65536.0, 0.0625}, {0x1p-1074, 0.5}, {0x1p-1022, 0.5}};
    for (const auto& c : exact)
        out.push_back({c[0], c[1], "exact or famous: " + Hex(c[0]) + " ^ " + Hex(c[1])});
    // Midpoints: odd integers of exactly 54 bits as powers, and 2^-1075.
    const double midpoints[][2] = {{3.0, 34.0},
                                   {5.0, 23.0},
                                   {7.0, 19.0},
                                   {10.0, 23.0},
                                   {134217727.0, 2.0},
                                   {134217725.0, 2.0},
                                   {-134217727.0, 2.0},
                                   {262143.0, 3.0},
                                   {-262143.0, 3.0},
                                   {68719214593.0, 1.5},
                                   {2.0, -1075.0},
                                   {0.5, 1075.0},
                                   {0x1p-5, 215.0},
                                   {-0x1p-5, 215.0},
                                   {4.0, -537.5},
                                   {0x1p-1024, 1075.0 / 1024},
                                   {0x1.8p-214, 5.0},
                                   {-0x1.8p-214, 5.0},
                                   {0x1.4p-537, 2.0},
                                   {94906267.0, 2.0},
                                   {0x1.fffffffp+26, 2.0},
                                   {0x1.ffffffp+17, 3.0},
                                   {6.0, 34.0},
                                   {3.0, 34.5}};
    for (const auto& c : midpoints)
        out.push_back({c[0], c[1], "midpoint or near: " + Hex(c[0]) + " ^ " + Hex(c[1])});
    // s^5 of 54 bits as (s^4)^(5/4), and s^3 as (s^2)^(3/2), for a few odd s.
    int found = 0;
    for (std::uint64_t s = 1577; s < 1800 && found < 4; s += 2) {
        const std::uint64_t p = s * s * s * s * s;
        if (p >> 53 == 1) {
            out.push_back({static_cast<double>(s * s * s * s), 1.25,
                           "midpoint (s^4)^(5/4), s = " + std::to_string(s)});
            ++found;
        }
    }
    for (std::uint64_t s : {262143ULL, 262141ULL, 208811ULL}) {
        out.push_back({static_cast<double>(s * s), 1.5,
                       "midpoint or exact (s^2)^(3/2), s = " + std::to_string(s)});
    }
}

// Subnormal, underflow and overflow boundaries.
void Boundaries(std::vector<Case>& out) {
    const double twos[] = {-1076.0,          -1075.5,           -1075.0 - 0x1p-40,
                           -1075.0,          -1075.0 + 0x1p-40, -1074.5,
                           -1074.0,          -1073.5,           -1073.0,
                           -1060.25,         -1023.0,           -1022.5,
                           -1022.0,          -1021.99999,       1023.0,
                           1023.5,           1023.99999999,     1024.0,
                           1024.0 - 0x1p-43, -1022.0 - 0x1p-44};
    for (double y : twos) out.push_back({2.0, y, "boundary: 2 ^ " + Hex(y)});
    for (double y : {-1.0, 1.0, 0.5, 1.0000000000000002, 0.9999999999999999, 2.0}) {
        out.push_back({0x1.fffffffffffffp+1023, y, "boundary: max ^ " + Hex(y)});
        out.push_back({0x1p-1074, y, "boundary: min subnormal ^ " + Hex(y)});
        out.push_back({0x1p-1022, y, "boundary: min normal ^ " + Hex(y)});
        out.push_back({0x1.fffffffffffffp-1023, y, "boundary: max subnormal ^ " + Hex(y)});
    }
    for (double y : {308.0, 308.25, 308.2547155599167, 309.0, -307.0, -308.0, -323.0, -323.3,
                     -323.306, -324.0}) {
        out.push_back({10.0, y, "boundary: 10 ^ " + Hex(y)});
    }
    for (double y : {0x1p62, 0x1p61 * 1.4, -0x1p61 * 1.4, 0x1p63, -0x1p63, 0x1.fffffffffffffp+63,
                     0x1p60 * 1.5}) {
        out.push_back({1.0 + 0x1p-52, y, "boundary: (1 + 2^-52) ^ " + Hex(y)});
        out.push_back({1.0 - 0x1p-53, y, "boundary: (1 - 2^-53) ^ " + Hex(y)});
    }
    // A negative base takes the special values' cutoff of huge exponents (|y| ≥ 2^64), which a
    // positive normal one never reaches: 2^62 is below it, and the result still normal.
    for (double y : {0x1p62, -0x1p62})
        out.push_back({-(1.0 - 0x1p-53), y, "boundary: -(1 - 2^-53) ^ " + Hex(y)});
    // y·log|x| = 709.76, just below the logarithm of the largest double (709.7827), for bases
    // within [0.7054, 1.4108): only theirs meets the exponential's overflow test below 709.79
    // (the other bases' reach it from 709.79 on). One negative, with an odd exponent.
    for (const auto& c : {std::pair{1.01, 71331.0}, std::pair{-0.99, -70621.0}})
        out.push_back({c.first, c.second, "boundary: " + Hex(c.first) + " ^ " + Hex(c.second)});
    // Subnormal results just below 2^-1022, which the exponential must round once, on the grid
    // of the subnormals: rounded to 53 bits first and then to that grid, these come out one off.
    // One negative base, with an odd exponent.
    for (const auto& c :
         {std::pair{2.0, -0x1.ff00000000003p+9}, std::pair{-0x1.00014p+0, -37140765.0}})
        out.push_back({c.first, c.second, "boundary: " + Hex(c.first) + " ^ " + Hex(c.second)});
    for (double y : {0x1p-60, 0x1p-55, 0x1p-54, 0x1p-53, -0x1p-54, 0x1p-40}) {
        out.push_back({2.0, y, "near 1: 2 ^ " + Hex(y)});
        out.push_back({0x1p-1074, y, "near 1: min subnormal ^ " + Hex(y)});
    }
    for (double y : {-0.5, -2.0, 3.0, 1.5}) {
        out.push_back({0x1.23456789abcdep-1060, y, "subnormal base ^ " + Hex(y)});
    }
}

// x² within a few 2^-51 ulp of a midpoint: X odd in [2^52, 2^53) with X² ≡ d (mod 2^b), d
// small and ≡ 1 (mod 8), b the number of bits below the rounding bit of X².
void Hard_Squares(std::vector<Case>& out, int count) {
    int found = 0;
    std::mt19937_64 random(2024);
    for (int attempt = 0; found < count && attempt < 100000; ++attempt) {
        // d ≡ 1 (mod 8): a few tiny (x² then lies 2^-50 ulp and closer to the midpoint), the
        // others up to 2^24 (2^-27 ulp and closer).
        const std::uint64_t d = attempt < 4 ? 1 + 8 * static_cast<std::uint64_t>(attempt)
                                            : 1 + 8 * (random() % (1 << 21));
        for (int b : {51, 52}) {
            // Square roots of d modulo 2^b by Hensel lifting from 1 modulo 8.
            std::vector<std::uint64_t> roots = {1, 3, 5, 7};
            std::vector<std::uint64_t> next;
            roots.erase(std::remove_if(roots.begin(), roots.end(),
                                       [&](std::uint64_t r) { return ((r * r - d) & 7) != 0; }),
                        roots.end());
            for (int k = 3; k < b; ++k) {
                next.clear();
                const std::uint64_t mod = 1ULL << (k + 1);
                for (std::uint64_t r : roots) {
                    for (const std::uint64_t c : {r, r + (std::uint64_t{1} << k)}) {
                        if (((c * c - d) & (mod - 1)) == 0) next.push_back(c & (mod - 1));
                    }
                }
                std::sort(next.begin(), next.end());
                next.erase(std::unique(next.begin(), next.end()), next.end());
                roots = next;
            }
            for (std::uint64_t r : roots) {
                for (std::uint64_t X = r; X < (1ULL << 53); X += 1ULL << b) {
                    if (X < (1ULL << 52) || (X & 1) == 0) continue;
                    const double x = std::ldexp(static_cast<double>(X), -52);
                    if (Hardness(x, 2.0) < 24.0 || found >= count) continue;
                    out.push_back({x, 2.0,
                                   "hard square, 2^-" +
                                       std::to_string(static_cast<int>(Hardness(x, 2.0))) +
                                       " ulp from a midpoint"});
                    ++found;
                }
            }
        }
    }
}

// Random pairs of one range that the fast path cannot round, the hardest first: among the
// normal results, or with tiny among those below 2^-1021 (rounded to multiples of 2^-1074).
template <class Draw>
void Hard_Random(std::vector<Case>& out, const char* range, Draw draw, long samples, int keep,
                 bool tiny = false) {
    struct Found {
        double x, y, h;
    };
    std::vector<Found> found;
    std::mutex lock;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::mt19937_64 random(0x5EED0000 + 977 * t + std::hash<std::string>{}(range) % 1000);
            std::vector<Found> mine;
            for (long k = t; k < samples; k += threads) {
                double x, y;
                draw(random, x, y);
                double r;
                if (cellkits::power_detail::Power_Fast_Path(x, y, &r)) continue;
                const double v = Reference(x, y);
                const bool wanted = tiny ? v != 0.0 && std::fabs(v) < 0x1p-1021
                                         : std::fabs(v) >= 0x1p-1022 && !std::isinf(v);
                if (!wanted) continue;
                mine.push_back({x, y, Hardness(x, y)});
            }
            std::lock_guard<std::mutex> guard(lock);
            found.insert(found.end(), mine.begin(), mine.end());
        });
    }
    for (auto& thread : pool) thread.join();
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.h != b.h ? a.h > b.h : Bits_Of(a.x) < Bits_Of(b.x);
    });
    for (std::size_t k = 0; k < static_cast<std::size_t>(keep) && k < found.size(); ++k) {
        char note[160];
        std::snprintf(note, sizeof note, "hard %s, 2^-%.1f ulp from a midpoint", range, found[k].h);
        out.push_back({found[k].x, found[k].y, note});
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::atol(argv[1]) : 40000000;
    std::vector<Case> cases;
    Special_Values(cases);
    Exact_Cases(cases);
    Boundaries(cases);
    Hard_Squares(cases, 60);
    using Random = std::mt19937_64;
    const auto uniform = [](Random& r, double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(r);
    };
    Hard_Random(
        cases, "finance (1+i)^n",
        [&](Random& r, double& x, double& y) {
            x = 1.0 + uniform(r, 0.0, 0.05);
            y = static_cast<double>(r() % 1201);
        },
        samples, 80);
    Hard_Random(
        cases, "x in (0, 1000), |y| <= 60",
        [&](Random& r, double& x, double& y) {
            x = uniform(r, 0.0, 1000.0);
            y = uniform(r, -60.0, 60.0);
        },
        samples, 80);
    Hard_Random(
        cases, "square or cube of -100 ... 1000",
        [&](Random& r, double& x, double& y) {
            x = uniform(r, -100.0, 1000.0);
            y = (r() & 1) ? 3.0 : 2.0;
        },
        samples, 60);
    Hard_Random(
        cases, "extreme range",
        [&](Random& r, double& x, double& y) {
            x = std::ldexp(1.0 + static_cast<double>(r() >> 12) * 0x1p-52,
                           static_cast<int>(r() % 2046) - 1022);
            y = uniform(r, -700.0, 700.0) / std::max(1e-300, std::fabs(std::log(x)));
        },
        samples, 60);
    Hard_Random(
        cases, "tiny result",
        [&](Random& r, double& x, double& y) {
            x = std::ldexp(1.0 + static_cast<double>(r() >> 12) * 0x1p-52,
                           static_cast<int>(r() % 2046) - 1022);
            // y·log x in [−745.2, −707.7]: x^y below 2^-1021, subnormal mostly.
            y = uniform(r, -745.2, -707.7) / std::log(x);
        },
        samples, 60, true);

    std::printf(
        "// Power cases: {x, y, x^y correctly rounded} as the bits of doubles. Generated by\n");
    std::printf("// tools/power_case_search.cpp with MPFR (%s); do not edit:\n",
                mpfr_get_version());
    std::printf("//   build/native/bin/power_case_search %ld > tests/core/power_cases.inc\n",
                samples);
    std::printf("// A NaN result stands for any quiet NaN.\n");
    for (const Case& c : cases) Print(c);
    return 0;
}
