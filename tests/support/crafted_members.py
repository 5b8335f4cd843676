"""Crafted gzip members on which the fast inflate engines and zlib part
ways, as one table of rows: libdeflate accepts length symbols 286 and 287
in fixed blocks, HLIT above 286 or HDIST above 30, a code-length repeat
that runs past the end of the lengths and an unassigned distance code;
ISA-L as shipped accepts incomplete Huffman codes.  Beside them, members
whose header CRC falls across a boundary at which a reader may read in
pieces, correct and wrong, and a few that zlib takes or refuses for plain
reasons.  Each row: (name, member, the leniency it exercises or None)."""
import struct
import zlib

import members
import rexx_call
from members import trailer
from deflate_bits import Bits, dynamic_header, fixed_symbol, incomplete_code_block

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


# "aa" in a block whose literal/length code leaves a quarter of its codes
# unassigned.
INCOMPLETE_AA = incomplete_code_block("literal/length", 2)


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
    ("incomplete literal/length code", header() + INCOMPLETE_AA + wrong_crc(b"aa"), "ISA-L"),
    ("incomplete code, trailer of its data", header() + INCOMPLETE_AA + trailer(b"aa"), "ISA-L"),
    ("incomplete code, more than a block, trailer of its data",
     header() + incomplete_code_block("literal/length", len(LONG_A)) + trailer(LONG_A), "ISA-L"),
    ("a block that ends at once, zeros after it", ENDS_AT_ONCE + bytes(9), "ISA-L"),
    ("a block that ends at once, junk after it", ENDS_AT_ONCE + b"junk after the data", "ISA-L"),
    ("a block that ends at once between two members",
     header() + raw(TEXT) + trailer(TEXT) + ENDS_AT_ONCE + bytes(8) +
     header() + raw(TEXT) + trailer(TEXT), "ISA-L"),
    ("a member of 44 KB, then an incomplete code with its trailer",
     header() + raw(BIG) + trailer(BIG) + header() + INCOMPLETE_AA + trailer(b"aa"), "ISA-L"),
    ("end of block past the data", header() + end_past_data() + trailer(b"a"), None),
    ("reserved flag 0x20", header(0x20) + raw(TEXT) + trailer(TEXT), None),
    ("reserved flag 0x80", header(0x80) + raw(TEXT) + trailer(TEXT), None),
] + [
    ("header CRC %s across offset %d" % ("correct" if ok else "wrong", b),
     split_crc_at(b, ok), None)
    for b in (4096, 32768, 65536, 131072) for ok in (True, False)
]
