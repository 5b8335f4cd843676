// TmwkFile(source, target): compresses a plain file into a gzip file, 4096
// bytes at a time.
#include "arguments.h"
#include "deflate_writer.h"
#include "file_io.h"
#include "frame.h"
#include "header.h"

namespace tamwick {
namespace {

// Compresses the source into the open target, `got` bytes of it (or a read
// error) already in `block`, and closes the source.  The member is the one
// zlib's gzip-file writer makes (deflate's own gzip wrapper, the default
// level, strategy and memory level), written through write_all() so that
// short writes and interrupted ones lose nothing.
Status write_gzip(Descriptor* source, int target, unsigned char* block, ssize_t got)
{
    unsigned char out[kDeflateOutSize];
    ZStream stream;
    if (stream.init_deflate(Z_DEFAULT_COMPRESSION, kGzipWindowBits, kMemLevel) != Z_OK)
        return Status::target;
    DeflateWriter writer{target, stream.get(), out, sizeof out};
    writer.start(0);

    while (got > 0) {
        if (!writer.compress(block, static_cast<size_t>(got)))
            return Status::target;
        got = read_some(source->get(), block, kCopySize);
    }
    // After a read error what was read goes out in full, but neither the
    // last block nor the trailer: every reader then finds the data cut short.
    if (got < 0) {
        writer.sync();
        return Status::source;
    }
    source->close();
    return writer.finish(nullptr, 0) ? Status::ok : Status::target;
}

Status deflate_file(const char* source_name, const char* target_name)
{
    Descriptor source;
    FileIdentity source_info;
    if (!open_source(source_name, &source, &source_info))
        return Status::source;
    // The first block is read before the target is touched, so that a source
    // that cannot be read leaves the target as it was.
    unsigned char block[kCopySize];
    ssize_t got = read_some(source.get(), block, sizeof block);
    if (got < 0)
        return Status::source;

    Descriptor target;
    FileIdentity made;
    if (!open_target(target_name, source_info, &target, &made))
        return Status::target;
    const Status status = write_gzip(&source, target.get(), block, got);
    // A target that could not be written in full goes, as with gzip: left,
    // an empty or cut-short file would pass for a source in its own right.
    if (!finish_target(&target, target_name, made, status == Status::target) &&
        status == Status::ok)
        return Status::target;
    return status;
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_ENTRY(TMWKFILE)
{
    size_t room;
    FileName source, target;
    if (!begin_call(kFileCall, argc, argv, retstr, &room) ||
        !read_file_arguments(argv, &source, &target))
        return kIncorrectCall;
    return set_status_result(retstr, room, deflate_file(source.c_str(), target.c_str()));
}
