// The gzip file readers' target side: decoded bytes gathered in one buffer
// and written in whole blocks, the target opened only once there is one, and
// cut back where a member is decoded again.
#pragma once

#include "file.h"

#include <cstddef>
#include <cstdint>

namespace rexxgz {

// The output is gathered in a buffer of this many bytes, a multiple of both
// packages' blocks.
constexpr size_t kOutput = 65536;

// The target and the decoded bytes not yet written: buf[0, filled) follows
// the `written` bytes of the target, which is kept in blocks of `block`.
struct Output {
    const char* name = nullptr;
    const FileIdentity* source = nullptr;
    Descriptor fd;
    FileIdentity made;  // the regular file this call created or emptied
    bool discards = false;  // the null device: cut back by counting alone
    unsigned char* buf = nullptr;
    size_t filled = 0;
    uint64_t written = 0;
    uint64_t extent = 0;  // what the file holds, where more than `written`
    size_t block = 0;
};

// All the bytes decoded so far, written or held.
inline uint64_t output_total(const Output& out) { return out.written + out.filled; }

// Opens the target; only a regular file that this call created or emptied
// (`made`) starts at offset 0 and may be cut back, and the null device,
// which keeps nothing, is as good.  Any other target keeps
// whatever it had and whatever was written to it.
bool output_open(Output* out);

// True when the open target may be cut back: a regular file this call
// created or emptied, or the null device.
inline bool output_cuttable(const Output& out) { return out.made.regular || out.discards; }

// Drops what is held and sets the target back to its first `size` bytes;
// false where it may not be cut back or that fails.  The file is written
// on from there and cut to its length when the output is settled: a member
// decoded again mostly writes the same bytes again, and a file cut to
// nothing is one that ext4 writes back at close.
bool output_cut_back(Output* out, uint64_t size);

// Writes the first `size` bytes held and keeps the rest.
bool output_write(Output* out, size_t size);

// Leaves the target with the full blocks of the first `keep` bytes decoded
// (all of them when `whole`): what is held is written, or, where the target
// already holds more and may be cut back, the target is cut back.  Before
// one full block the target is left as it was.
bool output_settle(Output* out, uint64_t keep, bool whole);

}  // namespace rexxgz
