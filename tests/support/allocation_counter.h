#pragma once

// Counts every malloc, calloc and realloc of the process: Qt's containers allocate through
// malloc, not operator new, so counting operator new alone misses them. Include this in one
// file of a program only, as it defines those functions. Under AddressSanitizer, which owns
// malloc, nothing is counted and kCountsAllocations is false.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KOLIX_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#define KOLIX_COUNT_ALLOCATIONS !__has_feature(address_sanitizer)
#else
#define KOLIX_COUNT_ALLOCATIONS 1
#endif

namespace kolix::test {

inline std::atomic<long long> g_allocations{0};

inline long long allocations()
{
    return g_allocations.load(std::memory_order_relaxed);
}

inline constexpr bool kCountsAllocations = KOLIX_COUNT_ALLOCATIONS;

} // namespace kolix::test

#if KOLIX_COUNT_ALLOCATIONS
extern "C" {
// glibc's own allocator under the names it exports for this.
void* __libc_malloc(size_t size) noexcept;               // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(size_t count, size_t size) noexcept; // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* p, size_t size) noexcept;     // NOLINT(bugprone-reserved-identifier)

void* malloc(size_t size) noexcept
{
    kolix::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept
{
    kolix::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept
{
    kolix::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif
