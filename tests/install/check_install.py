"""Checks the installed product against the installed files only.

    check_install.py stage BUILD CMAKE
        installs BUILD with `cmake --install` into a staging folder (DESTDIR)
        under the prefix /usr, checks the files it put there, and then that
        scripts/uninstall.sh, given the install's manifest, takes every one
        of them away again;
    check_install.py deb BUILD CPACK
        builds the Debian package with cpack in the scratch folder, checks
        its control fields, control files and file list with dpkg-deb,
        unpacks it, and installs and removes it with dpkg in a dpkg root of
        its own, which must then hold nothing of the package.

Either way the unpacked tree then runs tests/install/installed.rexx (both
packages at work, loaded from the staging folder and nowhere else) and the
demo installed with the documentation, with LD_LIBRARY_PATH naming only the
staged library folder.  The libraries must lie in the multiarch folder
/usr/lib/<triplet>, which the loader searches with no configuration.  The
installed docs keep their links: every relative link of every installed
Markdown file, and its #anchor, leads to an installed file and heading.
"""
import gzip
import os
import pathlib
import re
import shutil
import stat
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", ".")).resolve()
REGINA = os.environ.get("REGINA", "regina")
DOC = "usr/share/doc/rexx-gzip"
PROGRAMS = ("demo.rexx", "kvtgzip.rexx", "tmwkcat.rexx")
MODULES = {"kovalt": "KOVALT", "tamwick": "TAMWICK"}
VERSION = re.search(r"VERSION (\d+\.\d+\.\d+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
failures = []
ARCH = NATIVE_ARCH = None


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*command, env=None):
    done = subprocess.run(command, capture_output=True, env=env, timeout=300)
    if done.returncode != 0:
        sys.stdout.write(done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace"))
        raise SystemExit(f"{command[0]} failed with exit code {done.returncode}")
    return done.stdout.decode()


def check_tree(root, libdir, build, packaged):
    """The files of an installed tree under root (the prefix is root/usr).
    A packaged tree is stripped: its libraries hold no path of the build."""
    lib = root / "usr" / libdir
    for name, module in MODULES.items():
        real = lib / f"lib{name}.so.1.0.0"
        check(real.is_file() and not real.is_symlink(), f"{real} is the library file")
        for link, to in ((f"lib{name}.so.1", real.name), (f"lib{name}.so", f"lib{name}.so.1"),
                         (f"lib{module}.so", f"lib{name}.so")):
            check((lib / link).is_symlink() and os.readlink(lib / link) == to, f"{link} links to {to}")
        dynamic = run("readelf", "-d", str(real))
        check(f"Library soname: [lib{name}.so.1]" in dynamic, f"lib{name} has the SONAME lib{name}.so.1")
        check("RPATH" not in dynamic and "RUNPATH" not in dynamic, f"lib{name} carries no search path")
        if packaged:
            check(str(build).encode() not in real.read_bytes(), f"lib{name} names no build folder")
    docs = sorted(p.name for p in (SOURCE / "docs").glob("*.md"))
    for name in ("README.md", *(f"docs/{d}" for d in docs), "copyright", "changelog.gz",
                 "examples/sample.txt", *(f"examples/{p}" for p in PROGRAMS)):
        check((root / DOC / name).is_file(), f"{DOC}/{name} is installed")
    check_links(root / DOC)
    check_changelog(root / DOC / "changelog.gz")
    # lintian reads its overrides from the .deb; a plain install has no use for them.
    if packaged:
        check_overrides(root / "usr/share/lintian/overrides/rexx-gzip")
    else:
        check(not (root / "usr/share/lintian").exists(), "a plain install puts no lintian overrides")
    for name in PROGRAMS:
        program = root / DOC / "examples" / name
        check(program.stat().st_mode & 0o777 == 0o755, f"{name} is installed with mode 0755")
        check(program.read_text().startswith("#!/usr/bin/env regina\n"), f"{name} starts with #!")
    check(not (root / DOC / "examples" / "sample.txt").stat().st_mode & stat.S_IXUSR,
          "sample.txt is not executable")
    check_copyright(root / DOC / "copyright")

    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "LD_PRELOAD")}
    env["LD_LIBRARY_PATH"] = str(lib)
    if os.environ.get("TEST_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]
    print(run(REGINA, str(HERE / "installed.rexx"), str(lib), env=env), end="")
    demo = run(REGINA, str(root / DOC / "examples" / "demo.rexx"), env=env)
    check("All 12 checks passed" in demo, "the installed demo passes")


def anchor(heading):
    """The anchor a Markdown renderer gives a heading, as GitHub makes it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def check_links(doc):
    """Every relative link of the Markdown files under doc leads to a file
    there, and its #anchor to a heading of that file."""
    pages = list(doc.rglob("*.md"))
    check(len(pages) > 1, f"Markdown files under {doc}")
    headings = {}
    for page in pages:
        text = re.sub(r"^```.*?^```", "", page.read_text(), flags=re.M | re.S)
        headings[page] = {anchor(h) for h in re.findall(r"^#+ (.+)$", text, re.M)}
    for page in pages:
        text = re.sub(r"^```.*?^```", "", page.read_text(), flags=re.M | re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, fragment = target.partition("#")
            where = (page.parent / path).resolve() if path else page
            name = f"{page.relative_to(doc)}: link {target}"
            check(where.is_file() and doc.resolve() in where.parents, f"{name} leads to an installed file")
            if fragment and where.is_file():
                check(fragment in headings.get(where, set()), f"{name} leads to a heading")


def check_changelog(path):
    """Debian's changelog, compressed as lintian wants it (no name, no time
    in the gzip header), whose latest entry is this version."""
    data = path.read_bytes()
    check(data[3] & 0x08 == 0 and data[4:8] == b"\0\0\0\0", "changelog.gz holds no name and no time")
    text = gzip.decompress(data).decode()
    check(text == (SOURCE / "packaging" / "changelog").read_text(), "changelog.gz is packaging/changelog")
    check(text.startswith(f"rexx-gzip ({VERSION}) "), f"the changelog's latest entry is {VERSION}")


def check_overrides(path):
    """The lintian overrides, each with its reason in the comment above it."""
    lines = path.read_text().splitlines()
    overrides = [i for i, line in enumerate(lines) if line and not line.startswith("#")]
    check(overrides, "lintian overrides are installed")
    for i in overrides:
        check(lines[i].startswith("rexx-gzip: "), f"override for this package: {lines[i]}")
        check(i > 0 and (lines[i - 1].startswith("#") or i - 1 in overrides),
              f"override with a reason above it: {lines[i]}")


def check_copyright(path):
    """The copyright file: Debian's machine-readable format, holding the text
    of the source's LICENSE, then, where the libraries carry ISA-L's inflate
    ($ISAL_LICENCE names its fetched LICENSE), ISA-L's licence."""
    text = path.read_text()
    head, _, files = text.partition("\n\n")
    files, _, isal = files.partition("\n\nFiles: isa-l/*\n")
    isal_licence = os.environ.get("ISAL_LICENCE")
    check(bool(isal) == bool(isal_licence), "copyright has a paragraph for ISA-L where it is built in")
    if isal_licence:
        theirs = pathlib.Path(isal_licence).read_text()
        lines = isal.rstrip("\n").split("\n")
        check(lines[:2] == ["Copyright: 2011-2017 Intel Corporation", "License: BSD-3-Clause"],
              f"copyright: ISA-L's holder and licence: {lines[:2]}")
        text_lines = lines[2:lines.index(next(l for l in lines if l.startswith("Comment:")))]
        body = "\n".join("" if line == " ." else "  " + line[1:] for line in text_lines)
        check(body == theirs.split("All rights reserved.\n\n", 1)[1].rstrip("\n"),
              "copyright holds the text of ISA-L's LICENSE")
    check(head.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
          "copyright names its format on its first line")
    check(re.search(r"^Upstream-Name: rexx-gzip$", head, re.M) is not None, "copyright: Upstream-Name")
    licence = (SOURCE / "LICENSE").read_text()
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
    lines = files.rstrip("\n").split("\n")
    check(lines[:3] == ["Files: *", f"Copyright: {holder}", "License: Expat"],
          f"copyright: one Files paragraph for all files, {holder}, Expat: {lines[:3]}")
    body = "\n".join("" if line == " ." else line[1:] for line in lines[3:])
    check(all(line.startswith(" ") for line in lines[3:]), "copyright: the licence text is indented")
    check(body == licence.split(holder + "\n\n", 1)[1].rstrip("\n"),
          "copyright holds the licence text of LICENSE")


def installed_paths(root):
    """Every file and link under root, as a path under the prefix."""
    return sorted("/" + str(p.relative_to(root)) for p in root.rglob("*")
                  if p.is_symlink() or not p.is_dir())


def stage(build, libdir, cmake):
    root = SCRATCH / "stage"
    shutil.rmtree(root, ignore_errors=True)
    run(cmake, "--install", str(build), "--prefix", "/usr",
        env={**os.environ, "DESTDIR": str(root)})
    # Everything lands under the prefix, nothing beside it.
    check(sorted(p.name for p in root.iterdir()) == ["usr"], "only usr/ in the staging folder")
    manifest = SCRATCH / "install_manifest.txt"
    shutil.copyfile(build / "install_manifest.txt", manifest)
    listed = sorted(manifest.read_text().split())
    check(listed == installed_paths(root), "the install manifest lists every file and link installed")
    check_tree(root, libdir, build, packaged=False)

    run(str(SOURCE / "scripts" / "uninstall.sh"), str(manifest), "/usr",
        env={**os.environ, "DESTDIR": str(root)})
    check(installed_paths(root) == [], f"uninstall leaves nothing: {installed_paths(root)}")
    # The folders the install made go too (share/doc, the multiarch folder);
    # the prefix stays.
    left = sorted(str(p.relative_to(root)) for p in root.rglob("*"))
    check(left == ["usr"], f"uninstall leaves no empty folder under the prefix: {left}")


def deb(build, libdir, cpack):
    out = SCRATCH / "deb"
    shutil.rmtree(out, ignore_errors=True)
    run(cpack, "-G", "DEB", "--config", str(build / "CPackConfig.cmake"), "-B", str(out))
    debs = list(out.glob("*.deb"))
    check(len(debs) == 1, "cpack made one .deb")
    package = str(debs[0])

    field = lambda name: run("dpkg-deb", "-f", package, name).strip()
    check(field("Package") == "rexx-gzip", "Package: rexx-gzip")
    check(field("Version") == VERSION, f"Version: {VERSION}")
    check(field("Architecture") == ARCH, f"Architecture: {ARCH}")
    check("<" in field("Maintainer") and field("Description"), "Maintainer and Description")
    check("ooRexx" in field("Description") and "Regina" in field("Description"),
          "Description names both interpreters")
    check(all(len(line) < 80 for line in field("Description").splitlines()),
          "Description lines are shorter than 80 characters")
    check(field("Recommends") == "regina-rexx", "Recommends: regina-rexx")
    depends = field("Depends")
    for needed in ("libc6", "zlib1g"):
        check(re.search(rf"(^|, ){needed} \(>= [^)]+\)", depends) is not None,
              f"Depends names {needed} with a version: {depends}")
    # The fast inflate engines, wherever the libraries need them.
    needed = run("readelf", "-d", str(build / "lib" / "libkovalt.so"),
                 str(build / "lib" / "libtamwick.so"))
    if "[libdeflate.so.0]" in needed:
        check(re.search(r"(^|, )libdeflate0( |,|$)", depends) is not None,
              f"Depends names libdeflate0, which libdeflate.so.0 comes in: {depends}")
    # ISA-L's inflate is built into the libraries.
    check("libisal" not in needed and "libisal" not in depends,
          f"neither the libraries nor Depends name Debian's libisal: {depends}")
    # The libraries take their SAA calls from whichever interpreter loads them.
    check("regina" not in depends, f"Depends names no interpreter: {depends}")

    listing = run("dpkg-deb", "-c", package).splitlines()
    paths = [line.split()[5] for line in listing]
    check(all(p.startswith("./usr/") or p in ("./", "./usr/") for p in paths),
          "every file lies under /usr")
    check(not any(str(build) in line or str(SOURCE) in line for line in listing),
          "nothing refers to the build or source folder")
    for name in ("kovalt", "tamwick"):
        check(f"./usr/{libdir}/lib{name}.so.1.0.0" in paths, f"lib{name}.so.1.0.0 is packaged")

    # dpkg's ldconfig trigger, not maintainer scripts: with no postrm, dpkg -r
    # removes the package whole instead of leaving it as "config-files".
    control = out / "control"
    run("dpkg-deb", "-e", package, str(control))
    for script in ("preinst", "postinst", "prerm", "postrm"):
        check(not (control / script).exists(), f"no {script}")
    triggers = (control / "triggers").read_text() if (control / "triggers").exists() else ""
    check(triggers.split() == ["activate-noawait", "ldconfig"], f"triggers: activate-noawait ldconfig: {triggers!r}")
    # Each library's soname, and this package as what provides it.
    shlibs = (control / "shlibs").read_text() if (control / "shlibs").exists() else ""
    major = VERSION.split(".")[0]
    check(shlibs.splitlines() == [f"lib{name} {major} rexx-gzip (>= {VERSION})" for name in MODULES],
          f"shlibs names the sonames lib{{kovalt,tamwick}}.so.{major}: {shlibs!r}")

    root = out / "root"
    run("dpkg-deb", "-x", package, str(root))
    check_tree(root, libdir, build, packaged=True)
    install_and_remove(package, out / "dpkg-root")


def install_and_remove(package, root):
    """dpkg -i, then dpkg -r, in a dpkg root of its own.  Its database knows
    no other package, so the dependencies are not looked at."""
    (root / "var/lib/dpkg/info").mkdir(parents=True)
    (root / "var/lib/dpkg/updates").mkdir()
    (root / "var/lib/dpkg/status").touch()
    dpkg = ("dpkg", f"--root={root}", "--force-not-root", "--log=/dev/null")
    if ARCH != NATIVE_ARCH:
        run(*dpkg, "--add-architecture", ARCH)
    status = lambda: subprocess.run(
        ("dpkg-query", f"--root={root}", "-W", "-f=${db:Status-Abbrev}", "rexx-gzip"),
        capture_output=True, text=True).stdout.strip()
    run(*dpkg, "--force-depends", "-i", package)
    check(status() == "ii", f"dpkg -i installs the package: {status()!r}")
    check(any(p.endswith("/libKOVALT.so") for p in installed_paths(root / "usr")), "dpkg -i puts the files")
    run(*dpkg, "-r", "rexx-gzip")
    check(status() == "", f"after dpkg -r dpkg knows nothing of the package: {status()!r}")
    check(installed_paths(root / "usr") == [], "dpkg -r leaves no file of the package")


def main():
    global ARCH, NATIVE_ARCH
    mode, build, tool = sys.argv[1:4]
    # The architecture the build is for: DEB_HOST_ARCH in a cross build.
    NATIVE_ARCH = run("dpkg", "--print-architecture").strip()
    ARCH = os.environ.get("DEB_HOST_ARCH") or NATIVE_ARCH
    libdir = "lib/" + run("dpkg-architecture", "-a", ARCH, "-qDEB_HOST_MULTIARCH").strip()
    {"stage": stage, "deb": deb}[mode](pathlib.Path(build).resolve(), libdir, tool)
    if failures:
        print(len(failures), "checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
