#include "zalloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace rexxgz {

namespace {

// Every block starts with this header: its size and the shelf that keeps
// it.  zlib's part follows, aligned as malloc's blocks are.
struct alignas(alignof(std::max_align_t)) Header {
    size_t bytes;
    unsigned shelf;
};

constexpr unsigned kNoShelf = ~0u;

// The shelves: room for one deflate stream, its state and then window,
// prev, head and pending buffer, and for the file reader's source (256 KiB
// and the 64 bytes kept behind it) and output.  A request goes to the first shelf whose
// size holds it; larger ones, and blocks beyond the slots, go to the heap.
struct ShelfSize {
    size_t bytes;
    unsigned slots;
};
constexpr ShelfSize kShelves[] = {{8 * 1024, 1}, {64 * 1024, 4}, {256 * 1024 + 64, 2}};
constexpr unsigned kShelfCount = sizeof kShelves / sizeof kShelves[0];
constexpr unsigned kMaxSlots = 4;

constexpr bool slots_suffice()
{
    for (const ShelfSize& s : kShelves)
        if (s.slots > kMaxSlots)
            return false;
    return true;
}
static_assert(slots_suffice(), "kMaxSlots holds every shelf's slots");

constexpr size_t shelved_bytes()
{
    size_t sum = 0;
    for (const ShelfSize& s : kShelves)
        sum += s.bytes * s.slots;
    return sum;
}
static_assert(shelved_bytes() == kKeptBytes, "kKeptBytes is what the shelves hold");

// The kept blocks.  A slot is emptied and filled by one atomic operation,
// so that a kept block is taken by one caller only.  Blocks are taken last
// kept first: deflateEnd frees in the reverse order of deflateInit's
// requests, so each block serves the same array in the next stream.  Swapped
// around, window, prev, head and pending buffer lay so that deflate of 64 MiB
// of zeros ran at 0.34 of plain zlib's speed.
std::atomic<Header*> slots[kShelfCount][kMaxSlots];

// A kept block stays unaddressable to AddressSanitizer until it is taken
// again, so that a stream used after its end is still reported.
void hide([[maybe_unused]] Header* h)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(h + 1, h->bytes);
#endif
}

void show([[maybe_unused]] Header* h)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(h + 1, h->bytes);
#endif
}

unsigned shelf_for(size_t n)
{
    for (unsigned s = 0; s < kShelfCount; ++s)
        if (n <= kShelves[s].bytes)
            return s;
    return kNoShelf;
}

// A kept block of shelf `s` with room for `n` bytes, or null.  A smaller
// one (from a stream set up otherwise) goes back to the heap.
Header* take(unsigned s, size_t n)
{
    for (unsigned i = kShelves[s].slots; i-- > 0;) {
        std::atomic<Header*>& slot = slots[s][i];
        if (slot.load(std::memory_order_relaxed) == nullptr)
            continue;
        if (Header* h = slot.exchange(nullptr, std::memory_order_acquire)) {
            show(h);
            if (h->bytes >= n)
                return h;
            std::free(h);
            return nullptr;
        }
    }
    return nullptr;
}

// Keeps `h` in a free slot of its shelf; false when all are full.
bool keep(Header* h)
{
    const unsigned s = h->shelf;
    hide(h);
    for (unsigned i = 0; i < kShelves[s].slots; ++i) {
        Header* empty = nullptr;
        if (slots[s][i].compare_exchange_strong(empty, h, std::memory_order_release,
                                                std::memory_order_relaxed))
            return true;
    }
    show(h);
    return false;
}

// The loader runs this when the library is unloaded, and at exit.
__attribute__((destructor)) void release_at_unload()
{
    release_kept_memory();
}

}  // namespace

voidpf keep_alloc(voidpf, uInt items, uInt size)
{
    if (size != 0 && items > (SIZE_MAX - sizeof(Header)) / size)
        return Z_NULL;
    const size_t n = static_cast<size_t>(items) * size;
    const unsigned s = shelf_for(n);
    if (s != kNoShelf) {
        if (Header* h = take(s, n))
            return h + 1;
    }
    // Blocks have the size asked for, so that they lie in the heap as they
    // would for zlib's own allocation functions.
    Header* h = static_cast<Header*>(std::malloc(sizeof(Header) + n));
    if (!h)
        return Z_NULL;
    h->bytes = n;
    h->shelf = s;
    return h + 1;
}

void keep_free(voidpf, voidpf address)
{
    if (!address)
        return;
    Header* h = static_cast<Header*>(address) - 1;
    if (h->shelf != kNoShelf && keep(h))
        return;
    std::free(h);
}

void release_kept_memory()
{
    for (unsigned s = 0; s < kShelfCount; ++s)
        for (unsigned i = 0; i < kShelves[s].slots; ++i)
            if (Header* h = slots[s][i].exchange(nullptr, std::memory_order_acquire)) {
                show(h);
                std::free(h);
            }
}

}  // namespace rexxgz
