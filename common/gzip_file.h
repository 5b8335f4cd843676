// Compression of a plain file into a gzip file of one member: the one
// writer of both packages' file functions, as gunzip_file.h is their one
// reader.
#pragma once

#include <cstddef>

#include "file.h"
#include "status.h"

namespace rexxgz {

// What a package's members are made of.  With `header` null, deflate
// writes the gzip wrapper itself (window bits kGzipWindowBits); with
// `header` given, its kHeaderSize bytes come first, the deflate data are
// raw (kRawWindowBits) and `trailer` has the CRC-32 and ISIZE appended
// behind them.
struct GzipForm {
    int level;
    int window_bits;
    const unsigned char* header;  // kHeaderSize bytes, or null
    bool trailer;                 // append CRC-32 and ISIZE
    size_t block;                 // bytes asked of each read, at most 32768
};

// Compresses the file open on `source` (as open_source left it, with its
// identity `info`) into the file `target_name`, and closes both.  The
// first block is read before the target is touched, so that a source that
// cannot be read (a folder, say) leaves the target as it was; `target_name`
// is null for a name that names no file, which fails on the target once
// that block is read.  Memory does not grow with the file: the buffers are
// on the stack, so that nothing is allocated but zlib's own state (a heap
// block taken before deflateInit2 moved that state and made deflate
// measurably slower, a fifth on long runs of zeros at level 1).
//
// On a failure the member is left unfinished, so that no reader takes what
// was written so far for the whole file; after a read error what was read
// is written out in full (a sync flush), and no more.  A target the call
// could not write in full goes, as with gzip (finish_target): left, an
// empty or cut-short file would pass for a source in its own right.
//
// Status::source: the source cannot be read.  Status::target: the target
// cannot be opened or written, or no memory is had.  Status::finish: ending
// the member or closing the target failed.
Status gzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                 const GzipForm& form);

}  // namespace rexxgz
