// DetmwkFile(source, target): decompresses a gzip file into a plain file
// through the shared reader (common/gunzip_file.h), which keeps blocks of
// 4096 bytes.
#include "arguments.h"
#include "file_io.h"
#include "frame.h"
#include "gunzip_file.h"

namespace tamwick {
namespace {

FileStatus gunzip_file(const char* source_name, const char* target_name)
{
    Descriptor source;
    FileIdentity source_info;
    if (!open_source(source_name, &source, &source_info))
        return FileStatus::source;
    switch (rexxgz::gunzip_file(&source, source_info, target_name, kCopySize)) {
    case Outcome::ok:
        return FileStatus::ok;
    case Outcome::source:
        return FileStatus::source;
    case Outcome::target:
        break;
    }
    return FileStatus::target;
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_ENTRY(DETMWKFILE)
{
    return run_file_function(argc, argv, retstr, gunzip_file);
}
