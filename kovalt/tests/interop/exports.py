"""The library's dynamic symbol table defines exactly the six entry points,
as functions, and nothing else (no C++ runtime symbols either)."""

import os
import subprocess
import sys

WANTED = {"KVTLOADFUNCS", "KVTDEFLATEFILE", "KVTINFLATEFILE",
          "KVTUNLOADFUNCS", "KVTDEFLATESTRING", "KVTINFLATESTRING"}

out = subprocess.run(["nm", "-D", "--defined-only", os.environ["KOVALT_LIBRARY"]],
                     check=True, capture_output=True, text=True).stdout
symbols = {}
for line in out.splitlines():
    fields = line.split()
    if len(fields) == 3:
        symbols[fields[2]] = fields[1]
# Sanitizer builds add their own instrumentation symbols; they are not ours.
if os.environ.get("TEST_PRELOAD"):
    symbols = {k: v for k, v in symbols.items() if not k.startswith("__")}
problems = []
if set(symbols) != WANTED:
    problems.append("defined symbols %s" % sorted(symbols))
for name in WANTED & set(symbols):
    if symbols[name] != "T":
        problems.append("%s has type %s, not a function" % (name, symbols[name]))
for p in problems:
    print("FAILED:", p)
sys.exit(1 if problems else 0)
