"""check_exports.py LIBRARY [--engines LIST] NAME...: the library's dynamic
symbol table defines exactly the named entry points and ooRexx's package
entry RexxGetPackage, as functions, and nothing else (no helper of ours, no
C++ runtime symbol), and it needs no C++ run time library.  It links no interpreter: the only names it takes from
no library it needs are the four SAA calls, which come from whichever
interpreter loads it.

LIST, the inflate engines the build found (comma-separated, as CMake reports
them: zlib, libdeflate, ISA-L), says which engine libraries it may need: one
the build did not take is a fault, and so is libdeflate missing where the
build took it (the string readers run on it).  ISA-L's inflate is built
into the library, so a library that needs Debian's libisal is a fault
whatever the build took."""

import os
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


# The library file of each fast engine, as the loader names it; libisal is
# Debian's ISA-L, which no build takes.
ENGINE_FILES = {"libdeflate": "libdeflate.so.", "libisal": "libisal.so."}


def engine_problems(libraries, engines):
    problems = []
    linked = {engine for engine, name in ENGINE_FILES.items()
              if any(os.path.basename(p).startswith(name) for p in libraries)}
    for engine in sorted(linked - engines):
        problems.append("needs %s, which the build did not take" % engine)
    if "libdeflate" in engines and "libdeflate" not in linked:
        problems.append("does not need libdeflate, which the build took")
    return problems


def main():
    args = sys.argv[2:]
    engines = None
    if args[:1] == ["--engines"]:
        engines, args = set(args[1].split(",")), args[2:]
    library, wanted = sys.argv[1], set(args) | {PACKAGE_ENTRY}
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
    if engines is not None:
        problems += engine_problems(libraries, engines)
    for path in libraries:
        if re.search(r"regina|rexx", path, re.I):
            problems.append("links an interpreter's library: %s" % path)
        # Loading the C++ run time costs every process a millisecond of
        # relocations: the libraries take nothing from it.
        if "libstdc++" in os.path.basename(path) and not sanitized:
            problems.append("needs the C++ run time: %s" % path)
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
