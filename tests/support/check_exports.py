"""check_exports.py LIBRARY NAME...: the library's dynamic symbol table
defines exactly the named entry points and ooRexx's package entry
RexxGetPackage, as functions, and nothing else (no helper of ours, no C++
runtime symbol).  It links no interpreter: the only
names it takes from no library it needs are the four SAA calls, which come
from whichever interpreter loads it."""

import re
import subprocess
import sys

SAA_CALLS = {"RexxRegisterFunctionDll", "RexxDeregisterFunction",
             "RexxAllocateMemory", "RexxFreeMemory"}
# What `::requires 'kovalt' LIBRARY` looks for, in this case.
PACKAGE_ENTRY = "RexxGetPackage"


def symbols(path, *flags):
    out = subprocess.run(["nm", "-D"] + list(flags) + [path], check=True,
                         capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            table[fields[-1].split("@")[0]] = fields[-2]
    return table


def needed_libraries(path):
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"=> (/\S+)", out)


def main():
    library, wanted = sys.argv[1], set(sys.argv[2:]) | {PACKAGE_ENTRY}
    problems = []
    sanitized = "__asan_init" in symbols(library, "--undefined-only") or \
        "__tsan_init" in symbols(library, "--undefined-only")

    defined = symbols(library, "--defined-only")
    if sanitized:
        defined = {k: v for k, v in defined.items() if not k.startswith("__")}
    if set(defined) != wanted:
        problems.append("defined symbols %s" % sorted(defined))
    for name in wanted & set(defined):
        if defined[name] != "T":
            problems.append("%s has type %s, not a function" % (name, defined[name]))

    libraries = needed_libraries(library)
    for path in libraries:
        if re.search(r"regina|rexx", path, re.I):
            problems.append("links an interpreter's library: %s" % path)
    provided = set()
    for path in libraries:
        provided |= set(symbols(path, "--defined-only"))
    strong = {k for k, v in symbols(library, "--undefined-only").items() if v == "U"}
    unresolved = strong - provided
    if sanitized:
        unresolved = {k for k in unresolved if not k.startswith("__")}
    if unresolved != SAA_CALLS:
        problems.append("names taken from no needed library: %s" % sorted(unresolved))

    for p in problems:
        print("FAILED:", p)
    if not problems:
        print("%s: exports %s; takes only the SAA calls from its host"
              % (library, " ".join(sorted(wanted))))
    sys.exit(1 if problems else 0)


main()
