// Raw deflate data (RFC 1951) decoded in steps, as the input arrives, by
// one of the engines built in: zlib's inflate everywhere, and ISA-L's
// isal_inflate (raw mode) on x86_64 Linux when REXXGZ_HAVE_ISAL is defined.
// The gzip framing around the data is the caller's.
//
// zlib is the reference, and ISA-L as the project builds it (cmake/isal/)
// is exact: on every input, however it is cut into steps and whatever the
// size of each step's output buffer, it gives zlib's verdict (the data end,
// or they do not) and zlib's bytes, and where zlib refuses the data, exactly
// the bytes zlib gives before it refuses, not one more or less.  Where it
// refuses them before zlib would have read all of a bad header, the caller
// sees the same as from zlib at the end of its input: the data do not end.
// fuzz/fuzz_inflate_engines.cpp holds it to that.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine.h"
#include "holders.h"

namespace rexxgz {

// What one step ended with.  `more`: the step used all its input or filled
// all its output, and the stream goes on.  `end`: the final block is done.
// `fault`: the data are not valid deflate data (or no memory); what this
// step gave is still output, the last that zlib gives before the fault.
enum class Step { more, end, fault };

// One raw deflate stream in progress.
struct InflateStream {
    Engine engine = Engine::zlib;
    ZStream zlib;
    bool zlib_ready = false;
    HeapBlock isal;     // ISA-L's struct inflate_state, set up on first use
    uint32_t crc = 0;   // CRC-32 of the output so far (zlib)
};

// Starts a new stream on `engine` (ISA-L where it is not built in is
// zlib); the engine's state is kept from one stream to the next.  False
// when no memory is had.
bool inflate_start(InflateStream* s, Engine engine);

// Decodes from `in` (`in_size` bytes) into `out` (`out_size` bytes, more
// than 0): `*used` and `*made` receive the counts taken and given.
Step inflate_step(InflateStream* s, const unsigned char* in, size_t in_size, size_t* used,
                  unsigned char* out, size_t out_size, size_t* made);

// After `end`: how many of the bytes taken lie past the end of the deflate
// data (ISA-L reads ahead; zlib stops exactly there).
size_t inflate_read_ahead(const InflateStream& s);

// The CRC-32 (RFC 1952's) of everything the stream has given.
uint32_t inflate_crc(const InflateStream& s);

// `crc` carried on over `size` bytes at `data`, with the fastest code
// built in (ISA-L's where it is, zlib's crc32 otherwise).  Like every call
// here that runs ISA-L, it returns with the upper vector state cleared.
uint32_t crc32_update(uint32_t crc, const unsigned char* data, size_t size);

}  // namespace rexxgz
