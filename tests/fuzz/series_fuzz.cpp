// Fuzz target of the series exports: the sum and the mean of seqstatkit and rangestatkit,
// stagedsumkit's one-call form and mixsumkit's integer-plus-real form.
//
// The input chooses the export, the count (refused ones, each side of the vector widths and of
// the staged routine's 100-element buffers, many buffers), how the output overlaps the inputs,
// and every value. Each call is checked against the definitions written out here: c[i] =
// a[i] + b[i]; the mean is the running sum in increasing index order divided by n; fewer than
// one element leaves every array as it was and has a quiet NaN for a mean.

#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz_support.h"
#include "library.h"
#include "mixsumkit/mixsumkit.h"
#include "rangestatkit/rangestatkit.h"
#include "seqstatkit/seqstatkit.h"
#include "stagedsumkit/stagedsumkit.h"

namespace {

using ck_fuzz::Bits_Of;
using ck_fuzz::Cells;
using ck_fuzz::Input;
using ck_fuzz::LOWEST_COUNT;
using ck_fuzz::Require;
using ck_fuzz::Same_Cells;
using ck_fuzz::Same_Value;

using Sum_Routine = decltype(&::Calculate_Vector_Sum);
using Mean_Routine = decltype(&::Calculate_Vector_Average);
using Staged_Routine = decltype(&::C_Vector_Main);
using Mixed_Routine = decltype(&::Calculations_with_Columns);

const char* const EXPORTS[] = {"Calculate_Vector_Sum", "Compute_ADD_Column",
                               "C_Vector_Main",        "Calculate_Vector_Average",
                               "Compute_AVG_Column",   "Calculations_with_Columns"};

// Refused counts, each side of the vector widths and of the staged routine's 100-element
// buffers, a few buffers' worth; and many buffers' worth.
const std::int32_t COUNTS[] = {
    LOWEST_COUNT, -100000, -101, -100, -1, 0,  1,  2,  3,  4,   5,   7,   8,   9,   15,
    16,           17,      31,   33,   63, 64, 65, 98, 99, 100, 101, 102, 199, 200, 201};
const std::int32_t LARGE_COUNTS[] = {1000, 4099, 65537, 262147};

const std::int32_t INTEGERS[] = {std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::min() + 1,
                                 -16777217,
                                 -1,
                                 0,
                                 1,
                                 16777217,
                                 std::numeric_limits<std::int32_t>::max() - 1,
                                 std::numeric_limits<std::int32_t>::max()};

// How the output series of a sum lies: its own storage, the storage of a, of b, or a, b and c
// all one series.
enum Overlap { DISTINCT, C_IS_A, C_IS_B, ALL_ONE };

// The mean as defined: s = 0.0, s = s + x[i] in increasing order, s / n.
double Mean_In_Order(const std::vector<double>& x) {
    double s = 0.0;
    for (double e : x) s = s + e;
    return s / static_cast<double>(x.size());
}

void Fill(Cells<double>& cells, Input& in, std::uint8_t fill) {
    for (std::ptrdiff_t i = 0; i < cells.size(); ++i) cells[i] = in.Value_Of(fill);
}

// The series a sum reads and writes, laid out as the overlap says.
struct Sum_Arrays {
    Sum_Arrays(std::int32_t n, Input& in) : a(n), b(n), c(n), overlap(Overlap(in.Byte() % 4)) {
        const std::uint8_t fill = in.Fill();
        Fill(a, in, fill);
        Fill(b, in, fill);
        Fill(c, in, fill);
    }
    double* A() { return a.data(); }
    double* B() { return overlap == ALL_ONE ? a.data() : b.data(); }
    double* C() {
        switch (overlap) {
            case C_IS_A:
            case ALL_ONE:
                return a.data();
            case C_IS_B:
                return b.data();
            case DISTINCT:
                break;
        }
        return c.data();
    }
    // a[i] + b[i] as the caller supplied them, before anything is written.
    std::vector<double> Sums() {
        std::vector<double> s;
        for (std::ptrdiff_t i = 0; i < a.size(); ++i) s.push_back(A()[i] + B()[i]);
        return s;
    }
    // Every cell not written by a sum is what it was, and no guard cell was touched.
    void Require_Only_C_Written(const std::vector<double> (&before)[3]) {
        Require(a.Guards_Intact() && b.Guards_Intact() && c.Guards_Intact(),
                "a guard cell around a series was written");
        const double* out = C();
        Require(out == a.data() || Same_Cells(a.All(), before[0]), "input a was changed");
        Require(out == b.data() || Same_Cells(b.All(), before[1]), "input b was changed");
        Require(out == c.data() || Same_Cells(c.All(), before[2]),
                "an unused output series was changed");
    }

    Cells<double> a, b, c;
    const Overlap overlap;
};

void Fuzz_Sum(Sum_Routine sum, const char* name, Input& in) {
    const std::int32_t n = in.Count(COUNTS, LARGE_COUNTS);
    Sum_Arrays s(n, in);
    ck_fuzz::Describe("%s, n = %d, overlap %d", name, n, s.overlap);
    const std::vector<double> expected = s.Sums();
    const std::vector<double> before[3] = {s.a.All(), s.b.All(), s.c.All()};

    ck_fuzz::Call_Twice(
        [&] {
            sum(s.A(), s.B(), s.C(), n);
            return 0.0;
        },
        s.a, s.b, s.c);

    s.Require_Only_C_Written(before);
    for (std::ptrdiff_t i = 0; i < s.a.size(); ++i)
        Require(Same_Value(s.C()[i], expected[static_cast<std::size_t>(i)]),
                "c[i] is not a[i] + b[i]");
    if (n < 1)
        Require(Same_Cells(s.a.All(), before[0]) && Same_Cells(s.b.All(), before[1]) &&
                    Same_Cells(s.c.All(), before[2]),
                "a sum of fewer than one element changed a series");
}

void Fuzz_Staged(Staged_Routine staged, Input& in) {
    const std::int32_t n = in.Count(COUNTS, LARGE_COUNTS);
    Sum_Arrays s(n, in);
    ck_fuzz::Describe("C_Vector_Main, n = %d, overlap %d", n, s.overlap);
    const std::vector<double> expected = s.Sums();
    const std::vector<double> before[3] = {s.a.All(), s.b.All(), s.c.All()};

    const double mean =
        ck_fuzz::Call_Twice([&] { return staged(s.A(), s.B(), s.C(), n); }, s.a, s.b, s.c);

    s.Require_Only_C_Written(before);
    for (std::ptrdiff_t i = 0; i < s.a.size(); ++i)
        Require(Same_Value(s.C()[i], expected[static_cast<std::size_t>(i)]),
                "c[i] is not a[i] + b[i]");
    if (n >= 1) {
        Require(Same_Value(mean, Mean_In_Order(expected)), "the mean is not the in-order mean");
    } else {
        Require(ck_test::Is_Quiet_Nan(mean), "the mean of no elements is not a quiet NaN");
        Require(Same_Cells(s.a.All(), before[0]) && Same_Cells(s.b.All(), before[1]) &&
                    Same_Cells(s.c.All(), before[2]),
                "a call with fewer than one element changed a series");
        Cells<double> none(0);
        none.Guard();
        Require(Bits_Of(mean) == Bits_Of(staged(none.data(), none.data(), none.data(), 0)),
                "counts below 1 give different NaNs");
    }
}

void Fuzz_Mean(Mean_Routine mean_of, const char* name, Input& in) {
    const std::int32_t n = in.Count(COUNTS, LARGE_COUNTS);
    Cells<double> x(n);
    Fill(x, in, in.Fill());
    ck_fuzz::Describe("%s, n = %d", name, n);
    const std::vector<double> before = x.All();

    const double mean = ck_fuzz::Call_Twice([&] { return mean_of(x.data(), n); }, x);

    Require(Same_Cells(x.All(), before), "the mean changed its series");
    if (n >= 1) {
        std::vector<double> values;
        for (std::ptrdiff_t i = 0; i < x.size(); ++i) values.push_back(x[i]);
        Require(Same_Value(mean, Mean_In_Order(values)), "the mean is not the in-order mean");
    } else {
        Require(ck_test::Is_Quiet_Nan(mean), "the mean of no elements is not a quiet NaN");
        Cells<double> none(0);
        none.Guard();
        Require(Bits_Of(mean) == Bits_Of(mean_of(none.data(), 0)),
                "counts below 1 give different NaNs");
    }
}

void Fuzz_Mixed(Mixed_Routine mixed, Input& in) {
    const std::int32_t n = in.Count(COUNTS, LARGE_COUNTS);
    const std::uint8_t fill = in.Fill();
    Cells<std::int32_t> k(n);
    Cells<double> x(n), c(n), mean(1);
    for (std::ptrdiff_t i = 0; i < k.size(); ++i)
        k[i] = in.Byte() < 128 ? in.Pick(INTEGERS)
                               : static_cast<std::int32_t>(static_cast<std::uint32_t>(in.Bits(4)));
    Fill(x, in, fill);
    Fill(c, in, fill);
    mean[0] = in.Value();
    ck_fuzz::Describe("Calculations_with_Columns, n = %d", n);
    std::vector<double> expected;
    for (std::ptrdiff_t i = 0; i < k.size(); ++i)
        expected.push_back(static_cast<double>(k[i]) + x[i]);
    const std::vector<std::int32_t> k_before = k.All();
    const std::vector<double> x_before = x.All();
    const std::vector<double> c_before = c.All();

    ck_fuzz::Call_Twice(
        [&] {
            mixed(k.data(), x.data(), n, c.data(), mean.data());
            return 0.0;
        },
        k, x, c, mean);

    Require(Same_Cells(k.All(), k_before) && Same_Cells(x.All(), x_before),
            "an input series was changed");
    Require(c.Guards_Intact() && mean.Guards_Intact(), "a guard cell of an output was written");
    for (std::ptrdiff_t i = 0; i < c.size(); ++i)
        Require(Same_Value(c[i], expected[static_cast<std::size_t>(i)]), "c[i] is not k[i] + x[i]");
    if (n >= 1) {
        Require(Same_Value(mean[0], Mean_In_Order(expected)), "*mean is not the in-order mean");
    } else {
        Require(Same_Cells(c.All(), c_before), "c was written for fewer than one element");
        Require(ck_test::Is_Quiet_Nan(mean[0]), "*mean of no elements is not a quiet NaN");
    }
}

struct Routines {
    Sum_Routine vector_sum = ck_test::Export<Sum_Routine>("seqstatkit", "Calculate_Vector_Sum");
    Sum_Routine add_column = ck_test::Export<Sum_Routine>("rangestatkit", "Compute_ADD_Column");
    Staged_Routine staged = ck_test::Export<Staged_Routine>("stagedsumkit", "C_Vector_Main");
    Mean_Routine vector_average =
        ck_test::Export<Mean_Routine>("seqstatkit", "Calculate_Vector_Average");
    Mean_Routine avg_column = ck_test::Export<Mean_Routine>("rangestatkit", "Compute_AVG_Column");
    Mixed_Routine mixed = ck_test::Export<Mixed_Routine>("mixsumkit", "Calculations_with_Columns");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Routines routines;
    static ck_fuzz::Tally tally(EXPORTS);
    Input in(data, size);
    const std::size_t which = in.Byte() % (sizeof EXPORTS / sizeof EXPORTS[0]);
    tally.Count(which);
    switch (which) {
        case 0:
            Fuzz_Sum(routines.vector_sum, EXPORTS[0], in);
            break;
        case 1:
            Fuzz_Sum(routines.add_column, EXPORTS[1], in);
            break;
        case 2:
            Fuzz_Staged(routines.staged, in);
            break;
        case 3:
            Fuzz_Mean(routines.vector_average, EXPORTS[3], in);
            break;
        case 4:
            Fuzz_Mean(routines.avg_column, EXPORTS[4], in);
            break;
        default:
            Fuzz_Mixed(routines.mixed, in);
            break;
    }
    return 0;
}
