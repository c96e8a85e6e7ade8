// Vectors indexed by the boundary's signed counts, for test data.
#ifndef CELLKITS_TESTS_COUNTED_H
#define CELLKITS_TESTS_COUNTED_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ck_test {

// A std::vector indexed by the signed 32-bit counts of the boundary, so that a test written in
// terms of a count n and indices i < n needs no conversion at every element it touches.
template <class T>
class Counted : public std::vector<T> {
public:
    using std::vector<T>::vector;
    explicit Counted(std::int32_t n) : std::vector<T>(static_cast<std::size_t>(n)) {}
    Counted(std::int32_t n, const T& value) : std::vector<T>(static_cast<std::size_t>(n), value) {}
    T& operator[](std::ptrdiff_t i) { return this->data()[i]; }
    const T& operator[](std::ptrdiff_t i) const { return this->data()[i]; }
};

using Doubles = Counted<double>;
using Integers = Counted<std::int32_t>;

}  // namespace ck_test

#endif
