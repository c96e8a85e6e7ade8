// Writes the table of cases that the Excel add-in's tests call every worksheet function with:
// each case's arguments as Excel hands them to the add-in, and the result the native build of
// the cell functions (the same core routines the shared objects are made of) gives for them,
// bit for bit. The add-in's JavaScript and its WebAssembly module must give the same bits.
//
// Output (JSON, one case a line inside one array): {"f": name, "a": [arguments], "r": result}.
// A cell is a token: "x" and the 16 hex digits of a number's bits, "s" a text, "e" an empty
// cell, "b" a logical value, or an error's name ("#N/A"). A matrix argument or an array result
// is rows of tokens; a scalar argument or a one-number result is one token. The functions of
// one-value arguments and one number take matrices and give one (they spread over arrays):
// their expected results are the single calls broadcast as Excel broadcasts, the elements past
// the shorter argument #N/A.

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cell_functions.h"

namespace {

namespace cells = cellkits::calc;
using cells::Block;

using Token = std::string;
using Rows = std::vector<std::vector<Token>>;

// Excel's errors and the codes the cell functions carry them by (the add-in's own table).
struct Error_Name {
    // Doubles as the token text, so it must match the spelling used in the cases exactly.
    const char* name;
    std::uint16_t code;
};
// Searched both ways: Cell_Value goes from name to code and Result_Token from code to name. "#N/A"
// thus enters a computation as 32767 and a result of code 32767 leaves as "#N/A". Names and codes
// must each stay unique, as the first match wins.
constexpr Error_Name ERRORS[] = {{"#NULL!", 521}, {"#DIV/0!", 532}, {"#VALUE!", 519},
                                 {"#REF!", 524},  {"#NAME?", 525},  {"#NUM!", 503},
                                 {"#N/A", 32767}};

// Copies the bytes, since reading a double through an integer pointer is undefined. Unlike a
// printed decimal, the bits keep -0.0 apart from 0.0 and lose no digit.
std::uint64_t Bits_Of(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The inverse of Bits_Of. Cell_Value uses it to read a token back and Random to turn random bits
// into a number.
double From_Bits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Pads to 16 digits, so every number has a token of the same length: 2.0 gives
// "x4000000000000000".
Token Number(double x) {
    // The x, 16 digits and the end mark take 18 of these characters.
    char text[20];
    std::snprintf(text, sizeof text, "x%016" PRIx64, Bits_Of(x));
    return text;
}

// Turns a token into the double that the cell functions take. The token must not be empty, as its
// first character decides: an x is followed by hex digits, and no other token starts with one.
double Cell_Value(const Token& token) {
    if (token[0] == 'x') return From_Bits(std::stoull(token.substr(1), nullptr, 16));
    for (const Error_Name& error : ERRORS) {
        if (token == error.name) return cells::Error_Value(error.code);
    }
    return cells::NOT_A_NUMBER;  // a text, an empty cell, a logical value
}

// Errors travel inside doubles, so the code is asked for first and only a value with code 0 is
// written as bits.
Token Result_Token(double value) {
    const std::uint16_t code = cells::Error_Code(value);
    if (code == 0) return Number(value);
    for (const Error_Name& error : ERRORS) {
        if (error.code == code) return error.name;
    }
    // Reached by a nonzero code that ERRORS does not list.
    return "#VALUE!";
}

// Stores the cells row after row: two rows {1, 2} and {3, 4} become 1, 2, 3, 4. The width is taken
// from the first row, so all rows must be equally long or the cells would no longer fit the stated
// size.
Block Block_Of(const Rows& rows) {
    Block block;
    block.rows = static_cast<std::int32_t>(rows.size());
    // An argument without rows has no first row to measure and becomes a block of 0 by 0.
    block.columns = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
    for (const auto& row : rows) {
        for (const Token& token : row) block.cells.push_back(Cell_Value(token));
    }
    return block;
}

// Takes each cell through Result_Token, so an error in one element is written by name while its
// neighbours keep their bits. A block of no rows gives an empty array.
Rows Rows_Of(const Block& block) {
    Rows rows(static_cast<std::size_t>(block.rows));
    for (std::int32_t i = 0; i < block.rows; ++i) {
        for (std::int32_t j = 0; j < block.columns; ++j) {
            rows[static_cast<std::size_t>(i)].push_back(Result_Token(block.At(i, j)));
        }
    }
    return rows;
}

// The cases, written as they are added.
class Table {
public:
    // Writes at once, so nothing else may print to the same stream while a Table lives.
    explicit Table(std::FILE* out) : out_(out) { std::fputs("[\n", out_); }
    // Closes the array, so the output is complete JSON only after the object is destroyed. Leaving
    // through std::exit would skip this for a local Table.
    ~Table() { std::fputs("\n]\n", out_); }

    // Expects arguments and result as finished JSON and copies them unchanged; only the name is
    // put in quotes here.
    void Case(const char* name, const std::vector<std::string>& arguments,
              const std::string& result) {
        // The comma goes before each case but the first, so the last one needs no special
        // treatment and no comma is left before the closing bracket.
        std::fprintf(out_, "%s{\"f\": \"%s\", \"a\": [", first_ ? "" : ",\n", name);
        for (std::size_t a = 0; a < arguments.size(); ++a) {
            std::fprintf(out_, "%s%s", a ? ", " : "", arguments[a].c_str());
        }
        std::fprintf(out_, "], \"r\": %s}", result.c_str());
        first_ = false;
    }

private:
    // Borrowed from the caller, which keeps it open for as long as the Table lives; it is not
    // closed here.
    std::FILE* out_;
    bool first_ = true;
};

// Adds quotes without escaping, which holds as long as tokens contain no quote, backslash or
// control character.
std::string Json(const Token& token) { return "\"" + token + "\""; }

// Writes an array of rows even for one cell: a single "s" becomes [["s"]], while no rows at all
// become []. The reader can thus tell a matrix argument from a scalar one.
std::string Json(const Rows& rows) {
    std::string text = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += i ? ", [" : "[";
        for (std::size_t j = 0; j < rows[i].size(); ++j) text += (j ? ", " : "") + Json(rows[i][j]);
        text += "]";
    }
    return text + "]";
}

// A small deterministic generator (SplitMix64), so the table is the same on every run.
class Random {
public:
    // The unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    // The shift leaves 53 bits, which a double holds exactly, and the last factor scales them to a
    // fraction from 0 to below 1. With 2 to the power 52 left after the shift the fraction is 0.5,
    // and a range of 5 to 15 gives 10.
    double Uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
    }
    // Any finite double, as a cell can hold one: random bits, NaN and infinity excluded.
    double Finite() {
        // Draws again when the bits form a NaN or an infinity, so one call may use up more than
        // one draw. Very small, very large and negative numbers all occur.
        for (;;) {
            const double x = From_Bits(Next());
            if (std::isfinite(x)) return x;
        }
    }

private:
    // The fixed start value: another one changes every random case in the table.
    std::uint64_t state_ = 20270104;
};

Rows Column(const std::vector<Token>& tokens) {
    Rows rows;
    for (const Token& token : tokens) rows.push_back({token});
    return rows;
}

Rows Row(const std::vector<Token>& tokens) { return {tokens}; }

// Draws row by row and from left to right, so a change of shape shifts all later draws from the
// same generator.
Rows Random_Table(Random& random, int rows, int columns, double low, double high) {
    Rows table(static_cast<std::size_t>(rows));
    for (auto& row : table) {
        for (int j = 0; j < columns; ++j) row.push_back(Number(random.Uniform(low, high)));
    }
    return table;
}

// A system of R equations with a dominant diagonal unless singular, with R + 1 columns.
Rows Random_System(Random& random, int R) {
    // The last of the R + 1 columns is the right-hand side, drawn from the same range as the
    // coefficients.
    Rows system = Random_Table(random, R, R + 1, -10, 10);
    for (int i = 0; i < R; ++i) {
        // Replaces the diagonal number already drawn. For R = 4 it lies between 20 and 60, while
        // the other coefficients stay within -10 and 10.
        system[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] =
            Number(random.Uniform(5, 15) * R);
    }
    return system;
}

// The functions of range arguments and an array result, or one number.
void Block_Case(Table& table, const char* name, const std::vector<Rows>& arguments,
                const std::function<Block(const std::vector<Block>&)>& compute) {
    // Each argument goes two ways from the same tokens, as a block to compute with and as text to
    // write, so the table shows exactly what the result was computed from.
    std::vector<Block> blocks;
    std::vector<std::string> json;
    for (const Rows& rows : arguments) {
        blocks.push_back(Block_Of(rows));
        json.push_back(Json(rows));
    }
    table.Case(name, json, Json(Rows_Of(compute(blocks))));
}

void Number_Case(Table& table, const char* name, const std::vector<Rows>& arguments,
                 const std::function<double(const std::vector<Block>&)>& compute) {
    std::vector<Block> blocks;
    std::vector<std::string> json;
    for (const Rows& rows : arguments) {
        blocks.push_back(Block_Of(rows));
        json.push_back(Json(rows));
    }
    // Differs from Block_Case in the result alone: one bare token instead of rows, even though the
    // arguments are matrices.
    table.Case(name, json, Json(Result_Token(compute(blocks))));
}

// A function that spreads: its single calls over the arguments broadcast as Excel does.
void Spread_Case(Table& table, const char* name, const std::vector<Rows>& arguments,
                 const std::function<double(const std::vector<double>&)>& compute) {
    // The result is as tall as the tallest argument and as wide as the widest: a column of 3
    // against a row of 2 gives 3 rows of 2. Every argument needs at least one row, since its width
    // is read from the first.
    std::size_t rows = 0, columns = 0;
    for (const Rows& a : arguments) {
        rows = std::max(rows, a.size());
        columns = std::max(columns, a[0].size());
    }
    Rows result(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) {
            std::vector<double> values;
            bool present = true;
            for (const Rows& a : arguments) {
                // An argument of one row serves all rows of the result, and in the same way one
                // column serves all columns; otherwise the position must exist in the argument
                // itself.
                const std::size_t r = a.size() == 1 ? 0 : i;
                const std::size_t c = a[0].size() == 1 ? 0 : j;
                // Stays false once any argument has run out. The indexing in the next line relies
                // on it, and the 0.0 put there merely fills the place, as compute is not called
                // for this element.
                present = present && r < a.size() && c < a[0].size();
                values.push_back(present ? Cell_Value(a[r][c]) : 0.0);
            }
            // A column of 3 against a column of 2 ends in #N/A by this rule, whatever the third
            // value is.
            result[i].push_back(present ? Result_Token(compute(values)) : "#N/A");
        }
    }
    std::vector<std::string> json;
    for (const Rows& a : arguments) json.push_back(Json(a));
    table.Case(name, json, Json(result));
}

// A function of value arguments and an array result (CKSCHEDULE).
void Schedule_Case(Table& table, const Token& rate, const Token& periods, const Token& payment) {
    // The arguments are written as bare tokens, not as rows of one cell, because this function
    // takes scalars; only the result is an array.
    table.Case(
        "CKSCHEDULE", {Json(rate), Json(periods), Json(payment)},
        Json(Rows_Of(cells::Schedule(Cell_Value(rate), Cell_Value(periods), Cell_Value(payment)))));
}

// A matrix of one cell, which Spread_Case repeats along the other arguments.
Rows One(const Token& token) { return {{token}}; }

void Power_Cases(Table& table, Random& random) {
    const auto power = [](const std::vector<double>& v) { return cells::Power(v[0], v[1]); };
    // Bases and exponents over the whole range of doubles, so many results are extreme. The braces
    // around the arguments fix the order of the two draws.
    for (int k = 0; k < 1000; ++k) {
        Spread_Case(table, "CKPOWER", {One(Number(random.Finite())), One(Number(random.Finite()))},
                    power);
    }
    for (int k = 0; k < 1000; ++k) {
        const double rate = random.Uniform(0, 0.2);
        // Odd turns take a whole exponent from 1 to 599, even turns a fractional one between -50
        // and 50, on bases from 1 to 1.2.
        const double n = k % 2 ? std::floor(random.Uniform(1, 600)) : random.Uniform(-50, 50);
        Spread_Case(table, "CKPOWER", {One(Number(1 + rate)), One(Number(n))}, power);
    }
    // The edges of the power: a zero base with a negative exponent, a negative base with a
    // fractional one, a result beyond the largest double, both signs of zero, and results too
    // small to hold. Two to the power -1075 is half the smallest positive double.
    const double specials[][2] = {{0, -1}, {-8, 1.0 / 3}, {10, 400},   {2, 0.5},    {-2, 3},
                                  {0, 0},  {-0.0, -1},    {1e-310, 2}, {-1, 1e300}, {2, -1075}};
    for (const auto& pair : specials) {
        Spread_Case(table, "CKPOWER", {One(Number(pair[0])), One(Number(pair[1]))}, power);
    }
    // Texts, empty and logical cells, errors: each spoils its own element, the first error wins.
    const Token odd[][2] = {{"s", Number(2)},    {"e", Number(2)},     {"b", Number(2)},
                            {"#N/A", "#DIV/0!"}, {Number(2), "#NUM!"}, {"s", "#REF!"}};
    for (const auto& pair : odd) Spread_Case(table, "CKPOWER", {One(pair[0]), One(pair[1])}, power);
    // Spreading: a column against a row, a size of 1 repeated, unequal sizes.
    const Rows x = Column({Number(2), Number(3), Number(4)});
    // Three rows against two columns give six elements, each with its own pair.
    Spread_Case(table, "CKPOWER", {x, Row({Number(0.5), Number(2)})}, power);
    Spread_Case(table, "CKPOWER", {x, One(Number(2))}, power);
    // The third element has no exponent and so is #N/A.
    Spread_Case(table, "CKPOWER", {x, Column({Number(0.5), Number(2)})}, power);
    Spread_Case(table, "CKPOWER",
                {Column({Number(2), "s", "#N/A"}), Column({"e", Number(2), Number(1)})}, power);
    Spread_Case(table, "CKPOWER",
                {Random_Table(random, 4, 3, -5, 5), Random_Table(random, 4, 3, -5, 5)}, power);
}

void Payment_Cases(Table& table, Random& random) {
    const auto payment = [](const std::vector<double>& v) {
        return cells::Payment(v[0], v[1], v[2]);
    };
    for (int k = 0; k < 300; ++k) {
        // The third argument is rounded down to a whole number from 1 to 999; the second may be
        // negative.
        Spread_Case(table, "CKPAYMENT",
                    {One(Number(random.Uniform(1, 1e7))), One(Number(random.Uniform(-0.05, 0.2))),
                     One(Number(std::floor(random.Uniform(1, 1000))))},
                    payment);
    }
    // Zero, negative and fractional counts, then the largest signed 32-bit integer, the number
    // after it and one far beyond, where a conversion to an integer would not hold the value.
    const double counts[] = {0, -1, 2.5, 1, 2147483647.0, 2147483648.0, 1e300};
    for (double n : counts) {
        Spread_Case(table, "CKPAYMENT", {One(Number(200000)), One(Number(0.01)), One(Number(n))},
                    payment);
    }
    Spread_Case(table, "CKPAYMENT", {One(Number(200000)), One(Number(0)), One(Number(240))},
                payment);
    Spread_Case(table, "CKPAYMENT", {One(Number(1e308)), One(Number(1e308)), One(Number(3))},
                payment);
    // A text, an error and a count of zero in one call pin down which of them decides the result.
    Spread_Case(table, "CKPAYMENT", {One("s"), One("#N/A"), One(Number(0))}, payment);
    // Spreads in both directions at once, giving 3 by 3 elements; the middle column has a count of
    // zero while its neighbours have ordinary ones.
    Spread_Case(table, "CKPAYMENT",
                {Column({Number(1000), Number(2000), Number(3000)}), One(Number(0.01)),
                 Row({Number(12), Number(0), Number(24)})},
                payment);
}

void Enthalpy_Cases(Table& table, Random& random) {
    struct Enthalpy {
        const char* name;
        double (*compute)(double);
    };
    const Enthalpy enthalpies[] = {{"CKENTHALPY_WATER_LIQUID", cells::Enthalpy_Water_Liquid},
                                   {"CKENTHALPY_WATER_VAPOUR", cells::Enthalpy_Water_Vapour},
                                   {"CKENTHALPY_ETHANOL_LIQUID", cells::Enthalpy_Ethanol_Liquid},
                                   {"CKENTHALPY_ETHANOL_VAPOUR", cells::Enthalpy_Ethanol_Vapour}};
    for (const Enthalpy& e : enthalpies) {
        // Holds a reference to the array's entry, which outlives every use of the lambda in this
        // turn of the loop.
        const auto compute = [&e](const std::vector<double>& v) { return e.compute(v[0]); };
        for (int k = 0; k < 200; ++k) {
            Spread_Case(table, e.name, {One(Number(random.Uniform(-50, 500)))}, compute);
        }
        // The texts are spelled as Token so that all entries of the list have one type, which the
        // loop needs to deduce it.
        for (const Token& t :
             {Number(25), Number(1e300), Number(-1e300), Token("s"), Token("#DIV/0!")}) {
            Spread_Case(table, e.name, {One(t)}, compute);
        }
        Spread_Case(table, e.name, {Random_Table(random, 5, 2, 0, 200)}, compute);
    }
}

void Schedule_Cases(Table& table) {
    Schedule_Case(table, Number(0.01), Number(3), Number(100));
    Schedule_Case(table, Number(0.05), Number(1000), Number(1000));
    Schedule_Case(table, Number(0), Number(12), Number(50));
    Schedule_Case(table, Number(0.01), Number(0), Number(100));
    // One more than the 1048576 rows of an Excel worksheet.
    Schedule_Case(table, Number(0.01), Number(1048577), Number(100));
    Schedule_Case(table, Number(0.01), Number(2.5), Number(100));
    Schedule_Case(table, "s", Number(3), Number(100));
    // Two different errors in one call, so the table records which one is reported.
    Schedule_Case(table, Number(0.01), "#N/A", "#NUM!");
    Schedule_Case(table, Number(1e300), Number(3), Number(1e300));
}

void Solve_Cases(Table& table, Random& random) {
    const auto solve = [](const std::vector<Block>& b) { return cells::Solve(b[0]); };
    const auto reduce = [](const std::vector<Block>& b) { return cells::Solve_Matrix(b[0]); };
    // Every size class of the elimination: unrolled, the two work areas, the caller's array.
    for (int R : {1, 2, 3, 4, 5, 6, 7, 10, 20, 50, 99, 100, 101, 130}) {
        const Rows system = Random_System(random, R);
        Block_Case(table, "CKSOLVE", {system}, solve);
        // The larger systems go to one function only, which keeps the table smaller: R = 130 alone
        // has 130 * 131 = 17030 argument tokens.
        if (R <= 20) Block_Case(table, "CKSOLVE_MATRIX", {system}, reduce);
    }
    // Both unknowns are close to 1. Eliminating with 1e-20 as the pivot multiplies by 1e20, which
    // swallows the other coefficients and gives 0 for the first unknown, so this case depends on
    // the choice of pivot.
    const Rows tiny_pivot = {{Number(1e-20), Number(1), Number(1)},
                             {Number(1), Number(1), Number(2)}};
    // The second row is twice the first, so elimination leaves no pivot for the second unknown.
    const Rows singular = {{Number(1), Number(2), Number(3)}, {Number(2), Number(4), Number(6)}};
    // Three rows need four columns to be a system; this has three.
    const Rows no_system = Random_Table(random, 3, 3, -1, 1);
    const Rows with_text = {{Number(1), "s", Number(3)}, {Number(2), Number(4), Number(6)}};
    // By rows #N/A is met first, by columns #DIV/0!, so the result tells the two orders apart.
    const Rows with_error = {{Number(1), "s", "#N/A"}, {"#DIV/0!", Number(4), Number(6)}};
    for (const Rows& system : {tiny_pivot, singular, no_system, with_text, with_error, Rows{}}) {
        Block_Case(table, "CKSOLVE", {system}, solve);
        Block_Case(table, "CKSOLVE_MATRIX", {system}, reduce);
    }
}

void Table_Cases(Table& table, Random& random) {
    const auto totals = [](const std::vector<Block>& b) { return cells::Row_Totals(b[0]); };
    const auto means = [](const std::vector<Block>& b) { return cells::Column_Means(b[0]); };
    // The first row's sum exceeds the largest double, about 1.8e308, while both column sums still
    // fit.
    const Rows overflow = {{Number(1e308), Number(1e308)}, {Number(1), Number(2)}};
    const Rows with_empty = {{Number(1), "e"}, {Number(1), Number(2)}};
    for (const Rows& t :
         {Random_Table(random, 1, 1, -1e6, 1e6), Random_Table(random, 3, 4, -1e6, 1e6),
          Random_Table(random, 17, 9, -1, 1), Random_Table(random, 1, 100, 0, 1e-300),
          Random_Table(random, 300, 2, -1e9, 1e9), overflow, with_empty, Rows{{"#NULL!"}},
          Rows{}}) {
        // Both functions get the same table, so each shape and odd cell is tried along rows and
        // along columns.
        Block_Case(table, "CKROW_TOTALS", {t}, totals);
        Block_Case(table, "CKCOLUMN_MEANS", {t}, means);
    }
}

void Series_Cases(Table& table, Random& random) {
    const auto add = [](const std::vector<Block>& b) { return cells::Add(b[0], b[1]); };
    const auto staged = [](const std::vector<Block>& b) { return cells::Staged_Sum(b[0], b[1]); };
    const auto staged_mean = [](const std::vector<Block>& b) {
        return cells::Staged_Mean(b[0], b[1]);
    };
    const auto mean = [](const std::vector<Block>& b) { return cells::Mean(b[0]); };
    const auto mixed = [](const std::vector<Block>& b) { return cells::Mixed_Sum(b[0], b[1]); };
    const auto mixed_mean = [](const std::vector<Block>& b) {
        return cells::Mixed_Mean(b[0], b[1]);
    };
    std::vector<std::pair<Rows, Rows>> pairs;
    for (int n : {1, 5, 33, 1000}) {
        pairs.emplace_back(Random_Table(random, n, 1, -1e3, 1e3),
                           Random_Table(random, n, 1, -1e3, 1e3));
        // A row against a column of the same count, to record what a difference in direction alone
        // does.
        pairs.emplace_back(Random_Table(random, 1, n, -1e3, 1e3),
                           Random_Table(random, n, 1, -1e3, 1e3));
    }
    pairs.emplace_back(Random_Table(random, 3, 1, 0, 1), Random_Table(random, 4, 1, 0, 1));
    // Four cells on each side but in different shapes, unlike the pair before, whose counts
    // differ.
    pairs.emplace_back(Random_Table(random, 2, 2, 0, 1), Random_Table(random, 4, 1, 0, 1));
    pairs.emplace_back(Column({Number(1), "s"}), Column({"#N/A", Number(1)}));
    // The first pair of cells overflows when added; the second is ordinary.
    pairs.emplace_back(Column({Number(1e308), Number(1)}), Column({Number(1e308), Number(1)}));
    pairs.emplace_back(Rows{}, Column({Number(1)}));
    for (const auto& [a, b] : pairs) {
        Block_Case(table, "CKADD", {a, b}, add);
        Block_Case(table, "CKSTAGED_SUM", {a, b}, staged);
        Number_Case(table, "CKSTAGED_MEAN", {a, b}, staged_mean);
        // Takes the first argument alone, so the unequal pairs above are ordinary input for it.
        Number_Case(table, "CKMEAN", {a}, mean);
    }
    std::vector<std::pair<Rows, Rows>> mixed_pairs;
    for (int n : {1, 4, 100}) {
        Rows k;
        // Rounded down, so the first argument holds whole numbers, unlike the 2.5 added below.
        for (int m = 0; m < n; ++m) k.push_back({Number(std::floor(random.Uniform(-1e6, 1e6)))});
        mixed_pairs.emplace_back(k, Random_Table(random, n, 1, -10, 10));
    }
    mixed_pairs.emplace_back(Column({Number(1), Number(2.5)}), Column({Number(1), Number(2)}));
    mixed_pairs.emplace_back(Column({Number(2147483648.0)}), Column({Number(1)}));
    // The smallest signed 32-bit integer, which just fits; its positive counterpart in the line
    // above is one too large.
    mixed_pairs.emplace_back(Column({Number(-2147483648.0)}), Column({Number(1)}));
    mixed_pairs.emplace_back(Column({"b", Number(1)}), Column({Number(1), "#VALUE!"}));
    for (const auto& [k, x] : mixed_pairs) {
        Block_Case(table, "CKMIXED_SUM", {k, x}, mixed);
        Number_Case(table, "CKMIXED_MEAN", {k, x}, mixed_mean);
    }
}

}  // namespace

// One generator feeds the groups in this order, so an added or removed draw changes the random
// cases of all later groups. Schedule_Cases draws nothing. The array is closed when the Table is
// destroyed on return.
int main() {
    Random random;
    Table table(stdout);
    Power_Cases(table, random);
    Payment_Cases(table, random);
    Enthalpy_Cases(table, random);
    Schedule_Cases(table);
    Solve_Cases(table, random);
    Table_Cases(table, random);
    Series_Cases(table, random);
    return 0;
}
