// The caller's floating-point state as an export finds it and must leave it: the x87 control
// word (precision, rounding, exception masks) and the MXCSR of the SSE unit. Read and written
// with the instructions themselves, so that no C library's view of the environment is involved.
#ifndef CELLKITS_TESTS_FP_STATE_H
#define CELLKITS_TESTS_FP_STATE_H

#include <cstdint>

namespace ck_test {

struct Fp_State {
    std::uint16_t x87_control;
    std::uint32_t mxcsr;
};

// x87 precision control (bits 8 and 9 of the control word): 53-bit significands, as a
// spreadsheet host and every Windows thread start, or the full 64 bits.
constexpr std::uint16_t X87_PRECISION_MASK = 0x0300;
constexpr std::uint16_t X87_PRECISION_53 = 0x0200;
constexpr std::uint16_t X87_PRECISION_64 = 0x0300;

// The sticky exception flags of MXCSR (invalid, denormal, divide by zero, overflow, underflow,
// inexact). Arithmetic raises them as IEEE 754 says; they are the caller's to read or clear, so
// an export may add flags but never clear one.
constexpr std::uint32_t MXCSR_FLAGS = 0x003f;

inline std::uint16_t Read_X87_Control() {
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

inline void Write_X87_Control(std::uint16_t word) {
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

inline Fp_State Read_Fp_State() {
    Fp_State state{};
    state.x87_control = Read_X87_Control();
    __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
    return state;
}

inline void Write_Fp_State(const Fp_State& state) {
    Write_X87_Control(state.x87_control);
    __asm__ __volatile__("ldmxcsr %0" : : "m"(state.mxcsr));
}

// Everything of the state but the sticky flags: what an export must leave exactly as it was.
inline bool Same_Controls(const Fp_State& a, const Fp_State& b) {
    return a.x87_control == b.x87_control && (a.mxcsr & ~MXCSR_FLAGS) == (b.mxcsr & ~MXCSR_FLAGS);
}

}  // namespace ck_test

#endif
