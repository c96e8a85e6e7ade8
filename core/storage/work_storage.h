// What the routines' fixed work storage shares: its capacity and the index type of the loops
// over it and over the caller's arrays.
#ifndef CELLKITS_CORE_STORAGE_WORK_STORAGE_H
#define CELLKITS_CORE_STORAGE_WORK_STORAGE_H

#include <cstddef>
#include <cstdint>

namespace cellkits {

// The capacity of every fixed work area: the staged series routine's buffers and each side of
// the work matrix.
constexpr std::int32_t WORK_DIM = 100;

// Offsets into a caller's array: (R + 1)·C can exceed what a 32-bit count holds.
using Index = std::ptrdiff_t;

}  // namespace cellkits

#endif
