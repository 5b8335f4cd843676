/*
 * Starts other programs and waits for them, and looks programs up in PATH. Both run functions go
 * through spawn, which succeeds only if the program could be started and exited with status 0.
 * They differ in where standard output goes: into a file for the measured commands, or to the
 * output shared with this process.
 */
#include "command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace bench {

namespace {

// posix_spawn does not copy the benchmark's large address space as a fork
// would, so the time measured is the command's own.
bool spawn(const std::vector<std::string>& argv, const std::string* output)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end with a null pointer.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without this action the child inherits standard output, which is how the rows of table's
    // children appear.
    if (output)
        posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0666);
    pid_t pid;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A program ended by a signal counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool run_command(const std::vector<std::string>& argv, const std::string& output)
{
    return spawn(argv, &output);
}

bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool run_program(const std::vector<std::string>& argv)
{
    return spawn(argv, nullptr);
}

}  // namespace bench
