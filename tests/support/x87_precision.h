// Sets the x87 unit's precision control for the lifetime of an object, as a spreadsheet host
// (53 bits) or a MinGW program's start-up (64 bits) leaves it: results must not depend on it.
// On Windows through _controlfp, on x86 Linux through the FPU control word.
#ifndef CELLKITS_TESTS_X87_PRECISION_H
#define CELLKITS_TESTS_X87_PRECISION_H

#if defined(_WIN32)
#  include <float.h>
#elif defined(__x86_64__) || defined(__i386__)
#  include <fpu_control.h>
#  define CK_TEST_LINUX_X87 1
#endif

namespace ck_test {

class X87_Precision {
public:
    // bits: 53 or 64.
    explicit X87_Precision(int bits) {
#if defined(_WIN32)
        saved_ = _controlfp(0, 0);
        _controlfp(bits == 64 ? _PC_64 : _PC_53, _MCW_PC);
#elif defined(CK_TEST_LINUX_X87)
        _FPU_GETCW(saved_);
        const unsigned precision = bits == 64 ? _FPU_EXTENDED : _FPU_DOUBLE;
        fpu_control_t word =
            static_cast<fpu_control_t>((saved_ & ~unsigned{_FPU_EXTENDED}) | precision);
        _FPU_SETCW(word);
#else
        (void)bits;
#endif
    }
    ~X87_Precision() {
#if defined(_WIN32)
        _controlfp(saved_, _MCW_PC);
#elif defined(CK_TEST_LINUX_X87)
        _FPU_SETCW(saved_);
#endif
    }
    X87_Precision(const X87_Precision&) = delete;
    X87_Precision& operator=(const X87_Precision&) = delete;

    // The precision now set, in bits (0 where the target has no x87 control word).
    static int Current() {
#if defined(_WIN32)
        return (_controlfp(0, 0) & _MCW_PC) == _PC_64   ? 64
               : (_controlfp(0, 0) & _MCW_PC) == _PC_53 ? 53
                                                        : 24;
#elif defined(CK_TEST_LINUX_X87)
        fpu_control_t word;
        _FPU_GETCW(word);
        return (word & _FPU_EXTENDED) == _FPU_EXTENDED ? 64
               : (word & _FPU_EXTENDED) == _FPU_DOUBLE ? 53
                                                       : 24;
#else
        return 0;
#endif
    }

private:
#if defined(_WIN32)
    unsigned int saved_ = 0;
#elif defined(CK_TEST_LINUX_X87)
    fpu_control_t saved_ = 0;
#endif
};

}  // namespace ck_test

#endif
