// cellkits::Power against MPFR on random pairs over the ranges that matter (native only).
//
//   power_mpfr_test                    10^6 pairs (make check), with the GoogleTest checks
//   power_mpfr_test --count N          N pairs, the counts printed, no GoogleTest (make powercheck)
//
// The pairs are spread over six sets: finance (1 + i)^n with i up to 5 % and n up to 1,200;
// x in (0, 1000) with |y| up to 60; squares and cubes of −100 … 1,000; pairs whose result spans
// the whole range of doubles, subnormals and overflow included; random bits; and x close to 1
// with large y. Each run draws new pairs (the seed is printed, and --seed repeats a run).

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bits.h"
#include "mpfr_reference.h"
#include "power/power.h"
#include "power/power_paths.h"

namespace {

using ck_test::Bits_Of;

double Double_Of(std::uint64_t b) { return ck_test::From_Bits(b); }

using ck_test::Mpfr_Power;

bool Same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return Bits_Of(a) == Bits_Of(b);
}

using Random = std::mt19937_64;

double Uniform(Random& r, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(r);
}

constexpr int SETS = 6;
const char* const SET_NAMES[SETS] = {"finance (1+i)^n, i <= 5 %, n <= 1200",
                                     "x in (0, 1000), |y| <= 60",
                                     "squares and cubes of -100 ... 1000",
                                     "results over the whole range",
                                     "random bits",
                                     "x near 1, large y"};

// Pair number k of set s.
void Draw(int set, Random& r, double* x, double* y) {
    switch (set) {
        case 0:
            *x = 1.0 + Uniform(r, 0.0, 0.05);
            *y = static_cast<double>(r() % 1201);
            break;
        case 1:
            *x = Uniform(r, 0.0, 1000.0);
            *y = Uniform(r, -60.0, 60.0);
            break;
        case 2:
            // Temperatures as a macro passes them: some with few decimals, some full doubles.
            *x = (r() & 1) ? Uniform(r, -100.0, 1000.0)
                           : static_cast<double>(static_cast<int>(r() % 1100001) - 100000) / 1000.0;
            *y = (r() & 1) ? 3.0 : 2.0;
            break;
        case 3: {
            // x anywhere among the positive normals and subnormals, y so that |y·log x| ≤ 760:
            // results from beyond overflow down to below the smallest subnormal.
            const int e = static_cast<int>(r() % 2098) - 1074;
            *x = std::ldexp(1.0 + static_cast<double>(r() >> 12) * 0x1p-52, e);
            if (*x == 0.0) *x = 0x1p-1074;
            *y = Uniform(r, -760.0, 760.0) / std::max(1e-300, std::fabs(std::log(*x)));
            if (r() & 1) {
                // and negative bases with integer exponents
                *y = std::nearbyint(*y);
                *x = -*x;
            }
            break;
        }
        case 4:
            *x = Double_Of(r());
            *y = Double_Of(r());
            break;
        default: {
            const double d =
                std::ldexp(static_cast<double>(r() >> 11), -static_cast<int>(r() % 60) - 53);
            *x = (r() & 1) ? 1.0 + d : 1.0 - d;
            *y = Uniform(r, -745.0, 709.0) / std::max(1e-300, std::fabs(std::log1p(*x - 1.0)));
            break;
        }
    }
}

struct Tally {
    long calls[SETS] = {};
    long wrong[SETS] = {};
    long accurate[SETS] = {};  // calls the fast path did not settle
    std::string first_wrong;
};

// count pairs, spread evenly over the sets and over the threads.
Tally Compare(long count, std::uint64_t seed) {
    Tally total;
    std::mutex lock;
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            Random random(seed + 0x9E3779B97F4A7C15ULL * (t + 1));
            Tally mine;
            for (long k = t; k < count; k += threads) {
                const int set = static_cast<int>(k % SETS);
                double x, y;
                Draw(set, random, &x, &y);
                const double got = cellkits::Power(x, y);
                const double expected = Mpfr_Power(x, y);
                double fast;
                ++mine.calls[set];
                if (!cellkits::power_detail::Power_Square_Or_Cube(x, y, &fast) &&
                    !cellkits::power_detail::Power_Fast_Path(x, y, &fast)) {
                    ++mine.accurate[set];
                }
                if (!Same(got, expected)) {
                    if (mine.wrong[set] == 0 && mine.first_wrong.empty()) {
                        char text[200];
                        std::snprintf(text, sizeof text, "Power(%a, %a) = %a, MPFR %a", x, y, got,
                                      expected);
                        mine.first_wrong = text;
                    }
                    ++mine.wrong[set];
                }
            }
            std::lock_guard<std::mutex> guard(lock);
            for (int s = 0; s < SETS; ++s) {
                total.calls[s] += mine.calls[s];
                total.wrong[s] += mine.wrong[s];
                total.accurate[s] += mine.accurate[s];
            }
            if (total.first_wrong.empty()) total.first_wrong = mine.first_wrong;
            // MPFR keeps constants per thread; they go with the thread, not with the program.
            mpfr_free_cache();
        });
    }
    for (auto& thread : pool) thread.join();
    return total;
}

long Total_Wrong(const Tally& t) {
    long n = 0;
    for (int s = 0; s < SETS; ++s) n += t.wrong[s];
    return n;
}

void Print(const Tally& t, std::uint64_t seed) {
    long calls = 0, wrong = 0, accurate = 0;
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    for (int s = 0; s < SETS; ++s) {
        std::printf("  %-40s %11ld pairs %6ld misrounded, %8.5f %% by the accurate path\n",
                    SET_NAMES[s], t.calls[s], t.wrong[s],
                    t.calls[s] ? 100.0 * static_cast<double>(t.accurate[s]) /
                                     static_cast<double>(t.calls[s])
                               : 0.0);
        calls += t.calls[s];
        wrong += t.wrong[s];
        accurate += t.accurate[s];
    }
    std::printf("%ld pairs, %ld misrounded, %.5f %% by the accurate path\n", calls, wrong,
                calls ? 100.0 * static_cast<double>(accurate) / static_cast<double>(calls) : 0.0);
    if (!t.first_wrong.empty()) std::printf("first misrounded: %s\n", t.first_wrong.c_str());
}

std::uint64_t Fresh_Seed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::uint64_t seed_option = 0;

// |approximation − x^y| ≤ bound·|hi|, in units of the bound: the largest ratio seen.
double Largest_Error_Ratio(cellkits::power_detail::Power_Phase phase, long count, Random& random,
                           double* worst_x, double* worst_y) {
    double largest = 0.0;
    mpfr_t a, b, v, w;
    mpfr_inits2(400, a, b, v, w, static_cast<mpfr_ptr>(nullptr));
    for (long k = 0; k < count; ++k) {
        double x, y, hi, lo, bound;
        int scale;
        Draw(static_cast<int>(k % SETS), random, &x, &y);
        if (!cellkits::power_detail::Power_Fast_Approximation(x, y, phase, &hi, &lo, &scale,
                                                              &bound)) {
            continue;
        }
        mpfr_set_d(a, std::fabs(x), MPFR_RNDN);
        mpfr_set_d(b, y, MPFR_RNDN);
        mpfr_pow(v, a, b, MPFR_RNDN);
        mpfr_mul_2si(v, v, -scale, MPFR_RNDN);
        mpfr_set_d(w, hi, MPFR_RNDN);
        mpfr_add_d(w, w, lo, MPFR_RNDN);
        mpfr_sub(w, w, v, MPFR_RNDN);
        mpfr_div_d(w, w, hi, MPFR_RNDN);
        const double ratio = std::fabs(mpfr_get_d(w, MPFR_RNDN)) / bound;
        if (ratio > largest) {
            largest = ratio;
            *worst_x = x;
            *worst_y = y;
        }
    }
    mpfr_clears(a, b, v, w, static_cast<mpfr_ptr>(nullptr));
    return largest;
}

}  // namespace

TEST(PowerMpfr, MillionRandomPairsCorrectlyRounded) {
    const std::uint64_t seed = seed_option ? seed_option : Fresh_Seed();
    const Tally t = Compare(1000000, seed);
    Print(t, seed);
    EXPECT_EQ(Total_Wrong(t), 0) << t.first_wrong;
    // The fast path settles nearly every call of the ranges the libraries use.
    for (int s = 0; s < 3; ++s) EXPECT_LT(t.accurate[s], t.calls[s] / 1000) << SET_NAMES[s];
}

TEST(PowerMpfr, FastPathStaysWithinItsErrorBounds) {
    Random random(seed_option ? seed_option : Fresh_Seed());
    using cellkits::power_detail::Power_Phase;
    const Power_Phase phases[2] = {Power_Phase::QUICK, Power_Phase::DOUBLE_DOUBLE};
    const char* const names[2] = {"quick", "double-double"};
    for (int p = 0; p < 2; ++p) {
        double x = 0.0, y = 0.0;
        const double ratio = Largest_Error_Ratio(phases[p], 200000, random, &x, &y);
        std::printf(
            "largest error of the fast path's %s exponential: %.3f of its bound, at %a ^ %a\n",
            names[p], ratio, x, y);
        EXPECT_LT(ratio, 1.0) << names[p];
    }
}

TEST(PowerMpfr, AccuratePathSettlesInBothPhases) {
    // The accurate path alone, on pairs of every set, in phase 3 (224 bits) and, for every tenth
    // pair, phase 4 (736 bits).
    Random random(seed_option ? seed_option : Fresh_Seed());
    int checked = 0;
    for (long k = 0; checked < 3000; ++k) {
        double x, y;
        Draw(static_cast<int>(k % SETS), random, &x, &y);
        x = std::fabs(x);
        if (!(x > 0.0) || std::isinf(x) || x == 1.0 || std::isnan(y) || std::isinf(y) || y == 0.0 ||
            std::fabs(y) >= 0x1p64) {
            continue;
        }
        const double expected = Mpfr_Power(x, y);
        const double t = y * std::log(x);
        if (!(std::fabs(t) < 700.0) || std::fabs(t) < 1e-10) continue;
        using cellkits::power_detail::Power_Phase;
        for (int phase = 3; phase <= (checked % 10 == 0 ? 4 : 3); ++phase) {
            bool settled = false;
            const double got = cellkits::power_detail::Power_Accurate_Path(
                x, y, static_cast<Power_Phase>(phase), &settled);
            EXPECT_TRUE(settled) << x << " " << y;
            ASSERT_TRUE(Same(got, expected)) << "phase " << phase << ": " << std::hexfloat << x
                                             << " ^ " << y << " = " << got << ", MPFR " << expected;
        }
        ++checked;
    }
}

int main(int argc, char** argv) {
    long count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) count = std::atol(argv[++i]);
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed_option = std::strtoull(argv[++i], nullptr, 10);
        }
    }
    if (count > 0) {
        // make powercheck: the counts alone.
        const std::uint64_t seed = seed_option ? seed_option : Fresh_Seed();
        const auto start = std::chrono::steady_clock::now();
        const Tally t = Compare(count, seed);
        Print(t, seed);
        std::printf(
            "misrounded: %ld of %ld (%.0f s)\n", Total_Wrong(t), count,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return Total_Wrong(t) == 0 ? 0 : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
