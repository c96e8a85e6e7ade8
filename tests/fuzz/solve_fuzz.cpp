// Fuzz target of GJ_Elimination_Main, in solvekit and in echosolvekit, and of solvekit's
// GJ_Elimination_Pivoted.
//
// The input chooses the export; the number of equations R (none, a few, each side of the work
// matrix's limit of 99, beyond it); the number of columns C (mostly R + 1; fewer, which is
// refused; more, whose further columns must come back untouched); and the values: hostile ones,
// ordinary ones, ordinary ones with many exact zeros (row exchanges, systems without a unique
// solution), or a diagonally dominant system with a known solution.
//
// A served call must leave, bit for bit, what the plain Gauss-Jordan elimination of the tests'
// support leaves (one column at a time, one element at a time; for GJ_Elimination_Pivoted the
// plain elimination that takes the largest element of each column as its pivot); a well-conditioned
// system's solution must satisfy it; a refused call changes nothing and prints nothing;
// echosolvekit prints a heading and R rows of R + 1 values, solvekit nothing.

#include <unistd.h>
#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "echosolvekit/echosolvekit.h"
#include "fuzz_support.h"
#include "library.h"
#include "matrix_support.h"
#include "solvekit/solvekit.h"

namespace {

using ck_fuzz::Cells;
using ck_fuzz::Input;
using ck_fuzz::LOWEST_COUNT;
using ck_fuzz::Require;
using ck_fuzz::Same_Cells;
using ck_fuzz::Same_Value;
using ck_fuzz::Sheet;

using Solve_Routine = decltype(&::GJ_Elimination_Main);

const char* const EXPORTS[] = {"solvekit GJ_Elimination_Main", "echosolvekit GJ_Elimination_Main",
                               "solvekit GJ_Elimination_Pivoted"};

// The exports in the order of EXPORTS.
enum Export { SOLVE, ECHO_SOLVE, PIVOTED_SOLVE };

// Refused counts, a few equations, each side of the eight that are reduced where they stand
// and of the small work area's 32; and each side of the work matrix's limit of 99 equations,
// and beyond it.
const std::int32_t ROWS[] = {LOWEST_COUNT, -5, -1, 0,  1,  2,  3, 4, 5, 6, 7, 8, 9,
                             10,           15, 16, 17, 31, 32, 33};
const std::int32_t LARGE_ROWS[] = {64, 98, 99, 100, 101, 128, 150};

// Rarely beyond 40 equations: the cost of a call grows with their cube.
std::int32_t Rows(Input& in) {
    const std::int32_t R = in.Count(ROWS, LARGE_ROWS);
    return R > 40 && !std::binary_search(std::begin(LARGE_ROWS), std::end(LARGE_ROWS), R) ? R % 41
                                                                                          : R;
}

// The most cells a call is given: a larger count is the caller's promise of storage this
// program would have to allocate.
constexpr std::ptrdiff_t MOST_CELLS = std::ptrdiff_t{1} << 20;

std::int32_t Columns_For(std::int32_t R, Input& in) {
    const std::uint8_t kind = in.Byte() % 16;
    std::int64_t C = std::int64_t{R} + 1;
    switch (kind) {
        case 10:
            C = R;
            break;
        case 11:
            C = std::int64_t{R} - 1 - in.Byte() % 4;
            break;
        case 12:
            C = std::int64_t{R} + 2 + in.Byte() % 8;
            break;
        case 13:
            C = in.Byte() % 2 ? 100 : 101;
            break;
        case 14: {
            const std::int32_t none[] = {0, -1, std::numeric_limits<std::int32_t>::min()};
            C = in.Pick(none);
            break;
        }
        case 15:
            C = std::int64_t{R} + 1 + in.Byte();
            break;
        default:
            break;
    }
    if (C > std::numeric_limits<std::int32_t>::max() ||
        C < std::numeric_limits<std::int32_t>::min())
        C = std::int64_t{R} + 1;
    if (R >= 0 && C > 0 && (std::int64_t{R} + 1) * C > MOST_CELLS) C = std::int64_t{R} + 1;
    return static_cast<std::int32_t>(C);
}

enum Values { HOSTILE, ORDINARY, SPRINKLED, SPARSE, WELL_CONDITIONED, VALUE_KINDS };

// Fills the block: columns 0 … R − 1 the coefficients, column R the right-hand side, further
// columns anything (they must come back untouched). A well-conditioned system is diagonally
// dominant, its right-hand side A·x for an x of moderate size.
void Fill(Sheet& m, Values values, Input& in) {
    const std::int32_t R = m.R;
    if (values == WELL_CONDITIONED && m.C <= R) values = ORDINARY;  // no room for a system
    if (values == WELL_CONDITIONED) {
        std::vector<double> x;
        for (std::int32_t j = 0; j < R; ++j) x.push_back(10.0 * in.Unit());
        for (std::int32_t i = 0; i < R; ++i) {
            double b = 0.0;
            for (std::int32_t j = 0; j < R; ++j) {
                double a = in.Unit();
                if (i == j) a += a < 0 ? -double(R) : double(R);
                m.At(i, j) = a;
                b += a * x[static_cast<std::size_t>(j)];
            }
            m.At(i, R) = b;
        }
    }
    for (std::int32_t j = 0; j < m.C; ++j) {
        if (values == WELL_CONDITIONED && j <= R) continue;
        for (std::int32_t i = 0; i < R; ++i) {
            switch (values) {
                case HOSTILE:
                    m.At(i, j) = in.Value();
                    break;
                case SPRINKLED:
                    m.At(i, j) = in.Byte() < 16 ? in.Value() : in.Ordinary();
                    break;
                case SPARSE: {
                    const std::uint8_t zero = in.Byte();
                    m.At(i, j) = zero < 24 ? -0.0 : zero < 160 ? 0.0 : in.Ordinary();
                    break;
                }
                default:
                    m.At(i, j) = in.Ordinary();
                    break;
            }
        }
    }
}

// Element (i, j) of a row-major copy with rows of `length` elements.
std::size_t Element(std::int32_t i, std::int32_t j, std::int32_t length) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(length) +
           static_cast<std::size_t>(j);
}

// Row-major copy of the first `columns` columns of the block.
std::vector<double> Rows_Of(Sheet& m, std::int32_t columns) {
    std::vector<double> w;
    for (std::int32_t i = 0; i < m.R; ++i)
        for (std::int32_t j = 0; j < columns; ++j) w.push_back(m.At(i, j));
    return w;
}

// The standard output of this program goes to a scratch file, so that what echosolvekit prints
// can be read back (and the fuzzer's console stays readable). On Windows the file is written in
// binary mode: the line ends stay as printed.
class Printed_Output {
public:
    Printed_Output() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        if (!file_ || dup2(fileno(file_), STDOUT_FILENO) < 0)
            ck_fuzz::Fail("cannot redirect stdout");
#if defined(_WIN32)
        _setmode(STDOUT_FILENO, _O_BINARY);
#endif
    }
    void Clear() {
        std::fflush(stdout);
        if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
            ck_fuzz::Fail("cannot clear the scratch output");
    }
    std::string Text() {
        std::fflush(stdout);
        const auto size = lseek(STDOUT_FILENO, 0, SEEK_END);
        std::string text(static_cast<std::size_t>(size), '\0');
        if (size > 0 && (lseek(STDOUT_FILENO, 0, SEEK_SET) != 0 ||
                         read(STDOUT_FILENO, &text[0], static_cast<unsigned>(size)) != size))
            ck_fuzz::Fail("cannot read the scratch output");
        lseek(STDOUT_FILENO, 0, SEEK_END);
        return text;
    }

private:
    std::FILE* file_;
};

// What echosolvekit prints for R equations: "Solution is \n", then R rows of R + 1 fields,
// each field followed by a tab.
bool Printed_As_A_Solution(const std::string& text, std::int32_t R) {
    const std::string heading = "Solution is \n";
    if (text.compare(0, heading.size(), heading) != 0) return false;
    std::int32_t rows = 0;
    std::int32_t tabs = 0;
    for (std::size_t k = heading.size(); k < text.size(); ++k) {
        if (text[k] == '\t') ++tabs;
        if (text[k] != '\n') continue;
        if (tabs != R + 1 || text[k - 1] != '\t') return false;
        ++rows;
        tabs = 0;
    }
    return rows == R && text.back() == '\n';
}

// The residual of a well-conditioned system (`block`: the caller's block before the call,
// row-major): every equation holds to within a few roundings of its terms, and the coefficient
// columns are exactly the identity.
void Require_Residual(const std::vector<double>& block, Sheet& m) {
    const std::int32_t R = m.R;
    for (std::int32_t i = 0; i < R; ++i) {
        double ax = 0.0;
        double size = 0.0;
        for (std::int32_t j = 0; j < R; ++j) {
            const double term = block[Element(i, j, m.C)] * m.At(j, R);
            ax += term;
            size += std::fabs(term);
        }
        const double b = block[Element(i, R, m.C)];
        size += std::fabs(b);
        Require(std::fabs(ax - b) <= 16.0 * (R + 1) * 0x1p-52 * size,
                "the solution of a well-conditioned system does not satisfy it");
        for (std::int32_t j = 0; j < R; ++j)
            Require(m.At(i, j) == (i == j ? 1.0 : 0.0),
                    "the coefficient columns are not the identity");
    }
}

void Fuzz_Solve(Solve_Routine solve, Export which, Printed_Output& output, Input& in) {
    const bool echoes = which == ECHO_SOLVE;
    const std::int32_t R = Rows(in);
    const std::int32_t C = Columns_For(R, in);
    const Values values = Values(in.Byte() % VALUE_KINDS);
    const bool served = R >= 1 && C >= std::int64_t{R} + 1;
    Sheet m(R, C);
    Fill(m, values, in);
    ck_fuzz::Describe("%s, R = %d, C = %d, values %d", EXPORTS[which], R, C, values);
    const std::vector<double> before = m.All();
    const std::vector<double> block = Rows_Of(m, C > 0 ? C : 0);
    std::vector<double> expected;
    if (served) {
        expected = Rows_Of(m, R + 1);
        if (which == PIVOTED_SOLVE)
            ck_test::Reference_Pivoted_Elimination(expected.data(), R, R + 1);
        else
            ck_test::Reference_Elimination(expected.data(), R, R + 1);
    }

    std::string printed;
    ck_fuzz::Call_Twice(
        [&] {
            output.Clear();
            solve(m.data(), R, C);
            printed = output.Text();
            return 0.0;
        },
        m);

    Require(m.Guards_Intact(), "a guard cell or the spare cell of a column was written");
    if (!served) {
        Require(Same_Cells(m.All(), before), "a refused call changed the matrix");
        Require(printed.empty(), "a refused call printed");
        return;
    }
    Require(echoes ? Printed_As_A_Solution(printed, R) : printed.empty(),
            echoes ? "echosolvekit did not print the heading and R rows of R + 1 values"
                   : "solvekit printed");
    for (std::int32_t i = 0; i < R; ++i)
        for (std::int32_t j = 0; j <= R; ++j)
            Require(Same_Value(m.At(i, j), expected[Element(i, j, R + 1)]),
                    "the block is not what the plain elimination leaves");
    for (std::int32_t i = 0; i < R; ++i)
        for (std::int32_t j = R + 1; j < C; ++j)
            Require(ck_fuzz::Same_Bits(m.At(i, j), block[Element(i, j, C)]),
                    "a column beyond the solution was changed");
    if (values == WELL_CONDITIONED) Require_Residual(block, m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Solve_Routine routines[] = {
        ck_test::Export<Solve_Routine>("solvekit", "GJ_Elimination_Main"),
        ck_test::Export<Solve_Routine>("echosolvekit", "GJ_Elimination_Main"),
        ck_test::Export<Solve_Routine>("solvekit", "GJ_Elimination_Pivoted")};
    static ck_fuzz::Tally tally(EXPORTS);
    static Printed_Output output;
    Input in(data, size);
    const std::size_t which = in.Byte() % 3;
    tally.Count(which);
    Fuzz_Solve(routines[which], Export(which), output, in);
    return 0;
}
