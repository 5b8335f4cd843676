// The gzip file readers' source side: the source read once, in pieces,
// through one buffer, byte by byte or in runs.
#pragma once

#include "file.h"

#include <cstddef>

namespace rexxgz {

// Reads of the source ask for up to this many bytes: from a regular file,
// pieces of 256 KiB took 0.85 to 0.91 of the time of 64 KiB ones.
constexpr size_t kPiece = 256 * 1024;

// Bytes already taken that a refill keeps in front of the rest, so that an
// engine that read a few bytes past the end of its data (ISA-L's bit
// buffer holds at most 8) can give them back without reading the source
// again.
constexpr size_t kBehind = 64;

// The buffer's size.
constexpr size_t kInputSize = kBehind + kPiece;

// The source: its unread bytes are buf[pos, end) of a buffer of
// kInputSize bytes.
struct Input {
    int fd = -1;
    unsigned char* buf = nullptr;
    size_t pos = 0, end = 0;
    bool at_end = false;
};

// Reads more behind the bytes not yet taken: the count, 0 at the end of
// the source, -1 when a read fails.
ssize_t input_refill(Input* in);

constexpr int kEnd = -1;
constexpr int kReadFailed = -2;

// The next byte of the source, kEnd or kReadFailed.
int input_next_byte(Input* in);

// Makes at least `want` bytes (at most a few) available unless the source
// ends first; false when a read fails.
bool input_have(Input* in, size_t want);

// Puts back `ahead` bytes taken past the point the reading stands at (what
// a fast engine read past the end of the deflate data); false where they
// are no longer in the buffer.
bool input_give_back(Input* in, size_t ahead);

}  // namespace rexxgz
