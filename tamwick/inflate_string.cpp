// DetmwkString(length, member): the data of one gzip member.
//
// The header's optional fields are skipped as FLG announces them; the rest of
// the header is not examined, and the trailer need not be valid.  The raw
// deflate data between the header and the 8-byte trailer are inflated, and
// the result is exactly the bytes they produce, provided the deflate stream
// ends properly.  A trailer that matches lets the fast engine's output
// stand; with any other, zlib decides.  ISIZE sizes the first output block,
// but only as far as the compressed data could fill it: a short member
// claiming gigabytes does not get them.  A block of ISIZE bytes that cannot
// be had leaves the ordinary growth from a small one.
#include "arguments.h"
#include "frame.h"

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstring>

namespace tamwick {
namespace {

// Output that did not fit in the first block: heap chunks in a list, each at
// least as large as all output before it, joined once at the end.
struct Chunk {
    Chunk* next;
    size_t used;
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

class ChunkList {
public:
    ChunkList() = default;
    ~ChunkList()
    {
        while (head_) {
            Chunk* const next = head_->next;
            std::free(head_);
            head_ = next;
        }
    }
    ChunkList(const ChunkList&) = delete;
    ChunkList& operator=(const ChunkList&) = delete;

    Chunk* head() const { return head_; }
    // A new chunk of `size` bytes at the end; null when no memory is had.
    Chunk* add(size_t size)
    {
        auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + size));
        if (!chunk)
            return nullptr;
        chunk->next = nullptr;
        chunk->used = 0;
        (tail_ ? tail_->next : head_) = chunk;
        tail_ = chunk;
        return chunk;
    }

private:
    Chunk* head_ = nullptr;
    Chunk* tail_ = nullptr;
};

constexpr size_t kMinChunk = 64 * 1024;
// Within inflate()'s 32-bit count of output room.
constexpr size_t kMaxChunk = size_t{1} << 30;

// After inflate() with Z_FINISH: the stream has not ended only because the
// output room ran out.  Any other outcome is damaged or cut-short data.
bool wants_more_room(int ret, const z_stream& z)
{
    return (ret == Z_OK || ret == Z_BUF_ERROR) && z.avail_out == 0;
}

// Inflates `size` raw deflate bytes into new storage and hands it to retstr;
// false when the data do not form a complete deflate stream, or on want of
// memory.
bool inflate_member(const unsigned char* data, size_t size, uint32_t isize,
                    PRXSTRING retstr)
{
    if (size > UINT_MAX)
        return false;  // beyond inflate()'s 32-bit count of input

    // Deflate data over 4 MiB can fill more than a 32-bit size_t counts.
    const size_t plausible =
        size <= SIZE_MAX / kMaxDeflateRatio ? size * kMaxDeflateRatio : SIZE_MAX;
    const size_t want = std::max<size_t>(1, std::min<size_t>(isize, plausible));
    FirstBlock head = first_block(data, size, isize, want, std::min(want, kMinChunk));
    if (!head.block)
        return false;
    if (head.whole) {
        hand_over(retstr, head.block.release(), head.made);
        return true;
    }
    RexxBlock block = std::move(head.block);
    const size_t first = head.size;

    ZStream stream;
    if (stream.init_inflate(kRawWindowBits) != Z_OK)
        return false;
    z_stream& z = *stream.get();
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = bytes(block);
    z.avail_out = static_cast<uInt>(first);
    int ret = inflate(&z, Z_FINISH);
    if (ret == Z_STREAM_END) {
        hand_over(retstr, block.release(), z.total_out);
        return true;
    }
    if (!wants_more_room(ret, z))
        return false;

    ChunkList more;
    size_t total = first;
    do {
        const size_t room = std::clamp(total, kMinChunk, kMaxChunk);
        Chunk* const chunk = more.add(room);
        if (!chunk)
            return false;
        z.next_out = chunk->bytes();
        z.avail_out = static_cast<uInt>(room);
        ret = inflate(&z, Z_FINISH);
        chunk->used = room - z.avail_out;
        total += chunk->used;
        if (total > kMaxResult)
            return false;  // no RXSTRING describes it: stop inflating now
        if (ret != Z_STREAM_END && !wants_more_room(ret, z))
            return false;
    } while (ret != Z_STREAM_END);

    if (total == first) {  // the first block held it all exactly
        hand_over(retstr, block.release(), total);
        return true;
    }
    RexxBlock result = rexx_block(total);
    if (!result)
        return false;
    std::memcpy(bytes(result), bytes(block), first);
    unsigned char* out = bytes(result) + first;
    for (Chunk* chunk = more.head(); chunk; chunk = chunk->next) {
        std::memcpy(out, chunk->bytes(), chunk->used);
        out += chunk->used;
    }
    hand_over(retstr, result.release(), total);
    return true;
}

}  // namespace
}  // namespace tamwick

using namespace tamwick;

REXXGZ_EXPORT ULONG APIENTRY DETMWKSTRING(REXXGZ_PARAMS)
{
    StringInput input;
    if (!begin_call(kStringCall, argc, argv, retstr, nullptr) ||
        !read_string_arguments(argc, argv, &input) || input.size < kMinMemberSize)
        return kIncorrectCall;
    const size_t trailer = input.size - kTrailerSize;
    size_t start;
    if (!skip_optional_fields(input.data, trailer, &start))
        return kIncorrectCall;
    const uint32_t isize = get_le32(input.data + trailer + kCrcSize);
    if (!inflate_member(input.data + start, trailer - start, isize, retstr))
        return kIncorrectCall;
    return kAccepted;
}
