"""The example tools kvtgzip.rexx and tmwkcat.rexx, run as a user runs them.

    test_tools.py EXAMPLES_FOLDER [--linux-only]

Everything they write is checked with the gzip command; what they read is
written by the gzip command.  Each case works in a folder of its own under
TEST_SCRATCH.  REXX holds the words of the interpreter's command (regina
when unset).  TEST_SYSTEM=windows says that the interpreter is a Windows
one (Regina for Windows under wine), where tmwkcat names its output with -o
and refuses standard input and output.  --linux-only runs the cases that
only Linux can have (class OnlyLinux), the rest run without it.
"""
import glob
import gzip as gzip_module
import os
import pathlib
import random
import shlex
import shutil
import signal
import subprocess
import sys
import time
import unittest

REXX = shlex.split(os.environ.get("REXX", "regina"))
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
EXAMPLES = pathlib.Path(sys.argv.pop(1)).resolve()
LINUX_ONLY = "--linux-only" in sys.argv
if LINUX_ONLY:
    sys.argv.remove("--linux-only")
WINDOWS = os.environ.get("TEST_SYSTEM") == "windows"
# Where tmwkcat's data go: standard output, or the file named by -o; only
# the file on Windows.
WAYS = ("-o",) if WINDOWS else ("stdout", "-o")
# In a sanitizer build the interpreter (not instrumented) needs the runtime preloaded.
ENV = dict(os.environ)
if os.environ.get("TEST_PRELOAD"):
    ENV["LD_PRELOAD"] = os.environ["TEST_PRELOAD"]

rng = random.Random(7)
TEXT = b"line one\r\nline two\x1a\x00 and a zero byte\n" * 400 + (EXAMPLES / "sample.txt").read_bytes()
NOISE = bytes(rng.getrandbits(8) for _ in range(70000))


def gzip(*args, data=None):
    return subprocess.run(["gzip", *args], input=data, capture_output=True, check=True).stdout


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = SCRATCH / self.id().split(".", 1)[1]
        self.dir.mkdir(parents=True, exist_ok=True)
        for old in self.dir.iterdir():
            if old.is_dir():
                old.rmdir()
            else:
                old.unlink()

    def tool(self, name, *args, stdin=None):
        return subprocess.run([*REXX, str(EXAMPLES / name), *args], cwd=self.dir,
                              input=stdin, capture_output=True, env=ENV, timeout=120)

    def put(self, name, data):
        (self.dir / name).write_bytes(data)

    def get(self, name):
        return (self.dir / name).read_bytes()

    def cat(self, way, *args, stdin=None):
        """tmwkcat on args, its data written the way given: (exit code,
        data, standard error)."""
        if way == "stdout":
            run = self.tool("tmwkcat.rexx", *args, stdin=stdin)
            return run.returncode, run.stdout, run.stderr
        out = self.dir / "cat.out"
        if out.exists():
            out.unlink()
        run = self.tool("tmwkcat.rexx", "-o", out.name, *args, stdin=stdin)
        return run.returncode, out.read_bytes() if out.exists() else None, run.stderr

    def assert_no_temporary_files(self):
        """On Windows tmwkcat's temporary files are made in the prefix's
        TEMP folder; none may be left."""
        if WINDOWS:
            left = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*",
                                          "Temp", "tmwkcat-*"))
            self.assertEqual(left, [])


class KvtGzip(Case):
    def test_compresses_at_each_level_and_keeps_the_source(self):
        self.put("t.txt", TEXT)
        sizes = {}
        for level in ("-1", "-9", None):
            args = [level, "-f", "t.txt"] if level else ["-f", "t.txt"]
            run = self.tool("kvtgzip.rexx", *args)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(gzip("-dc", str(self.dir / "t.txt.gz")), TEXT)
            subprocess.run(["gzip", "-t", str(self.dir / "t.txt.gz")], check=True)
            sizes[level] = len(self.get("t.txt.gz"))
            self.assertEqual(self.get("t.txt"), TEXT)
        # The level reaches the compressor.
        self.assertLess(sizes["-9"], sizes["-1"])

    def test_decompresses_what_gzip_wrote(self):
        for name, flags, data in (("n.bin", ["-9", "-N"], NOISE), ("t.txt", ["-1"], TEXT),
                                  ("e", ["-n"], b"")):
            self.put(name + ".gz", gzip(*flags, "-c", data=data))
            run = self.tool("kvtgzip.rexx", "-d", name + ".gz")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(self.get(name), data)
            self.assertTrue((self.dir / (name + ".gz")).exists())

    def test_several_files_and_verbose_sizes(self):
        self.put("a", b"first")
        self.put("b", NOISE)
        run = self.tool("kvtgzip.rexx", "-v", "a", "b")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(gzip("-dc", str(self.dir / "a.gz")), b"first")
        self.assertEqual(gzip("-dc", str(self.dir / "b.gz")), NOISE)
        self.assertIn(b"a: ", run.stderr)
        self.assertIn(b"written to a.gz", run.stderr)

    def test_refuses_to_overwrite_without_f(self):
        self.put("t.txt", TEXT)
        self.put("t.txt.gz", b"keep me")
        run = self.tool("kvtgzip.rexx", "t.txt")
        self.assertEqual(run.returncode, 2)
        self.assertIn(b"already exists; not overwritten", run.stderr)
        self.assertEqual(self.get("t.txt.gz"), b"keep me")
        self.put("x.gz", gzip("-c", data=b"new"))
        self.put("x", b"old")
        run = self.tool("kvtgzip.rexx", "-d", "x.gz")
        self.assertEqual((run.returncode, self.get("x")), (2, b"old"))
        run = self.tool("kvtgzip.rexx", "-df", "x.gz")
        self.assertEqual((run.returncode, self.get("x")), (0, b"new"))

    def test_failures_are_sentences_and_leave_nothing_half_written(self):
        good = gzip("-c", data=TEXT)
        self.put("cut.gz", good[: len(good) // 2])
        (self.dir / "folder").mkdir()
        (self.dir / "folder.gz").mkdir()
        cases = [
            (["missing"], 1, b"missing: no such file", "missing.gz"),
            (["folder"], 2, b"folder: is a folder -- ignored", "folder.gz/x"),
            (["-d", "folder.gz"], 2, b"folder.gz: is a folder -- ignored", "folder/x"),
            (["-d", "cut.gz"], 1, b"cut.gz: cannot be decompressed: it is damaged", "cut"),
            (["-d", "plain"], 1, b"plain: no such file", "plain"),
            (["cut.gz"], 0, b"already has the .gz suffix", "cut.gz.gz"),
        ]
        for args, code, message, never in cases:
            with self.subTest(args=args):
                run = self.tool("kvtgzip.rexx", *args)
                self.assertEqual(run.returncode, code)
                self.assertIn(message, run.stderr)
                self.assertFalse((self.dir / never).exists())

    def test_d_refuses_what_is_not_gzip(self):
        for name, data in (("plain.gz", TEXT), ("empty.gz", b""), ("one.gz", b"\x1f")):
            with self.subTest(name):
                self.put(name, data)
                run = self.tool("kvtgzip.rexx", "-d", name)
                self.assertEqual(run.returncode, 1)
                self.assertIn(name.encode() + b": not in gzip format", run.stderr)
                self.assertFalse((self.dir / name[:-3]).exists())

    def test_a_failed_call_leaves_no_target(self):
        """As gzip -f does, an existing target is replaced, and a target
        that could not be finished is removed, whether the fault comes
        before the first block or after many."""
        good = gzip("-c", data=NOISE)
        early = good[:15]                       # fails before one block
        late = good[: len(good) * 3 // 4]       # fails after many blocks
        for source, existed in ((early, False), (late, False), (early, True), (late, True)):
            with self.subTest(length=len(source), existed=existed):
                self.put("x.gz", source)
                target = self.dir / "x"
                if target.exists():
                    target.unlink()
                if existed:
                    self.put("x", b"old data")
                run = self.tool("kvtgzip.rexx", "-df", "x.gz")
                self.assertEqual(run.returncode, 1)
                self.assertIn(b"x.gz: cannot be decompressed", run.stderr)
                self.assertIn(b"x was removed", run.stderr)
                self.assertFalse(target.exists())

    def test_a_name_that_cmd_would_change(self):
        # cmd expands %OS% even between quotes: del could remove another file.
        good = gzip("-c", data=NOISE)
        self.put("p%OS%.gz", good[: len(good) * 3 // 4])   # fails after many blocks
        self.put("pWindows_NT", b"another file")
        run = self.tool("kvtgzip.rexx", "-d", "p%OS%.gz")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(self.get("pWindows_NT"), b"another file")
        if WINDOWS:
            self.assertIn(b"p%OS% is left: cmd would read the % in its name", run.stderr)
            got = self.get("p%OS%")
            self.assertTrue(len(got) > 0 and NOISE.startswith(got))
        else:
            self.assertIn(b"p%OS% was removed", run.stderr)
            self.assertFalse((self.dir / "p%OS%").exists())

    def test_command_line_errors(self):
        for args, code, stream, text in ((["--bogus", "a"], 1, "stderr", b"unknown option"),
                                         (["-x", "a"], 1, "stderr", b"unknown option"),
                                         (["--help"], 0, "stdout", b"usage:")):
            with self.subTest(args=args):
                run = self.tool("kvtgzip.rexx", *args)
                self.assertEqual(run.returncode, code)
                self.assertIn(text, getattr(run, stream))

# The files every row of AgainstGzip starts from: name -> (bytes, mode,
# modification time); None for a folder.
FIXTURES = {
    "f": (TEXT, 0o640, 1577934245),
    "p": (NOISE, 0o600, 1500000000),
    "g.gz": (None, 0o604, 1400000000),          # the gzip of TEXT, made below
    "cut.gz": (None, 0o644, 1400000000),        # g.gz cut short
    "head.gz": (b"\x1f\x8b\x08\x00", 0o644, 1400000000),
    "junk.gz": (b"not gzip at all\n", 0o644, 1400000000),
    "plain": (b"no suffix\n", 0o644, 1400000000),
    "old": (b"old source\n", 0o644, 1400000000),
    "old.gz": (b"keep me", 0o644, 1300000000),
    "head": (b"an older head\n", 0o644, 1300000000),
    "d": None,
}
# (case, the arguments of both, standard input or None).  gzip removes its
# source unless -k is given; kvtgzip always keeps it, so every row that
# writes a file keeps its source.
GZIP_ROWS = [
    ("compress", ["-k", "f"], None),
    ("private file", ["-k", "p"], None),
    ("level 1", ["-k", "-1", "f"], None),
    ("level 9", ["-k", "-9", "f"], None),
    ("keep, long", ["--keep", "f"], None),
    ("several files", ["-k", "f", "p"], None),
    ("verbose", ["-kv", "f"], None),
    ("to standard output", ["-c", "f"], None),
    ("several to standard output", ["-c", "f", "p"], None),
    ("standard input", [], TEXT),
    ("standard input as -", ["-"], NOISE),
    ("decompress", ["-dk", "g.gz"], None),
    ("decompress, name without suffix", ["-dk", "g"], None),
    ("decompress to standard output", ["-dc", "g.gz"], None),
    ("decompress standard input", ["-d"], "g.gz"),
    ("decompress - to standard output", ["-dc", "-"], "g.gz"),
    ("test", ["-t", "g.gz"], None),
    ("test, cut short", ["-t", "cut.gz"], None),
    ("test, not gzip", ["-t", "junk.gz"], None),
    ("target exists", ["-k", "old"], None),
    ("target exists, forced", ["-kf", "old"], None),
    ("decompress, target exists", ["-dk", "head.gz"], None),
    ("decompress, header cut short, forced", ["-dkf", "head.gz"], None),
    ("decompress, cut short", ["-dk", "cut.gz"], None),
    ("missing", ["-k", "nofile"], None),
    ("folder", ["-k", "d"], None),
    ("folder and missing", ["-k", "d", "nofile"], None),
    ("already .gz", ["-k", "g.gz"], None),
    ("decompress, not gzip", ["-dk", "junk.gz"], None),
    ("decompress, unknown suffix", ["-dk", "plain"], None),
    ("unknown option", ["-x", "f"], None),
]


def unzipped(data):
    """The data of a gzip file, or the bytes themselves when they are none."""
    try:
        return gzip_module.decompress(data)
    except (OSError, EOFError):
        return data


def tree(folder):
    """What a row compares: each entry's kind, mode, whole-second
    modification time, owner and (decompressed) data."""
    seen = {}
    for entry in sorted(folder.iterdir()):
        st = entry.lstat()
        data = None if entry.is_dir() else unzipped(entry.read_bytes())
        seen[entry.name] = (entry.is_dir(), oct(st.st_mode & 0o7777), int(st.st_mtime),
                            st.st_uid, st.st_gid, data)
    return seen


class AgainstGzip(Case):
    """Each row runs the gzip command and kvtgzip with the same arguments
    on copies of the same files, and compares the exit codes, what each
    wrote to standard output (decompressed) and the files left: their
    names, modes, times, owners and data."""

    def make_fixtures(self, folder):
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        good = gzip_module.compress(TEXT, mtime=0)
        for name, fixture in FIXTURES.items():
            if fixture is None:
                (folder / name).mkdir()
                os.utime(folder / name, (1400000000, 1400000000))
                continue
            data, mode, mtime = fixture
            if name == "g.gz":
                data = good
            elif name == "cut.gz":
                data = good[: len(good) // 2]
            (folder / name).write_bytes(data)
            os.chmod(folder / name, mode)
            os.utime(folder / name, (mtime, mtime))
        if os.geteuid() == 0:
            # Only root may give a file away; then the owner is kept too.
            os.chown(folder / "f", 65534, 65534)

    def row(self, args, stdin):
        if isinstance(stdin, str):
            stdin = gzip_module.compress(TEXT, mtime=0)
        runs = {}
        for who in ("gzip", "kvtgzip"):
            folder = self.dir / who
            self.make_fixtures(folder)
            words = ["gzip"] if who == "gzip" else [*REXX, str(EXAMPLES / "kvtgzip.rexx")]
            run = subprocess.run(words + args, cwd=folder, input=stdin or b"",
                                 capture_output=True, env=ENV, timeout=120)
            runs[who] = (run.returncode, unzipped(run.stdout), tree(folder), run.stderr)
        want, got = runs["gzip"], runs["kvtgzip"]
        self.assertEqual(got[0], want[0], f"exit code; gzip said {want[3]!r}, kvtgzip {got[3]!r}")
        self.assertEqual(got[1], want[1], "standard output")
        self.assertEqual(sorted(got[2]), sorted(want[2]), "the files left")
        for name in want[2]:
            self.assertEqual(got[2][name], want[2][name], f"{name}: kind, mode, time, owner, data")


def add_rows(case, rows, method):
    """One test method per row of the table, so that one row can run alone
    (test_tools.py EXAMPLES AgainstGzip.test_compress)."""
    for name, args, stdin in rows:
        def test(self, args=args, stdin=stdin):
            getattr(self, method)(args, stdin)
        test.__doc__ = f"{name}: {' '.join(args) or '(no arguments)'}"
        setattr(case, "test_" + name.replace(" ", "_").replace(",", "").replace("-", "dash").replace(".", "dot"), test)


add_rows(AgainstGzip, GZIP_ROWS, "row")


class TmwkCat(Case):
    def test_writes_what_gzip_compressed(self):
        for way in WAYS:
            for flags, data in ((["-9", "-N"], NOISE), (["-1"], TEXT), (["-n"], b"")):
                with self.subTest(way=way, flags=flags):
                    self.put("in.gz", gzip(*flags, "-c", data=data))
                    code, out, err = self.cat(way, "in.gz")
                    self.assertEqual(code, 0, err)
                    self.assertEqual(out, data)
        self.assert_no_temporary_files()

    def test_files_and_members_in_order(self):
        self.put("a.gz", gzip("-c", data=TEXT) + gzip("-c", data=NOISE))
        self.put("b.gz", gzip("-c", data=b"tail"))
        self.put("plain", b"not gzip\r\n")
        for way in WAYS:
            with self.subTest(way=way):
                code, out, err = self.cat(way, "a.gz", "plain", "b.gz")
                self.assertEqual(code, 0, err)
                self.assertEqual(out, TEXT + NOISE + b"not gzip\r\n" + b"tail")

    def test_standard_input(self):
        self.put("a.gz", gzip("-c", data=TEXT))
        for way in WAYS:
            with self.subTest(way=way):
                code, out, err = self.cat(way, "a.gz", "-", "a.gz", stdin=gzip("-c", data=b"middle"))
                if WINDOWS:
                    # Regina for Windows reads standard input in text mode.
                    self.assertEqual(code, 1)
                    self.assertIn(b"on Windows standard input cannot be named", err)
                    self.assertIsNone(out)
                    continue
                self.assertEqual(code, 0, err)
                self.assertEqual(out, TEXT + b"middle" + TEXT)
                code, out, err = self.cat(way, stdin=gzip("-c", data=NOISE))
                self.assertEqual((code, out), (0, NOISE), err)

    def test_damaged_file_gives_what_came_before_and_exit_1(self):
        good = gzip("-c", data=TEXT)
        self.put("cut.gz", good[: len(good) // 2])
        self.put("ok.gz", gzip("-c", data=b"after"))
        (self.dir / "folder").mkdir()
        for way in WAYS:
            with self.subTest(way=way):
                code, out, err = self.cat(way, "ok.gz", "cut.gz", "missing.gz", "folder")
                self.assertEqual(code, 1)
                self.assertTrue(out.startswith(b"after"))
                self.assertTrue(TEXT.startswith(out[len(b"after"):]))
                self.assertGreater(len(out), len(b"after"))
                self.assertIn(b"cut.gz: damaged, cut short", err)
                self.assertIn(b"missing.gz: no such file", err)
                self.assertIn(b"folder: is a folder; nothing written for it", err)
        self.assert_no_temporary_files()

    def test_a_file_that_fails_at_once_shows_nothing_of_the_one_before(self):
        self.put("ok.gz", gzip("-c", data=b"shown once"))
        self.put("bad.gz", b"\x1f\x8b\x08\xe0" + b"x" * 30)
        for way in WAYS:
            with self.subTest(way=way):
                code, out, _ = self.cat(way, "ok.gz", "bad.gz")
                self.assertEqual((code, out), (1, b"shown once"))

    def test_the_output_file(self):
        self.put("a.gz", gzip("-c", data=TEXT))
        self.put("kept", b"old")
        run = self.tool("tmwkcat.rexx", "-o", "kept", "a.gz")
        self.assertEqual((run.returncode, self.get("kept")), (1, b"old"))
        self.assertIn(b"kept: already exists; use -f", run.stderr)
        run = self.tool("tmwkcat.rexx", "-f", "-o", "kept", "a.gz")
        self.assertEqual((run.returncode, self.get("kept")), (0, TEXT), run.stderr)
        run = self.tool("tmwkcat.rexx", "-f", "-o", "a.gz", "a.gz")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"a.gz: is both a FILE and the OUTPUT", run.stderr)
        self.assertEqual(self.get("a.gz"), gzip("-c", data=TEXT))
        (self.dir / "folder").mkdir(exist_ok=True)
        run = self.tool("tmwkcat.rexx", "-f", "-o", "folder", "a.gz")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"folder: a folder of that name is in the way", run.stderr)
        (self.dir / "folder").rmdir()
        self.assert_no_temporary_files()

    def test_c_and_d_are_taken_as_zcat_takes_them(self):
        self.put("a.gz", gzip("-c", data=TEXT))
        for way in WAYS:
            for options in (["-c"], ["-d"], ["-dc"], ["-c", "-d"]):
                with self.subTest(way=way, options=options):
                    code, out, err = self.cat(way, *options, "a.gz")
                    self.assertEqual((code, out), (0, TEXT), err)

    def test_command_line_errors(self):
        for args, text in ((["-q"], b"unknown option"), (["-o"], b"no OUTPUT named after -o")):
            with self.subTest(args=args):
                run = self.tool("tmwkcat.rexx", *args)
                self.assertEqual(run.returncode, 1)
                self.assertIn(text, run.stderr)
        run = self.tool("tmwkcat.rexx", "--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn(b"usage:", run.stdout)
        self.put("a.gz", gzip("-c", data=b"data"))
        run = self.tool("tmwkcat.rexx", "a.gz")
        if WINDOWS:
            # No name for standard output, and text mode on it.
            self.assertEqual((run.returncode, run.stdout), (1, b""))
            self.assertIn(b"on Windows standard output cannot be named", run.stderr)
            self.assertIn(b"-o OUTPUT", run.stderr)
        else:
            self.assertEqual((run.returncode, run.stdout), (0, b"data"))


class OnlyLinux(Case):
    """Standard output named /dev/stdout, SIGPIPE and Ctrl-C: Linux alone
    has them."""

    def run_with_tmpdir(self, args, **kw):
        tmp = self.dir / "tmp"
        tmp.mkdir(exist_ok=True)
        env = dict(ENV, TMPDIR=str(tmp))
        return tmp, subprocess.Popen([*REXX, str(EXAMPLES / "tmwkcat.rexx"), *args],
                                     cwd=self.dir, env=env, start_new_session=True, **kw)

    def test_streams_to_a_pipe_and_ends_when_its_reader_goes(self):
        self.put("big.gz", gzip("-1", "-c", data=NOISE * 60))
        tmp, run = self.run_with_tmpdir(["big.gz"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.assertEqual(run.stdout.read(100), NOISE[:100])
        run.stdout.close()           # the reader goes away
        run.wait(timeout=60)
        run.stderr.close()
        self.assertNotEqual(run.returncode, 0)
        self.assertEqual(list(tmp.iterdir()), [])   # nothing was made

    def test_into_a_regular_file_several_files_and_nothing_left(self):
        self.put("a.gz", gzip("-c", data=TEXT))
        self.put("b.gz", gzip("-c", data=NOISE))
        with open(self.dir / "out", "wb") as out:
            tmp, run = self.run_with_tmpdir(["a.gz", "b.gz", "a.gz"], stdout=out)
            self.assertEqual(run.wait(timeout=60), 0)
        self.assertEqual(self.get("out"), TEXT + NOISE + TEXT)
        self.assertEqual(list(tmp.iterdir()), [])

    def test_ctrl_c_removes_the_temporary_file(self):
        self.put("big.gz", gzip("-1", "-c", data=NOISE * 200))
        # Enough work to be still at it 0.3 s in: 20 of these took 0.36 s.
        names = ["big.gz"] * 100
        with open(self.dir / "out", "wb") as out:
            tmp, run = self.run_with_tmpdir(names, stdout=out, stderr=subprocess.PIPE)
            for _ in range(200):
                if list(tmp.iterdir()):
                    break
                time.sleep(0.05)
            self.assertNotEqual(list(tmp.iterdir()), [])
            time.sleep(0.3)          # into the decompressing
            os.killpg(run.pid, signal.SIGINT)   # as Ctrl-C does, to the whole group
            err = run.communicate(timeout=60)[1]
        self.assertEqual(run.returncode, 130, err)
        self.assertIn(b"interrupted", err)
        self.assertEqual(list(tmp.iterdir()), [])

    def test_kvtgzip_ctrl_c_removes_the_unfinished_target(self):
        """A target is readable by its owner alone while it is written, and
        the one being written when Ctrl-C comes is removed; those done are
        complete gzip files."""
        names = [f"big{i}" for i in range(8)]
        for name in names:
            self.put(name, NOISE * 100)
            os.chmod(self.dir / name, 0o644)
        run = subprocess.Popen([*REXX, str(EXAMPLES / "kvtgzip.rexx"), "-9", *names], cwd=self.dir,
                               env=ENV, start_new_session=True, stderr=subprocess.PIPE)
        modes = set()
        for _ in range(400):
            for target in self.dir.glob("big*.gz"):
                try:
                    modes.add(target.stat().st_mode & 0o777)
                except FileNotFoundError:
                    pass
            if len(list(self.dir.glob("big*.gz"))) >= 2:
                break
            time.sleep(0.01)
        os.killpg(run.pid, signal.SIGINT)   # as Ctrl-C does, to the whole group
        err = run.communicate(timeout=60)[1]
        self.assertEqual(run.returncode, 130, err)
        self.assertIn(b"interrupted", err)
        self.assertIn(0o600, modes)
        self.assertLessEqual(modes, {0o600, 0o644})
        left = sorted(self.dir.glob("big*.gz"))
        self.assertLess(len(left), len(names))
        for target in left:
            self.assertEqual(gzip("-dc", str(target)), NOISE * 100, target.name)
            self.assertEqual(target.stat().st_mode & 0o777, 0o644, target.name)


class Tools(Case):
    def test_kvtgzip_output_through_tmwkcat(self):
        self.put("t.txt", TEXT)
        self.assertEqual(self.tool("kvtgzip.rexx", "-9", "t.txt").returncode, 0)
        self.assertEqual(self.cat(WAYS[0], "t.txt.gz")[1], TEXT)


def load_tests(loader, standard_tests, pattern):
    """OnlyLinux and AgainstGzip (the gzip command, Unix modes) with
    --linux-only, every other case without it."""
    suite = unittest.TestSuite()
    for case in (OnlyLinux, AgainstGzip) if LINUX_ONLY else (KvtGzip, TmwkCat, Tools):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main(verbosity=2)
