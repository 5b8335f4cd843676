#include "inflate_stream.h"

#include "gzip_format.h"
#include "zalloc.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#if defined(REXXGZ_HAVE_ISAL)
#include <immintrin.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

namespace rexxgz {

namespace {

// One step moves at most this many bytes each way: zlib counts in uInt.
uInt step_size(size_t size) { return static_cast<uInt>(std::min<size_t>(size, UINT_MAX)); }

Step zlib_step(InflateStream* s, const unsigned char* in, size_t in_size, size_t* used,
               unsigned char* out, size_t out_size, size_t* made)
{
    z_stream* strm = s->zlib.get();
    strm->next_in = const_cast<Bytef*>(in);
    strm->avail_in = step_size(in_size);
    strm->next_out = out;
    strm->avail_out = step_size(out_size);
    const int rc = inflate(strm, Z_NO_FLUSH);
    *used = static_cast<size_t>(strm->next_in - in);
    *made = static_cast<size_t>(strm->next_out - out);
    s->crc = crc32_update(s->crc, out, *made);
    if (rc == Z_STREAM_END)
        return Step::end;
    // Z_BUF_ERROR: no progress was possible, which the caller sees in the
    // counts (input used up at the end of the file: the data end early).
    return rc == Z_OK || rc == Z_BUF_ERROR ? Step::more : Step::fault;
}

#if defined(REXXGZ_HAVE_ISAL)
// ISA-L's AVX2 and AVX-512 routines return with the upper halves of the
// vector registers still in use.  Until something clears them, processors
// that track that state slow the SSE code that runs next in the process
// (zlib's deflate, say): a loop of one 64 KiB file read and one 1 MiB
// deflate has run up to 1.44 times as long as the deflate alone.  So every
// call into ISA-L is followed by this.
__attribute__((target("avx"))) void zero_upper_avx() { _mm256_zeroupper(); }

void after_isal()
{
    // vzeroupper faults where the processor or the system lacks AVX.
    if (__builtin_cpu_supports("avx"))
        zero_upper_avx();
}

inflate_state* isal_state(InflateStream* s) { return reinterpret_cast<inflate_state*>(s->isal.get()); }

Step isal_step(InflateStream* s, const unsigned char* in, size_t in_size, size_t* used,
               unsigned char* out, size_t out_size, size_t* made)
{
    inflate_state* st = isal_state(s);
    const uint32_t in_step = static_cast<uint32_t>(std::min<size_t>(in_size, UINT32_MAX));
    st->next_in = const_cast<uint8_t*>(in);
    st->avail_in = in_step;
    st->next_out = out;
    st->avail_out = static_cast<uint32_t>(std::min<size_t>(out_size, UINT32_MAX));
    const int rc = isal_inflate(st);
    after_isal();
    *used = in_step - st->avail_in;
    *made = static_cast<size_t>(st->next_out - out);
    if (rc < 0)
        return Step::fault;
    return st->block_state == ISAL_BLOCK_FINISH ? Step::end : Step::more;
}
#endif

}  // namespace

uint32_t crc32_update(uint32_t crc, const unsigned char* data, size_t size)
{
#if defined(REXXGZ_HAVE_ISAL)
    while (size > 0) {
        const uint64_t n = std::min<size_t>(size, UINT32_MAX);
        crc = crc32_gzip_refl(crc, data, n);
        data += n;
        size -= n;
    }
    after_isal();
    return crc;
#else
    while (size > 0) {
        const uInt n = step_size(size);
        crc = static_cast<uint32_t>(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
#endif
}

bool inflate_start(InflateStream* s, [[maybe_unused]] Engine engine)
{
#if defined(REXXGZ_HAVE_ISAL)
    if (engine == Engine::isal) {
        // A state kept from the stream before is reset, not set up anew,
        // so that the tables of the fixed codes in it stay: copying them
        // costs a short member more than decoding it does.
        if (s->isal) {
            isal_inflate_reset(isal_state(s));
        } else {
            s->isal.reset(static_cast<unsigned char*>(std::malloc(sizeof(inflate_state))));
            if (!s->isal)
                return false;
            isal_inflate_init(isal_state(s));
        }
        isal_state(s)->crc_flag = ISAL_GZIP_NO_HDR;  // keeps the CRC-32 of the output
        isal_state(s)->hist_bits = 15;
        s->engine = Engine::isal;
        return true;
    }
#endif
    s->engine = Engine::zlib;
    s->crc = 0;
    if (s->zlib_ready)
        return inflateReset(s->zlib.get()) == Z_OK;
    use_kept_memory(s->zlib.get());
    s->zlib_ready = s->zlib.init_inflate(kRawWindowBits) == Z_OK;
    return s->zlib_ready;
}

Step inflate_step(InflateStream* s, const unsigned char* in, size_t in_size, size_t* used,
                  unsigned char* out, size_t out_size, size_t* made)
{
#if defined(REXXGZ_HAVE_ISAL)
    if (s->engine == Engine::isal)
        return isal_step(s, in, in_size, used, out, out_size, made);
#endif
    return zlib_step(s, in, in_size, used, out, out_size, made);
}

// ISA-L's count is in bits: 19 left over are 2 whole bytes to put back, and the other 3 bits
// belong to the last byte that the data used.
size_t inflate_read_ahead(const InflateStream& s)
{
#if defined(REXXGZ_HAVE_ISAL)
    // ISA-L takes input in whole bytes into its bit buffer; those left there
    // after the final block belong to what follows the data.
    if (s.engine == Engine::isal)
        return static_cast<size_t>(reinterpret_cast<const inflate_state*>(s.isal.get())->read_in_length) / 8;
#endif
    (void)s;
    return 0;
}

uint32_t inflate_crc(const InflateStream& s)
{
#if defined(REXXGZ_HAVE_ISAL)
    if (s.engine == Engine::isal)
        return reinterpret_cast<const inflate_state*>(s.isal.get())->crc;
#endif
    return s.crc;
}

}  // namespace rexxgz
