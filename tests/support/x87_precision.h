// Sets the x87 unit's precision control for the lifetime of an object, as a spreadsheet host
// (53 bits) or a MinGW program's start-up (64 bits) leaves it: results must not depend on it.
// Through the control word itself (fnstcw/fldcw), the same way on every x86 target: on 64-bit
// Windows _controlfp no longer reaches the x87 precision, though code that uses the x87 unit
// there still rounds by it.
#ifndef CELLKITS_TESTS_X87_PRECISION_H
#define CELLKITS_TESTS_X87_PRECISION_H

#if defined(__i386__) || defined(__x86_64__)
#  define CK_TEST_X87 1
#endif

namespace ck_test {

class X87_Precision {
public:
    // bits: 53 or 64.
    explicit X87_Precision(int bits) {
#if defined(CK_TEST_X87)
        saved_ = Read();
        const unsigned precision = bits == 64 ? 0x300u : 0x200u;  // bits 8 and 9
        Write(static_cast<unsigned short>((saved_ & ~0x300u) | precision));
#else
        (void)bits;
#endif
    }
    ~X87_Precision() {
#if defined(CK_TEST_X87)
        Write(saved_);
#endif
    }
    X87_Precision(const X87_Precision&) = delete;
    X87_Precision& operator=(const X87_Precision&) = delete;

    // The precision now set, in bits (0 where the target has no x87 unit).
    static int Current() {
#if defined(CK_TEST_X87)
        switch (Read() & 0x300u) {
            case 0x300u:
                return 64;
            case 0x200u:
                return 53;
            default:
                return 24;
        }
#else
        return 0;
#endif
    }

private:
#if defined(CK_TEST_X87)
    static unsigned short Read() {
        unsigned short word = 0;
        __asm__ __volatile__("fnstcw %0" : "=m"(word));
        return word;
    }
    static void Write(unsigned short word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

    unsigned short saved_ = 0;
#endif
};

}  // namespace ck_test

#endif
