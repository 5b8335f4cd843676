// The gzip file readers' source side: the source read in pieces through one
// buffer, byte by byte or in runs; the CRC-32 tally that tells a source read
// twice from one that changed in between; and the spool that lets a source
// that cannot be read again (a pipe) give a member's bytes a second time.
#pragma once

#include "file.h"

#include <cstddef>
#include <cstdint>

namespace rexxgz {

// Reads of the source ask for this many bytes.
constexpr size_t kPiece = 65536;

// CRC-32 of the source's bytes by offset, each counted once however often
// it is read: from `high` on as they are read (the first reading of a
// member), or up to `until` (its second reading, which must give `want`).
struct Tally {
    bool on = false;
    bool limited = false;
    int64_t high = 0;  // the bytes before it are counted
    int64_t until = 0;
    uint32_t crc = 0;
    uint32_t want = 0;
    bool differs = false;
};

// Counts the `size` bytes at `data`, read at offset `at`.
void tally_read(Tally* t, const unsigned char* data, int64_t at, size_t size);

// A source that cannot be read again keeps the bytes of the member being
// decoded on a fast engine here, at most kSpool (8 MiB) of them, so that
// zlib can decode the member again.  data[0, size) lies at `start` in the
// source, and the source's own position is start + size while size > 0:
// reads below that come from here.  `data` has room for kSpool bytes.
constexpr size_t kSpool = size_t{8} << 20;

struct Spool {
    unsigned char* data = nullptr;
    int64_t start = 0;
    size_t size = 0;
    bool recording = false;  // bytes read from the source are added
};

// The source: its unread bytes are buf[pos, end) of a buffer of kPiece
// bytes, and buf[end] lies at `offset` in the file.
struct Input {
    int fd = -1;
    unsigned char* buf = nullptr;
    size_t pos = 0, end = 0;
    int64_t offset = 0;
    bool at_end = false;
    Tally tally;
    Spool spool;
};

// The offset of the next byte to take.
inline int64_t input_position(const Input& in) { return in.offset - static_cast<int64_t>(in.end - in.pos); }

// Reads more behind the bytes not yet taken: the count, 0 at the end of
// the source, -1 when a read fails.
ssize_t input_refill(Input* in);

// Reads the source again from `offset`: from the spool where it holds
// that offset.
bool input_seek(Input* in, int64_t offset);

// Reads up to `size` bytes at `offset` aside, the reading left where it
// stands: the count, 0 at the end, -1 when the read fails.
ssize_t input_read_at(const Input& in, unsigned char* buf, size_t size, int64_t offset);

// True when the spool holds the byte at `offset`.
bool input_spooled(const Input& in, int64_t offset);

// Starts keeping the bytes from the next one taken on, those at hand
// included.
void input_record(Input* in);

// True when the spool may not take another piece: the member is too long
// to be kept.
inline bool input_spool_full(const Input& in)
{
    return in.spool.recording && in.spool.size > kSpool - 2 * kPiece;
}

constexpr int kEnd = -1;
constexpr int kReadFailed = -2;

// The next byte of the source, kEnd or kReadFailed.
int input_next_byte(Input* in);

// Makes at least `want` bytes available unless the source ends first;
// false when a read fails.
bool input_have(Input* in, size_t want);

// Puts back `ahead` bytes taken past the point the reading stands at (what
// a fast engine read past the end of the deflate data).
bool input_give_back(Input* in, size_t ahead);

}  // namespace rexxgz
