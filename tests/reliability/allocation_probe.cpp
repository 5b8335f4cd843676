#include "allocation_probe.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace probe {
bool active() { return false; }
void reset() {}
size_t largest() { return 0; }
}  // namespace probe

#else

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
// The one piece of mutable global state: it has to be seen by every caller of
// malloc in the process.
std::atomic<size_t> g_largest{0};

void note(size_t n)
{
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}
}  // namespace

extern "C" void* malloc(size_t n)
{
    note(n);
    return __libc_malloc(n);
}

extern "C" void* calloc(size_t count, size_t size)
{
    size_t n;
    note(__builtin_mul_overflow(count, size, &n) ? SIZE_MAX : n);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t n)
{
    note(n);
    return __libc_realloc(p, n);
}

namespace probe {
bool active() { return true; }
void reset() { g_largest.store(0, std::memory_order_relaxed); }
size_t largest() { return g_largest.load(std::memory_order_relaxed); }
}  // namespace probe

#endif
