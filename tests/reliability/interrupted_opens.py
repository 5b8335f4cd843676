"""The four file functions on a FIFO, as source and as target, whose other
end is opened only a while later, with a timer signal installed without
SA_RESTART arriving every millisecond: the open that waits for the other
end fails with EINTR again and again, and is made again each time.  The
data come through whole, read back by Python's gzip module."""
import gzip
import os
import signal
import threading
import time
import unittest

import fifo_drain
import rexx_call

rexx_call.preload_sanitizer()

DATA = b"".join(b"line %d that the FIFO carries\n" % i for i in range(20000))
LATE = 0.05  # seconds before the other end is opened


def path(name):
    return rexx_call.scratch(name)


def fresh_fifo(name):
    if os.path.exists(path(name)):
        os.unlink(path(name))
    os.mkfifo(path(name))
    return path(name)


def later(work):
    t = threading.Thread(target=lambda: (time.sleep(LATE), work()))
    t.start()
    return t


def write_into(fifo, data):
    """Opens the FIFO's writing end once the call waits at the other, and
    gives up after a while where it never does."""
    deadline = time.monotonic() + 5
    while True:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:
            if time.monotonic() > deadline:
                return
            time.sleep(0.001)
    os.set_blocking(fd, True)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
    except BrokenPipeError:
        pass


def read_from(fifo, into, done):
    """Opens the FIFO's reading end without waiting and reads it until the
    call is over."""
    fd = fifo_drain.open_reading_end(fifo)
    try:
        into.append(fifo_drain.drain(fd, done))
    finally:
        os.close(fd)


class InterruptedOpens(unittest.TestCase):
    def setUp(self):
        self.ticks = 0

        def tick(signum, frame):
            self.ticks += 1
        self.old = signal.signal(signal.SIGALRM, tick)
        signal.siginterrupt(signal.SIGALRM, True)
        signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)

    def tearDown(self):
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, self.old)

    def call(self, package, entry, source, target):
        rc, value = package().call(entry, source, target)
        self.assertEqual(rc, 0)
        return value

    def test_a_fifo_source_opened_late(self):
        for name, package, entry, reads_gzip, ok, _ in rexx_call.FILE_FUNCTIONS:
            with self.subTest(name):
                fifo, target = fresh_fifo("source.fifo"), path("target-" + name)
                data = gzip.compress(DATA) if reads_gzip else DATA
                writer = later(lambda: write_into(fifo, data))
                try:
                    self.assertEqual(self.call(package, entry, fifo, target), ok)
                finally:
                    writer.join()
                with open(target, "rb") as f:
                    written = f.read()
                self.assertEqual(written if reads_gzip else gzip.decompress(written), DATA)
        self.assertGreater(self.ticks, 0)

    def test_a_fifo_target_opened_late(self):
        for name, package, entry, reads_gzip, ok, _ in rexx_call.FILE_FUNCTIONS:
            with self.subTest(name):
                source, fifo = path("source-" + name), fresh_fifo("target.fifo")
                with open(source, "wb") as f:
                    f.write(gzip.compress(DATA) if reads_gzip else DATA)
                got, done = [], threading.Event()
                reader = later(lambda: read_from(fifo, got, done))
                try:
                    self.assertEqual(self.call(package, entry, source, fifo), ok)
                finally:
                    done.set()
                    reader.join()
                self.assertEqual(got[0] if reads_gzip else gzip.decompress(got[0]), DATA)
        self.assertGreater(self.ticks, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
