"""The four file functions on the program's own streams, under the REXX
interpreter: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
/proc/self/fd/N are used through the descriptor the program already has,
never opened anew.  Output appended to a file (a shell's ">>"), a pipe and a
socket follows what was there before; input is read from where the stream
stands; a descriptor serves only in the direction it was opened for; a file
reached both ways is refused as the source itself.  A name reaches a stream
only as the kernel resolves it: through any mount of /proc and from a PID
namespace too, and a name that the kernel refuses fails as open(2) fails,
with nothing written to the stream.  Every call runs under a
time-out that kills it.  What is written is read back by Python's gzip
module."""
import gzip
import os
import pwd
import random
import resource
import shlex
import signal
import socket
import subprocess
import threading
import unittest

import rexx_call

from stream_calls import ENV, PID, TIMEOUT, command, path, result, run

# (function, reads gzip, success result)
FUNCTIONS = [(f.name, f.reads_gzip, f.done.decode()) for f in rexx_call.FILE_FUNCTIONS]
WRITERS = [f for f in FUNCTIONS if not f[1]]

DATA = b"".join(b"line %d of the data, %s\n" % (i, b"xyz" * (i % 7)) for i in range(40000))
EARLIER = b"what was there before\n"


def source_bytes(reads_gzip):
    return gzip.compress(DATA, mtime=0) if reads_gzip else DATA


def earlier_bytes(reads_gzip):
    """What a target held before: a gzip member ahead of a writer's output, so
    that the whole reads as two members, or plain text ahead of a reader's."""
    return EARLIER if reads_gzip else gzip.compress(EARLIER, mtime=0)


def plain_of(reads_gzip, written):
    return written if reads_gzip else gzip.decompress(written)


def write_file(name, data):
    with open(path(name), "wb") as f:
        f.write(data)
    return path(name)


def read_file(name):
    with open(path(name), "rb") as f:
        return f.read()


def pair(kind, program_reads):
    """(our end, the program's end) of a "pipe" or a "socket", as descriptors."""
    if kind == "socket":
        ours, theirs = socket.socketpair()
        return ours.detach(), theirs.detach()
    read_end, write_end = os.pipe()
    return (write_end, read_end) if program_reads else (read_end, write_end)


def collect(fd, into):
    """Reads `fd` to its end in a thread, appending the bytes to `into`, and
    closes it."""
    def work():
        chunks = []
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            chunks.append(chunk)
        os.close(fd)
        into.append(b"".join(chunks))
    t = threading.Thread(target=work, daemon=True)
    t.start()
    return t


def feed(fd, data):
    """Writes `data` into `fd` in a thread and closes it."""
    def work():
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(data)
        except BrokenPipeError:
            pass
    t = threading.Thread(target=work, daemon=True)
    t.start()
    return t


# A chain of two links of the user's that ends at /dev/stdout.
LINKED = "link to a link to /dev/stdout"


def spelled(name):
    """The name as the program is given it: LINKED made in the scratch
    folder."""
    if name != LINKED:
        return name
    for link, to in (("stdout-link", "/dev/stdout"), ("linked", "stdout-link")):
        if os.path.lexists(path(link)):
            os.unlink(path(link))
        os.symlink(to, path(link))
    return path("linked")


# The names of standard output, in every spelling that reaches it, and what
# stands behind each.
OUTPUT_NAMES = [("/dev/stdout", "stdout"), ("/dev/fd/1", "stdout"),
                ("/proc/self/fd/1", "stdout"), ("/dev/stderr", "stderr"),
                ("/dev/fd/2", "stderr"), ("/dev//stdout", "stdout"),
                ("/dev/./stdout", "stdout"), ("//dev/stdout", "stdout"),
                ("/dev/fd//1", "stdout"), ("/dev/../dev/fd/1", "stdout"),
                ("/proc/thread-self/fd/1", "stdout"), ("/proc/%s/fd/1" % PID, "stdout"),
                (LINKED, "stdout")]
INPUT_NAMES = ["/dev/stdin", "/dev/fd/0", "/proc/self/fd/0", "//dev/./stdin",
               "/proc/%s/fd/0" % PID]


def limited():
    """preexec_fn: writes past 20000 bytes fail (EFBIG, SIGXFSZ ignored)."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))


def chain(count, to):
    """A chain of `count` links in the scratch folder, the first to `to`,
    each after it to the one before: the name of the last."""
    for i in range(count):
        link = path("chain-%d" % i)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(to, link)
        to = link
    return to


def padded(name, size):
    """`name` spelled in `size` bytes, with slashes after its first."""
    return name[0] + "/" * (size - len(name)) + name[1:]


# The two directions: the stream's name in /dev, its number, the stream of
# subprocess.run that carries it.
OUT = ("/dev/stdout", 1, "stdout")
IN = ("/dev/stdin", 0, "stdin")

# Folders that a name climbs out of with "..": more than the scratch
# folder's depth, so that text alone would reach the root.
CLIMB = "/.." * 64


def refused_names(direction):
    """Names that reach the stream `direction` as far as their text goes,
    but that the kernel refuses (ENOTDIR, ENOENT, ELOOP, ENAMETOOLONG), and
    ordinary names that only begin like a stream's: (row, name)."""
    dev, number, _ = direction
    write_file("plain.txt", b"plain")
    return [("through a plain file", path("plain.txt") + CLIMB + dev),
            ("through a missing folder", "/nowhere/.." + dev),
            ("with a trailing slash", dev + "/"),
            ("a descriptor with a trailing slash", "/dev/fd/%d/" % number),
            ("a number with a letter after it", "/dev/fd/%dx" % number),
            ("a descriptor with a suffix", "/proc/self/fd/%d.gz" % number),
            ("a number past 32 bits", "/dev/fd/%d" % (2 ** 32 + number)),
            ("38 links, past the kernel's 40", chain(38, dev)),
            ("a spelling of 4111 bytes", padded(dev, 4111))]


def as_nobody():
    """preexec_fn: the user nobody when root; where the caller is not root
    it stays as it is."""
    if os.geteuid() == 0:
        user = pwd.getpwnam("nobody")
        os.setgroups([])
        os.setgid(user.pw_gid)
        os.setuid(user.pw_uid)


def unshared(*words):
    """The words that run the interpreter in a private mount namespace after
    the shell command `words` there, the mount point last ("$0")."""
    *command, point = words
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            " ".join(command) + ' "$0" && exec "$@"', point]


def namespaced(direction):
    """Names of the stream `direction` that need root: a second mount of
    /proc, a bind mount of it, and a PID namespace that shares the host's
    /proc (no --mount-proc): (row, prefix, name)."""
    number = direction[1]
    mounted, bound = path("proc-mount"), path("proc-bind")
    for folder in (mounted, bound):
        os.makedirs(folder, exist_ok=True)
    return [("a second mount of proc, self",
             unshared("mount", "-t", "proc", "proc", mounted), mounted + "/self/fd/%d" % number),
            ("a second mount of proc, thread self",
             unshared("mount", "-t", "proc", "proc", mounted),
             mounted + "/thread-self/fd/%d" % number),
            ("a bind mount of proc", unshared("mount", "--bind", "/proc", bound),
             bound + "/thread-self/fd/%d" % number),
            ("a PID namespace sharing proc", ["unshare", "--pid", "--fork"],
             "/proc/thread-self/fd/%d" % number)]


def namespaces_refused():
    """Why the rows of namespaced() cannot run here, or None."""
    if os.geteuid() != 0:
        return "mounting /proc and making a PID namespace need root"
    probe = subprocess.run(["unshare", "--mount", "--pid", "--fork", "true"],
                           stderr=subprocess.DEVNULL)
    return None if probe.returncode == 0 else "unshare --mount --pid refused here"


class Spellings(unittest.TestCase):
    """Names of standard output that the kernel resolves to it append to the
    file behind it, which keeps its first line; names it refuses fail as
    open(2) does, and nothing reaches the stream.  The same for standard
    input as the source."""

    def appends(self, function, reads_gzip, ok, name, **how):
        source = write_file("source", source_bytes(reads_gzip))
        before = earlier_bytes(reads_gzip)
        write_file("log", before)
        with open(path("log"), "ab") as log:
            status = run(function, source, name, stdout=log, **how)
        self.assertEqual(status, ok)
        written = read_file("log")
        self.assertEqual(written[:len(before)], before)
        self.assertEqual(plain_of(reads_gzip, written), plain_of(reads_gzip, before) + DATA)

    def reads(self, function, reads_gzip, ok, name, **how):
        source = write_file("source", source_bytes(reads_gzip))
        target = path("from-stdin")
        if os.path.exists(target):
            os.unlink(target)
        with open(source, "rb") as stdin:
            status = run(function, name, target, stdin=stdin, **how)
        self.assertEqual(status, ok)
        self.assertEqual(plain_of(reads_gzip, read_file("from-stdin")), DATA)

    def refuses(self, direction, name, **how):
        stream = direction[2]
        for function, reads_gzip, _ in FUNCTIONS:
            with self.subTest(function=function):
                source = write_file("source", source_bytes(reads_gzip))
                write_file("log", EARLIER)
                target = path("t")
                if os.path.exists(target):
                    os.unlink(target)
                with open(path("log"), "ab" if stream == "stdout" else "rb") as log:
                    if stream == "stdout":
                        status = run(function, source, name, stdout=log, **how)
                    else:
                        status = run(function, name, target, stdin=log, **how)
                self.assertEqual(status, "2" if stream == "stdout" else "1")
                self.assertEqual(read_file("log"), EARLIER)
                self.assertFalse(os.path.exists(target))

    def test_names_the_kernel_resolves_to_the_stream(self):
        for direction in (OUT, IN):
            dev, _, stream = direction
            rows = [("37 links, within the kernel's 40", chain(37, dev), {}),
                    ("relative, from /dev", os.path.basename(dev),
                     {"preexec_fn": lambda: os.chdir("/dev")})]
            for row, name, how in rows:
                for function, reads_gzip, ok in FUNCTIONS:
                    with self.subTest(stream=stream, row=row, function=function):
                        check = self.appends if stream == "stdout" else self.reads
                        check(function, reads_gzip, ok, name, **how)

    def test_names_through_namespaces(self):
        why = namespaces_refused()
        if why:
            self.skipTest(why)
        for direction in (OUT, IN):
            stream = direction[2]
            for row, prefix, name in namespaced(direction):
                for function, reads_gzip, ok in FUNCTIONS:
                    with self.subTest(stream=stream, row=row, function=function):
                        check = self.appends if stream == "stdout" else self.reads
                        check(function, reads_gzip, ok, name, prefix=prefix)

    def test_a_failed_write_through_namespaces_keeps_the_log(self):
        # The log must not be emptied, nor removed when the write fails.
        why = namespaces_refused()
        if why:
            self.skipTest(why)
        data = random.Random(200000).randbytes(200000)
        for row, prefix, name in namespaced(OUT):
            for function, reads_gzip, _ in FUNCTIONS:
                with self.subTest(row=row, function=function):
                    source = write_file("source", gzip.compress(data) if reads_gzip else data)
                    before = earlier_bytes(reads_gzip)
                    write_file("log", before)
                    with open(path("log"), "ab") as log:
                        status = run(function, source, name, prefix=prefix, stdout=log,
                                     preexec_fn=limited)
                    self.assertIn(status, ("2", "4"))
                    self.assertEqual(read_file("log")[:len(before)], before)

    def test_names_the_kernel_refuses(self):
        for direction in (OUT, IN):
            for row, name in refused_names(direction):
                with self.subTest(stream=direction[2], row=row):
                    self.refuses(direction, name)

    def test_a_folder_without_search_permission_then_dot_dot(self):
        # Root passes every permission check: the row runs as nobody, with
        # its status file in a folder that nobody may write.
        shared = path("for-nobody")
        os.makedirs(shared, exist_ok=True)
        os.chmod(shared, 0o777)
        status = os.path.join(shared, "status")
        probe = run("kvtDeflateFile", write_file("source", DATA), os.path.join(shared, "probe.gz"),
                    preexec_fn=as_nobody, status=status)
        if probe != "0":
            self.skipTest("nobody cannot make a call here: the build lies in a private folder")
        locked = path("locked")
        os.makedirs(locked, exist_ok=True)
        os.chmod(locked, 0)
        try:
            for direction in (OUT, IN):
                with self.subTest(stream=direction[2]):
                    self.refuses(direction, locked + CLIMB + direction[0],
                                 preexec_fn=as_nobody, status=status)
        finally:
            os.chmod(locked, 0o755)


class Appending(unittest.TestCase):
    def test_the_issue_example_pipe_in_and_appended_file_out(self):
        # printf 'two\n' | rexx prog.rexx >> app.gz, the program calling
        # kvtDeflateFile('/dev/stdin', '/dev/stdout', 9).
        write_file("app.gz", gzip.compress(b"one\n"))
        words = command("kvtDeflateFile", "/dev/stdin", "/dev/stdout")
        shell = "printf 'two\\n' | %s >> %s" % (" ".join(shlex.quote(w) for w in words),
                                               path("app.gz"))
        subprocess.run(["bash", "-c", shell], timeout=TIMEOUT, env=ENV, check=True)
        self.assertEqual(result(), "0")
        self.assertEqual(gzip.decompress(read_file("app.gz")), b"one\ntwo\n")
        zcat = subprocess.run(["zcat", path("app.gz")], capture_output=True, check=True)
        self.assertEqual(zcat.stdout, b"one\ntwo\n")

    def test_to_a_file_opened_for_appending(self):
        for function, reads_gzip, ok in FUNCTIONS:
            source = write_file("source", source_bytes(reads_gzip))
            for name, stream in OUTPUT_NAMES:
                with self.subTest(function=function, target=name):
                    before = earlier_bytes(reads_gzip)
                    write_file("appended", before)
                    with open(path("appended"), "ab") as out:
                        out.seek(0)  # O_APPEND writes at the end wherever it stands
                        status = run(function, source, spelled(name), **{stream: out})
                    self.assertEqual(status, ok)
                    written = read_file("appended")
                    self.assertEqual(written[:len(before)], before)
                    self.assertEqual(plain_of(reads_gzip, written[len(before):]), DATA)
                    self.assertEqual(plain_of(reads_gzip, written),
                                     plain_of(reads_gzip, before) + DATA)

    def test_to_a_file_where_its_descriptor_stands(self):
        # Opened without O_APPEND and moved: the output begins there, and
        # neither what comes before nor what lies after it is cut away.
        tail = b"T" * (3 * len(DATA))
        for function, reads_gzip, ok in FUNCTIONS:
            source = write_file("source", source_bytes(reads_gzip))
            with self.subTest(function):
                before = earlier_bytes(reads_gzip)
                write_file("placed", before + tail)
                fd = os.open(path("placed"), os.O_WRONLY)
                try:
                    os.lseek(fd, len(before), os.SEEK_SET)
                    status = run(function, source, "/dev/stdout", stdout=fd)
                    end = os.lseek(fd, 0, os.SEEK_CUR)
                finally:
                    os.close(fd)
                self.assertEqual(status, ok)
                written = read_file("placed")
                self.assertEqual(len(written), len(before) + len(tail))
                self.assertEqual(written[:len(before)], before)
                self.assertEqual(plain_of(reads_gzip, written[len(before):end]), DATA)
                self.assertEqual(written[end:], tail[end - len(before):])

    def test_to_a_pipe_or_socket_after_what_it_carries(self):
        for function, reads_gzip, ok in FUNCTIONS:
            source = write_file("source", source_bytes(reads_gzip))
            for kind in ("pipe", "socket"):
                for name, stream in OUTPUT_NAMES:
                    with self.subTest(function=function, kind=kind, target=name):
                        before = earlier_bytes(reads_gzip)
                        ours, theirs = pair(kind, program_reads=False)
                        got = []
                        reader = collect(ours, got)
                        os.write(theirs, before)
                        try:
                            status = run(function, source, spelled(name), **{stream: theirs})
                        finally:
                            os.close(theirs)
                            reader.join(TIMEOUT)
                        self.assertEqual(status, ok)
                        self.assertEqual(got[0][:len(before)], before)
                        self.assertEqual(plain_of(reads_gzip, got[0][len(before):]), DATA)

    def test_a_failed_write_keeps_the_file_it_did_not_make(self):
        # Writes past a file size limit fail (EFBIG, SIGXFSZ ignored): the
        # call reports the target, and the appended file keeps what it held,
        # whatever the spelling of its name.
        data = random.Random(200000).randbytes(200000)
        for function, reads_gzip, _ in FUNCTIONS:
            source = write_file("source", gzip.compress(data) if reads_gzip else data)
            for name in ("/dev/stdout", "/dev//stdout", LINKED):
                with self.subTest(function=function, target=name):
                    before = earlier_bytes(reads_gzip)
                    write_file("limited", before)
                    with open(path("limited"), "ab") as out:
                        status = run(function, source, spelled(name), stdout=out,
                                     preexec_fn=limited)
                    self.assertIn(status, ("2", "4"))
                    self.assertEqual(read_file("limited")[:len(before)], before)


class Reading(unittest.TestCase):
    def test_from_a_file_where_its_descriptor_stands(self):
        junk = b"not part of the data\n" * 100
        for function, reads_gzip, ok in FUNCTIONS:
            for name in INPUT_NAMES:
                for skip in (b"", junk):
                    with self.subTest(function=function, source=name, at=len(skip)):
                        source = write_file("source", skip + source_bytes(reads_gzip))
                        with open(source, "rb") as stdin:
                            stdin.seek(len(skip))
                            status = run(function, name, path("from-file"), stdin=stdin)
                        self.assertEqual(status, ok)
                        self.assertEqual(plain_of(reads_gzip, read_file("from-file")), DATA)

    def test_from_a_pipe_or_socket(self):
        for function, reads_gzip, ok in FUNCTIONS:
            for kind in ("pipe", "socket"):
                for name in INPUT_NAMES:
                    with self.subTest(function=function, kind=kind, source=name):
                        ours, theirs = pair(kind, program_reads=True)
                        writer = feed(ours, source_bytes(reads_gzip))
                        try:
                            status = run(function, name, path("from-" + kind), stdin=theirs)
                        finally:
                            os.close(theirs)
                            writer.join(TIMEOUT)
                        self.assertEqual(status, ok)
                        self.assertEqual(plain_of(reads_gzip, read_file("from-" + kind)), DATA)

    def test_socket_in_and_socket_out(self):
        for function, reads_gzip, ok in FUNCTIONS:
            with self.subTest(function):
                ours, theirs = socket.socketpair()
                got = []
                reader = collect(os.dup(ours.fileno()), got)

                def send():
                    ours.sendall(source_bytes(reads_gzip))
                    ours.shutdown(socket.SHUT_WR)
                writer = threading.Thread(target=send, daemon=True)
                writer.start()
                try:
                    status = run(function, "/dev/stdin", "/dev/stdout", stdin=theirs.fileno(),
                                 stdout=theirs.fileno())
                finally:
                    theirs.close()
                    writer.join(TIMEOUT)
                    reader.join(TIMEOUT)
                    ours.close()
                self.assertEqual(status, ok)
                self.assertEqual(plain_of(reads_gzip, got[0]), DATA)


class Refused(unittest.TestCase):
    def test_the_same_file_both_ways_is_the_source_itself(self):
        for function, reads_gzip, _ in FUNCTIONS:
            kept = source_bytes(reads_gzip)
            cases = [("/dev/stdin", "/dev/stdout", True, True),
                     ("/dev/stdin", "shared", True, False),
                     ("shared", "/dev/stdout", False, True)]
            for source, target, by_stdin, by_stdout in cases:
                with self.subTest(function=function, source=source, target=target):
                    shared = write_file("shared", kept)
                    with open(shared, "rb") as stdin, open(shared, "ab") as stdout:
                        status = run(function, shared if source == "shared" else source,
                                     shared if target == "shared" else target,
                                     stdin=stdin if by_stdin else subprocess.DEVNULL,
                                     stdout=stdout if by_stdout else subprocess.DEVNULL)
                    self.assertEqual(status, "2")
                    self.assertEqual(read_file("shared"), kept)

    def test_a_descriptor_serves_only_its_own_direction(self):
        for function, reads_gzip, _ in FUNCTIONS:
            with self.subTest(function):
                source = write_file("source", source_bytes(reads_gzip))
                write_file("kept", b"kept")
                # standard output open for reading only, input for writing only
                with open(path("kept"), "rb") as stdout:
                    self.assertEqual(run(function, source, "/dev/stdout", stdout=stdout), "2")
                with open(path("kept"), "ab") as stdin:
                    self.assertEqual(run(function, "/dev/stdin", path("t"), stdin=stdin), "1")
                self.assertEqual(read_file("kept"), b"kept")
                # numbers that name no open descriptor, and names that only
                # begin like a stream's: ordinary names of no file
                self.assertEqual(run(function, "/dev/fd/97", path("t")), "1")
                self.assertEqual(run(function, source, "/proc/self/fd/97"), "2")
                self.assertEqual(run(function, "/dev/fd/01", path("t")), "1")
                self.assertEqual(run(function, "/dev/stdin.gz", path("t")), "1")
                self.assertFalse(os.path.exists(path("t")))

    def test_a_descriptor_passed_by_number(self):
        for function, reads_gzip, ok in FUNCTIONS:
            with self.subTest(function):
                source = write_file("source", source_bytes(reads_gzip))
                before = earlier_bytes(reads_gzip)
                write_file("numbered", before)
                fd_in = os.open(source, os.O_RDONLY)
                fd_out = os.open(path("numbered"), os.O_WRONLY | os.O_APPEND)
                try:
                    status = run(function, "/dev/fd/%d" % fd_in, "/proc/self/fd/%d" % fd_out,
                                 pass_fds=(fd_in, fd_out))
                finally:
                    os.close(fd_in)
                    os.close(fd_out)
                self.assertEqual(status, ok)
                self.assertEqual(plain_of(reads_gzip, read_file("numbered")),
                                 plain_of(reads_gzip, before) + DATA)


if __name__ == "__main__":
    unittest.main(verbosity=2)
