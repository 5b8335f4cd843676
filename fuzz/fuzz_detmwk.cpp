// DetmwkString on any input, with its length argument.
//
// An input that starts with the gzip magic byte 1F is a member of its own
// length; any other input is "<length text>\n<member>", so that the length
// argument is fuzzed against members of every size.  The call returns 40 with
// retstr untouched, or 0 with data; it never reads outside its arguments.
// A length under 18 or past the member's end is 40; when zlib itself accepts
// the first n bytes as a gzip member, the package gives back zlib's data.
#include "fuzz_call.h"

extern "C" RexxFunctionHandler DETMWKSTRING;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzcall;
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::string text, member;
    if (!in.empty() && in[0] == '\x1F') {
        text = std::to_string(in.size());
        member = in;
    } else {
        const size_t nl = in.find('\n');
        text = in.substr(0, nl);
        member = nl == std::string::npos ? std::string() : in.substr(nl + 1);
    }
    const Result r = call(DETMWKSTRING, {text, member});
    if (r.rc == 40)
        require(r.untouched, "a rejected call changed retstr");

    const int64_t n = length_value(text);
    if (n < 18 || n > static_cast<int64_t>(member.size())) {
        require(r.rc == 40, "a length under 18 or past the data must be 40");
        return 0;
    }
    require(r.value.size() <= 1032 * member.size() + 1032, "more data than the member can hold");
    if (const auto ref = gunzip(member.substr(0, n))) {
        require(r.rc == 0, "a member zlib reads was refused");
        require(r.value == *ref, "a member zlib reads gives different data");
    }
    return 0;
}
