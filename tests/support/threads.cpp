// Threads from CreateThread or pthread_create, and the painted-stack measure of stack depth.

#include "threads.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#endif

namespace ck_test {

namespace {

struct Thread_Start {
    const std::function<void(int)>* body;
    int index;
    std::size_t stack_bytes;
};

#if defined(_WIN32)
// Wine gives every thread a stack of at least 1 MiB, whatever CreateThread asks for; the pages
// beyond the size asked for are made inaccessible, so that the thread has no more stack than
// that there either. (Windows itself reserves the size asked for: there is nothing beyond.)
void Limit_Stack_To(std::size_t bytes) {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    if (bytes == 0 || high - low <= bytes) return;
    DWORD previous = 0;
    VirtualProtect(reinterpret_cast<void*>(low), high - bytes - low, PAGE_NOACCESS, &previous);
}

DWORD WINAPI Thread_Entry(LPVOID start) {
    const Thread_Start* s = static_cast<const Thread_Start*>(start);
    Limit_Stack_To(s->stack_bytes);
    (*s->body)(s->index);
    return 0;
}
#else
void* Thread_Entry(void* start) {
    const Thread_Start* s = static_cast<const Thread_Start*>(start);
    (*s->body)(s->index);
    return nullptr;
}
#endif

// What the stack below the caller is painted with: a value no routine leaves on its stack.
constexpr std::uint64_t PAINT = 0x5ca1ab1e0ddba11ull;

}  // namespace

void Run_On_Threads(int count, std::size_t stack_bytes, const std::function<void(int)>& body) {
    std::vector<Thread_Start> starts;
    for (int k = 0; k < count; ++k) starts.push_back({&body, k, stack_bytes});
#if defined(_WIN32)
    std::vector<HANDLE> threads;
    for (Thread_Start& start : starts) {
        // With STACK_SIZE_PARAM_IS_A_RESERVATION the size is the whole stack, not only its
        // first commitment.
        HANDLE thread = CreateThread(nullptr, stack_bytes, Thread_Entry, &start,
                                     stack_bytes ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
        if (!thread) throw std::runtime_error("CreateThread failed");
        threads.push_back(thread);
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stack_bytes && pthread_attr_setstacksize(&attributes, stack_bytes) != 0)
        throw std::runtime_error("cannot set the stack size");
    std::vector<pthread_t> threads;
    for (Thread_Start& start : starts) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, Thread_Entry, &start) != 0)
            throw std::runtime_error("pthread_create failed");
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
#endif
}

std::size_t Stack_Size_Of_This_Thread() {
#if defined(_WIN32)
    // From the top of the stack down to the first page that can never be used: what lies between
    // is committed and writable, or reserved for the stack to grow into.
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    ULONG_PTR bottom = high;
    MEMORY_BASIC_INFORMATION region{};
    while (bottom > low &&
           VirtualQuery(reinterpret_cast<void*>(bottom - 1), &region, sizeof region)) {
        const bool usable = region.State == MEM_RESERVE ||
                            (region.State == MEM_COMMIT && (region.Protect & PAGE_READWRITE));
        if (!usable) break;
        bottom = reinterpret_cast<ULONG_PTR>(region.BaseAddress);
    }
    return static_cast<std::size_t>(high - bottom);
#else
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
#endif
}

// The painting and the search work below the stack pointer, where no object lives; the address
// sanitizer has no business there.
__attribute__((noinline, no_sanitize_address)) std::size_t Stack_Used_By(
    const std::function<void()>& call, std::size_t span) {
    std::uintptr_t sp;
#if defined(__x86_64__)
    __asm__ __volatile__("mov %%rsp, %0" : "=r"(sp));
#else
    __asm__ __volatile__("mov %%esp, %0" : "=r"(sp));
#endif
    // The painted words, from the highest (k = 0) down to the deepest (k = words - 1), start
    // right below the stack pointer: this function calls others, so the compiler keeps nothing
    // of its own there (only a function that calls nothing may use the area below it).
    const std::uintptr_t top = sp & ~std::uintptr_t{7};
    const std::size_t words = span / sizeof(std::uint64_t);
    const auto word = [top](std::size_t k) {
        return reinterpret_cast<volatile std::uint64_t*>(top - (k + 1) * sizeof(std::uint64_t));
    };
    // Downwards, one word after the other: Windows commits a stack page only when the one above
    // it has been touched.
    for (std::size_t k = 0; k < words; ++k) *word(k) = PAINT;
    call();
    for (std::size_t k = words; k-- > 0;)
        if (*word(k) != PAINT) return sp - reinterpret_cast<std::uintptr_t>(word(k));
    return 0;
}

}  // namespace ck_test
