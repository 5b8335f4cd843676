#!/usr/bin/env python3
"""The Linux half of the Windows round trips (interop_test.cpp is the other).

Writes data sets that text mode would damage (CR LF, lone LF and CR,
Ctrl-Z, zero bytes) and gzip files of them made by Python's gzip module and
by the gzip command, runs the Windows test program under wine on them, and
reads every gzip file and member that the program wrote with Python's gzip
and zlib modules and with the gzip command.
"""
import argparse
import gzip
import os
import random
import shutil
import subprocess
import sys
import zlib


def data_sets():
    rng = random.Random(1952)
    noise = bytes(rng.getrandbits(8) for _ in range(100_000))
    return {
        "empty": b"",
        "ctrl-z": b"\x1a",
        "crlf-text": b"first line\r\nsecond\nthird\r\r\n\x1aafter Ctrl-Z\r\n" * 4000,
        "zero-bytes": b"\0" * 70_000 + b"\r\n\x1a\0",
        "every-byte": bytes(range(256)) * 1024,
        "noise": b"\r\n\x1a\0" + noise + b"\x1a\r\n",
        "large": (noise + b"\r\n" * 50_000 + b"\0" * 200_000) * 6,
    }


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def gzip_command(gzip_program, path, data):
    """A gzip file written by the gzip command, with the name in its header."""
    plain = path[: -len(".gz")]
    with open(plain, "wb") as f:
        f.write(data)
    subprocess.run([gzip_program, "-f", "-9", plain], check=True)


def check_member_file(gzip_program, path, data, faults):
    with open(path, "rb") as f:
        packed = f.read()
    what = os.path.basename(path)
    try:
        if gzip.decompress(packed) != data:
            faults.append(f"{what}: Python's gzip reads other data")
    except (OSError, EOFError, zlib.error) as e:
        faults.append(f"{what}: Python's gzip refuses it: {e}")
    d = zlib.decompressobj(16 + zlib.MAX_WBITS)
    try:
        if d.decompress(packed) != data or not d.eof or d.unused_data:
            faults.append(f"{what}: zlib finds no single member of exactly the data")
    except zlib.error as e:
        faults.append(f"{what}: zlib refuses it: {e}")
    test = subprocess.run([gzip_program, "-t", path], capture_output=True)
    if test.returncode != 0:
        faults.append(f"{what}: gzip -t: {test.stderr.decode(errors='replace').strip()}")
    out = subprocess.run([gzip_program, "-dc", path], capture_output=True)
    if out.returncode != 0 or out.stdout != data:
        faults.append(f"{what}: gzip -dc gives other data")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--gzip", required=True)
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()

    work = os.path.join(args.dir, "interop")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    sets = data_sets()
    for name, data in sets.items():
        with open(os.path.join(work, f"data-{name}.bin"), "wb") as f:
            f.write(data)
        with gzip.GzipFile(os.path.join(work, f"python-{name}.gz"), "wb",
                           mtime=0) as f:
            f.write(data)
        gzip_command(args.gzip, os.path.join(work, f"gzip-{name}.gz"), data)
    with open(os.path.join(work, "names.txt"), "w") as f:
        f.write("".join(name + "\n" for name in sets))
    first, second = sets["crlf-text"], sets["noise"]
    with open(os.path.join(work, "multi.bin"), "wb") as f:
        f.write(first + second)
    gzip_command(args.gzip, os.path.join(work, "second.gz"), second)
    with open(os.path.join(work, "multi.gz"), "wb") as f:
        f.write(gzip.compress(first, mtime=0))
        with open(os.path.join(work, "second.gz"), "rb") as g:
            f.write(g.read())

    env = dict(os.environ, INTEROP_DIR=windows_path(work))
    run = subprocess.run([args.emulator, args.program, "--gtest_filter=Interop.*"],
                         env=env, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        print(f"interop: the Windows program failed ({run.returncode})")
        return 1

    faults = []
    checked = good = 0
    for name, data in sets.items():
        for writer in ("kvt", "tmwk", "kvts", "tmwks"):
            checked += 1
            path = os.path.join(work, f"{writer}-{name}.gz")
            before = len(faults)
            if os.path.exists(path):
                check_member_file(args.gzip, path, data, faults)
            else:
                faults.append(f"{writer}-{name}.gz was not written")
            good += len(faults) == before
    for fault in faults:
        print("interop:", fault)
    print(f"interop: {good} of {checked} gzip files written under wine read back "
          f"by Python's gzip and zlib and by the gzip command")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
