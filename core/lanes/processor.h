// What the processor and the operating system offer, asked of the processor itself (CPUID and
// the register state the system saves, XCR0): what each unit's processor test in lanes_<unit>.h
// reads. Nothing here runs at library load; no instruction of a vector unit is used.
#ifndef CELLKITS_CORE_LANES_PROCESSOR_H
#define CELLKITS_CORE_LANES_PROCESSOR_H

#include <cpuid.h>

#include <cstdint>

namespace cellkits {
namespace lanes {
namespace {

// The feature bits of CPUID leaf 1 (ECX) and leaf 7, subleaf 0 (EBX); zeros where the processor
// has no such leaf.
struct Processor_Features {
    unsigned leaf1_ecx = 0;
    unsigned leaf7_ebx = 0;
};

inline Processor_Features Features() {
    Processor_Features features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) features.leaf1_ecx = c;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) features.leaf7_ebx = b;
    return features;
}

// The register state the operating system saves for every thread (XCR0): vector registers a
// processor has are usable only if it saves them. 0 where the system does not enable XGETBV.
inline std::uint64_t Saved_Register_State(const Processor_Features& features) {
    if (!(features.leaf1_ecx & bit_OSXSAVE)) return 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

}  // namespace
}  // namespace lanes
}  // namespace cellkits

#endif
