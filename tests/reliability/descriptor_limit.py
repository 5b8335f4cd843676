"""The gzip writers at the process's limit of open files (`ulimit -n`),
under the REXX interpreter, with a source whose reads fail part way: the
master side of a pseudo-terminal as standard input, which gives EIO once
the other side has closed and every byte it wrote has been read.  The limit
is the lowest at which a call still succeeds, so that the call's source and
target take the last free descriptors.  The target must hold all the data
read, as a member that every reader (Python's gzip and zlib, the gzip
command) finds cut short: never a complete one."""
import gzip
import os
import pty
import random
import subprocess
import threading
import tty
import unittest
import zlib

from stream_calls import TIMEOUT, path, run

WRITERS = [("kvtDeflateFile", "0"), ("TmwkFile", "")]
DATA = random.Random(50000).randbytes(50000) + b"the same line again\n" * 5000


def lowest_limit(function, ok):
    """The lowest limit at which `function` compresses standard input."""
    with open(path("plain"), "wb") as f:
        f.write(DATA)
    for limit in range(3, 65):
        with open(path("plain"), "rb") as stdin:
            if run(function, "/dev/stdin", path("probe.gz"), limit=limit, stdin=stdin) == ok:
                return limit
    return None


def failing_terminal():
    """The master side of a pseudo-terminal in raw mode, and the thread that
    writes DATA into its other side and closes it, after which reads of the
    master fail (EIO)."""
    master, slave = pty.openpty()
    tty.setraw(slave)

    def write():
        view = memoryview(DATA)
        try:
            while view:
                view = view[os.write(slave, view[:4096]):]
        except OSError:
            pass  # the master went first
        os.close(slave)
    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    return master, writer


class DescriptorLimit(unittest.TestCase):
    def test_a_read_error_at_the_limit_leaves_the_member_unfinished(self):
        for function, ok in WRITERS:
            with self.subTest(function):
                limit = lowest_limit(function, ok)
                self.assertIsNotNone(limit, "no limit up to 64 lets the call succeed")
                target = path("cut.gz")
                if os.path.exists(target):
                    os.unlink(target)
                master, writer = failing_terminal()
                try:
                    status = run(function, "/dev/stdin", target, limit=limit, stdin=master)
                finally:
                    os.close(master)
                    writer.join(TIMEOUT)
                self.assertEqual(status, "1", "at ulimit -n %d" % limit)
                with open(target, "rb") as f:
                    written = f.read()
                inflater = zlib.decompressobj(16 + zlib.MAX_WBITS)
                self.assertEqual(inflater.decompress(written), DATA)
                self.assertFalse(inflater.eof, "zlib finds the member complete")
                with self.assertRaises(EOFError):
                    gzip.decompress(written)
                self.assertNotEqual(subprocess.run(["gzip", "-t", target],
                                                   stderr=subprocess.DEVNULL).returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
