// The spreadsheet matrix: how a worksheet array reaches the matrix routines (the solve and the
// table statistics).
//
// The caller's doubles, column-major with a column stride of R + 1, passed by the first used
// element; element (i, j) is M[i + j·(R + 1)] and the element after the last used row of each
// column is never read or written. A VBA array dimensioned (0 To R, 0 To C) and passed by its
// element (1, 1) has exactly this layout.
#ifndef CELLKITS_CORE_STORAGE_SPREADSHEET_MATRIX_H
#define CELLKITS_CORE_STORAGE_SPREADSHEET_MATRIX_H

#include <cstddef>
#include <cstdint>

namespace cellkits {

// The column stride of a spreadsheet matrix of R rows.
inline std::ptrdiff_t Column_Stride(std::int32_t R) { return std::ptrdiff_t{R} + 1; }

}  // namespace cellkits

#endif
