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
# The tools take each argument apart, blanks and all, under regina -a (as
# their #! lines run them) and under ooRexx.
TOOL = REXX if os.environ.get("OOREXX_REXX") else [*REXX, "-a"]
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
            if old.is_dir() and not old.is_symlink():
                shutil.rmtree(old)
            else:
                old.unlink()

    def tool(self, name, *args, stdin=None):
        return subprocess.run([*TOOL, str(EXAMPLES / name), *args], cwd=self.dir,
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
        """On Windows the tools' temporary files are made in the prefix's
        TEMP folder; none may be left."""
        if WINDOWS:
            left = [name for tool in ("tmwkcat", "kvtgzip") for name in
                    glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*",
                                           "Temp", tool + "-*"))]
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

    def test_verbose_sizes_run_from_source_to_target(self):
        self.put("t", TEXT)
        packed = len(gzip("-c", data=TEXT))
        for args, sizes in ((["-v", "t"], (len(TEXT), packed)), (["-dvf", "t.gz"], (packed, len(TEXT)))):
            with self.subTest(args=args):
                run = self.tool("kvtgzip.rexx", *args)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn(b"(%d -> %d bytes)" % sizes, run.stderr)

    def test_names_with_blanks_are_one_name_each(self):
        self.put("my notes.txt", TEXT)
        self.put("my", b"another file")
        run = self.tool("kvtgzip.rexx", "-9", "my notes.txt")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(gzip("-dc", str(self.dir / "my notes.txt.gz")), TEXT)
        self.assertFalse((self.dir / "my.gz").exists())
        (self.dir / "my notes.txt").unlink()
        run = self.tool("kvtgzip.rexx", "-d", "my notes.txt.gz")
        self.assertEqual((run.returncode, self.get("my notes.txt")), (0, TEXT), run.stderr)

    def test_junk_after_the_data_is_a_warning_and_the_data_stay(self):
        """As gzip and zcat: every path of both tools (run under Windows
        too, where tmwkcat goes through its temporary file)."""
        for data in (TEXT, NOISE[:65536]):
            self.put("j.gz", gzip("-c", data=data) + b"junk\n")
            for name, args, written in (("kvtgzip.rexx", ["-df", "j.gz"], "j"),
                                        ("kvtgzip.rexx", ["-t", "j.gz"], None),
                                        ("tmwkcat.rexx", ["-f", "-o", "out", "j.gz"], "out"),
                                        ("tmwkcat.rexx", ["-t", "j.gz"], None)):
                with self.subTest(size=len(data), tool=name, args=args):
                    run = self.tool(name, *args)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn(b"j.gz: decompression OK, trailing garbage ignored", run.stderr)
                    if written:
                        self.assertEqual(self.get(written), data)
        self.assert_no_temporary_files()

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
                # Only a target that held data is told of: the one before
                # went with -f, as gzip -f removes it.
                self.assertEqual(b"the unfinished x was removed" in run.stderr, source is late)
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

GOOD = gzip_module.compress(TEXT, mtime=0)
# A member of 65536 bytes: what a damaged member leaves is whole blocks of
# 32768 bytes, so that junk after this one must be told by its trailer.
BLOCKS = gzip_module.compress(NOISE[:65536], mtime=0)
# The files every row of the tables starts from: name -> (bytes, mode,
# modification time); None for a folder; ("symlink", to) and ("hard link",
# to) for a link to a file made before it.
FIXTURES = {
    "f": (TEXT, 0o640, 1577934245),
    "p": (NOISE, 0o600, 1500000000),
    "g.gz": (GOOD, 0o604, 1400000000),
    "cut.gz": (GOOD[: len(GOOD) // 2], 0o644, 1400000000),
    "head.gz": (b"\x1f\x8b\x08\x00", 0o644, 1400000000),
    "junk.gz": (b"not gzip at all\n", 0o644, 1400000000),
    "tail.gz": (GOOD + b"junk after the data\n", 0o644, 1400000000),
    "zeros.gz": (GOOD + bytes(10) + b"junk", 0o644, 1400000000),
    "blocks.gz": (BLOCKS + b"junk", 0o644, 1400000000),
    "blocks2.gz": (BLOCKS + BLOCKS + b"junk", 0o644, 1400000000),
    "method.gz": (GOOD + b"\x1f\x8b\x09\x00 not deflate", 0o644, 1400000000),
    "UP.GZ": (GOOD, 0o644, 1400000000),
    "a.tgz": (GOOD, 0o644, 1400000000),
    "my file": (TEXT, 0o644, 1400000000),
    "my g.gz": (GOOD, 0o644, 1400000000),
    "secret": (TEXT, 0o000, 1400000000),
    "secret.gz": (GOOD, 0o000, 1400000000),
    "empty": (b"", 0o644, 1400000000),
    "big.gz": (gzip_module.compress(TEXT[:1000] * 1000, mtime=0), 0o644, 1400000000),
    "l": ("symlink", "f"),
    "lg.gz": ("symlink", "g.gz"),
    "h1": (NOISE[:5000], 0o644, 1400000000),
    "h2": ("hard link", "h1"),
    "hg.gz": (GOOD, 0o644, 1400000000),
    "hg2.gz": ("hard link", "hg.gz"),
    "plain": (b"no suffix\n", 0o644, 1400000000),
    "old": (b"old source\n", 0o644, 1400000000),
    "old.gz": (b"keep me", 0o644, 1300000000),
    "head": (b"an older head\n", 0o644, 1300000000),
    "d": None,
}
# (case, the arguments of both, standard input or None[, how]).  gzip
# removes its source unless -k is given; kvtgzip always keeps it, so every
# row that writes a file keeps its source.  how: "/dev/full" as standard
# output, "full disk" for a file system with no room left, "as nobody" for
# a user that cannot read the files of mode 000.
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
    ("decompress standard input", ["-d"], GOOD),
    ("decompress - to standard output", ["-dc", "-"], GOOD),
    ("decompress, verbose", ["-dkv", "g.gz"], None),
    ("decompress, upper case suffix", ["-dk", "UP.GZ"], None),
    ("decompress, tgz", ["-dk", "a.tgz"], None),
    ("already tgz", ["-k", "a.tgz"], None),
    ("test", ["-t", "g.gz"], None),
    ("test, cut short", ["-t", "cut.gz"], None),
    ("test, junk after the data", ["-t", "tail.gz"], None),
    ("test, junk after two members of whole blocks", ["-t", "blocks2.gz"], None),
    ("decompress to standard output, junk after the data", ["-dc", "tail.gz"], None),
    ("test, not gzip", ["-t", "junk.gz"], None),
    ("test, empty", ["-t", "empty"], None),
    ("target exists", ["-k", "old"], None),
    ("target exists, forced", ["-kf", "old"], None),
    ("decompress, target exists", ["-dk", "head.gz"], None),
    ("decompress, header cut short, forced", ["-dkf", "head.gz"], None),
    ("decompress, cut short", ["-dk", "cut.gz"], None),
    ("decompress, junk after the data", ["-dk", "tail.gz"], None),
    ("decompress, zeros and junk after the data", ["-dk", "zeros.gz"], None),
    ("decompress, junk after whole blocks", ["-dk", "blocks.gz"], None),
    ("decompress, junk after two members of whole blocks", ["-dk", "blocks2.gz"], None),
    ("decompress, a member of another method after the data", ["-dk", "method.gz"], None),
    ("missing", ["-k", "nofile"], None),
    ("folder", ["-k", "d"], None),
    ("folder and missing", ["-k", "d", "nofile"], None),
    ("already .gz", ["-k", "g.gz"], None),
    ("decompress, not gzip", ["-dk", "junk.gz"], None),
    ("decompress, unknown suffix", ["-dk", "plain"], None),
    ("unknown option", ["-x", "f"], None),
    ("a name with a blank", ["-k", "my file"], None),
    ("decompress, a name with a blank", ["-dk", "my g.gz"], None),
    ("a symbolic link", ["-k", "l"], None),
    ("a symbolic link, forced", ["-kf", "l"], None),
    ("a symbolic link to standard output", ["-c", "l"], None),
    ("decompress, a symbolic link", ["-dk", "lg.gz"], None),
    ("test, a symbolic link", ["-t", "lg.gz"], None),
    ("a hard link", ["-k", "h1"], None),
    ("a hard link, forced", ["-kf", "h2"], None),
    ("a hard link to standard output", ["-c", "h1"], None),
    ("decompress, a hard link", ["-dk", "hg.gz"], None),
    ("unreadable source", ["-k", "secret"], None, "as nobody"),
    ("decompress, unreadable source", ["-dk", "secret.gz"], None, "as nobody"),
    ("to standard output, the device full", ["-c", "f"], None, "/dev/full"),
    ("decompress to standard output, the device full", ["-dc", "g.gz"], None, "/dev/full"),
    ("compress, the disk full", ["-k", "f"], None, "full disk"),
    ("decompress, the disk full", ["-dk", "big.gz"], None, "full disk"),
]
# (case, tmwkcat's arguments, zcat's, standard input or None[, how]):
# zcat takes no -o, so for tmwkcat -o out, zcat's standard output is the
# file out (how "into out").
ZCAT_ROWS = [
    ("decompress", ["g.gz"], ["g.gz"], None),
    ("several files", ["g.gz", "big.gz"], ["g.gz", "big.gz"], None),
    ("into a file", ["-o", "out", "g.gz"], ["g.gz"], None, "into out"),
    ("test", ["-t", "g.gz"], ["-t", "g.gz"], None),
    ("test, cut short", ["-t", "cut.gz"], ["-t", "cut.gz"], None),
    ("test, not gzip", ["-t", "junk.gz"], ["-t", "junk.gz"], None),
    ("test, empty", ["-t", "empty"], ["-t", "empty"], None),
    ("test, several", ["-t", "g.gz", "cut.gz", "big.gz"], ["-t", "g.gz", "cut.gz", "big.gz"], None),
    ("junk after the data", ["tail.gz"], ["tail.gz"], None),
    ("junk after two members of whole blocks", ["blocks2.gz"], ["blocks2.gz"], None),
    ("test, junk after the data", ["-t", "tail.gz"], ["-t", "tail.gz"], None),
    ("test, junk after whole blocks", ["-t", "blocks.gz"], ["-t", "blocks.gz"], None),
    ("into a file, junk after the data", ["-o", "out", "zeros.gz"], ["zeros.gz"], None, "into out"),
    ("a name with a blank", ["my g.gz"], ["my g.gz"], None),
    ("a symbolic link", ["lg.gz"], ["lg.gz"], None),
    ("unreadable source", ["secret.gz"], ["secret.gz"], None, "as nobody"),
    ("the device full", ["g.gz"], ["g.gz"], None, "/dev/full"),
    ("into the full device", ["-f", "-o", "/dev/full", "g.gz"], ["g.gz"], None, "/dev/full"),
    ("the disk full", ["big.gz"], ["big.gz"], None, "full disk, into out"),
    ("into a file, the disk full", ["-o", "out", "big.gz"], ["big.gz"], None, "full disk, into out"),
]

# Runs a command in a tmpfs mounted over nothing else, in a mount namespace
# of its own: $1 the mount point, $2 the folder whose files are copied in
# and, once the command has ended, copied back; $3 "out" when standard
# output is the file out there; the rest is the command.  Every block but
# those of the files copied in is taken by a filler file first.  Exit code
# 125 when that could not be set up.
FULL_DISK = r"""
mount -t tmpfs -o size=4m,mode=0755 tmpfs "$1" && cp -a "$2/." "$1/" && cd "$1" || exit 125
cat /dev/zero > .filler 2>/dev/null
mount_point=$1 folder=$2 into=$3
shift 3
if [ "$into" = out ]; then "$@" > out; else "$@"; fi
rc=$?
rm -f .filler
find "$folder" -mindepth 1 -delete && cp -a "$mount_point/." "$folder/" || exit 125
exit $rc
"""


def unzipped(data):
    """The data of a gzip file, or the bytes themselves when they are none."""
    try:
        return gzip_module.decompress(data)
    except (OSError, EOFError):
        return data


def tree(folder):
    """What a row compares: each entry's kind, mode, whole-second
    modification time, owner and (decompressed) data; a link's target."""
    seen = {}
    for entry in sorted(folder.iterdir()):
        st = entry.lstat()
        if entry.is_symlink():
            data = os.readlink(entry)
        elif entry.is_dir():
            data = None
        else:
            data = unzipped(entry.read_bytes())
        seen[entry.name] = (entry.is_dir(), oct(st.st_mode & 0o7777), int(st.st_mtime),
                            st.st_uid, st.st_gid, st.st_nlink, data)
    return seen


def make_fixtures(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    for name, fixture in FIXTURES.items():
        path = folder / name
        if fixture is None:
            path.mkdir()
            os.utime(path, (1400000000, 1400000000))
        elif fixture[0] == "symlink":
            path.symlink_to(fixture[1])
            os.utime(path, (1400000000, 1400000000), follow_symlinks=False)
        elif fixture[0] == "hard link":
            os.link(folder / fixture[1], path)
        else:
            data, mode, mtime = fixture
            path.write_bytes(data)
            os.chmod(path, mode)
            os.utime(path, (mtime, mtime))
    if os.geteuid() == 0:
        # Only root may give a file away; then the owner is kept too.
        os.chown(folder / "f", 65534, 65534)


def can_mount():
    """'' when a tmpfs can be mounted in a mount namespace of our own, else
    why not."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return "a full file system is a tmpfs mounted in a private mount namespace, which needs root"
    probe = subprocess.run(["unshare", "--mount", "sh", "-c", 'mount -t tmpfs tmpfs "$1"', "sh",
                            str(SCRATCH)], capture_output=True)
    return "" if probe.returncode == 0 else f"no tmpfs can be mounted: {probe.stderr.decode()!r}"


class SideBySide(Case):
    """Each row runs a tool of ours and the command it stands for, on copies
    of the same files, and compares the exit codes, what each wrote to
    standard output (decompressed) and the files left: their names, modes,
    times, owners, links and data."""

    def run_in(self, folder, words, stdin, how):
        """words run in folder, the way how says: (exit code, standard
        output, standard error)."""
        into = "out" if how and "into out" in how else ""
        output = subprocess.PIPE
        if how == "as nobody":
            words, why = as_nobody(words, folder)
            if words is None:
                self.skipTest(why)
        if how and how.startswith("full disk"):
            why = can_mount()
            if why:
                self.skipTest(why)
            mount_point = self.dir / (folder.name + ".mnt")
            mount_point.mkdir(exist_ok=True)
            words = ["unshare", "--mount", "sh", "-c", FULL_DISK, "sh", str(mount_point),
                     str(folder), into, *words]
        elif into:
            output = open(folder / "out", "wb")
        elif how == "/dev/full":
            output = open("/dev/full", "wb")
        try:
            run = subprocess.run(words, cwd=folder, input=stdin or b"", stdout=output,
                                 stderr=subprocess.PIPE, env=ENV, timeout=120)
        finally:
            if output is not subprocess.PIPE:
                output.close()
        if how and how.startswith("full disk") and run.returncode == 125:
            self.fail(f"no full file system could be set up: {run.stderr!r}")
        return run.returncode, run.stdout or b"", run.stderr

    # Whether a file that a row writes gets its time from its source, as
    # gzip's do; zcat's get the time they are written at.
    timed = True

    def compare(self, theirs, ours, stdin, how, our_how):
        """Runs theirs (words) the way how says and ours (the tool and its
        arguments) the way our_how says, and compares them."""
        runs = {}
        for who, words, way in (("theirs", theirs, how),
                                ("ours", [*TOOL, str(EXAMPLES / ours[0]), *ours[1:]], our_how)):
            folder = self.dir / who
            make_fixtures(folder)
            code, out, err = self.run_in(folder, words, stdin, way)
            seen = tree(folder)
            if not self.timed:
                seen = {name: entry if name in FIXTURES else entry[:2] + entry[3:]
                        for name, entry in seen.items()}
            runs[who] = (code, unzipped(out), seen, err)
        want, got = runs["theirs"], runs["ours"]
        self.assertEqual(got[0], want[0], f"exit code; {theirs[0]} said {want[3]!r}, we {got[3]!r}")
        self.assertEqual(got[1], want[1], "standard output")
        self.assertEqual(sorted(got[2]), sorted(want[2]), "the files left")
        for name in want[2]:
            self.assertEqual(got[2][name], want[2][name], f"{name}: kind, mode, time, owner, links, data")
        return got[3]


class AgainstGzip(SideBySide):
    def row(self, args, stdin, how=None):
        self.compare(["gzip", *args], ["kvtgzip.rexx", *args], stdin, how, how)


class AgainstZcat(SideBySide):
    timed = False

    def row(self, ours, theirs, stdin, how=None):
        # With -o, tmwkcat names out itself.
        our_how = how.replace("into out", "").strip(", ") or None if how and "-o" in ours else how
        self.compare(["zcat", *theirs], ["tmwkcat.rexx", *ours], stdin, how, our_how)


def add_rows(case, rows):
    """One test method per row of the table, so that one row can run alone
    (test_tools.py EXAMPLES AgainstGzip.test_compress)."""
    for name, *row in rows:
        def test(self, row=row):
            self.row(*row)
        test.__doc__ = f"{name}: {' '.join(row[0]) or '(no arguments)'}"
        setattr(case, "test_" + name.replace(" ", "_").replace(",", "").replace("-", "dash").replace(".", "dot"), test)


add_rows(AgainstGzip, GZIP_ROWS)
add_rows(AgainstZcat, ZCAT_ROWS)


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

    def test_names_with_blanks(self):
        self.put("my data.gz", gzip("-c", data=TEXT))
        self.put("my", b"another file")
        run = self.tool("tmwkcat.rexx", "-o", "my out", "my data.gz")
        self.assertEqual((run.returncode, self.get("my out")), (0, TEXT), run.stderr)
        self.assertEqual(self.get("my"), b"another file")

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


NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def as_nobody(words, folder):
    """(words run as a user that cannot read a file of mode 000, and owns
    folder; why not, or ''): as they are for a user that is not root,
    through setpriv as nobody for root, who must reach the tools and the
    libraries."""
    if os.geteuid() != 0:
        return words, ""
    if not shutil.which("setpriv"):
        return None, "root reads every file: a user that cannot needs setpriv"
    needed = [str(EXAMPLES / "kvtgzip.rexx"), os.environ.get("KOVALT_LIBRARY", "/")]
    if subprocess.run([*NOBODY, "sh", "-c", 'for f; do test -r "$f" || exit 1; done', "sh",
                       *needed]).returncode != 0:
        return None, f"nobody cannot read {needed}: the build lies in a private folder"
    os.chown(folder, 65534, 65534)
    return [*NOBODY, *words], ""


class OnlyLinux(Case):
    """Standard output named /dev/stdout, SIGPIPE and Ctrl-C, /dev/full and
    Unix modes: Linux alone has them."""

    def test_kvtgzip_says_what_failed(self):
        """(arguments, mode of t, what is said, what must not be): the
        messages of a source that cannot be read, a folder that takes no
        file, and a full standard output."""
        rows = [
            (["t"], 0o000, b"t: cannot be read (Permission denied)", b"removed"),
            (["-d", "t.gz"], 0o000, b"t.gz: cannot be read (Permission denied)", b"removed"),
            (["ro/t"], 0o644, b"ro/t.gz: cannot be created or written", b"sh:"),
            (["-c", "t"], 0o644, b"standard output cannot be written", b"finished"),
        ]
        for args, mode, said, unsaid in rows:
            with self.subTest(args=args):
                for name in ("t", "t.gz", "ro/t", "ro/t.gz", "ro"):
                    path = self.dir / name
                    if path.is_dir():
                        os.chmod(path, 0o755)
                        shutil.rmtree(path)
                    elif path.exists():
                        path.unlink()
                (self.dir / "ro").mkdir()
                for name in ("t", "ro/t"):
                    self.put(name, TEXT)
                self.put("t.gz", gzip("-c", data=TEXT))
                for name in ("t", "t.gz"):
                    os.chmod(self.dir / name, mode)
                os.chmod(self.dir / "ro", 0o555)
                words, why = as_nobody([*TOOL, str(EXAMPLES / "kvtgzip.rexx"), *args], self.dir)
                if words is None:
                    self.skipTest(why)
                with open("/dev/full", "wb") as full:
                    run = subprocess.run(words, cwd=self.dir, stdout=full, stderr=subprocess.PIPE,
                                         env=ENV, timeout=120)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(said, run.stderr)
                self.assertNotIn(unsaid, run.stderr)
                self.assertFalse((self.dir / "ro" / "t.gz").exists())
                self.assertEqual(self.get("t.gz"), gzip("-c", data=TEXT))

    def run_with_tmpdir(self, args, **kw):
        tmp = self.dir / "tmp"
        tmp.mkdir(exist_ok=True)
        env = dict(ENV, TMPDIR=str(tmp))
        return tmp, subprocess.Popen([*TOOL, str(EXAMPLES / "tmwkcat.rexx"), *args],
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

    def test_ctrl_c_leaves_whole_files_in_the_output(self):
        """Ctrl-C takes effect between two files (a call runs to its end):
        a regular file given as standard output holds the data of whole
        files, and the message says so."""
        data = NOISE * 200
        self.put("big.gz", gzip("-1", "-c", data=data))
        out_path = self.dir / "out"
        with open(out_path, "wb") as out:
            tmp, run = self.run_with_tmpdir(["big.gz"] * 20, stdout=out, stderr=subprocess.PIPE)
            for _ in range(400):
                if out_path.stat().st_size > 0:
                    break
                time.sleep(0.01)
            os.killpg(run.pid, signal.SIGINT)   # as Ctrl-C does, to the whole group
            err = run.communicate(timeout=60)[1]
        self.assertEqual(run.returncode, 130, err)
        self.assertIn(b"interrupted; the output holds the data decompressed before", err)
        got = self.get("out")
        self.assertGreater(len(got), 0)
        self.assertEqual(got, data * (len(got) // len(data)))
        self.assertLess(len(got), len(data) * 20)
        self.assertEqual(list(tmp.iterdir()), [])

    def test_kvtgzip_ctrl_c_removes_the_unfinished_target(self):
        """The target of a file that others cannot read is readable by its
        owner alone while it is written (the umask is 022), and the one
        being written when Ctrl-C comes is removed; those done are complete
        gzip files."""
        names = [f"big{i}" for i in range(8)]
        for name in names:
            self.put(name, NOISE * 100)
            os.chmod(self.dir / name, 0o640)
        run = subprocess.Popen([*TOOL, str(EXAMPLES / "kvtgzip.rexx"), "-9", *names], cwd=self.dir,
                               env=ENV, start_new_session=True, stderr=subprocess.PIPE, umask=0o022)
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
        self.assertLessEqual(modes, {0o600, 0o640})
        left = sorted(self.dir.glob("big*.gz"))
        self.assertLess(len(left), len(names))
        for target in left:
            self.assertEqual(gzip("-dc", str(target)), NOISE * 100, target.name)
            self.assertEqual(target.stat().st_mode & 0o777, 0o640, target.name)


class Tools(Case):
    def test_demo_copied_alone_says_how_to_give_a_file(self):
        shutil.copy(EXAMPLES / "demo.rexx", self.dir / "demo.rexx")
        run = subprocess.run([*REXX, str(self.dir / "demo.rexx")], cwd=self.dir,
                             capture_output=True, env=ENV, timeout=120)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn(b"give a file: regina demo.rexx FILE", run.stderr)

    def test_kvtgzip_output_through_tmwkcat(self):
        self.put("t.txt", TEXT)
        self.assertEqual(self.tool("kvtgzip.rexx", "-9", "t.txt").returncode, 0)
        self.assertEqual(self.cat(WAYS[0], "t.txt.gz")[1], TEXT)


def load_tests(loader, standard_tests, pattern):
    """OnlyLinux, AgainstGzip and AgainstZcat (gzip's commands, Unix modes) with
    --linux-only, every other case without it."""
    suite = unittest.TestSuite()
    for case in (OnlyLinux, AgainstGzip, AgainstZcat) if LINUX_ONLY else (KvtGzip, TmwkCat, Tools):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main(verbosity=2)
