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
    found = list(fences(path))
    for i, (line, info, text) in enumerate(found):
        if info in ("rexx", f"rexx {HOST}"):
            after = found[i + 1] if i + 1 < len(found) else None
            yield line, text, after[2] if after and after[1] == "output" else None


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
    sys.exit(main(sys.argv[1:]))
