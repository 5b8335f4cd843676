// The fast inflate engine against zlib, on streams that zlib writes and on
// the same streams damaged where their block headers are: fed in pieces of
// every order of size, into output buffers down to one byte, it must give
// zlib's verdict, zlib's bytes and, at a refusal, exactly the bytes zlib
// gives before it (engine_feed.h).  The mutations are seeded, so every run
// tries the same streams; fuzz_inflate_engines goes on from here.
#include "engine_feed.h"
#include "row_names.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using reftest::Decoded;

// Text of a small vocabulary (long matches), and bytes of a generator
// (literals, few matches): both past the 32 KiB window, so that distances
// reach all of it.
std::string text(size_t size)
{
    static const char* const words[] = {"deflate ", "block ", "header ", "distance ", "length ",
                                        "literal ", "code ", "window ", "\n"};
    std::string out;
    for (uint32_t i = 0; out.size() < size; i = i * 1103515245u + 12345u)
        out += words[(i >> 16) % 9];
    out.resize(size);
    return out;
}

std::string noise(size_t size)
{
    std::string out(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x % 40 + 'A');
    }
    return out;
}

// Raw deflate data as zlib writes them.  A preset dictionary makes a stream
// whose first matches reach back before its start: without the dictionary,
// a reader must refuse it at the first such distance.
std::string raw_deflate(const std::string& data, int level, int strategy, bool dictionary)
{
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    if (dictionary) {
        const std::string dict = data.substr(data.size() / 2);
        deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dict.data()),
                             static_cast<uInt>(dict.size()));
    }
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

struct Row {
    const char* name;
    bool is_text;
    int level;
    int strategy;
    bool dictionary;
};

const Row kRows[] = {
    {"text at level 1", true, 1, Z_DEFAULT_STRATEGY, false},
    {"text at level 6", true, 6, Z_DEFAULT_STRATEGY, false},
    {"text at level 9", true, 9, Z_DEFAULT_STRATEGY, false},
    {"text in fixed blocks", true, 6, Z_FIXED, false},
    {"noise at level 6", false, 6, Z_DEFAULT_STRATEGY, false},
    {"noise in Huffman codes alone", false, 6, Z_HUFFMAN_ONLY, false},
    {"text in stored blocks", true, 0, Z_DEFAULT_STRATEGY, false},
    {"text written with a dictionary", true, 6, Z_DEFAULT_STRATEGY, true},
    {"text in fixed blocks written with a dictionary", true, 6, Z_FIXED, true},
};

// How the fast engine is fed: the input piece and the output buffer, each
// fixed, or 0 for sizes drawn anew at each step (1 byte to 64 KiB).
struct Feeding {
    size_t in, out;
};
const Feeding kFeedings[] = {{1, 1}, {1, 65536}, {3, 1}, {4096, 7}, {65536, 258},
                             {65536, 65536}, {0, 0}};

class Xorshift {
  public:
    explicit Xorshift(uint32_t seed) : x_(seed | 1) {}
    uint32_t next()
    {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

  private:
    uint32_t x_;
};

reftest::NextSize sizes(size_t fixed, Xorshift* random)
{
    if (fixed > 0)
        return [fixed] { return fixed; };
    return [random] { return 1 + (random->next() & ((1u << (random->next() % 17)) - 1)); };
}

// Where a stream and the fast engine's reading of it part from zlib's, as
// a message for the failure ("" where they agree).
// `kept`: the engine's stream, started again for each reading.
std::string check_feedings(const std::string& stream, Xorshift* random, rexxgz::InflateStream* kept)
{
    const Decoded zlib = reftest::zlib_reading(stream);
    for (const Feeding& f : kFeedings) {
        const Decoded fast = reftest::decode_in_pieces(rexxgz::kFastEngine, stream, sizes(f.in, random),
                                                       sizes(f.out, random), kept);
        if (const char* difference = reftest::engines_differ(fast, zlib))
            return std::string(difference) + " (pieces " + std::to_string(f.in) + ", buffers " +
                   std::to_string(f.out) + ", zlib gives " + std::to_string(zlib.out.size()) + ")";
    }
    return "";
}

class EngineAgainstZlib : public ::testing::TestWithParam<Row> {};

TEST_P(EngineAgainstZlib, TheStreamAsWritten)
{
    const Row& row = GetParam();
    const std::string data = row.is_text ? text(100000) : noise(50000);
    Xorshift random(7);
    const std::string stream = raw_deflate(data, row.level, row.strategy, row.dictionary);
    rexxgz::InflateStream kept;
    EXPECT_EQ(check_feedings(stream, &random, &kept), "");
    // Without its dictionary, a stream that needs one is refused, so the
    // rows with one test the refusal of a distance too far back.
    EXPECT_EQ(reftest::zlib_reading(stream).verdict == reftest::Verdict::end, !row.dictionary);
}

// Bits flipped where the block headers are (the first bytes, mostly), some
// streams cut short as well: many refusals of every kind, at every place a
// header can go wrong, and some damaged streams that still decode.  One
// stream of the engine reads them all, one after the other, as a reader
// reads members: each starts where a damaged one stopped.
TEST_P(EngineAgainstZlib, TheStreamDamaged)
{
    const Row& row = GetParam();
    const std::string data = row.is_text ? text(40000) : noise(40000);
    const std::string stream = raw_deflate(data, row.level, row.strategy, row.dictionary);
    Xorshift random(static_cast<uint32_t>(row.level * 31 + row.strategy * 7 + row.dictionary));
    rexxgz::InflateStream kept;
    int refused = 0;
    for (int i = 0; i < 150; i++) {
        std::string damaged = stream;
        for (uint32_t flips = 1 + random.next() % 3; flips > 0; flips--) {
            const size_t reach = random.next() % 4 ? std::min<size_t>(damaged.size(), 80) : damaged.size();
            damaged[random.next() % reach] ^= static_cast<char>(1u << (random.next() % 8));
        }
        if (random.next() % 5 == 0)
            damaged.resize(random.next() % damaged.size());
        refused += reftest::zlib_reading(damaged).verdict != reftest::Verdict::end;
        const std::string difference = check_feedings(damaged, &random, &kept);
        ASSERT_EQ(difference, "") << "damaged stream " << i;
    }
    EXPECT_GT(refused, 0) << "the damage reaches the headers";
}

INSTANTIATE_TEST_SUITE_P(Streams, EngineAgainstZlib, ::testing::ValuesIn(kRows), rexxtest::RowName());

}  // namespace
