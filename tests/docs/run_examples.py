"""Runs every REXX example of the documentation under the interpreter that
REXX names (the words of its command; regina when unset).

    run_examples.py DOC.md...

Each fenced block marked ```rexx is a complete program, and the next fenced
block, marked ```output, shows what it prints.  An example passes when it
ends with exit code 0 and prints exactly that (standard output; anything on
standard error fails it).  Every block runs in a fresh folder of its own, so
that the files one example writes cannot help or hinder another, and runs
there twice: a user runs an example again in the folder where it left its
files, and it must print the same.  A block marked ```rexx oorexx or
```rexx regina shows what only that interpreter does (ooRexx's ::requires
... LIBRARY) and runs only when REXX_HOST names it.  A document without any block that runs fails too: that would mean
the examples were no longer found, not that they all passed.

An ```output windows block right after the output block shows what the
program prints on Windows, where that differs; TEST_SYSTEM=windows (an
interpreter for Windows) takes it in place of the first.

    run_examples.py --without-library DOC.md... PROGRAM.rexx...

runs every example of the documents, and every program named (each with
the name of an existing file as its argument), where the packages'
libraries cannot be found: the folder of KOVALT_LIBRARY and
TAMWICK_LIBRARY is taken off LD_LIBRARY_PATH.  Each must stop with a
non-zero exit code before it writes any file, and, unless it loads the
library with ooRexx's ::requires (where ooRexx itself reports it), say in
what it prints that the package cannot be loaded.
"""
import difflib
import os
import pathlib
import shlex
import shutil
import subprocess
import sys

REXX = shlex.split(os.environ.get("REXX", "regina"))
HOST = os.environ.get("REXX_HOST", "regina")
RUNS = ("first run", "second run")
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
# In a sanitizer build the interpreter (not instrumented) needs the runtime preloaded.
ENV = dict(os.environ)
if os.environ.get("TEST_PRELOAD"):
    ENV["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]
WINDOWS = os.environ.get("TEST_SYSTEM") == "windows"


def fences(path):
    """Yields (line number, info string, text) of each fenced block in path."""
    lines = path.read_text().splitlines()
    start = None
    for number, line in enumerate(lines, 1):
        if start is None and line.startswith("```"):
            start, info, body = number, line[3:].strip(), []
        elif start is not None and line.strip() == "```":
            yield start, info, "\n".join(body) + "\n"
            start = None
        elif start is not None:
            body.append(line)
    if start is not None:
        raise SystemExit(f"{path}:{start}: block is never closed")


def blocks(path):
    """Yields (line number, program text, expected output) of each rexx block
    in path that runs under HOST; the expected output is None where no
    output block follows."""
    found = list(fences(path)) + [(None, None, None)] * 2
    for i, (line, info, text) in enumerate(found):
        if info in ("rexx", f"rexx {HOST}"):
            output, windows = found[i + 1], found[i + 2]
            if output[1] != "output":
                yield line, text, None
            elif WINDOWS and windows[1] == "output windows":
                yield line, text, windows[2]
            else:
                yield line, text, output[2]


def run_example(folder, expected):
    """Runs example.rexx in folder; returns what is wrong (None when it
    passed) and what it printed and wrote to standard error."""
    run = subprocess.run([*REXX, str(folder / "example.rexx")], cwd=folder, capture_output=True,
                         env=ENV, timeout=120)
    printed = run.stdout.decode(errors="replace")
    if expected is None:
        return "no output block follows it", printed, b""
    if run.returncode != 0:
        return f"exit code {run.returncode}", printed, run.stderr
    if run.stderr:
        return "it wrote to standard error", printed, run.stderr
    if printed != expected:
        return "its output differs from the output block", printed, run.stderr
    return None, printed, run.stderr


def hidden_library_env():
    """The environment with the packages' folder off LD_LIBRARY_PATH."""
    folders = {str(pathlib.Path(os.environ[v]).resolve().parent)
               for v in ("KOVALT_LIBRARY", "TAMWICK_LIBRARY") if v in os.environ}
    kept = [f for f in os.environ.get("LD_LIBRARY_PATH", "").split(":")
            if f and str(pathlib.Path(f).resolve()) not in folders]
    return dict(ENV, LD_LIBRARY_PATH=":".join(kept))


def installed():
    """The libraries as the loader finds them with no path (an install)."""
    listed = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    return [name for name in ("libkovalt.so", "libtamwick.so") if name in listed]


def without_library(paths):
    """Every example and program stops, with a message, when its library
    cannot be found."""
    if installed():
        print(f"the libraries are installed ({', '.join(installed())}): they cannot be hidden")
        return 1
    env = hidden_library_env()
    runs = []
    for path in map(pathlib.Path, paths):
        if path.suffix == ".md":
            found = list(blocks(path))
            if not found:
                print(f"{path}: no rexx examples found")
                return 1
            for line, program, _ in found:
                requires = "::requires" in program.lower()
                runs.append((f"{path}:{line}", program, requires))
        else:
            runs.append((str(path), path.read_text(), False))
    failures = 0
    for name, program, requires in runs:
        folder = SCRATCH / ("nolib-" + name.replace("/", "_").replace(":", "-"))
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        (folder / "example.rexx").write_text(program)
        (folder / "input.txt").write_text("some data\n")
        run = subprocess.run([*REXX, str(folder / "example.rexx"), "input.txt"], cwd=folder,
                             capture_output=True, env=env, timeout=120)
        said = (run.stdout + run.stderr).decode(errors="replace")
        left = sorted(p.name for p in folder.iterdir()) != ["example.rexx", "input.txt"]
        fault = None
        if run.returncode == 0:
            fault = "it ended with exit code 0"
        elif left:
            fault = f"it wrote files: {sorted(p.name for p in folder.iterdir())}"
        elif not requires and "cannot be loaded" not in said and "cannot load" not in said:
            fault = "it did not say that the package cannot be loaded"
        if fault:
            failures += 1
            print(f"{name}: without the library, {fault}")
            sys.stdout.write(said)
    print(f"{len(runs) - failures} of {len(runs)} stopped with a message")
    return 1 if failures else 0


def main(docs):
    failures = 0
    count = 0
    for doc in map(pathlib.Path, docs):
        found = list(blocks(doc))
        if not found:
            print(f"{doc}: no rexx examples found")
            failures += 1
        for line, program, expected in found:
            count += 1
            folder = SCRATCH / f"{doc.stem}-{line}"
            shutil.rmtree(folder, ignore_errors=True)  # nothing left of a test before
            folder.mkdir(parents=True)
            (folder / "example.rexx").write_text(program)
            for run in RUNS:
                fault, printed, errors = run_example(folder, expected)
                if fault is None:
                    continue
                failures += 1
                print(f"{doc}:{line}: example failed on its {run}: {fault}")
                if expected is not None:
                    sys.stdout.writelines(difflib.unified_diff(
                        expected.splitlines(True), printed.splitlines(True), "shown", "printed"))
                sys.stdout.write(errors.decode(errors="replace"))
                break
    print(f"{count - failures} of {count} examples passed" if count else "no examples run")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--without-library"]:
        sys.exit(without_library(sys.argv[2:]))
    sys.exit(main(sys.argv[1:]))
