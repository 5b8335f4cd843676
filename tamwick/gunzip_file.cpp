// DetmwkFile(source, target): decompresses a gzip file into a plain file,
// through a zlib stream bound to the source's descriptor, 4096 bytes at a time.
#include "arguments.h"
#include "file_io.h"
#include "frame.h"

namespace tamwick {
namespace {

// zlib's own read buffer: larger than its default 8 KiB, so that reads of
// the compressed file are few and large.
constexpr unsigned kReadBufferSize = 128 * 1024;

FileStatus gunzip_file(const char* source_name, const char* target_name)
{
    Descriptor source;
    FileIdentity source_info;
    if (!open_source(source_name, &source, &source_info))
        return FileStatus::source;
    GzFile gz(gzdopen(source.get(), "rb"));
    if (!gz)
        return FileStatus::source;
    source.release();  // gzclose() closes it from now on
    gzbuffer(gz.get(), kReadBufferSize);

    // The first block is read before the target is touched, so that a source
    // that cannot be read or decoded at its start leaves the target as it was.
    unsigned char block[kCopySize];
    int got = gzread(gz.get(), block, sizeof block);
    if (got < 0)
        return FileStatus::source;

    Descriptor target;
    if (!open_target(target_name, source_info, &target))
        return FileStatus::target;

    FileStatus status = FileStatus::ok;
    while (got > 0) {
        if (!write_all(target.get(), block, static_cast<size_t>(got))) {
            status = FileStatus::target;
            break;
        }
        got = gzread(gz.get(), block, sizeof block);
        if (got < 0)
            status = FileStatus::source;
    }
    // The plain target is closed first, then the stream.  gzclose() reports
    // data that were cut short (Z_BUF_ERROR), which gzread() passes as an end.
    if (!target.close() && status == FileStatus::ok)
        status = FileStatus::target;
    if (gz.close() != Z_OK && status == FileStatus::ok)
        status = FileStatus::source;
    return status;
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_ENTRY(DETMWKFILE)
{
    if (argc < kWorkerMinArgs)
        return kIncorrectCall;
    FileName source, target;
    if (!read_name_argument(argv[0], &source) || !read_name_argument(argv[1], &target))
        return kIncorrectCall;
    return set_status_result(retstr, gunzip_file(source.c_str(), target.c_str()));
}
