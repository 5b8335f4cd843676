"""One file function of either package under the REXX interpreter, through
stream_call.rexx, which writes the result to a file of its own so that the
call's source and target may be any of the program's streams.

Environment (set by CTest): REXX, the words of the command that runs a REXX
program; TEST_SCRATCH, the test's folder; TEST_PRELOAD, a sanitizer runtime
the interpreter needs preloaded."""
import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CALL = os.path.join(HERE, "stream_call.rexx")
REXX = shlex.split(os.environ.get("REXX", "regina"))
ENV = dict(os.environ)
if os.environ.get("TEST_PRELOAD"):
    ENV["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]
SCRATCH = os.environ.get("TEST_SCRATCH", ".")
TIMEOUT = 60


def path(name):
    return os.path.join(SCRATCH, name)


def command(function, source, target, status=None):
    """The words of the call, its result going to a status file not there
    yet: `status`, or "status" in the scratch folder."""
    status = status or path("status")
    if os.path.exists(status):
        os.unlink(status)
    return REXX + [CALL, function, source, target, status]


def result(status=None):
    """The result of the last call, or None when the program gave none."""
    status = status or path("status")
    if not os.path.exists(status):
        return None
    with open(status, "rb") as f:
        return f.read().decode()[len("status "):]


# In a source or target name, the interpreter's own process ID.
PID = "{pid}"


def run(function, source, target, limit=None, prefix=(), status=None, **streams):
    """The result of one call, with at most `limit` open files if given;
    `streams` (stdin, stdout, stderr, pass_fds, preexec_fn) go to
    subprocess.run, standard input and output /dev/null unless given.  PID
    in a name becomes the interpreter's process ID (a shell that execs it).

    The interpreter's error output, unless the call is given a stream for
    it, is kept; when the program writes no status or ends with an error,
    it goes to this test's own error output with the exit code, which
    CTest shows when the test fails: a program that stops before its
    status (an interpreter that cannot start, a routine not found) then
    says why.  `prefix`: words that run the interpreter (unshare, say);
    `status`: the status file, where the scratch folder will not do."""
    words = command(function, source, target, status)
    if limit is not None or PID in source + target:
        # A shell just before the interpreter, which it execs: the limit then
        # binds the interpreter alone, not a wrapper before it (with-rxapi.sh's
        # rxapi, under such a limit, fails to start, and ooRexx then starts a
        # detached one that nobody stops), and $$ is the interpreter's ID.
        wrapper = len(REXX) - 1
        line = "exec " + " ".join(shlex.quote(w) for w in words[wrapper:]).replace(
            PID, "'\"$$\"'")
        if limit is not None:
            line = "ulimit -n %d && %s" % (limit, line)
        words = words[:wrapper] + ["bash", "-c", line]
    for stream in ("stdin", "stdout"):
        streams.setdefault(stream, subprocess.DEVNULL)
    kept = "stderr" not in streams
    if kept:
        streams["stderr"] = subprocess.PIPE
    done = subprocess.run(list(prefix) + words, timeout=TIMEOUT, env=ENV, **streams)
    got = result(status)
    if got is None or done.returncode != 0:
        sys.stderr.write("%s(%r, %r): status %r, exit code %d%s\n" % (
            function, source, target, got, done.returncode,
            ", error output:\n" + done.stderr.decode(errors="replace") if kept else ""))
    return got
