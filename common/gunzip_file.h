// Decompression of a gzip file into a plain file: the one reader of both
// packages' file functions, a decoding loop of its own on the engines of
// inflate_stream.h.
#pragma once

#include <cstddef>

#include "file.h"
#include "inflate_stream.h"
#include "status.h"

namespace rexxgz {

// Decompresses the gzip file open on `source` (as open_source left it, with
// its identity `info`) into the file `target_name`, and closes both.  The
// source is read once, in pieces; each member's header is read by zlib's
// rules (method 8, no reserved flag, FHCRC checked, FEXTRA, FNAME and
// FCOMMENT skipped), its deflate data inflated, its CRC-32 and ISIZE
// checked, and the next member follows.  After the last member only zero
// bytes may follow.  A source that does not begin with the gzip magic bytes
// is copied unchanged; an empty one gives an empty target.
//
// The output is kept in blocks of `block` bytes (a divisor of 65536): the
// target is opened (open_target) once a full block is decoded, or at the
// end of all the data, so that a source that fails before either leaves
// the target as it was.  After a fault of the source the target holds
// every full block decoded before it, in order, as zlib decodes them; after
// non-zero bytes behind the last member, all the data before them.
//
// `engine` is the one tried first for each member (kFastEngine).  A fast
// engine serves only where the target may be cut back: a regular file that
// this call created or emptied, or the null device (a pipe, another device
// or a standard stream is decoded by zlib alone, told from the name before
// the target is opened).  Its result counts only when the member's CRC-32
// and ISIZE confirm it and it gives at least one block; otherwise zlib
// decodes that member again from its start: from the buffer where it is
// still there, else from the source read again (the bytes checked against
// the first reading), or, where the source cannot be read again (a pipe, a
// socket, a standard stream), from the member's bytes kept in memory.  A
// member kept so is decoded again by zlib, and so are those after it, as
// soon as its bytes pass 8 MiB or its output 16 MiB.  A target that cannot be cut back is never written while
// a check of a second reading is pending, and never cut back.
//
// A target that fails (Status::target) is removed where this call created
// or emptied it (finish_target).
//
// Status::source: the source cannot be read, its data are damaged or cut
// short, non-zero bytes follow its last member, or it changed while a member
// was read again.  Status::target: the target cannot be opened, written or
// closed, or no memory is had.
Status gunzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                    size_t block, Engine engine = kFastEngine);

}  // namespace rexxgz
