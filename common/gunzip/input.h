// The gzip file readers' source side: the source read in pieces through one
// buffer, byte by byte or in runs, and the CRC-32 tally that tells a source
// read twice from one that changed in between.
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

// The source: its unread bytes are buf[pos, end) of a buffer of kPiece
// bytes, and buf[end] lies at `offset` in the file.
struct Input {
    int fd = -1;
    unsigned char* buf = nullptr;
    size_t pos = 0, end = 0;
    int64_t offset = 0;
    bool at_end = false;
    Tally tally;
};

// The offset of the next byte to take.
inline int64_t input_position(const Input& in) { return in.offset - static_cast<int64_t>(in.end - in.pos); }

// Reads more behind the bytes not yet taken: the count, 0 at the end of
// the source, -1 when a read fails.
ssize_t input_refill(Input* in);

// Reads the source again from `offset`.
bool input_seek(Input* in, int64_t offset);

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
