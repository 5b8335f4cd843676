#!/usr/bin/env python3
"""Makes the Windows zip with cpack into a scratch folder and reads it: one
top folder holding kovalt.dll and tamwick.dll (stripped, with the same six
exports), README.md, LICENSE when the sources have one, every document of
docs/ and every example of examples/, and the licence notice of each
engine linked in (zlib, and those --engines names); each DLL with a version resource
(read with pefile) naming the product, the DLL, the version of the build,
the copyright and the licence."""
import argparse
import pathlib
import subprocess
import sys
import zipfile

import pefile

# The licence notice in the zip of each engine that can be linked in, and
# words that only that notice holds.
NOTICES = {
    "zlib": ("zlib-LICENSE.txt", ("Jean-loup Gailly and Mark Adler", "not be misrepresented",
                                  "madler@alumni.caltech.edu")),
    "libdeflate": ("libdeflate-LICENSE.txt", ("Copyright 2016 Eric Biggers",
                                              "Permission is hereby granted")),
    "ISA-L": ("isa-l-LICENSE.txt", ("Intel Corporation",
                                    "Redistribution and use in source and binary forms")),
}


def version_faults(path, version):
    """What the version resource of the DLL at path lacks."""
    pe = pefile.PE(str(path))
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return [f"{path.name}: no version resource"]
    numbers = [int(n) for n in version.split(".")] + [0]
    packed = ((numbers[0] << 16 | numbers[1]), (numbers[2] << 16 | numbers[3]))
    fixed = pe.VS_FIXEDFILEINFO[0]
    faults = []
    for what, ms, ls in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                         ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        if (ms, ls) != packed:
            faults.append(f"{path.name}: {what} version {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}."
                          f"{ls & 0xFFFF}, not {version}.0")
    if fixed.FileType != 2:   # VFT_DLL
        faults.append(f"{path.name}: file type {fixed.FileType}, not a DLL's")
    strings = {}
    for info in pe.FileInfo[0] if hasattr(pe, "FileInfo") else []:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    package = path.stem
    expected = {"ProductName": lambda v: v == "rexx-gzip",
                "FileVersion": lambda v: v == version,
                "ProductVersion": lambda v: v == version,
                "OriginalFilename": lambda v: v == path.name,
                "FileDescription": lambda v: v.startswith(package + ":"),
                "LegalCopyright": lambda v: v.startswith("Copyright (c) "),
                "Comments": lambda v: "MIT licence" in v}
    for key, good in expected.items():
        if not good(strings.get(key, "")):
            faults.append(f"{path.name}: version resource {key} is {strings.get(key)!r}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--engines", required=True, help="the engines linked in, as a,b,c")
    args = parser.parse_args()
    notices = [NOTICES[e] for e in args.engines.split(",")]
    source = pathlib.Path(args.source)
    scratch = pathlib.Path(args.scratch)
    subprocess.run([args.cpack, "--config", f"{args.build}/CPackConfig.cmake", "-B", scratch],
                   check=True, stdout=subprocess.DEVNULL)
    zips = list(scratch.glob("rexx-gzip-*-windows-*.zip"))
    if len(zips) != 1:
        print(f"check_package: {len(zips)} zips in {scratch}")
        return 1
    with zipfile.ZipFile(zips[0]) as z:
        names = {n for n in z.namelist() if not n.endswith("/")}
        top = {n.split("/", 1)[0] for n in names}
        expected = {"kovalt.dll", "tamwick.dll", "QUICKSTART.txt", "README.md", "LICENSE"}
        expected |= {name for name, _ in notices}
        expected |= {f"docs/{p.name}" for p in (source / "docs").glob("*.md")}
        expected |= {f"examples/{p.name}" for p in (source / "examples").iterdir()
                     if p.suffix in (".rexx", ".txt") and p.name != "CMakeLists.txt"}
        inside = {n.split("/", 1)[1] for n in names}
        faults = []
        if top != {zips[0].stem}:
            faults.append(f"top folders {sorted(top)}, not {zips[0].stem}")
        if inside != expected:
            faults.append(f"missing {sorted(expected - inside)}, unexpected {sorted(inside - expected)}")
        z.extractall(scratch / "unpacked")
    for name, words in notices:
        notice = scratch / "unpacked" / zips[0].stem / name
        if notice.exists() and not all(w in notice.read_text() for w in words):
            faults.append(f"{name} does not hold its engine's licence notice")
    for dll in ("kovalt.dll", "tamwick.dll"):
        path = scratch / "unpacked" / zips[0].stem / dll
        if not path.exists():
            continue
        private = subprocess.run([args.objdump, "-p", path], check=True, capture_output=True,
                                 text=True).stdout
        built = subprocess.run([args.objdump, "-p", pathlib.Path(args.build) / "bin" / dll],
                               check=True, capture_output=True, text=True).stdout
        table = lambda text: text.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
        if table(private) != table(built):
            faults.append(f"{dll}: the zip's export table differs from the built DLL's")
        symbols = subprocess.run([args.objdump, "-t", path], capture_output=True, text=True).stdout
        if "[" in symbols:
            faults.append(f"{dll}: not stripped")
        faults += version_faults(path, args.version)
    for fault in faults:
        print("check_package:", fault)
    print(f"check_package: {zips[0].name} holds {len(names)} files")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
