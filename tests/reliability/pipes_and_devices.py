"""The four file functions on FIFOs, pipes and devices, under the real
regina: a FIFO target waits for its reader, a reader that stays gets all the
data, one that quits ends the call (SIGPIPE) and never hangs; /dev/stdout
into `head -c 100` ends; /dev/null serves as source and as target.  Every
call runs under a time-out that kills it.  What is written is read back by
Python's gzip module."""
import gzip
import os
import random
import signal
import subprocess
import sys
import threading
import time
import unittest

import rexx_call

HERE = os.path.dirname(os.path.abspath(__file__))
# In a sanitizer build regina (not instrumented) needs the runtime preloaded.
ENV = dict(os.environ)
if os.environ.get("TEST_PRELOAD"):
    ENV["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]
CALL = os.path.join(HERE, "call_one.rexx")
REGINA = os.environ.get("REGINA", "regina")
SCRATCH = os.environ.get("TEST_SCRATCH", ".")
TIMEOUT = 30

# (function, reads gzip, success result)
FUNCTIONS = [(f.name, f.reads_gzip, f.done.decode()) for f in rexx_call.FILE_FUNCTIONS]


def path(name):
    return os.path.join(SCRATCH, name)


def varied(n, seed=3):
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghij") for _ in range(rng.randint(2, 8)))
             for _ in range(2000)]
    out = bytearray()
    while len(out) < n:
        out += rng.choice(words) + b" "
    return bytes(out[:n])


DATA = varied(3 << 20)  # larger than a pipe holds, compressed or not


def sources():
    plain, packed = path("data.txt"), path("data.gz")
    with open(plain, "wb") as f:
        f.write(DATA)
    with open(packed, "wb") as f:
        f.write(gzip.compress(DATA, mtime=0))
    return plain, packed


def run(function, source, target, stdout=subprocess.DEVNULL, **kw):
    """(status text or None, return code) of one call under regina."""
    p = subprocess.run([REGINA, CALL, function, source, target], stdout=stdout,
                       stderr=subprocess.PIPE, timeout=TIMEOUT, env=ENV, **kw)
    lines = [l for l in p.stderr.decode(errors="replace").splitlines() if l.startswith("status")]
    return (lines[-1][7:] if lines else None), p.returncode


def fifo(name):
    f = path(name)
    if os.path.exists(f):
        os.unlink(f)
    os.mkfifo(f)
    return f


def release(f):
    """Lets a reader still waiting in open() on FIFO `f` go (at end of file)."""
    try:
        os.close(os.open(f, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass


def plain_of(reads_gzip, written):
    """The data a target holds: itself, or what Python's gzip reads of it."""
    return written if reads_gzip else gzip.decompress(written)


class Fifos(unittest.TestCase):
    def setUp(self):
        self.plain, self.packed = sources()

    def source(self, reads_gzip):
        return self.packed if reads_gzip else self.plain

    def test_a_reader_that_stays_gets_all_the_data(self):
        for function, reads_gzip, ok in FUNCTIONS:
            with self.subTest(function):
                f = fifo("stays")
                with open(path("stays.out"), "wb") as out:
                    reader = subprocess.Popen(["cat", f], stdout=out)
                    try:
                        status, rc = run(function, self.source(reads_gzip), f)
                    finally:
                        release(f)
                        reader.wait(timeout=TIMEOUT)
                self.assertEqual((status, rc), (ok, 0))
                with open(path("stays.out"), "rb") as got:
                    self.assertEqual(plain_of(reads_gzip, got.read()), DATA)

    def test_the_call_waits_for_a_reader_that_comes_late(self):
        for function, reads_gzip, ok in FUNCTIONS:
            with self.subTest(function):
                f = fifo("late")
                got = []

                def late_reader():
                    time.sleep(0.5)
                    with open(f, "rb") as r:
                        got.append(r.read())
                t = threading.Thread(target=late_reader, daemon=True)
                t.start()
                try:
                    status, rc = run(function, self.source(reads_gzip), f)
                finally:
                    t.join(2)
                    release(f)
                    t.join(TIMEOUT)
                self.assertEqual((status, rc), (ok, 0))
                self.assertEqual(plain_of(reads_gzip, got[0]), DATA)

    def test_a_reader_that_quits_ends_the_call(self):
        for function, reads_gzip, _ in FUNCTIONS:
            with self.subTest(function):
                f = fifo("quits")
                reader = subprocess.Popen(["head", "-c", "100", f], stdout=subprocess.PIPE)
                try:
                    status, rc = run(function, self.source(reads_gzip), f)
                finally:
                    release(f)
                self.assertEqual(len(reader.communicate(timeout=TIMEOUT)[0]), 100)
                # regina dies of SIGPIPE; a host that ignores it gets "2"
                self.assertTrue(rc == -signal.SIGPIPE or status == "2", (status, rc))

    def test_a_reader_that_quits_with_sigpipe_ignored_gives_2(self):
        for function, reads_gzip, _ in FUNCTIONS:
            with self.subTest(function):
                f = fifo("quits-ignored")
                reader = subprocess.Popen(["head", "-c", "100", f], stdout=subprocess.PIPE)
                try:
                    status, rc = run(function, self.source(reads_gzip), f,
                                     preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                                      signal.SIG_IGN))
                finally:
                    release(f)
                reader.communicate(timeout=TIMEOUT)
                self.assertEqual((status, rc), ("2", 0))


class StandardOutput(unittest.TestCase):
    def test_dev_stdout_into_head_ends(self):
        plain, packed = sources()
        for function, reads_gzip, _ in FUNCTIONS:
            with self.subTest(function):
                source = packed if reads_gzip else plain
                shell = "%s %s %s %s /dev/stdout | head -c 100 | wc -c" % (
                    REGINA, CALL, function, source)
                p = subprocess.run(["bash", "-c", shell], capture_output=True, timeout=TIMEOUT,
                                   env=ENV)
                self.assertEqual(p.stdout.strip(), b"100")

    def test_dev_stdout_into_a_file_is_the_whole_output(self):
        plain, packed = sources()
        for function, reads_gzip, ok in FUNCTIONS:
            with self.subTest(function):
                with open(path("stdout.out"), "wb") as out:
                    status, rc = run(function, packed if reads_gzip else plain, "/dev/stdout",
                                     stdout=out)
                self.assertEqual((status, rc), (ok, 0))
                with open(path("stdout.out"), "rb") as f:
                    got = f.read()
                self.assertEqual(plain_of(reads_gzip, got), DATA)


class DevNull(unittest.TestCase):
    def test_dev_null_as_source_and_target(self):
        plain, packed = sources()
        for function, reads_gzip, ok in FUNCTIONS:
            for source, target in (("/dev/null", "/dev/null"), (packed if reads_gzip else plain,
                                                                 "/dev/null")):
                with self.subTest(function=function, source=source):
                    self.assertEqual(run(function, source, target), (ok, 0))

    def test_dev_null_as_source_writes_what_nothing_gives(self):
        for function, reads_gzip, ok in FUNCTIONS:
            with self.subTest(function):
                target = path("from-null")
                self.assertEqual(run(function, "/dev/null", target), (ok, 0))
                with open(target, "rb") as f:
                    got = f.read()
                self.assertEqual(plain_of(reads_gzip, got), b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
