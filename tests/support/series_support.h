// Helpers shared by the series library tests: series whose storage ends at an inaccessible
// page, so that reading or writing index n or beyond stops the test; order-sensitive data; and
// the definitions the results are checked against.
#ifndef CELLKITS_TESTS_SERIES_SUPPORT_H
#define CELLKITS_TESTS_SERIES_SUPPORT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bits.h"
#include "counted.h"

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace ck_test {

// n elements of T placed so that element n is the first element of a page that may be neither
// read nor written: any access at index n or beyond faults and ends the test program.
template <class T>
class Guarded {
public:
    explicit Guarded(std::int32_t n) : n_(static_cast<std::size_t>(n)) {
        const std::size_t page = Page_Size();
        const std::size_t used = (n_ * sizeof(T) + page - 1) / page * page;
        bytes_ = used + page;
#if defined(_WIN32)
        base_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (!base_ || !VirtualProtect(base_ + used, page, PAGE_NOACCESS, &old))
            throw std::runtime_error("cannot set up a guard page");
#else
        void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map series storage");
        base_ = static_cast<unsigned char*>(p);
        if (mprotect(base_ + used, page, PROT_NONE) != 0)
            throw std::runtime_error("cannot set up a guard page");
#endif
        data_ = reinterpret_cast<T*>(base_ + used) - n;
    }
    ~Guarded() {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, bytes_);
#endif
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T* data() { return data_; }
    T& operator[](std::ptrdiff_t i) { return data_[i]; }
    std::size_t size() const { return n_; }

    void assign(const std::vector<T>& values) {
        for (std::size_t i = 0; i < n_; ++i) data_[i] = values[i];
    }
    std::vector<T> Values() const { return std::vector<T>(data_, data_ + n_); }

private:
    static std::size_t Page_Size() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    std::size_t n_;
    std::size_t bytes_ = 0;
    unsigned char* base_ = nullptr;
    T* data_ = nullptr;
};

// Deterministic doubles of both signs spread over 2^-20 … 2^20, with full 53-bit significands:
// sums of them round at almost every step, so any change in the order of the additions shows
// in the last bits.
inline Doubles Mixed_Values(std::int32_t n, std::uint64_t seed) {
    Doubles v(n);
    std::uint64_t r = seed * 0x9E3779B97F4A7C15u + 1;
    for (auto& x : v) {
        r = r * 6364136223846793005u + 1442695040888963407u;
        const double significand = 1.0 + static_cast<double>(r >> 12) * 0x1p-52;
        const int exponent = static_cast<int>((r >> 4) % 41) - 20;
        x = std::ldexp((r & 1) ? -significand : significand, exponent);
    }
    return v;
}

// The mean as defined: s = 0.0, s = s + x[i] for i = 0 … n − 1 in increasing order, s / n.
inline double Mean_In_Order(const std::vector<double>& x) {
    double s = 0.0;
    for (double e : x) s = s + e;
    return s / static_cast<double>(x.size());
}

// The same additions regrouped into four interleaved partial sums, as a vectorised loop would
// do them: used only to show that the data tell the two orders apart.
inline double Mean_In_Four_Lanes(const std::vector<double>& x) {
    double lane[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < x.size(); ++i) lane[i % 4] = lane[i % 4] + x[i];
    return ((lane[0] + lane[1]) + (lane[2] + lane[3])) / static_cast<double>(x.size());
}

}  // namespace ck_test

#endif
