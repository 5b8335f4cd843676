// kvtInflateFile(source, target): decompresses a gzip file through the
// shared reader (common/gunzip_file.h), which keeps blocks of 32768 bytes.
// Several members come out one after another; a source that is not gzip
// data is copied unchanged.

#include "arguments.h"
#include "frame.h"

using namespace kovalt;

REXXGZ_EXPORT ULONG APIENTRY KVTINFLATEFILE(REXXGZ_PARAMS)
{
    size_t room;
    if (!begin_call(kInflateFileCall, argc, argv, retstr, &room))
        return kIncorrectCall;

    Descriptor source;
    FileIdentity source_info;
    if (!open_named_source(argv[0], &source, &source_info))
        return report(retstr, room, Status::source);
    FileName target_name;
    if (!read_file_name(argv[1], &target_name))
        return report(retstr, room, Status::target);

    return report(retstr, room, gunzip_file(&source, source_info, target_name.c_str(), kBlockSize));
}
