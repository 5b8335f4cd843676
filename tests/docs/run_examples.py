"""Runs every REXX example of the reference documentation under regina.

    run_examples.py DOC.md...

Each fenced block marked ```rexx is a complete program that checks its own
results; it passes by ending with exit code 0.  Every block runs in a fresh
folder of its own, so that the files one example writes cannot help or
hinder another.  A document without any such block fails too: that would
mean the examples were no longer found, not that they all passed.
"""
import os
import pathlib
import shutil
import subprocess
import sys

REGINA = os.environ.get("REGINA", "regina")
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
# In a sanitizer build regina (not instrumented) needs the runtime preloaded.
ENV = dict(os.environ)
if os.environ.get("TEST_PRELOAD"):
    ENV["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]


def blocks(path):
    """Yields (line number, program text) of each rexx block in path."""
    lines = path.read_text().splitlines()
    start = None
    for number, line in enumerate(lines, 1):
        if start is None and line.strip() == "```rexx":
            start = number
            body = []
        elif start is not None and line.strip() == "```":
            yield start, "\n".join(body) + "\n"
            start = None
        elif start is not None:
            body.append(line)
    if start is not None:
        raise SystemExit(f"{path}:{start}: rexx block is never closed")


def main(docs):
    failures = 0
    count = 0
    for doc in map(pathlib.Path, docs):
        found = list(blocks(doc))
        if not found:
            print(f"{doc}: no rexx examples found")
            failures += 1
        for line, program in found:
            count += 1
            folder = SCRATCH / f"{doc.stem}-{line}"
            shutil.rmtree(folder, ignore_errors=True)  # nothing left of a run before
            folder.mkdir(parents=True)
            script = folder / "example.rexx"
            script.write_text(program)
            run = subprocess.run([REGINA, str(script)], cwd=folder, capture_output=True,
                                 env=ENV, timeout=120)
            if run.returncode != 0:
                failures += 1
                print(f"{doc}:{line}: example failed with exit code {run.returncode}")
                sys.stdout.write(run.stdout.decode(errors="replace"))
                sys.stdout.write(run.stderr.decode(errors="replace"))
    print(f"{count - failures} of {count} examples passed" if count else "no examples run")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
