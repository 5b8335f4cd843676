// The four file functions as the tests call them, with the statuses each
// gives: one table for the Linux and the Windows tests, as FILE_FUNCTIONS
// in rexx_call.py is for the Python ones, with the same field names.
#pragma once

#include "rexx_call.h"
#include "row_names.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace rexxtest {

struct FileFunction {
    const char* name;
    const Library& (*library)();
    const char* entry;
    bool reads_gzip;                    // reads a gzip file, writes a plain one
    std::set<std::string> write_fails;  // statuses when writing the target fails
    std::set<std::string> close_fails;  // statuses when closing the target fails
    const char* done;                   // the status of success
    size_t block;                       // a reader keeps whole blocks after a fault
};

// kvtDeflateFile's close of its target is part of finishing it ("4");
// kvtInflateFile reports it as it does a write ("2").
inline const FileFunction kKvtDeflateFile{
    "kvtDeflateFile", kovalt, "KVTDEFLATEFILE", false, {"2", "4"}, {"4"}, "0", 32768};
inline const FileFunction kKvtInflateFile{
    "kvtInflateFile", kovalt, "KVTINFLATEFILE", true, {"2"}, {"2"}, "0", 32768};
inline const FileFunction kTmwkFile{"TmwkFile", tamwick, "TMWKFILE", false, {"2"}, {"2"}, "", 4096};
inline const FileFunction kDetmwkFile{
    "DetmwkFile", tamwick, "DETMWKFILE", true, {"2"}, {"2"}, "", 4096};
inline const FileFunction kFileFunctions[] = {kKvtDeflateFile, kKvtInflateFile, kTmwkFile,
                                              kDetmwkFile};

// The two that read gzip files (kvtInflateFile, DetmwkFile), or the two
// that write them (kvtDeflateFile, TmwkFile).
inline std::vector<FileFunction> file_functions_reading_gzip(bool reads_gzip)
{
    std::vector<FileFunction> some;
    for (const FileFunction& f : kFileFunctions)
        if (f.reads_gzip == reads_gzip)
            some.push_back(f);
    return some;
}

inline std::vector<FileFunction> file_readers() { return file_functions_reading_gzip(true); }
inline std::vector<FileFunction> file_writers() { return file_functions_reading_gzip(false); }

}  // namespace rexxtest
