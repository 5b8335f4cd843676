// Decompression of a gzip file into a plain file: the one reader of both
// packages' file functions, a decoding loop of its own on the engines of
// inflate_stream.h (engine.h names them).
#pragma once

#include <cstddef>

#include "engine.h"
#include "file.h"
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
// The output is kept in blocks of `block` bytes (a divisor of 256 KiB): the
// target is opened (open_target) once a full buffer of them is decoded, or
// at the end, so that a source that fails before one full block leaves the
// target as it was.  After a fault of the source the target holds every
// full block decoded before it, in order, as zlib decodes them; after
// non-zero bytes behind the last member, all the data before them.
//
// Each member is decoded once, on `engine` (kFastEngine: ISA-L where it is
// built in, zlib otherwise), whatever the source and the target: the
// engine gives zlib's verdict and zlib's bytes, up to a fault too, so
// nothing is read twice or written twice.  The memory is fixed: a buffer
// for the source, one for the output and the engine's state.
//
// A target that fails (Status::target) is removed where this call created
// or emptied it (finish_target).
//
// Status::source: the source cannot be read, its data are damaged or cut
// short, or non-zero bytes follow its last member.  Status::target: the
// target cannot be opened, written or closed, or no memory is had.
Status gunzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                    size_t block, Engine engine = kFastEngine);

}  // namespace rexxgz
