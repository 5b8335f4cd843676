"""Calls libtamwick.so's exports through ctypes, as Regina does: RXSTRING
arguments, a 256-byte result buffer, result storage freed with RexxFreeMemory."""
import ctypes
import os
import sys


def rerun_with_preload():
    """Under a sanitizer build the runtime must be loaded first in the process."""
    preload = os.environ.get("TEST_PRELOAD")
    if preload and preload not in os.environ.get("LD_PRELOAD", ""):
        env = dict(os.environ, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
        os.execve(sys.executable, [sys.executable] + sys.argv, env)


class RXSTRING(ctypes.Structure):
    _fields_ = [("strlength", ctypes.c_ulong), ("strptr", ctypes.c_void_p)]


class Tamwick:
    def __init__(self, path=None):
        # The library takes its SAA calls from the interpreter that loads it:
        # Regina's library, loaded first and globally, stands in for one.
        self.regina = ctypes.CDLL("libregina.so.3", mode=ctypes.RTLD_GLOBAL)
        self.lib = ctypes.CDLL(path or os.environ["TAMWICK_LIBRARY"])
        self.regina.RexxFreeMemory.argtypes = [ctypes.c_void_p]

    def call(self, entry, *args):
        """(return code, result bytes); None as an argument is omitted."""
        fn = getattr(self.lib, entry)
        fn.restype = ctypes.c_ulong
        keep = [ctypes.create_string_buffer(a, len(a)) if a is not None else None for a in args]
        argv = (RXSTRING * max(len(args), 1))()
        for i, buf in enumerate(keep):
            if buf is not None:
                argv[i].strlength = len(args[i])
                argv[i].strptr = ctypes.cast(buf, ctypes.c_void_p)
        supplied = ctypes.create_string_buffer(256)
        ret = RXSTRING(256, ctypes.cast(supplied, ctypes.c_void_p))
        rc = fn(b"CALLER", len(args), argv, b"SESSION", ctypes.byref(ret))
        value = ctypes.string_at(ret.strptr, ret.strlength) if ret.strptr else b""
        if ret.strptr and ret.strptr != ctypes.cast(supplied, ctypes.c_void_p).value:
            self.regina.RexxFreeMemory(ret.strptr)
        return rc, value

    def gzip_string(self, data):
        rc, member = self.call("TMWKSTRING", str(len(data)).encode(), data)
        assert rc == 0, rc
        return member

    def gunzip_string(self, member):
        return self.call("DETMWKSTRING", str(len(member)).encode(), member)
