"""The example programs under Regina for Windows with kovalt.dll and
tamwick.dll of the other architecture beside regina.exe: each must stop
with exit code 1 (the demo 2) before it writes a file, and name the zip
that this interpreter needs.

    other_architecture.py --emulator WINE --prefix-script SCRIPT
        --regina FOLDER --dlls FOLDER --bits 32|64 --examples FOLDER

FOLDER of --regina holds this architecture's regina.exe and regina.dll;
--dlls the other architecture's DLLs.  Skipped when those are not built
(make check-windows builds x86_64 first).
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import unittest

parser = argparse.ArgumentParser()
for option in ("--emulator", "--prefix-script", "--regina", "--dlls", "--bits", "--examples"):
    parser.add_argument(option, required=True)
ARGS, rest = parser.parse_known_args()
sys.argv[1:] = rest
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
ZIP = {"32": "i686", "64": "x86_64"}[ARGS.bits]
# (program, its arguments, exit code)
PROGRAMS = [
    ("kvtgzip.rexx", ["-9", "notes.txt"], 1),
    ("tmwkcat.rexx", ["-o", "copy.txt", "notes.txt.gz"], 1),
    ("demo.rexx", ["notes.txt"], 2),
]


class OtherArchitecture(unittest.TestCase):
    def test_the_message_names_the_zip_that_fits(self):
        dlls = [pathlib.Path(ARGS.dlls) / name for name in ("kovalt.dll", "tamwick.dll")]
        if not all(dll.exists() for dll in dlls):
            self.skipTest(f"the other architecture's DLLs are not built: {ARGS.dlls}")
        folder = SCRATCH / "regina"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name in ("regina.exe", "regina.dll"):
            shutil.copy(pathlib.Path(ARGS.regina) / name, folder)
        for dll in dlls:
            shutil.copy(dll, folder)
        subprocess.run([ARGS.prefix_script, os.environ["WINEPREFIX"]], check=True)
        env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEPATH="")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        for program, args, code in PROGRAMS:
            with self.subTest(program=program):
                work = SCRATCH / "work"
                shutil.rmtree(work, ignore_errors=True)
                work.mkdir()
                (work / "notes.txt").write_bytes(b"notes\r\n")
                (work / "notes.txt.gz").write_bytes(b"\x1f\x8b\x08\x00" + bytes(6))
                run = subprocess.run([ARGS.emulator, str(folder / "regina.exe"), "-a",
                                      str(pathlib.Path(ARGS.examples) / program), *args],
                                     cwd=work, env=env, capture_output=True, timeout=300)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertIn(f"is not from the {ZIP} zip, which this {ARGS.bits}-bit interpreter needs",
                              run.stderr.decode().replace("\r", ""))
                self.assertEqual(sorted(p.name for p in work.iterdir()), ["notes.txt", "notes.txt.gz"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
