// The whole-buffer engines side by side: libdeflate and zlib's raw inflate
// on every input, and kvtInflateString on a member made of it.
//
// Where zlib ends the stream, libdeflate must end it at the same byte with
// the same data (libdeflate only ever accepts more than zlib, never less),
// and inflate_whole, given that data's trailer, must give it too.  Where
// zlib refuses, libdeflate may accept (its known leniencies), but a member
// whose trailer has the ISIZE of libdeflate's output and a CRC-32 that does
// not match must still be refused by kvtInflateString, as zlib refuses it.
// A build without libdeflate checks the last part alone.
#include "fuzz_call.h"
#include "inflate_whole.h"

#include <zlib.h>

#if defined(REXXGZ_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <optional>

extern "C" RexxFunctionHandler KVTINFLATESTRING;

namespace {

using namespace fuzzcall;

constexpr size_t kMaxOutput = 64 * 1024;

struct Inflated {
    std::string data;
    size_t used = 0;  // bytes of input up to the stream's end
};

std::optional<Inflated> zlib_inflate(const std::string& in)
{
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK)
        return std::nullopt;
    Inflated out;
    out.data.resize(kMaxOutput);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = reinterpret_cast<Bytef*>(&out.data[0]);
    s.avail_out = static_cast<uInt>(out.data.size());
    const int rc = inflate(&s, Z_FINISH);
    out.data.resize(s.total_out);
    out.used = s.total_in;
    inflateEnd(&s);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

#if defined(REXXGZ_HAVE_LIBDEFLATE)
std::optional<Inflated> libdeflate_inflate(const std::string& in)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    require(d != nullptr, "no decompressor");
    Inflated out;
    out.data.resize(kMaxOutput);
    size_t made = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress_ex(
        d, in.data(), in.size(), &out.data[0], out.data.size(), &out.used, &made);
    libdeflate_free_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    out.data.resize(made);
    return out;
}
#endif

std::string trailer(uint32_t crc, size_t size)
{
    return reftest::le32_bytes(crc) + reftest::le32_bytes(static_cast<uint32_t>(size));
}

const std::string kHeader("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string in(reinterpret_cast<const char*>(bytes), size);
    const std::optional<Inflated> z = zlib_inflate(in);
    if (z && z->data.size() == kMaxOutput)
        return 0;  // may go on past what was given room
    std::optional<Inflated> fast;
#if defined(REXXGZ_HAVE_LIBDEFLATE)
    fast = libdeflate_inflate(in);
    if (z) {
        require(fast.has_value(), "libdeflate refuses a stream zlib ends");
        require(fast->used == z->used, "libdeflate ends the stream elsewhere");
        require(fast->data == z->data, "libdeflate gives other data");
    }
#endif

    if (z) {
        // The stream alone, then its trailer.
        const std::string member = in.substr(0, z->used) + trailer(reftest::crc_of(z->data),
                                                                   z->data.size());
        std::string out(z->data.size(), '\0');
        size_t made = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(member.data());
        if (rexxgz::inflate_whole(p, z->used, reinterpret_cast<unsigned char*>(&out[0]),
                                  out.size(), &made))
            require(made == z->data.size() && out == z->data,
                    "inflate_whole gives other data than zlib");
        const Result r = call(KVTINFLATESTRING, {kHeader + member});
        require(r.rc == 0 && r.value == z->data, "kvtInflateString differs from zlib");
        return 0;
    }
    // zlib refuses.  A trailer that lets only the CRC-32 tell.
    const std::string stream = fast ? in.substr(0, fast->used) : in;
    const std::string tail = fast ? trailer(reftest::crc_of(fast->data) ^ 1, fast->data.size())
                                  : trailer(0, 0);
    const Result r = call(KVTINFLATESTRING, {kHeader + stream + tail});
    require(r.rc == 0 && r.value == "2", "kvtInflateString takes a stream zlib refuses");
    return 0;
}
