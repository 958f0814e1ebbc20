#pragma once
// Counts heap allocations of a whole benchmark binary, so a benchmark can show that a
// steady-state step allocates nothing. Include from exactly one source file of a
// binary: it replaces the global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace ts::bench {
inline std::atomic<long long> gAllocations{0};
inline long long allocationCount() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace ts::bench

void* operator new(std::size_t n) {
    ts::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
