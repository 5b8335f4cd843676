"""Files past every 32-bit limit through the four file functions.

    large_files.py LARGE_FILES.rexx

The source is a sparse file of 4 GiB + 12,345 bytes: zeros, with a few
marks, among them ones that straddle 2 GiB and 4 GiB.  kvtDeflateFile and
TmwkFile compress it, and Python's zlib must read the source back from each
gzip file.  kvtInflateFile and DetmwkFile decompress a gzip file of it that
Python's zlib wrote, and each must give the source again, byte for byte.
The calls run side by side, the two readers only where the disk has room
for both outputs.  A decompressed file
takes the full 4 GiB on disk: where the file system has no room for one,
the test is skipped (exit code 77) and says so.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import threading
import time
import zlib

SIZE = (4 << 30) + 12345
MARKS = {0: b"start", (2 << 30) - 3: b"across 2 GiB", (4 << 30) - 3: b"across 4 GiB",
         SIZE - 7: b"the end"}
CHUNK = 16 << 20
# Room kept free beside the decompressed files, for the gzip files and others.
SPARE = 512 << 20
SKIP = 77

REGINA = os.environ.get("REGINA", "regina")
ENV = dict(os.environ)
if os.environ.get("TEST_PRELOAD"):
    ENV["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]
EXERCISE = os.path.abspath(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, flush=True)


def chunks(path):
    with open(path, "rb") as f:
        while block := f.read(CHUNK):
            yield block


def gunzipped(path):
    """The data of the gzip file at path, in pieces, through Python's zlib,
    which also checks the trailer's CRC-32 and length."""
    d = zlib.decompressobj(31)
    for block in chunks(path):
        while block:
            yield d.decompress(block, CHUNK)
            block = d.unconsumed_tail
    check(d.eof and not d.unused_data, f"{path} is one whole gzip member")


def differs_from_source(blocks):
    """None when the pieces are the source's bytes, else where they differ."""
    at = 0
    with open("source", "rb") as f:
        for block in blocks:
            if f.read(len(block)) != block:
                return f"differs within {len(block)} bytes from {at}"
            at += len(block)
        return f"ends at {at}" if f.read(1) else None


def make_source():
    with open("source", "wb") as f:
        f.truncate(SIZE)
        for offset, mark in MARKS.items():
            f.seek(offset)
            f.write(mark)


def gzip_source(path):
    """A gzip file of the source, written by Python's zlib at level 1."""
    c = zlib.compressobj(1, zlib.DEFLATED, 31)
    with open(path, "wb") as f:
        for block in chunks("source"):
            f.write(c.compress(block))
        f.write(c.flush())


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def call(function, source, target):
    start = time.monotonic()
    done = subprocess.run([REGINA, EXERCISE, function, source, target], env=ENV,
                          capture_output=True, text=True, timeout=900)
    print(done.stdout.strip(), done.stderr.strip(), "in %.1f s" % (time.monotonic() - start),
          flush=True)
    check(done.returncode == 0, f"{function}({source}, {target}) succeeds")
    return done.returncode == 0


def converts(function, source, target, data_of):
    """function turns source into target, and data_of(target) gives the
    source's bytes."""
    if call(function, source, target):
        fault = differs_from_source(data_of(target))
        check(fault is None, f"{function} gave the source back in {target}: {fault}")
    remove(target)


def main():
    make_source()
    free = shutil.disk_usage(".").free
    if free < SIZE + SPARE:
        remove("source")
        print("skipped: a decompressed file takes %.1f GiB, and %s has %.1f GiB free"
              % ((SIZE + SPARE) / 2**30, os.getcwd(), free / 2**30))
        return SKIP
    room = threading.Semaphore(2 if free >= 2 * SIZE + SPARE else 1)

    def read_when_ready(reader, member):
        member.result()
        with room:
            converts(reader, "python.gz", reader + ".out", chunks)

    with concurrent.futures.ThreadPoolExecutor(5) as pool:
        member = pool.submit(gzip_source, "python.gz")
        jobs = [pool.submit(converts, writer, "source", writer + ".gz", gunzipped)
                for writer in ("kvtDeflateFile", "TmwkFile")]
        jobs += [pool.submit(read_when_ready, reader, member)
                 for reader in ("kvtInflateFile", "DetmwkFile")]
        for job in [member] + jobs:
            job.result()
    remove("python.gz")
    remove("source")
    print("%d checks failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


sys.exit(main())
