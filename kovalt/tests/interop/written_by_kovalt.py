"""Every file and member kovalt writes is read by Python's gzip module and by
the gzip command to the same bytes."""

import gzip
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


def member_is_sound(member, data, what):
    check(member[:10] == HEADER, what + ": header bytes")
    check(member[-8:-4] == zlib.crc32(data).to_bytes(4, "little"), what + ": CRC-32")
    check(member[-4:] == (len(data) & 0xFFFFFFFF).to_bytes(4, "little"), what + ": ISIZE")
    check(gzip.decompress(member) == data, what + ": Python's gzip module")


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

checks.finish()
