// TmwkString's length text and data: the input is "<length text>\n<data>";
// an input without a newline is a length text with an omitted data argument.
//
// A negative length, one past the data's end, or an omitted data argument is
// 40 with retstr untouched; anything else is a member with the fixed header
// whose ISIZE is n and that zlib reads back to the first n data bytes.
#include "fuzz_call.h"

extern "C" RexxFunctionHandler TMWKSTRING;

namespace {
const char kHeader[] = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzcall;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t nl = in.find('\n');
    const std::string text = in.substr(0, nl);
    const Arg payload = nl == std::string::npos ? Arg() : Arg(in.substr(nl + 1));
    const Result r = call(TMWKSTRING, {text, payload});
    const int64_t n = length_value(text);
    if (!payload || n < 0 || n > static_cast<int64_t>(payload->size())) {
        require(r.rc == 40 && r.untouched, "a bad length or data must be 40, retstr untouched");
        return 0;
    }
    require(r.rc == 0 && r.allocated, "a good call must return new storage");
    const std::string& m = r.value;
    require(m.size() >= 20 && m.compare(0, 10, kHeader, 10) == 0, "header bytes differ");
    const uint32_t isize = uint32_t(uint8_t(m[m.size() - 4])) | uint32_t(uint8_t(m[m.size() - 3])) << 8 |
                           uint32_t(uint8_t(m[m.size() - 2])) << 16 | uint32_t(uint8_t(m[m.size() - 1])) << 24;
    require(isize == static_cast<uint32_t>(n), "ISIZE is not the length");
    const auto back = gunzip(m);
    require(back && *back == payload->substr(0, n), "zlib does not read the member back to the data");
    return 0;
}
