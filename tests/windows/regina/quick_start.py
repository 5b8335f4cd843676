"""The steps of the Windows zip's quick start, run as it gives them, under
Regina for Windows.

    quick_start.py QUICKSTART.txt EXAMPLES_FOLDER

Each indented line that starts with "regina " is a command of the quick
start; it runs in a folder laid out as the zip is (examples\\ beside it),
with REGINA (the command that runs Regina for Windows) in regina's place,
after the files the steps name are made: "my notes.txt" there, and
C:\\some folder\\notes.txt in the wine prefix.  Every step must end with exit
code 0; the demo must say that its checks passed, and what the tools wrote
is read with the gzip command and Python's gzip module.
"""
import gzip
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import unittest

QUICKSTART = pathlib.Path(sys.argv.pop(1))
EXAMPLES = pathlib.Path(sys.argv.pop(1))
REGINA = shlex.split(os.environ["REGINA"])
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
NOTES = b"Monday: the quick start, step by step.\r\n" * 500


def steps():
    """The quick start's commands, each as its words (Windows quoting: a
    name in double quotes is one word)."""
    found = []
    for line in QUICKSTART.read_text().splitlines():
        if line.startswith("       regina "):
            words = shlex.split(line.strip(), posix=False)[1:]
            found.append([w[1:-1] if w.startswith('"') and w.endswith('"') else w for w in words])
    return found


class QuickStart(unittest.TestCase):
    def test_every_step_runs_as_written(self):
        text = QUICKSTART.read_bytes()
        self.assertNotIn(b"@", text, "a placeholder left unfilled")
        self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "Windows line ends")
        folder = SCRATCH / "zip"
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "examples").mkdir(parents=True)
        for example in EXAMPLES.iterdir():
            if example.suffix in (".rexx", ".txt") and example.name != "CMakeLists.txt":
                shutil.copy(example, folder / "examples")
        (folder / "my notes.txt").write_bytes(NOTES)
        some = pathlib.Path(os.environ["WINEPREFIX"]) / "drive_c" / "some folder"
        some.mkdir(parents=True, exist_ok=True)
        (some / "notes.txt").write_bytes(NOTES)
        commands = steps()
        self.assertGreaterEqual(len(commands), 5, commands)
        for words in commands:
            with self.subTest(step=" ".join(words)):
                run = subprocess.run([*REGINA, *words], cwd=folder, capture_output=True, timeout=300)
                self.assertEqual(run.returncode, 0, run.stderr)
                if "demo.rexx" in words[0]:
                    self.assertIn(b"All 12 checks passed", run.stdout)
        packed = (folder / "my notes.txt.gz").read_bytes()
        self.assertEqual(gzip.decompress(packed), NOTES)
        subprocess.run(["gzip", "-t"], input=packed, check=True)
        self.assertEqual((folder / "copy.txt").read_bytes(), NOTES)
        self.assertEqual((folder / "my notes.txt").read_bytes(), NOTES)


if __name__ == "__main__":
    unittest.main(verbosity=2)
