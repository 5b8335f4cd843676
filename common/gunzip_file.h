// Decompression of a gzip file into a plain file through zlib's gzip-file
// reader: the one way both packages' file readers work.
#pragma once

#include <cstddef>

#include "file.h"
#include "holders.h"

namespace rexxgz {

enum class Outcome { ok, source, target };

// Decompresses the gzip file open on `source` (as open_source left it, with
// its identity `info`) into the file `target_name`, `size` bytes at a time
// through `block`; `size` is even.  The descriptor passes to zlib and is
// closed on every path.  A source that is not gzip data is copied.
//
// The target is opened (open_target) only once a full block has been
// decoded, or all of the data: a source that fails before either leaves the
// target as it was.  From then on every block is written as soon as zlib
// hands it over, so after a fault the target holds every full block decoded
// before it.  Bytes after the last member that are not all zeros are a fault
// of the source, found once all the data have been written.
//
// Outcome::source: the source cannot be read, its data are damaged or cut
// short, or non-zero bytes follow its last member.  Outcome::target: the
// target cannot be opened or written.
Outcome gunzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                    unsigned char* block, size_t size);

}  // namespace rexxgz
