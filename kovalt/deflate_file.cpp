// kvtDeflateFile(source, target [, level]): compresses a file into a gzip
// file of one member through the shared writer (common/gzip_file.h),
// 32768 bytes at a time.  The member is written on raw deflate with a fixed
// header (so that its bytes do not depend on the level) and the CRC-32 and
// ISIZE trailer, streaming: memory does not grow with the file.

#include "arguments.h"
#include "frame.h"
#include "header.h"

using namespace kovalt;

REXXGZ_EXPORT ULONG APIENTRY KVTDEFLATEFILE(REXXGZ_PARAMS)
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
    // A target name that names no file fails only once the source has been
    // read: a source that cannot be read is reported first.
    FileName target_name;
    const char* target = read_file_name(argv[1], &target_name) ? target_name.c_str() : nullptr;
    const GzipForm form{level, kRawWindowBits, kHeader, true, kBlockSize};
    return report(retstr, room, gzip_file(&source, source_info, target, form));
}
