// Table statistics: row totals and column means of a worksheet table, computed where the table
// stands in the caller's array, whatever its size.
//
// Every total and every mean is its own in-order sum: s = 0.0, then s = s + x for each element
// in turn, each addition rounded to double, exactly as one sum taken at a time. Only sums that
// do not depend on each other go side by side, in the two lanes of an SSE2 vector and in
// several such vectors at once (lanes/lanes.h), so that the additions of one sum no longer wait on
// each other's latency alone:
//
// - Row totals: the rows of a column are contiguous, so two adjacent rows' totals fill one
//   vector directly and each column adds one load to each vector.
// - Column means: two adjacent columns share a vector; each pair of rows is brought across by
//   one exchange of lanes (row i of both columns, then row i + 1).

#include "tables/table_statistics.h"
#include "lanes/lanes.h"
#include "series/mean_of_sum.h"
#include "storage/spreadsheet_matrix.h"
#include "storage/work_storage.h"

namespace cellkits {

namespace {

using Pair = lanes::Lanes<2>;

// Vectors of running sums side by side: what the vector registers (lanes_sse2.h: 16 on x86-64,
// 8 on 32-bit x86) hold together with the operands, half of them for a row total's sums and
// three eighths for a column mean's.
constexpr int TOTAL_VECTORS = lanes::VECTOR_REGISTERS<2> / 2;
constexpr int MEAN_VECTORS = lanes::VECTOR_REGISTERS<2> * 3 / 8;

// Rows i … i + 2V − 1: their totals of the `columns` columns before the total column.
template <int V>
void Total_Rows(double* M, Index S, Index columns, Index i) {
    Pair::Vector s[std::size_t{V}];
    for (int v = 0; v < V; ++v) s[v] = Pair::Splat(0.0);
    for (Index j = 0; j < columns; ++j) {
        const double* const column = M + i + j * S;
        for (int v = 0; v < V; ++v) s[v] = s[v] + Pair::Load(column + 2 * v);
    }
    double* const total = M + i + columns * S;
    for (int v = 0; v < V; ++v) Pair::Store(total + 2 * v, s[v]);
}

// Columns j … j + 2V − 1 of R rows: their means.
template <int V>
void Mean_Columns(const double* M, Index S, std::int32_t R, Index j, double* avg) {
    Pair::Vector s[std::size_t{V}];
    for (int v = 0; v < V; ++v) s[v] = Pair::Splat(0.0);
    const double* const first = M + j * S;
    Index i = 0;
    for (; i + 1 < R; i += 2) {
        for (int v = 0; v < V; ++v) {
            const Pair::Vector a = Pair::Load(first + i + 2 * v * S);        // (i, 2v), (i + 1, 2v)
            const Pair::Vector b = Pair::Load(first + i + (2 * v + 1) * S);  // … of column 2v + 1
            s[v] = s[v] + lanes::First_Lanes(a, b);
            s[v] = s[v] + lanes::Second_Lanes(a, b);
        }
    }
    if (i < R) {
        for (int v = 0; v < V; ++v)
            s[v] = s[v] + Pair::Vector{first[i + 2 * v * S], first[i + (2 * v + 1) * S]};
    }
    for (int v = 0; v < V; ++v) {
        avg[j + 2 * v] = Mean_Of_Sum(s[v][0], R);
        avg[j + 2 * v + 1] = Mean_Of_Sum(s[v][1], R);
    }
}

}  // namespace

void Compute_ADD_Column_Matrix(double* M, std::int32_t R, std::int32_t C) {
    if (R < 1 || C < 1) return;
    const Index S = Column_Stride(R);
    const Index columns = C - 1;  // the columns before the total column
    Index i = 0;
    for (; i + 2 * TOTAL_VECTORS <= R; i += 2 * TOTAL_VECTORS)
        Total_Rows<TOTAL_VECTORS>(M, S, columns, i);
    for (; i + 2 <= R; i += 2) Total_Rows<1>(M, S, columns, i);
    if (i < R) {
        double s = 0.0;
        for (Index j = 0; j < columns; ++j) s = s + M[i + j * S];
        M[i + columns * S] = s;
    }
}

void Compute_AVG_Column_Matrix(const double* M, std::int32_t R, std::int32_t C, double* avg) {
    // No rows gives the quiet NaN of every empty mean, whether R is 0 or negative.
    if (R < 1) {
        for (Index j = 0; j < C; ++j) avg[j] = Mean_Of_Sum(0.0, R);
        return;
    }
    const Index S = Column_Stride(R);
    Index j = 0;
    for (; j + 2 * MEAN_VECTORS <= C; j += 2 * MEAN_VECTORS)
        Mean_Columns<MEAN_VECTORS>(M, S, R, j, avg);
    for (; j + 2 <= C; j += 2) Mean_Columns<1>(M, S, R, j, avg);
    if (j < C) {
        double s = 0.0;
        for (Index i = 0; i < R; ++i) s = s + M[i + j * S];
        avg[j] = Mean_Of_Sum(s, R);
    }
}

}  // namespace cellkits
