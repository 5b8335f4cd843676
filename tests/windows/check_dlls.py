#!/usr/bin/env python3
"""check_dlls.py --objdump TOOL --arch ARCH --engines LIST (--dll DLL
NAME...)...: reads the export and import tables of each DLL with objdump:
exactly its NAMEs, undecorated, at the ordinals 1, 2, ... in the order
given, and ooRexx's package entry RexxGetPackage after them; imports from
Windows alone (no zlib1.dll, no DLL of the compiler's).  Each engine of
LIST (zlib,libdeflate,ISA-L) is linked in: its entry is in the DLL's
symbol table, and no other engine's is.  On i686 every export must be
__stdcall: each return of the NAMEs pops the 20 bytes of the five arguments
(ret $0x14), and RexxGetPackage, which takes none, pops nothing.
"""
import argparse
import os
import re
import subprocess
import sys

# Exported after the package's own, with the next ordinal.
PACKAGE_ENTRY = "RexxGetPackage"
# What a DLL may import: Windows itself and its C run time.
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll"}
# A function that each engine's code holds, as the symbol table names it.
ENGINE_ENTRIES = {"zlib": "inflate", "libdeflate": "libdeflate_deflate_decompress_ex",
                  "ISA-L": "isal_inflate"}


def objdump(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def exports(private):
    """{ordinal: name} of the export table, and the number of entries."""
    base = int(re.search(r"Ordinal Base (\d+)", private).group(1))
    table = private.split("[Ordinal/Name Pointer] Table", 1)[1]
    names = {}
    for line in table.splitlines()[1:]:
        m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s*$", line)
        if not m:
            break
        names[int(m.group(1)) + base] = m.group(2)
    count = int(re.search(r"Export Address Table\s+([0-9a-fA-F]+)", private).group(1), 16)
    return names, count


def stdcall_faults(tool, dll, names):
    """Exports whose code returns otherwise than __stdcall does: ret $0x14
    for the six, a plain ret for the package entry."""
    faults = []
    listing = objdump(tool, "-d", dll)
    functions = {}
    current = None
    for line in listing.splitlines():
        label = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if label:
            current = label.group(1)
            functions[current] = []
        elif current and re.search(r"\tret", line):
            functions[current].append(line.split("\t")[-1].strip())
    wanted = [(name, 20, "ret    $0x14") for name in names] + [(PACKAGE_ENTRY, 0, "ret")]
    for name, pops, ret in wanted:
        rets = functions.get(f"_{name}@{pops}")
        if not rets:
            faults.append(f"{name}: no __stdcall function _{name}@{pops} with a return")
        elif any(r != ret for r in rets):
            faults.append(f"{name}: returns {sorted(set(rets))}, not only {ret}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--arch", required=True)
    parser.add_argument("--engines", required=True, help="the engines linked in, as a,b,c")
    parser.add_argument("--dll", nargs="+", action="append", required=True,
                        metavar=("DLL", "NAME"), help="a DLL and its export names in ordinal order")
    args = parser.parse_args()
    faults = []
    for dll, *own in args.dll:
        base = os.path.basename(dll).lower()
        if not own:
            parser.error(f"--dll {dll}: no export names")
        expected = own + [PACKAGE_ENTRY]
        private = objdump(args.objdump, "-p", dll)
        names, count = exports(private)
        want = {i + 1: name for i, name in enumerate(expected)}
        if names != want or count != len(expected):
            faults.append(f"{base}: exports {count} entries {names}, not {want}")
        imports = re.findall(r"DLL Name: (\S+)", private)
        print(f"{base} ({args.arch}): exports {', '.join(f'{o} {n}' for o, n in sorted(names.items()))}; "
              f"imports {', '.join(imports)}")
        unexpected = [i for i in imports if i.lower() not in ALLOWED_IMPORTS]
        if unexpected:
            faults.append(f"{base}: imports {unexpected}")
        if args.arch == "i686":
            faults += [f"{base}: {f}" for f in stdcall_faults(args.objdump, dll, own)]
        symbols = set(re.findall(r"\(nx 0\) 0x[0-9a-f]+ _?(\w+)$", objdump(args.objdump, "-t", dll),
                                 re.MULTILINE))
        linked = {e for e, entry in ENGINE_ENTRIES.items() if entry in symbols}
        if linked != set(args.engines.split(",")):
            faults.append(f"{base}: links the engines {sorted(linked)}, not {args.engines}")
    for fault in faults:
        print("check_dlls:", fault)
    print(f"{len(args.dll) - len({f.split(':')[0] for f in faults})} passed, "
          f"{len({f.split(':')[0] for f in faults})} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
