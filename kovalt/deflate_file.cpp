// kvtDeflateFile(source, target [, level]): compresses a file into a gzip
// file of one member.  The member is written on raw deflate with a fixed
// header (so that its bytes do not depend on the level) and the CRC-32 and
// ISIZE trailer, streaming: memory does not grow with the file.

#include "deflate_writer.h"
#include "file_io.h"
#include "frame.h"
#include "header.h"

#include <zlib.h>

#include <cstring>

namespace kovalt {

namespace {

// Compresses the source into the target at `level`, `got` bytes of it (or
// a read error) already in `in`, and closes the source; the status of the
// work.  On a failure the member is left unfinished, so that no reader takes
// what was written so far for the whole file.  After a read error what was
// read is written out first, and no more.
Status deflate_file(Descriptor* source, int target, int level, unsigned char* in, ssize_t got)
{
    // The buffers are on the stack, so that nothing is allocated but zlib's
    // own state.  A heap block taken before deflateInit2 moved that state and
    // made deflate measurably slower (a fifth, on long runs of zeros at level 1).
    unsigned char out[kDeflateOutSize];
    ZStream stream;
    if (stream.init_deflate(level, kRawWindowBits, kMemLevel) != Z_OK)
        return Status::target;
    DeflateWriter writer{target, stream.get(), out, sizeof out};
    std::memcpy(out, kHeader, kHeaderSize);
    writer.start(kHeaderSize);

    unsigned long crc = crc32(0L, Z_NULL, 0);
    while (got > 0) {
        crc = crc32(crc, in, static_cast<uInt>(got));
        if (!writer.compress(in, static_cast<size_t>(got)))
            return Status::target;
        got = read_some(source->get(), in, kCopySize);
    }
    if (got < 0) {
        writer.sync();
        return Status::source;
    }
    source->close();
    unsigned char trailer[kTrailerSize];
    put_trailer(trailer, crc, stream.get()->total_in);
    return writer.finish(trailer, sizeof trailer) ? Status::ok : Status::finish;
}

}  // namespace

}  // namespace kovalt

using namespace kovalt;

REXXGZ_ENTRY(KVTDEFLATEFILE)
{
    size_t room;
    if (!begin_call(kDeflateFileCall, argc, argv, retstr, &room))
        return kIncorrectCall;
    int level = kDefaultLevel;
    if (argc == 3 && !file_level(argv[2], &level))
        return kIncorrectCall;

    Descriptor source;
    FileIdentity source_info;
    if (!open_named_source(argv[0], &source, &source_info))
        return report(retstr, room, Status::source);
    // The first block is read before the target is touched, so that a source
    // that cannot be read (a folder, say) leaves the target as it was.
    unsigned char in[kCopySize];
    const ssize_t got = read_some(source.get(), in, sizeof in);
    if (got < 0)
        return report(retstr, room, Status::source);
    FileName target_name;
    Descriptor target;
    FileIdentity made;
    if (!read_file_name(argv[1], &target_name) ||
        !open_target(target_name.c_str(), source_info, &target, &made))
        return report(retstr, room, Status::target);

    Status status = deflate_file(&source, target.get(), level, in, got);
    // A target the call could not write in full goes, as with gzip: left, an
    // empty or cut-short file would pass for a source in its own right.
    if (!finish_target(&target, target_name.c_str(), made,
                       status == Status::target || status == Status::finish) &&
        status == Status::ok)
        status = Status::finish;
    return report(retstr, room, status);
}
