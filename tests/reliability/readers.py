"""The two gzip file readers, kvtInflateFile and DetmwkFile, on damaged,
cut-short and odd sources, from regular files and from pipes, and through
every kind of source (file_kinds.py) into every kind of target: crafted
members that only zlib's completeness checks refuse, damaged members, and
streams of many short members.  Each result is checked against what
Python's zlib makes of the same bytes: the target holds exactly the full
blocks (32768 bytes for kvtInflateFile, 4096 for DetmwkFile) that zlib
decodes before the fault, byte for byte, and is left as it was where that
is not one block; after complete members and bytes other than zeros, it
holds all the data.  The exports are called in this process through
ctypes, as an interpreter calls them."""
import gzip
import os
import random
import re
import signal
import struct
import threading
import unittest
import zlib

import file_kinds
import members
import rexx_call
from deflate_bits import INCOMPLETE_CODES, Bits, incomplete_code_block
from reader_rows import flipped, gz, words

rexx_call.preload_sanitizer()

KOVALT = rexx_call.kovalt()
TAMWICK = rexx_call.tamwick()
# (name, package, entry, block, success result)
READERS = [(f.name, f.package(), f.entry, f.block, f.done) for f in rexx_call.FILE_READERS]
MAGIC = b"\x1f\x8b"
KEEP = b"keep me"


def path(name):
    return rexx_call.scratch(name)


def inflate_exact(data, out):
    """Inflates the member at the start of `data` into `out`: (True, the
    bytes after it), (False, "failed") when zlib finds a fault, or (False,
    None) when the data end early, with `out`
    holding exactly what zlib decodes before it.  Python's zlib drops the
    output of the call that fails, so the call is made again from a copy,
    one byte of input and of output at a time."""
    d = zlib.decompressobj(31)
    pos = 0
    while pos < len(data) and not d.eof:
        chunk = data[pos:pos + 4096]
        saved = d.copy()
        try:
            out += d.decompress(chunk)
            pos += len(chunk)
        except zlib.error:
            d = saved
            try:
                for i in range(len(chunk)):
                    piece = chunk[i:i + 1]
                    while True:
                        got = d.decompress(piece, 1)
                        out += got
                        piece = d.unconsumed_tail
                        if not got and not piece:
                            break
            except zlib.error:
                pass
            return False, "failed"
    if not d.eof:
        return False, None  # cut short
    return True, d.unused_data + data[pos:]


def zlib_reading(data):
    """(verdict, output, how) of Python's zlib on the file `data`: "ok",
    "junk" (complete members, then bytes other than zeros) or "fault"; the
    output is all that is decoded before the fault, which zlib "failed" at
    or which ended early.  Data that are not gzip are copied."""
    if data[:2] != MAGIC:
        return "ok", data, None
    out = bytearray()
    rest = data
    while True:
        done, rest = inflate_exact(rest, out)
        if not done:
            return "fault", bytes(out), rest
        if rest[:2] != MAGIC:
            return ("ok" if rest.count(0) == len(rest) else "junk"), bytes(out), None


def expected_written(data, block, success):
    """(result, bytes) that a reader must give for the file `data`: the
    bytes that reach the target, None where it must be left as it was."""
    verdict, out, how = zlib_reading(data)
    if verdict == "ok":
        return success, out
    if verdict == "junk":
        return b"1", out
    kept = len(out) // block * block
    # zlib may decode one byte of output in the call that fails, which
    # Python does not hand over: make sure no block boundary lies there.
    assert how != "failed" or (len(out) + 1) % block != 0, "the reference is not exact here"
    return b"1", out[:kept] if kept else None


def expected(data, block, success):
    """(result, target) that a reader must give for the file `data`, into
    a target that held KEEP."""
    result, written = expected_written(data, block, success)
    return result, KEEP if written is None else written


def empty_stored_blocks(count, data):
    """A member of `count` empty stored blocks (five bytes each), then a
    final block of `data`."""
    return members.member(b"\x00\x00\x00\xff\xff" * count + raw(data), data)


def raw(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def incomplete_code_stream():
    """One dynamic block whose literal/length code is incomplete: "a", "b"
    and end-of-block take three of the four codes of two bits.  zlib refuses
    it ("invalid literal/lengths set"); a lenient decoder gives "abba"."""
    b = Bits()
    b.put(1, 1)   # BFINAL
    b.put(2, 2)   # dynamic Huffman codes
    b.put(0, 5)   # HLIT: 257 codes
    b.put(0, 5)   # HDIST: 1 code
    b.put(12, 4)  # HCLEN: 16 code length codes
    for symbol in (16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2):
        b.put({18: 2, 0: 1, 2: 2}.get(symbol, 0), 3)
    zero, two, zeros = (0, 1), (2, 2), (3, 2)  # code length codes 0, 2 and 18
    b.code(zeros); b.put(97 - 11, 7)                             # 0..96
    b.code(two); b.code(two)                                     # "a", "b"
    b.code(zeros); b.put(138 - 11, 7); b.code(zeros); b.put(19 - 11, 7)  # 99..255
    b.code(two)                                                  # end of block
    b.code(zero)                                                 # no distance code
    for c in (0, 1, 1, 0, 2):                                    # a b b a, end
        b.code((c, 2))
    return b.bytes()


def call_on_pipe(package, entry, data, target, pieces=0):
    """The result of `entry` reading `data` from a pipe, as /dev/fd/N."""
    r, w = os.pipe()
    writer = threading.Thread(target=file_kinds.feed,
                              args=(w, data, pieces, 0.0002 if pieces else 0))
    writer.start()
    try:
        rc, value = package.call(entry, "/dev/fd/%d" % r, target)
    finally:
        os.close(r)
        writer.join()
    assert rc == 0
    return value


def call_on_file(package, entry, data, target):
    source = path("source.gz")
    with open(source, "wb") as f:
        f.write(data)
    rc, value = package.call(entry, source, target)
    assert rc == 0
    return value


def target_bytes(target):
    with open(target, "rb") as f:
        return f.read()


class Readers(unittest.TestCase):
    def check(self, what, data, pipe, pieces=0):
        """Every reader on `data`, against Python's zlib."""
        for name, package, entry, block, success in READERS:
            want_result, want_target = expected(data, block, success)
            target = path("target")
            with open(target, "wb") as f:
                f.write(KEEP)
            if pipe:
                got = call_on_pipe(package, entry, data, target, pieces)
            else:
                got = call_on_file(package, entry, data, target)
            label = "%s, %s, %s" % (name, what, "pipe" if pipe else "file")
            self.assertEqual(got, want_result, label)
            kept = target_bytes(target)
            self.assertTrue(kept == want_target,
                            "%s: %d bytes kept, %d expected" % (label, len(kept), len(want_target)))

    def cases(self):
        small, large = words(12800, 1), words(1 << 20, 2)
        out = []
        for size, data in (("12.8 KB", small), ("1 MiB", large)):
            member = gz(data)
            n = len(member)
            for at in (12, 20, 40, n // 3, n // 2, n - 100, n - 40, n - 9, n - 6, n - 3):
                out.append(("%s, byte %d changed" % (size, at), flipped(member, at)))
            for cut in (2, 10, 15, 100, n // 2, n - 4):
                out.append(("%s, cut at %d" % (size, cut), member[:cut]))
            # The stored length below the real one: the target stays a true prefix.
            short = member[:-4] + struct.pack("<I", len(data) - 1000)
            out.append(("%s, stored length 1000 short" % size, short))
        first, second, third = gz(words(70000, 3)), gz(large[:300000], 9), gz(words(50000, 9))
        zeros = bytes(5000)
        out += [
            ("two members", first + second),
            ("two members, zero padding", first + second + zeros),
            ("two members, the second damaged", first + flipped(second, len(second) // 2)),
            ("a small member, then one damaged early", gz(small[:10000]) + flipped(second, 300)),
            # ... and with what comes before the damage less than the output
            # buffer holds: what the first member left there is kept too.
            ("a small member, then a damaged one of 50 KB",
             gz(small[:10000]) + flipped(third, len(third) * 2 // 5)),
            ("a small member, then one cut short", gz(small[:10000]) + second[:len(second) // 3]),
            ("member, JUNK", first + b"JUNK"),
            ("member, zeros, JUNK", first + zeros + b"J"),
            ("member, one byte 1F", first + b"\x1f"),
            ("member, a header cut short", first + first[:5]),
            ("member of 65534 bytes", gz(words(65534, 4))),
            # A piece's worth, less a byte, kept while the next member is
            # read into the rest: the memory checker's row.
            ("member of 65535 bytes, then a large member", gz(words(65535, 4)) + second),
            ("a header with an extra field of 300 bytes, then a name",
             b"\x1f\x8b\x08\x0c\0\0\0\0\0\x03\x2c\x01" + bytes(range(256)) + bytes(44) +
             b"name\0" + first[10:]),
            # A member that gives nothing for its first 130 KB, then one that
            # gives much, from a pipe as from a file.
            ("26,000 empty stored blocks, then 1,000 bytes, then a member of 399,000",
             empty_stored_blocks(26000, words(1000, 15)) + gz(words(399000, 16))),
            ("plain 50000 bytes ending FE FF 00 00", words(49996, 5) + b"\xfe\xff\x00\x00"),
            ("empty", b""),
            ("one byte 1F", b"\x1f"),
            ("magic bytes alone", MAGIC),
        ]
        return out

    def test_files(self):
        for what, data in self.cases():
            with self.subTest(what):
                self.check(what, data, pipe=False)

    def test_pipes(self):
        for what, data in self.cases():
            with self.subTest(what):
                self.check(what, data, pipe=True)

    def test_pipes_written_in_small_pieces(self):
        large = gz(words(400000, 6))
        for what, data in (("whole", large), ("damaged", flipped(large, len(large) * 2 // 3)),
                           ("cut short", large[:len(large) // 2]), ("JUNK", large + b"JUNK")):
            with self.subTest(what):
                self.check(what, data, pipe=True, pieces=3000)

    def test_pipes_with_long_members(self):
        """Members of more than 8 MiB of compressed bytes, and of 21 MB
        that repeat within the window, from a pipe: damage and cuts early
        and late get zlib's verdict, and the memory the call takes does
        not grow with them."""
        rng = random.Random(11)
        longer = {
            # 9 MiB that do not compress
            "compressed": words(1 << 20, 12) + rng.randbytes(9 << 20) + words(1 << 20, 13),
            # 21 MB that repeat within the window: a small member
            "decoded": words(20000, 12) * 1050,
        }
        for past, data in longer.items():
            member = gz(data)
            if past == "compressed":
                self.assertGreater(len(member), 9 << 20)
            else:
                self.assertLess(len(member), 8 << 20)
                self.assertGreater(len(data), 17 << 20)
            n = len(member)
            for what, source in (("whole", member), ("damaged early", flipped(member, n // 10)),
                                 ("damaged late", flipped(member, n - 2000)),
                                 ("cut short late", member[:n - 3000]),
                                 ("then a second member", member + gz(words(70000, 14))),
                                 ("then a damaged member",
                                  member + flipped(gz(words(70000, 14)), 9000))):
                with self.subTest(past=past, case=what):
                    self.check("%s, %s" % (past, what), source, pipe=True)

    def test_every_cut_of_a_member_from_a_pipe(self):
        member = gz(words(9000, 7))
        self.assertGreater(len(member), 4096)  # more than a block of DetmwkFile
        for name, package, entry, block, success in READERS:
            for cut in range(2, len(member)):  # one byte is not gzip data: copied
                want_result, want_target = expected(member[:cut], block, success)
                self.assertEqual(want_result, b"1")
                target = path("cut")
                with open(target, "wb") as f:
                    f.write(KEEP)
                got = call_on_pipe(package, entry, member[:cut], target)
                if got != want_result or target_bytes(target) != want_target:
                    self.fail("%s: cut at %d of %d: %r, %d bytes kept" % (
                        name, cut, len(member), got, len(target_bytes(target))))

    def test_crafted_streams_get_zlib_s_verdict(self):
        """Streams that a lenient engine would take where zlib does not:
        zlib's verdict, also where the data and the CRC-32 are intact."""
        lenient = incomplete_code_stream()
        for what, data, pieces in (
                ("incomplete code, CRC-32 of other data", members.member(lenient, b"abbb"), 0),
                ("incomplete code, wrong length", members.member(lenient, b"abba")[:-4] +
                 struct.pack("<I", 5), 0),
                ("incomplete code, then a good member",
                 members.member(lenient, b"abbc") + gz(words(50000, 10)), 0),
                ("incomplete code, data and CRC-32 intact", members.member(lenient, b"abba"), 0),
                ("header CRC, correct, read a byte at a time",
                 members.member(zlib.compress(b"split", 6)[2:-4], b"split", 0x0A, b"name\0"), 1),
                ("header CRC, wrong, read a byte at a time",
                 flipped(members.member(zlib.compress(b"split", 6)[2:-4], b"split", 0x0A,
                                      b"name\0"), 15, 1), 1)):
            for pipe in (False, True):
                with self.subTest(what, pipe=pipe):
                    self.check(what, data, pipe, pieces)

    def test_reads_that_signals_interrupt_are_retried(self):
        """A handler installed without SA_RESTART makes a read of a slow
        pipe fail with EINTR: the readers read again."""
        data = gz(words(300000, 8))
        ticks = [0]

        def tick(signum, frame):
            ticks[0] += 1
        old = signal.signal(signal.SIGALRM, tick)
        signal.siginterrupt(signal.SIGALRM, True)
        signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
        try:
            for name, package, entry, block, success in READERS:
                with self.subTest(name):
                    target = path("interrupted")
                    got = call_on_pipe(package, entry, data, target, pieces=2000)
                    self.assertEqual(got, success)
                    self.assertTrue(target_bytes(target) == words(300000, 8))
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, old)
        self.assertGreater(ticks[0], 0)


def sync_flushed(data):
    """Raw deflate data of `data` in blocks that are not final, ending on a
    byte boundary, for a block to follow."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush(zlib.Z_SYNC_FLUSH)


def short_members(size, count, seed):
    """`count` members of `size` bytes each, of different text."""
    text = words(size * count, seed)
    return b"".join(gz(text[at:at + size]) for at in range(0, len(text), size))


def delivery_rows():
    """(name, file, source kinds, target kinds): files read through every
    kind of source into every kind of target."""
    everywhere = (file_kinds.SOURCES, file_kinds.TARGETS)
    valid, many_a = words(50000, 20), b"a" * 40000
    rows = []
    # Members that only zlib's check of each code's completeness refuses:
    # their trailers hold what a decoder that does not check reads.
    for code in INCOMPLETE_CODES:
        block = incomplete_code_block(code, len(many_a))
        rows += [
            ("incomplete %s code, alone" % code, members.member(block, many_a)),
            ("incomplete %s code, after 50,000 valid bytes" % code,
             members.member(sync_flushed(valid) + block, valid + many_a)),
            ("incomplete %s code, a second member" % code,
             gz(valid) + members.member(block, many_a)),
        ]
    member, second = gz(words(200000, 21)), gz(words(120000, 22))
    rows += [("a member damaged two thirds in", flipped(member, len(member) * 2 // 3)),
             ("two members, the second damaged",
              member + flipped(second, len(second) // 2))]
    rows = [(name, data) + everywhere for name, data in rows]
    # Many short members: the work is per member.
    for size, count in ((10, 20000), (3000, 400), (30000, 60)):
        rows.append(("%d members of %d bytes" % (count, size), short_members(size, count, size),
                     ["file", "pipe"], ["new file", "/dev/null"]))
    return rows


class Deliveries(unittest.TestCase):
    """Each row through each kind of source into each kind of target, for
    both readers: zlib's verdict and the bytes that zlib decodes before a
    fault, in full blocks, everywhere.  One test per row."""

    def deliver(self, data, sources, targets):
        for name, package, entry, block, success in READERS:
            want_result, written = expected_written(data, block, success)
            if want_result == success:
                self.assertEqual(gzip.decompress(data) if data else b"", written)
            for source_kind in sources:
                for target_kind in targets:
                    with self.subTest(reader=name, source=source_kind, target=target_kind):
                        folder = rexx_call.scratch("")
                        with file_kinds.source(source_kind, data, folder) as source, \
                                file_kinds.target(target_kind, folder) as target:
                            rc, got = package.call(entry, source, target.name)
                        self.assertEqual((rc, got), (0, want_result))
                        want = file_kinds.holds(target_kind, target.got, written)
                        self.assertTrue(target.got == want, "%s bytes there, %s expected" % (
                            None if target.got is None else len(target.got),
                            None if want is None else len(want)))


def add_delivery_tests():
    for name, data, sources, targets in delivery_rows():
        def test(self, data=data, sources=sources, targets=targets):
            self.deliver(data, sources, targets)
        test.__doc__ = name
        setattr(Deliveries, "test_" + re.sub(r"\W+", "_", name).strip("_"), test)


add_delivery_tests()


if __name__ == "__main__":
    unittest.main(verbosity=2)
