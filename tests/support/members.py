"""gzip members built by hand (RFC 1952), for tests that need a header or a
trailer no writer makes: the header with the optional fields the caller
gives, a header CRC right or wrong, and the CRC-32 and ISIZE trailer."""
import struct
import zlib


def header(flags=0, fields=b"", hcrc_ok=True):
    """The fixed ten bytes (MTIME 0, XFL 0, OS 3), then `fields` (the
    optional fields FLG announces, as they stand), then the header CRC when
    FLG has FHCRC: right, or off by 0x5A5A."""
    h = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\x03" + fields
    if flags & 0x02:
        crc = zlib.crc32(h) & 0xFFFF
        h += struct.pack("<H", crc if hcrc_ok else crc ^ 0x5A5A)
    return h


def trailer(data):
    """CRC-32 and ISIZE of `data`."""
    return struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def member(deflate, data, flags=0, fields=b""):
    """The raw deflate data `deflate` of `data` in a member."""
    return header(flags, fields) + deflate + trailer(data)
