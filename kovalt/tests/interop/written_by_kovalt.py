"""Every file and member kovalt writes is read by Python's gzip module and by
the gzip command to the same bytes."""

import gzip
import random
import subprocess
import zlib

import kvt
import rexx_call

rexx_call.preload_sanitizer()
lib = rexx_call.kovalt()
checks = kvt.Checks()
check = checks.check
HEADER = bytes.fromhex("1f8b0800000000000003")


def gzip_command_reads(path, data, what):
    check(subprocess.run(["gzip", "-t", path]).returncode == 0, what + ": gzip -t")
    out = subprocess.run(["gzip", "-dc", path], capture_output=True)
    check(out.returncode == 0 and out.stdout == data, what + ": gzip -dc")


def gunzip(member):
    """Python's gzip module's reading of `member`; None when it refuses it."""
    try:
        return gzip.decompress(member)
    except (OSError, EOFError, zlib.error):
        return None


def member_is_sound(member, data, what):
    check(member[:10] == HEADER, what + ": header bytes")
    check(member[-8:-4] == zlib.crc32(data).to_bytes(4, "little"), what + ": CRC-32")
    check(member[-4:] == (len(data) & 0xFFFFFFFF).to_bytes(4, "little"), what + ": ISIZE")
    check(gunzip(member) == data, what + ": Python's gzip module")


for name, data in kvt.sample_data().items():
    source = rexx_call.scratch(name + ".in")
    with open(source, "wb") as f:
        f.write(data)
    for level in range(10):
        what = "%s level %d" % (name, level)
        # File.
        target = rexx_call.scratch("%s.%d.gz" % (name, level))
        rc, status = lib.call("KVTDEFLATEFILE", source, target, str(level))
        check(rc == 0 and status == b"0", what + ": kvtDeflateFile status")
        with open(target, "rb") as f:
            member = f.read()
        member_is_sound(member, data, what + " file")
        with gzip.open(target, "rb") as f:
            check(f.read() == data, what + ": gzip.open")
        gzip_command_reads(target, data, what + " file")
        # String.
        rc, member = lib.call("KVTDEFLATESTRING", data, str(level))
        check(rc == 0 and len(member) >= 20, what + ": kvtDeflateString")
        member_is_sound(member, data, what + " string")
        path = rexx_call.scratch("%s.%d.str.gz" % (name, level))
        with open(path, "wb") as f:
            f.write(member)
        gzip_command_reads(path, data, what + " string")

# kvtDeflateFile gathers its output in a buffer of 65,536 bytes, the first
# one starting with the 10-byte header.  Where the deflate data end just
# before, at or just past the end of a buffer, the trailer has no room left
# in it.  For each data kind and level, the sizes whose data end within
# SPREAD bytes of the end of the first and of the second buffer.
OUT_BUFFER = 65536
SPREAD = {0: 40, 1: 16, 9: 16}  # level 0: stored blocks cut as the input comes
WORDS = (b"archive byte channel data error file gzip header input journal kernel "
         b"length member name output packet queue record stream trailer update "
         b"value window zlib a and of the to in is it REXX Regina deflate").split()
BREAKS = (b" ", b" ", b" ", b", ", b". ", b".\r\n", b"\n")


def word_text(n, seed):
    """Pseudo-random words: text that deflate shrinks a few times over."""
    rng = random.Random(seed)
    parts, size = [], 0
    while size < n:
        part = rng.choice(WORDS) + rng.choice(BREAKS)
        if rng.randrange(16) == 0:
            part = b"%d " % rng.randrange(100000) + part
        parts.append(part)
        size += len(part)
    return b"".join(parts)[:n]


def sizes_near(data, level, end, spread):
    """Lengths of prefixes of `data` whose header and deflate data, as zlib
    writes them at `level`, end within `spread` bytes of `end`: the first
    length for each end.  One compressor takes the data in steps; copies of
    it finish the prefixes (deflate's output does not depend on how its
    input is cut at levels 1 to 9)."""
    step = 4096
    comp = zlib.compressobj(level, zlib.DEFLATED, -15, 8)
    fed, written = 0, 10

    def end_of(n):
        c = comp.copy()
        return written + len(c.compress(data[fed:n]) + c.flush())

    while fed + step <= len(data) and end_of(fed + step) < end - spread:
        written += len(comp.compress(data[fed:fed + step]))
        fed += step
    lo, hi = fed, min(fed + step, len(data))
    while lo < hi:
        mid = (lo + hi) // 2
        if end_of(mid) < end - spread:
            lo = mid + 1
        else:
            hi = mid
    sizes, ends = [], set()
    for n in range(lo, len(data) + 1):
        e = end_of(n)
        if e > end + spread:
            break
        if e not in ends:
            ends.add(e)
            sizes.append(n)
    return sizes


boundary_data = {"random": random.Random(23).randbytes(150000), "text": word_text(600000, 24)}
source = rexx_call.scratch("boundary.in")
target = rexx_call.scratch("boundary.gz")
for name, data in boundary_data.items():
    for level in (0, 1, 9):
        for end in (OUT_BUFFER, 2 * OUT_BUFFER):
            reached = False
            for n in sizes_near(data, level, end, SPREAD[level]):
                what = "%s of %d bytes, level %d" % (name, n, level)
                with open(source, "wb") as f:
                    f.write(data[:n])
                rc, status = lib.call("KVTDEFLATEFILE", source, target, str(level))
                check(rc == 0 and status == b"0", what + ": kvtDeflateFile status %r" % status)
                with open(target, "rb") as f:
                    member = f.read()
                member_is_sound(member, data[:n], what)
                # the deflate data end with 1 to 7 bytes of the buffer left
                reached |= status == b"0" and end - 8 < len(member) - 8 < end
            check(reached, "%s level %d: no size leaves the trailer short of room in the "
                  "buffer that ends at %d" % (name, level, end))

checks.finish()
