#include "inflate_whole.h"

#include "gzip_format.h"
#include "inflate_stream.h"

#if defined(REXXGZ_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cstdint>
#endif

namespace rexxgz {

#if defined(REXXGZ_HAVE_LIBDEFLATE)

namespace {

// Decompressors kept between calls.  Allocating one (some 11 KiB that it
// fills in part) made a call on a 115-byte member six times slower than
// zlib.  A slot is emptied and filled by one atomic exchange, so a kept
// decompressor serves one caller at a time; callers that find every slot
// empty allocate their own, and the ones that find every slot full when
// they are done free theirs.  At most kSlots are kept, however many threads
// call.
constexpr unsigned kSlots = 4;
std::atomic<libdeflate_decompressor*> kept[kSlots];

libdeflate_decompressor* take_decompressor()
{
    for (std::atomic<libdeflate_decompressor*>& slot : kept) {
        if (slot.load(std::memory_order_relaxed) == nullptr)
            continue;
        if (libdeflate_decompressor* d = slot.exchange(nullptr, std::memory_order_acquire))
            return d;
    }
    return libdeflate_alloc_decompressor();
}

void keep_decompressor(libdeflate_decompressor* d)
{
    for (std::atomic<libdeflate_decompressor*>& slot : kept) {
        libdeflate_decompressor* empty = nullptr;
        if (slot.compare_exchange_strong(empty, d, std::memory_order_release,
                                         std::memory_order_relaxed))
            return;
    }
    libdeflate_free_decompressor(d);
}

// True when the stream is stored blocks alone, up to its final one, and
// every one lies within the input.  zlib's inflate of those is a copy,
// faster than the CRC-32 that the engine's output would need, and no
// leniency of the engine concerns them.  Reads only in[0 .. size).
bool stored_only(const unsigned char* in, size_t size)
{
    size_t at = 0;
    for (;;) {
        // A stored block starts on a byte: BFINAL, BTYPE 00, padding, then
        // LEN and NLEN.
        if (at >= size || (in[at] & 0x06) != 0)
            return false;
        const bool final = (in[at] & 0x01) != 0;
        if (size - at < 5)
            return false;
        const size_t len = in[at + 1] | static_cast<size_t>(in[at + 2]) << 8;
        if (size - at - 5 < len)
            return false;
        at += 5 + len;
        if (final)
            return true;
    }
}

// The CRC-32 that checks the engine's output.  ISA-L's is never slower than
// libdeflate's, and with AVX-512 three to four times as fast (47 to 60 GB/s
// against 15), which takes the check out of sight beside the decoding.
// Where ISA-L is not built in (i386) libdeflate's stays: zlib's is slower.
uint32_t output_crc(const unsigned char* out, size_t size)
{
#if defined(REXXGZ_HAVE_ISAL)
    return crc32_update(0, out, size);
#else
    return libdeflate_crc32(0, out, size);
#endif
}

// The loader runs this when the library is unloaded, and at exit.
__attribute__((destructor)) void release_at_unload()
{
    release_whole_engines();
}

// A result block this large is fresh memory from the system, each of its
// 4 KiB pages faulted in as the engine first writes it: for 64 MiB half the
// time of the call.  Huge pages over the part of the block that they cover
// cut the faults 512-fold where the system gives them on request.
constexpr size_t kHugeFrom = 32 * 1024 * 1024;
constexpr uintptr_t kHugePage = 2 * 1024 * 1024;

void advise_huge_pages([[maybe_unused]] unsigned char* out, [[maybe_unused]] size_t size)
{
#if defined(MADV_HUGEPAGE)
    if (size < kHugeFrom)
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(out) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(out) + size) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace

bool inflate_whole(const unsigned char* in, size_t in_size, unsigned char* out,
                   size_t out_size, size_t* produced)
{
    if (stored_only(in, in_size))
        return false;
    libdeflate_decompressor* d = take_decompressor();
    if (!d)
        return false;
    advise_huge_pages(out, out_size);
    size_t used = 0;
    size_t made = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress_ex(d, in, in_size, out, out_size, &used, &made);
    keep_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS)
        return false;
    const unsigned char* trailer = in + used;
    if (get_le32(trailer + kCrcSize) != static_cast<uint32_t>(made) ||
        get_le32(trailer) != output_crc(out, made))
        return false;
    *produced = made;
    return true;
}

void release_whole_engines()
{
    for (std::atomic<libdeflate_decompressor*>& slot : kept)
        if (libdeflate_decompressor* d = slot.exchange(nullptr, std::memory_order_acquire))
            libdeflate_free_decompressor(d);
}

#else

bool inflate_whole(const unsigned char*, size_t, unsigned char*, size_t, size_t*)
{
    return false;
}

void release_whole_engines() {}

#endif

}  // namespace rexxgz
