// rexxgz_bench's modes and what they share: the options of the command line
// (bench_main.cpp) and the way sizes are written.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * 1024;

struct Options {
    std::string self;        // this program
    std::string caller;      // rexxgz_call (call_reader.c)
    std::string kovalt;      // the libraries
    std::string tamwick;
    std::string work = "/tmp";
    std::string csv;         // where the rows go too, when not empty
    std::string only;        // one function of the throughput table
    std::string data;        // one data set
    std::string write_data;  // --write-data FILE: writes --size bytes of --data
    size_t size = 0;
    bool quick = false;      // smaller sizes and fewer rounds
    bool wall = false;       // the wall clock instead of processor time
    bool child = false;      // measure here rather than in child processes
};

// "4 KiB", "16 MiB", "115 B".
std::string size_text(size_t n);

// The modes.  Each prints its table, writes it to opt.csv and returns 0
// when every job worked (a missed target is reported, not failed).
int memory_rows(const Options& opt);  // memory.cpp
int engine_rows(const Options& opt);  // engines.cpp
int path_rows(const Options& opt);    // paths.cpp

// The memory rows' child (memory.cpp): argv = package ("kovalt" or
// "tamwick"), library, source, gzip file, output.
int rss_child(int argc, char** argv);

}  // namespace bench
