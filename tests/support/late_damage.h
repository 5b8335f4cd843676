// gzip files whose fault comes late: a few MB of varied text written by
// zlib, then damaged, cut short, or given a wrong CRC-32 or length, so that
// a reader decodes many blocks before it meets the fault.  A reader that
// forgets an error met after its first block passes every file whose fault
// is at the start; these catch it.
#pragma once

#include "gzip_ref.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reftest {

using rexxtest::operator<<;

struct LateFault {
    const char* name;
    std::string gzip;  // the whole file
};

// More than a reader's first blocks: 4096 bytes for tamwick, 32768 for kovalt,
// 64 KiB in a zlib call.
constexpr size_t kLateFaultAfter = 256 * 1024;

// The plain data of every late fault.
inline const std::string& late_fault_data()
{
    static const std::string data = rexxtest::word_text(4u << 20, 14);
    return data;
}

inline std::vector<LateFault> late_faults()
{
    const std::string good = deflate_with(late_fault_data(), 6, 16 + MAX_WBITS);
    const size_t late = good.size() / 4 * 3;
    std::string damaged = good;
    for (size_t i = late; i < late + 64; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
    std::string bad_crc = good, bad_length = good;
    bad_crc[good.size() - 8] ^= 0x01;
    bad_length[good.size() - 1] ^= 0x40;
    return {
        {"damaged three quarters in", damaged},
        {"cut short three quarters in", good.substr(0, late)},
        {"wrong CRC-32", bad_crc},
        {"wrong length", bad_length},
    };
}

// Checks that zlib itself refuses `f`, and only after it has decoded more
// than kLateFaultAfter bytes: the fault is late and real.
inline void expect_late_fault(const LateFault& f)
{
    std::string decoded;
    EXPECT_FALSE(inflate_with(f.gzip, 16 + MAX_WBITS, &decoded)) << f.name << ": zlib reads it";
    EXPECT_GT(decoded.size(), kLateFaultAfter) << f.name << ": zlib refuses it early";
}

}  // namespace reftest
