// What every fuzz target shares: the input read as the choices of one call (export, counts,
// shapes, values), the caller's arrays with guard cells around them, comparisons of results, the
// check of the caller's floating-point controls, and the tally of executions per export printed
// when the program ends.
//
// Under AddressSanitizer the guard cells (and the spare cell after each column of a worksheet
// matrix) are poisoned: an export that so much as reads one stops the program. Elsewhere they
// hold a recognisable signalling-NaN pattern that must survive every call.
#ifndef CELLKITS_TESTS_FUZZ_SUPPORT_H
#define CELLKITS_TESTS_FUZZ_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "bits.h"
#include "fp_state.h"
#include "guarded_cells.h"

namespace ck_fuzz {

using ck_test::Bits_Of;
using ck_test::From_Bits;

// ---- Failures ----

// What the current call is, for the message of a failure: set by each target before it calls.
inline char* Current_Call() {
    static char text[256] = "";
    return text;
}

template <class... A>
void Describe(const char* format, A... args) {
    std::snprintf(Current_Call(), 256, format, args...);
}

// Stops the program: libFuzzer keeps the input as a crash artifact, a replay fails.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "\nPROPERTY VIOLATED: %s\n  in %s\n", what, Current_Call());
    std::fflush(stderr);
    std::abort();
}

inline void Require(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// ---- Comparisons ----

using ck_test::Same_Value;

// The floating-point controls are the caller's: runs call() and requires them unchanged.
template <class Call>
void Keeping_Controls(Call call) {
    const ck_test::Fp_State before = ck_test::Read_Fp_State();
    call();
    const ck_test::Fp_State after = ck_test::Read_Fp_State();
    if (!ck_test::Same_Controls(before, after)) {
        ck_test::Write_Fp_State(before);
        Fail("the export changed the x87 control word or MXCSR");
    }
}

// ---- Reading an input ----

// The most negative count: where arithmetic on a count (R + 1, the offset of a column) would
// overflow first.
constexpr std::int32_t LOWEST_COUNT = std::numeric_limits<std::int32_t>::min();

// Doubles a hostile caller passes: both zeros, subnormals, the ends of the normal range,
// infinities, quiet and signalling NaNs of both signs and with payloads, huge and tiny
// magnitudes, and a few ordinary values.
constexpr std::uint64_t SPECIAL_VALUES[] = {
    0x0000000000000000ull,  // +0.0
    0x8000000000000000ull,  // -0.0
    0x0000000000000001ull,  // smallest subnormal
    0x800fffffffffffffull,  // largest negative subnormal
    0x0008000000000000ull,  // a subnormal of half the normal minimum
    0x0010000000000000ull,  // smallest normal
    0x7fefffffffffffffull,  // largest finite
    0xffefffffffffffffull,  // most negative finite
    0x7ff0000000000000ull,  // +inf
    0xfff0000000000000ull,  // -inf
    0x7ff8000000000000ull,  // quiet NaN
    0xfff8000000000000ull,  // negative quiet NaN
    0x7ff80000000f00d5ull,  // quiet NaN with a payload
    0x7ff0000000000001ull,  // signalling NaN
    0xfff4000000000123ull,  // negative signalling NaN with a payload
    0x7fe1ccf385ebc8a0ull,  // 1e308
    0x0031fa182c40c60dull,  // 1e-307
    0x3ff0000000000000ull,  // 1.0
    0xbff0000000000000ull,  // -1.0
    0x3fe0000000000000ull,  // 0.5
    0x3fb999999999999aull,  // 0.1
    0x4039000000000000ull,  // 25.0
    0x4059000000000000ull,  // 100.0
    0x3cb0000000000000ull,  // 2^-52
    0x3ca0000000000000ull,  // 2^-53
    0x43e0000000000000ull,  // 2^63
};

// The input of one call, read front to back. Once it is used up the reader goes on with bytes
// from a generator seeded by the whole input, so that a short input still fills a long series
// and the same input always makes the same call.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a of the input
        for (std::size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 0x100000001b3ull;
        state_ = h;
    }

    std::uint8_t Byte() {
        if (used_ < size_) return data_[used_++];
        if (spare_bytes_ == 0) {
            spare_ = Generated();
            spare_bytes_ = 8;
        }
        --spare_bytes_;
        const std::uint8_t b = static_cast<std::uint8_t>(spare_);
        spare_ >>= 8;
        return b;
    }

    // `bytes` bytes of the input, the first one lowest.
    std::uint64_t Bits(int bytes) {
        if (used_ >= size_ && bytes == 8) return Generated();  // the common case of long series
        std::uint64_t b = 0;
        for (int k = 0; k < bytes; ++k) b |= std::uint64_t{Byte()} << (8 * k);
        return b;
    }

    template <class T, std::size_t N>
    T Pick(const T (&table)[N]) {
        return table[Byte() % N];
    }

    // Mostly one of the `usual` counts, now and then one of the `large` ones (which cost far
    // more per call, so that they are not tried at the expense of everything else), and now and
    // then any count from −32768 to 32767.
    template <std::size_t N, std::size_t M>
    std::int32_t Count(const std::int32_t (&usual)[N], const std::int32_t (&large)[M]) {
        const std::uint8_t kind = Byte();
        if (kind < 208) return Pick(usual);
        if (kind < 240) return Pick(large);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(Bits(2)));
    }

    // A double as a hostile caller may pass it: a special value, any 64 bits, or an ordinary
    // number.
    double Value() {
        const std::uint8_t kind = Byte();
        if (kind < 64) return From_Bits(Pick(SPECIAL_VALUES));
        if (kind < 128) return From_Bits(Bits(8));
        return Ordinary();
    }

    // A finite double of either sign, with a full significand and a magnitude between 2^-30
    // and 2^30: sums of such numbers round at nearly every step, so a change in the order of
    // the operations shows in the last bits.
    double Ordinary() {
        const std::uint64_t b = Bits(8);
        const double significand = 1.0 + static_cast<double>(b >> 12) * 0x1p-52;
        const int exponent = static_cast<int>((b >> 4) % 61) - 30;
        return std::ldexp((b & 1) ? -significand : significand, exponent);
    }

    // A double in [−1, 1), in steps of 2^-15.
    double Unit() { return static_cast<double>(Bits(2)) / 32768.0 - 1.0; }

    // A value of the kind `fill` asks for (see Fill).
    double Value_Of(std::uint8_t fill) {
        switch (fill % 3) {
            case 0:
                return Value();
            case 1:
                return Ordinary();
            default:
                return Byte() < 16 ? Value() : Ordinary();
        }
    }

    // How a target fills its arrays: every element hostile, every one ordinary, or ordinary
    // with a hostile one now and then.
    std::uint8_t Fill() { return Byte(); }

private:
    // splitmix64
    std::uint64_t Generated() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
    std::uint64_t state_;
    std::uint64_t spare_ = 0;  // generated bytes not yet handed out
    int spare_bytes_ = 0;
};

// ---- The caller's arrays (guarded_cells.h) ----

using ck_test::Cells;
using ck_test::GUARD_BITS;
using ck_test::Guard_Value;
using ck_test::Same_Bits;
using ck_test::Sheet;

// Whether two snapshots of an array are the same bits, cell for cell.
template <class T>
bool Same_Cells(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// ---- One call, made twice ----

namespace detail {

template <class Saved, std::size_t... K, class... T>
void Restore_Each(const Saved& saved, std::index_sequence<K...>, Cells<T>&... arrays) {
    (arrays.Restore(std::get<K>(saved)), ...);
}

template <class Saved, std::size_t... K, class... T>
bool Same_Each(const Saved& saved, std::index_sequence<K...>, const Cells<T>&... arrays) {
    return (Same_Cells(std::get<K>(saved), arrays.All()) && ...);
}

}  // namespace detail

// Runs call() (which returns the export's result, or 0.0 for a routine without one) with the
// arrays' guard cells poisoned and the floating-point controls watched; then puts every array
// back as it was before and runs it again. The same call must give the same bits: in the
// result and in every cell, guards included. Returns the result; the arrays hold what the
// second call left, for the target's own checks.
template <class Call, class... T>
double Call_Twice(Call call, Cells<T>&... arrays) {
    const auto before = std::make_tuple(arrays.All()...);
    const auto once = [&] {
        (arrays.Guard(), ...);
        double result = 0.0;
        Keeping_Controls([&] { result = call(); });
        (arrays.Reveal(), ...);
        return result;
    };
    const double first = once();
    const auto after_first = std::make_tuple(arrays.All()...);
    detail::Restore_Each(before, std::index_sequence_for<T...>{}, arrays...);
    const double second = once();
    Require(Bits_Of(first) == Bits_Of(second), "the same call twice returned different bits");
    Require(detail::Same_Each(after_first, std::index_sequence_for<T...>{}, arrays...),
            "the same call twice left different bits in the caller's arrays");
    return second;
}

// ---- The tally of calls ----

// Executions per export of one fuzz target, printed to standard error when the program ends
// (after libFuzzer's own statistics). Made once, as a static object of the target.
class Tally {
public:
    template <std::size_t N>
    explicit Tally(const char* const (&names)[N]) : names_(names), counts_(N, 0) {}
    ~Tally() {
        for (std::size_t k = 0; k < counts_.size(); ++k)
            std::fprintf(stderr, "executions of %s: %llu\n", names_[k],
                         static_cast<unsigned long long>(counts_[k]));
    }
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

    void Count(std::size_t export_index) { ++counts_[export_index]; }

private:
    const char* const* names_;
    std::vector<std::uint64_t> counts_;
};

}  // namespace ck_fuzz

// The entry point of every fuzz target: libFuzzer calls it with each input it makes, the replay
// program with each file of a corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#endif
