"""Runs every REXX example of the documentation under the interpreter that
REXX names (the words of its command; regina when unset).

    run_examples.py DOC.md...

Each fenced block marked ```rexx is a complete program, and the next fenced
block, marked ```output, shows what it prints.  An example passes when it
ends with exit code 0 and prints exactly that (standard output; anything on
standard error fails it).  Every block runs in a fresh folder of its own, so
that the files one example writes cannot help or hinder another.  A
document without any such block fails too: that would mean the examples
were no longer found, not that they all passed.

An ```output windows block right after the output block shows what the
program prints on Windows, where that differs; TEST_SYSTEM=windows (an
interpreter for Windows) takes it in place of the first.
"""
import difflib
import os
import pathlib
import shlex
import shutil
import subprocess
import sys

REXX = shlex.split(os.environ.get("REXX", "regina"))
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
    in path; the expected output is None where no output block follows."""
    found = list(fences(path)) + [(None, None, None)] * 2
    for i, (line, info, text) in enumerate(found):
        if info == "rexx":
            output, windows = found[i + 1], found[i + 2]
            if output[1] != "output":
                yield line, text, None
            elif WINDOWS and windows[1] == "output windows":
                yield line, text, windows[2]
            else:
                yield line, text, output[2]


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
            shutil.rmtree(folder, ignore_errors=True)  # nothing left of a run before
            folder.mkdir(parents=True)
            script = folder / "example.rexx"
            script.write_text(program)
            run = subprocess.run([*REXX, str(script)], cwd=folder, capture_output=True,
                                 env=ENV, timeout=120)
            printed = run.stdout.decode(errors="replace")
            if expected is None:
                fault = "no output block follows it"
            elif run.returncode != 0:
                fault = f"exit code {run.returncode}"
            elif run.stderr:
                fault = "it wrote to standard error"
            elif printed != expected:
                fault = "its output differs from the output block"
            else:
                continue
            failures += 1
            print(f"{doc}:{line}: example failed: {fault}")
            if expected is not None:
                sys.stdout.writelines(difflib.unified_diff(
                    expected.splitlines(True), printed.splitlines(True), "shown", "printed"))
            sys.stdout.write(run.stderr.decode(errors="replace"))
    print(f"{count - failures} of {count} examples passed" if count else "no examples run")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
