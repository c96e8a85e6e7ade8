// No export allocates from the heap: not for ordinary sizes, and not for the sizes served
// beyond the work areas (long series, systems of 100 equations and more, large tables). Every
// allocation of the process is counted while one export call runs, and there must be none.
//
// The count comes from malloc, calloc, realloc, the aligned allocators, free and operator new,
// defined in this program and so found before the C library's own by every shared object the
// program loads. Under a sanitizer, which owns those functions itself, the count comes from its
// allocation hooks instead.
//
// One allocation is the C library's and happens once per process, not per call: stdout's
// buffer, on the first output of the program. A host has long made it by the time it calls an
// export, and so has this program (GoogleTest prints before every test); the test writes to
// stdout once more before counting, so that echosolvekit's printing counts only what printing
// allocates beyond it, which must be nothing.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "export_cases.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void Note_Allocation() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void Malloc_Hook(const volatile void*, std::size_t) { Note_Allocation(); }
void Free_Hook(const volatile void*) {}
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(Malloc_Hook, Free_Hook);

}  // namespace

#else

// The C library's allocator under its own names.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
extern "C" void __libc_free(void* p);

extern "C" void* malloc(std::size_t size) noexcept {
    Note_Allocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    Note_Allocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept {
    Note_Allocation();
    return __libc_realloc(p, size);
}
extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Note_Allocation();
    return __libc_memalign(alignment, size);
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Note_Allocation();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept {
    Note_Allocation();
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : ENOMEM;
}
extern "C" void free(void* p) noexcept { __libc_free(p); }

void* operator new(std::size_t size) {
    Note_Allocation();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    Note_Allocation();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }

#endif

TEST(Heap, TheCountSeesAllocations) {
    // What the count is made of works: a plain malloc and a new are both seen.
    allocations = 0;
    counting = true;
    void* volatile block = std::malloc(24);
    int* volatile number = new int(7);
    counting = false;
    std::free(block);
    delete number;
    EXPECT_EQ(allocations.load(), 2);
}

TEST(Heap, NoExportAllocates) {
    std::printf("the C library's stdout buffer exists\n");
    std::fflush(stdout);
    for (const ck_test::Export_Case& c : ck_test::Every_Export_Case()) {
        const std::unique_ptr<ck_test::Export_Call> call = c.prepare();
        call->Reset();
        if (c.prints) testing::internal::CaptureStdout();
        allocations = 0;
        counting = true;
        call->Run();
        counting = false;
        if (c.prints) testing::internal::GetCapturedStdout();
        EXPECT_EQ(allocations.load(), 0) << c.Name() << " allocated from the heap";
    }
}
