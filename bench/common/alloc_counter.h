#pragma once
// Counts heap allocations of a whole benchmark binary, so a benchmark can show that a
// steady-state step allocates nothing. Include from exactly one source file of a binary.
//
// It counts at the C allocator: the binary's own malloc, calloc, realloc and the aligned forms
// take the place of the C library's for every shared library too, so allocations made inside
// Bullet (btAlignedAlloc calls malloc), the C++ runtime's operator new and any other library
// are all seen, not only our own `new`.
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace ts::bench {
inline std::atomic<long long> gAllocations{0};
inline long long allocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}
}  // namespace ts::bench

// glibc's own entry points behind malloc and friends.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
    ts::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ts::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    ts::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    ts::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    __libc_free(p);
}
}
