// Runs a program, as the shell would for `program args > output`.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Runs `argv` (looked up on PATH) with its standard output sent to `output`,
// created or emptied; true when it exits with status 0.
bool run_command(const std::vector<std::string>& argv, const std::string& output);

// True when `program` is found on PATH, as run_command would find it.
bool on_path(const std::string& program);

// Runs `argv` (a path) with the standard streams of this process; true when
// it exits with status 0.
bool run_program(const std::vector<std::string>& argv);

}  // namespace bench
