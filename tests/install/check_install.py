"""Checks the installed product against the installed files only.

    check_install.py stage BUILD CMAKE
        installs BUILD with `cmake --install` into a staging folder (DESTDIR)
        under the prefix /usr, and checks the files it put there;
    check_install.py deb BUILD CPACK
        builds the Debian package with cpack in the scratch folder, checks
        its control fields and file list with dpkg-deb, and unpacks it.

Either way the unpacked tree then runs tests/install/installed.rexx (both
packages at work, loaded from the staging folder and nowhere else) and the
demo installed with the documentation, with LD_LIBRARY_PATH naming only the
staged library folder.  The libraries must lie in the multiarch folder
/usr/lib/<triplet>, which the loader searches with no configuration.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", ".")).resolve()
REGINA = os.environ.get("REGINA", "regina")
DOC = "usr/share/doc/rexx-gzip"
failures = []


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
    for name in ("kovalt", "tamwick"):
        real = lib / f"lib{name}.so.1.0.0"
        check(real.is_file() and not real.is_symlink(), f"{real} is the library file")
        check(os.readlink(lib / f"lib{name}.so.1") == real.name, f"lib{name}.so.1 links to {real.name}")
        check(os.readlink(lib / f"lib{name}.so") == f"lib{name}.so.1", f"lib{name}.so links to lib{name}.so.1")
        dynamic = run("readelf", "-d", str(real))
        check(f"Library soname: [lib{name}.so.1]" in dynamic, f"lib{name} has the SONAME lib{name}.so.1")
        check("RPATH" not in dynamic and "RUNPATH" not in dynamic, f"lib{name} carries no search path")
        if packaged:
            check(str(build).encode() not in real.read_bytes(), f"lib{name} names no build folder")
    for name in ("README.md", "kovalt.md", "tamwick.md", "examples/demo.rexx",
                 "examples/kvtgzip.rexx", "examples/tmwkcat.rexx", "examples/sample.txt"):
        check((root / DOC / name).is_file(), f"{DOC}/{name} is installed")

    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "LD_PRELOAD")}
    env["LD_LIBRARY_PATH"] = str(lib)
    if os.environ.get("TEST_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]
    print(run(REGINA, str(HERE / "installed.rexx"), str(lib), env=env), end="")
    demo = run(REGINA, str(root / DOC / "examples" / "demo.rexx"), env=env)
    check("All 12 checks passed" in demo, "the installed demo passes")


def stage(build, libdir, cmake):
    root = SCRATCH / "stage"
    shutil.rmtree(root, ignore_errors=True)
    run(cmake, "--install", str(build), "--prefix", "/usr",
        env={**os.environ, "DESTDIR": str(root)})
    # Everything lands under the prefix, nothing beside it.
    check(sorted(p.name for p in root.iterdir()) == ["usr"], "only usr/ in the staging folder")
    check_tree(root, libdir, build, packaged=False)


def deb(build, libdir, cpack):
    out = SCRATCH / "deb"
    shutil.rmtree(out, ignore_errors=True)
    run(cpack, "-G", "DEB", "--config", str(build / "CPackConfig.cmake"), "-B", str(out))
    debs = list(out.glob("*.deb"))
    check(len(debs) == 1, "cpack made one .deb")
    package = str(debs[0])

    field = lambda name: run("dpkg-deb", "-f", package, name).strip()
    check(field("Package") == "rexx-gzip", "Package: rexx-gzip")
    version = re.search(r"VERSION (\d+\.\d+\.\d+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
    check(field("Version") == version, f"Version: {version}")
    check(field("Architecture") == run("dpkg", "--print-architecture").strip(), "Architecture")
    check("<" in field("Maintainer") and field("Description"), "Maintainer and Description")
    depends = field("Depends")
    for needed in ("libc6", "zlib1g"):
        check(re.search(rf"(^|, ){needed} \(>= [^)]+\)", depends) is not None,
              f"Depends names {needed} with a version: {depends}")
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

    control = out / "control"
    run("dpkg-deb", "-e", package, str(control))
    for script in ("postinst", "postrm"):
        text = (control / script).read_text() if (control / script).exists() else ""
        check("ldconfig" in text, f"{script} runs ldconfig")

    root = out / "root"
    run("dpkg-deb", "-x", package, str(root))
    check_tree(root, libdir, build, packaged=True)


def main():
    mode, build, tool = sys.argv[1:4]
    libdir = "lib/" + run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
    {"stage": stage, "deb": deb}[mode](pathlib.Path(build).resolve(), libdir, tool)
    if failures:
        print(len(failures), "checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
