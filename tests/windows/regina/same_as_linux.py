#!/usr/bin/env python3
"""every_call.rexx under Regina for Linux with the Linux libraries (a
build on zlib alone) and under Regina for Windows with the DLLs (on their
fast engines), each in a folder that holds the inputs of reader_rows.py:
the two must print the same lines (once the CRs of Windows's line ends are
gone) and write the same files, byte for byte.  Where Python's zlib module
reads an input to its end, both file readers' new targets under Windows
must hold exactly its data.  The one byte allowed to differ is the OS code (byte 9) of
the gzip files that TmwkFile writes through zlib's gzip-file writer: 03
(Unix) on Linux, 0A on Windows, exactly.

    same_as_linux.py --linux REGINA --libraries DIR --windows COMMAND PROGRAM
"""
import argparse
import difflib
import os
import pathlib
import shutil
import subprocess
import sys

import reader_rows

OS_CODE = {"linux": 0x03, "windows": 0x0A}


def run(command, folder, env):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    reader_rows.write(folder)
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, timeout=300)
    printed = done.stdout.replace(b"\r", b"").decode(errors="replace")
    return done.returncode, printed, done.stderr.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True, help="Linux's regina")
    parser.add_argument("--libraries", required=True, help="the Linux build's library folder")
    parser.add_argument("--windows", required=True, help="the command of Regina for Windows")
    parser.add_argument("program")
    args = parser.parse_args()
    scratch = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
    program = os.path.abspath(args.program)
    runs = {
        "linux": run([args.linux, program], scratch / "linux",
                     dict(os.environ, LD_LIBRARY_PATH=args.libraries)),
        "windows": run([args.windows, program], scratch / "windows", dict(os.environ)),
    }
    faults = []
    for system, (code, printed, errors) in runs.items():
        if code != 0 or errors:
            faults.append(f"under {system}: exit code {code}, standard error {errors!r}")
    linux, windows = runs["linux"][1], runs["windows"][1]
    if linux != windows:
        faults.append("the printed lines differ:\n" + "".join(difflib.unified_diff(
            linux.splitlines(True), windows.splitlines(True), "linux", "windows")))
    names = {system: sorted(p.name for p in (scratch / system).iterdir()) for system in runs}
    for system, other in (("linux", "windows"), ("windows", "linux")):
        alone = sorted(set(names[system]) - set(names[other]))
        if alone:
            faults.append(f"only under {system}: {alone}")
    compared = 0
    for name in sorted(set(names["linux"]) & set(names["windows"])):
        data = {system: bytearray((scratch / system / name).read_bytes()) for system in runs}
        if ".tmwk.gz" in name and all(len(d) >= 10 for d in data.values()):
            for system, d in data.items():
                if d[9] != OS_CODE[system]:
                    faults.append(f"{name}: OS code {d[9]:02X} under {system}, "
                                  f"not {OS_CODE[system]:02X}")
                d[9] = 0
        if data["linux"] != data["windows"]:
            faults.append(f"{name}: {len(data['linux'])} bytes under linux and "
                          f"{len(data['windows'])} under windows differ")
        compared += 1
    for row, data in reader_rows.ROWS:
        want = reader_rows.whole(data)
        if want is None:
            continue
        for target in (".kvt.new", ".tmwk.new"):
            name = reader_rows.file_name(row) + target
            path = scratch / "windows" / name
            if not path.exists() or path.read_bytes() != want:
                faults.append(f"{name}: not the {len(want)} bytes that Python's zlib reads")
    lines = len(linux.splitlines())
    for fault in faults:
        print("same_as_linux:", fault)
    print(f"same_as_linux: {lines} lines printed and {compared} files compared; "
          f"{len(faults)} differences")
    return 1 if faults or lines == 0 or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
