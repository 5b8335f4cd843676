// DetmwkFile(source, target): decompresses a gzip file into a plain file
// through the shared reader (common/gunzip_file.h), which keeps blocks of
// 4096 bytes.
#include "arguments.h"
#include "frame.h"

namespace tamwick {
namespace {

Status inflate_file(const char* source_name, const char* target_name)
{
    Descriptor source;
    FileIdentity source_info;
    if (!open_source(source_name, &source, &source_info))
        return Status::source;
    return gunzip_file(&source, source_info, target_name, kBlockSize);
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_EXPORT ULONG APIENTRY DETMWKFILE(REXXGZ_PARAMS)
{
    size_t room;
    FileName source, target;
    if (!begin_call(kFileCall, argc, argv, retstr, &room) ||
        !read_file_arguments(argv, &source, &target))
        return kIncorrectCall;
    return report(retstr, room, inflate_file(source.c_str(), target.c_str()));
}
