"""Files and members written by Python's gzip module and by the gzip command
(stored names, time stamps, levels 1 and 9, several members) are read by
kvtInflateFile and kvtInflateString."""

import gzip
import io
import subprocess

import kvt
import rexx_call

rexx_call.preload_sanitizer()
lib = rexx_call.kovalt()
checks = kvt.Checks()
check = checks.check


def python_member(data, level, filename=None):
    buf = io.BytesIO()
    with gzip.GzipFile(filename=filename or "", mode="wb", fileobj=buf,
                       compresslevel=level, mtime=1234567890) as f:
        f.write(data)
    return buf.getvalue()


def gzip_command_member(data, flags, name):
    path = rexx_call.scratch(name)
    with open(path, "wb") as f:
        f.write(data)
    # gzip stores the original name and time stamp by default (and with -N).
    subprocess.run(["gzip", "-f"] + flags + [path], check=True)
    with open(path + ".gz", "rb") as f:
        return f.read()


def inflate_file(member_bytes, what):
    source = rexx_call.scratch("in.gz")
    target = rexx_call.scratch("out")
    with open(source, "wb") as f:
        f.write(member_bytes)
    rc, status = lib.call("KVTINFLATEFILE", source, target)
    check(rc == 0 and status == b"0", what + ": kvtInflateFile status %r" % status)
    with open(target, "rb") as f:
        return f.read()


for name, data in kvt.sample_data().items():
    members = {
        "gzip.compress": gzip.compress(data, mtime=0),
        "gzip.compress level 1": gzip.compress(data, compresslevel=1, mtime=99),
        "GzipFile with name": python_member(data, 9, "stored-name.txt"),
        "gzip -1": gzip_command_member(data, ["-1"], name + ".a"),
        "gzip -9 -N": gzip_command_member(data, ["-9", "-N"], name + ".b"),
    }
    for how, member in members.items():
        what = "%s by %s" % (name, how)
        if how == "GzipFile with name" or how.startswith("gzip -"):
            check(member[3] & 0x08, what + ": stores a file name")
        check(inflate_file(member, what) == data, what + ": kvtInflateFile data")
        rc, value = lib.call("KVTINFLATESTRING", member)
        check(rc == 0 and value == data, what + ": kvtInflateString data")

    # Several members one after another.
    first, second = data, data[::-1] + b"second"
    joined = gzip.compress(first) + gzip_command_member(second, ["-9"], name + ".c")
    what = name + " two members"
    check(inflate_file(joined, what) == first + second, what + ": file holds both")
    rc, value = lib.call("KVTINFLATESTRING", joined)
    check(rc == 0 and value == first, what + ": string gives the first")

checks.finish()
