"""The example tools kvtgzip.rexx and tmwkcat.rexx, run as a user runs them.

    test_tools.py EXAMPLES_FOLDER

Everything they write is checked with the gzip command; what they read is
written by the gzip command.  Each case works in a folder of its own under
TEST_SCRATCH.  REXX holds the words of the interpreter's command (regina
when unset).
"""
import os
import pathlib
import random
import shlex
import signal
import subprocess
import sys
import time
import unittest

REXX = shlex.split(os.environ.get("REXX", "regina"))
SCRATCH = pathlib.Path(os.environ.get("TEST_SCRATCH", "."))
EXAMPLES = pathlib.Path(sys.argv.pop(1)).resolve()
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
            old.unlink()

    def tool(self, name, *args, stdin=None):
        return subprocess.run([*REXX, str(EXAMPLES / name), *args], cwd=self.dir,
                              input=stdin, capture_output=True, env=ENV, timeout=120)

    def put(self, name, data):
        (self.dir / name).write_bytes(data)

    def get(self, name):
        return (self.dir / name).read_bytes()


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
        self.assertIn(b"a -> a.gz", run.stdout)

    def test_refuses_to_overwrite_without_f(self):
        self.put("t.txt", TEXT)
        self.put("t.txt.gz", b"keep me")
        run = self.tool("kvtgzip.rexx", "t.txt")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"already exists; use -f", run.stderr)
        self.assertEqual(self.get("t.txt.gz"), b"keep me")
        self.put("x.gz", gzip("-c", data=b"new"))
        self.put("x", b"old")
        run = self.tool("kvtgzip.rexx", "-d", "x.gz")
        self.assertEqual((run.returncode, self.get("x")), (1, b"old"))
        run = self.tool("kvtgzip.rexx", "-df", "x.gz")
        self.assertEqual((run.returncode, self.get("x")), (0, b"new"))

    def test_failures_are_sentences_and_leave_nothing_half_written(self):
        good = gzip("-c", data=TEXT)
        self.put("cut.gz", good[: len(good) // 2])
        cases = [
            (["missing"], b"missing: no such file", "missing.gz"),
            (["-d", "cut.gz"], b"cut.gz: cannot be decompressed: it is damaged", "cut"),
            (["-d", "plain"], b"plain: has no .gz suffix", "plain"),
            (["cut.gz"], b"already has the .gz suffix", "cut.gz.gz"),
        ]
        for args, message, never in cases:
            with self.subTest(args=args):
                run = self.tool("kvtgzip.rexx", *args)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertFalse((self.dir / never).exists())

    def test_d_refuses_what_is_not_gzip(self):
        for name, data in (("plain.gz", TEXT), ("empty.gz", b""), ("one.gz", b"\x1f")):
            with self.subTest(name):
                self.put(name, data)
                run = self.tool("kvtgzip.rexx", "-d", name)
                self.assertEqual(run.returncode, 1)
                self.assertIn(name.encode() + b": not in gzip format", run.stderr)
                self.assertIn(b"was not touched", run.stderr)
                self.assertFalse((self.dir / name[:-3]).exists())

    def test_messages_say_what_became_of_the_target(self):
        good = gzip("-c", data=NOISE)
        early = good[:15]                       # fails before one block
        late = good[: len(good) * 3 // 4]       # fails after many blocks
        for source, existed, message, left in (
                (early, False, b"x was not created", None),
                (late, False, b"x was removed again", None),
                (early, True, b"x was left as it was", b"old data"),
                (late, True, b"x was replaced and holds only what was written", None)):
            with self.subTest(message=message):
                self.put("x.gz", source)
                target = self.dir / "x"
                if target.exists():
                    target.unlink()
                if existed:
                    self.put("x", b"old data")
                run = self.tool("kvtgzip.rexx", "-df", "x.gz")
                self.assertEqual(run.returncode, 1)
                self.assertIn(b"x.gz: cannot be decompressed", run.stderr)
                self.assertIn(message, run.stderr)
                if left is not None:
                    self.assertEqual(self.get("x"), left)
                if existed and left is None:
                    got = self.get("x")
                    self.assertTrue(len(got) > 0 and NOISE.startswith(got))
                if not existed:
                    self.assertFalse(target.exists())

    def test_command_line_errors(self):
        for args, code, stream, text in (([], 2, "stderr", b"no file named"),
                                         (["-x", "a"], 2, "stderr", b"unknown option"),
                                         (["--help"], 0, "stdout", b"usage:")):
            with self.subTest(args=args):
                run = self.tool("kvtgzip.rexx", *args)
                self.assertEqual(run.returncode, code)
                self.assertIn(text, getattr(run, stream))


class TmwkCat(Case):
    def test_writes_what_gzip_compressed(self):
        for flags, data in ((["-9", "-N"], NOISE), (["-1"], TEXT), (["-n"], b"")):
            with self.subTest(flags=flags):
                self.put("in.gz", gzip(*flags, "-c", data=data))
                run = self.tool("tmwkcat.rexx", "in.gz")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, data)

    def test_files_members_and_standard_input_in_order(self):
        self.put("a.gz", gzip("-c", data=TEXT) + gzip("-c", data=NOISE))
        self.put("b.gz", gzip("-c", data=b"tail"))
        run = self.tool("tmwkcat.rexx", "a.gz", "-", "b.gz", stdin=gzip("-c", data=b"middle"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, TEXT + NOISE + b"middle" + b"tail")
        run = self.tool("tmwkcat.rexx", stdin=gzip("-c", data=NOISE))
        self.assertEqual(run.stdout, NOISE)

    def test_damaged_file_gives_what_came_before_and_exit_1(self):
        good = gzip("-c", data=TEXT)
        self.put("cut.gz", good[: len(good) // 2])
        self.put("ok.gz", gzip("-c", data=b"after"))
        run = self.tool("tmwkcat.rexx", "ok.gz", "cut.gz", "missing.gz")
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stdout.startswith(b"after"))
        self.assertTrue(TEXT.startswith(run.stdout[len(b"after"):]))
        self.assertIn(b"cut.gz: damaged, cut short", run.stderr)
        self.assertIn(b"missing.gz: no such file", run.stderr)

    def test_a_file_that_fails_at_once_shows_nothing_of_the_one_before(self):
        self.put("ok.gz", gzip("-c", data=b"shown once"))
        self.put("bad.gz", b"\x1f\x8b\x08\xe0" + b"x" * 30)
        run = self.tool("tmwkcat.rexx", "ok.gz", "bad.gz")
        self.assertEqual((run.returncode, run.stdout), (1, b"shown once"))

    def test_command_line_errors(self):
        run = self.tool("tmwkcat.rexx", "-q")
        self.assertEqual(run.returncode, 2)
        self.assertIn(b"unknown option", run.stderr)
        run = self.tool("tmwkcat.rexx", "--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn(b"usage:", run.stdout)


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
        names = ["big.gz"] * 20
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


class Tools(Case):
    def test_kvtgzip_output_through_tmwkcat(self):
        self.put("t.txt", TEXT)
        self.assertEqual(self.tool("kvtgzip.rexx", "-9", "t.txt").returncode, 0)
        self.assertEqual(self.tool("tmwkcat.rexx", "t.txt.gz").stdout, TEXT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
