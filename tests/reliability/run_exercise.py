#!/usr/bin/env python3
"""Runs exercise.rexx under valgrind --leak-check=full on the real regina and
fails when valgrind reports a leak or a memory error whose stack passes
through libkovalt or libtamwick.  Regina's own allocations are not ours and
are ignored.  Also fails when the REXX program finds a wrong result.

    run_exercise.py EXERCISE.rexx [--direct]
Environment (set by CTest): REGINA, LD_LIBRARY_PATH with the built libraries.

With --direct (the sanitizer builds, and hosts other than regina) the
program runs alone under the interpreter whose command's words REXX holds,
with the sanitizer runtime of TEST_PRELOAD preloaded if one is named, and
only its own verdict counts.
"""
import gzip
import os
import random
import shlex
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

OURS = ("libkovalt", "libtamwick")


def our_frames(error):
    for frame in error.iter("frame"):
        obj = frame.findtext("obj") or ""
        if any(name in os.path.basename(obj) for name in OURS):
            yield frame


def describe(error):
    lines = [error.findtext("kind") or "?"]
    what = error.find("xwhat")
    lines.append(what.findtext("text") if what is not None else (error.findtext("what") or ""))
    for frame in error.iter("frame"):
        lines.append("    %s (%s:%s) in %s" % (frame.findtext("fn"), frame.findtext("file"),
                                              frame.findtext("line"), frame.findtext("obj")))
    return "\n".join(lines)


def write_inputs():
    data = (b"The quick brown fox\r\njumps over\x1a the lazy dog.\x00\n" * 2000) + random.Random(5000).randbytes(5000)
    with open("plain.txt", "wb") as f:
        f.write(data)
    damaged = bytearray(gzip.compress(data, mtime=0))
    damaged[len(damaged) // 2] ^= 0xFF
    with open("damaged.gz", "wb") as f:
        f.write(bytes(damaged[: len(damaged) * 3 // 4]))
    for name in os.listdir("."):
        if name.startswith(("k", "t")) and name.endswith((".gz", ".out")):
            os.remove(name)


def run_direct(exercise):
    env = dict(os.environ)
    if env.get("TEST_PRELOAD"):
        env["LD_PRELOAD"] = env["TEST_PRELOAD"]
    return subprocess.run([*shlex.split(env.get("REXX", "regina")), exercise], env=env).returncode


def main():
    exercise = os.path.abspath(sys.argv[1])
    write_inputs()
    if "--direct" in sys.argv[2:]:
        return run_direct(exercise)
    if not shutil.which("valgrind"):
        print("valgrind is not installed (scripts/install-deps.sh installs it)")
        return 1

    cmd = ["valgrind", "--leak-check=full", "--show-leak-kinds=definite,indirect,possible",
           "--num-callers=50", "--xml=yes", "--xml-file=valgrind.xml",
           os.environ.get("REGINA", "regina"), exercise]
    run = subprocess.run(cmd, capture_output=True, text=True)
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    if run.returncode != 0:
        print("exercise.rexx ended with %d (wrong results above)" % run.returncode)
        return 1

    errors = ET.parse("valgrind.xml").getroot().findall("error")
    ours = [e for e in errors if any(True for _ in our_frames(e))]
    print("valgrind: %d reports, %d through our libraries" % (len(errors), len(ours)))
    for e in ours:
        print(describe(e))
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main())
