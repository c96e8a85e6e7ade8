// Fuzz target of gridstatkit's table statistics, Compute_ADD_Column_Matrix and
// Compute_AVG_Column_Matrix.
//
// The input chooses the export, the number of rows R and of columns C (none, a few, each side of
// the work matrix's 100, far beyond it) and every value. Each call is checked against the
// definitions written out here: the total of a row is s = 0.0, s = s + M(i, j) for j = 0 … C − 2
// in increasing order, written into column C − 1, every other cell left as it was; the mean of a
// column is the same in-order sum down the column divided by R, a quiet NaN when there are no
// rows; the means never change the table; no columns, or no rows for the totals, change nothing.

#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz_support.h"
#include "gridstatkit/gridstatkit.h"
#include "library.h"

namespace {

using ck_fuzz::Bits_Of;
using ck_fuzz::Cells;
using ck_fuzz::Input;
using ck_fuzz::LOWEST_COUNT;
using ck_fuzz::Require;
using ck_fuzz::Same_Bits;
using ck_fuzz::Same_Cells;
using ck_fuzz::Same_Value;
using ck_fuzz::Sheet;

using Add_Routine = decltype(&::Compute_ADD_Column_Matrix);
using Avg_Routine = decltype(&::Compute_AVG_Column_Matrix);

const char* const EXPORTS[] = {"Compute_ADD_Column_Matrix", "Compute_AVG_Column_Matrix"};

// No rows or columns, a few, and each side of the work matrix's 100; and far beyond it.
const std::int32_t SIDES[] = {LOWEST_COUNT, -1, 0,  1,  2,  3,   4,   7,  8, 9,
                              16,           17, 31, 98, 99, 100, 101, 102};
const std::int32_t LARGE_SIDES[] = {150, 257, 1000};

// The most cells a call is given: a larger table is the caller's promise of storage this
// program would have to allocate.
constexpr std::ptrdiff_t MOST_CELLS = std::ptrdiff_t{1} << 20;

// A table of the shape the input chooses, every used cell filled.
struct Table {
    explicit Table(Input& in)
        : R(in.Count(SIDES, LARGE_SIDES)),
          C(Fitting_Columns(R, in.Count(SIDES, LARGE_SIDES))),
          m(R, C) {
        const std::uint8_t fill = in.Fill();
        for (std::int32_t j = 0; j < C; ++j)
            for (std::int32_t i = 0; i < R; ++i) m.At(i, j) = in.Value_Of(fill);
    }
    static std::int32_t Fitting_Columns(std::int32_t R, std::int32_t C) {
        if (R >= 0 && C > 0 && (std::ptrdiff_t{R} + 1) * C > MOST_CELLS)
            return static_cast<std::int32_t>(MOST_CELLS / (std::ptrdiff_t{R} + 1));
        return C;
    }
    const std::int32_t R;
    const std::int32_t C;
    Sheet m;
};

void Fuzz_Totals(Add_Routine add, Input& in) {
    Table t(in);
    const std::int32_t R = t.R;
    const std::int32_t C = t.C;
    ck_fuzz::Describe("Compute_ADD_Column_Matrix, R = %d, C = %d", R, C);
    const std::vector<double> before = t.m.All();
    std::vector<double> totals;
    for (std::int32_t i = 0; i < R && C >= 1; ++i) {
        double s = 0.0;
        for (std::int32_t j = 0; j < C - 1; ++j) s = s + t.m.At(i, j);
        totals.push_back(s);
    }
    Sheet original(R, C);
    original.Restore(before);

    ck_fuzz::Call_Twice(
        [&] {
            add(t.m.data(), R, C);
            return 0.0;
        },
        t.m);

    Require(t.m.Guards_Intact(), "a guard cell or the spare cell of a column was written");
    if (R < 1 || C < 1) {
        Require(Same_Cells(t.m.All(), before), "a table without rows or columns was changed");
        return;
    }
    for (std::int32_t i = 0; i < R; ++i) {
        Require(Same_Value(t.m.At(i, C - 1), totals[static_cast<std::size_t>(i)]),
                "the last column is not the in-order row total");
        for (std::int32_t j = 0; j < C - 1; ++j)
            Require(Same_Bits(t.m.At(i, j), original.At(i, j)),
                    "a column before the total was changed");
    }
}

void Fuzz_Means(Avg_Routine avg, Input& in) {
    Table t(in);
    const std::int32_t R = t.R;
    const std::int32_t C = t.C;
    Cells<double> means(C);
    for (std::ptrdiff_t j = 0; j < means.size(); ++j) means[j] = in.Value();
    ck_fuzz::Describe("Compute_AVG_Column_Matrix, R = %d, C = %d", R, C);
    const std::vector<double> table_before = t.m.All();
    const std::vector<double> means_before = means.All();
    std::vector<double> expected;
    for (std::int32_t j = 0; j < C && R >= 1; ++j) {
        double s = 0.0;
        for (std::int32_t i = 0; i < R; ++i) s = s + t.m.At(i, j);
        expected.push_back(s / static_cast<double>(R));
    }

    ck_fuzz::Call_Twice(
        [&] {
            avg(t.m.data(), R, C, means.data());
            return 0.0;
        },
        t.m, means);

    Require(Same_Cells(t.m.All(), table_before), "the means changed the table");
    Require(means.Guards_Intact(), "a guard cell around the means was written");
    if (C < 1) {
        Require(Same_Cells(means.All(), means_before), "means were written for no columns");
        return;
    }
    for (std::int32_t j = 0; j < C; ++j) {
        if (R >= 1) {
            Require(Same_Value(means[j], expected[static_cast<std::size_t>(j)]),
                    "a mean is not the in-order column sum divided by R");
        } else {
            Require(ck_test::Is_Quiet_Nan(means[j]), "the mean of no rows is not a quiet NaN");
            Require(Bits_Of(means[j]) == Bits_Of(means[0]), "counts below 1 give different NaNs");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Add_Routine add =
        ck_test::Export<Add_Routine>("gridstatkit", "Compute_ADD_Column_Matrix");
    static const Avg_Routine avg =
        ck_test::Export<Avg_Routine>("gridstatkit", "Compute_AVG_Column_Matrix");
    static ck_fuzz::Tally tally(EXPORTS);
    Input in(data, size);
    const std::size_t which = in.Byte() % 2;
    tally.Count(which);
    if (which == 0) {
        Fuzz_Totals(add, in);
    } else {
        Fuzz_Means(avg, in);
    }
    return 0;
}
