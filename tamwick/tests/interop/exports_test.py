"""The dynamic symbol table of libtamwick.so defines the six entry points as
functions and nothing else: no helper of ours, no libstdc++ symbol."""
import os
import subprocess
import sys

EXPECTED = {"DETMWKFILE", "TMWKSTRING", "TMWKLOADFUNCS", "TMWKFILE", "DETMWKSTRING",
            "TMWKUNLOADFUNCS"}

lib = os.environ["TAMWICK_LIBRARY"]
out = subprocess.run(["nm", "-D", "--defined-only", lib], stdout=subprocess.PIPE,
                     check=True, text=True).stdout
defined = {}
for line in out.splitlines():
    fields = line.split()
    if len(fields) == 3:
        defined[fields[2]] = fields[1]
faults = []
if set(defined) != EXPECTED:
    faults.append("defined symbols: %s" % sorted(defined))
faults += ["%s is not a function (%s)" % (n, t) for n, t in defined.items() if t != "T"]
if faults:
    print("\n".join(faults))
    sys.exit(1)
print("exports: the six entry points only")
