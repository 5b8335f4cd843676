// Runs programs, as the shell would for `program args < in > out`.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// Starts `argv` (looked up on PATH, SIGPIPE at its default action) with
// standard input from descriptor `in` and standard output to descriptor
// `out` where they are not -1, else output to the file `output` (created
// or emptied) where it is not null.  Returns the process id, or -1.
pid_t start(const std::vector<std::string>& argv, int in, int out, const char* output);

// Waits for `pid`; true when it exited with status 0.
bool finished(pid_t pid);

// start and finished: `argv` with its output to `output`, or with the
// standard streams of this process when `output` is null.
bool run_command(const std::vector<std::string>& argv, const char* output);

// The words of `text`, split at spaces: a command as the tables name it.
std::vector<std::string> words(const std::string& text);

// True when `program` is found on PATH, as start would find it.
bool on_path(const std::string& program);

}  // namespace bench
