// The prepared calls of every export: storage with guard cells, tables of number arguments, and
// the list itself.

#include "export_cases.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <random>
#include <tuple>
#include <type_traits>
#include <utility>

#include "arithkit/arithkit.h"
#include "bits.h"
#include "boundary_call.h"
#include "counted.h"
#include "echosolvekit/echosolvekit.h"
#include "enthalpykit/enthalpykit.h"
#include "gridstatkit/gridstatkit.h"
#include "library.h"
#include "matrix_support.h"
#include "mixsumkit/mixsumkit.h"
#include "rangestatkit/rangestatkit.h"
#include "seqstatkit/seqstatkit.h"
#include "series_support.h"
#include "sinkfundkit/sinkfundkit.h"
#include "solvekit/solvekit.h"
#include "stagedsumkit/stagedsumkit.h"

namespace ck_test {

namespace {

// Guard cells on either side of every array, holding a signalling-NaN pattern.
constexpr std::ptrdiff_t GUARD = 4;
// The exponent bits are all set and bit 51, the top of the significand, is clear, which makes the
// NaN signalling. Arithmetic sets that bit, so a guard that is loaded, computed with and stored
// again comes back as 0x7ffc... instead of 0x7ff4... and shows up in a comparison of bits.
constexpr std::uint64_t GUARD_BITS = 0x7ff4deadbeef0001ull;

// The caller's arrays of one call, each with GUARD cells on either side, and the contents they
// were prepared with.
class Storage {
public:
    // Three values become 11 cells: guards at 0 to 3, the values at 4 to 6, guards at 7 to 10. An
    // empty list still gets its 8 guards, so a routine given a count of 0 has a valid pointer with
    // guards on both sides. The returned index is the one D takes.
    std::size_t Add(const std::vector<double>& values) {
        Doubles cells(static_cast<std::int32_t>(values.size() + 2 * GUARD), From_Bits(GUARD_BITS));
        for (std::size_t k = 0; k < values.size(); ++k)
            cells[GUARD + std::ptrdiff_t(k)] = values[k];
        // The same cells go into both lists, so index k names an array and its untouched copy.
        // Reset depends on this pairing.
        prepared_.push_back(cells);
        doubles_.push_back(cells);
        return doubles_.size() - 1;
    }
    // Integer arrays are numbered apart from the doubles: the first of each kind is I(0) and D(0),
    // whatever the order they were added in.
    std::size_t Add_Integers(const std::vector<std::int32_t>& values) {
        Integers cells(static_cast<std::int32_t>(values.size() + 2 * GUARD), -559038737);
        for (std::size_t k = 0; k < values.size(); ++k)
            cells[GUARD + std::ptrdiff_t(k)] = values[k];
        integers_.push_back(cells);
        return integers_.size() - 1;
    }

    // Steps over the leading guards to the first value. A call's body asks for this pointer on
    // each run, from the Storage it is handed, and must not keep one from before the Storage was
    // moved or copied.
    double* D(std::size_t k) { return doubles_[k].data() + GUARD; }
    const std::int32_t* I(std::size_t k) const { return integers_[k].data() + GUARD; }

    // Copies whole arrays, guards included, into the buffers already there. Damage done by one run
    // therefore does not carry over into the next, and the arrays keep their addresses.
    void Reset() {
        for (std::size_t k = 0; k < doubles_.size(); ++k)
            std::copy(prepared_[k].begin(), prepared_[k].end(), doubles_[k].begin());
    }

    // Takes the guards along with the values, so a write just outside an array changes the outcome
    // as much as a wrong result does. Bits are compared because a NaN guard is unequal even to
    // itself as a double.
    void Append_Bits(std::vector<std::uint64_t>& out) const {
        for (const Doubles& cells : doubles_)
            for (double x : cells) out.push_back(Bits_Of(x));
    }

private:
    // Runs in step with prepared_: same indices, same lengths.
    std::vector<Doubles> doubles_;
    std::vector<Doubles> prepared_;
    std::vector<Integers> integers_;  // only ever read by the routines
};

// A call on caller's arrays; `body` makes it and returns the routine's result (0.0 for none).
class Array_Call : public Export_Call {
public:
    using Body = std::function<double(Storage&)>;
    // Takes over the arrays, so two calls prepared from one case share no storage. The concurrency
    // test needs this, as its threads run the same case at the same time.
    Array_Call(Storage storage, Body body) : storage_(std::move(storage)), body_(std::move(body)) {}
    void Reset() override { storage_.Reset(); }
    // Reset has to come before each run: a solve works in place, and a second run without it would
    // start from the already reduced system. The body must not allocate, since heap_test.cpp
    // counts allocations made in here.
    void Run() override { result_ = body_(storage_); }
    // The result's bits come first, then the arrays in the order they were added. For a routine
    // that returns nothing the first entry is the 0.0 its body returns, so outcomes of one case
    // line up element by element.
    std::vector<std::uint64_t> Outcome() const override {
        std::vector<std::uint64_t> out{Bits_Of(result_)};
        storage_.Append_Bits(out);
        return out;
    }

private:
    Storage storage_;
    Body body_;
    double result_ = 0.0;
};

// A number routine called once per row of a table of arguments.
template <class R, class... A>
class Table_Call : public Export_Call {
public:
    using Routine = R(CK_CALL*)(A...);
    // results_ gets its full length here, so that Run has only to assign and allocates nothing
    // while the heap test is counting.
    Table_Call(Routine routine, std::vector<std::tuple<A...>> rows)
        : routine_(routine), rows_(std::move(rows)), results_(rows_.size(), 0.0) {}
    // Nothing to restore: the arguments are passed by value from rows_, and Run overwrites every
    // result.
    void Reset() override {}
    void Run() override {
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            // std::apply spreads one row's tuple over the routine's parameters. The lambda names
            // the types A... itself, so the arguments arrive as exactly the types the routine
            // declares.
            results_[k] = std::apply(
                [this](A... a) {
                    // Chosen at compile time: a void routine has no value to store, so its rows
                    // record 0.0, and the lambda returns a double in both cases.
                    if constexpr (std::is_void_v<R>) {
                        Call(routine_, a...);
                        return 0.0;
                    } else {
                        return Call(routine_, a...);
                    }
                },
                rows_[k]);
        }
    }
    std::vector<std::uint64_t> Outcome() const override {
        std::vector<std::uint64_t> out;
        for (double r : results_) out.push_back(Bits_Of(r));
        return out;
    }

private:
    Routine routine_;
    // Must stay declared before results_. Members are initialised in declaration order, and
    // results_ takes its length from rows_ after the argument has been moved into it.
    std::vector<std::tuple<A...>> rows_;
    std::vector<double> results_;
};

// Both R and A... are deduced from the routine's type, and the rows must match it: a routine
// taking (double, int32, double) needs tuples of just those three types.
template <class R, class... A>
std::unique_ptr<Export_Call> Table_Of(R(CK_CALL* routine)(A...),
                                      std::vector<std::tuple<A...>> rows) {
    return std::make_unique<Table_Call<R, A...>>(routine, std::move(rows));
}

std::unique_ptr<Export_Call> Arrays_Of(Storage storage, Array_Call::Body body) {
    return std::make_unique<Array_Call>(std::move(storage), std::move(body));
}

// A count below zero is treated as zero. The seed keeps the two inputs of one call apart and is a
// constant in each case, so preparing a case again asks for the same values.
std::vector<double> Values_Of(std::int32_t n, std::uint64_t seed) {
    const Doubles v = Mixed_Values(n > 0 ? n : 0, seed);
    return std::vector<double>(v.begin(), v.end());
}

// The R × C block of a worksheet matrix (column stride R + 1, a spare cell after each column)
// holding `rows` (row-major, `length` values a row) in its first columns and `rest` after.
std::vector<double> Worksheet(std::int32_t R, std::int32_t C, const std::vector<double>& rows,
                              std::int32_t length, double rest) {
    // Every cell starts as the guard pattern, and the loops fill only the first R of each R + 1.
    // For R = 3 and C = 4 there are 16 cells, and 3, 7, 11 and 15 stay guards, the spare cell
    // below each column.
    std::vector<double> cells(static_cast<std::size_t>((R + 1) * C), From_Bits(GUARD_BITS));
    // Turns row-major input into column-major cells. If C is less than `length`, the surplus
    // values of each row are dropped: a 5 x 5 shape with 6 values a row loses its right-hand side.
    // Columns past `length` get values that vary by cell: with rest = 7.5, row 0 of column 121
    // holds -113.5.
    for (std::int32_t i = 0; i < R; ++i)
        for (std::int32_t j = 0; j < C; ++j)
            cells[static_cast<std::size_t>(i + j * (R + 1))] =
                j < length ? rows[static_cast<std::size_t>(i * length + j)] : rest + i - j;
    return cells;
}

// Doubles a hostile caller may pass, for the number routines.
const double SPECIALS[] = {0.0,
                           -0.0,
                           5e-324,
                           -2.2250738585072009e-308,
                           1e308,
                           -1.7976931348623157e308,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           From_Bits(0x7ff0000000000001ull),
                           1.0,
                           -1.0,
                           0.5,
                           25.0,
                           -3.75};

// Odd integers whose squares lie in [2^53, 2^54): each square is exactly halfway between two
// doubles, the hardest case a power rounds.
const double HALFWAY_SQUARES[] = {94906267.0, 94906269.0, 134217727.0};

using Pair = std::tuple<double, double>;

// The 15 specials paired with each other, themselves included, give 225 rows, and the `count`
// random ones follow: 725 rows for a count of 500.
std::vector<Pair> Pairs(std::uint64_t seed, double a_low, double a_high, double b_low,
                        double b_high, int count) {
    std::vector<Pair> rows;
    for (double a : SPECIALS)
        for (double b : SPECIALS) rows.emplace_back(a, b);
    // A generator of its own, seeded anew at each call, gives the same pairs each time a case is
    // prepared. Calls prepared separately could not be compared bit for bit otherwise.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> a(a_low, a_high), b(b_low, b_high);
    for (int k = 0; k < count; ++k) rows.emplace_back(a(rng), b(rng));
    return rows;
}

void Add_Arithmetic(std::vector<Export_Case>& cases) {
    using Binary = decltype(&::calculate_sum);
    for (const char* name : {"calculate_sum", "calculate_difference"}) {
        // The fourth value says whether the routine prints, and the tests capture stdout by it.
        // The last one runs only when a test prepares the case, so the export is looked up then
        // and not while the list is built. It keeps `name` by value, a pointer to a string
        // literal, which outlives the loop.
        cases.push_back({"arithkit", name, "special and random pairs", false, [name] {
                             return Table_Of(Export<Binary>("arithkit", name),
                                             Pairs(1, -1e6, 1e6, -1e6, 1e6, 500));
                         }});
    }
    // Bases and exponents where x87 precision would show in the last bits of a power, and
    // squares that lie exactly halfway between two doubles (the power's slowest path).
    cases.push_back(
        {"arithkit", "calculate_exponential", "special, halfway and random pairs", false, [] {
             std::vector<Pair> pairs = Pairs(2, 0.0, 4.0, -40.0, 40.0, 2000);
             // 94906267 squared is 9007199515875289. Doubles above 2^53 are 2 apart, so this odd
             // number lies midway between ...288 and ...290.
             for (double x : HALFWAY_SQUARES) pairs.emplace_back(x, 2.0);
             return Table_Of(Export<Binary>("arithkit", "calculate_exponential"), pairs);
         }});
}

// The series counts: none (refused), one, each side of the staged routine's 100-element
// buffers, and many buffers' worth.
const std::int32_t SERIES_COUNTS[] = {0, 1, 99, 100, 101, 20011};

void Add_Series(std::vector<Export_Case>& cases) {
    using Sum = decltype(&::Calculate_Vector_Sum);
    using Mean = decltype(&::Calculate_Vector_Average);
    const std::pair<const char*, const char*> sums[] = {{"seqstatkit", "Calculate_Vector_Sum"},
                                                        {"rangestatkit", "Compute_ADD_Column"}};
    const std::pair<const char*, const char*> means[] = {{"seqstatkit", "Calculate_Vector_Average"},
                                                         {"rangestatkit", "Compute_AVG_Column"}};
    for (const auto& [library, name] : sums) {
        for (std::int32_t n : SERIES_COUNTS) {
            // The names are captured by value because the array they come from is local to this
            // function, while the cases live on after it returns.
            cases.push_back({library, name, "n = " + std::to_string(n), false, [library, name, n] {
                                 Storage s;
                                 s.Add(Values_Of(n, 1));
                                 s.Add(Values_Of(n, 2));
                                 // The output array, D(2), is as long as the inputs, so an element
                                 // written past n lands in a guard. For n = 0 it consists of
                                 // guards alone.
                                 s.Add(std::vector<double>(std::size_t(n), 0.0));
                                 const Sum sum = Export<Sum>(library, name);
                                 // The arrays have moved into the call by the time the body runs,
                                 // so the body reaches them through its parameter and never
                                 // through `s`.
                                 return Arrays_Of(std::move(s), [sum, n](Storage& t) {
                                     Call(sum, t.D(0), t.D(1), t.D(2), n);
                                     return 0.0;
                                 });
                             }});
        }
    }
    for (const auto& [library, name] : means) {
        for (std::int32_t n : SERIES_COUNTS) {
            cases.push_back({library, name, "n = " + std::to_string(n), false, [library, name, n] {
                                 Storage s;
                                 s.Add(Values_Of(n, 3));
                                 const Mean mean = Export<Mean>(library, name);
                                 return Arrays_Of(std::move(s), [mean, n](Storage& t) {
                                     // The mean is the body's result, which puts it first in the
                                     // outcome, ahead of the input array, whose bits must not
                                     // change either.
                                     return Call(mean, t.D(0), n);
                                 });
                             }});
        }
    }
    using Staged = decltype(&::C_Vector_Main);
    for (std::int32_t n : SERIES_COUNTS) {
        cases.push_back({"stagedsumkit", "C_Vector_Main", "n = " + std::to_string(n), false, [n] {
                             Storage s;
                             s.Add(Values_Of(n, 4));
                             s.Add(Values_Of(n, 5));
                             s.Add(std::vector<double>(std::size_t(n), 0.0));
                             const Staged staged = Export<Staged>("stagedsumkit", "C_Vector_Main");
                             return Arrays_Of(std::move(s), [staged, n](Storage& t) {
                                 // This routine both returns a value and is given an output array,
                                 // and the outcome covers the two of them.
                                 return Call(staged, t.D(0), t.D(1), t.D(2), n);
                             });
                         }});
    }
    using Mixed = decltype(&::Calculations_with_Columns);
    for (std::int32_t n : SERIES_COUNTS) {
        cases.push_back(
            {"mixsumkit", "Calculations_with_Columns", "n = " + std::to_string(n), false, [n] {
                 Storage s;
                 std::vector<std::int32_t> k;
                 // Scatters the integers over -10000 to 10010 with both signs: i = 0, 1, 2 give
                 // -10000, -2081, 5838. The largest product, 20010 * 7919 = 158459190, fits in 32
                 // bits; a much longer series would need a wider type.
                 for (std::int32_t i = 0; i < n; ++i) k.push_back(i * 7919 % 20011 - 10000);
                 s.Add_Integers(k);
                 s.Add(Values_Of(n, 6));
                 s.Add(std::vector<double>(std::size_t(n), 0.0));
                 // A single cell, D(2), for the value the routine hands back through a pointer.
                 // Having guards of its own, it also shows a write beside it.
                 s.Add({0.0});
                 const Mixed mixed = Export<Mixed>("mixsumkit", "Calculations_with_Columns");
                 return Arrays_Of(std::move(s), [mixed, n](Storage& t) {
                     Call(mixed, t.I(0), t.D(0), n, t.D(1), t.D(2));
                     return 0.0;
                 });
             }});
    }
}

// Rows and columns as the routine is told them. A solve needs C to be at least R + 1.
struct Shape {
    std::int32_t R;
    std::int32_t C;
};

std::string Shape_Text(Shape shape) {
    return "R = " + std::to_string(shape.R) + ", C = " + std::to_string(shape.C);
}

void Add_Solves(std::vector<Export_Case>& cases) {
    using Solve = decltype(&::GJ_Elimination_Main);
    // Every way a solve is made: the worksheet example (a small system, reduced where it
    // stands), a system in the small work area, in the work matrix up to its limit of 99
    // equations, in the caller's array beyond it; further columns; too few columns (refused).
    const Shape solvekit_shapes[] = {{3, 4}, {20, 21}, {99, 100}, {100, 101}, {120, 123}, {5, 5}};
    const Shape echo_shapes[] = {{3, 4}, {12, 15}, {40, 41}, {100, 101}, {5, 5}};
    const auto add = [&cases](const char* library, Shape shape) {
        // Only echosolvekit's cases are marked as printing. The comparison goes through
        // std::string because == on two character pointers would compare addresses, not text.
        cases.push_back(
            {library, "GJ_Elimination_Main", Shape_Text(shape),
             std::string(library) == "echosolvekit", [library, shape] {
                 // Seeding from the shape, 3004 for 3 x 4, inside the prepare step makes every
                 // preparation of this case start from the same random sequence, and gives both
                 // libraries the same one for a shape they share.
                 std::mt19937_64 rng(static_cast<std::uint64_t>(shape.R * 1000 + shape.C));
                 Storage s;
                 // Each row has R + 1 values, coefficients and right-hand side. For 120 x 123 that
                 // leaves two further columns, filled from 7.5, which the outcome then covers too.
                 s.Add(Worksheet(shape.R, shape.C, Random_System(shape.R, rng), shape.R + 1, 7.5));
                 const Solve solve = Export<Solve>(library, "GJ_Elimination_Main");
                 return Arrays_Of(std::move(s), [solve, shape](Storage& t) {
                     Call(solve, t.D(0), shape.R, shape.C);
                     return 0.0;
                 });
             }});
    };
    for (Shape shape : solvekit_shapes) add("solvekit", shape);
    for (Shape shape : echo_shapes) add("echosolvekit", shape);
    // The solve that chooses its pivots, on Gaussian systems (a row exchange at nearly every
    // step), in each of the same ways.
    for (Shape shape : solvekit_shapes)
        cases.push_back({"solvekit", "GJ_Elimination_Pivoted", Shape_Text(shape), false, [shape] {
                             std::mt19937_64 rng(static_cast<std::uint64_t>(shape.R * 7 + shape.C));
                             Storage s;
                             s.Add(Worksheet(shape.R, shape.C, Gaussian_System(shape.R, rng),
                                             shape.R + 1, 7.5));
                             const Solve solve =
                                 Export<Solve>("solvekit", "GJ_Elimination_Pivoted");
                             return Arrays_Of(std::move(s), [solve, shape](Storage& t) {
                                 Call(solve, t.D(0), shape.R, shape.C);
                                 return 0.0;
                             });
                         }});
}

void Add_Tables(std::vector<Export_Case>& cases) {
    using Add = decltype(&::Compute_ADD_Column_Matrix);
    using Avg = decltype(&::Compute_AVG_Column_Matrix);
    // Inside the work matrix, beyond it in rows or columns, and no rows.
    const Shape shapes[] = {{100, 100}, {101, 3}, {3, 101}, {250, 130}, {0, 3}};
    for (Shape shape : shapes) {
        // Shared by the two cases below, which each keep a copy of it and so build separate but
        // equal tables.
        const auto table = [shape] {
            // With no rows the table still gets one, so there are real values next to the pointer
            // that a call with R = 0 must leave alone. The routines are passed shape.R, not this
            // R.
            const std::int32_t R = shape.R > 0 ? shape.R : 1;
            return Worksheet(R, shape.C, Values_Of(R * shape.C, 7), shape.C, 0.0);
        };
        cases.push_back(
            {"gridstatkit", "Compute_ADD_Column_Matrix", Shape_Text(shape), false, [shape, table] {
                 Storage s;
                 s.Add(table());
                 const Add add = Export<Add>("gridstatkit", "Compute_ADD_Column_Matrix");
                 return Arrays_Of(std::move(s), [add, shape](Storage& t) {
                     Call(add, t.D(0), shape.R, shape.C);
                     return 0.0;
                 });
             }});
        cases.push_back(
            {"gridstatkit", "Compute_AVG_Column_Matrix", Shape_Text(shape), false, [shape, table] {
                 Storage s;
                 s.Add(table());
                 // One cell for each column's average, D(1). The table itself, D(0), is in the
                 // outcome as well.
                 s.Add(std::vector<double>(std::size_t(shape.C), 0.0));
                 const Avg avg = Export<Avg>("gridstatkit", "Compute_AVG_Column_Matrix");
                 return Arrays_Of(std::move(s), [avg, shape](Storage& t) {
                     Call(avg, static_cast<const double*>(t.D(0)), shape.R, shape.C, t.D(1));
                     return 0.0;
                 });
             }});
    }
}

void Add_Annuities(std::vector<Export_Case>& cases) {
    using Amount = decltype(&::Annuity_Amount);
    using Payout = decltype(&::Annuity_Payout);
    using Payout1 = decltype(&::Annuity_Payout1);
    cases.push_back({"sinkfundkit", "Annuity_Amount", "targets, rates and periods", false, [] {
                         // 4 targets, 7 rates and 6 period counts make 168 rows, with zero and
                         // negative periods among them. The rate 1e-17 is not zero, yet 1 + 1e-17
                         // rounds to exactly 1.
                         std::vector<std::tuple<double, double, std::int32_t>> rows;
                         for (double FV : {1000.0, 200000.0, 500000.0, -35.0})
                             for (double i : {0.0, 1e-17, 1e-4, 0.01, 0.1 / 12, 0.05, -0.01})
                                 for (std::int32_t n : {-12, 0, 1, 12, 240, 999})
                                     rows.emplace_back(FV, i, n);
                         std::mt19937_64 rng(8);
                         std::uniform_real_distribution<double> FV(1e3, 1e7), i(1e-5, 0.3);
                         std::uniform_int_distribution<std::int32_t> n(1, 1200);
                         for (int k = 0; k < 1000; ++k) rows.emplace_back(FV(rng), i(rng), n(rng));
                         // (1 + i)² exactly halfway between two doubles: the power's slowest path.
                         for (double x : HALFWAY_SQUARES) rows.emplace_back(1000.0, x - 1.0, 2);
                         // Subtracting 1.0 from those integers is exact, so adding 1 to the rate
                         // gives back the very base whose square is halfway.
                         return Table_Of(Export<Amount>("sinkfundkit", "Annuity_Amount"), rows);
                     }});
    // Up to the 999 months a report holds, and far more.
    for (std::int32_t n : {0, 1, 240, 999, 20000}) {
        cases.push_back({"sinkfundkit", "Annuity_Payout", "n = " + std::to_string(n), false, [n] {
                             Storage s;
                             // One cell more than n, so n = 0 still has a cell before the guards.
                             // The filler is not zero, which tells a cell the routine set to zero
                             // from one it never touched.
                             s.Add(std::vector<double>(std::size_t(n) + 1, -7777.25));
                             s.Add(std::vector<double>(std::size_t(n) + 1, -7777.25));
                             const Payout payout = Export<Payout>("sinkfundkit", "Annuity_Payout");
                             return Arrays_Of(std::move(s), [payout, n](Storage& t) {
                                 Call(payout, 0.1 / 12, n, 658.44, t.D(0), t.D(1));
                                 return 0.0;
                             });
                         }});
    }
    cases.push_back({"sinkfundkit", "Annuity_Payout1", "rates, periods and payments", false, [] {
                         std::vector<std::tuple<double, std::int32_t, double>> rows;
                         // Each special value serves as rate and payment at once.
                         for (double x : SPECIALS) rows.emplace_back(x, 240, x);
                         // The lowest 32-bit count has no positive counterpart: negating it, or
                         // subtracting one from it, overflows.
                         rows.emplace_back(0.01, std::numeric_limits<std::int32_t>::min(), 202.17);
                         return Table_Of(Export<Payout1>("sinkfundkit", "Annuity_Payout1"), rows);
                     }});
}

void Add_Enthalpies(std::vector<Export_Case>& cases) {
    using Enthalpy = decltype(&::H_L_Water);
    for (const char* name : {"H_L_Water", "H_V_Water", "H_L_Ethanol", "H_V_Ethanol"}) {
        cases.push_back({"enthalpykit", name, "temperatures from -100 to 1000", false, [name] {
                             std::vector<std::tuple<double>> rows;
                             for (double T : SPECIALS) rows.emplace_back(T);
                             for (double T : HALFWAY_SQUARES) rows.emplace_back(T);
                             // Counting in integers makes each temperature a single product, from
                             // -99.9 to 999.0, with no rounding error building up from step to
                             // step.
                             for (int k = -270; k <= 2700; ++k) rows.emplace_back(k * 0.37);
                             return Table_Of(Export<Enthalpy>("enthalpykit", name), rows);
                         }});
    }
}

}  // namespace

// The list is built once, on the first call, and the reference stays valid until the program ends.
// Its order is fixed, and the tests rely on that when they match prepared calls and expected
// outcomes to cases by index. Building it calls no export.
const std::vector<Export_Case>& Every_Export_Case() {
    static const std::vector<Export_Case> cases = [] {
        std::vector<Export_Case> all;
        Add_Arithmetic(all);
        Add_Series(all);
        Add_Solves(all);
        Add_Tables(all);
        Add_Annuities(all);
        Add_Enthalpies(all);
        return all;
    }();
    return cases;
}

}  // namespace ck_test
