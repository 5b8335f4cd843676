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
import members
import rexx_call
from members import trailer
from deflate_bits import Bits, dynamic_header, fixed_symbol

rexx_call.preload_sanitizer()

KOVALT = rexx_call.kovalt()
TAMWICK = rexx_call.tamwick()
BLOCK = {f.name: f.block for f in rexx_call.FILE_READERS}


# -- deflate streams bit by bit (the bit writer is tests/support's) ---------

CL = {0: 2, 1: 2, 17: 2, 18: 2}
CL_TWO = {0: 2, 1: 2, 2: 2, 18: 2}


def two_a(nlit=257, ndist=1, overrun=0):
    """A dynamic block of "aa": literal 'a' and end of block, one bit each."""
    bits = Bits()
    lit, _ = dynamic_header(bits, {97: 1, 256: 1}, {0: 1}, nlit, ndist, CL, overrun)
    for sym in (97, 97, 256):
        bits.code(lit[sym])
    return bits.bytes()


def fixed_long_length(sym):
    """A fixed block of "ab", length symbol `sym` at distance 1, end of block."""
    bits = Bits()
    bits.put(1, 1)
    bits.put(1, 2)
    for s in (97, 98, sym):
        fixed_symbol(bits, s)
    bits.code((0, 5))
    fixed_symbol(bits, 256)
    return bits.bytes()


def distance_bit(bit):
    """A dynamic block whose distance code has one symbol, of code 0: "a",
    a copy of 3 at distance code `bit`, end of block."""
    bits = Bits()
    lit, _ = dynamic_header(bits, {97: 1, 256: 2, 257: 2}, {0: 1}, 258, 1, CL_TWO)
    bits.code(lit[97])
    bits.code(lit[257])
    bits.put(bit, 1)
    bits.code(lit[256])
    return bits.bytes()


def incomplete_litlen(count=2):
    """A dynamic block of `count` "a"s whose literal/length code leaves a
    quarter of its codes unassigned."""
    bits = Bits()
    lit, _ = dynamic_header(bits, {97: 1, 256: 2}, {0: 1}, 257, 1, CL_TWO)
    for sym in [97] * count + [256]:
        bits.code(lit[sym])
    return bits.bytes()


def end_past_data():
    """A fixed block of "a" whose end-of-block code (seven zero bits) lies
    partly past the last byte."""
    bits = Bits()
    bits.put(1, 1)
    bits.put(1, 2)
    fixed_symbol(bits, 97)
    return bits.bytes()


# -- members ----------------------------------------------------------------

# Less than one of DetmwkFile's blocks: these rows are about verdicts; which
# blocks a damaged file keeps is the damage tables' concern.
TEXT = b"".join(b"line %d of the crafted members' text\n" % i for i in range(100))
assert len(TEXT) < min(BLOCK.values())


def header(flags=0, name=b"", hcrc_ok=True):
    return members.header(flags, name + b"\x00" if flags & 0x08 else b"", hcrc_ok)


def raw(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def wrong_crc(data_or_length):
    """A trailer whose ISIZE is right and whose CRC-32 is not: it passes the
    length check, so that only the CRC-32 keeps an engine's output out."""
    if isinstance(data_or_length, int):
        return struct.pack("<II", 0, data_or_length)
    return struct.pack("<II", zlib.crc32(data_or_length) ^ 1, len(data_or_length))


# What libdeflate makes of its rows: "ab" and a copy of 258, "aa", "aaaa".
FIXED_286 = 2 + 258
TWO_A = 2


def split_crc_at(boundary, ok=True):
    """A member whose two header-CRC bytes lie either side of `boundary`."""
    name = b"n" * (boundary - 1 - 10 - 1)
    return header(0x0A, name, ok) + raw(TEXT) + trailer(TEXT)


# A dynamic block header that zlib refuses ("invalid literal/lengths set")
# and ISA-L reads as a block that ends at once: an empty output, whose
# CRC-32 and ISIZE are those of any eight zero bytes.
ENDS_AT_ONCE = bytes.fromhex("1f8b0800000000000003e5c03101000000c220fba75e0d0f")

# More than a block of either reader, which ISA-L decodes through a code
# zlib refuses.
LONG_A = b"a" * 40000
BIG = b"".join(b"record %06d of the member before\n" % i for i in range(1400))
assert len(BIG) > 44000


# (name, member, the libdeflate leniency it exercises or None)
ROWS = [
    ("valid member", header() + raw(TEXT) + trailer(TEXT), None),
    ("valid data, wrong CRC-32", header() + raw(TEXT) + wrong_crc(TEXT), None),
    ("valid data, wrong ISIZE",
     header() + raw(TEXT) + struct.pack("<II", zlib.crc32(TEXT), len(TEXT) + 1), None),
    ("fixed block, length symbol 286", header() + fixed_long_length(286) + wrong_crc(FIXED_286),
     "libdeflate"),
    ("fixed block, length symbol 287", header() + fixed_long_length(287) + wrong_crc(FIXED_286),
     "libdeflate"),
    ("HLIT 287", header() + two_a(nlit=287) + wrong_crc(TWO_A), "libdeflate"),
    ("HLIT 288", header() + two_a(nlit=288) + wrong_crc(TWO_A), "libdeflate"),
    ("HDIST 31", header() + two_a(ndist=31) + wrong_crc(TWO_A), "libdeflate"),
    ("HDIST 32", header() + two_a(ndist=32) + wrong_crc(TWO_A), "libdeflate"),
    ("code-length repeat past the end",
     header() + two_a(ndist=2, overrun=2) + wrong_crc(TWO_A), "libdeflate"),
    ("unassigned distance code", header() + distance_bit(1) + wrong_crc(b"aaaa"), "libdeflate"),
    ("assigned distance code", header() + distance_bit(0) + trailer(b"aaaa"), None),
    ("incomplete literal/length code", header() + incomplete_litlen() + wrong_crc(b"aa"),
     "ISA-L"),
    ("incomplete code, trailer of its data", header() + incomplete_litlen() + trailer(b"aa"),
     "ISA-L"),
    ("incomplete code, more than a block, trailer of its data",
     header() + incomplete_litlen(len(LONG_A)) + trailer(LONG_A), "ISA-L"),
    ("a block that ends at once, zeros after it", ENDS_AT_ONCE + bytes(9), "ISA-L"),
    ("a block that ends at once, junk after it", ENDS_AT_ONCE + b"junk after the data", "ISA-L"),
    ("a block that ends at once between two members",
     header() + raw(TEXT) + trailer(TEXT) + ENDS_AT_ONCE + bytes(8) +
     header() + raw(TEXT) + trailer(TEXT), "ISA-L"),
    ("a member of 44 KB, then an incomplete code with its trailer",
     header() + raw(BIG) + trailer(BIG) + header() + incomplete_litlen() + trailer(b"aa"),
     "ISA-L"),
    ("end of block past the data", header() + end_past_data() + trailer(b"a"), None),
    ("reserved flag 0x20", header(0x20) + raw(TEXT) + trailer(TEXT), None),
    ("reserved flag 0x80", header(0x80) + raw(TEXT) + trailer(TEXT), None),
] + [
    ("header CRC %s across offset %d" % ("correct" if ok else "wrong", b),
     split_crc_at(b, ok), None)
    for b in (4096, 32768, 65536, 131072) for ok in (True, False)
]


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
