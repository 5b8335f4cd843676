// zlib-built references for the kovalt tests: what a member of given data
// and level must hold, and gzip data written by zlib's own gzip wrapper.
#pragma once

#include "gzip_ref.h"
#include "row_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvttest {

using rexxtest::operator<<;

using reftest::crc_of;
using reftest::raw_deflate;  // the raw deflate stream kovalt must write

using reftest::le32_bytes;

const std::string kHeader("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);

// The member kovalt must write for `data` at `level`.
inline std::string expected_member(const std::string& data, int level)
{
    return kHeader + raw_deflate(data, level) + le32_bytes(crc_of(data)) +
           le32_bytes(static_cast<uint32_t>(data.size()));
}

// A gzip member written by zlib's gzip wrapper (its own header bytes).
inline std::string zlib_gzip(const std::string& data, int level = 6)
{
    return reftest::deflate_with(data, level, 15 + 16);
}

// Decompresses one gzip member with zlib; `ok` tells whether it was a
// complete member with matching CRC-32 and length and nothing behind it.
inline std::string zlib_gunzip(const std::string& member, bool* ok)
{
    std::string out;
    bool exact = false;
    *ok = reftest::inflate_with(member, 15 + 16, &out, &exact) && exact;
    return out;
}

// A compression level as a table row, and the ten levels zlib takes.
struct Level {
    int level;
};

inline std::string row_name(const Level& l) { return "Level" + std::to_string(l.level); }

inline std::vector<Level> every_level()
{
    std::vector<Level> all;
    for (int level = 0; level <= 9; ++level)
        all.push_back({level});
    return all;
}

// A level argument and the level it gives: std::nullopt is an omitted
// argument, "none" a call without it.
struct LevelCase {
    std::optional<std::string> level;
    int expected;
};

inline std::string row_name(const LevelCase& c)
{
    if (c.level && *c.level == "none")
        return "TwoArguments";
    return "Level_" + rexxtest::spelled(c.level);
}

}  // namespace kvttest
