// A caller's arrays with guard cells around them, for the tests and the fuzz targets alike: a
// series (Cells) and a worksheet matrix (Sheet), every cell outside what the routine may touch
// holding a recognisable signalling-NaN pattern that must survive every call. Under
// AddressSanitizer the fuzz targets poison those cells for the call (Guard, Reveal): an export
// that so much as reads one stops the program.
#ifndef CELLKITS_TESTS_GUARDED_CELLS_H
#define CELLKITS_TESTS_GUARDED_CELLS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bits.h"

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define CK_TEST_POISON 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define CK_TEST_POISON 1
#endif
#if defined(CK_TEST_POISON)
#  include <sanitizer/asan_interface.h>
#endif

namespace ck_test {

// Makes [first, first + bytes) unreadable and unwritable under AddressSanitizer, or readable
// and writable again.
inline void Poison(const void* first, std::size_t bytes) {
#if defined(CK_TEST_POISON)
    ASAN_POISON_MEMORY_REGION(first, bytes);
#else
    static_cast<void>(first);
    static_cast<void>(bytes);
#endif
}

inline void Unpoison(const void* first, std::size_t bytes) {
#if defined(CK_TEST_POISON)
    ASAN_UNPOISON_MEMORY_REGION(first, bytes);
#else
    static_cast<void>(first);
    static_cast<void>(bytes);
#endif
}

// The guard pattern: a signalling NaN, which arithmetic cannot produce, so a guard cell that a
// routine wrote through any computation no longer holds it.
constexpr std::uint64_t GUARD_BITS = 0x7ff4deadbeef0001ull;

template <class T>
T Guard_Value();
template <>
inline double Guard_Value<double>() {
    return From_Bits(GUARD_BITS);
}
template <>
inline std::int32_t Guard_Value<std::int32_t>() {
    return std::int32_t{-559038737};  // 0xdeadbeef
}

template <class T>
bool Same_Bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A caller's array of n elements (none when n ≤ 0) with MARGIN guard cells on either side. With
// no elements, data() points at the first guard cell after: any access through it is caught.
// Cells Hide() names are treated as guards too (the spare cells of a worksheet matrix). Every
// guard cell holds GUARD_BITS (a double's) or 0xdeadbeef (a 32-bit integer's).
template <class T>
class Cells {
public:
    static constexpr std::ptrdiff_t MARGIN = 8;

    explicit Cells(std::ptrdiff_t n)
        : n_(n > 0 ? n : 0),
          cells_(static_cast<std::size_t>(n_ + 2 * MARGIN), Guard_Value<T>()),
          hidden_(static_cast<std::size_t>(n_ + 2 * MARGIN), 0) {
        for (std::ptrdiff_t k = 0; k < MARGIN; ++k) {
            hidden_[static_cast<std::size_t>(k)] = 1;
            hidden_[static_cast<std::size_t>(n_ + MARGIN + k)] = 1;
        }
    }
    // A copy is made of revealed cells (between Guard() and Reveal() they cannot be read).
    Cells(const Cells&) = default;
    Cells& operator=(const Cells&) = delete;
    ~Cells() { Unpoison(cells_.data(), cells_.size() * sizeof(T)); }

    T* data() { return cells_.data() + MARGIN; }
    const T* data() const { return cells_.data() + MARGIN; }
    std::ptrdiff_t size() const { return n_; }
    T& operator[](std::ptrdiff_t i) { return cells_[static_cast<std::size_t>(MARGIN + i)]; }
    T operator[](std::ptrdiff_t i) const { return cells_[static_cast<std::size_t>(MARGIN + i)]; }

    // Element i becomes a guard cell: the routine must neither read nor write it.
    void Hide(std::ptrdiff_t i) {
        cells_[static_cast<std::size_t>(MARGIN + i)] = Guard_Value<T>();
        hidden_[static_cast<std::size_t>(MARGIN + i)] = 1;
    }

    // Poisons the guard cells for the call; Reveal() makes them readable again for the checks.
    void Guard() {
        for (std::size_t k = 0; k < cells_.size(); ++k)
            if (hidden_[k]) Poison(&cells_[k], sizeof(T));
    }
    void Reveal() { Unpoison(cells_.data(), cells_.size() * sizeof(T)); }

    // The guard cells that no longer hold the guard pattern.
    int Damaged_Guards() const {
        int damaged = 0;
        for (std::size_t k = 0; k < cells_.size(); ++k)
            if (hidden_[k] && !Same_Bits(cells_[k], Guard_Value<T>())) ++damaged;
        return damaged;
    }
    bool Guards_Intact() const { return Damaged_Guards() == 0; }

    // Every cell, guards included: two calls that leave the same of these did the same.
    const std::vector<T>& All() const { return cells_; }
    std::vector<std::uint64_t> All_Bits() const {
        std::vector<std::uint64_t> out;
        for (const T& x : cells_) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &x, sizeof x);
            out.push_back(bits);
        }
        return out;
    }
    // Puts back what All() gave, in the same storage (the routine was handed its address).
    void Restore(const std::vector<T>& all) { std::copy(all.begin(), all.end(), cells_.begin()); }

private:
    std::ptrdiff_t n_;
    std::vector<T> cells_;
    std::vector<unsigned char> hidden_;
};

// A worksheet matrix of R rows and C columns as a macro passes it, a VBA array dimensioned
// (0 To R, 0 To C) and passed by its element (1, 1): column-major, column stride R + 1, and the
// spare cell after the R used rows of each column a guard cell. No cells at all when R < 0 or
// C < 1: then any access is caught. At(i, j) is element (i, j) of the block; Block() is what the
// routine is passed.
class Sheet : public Cells<double> {
public:
    static constexpr std::uint64_t GUARD = GUARD_BITS;

    Sheet(std::int32_t rows, std::int32_t columns)
        : Cells<double>(rows >= 0 && columns >= 1 ? Stride(rows) * columns : 0),
          R(rows),
          C(columns) {
        if (size() == 0) return;
        for (std::ptrdiff_t j = 0; j < C; ++j) Hide(R + j * Stride(R));
    }

    double* Block() { return data(); }
    double& At(std::ptrdiff_t i, std::ptrdiff_t j) { return (*this)[i + j * Stride(R)]; }
    double At(std::ptrdiff_t i, std::ptrdiff_t j) const { return (*this)[i + j * Stride(R)]; }

    // Row-major copy of the R × C block.
    std::vector<double> Rows() const {
        std::vector<double> out;
        for (std::int32_t i = 0; i < R; ++i)
            for (std::int32_t j = 0; j < C; ++j) out.push_back(At(i, j));
        return out;
    }

    const std::int32_t R;
    const std::int32_t C;

private:
    static std::ptrdiff_t Stride(std::int32_t rows) { return std::ptrdiff_t{rows} + 1; }
};

}  // namespace ck_test

#endif
