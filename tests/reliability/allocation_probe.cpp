/*
 * Replaces malloc, calloc and realloc and keeps three process-wide atomics about them. Each
 * request goes through note(), which records its size first and then decides by the limit whether
 * it reaches glibc or fails, so refused requests are counted too. Sanitizer builds get stubs that
 * report zero.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace probe {
bool active() { return false; }
void reset() {}
size_t largest() { return 0; }
size_t total() { return 0; }
void refuse_above(size_t) {}
}  // namespace probe

#else

// glibc's own entry points; calling malloc from its replacement would recurse without end.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
// The probe's state: it has to be seen by every caller of malloc in the
// process.
std::atomic<size_t> g_largest{0};
std::atomic<size_t> g_total{0};
std::atomic<size_t> g_limit{0};

// False when the request is to fail.
bool note(size_t n)
{
    // A failed exchange reloads seen, so the loop also ends when another thread has stored a
    // larger size.
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
    g_total.fetch_add(n, std::memory_order_relaxed);
    const size_t limit = g_limit.load(std::memory_order_relaxed);
    return limit == 0 || n <= limit;
}

void* refused()
{
    errno = ENOMEM;
    return nullptr;
}
}  // namespace

extern "C" void* malloc(size_t n)
{
    return note(n) ? __libc_malloc(n) : refused();
}

extern "C" void* calloc(size_t count, size_t size)
{
    size_t n;
    // A product that overflows counts as SIZE_MAX, so it cannot slip under the limit as a small
    // wrapped number.
    return note(__builtin_mul_overflow(count, size, &n) ? SIZE_MAX : n)
               ? __libc_calloc(count, size)
               : refused();
}

extern "C" void* realloc(void* p, size_t n)
{
    return note(n) ? __libc_realloc(p, n) : refused();
}

namespace probe {
bool active() { return true; }
void reset()
{
    // The limit is left as it is; refuse_above(0) lifts it.
    g_largest.store(0, std::memory_order_relaxed);
    g_total.store(0, std::memory_order_relaxed);
}
size_t largest() { return g_largest.load(std::memory_order_relaxed); }
size_t total() { return g_total.load(std::memory_order_relaxed); }
void refuse_above(size_t limit) { g_limit.store(limit, std::memory_order_relaxed); }
}  // namespace probe

#endif
