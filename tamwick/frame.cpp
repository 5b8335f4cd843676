// Registration of the four workers, and the result helpers of the frame.
#include "frame.h"

#include "arguments.h"

namespace tamwick {
namespace {

constexpr char kModule[] = "TAMWICK";

// What TMWKLOADFUNCS registers and TMWKUNLOADFUNCS drops, in this order.
// Each text is both the REXX function name and the entry name.
constexpr const char* const kFunctions[] = {rexx_name::TMWKFILE, rexx_name::DETMWKFILE,
                                          rexx_name::TMWKSTRING, rexx_name::DETMWKSTRING};

}  // namespace

ULONG report(PRXSTRING retstr, size_t room, Status status)
{
    if (status == Status::ok) {
        if (room > 0)
            retstr->strptr[0] = '\0';
        retstr->strlength = 0;
        return kAccepted;
    }
    const char text = status == Status::source ? '1' : '2';
    return set_text_result(retstr, room, &text, 1) ? kAccepted : kIncorrectCall;
}

}  // namespace tamwick

using namespace tamwick;

REXXGZ_EXPORT ULONG APIENTRY TMWKLOADFUNCS(REXXGZ_PARAMS)
{
    return load_functions(argc, argv, retstr, kFunctions, kModule);
}

REXXGZ_EXPORT ULONG APIENTRY TMWKUNLOADFUNCS(REXXGZ_PARAMS)
{
    return unload_functions(argc, argv, retstr, kFunctions);
}
