// kvtDeflateString's level and data arguments.
//
// The first input byte chooses the argument list: 0xFF the data alone, 0xFE
// the data and an omitted level, 0xFD three arguments; otherwise its low three
// bits give the length of the level text that follows, and the rest is data.
// A level that is empty or does not start with a digit is 40 with an empty
// result; a digit run above 9 is status "2"; anything else is a complete
// member, with the fixed header, that zlib reads back to exactly the data.
#include "fuzz_call.h"

extern "C" RexxFunctionHandler KVTDEFLATESTRING;

namespace {
const char kHeader[] = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzcall;
    if (size == 0)
        return 0;
    const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const uint8_t sel = data[0];
    std::vector<Arg> args;
    std::string payload = in;
    bool malformed = false;
    unsigned long level = 6;
    if (sel == 0xFF) {
        args = {payload};
    } else if (sel == 0xFE) {
        args = {payload, std::nullopt};
    } else if (sel == 0xFD) {
        args = {payload, std::string("6"), std::string("6")};
        malformed = true;
    } else {
        const std::string text = in.substr(0, sel & 7);
        payload = in.substr(text.size());
        args = {payload, text};
        malformed = text.empty() || text[0] < '0' || text[0] > '9';
        level = 0;
        for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if ((level = level * 10 + (text[i] - '0')) > 9)
                break;  // seven characters at most: no overflow, and >9 is all we need
    }
    const Result r = call(KVTDEFLATESTRING, args);
    if (malformed) {
        require(r.rc == 40 && r.value.empty(), "a malformed call must be 40 with an empty result");
        return 0;
    }
    require(r.rc == 0, "a well-formed call was refused");
    if (level > 9) {
        require(r.value == "2", "a level above 9 must give status 2");
        return 0;
    }
    const size_t room = payload.size() + payload.size() / 1000 + 15;
    require(r.value.size() >= 20 && r.value.size() <= room + 18, "member size out of range");
    require(r.value.compare(0, 10, kHeader, 10) == 0, "header bytes differ");
    const auto back = gunzip(r.value);
    require(back && *back == payload, "zlib does not read the member back to the data");
    return 0;
}
