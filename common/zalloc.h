// zlib allocation functions that keep the memory of a finished deflate
// stream for the next one, and the file reader's two buffers for its next
// call.
//
// A deflate stream at memory level 8 with a 32 KiB window takes four blocks
// of 64 KiB and its state of about 6 KiB.  Given back to glibc's malloc when
// the stream ends, that memory usually went back to the system, and the next
// stream faulted it in again: most of the time of a call on a short string.  These
// functions keep the blocks of one such stream instead, for any thread to
// take next.  What they keep is bounded (kKeptBytes in all, however many
// threads call) and changes no byte that zlib writes.
#pragma once

#include <zlib.h>

#include <cstddef>

namespace rexxgz {

// The most memory kept at any time, headers not counted.
constexpr size_t kKeptBytes = 8 * 1024 + 4 * 64 * 1024 + 2 * (256 * 1024 + 64);

// z_stream allocation functions: zalloc and zfree.  Safe for concurrent use.
voidpf keep_alloc(voidpf opaque, uInt items, uInt size);
void keep_free(voidpf opaque, voidpf address);

// Has `strm` (before deflateInit*) allocate through keep_alloc/keep_free.
inline void use_kept_memory(z_stream* strm)
{
    strm->zalloc = keep_alloc;
    strm->zfree = keep_free;
    strm->opaque = Z_NULL;
}

// Gives every kept block back to the heap.  The library does this when it
// is unloaded; a block freed later is kept again.
void release_kept_memory();

}  // namespace rexxgz
