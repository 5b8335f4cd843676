// TmwkFile(source, target): compresses a plain file into a gzip file, through
// a zlib stream bound to the target's descriptor, 4096 bytes at a time.
#include "arguments.h"
#include "file_io.h"
#include "frame.h"

namespace tamwick {
namespace {

// Compresses the source into the open target, `got` bytes of it (or a read
// error) already in `block`.  Closes both, the plain source first.
FileStatus write_gzip(Descriptor* source, Descriptor* target, unsigned char* block, ssize_t got)
{
    GzFile gz(gzdopen(target->get(), "wb"));
    if (!gz)
        return FileStatus::target;
    const int target_fd = target->release();  // gzclose() closes it from now on

    FileStatus status = FileStatus::ok;
    while (got > 0) {
        if (gzwrite(gz.get(), block, static_cast<unsigned>(got)) != got) {
            status = FileStatus::target;
            break;
        }
        got = read_some(source->get(), block, kCopySize);
        if (got < 0)
            status = FileStatus::source;
    }
    // After a read error the member must not look complete: what was read
    // goes out in full, then writes through the descriptor are made to fail,
    // so that the last block and the trailer never reach the target, even
    // where no descriptor is left to open.  Every reader then finds the data
    // cut short.
    if (status == FileStatus::source) {
        gzflush(gz.get(), Z_SYNC_FLUSH);
        end_writes(target_fd, source);
    }
    source->close();
    if (gz.close() != Z_OK && status == FileStatus::ok)
        status = FileStatus::target;
    return status;
}

FileStatus gzip_file(const char* source_name, const char* target_name)
{
    Descriptor source;
    FileIdentity source_info;
    if (!open_source(source_name, &source, &source_info))
        return FileStatus::source;
    // The first block is read before the target is touched, so that a source
    // that cannot be read leaves the target as it was.
    unsigned char block[kCopySize];
    ssize_t got = read_some(source.get(), block, sizeof block);
    if (got < 0)
        return FileStatus::source;

    Descriptor target;
    FileIdentity made;
    if (!open_target(target_name, source_info, &target, &made))
        return FileStatus::target;
    const FileStatus status = write_gzip(&source, &target, block, got);
    // A target that could not be written in full goes, as with gzip: left,
    // an empty or cut-short file would pass for a source in its own right.
    target.close();
    if (status == FileStatus::target)
        remove_target(target_name, made);
    return status;
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_ENTRY(TMWKFILE)
{
    return run_file_function(argc, argv, retstr, gzip_file);
}
