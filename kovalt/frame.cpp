#include "frame.h"

namespace kovalt {

namespace {

constexpr char kModule[] = "KOVALT";

// What kvtLoadFuncs registers and kvtUnloadFuncs drops, in this order.  Each
// text is both the REXX function name and the entry name: Regina matches the
// mixed-case entry names against the upper-case exports without regard to
// case.
constexpr const char* const kFunctions[] = {
    rexx_name::KVTUNLOADFUNCS,   rexx_name::KVTLOADFUNCS,     rexx_name::KVTDEFLATEFILE,
    rexx_name::KVTINFLATEFILE,   rexx_name::KVTDEFLATESTRING, rexx_name::KVTINFLATESTRING,
};

}  // namespace

ULONG report(PRXSTRING retstr, size_t room, Status status)
{
    // Without storage for it nothing is left to say it with: the result
    // stays empty.
    const char digit = status == Status::ok       ? '0'
                       : status == Status::source ? '1'
                       : status == Status::finish ? '4'
                                                  : '2';
    set_text_result(retstr, room, &digit, 1);
    return kAccepted;
}

}  // namespace kovalt

using namespace kovalt;

REXXGZ_EXPORT ULONG APIENTRY KVTLOADFUNCS(REXXGZ_PARAMS)
{
    return load_functions(argc, argv, retstr, kFunctions, kModule);
}

REXXGZ_EXPORT ULONG APIENTRY KVTUNLOADFUNCS(REXXGZ_PARAMS)
{
    return unload_functions(argc, argv, retstr, kFunctions);
}
