"""What only ooRexx shows of the packages: how it finds them by module name,
its own way of loading a library (::requires 'kovalt' LIBRARY), and the
registrations in its rxapi daemon, which outlive the program that made them.

    oorexx_test.py

Environment (set by CTest): OOREXX_REXX, ooRexx's rexx; WITH_RXAPI, the
script that runs a command beside a daemon of its own; KOVALT_LIBRARY and
TAMWICK_LIBRARY, the built libraries, whose folder LD_LIBRARY_PATH names.
Each case runs its programs one after another beside one fresh daemon, so
that what one program registered is there for the next one.
"""
import gzip
import os
import pathlib
import subprocess
import unittest

REXX = os.environ["OOREXX_REXX"]
WITH_RXAPI = os.environ["WITH_RXAPI"]
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))


class Package:
    """One package as REXX programs use it: the texts of the REXX lines that
    register its loader, load, unload, and call its string functions."""

    def __init__(self, name, loader, entry, unload, workers, round_trip, files, success):
        self.name, self.module = name, name.upper()
        self.library = pathlib.Path(os.environ[name.upper() + "_LIBRARY"])
        self.loader, self.entry, self.unload = loader, entry, unload
        self.workers, self.round_trip = workers, round_trip
        self.files, self.success = files, success

    def register(self, module=None):
        """Registers the loader and says what RxFuncAdd answered (0 when it
        found the library and the entry)."""
        return (f"added = RxFuncAdd('{self.loader}', '{module or self.module}', '{self.entry}')\n"
                "say 'RxFuncAdd:' added\n")

    def load(self):
        return f"call RxFuncAdd '{self.loader}', '{self.module}', '{self.entry}'\ncall {self.loader}\n"

    def query(self):
        """Says which of the workers this process finds registered."""
        return (f"names = '{self.workers}'\n"
                "found = ''\n"
                "do i = 1 to words(names)\n"
                "  if RxFuncQuery(word(names, i)) = 0 then found = found word(names, i)\n"
                "end\n"
                "say 'registered:' strip(found)\n")


# The round trips call the string functions without registering anything
# and say "ok" when the data came back.  `files` compresses in.txt into
# in.gz and back into out.txt, saying each result; `success` is what the
# file functions give on success.
PACKAGES = [
    Package("kovalt", "kvtLoadFuncs", "kvtLoadFuncs", "call kvtUnloadFuncs\n",
            "kvtDeflateFile kvtInflateFile kvtDeflateString kvtInflateString",
            "if kvtInflateString(kvtDeflateString('abc' || '00'x)) == 'abc' || '00'x then say 'ok'\n",
            "say 'deflate:' kvtDeflateFile('in.txt', 'in.gz', 9)\n"
            "say 'inflate:' kvtInflateFile('in.gz', 'out.txt')\n", "0"),
    Package("tamwick", "TmwkLoadFuncs", "TMWKLOADFUNCS",
            "call RxFuncAdd 'TmwkUnloadFuncs', 'TAMWICK', 'TMWKUNLOADFUNCS'\ncall TmwkUnloadFuncs\n",
            "TmwkFile DetmwkFile TmwkString DetmwkString",
            "m = TmwkString(4, 'abc' || '00'x)\n"
            "if DetmwkString(length(m), m) == 'abc' || '00'x then say 'ok'\n",
            "say 'deflate:' TmwkFile('in.txt', 'in.gz')\n"
            "say 'inflate:' DetmwkFile('in.gz', 'out.txt')\n", ""),
]


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = SCRATCH / self.id().split(".", 1)[1]
        self.dir.mkdir(parents=True, exist_ok=True)
        for old in self.dir.iterdir():
            if not old.is_dir():
                old.unlink()

    def programs(self, *texts, library_path=None):
        """Runs the REXX programs one after another beside one rxapi daemon
        of their own; returns what each printed."""
        env = dict(os.environ)
        if library_path is not None:
            env["LD_LIBRARY_PATH"] = library_path
        names = []
        for i, text in enumerate(texts):
            # Directives (::requires) end the program's code.
            code, directive, directives = text.partition("\n::")
            (self.dir / f"step{i}.rexx").write_text(code + "\nexit 0\n" + directive.lstrip("\n")
                                                    + directives)
            names.append(f"step{i}.rexx")
        loop = 'for p; do "$OOREXX_REXX" "$p" >"$p.out" 2>&1 || echo "exit code $?" >>"$p.out"; done'
        subprocess.run([WITH_RXAPI, "sh", "-c", loop, "sh", *names], cwd=self.dir, env=env,
                       check=True, timeout=120)
        return [(self.dir / (name + ".out")).read_text().strip() for name in names]


class ModuleNames(Case):
    """ooRexx loads lib + the module name exactly as the program gives it +
    .so, and then finds the entries in upper case.  The loader registers
    the workers under the upper-case module name: libKOVALT.so, which the
    build puts beside libkovalt.so, serves them whatever name the program
    gave the loader.  Within the program that loaded the library, under
    whatever name, its package entry has made all six functions known
    already."""

    def test_module_name_and_library_file(self):
        oorexx_lib = pathlib.Path(REXX).resolve().parent.parent / "lib"
        for p in PACKAGES:
            upper, lower = f"lib{p.module}.so", f"lib{p.name}.so"
            cases = [  # the files in the folder, the module name given, what the program says
                ([upper], p.module, ["RxFuncAdd: 0", "ok"]),
                ([lower, upper], p.name, ["RxFuncAdd: 0", "ok"]),
                ([lower], p.module, ["RxFuncAdd: 1"]),
                ([lower], p.name, ["RxFuncAdd: 0", "ok"]),
            ]
            for files, module, said in cases:
                with self.subTest(files=files, module=module):
                    folder = self.dir / "-".join(files + [module])
                    folder.mkdir(exist_ok=True)
                    for file in files:
                        (folder / file).unlink(missing_ok=True)
                        (folder / file).symlink_to(p.library.resolve())
                    program = (p.register(module) +
                               "if added = 0 then do\n"
                               f"  call {p.loader}\n"
                               "  signal on syntax\n  " + p.round_trip + "end\n"
                               "exit 0\n"
                               "syntax: say 'error' rc\n")
                    [out] = self.programs(program, library_path=f"{folder}:{oorexx_lib}")
                    self.assertEqual(out.splitlines(), said)


class Requires(Case):
    """::requires 'kovalt' LIBRARY, under the library's name or the module
    name: ooRexx takes the six functions from the library's package entry
    RexxGetPackage, and the program calls them with no RxFuncAdd, beside a
    daemon that has nothing registered."""

    def test_every_function_through_requires(self):
        data = b"through ::requires\n" * 300
        for p in PACKAGES:
            for module in (p.name, p.module):
                with self.subTest(package=p.name, module=module):
                    (self.dir / "in.txt").write_bytes(data)
                    for old in ("in.gz", "out.txt"):
                        (self.dir / old).unlink(missing_ok=True)
                    program = (p.files + p.round_trip + f"call {p.loader}\n" + p.query() +
                               f"call {p.loader.replace('Load', 'Unload')}\n"
                               f"::requires '{module}' LIBRARY\n")
                    [out] = self.programs(program)
                    self.assertEqual(out.splitlines(), [
                        "deflate: " + p.success, "inflate: " + p.success, "ok",
                        "registered: " + p.workers])
                    self.assertEqual(gzip.decompress((self.dir / "in.gz").read_bytes()), data)
                    self.assertEqual((self.dir / "out.txt").read_bytes(), data)

    def test_without_requires_nothing_is_known(self):
        # The case above passes through ::requires alone.
        for p in PACKAGES:
            with self.subTest(package=p.name):
                [out] = self.programs("signal on syntax\n" + p.round_trip + "exit 0\n"
                                      "syntax: say 'error' rc\n")
                self.assertEqual(out, "error 43")

    def test_rxfuncadd_beside_requires(self):
        # The loader called through ::requires registers the workers in the
        # daemon, and RxFuncAdd still registers it: both serve a later program.
        for p in PACKAGES:
            with self.subTest(package=p.name):
                first = (p.register() + f"call {p.loader}\n" + p.round_trip +
                         f"::requires '{p.name}' LIBRARY\n")
                outs = self.programs(first, p.query() + p.round_trip)
                self.assertEqual(outs, ["RxFuncAdd: 0\nok", "registered: " + p.workers + "\nok"])


class Registrations(Case):
    """The loader registers in the daemon: the workers serve every later
    program of the user, which calls them without registering anything."""

    def test_workers_serve_a_later_program(self):
        for p in PACKAGES:
            with self.subTest(package=p.name):
                outs = self.programs(p.load(), p.query() + p.round_trip)
                self.assertEqual(outs, ["", "registered: " + p.workers + "\nok"])

    def test_unloading_drops_for_later_programs(self):
        # The daemon counts the registrations of each program: every load
        # wants an unload before the workers are gone.
        for p in PACKAGES:
            again = f"call {p.loader}\n"
            cases = [  # the first program, the workers that the next one finds
                (p.load() + p.unload, ""),
                (p.load() + again + p.unload, p.workers),
                (p.load() + again + p.unload + p.unload, ""),
            ]
            for first, left in cases:
                with self.subTest(package=p.name, first=first):
                    outs = self.programs(first, p.query())
                    self.assertEqual(outs, ["", ("registered: " + left).strip()])


if __name__ == "__main__":
    unittest.main(verbosity=2)
