"""tamwick against gzip readers and writers that no one here wrote: Python's
gzip and zlib modules and the gzip command."""
import gzip
import io
import os
import random
import subprocess
import unittest

import rexx_call

rexx_call.preload_sanitizer()
SCRATCH = os.environ.get("TEST_SCRATCH", ".")


def gzip_string(tw, data):
    rc, member = tw.call("TMWKSTRING", str(len(data)).encode(), data)
    assert rc == 0, rc
    return member


def gunzip_string(tw, member):
    return tw.call("DETMWKSTRING", str(len(member)).encode(), member)


def samples():
    rng = random.Random(17)
    text = b"Some text\r\nwith line ends,\x1a\x00 and zero bytes.\n" * 4000
    out = {}
    for n in (0, 1, 300, 4095, 4096, 4097, 65536, 150000):
        out["text %d" % n] = text[:n]
        out["random %d" % n] = bytes(rng.getrandbits(8) for _ in range(n))
    out["zeros 1 MiB"] = bytes(1 << 20)
    return out


def path(name):
    return os.path.join(SCRATCH, name)


def gzip_command(*args, data=None):
    return subprocess.run(["gzip"] + list(args), input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=True).stdout


class WrittenByTamwick(unittest.TestCase):
    """Everything tamwick writes reads back to the same bytes elsewhere."""

    def setUp(self):
        self.tw = rexx_call.tamwick()

    def test_members(self):
        for what, data in samples().items():
            with self.subTest(what):
                member = gzip_string(self.tw, data)
                self.assertEqual(gzip.decompress(member), data)
                self.assertEqual(gzip_command("-dc", data=member), data)
                gzip_command("-t", data=member)

    def test_files(self):
        for what, data in samples().items():
            with self.subTest(what):
                with open(path("plain"), "wb") as f:
                    f.write(data)
                rc, status = self.tw.call("TMWKFILE", path("plain").encode(), path("out.gz").encode())
                self.assertEqual((rc, status), (0, b""))
                with gzip.open(path("out.gz"), "rb") as f:
                    self.assertEqual(f.read(), data)
                gzip_command("-t", path("out.gz"))
                self.assertEqual(gzip_command("-dc", path("out.gz")), data)


class ReadByTamwick(unittest.TestCase):
    """tamwick reads what Python and the gzip command write."""

    def setUp(self):
        self.tw = rexx_call.tamwick()
        self.data = samples()

    def members(self, data):
        named = io.BytesIO()
        with gzip.GzipFile(filename="stored-name.txt", mode="wb", fileobj=named,
                           compresslevel=9, mtime=1234567) as g:
            g.write(data)
        with open(path("named.txt"), "wb") as f:
            f.write(data)
        return {
            "python level 1": gzip.compress(data, compresslevel=1),
            "python level 9": gzip.compress(data, compresslevel=9),
            "python stored name": named.getvalue(),
            "gzip -1": gzip_command("-1", "-c", data=data),
            "gzip -9": gzip_command("-9", "-c", data=data),
            "gzip -N with name": gzip_command("-N", "-c", path("named.txt")),
        }

    def test_strings(self):
        for what, data in self.data.items():
            for writer, member in self.members(data).items():
                with self.subTest(what + ", " + writer):
                    self.assertEqual(gunzip_string(self.tw, member), (0, data))

    def test_files(self):
        for what, data in self.data.items():
            for writer, member in self.members(data).items():
                with self.subTest(what + ", " + writer):
                    with open(path("in.gz"), "wb") as f:
                        f.write(member)
                    rc, status = self.tw.call("DETMWKFILE", path("in.gz").encode(),
                                              path("back").encode())
                    self.assertEqual((rc, status), (0, b""))
                    with open(path("back"), "rb") as f:
                        self.assertEqual(f.read(), data)

    def test_several_members_in_a_file(self):
        # zlib's reader goes on through every member of a file.
        parts = [b"first member\n", b"", b"third\x00member\n" * 1000]
        with open(path("multi.gz"), "wb") as f:
            for p in parts:
                f.write(gzip.compress(p))
        rc, status = self.tw.call("DETMWKFILE", path("multi.gz").encode(), path("multi").encode())
        self.assertEqual((rc, status), (0, b""))
        with open(path("multi"), "rb") as f:
            self.assertEqual(f.read(), b"".join(parts))

    def test_damaged_member_from_python(self):
        member = bytearray(gzip.compress(self.data["text 65536"]))
        del member[len(member) // 2:-8]  # cut the deflate data short
        self.assertEqual(gunzip_string(self.tw, bytes(member))[0], 40)


if __name__ == "__main__":
    unittest.main(verbosity=1)
