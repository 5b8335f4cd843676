"""Crafted gzip members on which the fast inflate engines and zlib part ways:
libdeflate accepts length symbols 286 and 287 in fixed blocks, HLIT above
286 or HDIST above 30, a code-length repeat that runs past the end of the
lengths and an unassigned distance code; ISA-L accepts incomplete Huffman
codes.  Beside them, members whose header CRC falls across a boundary at
which a reader may read in pieces, correct and wrong, and a few that zlib
takes or refuses for plain reasons.

Every reader must give zlib's verdict on every row, whatever engines the
build has: kvtInflateString and DetmwkString the data or their failure
("2", error 40), kvtInflateFile and DetmwkFile their status, with the
target holding exactly the full blocks that zlib decodes before the fault
(none: not created).  Each verdict is computed here with Python's zlib.
The ISA-L rows hold for the file readers too: ISA-L as built here refuses
what zlib refuses, also where the data and CRC-32 of the member are intact.

A target that exists is left exactly as it was where not one full block
decodes.

Where libdeflate can be loaded, each libdeflate row is checked to be one
that libdeflate accepts and zlib refuses, so that the table tests what it
says it tests."""
import ctypes
import ctypes.util
import os
import struct
import threading
import time
import unittest
import zlib

import fifo_drain
import rexx_call
from crafted_members import LONG_A, ROWS

rexx_call.preload_sanitizer()

KOVALT = rexx_call.kovalt()
TAMWICK = rexx_call.tamwick()
BLOCK = {f.name: f.block for f in rexx_call.FILE_READERS}


# -- zlib's verdicts ----------------------------------------------------------

def header_length(m, checked):
    """The header's length, or None where the reader refuses it: the
    optional fields skipped as FLG announces them; `checked` adds
    kvtInflateString's checks of magic, method and reserved flags."""
    if len(m) < 18:
        return None
    if checked and (m[0] != 0x1F or m[1] != 0x8B or m[2] != 8 or m[3] & 0xE0):
        return None
    end, pos, flags = len(m) - 8, 10, m[3]
    if flags & 0x04:
        if end - pos < 2 or end - pos - 2 < m[pos] | m[pos + 1] << 8:
            return None
        pos += 2 + (m[pos] | m[pos + 1] << 8)
    for flag in (0x08, 0x10):
        if flags & flag:
            zero = m.find(b"\x00", pos, end)
            if zero < 0:
                return None
            pos = zero + 1
    if flags & 0x02:
        if end - pos < 2:
            return None
        pos += 2
    return pos


def zlib_raw(data):
    """The data of the raw deflate stream at the start of `data`, or None
    when zlib does not see it end."""
    d = zlib.decompressobj(-15)
    try:
        out = d.decompress(data) + d.flush()
    except zlib.error:
        return None
    return out if d.eof else None


def string_verdict(member, checked):
    h = header_length(member, checked)
    return None if h is None else zlib_raw(member[h:len(member) - 8])


def zlib_partial(data, wbits):
    """(ended, bytes decoded, input left): zlib fed one byte at a time, so
    that what it decoded before a fault is known exactly."""
    d = zlib.decompressobj(wbits)
    out = bytearray()
    for i in range(len(data)):
        try:
            out += d.decompress(data[i:i + 1])
        except zlib.error:
            return False, bytes(out), b""
        if d.eof:
            return True, bytes(out), d.unused_data + data[i + 1:]
    return False, bytes(out), b""


def file_verdict(source):
    """(success, data): zlib's reading of a gzip file, members one after
    another, zero padding after the last; on failure the data decoded before
    the fault."""
    if source[:2] != b"\x1f\x8b":
        return True, source
    out = b""
    while True:
        ended, data, rest = zlib_partial(source, 31)
        out += data
        if not ended:
            return False, out
        if not rest or rest.count(0) == len(rest):
            return True, out
        if rest[:2] != b"\x1f\x8b":
            return False, out
        source = rest


# -- libdeflate, to check the rows -------------------------------------------

def load_libdeflate():
    name = ctypes.util.find_library("deflate")
    if not name:
        return None
    lib = ctypes.CDLL(name)
    lib.libdeflate_alloc_decompressor.restype = ctypes.c_void_p
    lib.libdeflate_free_decompressor.argtypes = [ctypes.c_void_p]
    lib.libdeflate_deflate_decompress_ex.argtypes = [
        ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
        ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_size_t)]
    return lib


def libdeflate_output(lib, data):
    """What libdeflate makes of the raw deflate data, or None when it refuses."""
    d = lib.libdeflate_alloc_decompressor()
    out = ctypes.create_string_buffer(1 << 16)
    used, made = ctypes.c_size_t(), ctypes.c_size_t()
    rc = lib.libdeflate_deflate_decompress_ex(d, data, len(data), out, len(out),
                                              ctypes.byref(used), ctypes.byref(made))
    lib.libdeflate_free_decompressor(d)
    return out.raw[:made.value] if rc == 0 else None


# -- the readers ------------------------------------------------------------

SCRATCH = os.environ.get("TEST_SCRATCH", ".")


def path(name):
    return os.path.join(SCRATCH, name)


def call_file(function, source, target):
    pkg, entry = (KOVALT, "KVTINFLATEFILE") if function == "kvtInflateFile" else \
        (TAMWICK, "DETMWKFILE")
    rc, value = pkg.call(entry, source, target)
    assert rc == 0
    return value == (b"0" if function == "kvtInflateFile" else b"")


def call_into_fifo(function, source, fifo):
    """The file reader from `source` into a FIFO that is drained as it is
    written: the verdict and the bytes that came through."""
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    # Opened first without waiting, so that the reader's open never blocks
    # and a reader that never opens its target leaves nothing waiting.
    fd = fifo_drain.open_reading_end(fifo)
    try:
        return fifo_drain.drained_while(fd, lambda: call_file(function, source, fifo))
    finally:
        os.close(fd)
        os.unlink(fifo)


def through_fifo(function, member, target, cut=None):
    """The file reader on a FIFO whose writer stops for a moment after
    `cut` bytes (if given), so that the reader's reads end there."""
    fifo = path("source.fifo")
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)

    def write():
        with open(fifo, "wb") as f:
            at = 0
            if cut is not None:
                f.write(member[:cut])
                f.flush()
                time.sleep(0.05)
                at = cut
            f.write(member[at:])

    writer = threading.Thread(target=write)
    writer.start()
    try:
        return call_file(function, fifo, target)
    finally:
        writer.join()
        os.unlink(fifo)


class CraftedStreams(unittest.TestCase):
    def test_the_rows_are_what_they_say(self):
        lib = load_libdeflate()
        if lib is None:
            self.skipTest("libdeflate cannot be loaded here")
        for name, member, leniency in ROWS:
            if leniency != "libdeflate":
                continue
            with self.subTest(row=name):
                h = header_length(member, True)
                deflate = member[h:len(member) - 8]
                self.assertIsNone(zlib_raw(deflate), "zlib refuses it")
                made = libdeflate_output(lib, deflate)
                self.assertIsNotNone(made, "libdeflate accepts it")
                crc, isize = struct.unpack("<II", member[-8:])
                self.assertEqual(isize, len(made), "only the CRC-32 keeps it out")
                self.assertNotEqual(crc, zlib.crc32(made))

    def test_string_readers_give_zlibs_verdict(self):
        for name, member, _ in ROWS:
            with self.subTest(row=name, reader="kvtInflateString"):
                want = string_verdict(member, True)
                rc, value = KOVALT.call("KVTINFLATESTRING", member)
                self.assertEqual(rc, 0)
                self.assertEqual(value, b"2" if want is None else want)
            with self.subTest(row=name, reader="DetmwkString"):
                want = string_verdict(member, False)
                rc, value = TAMWICK.call("DETMWKSTRING", str(len(member)), member)
                if want is None:
                    self.assertEqual(rc, 40)
                else:
                    self.assertEqual((rc, value), (0, want))

    def check_file_reader(self, function, member, ok, target, before=None):
        """The verdict and the target; `before`: what an existing target
        held (None: there was none)."""
        want_ok, want = file_verdict(member)
        self.assertEqual(ok, want_ok)
        if want_ok:
            with open(target, "rb") as f:
                self.assertEqual(f.read(), want)
            return
        kept = len(want) // BLOCK[function] * BLOCK[function]
        if kept == 0 and before is None:
            self.assertFalse(os.path.exists(target), "a target with no full block")
        else:
            with open(target, "rb") as f:
                self.assertEqual(f.read(), want[:kept] if kept else before,
                                 "the full blocks, or the target as it was")

    def test_file_readers_give_zlibs_verdict(self):
        """Each row from a regular file and from a FIFO, which cannot be read
        again: the same verdict and the same target."""
        source, target = path("source.gz"), path("target")
        for name, member, leniency in ROWS:
            for function, existing, pipe in ((f, e, p) for f in BLOCK for e in (False, True)
                                             for p in (False, True)):
                with self.subTest(row=name, reader=function, existing=existing, pipe=pipe):
                    with open(source, "wb") as f:
                        f.write(member)
                    if os.path.exists(target):
                        os.unlink(target)
                    before = b"an existing target" if existing else None
                    if existing:
                        with open(target, "wb") as f:
                            f.write(before)
                    if pipe:
                        ok = through_fifo(function, member, target)
                    else:
                        ok = call_file(function, source, target)
                    self.check_file_reader(function, member, ok, target, before)

    def test_file_readers_into_the_null_device_as_into_a_file(self):
        """/dev/null keeps nothing and so is read as a regular target is:
        the same verdict on every row."""
        source = path("source.gz")
        for name, member, _ in ROWS:
            for function in BLOCK:
                with self.subTest(row=name, reader=function):
                    with open(source, "wb") as f:
                        f.write(member)
                    want_ok = file_verdict(member)[0]
                    self.assertEqual(call_file(function, source, "/dev/null"), want_ok)

    def test_file_readers_into_a_pipe_give_zlibs_verdict(self):
        """The same rows into a FIFO: zlib's verdict, the full blocks before
        a fault, whatever a regular target would have got."""
        source, fifo = path("source.gz"), path("target.fifo")
        for name, member, _ in ROWS:
            for function in BLOCK:
                with self.subTest(row=name, reader=function):
                    with open(source, "wb") as f:
                        f.write(member)
                    ok, got = call_into_fifo(function, source, fifo)
                    want_ok, want = file_verdict(member)
                    self.assertEqual(ok, want_ok)
                    kept = len(want) // BLOCK[function] * BLOCK[function]
                    self.assertEqual(got, want if want_ok else want[:kept])

    def test_file_readers_on_a_pipe_split_where_the_header_crc_is(self):
        target = path("target")
        for name, member, _ in ROWS:
            if not name.startswith("header CRC"):
                continue
            boundary = int(name.rsplit(" ", 1)[1])
            for function in BLOCK:
                with self.subTest(row=name, reader=function):
                    if os.path.exists(target):
                        os.unlink(target)
                    ok = through_fifo(function, member, target, boundary)
                    self.check_file_reader(function, member, ok, target)


if __name__ == "__main__":
    unittest.main(verbosity=2)
