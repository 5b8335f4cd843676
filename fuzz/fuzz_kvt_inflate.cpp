// kvtInflateString on any input: the whole input is the member argument.
//
// The call returns 0 with either the data or the status "2"; it never reads
// outside the member.  When zlib itself accepts the input as a gzip member,
// the package must give back exactly zlib's data.
#include "fuzz_call.h"

extern "C" RexxFunctionHandler KVTINFLATESTRING;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzcall;
    const std::string member(reinterpret_cast<const char*>(data), size);
    const Result r = call(KVTINFLATESTRING, {member});
    require(r.rc == 0, "one argument must be accepted");
    // deflate expands at most 1032-fold, and the result block is 3n or more
    require(r.value.size() <= 1032 * size + 1032, "more data than the member can hold");
    if (const auto ref = gunzip(member))
        require(r.value == *ref, "a member zlib reads gives different data");
    return 0;
}
