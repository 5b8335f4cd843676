// The file readers on every path of kPathJobs (path_jobs.h), each run as a
// whole process beside `igzip -dc` and `libdeflate-gunzip -c` doing the same
// job in the same run, timed by the wall clock from the start of the
// process to its end and to the last byte drained from a target pipe.
#pragma once

#include <string>

namespace bench {

// `caller` is the program that runs our readers (call_reader.c).  Prints
// the table and writes it to `csv` (when not empty) as
// path,data,size,reader,seconds,mbps,ratio_to_igzip,ratio_to_libdeflate,result.
// Returns 0 when every job worked and gave the data back.
int path_rows(const std::string& caller, const std::string& kovalt, const std::string& tamwick,
              const std::string& work, const std::string& csv, bool quick);

}  // namespace bench
