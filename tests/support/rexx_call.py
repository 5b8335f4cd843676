"""Calls a package's exports from Python through ctypes, the way an
interpreter does: RXSTRING arguments, a 256-byte result buffer, and result
storage the function allocated released with RexxFreeMemory.  Regina's
library, loaded first and globally, provides the four SAA calls that the
package takes from whichever interpreter loads it."""

import collections
import ctypes
import os
import sys


def preload_sanitizer():
    """Under a sanitizer build the runtime must be loaded first in the
    process: re-run this program with it preloaded."""
    preload = os.environ.get("TEST_PRELOAD")
    if preload and preload not in os.environ.get("LD_PRELOAD", ""):
        env = dict(os.environ, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
        os.execve(sys.executable, [sys.executable] + sys.argv, env)


class RXSTRING(ctypes.Structure):
    _fields_ = [("strlength", ctypes.c_ulong), ("strptr", ctypes.c_void_p)]


class Package:
    def __init__(self, path):
        self.regina = ctypes.CDLL("libregina.so.3", mode=ctypes.RTLD_GLOBAL)
        self.regina.RexxFreeMemory.argtypes = [ctypes.c_void_p]
        self.lib = ctypes.CDLL(path)

    def call(self, entry, *args):
        """(return code, result bytes) of export `entry`; None is an
        omitted argument, str arguments are encoded as UTF-8."""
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


def kovalt():
    return Package(os.environ["KOVALT_LIBRARY"])


def tamwick():
    return Package(os.environ["TAMWICK_LIBRARY"])


def scratch(name):
    return os.path.join(os.environ.get("TEST_SCRATCH", "."), name)


# The four file functions: the REXX name, the package's loader, the export,
# whether it reads gzip (and writes plain data), the result of success, and
# the package's block: what a reader keeps after a fault is whole blocks.
FileFunction = collections.namedtuple(
    "FileFunction", "name package entry reads_gzip done block")
FILE_FUNCTIONS = [FileFunction("kvtDeflateFile", kovalt, "KVTDEFLATEFILE", False, b"0", 32768),
                  FileFunction("kvtInflateFile", kovalt, "KVTINFLATEFILE", True, b"0", 32768),
                  FileFunction("TmwkFile", tamwick, "TMWKFILE", False, b"", 4096),
                  FileFunction("DetmwkFile", tamwick, "DETMWKFILE", True, b"", 4096)]
FILE_READERS = [f for f in FILE_FUNCTIONS if f.reads_gzip]
