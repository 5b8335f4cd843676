"""Inputs for the four gzip readers that tell a fast engine from zlib, as
files, for a build to be compared with another on the same bytes: the
crafted members of crafted_members.py; damaged and cut-short members of
many blocks, whose salvage keeps exactly the full blocks zlib decodes;
files of many short members; and members that the string readers must
refuse.  write(folder) writes each input under its row's name and lists
the names, one a line, in rows.txt; whole(data) is zlib's reading of a
row that it reads to the end, the data every file reader must give, or
None."""
import os
import random
import zlib

import members
from crafted_members import ROWS as CRAFTED


def words(n, seed):
    """Text of pseudo-random words: it compresses as prose does, so that a
    changed byte is found only some way on."""
    rng = random.Random(seed)
    vocabulary = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
                  for _ in range(3000)]
    out = bytearray()
    while len(out) < n:
        out += rng.choice(vocabulary) + (b"\n" if rng.random() < 0.1 else b" ")
    return bytes(out[:n])


def gz(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, 31)
    return c.compress(data) + c.flush()


def flipped(data, at, mask=0x55):
    return data[:at] + bytes([data[at] ^ mask]) + data[at + 1:]


# Five of kvtInflateFile's pieces and forty of DetmwkFile's.
PROSE = words(170000, 1)
MEMBER = gz(PROSE)
SECOND = gz(words(90000, 2))

SALVAGE = [
    ("cut at a quarter", MEMBER[:len(MEMBER) // 4]),
    ("cut at a half", MEMBER[:len(MEMBER) // 2]),
    ("cut inside the trailer", MEMBER[:-3]),
    ("damaged at three quarters", flipped(MEMBER, len(MEMBER) * 3 // 4)),
    ("damaged in the first block", flipped(MEMBER, 40)),
    ("wrong CRC-32", MEMBER[:-8] + bytes([MEMBER[-8] ^ 1]) + MEMBER[-7:]),
    ("wrong ISIZE", MEMBER[:-1] + bytes([MEMBER[-1] ^ 1])),
    ("second member damaged", MEMBER + flipped(SECOND, len(SECOND) // 2)),
    ("second member cut", MEMBER + SECOND[:len(SECOND) // 3]),
    ("junk after a member", MEMBER + b"junk after the member"),
    ("zeros after a member", MEMBER + bytes(1000)),
    ("two members", MEMBER + SECOND),
]

# Many short members one after another, as appending writers make them:
# each member a further stretch of one text.
LONG = words(1800000, 4)
SHORT = [
    ("%d members of %s" % (count, label),
     b"".join(gz(LONG[i * size:(i + 1) * size]) for i in range(count)))
    for count, size, label in ((10000, 10, "10 bytes"), (600, 3000, "3 KB"), (60, 30000, "30 KB"))
]

# Members that the string readers must refuse, or read no further than
# their own header and trailer say.
TEXT = words(5000, 3)
STRING = [
    ("empty", b""),
    ("seventeen bytes", MEMBER[:17]),
    ("header alone", MEMBER[:10]),
    ("name without its zero", members.header(0x08, b"name") + bytes(8)),
    ("extra field past the end", members.header(0x04, b"\xff\x00") + bytes(8)),
    ("no data, only the trailer", members.header() + members.trailer(b"")),
    ("method 7", b"\x1f\x8b\x07" + gz(TEXT)[3:]),
    ("first byte 1E", b"\x1e" + gz(TEXT)[1:]),
    ("stored block longer than the member", members.header() + b"\x01\xff\xff\x00\x00abc" +
     members.trailer(b"abc")),
    ("data cut, trailer kept", gz(TEXT)[:len(gz(TEXT)) // 2] + gz(TEXT)[-8:]),
]

ROWS = ([("crafted, " + name, member) for name, member, _ in CRAFTED] +
        [("salvage, " + name, data) for name, data in SALVAGE] +
        [("short, " + name, data) for name, data in SHORT] +
        [("string, " + name, data) for name, data in STRING])


def file_name(row):
    """The row's name as a file name that every system can hold."""
    return "".join(c if c.isalnum() else "-" for c in row).strip("-") + ".gz"


def write(folder):
    with open(os.path.join(folder, "rows.txt"), "w", newline="\n") as listing:
        for name, data in ROWS:
            with open(os.path.join(folder, file_name(name)), "wb") as f:
                f.write(data)
            listing.write(file_name(name) + "\n")


def whole(data):
    """zlib's reading of a gzip file of members one after another, through
    Python's zlib module, or None where it finds a fault, bytes after the
    last member, or no gzip at all."""
    out = []
    while data[:2] == b"\x1f\x8b":
        d = zlib.decompressobj(31)
        try:
            out.append(d.decompress(data) + d.flush())
        except zlib.error:
            return None
        if not d.eof:
            return None
        data = d.unused_data
        if not data:
            return b"".join(out)
    return None
