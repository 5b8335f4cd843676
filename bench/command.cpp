/*
 * Starts child programs with their standard streams redirected and tells whether they succeeded.
 * start hands back a process id that the caller passes to finished, which reaps the child;
 * run_command does both in one step. Two helpers split a command line into words and look a
 * program up in the folders of PATH.
 */
#include "bench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace bench {

// posix_spawn does not copy the benchmark's large address space as a fork
// would, so the time measured is the command's own.
pid_t start(const std::vector<std::string>& argv, int in, int out, const char* output)
{
    // The pointers borrow the strings of `argv`, which must hold at least the program's name,
    // since args[0] is what gets looked up.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else if (output)
        posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The paths' rows ignore SIGPIPE; the programs they run get the default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipe_signal);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

bool finished(pid_t pid)
{
    int status = 0;
    // A failed start gives -1, which waitpid would take to mean any child, so it is ruled out
    // first. A child killed by a signal counts as failed.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool run_command(const std::vector<std::string>& argv, const char* output)
{
    return finished(start(argv, -1, -1, output));
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    // An unset PATH yields no folders, and an empty entry is passed over.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

}  // namespace bench
