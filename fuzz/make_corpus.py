#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The members come from writers that are not ours (Python's gzip module, the
gzip command, zlib's raw deflate with every optional header field of RFC 1952
built around it) and, when the built libraries are named, from our own
kvtDeflateString and TmwkString called through ctypes:

    fuzz/make_corpus.py [--kovalt build/lib/libkovalt.so --tamwick build/lib/libtamwick.so]

The seeds are small on purpose; libFuzzer grows its own corpus from them.
The files named by a hash are inputs that long fuzzing runs found, merged in
with the target's -merge=1 (only inputs that reach new code are kept):

    build-fuzz/fuzz/<target> -merge=1 fuzz/corpus/<target> build-fuzz/fuzz-corpus/<target>
"""
import argparse
import ctypes
import gzip
import io
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = b"The quick brown fox\r\njumps over\x1a the lazy dog.\x00\n" * 3


def raw_deflate(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def member(data, flg=0, extra=None, name=None, comment=None, hcrc=False, os_code=3, level=6):
    """A gzip member with the optional fields that FLG announces."""
    head = struct.pack("<BBBBIBB", 0x1F, 0x8B, 8, flg, 0, 0, os_code)
    if extra is not None:
        head += struct.pack("<H", len(extra)) + extra
    if name is not None:
        head += name + b"\0"
    if comment is not None:
        head += comment + b"\0"
    if hcrc:
        head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    return head + raw_deflate(data, level) + struct.pack("<II", zlib.crc32(data), len(data))


def python_member(data, filename, mtime):
    buf = io.BytesIO()
    with gzip.GzipFile(filename=filename, mode="wb", fileobj=buf, mtime=mtime) as f:
        f.write(data)
    return buf.getvalue()


def gzip_command(data, *flags):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "notes.txt")
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (1700000000, 1700000000))  # the stored time, fixed
        return subprocess.run(["gzip", "-c", *flags, path], check=True, capture_output=True).stdout


class RxString(ctypes.Structure):
    _fields_ = [("strlength", ctypes.c_ulong), ("strptr", ctypes.c_void_p)]


def call_export(lib, entry, args):
    fn = getattr(lib, entry)
    fn.restype = ctypes.c_ulong
    bufs = [ctypes.create_string_buffer(a, len(a)) for a in args]
    argv = (RxString * len(args))(*[RxString(len(a), ctypes.addressof(b)) for a, b in zip(args, bufs)])
    result = ctypes.create_string_buffer(256)
    ret = RxString(256, ctypes.addressof(result))
    rc = fn(b"SEED", len(args), argv, b"SESSION", ctypes.byref(ret))
    assert rc == 0, (entry, rc)
    return ctypes.string_at(ret.strptr, ret.strlength)


def members(kovalt, tamwick):
    out = {
        "python_name_mtime": python_member(TEXT, "notes.txt", 1700000000),
        "python_empty": python_member(b"", "", 0),
        "gzip_name": gzip_command(TEXT),
        "gzip_n9": gzip_command(TEXT, "-n", "-9"),
        "gzip_1": gzip_command(bytes(range(256)) * 2, "-1"),
        "all_fields": member(TEXT, 0x1F, extra=b"AB\x04\x00wxyz", name=b"notes.txt",
                             comment=b"a comment", hcrc=True),
        "extra_only": member(TEXT, 0x04, extra=b""),
        "name_comment": member(b"x", 0x18, name=b"n", comment=b""),
        "stored": member(TEXT, level=0),
        "zeros": member(b"\0" * 10000, level=9),
        "two_members": member(b"first") + member(b"second"),
        "os_unix_ff": member(b"abc", os_code=0xFF),
    }
    if kovalt:
        lib = ctypes.CDLL(kovalt)
        out["kovalt_text"] = call_export(lib, "KVTDEFLATESTRING", [TEXT])
        out["kovalt_empty"] = call_export(lib, "KVTDEFLATESTRING", [b""])
        out["kovalt_level9"] = call_export(lib, "KVTDEFLATESTRING", [TEXT * 4, b"9"])
    if tamwick:
        lib = ctypes.CDLL(tamwick)
        out["tamwick_text"] = call_export(lib, "TMWKSTRING", [str(len(TEXT)).encode(), TEXT])
        out["tamwick_empty"] = call_export(lib, "TMWKSTRING", [b"0", b""])
    return out


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kovalt")
    ap.add_argument("--tamwick")
    a = ap.parse_args()
    ms = members(a.kovalt, a.tamwick)
    for name, m in ms.items():
        write("fuzz_kvt_inflate", name, m)
        write("fuzz_detmwk", name, m)
    # DetmwkString with a length text in front: short, exact, past the end.
    small = ms["os_unix_ff"]
    for text in (b"17", b"18", b" 20", b"$14", b"+%d" % len(small), b"%d" % (len(small) + 1),
                 b"4294967295", b"2147483647", b"-1", b"$FFFFFFFF"):
        write("fuzz_detmwk", "len_" + text.decode().replace("$", "hex").replace(" ", "sp").replace("+", "plus"),
              text + b"\n" + small)

    def level_seed(level, data):
        return bytes([len(level)]) + level + data
    deflate_seeds = {
        "default": b"\xff" + TEXT,
        "omitted_level": b"\xfe" + TEXT,
        "three_args": b"\xfd" + TEXT,
        "level9": level_seed(b"9", TEXT),
        "level0": level_seed(b"0", TEXT),
        "level12": level_seed(b"12", TEXT),
        "level007": level_seed(b"007", TEXT),
        "level7x": level_seed(b"7x", b"abc"),
        "level_blank": level_seed(b" 5", TEXT),
        "level_empty": level_seed(b"", TEXT),
        "random": level_seed(b"1", bytes((i * 131 + 7) % 256 for i in range(600))),
    }
    for name, s in deflate_seeds.items():
        write("fuzz_kvt_deflate", name, s)

    tmwk_seeds = {
        "len3": b"3\nabcdef", "blank3": b" 3\nabc", "hexA": b"$A\n0123456789", "plus3": b"+3\nabc",
        "minus3": b"-3\nabc", "hexFFFFFFFF": b"$FFFFFFFF\nabc", "len300": b"300\n" + TEXT * 3,
        "len0": b"0\n", "x": b"x\nabc", "trailing_blank": b"3 \nabc", "no_data": b"3",
        "max": b"2147483647\nabc", "over": b"4294967295\nabc",
        "random": b"900\n" + bytes((i * 197 + 3) % 256 for i in range(900)),
    }
    for name, s in tmwk_seeds.items():
        write("fuzz_tmwk_string", name, s)

    # Raw deflate streams: every block type from zlib, and streams that
    # libdeflate or ISA-L takes and zlib refuses (tests/reliability/
    # crafted_streams.py builds them bit by bit and says what each one is).
    def raw_with(data, level, strategy):
        c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
        return c.compress(data) + c.flush()
    mixed = TEXT * 20 + bytes((i * 131 + 7) % 256 for i in range(3000))
    whole_seeds = {
        "stored": raw_with(TEXT, 0, zlib.Z_DEFAULT_STRATEGY),
        "level1": raw_with(mixed, 1, zlib.Z_DEFAULT_STRATEGY),
        "level9": raw_with(mixed, 9, zlib.Z_DEFAULT_STRATEGY),
        "fixed": raw_with(TEXT, 6, zlib.Z_FIXED),
        "huffman_only": raw_with(mixed, 6, zlib.Z_HUFFMAN_ONLY),
        "empty": raw_with(b"", 6, zlib.Z_DEFAULT_STRATEGY),
        "fixed_length_286": b"KL\x1a\x03\x00",
        "hlit_288": b"\xfd\xe0!\t\x00\x00\x00\x00 l\xf5\xff\t\xa7H",
        "repeat_past_end": b"\x05\xe1!\t\x00\x00\x00\x00 l\xf5\xff\t\r\x04",
        "unassigned_distance": b"\r\xe0\x01\t\x00\x00\x00\x80 l\xf5\xff\x89\xd2\x03",
        "incomplete_litlen": b"\x05\xe0\x01\t\x00\x00\x00\x80 l\xf5\xff\x89$",
    }
    for name, s in whole_seeds.items():
        write("fuzz_inflate_whole", name, s)


if __name__ == "__main__":
    main()
