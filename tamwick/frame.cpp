// Registration of the four workers, and the result helpers of the frame.
#include "frame.h"

#include "arguments.h"

namespace tamwick {
namespace {

constexpr const char kModuleName[] = "TAMWICK";

// What TMWKLOADFUNCS registers and TMWKUNLOADFUNCS drops, in this order.
// Each text is both the REXX function name and the entry name.
constexpr const char* const kWorkers[] = {rexx_name::TMWKFILE, rexx_name::DETMWKFILE,
                                          rexx_name::TMWKSTRING, rexx_name::DETMWKSTRING};

}  // namespace

ULONG run_file_function(ULONG argc, PRXSTRING argv, PRXSTRING retstr,
                        FileStatus (*work)(const char* source, const char* target))
{
    if (argc < kWorkerMinArgs)
        return kIncorrectCall;
    FileName source, target;
    if (!read_name_argument(argv[0], &source) || !read_name_argument(argv[1], &target))
        return kIncorrectCall;
    return set_status_result(retstr, work(source.c_str(), target.c_str()));
}

ULONG set_status_result(PRXSTRING retstr, FileStatus status)
{
    const size_t room = retstr->strptr ? retstr->strlength : 0;
    if (status == FileStatus::ok) {
        if (room > 0)
            retstr->strptr[0] = '\0';
        retstr->strlength = 0;
        return kAccepted;
    }
    const char text = static_cast<char>(status);
    return set_text_result(retstr, room, &text, 1) ? kAccepted : kIncorrectCall;
}

}  // namespace tamwick

using tamwick::kAccepted;
using tamwick::kIncorrectCall;
using tamwick::kWorkers;

// The loader and unloader leave an empty result whether or not the call is
// accepted, and ignore what Regina answers for each name.
REXXGZ_ENTRY(TMWKLOADFUNCS)
{
    retstr->strlength = 0;
    if (argc != 0)
        return kIncorrectCall;
    for (const char* name : kWorkers)
        rexxgz::saa_register(name, tamwick::kModuleName, name);
    return kAccepted;
}

REXXGZ_ENTRY(TMWKUNLOADFUNCS)
{
    retstr->strlength = 0;
    if (argc != 0)
        return kIncorrectCall;
    for (const char* name : kWorkers)
        rexxgz::saa_deregister(name);
    return kAccepted;
}
