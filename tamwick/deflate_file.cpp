// TmwkFile(source, target): compresses a plain file into a gzip file through
// the shared writer (common/gzip_file.h), 4096 bytes at a time.  The member
// is the one zlib's gzip-file writer makes: deflate's own gzip wrapper, the
// default level, strategy and memory level.
#include "arguments.h"
#include "frame.h"

namespace tamwick {
namespace {

Status deflate_file(const char* source_name, const char* target_name)
{
    Descriptor source;
    FileIdentity source_info;
    if (!open_source(source_name, &source, &source_info))
        return Status::source;
    const GzipForm form{Z_DEFAULT_COMPRESSION, kGzipWindowBits, nullptr, false, kBlockSize};
    return gzip_file(&source, source_info, target_name, form);
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_EXPORT ULONG APIENTRY TMWKFILE(REXXGZ_PARAMS)
{
    size_t room;
    FileName source, target;
    if (!begin_call(kFileCall, argc, argv, retstr, &room) ||
        !read_file_arguments(argv, &source, &target))
        return kIncorrectCall;
    return report(retstr, room, deflate_file(source.c_str(), target.c_str()));
}
