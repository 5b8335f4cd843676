// What the fast engines cost or leave behind, as ratios of times (ours over
// the other job's, lower is better) measured in turns in one run:
//  - the mixed loop: kvtInflateFile on a 64 KiB member plus kvtDeflateString
//    of 1 MiB at level 1, against the same loop without the reader; a
//    reader that leaves the processor's vector state dirty slows the
//    deflate after it;
//  - each string reader against the ceiling, libdeflate's decoder with the
//    fastest CRC-32 (reference.h), at 4 KiB to 16 MiB of text and binary.
#pragma once

#include <string>

namespace bench {

// Prints the rows and writes them to `csv` (when not empty) as
// row,data,size,ours_s,other_s,ratio,goal,result.  Returns 0 when every
// job worked (a missed goal is reported, not failed).
int engine_rows(const std::string& kovalt, const std::string& tamwick, const std::string& work,
                const std::string& csv, bool quick);

}  // namespace bench
