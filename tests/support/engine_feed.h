// One raw deflate stream decoded by an engine of common/inflate_stream.h,
// fed as a reader feeds it: input in pieces and output buffers of sizes
// that a caller chooses, step by step.  The fast engine must give what zlib
// gives however it is fed: the same verdict, every byte, the same end of
// the data and, at a refusal, no byte more or less (engines_differ).
#pragma once

#include "inflate_stream.h"

#include <zlib.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reftest {

// `end`: the final block ended; `fault`: the engine refused the data; `cut`:
// the input ran out first.
enum class Verdict { end, fault, cut };

struct Decoded {
    Verdict verdict = Verdict::cut;
    std::string out;
    size_t end = 0;      // after `end`: the offset just past the deflate data
    uint32_t crc = 0;    // inflate_crc() at the last step
    bool stalled = false;  // a step with input and room that did nothing
};

// The next piece's size, more than 0.
using NextSize = std::function<size_t()>;

// `kept`: a stream to start again, as a reader does for each member, so
// that what an engine keeps from one stream to the next is tried too (none:
// a new one).
inline Decoded decode_in_pieces(rexxgz::Engine engine, const std::string& in, const NextSize& in_piece,
                                const NextSize& out_piece, rexxgz::InflateStream* kept = nullptr)
{
    Decoded d;
    rexxgz::InflateStream fresh;
    rexxgz::InflateStream& s = kept ? *kept : fresh;
    if (!rexxgz::inflate_start(&s, engine)) {
        d.verdict = Verdict::fault;
        return d;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(in.data());
    std::vector<unsigned char> buffer;
    size_t at = 0;
    for (;;) {
        const size_t piece = std::min(in_piece(), in.size() - at);
        buffer.resize(out_piece());
        size_t used = 0, made = 0;
        const rexxgz::Step step =
            rexxgz::inflate_step(&s, data + at, piece, &used, buffer.data(), buffer.size(), &made);
        at += used;
        d.out.append(reinterpret_cast<const char*>(buffer.data()), made);
        d.crc = rexxgz::inflate_crc(s);
        if (step == rexxgz::Step::end) {
            d.verdict = Verdict::end;
            d.end = at - rexxgz::inflate_read_ahead(s);
            return d;
        }
        if (step == rexxgz::Step::fault) {
            d.verdict = Verdict::fault;
            return d;
        }
        if (used == 0 && made == 0) {
            d.stalled = piece > 0;
            d.verdict = Verdict::cut;
            if (at == in.size() || d.stalled)
                return d;
        }
    }
}

// zlib's reading, all the input at once.
inline Decoded zlib_reading(const std::string& in)
{
    return decode_in_pieces(rexxgz::Engine::zlib, in, [&] { return in.size() + 1; },
                            [] { return size_t{1} << 16; });
}

// What makes `fast` differ from `zlib` (nullptr: nothing).  A refusal and a
// cut are the same to a reader (the data are not complete), and an engine
// may tell a header bad before the input that zlib waits for comes, so
// those two count as one verdict; the bytes given must still be zlib's.
inline const char* engines_differ(const Decoded& fast, const Decoded& zlib)
{
    if (fast.stalled)
        return "a step with input and room for output did nothing";
    if ((fast.verdict == Verdict::end) != (zlib.verdict == Verdict::end))
        return fast.verdict == Verdict::end ? "only the fast engine ends the data"
                                            : "only zlib ends the data";
    if (fast.out.size() != zlib.out.size())
        return fast.out.size() > zlib.out.size() ? "the fast engine gives more bytes"
                                                 : "the fast engine gives fewer bytes";
    if (fast.out != zlib.out)
        return "the fast engine gives other bytes";
    if (fast.verdict == Verdict::end && fast.end != zlib.end)
        return "the engines end the data at different offsets";
    const auto crc = static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(fast.out.data()), fast.out.size()));
    if (fast.verdict == Verdict::end && fast.crc != crc)
        return "the fast engine's CRC-32 is not that of its output";
    return nullptr;
}

}  // namespace reftest
