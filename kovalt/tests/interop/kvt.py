"""Calls libkovalt.so's exports from Python through ctypes, the way Regina
does: RXSTRING arguments, a 256-byte result buffer, and result storage the
function allocated released with RexxFreeMemory."""

import ctypes
import os
import sys


def preload_sanitizer():
    """Under a sanitizer build the runtime must be loaded first: re-run this
    program with it preloaded."""
    preload = os.environ.get("TEST_PRELOAD")
    if preload and os.environ.get("LD_PRELOAD") != preload:
        env = dict(os.environ, LD_PRELOAD=preload,
                   ASAN_OPTIONS="detect_leaks=0")
        os.execve(sys.executable, [sys.executable] + sys.argv, env)


class RXSTRING(ctypes.Structure):
    _fields_ = [("strlength", ctypes.c_ulong), ("strptr", ctypes.c_void_p)]


class Kovalt:
    def __init__(self):
        # The library takes its SAA calls from the interpreter that loads it:
        # Regina's library, loaded first and globally, stands in for one.
        self.regina = ctypes.CDLL("libregina.so.3", mode=ctypes.RTLD_GLOBAL)
        self.lib = ctypes.CDLL(os.environ["KOVALT_LIBRARY"])
        self.regina.RexxFreeMemory.argtypes = [ctypes.c_void_p]

    def call(self, entry, *args):
        """(return code, result bytes) of export `entry`; None is an
        omitted argument, str arguments are file names."""
        fn = getattr(self.lib, entry)
        fn.restype = ctypes.c_ulong
        fn.argtypes = [ctypes.c_char_p, ctypes.c_ulong, ctypes.c_void_p,
                       ctypes.c_char_p, ctypes.POINTER(RXSTRING)]
        keep = []
        argv = (RXSTRING * max(len(args), 1))()
        for i, arg in enumerate(args):
            if arg is None:
                continue
            if isinstance(arg, str):
                arg = arg.encode()
            buf = ctypes.create_string_buffer(arg, max(len(arg), 1))
            keep.append(buf)
            argv[i] = RXSTRING(len(arg), ctypes.addressof(buf))
        supplied = ctypes.create_string_buffer(256)
        ret = RXSTRING(256, ctypes.addressof(supplied))
        rc = fn(entry.encode(), len(args), ctypes.addressof(argv), b"SESSION",
                ctypes.byref(ret))
        value = ctypes.string_at(ret.strptr, ret.strlength) if ret.strptr else b""
        if ret.strptr and ret.strptr != ctypes.addressof(supplied):
            self.regina.RexxFreeMemory(ret.strptr)
        return rc, value


def scratch(name):
    return os.path.join(os.environ.get("TEST_SCRATCH", "."), name)


def sample_data():
    """Data sets with 0D 0A 1A and 00 bytes: empty, tiny, text, random."""
    text = b"".join(b"line %d\r\n\x1a\x00 the quick brown fox\n" % i
                    for i in range(20000))
    return {
        "empty": b"",
        "tiny": b"\r\n\x1a\x00",
        "text": text,
        "random": os.urandom(300000),
    }


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what):
        if not ok:
            self.failures += 1
            print("FAILED:", what)

    def finish(self):
        if self.failures:
            print(self.failures, "check(s) failed")
            sys.exit(1)
        print("all checks passed")
